#include "polling/core/stock_take.h"

namespace tallivo {

namespace {

// Where the counts of this delivery begin: those of the same delivery cut short, or a new
// stock-take, or the one before with this delivery added.
StockTakeCounts CountsToAddTo(const StockTakeDelivery& delivery, std::optional<StockTakeCounts> earlier) {
    if (earlier && earlier->through == delivery.identity) return std::move(*earlier);
    const bool appendsToTheSame =
        earlier && !delivery.runStartsCounts &&
        (delivery.newFileEachDelivery ||
         (!delivery.identity.outputCreated && earlier->through.outputPath == delivery.identity.outputPath &&
          earlier->outputSize == delivery.identity.runStart));
    StockTakeCounts counts;
    if (appendsToTheSame) {
        counts = std::move(*earlier);
    } else {
        // Appended to an output that changed since the last delivery counted: not by us.
        counts.restarted = earlier && !delivery.runStartsCounts && !delivery.newFileEachDelivery &&
                           !delivery.identity.outputCreated;
        counts.since = delivery.stamp;
    }
    counts.through = delivery.identity;
    counts.through.records = 0;
    ++counts.deliveries;
    return counts;
}

}  // namespace

StockTakeOutcome CountDelivery(const StockTakeDelivery& delivery) {
    StockTakeOutcome outcome;
    const std::string path = StockTakeCountsPath(delivery.workPath);
    outcome.counts = CountsToAddTo(delivery, ReadStockTakeCounts(path));
    StockTakeCounts& counts = outcome.counts;
    const std::uint64_t from = counts.through.records;
    if (!CountRecords(counts, delivery.workPath, delivery.layout, delivery.repeatedLines, from,
                      delivery.identity.records))
        return outcome;
    counts.through.records = std::max(from, delivery.identity.records);
    counts.lastDelivery = delivery.stamp;
    counts.outputSize = delivery.outputSize;
    outcome.counted = WriteStockTakeCounts(path, counts);
    return outcome;
}

}  // namespace tallivo
