#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/article_list.h"
#include "common/delivery_options.h"
#include "common/list_cells.h"
#include "common/record_layout.h"
#include "polling/core/run_facts.h"
#include "polling/core/stock_take_counts.h"

namespace tallivo {

// One delivery as the stock-take sees it, once its records are in the output.
struct StockTakeDelivery {
    std::string workPath;
    std::string outputPath;
    RecordLayout layout;
    std::string stamp;         // "YYYYMMDD-HHMMSS"
    CountedDelivery identity;  // `records`: the delivery's records now in the output
    std::uint64_t repeatedLines = 0;
    // The output's size now, and whether the run began the stock-take with this delivery
    // ("A new file for each delivery": the run's first).
    std::uint64_t outputSize = 0;
    bool runStartsCounts = false;
    bool newFileEachDelivery = false;
};

struct StockTakeOutcome {
    bool counted = false;  // the counts hold this delivery's records, on the disk
    ListFault listFault = ListFault::None;
    StockTakeCounts counts;
};

// The comparison of the counts with the list, as the stock-take workbook beside the output
// (`outputPath`: the configured one). Nothing when all went as usual; otherwise what the window
// says of it. The delivery stands either way.
std::optional<StockTakeNote> WriteStockTakeReport(const ArticleListChoice& setup,
                                                  const StockTakeCounts& counts,
                                                  const std::string& outputPath);

// Adds the delivery's records not counted yet to the stock-take's counts and puts them on the
// disk. A record counts once: a delivery finished after an interruption adds only what the
// counts lack of it, one whose output was made anew begins the stock-take again, and one
// appended to an output someone else changed begins it again too, saying so.
StockTakeOutcome CountDelivery(const StockTakeDelivery& delivery);

}  // namespace tallivo
