/*
 * Turns a file name pattern into pieces, writes names from them and reads the number back out of a
 * name. Parse checks the text and cuts it into literals, dates, times and exactly one NUMBER or
 * SUFFIX, the only piece of variable length. Format joins the pieces for a number and a time, and
 * NumberIn does the reverse by matching the fixed pieces from both ends. The two directions must
 * stay in step: a change to what FormatPiece writes needs the same change in FixedLength and
 * MatchesFixed.
 */
#include "capture/FileNameTemplate.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

namespace {

constexpr std::int32_t NUMBER_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t WIDTH_MAX = 10;  // the digits of NUMBER_MAX
constexpr std::string_view DEFAULT_TEXT = "Moravik_{n}.jpg";
constexpr std::string_view FIELDS = "the fields are {n}, {n:W} (W from 1 to 10), {date} and {time}";

// Well-formed UTF-8, so the name converts to the system's characters on Windows too.
bool IsUtf8(std::string_view strText) {
    for (std::size_t i = 0; i < strText.size();) {
        const auto c = static_cast<unsigned char>(strText[i]);
        std::size_t nFollowing = 0;
        char32_t nCode = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            nFollowing = 1;
            nCode = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            nFollowing = 2;
            nCode = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            nFollowing = 3;
            nCode = c & 0x07;
        } else {
            return false;
        }
        // The last following byte is at i + nFollowing, so a lead byte that ends the text is
        // refused before the loop reads past it.
        if (i + nFollowing >= strText.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= nFollowing; ++k) {
            const auto d = static_cast<unsigned char>(strText[i + k]);
            if ((d & 0xC0) != 0x80) {
                return false;
            }
            nCode = (nCode << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and codes past Unicode's end convert nowhere.
        constexpr std::array<char32_t, 4> LEAST = {0, 0x80, 0x800, 0x10000};
        // The bytes C0 AF decode to 0x2F, a slash, but two-byte forms start at 0x80, so they are
        // refused.
        if (nCode < LEAST[nFollowing] || (nCode >= 0xD800 && nCode <= 0xDFFF) || nCode > 0x10FFFF) {
            return false;
        }
        i += nFollowing + 1;
    }
    return true;
}

// Built by appending: gcc 12 warns falsely of overlapping copies in "text" + std::string.
std::string Quoted(std::string_view strText) {
    std::string strQuoted = "\"";
    strQuoted += strText;
    strQuoted += '"';
    return strQuoted;
}

// The one line that says what is wrong with a character of the name, or nothing.
std::optional<std::string> RefusedCharacter(char c) {
    // Without the cast, the bytes of a non-ASCII character would be negative where char is signed,
    // and would pass for control characters.
    if (static_cast<unsigned char>(c) < 0x20) {
        return "a name may not hold a control character";
    }
    if (c == '/' || c == '\\') {
        return "a name may not hold " + Quoted(std::string(1, c)) +
               ": it names a file in the folder, not a path";
    }
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
        return "a name may not hold " + Quoted(std::string(1, c)) + " (Windows forbids it)";
    }
    return std::nullopt;
}

// Windows opens a device for these in any folder, whatever follows the first dot.
bool IsDeviceName(const std::string& strName) {
    std::string strStem = strName.substr(0, strName.find('.'));
    // For a stem that is empty or all spaces, find_last_not_of gives npos, and adding 1 wraps to
    // 0, so the whole stem is erased. "con .jpg" comes down to "con" and is then compared as
    // "CON".
    strStem.erase(strStem.find_last_not_of(' ') + 1);
    std::transform(strStem.begin(), strStem.end(), strStem.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    for (const std::string_view strDevice : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (strStem == strDevice) {
            return true;
        }
    }
    // Exactly one digit makes a device: COM1 is one, COM10 is an ordinary name.
    return strStem.size() == 4 && (strStem.starts_with("COM") || strStem.starts_with("LPT")) &&
           strStem[3] >= '0' && strStem[3] <= '9';
}

// A template because NumberIn reads names in the system's characters, which are wide on Windows,
// while Parse reads char.
template <typename Char>
bool IsDigit(Char c) {
    return c >= '0' && c <= '9';
}

// Decimal digits alone, at most as many as NUMBER_MAX has, and no more than it.
template <typename Char>
std::optional<std::int32_t> Digits(std::basic_string_view<Char> strDigits) {
    if (strDigits.empty() || strDigits.size() > static_cast<std::size_t>(WIDTH_MAX)) {
        return std::nullopt;
    }
    // Ten digits reach 9999999999 at most, which 64 bits hold, so the sum cannot overflow before
    // it is compared: 2147483647 passes and 2147483648 does not.
    std::int64_t nValue = 0;
    for (const Char c : strDigits) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        nValue = nValue * 10 + (c - '0');
    }
    if (nValue > NUMBER_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(nValue);
}

// The width is a minimum and digits are never cut: at width 4, 42 gives "0042" and 12345 stays
// "12345". Width 0 adds nothing.
std::string Padded(std::int32_t nNumber, std::int32_t nWidth) {
    std::string strDigits = std::to_string(nNumber);
    if (strDigits.size() < static_cast<std::size_t>(nWidth)) {
        strDigits.insert(0, static_cast<std::size_t>(nWidth) - strDigits.size(), '0');
    }
    return strDigits;
}

// Two digits a field, as the date and the time show them.
std::string TwoDigits(int nValue) {
    // The clamp holds the field to two characters whatever the tm contains; FixedLength and
    // MatchesFixed count on that.
    return Padded(std::clamp(nValue, 0, 99), 2);
}

}  // namespace

// DEFAULT_TEXT has to pass Parse, whose result is used here without a check. Parse builds its
// result with the other constructor, so the two do not call each other in a circle.
CFileNameTemplate::CFileNameTemplate() : CFileNameTemplate(*Parse(std::string(DEFAULT_TEXT))) {}

CFileNameTemplate::CFileNameTemplate(std::string strText, std::vector<Piece> pieces)
    : m_strText(std::move(strText)), m_pieces(std::move(pieces)) {}

// Works from left to right, taking the text before each brace and then the field, and returns at
// the first thing it refuses. The checks that need the whole name come after the loop: its last
// character, the place of the SUFFIX and the device names.
OutcomeOf<CFileNameTemplate> CFileNameTemplate::Parse(const std::string& strText) {
    const auto refuse = [](std::string strWhy) {
        return OutcomeOf<CFileNameTemplate>(Outcome::Failed(std::move(strWhy)));
    };
    // The steps after the loop call back() on the text and on the pieces, so neither may be empty.
    if (strText.empty()) {
        return refuse("the name is empty");
    }
    if (!IsUtf8(strText)) {
        return refuse("the name is not UTF-8 text");
    }

    std::vector<Piece> pieces;
    const auto addText = [&pieces](std::string_view strPart) {
        if (strPart.empty()) {
            return;
        }
        if (pieces.empty() || pieces.back().eKind != EKind::LITERAL) {
            pieces.push_back({EKind::LITERAL, {}, {}, 0});
        }
        pieces.back().strText += strPart;
    };
    bool bNumber = false;
    for (std::size_t i = 0; i < strText.size();) {
        // When no brace is left, nBrace is npos, and the part taken below runs to the end of the
        // text.
        const std::size_t nBrace = strText.find_first_of("{}", i);
        // The fields write digits and dashes alone, so the text between them says whether the
        // name stays a name in the folder.
        const std::string_view strPart = std::string_view(strText).substr(i, nBrace - i);
        for (const char c : strPart) {
            if (std::optional<std::string> strWhy = RefusedCharacter(c)) {
                return refuse(std::move(*strWhy));
            }
        }
        // Testing each part alone is enough: every field writes at least one digit, so dots on
        // either side of one never meet.
        if (strPart.find("..") != std::string_view::npos) {
            return refuse("a name may not hold \"..\"");
        }
        addText(strPart);
        if (nBrace == std::string::npos) {
            break;
        }
        if (strText[nBrace] == '}') {
            return refuse("a \"}\" has no \"{\" (braces only mark fields)");
        }
        const std::size_t nEnd = strText.find_first_of("{}", nBrace + 1);
        // Stopping at either brace catches a field opened inside another: "{a{n}" is refused here
        // rather than read as a field named "a{n".
        if (nEnd == std::string::npos || strText[nEnd] == '{') {
            return refuse("a \"{\" has no \"}\" (braces only mark fields)");
        }
        // Keeps the braces for the messages; strName is a view into this string, without them.
        const std::string strField = strText.substr(nBrace, nEnd + 1 - nBrace);
        const std::string_view strName = std::string_view(strField).substr(1, strField.size() - 2);
        if (strName == "date") {
            pieces.push_back({EKind::DATE, {}, {}, 0});
        } else if (strName == "time") {
            pieces.push_back({EKind::TIME, {}, {}, 0});
        } else if (strName == "n" || strName.starts_with("n:")) {
            std::int32_t nWidth = 0;
            if (strName != "n") {
                const std::string_view strWidth = strName.substr(2);
                const std::optional<std::int32_t> nDigits = Digits(strWidth);
                // Digits refuses an empty width first, so strWidth[0] has a character to read.
                // "{n:11}" fails on the range and "{n:04}" on its leading zero.
                if (!nDigits || *nDigits < 1 || *nDigits > WIDTH_MAX || strWidth[0] == '0') {
                    return refuse(Quoted(strField) + ": W in {n:W} is a number from 1 to 10");
                }
                nWidth = *nDigits;
            }
            // Sets the flag and tests its old value in one step. With a second number, NumberIn
            // could not tell where one ends and the other begins.
            if (std::exchange(bNumber, true)) {
                return refuse("the number appears once in a name: " + Quoted(strField) +
                              " is a second one");
            }
            pieces.push_back({EKind::NUMBER, {}, {}, nWidth});
        } else {
            return refuse("unknown field " + Quoted(strField) + ": " + std::string(FIELDS));
        }
        i = nEnd + 1;
    }

    if (strText.back() == '.' || strText.back() == ' ') {
        return refuse(std::string("a name may not end in a ") +
                      (strText.back() == '.' ? "dot" : "space") + " (Windows drops it)");
    }

    // Without {n}, a taken name is numbered before its extension: the text from the last dot,
    // unless a field follows that dot or the dot only starts the name (.hidden).
    if (!bNumber) {
        // By default the SUFFIX goes at the end, as for "a.{date}" or ".hidden". "photo.jpg"
        // becomes "photo", SUFFIX, ".jpg", so its names run photo.jpg, photo-1.jpg, photo-2.jpg.
        std::size_t nAt = pieces.size();
        if (pieces.back().eKind == EKind::LITERAL) {
            // A copy, because the piece is cut short before the extension is taken from the same
            // text.
            const std::string strLast = pieces.back().strText;
            const std::size_t nDot = strLast.rfind('.');
            if (nDot != std::string::npos && !(pieces.size() == 1 && nDot == 0)) {
                pieces.back().strText = strLast.substr(0, nDot);
                pieces.push_back({EKind::LITERAL, strLast.substr(nDot), {}, 0});
                nAt = pieces.size() - 1;
                // In "{date}.jpg" the dot starts the last literal, so the cut leaves an empty
                // piece before the extension. It is removed and the index steps back, which puts
                // the SUFFIX right after the date.
                if (pieces[nAt - 1].strText.empty()) {
                    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(nAt - 1));
                    --nAt;
                }
            }
        }
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(nAt),
                      {EKind::SUFFIX, {}, {}, 0});
    }
    // Runs once the literals have their final cut. The u8string makes path read the bytes as
    // UTF-8, and the native form is what NumberIn compares and measures: an "é" is two bytes in
    // strText but one character on Windows.
    for (Piece& piece : pieces) {
        if (piece.eKind == EKind::LITERAL) {
            piece.strNative =
                std::filesystem::path(std::u8string(piece.strText.begin(), piece.strText.end()))
                    .native();
        }
    }

    CFileNameTemplate nameTemplate(strText, std::move(pieces));
    // The number and the fields hold digits and dashes alone, so only a number that completes
    // a device's name (COM{n}) can make one; 0 and 1 show each way it could.
    for (const std::int32_t nNumber : {0, 1}) {
        // A zeroed tm will do, since only the shape of a date or time matters here. The number 0
        // leaves a SUFFIX empty, so "CON.jpg" is tested as it stands.
        const std::string strName = nameTemplate.Format(nNumber, std::tm{});
        if (IsDeviceName(strName)) {
            return refuse(Quoted(strName.substr(0, strName.find('.'))) +
                          " is a device's name on Windows, not a file's");
        }
    }
    return nameTemplate;
}

// A SUFFIX does not count: the user's text then holds no {n}, although its names can still be
// numbered.
bool CFileNameTemplate::HasNumber() const {
    return std::any_of(m_pieces.begin(), m_pieces.end(),
                       [](const Piece& piece) { return piece.eKind == EKind::NUMBER; });
}

bool CFileNameTemplate::UsesTime() const {
    return std::any_of(m_pieces.begin(), m_pieces.end(), [](const Piece& piece) {
        return piece.eKind == EKind::DATE || piece.eKind == EKind::TIME;
    });
}

std::string CFileNameTemplate::FormatPiece(const Piece& piece, std::int32_t nNumber,
                                           const std::tm& localTime) {
    switch (piece.eKind) {
        case EKind::LITERAL:
            return piece.strText;
        case EKind::NUMBER:
            return Padded(nNumber, piece.nWidth);
        case EKind::SUFFIX:
            // Number 0 is the plain name, and NumberIn reads a missing suffix back as 0.
            return nNumber == 0 ? std::string() : std::string("-").append(std::to_string(nNumber));
        case EKind::DATE:
            // A tm counts years from 1900 and months from 0, so tm_mon 0 is written "01". The
            // clamps keep the date ten characters long.
            return Padded(std::clamp(localTime.tm_year + 1900, 0, 9999), 4) + "-" +
                   TwoDigits(localTime.tm_mon + 1) + "-" + TwoDigits(localTime.tm_mday);
        case EKind::TIME:
            return TwoDigits(localTime.tm_hour) + "-" + TwoDigits(localTime.tm_min) + "-" +
                   TwoDigits(localTime.tm_sec);
    }
    return {};
}

std::string CFileNameTemplate::Format(std::int32_t nNumber, const std::tm& localTime) const {
    std::string strName;
    for (const Piece& piece : m_pieces) {
        strName += FormatPiece(piece, nNumber, localTime);
    }
    return strName;
}

// Counted in the system's characters, the unit of the names NumberIn cuts up. NUMBER and SUFFIX
// have no fixed length; NumberIn does not ask for theirs.
std::size_t CFileNameTemplate::FixedLength(const Piece& piece) {
    switch (piece.eKind) {
        case EKind::LITERAL:
            return piece.strNative.size();
        case EKind::DATE:
            return std::string_view("YYYY-MM-DD").size();
        case EKind::TIME:
            return std::string_view("HH-MM-SS").size();
        case EKind::NUMBER:
        case EKind::SUFFIX:
            break;
    }
    return 0;
}

// For a date or time only the shape is compared: a '0' in it stands for any digit, and a dash for
// itself. The values are not checked, so "99-99-99" matches as a time.
bool CFileNameTemplate::MatchesFixed(const Piece& piece, NativeView strText) {
    std::string_view strShape;
    switch (piece.eKind) {
        case EKind::LITERAL:
            return strText == NativeView(piece.strNative);
        case EKind::DATE:
            strShape = "0000-00-00";
            break;
        case EKind::TIME:
            strShape = "00-00-00";
            break;
        case EKind::NUMBER:
        case EKind::SUFFIX:
            return false;
    }
    if (strText.size() != strShape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < strShape.size(); ++i) {
        if (strShape[i] == '0' ? !IsDigit(strText[i]) : strText[i] != '-') {
            return false;
        }
    }
    return true;
}

// The pieces around the number have fixed lengths, so they are matched from both ends and the
// number is what lies between.
std::optional<std::int32_t> CFileNameTemplate::NumberIn(
    const std::filesystem::path& fileName) const {
    const NativeView strName = fileName.native();
    // Parse puts exactly one such piece into every template, so the search finds it, and both
    // number + 1 and the reads through it below are valid.
    const auto number = std::find_if(m_pieces.begin(), m_pieces.end(), [](const Piece& piece) {
        return piece.eKind == EKind::NUMBER || piece.eKind == EKind::SUFFIX;
    });
    std::size_t nBegin = 0;
    for (auto it = m_pieces.begin(); it != number; ++it) {
        const std::size_t nLength = FixedLength(*it);
        // nBegin never passes the name's end, so the subtraction cannot wrap, and a name that is
        // too short is refused before substr is called.
        if (strName.size() - nBegin < nLength ||
            !MatchesFixed(*it, strName.substr(nBegin, nLength))) {
            return std::nullopt;
        }
        nBegin += nLength;
    }
    std::size_t nEnd = strName.size();
    for (auto it = m_pieces.end(); it != number + 1;) {
        --it;
        const std::size_t nLength = FixedLength(*it);
        // Measured from nBegin, so the tail cannot reuse characters the head has matched: for
        // "a{n}a", the name "a" has nothing left for the last piece and is refused.
        if (nEnd - nBegin < nLength ||
            !MatchesFixed(*it, strName.substr(nEnd - nLength, nLength))) {
            return std::nullopt;
        }
        nEnd -= nLength;
    }
    // For "IMG_{n:4}.jpg" and the name "IMG_0042.jpg", nBegin is 4 and nEnd is 8, which leaves
    // "0042" and gives 42.
    NativeView strNumber = strName.substr(nBegin, nEnd - nBegin);
    if (number->eKind == EKind::SUFFIX) {
        if (strNumber.empty()) {
            return 0;
        }
        if (strNumber[0] != '-') {
            return std::nullopt;
        }
        strNumber.remove_prefix(1);
    }
    const std::optional<std::int32_t> nNumber = Digits(strNumber);
    // Only the digits Format writes for it: no leading zero beyond the width, no -0.
    if (!nNumber || (number->eKind == EKind::SUFFIX && *nNumber == 0)) {
        return std::nullopt;
    }
    // Writing the number again and comparing settles the zeros: at width 4, "042" and "00042" are
    // refused and "12345" is taken. A SUFFIX has width 0, so "-3" is taken and "-03" is not.
    const std::string strWritten = Padded(*nNumber, number->nWidth);
    if (!std::equal(strNumber.begin(), strNumber.end(), strWritten.begin(), strWritten.end(),
                    [](auto a, char b) { return a == static_cast<decltype(a)>(b); })) {
        return std::nullopt;
    }
    return nNumber;
}
