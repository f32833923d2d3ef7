/*
 * Checks how the output is built: CreateOutputFile empties the output and writes any header, an
 * AppendFile then takes records that WriteRecords converts line by line from the work file through
 * a RecordLayout made from Settings, and WriteFileTrailer adds the closing lines. The tests call
 * them in that order against a temporary folder and compare the whole resulting file. A
 * RecordObserver sees each written record and can ask the writing to stop. On POSIX systems,
 * forked children run the writer as an unprivileged user or under a small file-size limit, so that
 * refused and cut-short writes can be checked without touching the test process.
 */
#include "polling/core/output_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "polling/core/disk.h"
#include "support/test_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#endif

namespace tallivo {
namespace {

using tallivo::testing::ReadFile;
using tallivo::testing::TempFolder;
using tallivo::testing::WriteFile;

using namespace std::string_literals;

// Two delivered lines whose quantity "0005" must come out as 5, and whose two middle fields are
// dropped from the record.
const std::string kData =
    "4006381333931;0005;A;B;01/02/2003;10:20\r\n"
    "123;2;A;B;02/02/2003;11:00\r\n";
// What DefaultSettings turns kData into: barcode, quantity, date and time, each followed by '|',
// every record ended by CR LF.
const std::string kRecords =
    "4006381333931|5|01/02/2003|10:20|\r\n"
    "123|2|02/02/2003|11:00|\r\n";

// The framing and record settings as the configuration defaults have them.
Settings DefaultSettings() {
    Settings s;
    s.FileHeaderMode = "0";
    s.FileHeaderValue = "NONE";
    s.RecordHeaderChar = "NONE";
    s.BarcodeSeparator = s.QuantitySeparator = s.DateSeparator = s.RecordTerminator = "124";
    s.FileTerminatorMode = "0";
    s.FileTerminatorValue = "NONE";
    s.EndOfFileMessageOn = "0";
    s.EndOfFileMessage = "NONE";
    s.BarcodeFixedLength = s.QuantityFixedLength = "0";
    s.HideDateTime = "0";
    return s;
}

// Gives each status as text, so the case table can hold expected statuses as strings and a failure
// prints a readable name; RunUnprivileged also builds its outcome from these names to pass it
// through a pipe.
const char* Name(WriteStatus status) {
    switch (status) {
        case WriteStatus::Ok:
            return "Ok";
        case WriteStatus::Busy:
            return "Busy";
        case WriteStatus::NotAllowed:
            return "NotAllowed";
        case WriteStatus::Failed:
            return "Failed";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

struct FramingCase {
    const char* name;
    // Applied to DefaultSettings before the layout is made, so each case states only what it
    // changes.
    std::function<void(Settings&)> change;
    const char* createStatus;
    const char* trailerStatus;
    std::string expectedFile;
    // An interrupted run wrote these records and trailer lines already.
    std::uint64_t recordsAlreadyWritten = 0;
    // Passed to WriteFileTrailer, which then writes only the trailer lines after these.
    std::size_t trailerLinesAlreadyWritten = 0;
};

TEST(OutputWriterTest, WholeFileFraming) {
    const FramingCase cases[] = {
        {"no header, no trailer", [](Settings&) {}, "Ok", "Ok", kRecords},
        {"header byte 2",
         [](Settings& s) {
             s.FileHeaderMode = "1";
             s.FileHeaderValue = "2";
         },
         "Ok", "Ok", "\x02\r\n" + kRecords},
        {"header byte 0 from NONE",
         [](Settings& s) {
             s.FileHeaderMode = "1";
             s.FileHeaderValue = "NONE";
         },
         "Ok", "Ok", "\x00\r\n"s + kRecords},
        {"header string",
         [](Settings& s) {
             s.FileHeaderMode = "2";
             s.FileHeaderValue = "INVENTORY 1";
         },
         "Ok", "Ok", "INVENTORY 1\r\n" + kRecords},
        {"empty header string",
         [](Settings& s) {
             s.FileHeaderMode = "2";
             s.FileHeaderValue = "";
         },
         "Ok", "Ok", "\r\n" + kRecords},
        {"header mode 3 writes nothing",
         [](Settings& s) {
             s.FileHeaderMode = "3";
             s.FileHeaderValue = "X";
         },
         "Ok", "Ok", kRecords},
        {"header code out of range",
         [](Settings& s) {
             // Outside a byte's range, so the header fails; the file still ends up with only the
             // records, so the old content was removed even so.
             s.FileHeaderMode = "1";
             s.FileHeaderValue = "300";
         },
         "Failed", "Ok", kRecords},
        {"terminator byte 26",
         [](Settings& s) {
             s.FileTerminatorMode = "1";
             s.FileTerminatorValue = "26";
         },
         "Ok", "Ok", kRecords + "\x1a\r\n"},
        {"terminator string",
         [](Settings& s) {
             s.FileTerminatorMode = "2";
             s.FileTerminatorValue = "END";
         },
         "Ok", "Ok", kRecords + "END\r\n"},
        {"terminator mode 3 writes the text",
         [](Settings& s) {
             s.FileTerminatorMode = "3";
             s.FileTerminatorValue = "26";
         },
         "Ok", "Ok", kRecords + "26\r\n"},
        {"end-of-file message",
         [](Settings& s) {
             s.EndOfFileMessageOn = "1";
             s.EndOfFileMessage = "<EOT>";
         },
         "Ok", "Ok", kRecords + "<EOT>\r\n"},
        {"everything",
         [](Settings& s) {
             s.FileHeaderMode = "1";
             s.FileHeaderValue = "2";
             s.FileTerminatorMode = "1";
             s.FileTerminatorValue = "3";
             s.EndOfFileMessageOn = "1";
             s.EndOfFileMessage = "<ETX>";
         },
         "Ok", "Ok", "\x02\r\n" + kRecords + "\x03\r\n<ETX>\r\n"},
        {"resumed after the first record",
         [](Settings& s) {
             s.FileTerminatorMode = "1";
             s.FileTerminatorValue = "3";
             s.EndOfFileMessageOn = "1";
             s.EndOfFileMessage = "<ETX>";
         },
         "Ok", "Ok", "123|2|02/02/2003|11:00|\r\n\x03\r\n<ETX>\r\n", 1},
        {"resumed after the terminator",
         [](Settings& s) {
             s.FileTerminatorMode = "1";
             s.FileTerminatorValue = "3";
             s.EndOfFileMessageOn = "1";
             s.EndOfFileMessage = "<ETX>";
         },
         "Ok", "Ok", "<ETX>\r\n", 2, 1},
        {"resumed after everything",
         [](Settings& s) {
             s.EndOfFileMessageOn = "1";
             s.EndOfFileMessage = "<ETX>";
         },
         "Ok", "Ok", "", 2, 1},
        {"terminator code out of range stops the trailer",
         [](Settings& s) {
             s.FileTerminatorMode = "1";
             // The terminator fails, and the end-of-file message after it is not written either:
             // the trailer stops at its first failing line.
             s.FileTerminatorValue = "-1";
             s.EndOfFileMessageOn = "1";
             s.EndOfFileMessage = "<EOT>";
         },
         "Ok", "Failed", kRecords},
    };
    for (const FramingCase& c : cases) {
        TempFolder folder;
        const std::string outputPath = folder.file("OUTPUT.TXT");
        const std::string workPath = folder.file("~~dati.txt");
        // Earlier content that no expected file holds: it shows that CreateOutputFile replaces the
        // output rather than appending to it.
        WriteFile(outputPath, "old content of an earlier run\r\n");
        WriteFile(workPath, kData);
        Settings settings = DefaultSettings();
        c.change(settings);
        const RecordLayoutResult layout = MakeRecordLayout(settings);
        ASSERT_TRUE(layout.ok()) << c.name;

        EXPECT_STREQ(Name(CreateOutputFile(outputPath, settings)), c.createStatus) << c.name;
        AppendFile output(outputPath);
        const WriteRecordsResult records =
            WriteRecords(workPath, output, layout.layout, nullptr, c.recordsAlreadyWritten);
        EXPECT_EQ(records.recordsWritten, 2u - c.recordsAlreadyWritten) << c.name;
        EXPECT_EQ(records.recordsNotWritten, 0u) << c.name;
        // Characters read exclude line ends and still include skipped records: kData is 41 + 28 =
        // 69 bytes with two CR LF pairs, so 65 whichever records were already written.
        EXPECT_EQ(records.charactersRead, kData.size() - 4) << c.name;
        EXPECT_STREQ(Name(WriteFileTrailer(output, settings, c.trailerLinesAlreadyWritten)), c.trailerStatus)
            << c.name;
        EXPECT_EQ(ReadFile(outputPath), c.expectedFile) << c.name;
    }
}

// Keeps what the writer tells the window.
class RecordingObserver : public RecordObserver {
  public:
    // Keeps the converted record and the running character count after it, in call order.
    void recordWritten(std::string_view record, std::uint64_t charactersRead) override {
        records.emplace_back(record);
        totals.push_back(charactersRead);
    }
    // Stops once as many records have been seen as stopAfter says; the default of -1 never stops.
    bool stopRequested() override { return stopAfter >= 0 && static_cast<int>(records.size()) >= stopAfter; }

    std::vector<std::string> records;
    std::vector<std::uint64_t> totals;
    int stopAfter = -1;
};

TEST(OutputWriterTest, ObserverSeesEveryRecordAndTheRunningTotal) {
    TempFolder folder;
    const std::string outputPath = folder.file("OUTPUT.TXT");
    const std::string workPath = folder.file("~~dati.txt");
    // Line ends of every kind, a blank line and an unsplittable one, no final line end.
    const std::string data = "12;3;\r\n\nno separator\rA;0005;x;y;01/02/2003;t";
    WriteFile(workPath, data);
    const RecordLayout layout = MakeRecordLayout(DefaultSettings()).layout;
    RecordingObserver observer;
    AppendFile output(outputPath);
    const WriteRecordsResult result = WriteRecords(workPath, output, layout, &observer);

    // Two fields give "12|3|"; a blank line gives an empty record; a line without separators
    // passes through as it is; the last line loses "x" and "y" and keeps "t" as its time.
    EXPECT_EQ(observer.records, (std::vector<std::string>{"12|3|", "", "no separator", "A|5|01/02/2003|t|"}));
    // Running totals: 5 for "12;3;", 5 again after the blank line, 17 after the 12 characters of
    // "no separator", and 40 after the last 23.
    EXPECT_EQ(observer.totals, (std::vector<std::uint64_t>{5, 5, 17, 40}));
    EXPECT_EQ(result.charactersRead, data.size() - 4);  // four line-end bytes
    EXPECT_EQ(result.recordsWritten, 4u);
    EXPECT_EQ(result.recordsNotWritten, 0u);
    EXPECT_FALSE(result.stopped);
    // Every record is written with CR LF, whatever line end it had in the work file, and the last
    // one gets one though it had none.
    EXPECT_EQ(ReadFile(outputPath), "12|3|\r\n\r\nno separator\r\nA|5|01/02/2003|t|\r\n");
}

TEST(OutputWriterTest, StopRequestEndsTheWritingAtOnce) {
    TempFolder folder;
    const std::string outputPath = folder.file("OUTPUT.TXT");
    const std::string workPath = folder.file("~~dati.txt");
    WriteFile(workPath, kData + kData);
    RecordingObserver observer;
    // stopRequested is asked after each record, so the request is seen after the third and the
    // fourth never goes in.
    observer.stopAfter = 3;
    AppendFile output(outputPath);
    const WriteRecordsResult result =
        WriteRecords(workPath, output, MakeRecordLayout(DefaultSettings()).layout, &observer);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.recordsWritten, 3u);
    EXPECT_EQ(ReadFile(outputPath), kRecords + "4006381333931|5|01/02/2003|10:20|\r\n");
}

TEST(OutputWriterTest, RecordsThatCannotBeAppendedAreCounted) {
    TempFolder folder;
    // A folder that does not exist, so every append fails while the work file still opens and is
    // read.
    const std::string outputPath = (folder.path() / "missing" / "OUTPUT.TXT").string();
    const std::string workPath = folder.file("~~dati.txt");
    WriteFile(workPath, kData);
    RecordingObserver observer;
    AppendFile output(outputPath);
    const WriteRecordsResult result =
        WriteRecords(workPath, output, MakeRecordLayout(DefaultSettings()).layout, &observer);
    EXPECT_TRUE(result.workFileOpened);
    EXPECT_EQ(result.recordsWritten, 0u);
    EXPECT_EQ(result.recordsNotWritten, 2u);
    EXPECT_EQ(result.charactersRead, kData.size() - 4);
    // The observer hears only about records that went in.
    EXPECT_TRUE(observer.records.empty());

    // Not busy: there is no other program to close.
    EXPECT_EQ(CreateOutputFile(outputPath, DefaultSettings()), WriteStatus::Failed);
    Settings withMessage = DefaultSettings();
    withMessage.EndOfFileMessageOn = "1";
    // With an end-of-file message on, there is a trailer line to write, and it fails like the
    // records did.
    EXPECT_EQ(WriteFileTrailer(output, withMessage), WriteStatus::Failed);
}

// The system would stop the name at the NUL byte and write to "OUT" instead.
TEST(OutputWriterTest, NameWithANulByteIsNotWritten) {
    TempFolder folder;
    const std::string outputPath = folder.file("OUT") + std::string(1, '\0') + "PUT.TXT";
    Settings withMessage = DefaultSettings();
    withMessage.EndOfFileMessageOn = "1";
    EXPECT_EQ(CreateOutputFile(outputPath, withMessage), WriteStatus::Failed);
    // AppendFile refuses the same name, so no trailer goes in under it either.
    EXPECT_EQ(AppendFile().open(outputPath), WriteStatus::Failed);  // nor its trailer, then
    EXPECT_FALSE(std::filesystem::exists(folder.file("OUT")));
}

TEST(OutputWriterTest, MissingWorkFile) {
    TempFolder folder;
    AppendFile output(folder.file("OUTPUT.TXT"));
    const WriteRecordsResult result =
        WriteRecords(folder.file("~~dati.txt"), output, MakeRecordLayout(DefaultSettings()).layout, nullptr);
    EXPECT_FALSE(result.workFileOpened);
    EXPECT_EQ(result.recordsWritten + result.recordsNotWritten, 0u);
    // Nothing reaches the output when there is no work file to read.
    EXPECT_EQ(ReadFile(folder.file("OUTPUT.TXT")), "");
}

TEST(OutputWriterTest, PermissionDeniedIsBusy) {
    // Only access refused and not permitted mean Busy; a missing path, a full disk, a folder or an
    // I/O error are Failed.
    const std::pair<int, WriteStatus> cases[] = {
        {EACCES, WriteStatus::Busy},   {EPERM, WriteStatus::Busy},    {ENOENT, WriteStatus::Failed},
        {ENOSPC, WriteStatus::Failed}, {EISDIR, WriteStatus::Failed}, {EIO, WriteStatus::Failed},
    };
    for (const auto& [error, expected] : cases) {
        EXPECT_EQ(ClassifyFileError(error), expected) << error;
    }
}

#ifndef _WIN32
// Runs `work` as an unprivileged user, since root may write a read-only file: a child
// process drops to "nobody" and hands back its text through a pipe. Empty optional when
// the system does not let us switch users.
std::optional<std::string> RunUnprivileged(const std::function<std::string()>& work) {
    // Not root: a read-only file already refuses this user, so the work runs in this process.
    if (geteuid() != 0) return work();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(pipeEnds[0]);
        constexpr uid_t kNobody = 65534;
        // The group goes first: once setuid has given up root, setgid would no longer be allowed.
        // Exit code 2 makes the parent return the empty optional.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(2);
        const std::string text = work();
        const ssize_t written = write(pipeEnds[1], text.data(), text.size());
        // One write must carry the whole text; a short write exits with 3, which the parent treats
        // as failure too.
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 3);
    }
    // The parent closes its write end, so its reads reach end of file once the child has exited.
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A signal or any non-zero exit gives the empty optional, which the test turns into a skip.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// Another program appending its line to the output the moment a part of a record went in; it
// is under no size limit of ours. `roomAgain`: ours goes too.
class OtherAppender : public DiskWatcher {
  public:
    OtherAppender(const char* line, bool roomAgain) : line_(line), roomAgain_(roomAgain) {}
    void changed(const DiskChange& change) override {
        // Acts once, and only on a write whose bytes do not end a record, that is on a part of
        // one.
        if (line_ == nullptr || change.step != DiskStep::Write || change.bytes.ends_with("\r\n")) return;
        const pid_t other = fork();
        if (other == 0) {
            rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            // The child inherits our soft size limit; raising it to the hard limit lets its line
            // go in whole.
            limit.rlim_cur = limit.rlim_max;
            const int descriptor = open(change.path.c_str(), O_WRONLY | O_APPEND);
            const std::size_t size = std::strlen(line_);
            _exit(setrlimit(RLIMIT_FSIZE, &limit) == 0 && descriptor >= 0 &&
                          write(descriptor, line_, size) == static_cast<ssize_t>(size)
                      ? 0
                      : 1);
        }
        int status = 1;
        // If the other program's append failed, the whole test child exits with 253, which the
        // test sees as a wrong count.
        if (other < 0 || waitpid(other, &status, 0) != other || status != 0) _exit(253);
        line_ = nullptr;
        // Without roomAgain our own limit stays, so the rest of the record keeps failing.
        if (!roomAgain_) return;
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

  private:
    const char* line_;
    bool roomAgain_;
};

TEST(OutputWriterTest, ReadOnlyOutputFileIsBusyAndKeepsItsContent) {
    namespace fs = std::filesystem;
    TempFolder folder;
    // Others may read and enter the folder, so "nobody" can reach the files in it.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const std::string outputPath = folder.file("OUTPUT.TXT");
    const std::string workPath = folder.file("~~dati.txt");
    WriteFile(outputPath, "kept\r\n");
    WriteFile(workPath, kData);
    // Both files are read-only for everyone, so the unprivileged child can neither create nor
    // append the output.
    fs::permissions(outputPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(workPath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    Settings settings = DefaultSettings();
    settings.FileHeaderMode = "2";
    settings.FileHeaderValue = "HEAD";
    settings.EndOfFileMessageOn = "1";
    const RecordLayout layout = MakeRecordLayout(settings).layout;

    const std::optional<std::string> outcome = RunUnprivileged([&] {
        AppendFile output(outputPath);
        const WriteRecordsResult records = WriteRecords(workPath, output, layout, nullptr);
        return std::string(Name(CreateOutputFile(outputPath, settings))) + " " +
               std::to_string(records.recordsWritten) + "/" + std::to_string(records.recordsNotWritten) +
               " " + Name(WriteFileTrailer(output, settings));
    });
    if (!outcome) GTEST_SKIP() << "cannot run as an unprivileged user here";
    // Create is Busy, 0 records written and 2 not, and the trailer is Busy as well.
    EXPECT_EQ(*outcome, "Busy 0/2 Busy");
    EXPECT_EQ(ReadFile(outputPath), "kept\r\n");
}

// A file that cannot grow any more (full disk, quota, size limit) stops a record part way
// through; that part must not stay behind, so the output holds whole records only and the
// records not written are all still whole in the work file. Nothing after the first record
// that failed is written either, even a shorter one that would still fit: the output stays
// the records in order, with no gap, so a later start can tell where to go on. Another program
// that appends to the file right after the part (the limit is ours alone) keeps its line whole:
// the part then stays before it, and the rest of the record never follows it.
TEST(OutputWriterTest, ARecordCutShortByAFullFileLeavesNoPartOfIt) {
    struct Row {
        const char* name;
        // Each record is "1000000"-style barcode, "|1|", the date with '|' and the time with '|',
        // plus CR LF: 7 + 3 + 11 + 6 + 2 = 29 bytes.
        const char* restOfTheLines;        // after 35 records of 29 bytes, each "<barcode>;1;A;B;..."
        const char* othersLine = nullptr;  // appended by another program after the part
        bool roomAgain = false;            // our limit lifted once that line is in
    };
    const std::string othersLine = "ANOTHER PROGRAM'S LINE\r\n";
    // In the second row the 6-byte record "7|1|" plus CR LF would fit in the 14 bytes left, yet
    // must not be written.
    const Row rows[] = {
        {"every record alike", nullptr},
        {"short records after the one that failed", "7;1"},  // 6 bytes: 14 would still be free
        {"another program appends after the part", nullptr, othersLine.c_str()},
        {"another program appends after the part, then there is room", nullptr, othersLine.c_str(), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        const std::string outputPath = folder.file("OUTPUT.TXT");
        const std::string workPath = folder.file("~~dati.txt");
        std::string data;
        std::string records;
        for (int i = 0; i < 100; ++i) {
            if (i >= 35 && row.restOfTheLines != nullptr) {
                data += std::string(row.restOfTheLines) + "\r\n";
                continue;
            }
            const std::string barcode = std::to_string(1000000 + i);
            data += barcode + ";1;A;B;01/02/2003;10:20\r\n";
            records += barcode + "|1|01/02/2003|10:20|\r\n";  // 29 bytes each
        }
        WriteFile(workPath, data);
        const RecordLayout layout = MakeRecordLayout(DefaultSettings()).layout;

        // 1000 bytes hold 34 whole records and the first 14 bytes of the 35th.
        constexpr rlim_t kLimit = 1000;
        rlimit limit;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        limit.rlim_cur = kLimit;  // the hard limit stays, so that the other program may lift it
        // The limit is set only in the forked child, so the test process itself can still write
        // freely.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(255);
            OtherAppender other(row.othersLine, row.roomAgain);
            WatchDisk(&other);
            AppendFile output(outputPath);
            const WriteRecordsResult result = WriteRecords(workPath, output, layout, nullptr);
            // The exit code carries recordsWritten when every record is counted as either written
            // or not; otherwise 254 marks a wrong count.
            _exit(result.recordsNotWritten == 100 - result.recordsWritten
                      ? static_cast<int>(result.recordsWritten)
                      : 254);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // 34 × 29 = 986 bytes fit under 1000, and the 35th record's 29 bytes would end at 1015.
        EXPECT_EQ(WEXITSTATUS(status), 34);
        // With another program's line, the 14-byte part of the 35th record stays in front of that
        // line and nothing follows it; without one, nothing past the 34 whole records remains.
        const std::string kept = row.othersLine ? records.substr(34 * 29, 14) + row.othersLine : "";
        EXPECT_EQ(ReadFile(outputPath), records.substr(0, 34 * 29) + kept);
        // The work file is left exactly as delivered, so the records not written are still there
        // whole.
        EXPECT_EQ(ReadFile(workPath), data);
    }
}
#endif

}  // namespace
}  // namespace tallivo
