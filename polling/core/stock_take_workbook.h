#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "common/article_list.h"
#include "common/list_cells.h"
#include "common/spreadsheet_rows.h"
#include "common/stock_take_comparison.h"
#include "polling/core/output_writer.h"

namespace tallivo {

// The stock-take as a whole, for the Summary sheet. Texts are UTF-8, as the sheet shows them.
struct StockTakeSummary {
    std::string listPath;
    std::string listSaved;  // the list file's own time
    bool partialCount = false;
    std::string since;  // when these counts began
    std::uint64_t deliveries = 0;
    std::string firstDelivery;
    std::string lastDelivery;
    std::uint64_t linesNotRecords = 0;  // delivered lines that are no record
    // Someone else changed the output since polling's last delivery: counted from this one on.
    bool startedAgain = false;
    // Not None: the list gave nothing to compare with, and the workbook holds the Summary alone.
    ListFault listFault = ListFault::None;
};

struct StockTakeWorkbookJob {
    std::string outputFolder;  // a prefix as FolderOf gives; empty for the current folder
    std::string outputName;    // the configured output file's name, never the stamped one
    const ArticleList& list;
    const StockTakeComparison& comparison;
    StockTakeSummary summary;
    std::time_t created = 0;  // the workbook's creation time; 0 for now
    std::uint32_t rowsPerSheet = kSheetRows;
};

enum class StockTakeWorkbookStatus {
    Written,               // under its usual name
    WrittenUnderFreeName,  // the usual name is held by another program: written beside it
    Failed,
};

struct StockTakeWorkbookResult {
    StockTakeWorkbookStatus status = StockTakeWorkbookStatus::Written;
    WriteStatus writeStatus = WriteStatus::Ok;  // with Failed: busy, not allowed or otherwise
    std::string path;                           // where it was written; empty when it was not
    std::string reason;                         // the library's or the system's words
};

// "OUTPUT.TXT" in `folder` gives "OUTPUT stock-take.xlsx" there; `counter` 2, 3 ... gives
// "OUTPUT stock-take (2).xlsx" ...
std::string StockTakeWorkbookPath(const std::string& folder, const std::string& outputName, int counter = 1);

// Sheets "Summary", "Comparison" (on into "Comparison (2)" ... past a sheet's rows), "Not
// counted" and "Unknown codes", written in a folder of its own beside the output, put on the
// disk, then moved over the workbook of the delivery before: a reader finds the old workbook or
// the new one, never half of one. When the old one cannot be replaced (a spreadsheet program
// holds it open), the new one takes the first free name of StockTakeWorkbookPath's; the next
// call tries the usual name again.
StockTakeWorkbookResult WriteStockTakeWorkbook(const StockTakeWorkbookJob& job);

}  // namespace tallivo
