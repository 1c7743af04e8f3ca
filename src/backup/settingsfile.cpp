#include "backup/settingsfile.h"

#include <set>

namespace SettingsFile {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleBom = "\xFF\xFE";
constexpr std::string_view Utf16BigBom = "\xFE\xFF";
constexpr std::string_view LineEnd = "\r\n";

// Every text cell is quoted: remarks hold commas and trailing blanks, and a
// spreadsheet keeps a quoted cell as it is.
void appendQuoted(std::string& out, std::string_view cell)
{
    out += '"';
    for (char c : cell) {
        // A quote inside the cell is doubled, so a"b goes out as "a""b"; nextRecord() folds the
        // pair back into one.
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's characters and must not outlive them.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

struct Record {
    int line = 0;
    int quoteLine = 0; // where the last quoted cell opened
    std::vector<std::string> cells;
};

// The separator is taken from the first line that is neither blank nor a
// comment: a spreadsheet set to a decimal comma saves with ";".
char findSeparator(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimmed(text.substr(at, end - at));
        // Steps over one character only: the LF of a CRLF pair then shows up as an empty line,
        // which the check below skips.
        at = end + 1;
        // The last test catches a comment whose cell was put in quotes when the file was saved
        // again.
        if (line.empty() || line.front() == '#' || line.substr(0, 2) == "\"#")
            continue;
        if (line.find(',') != std::string_view::npos)
            return ',';
        if (line.find(';') != std::string_view::npos)
            return ';';
        if (line.find('\t') != std::string_view::npos)
            return '\t';
        return ',';
    }
    return ',';
}

// Splits the text into records of cells, counting physical lines so that a
// problem names the line the operator sees in an editor. False when a quoted
// cell never closes; record.quoteLine then says where it opened. A closing
// quote followed by more text than blanks counts as never closed: a quote
// missing at the end of a cell pairs with the opening quote of a later cell,
// and that one is followed by its text.
bool nextRecord(std::string_view text, std::size_t& pos, int& line, char separator, Record& record)
{
    record.line = line;
    record.cells.clear();
    std::string cell;
    bool inQuotes = false;
    bool cellStarted = false; // something other than blanks was seen in this cell
    bool quoteClosed = false; // the cell's closing quote was seen
    while (pos < text.size()) {
        const char c = text[pos];
        if (inQuotes) {
            if (c == '"') {
                if (pos + 1 < text.size() && text[pos + 1] == '"') {
                    cell += '"';
                    pos += 2;
                } else {
                    inQuotes = false;
                    quoteClosed = true;
                    ++pos;
                }
                continue;
            }
            if (c == '\n' || (c == '\r' && (pos + 1 >= text.size() || text[pos + 1] != '\n')))
                ++line;
            cell += c;
            ++pos;
            continue;
        }
        if (c == '"' && !cellStarted) {
            inQuotes = true;
            cellStarted = true;
            record.quoteLine = line;
            cell.clear();
            ++pos;
            continue;
        }
        if (c == separator) {
            record.cells.push_back(std::move(cell));
            cell.clear();
            cellStarted = false;
            quoteClosed = false;
            ++pos;
            continue;
        }
        if (c == '\r' || c == '\n') {
            pos += (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
            ++line;
            record.cells.push_back(std::move(cell));
            return true;
        }
        if (quoteClosed && !isBlank(c))
            return false;
        if (!isBlank(c))
            cellStarted = true;
        cell += c;
        ++pos;
    }
    record.cells.push_back(std::move(cell));
    return !inQuotes;
}

bool allEmpty(const Record& record)
{
    for (const std::string& cell : record.cells)
        if (!trimmed(cell).empty())
            return false;
    return true;
}

bool isComment(const Record& record)
{
    // nextRecord() leaves at least one cell in each record it completes, so front() exists.
    const std::string_view first = trimmed(record.cells.front());
    return !first.empty() && first.front() == '#';
}

// A whole decimal number without sign; digits beyond the range saturate so
// that a long number reads as too large, not as a wrapped one.
bool readNumber(std::string_view cell, long& value)
{
    cell = trimmed(cell);
    if (cell.empty())
        return false;
    value = 0;
    for (char c : cell) {
        if (c < '0' || c > '9')
            return false;
        // Digits are added only below 1000000, so the value ends at 9999999 at most. 12345678901
        // stops at 1234567, which is still above both limits parse() checks.
        if (value < 1000000)
            value = value * 10 + (c - '0');
    }
    return true;
}

// Starts from a fresh Parsed, so entries and comment gathered before the problem are not handed
// out.
Parsed refuse(Problem problem, int line)
{
    Parsed parsed;
    parsed.problem = problem;
    parsed.line = line;
    return parsed;
}

} // namespace

std::string write(std::string_view comment, const std::array<std::string, ColumnCount>& titles,
                  const std::vector<Row>& rows)
{
    std::string out(Bom);
    out += "# ";
    for (char c : comment)
        out += (c == ',' || c == '\r' || c == '\n' || c == '"') ? ' ' : c;
    out += LineEnd;

    for (int i = 0; i < ColumnCount; ++i) {
        if (i > 0)
            out += ',';
        appendQuoted(out, titles[std::size_t(i)]);
    }
    out += LineEnd;

    for (const Row& row : rows) {
        out += std::to_string(row.address);
        out += ',';
        appendQuoted(out, row.remark);
        out += ',';
        out += std::to_string(row.raw);
        out += ',';
        appendQuoted(out, row.shown);
        out += ',';
        out += std::to_string(row.limit);
        out += LineEnd;
    }
    return out;
}

Parsed parse(std::string_view text)
{
    // What Windows Notepad saves as "Unicode"; UTF-32's marks begin the same.
    if (text.substr(0, 2) == Utf16LittleBom || text.substr(0, 2) == Utf16BigBom)
        return refuse(Problem::Utf16, 1);
    if (text.substr(0, Bom.size()) == Bom)
        text.remove_prefix(Bom.size());
    // Left in, a second mark would make the comment line or the header's
    // first cell look like something else.
    if (text.substr(0, Bom.size()) == Bom)
        return refuse(Problem::RepeatedBom, 1);
    const char separator = findSeparator(text);

    Parsed parsed;
    bool headerSeen = false;
    int headerLine = 1;
    std::set<int> addresses;
    std::size_t pos = 0;
    int line = 1;
    Record record;
    while (pos < text.size()) {
        if (!nextRecord(text, pos, line, separator, record))
            return refuse(Problem::UnclosedQuote, record.quoteLine);
        if (allEmpty(record))
            continue;
        if (isComment(record)) {
            if (parsed.comment.empty() && !headerSeen) {
                std::string comment = record.cells.front();
                for (std::size_t i = 1; i < record.cells.size(); ++i)
                    if (!trimmed(record.cells[i]).empty())
                        comment += separator + record.cells[i];
                const auto hash = comment.find('#');
                parsed.comment = std::string(trimmed(std::string_view(comment).substr(hash + 1)));
            }
            continue;
        }
        long number = 0;
        if (!headerSeen) {
            if (readNumber(record.cells.front(), number))
                return refuse(Problem::MissingHeader, record.line);
            if (record.cells.size() < std::size_t(ColumnCount))
                return refuse(Problem::MissingColumn, record.line);
            headerSeen = true;
            headerLine = record.line;
            continue;
        }
        if (record.cells.size() < std::size_t(ColumnCount))
            return refuse(Problem::MissingColumn, record.line);
        if (!readNumber(record.cells[0], number))
            return refuse(Problem::BadAddress, record.line);
        if (number >= RegisterCount)
            return refuse(Problem::AddressOutOfRange, record.line);
        const int address = int(number);
        if (!addresses.insert(address).second)
            return refuse(Problem::DuplicateAddress, record.line);
        if (!readNumber(record.cells[2], number))
            return refuse(Problem::BadValue, record.line);
        if (number > 65535)
            return refuse(Problem::ValueOutOfRange, record.line);
        parsed.entries.push_back({address, std::uint16_t(number), record.line});
    }
    if (!headerSeen)
        return refuse(Problem::Empty, 1);
    if (parsed.entries.empty())
        return refuse(Problem::NoRegisters, headerLine);
    return parsed;
}

std::string fileNameSafe(std::string_view text)
{
    std::string out;
    // Unsigned, so that the bytes of a multi-byte UTF-8 character compare as 0x80 and above and
    // are kept.
    for (unsigned char c : text) {
        const bool keep = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                          || c == '-' || c == '_' || c == '.';
        if (keep)
            out += char(c);
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    // For example "PM 4: v1." has become "PM-4-v1." by now, and the final dot goes here.
    while (!out.empty() && (out.back() == '-' || out.back() == '.'))
        out.pop_back();
    // The loop puts no "-" of its own at the front, but one from the text, or a dot, may stand
    // there: ".cfg" becomes "cfg".
    while (!out.empty() && (out.front() == '-' || out.front() == '.'))
        out.erase(out.begin());
    return out.empty() ? std::string("unknown") : out;
}

} // namespace SettingsFile
