// The names the frame store gives its files.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Outcome.h"

// A file name with fields in braces, filled in for each picture:
//   {n}     the picture's number: 0, 1, 2, ... without leading zeros
//   {n:W}   the same, zero-padded to at least W digits (W from 1 to 10)
//   {date}  the local date as YYYY-MM-DD
//   {time}  the local time as HH-MM-SS (no colons: Windows allows none in a name)
// Every other character stands for itself; a brace is never literal. {n} appears at most once.
// A template without {n} numbers a name only when it is taken: -1, -2, ... goes before the
// extension (from the name's last dot), or at the end when there is none.
//
// A template is a plain file name in the folder and nothing else: Parse refuses a path
// separator, "..", a character or a device name that Windows does not allow in a name, and a
// name ending in a dot or a space (Windows would drop them), so no template can name a file
// outside the store's folder on either system. Any thread; a template never changes.
class CFileNameTemplate {
public:
    // Moravik_{n}.jpg, the viewer's names.
    CFileNameTemplate();

    // The template written as strText (UTF-8), or the one line that says what is wrong for text
    // that is not a template of a plain file name.
    static OutcomeOf<CFileNameTemplate> Parse(const std::string& strText);

    const std::string& GetText() const { return m_strText; }
    // Whether the number is always in the name ({n}) or only when the name is taken.
    bool HasNumber() const;
    // Whether a name depends on the time ({date} or {time}).
    bool UsesTime() const;

    // The name (UTF-8) for a picture with number nNumber (0 or more) taken at localTime, of which
    // only the date and the time of day are read.
    std::string Format(std::int32_t nNumber, const std::tm& localTime) const;

    // The number of a name exactly as Format writes it, for any date and time; nothing for any
    // other name. Works on the system's own characters (UTF-16 on Windows), so a name in a folder
    // never fails to convert.
    std::optional<std::int32_t> NumberIn(const std::filesystem::path& fileName) const;

private:
    enum class EKind { LITERAL, NUMBER, SUFFIX, DATE, TIME };
    struct Piece {
        EKind eKind;
        std::string strText;                           // LITERAL: UTF-8
        std::filesystem::path::string_type strNative;  // LITERAL: as the system spells it
        std::int32_t nWidth;                           // NUMBER: the fewest digits
    };
    using NativeView = std::basic_string_view<std::filesystem::path::value_type>;

    CFileNameTemplate(std::string strText, std::vector<Piece> pieces);
    static std::string FormatPiece(const Piece& piece, std::int32_t nNumber,
                                   const std::tm& localTime);
    static bool MatchesFixed(const Piece& piece, NativeView strText);
    static std::size_t FixedLength(const Piece& piece);

    std::string m_strText;
    // Exactly one NUMBER or SUFFIX piece: the one part of a name whose length varies.
    std::vector<Piece> m_pieces;
};
