/*
 * Each conversion calls the system twice: without a buffer to learn the length, then to fill a
 * string of that length. Sizes are passed explicitly, so no terminator is counted and embedded
 * nulls are kept.
 */
#include "base/win32/Utf16.h"

std::wstring ToUtf16(const std::string& str) {
    if (str.empty()) return {};
    const int nSize = static_cast<int>(str.size());
    const int nWide = MultiByteToWideChar(CP_UTF8, 0, str.data(), nSize, nullptr, 0);
    if (nWide <= 0) return {};
    std::wstring wstr(static_cast<size_t>(nWide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, str.data(), nSize, wstr.data(), nWide);
    return wstr;
}

std::string ToUtf8(const std::wstring& wstr) {
    if (wstr.empty()) return {};
    const int nSize = static_cast<int>(wstr.size());
    const int nBytes =
        WideCharToMultiByte(CP_UTF8, 0, wstr.data(), nSize, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0) return {};
    std::string str(static_cast<size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wstr.data(), nSize, str.data(), nBytes, nullptr, nullptr);
    return str;
}

std::string SystemMessage(DWORD nError) {
    wchar_t* pText = nullptr;
    // With ALLOCATE_BUFFER the system stores its own buffer's address in pText, hence the cast and
    // the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they are, since no
    // arguments are passed.
    const DWORD nLength = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, nError, 0, reinterpret_cast<wchar_t*>(&pText), 0, nullptr);
    std::wstring wstr;
    if (nLength > 0 && pText != nullptr) wstr.assign(pText, nLength);
    if (pText != nullptr) LocalFree(pText);
    while (!wstr.empty() && (wstr.back() == L'\n' || wstr.back() == L'\r' || wstr.back() == L' ')) {
        wstr.pop_back();
    }
    // Also reached when the text was nothing but spaces and line breaks.
    if (wstr.empty()) return "error " + std::to_string(nError);
    return ToUtf8(wstr);
}
