// The article list a user exports as text: the quoting through libcsv, the rest (separator,
// encoding, lines, limits) decided here.
#include <csv.h>

#include <algorithm>
#include <array>

#include "common/code_page.h"
#include "common/list_cells.h"
#include "common/utf8.h"

namespace tallivo {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsControl(unsigned char byte) {
    return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F;
}

// A list renamed from a workbook, a picture or a UTF-16 export holds NUL bytes or a run of
// control characters no exported text has.
bool LooksBinary(std::string_view bytes) {
    std::size_t controls = 0;
    for (const char byte : bytes) {
        if (byte == '\0') return true;
        controls += IsControl(static_cast<unsigned char>(byte));
    }
    return controls > bytes.size() / 100;
}

bool IsBlank(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// The line at `position` with its end (LF, CR LF or a lone CR); `position` moves past it.
std::string_view NextLine(std::string_view bytes, std::size_t& position) {
    const std::size_t start = position;
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
        end = bytes.size();
    else
        end += (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
    position = end;
    return bytes.substr(start, end - start);
}

std::size_t ContentLength(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line.size();
}

// Excel's own hint on a first line of its own ("sep=;").
std::optional<char> SeparatorHint(std::string_view line) {
    line = line.substr(0, ContentLength(line));
    if (line.size() != 5 || !line.starts_with("sep=")) return std::nullopt;
    const char separator = line[4];
    if (separator == ';' || separator == ',' || separator == '\t') return separator;
    return std::nullopt;
}

// The separator the header row uses most outside quotes; on a tie TAB, then ";", since a
// comma is the likeliest to stand in a column's name. A header of one column gives ";".
char SeparatorOfHeader(std::string_view bytes, std::size_t position) {
    constexpr std::array<char, 3> kCandidates = {'\t', ';', ','};
    std::array<std::size_t, 3> counts{};
    bool quoted = false;
    bool started = false;
    for (std::size_t i = position; i < bytes.size() && i - position <= kListLineLimit; ++i) {
        const char byte = bytes[i];
        if (!started && IsBlank(byte) && byte != '\t') continue;
        started = true;
        if (byte == '"') quoted = !quoted;
        if (quoted) continue;
        if (byte == '\r' || byte == '\n') break;
        for (std::size_t c = 0; c < kCandidates.size(); ++c) counts[c] += byte == kCandidates[c];
    }
    const auto most = std::max_element(counts.begin(), counts.end());
    return *most == 0 ? ';' : kCandidates[static_cast<std::size_t>(most - counts.begin())];
}

// What libcsv hands over, gathered into rows with the line each starts on.
struct RowGatherer {
    RowGatherer(ListCells& cells, bool utf8) : cells(cells), utf8(utf8) {}

    ListCells& cells;
    bool utf8;
    std::vector<std::string> row;
    bool rowOpen = false;
    std::uint64_t rowLine = 0;
    std::size_t rowStart = 0;

    void addCell(std::string_view bytes) {
        row.push_back(utf8 ? std::string(bytes) : Utf8FromUtf16(TextFromBytes(bytes)));
    }
    void endRow() {
        if (std::any_of(row.begin(), row.end(), [](const std::string& cell) { return !cell.empty(); })) {
            cells.rows.push_back(std::move(row));
            cells.lines.push_back(rowLine);
        }
        row = {};
        rowOpen = false;
    }
};

void CellEnded(void* bytes, std::size_t size, void* gatherer) {
    static_cast<RowGatherer*>(gatherer)->addCell(
        std::string_view(static_cast<const char*>(bytes), bytes == nullptr ? 0 : size));
}

void RowEnded(int, void* gatherer) {
    static_cast<RowGatherer*>(gatherer)->endRow();
}

class CsvParser {
  public:
    explicit CsvParser(char separator) {
        ready_ = csv_init(&parser_, 0) == 0;
        if (ready_) csv_set_delim(&parser_, static_cast<unsigned char>(separator));
    }
    ~CsvParser() {
        if (ready_) csv_free(&parser_);
    }
    CsvParser(const CsvParser&) = delete;
    CsvParser& operator=(const CsvParser&) = delete;

    bool parse(std::string_view bytes, RowGatherer& gatherer) {
        return ready_ && csv_parse(&parser_, bytes.data(), bytes.size(), CellEnded, RowEnded, &gatherer) ==
                             bytes.size();
    }
    bool finish(RowGatherer& gatherer) {
        return ready_ && csv_fini(&parser_, CellEnded, RowEnded, &gatherer) == 0;
    }

  private:
    csv_parser parser_{};
    bool ready_ = false;
};

// Excel's "Unicode Text" export: UTF-16 after its byte order mark, either way round.
std::optional<std::string> FromUtf16(std::string_view bytes) {
    const bool little = bytes.starts_with("\xFF\xFE");
    if (!little && !bytes.starts_with("\xFE\xFF")) return std::nullopt;
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
    }
    return Utf8FromUtf16(text);
}

}  // namespace

ListReading ParseTextList(std::string_view bytes, std::size_t rowLimit) {
    ListReading reading;
    if (bytes.size() > kListBytesLimit) {
        reading.fault = ListFault::TooLarge;
        return reading;
    }
    if (std::optional<std::string> utf8 = FromUtf16(bytes)) return ParseTextList(*utf8, rowLimit);
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    if (LooksBinary(bytes)) {
        reading.fault = ListFault::Damaged;
        return reading;
    }

    std::size_t position = 0;
    std::uint64_t line = 1;
    std::size_t hintEnd = 0;
    const std::optional<char> hint = SeparatorHint(NextLine(bytes, hintEnd));
    if (hint) {
        position = hintEnd;
        line = 2;
    }
    const char separator = hint ? *hint : SeparatorOfHeader(bytes, position);
    reading.cells.separator = separator;

    // A file that is not UTF-8 throughout is taken as an older export in the code page.
    RowGatherer gatherer(reading.cells, IsValidUtf8(bytes));
    CsvParser parser(separator);
    for (; position < bytes.size(); ++line) {
        const std::size_t start = position;
        const std::string_view text = NextLine(bytes, position);
        if (!gatherer.rowOpen && !std::all_of(text.begin(), text.end(), IsBlank)) {
            gatherer.rowOpen = true;
            gatherer.rowLine = line;
            gatherer.rowStart = start;
        }
        // A row's lines together are held to the limit too: an unclosed quote would swallow the rest.
        if (ContentLength(text) > kListLineLimit ||
            (gatherer.rowOpen && position - gatherer.rowStart > kListLineLimit)) {
            reading.fault = ListFault::LineTooLong;
            reading.cells = {};
            return reading;
        }
        if (!parser.parse(text, gatherer)) {
            reading.fault = ListFault::TooLarge;
            reading.cells = {};
            return reading;
        }
        if (reading.cells.rows.size() > rowLimit) break;
    }
    if (reading.cells.rows.size() > rowLimit) {
        reading.more = true;
        reading.cells.rows.resize(rowLimit);
        reading.cells.lines.resize(rowLimit);
    } else if (!parser.finish(gatherer)) {
        reading.fault = ListFault::TooLarge;
    }
    if (reading.fault == ListFault::None && reading.cells.rows.empty()) reading.fault = ListFault::Empty;
    if (reading.fault != ListFault::None) reading.cells = {};
    return reading;
}

}  // namespace tallivo
