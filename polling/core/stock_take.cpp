/*
 * Carries the stock-take across deliveries: CountDelivery reads the counts saved beside the work
 * file, lets CountsToAddTo decide whether to resume, extend or restart them, adds the delivery's
 * uncounted records and saves them again. WriteStockTakeReport reads the article list, compares it
 * with those counts, writes the workbook and turns the outcome into at most one note for the
 * window.
 */
#include "polling/core/stock_take.h"

#include <chrono>
#include <filesystem>
#include <new>

#include "common/code_page.h"
#include "common/run_paths.h"
#include "common/spreadsheet_rows.h"
#include "polling/core/leftover_files.h"
#include "polling/core/stock_take_workbook.h"

namespace tallivo {

namespace {

// "2027-01-02 10:20:30" of "YYYYMMDD-HHMMSS".
std::string StampText(const std::string& stamp) {
    // Anything but a 15-character stamp, such as an empty `since`, is shown as it stands.
    if (stamp.size() != 15) return stamp;
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
           stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

// The list file's own time, as the user's clock shows it.
std::string SavedText(const std::filesystem::path& path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return {};
    // The two clocks' offset, read now: GCC 12 has no clock_cast between them.
    const auto onSystemClock = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        written - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
    // The offset comes from two clocks read a moment apart, so the time shown may be off by that
    // moment; an unreadable time gives an empty text.
    const std::time_t time = std::chrono::system_clock::to_time_t(onSystemClock);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Where the counts of this delivery begin: those of the same delivery cut short, or a new
// stock-take, or the one before with this delivery added.
StockTakeCounts CountsToAddTo(const StockTakeDelivery& delivery, std::optional<StockTakeCounts> earlier) {
    // CountedDelivery's == leaves out `records`: the same delivery cut short comes back unchanged,
    // its delivery count and through.records as saved, so CountDelivery resumes past what was
    // counted.
    if (earlier && earlier->through == delivery.identity) return std::move(*earlier);
    // The counts go on when every delivery gets a new file, or when the output keeps its path and
    // its size before this delivery equals the size recorded after the last one counted.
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
    // Records restart at 0 so CountDelivery counts this delivery from its first record.
    counts.through = delivery.identity;
    counts.through.records = 0;
    ++counts.deliveries;
    return counts;
}

}  // namespace

std::optional<StockTakeNote> WriteStockTakeReport(const ArticleListChoice& setup,
                                                  const StockTakeCounts& counts,
                                                  const std::string& outputPath) {
    const std::filesystem::path listPath = PathFromBytes(setup.path);
    ArticleList list;
    ListFault fault = ListFault::None;
    StockTakeComparison comparison;
    try {
        {
            // The cells as read take several times the articles' room: gone before the comparison.
            const ListReading reading = ReadListFile(listPath);
            fault = reading.fault;
            if (fault == ListFault::None)
                list = BuildArticleList(reading.cells,
                                        FindListColumns(reading.cells.rows.front(), setup.columns));
        }
        // Only a list read without a fault is compared; otherwise list and comparison stay empty
        // and the workbook gets its summary sheet alone.
        if (fault == ListFault::None) comparison = CompareCount(list, counts.delivered(), setup.partialCount);
    } catch (const std::bad_alloc&) {
        // A list near the size limit outgrows a small PC's memory: told like any list not read,
        // and the delivery, already whole, stays as it is.
        list = {};
        comparison = {};
        fault = ListFault::OutOfMemory;
    }
    const std::string outputName = FileNamePart(outputPath);
    StockTakeWorkbookJob job{.outputFolder = FolderOf(outputPath, outputName),
                             .outputName = outputName,
                             .list = list,
                             .comparison = comparison,
                             .summary = {}};
    job.summary.listPath = SheetText(setup.path);
    job.summary.listSaved = SavedText(listPath);
    job.summary.partialCount = setup.partialCount;
    job.summary.since = StampText(counts.since);
    job.summary.deliveries = counts.deliveries;
    // The first delivery shown is `since`, which a new stock-take sets to the stamp of the
    // delivery that began it.
    job.summary.firstDelivery = StampText(counts.since);
    job.summary.lastDelivery = StampText(counts.lastDelivery);
    job.summary.linesNotRecords = counts.linesNoRecord;
    job.summary.startedAgain = counts.restarted;
    job.summary.listFault = fault;
    const StockTakeWorkbookResult written = WriteStockTakeWorkbook(job);
    // One note at most, in this order: a workbook not written, one written under another name,
    // then a list not read; a list fault goes unmentioned when either workbook note is returned.
    if (written.status == StockTakeWorkbookStatus::Failed)
        return StockTakeNote{.kind = StockTakeNote::Kind::NotWritten,
                             .path = StockTakeWorkbookPath(job.outputFolder, outputName),
                             .reason = written.reason};
    if (written.status == StockTakeWorkbookStatus::WrittenUnderFreeName)
        return StockTakeNote{.kind = StockTakeNote::Kind::WrittenElsewhere, .path = written.path};
    if (fault != ListFault::None)
        return StockTakeNote{.kind = StockTakeNote::Kind::ListNotRead, .path = setup.path, .fault = fault};
    return std::nullopt;
}

StockTakeOutcome CountDelivery(const StockTakeDelivery& delivery) {
    StockTakeOutcome outcome;
    const std::string path = StockTakeCountsPath(delivery.workPath);
    outcome.counts = CountsToAddTo(delivery, ReadStockTakeCounts(path));
    StockTakeCounts& counts = outcome.counts;
    // E.g. a delivery of 100 records cut short after 40 resumes with from 40 and adds records 40
    // to 99; a new delivery starts at 0.
    const std::uint64_t from = counts.through.records;
    // On a read failure the counts in memory may hold part of the delivery, but nothing is written
    // and `counted` stays false.
    if (!CountRecords(counts, delivery.workPath, delivery.layout, delivery.repeatedLines, from,
                      delivery.identity.records))
        return outcome;
    // max keeps through.records from going back when the saved counts already reach past this
    // delivery's records.
    counts.through.records = std::max(from, delivery.identity.records);
    counts.lastDelivery = delivery.stamp;
    counts.outputSize = delivery.outputSize;
    outcome.counted = WriteStockTakeCounts(path, counts);
    return outcome;
}

}  // namespace tallivo
