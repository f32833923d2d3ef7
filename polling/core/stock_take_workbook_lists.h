#pragma once

#include "polling/core/stock_take_workbook.h"
#include "polling/core/stock_take_workbook_cells.h"
#include "polling/core/workbook_file.h"

namespace tallivo {

// Sheet "Not counted": the articles expected above 0 and never scanned, in location order,
// with what they are worth.
void WriteNotCountedSheets(const StockTakeWorkbookJob& job, Workbook& book, StockTakeCells& cells);

// Sheet "Unknown codes": the delivered codes the list does not know, with a hint at what each
// may be.
void WriteUnknownCodesSheets(const StockTakeWorkbookJob& job, Workbook& book, StockTakeCells& cells);

}  // namespace tallivo
