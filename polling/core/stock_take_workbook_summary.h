#pragma once

#include <cstdint>

#include "polling/core/stock_take_workbook.h"
#include "polling/core/stock_take_workbook_cells.h"
#include "polling/core/workbook_file.h"

namespace tallivo {

// Sheet "Summary": a label and a value a row, then the table "Rows not read". With a list that
// could not be read, the reason instead of the comparison's counts. Returns the rows it filled.
std::uint64_t WriteSummarySheet(const StockTakeWorkbookJob& job, Workbook& book, StockTakeCells& cells);

}  // namespace tallivo
