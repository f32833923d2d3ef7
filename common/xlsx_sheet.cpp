/*
 * Turns the XML of a workbook's shared strings and of one worksheet into the rows a list reads.
 * SharedStrings must be read first, since SheetCells resolves each cell of type "s" by index into
 * its strings. SheetCells gathers a cell's written text, turns it into what the cell shows when
 * the cell ends, files it by column, and keeps a row only if some cell shows text. A fault or a
 * row past the limit makes goOn false.
 */
#include "common/xlsx_sheet.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tallivo {

namespace {

// XFD, the last column a sheet has.
constexpr std::size_t kColumnLimit = 16384;

// The column of a reference such as "BC12", from 0; nothing but the letters counts.
std::optional<std::size_t> ColumnOf(std::string_view reference) {
    std::size_t column = 0;
    std::size_t letters = 0;
    for (const char letter : reference) {
        if (letter < 'A' || letter > 'Z') break;
        // Letters read as base 26 with A = 1: "BC12" gives 2 × 26 + 3 = 55, column 54, and "XFD"
        // gives 16384, the last one allowed.
        column = column * 26 + static_cast<std::size_t>(letter - 'A' + 1);
        if (++letters > 3) return std::nullopt;
    }
    if (letters == 0 || column > kColumnLimit) return std::nullopt;
    return column - 1;
}

template <typename Number>
std::optional<Number> Whole(std::string_view written) {
    Number value{};
    const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), value);
    if (error != std::errc{} || end != written.data() + written.size()) return std::nullopt;
    return value;
}

// With a limit of 10 and 9 bytes held, a text of 5 bytes adds only 2. Once 11 bytes are held,
// nothing more is added.
void Append(std::string& to, std::string_view text) {
    // Just past the limit: enough to know it is passed, never more held.
    if (to.size() <= kListLineLimit) to.append(text.substr(0, kListLineLimit + 1 - to.size()));
}

}  // namespace

std::string NumberText(std::string_view written) {
    double value = 0;
    const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), value);
    if (error != std::errc{} || end != written.data() + written.size() || !std::isfinite(value))
        return std::string(written);
    if (value == 0) value = 0;  // -0 shows as 0
    // Fixed, never scientific: a barcode of 13 digits keeps every one.
    char text[400];
    // Fixed format with no precision gives the shortest digits that read back to the same value,
    // so "4.006381333931E+12" becomes "4006381333931".
    const auto [last, failed] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return failed == std::errc{} ? std::string(text, last) : std::string(written);
}

void SharedStrings::start(std::string_view name, const XmlAttributes&) {
    // Each si opens a new string, and every t inside it, as in several runs of rich text, appends
    // to that same string.
    if (name == "si") strings_.emplace_back();
    if (name == "t") inText_ = true;
    if (name == "rPh") ++inPhonetic_;
}

void SharedStrings::end(std::string_view name) {
    if (name == "t") inText_ = false;
    if (name == "rPh") --inPhonetic_;
}

void SharedStrings::text(std::string_view text) {
    if (inText_ && inPhonetic_ == 0 && !strings_.empty()) Append(strings_.back(), text);
}

void SheetCells::start(std::string_view name, const XmlAttributes& attributes) {
    if (name == "row") {
        row_.clear();
        column_ = 0;
        // A row without its number follows the one before.
        line_ = Whole<std::uint64_t>(attributes["r"]).value_or(line_ + 1);
    } else if (name == "c") {
        const std::string_view reference = attributes["r"];
        // A cell without a reference takes the column after the one before it. A reference with no
        // letters, more than three letters, or past XFD marks the sheet damaged, and the cell goes
        // to column 0.
        const std::optional<std::size_t> column = reference.empty() ? column_ : ColumnOf(reference);
        if (!column) fault_ = ListFault::Damaged;
        column_ = column.value_or(0);
        type_ = attributes["t"];
        written_.clear();
        hasValue_ = false;
    } else if (name == "v") {
        inValue_ = true;
    } else if (name == "is") {
        inInline_ = true;
    } else if (name == "t") {
        inText_ = inInline_;
    } else if (name == "rPh") {
        ++inPhonetic_;
    }
}

void SheetCells::end(std::string_view name) {
    if (name == "v") {
        inValue_ = false;
        hasValue_ = true;
    } else if (name == "t") {
        hasValue_ = hasValue_ || inText_;
        inText_ = false;
    } else if (name == "is") {
        inInline_ = false;
    } else if (name == "rPh") {
        --inPhonetic_;
    } else if (name == "c") {
        endCell();
    } else if (name == "row") {
        bool shown = false;
        for (const std::string& cell : row_) shown = shown || !cell.empty();
        // Rows in which every cell shows nothing are dropped, so each kept row carries the sheet's
        // own row number rather than its position.
        if (shown) {
            cells_.rows.push_back(std::move(row_));
            cells_.lines.push_back(line_);
        }
        row_.clear();
    }
}

void SheetCells::text(std::string_view text) {
    if (inValue_ || (inText_ && inPhonetic_ == 0)) Append(written_, text);
}

ListCells SheetCells::take() {
    if (more()) {
        cells_.rows.resize(rowLimit_);
        cells_.lines.resize(rowLimit_);
    }
    return std::move(cells_);
}

void SheetCells::endCell() {
    // The column advances before any early return, so a following cell without a reference still
    // lands in the next column.
    const std::size_t column = column_++;
    if (!hasValue_) return;
    std::string shown;
    if (type_ == "s") {
        const std::optional<std::size_t> index = Whole<std::size_t>(written_);
        if (!index || *index >= shared_.size()) {
            fault_ = ListFault::Damaged;
            return;
        }
        shown = shared_[*index];
    } else if (type_ == "b") {
        shown = written_ == "1" ? "TRUE" : "FALSE";
    } else if (type_.empty() || type_ == "n") {
        shown = NumberText(written_);
    } else {
        shown = written_;  // inline and formula strings, errors (#N/A), ISO dates
    }
    // Because Append stops one byte past the limit, a text that was longer is still caught here,
    // whether it was cut in the shared strings or in written_.
    if (shown.size() > kListLineLimit) {
        fault_ = ListFault::LineTooLong;
        return;
    }
    if (shown.empty()) return;
    if (row_.size() <= column) row_.resize(column + 1);
    row_[column] = std::move(shown);
}

}  // namespace tallivo
