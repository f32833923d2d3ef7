/*
 * Compares a sample article list with sample scans through CompareCount, writes the result with
 * WriteStockTakeWorkbook and reads the cells back with an external Python script to check values,
 * formulas and fills. Each table row may change the summary, the sheet row limit or the folder
 * before the comparison is built, and it names the status and file name it expects. After the
 * checks the workbook at the usual name is removed. A second write must then take that name and
 * leave no file starting with "~~" behind. Without SYSTEM_PYTHON the test is skipped.
 */
#include "polling/core/stock_take_workbook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/match_key.h"
#include "support/test_files.h"

namespace tallivo {
namespace {

// Apples: short, two barcodes. Pears: over, by batch. Figs: never scanned. Plums: expected 0.
ArticleList SampleList() {
    // Expectations are thousandths: A1 expects 30, P1 expects 10 split into batches L1 of 4 and L2
    // of 6, F1 expects 5, and Q1 expects 0 with no unit cost.
    ArticleList list;
    list.hasBatches = true;
    const auto Article = [](const char* name, const char* description, const char* location, Milli expected,
                            std::optional<double> unitCost, std::optional<std::uint32_t> batchOf = {},
                            const char* batch = "") {
        // batchOf holds the index of the article a batch row belongs to; both batch rows name
        // index 1, the P1 parent row.
        return ListArticle{name, description, location, batch, expected, unitCost, batchOf};
    };
    list.articles = {
        Article("A1", "\xC3\x84pfel", "B", 30'000, 2.0), Article("P1", "Pears", "A", 10'000, 1.0),
        Article("P1", "", "", 4'000, 1.0, 1, "L1"),      Article("P1", "", "", 6'000, 1.0, 1, "L2"),
        Article("F1", "Figs", "A", 5'000, 3.0),          Article("Q1", "Plums", "C", 0, std::nullopt)};
    // Each barcode names its article by index into articles: 0 is A1, 1 is P1, 4 is F1, 5 is Q1.
    list.barcodes = {{MatchKey("4006381333931"), 0, 1000},
                     {MatchKey("09506000134352"), 1, 1000},
                     {MatchKey("FIG-7"), 4, 1000},
                     {MatchKey("96385074"), 5, 1000}};
    // One row left unread and one row repaired; the Summary shows them at B23/C23 and B18.
    list.rowsNotRead = {{7, "x;;abc", ListRowProblem::ExpectedNotANumber}};
    list.rowsRepaired = 1;
    return list;
}

std::vector<DeliveredCode> SampleDelivery() {
    // A scan's order fills both order fields and becomes the minute of its time text.
    const auto Scan = [](const char* code, Milli quantity, std::uint64_t order) {
        const std::string when = "01/12/2026 10:0" + std::to_string(order);
        return DeliveredCode{code, quantity, 1, order, order, when, when};
    };
    // A1 counts 27 of 30, and the two batch codes give P1 5 and 7.5; the last two codes match no
    // listed barcode as written and end up on the Unknown codes sheet.
    return {Scan("4006381333931", 27'000, 1), Scan("(01)09506000134352(10)L1", 5'000, 2),
            Scan("(01)09506000134352(10)L2", 7'500, 3), Scan("2001234000000", 1'000, 4),
            Scan("24006381333935", 2'000, 5)};
}

// Each cell as workbook_cells.py prints it: "Sheet!A1" its value, "=" its formula, "#" its fill.
std::map<std::string, std::string> ReadBack(const testing::TempFolder& folder, const std::string& workbook) {
    // Without SYSTEM_PYTHON nothing is read and the map stays empty.
    std::map<std::string, std::string> cells;
#ifndef SYSTEM_PYTHON
    static_cast<void>(folder), static_cast<void>(workbook);
#else
    const std::string dump = folder.file("cells.txt");
    // The script's output goes to a file in the test folder, and each line is split at its first
    // tab into cell name and value. A line with no tab gives npos, so both key and value become
    // the whole line.
    const std::string command = std::string(SYSTEM_PYTHON) + " \"" + WORKBOOK_CELLS_SCRIPT + "\" \"" +
                                workbook + "\" > \"" + dump + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::istringstream lines(testing::ReadFile(dump));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        cells[line.substr(0, tab)] = line.substr(tab + 1);
    }
#endif
    return cells;
}

struct Row {
    const char* name;
    const char* outputName;
    // Runs before the comparison is built, so it can set partialCount, lower rowsPerSheet or place
    // files in the folder.
    std::function<void(StockTakeSummary&, std::uint32_t& rowsPerSheet, const testing::TempFolder&)> setUp;
    StockTakeWorkbookStatus status;
    const char* writtenAs;
    std::map<std::string, std::string> cells;
};

TEST(StockTakeWorkbookTest, WritesTheComparisonAReaderFinds) {
#ifndef SYSTEM_PYTHON
    GTEST_SKIP() << "no python3 with openpyxl to read the workbook back";
#endif
    const auto full = [](StockTakeSummary&, std::uint32_t&, const testing::TempFolder&) {};
    const std::string red = "FFFFC7CE", amber = "FFFFEB9C", grey = "FFD9D9D9";
    // Worked figures for the full count: expected 30+10+5+0 gives 45 at F8, and counted 27+5+7.5
    // gives 39.5 at G8. The value column J sums -3×2 for A1, +2.5×1 for P1 and -5×3 for F1 into
    // -18.5. The short values alone, -6 and -15, give -21 on the Summary.
    const std::vector<Row> rows{
        {"a full count: batch rows in the rows, not in the Total",
         "OUTPUT.TXT",
         full,
         StockTakeWorkbookStatus::Written,
         "OUTPUT stock-take.xlsx",
         {{"sheets", "Summary|Comparison|Not counted|Unknown codes"},
          {"Summary!A3", "Count"},
          {"Summary!B3", "full"},
          {"Summary!A11", "Short"},
          {"Summary!B11", "1"},
          {"Summary!B15", "-21"},  // Value short
          {"Summary!B18", "1"},    // Rows repaired
          {"Summary!A21", "Rows not read"},
          {"Summary!B23", "x;;abc"},
          {"Summary!C23", "Expected is not a number"},
          {"Comparison!freeze", "A2"},
          {"Comparison!filter", "A1:N7"},
          {"Comparison!D1", "Batch/Lot"},
          {"Comparison!A2", "not counted"},
          {"Comparison!A2#", grey},
          {"Comparison!G2", "0"},
          {"Comparison!A3", "short"},
          {"Comparison!N3#", red},
          {"Comparison!E3", "\xC3\x84pfel"},
          {"Comparison!J3", "-6"},
          {"Comparison!A4", "over"},
          {"Comparison!A4#", amber},
          {"Comparison!K4",
           "(01)09506000134352(10)L1 \xC3\x97"
           "5, (01)09506000134352(10)L2 \xC3\x97"
           "7.5"},
          {"Comparison!D5", "L2"},
          {"Comparison!A7", "exact"},
          {"Comparison!A8", "Total"},
          {"Comparison!F8=", "=SUMPRODUCT(SUBTOTAL(109,OFFSET(F2,ROW(F2:F7)-ROW(F2),0)),--(D2:D7=\"\"))"},
          {"Comparison!F8", "45"},
          {"Comparison!G8", "39.5"},
          {"Comparison!H8", "-5.5"},
          {"Comparison!J8", "-18.5"},
          {"Not counted!B2", "F1"},
          {"Not counted!F2", "15"},
          {"Unknown codes!A2", "2001234000000"},
          {"Unknown codes!F2", "in-store code"},
          {"Unknown codes!F3", "case of article A1?"}}},
        {"a partial count leaves an article not scanned out of the Total",
         "STOCK",
         [](StockTakeSummary& summary, std::uint32_t&, const testing::TempFolder&) {
             // F1, never scanned, then leaves the Total: 45-5 gives 40 expected and -18.5+15 gives
             // -3.5 in value.
             summary.partialCount = true;
         },
         StockTakeWorkbookStatus::Written,
         "STOCK stock-take.xlsx",
         {{"Summary!B3", "partial"},
          {"Comparison!A6", "not counted"},
          {"Comparison!F6", "5"},
          {"Comparison!G6", "(none)"},
          {"Comparison!F8", "40"},
          {"Comparison!G8", "39.5"},
          {"Comparison!H8", "-0.5"},
          {"Comparison!J8", "-3.5"}}},
        {"a list that could not be read leaves the Summary alone, with the reason",
         "OUTPUT.TXT",
         [](StockTakeSummary& summary, std::uint32_t&, const testing::TempFolder&) {
             summary.listFault = ListFault::Missing;
         },
         StockTakeWorkbookStatus::Written,
         "OUTPUT stock-take.xlsx",
         {{"sheets", "Summary"},
          {"Summary!A3", "List not read"},
          {"Summary!B3", "there is no file under that name"},
          {"Summary!A9", "Delivered lines that are no record"}}},
        {"past a sheet's rows the Total sums both sheets",
         "OUTPUT.TXT",
         [](StockTakeSummary&, std::uint32_t& rowsPerSheet, const testing::TempFolder&) { rowsPerSheet = 5; },
         StockTakeWorkbookStatus::Written,
         "OUTPUT stock-take.xlsx",
         {{"sheets", "Summary|Comparison|Comparison (2)|Not counted|Unknown codes"},
          {"Comparison (2)!A2", "over"},
          {"Comparison (2)!A4", "Total"},
          {"Comparison (2)!G4=",
           "=SUMPRODUCT(SUBTOTAL(109,OFFSET('Comparison'!G2,ROW('Comparison'!G2:G5)-ROW('Comparison'!G2),0)),"
           "--('Comparison'!D2:D5=\"\"))+SUMPRODUCT(SUBTOTAL(109,OFFSET(G2,ROW(G2:G3)-ROW(G2),0)),--(D2:D3="
           "\"\"))"},
          {"Comparison (2)!G4", "39.5"},
          {"Comparison (2)!filter", "A1:N3"}}},
        {"a held workbook: the new one takes the first free name beside it",
         "OUTPUT.TXT",
         [](StockTakeSummary&, std::uint32_t&, const testing::TempFolder& folder) {
             // A folder under the name cannot be replaced by a file, as a workbook open in Excel cannot.
             std::filesystem::create_directory(folder / "OUTPUT stock-take.xlsx");
             // With the usual name and "(2)" both taken, the first free name is "(3)".
             testing::WriteFile(folder / "OUTPUT stock-take (2).xlsx", "someone's");
         },
         StockTakeWorkbookStatus::WrittenUnderFreeName,
         "OUTPUT stock-take (3).xlsx",
         {{"Comparison!F8", "45"}}},
    };
    const ArticleList list = SampleList();
    const std::vector<DeliveredCode> delivery = SampleDelivery();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const testing::TempFolder folder;
        StockTakeSummary summary;
        // Values shared by every row; setUp may override them.
        summary.listPath = "/lists/stock.csv", summary.deliveries = 2, summary.linesNotRecords = 3;
        // kSheetRows unless the row lowers it. With 5, the first sheet holds the caption and four
        // rows, the remaining two spill onto "Comparison (2)", and its Total at row 4 sums both
        // sheets.
        std::uint32_t rowsPerSheet = kSheetRows;
        row.setUp(summary, rowsPerSheet, folder);
        // Built after setUp, because partialCount decides whether unscanned articles stay in the
        // Total.
        const StockTakeComparison comparison = CompareCount(list, delivery, summary.partialCount);
        const StockTakeWorkbookJob job{.outputFolder = folder.path().string() + "/",
                                       .outputName = row.outputName,
                                       .list = list,
                                       .comparison = comparison,
                                       .summary = summary,
                                       .rowsPerSheet = rowsPerSheet};
        const StockTakeWorkbookResult result = WriteStockTakeWorkbook(job);
        // On a status mismatch the writer's reason is printed alongside.
        EXPECT_EQ(result.status, row.status) << result.reason;
        EXPECT_EQ(result.path, folder.file(row.writtenAs));
        const std::map<std::string, std::string> cells = ReadBack(folder, result.path);
        for (const auto& [cell, expected] : row.cells) {
            const auto found = cells.find(cell);
            // A cell the reader did not print compares as "(none)", so a row can expect a cell to
            // be absent, as G6 in the partial count.
            EXPECT_EQ(found == cells.end() ? "(none)" : found->second, expected) << cell;
        }
        // Nothing of the writing is left beside it, and the next one takes the usual name again.
        std::filesystem::remove(folder / "OUTPUT stock-take.xlsx");
        // Once whatever stood at the usual name is gone (an empty folder in the held row), a
        // second write must land on the path StockTakeWorkbookPath gives.
        EXPECT_EQ(WriteStockTakeWorkbook(job).path, StockTakeWorkbookPath(job.outputFolder, row.outputName));
        // No file beginning with "~~" may remain in the folder; rfind at position 0 tests only the
        // start of the name.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename().string().rfind("~~", 0), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace tallivo
