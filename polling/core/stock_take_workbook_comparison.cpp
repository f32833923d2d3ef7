/*
 * Writes the comparison rows across a series of sheets, one row per comparison entry shaded by its
 * status, followed by a Total row. Column positions, captions, text flags and widths all depend on
 * whether the list has batches, and all four must keep the same order. While the rows are written,
 * each sheet's span of rows is recorded and the counted rows are summed. The Total's formulas then
 * name those spans, so a filter changes the sums, and the sums are also written as the formulas'
 * values. The Total goes straight after the last row when that sheet has room, and otherwise on
 * the series' next row.
 */
#include "polling/core/stock_take_workbook_comparison.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tallivo {

namespace {

constexpr const char* kComparisonSheet = "Comparison";

// These are the words of the Status column; Widths measures that column by "not counted", the
// longest of them.
const char* StatusWord(ComparisonStatus status) {
    switch (status) {
        case ComparisonStatus::Exact:
            return "exact";
        case ComparisonStatus::Short:
            return "short";
        case ComparisonStatus::Over:
            return "over";
        case ComparisonStatus::NotCounted:
            return "not counted";
    }
    return "";
}

RowShade ShadeOf(ComparisonStatus status) {
    switch (status) {
        case ComparisonStatus::Exact:
            return RowShade::Plain;
        case ComparisonStatus::Short:
            return RowShade::Short;
        case ComparisonStatus::Over:
            return RowShade::Over;
        case ComparisonStatus::NotCounted:
            return RowShade::NotCounted;
    }
    return RowShade::Plain;
}

// Where each column is: Batch/Lot only when the list has batches.
struct Columns {
    // Without batches there is no Batch/Lot column, and batch equals article's index; it is read
    // only when the list has batches.
    explicit Columns(bool batches) : batch(batches ? 3 : 2) {
        const lxw_col_t next = batches ? 4 : 3;
        description = next;
        expected = next + 1;
        counted = next + 2;
        difference = next + 3;
        unitCost = next + 4;
        valueDifference = next + 5;
        barcodesSeen = next + 6;
        scans = next + 7;
        firstScan = next + 8;
        lastScan = next + 9;
    }
    static constexpr lxw_col_t status = 0;
    static constexpr lxw_col_t location = 1;
    static constexpr lxw_col_t article = 2;
    lxw_col_t batch;
    lxw_col_t description, expected, counted, difference, unitCost, valueDifference, barcodesSeen, scans,
        firstScan, lastScan;
};

// The captions must follow Columns' order, because each caption is placed by its position.
std::vector<std::string> Captions(bool batches) {
    std::vector<std::string> captions{"Status", "Location", "Article"};
    if (batches) captions.push_back("Batch/Lot");
    captions.insert(captions.end(),
                    {"Description", "Expected", "Counted", "Difference", "Unit cost", "Value difference",
                     "Barcodes seen", "Scans", "First scan", "Last scan"});
    return captions;
}

// True marks a text column, in the same order as Captions. Codes, descriptions, barcodes seen and
// scan times are text; quantities, money and the scan count are not.
std::vector<bool> TextColumns(bool batches) {
    std::vector<bool> text{true, true, true};
    if (batches) text.push_back(true);
    text.insert(text.end(), {true, false, false, false, false, false, true, false, true, true});
    return text;
}

// Each column's widest cell, the captions' among them, learnt before any row is written.
std::vector<double> Widths(const StockTakeWorkbookJob& job, const Columns& columns) {
    // Starts from the captions' lengths, one entry per column, so widest is indexed by Columns'
    // positions.
    std::vector<std::size_t> widest;
    for (const std::string& caption : Captions(job.list.hasBatches)) widest.push_back(caption.size());
    const auto see = [&widest](lxw_col_t column, std::size_t width) {
        widest[column] = std::max(widest[column], width);
    };
    see(columns.status, std::strlen("not counted"));
    for (const ComparisonRow& row : job.comparison.rows) {
        const ListArticle& article = job.list.articles[row.article];
        see(columns.location, SheetTextWidth(article.location));
        see(columns.article, SheetTextWidth(article.article));
        if (job.list.hasBatches) see(columns.batch, SheetTextWidth(article.batch));
        see(columns.description, SheetTextWidth(article.description));
        see(columns.expected, QuantityWidth(article.expected));
        // A missing count or difference is measured as 0, which is one character wide.
        see(columns.counted, QuantityWidth(row.counted.value_or(0)));
        see(columns.difference, QuantityWidth(row.difference.value_or(0)));
        // Unit cost is measured as money, with separators, although WriteRow writes it as a plain
        // number.
        see(columns.unitCost, MoneyWidth(article.unitCost.value_or(0)));
        see(columns.valueDifference, MoneyWidth(row.valueDifference.value_or(0)));
        see(columns.barcodesSeen, SheetTextWidth(row.barcodesSeen));
        see(columns.firstScan, SheetTextWidth(row.firstScan));
        see(columns.lastScan, SheetTextWidth(row.lastScan));
    }
    std::vector<double> widths;
    for (const std::size_t characters : widest) widths.push_back(ColumnWidth(characters));
    return widths;
}

// The rows of one sheet of the series, 0-based, the caption row not among them.
struct SheetSpan {
    int number = 1;
    lxw_row_t first = 1;
    lxw_row_t last = 1;
};

// Gives one letter per column, which covers these thirteen or fourteen columns, and a 1-based row:
// column 5, row 0 gives F1.
std::string CellName(lxw_col_t column, lxw_row_t row) {
    return std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
}

// A span's cells in one column, named from sheet `from` (the Total's).
std::string RangeOf(const SheetSpan& span, lxw_col_t column, int from) {
    std::string sheet;
    // A range on the Total's own sheet is left unnamed; the first sheet of the series has no
    // number in its name.
    if (span.number != from)
        sheet = span.number == 1
                    ? std::string("'") + kComparisonSheet + "'!"
                    : std::string("'") + kComparisonSheet + " (" + std::to_string(span.number) + ")'!";
    // For example, span 2 over rows 1 to 40, in column 5, seen from sheet 3, gives 'Comparison
    // (2)'!F2:F41.
    return sheet + CellName(column, span.first) + ":" + CellName(column, span.last);
}

// The visible rows' sum of a column. A batch row's quantities are in its article's own row
// already, and a partial count's article not scanned stays out of the totals: those rows count
// nothing, filtered or not.
std::string TotalFormula(const StockTakeWorkbookJob& job, const Columns& columns,
                         const std::vector<SheetSpan>& spans, lxw_col_t column, int from) {
    const bool masked = job.list.hasBatches || job.summary.partialCount;
    std::string formula;
    if (!masked) {
        for (const SheetSpan& span : spans)
            formula += (formula.empty() ? "SUBTOTAL(109," : ",") + RangeOf(span, column, from);
        return formula + ")";
    }
    for (const SheetSpan& span : spans) {
        const std::string range = RangeOf(span, column, from);
        const std::string first = range.substr(0, range.find(':'));
        // Each span gets its own SUMPRODUCT, and the spans are joined with +.
        if (!formula.empty()) formula += "+";
        // OFFSET takes each cell of the range alone, so SUBTOTAL gives each row's own value, or 0
        // when the row is hidden; SUMPRODUCT multiplies these by the masks below and adds them up.
        formula += "SUMPRODUCT(SUBTOTAL(109,OFFSET(" + first + ",ROW(" + range + ")-ROW(" + first + "),0))";
        // -- turns each TRUE or FALSE into 1 or 0, so only rows with an empty Batch/Lot cell,
        // which are the articles' own rows, are summed.
        if (job.list.hasBatches) formula += ",--(" + RangeOf(span, columns.batch, from) + "=\"\")";
        // Only rows with a count are summed, which matches the totals kept while the rows are
        // written.
        if (job.summary.partialCount) formula += ",--(" + RangeOf(span, columns.counted, from) + "<>\"\")";
        formula += ")";
    }
    return formula;
}

// Printed, its fourteen columns fit a page's width: the list to take along to the shelves.
void PrintAcross(lxw_worksheet* sheet) {
    // Prints in landscape, one page wide and as many pages tall as needed, with the caption row
    // repeated on each page.
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_repeat_rows(sheet, 0, 0);
}

// Sums of the rows that count, quantities in thousandths, written as the values of the Total's
// formulas.
struct Totals {
    Milli expected = 0;
    Milli counted = 0;
    Milli difference = 0;
    double valueDifference = 0;
};

void WriteRow(const StockTakeWorkbookJob& job, const Columns& columns, const ComparisonRow& row,
              StockTakeCells& cells, lxw_worksheet* sheet, lxw_row_t at) {
    const ListArticle& article = job.list.articles[row.article];
    const RowShade shade = ShadeOf(row.status);
    cells.text(sheet, at, columns.status, StatusWord(row.status), shade);
    cells.text(sheet, at, columns.location, article.location, shade);
    cells.text(sheet, at, columns.article, article.article, shade);
    if (job.list.hasBatches) cells.text(sheet, at, columns.batch, article.batch, shade);
    cells.text(sheet, at, columns.description, article.description, shade);
    cells.quantity(sheet, at, columns.expected, article.expected, shade);
    // A value where there is one, else an empty cell that keeps the row's colour.
    const auto valueOrBlank = [&](lxw_col_t column, const auto& value, auto write) {
        if (value)
            (cells.*write)(sheet, at, column, *value, shade);
        else
            cells.blank(sheet, at, column, shade);
    };
    valueOrBlank(columns.counted, row.counted, &StockTakeCells::quantity);
    valueOrBlank(columns.difference, row.difference, &StockTakeCells::quantity);
    // Unit cost is written as a plain number, without the money format.
    valueOrBlank(columns.unitCost, article.unitCost, &StockTakeCells::number);
    valueOrBlank(columns.valueDifference, row.valueDifference, &StockTakeCells::money);
    cells.text(sheet, at, columns.barcodesSeen, row.barcodesSeen, shade);
    cells.number(sheet, at, columns.scans, static_cast<double>(row.scans), shade);
    cells.text(sheet, at, columns.firstScan, row.firstScan, shade);
    cells.text(sheet, at, columns.lastScan, row.lastScan, shade);
}

}  // namespace

std::optional<std::size_t> WriteComparisonSheets(const StockTakeWorkbookJob& job, Workbook& book,
                                                 StockTakeCells& cells) {
    const Columns columns(job.list.hasBatches);
    Workbook::Series series(book, kComparisonSheet, Captions(job.list.hasBatches), Widths(job, columns),
                            TextColumns(job.list.hasBatches), job.rowsPerSheet);
    std::vector<SheetSpan> spans;
    Totals totals;
    lxw_worksheet* current = nullptr;
    for (const ComparisonRow& row : job.comparison.rows) {
        lxw_row_t at = 0;
        lxw_worksheet* sheet = series.nextRow(at);
        // A null sheet stops the writing of any further rows.
        if (sheet == nullptr) break;
        // A new sheet of the series starts a new span, numbered by that sheet's place in the
        // series, and gets its print settings.
        if (sheet != current) {
            spans.push_back({.number = static_cast<int>(spans.size()) + 1, .first = at, .last = at});
            PrintAcross(sheet);
        }
        current = sheet;
        spans.back().last = at;
        WriteRow(job, columns, row, cells, sheet, at);
        series.filled();
        // Batch rows and rows without a count stay out of the totals, just as the masked formulas
        // leave them out.
        if (job.list.articles[row.article].batchOf || !row.counted) continue;
        totals.expected += job.list.articles[row.article].expected;
        totals.counted += *row.counted;
        totals.difference += row.difference.value_or(0);
        totals.valueDifference += row.valueDifference.value_or(0);
    }

    // Beside the last rows, past the filter's reach; on a sheet of its own when that one is full.
    std::optional<std::size_t> besideSeries;
    lxw_worksheet* sheet = current;
    // This is the row right after the last one written, or 0 when no rows were written.
    lxw_row_t at = spans.empty() ? 0 : spans.back().last + 1;
    int totalSheet = static_cast<int>(spans.size());
    // When the last sheet has room, the Total goes on it, and that sheet is at this point the last
    // entry of book.sheetRows().
    if (current != nullptr && at < job.rowsPerSheet) {
        besideSeries = book.sheetRows().size() - 1;
        // The filter ends on the row written last: set before the Total is written.
        series.finish();
    } else {
        // With no rows, or with the last sheet full, the Total takes the series' next row, which
        // may be on a new sheet.
        sheet = series.nextRow(at);
        // totalSheet follows the Total's sheet, so RangeOf drops the sheet name only for spans on
        // that sheet: with 2 spans and the Total on sheet 3, both spans are named.
        if (sheet != current) ++totalSheet;
        series.filled();
    }
    if (sheet != nullptr) {
        const auto total = [&](lxw_col_t column, double value, bool asMoney) {
            // With no rows there are no ranges to sum, so each total is written as a plain 0.
            if (spans.empty()) return cells.number(sheet, at, column, value, RowShade::Total);
            cells.formula(sheet, at, column, TotalFormula(job, columns, spans, column, totalSheet), value,
                          asMoney, RowShade::Total);
        };
        // Unit cost, Barcodes seen, Scans and the scan times get no total.
        cells.text(sheet, at, columns.status, "Total", RowShade::Total);
        total(columns.expected, static_cast<double>(totals.expected) / 1000, false);
        total(columns.counted, static_cast<double>(totals.counted) / 1000, false);
        total(columns.difference, static_cast<double>(totals.difference) / 1000, false);
        total(columns.valueDifference, totals.valueDifference, true);
    }
    // When the Total took a row of the series, finish is called only after the Total is written.
    if (!besideSeries) series.finish();
    // A failure of the series joins the cells' record, which keeps only the first failure.
    cells.check(series.error());
    return besideSeries;
}

}  // namespace tallivo
