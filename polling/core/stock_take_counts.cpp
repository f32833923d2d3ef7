/*
 * Keeps the stock-take's totals per code and stores them in a small text file beside the work
 * file. CountRecords feeds a delivery's records from the work file through addScan; format writes
 * a header line, the output path and one line per code, and Parse reads that layout back with a
 * Cursor, refusing the whole file on any misfit. Reading and writing go through the bounded read
 * and the one-step replace of small files.
 */
#include "polling/core/stock_take_counts.h"

#include <charconv>
#include <cmath>

#include "common/run_paths.h"
#include "common/spreadsheet_rows.h"
#include "polling/core/disk.h"
#include "polling/core/leftover_files.h"
#include "polling/core/small_file.h"
#include "polling/core/work_file_reader.h"

namespace tallivo {

namespace {

constexpr std::string_view kFirstLine = "TALLIVO STOCK-TAKE COUNTS 1\r\n";
constexpr std::string_view kLineEnd = "\r\n";
// A million distinct codes come to some 100 MB; a hostile file is not read whole.
constexpr std::uintmax_t kMaxCountsBytes = 1u << 30;

// Reads the file's parts off its front; any misfit makes the whole file untrusted.
class Cursor {
  public:
    explicit Cursor(std::string_view bytes) : rest_(bytes) {}

    template <typename Number>
    bool number(Number& value, char delimiter = ' ') {
        // from_chars takes no sign for unsigned types and stops at the first non-digit; that
        // character must be the delimiter, or with '\r' the whole line end.
        const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        if (error != std::errc() || end == rest_.data()) return fail();
        rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
        return delimiter == '\r' ? lineEnd() : take(delimiter);
    }
    bool word(std::string& value) {
        // A word runs to the next space, which is consumed; an empty word fails, and "-" stands
        // for an empty text, as Word writes it.
        const std::size_t end = rest_.find(' ');
        if (end == std::string_view::npos || end == 0) return fail();
        value.assign(rest_.substr(0, end));
        if (value == "-") value.clear();
        rest_.remove_prefix(end + 1);
        return true;
    }
    // Texts are length-prefixed, so they may hold spaces or line ends; a size past the bytes left
    // fails instead of reading beyond them.
    bool bytes(std::string& value, std::size_t size) {
        if (size > rest_.size()) return fail();
        value.assign(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return true;
    }
    bool lineEnd() {
        if (rest_.substr(0, 2) != kLineEnd) return fail();
        rest_.remove_prefix(2);
        return true;
    }
    // ok_ stays false after any failure, so a cursor that failed never reports the end.
    bool atEnd() const { return ok_ && rest_.empty(); }

  private:
    bool take(char delimiter) {
        if (rest_.empty() || rest_.front() != delimiter) return fail();
        rest_.remove_prefix(1);
        return true;
    }
    bool fail() { return ok_ = false; }

    std::string_view rest_;
    bool ok_ = true;
};

std::string Word(const std::string& value) {
    return value.empty() ? "-" : value;
}

}  // namespace

std::string StockTakeCountsPath(const std::string& workPath) {
    return FolderOf(workPath, kWorkFileName) + kStockTakeCountsFileName;
}

void StockTakeCounts::addScan(std::string_view code, Milli quantity, std::string_view scanText) {
    // The new code's number is its index in codes_ before the push, so numbers_ and codes_ stay
    // aligned.
    const auto [at, added] =
        numbers_.try_emplace(std::string(code), static_cast<std::uint32_t>(codes_.size()));
    // records goes up first: firstOrder and lastOrder hold the running 1-based record number, e.g.
    // the first scan ever gets 1 for both.
    ++records;
    if (added) codes_.push_back({std::string(code), 0, 0, records, records, std::string(scanText), {}});
    Code& entry = codes_[at->second];
    entry.quantity += quantity;
    ++entry.scans;
    entry.lastOrder = records;
    entry.lastScan.assign(scanText);
}

std::vector<DeliveredCode> StockTakeCounts::delivered() const {
    std::vector<DeliveredCode> delivered;
    delivered.reserve(codes_.size());
    for (const Code& code : codes_)
        delivered.push_back({SheetText(code.code), code.quantity, code.scans, code.firstOrder, code.lastOrder,
                             SheetText(code.firstScan), SheetText(code.lastScan)});
    return delivered;
}

// The numbers on one line, then the output's path; then a line per code with its numbers and
// the lengths of its three texts, which follow without quoting.
std::string StockTakeCounts::format() const {
    std::string bytes(kFirstLine);
    // Field order must match Parse exactly; empty stamps and delivery id go out as "-" so each
    // stays one word.
    bytes += Word(since) + " " + Word(lastDelivery) + " " + std::to_string(deliveries) + " " +
             (restarted ? "1" : "0") + " " + std::to_string(linesNoRecord) + " " + std::to_string(records) +
             " " + std::to_string(outputSize) + " " + std::to_string(through.runStart) + " " +
             std::to_string(through.workFileSize) + " " + (through.outputCreated ? "1" : "0") + " " +
             std::to_string(through.records) + " " + Word(through.deliveryId) + " " +
             std::to_string(codes_.size()) + " " + std::to_string(through.outputPath.size()) + "\r\n" +
             through.outputPath + "\r\n";
    for (const Code& code : codes_) {
        bytes += std::to_string(code.quantity) + " " + std::to_string(code.scans) + " " +
                 std::to_string(code.firstOrder) + " " + std::to_string(code.lastOrder) + " " +
                 std::to_string(code.firstScan.size()) + " " + std::to_string(code.lastScan.size()) + " " +
                 std::to_string(code.code.size()) + " ";
        // The three texts follow with no separator, cut apart again by the lengths written before
        // them.
        bytes += code.firstScan + code.lastScan + code.code + "\r\n";
    }
    return bytes;
}

std::optional<StockTakeCounts> StockTakeCounts::Parse(std::string_view bytes) {
    if (bytes.substr(0, kFirstLine.size()) != kFirstLine) return std::nullopt;
    Cursor cursor(bytes.substr(kFirstLine.size()));
    StockTakeCounts counts;
    int restarted = 0;
    int created = 0;
    std::size_t codeCount = 0;
    std::size_t pathSize = 0;
    if (!(cursor.word(counts.since) && cursor.word(counts.lastDelivery) && cursor.number(counts.deliveries) &&
          cursor.number(restarted) && cursor.number(counts.linesNoRecord) && cursor.number(counts.records) &&
          cursor.number(counts.outputSize) && cursor.number(counts.through.runStart) &&
          cursor.number(counts.through.workFileSize) && cursor.number(created) &&
          cursor.number(counts.through.records) && cursor.word(counts.through.deliveryId) &&
          cursor.number(codeCount) && cursor.number(pathSize, '\r') &&
          cursor.bytes(counts.through.outputPath, pathSize) && cursor.lineEnd()))
        return std::nullopt;
    // Each code line takes many bytes, so more codes than bytes cannot be genuine; the check also
    // bounds the reserve below.
    if (restarted > 1 || created > 1 || codeCount > bytes.size()) return std::nullopt;
    counts.restarted = restarted == 1;
    counts.through.outputCreated = created == 1;
    counts.codes_.reserve(codeCount);
    for (std::size_t i = 0; i < codeCount; ++i) {
        Code code;
        std::size_t firstSize = 0;
        std::size_t lastSize = 0;
        std::size_t codeSize = 0;
        if (!(cursor.number(code.quantity) && cursor.number(code.scans) && cursor.number(code.firstOrder) &&
              cursor.number(code.lastOrder) && cursor.number(firstSize) && cursor.number(lastSize) &&
              cursor.number(codeSize) && cursor.bytes(code.firstScan, firstSize) &&
              cursor.bytes(code.lastScan, lastSize) && cursor.bytes(code.code, codeSize) && cursor.lineEnd()))
            return std::nullopt;
        // A code listed twice makes the file untrusted, as numbers_ could map only one of them.
        if (!counts.numbers_.try_emplace(code.code, static_cast<std::uint32_t>(i)).second)
            return std::nullopt;
        counts.codes_.push_back(std::move(code));
    }
    // Bytes left after the last code, or a failed cursor, reject the file.
    if (!cursor.atEnd()) return std::nullopt;
    return counts;
}

bool CountRecords(StockTakeCounts& counts, const std::string& workPath, const RecordLayout& layout,
                  std::uint64_t repeatedLines, std::uint64_t from, std::uint64_t to) {
    // Nothing to add, e.g. a resumed delivery already counted whole: true without opening the work
    // file.
    if (from >= to) return true;
    WorkFileReader reader(workPath);
    if (!reader.isOpen()) return false;
    std::string line;
    std::string scanText;
    const std::uint64_t first = repeatedLines + from;
    const std::uint64_t end = repeatedLines + to;
    std::uint64_t number = 0;
    for (; number < end && reader.nextLine(line); ++number) {
        if (number < first) continue;
        const SheetRecord record = SplitForSheet(line, layout);
        // A line that does not split still takes a record's place, so later records keep their
        // positions.
        if (!record.split) {
            ++counts.linesNoRecord;
            continue;
        }
        scanText.assign(record.date);
        if (!record.time.empty()) scanText.append(" ").append(record.time);
        // Quantities are kept in thousandths, rounded to nearest: 2.5 becomes 2500.
        counts.addScan(record.barcode, std::llround(record.quantity * 1000), scanText);
    }
    // False when lines ran out before end, e.g. a work file shorter than the delivery.
    return number == end;
}

std::optional<StockTakeCounts> ReadStockTakeCounts(const std::string& path) {
    const std::optional<std::string> bytes = ReadSmallFile(path, kMaxCountsBytes);
    if (!bytes) return std::nullopt;
    return StockTakeCounts::Parse(*bytes);
}

bool WriteStockTakeCounts(const std::string& path, const StockTakeCounts& counts) {
    return ReplaceSmallFile(path, counts.format(), FolderOf(path, kStockTakeCountsFileName));
}

}  // namespace tallivo
