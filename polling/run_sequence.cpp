#include "polling/run_sequence.h"

#include <utility>

#include "common/config_places.h"
#include "common/device_names.h"
#include "common/file_framing.h"
#include "common/hand_over_names.h"
#include "common/verfil.h"
#include "polling/core/delivery_history.h"
#include "polling/core/disk.h"
#include "polling/core/hand_over_files.h"
#include "polling/core/leftover_files.h"
#include "polling/core/run_journal.h"

namespace tallivo {

RunSequence::RunSequence(RunWindow& window, RunOptions options)
    : window_(window), options_(std::move(options)) {
    // A file held for a moment is waited out with the window live: Esc works.
    SetHoldWait([this](std::chrono::milliseconds step) { return window_.goOn() && window_.waitFor(step); },
                options_.timings.briefHold);
}

RunSequence::~RunSequence() {
    SetHoldWait({});
}

std::optional<Ending> RunSequence::startUp() {
    const PollingConfiguration configuration =
        ReadConfiguration(options_.configPlaces ? *options_.configPlaces : DefaultConfigPlaces());
    settings_ = configuration.settings;
    paths_ = configuration.paths;
    // Only beside the configuration actually read: the defaults run as a single delivery.
    if (configuration.place)
        deliveryOptions_ = ReadDeliveryOptions(DeliveryOptionsPlace(*configuration.place));
    // A file written by hand, or before the wizard knew the rule, may still ask for it.
    deliveryOptions_.skipRepeated =
        deliveryOptions_.skipRepeated && SkipRepeatedAllowed(PollingPolicy(settings_.ExistingFilePolicy),
                                                             deliveryOptions_.newFileEachDelivery);
    if (configuration.outputFolderMissing) {
        window_.tell({.fact = Fact::OutputFolderMissing});
        return Ending::OutputFolderMissing;
    }
    if (std::optional<Ending> refused = checkSettings()) return refused;

    // Half made by a run that ended while writing it: a workbook is only ever made anew.
    RemoveUnfinishedWorkbookFolders(FolderOf(paths_.WorkPath, kWorkFileName));
    // Before the marker: the terminal side would write its next delivery over a data file.
    if (std::optional<Ending> ending = offerUnfinishedDelivery()) return ending;

    if (settings_.SplashScreen == "1") window_.showSplash(options_.timings.splash);
    if (deliveryOptions_.stayOnline) window_.showDeliveries(deliveriesShown(std::nullopt));
    return awaitDelivery();
}

// Checked before any file is touched.
std::optional<Ending> RunSequence::checkSettings() {
    // The configuration may come from a hand or another tool: output under a name of the
    // hand-over would land on the delivery, and go with it.
    if (IsHandOverName(settings_.OutputFileName)) {
        window_.tell({.fact = Fact::HandOverName, .value = settings_.OutputFileName});
        return Ending::HandOverName;
    }
    if (IsDeviceName(settings_.OutputFileName)) {
        window_.tell({.fact = Fact::DeviceName, .value = settings_.OutputFileName});
        return Ending::HandOverName;
    }
    // A code outside 0-255 has no byte to stand for.
    RecordLayoutResult layout = MakeRecordLayout(settings_);
    if (!layout.ok()) {
        window_.tell(
            {.fact = Fact::BadCharacterCode, .setting = layout.badSetting, .value = layout.badValue});
        return Ending::BadCharacterSetting;
    }
    layout_ = std::move(layout.layout);
    if (std::optional<Ending> bad = checkFramingCodes()) return bad;
    if (IsStrangersLink(paths_.OutputPath)) {
        window_.tell({.fact = Fact::StrangersLinkAsOutput, .path = paths_.OutputPath});
        return Ending::LinkRefused;
    }
    const std::string historyPath =
        deliveryOptions_.skipRepeated ? HistoryPath(paths_.WorkPath) : std::string();
    return RefuseLinks(window_, paths_,
                       {&paths_.MarkerPath, &paths_.DataPath, &paths_.WorkPath, &historyPath});
}

// The header and terminator bytes are checked with the record settings rather than when the
// output file is written.
std::optional<Ending> RunSequence::checkFramingCodes() {
    Message bad{.fact = Fact::BadCharacterCode};
    if (HeaderLine(settings_).badCode) {
        bad.setting = "FileHeaderValue";
        bad.value = settings_.FileHeaderValue;
    } else if (MakeTrailerLines(settings_).terminator.badCode) {
        bad.setting = "FileTerminatorValue";
        bad.value = settings_.FileTerminatorValue;
    } else {
        return std::nullopt;
    }
    window_.tell(bad);
    return Ending::BadCharacterSetting;
}

std::optional<Ending> RunSequence::offerUnfinishedDelivery() {
    if (std::optional<Ending> ending = RemoveConvertedWorkFile(window_, paths_)) return ending;
    const std::string journalPath = JournalPath(paths_.WorkPath);
    // A journal outlives its work file only when a run ended between deleting the two, and
    // a new one is left half made only when a run ended while writing it.
    if (!PathExists(paths_.WorkPath)) RemoveIfPresent(journalPath);
    if (!journalPath.empty()) RemoveIfPresent(journalPath + kNewCopySuffix);
    // A takeover by a second name cut short leaves the data under both: it is one delivery.
    if (SameFile(paths_.DataPath, paths_.WorkPath)) RemoveIfPresent(paths_.DataPath);
    const bool newFiles = deliveryOptions_.newFileEachDelivery;
    std::optional<UnfinishedDelivery> delivery = FindUnfinishedDelivery(paths_, newFiles);
    if (!delivery) return std::nullopt;
    if (window_.ask({QuestionKind::FinishUnfinished, *delivery, paths_.OutputPath,
                     PollingPolicy(settings_.ExistingFilePolicy), newFiles})) {
        finishing_ = std::move(delivery);
        return std::nullopt;
    }
    // A data file next to a marker may still be growing: it is left alone.
    const bool markerPresent = RegularFileStands(paths_.MarkerPath);
    std::optional<std::string> failure = KeepLeftovers(window_, paths_, markerPresent);
    if (!PathExists(paths_.WorkPath)) RemoveIfPresent(journalPath);
    if (!failure) return std::nullopt;
    window_.tell({.fact = Fact::LeftoverNotSetAside, .value = *failure});
    return Ending::LeftoverInTheWay;
}

std::optional<Ending> RunSequence::awaitDelivery() {
    // A new file each time replaces and appends to nothing, so there is nothing to ask. Whether
    // an appended file exists is decided when the delivery is taken over.
    overwriteAgreed_ = false;
    if (!deliveryOptions_.newFileEachDelivery &&
        PollingPolicy(settings_.ExistingFilePolicy) == ExistingFilePolicy::Check) {
        overwriteAgreed_ = ProbeFile(paths_.OutputPath, Links::Follow);
        if (overwriteAgreed_ && !window_.ask({QuestionKind::Overwrite})) return Ending::OverwriteRefused;
    }

    // Converting an earlier run's data, this run takes no delivery. Without the marker the
    // terminal side would hand over at once, or never: nothing is waited for.
    if (!finishing_ && !paths_.MarkerPath.empty()) {
        std::error_code markerError;
        if (!CreateMarkerFile(paths_.MarkerPath, markerError)) {
            window_.tell({.fact = Fact::MarkerNotCreated,
                          .folder = FolderShownOf(paths_.MarkerPath, kMarkerFileName),
                          .error = markerError});
            return Ending::MarkerNotCreated;
        }
    }
    window_.showWaiting();
    return std::nullopt;
}

DeliveryContext RunSequence::deliveryContext() const {
    return {settings_,
            layout_,
            paths_,
            deliveryOptions_,
            options_.timings,
            options_.clock,
            overwriteAgreed_,
            finishing_ ? &*finishing_ : nullptr,
            deliveryOptions_.newFileEachDelivery && !countsBegun_ && !finishing_};
}

DeliveriesShown RunSequence::deliveriesShown(const std::optional<RepeatNote>& lastRepeat) const {
    DeliveriesShown shown;
    shown.converted = deliveriesConverted_;
    shown.lastOutputName = lastOutputName_;
    if (deliveryOptions_.spreadsheet)
        shown.lastWorkbookName = lastWorkbookPath_.empty() ? std::string() : FileNamePart(lastWorkbookPath_);
    shown.skipsRepeated = deliveryOptions_.skipRepeated;
    shown.lastRepeat = lastRepeat;
    return shown;
}

Ending RunSequence::runDeliveries() {
    for (;;) {
        const Ending ending = runConversion();
        finishing_.reset();  // an earlier run's data is finished once; then deliveries come
        // A failed delivery ends the program with its message, as a single run would.
        if (!deliveryOptions_.stayOnline || (ending != Ending::Done && ending != Ending::NoData))
            return ending;
        // An exact repeat ends as an empty delivery, and is told here too.
        if (ending == Ending::Done || lastRepeat_) window_.showDeliveries(deliveriesShown(lastRepeat_));
        if (std::optional<Ending> ended = awaitDelivery()) return *ended;
        if (!window_.waitFor(options_.timings.start)) return Ending::Cancelled;
    }
}

Ending RunSequence::runConversion() {
    lastRepeat_.reset();
    if (finishing_) return finishing_->isWorkFile ? finishWorkFile() : convertDataFile();

    window_.showOffLine();
    if (!window_.goOn()) return Ending::Cancelled;
    for (;;) {
        if (std::optional<Ending> link = RefuseLinks(window_, paths_, {&paths_.MarkerPath})) return *link;
        const bool markerPresent = RegularFileStands(paths_.MarkerPath);
        if (!window_.goOn()) return Ending::Cancelled;
        if (!markerPresent) break;
        if (!window_.waitFor(options_.timings.poll)) return Ending::Cancelled;
    }

    window_.showOnLine();
    if (!window_.goOn() || !window_.waitFor(options_.timings.shortWait)) return Ending::Cancelled;
    return convertDataFile();
}

// From the delivered data file to the end of the run.
Ending RunSequence::convertDataFile() {
    const DeliveryContext context = deliveryContext();
    Delivery delivery(context, window_);
    if (std::optional<Ending> ending = delivery.takeOverDataFile()) return *ending;
    const auto takenOver = options_.wallClock();
    const std::chrono::milliseconds shortWait = options_.timings.shortWait;
    if (!window_.goOn() || !window_.waitFor(shortWait) || !window_.waitFor(shortWait))
        return Ending::Cancelled;
    if (delivery.byteCount() == 0) return endWithoutData();
    return convert(delivery, takenOver);
}

// The work file an earlier run left, converted in full or, when its journal shows how far it
// got, from where that run stopped.
Ending RunSequence::finishWorkFile() {
    const DeliveryContext context = deliveryContext();
    Delivery delivery(context, window_);
    if (std::optional<Ending> ending = delivery.takeBackWorkFile()) return *ending;
    if (delivery.byteCount() == 0) return endWithoutData();
    return convert(delivery, options_.wallClock());
}

Ending RunSequence::endWithoutData() {
    window_.showPhase({PhaseKind::NoData});
    RemoveIfPresent(paths_.WorkPath);
    if (!window_.waitFor(options_.timings.noDataWait)) return Ending::Cancelled;
    return Ending::NoData;
}

Ending RunSequence::convert(Delivery& delivery, std::chrono::system_clock::time_point takenOver) {
    const DeliveryResult result = delivery.convert(takenOver);
    countsBegun_ = countsBegun_ || !finishing_;
    lastRepeat_ = result.repeat;
    if (result.failed) return *result.failed;
    // Nothing new: told as an empty delivery is.
    if (result.nothingNew)
        return window_.waitFor(options_.timings.noDataWait) ? Ending::NoData : Ending::Cancelled;
    ++deliveriesConverted_;
    lastOutputName_ = FileNamePart(result.outputPath);
    lastWorkbookPath_ = result.workbookPath;
    // A small rest is written in no time: a note stays as long as "Done" does. Notes are filled
    // field by field: GCC 12 at -O2 takes a braced one's unnamed fields for unset.
    if (result.repeat) {
        window_.showPhase({PhaseKind::Repeated, *result.repeat});
        if (!window_.waitFor(options_.timings.doneWait)) return Ending::Cancelled;
    }
    if (result.historyNotUpdated) {
        Phase note{PhaseKind::HistoryNotUpdated};
        note.path = HistoryPath(paths_.WorkPath);
        window_.showPhase(note);
        if (!window_.waitFor(options_.timings.doneWait)) return Ending::Cancelled;
    }
    if (result.stockTake) {
        Phase note{PhaseKind::StockTake};
        note.stockTake = *result.stockTake;
        window_.showPhase(note);
        if (!window_.waitFor(options_.timings.doneWait)) return Ending::Cancelled;
    }
    window_.showPhase({PhaseKind::Done});
    return window_.waitFor(options_.timings.doneWait) ? Ending::Done : Ending::Cancelled;
}

}  // namespace tallivo
