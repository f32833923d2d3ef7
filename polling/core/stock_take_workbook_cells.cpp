/*
 * Builds the cell formats for the stock-take's sheets, writes single cells through them, and
 * measures values to size columns. The constructor makes a text, a number and a money format for
 * each RowShade, each carrying that shade's fill or bold, and every write picks its format from
 * the row's shade. Every library call's result goes through check, which keeps the first failure
 * so the caller can read it from error() once all sheets are written. Text passes through
 * CellTextInto into one reused buffer before it reaches the library.
 */
#include "polling/core/stock_take_workbook_cells.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "common/spreadsheet_rows.h"

namespace tallivo {

namespace {

constexpr lxw_color_t kShortFill = 0xFFC7CE;  // red
constexpr lxw_color_t kOverFill = 0xFFEB9C;   // amber
constexpr lxw_color_t kNotCountedFill = 0xD9D9D9;
constexpr const char* kMoneyFormat = "#,##0.00";
constexpr double kNarrowest = 8;
constexpr double kWidest = 60;
constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

// Makes a new format on every call, so one shade's text, number and money formats can take
// different number formats without affecting each other; returns null when the library cannot make
// one.
lxw_format* Shaded(lxw_workbook* book, RowShade shade) {
    lxw_format* format = workbook_add_format(book);
    if (format == nullptr) return nullptr;
    switch (shade) {
        case RowShade::Plain:
            break;
        case RowShade::Short:
            format_set_bg_color(format, kShortFill);
            break;
        case RowShade::Over:
            format_set_bg_color(format, kOverFill);
            break;
        case RowShade::NotCounted:
            format_set_bg_color(format, kNotCountedFill);
            break;
        case RowShade::Total:
            format_set_bold(format);
            break;
    }
    return format;
}

}  // namespace

StockTakeCells::StockTakeCells(lxw_workbook* book) {
    // formats_ is indexed by RowShade's value, so the enum's five values, in order from Plain to
    // Total, match the array's five entries.
    for (std::size_t shade = 0; shade < formats_.size(); ++shade) {
        Formats& formats = formats_[shade];
        formats.text = Shaded(book, static_cast<RowShade>(shade));
        formats.number = Shaded(book, static_cast<RowShade>(shade));
        formats.money = Shaded(book, static_cast<RowShade>(shade));
        // On a failed allocation the failure is recorded, and this shade and the shades after it
        // keep null formats.
        if (formats.text == nullptr || formats.number == nullptr || formats.money == nullptr) {
            check(LXW_ERROR_MEMORY_MALLOC_FAILED);
            return;
        }
        // Text stays text when edited: a barcode typed over is not made a rounded number.
        format_set_num_format(formats.text, "@");
        format_set_num_format(formats.money, kMoneyFormat);
    }
}

void StockTakeCells::text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, std::string_view utf8,
                          RowShade shade) {
    // Empty text writes no string: a plain row leaves the cell untouched, and a shaded row gets a
    // coloured blank.
    if (utf8.empty()) return blank(sheet, row, column, shade);
    CellTextInto(utf8, cell_);
    check(worksheet_write_string(sheet, row, column, cell_.c_str(), of(shade).text));
}

void StockTakeCells::quantity(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, Milli value,
                              RowShade shade) {
    // For example, 12500 thousandths is written as 12.5.
    number(sheet, row, column, static_cast<double>(value) / 1000, shade);
}

void StockTakeCells::number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, double value,
                            RowShade shade) {
    check(worksheet_write_number(sheet, row, column, value, of(shade).number));
}

void StockTakeCells::money(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, double value,
                           RowShade shade) {
    check(worksheet_write_number(sheet, row, column, value, of(shade).money));
}

void StockTakeCells::blank(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, RowShade shade) {
    // An empty cell in a plain row looks the same as no cell at all, so nothing is written.
    if (shade == RowShade::Plain) return;
    check(worksheet_write_blank(sheet, row, column, of(shade).text));
}

void StockTakeCells::formula(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                             const std::string& formula, double value, bool asMoney, RowShade shade) {
    lxw_format* format = asMoney ? of(shade).money : of(shade).number;
    check(worksheet_write_formula_num(sheet, row, column, formula.c_str(), format, value));
}

void CellTextInto(std::string_view utf8, std::string& cell) {
    cell.clear();
    std::size_t characters = 0;
    for (const char byte : utf8) {
        // A UTF-8 continuation byte has the form 10xxxxxx, and every other byte starts a
        // character, so only starting bytes are counted.
        const bool startsCharacter = (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        // The cut comes when the character past the limit begins, so the last character kept still
        // gets all of its continuation bytes.
        if (startsCharacter && ++characters > kCellCharacters) break;
        if (byte == '\0')
            cell += kReplacementCharacter;
        else
            cell += byte;
    }
}

double ColumnWidth(std::size_t characters) {
    // Adds two characters of padding, then keeps the result between 8 and 60: 3 characters give 8,
    // 10 give 12 and 100 give 60.
    return std::clamp(static_cast<double>(characters) + 2, kNarrowest, kWidest);
}

std::size_t QuantityWidth(Milli value) {
    std::size_t width = value < 0 ? 1 : 0;
    // Negating in unsigned arithmetic gives the magnitude of even the most negative value without
    // signed overflow.
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
    width += std::to_string(magnitude / 1000).size();
    std::uint64_t thousandths = magnitude % 1000;
    if (thousandths != 0) {
        width += 4;  // the point and three digits, less the trailing zeros
        while (thousandths % 10 == 0) thousandths /= 10, --width;
    }
    return width;
}

std::size_t MoneyWidth(double value) {
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    // A failed conversion gives the buffer's size, which ColumnWidth clamps to its widest.
    if (written.ec != std::errc()) return sizeof digits;
    const auto characters = static_cast<std::size_t>(written.ptr - digits);
    // The whole digits are all characters less the point, the two decimals and any minus sign.
    // Each full group of three after the first digit adds a separator, so -1234.5, printed as
    // -1234.50, gives 8 + 1 = 9 for -1,234.50.
    const std::size_t whole = characters - 3 - (value < 0 ? 1 : 0);
    return characters + (whole - 1) / 3;
}

}  // namespace tallivo
