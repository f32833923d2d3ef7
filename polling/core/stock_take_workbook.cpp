#include "polling/core/stock_take_workbook.h"

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "common/run_paths.h"
#include "polling/core/classic_numbers.h"
#include "polling/core/disk.h"
#include "polling/core/private_folder.h"
#include "polling/core/stock_take_workbook_cells.h"
#include "polling/core/stock_take_workbook_comparison.h"
#include "polling/core/stock_take_workbook_lists.h"
#include "polling/core/stock_take_workbook_summary.h"
#include "polling/core/workbook_check.h"
#include "polling/core/workbook_file.h"

namespace tallivo {

namespace {

// More names than a day of deliveries to a workbook held open could take.
constexpr int kMaxCounter = 999;

StockTakeWorkbookResult Failure(WriteStatus status, std::string reason) {
    return {.status = StockTakeWorkbookStatus::Failed,
            .writeStatus = status,
            .path = {},
            .reason = std::move(reason)};
}

// The sheets, and the rows each holds as the read-back counts them; false with `result` set.
bool WriteSheets(const StockTakeWorkbookJob& job, Workbook& book, StockTakeWorkbookResult& result,
                 std::vector<std::uint64_t>& sheetRows) {
    StockTakeCells cells(book.library());
    sheetRows.push_back(WriteSummarySheet(job, book, cells));
    if (job.summary.listFault == ListFault::None) {
        const std::optional<std::size_t> besideSeries = WriteComparisonSheets(job, book, cells);
        WriteNotCountedSheets(job, book, cells);
        WriteUnknownCodesSheets(job, book, cells);
        sheetRows.insert(sheetRows.end(), book.sheetRows().begin(), book.sheetRows().end());
        if (besideSeries) ++sheetRows[*besideSeries + 1];
    }
    if (cells.error() == LXW_NO_ERROR) return true;
    result = Failure(WriteStatus::Failed, lxw_strerror(cells.error()));
    return false;
}

// Written whole in `tempPath` and on the disk; false with `result` set.
bool WriteApart(const StockTakeWorkbookJob& job, const std::string& ownFolder, const std::string& tempPath,
                StockTakeWorkbookResult& result) {
    std::vector<std::uint64_t> sheetRows;
    {
        const ClassicNumbers classicNumbers;
        Workbook book(tempPath, ownFolder.substr(0, ownFolder.size() - 1), job.created);
        if (!book.opened()) {
            result = Failure(WriteStatus::Failed, "the workbook could not be started");
            return false;
        }
        if (!WriteSheets(job, book, result, sheetRows)) return false;
        errno = 0;
        const lxw_error closed = book.close();
        if (closed != LXW_NO_ERROR) {
            const int reason = errno;
            WriteStatus status = ClassifyFileError(reason);
            if (status == WriteStatus::Ok) status = WriteStatus::Failed;
            result = Failure(status, lxw_strerror(closed));
            if (reason != 0) result.reason += " (" + std::generic_category().message(reason) + ")";
            return false;
        }
    }
    if (!WorkbookSheetsWhole(tempPath, sheetRows)) {
        result = Failure(WriteStatus::Failed, "its sheets were cut short, the disk may be full");
        return false;
    }
    TellWrittenElsewhere(tempPath);
    const WriteStatus flushed = FlushFile(tempPath, Links::Refuse);
    if (flushed != WriteStatus::Ok) {
        result = Failure(flushed, "it could not be made sure to be on the disk");
        return false;
    }
    return true;
}

// The usual name is held: the first name beside it under which nothing stands.
StockTakeWorkbookResult MoveToFreeName(const StockTakeWorkbookJob& job, const std::string& tempPath,
                                       const std::string& heldBecause) {
    std::error_code error;
    for (int counter = 2; counter <= kMaxCounter; ++counter) {
        const std::string candidate = StockTakeWorkbookPath(job.outputFolder, job.outputName, counter);
        if (PathExists(candidate)) continue;
        if (RenameNoReplace(tempPath, candidate, error))
            return {.status = StockTakeWorkbookStatus::WrittenUnderFreeName,
                    .writeStatus = WriteStatus::Ok,
                    .path = candidate,
                    .reason = heldBecause};
        // Taken in the meantime: on to the next.
        if (error != std::errc::file_exists) return Failure(WriteStatus::Failed, error.message());
    }
    return Failure(WriteStatus::Busy, heldBecause);
}

}  // namespace

std::string StockTakeWorkbookPath(const std::string& folder, const std::string& outputName, int counter) {
    const std::size_t dot = outputName.find_last_of('.');
    // A leading dot starts a hidden name, not an extension.
    const std::string stem = dot == std::string::npos || dot == 0 ? outputName : outputName.substr(0, dot);
    const std::string copy = counter > 1 ? " (" + std::to_string(counter) + ")" : "";
    return folder + stem + " stock-take" + copy + ".xlsx";
}

StockTakeWorkbookResult WriteStockTakeWorkbook(const StockTakeWorkbookJob& job) {
    // The library empties and follows whatever stands under the name it writes: in a folder of
    // its own nobody else can plant one.
    std::error_code error;
    const std::optional<std::string> ownFolder =
        MakePrivateFolder(job.outputFolder, kWorkbookFolderPrefix, error);
    if (!ownFolder)
        return Failure(error == std::errc::permission_denied ? WriteStatus::NotAllowed : WriteStatus::Failed,
                       "no folder could be made for it beside the output file (" + error.message() + ")");
    const PrivateFolder removedAtTheEnd(*ownFolder);
    // A short name: the library opens it with the ANSI calls, which take no long paths on Windows.
    const std::string tempPath = *ownFolder + "book.part";
    StockTakeWorkbookResult result;
    if (!WriteApart(job, *ownFolder, tempPath, result)) return result;

    const std::string path = StockTakeWorkbookPath(job.outputFolder, job.outputName);
    if (RenameReplacing(tempPath, path, error)) {
        result.path = path;
    } else if (PathExists(path)) {
        // Another program holds the old one (a spreadsheet program has it open).
        result = MoveToFreeName(job, tempPath, error.message());
        if (result.status == StockTakeWorkbookStatus::Failed) return result;
    } else {
        return Failure(WriteStatus::Failed, error.message());
    }
    if (!FlushFolder(job.outputFolder))
        return Failure(WriteStatus::Failed, "its name could not be made sure to be on the disk");
    return result;
}

}  // namespace tallivo
