#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "common/delivery_options.h"
#include "common/record_layout.h"
#include "common/run_paths.h"
#include "common/settings.h"
#include "polling/core/delivery_history.h"
#include "polling/core/ending.h"
#include "polling/core/run_journal.h"
#include "polling/core/run_window.h"
#include "polling/core/stock_take.h"
#include "polling/core/timings.h"
#include "polling/core/unfinished_delivery.h"

namespace tallivo {

// What the run holds for its whole life and a delivery reads.
struct DeliveryContext {
    const Settings& settings;
    const RecordLayout& layout;
    const RunPaths& paths;
    const DeliveryOptions& options;
    const Timings& timings;
    const SteadyClock& clock;
    // The output file existed at start-up and "File exists! Overwrite ?" was answered Yes.
    bool overwriteAgreed = false;
    // The data an earlier run left that this delivery converts instead of a new one.
    const UnfinishedDelivery* finishing = nullptr;
    // "A new file for each delivery": the run's first delivery begins the stock-take.
    bool runStartsCounts = false;
};

// How a delivery went. The user has been told of any failure.
struct DeliveryResult {
    std::optional<Ending> failed;  // nothing: the work file is gone, the delivery done
    bool nothingNew = false;       // all of it was delivered before: nothing written, its files gone
    std::string outputPath;
    std::string workbookPath;
    std::optional<RepeatNote> repeat;  // the leading lines left out, when an earlier delivery brought them
    bool historyNotUpdated = false;    // a later repeat of it will not be caught
    std::optional<StockTakeNote> stockTake;
};

// One delivery, from the data file taken over to the work file removed: planned once, the
// same way whether it is fresh or finished after an interruption, then the journal, the
// output, the workbook, the history, the flushes and the removal, in that order. The waits
// between its phases are the run's.
class Delivery {
  public:
    Delivery(const DeliveryContext& context, RunWindow& window);

    // The data file becomes the work file, on the disk. Nothing when it did.
    std::optional<Ending> takeOverDataFile();
    // The work file an earlier run left, converted in full or from where that run stopped.
    std::optional<Ending> takeBackWorkFile();
    std::uint64_t byteCount() const { return byteCount_; }

    // From the plan to the work file's removal; `takenOver` stamps the delivery.
    DeliveryResult convert(std::chrono::system_clock::time_point takenOver);

  private:
    std::optional<Ending> plan(std::chrono::system_clock::time_point takenOver);
    void decideRepeatedLines();
    std::optional<Ending> decideExistingFile();
    std::optional<Ending> writeOutput();
    std::optional<Ending> writeRecordsAndTrailer();
    bool writeJournal();
    bool recordWorkbookInJournal();
    std::optional<Ending> writeWorkbook();
    bool recordDelivery();
    std::optional<StockTakeNote> countStockTake();
    std::optional<Ending> removeWorkFile();
    std::optional<Ending> tellRefusal(WriteStatus status);
    Message about(Fact fact) const;

    const DeliveryContext& context_;
    RunWindow& window_;
    std::uint64_t byteCount_ = 0;
    bool resumes_ = false;

    // The plan.
    const ResumePoint* resume_ = nullptr;
    Settings settings_;  // the journal's when resuming, else the run's
    RecordLayout layout_;
    std::string stamp_;  // "YYYYMMDD-HHMMSS"
    std::string outputPath_;
    std::string workbookPath_;
    std::uint64_t repeatedLines_ = 0;
    std::optional<RepeatNote> repeat_;
    std::optional<DeliveryEntry> entry_;  // the work file's fingerprint, when already read
    bool outputExisted_ = false;
    bool newFile_ = false;
    bool createsOutput_ = false;
    bool nothingNew_ = false;
    std::optional<RunJournal> journal_;   // as on the disk
    std::uint64_t recordsConverted_ = 0;  // in the output, this run's and an interrupted one's
};

}  // namespace tallivo
