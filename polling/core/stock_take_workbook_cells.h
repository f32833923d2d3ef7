#pragma once

#include <xlsxwriter.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/article_list.h"

namespace tallivo {

// How a row of the stock-take's sheets stands out: its status's colour, or bold for a total.
enum class RowShade { Plain, Short, Over, NotCounted, Total };

// The cells of the stock-take's sheets, each with the format of its kind and its row's shade.
// The texts are UTF-8 already (the list's, the delivered codes', the sheet's own words).
class StockTakeCells {
  public:
    explicit StockTakeCells(lxw_workbook* book);

    void text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, std::string_view utf8,
              RowShade shade = RowShade::Plain);
    // Thousandths as a number: shown with up to three decimals.
    void quantity(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, Milli value,
                  RowShade shade = RowShade::Plain);
    void number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, double value,
                RowShade shade = RowShade::Plain);
    void money(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, double value,
               RowShade shade = RowShade::Plain);
    // An empty cell that still shows its row's colour.
    void blank(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, RowShade shade);
    // A formula with its value written too, for programs that show values without computing.
    void formula(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const std::string& formula,
                 double value, bool asMoney, RowShade shade);

    lxw_format* bold() const { return formats_[static_cast<std::size_t>(RowShade::Total)].text; }
    // The first failure of any write, kept for the end.
    lxw_error error() const { return error_; }
    void check(lxw_error error) {
        if (error != LXW_NO_ERROR && error_ == LXW_NO_ERROR) error_ = error;
    }

  private:
    struct Formats {
        lxw_format* text = nullptr;
        lxw_format* number = nullptr;
        lxw_format* money = nullptr;
    };
    const Formats& of(RowShade shade) const { return formats_[static_cast<std::size_t>(shade)]; }

    std::array<Formats, 5> formats_;
    lxw_error error_ = LXW_NO_ERROR;
    std::string cell_;
};

// UTF-8 as a cell takes it: cut to kCellCharacters characters, a NUL byte (which would end the
// library's string) as U+FFFD.
void CellTextInto(std::string_view utf8, std::string& cell);

// A column's width for its widest cell of so many characters, within reason.
double ColumnWidth(std::size_t characters);

// Characters of the shortest decimal of thousandths: "-12.5" is 5.
std::size_t QuantityWidth(Milli value);
// Characters of a sum of money with two decimals and its thousands' separators.
std::size_t MoneyWidth(double value);

}  // namespace tallivo
