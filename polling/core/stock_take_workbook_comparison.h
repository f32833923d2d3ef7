#pragma once

#include <cstddef>
#include <optional>

#include "polling/core/stock_take_workbook.h"
#include "polling/core/stock_take_workbook_cells.h"
#include "polling/core/workbook_file.h"

namespace tallivo {

// Sheet "Comparison" (on into "Comparison (2)" ... past a sheet's rows): a row per article and
// batch row in the comparison's order, coloured by status, then a Total row whose formulas
// follow the filter. Returns the sheet, as an index into book.sheetRows(), that holds the Total
// row beside its rows (outside the filter, so filtering never hides it), which that count
// leaves out; nothing when the Total took a row of the series itself.
std::optional<std::size_t> WriteComparisonSheets(const StockTakeWorkbookJob& job, Workbook& book,
                                                 StockTakeCells& cells);

}  // namespace tallivo
