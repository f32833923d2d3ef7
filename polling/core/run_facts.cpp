/*
 * Turns what a run reports (its phases, lines left out as repeats, the deliveries shown while
 * online, failure facts and questions) into the texts and box titles the user reads. Each public
 * function switches on a kind or fact and builds its sentence from the fields that case uses, with
 * small helpers for counts, times, percents and the shared endings. Failures that leave the data
 * behind end with one common sentence about the next start. No state is kept: every call reads
 * only its argument, so tests can check the texts without a window.
 */
#include "polling/core/run_facts.h"

#include <algorithm>

#include "polling/core/work_file_reader.h"

namespace tallivo {

namespace {

// Title of the boxes for settings, links, the marker and the input file ~DATI.TXT and its rename
// (the facts MessageTitle lists); the writer's title serves every other fact and the
// unfinished-delivery question.
constexpr const char* kAppTitle = "TALLIVO";
constexpr const char* kWriterTitle = "POLLING";

// Ends a failure message that leaves the data behind: the user need not do anything with it.
constexpr const char* kNextStartOffers = "; the next start will offer to finish converting it.";

// "1,234": the count the user reads.
std::string WithThousands(std::uint64_t count) {
    // Zero gives "0"; the count is never negative, so no sign needs skipping.
    std::string digits = std::to_string(count);
    // Commas go in from the right while more than three digits stay before the last insert:
    // 1234567 has 7 digits, a comma goes in before index 4 ("1234,567"), then before index 1
    // ("1,234,567"), and the loop stops at 1.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// "09:15:02" of "YYYYMMDD-HHMMSS".
std::string TimeOfStamp(const std::string& stamp) {
    // Any stamp not of that length, an empty one too, is shown as it stands. Otherwise indexes
    // 9-10, 11-12 and 13-14 are the hours, minutes and seconds, so "YYYYMMDD-091502" gives
    // "09:15:02".
    if (stamp.size() != 15) return stamp;
    return stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

// Why a file could not be made or removed, in the user's words: a folder that refuses writes
// (its permissions, or Windows' Controlled folder access) is not a busy file.
std::string WhyNotWritten(const std::error_code& error) {
    // Only these three conditions get the plain wording; any other error shows the system's own
    // message.
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system)
        return "writing there is not allowed";
    return error.message();
}

// The records written into the sheets make 99 of the hundred, rounded: reading the workbook back
// is the last.
std::string SpreadsheetPercent(const Phase& phase) {
    // The clamp keeps the percent at 99 or below even if more records are counted in the sheets
    // than in all. Adding half the total rounds: 450 of 1000 gives (44550 + 500) / 1000 = 45, and
    // 1000 of 1000 gives 99. The caller must ensure recordsInAll is not zero; PhaseText checks it.
    const std::uint64_t written = std::min(phase.recordsInSheets, phase.recordsInAll);
    return std::to_string((written * 99 + phase.recordsInAll / 2) / phase.recordsInAll);
}

// Begins with ". " so that it closes the caller's sentence, which is built without a full stop.
std::string KeptInWorkFile(const Message& m) {
    return ". The data is kept in the work file " + m.work + kNextStartOffers;
}

// After a complete output file, for its workbook.
std::string KeptBesideOutput(const Message& m) {
    // For workbook failures after the output file is whole: it tells the user the output is
    // complete but the work file is kept.
    return ". All records were written to the output file " + m.output + "; they are kept in the work file " +
           m.work + " too" + kNextStartOffers;
}

std::string BadCodeText(const Message& m) {
    // Uses the setting's name and the value it holds, quoted as read.
    return "The setting " + m.setting + " holds \"" + m.value +
           "\", which is not a character code from 0 to 255. Correct it with the Wizard and retry !";
}

std::string KeptText(const std::vector<std::string>& names) {
    // Singular and plural wording are chosen by whether exactly one name is given; an empty list
    // reads as plural with no names.
    const bool one = names.size() == 1;
    std::string text = one ? "An earlier run did not finish. Its data was kept in the file\n"
                           : "An earlier run did not finish. Its data was kept in the files\n";
    // Each name goes on its own line between the two sentences.
    for (const std::string& name : names) text += name + "\n";
    text += one ? "which holds records that were not converted, or not all of them."
                : "which hold records that were not converted, or not all of them.";
    return text;
}

}  // namespace

std::string RepeatText(const RepeatNote& note) {
    // Only a count of exactly one is singular; zero reads "0 records".
    const bool one = note.lines == 1;
    const std::string records = WithThousands(note.lines) + (one ? " record" : " records");
    // Without a time on each line a new count that begins like an earlier one looks the same.
    if (note.untimed)
        return records + (one ? " begins" : " begin") + " as delivered at " + TimeOfStamp(note.earlierStamp) +
               (one ? ", without a date and time" : ", not all with a date and time") +
               ": converted as a new count";
    // Example, 1 timed line: "1 record delivered at 09:15:02 is not converted again".
    return records + " delivered at " + TimeOfStamp(note.earlierStamp) + (one ? " is" : " are") +
           " not converted again";
}

std::string StockTakeText(const StockTakeNote& note) {
    // The switch has one case; a value outside the enum gives an empty text.
    switch (note.kind) {
        case StockTakeNote::Kind::NotCounted:
            return "The stock-take's counts " + note.path +
                   " could not be updated: this delivery is not in the comparison with the article list";
    }
    return {};
}

std::string PhaseText(const Phase& phase) {
    switch (phase.kind) {
        case PhaseKind::Preparing:
            return "Preparing the output file...";
        case PhaseKind::Writing:
            return "Writing the output file...";
        case PhaseKind::Spreadsheet:
            // While the total is not known yet, no percent is shown; this check is also what keeps
            // SpreadsheetPercent from dividing by zero.
            return phase.recordsInAll == 0 ? "Writing the spreadsheet..."
                                           : "Writing the spreadsheet... " + SpreadsheetPercent(phase) + "%";
        case PhaseKind::Done:
            return "Done...   Quit...";
        case PhaseKind::NoData:
            return "No Data present exiting...";
        case PhaseKind::Repeated:
            // Repeated and StockTake delegate to the same builders the deliveries frame and
            // callers use, so their wording stays the same everywhere.
            return RepeatText(phase.repeat);
        case PhaseKind::HistoryNotUpdated:
            return "The history " + phase.path +
                   " could not be updated: a repeat of this delivery will not be recognised";
        case PhaseKind::StockTake:
            return StockTakeText(phase.stockTake);
    }
    // Reached only with a value outside the enum; the window then gets an empty text.
    return {};
}

std::string DeliveriesText(const DeliveriesShown& shown) {
    // Example: 2 converted, last file A.TXT gives "Converted: 2   Last file: A.TXT". The file part
    // is left out while no output name is known.
    std::string text = "Converted: " + std::to_string(shown.converted);
    if (!shown.lastOutputName.empty()) text += "   Last file: " + shown.lastOutputName;
    // The spreadsheet line appears only when workbooks are made and a name was given; an empty
    // name is treated like none.
    if (shown.lastWorkbookName && !shown.lastWorkbookName->empty())
        text += "\nSpreadsheet: " + *shown.lastWorkbookName;
    // The repeat line is shown only while skipping repeats is on and the last delivery left
    // something out.
    if (shown.skipsRepeated && shown.lastRepeat) text += "\n" + RepeatText(*shown.lastRepeat);
    return text;
}

std::string MessageText(const Message& m) {
    // Each case reads only the fields that its fact names beside it in the header; fields the fact
    // does not use are ignored.
    switch (m.fact) {
        case Fact::OutputFolderMissing:
            return "Output folder doesn't exists, select correctly by the Wizard and retry !";
        case Fact::HandOverName:
            return "The setting OutputFileName holds \"" + m.value +
                   "\", a name this program hands the terminal's data over under: the records written there "
                   "would be lost. Choose another file name with the Wizard and retry !";
        case Fact::DeviceName:
            return "The setting OutputFileName holds \"" + m.value +
                   "\", a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9): "
                   "the records written there would never reach a file. Choose another file name with the "
                   "Wizard and retry !";
        case Fact::BadCharacterCode:
            return BadCodeText(m);
        case Fact::StrangersLinkAsOutput:
            return "The output file " + m.path +
                   " is a symbolic link that belongs to another user. Such a link is followed only when it "
                   "belongs to you or to the administrator, so nothing was written. Remove the link or "
                   "choose "
                   "another file name with the Wizard and retry !";
        case Fact::LinkUnderRunName:
            return m.path +
                   " is a symbolic link, not a file. To keep the file it points at safe, it is neither "
                   "opened nor changed. Remove the link and retry !";
        case Fact::HardLinkUnderRunName:
            return m.path +
                   " is a second name of another file (a hard link). To keep that file safe, it is neither "
                   "opened nor changed. Remove it and retry !";
        case Fact::NotAFile:
            return m.path + " is not a file. It is neither opened nor changed. Remove it and retry !";
        case Fact::LeftoverNotSetAside:
            // Here `value` already holds the "path: reason" text, so it is put in as it is.
            return "A file of an earlier run that was not converted could not be set aside (" + m.value +
                   "). Move it to another folder and retry !";
        case Fact::ConvertedWorkFileStays:
            // The warning not to convert again is there because the output already holds these
            // records.
            return "The work file " + m.path + " holds records that an earlier run has already written to " +
                   m.output + ", but it cannot be removed (" + WhyNotWritten(m.error) +
                   "). Remove it by hand and retry ! Do not convert it again: its records would be there "
                   "twice.";
        case Fact::MarkerNotCreated:
            // WhyNotWritten turns a refused write into plain words, so a protected folder does not
            // read as a busy file.
            return "unable to create the marker file ~1~ in the folder " + m.folder + " (" +
                   WhyNotWritten(m.error) +
                   "), so the terminal's data cannot be handed over. Make sure this program may write "
                   "there, or choose another folder with the Wizard, and retry !";
        case Fact::NoDataFile:
            return "unable to find the input file ~DATI.TXT";
        case Fact::DataFileSizeUnknown:
            // Unlike the write failures, this one shows the system's message unchanged.
            return "unable to read the size of the input file ~DATI.TXT: " + m.error.message();
        case Fact::WorkFileInTheWay:
            return "unable to rename the input file ~DATI.TXT: a work file ~~DATI.TXT is in the way and "
                   "could "
                   "not be set aside (" +
                   m.value + "). The data stays in ~DATI.TXT" + kNextStartOffers;
        case Fact::DataFileNotFlushed:
            // The first literal is wrapped in std::string because two string literals cannot be
            // joined with +.
            return std::string(
                       "unable to make sure that the input file ~DATI.TXT is on the disk. The data stays "
                       "in ~DATI.TXT") +
                   kNextStartOffers;
        case Fact::DataFileNotRenamed:
            return "unable to rename the input file ~DATI.TXT to ~~DATI.TXT: " + m.error.message() +
                   ". The data stays in ~DATI.TXT" + kNextStartOffers;
        case Fact::WorkFileNameNotFlushed:
            return std::string(
                       "unable to make sure that the work file ~~DATI.TXT is on the disk. The data stays "
                       "in ~~DATI.TXT") +
                   kNextStartOffers;
        case Fact::LeftoversKept:
            return KeptText(m.names);
        case Fact::OverwriteRefused:
            // Built without KeptInWorkFile because the sentence starts here rather than closing
            // another.
            return "The data is kept in the work file " + m.work + kNextStartOffers;
        case Fact::WorkFileSizeUnknown:
            return "Unable to read the work file " + m.work + ": " + m.error.message();
        case Fact::NoFreeOutputName:
            return "No free name is left for the output file " + m.output + KeptInWorkFile(m);
        case Fact::NoFreeWorkbookName:
            return "No free name is left for the spreadsheet of the output file " + m.output +
                   KeptInWorkFile(m);
        case Fact::WorkFileNotRemoved:
            return "All records were written to the output file " + m.output + ", but the work file " +
                   m.work + " cannot be removed (" + WhyNotWritten(m.error) +
                   "). Remove it by hand ! Do not convert it again: its records would be there twice.";
        case Fact::OutputBusy:
            // Uses no field: the same text for any output file.
            return "File is busy !! please close the other application and retry.";
        case Fact::OutputNotAllowed:
            return "Writing the output file " + m.value + " in the folder " + m.folder +
                   " is not allowed (the folder's or the file's permissions, a read-only file, or Windows' "
                   "Controlled folder access)" +
                   KeptInWorkFile(m);
        case Fact::CutNotMade:
            return "Unable to cut the unfinished last line off the output file " + m.output +
                   KeptInWorkFile(m);
        case Fact::JournalNotWritten:
            return "Unable to write the journal " + m.path +
                   ", which lets an interrupted conversion be finished without doubling records, so nothing "
                   "was converted" +
                   KeptInWorkFile(m);
        case Fact::OutputNotCreated:
            return "Unable to create the output file " + m.output + KeptInWorkFile(m);
        case Fact::OutputNotAFile:
            return "The output file " + m.output +
                   " is not a file but a pipe or a device, so nothing was written to it. Choose another file "
                   "name with the Wizard and retry ! The data is kept in the work file " +
                   m.work + kNextStartOffers;
        case Fact::WorkFileUnreadable:
            return "Unable to read the work file " + m.work + "; nothing was converted" + KeptInWorkFile(m);
        case Fact::RecordsNotWritten:
            // Example: count 3, total 10, written 7 gives "3 of 10 records could not be written to
            // the output file X; 7 were written", then the work-file ending.
            return std::to_string(m.count) + " of " + std::to_string(m.total) +
                   " records could not be written to the output file " + m.output + "; " +
                   std::to_string(m.written) + " were written" + KeptInWorkFile(m);
        case Fact::WorkFileReadFailed:
            return "Reading the work file " + m.work + " failed after " + std::to_string(m.written) +
                   " records, which were written to the output file " + m.output + "; the rest were not" +
                   KeptInWorkFile(m);
        case Fact::LineTooLong:
            // Here `count` is the line's number, not a number of records; kLongestLine comes from
            // the work file reader, so the text follows its limit.
            return "Line " + std::to_string(m.count) + " of the work file " + m.work + " is longer than " +
                   std::to_string(kLongestLine) +
                   " bytes, far longer than any record: the data looks damaged (a transfer cut short?). "
                   "The " +
                   std::to_string(m.written) + " records before it were written to the output file " +
                   m.output + ". Check that line; the data is kept in the work file " + m.work +
                   kNextStartOffers;
        case Fact::TrailerNotWritten:
            return "Unable to write the end of the output file " + m.output + KeptInWorkFile(m);
        case Fact::OutputNotFlushed:
            return "Unable to make sure that the output file " + m.output + " is on the disk" +
                   KeptInWorkFile(m);
        case Fact::OutputMovedAway:
            return "The output file " + m.output +
                   " was moved or deleted by another program while it was written, so records may be missing "
                   "from it" +
                   KeptInWorkFile(m);
        case Fact::WorkbookWorkFileUnreadable:
            // The workbook cases use KeptBesideOutput, since by this step the output file already
            // holds every record.
            return "Unable to read the work file " + m.work + " for the spreadsheet " + m.path +
                   KeptBesideOutput(m);
        case Fact::WorkbookNotAllowed:
            return "Writing the spreadsheet " + m.path + " is not allowed (" + m.value + ")" +
                   KeptBesideOutput(m);
        case Fact::WorkbookNotWritten:
            return "Unable to write the spreadsheet " + m.path + " (" + m.value + ")" + KeptBesideOutput(m);
        case Fact::WorkbookNotInJournal:
            // `path` is the journal here and `workbook` the spreadsheet's name; both appear.
            return "Unable to write the journal " + m.path + ", which names the spreadsheet " + m.workbook +
                   " so that an interrupted run never makes a second one, so the spreadsheet was not "
                   "written" +
                   KeptBesideOutput(m);
    }
    // Reached only with a value outside the enum.
    return {};
}

const char* MessageTitle(const Message& m) {
    // Facts from LeftoversKept onward fall to the default and get the writer's title; a new fact
    // gets it as well unless it is listed here.
    switch (m.fact) {
        case Fact::OutputFolderMissing:
        case Fact::HandOverName:
        case Fact::DeviceName:
        case Fact::BadCharacterCode:
        case Fact::StrangersLinkAsOutput:
        case Fact::LinkUnderRunName:
        case Fact::HardLinkUnderRunName:
        case Fact::NotAFile:
        case Fact::LeftoverNotSetAside:
        case Fact::ConvertedWorkFileStays:
        case Fact::MarkerNotCreated:
        case Fact::NoDataFile:
        case Fact::DataFileSizeUnknown:
        case Fact::WorkFileInTheWay:
        case Fact::DataFileNotFlushed:
        case Fact::DataFileNotRenamed:
        case Fact::WorkFileNameNotFlushed:
            return kAppTitle;
        default:
            return kWriterTitle;
    }
}

std::string QuestionText(const Question& q) {
    // Overwrite has a fixed text; any other kind builds the unfinished-delivery question from the
    // question's fields.
    if (q.kind == QuestionKind::Overwrite) return "File exists! Overwrite ?";
    return UnfinishedDeliveryQuestion(q.unfinished, q.outputPath, q.existingFilePolicy,
                                      q.newFileEachDelivery);
}

const char* QuestionTitle(const Question& q) {
    // The overwrite question has its own fixed title; every other kind uses the writer's title.
    return q.kind == QuestionKind::Overwrite ? "Ravlet" : kWriterTitle;
}

}  // namespace tallivo
