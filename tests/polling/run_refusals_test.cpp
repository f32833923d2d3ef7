#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <string>
#include <vector>

#include "common/delivery_options.h"
#include "polling/core/disk.h"
#include "polling/core/run_journal.h"
#include "run_test_fixture.h"
#include "run_test_helpers.h"
#include "support/ordinary_account.h"

namespace tallivo::testing {
namespace {

TEST_F(RunTest, OutputThatCannotBeCreatedKeepsTheWorkFile) {
    struct Row {
        const char* name;
        const char* policy;
        std::string inTheWay;  // a folder under this name, not empty
        std::string message;   // before "The data is kept ..."
        bool fifo = false;     // a FIFO without a reader under the name instead
    };
    const std::string notAFile =
        "The output file " + (folder / "OUTPUT.TXT").string() +
        " is not a file but a pipe or a device, so nothing was written to it. Choose "
        "another file name with the Wizard and retry ! ";
    const std::string work = (folder / "~~dati.txt").string();
    const std::vector<Row> rows{
        // Opening it for writing fails, not as "busy".
        {"the output file is a folder", "0", "OUTPUT.TXT",
         "Unable to create the output file " + (folder / "OUTPUT.TXT").string() + ". "},
        // Without a journal a later failure could not tell which records were appended.
        {"appending, the journal cannot be written", "2", "~~dati.journal.new",
         "Unable to write the journal " + (folder / "~~dati.journal").string() +
             ", which lets an interrupted conversion be finished without doubling records, so nothing was "
             "converted. "},
#ifndef _WIN32
        // Opening one would wait for a reader for ever, the window frozen.
        {"the output file is a FIFO, overwriting", "0", "OUTPUT.TXT", notAFile, true},
        {"the output file is a FIFO, asking", "1", "OUTPUT.TXT", notAFile, true},
        {"the output file is a FIFO, appending", "2", "OUTPUT.TXT", notAFile, true},
#endif
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MessageBox::clearShown();
        Configure([&](Settings& settings) { settings.ExistingFilePolicy = row.policy; });
        if (row.inTheWay != "OUTPUT.TXT") WriteFile(folder / "OUTPUT.TXT", "old\r\n");
#ifndef _WIN32
        if (row.fifo) {
            ASSERT_EQ(::mkfifo((folder / row.inTheWay).string().c_str(), 0600), 0);
        }
#endif
        if (!row.fifo) std::filesystem::create_directories(folder / row.inTheWay / "inside");
        ScaricoS window(FastOptions());
        EXPECT_EQ(RunToEnd(window, [&] { Deliver(kThreeLines); }), Ending::OutputFailed);
        ExpectOneMessage(row.message + "The data is kept in the work file " + work + kNextStartKeeps,
                         "POLLING");
        EXPECT_EQ(ReadFile(work), kThreeLines);
        if (row.inTheWay != "OUTPUT.TXT") {
            EXPECT_EQ(ReadFile(folder / "OUTPUT.TXT"), "old\r\n");
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            std::filesystem::remove_all(entry.path());
    }
}

TEST_F(RunTest, RecordsThatCannotBeAppendedKeepTheWorkFile) {
    // Appending: the existing output file may be read but not written, so no header is
    // written and every record fails to append.
    const std::filesystem::path output = folder / "OUTPUT.TXT";
    ActAsOrdinaryAccount ordinary(folder.path());
    Configure([](Settings& settings) { settings.ExistingFilePolicy = "2"; });
    WriteFile(output, "old\r\n");
    std::filesystem::permissions(output, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    if (std::FILE* probe = std::fopen(output.string().c_str(), "ab")) {
        std::fclose(probe);
        GTEST_SKIP() << "this account may write read-only files";
    }
    ScaricoS window(FastOptions());
    EXPECT_EQ(RunToEnd(window, [&] { Deliver(kThreeLines); }), Ending::RecordsNotWritten);
    const std::string work = (folder / "~~dati.txt").string();
    ExpectOneMessage("3 of 3 records could not be written to the output file " + output.string() +
                         "; 0 were written. The data is kept in the work file " + work + kNextStartKeeps,
                     "POLLING");
    EXPECT_EQ(ReadFile(work), kThreeLines);
    EXPECT_EQ(ReadFile(output), "old\r\n");
    EXPECT_NE(LabelText(window, "Label6"), "Done...   Quit...");
}

TEST_F(RunTest, ReadOnlyOutputFileIsBusy) {
    const std::filesystem::path output = folder / "OUTPUT.TXT";
    ActAsOrdinaryAccount ordinary(folder.path());
    Configure();
    WriteFile(output, "held\r\n");
    std::filesystem::permissions(output, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    if (std::FILE* probe = std::fopen(output.string().c_str(), "ab")) {
        std::fclose(probe);
        GTEST_SKIP() << "this account may write read-only files, so permission denied cannot happen here";
    }
    ScaricoS window(FastOptions());
#ifdef _WIN32
    // Windows tells a read-only file (access denied) from one another program holds.
    EXPECT_EQ(RunToEnd(window, [&] { Deliver(kThreeLines); }), Ending::OutputFailed);
    ExpectOneMessage(
        "Writing the output file OUTPUT.TXT in the folder " + folder.path().string() + "\\" +
            " is not allowed (the folder's or the file's permissions, a read-only file, or Windows' "
            "Controlled folder access). The data is kept in the work file " +
            (folder / "~~dati.txt").string() + kNextStartKeeps,
        "POLLING");
#else
    EXPECT_EQ(RunToEnd(window, [&] { Deliver(kThreeLines); }), Ending::OutputBusy);
    ExpectOneMessage("File is busy !! please close the other application and retry.", "POLLING");
#endif
    EXPECT_EQ(ReadFile(output), "held\r\n");
    EXPECT_EQ(ReadFile(folder / "~~dati.txt"), kThreeLines);
}

// A left-over that cannot be moved (a folder the program may read but not change) stops the
// run before the marker: otherwise the next delivery would be written over it.
TEST_F(RunTest, LeftoverThatCannotBeSetAsideStopsBeforeTheMarker) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a folder whose entries cannot be renamed";
#else
    ActAsOrdinaryAccount ordinary(folder.path());
    const std::filesystem::path out = folder / "out";
    std::filesystem::create_directory(out);
    Configure([&](Settings& settings) { settings.OutputFolder = out.string(); });
    WriteFile(out / "~dati.txt", "left over\r\n");
    const ReadOnlyFolder readOnly(out);
    if (!readOnly.refusesWrites()) GTEST_SKIP() << "this account may change a read-only folder";
    ScaricoS window(FastOptions());
    EXPECT_EQ(RunToEnd(window), Ending::LeftoverInTheWay);
    ASSERT_EQ(MessageBox::shown().size(), 2u) << "the question, answered No, then why nothing was set aside";
    EXPECT_EQ(MessageBox::shown()[0].buttons, MessageBox::Buttons::YesNo);
    const std::string text = MessageBox::shown()[1].text.toStdString();
    const std::string start = "A file of an earlier run that was not converted could not be set aside (" +
                              (out / "~dati.txt").string() + ": ";
    const std::string end = "). Move it to another folder and retry !";
    EXPECT_EQ(text.rfind(start, 0), 0u) << text;
    EXPECT_TRUE(text.size() > start.size() + end.size() &&
                text.compare(text.size() - end.size(), end.size(), end) == 0)
        << text;
    EXPECT_EQ(MessageBox::shown()[1].title, "TALLIVO");
    EXPECT_FALSE(Exists(out / "~1~"));
    EXPECT_EQ(ReadFile(out / "~dati.txt"), "left over\r\n");
#endif
}

// A folder that refuses writes (its permissions; on Windows also Controlled folder access)
// gets no marker: the run says so at once instead of waiting for a hand-over that cannot come.
TEST_F(RunTest, MarkerThatCannotBeCreatedEndsTheRunAtOnce) {
    ActAsOrdinaryAccount ordinary(folder.path());
    const std::filesystem::path out = folder / "out";
    std::filesystem::create_directory(out);
    Configure([&](Settings& settings) { settings.OutputFolder = out.string(); });
    const ReadOnlyFolder readOnly(out);
    if (!readOnly.refusesWrites()) GTEST_SKIP() << "this account may write in a read-only folder";
    ScaricoS window(FastOptions());
    EXPECT_EQ(RunToEnd(window), Ending::MarkerNotCreated);
    const std::string prefix = out.string() + static_cast<char>(std::filesystem::path::preferred_separator);
    ExpectOneMessage(
        "unable to create the marker file ~1~ in the folder " + prefix +
            " (writing there is not allowed), so the terminal's data cannot be handed over. Make "
            "sure this program may write there, or choose another folder with the Wizard, and "
            "retry !",
        "TALLIVO");
}

// A run that wrote every record but could not remove its work file left a journal saying so:
// the next start removes the work file and never offers its records again, or, when it still
// cannot, says so and stops before taking another delivery.
TEST_F(RunTest, ConvertedWorkFileIsRemovedByTheNextStartAndNeverOffered) {
    ActAsOrdinaryAccount ordinary(folder.path());
    struct Row {
        const char* name;
        bool folderRefuses;
        Ending ending;
    };
    const std::vector<Row> rows{
        {"removable now", false, Ending::Done},
        {"folder still refuses", true, Ending::LeftoverInTheWay},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path dir = folder / row.name;
        std::filesystem::create_directory(dir);
        WriteConfig(dir, TestSettings(dir.string()));
        WriteFile(dir / "OUTPUT.TXT", kThreeRecords);
        WriteFile(dir / "~~dati.txt", kThreeLines);
        RunJournal journal;
        journal.outputPath = (dir / "OUTPUT.TXT").string();
        journal.workFileSize = kThreeLines.size();
        journal.settings = TestSettings(dir.string());
        journal.complete = true;
        ASSERT_TRUE(WriteJournal((dir / "~~dati.journal").string(), journal));
        RunOptions options = FastOptions();
        options.configPlaces = std::vector<std::filesystem::path>{dir / "orvwizard.cfg"};
        MessageBox::reset();
        MessageBox::setAutoAnswer(true, MessageBox::Answer::No);
        std::optional<ReadOnlyFolder> readOnly;
        if (row.folderRefuses) {
            readOnly.emplace(dir);
            if (!readOnly->refusesWrites()) GTEST_SKIP() << "this account may write in a read-only folder";
        }
        ScaricoS window(options);
        EXPECT_EQ(RunToEnd(window, [&] { Deliver(dir, "777;1;A;B;01/01/2001;01:01\r\n"); }), row.ending);
        readOnly.reset();
        if (row.folderRefuses) {
            ASSERT_EQ(MessageBox::shown().size(), 1u);
            EXPECT_EQ(MessageBox::shown()[0].text.toStdString(),
                      "The work file " + (dir / "~~dati.txt").string() +
                          " holds records that an earlier run has already written to " + journal.outputPath +
                          ", but it cannot be removed (writing there is not allowed). Remove it by hand and "
                          "retry ! Do not convert it again: its records would be there twice.");
            EXPECT_EQ(ReadFile(dir / "~~dati.txt"), kThreeLines);
            EXPECT_TRUE(Exists(dir / "~~dati.journal")) << "the next start tries again";
            EXPECT_FALSE(Exists(dir / "~1~"));
            EXPECT_EQ(ReadFile(dir / "OUTPUT.TXT"), kThreeRecords);
        } else {
            EXPECT_TRUE(MessageBox::shown().empty()) << "no question about records already written";
            EXPECT_FALSE(Exists(dir / "~~dati.txt"));
            EXPECT_FALSE(Exists(dir / "~~dati.journal"));
            EXPECT_EQ(ReadFile(dir / "OUTPUT.TXT"), "777|1|01/01/2001|01:01|\r\n<EOT>\r\n");
        }
        EXPECT_TRUE(KeptNames(dir).empty());
    }
}

// A link under a hand-over name (a shared folder: anyone may plant one) stops the run with
// its name and leaves the file it points at alone; the output file may be a link, but
// only the user's or the administrator's own.
TEST_F(RunTest, LinksUnderHandOverNamesAreNeverFollowed) {
    namespace fs = std::filesystem;
    {
        TempFolder probe;
        std::error_code made;
        fs::create_symlink(probe / "target", probe / "link", made);
        if (made) GTEST_SKIP() << "this system does not let us make a symbolic link: " << made.message();
    }
    const std::string precious = "not for the taking\r\n";
    struct Row {
        const char* name;
        const char* linkName;                                     // named in the message; empty: none
        std::function<void(const fs::path& folder)> beforeStart;  // plants what the row is about
        std::function<void(const fs::path& folder)> afterStart;   // the terminal side
        Ending ending;
        bool markerCreated;
        const char* says =
            " is a symbolic link, not a file. To keep the file it points at safe, it is neither "
            "opened nor changed. Remove the link and retry !";
    };
    const auto linkToPrecious = [](const char* name) {
        return [name](const fs::path& folder) { fs::create_symlink(folder / "precious.txt", folder / name); };
    };
    const auto deliver = [&](const fs::path& folder) {
        WriteFile(folder / "~dati.txt", kThreeLines);
        fs::remove(folder / "~1~");
    };
    // As one racing the run would: a link under the name the workbook was once made under (its
    // stamped name and ".part"), planted once the output is made and again whenever it goes.
    class WorkbookNamePlanter : public DiskWatcher {
      public:
        void changed(const DiskChange& change) override {
            const fs::path path(change.path);
            const std::string name = path.filename().string();
            std::string part;
            if (change.step == DiskStep::Create && name.starts_with("OUTPUT_") && name.ends_with(".TXT"))
                part = name.substr(0, name.size() - 4) + ".xlsx.part";
            else if (change.step == DiskStep::Unlink && name.ends_with(".xlsx.part"))
                part = name;
            std::error_code ignored;
            if (!part.empty())
                fs::create_symlink(path.parent_path() / "precious.txt", path.parent_path() / part, ignored);
        }
    } planter;
    const std::vector<Row> rows{
        {"marker", "~1~", linkToPrecious("~1~"), {}, Ending::LinkRefused, false},
        {"data file before start-up",
         "~dati.txt",
         linkToPrecious("~dati.txt"),
         {},
         Ending::LinkRefused,
         false},
        {"work file", "~~dati.txt", linkToPrecious("~~dati.txt"), {}, Ending::LinkRefused, false},
        {"dangling marker",
         "~1~",
         [](const fs::path& folder) { fs::create_symlink(folder / "nowhere.txt", folder / "~1~"); },
         {},
         Ending::LinkRefused,
         false},
        {"data file delivered as a link",
         "~dati.txt",
         {},
         [](const fs::path& folder) {
             fs::create_symlink(folder / "precious.txt", folder / "~dati.txt");
             fs::remove(folder / "~1~");
         },
         Ending::LinkRefused,
         true},
        {"marker replaced by a link while polling",
         "~1~",
         {},
         [](const fs::path& folder) {
             fs::remove(folder / "~1~");
             fs::create_symlink(folder / "precious.txt", folder / "~1~");
         },
         Ending::LinkRefused,
         true},
        {"a folder under the marker name",
         "~1~",
         [](const fs::path& folder) { fs::create_directory(folder / "~1~"); },
         {},
         Ending::LinkRefused,
         false,
         " is not a file. It is neither opened nor changed. Remove it and retry !"},
        {"marker hard-linked to another file",
         "~1~",
         [](const fs::path& folder) { fs::create_hard_link(folder / "precious.txt", folder / "~1~"); },
         {},
         Ending::LinkRefused,
         false,
         " is a second name of another file (a hard link). To keep that file safe, it is neither opened nor "
         "changed. Remove it and retry !"},
        {"delivery history, with records delivered before skipped",
         "~~deliveries.history",
         [&](const fs::path& folder) {
             DeliveryOptions skip;
             skip.newFileEachDelivery = true;  // so that skipping keeps what came before
             skip.skipRepeated = true;
             ASSERT_EQ(WriteDeliveryOptions(folder / kDeliveryOptionsFileName, skip), WriteOutcome::Written);
             linkToPrecious("~~deliveries.history")(folder);
         },
         {},
         Ending::LinkRefused,
         false},
        {"the user's own link as output file", "",
         [](const fs::path& folder) { fs::create_symlink(folder / "chosen.txt", folder / "OUTPUT.TXT"); },
         deliver, Ending::Done, true},
        {"a link planted where the workbook is written", "",
         [&](const fs::path& folder) {
             WriteDeliveryOptions(folder / kDeliveryOptionsFileName, {false, true, true});
             WatchDisk(&planter);
         },
         deliver, Ending::Done, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder rowFolder;
        WriteConfig(rowFolder.path(), TestSettings(rowFolder.path().string()));
        WriteFile(rowFolder / "precious.txt", precious);
        if (row.beforeStart) row.beforeStart(rowFolder.path());
        MessageBox::clearShown();
        RunOptions options = FastOptions();
        options.configPlaces = std::vector<fs::path>{rowFolder / "orvwizard.cfg"};
        ScaricoS window(options);
        bool markerCreated = false;
        const auto ending = RunToEnd(window, [&] {
            markerCreated = fs::is_regular_file(fs::symlink_status(rowFolder / "~1~"));
            if (row.afterStart) row.afterStart(rowFolder.path());
        });
        WatchDisk(nullptr);
        EXPECT_EQ(ending, row.ending);
        EXPECT_EQ(markerCreated, row.markerCreated);
        EXPECT_EQ(ReadFile(rowFolder / "precious.txt"), precious);
        EXPECT_FALSE(fs::exists(fs::symlink_status(rowFolder / "nowhere.txt")));
        if (*row.linkName != '\0') {
            ExpectOneMessage((rowFolder / row.linkName).string() + row.says, "TALLIVO");
            EXPECT_TRUE(fs::exists(fs::symlink_status(rowFolder / row.linkName)))
                << "the link itself stays too";
        } else {
            EXPECT_TRUE(MessageBox::shown().empty());
        }
        if (fs::is_symlink(rowFolder / "OUTPUT.TXT")) {
            EXPECT_EQ(ReadFile(rowFolder / "chosen.txt"), kThreeRecords + "<EOT>\r\n");
        }
    }
}

#ifndef _WIN32
// Followed only when it belongs to the user or to root, as Linux does in shared folders.
TEST_F(RunTest, AnotherUsersLinkAsOutputFileIsRefusedBeforeAnythingIsWritten) {
    namespace fs = std::filesystem;
    Configure();
    WriteFile(folder / "precious.txt", "theirs\r\n");
    fs::create_symlink(folder / "precious.txt", folder / "OUTPUT.TXT");
    constexpr uid_t kNobody = 65534;
    if (geteuid() == kNobody || lchown((folder / "OUTPUT.TXT").c_str(), kNobody, kNobody) != 0)
        GTEST_SKIP() << "this account cannot give a link to another user";
    ScaricoS window(FastOptions());
    EXPECT_EQ(RunToEnd(window), Ending::LinkRefused);
    ExpectOneMessage(
        "The output file " + (folder / "OUTPUT.TXT").string() +
            " is a symbolic link that belongs to another user. Such a link is followed only when "
            "it belongs to you or to the administrator, so nothing was written. Remove the link "
            "or choose another file name with the Wizard and retry !",
        "TALLIVO");
    EXPECT_EQ(ReadFile(folder / "precious.txt"), "theirs\r\n");
    EXPECT_FALSE(Exists(folder / "~1~"));
}
#endif

}  // namespace
}  // namespace tallivo::testing
