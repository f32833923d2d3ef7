/*
 * Opens the library's workbook in its constant-memory mode, with three formats shared by every
 * sheet, and writes series of sheets that split long runs of rows over numbered sheets with the
 * same captions. Series::nextRow hands out rows and calls startSheet when no sheet is open or the
 * open one is full. startSheet closes the previous sheet with its filter, sets the columns, writes
 * the bold captions, freezes them and opens a new count in sheetRows. finish closes the last
 * sheet; its overload with widths resets the columns of every sheet. Every library error passes
 * through check, which keeps only the first.
 */
#include "polling/core/workbook_file.h"

#include <utility>

#include "common/spreadsheet_rows.h"

namespace tallivo {

Workbook::Workbook(const std::string& name, const std::string& scratchFolder, std::time_t created) {
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one begins, so each sheet must be filled from the
    // top down.
    options.constant_memory = LXW_TRUE;
    // Its scratch files beside it: a folder it may write to, and no one else's.
    options.tmpdir = scratchFolder.empty() ? nullptr : const_cast<char*>(scratchFolder.c_str());
    book_ = workbook_new_opt(name.c_str(), &options);
    // A workbook that could not start gets no formats; opened() reports it and close() does
    // nothing.
    if (book_ == nullptr) return;
    lxw_doc_properties properties{};
    properties.created = created;
    workbook_set_properties(book_, &properties);
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
    text_ = workbook_add_format(book_);
    format_set_num_format(text_, "@");
    // Not one of the built-in date formats, which each program shows in its own locale's form.
    date_ = workbook_add_format(book_);
    format_set_num_format(date_, "yyyy-mm-dd");
}

lxw_error Workbook::close() {
    // book_ is cleared before closing, so a second close, such as the destructor's, returns no
    // error.
    if (book_ == nullptr) return LXW_NO_ERROR;
    lxw_workbook* book = book_;
    book_ = nullptr;
    return workbook_close(book);
}

Workbook::Series::Series(Workbook& book, const char* name, std::vector<std::string> captions,
                         std::vector<double> widths, std::vector<bool> textColumns, std::uint32_t rows)
    : book_(book),
      name_(name),
      captions_(std::move(captions)),
      widths_(std::move(widths)),
      textColumns_(std::move(textColumns)),
      rows_(rows) {}

void Workbook::Series::writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                                 std::string_view bytes) {
    // An empty value leaves the cell out, so the row may stay without cells.
    if (bytes.empty()) return;
    SheetTextInto(bytes, cellText_);
    check(worksheet_write_string(sheet, row, column, cellText_.c_str(), book_.text_));
}

void Workbook::Series::finish() {
    if (sheet_ == nullptr) startSheet();  // an empty sheet still shows its captions
    endSheet();
}

void Workbook::Series::finish(std::vector<double> widths) {
    finish();
    widths_ = std::move(widths);
    for (lxw_worksheet* sheet : sheets_) setColumns(sheet);
}

void Workbook::Series::setColumns(lxw_worksheet* sheet) {
    for (std::size_t column = 0; column < widths_.size(); ++column) {
        const auto at = static_cast<lxw_col_t>(column);
        check(worksheet_set_column(sheet, at, at, widths_[column],
                                   textColumns_[column] ? book_.text_ : nullptr));
    }
}

void Workbook::Series::startSheet() {
    endSheet();
    ++count_;
    // The first sheet takes the plain name, later ones "name (2)", "name (3)" and so on.
    const std::string name = count_ == 1 ? name_ : name_ + " (" + std::to_string(count_) + ")";
    sheet_ = workbook_add_worksheet(book_.book_, name.c_str());
    if (sheet_ == nullptr) {
        check(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return;
    }
    sheets_.push_back(sheet_);
    // The columns' formats in place before any cell, as a cell without a format takes its column's.
    setColumns(sheet_);
    for (std::size_t column = 0; column < captions_.size(); ++column)
        check(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(column), captions_[column].c_str(),
                                     book_.bold_));
    worksheet_freeze_panes(sheet_, 1, 0);
    row_ = 1;
    // Each sheet's count starts at 1 for its caption row; filled() adds one for each row given
    // cells.
    book_.sheetRows_.push_back(1);
}

void Workbook::Series::endSheet() {
    if (sheet_ == nullptr) return;
    const auto lastColumn = static_cast<lxw_col_t>(captions_.size() - 1);
    // The filter covers the captions and every row handed out: row_ - 1 is the last row given, or
    // the caption row when none was.
    check(worksheet_autofilter(sheet_, 0, 0, row_ - 1, lastColumn));
    sheet_ = nullptr;
}

}  // namespace tallivo
