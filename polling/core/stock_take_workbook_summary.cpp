/*
 * Writes the stock take's "Summary" sheet: labels in one column with their values beside them,
 * then a table of the list rows that could not be read. WriteSummarySheet first sizes the three
 * columns from the list path and the unread rows. It then hands each labelled line to SummaryRows,
 * which tracks the current row and counts the rows that got cells; that count is the function's
 * result. When the list could not be read, the fault's reason takes the place of the comparison's
 * counts, and the unread-rows table is left out.
 */
#include "polling/core/stock_take_workbook_summary.h"

#include <algorithm>
#include <string>

namespace tallivo {

namespace {

// The labels go in column A, their values in B, and C holds only the "Why" of each row not read.
constexpr const char* kSummarySheet = "Summary";
constexpr lxw_col_t kLabelColumn = 0;
constexpr lxw_col_t kValueColumn = 1;
constexpr lxw_col_t kWhyColumn = 2;

}  // namespace

// The words shown after "List not read". None, and any value the switch does not name, give no
// words.
const char* ListFaultWords(ListFault fault) {
    switch (fault) {
        case ListFault::None:
            return "";
        case ListFault::Missing:
            return "there is no file under that name";
        case ListFault::Unreadable:
            return "the file cannot be read";
        case ListFault::TooLarge:
            return "the file is over 1 GB";
        case ListFault::LineTooLong:
            return "a line or cell of it is over 1 MiB";
        case ListFault::Damaged:
            return "the file is damaged or not a list";
        case ListFault::Empty:
            return "the file has no header row";
        case ListFault::OutOfMemory:
            return "it is too large for this computer's memory";
    }
    return "";
}

namespace {

// The "Why" cell of a row not read; its length also sets how wide the Why column is made.
const char* ProblemWords(ListRowProblem problem) {
    switch (problem) {
        case ListRowProblem::NoBarcode:
            return "no barcode and no article";
        case ListRowProblem::BarcodeAsNumber:
            return "the barcode was rounded to a number by a spreadsheet";
        case ListRowProblem::ExpectedNotANumber:
            return "Expected is not a number";
        case ListRowProblem::UnitCostNotANumber:
            return "Unit cost is not a number";
        case ListRowProblem::FactorNotANumber:
            return "Factor is not a number above 0";
        case ListRowProblem::BarcodeOfAnotherArticle:
            return "the barcode belongs to another article in an earlier row";
    }
    return "";
}

// Writes from row 0 down. row_ is the next row to write, and filled_ counts only the rows that got
// cells.
class SummaryRows {
  public:
    SummaryRows(lxw_worksheet* sheet, StockTakeCells& cells) : sheet_(sheet), cells_(cells) {}

    void text(const char* label, const std::string& value) {
        cells_.text(sheet_, row_, kLabelColumn, label);
        cells_.text(sheet_, row_, kValueColumn, value);
        next();
    }
    void count(const char* label, std::uint64_t value) {
        cells_.text(sheet_, row_, kLabelColumn, label);
        cells_.number(sheet_, row_, kValueColumn, static_cast<double>(value));
        next();
    }
    void money(const char* label, double value) {
        cells_.text(sheet_, row_, kLabelColumn, label);
        cells_.money(sheet_, row_, kValueColumn, value);
        next();
    }
    // A blank row: it moves row_ but is left out of filled().
    void skip() { ++row_; }
    lxw_row_t row() const { return row_; }
    // Public so that the table below, written through cells directly, still counts its rows.
    void next() {
        ++row_;
        ++filled_;
    }
    std::uint64_t filled() const { return filled_; }

  private:
    lxw_worksheet* sheet_;
    StockTakeCells& cells_;
    lxw_row_t row_ = 0;
    std::uint64_t filled_ = 0;
};

}  // namespace

std::uint64_t WriteSummarySheet(const StockTakeWorkbookJob& job, Workbook& book, StockTakeCells& cells) {
    lxw_worksheet* sheet = workbook_add_worksheet(book.library(), kSummarySheet);
    // Without its sheet nothing is written: the failure goes to cells.check and no rows are
    // reported.
    if (sheet == nullptr) {
        cells.check(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return 0;
    }
    const StockTakeSummary& summary = job.summary;
    const std::vector<ListRowNotRead>& notRead = job.list.rowsNotRead;
    // Only a list that was read has been compared, so only then are the totals and the unread rows
    // shown.
    const bool compared = summary.listFault == ListFault::None;
    // Each width follows the longest text its column holds. The value column is at least 20 wide
    // and grows to the path or the longest unread content; Why is at least 3, for its caption.
    // With a 45-character path and shorter rows, the value column is 45.
    std::size_t valueWidth = std::max(SheetTextWidth(summary.listPath), std::size_t{20});
    std::size_t whyWidth = 3;
    for (const ListRowNotRead& row : notRead) {
        valueWidth = std::max(valueWidth, SheetTextWidth(row.content));
        whyWidth = std::max(whyWidth, std::string(ProblemWords(row.why)).size());
    }
    // 34 is the length of the longest label, "Delivered lines that are no record".
    cells.check(worksheet_set_column(sheet, kLabelColumn, kLabelColumn, ColumnWidth(34), nullptr));
    cells.check(worksheet_set_column(sheet, kValueColumn, kValueColumn, ColumnWidth(valueWidth), nullptr));
    cells.check(worksheet_set_column(sheet, kWhyColumn, kWhyColumn, ColumnWidth(whyWidth), nullptr));

    SummaryRows rows(sheet, cells);
    rows.text("List", summary.listPath);
    rows.text("List saved", summary.listSaved);
    if (!compared) rows.text("List not read", ListFaultWords(summary.listFault));
    rows.text("Count", summary.partialCount ? "partial" : "full");
    rows.text("Since", summary.since);
    if (summary.startedAgain)
        rows.text("Started again",
                  "the output file was changed by someone else; counted from this delivery on");
    rows.count("Deliveries", summary.deliveries);
    rows.text("First delivery", summary.firstDelivery);
    rows.text("Last delivery", summary.lastDelivery);
    if (compared) {
        const ComparisonTotals& totals = job.comparison.totals;
        rows.count("Articles in the list", totals.articles);
        rows.count("Counted", totals.counted);
        rows.count("Exact", totals.exact);
        rows.count("Short", totals.shortOnes);
        rows.count("Over", totals.over);
        rows.count("Not counted", totals.notCounted);
        rows.count("Unknown codes", job.comparison.unknownCodes.size());
        rows.money("Value short", totals.valueShort);
        rows.money("Value over", totals.valueOver);
        rows.money("Net value", totals.netValue());
        rows.count("Rows repaired", job.list.rowsRepaired);
    }
    rows.count("Delivered lines that are no record", summary.linesNotRecords);
    // With no comparison there are no unread rows to list, so the rows filled so far are the
    // result.
    if (!compared) return rows.filled();

    // With a read list and no restart, the 19 labelled rows fill rows 0 to 18, so this blank row
    // is 19, the heading 20, the captions 21, and the unread rows start at 22. The result is then
    // 21 plus the unread rows written.
    rows.skip();
    cells.text(sheet, rows.row(), kLabelColumn, "Rows not read", RowShade::Total);
    rows.next();
    cells.text(sheet, rows.row(), kLabelColumn, "Line", RowShade::Total);
    cells.text(sheet, rows.row(), kValueColumn, "Content", RowShade::Total);
    cells.text(sheet, rows.row(), kWhyColumn, "Why", RowShade::Total);
    rows.next();
    for (const ListRowNotRead& row : notRead) {
        // The sheet's last rows hold as many as fit; the list's own file has them all.
        if (rows.row() >= kSheetRows) break;
        cells.number(sheet, rows.row(), kLabelColumn, static_cast<double>(row.line));
        cells.text(sheet, rows.row(), kValueColumn, row.content);
        cells.text(sheet, rows.row(), kWhyColumn, ProblemWords(row.why));
        rows.next();
    }
    return rows.filled();
}

}  // namespace tallivo
