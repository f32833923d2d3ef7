#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "polling/core/unfinished_delivery.h"

// What the run tells the window, as facts with their counts. The window shows them; the texts
// the user reads are made from them here alone, so that tests without a window read them too.
namespace tallivo {

// Lines a delivery leaves out because an earlier one brought them.
struct RepeatNote {
    std::uint64_t lines = 0;
    std::string earlierStamp;  // when that earlier delivery was taken over, "YYYYMMDD-HHMMSS"
    // Those lines were converted all the same: one of them has no date and time.
    bool untimed = false;
};

enum class PhaseKind {
    Preparing,          // "Preparing the output file..."
    Writing,            // "Writing the output file..."
    Spreadsheet,        // "Writing the spreadsheet...", then "Writing the spreadsheet... 45%"
    Done,               // "Done...   Quit..."
    NoData,             // "No Data present exiting..."
    Repeated,           // what a repeat left out: `repeat`
    HistoryNotUpdated,  // the history under `path` kept no record of this delivery
    StockTake,          // what the comparison with the article list came to: `stockTake`
};

// After a delivery, while an article list is chosen.
struct StockTakeNote {
    enum class Kind {
        NotCounted,  // the counts under `path` could not be brought up to date
    };
    Kind kind = Kind::NotCounted;
    std::string path = {};
};

struct Phase {
    PhaseKind kind;
    RepeatNote repeat = {};
    std::string path = {};
    // Spreadsheet: the delivery's records in its sheets so far, of all of them (0: not known yet).
    std::uint64_t recordsInSheets = 0;
    std::uint64_t recordsInAll = 0;
    StockTakeNote stockTake = {};
};

// Staying online: deliveries converted since start, and what the last one made and left out.
struct DeliveriesShown {
    int converted = 0;
    std::string lastOutputName;                   // a file name, no folder
    std::optional<std::string> lastWorkbookName;  // nothing when workbooks are not made
    bool skipsRepeated = false;                   // "Skip records delivered before" is on
    std::optional<RepeatNote> lastRepeat;         // nothing when the last left nothing out
};

// Every message box of a run. The fields a fact uses are named beside it.
enum class Fact {
    OutputFolderMissing,
    HandOverName,            // value: OutputFileName
    DeviceName,              // value: OutputFileName
    BadCharacterCode,        // setting, value
    StrangersLinkAsOutput,   // path
    LinkUnderRunName,        // path
    HardLinkUnderRunName,    // path
    NotAFile,                // path
    LeftoverNotSetAside,     // value: "path: reason"
    ConvertedWorkFileStays,  // path: work file, output, error
    MarkerNotCreated,        // folder, error
    NoDataFile,
    DataFileSizeUnknown,  // error
    WorkFileInTheWay,     // value: "path: reason"
    DataFileNotFlushed,
    DataFileNotRenamed,  // error
    WorkFileNameNotFlushed,
    LeftoversKept,        // names
    OverwriteRefused,     // work
    WorkFileSizeUnknown,  // work, error
    NoFreeOutputName,     // output: the configured one, work
    NoFreeWorkbookName,   // output: the configured one, work
    WorkFileNotRemoved,   // output, work, error
    OutputBusy,
    OutputNotAllowed,            // folder, value: the file name, work
    CutNotMade,                  // output, work
    JournalNotWritten,           // path: the journal, work
    OutputNotCreated,            // output, work
    OutputNotAFile,              // output, work
    WorkFileUnreadable,          // work
    RecordsNotWritten,           // count: not written, total, written, output, work
    WorkFileReadFailed,          // written, output, work
    LineTooLong,                 // count: the line's number, written, output, work
    TrailerNotWritten,           // output, work
    OutputNotFlushed,            // output, work
    OutputMovedAway,             // output, work
    WorkbookWorkFileUnreadable,  // path: the workbook, output, work
    WorkbookNotAllowed,          // path: the workbook, value: why, output, work
    WorkbookNotWritten,          // path: the workbook, value: why, output, work
    WorkbookNotInJournal,        // path: the journal, workbook, output, work
};

struct Message {
    Fact fact;
    std::string path = {};
    std::string output = {};
    std::string work = {};
    std::string folder = {};
    std::string workbook = {};
    std::string setting = {};
    std::string value = {};
    std::error_code error = {};
    std::uint64_t count = 0;
    std::uint64_t total = 0;
    std::uint64_t written = 0;
    std::vector<std::string> names = {};
};

enum class QuestionKind {
    Overwrite,         // "File exists! Overwrite ?"
    FinishUnfinished,  // convert what an earlier run left now?
};

struct Question {
    QuestionKind kind;
    UnfinishedDelivery unfinished = {};
    std::string outputPath = {};
    ExistingFilePolicy existingFilePolicy = ExistingFilePolicy::Overwrite;
    bool newFileEachDelivery = false;
};

std::string PhaseText(const Phase& phase);
// The Deliveries frame's text, its lines separated by "\n".
std::string DeliveriesText(const DeliveriesShown& shown);
std::string RepeatText(const RepeatNote& note);
std::string StockTakeText(const StockTakeNote& note);
std::string MessageText(const Message& message);
const char* MessageTitle(const Message& message);
std::string QuestionText(const Question& question);
const char* QuestionTitle(const Question& question);

}  // namespace tallivo
