#include "polling/core/delivery.h"

#include <system_error>
#include <utility>

#include "polling/core/disk.h"
#include "polling/core/hand_over_files.h"
#include "polling/core/leftover_files.h"
#include "polling/core/output_writer.h"
#include "polling/core/record_follower.h"
#include "polling/core/stamped_output_name.h"
#include "polling/core/workbook_writer.h"

namespace tallivo {

namespace {

// Only what shapes the output's bytes is needed to finish it. The rest, unused here and
// hand-edited at times into values the journal cannot hold, must not keep it unwritten.
Settings JournalSettings(Settings settings) {
    for (std::string Settings::*unused :
         {&Settings::ComPort, &Settings::BaudRate, &Settings::DeleteMemoryOnExit, &Settings::SplashScreen})
        settings.*unused = "";
    return settings;
}

}  // namespace

Delivery::Delivery(const DeliveryContext& context, RunWindow& window)
    : context_(context), window_(window), outputExisted_(context.overwriteAgreed) {}

Message Delivery::about(Fact fact) const {
    return {.fact = fact, .output = outputPath_, .work = context_.paths.WorkPath};
}

std::optional<Ending> Delivery::takeOverDataFile() {
    const RunPaths& paths = context_.paths;
    if (std::optional<Ending> link = RefuseLinks(window_, paths, {&paths.DataPath, &paths.WorkPath}))
        return link;
    TakenOverFile data(paths.DataPath);
    std::error_code error;
    if (!data.readSize(byteCount_, error)) {
        window_.tell({.fact = Fact::NoDataFile});
        return Ending::NoDataFile;
    }

    window_.showPhase({PhaseKind::Preparing});
    if (error) {
        window_.tell({.fact = Fact::DataFileSizeUnknown, .error = error});
        return Ending::DataFileUnreadable;
    }
    window_.showByteCount(byteCount_);

    // Renaming must never replace a work file; set one that appeared since start-up aside too,
    // unless it was converted already.
    if (std::optional<Ending> ending = RemoveConvertedWorkFile(window_, paths)) return ending;
    if (std::optional<std::string> failure = KeepLeftovers(window_, paths, true)) {
        window_.tell({.fact = Fact::WorkFileInTheWay, .value = *failure});
        return Ending::RenameFailed;
    }
    // The delivery on the disk before it changes its name, and its new name before the output
    // is touched: a power cut can then take back neither. A read-only delivery becomes the run's
    // own first, or it could be neither flushed nor, at the end, removed.
    if (!data.makeOwnAndFlush()) {
        window_.tell({.fact = Fact::DataFileNotFlushed});
        return Ending::RenameFailed;
    }
    if (!data.renameNoReplace(paths.WorkPath, error)) {
        window_.tell({.fact = Fact::DataFileNotRenamed, .error = error});
        return Ending::RenameFailed;
    }
    if (!FlushFolder(FolderOf(paths.WorkPath, kWorkFileName))) {
        window_.tell({.fact = Fact::WorkFileNameNotFlushed});
        return Ending::RenameFailed;
    }
    return std::nullopt;
}

std::optional<Ending> Delivery::takeBackWorkFile() {
    const std::string& workPath = context_.paths.WorkPath;
    window_.showPhase({PhaseKind::Preparing});
    std::error_code error;
    byteCount_ = RegularFileSize(workPath, error).value_or(0);
    if (error) {
        window_.tell({.fact = Fact::WorkFileSizeUnknown, .work = workPath, .error = error});
        return Ending::WorkFileUnreadable;
    }
    window_.showByteCount(byteCount_);
    if (!window_.goOn()) return Ending::Cancelled;
    ClearReadOnly(workPath, error);  // or it could not be removed at the end
    resumes_ =
        context_.finishing
            ->continuedFile(context_.paths.OutputPath, PollingPolicy(context_.settings.ExistingFilePolicy))
            .has_value();
    return std::nullopt;
}

DeliveryResult Delivery::convert(std::chrono::system_clock::time_point takenOver) {
    DeliveryResult result;
    result.failed = plan(takenOver);
    if (!result.failed && !nothingNew_) result.failed = writeOutput();
    // What reached the output counts, even of a delivery that stopped part-way.
    if (!nothingNew_ && (!result.failed || recordsConverted_ > 0)) result.stockTake = countStockTake();
    if (!result.failed && !nothingNew_) result.failed = writeWorkbook();
    if (!result.failed && !nothingNew_) {
        result.historyNotUpdated = !recordDelivery();
        result.failed = removeWorkFile();
    }
    result.nothingNew = nothingNew_;
    result.outputPath = outputPath_;
    result.workbookPath = workbookPath_;
    result.repeat = repeat_;
    return result;
}

std::optional<Ending> Delivery::plan(std::chrono::system_clock::time_point takenOver) {
    const RunPaths& paths = context_.paths;
    const UnfinishedDelivery* finishing = context_.finishing;
    // A resumed delivery goes on in the file it had begun, as it would have written it.
    resume_ = resumes_ ? &*finishing->resume : nullptr;
    settings_ = resume_ ? resume_->settings : context_.settings;
    layout_ = resume_ ? MakeRecordLayout(settings_).layout : context_.layout;
    newFile_ = context_.options.newFileEachDelivery && !resume_;
    stamp_ = StampOf(takenOver);
    const std::optional<std::string> outputPath = resume_    ? finishing->resumeOutputPath
                                                  : newFile_ ? FreeStampedOutputPath(paths.OutputPath, stamp_)
                                                             : std::optional(paths.OutputPath);
    if (!outputPath) {
        window_.tell({.fact = Fact::NoFreeOutputName, .output = paths.OutputPath, .work = paths.WorkPath});
        return Ending::OutputFailed;
    }
    outputPath_ = *outputPath;
    // Opened, a pipe would take the records nowhere and a device anywhere.
    if (SpecialFileStands(outputPath_)) {
        window_.tell(about(Fact::OutputNotAFile));
        return Ending::OutputFailed;
    }
    decideRepeatedLines();
    if (entry_ && repeatedLines_ == entry_->lines) {
        // Nothing new: an empty delivery, and the output is not even looked at.
        nothingNew_ = true;
        if (repeat_) window_.showPhase({PhaseKind::Repeated, *repeat_});
        RemoveIfPresent(paths.WorkPath);
        RemoveIfPresent(JournalPath(paths.WorkPath));
        return std::nullopt;
    }
    if (!resume_ && !context_.options.newFileEachDelivery) {
        if (std::optional<Ending> refused = decideExistingFile()) return refused;
    }
    if (context_.options.spreadsheet) {
        // The one an interrupted run of this delivery had named: never a second.
        const std::optional<std::string> workbook =
            finishing && !finishing->workbookPath.empty()
                ? finishing->workbookPath
                : FreeWorkbookPath(paths.OutputPath, stamp_, outputPath_);
        if (!workbook) {
            window_.tell(
                {.fact = Fact::NoFreeWorkbookName, .output = paths.OutputPath, .work = paths.WorkPath});
            return Ending::OutputFailed;
        }
        workbookPath_ = *workbook;
        // Made after an interruption, it still tells the time of its delivery.
        stamp_ = WorkbookStamp(paths.OutputPath, workbookPath_).value_or(stamp_);
    }
    const bool appends =
        PollingPolicy(settings_.ExistingFilePolicy) == ExistingFilePolicy::Append && outputExisted_;
    createsOutput_ = newFile_ || (resume_ ? resume_->headerToWrite : !appends);
    if (resume_) journal_ = finishing->journal;
    return std::nullopt;
}

// How many leading lines this delivery leaves out: the journal's when it goes on after an
// interruption, else what the history says (with "Skip records delivered before").
void Delivery::decideRepeatedLines() {
    if (resume_) {
        repeatedLines_ = resume_->repeatedLines;
        return;
    }
    // Begun before and not to be continued, it is converted again as it was begun.
    if (const UnfinishedDelivery* finishing = context_.finishing) {
        const std::optional<RunJournal>& journal = finishing->journal;
        if (journal && !journal->complete && journal->workFileSize == byteCount_) {
            repeatedLines_ = journal->repeatedLines;
            return;
        }
    }
    if (!context_.options.skipRepeated) return;
    const std::string& workPath = context_.paths.WorkPath;
    RepeatCheck check =
        CheckRepeat(workPath, ReadDeliveryHistory(HistoryPath(workPath)), context_.paths.OutputPath);
    if (check.readFailed) return;  // the conversion tells of it
    entry_ = std::move(check.delivery);
    entry_->stamp = stamp_;
    if (check.untimedRepeat) repeat_ = RepeatNote{check.untimedLines, check.untimedRepeat->stamp, true};
    if (!check.repeated) return;
    repeatedLines_ = check.linesToSkip;
    repeat_ = RepeatNote{repeatedLines_, check.repeated->stamp};
}

// The output file may have come or gone while the run waited (an import program moves it
// away): whether it exists is decided again as the delivery is taken over.
std::optional<Ending> Delivery::decideExistingFile() {
    const bool exists = ProbeFile(context_.paths.OutputPath, Links::Follow);
    if (PollingPolicy(context_.settings.ExistingFilePolicy) == ExistingFilePolicy::Check && exists &&
        !outputExisted_) {
        if (!window_.ask({QuestionKind::Overwrite})) {
            window_.tell({.fact = Fact::OverwriteRefused, .work = context_.paths.WorkPath});
            return Ending::OverwriteRefused;
        }
    }
    outputExisted_ = exists;
    return std::nullopt;
}

// False when it could not be written: the delivery must not start without it.
bool Delivery::writeJournal() {
    RunJournal journal;
    journal.outputPath = outputPath_;
    journal.outputCreated = !(
        PollingPolicy(context_.settings.ExistingFilePolicy) == ExistingFilePolicy::Append && outputExisted_);
    journal.workFileSize = byteCount_;
    journal.settings = JournalSettings(context_.settings);
    journal.workbookPath = workbookPath_;
    journal.repeatedLines = repeatedLines_;
    journal.deliveryId = NewDeliveryId();
    const std::string path = JournalPath(context_.paths.WorkPath);
    if (!journal.outputCreated) {
        std::error_code error;
        journal.runStart = RegularFileSize(outputPath_, error, Links::Follow).value_or(0);
        if (error) {
            RemoveIfPresent(path);  // an older one would describe another run
            return false;
        }
    }
    if (!WriteJournal(path, journal)) return false;
    journal_ = std::move(journal);
    return true;
}

// Busy: another program holds the output file. Not allowed: the folder or the file refuses
// writes for good, and closing programs would not help.
std::optional<Ending> Delivery::tellRefusal(WriteStatus status) {
    if (status == WriteStatus::Busy) {
        window_.tell({.fact = Fact::OutputBusy});
        return Ending::OutputBusy;
    }
    if (status != WriteStatus::NotAllowed) return std::nullopt;
    const std::string name = FileNamePart(outputPath_);
    Message message = about(Fact::OutputNotAllowed);
    message.folder = FolderShownOf(outputPath_, name);
    message.value = name;
    window_.tell(message);
    return Ending::OutputFailed;
}

// The journal (or, resuming, the cut back to whole lines) and the header. Nothing when all
// went well; otherwise the ending, with the work file left in place so no record is lost.
std::optional<Ending> Delivery::writeOutput() {
    if (resume_) {
        const WriteStatus status = CutToResumePoint(outputPath_, *resume_);
        if (std::optional<Ending> refused = tellRefusal(status)) return refused;
        if (status == WriteStatus::Failed) {
            window_.tell(about(Fact::CutNotMade));
            return Ending::OutputFailed;
        }
    } else if (!writeJournal()) {
        // Without it a failure later on could not tell which records are in the output, and
        // converting the rest again would double those already appended.
        Message message = about(Fact::JournalNotWritten);
        message.path = JournalPath(context_.paths.WorkPath);
        window_.tell(message);
        return Ending::OutputFailed;
    }
    if (createsOutput_) {
        const WriteStatus status = CreateOutputFile(outputPath_, settings_, newFile_);
        if (std::optional<Ending> refused = tellRefusal(status)) return refused;
        if (status == WriteStatus::Failed) {
            window_.tell(about(Fact::OutputNotCreated));
            return Ending::OutputFailed;
        }
    }
    return writeRecordsAndTrailer();
}

std::optional<Ending> Delivery::writeRecordsAndTrailer() {
    window_.showPhase(repeat_ ? Phase{PhaseKind::Repeated, *repeat_} : Phase{PhaseKind::Writing});
    window_.showProgress(0, byteCount_);
    if (!window_.goOn()) return Ending::Cancelled;

    // Opened once for the records and the trailer. An open that fails fails every record, as
    // appending them one by one would.
    AppendFile output(outputPath_);
    RecordFollower follower(window_, context_.clock, context_.timings, byteCount_);
    const std::uint64_t before = resume_ ? resume_->recordsWritten : 0;
    const WriteRecordsResult result =
        WriteRecords(context_.paths.WorkPath, output, layout_, &follower, repeatedLines_ + before);
    recordsConverted_ = before + result.recordsWritten;
    if (result.stopped || !window_.goOn()) return Ending::Cancelled;
    Message message = about(Fact::WorkFileUnreadable);
    if (!result.workFileOpened) {
        window_.tell(message);
        return Ending::WorkFileUnreadable;
    }
    follower.finish();
    message.written = recordsConverted_;
    if (result.recordsNotWritten > 0) {
        message.fact = Fact::RecordsNotWritten;
        message.count = result.recordsNotWritten;
        message.total = message.written + result.recordsNotWritten;
        window_.tell(message);
        return Ending::RecordsNotWritten;
    }
    if (result.readFailed) {
        message.fact = Fact::WorkFileReadFailed;
        window_.tell(message);
        return Ending::WorkFileUnreadable;
    }
    if (result.overlongLine > 0) {
        message.fact = Fact::LineTooLong;
        message.count = result.overlongLine;
        window_.tell(message);
        return Ending::LineTooLong;
    }

    const WriteStatus status =
        WriteFileTrailer(output, settings_, resume_ ? resume_->trailerLinesWritten : 0);
    if (std::optional<Ending> refused = tellRefusal(status)) return refused;
    if (status == WriteStatus::Failed) {
        window_.tell(about(Fact::TrailerNotWritten));
        return Ending::OutputFailed;
    }
    // On the disk before the work file and the journal go: until then they are the only copy
    // of what a power cut could take from the output.
    WriteStatus flushed = output.flush();
    // Whatever went after a move or deletion is in no file under the output's name.
    const bool stillUnderItsName = output.stillUnderItsName();
    if (const WriteStatus closed = output.close(); flushed == WriteStatus::Ok) flushed = closed;
    if (!stillUnderItsName) {
        window_.tell(about(Fact::OutputMovedAway));
        return Ending::OutputFailed;
    }
    if (std::optional<Ending> refused = tellRefusal(flushed)) return refused;
    const std::string name = FileNamePart(outputPath_);
    if (flushed == WriteStatus::Failed || (createsOutput_ && !FlushFolder(FolderOf(outputPath_, name)))) {
        window_.tell(about(Fact::OutputNotFlushed));
        return Ending::OutputFailed;
    }
    return std::nullopt;
}

// Names the workbook in the journal before it is written, so that a start after an
// interruption finishes that one rather than making a second.
bool Delivery::recordWorkbookInJournal() {
    if (!journal_ || journal_->workbookPath == workbookPath_) return true;
    journal_->workbookPath = workbookPath_;
    return WriteJournal(JournalPath(context_.paths.WorkPath), *journal_);
}

// The delivery's workbook, once its output file is complete; nothing when all went well.
std::optional<Ending> Delivery::writeWorkbook() {
    // Whole under its name already: the interrupted run got that far.
    if (workbookPath_.empty() || ProbeFile(workbookPath_, Links::Refuse)) return std::nullopt;
    Message message = about(Fact::WorkbookNotInJournal);
    message.path = workbookPath_;
    if (!recordWorkbookInJournal()) {
        message.path = JournalPath(context_.paths.WorkPath);
        message.workbook = workbookPath_;
        window_.tell(message);
        return Ending::OutputFailed;
    }
    window_.showPhase({PhaseKind::Spreadsheet});
    if (!window_.goOn()) return Ending::Cancelled;
    WorkbookJob job;
    job.workPath = context_.paths.WorkPath;
    job.workbookPath = workbookPath_;
    job.layout = layout_;
    job.stamp = stamp_;
    job.linesToSkip = repeatedLines_;
    job.keepGoing = [this] { return window_.goOn(); };
    job.recordsInAll = recordsConverted_;
    job.progress = [this](std::uint64_t written, std::uint64_t inAll) {
        window_.showPhase(
            {.kind = PhaseKind::Spreadsheet, .recordsInSheets = written, .recordsInAll = inAll});
    };
    const WorkbookResult result = WriteWorkbook(job);
    if (result.stopped || !window_.goOn()) return Ending::Cancelled;
    if (!result.workFileOpened) {
        message.fact = Fact::WorkbookWorkFileUnreadable;
        window_.tell(message);
        return Ending::WorkFileUnreadable;
    }
    if (result.ok()) return std::nullopt;
    const bool refused = result.status == WriteStatus::Busy || result.status == WriteStatus::NotAllowed;
    message.fact = refused ? Fact::WorkbookNotAllowed : Fact::WorkbookNotWritten;
    message.value = result.reason;
    window_.tell(message);
    return Ending::OutputFailed;
}

// Once the delivery's output is on the disk; a start after a kill adds it again at most once.
// False when the history could not be updated: the records converted are right, only a later
// repeat of them is not caught.
bool Delivery::recordDelivery() {
    if (!context_.options.skipRepeated) return true;
    const std::string& workPath = context_.paths.WorkPath;
    if (!entry_) {
        RepeatCheck check = CheckRepeat(workPath, {}, context_.paths.OutputPath);
        if (check.readFailed) return false;
        entry_ = std::move(check.delivery);
        entry_->stamp = stamp_;
    }
    return AddToDeliveryHistory(HistoryPath(workPath), *entry_);
}

// Once the delivery's records are in the output: they join the stock-take's counts.
std::optional<StockTakeNote> Delivery::countStockTake() {
    const ArticleListChoice& list = context_.options.articleList;
    if (!list.chosen() || !journal_) return std::nullopt;
    StockTakeDelivery delivery;
    delivery.workPath = context_.paths.WorkPath;
    delivery.outputPath = outputPath_;
    delivery.layout = layout_;
    delivery.stamp = stamp_;
    delivery.identity = {.outputPath = outputPath_,
                         .runStart = journal_->runStart,
                         .workFileSize = journal_->workFileSize,
                         .outputCreated = journal_->outputCreated,
                         .deliveryId = journal_->deliveryId,
                         .records = recordsConverted_};
    delivery.repeatedLines = repeatedLines_;
    std::error_code error;
    delivery.outputSize = RegularFileSize(outputPath_, error, Links::Follow).value_or(0);
    delivery.runStartsCounts = context_.runStartsCounts;
    delivery.newFileEachDelivery = context_.options.newFileEachDelivery;
    const StockTakeOutcome outcome = CountDelivery(delivery);
    if (!outcome.counted)
        return StockTakeNote{.kind = StockTakeNote::Kind::NotCounted,
                             .path = StockTakeCountsPath(delivery.workPath)};
    window_.showPhase({PhaseKind::StockTakeWorkbook});
    return WriteStockTakeReport(list, outcome.counts, context_.paths.OutputPath);
}

// The work file first: a journal without it is only removed by the next start. A work file
// that cannot be removed leaves a journal saying it was converted in full, so that no start
// offers its records again; without even that the user must hear of it.
std::optional<Ending> Delivery::removeWorkFile() {
    const std::string& workPath = context_.paths.WorkPath;
    std::error_code error;
    if (RemoveFile(workPath, error) || error == std::errc::no_such_file_or_directory) {
        RemoveIfPresent(JournalPath(workPath));
        return std::nullopt;
    }
    RunJournal converted;
    converted.outputPath = outputPath_;
    converted.workFileSize = byteCount_;
    converted.settings = JournalSettings(context_.settings);
    converted.workbookPath = workbookPath_;
    converted.repeatedLines = repeatedLines_;
    converted.complete = true;
    if (journal_) converted.deliveryId = journal_->deliveryId;
    if (WriteJournal(JournalPath(workPath), converted)) return std::nullopt;
    Message message = about(Fact::WorkFileNotRemoved);
    message.error = error;
    window_.tell(message);
    return Ending::LeftoverInTheWay;
}

}  // namespace tallivo
