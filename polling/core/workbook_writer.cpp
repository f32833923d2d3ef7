#include "polling/core/workbook_writer.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "common/gs1_check_digit.h"
#include "common/numbers.h"
#include "common/run_paths.h"
#include "polling/core/classic_numbers.h"
#include "polling/core/disk.h"
#include "polling/core/leftover_files.h"
#include "polling/core/private_folder.h"
#include "polling/core/work_file_reader.h"
#include "polling/core/workbook_check.h"
#include "polling/core/workbook_file.h"

namespace tallivo {

namespace {

constexpr std::uint64_t kRowsBetweenChecks = 4096;
constexpr double kNarrowest = 8;
constexpr double kWidest = 60;
constexpr const char* kRecordsSheet = "Records";
constexpr const char* kTotalsSheet = "Totals";
constexpr const char* kArticlesSheet = "Articles";
constexpr const char* kCheckDigitWrong = "check digit wrong";
constexpr std::size_t kGtinWidth = 14;
constexpr std::size_t kDateWidth = 10;  // yyyy-mm-dd

// The stamp's digits taken as UTC: the workbook tells the delivery's own time, and the same
// delivery gives the same bytes whatever zone the PC is in.
std::time_t StampTime(const std::string& stamp) {
    const auto digits = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count && i < stamp.size(); ++i)
            value = value * 10 + (stamp[i] - '0');
        return value;
    };
    const int year = digits(0, 4);
    const unsigned month = static_cast<unsigned>(digits(4, 2));
    const unsigned day = static_cast<unsigned>(digits(6, 2));
    // Days since 1970-01-01 of a proleptic Gregorian date.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(y - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = static_cast<long long>(era) * 146097 + dayOfEra - 719468;
    return static_cast<std::time_t>(days * 86400 + digits(9, 2) * 3600 + digits(11, 2) * 60 + digits(13, 2));
}

// An expiry's century is chosen around the year of the delivery's stamp, not of the PC's clock:
// the same delivery gives the same workbook whenever it is converted again.
int StampYear(const std::string& stamp) {
    int year = 0;
    for (std::size_t i = 0; i < 4 && i < stamp.size(); ++i) year = year * 10 + (stamp[i] - '0');
    return year;
}

double FittedWidth(std::size_t characters) {
    return std::clamp(static_cast<double>(characters) + 2, kNarrowest, kWidest);
}

// What the records teach as they are written: the widths of the Records' columns (set on
// every Records sheet once all are known) and the totals of the sheets after them.
struct RecordsSeen {
    std::size_t widths[4] = {7, 8, 4, 4};  // the captions' own widths
    ArticleTotals totals;
    std::size_t batchWidth = 9;
    std::size_t serialWidth = 6;
    bool anyCheckDigitWrong = false;
    GtinTotals gtins;

    // Every line, split or not.
    void seeLine(const SheetRecord& record) {
        widths[0] = std::max(widths[0], std::min(record.barcode.size(), kCellCharacters));
    }
    // A split line, with the article its barcode names.
    void seeRecord(const SheetRecord& record, const SheetArticle& article) {
        totals.add(record.barcode, record.quantity);
        gtins.add(article, record.quantity);
        batchWidth = std::max(batchWidth, article.batch.size());
        serialWidth = std::max(serialWidth, article.serial.size());
        anyCheckDigitWrong = anyCheckDigitWrong || article.checkDigitWrong;
        widths[1] = std::max(widths[1], FormatPlainNumber(record.quantity).size());
        widths[2] = std::max(widths[2], record.date.size());
        widths[3] = std::max(widths[3], std::min(record.time.size(), kCellCharacters));
    }
};

// The job's progress at each hundredth of its records, never at each row.
class RecordsProgress {
  public:
    explicit RecordsProgress(const WorkbookJob& job) : job_(job), next_(firstPast(1)) {}
    void written(std::uint64_t records) {
        if (records < next_ || !job_.progress || job_.recordsInAll == 0) return;
        job_.progress(records, job_.recordsInAll);
        next_ = firstPast(records * 100 / job_.recordsInAll + 1);
    }

  private:
    // The fewest records that make that many hundredths of them all.
    std::uint64_t firstPast(std::uint64_t hundredths) const {
        return (hundredths * job_.recordsInAll + 99) / 100;
    }

    const WorkbookJob& job_;
    std::uint64_t next_;
};

// Each line of the work file, split, to `use`, which answers false to stop. False when the
// reading did not reach the end (stopped by keepGoing, by `use`, or a read that failed).
template <typename Use>
bool ForEachRecord(const WorkbookJob& job, WorkFileReader& reader, WorkbookResult& result, Use use) {
    std::string line;
    std::uint64_t lines = 0;
    RecordsProgress progress(job);
    for (std::uint64_t left = job.linesToSkip; left > 0 && reader.nextLine(line); --left) {
    }
    while (reader.nextLine(line)) {
        if (!use(SplitForSheet(line, job.layout))) return false;
        progress.written(++lines);
        if (lines % kRowsBetweenChecks == 0 && job.keepGoing && !job.keepGoing()) {
            result.stopped = true;
            return false;
        }
    }
    // Rows from part of the data would disagree with the output file and with each other.
    if (reader.readFailed()) {
        result.status = WriteStatus::Failed;
        result.reason = "the work file could not be read to its end";
        return false;
    }
    return true;
}

// The article's cells from `column` on: GTIN, Batch/Lot, Expiry, Serial, Check.
void WriteArticle(Workbook::Series& sheets, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                  const SheetArticle& article) {
    sheets.writeText(sheet, row, column, article.gtin);
    sheets.writeText(sheet, row, column + 1, article.batch);
    if (article.expiry) {
        lxw_datetime date{article.expiry->year, article.expiry->month, article.expiry->day, 0, 0, 0};
        sheets.check(worksheet_write_datetime(sheet, row, column + 2, &date, sheets.date()));
    }
    sheets.writeText(sheet, row, column + 3, article.serial);
    if (article.checkDigitWrong) sheets.writeText(sheet, row, column + 4, kCheckDigitWrong);
}

// One row per GTIN, each followed by one per batch of it; barcodes without a GTIN are not there.
lxw_error WriteArticlesSheet(const WorkbookJob& job, const RecordsSeen& seen, Workbook& book) {
    std::size_t quantityWidth = 8;
    std::uint64_t mostLines = 0;
    for (const GtinTotals::Gtin& gtin : seen.gtins.gtins()) {
        quantityWidth = std::max(quantityWidth, FormatPlainNumber(gtin.quantity).size());
        mostLines = std::max(mostLines, gtin.lines);
    }
    const bool anyWrong = seen.anyCheckDigitWrong;
    Workbook::Series articles(book, kArticlesSheet, {"GTIN", "Batch/Lot", "Quantity", "Lines", "Check"},
                              {FittedWidth(kGtinWidth), FittedWidth(seen.batchWidth),
                               FittedWidth(quantityWidth), FittedWidth(std::to_string(mostLines).size()),
                               FittedWidth(anyWrong ? std::strlen(kCheckDigitWrong) : 5)},
                              {true, true, false, false, true}, job.rowsPerSheet);
    const auto writeRow = [&articles](const std::string& gtin, std::string_view batch, double quantity,
                                      std::uint64_t lines) {
        lxw_row_t row = 0;
        lxw_worksheet* sheet = articles.nextRow(row);
        if (sheet == nullptr) return false;
        articles.writeText(sheet, row, 0, gtin);
        articles.writeText(sheet, row, 1, batch);
        articles.check(worksheet_write_number(sheet, row, 2, quantity, nullptr));
        articles.check(worksheet_write_number(sheet, row, 3, static_cast<double>(lines), nullptr));
        if (!Gs1CheckDigitHolds(gtin)) articles.writeText(sheet, row, 4, kCheckDigitWrong);
        articles.filled();
        return true;
    };
    bool going = true;
    for (std::size_t number = 0; going && number < seen.gtins.size(); ++number) {
        const GtinTotals::Gtin gtin = seen.gtins.at(number);
        going = writeRow(gtin.gtin, {}, gtin.quantity, gtin.lines);
        for (auto batch = gtin.batches.begin(); going && batch != gtin.batches.end(); ++batch)
            going = writeRow(gtin.gtin, batch->batch, batch->quantity, batch->lines);
    }
    articles.finish();
    return articles.error();
}

std::vector<std::string> RecordsCaptions(bool dated) {
    std::vector<std::string> captions{"Barcode", "Quantity"};
    if (dated) captions.insert(captions.end(), {"Date", "Time"});
    captions.insert(captions.end(), {"GTIN", "Batch/Lot", "Expiry", "Serial", "Check"});
    return captions;
}

std::vector<bool> RecordsTextColumns(bool dated) {
    std::vector<bool> textColumns{true, false};
    if (dated) textColumns.insert(textColumns.end(), {true, true});
    textColumns.insert(textColumns.end(), {true, true, false, true, true});
    return textColumns;
}

std::vector<double> RecordsWidths(const RecordsSeen& seen, bool dated) {
    std::vector<std::size_t> characters{seen.widths[0], seen.widths[1]};
    if (dated) characters.insert(characters.end(), {seen.widths[2], seen.widths[3]});
    characters.insert(characters.end(), {kGtinWidth, seen.batchWidth, kDateWidth, seen.serialWidth,
                                         seen.anyCheckDigitWrong ? std::strlen(kCheckDigitWrong) : 5});
    std::vector<double> widths;
    for (const std::size_t count : characters) widths.push_back(FittedWidth(count));
    return widths;
}

// The records and, as they are written, what the sheets after them need: one reading of the
// work file.
bool WriteSheets(const WorkbookJob& job, WorkFileReader& reader, Workbook& book, WorkbookResult& result) {
    const bool dated = SheetShowsDateTime(job.layout);
    const auto articleColumn = static_cast<lxw_col_t>(dated ? 4 : 2);
    const int year = StampYear(job.stamp);
    RecordsSeen seen;
    lxw_error error = LXW_NO_ERROR;
    {
        Workbook::Series records(book, kRecordsSheet, RecordsCaptions(dated), RecordsWidths(seen, dated),
                                 RecordsTextColumns(dated), job.rowsPerSheet);
        const bool read = ForEachRecord(job, reader, result, [&](const SheetRecord& record) {
            lxw_row_t row = 0;
            lxw_worksheet* sheet = records.nextRow(row);
            if (sheet == nullptr) return false;
            seen.seeLine(record);
            records.writeText(sheet, row, 0, record.barcode);
            if (record.split) {
                const SheetArticle article = ArticleOfBarcode(record.barcode, year);
                seen.seeRecord(record, article);
                records.check(worksheet_write_number(sheet, row, 1, record.quantity, nullptr));
                records.writeText(sheet, row, 2, record.date);
                records.writeText(sheet, row, 3, record.time);
                WriteArticle(records, sheet, row, articleColumn, article);
            }
            if (record.split || !record.barcode.empty()) records.filled();
            return true;
        });
        // A sheet that could not be added has its error kept below.
        if (!read && (result.stopped || result.status != WriteStatus::Ok)) return false;
        records.finish(RecordsWidths(seen, dated));
        error = records.error();
    }

    std::size_t quantityWidth = 8;
    std::uint64_t mostLines = 0;
    for (const ArticleTotals::Total& total : seen.totals.totals()) {
        quantityWidth = std::max(quantityWidth, FormatPlainNumber(total.quantity).size());
        mostLines = std::max(mostLines, total.lines);
    }
    Workbook::Series totals(book, kTotalsSheet, {"Barcode", "Quantity", "Lines"},
                            {FittedWidth(seen.widths[0]), FittedWidth(quantityWidth),
                             FittedWidth(std::to_string(mostLines).size())},
                            {true, false, false}, job.rowsPerSheet);
    for (const ArticleTotals::Total& total : seen.totals.totals()) {
        lxw_row_t row = 0;
        lxw_worksheet* sheet = totals.nextRow(row);
        if (sheet == nullptr) break;
        totals.writeText(sheet, row, 0, total.barcode);
        totals.check(worksheet_write_number(sheet, row, 1, total.quantity, nullptr));
        totals.check(worksheet_write_number(sheet, row, 2, static_cast<double>(total.lines), nullptr));
        totals.filled();
    }
    totals.finish();
    if (error == LXW_NO_ERROR) error = totals.error();
    const lxw_error articlesError = WriteArticlesSheet(job, seen, book);
    if (error == LXW_NO_ERROR) error = articlesError;
    if (error != LXW_NO_ERROR) {
        result.status = WriteStatus::Failed;
        result.reason = lxw_strerror(error);
        return false;
    }
    return true;
}

}  // namespace

WorkbookResult WriteWorkbook(const WorkbookJob& job) {
    WorkbookResult result;
    const std::string folder = FolderOf(job.workbookPath, FileNamePart(job.workbookPath));

    WorkFileReader reader(job.workPath);
    if (!reader.isOpen()) {
        result.workFileOpened = false;
        return result;
    }
    // The library creates the workbook only as it closes it, emptying and following whatever
    // stands under its name then: in a folder of its own nobody else can plant one.
    std::error_code error;
    const std::optional<std::string> ownFolder = MakePrivateFolder(folder, kWorkbookFolderPrefix, error);
    if (!ownFolder) {
        result.status = error == std::errc::permission_denied ? WriteStatus::NotAllowed : WriteStatus::Failed;
        result.reason = "no folder could be made for it beside the output file (" + error.message() + ")";
        return result;
    }
    const PrivateFolder removedAtTheEnd(*ownFolder);
    // A short name: the library opens it with the ANSI calls, which take no long paths on Windows.
    const std::string tempPath = *ownFolder + "book.part";
    const std::string scratchFolder = ownFolder->substr(0, ownFolder->size() - 1);
    bool written = false;
    {
        const ClassicNumbers classicNumbers;
        // Built with MinGW, as it is for Windows, the library opens names through the C runtime's
        // ANSI calls, as it does on Linux: on both the name is the bytes.
        Workbook book(tempPath, scratchFolder, StampTime(job.stamp));
        if (!book.opened()) {
            result.status = WriteStatus::Failed;
            result.reason = "the workbook could not be started";
            return result;
        }
        written = WriteSheets(job, reader, book, result);
        const std::vector<std::uint64_t> sheetRows = book.sheetRows();
        errno = 0;
        const lxw_error closed = book.close();
        if (written && closed != LXW_NO_ERROR) {
            const int reason = errno;
            written = false;
            result.status = ClassifyFileError(reason);
            if (result.status == WriteStatus::Ok) result.status = WriteStatus::Failed;
            result.reason = lxw_strerror(closed);
            if (reason != 0)
                result.reason += std::string(" (") + std::generic_category().message(reason) + ")";
        } else if (written && !WorkbookSheetsWhole(tempPath, sheetRows)) {
            written = false;
            result.status = WriteStatus::Failed;
            result.reason = "its sheets were cut short, the disk may be full";
        }
    }
    if (!written) return result;
    TellWrittenElsewhere(tempPath);
    // On the disk before it has its name, and its name on the disk before the work file goes.
    const WriteStatus flushed = FlushFile(tempPath, Links::Refuse);
    if (flushed != WriteStatus::Ok) {
        result.status = flushed;
        result.reason = "it could not be made sure to be on the disk";
    } else if (!RenameNoReplace(tempPath, job.workbookPath, error)) {
        result.status = WriteStatus::Failed;
        result.reason = error.message();
    } else if (!FlushFolder(folder)) {
        result.status = WriteStatus::Failed;
        result.reason = "its name could not be made sure to be on the disk";
    }
    return result;
}

}  // namespace tallivo
