/*
 * Shows the system's folder dialog through COM and returns the chosen path as UTF-8.
 * ChooseFolderDialog creates the dialog, sets its options, title and starting folder, shows it and
 * then reads the result. Check turns a failed call into an exception that names the call, and the
 * CComPtr owners release their interfaces on the way out, thrown or returned.
 */
#include "app/win32/FolderChooser.h"

#include <objbase.h>
#include <shobjidl.h>

#include <stdexcept>

#include "app/win32/ComPtr.h"
#include "base/win32/Utf16.h"

namespace {

void Check(HRESULT hr, const char* pszCall) {
    if (FAILED(hr)) {
        throw std::runtime_error(std::string("The folder chooser could not be shown: ") + pszCall +
                                 ": " + SystemMessage(static_cast<DWORD>(hr)));
    }
}

}  // namespace

std::optional<std::string> ChooseFolderDialog(HWND hOwner, const std::string& strTitle,
                                              const std::string& strCurrent) {
    IFileOpenDialog* pRaw = nullptr;
    Check(
        CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&pRaw)),
        "CoCreateInstance");
    const CComPtr<IFileOpenDialog> pDialog(pRaw);
    FILEOPENDIALOGOPTIONS nOptions = 0;
    Check(pDialog->GetOptions(&nOptions), "GetOptions");
    // Added to the options already set, so the dialog's defaults stay. FOS_FORCEFILESYSTEM limits
    // the choice to items with a file system path, which GetDisplayName asks for below.
    Check(pDialog->SetOptions(nOptions | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM), "SetOptions");
    Check(pDialog->SetTitle(ToUtf16(strTitle).c_str()), "SetTitle");
    // A folder that has gone since is no reason to refuse the chooser: it opens elsewhere.
    IShellItem* pStart = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(ToUtf16(strCurrent).c_str(), nullptr,
                                              IID_PPV_ARGS(&pStart)))) {
        const CComPtr<IShellItem> pStartItem(pStart);
        pDialog->SetFolder(pStartItem.get());
    }
    const HRESULT hr = pDialog->Show(hOwner);
    // Cancelling arrives as a failure code, so it is sorted out before Check would throw for it.
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return std::nullopt;
    }
    Check(hr, "Show");
    IShellItem* pResult = nullptr;
    Check(pDialog->GetResult(&pResult), "GetResult");
    const CComPtr<IShellItem> pResultItem(pResult);
    PWSTR pszPath = nullptr;
    Check(pResultItem->GetDisplayName(SIGDN_FILESYSPATH, &pszPath), "GetDisplayName");
    const std::string strPath = ToUtf8(pszPath);
    CoTaskMemFree(pszPath);
    return strPath;
}
