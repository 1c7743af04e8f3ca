#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The file a backup of the meter's registers is saved to: UTF-8 CSV with a
// byte-order mark (so spreadsheets take it as UTF-8), a "#" comment line, a
// header line and one line per register: address, remark, raw value, the
// table's display text, write limit. Restoring reads only the address and the
// raw value; everything else is for the reader.
namespace SettingsFile {

inline constexpr int ColumnCount = 5;
inline constexpr int RegisterCount = 42;

struct Row {
    int address = 0;
    std::string remark;
    std::uint16_t raw = 0;
    std::string shown;
    std::int32_t limit = 0;
};

// comment goes after "# " on the first line (commas and line breaks become
// blanks so that it stays one cell of one line); titles are the header's cells.
std::string write(std::string_view comment, const std::array<std::string, ColumnCount>& titles,
                  const std::vector<Row>& rows);

enum class Problem {
    None,
    Empty,            // nothing but blanks and comments
    Utf16,            // a UTF-16 byte-order mark (little or big end) comes first
    RepeatedBom,      // more than one UTF-8 byte-order mark comes first
    UnclosedQuote,    // a quoted cell runs to the end of the file, or its closing
                      // quote is followed by more text; line is where it opened
    MissingHeader,    // the first line is already a register line
    MissingColumn,    // fewer than five cells
    BadAddress,       // not a whole decimal number
    AddressOutOfRange, // above 41
    DuplicateAddress,
    BadValue,         // not a whole decimal number
    ValueOutOfRange,  // above 65535
    NoRegisters,      // a header and no register line
};

struct Entry {
    int address = 0;
    std::uint16_t raw = 0;
    int line = 0;
};

struct Parsed {
    Problem problem = Problem::None;
    int line = 0; // 1-based line of the problem
    std::string comment; // the first comment line, without "#"
    std::vector<Entry> entries; // in file order; empty whenever problem is set
};

// Checks the whole text before anything is taken from it. Accepts a UTF-8
// byte-order mark, CRLF, LF or CR line ends, quoted cells (with "" for a quote
// and line breaks inside), blanks around numbers, leading zeros, empty lines,
// trailing empty cells and ";" or tab as the separator when the header line
// holds no comma: what spreadsheets write when they save such a file again.
Parsed parse(std::string_view text);

// A text for a file name: ASCII other than letters, digits, "-", "_" and "."
// becomes "-" (runs of them one), none at either end; other UTF-8 characters
// stay. Empty input gives "unknown".
std::string fileNameSafe(std::string_view text);

} // namespace SettingsFile
