#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/delivery_options.h"
#include "common/record_layout.h"
#include "common/run_paths.h"
#include "common/settings.h"
#include "polling/core/delivery.h"
#include "polling/core/ending.h"
#include "polling/core/run_window.h"
#include "polling/core/timings.h"
#include "polling/core/unfinished_delivery.h"

namespace tallivo {

struct RunOptions {
    // Where the configuration is looked for, in order; DefaultConfigPlaces() when unset.
    std::optional<std::vector<std::filesystem::path>> configPlaces;
    Timings timings;
    SteadyClock clock = SystemSteadyClock();
    WallClock wallClock = SystemWallClock();  // stamps the output file of a delivery
};

// The process's life, from reading the configuration to its ending: the start-up checks and
// question, the marker and the wait, the pauses between a delivery's phases, staying online.
// Each delivery is a Delivery of its own. The window calls startUp() while loading, arms its
// start timer when that returns nothing, and calls runDeliveries() when the timer fires. Both
// report how the run ended instead of ending the process, so the caller decides (the program
// exits, a test asserts).
class RunSequence {
  public:
    RunSequence(RunWindow& window, RunOptions options);
    ~RunSequence();
    RunSequence(const RunSequence&) = delete;
    RunSequence& operator=(const RunSequence&) = delete;

    // Nothing while the run goes on; otherwise how it ended during start-up.
    std::optional<Ending> startUp();

    // Polls for the marker, converts one delivery, and returns how that ended.
    Ending runConversion();

    // runConversion(), and when staying online again after each delivery that was
    // converted or empty, until one fails or Esc.
    Ending runDeliveries();

  private:
    std::optional<Ending> checkSettings();
    std::optional<Ending> checkFramingCodes();
    // Asks whether to convert what an earlier run left now; on No sets it aside.
    std::optional<Ending> offerUnfinishedDelivery();
    // Before each delivery: the existing-file policy, the marker, "Waiting...".
    std::optional<Ending> awaitDelivery();
    Ending convertDataFile();
    Ending finishWorkFile();
    Ending convert(Delivery& delivery, std::chrono::system_clock::time_point takenOver);
    Ending endWithoutData();
    DeliveryContext deliveryContext() const;
    DeliveriesShown deliveriesShown(const std::optional<RepeatNote>& lastRepeat) const;

    RunWindow& window_;
    RunOptions options_;
    Settings settings_;
    RunPaths paths_;
    RecordLayout layout_;
    DeliveryOptions deliveryOptions_;
    // A delivery of this run has begun the stock-take's counts.
    bool countsBegun_ = false;
    bool overwriteAgreed_ = false;  // at start-up, for the output file then there
    // Data of an earlier run the user chose to convert in this run instead of a delivery.
    std::optional<UnfinishedDelivery> finishing_;
    int deliveriesConverted_ = 0;
    std::string lastOutputName_;            // of the last delivery converted, for the Deliveries frame
    std::string lastWorkbookPath_;          // and its workbook
    std::optional<RepeatNote> lastRepeat_;  // what the last delivery left out
};

}  // namespace tallivo
