#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/record_layout.h"
#include "common/stock_take_comparison.h"

namespace tallivo {

// Beside the work file (kStockTakeCountsFileName).
std::string StockTakeCountsPath(const std::string& workPath);

// Which delivery the counts went up to, and how far into it: a delivery finished after an
// interruption is known by the same numbers, and only its records past `records` are added.
struct CountedDelivery {
    std::string outputPath;
    std::uint64_t runStart = 0;  // the output's size before it
    std::uint64_t workFileSize = 0;
    bool outputCreated = false;
    std::string deliveryId;     // the journal's
    std::uint64_t records = 0;  // of its records (repeated lines left out) counted
    bool operator==(const CountedDelivery& other) const {
        return outputPath == other.outputPath && runStart == other.runStart &&
               workFileSize == other.workFileSize && outputCreated == other.outputCreated &&
               deliveryId == other.deliveryId;
    }
};

class StockTakeCounts {
  public:
    // Codes as delivered: bytes of the system's code page. Scan texts likewise.
    struct Code {
        std::string code;
        Milli quantity = 0;
        std::uint64_t scans = 0;
        std::uint64_t firstOrder = 0;
        std::uint64_t lastOrder = 0;
        std::string firstScan;
        std::string lastScan;
    };

    std::string since;  // the first delivery's stamp, "YYYYMMDD-HHMMSS"
    std::string lastDelivery;
    std::uint64_t deliveries = 0;
    bool restarted = false;  // someone else changed the output: counted again from `since`
    std::uint64_t linesNoRecord = 0;
    std::uint64_t records = 0;
    std::uint64_t outputSize = 0;  // after the last delivery counted, to see another's change
    CountedDelivery through;

    void addScan(std::string_view code, Milli quantity, std::string_view scanText);
    const std::vector<Code>& codes() const { return codes_; }
    // As the comparison takes them: UTF-8.
    std::vector<DeliveredCode> delivered() const;

    std::string format() const;
    static std::optional<StockTakeCounts> Parse(std::string_view bytes);

  private:
    std::vector<Code> codes_;
    std::unordered_map<std::string, std::uint32_t> numbers_;
};

// Adds the records of the work file from record `from` to before `to` (its first
// `repeatedLines` lines are no records of this delivery); false when the file could not be
// read to there.
bool CountRecords(StockTakeCounts& counts, const std::string& workPath, const RecordLayout& layout,
                  std::uint64_t repeatedLines, std::uint64_t from, std::uint64_t to);

// Nothing when the file is missing, damaged or unreadable: the counts start again.
std::optional<StockTakeCounts> ReadStockTakeCounts(const std::string& path);
bool WriteStockTakeCounts(const std::string& path, const StockTakeCounts& counts);

}  // namespace tallivo
