#pragma once

#include <xlsxwriter.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace tallivo {

// The workbook being written through the library, one row at a time (its constant-memory
// mode); closed (written out) exactly once.
class Workbook {
  public:
    Workbook(const std::string& name, const std::string& scratchFolder, std::time_t created);
    ~Workbook() { close(); }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    bool opened() const { return book_ != nullptr; }
    // Rows with cells in each sheet so far, in the order the sheets were added.
    const std::vector<std::uint64_t>& sheetRows() const { return sheetRows_; }

    lxw_error close();
    // For sheets and formats of the caller's own making.
    lxw_workbook* library() const { return book_; }

    // Sheets named "Records", "Records (2)" ... each with its caption row, frozen and filtered.
    class Series {
      public:
        Series(Workbook& book, const char* name, std::vector<std::string> captions,
               std::vector<double> widths, std::vector<bool> textColumns, std::uint32_t rows);
        ~Series() { endSheet(); }
        Series(const Series&) = delete;
        Series& operator=(const Series&) = delete;

        // The row the next record goes in, on a new sheet when this one is full.
        lxw_worksheet* nextRow(lxw_row_t& row) {
            if (sheet_ == nullptr || row_ >= rows_) startSheet();
            row = row_++;
            return sheet_;
        }
        // The row just given has cells: a row without any is not in the sheet at all.
        void filled() { ++book_.sheetRows_.back(); }
        // The first failure of any write, kept for the end.
        void check(lxw_error error) {
            if (error != LXW_NO_ERROR && error_ == LXW_NO_ERROR) error_ = error;
        }
        lxw_error error() const { return error_; }
        // The delivered bytes as a text cell; nothing for none.
        void writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, std::string_view bytes);
        lxw_format* date() const { return book_.date_; }
        void finish();
        // Widths learnt from the rows themselves, set on every sheet of the series: the library
        // writes a sheet's columns only as the workbook closes.
        void finish(std::vector<double> widths);

      private:
        void startSheet();
        void endSheet();
        void setColumns(lxw_worksheet* sheet);

        Workbook& book_;
        std::string name_;
        std::vector<std::string> captions_;
        std::vector<double> widths_;
        std::vector<bool> textColumns_;
        std::uint32_t rows_;
        std::vector<lxw_worksheet*> sheets_;
        lxw_worksheet* sheet_ = nullptr;
        lxw_row_t row_ = 0;
        int count_ = 0;
        lxw_error error_ = LXW_NO_ERROR;
        std::string cellText_;
    };

  private:
    lxw_workbook* book_ = nullptr;
    std::vector<std::uint64_t> sheetRows_;
    lxw_format* bold_ = nullptr;
    lxw_format* text_ = nullptr;
    lxw_format* date_ = nullptr;
};

}  // namespace tallivo
