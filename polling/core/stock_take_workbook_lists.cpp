/*
 * Writes two lists of the stock-take, the articles not counted and the codes that match no
 * article, each as a series of sheets. Each function passes over its entries twice. The first pass
 * finds every column's widest cell, starting from its caption's length, because the series takes
 * its widths when it is made. The second pass writes one row per entry, stops early if the series
 * gives no sheet, then finishes the series and passes its failure to the cells.
 */
#include "polling/core/stock_take_workbook_lists.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tallivo {

namespace {

// These are the words of the Hint column; no hint gives empty text, which leaves the plain cell
// unwritten.
std::string HintWords(const UnknownCode& code) {
    switch (code.hint) {
        case UnknownCodeHint::None:
            return {};
        case UnknownCodeHint::CheckDigitWrong:
            return "check digit wrong";
        case UnknownCodeHint::InStoreCode:
            return "in-store code";
        case UnknownCodeHint::CaseOfArticle:
            // Names the article that the code may be a case of, written as a question.
            return "case of article " + code.caseOfArticle + "?";
    }
    return {};
}

// Turns each widest cell into a column width, with ColumnWidth's padding and bounds.
std::vector<double> Widths(std::vector<std::size_t> widest) {
    std::vector<double> widths;
    for (const std::size_t characters : widest) widths.push_back(ColumnWidth(characters));
    return widths;
}

}  // namespace

void WriteNotCountedSheets(const StockTakeWorkbookJob& job, Workbook& book, StockTakeCells& cells) {
    // The entries follow the captions' order below; a longer caption needs its number raised here.
    std::vector<std::size_t> widest{8, 7, 11, 8, 9, 5};  // the captions'
    // notScanned holds indexes into job.list.articles.
    for (const std::uint32_t index : job.comparison.notScanned) {
        const ListArticle& article = job.list.articles[index];
        widest[0] = std::max(widest[0], SheetTextWidth(article.location));
        widest[1] = std::max(widest[1], SheetTextWidth(article.article));
        widest[2] = std::max(widest[2], SheetTextWidth(article.description));
        widest[3] = std::max(widest[3], QuantityWidth(article.expected));
        widest[4] = std::max(widest[4], MoneyWidth(article.unitCost.value_or(0)));
        // Value is the unit cost times the expected units; an article with no cost is measured as
        // 0.00.
        widest[5] = std::max(widest[5], MoneyWidth(article.unitCost.value_or(0) * article.expected / 1000));
    }
    Workbook::Series series(book, "Not counted",
                            {"Location", "Article", "Description", "Expected", "Unit cost", "Value"},
                            Widths(widest), {true, true, true, false, false, false}, job.rowsPerSheet);
    for (const std::uint32_t index : job.comparison.notScanned) {
        const ListArticle& article = job.list.articles[index];
        lxw_row_t row = 0;
        lxw_worksheet* sheet = series.nextRow(row);
        if (sheet == nullptr) break;
        cells.text(sheet, row, 0, article.location);
        cells.text(sheet, row, 1, article.article);
        cells.text(sheet, row, 2, article.description);
        cells.quantity(sheet, row, 3, article.expected);
        // With no unit cost, both Unit cost and Value stay unwritten. For example, 2500
        // thousandths expected at 4.00 gives a Value of 10.00.
        if (article.unitCost) {
            cells.number(sheet, row, 4, *article.unitCost);
            cells.money(sheet, row, 5, static_cast<double>(article.expected) / 1000 * *article.unitCost);
        }
        series.filled();
    }
    series.finish();
    cells.check(series.error());
}

void WriteUnknownCodesSheets(const StockTakeWorkbookJob& job, Workbook& book, StockTakeCells& cells) {
    // Caption lengths in order: Barcode, Quantity, Scans, First scan, Last scan and Hint.
    std::vector<std::size_t> widest{7, 8, 5, 10, 9, 4};  // the captions'
    for (const UnknownCode& code : job.comparison.unknownCodes) {
        widest[0] = std::max(widest[0], SheetTextWidth(code.barcode));
        widest[1] = std::max(widest[1], QuantityWidth(code.quantity));
        // Scans is a whole count, so its number of digits is its width.
        widest[2] = std::max(widest[2], std::to_string(code.scans).size());
        widest[3] = std::max(widest[3], SheetTextWidth(code.firstScan));
        widest[4] = std::max(widest[4], SheetTextWidth(code.lastScan));
        widest[5] = std::max(widest[5], SheetTextWidth(HintWords(code)));
    }
    Workbook::Series series(book, "Unknown codes",
                            {"Barcode", "Quantity", "Scans", "First scan", "Last scan", "Hint"},
                            Widths(widest), {true, false, false, true, true, true}, job.rowsPerSheet);
    for (const UnknownCode& code : job.comparison.unknownCodes) {
        lxw_row_t row = 0;
        lxw_worksheet* sheet = series.nextRow(row);
        if (sheet == nullptr) break;
        cells.text(sheet, row, 0, code.barcode);
        cells.quantity(sheet, row, 1, code.quantity);
        cells.number(sheet, row, 2, static_cast<double>(code.scans));
        cells.text(sheet, row, 3, code.firstScan);
        cells.text(sheet, row, 4, code.lastScan);
        // HintWords is worked out again here, giving the same words as in the measuring pass.
        cells.text(sheet, row, 5, HintWords(code));
        series.filled();
    }
    // Finishes the series after the last row, then its failure joins the cells' record.
    series.finish();
    cells.check(series.error());
}

}  // namespace tallivo
