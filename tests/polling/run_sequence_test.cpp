/*
 * Runs ScaricoS end to end through RunToEnd and checks what each ending leaves on disk and on
 * screen. The cases are a normal conversion (also of a read-only delivered file), a missing or
 * empty delivery, the overwrite question, a missing output folder, and settings refused before any
 * file is touched. Each test writes a configuration, builds a window from FastOptions, and passes
 * RunToEnd a callback that acts during the wait. The callbacks deliver by writing ~dati.txt and
 * removing the ~1~ marker. A disk watcher counts creates of the output file to show that their
 * number does not grow with the delivery's size.
 */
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
#include "run_test_fixture.h"
#include "run_test_helpers.h"
#include "support/ordinary_account.h"

namespace tallivo::testing {
namespace {

// Also a delivery copied from read-only media, which keeps the attribute (on Windows the
// takeover must clear it to flush and, at the end, remove the file).
TEST_F(RunTest, ConvertsTheDeliveredFileAndDeletesTheWorkFile) {
    // The two cases use separate subfolders of the fixture's folder, so their files never meet.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "delivered read-only" : "delivered");
        const std::filesystem::path dir = folder / (readOnly ? "read-only" : "plain");
        std::filesystem::create_directory(dir);
        WriteConfig(dir, TestSettings(dir.string()));
        RunOptions options = FastOptions();
        options.configPlaces = std::vector<std::filesystem::path>{dir / "orvwizard.cfg"};
        std::optional<ActAsOrdinaryAccount> ordinary;
        // Only the read-only case runs under ActAsOrdinaryAccount for the folder. The optional
        // keeps it alive until the end of the loop pass.
        if (readOnly) ordinary.emplace(dir);
        ScaricoS window(options);
        EXPECT_EQ(RunToEnd(window,
                           [&] {
                               WriteFile(dir / "~dati.txt", kThreeLines);
                               // The file is made owner-read-only before the marker is removed, so
                               // the run finds it already read-only when it takes it over.
                               if (readOnly)
                                   std::filesystem::permissions(dir / "~dati.txt",
                                                                std::filesystem::perms::owner_read);
                               std::filesystem::remove(dir / "~1~");
                           }),
                  Ending::Done);
        EXPECT_EQ(ReadFile(dir / "OUTPUT.TXT"), kThreeRecords + "<EOT>\r\n");
        // After a Done run, both the delivered file and the work file it passes through are gone.
        EXPECT_FALSE(Exists(dir / "~~dati.txt"));
        EXPECT_FALSE(Exists(dir / "~dati.txt"));
        EXPECT_TRUE(MessageBox::shown().empty());
        // Final state: byte count, last record, full bar.
        EXPECT_EQ(LabelText(window, "Label4"), QString::number(kThreeLines.size()));
        EXPECT_EQ(LabelText(window, "Label5"), "no separators here");
        EXPECT_EQ(LabelText(window, "Label6"), "Done...   Quit...");
    }
}

// An on-access scanner scans a file whole at every open and close: the output file is
// opened the same few times for a small delivery and a large one, never once per record.
TEST_F(RunTest, OutputFileIsOpenedTheSameFewTimesWhateverTheDeliverysSize) {
    // Counts only Create steps on files whose name starts with "OUTPUT", the events this test
    // treats as opens of the output.
    struct OpensOfTheOutput : DiskWatcher {
        void changed(const DiskChange& change) override {
            const std::string name = std::filesystem::path(change.path).filename().string();
            if (change.step == DiskStep::Create && name.starts_with("OUTPUT")) ++opens;
        }
        int opens = 0;
    };
    struct Row {
        const char* name;
        const char* existingFilePolicy;
        bool newFileEachDelivery;
    };
    const std::vector<Row> rows{
        {"overwrite", "0", false},
        {"append to an existing file", "2", false},
        {"a new file each delivery", "0", true},
    };
    for (const Row& row : rows) {
        std::vector<int> opens;
        // Ten times as many records must give the same count, which shows the opens do not scale
        // with the record count.
        for (const int records : {1000, 10000}) {
            SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(records) + " records");
            const std::filesystem::path dir = folder / (std::string(row.name) + std::to_string(records));
            std::filesystem::create_directory(dir);
            Settings settings = TestSettings(dir.string());
            settings.ExistingFilePolicy = row.existingFilePolicy;
            WriteConfig(dir, settings);
            ASSERT_EQ(
                WriteDeliveryOptions(dir / kDeliveryOptionsFileName, {false, row.newFileEachDelivery, false}),
                WriteOutcome::Written);
            // Under the append policy an output already exists, so the run must open it and append
            // rather than create it anew.
            if (row.existingFilePolicy == std::string("2")) WriteFile(dir / "OUTPUT.TXT", "old\r\n");
            std::string data;
            for (int i = 0; i < records; ++i)
                data += std::to_string(1000000 + i) + ";1;A;B;01/02/2003;10:20\r\n";
            RunOptions options = FastOptions();
            options.configPlaces = std::vector<std::filesystem::path>{dir / "orvwizard.cfg"};
            OpensOfTheOutput watcher;
            ScaricoS window(options);
            const std::optional<Ending> ending = RunToEnd(window, [&] {
                // Attached inside the callback, so disk changes made before the wait are not
                // counted.
                WatchDisk(&watcher);
                Deliver(dir, data);
            });
            // Detached after the run, before the watcher goes out of scope at the end of the pass.
            WatchDisk(nullptr);
            EXPECT_EQ(ending, Ending::Done);
            opens.push_back(watcher.opens);
        }
        EXPECT_EQ(opens[0], opens[1]) << row.name;
        // The same bound holds for all three rows, including a new file for each delivery.
        EXPECT_LE(opens[1], 2) << row.name << ": the header's create and one open for the records";
    }
}

TEST_F(RunTest, MissingDataFileIsReported) {
    Configure();
    ScaricoS window(FastOptions());
    // Removing the marker without writing ~dati.txt gives a delivery with no data file. The run
    // must report it and create no output.
    EXPECT_EQ(RunToEnd(window, [&] { std::filesystem::remove(folder / "~1~"); }), Ending::NoDataFile);
    ExpectOneMessage("unable to find the input file ~DATI.TXT", "TALLIVO");
    EXPECT_FALSE(Exists(folder / "OUTPUT.TXT"));
}

TEST_F(RunTest, EmptyDataFileEndsWithoutTouchingTheOutput) {
    Configure();
    WriteFile(folder / "OUTPUT.TXT", "kept\r\n");
    ScaricoS window(FastOptions());
    // An empty delivery ends as NoData and leaves the existing output byte for byte, yet still
    // clears both the delivered file and the work file.
    EXPECT_EQ(RunToEnd(window, [&] { Deliver(""); }), Ending::NoData);
    EXPECT_EQ(ReadFile(folder / "OUTPUT.TXT"), "kept\r\n");
    EXPECT_FALSE(Exists(folder / "~dati.txt"));
    EXPECT_FALSE(Exists(folder / "~~dati.txt"));
    EXPECT_EQ(LabelText(window, "Label4"), "0");
    EXPECT_EQ(LabelText(window, "Label6"), "No Data present exiting...");
}

// "File exists! Overwrite ?" before the wait, and again for a file that appeared during it:
// whether the output exists is decided as the delivery is taken over.
TEST_F(RunTest, OverwriteQuestion) {
    // What the callback does to the output after the first check and before the takeover.
    enum class DuringTheWait { Nothing, OutputMovedAway, OutputAppears };
    struct Row {
        const char* name;
        const char* policy;
        bool outputBefore;  // "old\r\n"
        DuringTheWait during;
        MessageBox::Answer answer;
        Ending ending;
        // Whether ~1~ existed at any point, seen either in the callback or after the run.
        bool markerCreated;
        std::string output;
    };
    const std::string converted = kThreeRecords + "<EOT>\r\n";
    // In the first row the answer No ends the run before the wait, so no marker is ever created.
    // In the third row the file appears only during the wait, so the marker already exists when
    // the question comes.
    const std::vector<Row> rows{
        {"No", "1", true, DuringTheWait::Nothing, MessageBox::Answer::No, Ending::OverwriteRefused, false,
         "old\r\n"},
        {"Yes", "1", true, DuringTheWait::Nothing, MessageBox::Answer::Yes, Ending::Done, true,
         "HEAD\r\n" + converted},
        {"a file appears during the wait, No", "1", false, DuringTheWait::OutputAppears,
         MessageBox::Answer::No, Ending::OverwriteRefused, true, "new\r\n"},
        {"appending, the file moved away during the wait: a new one with its header", "2", true,
         DuringTheWait::OutputMovedAway, MessageBox::Answer::No, Ending::Done, true, "HEAD\r\n" + converted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder rowFolder;
        Settings settings = TestSettings(rowFolder.path().string());
        settings.ExistingFilePolicy = row.policy;
        settings.FileHeaderMode = "2";
        settings.FileHeaderValue = "HEAD";
        WriteConfig(rowFolder.path(), settings);
        const std::filesystem::path output = rowFolder / "OUTPUT.TXT";
        if (row.outputBefore) WriteFile(output, "old\r\n");
        MessageBox::reset();
        MessageBox::setAutoAnswer(true, MessageBox::Answer::Ok);
        MessageBox::setNextAnswer(row.answer);

        RunOptions options = FastOptions();
        options.configPlaces = std::vector<std::filesystem::path>{rowFolder / "orvwizard.cfg"};
        ScaricoS window(options);
        bool markerSeen = false;
        const auto ending = RunToEnd(window, [&] {
            // Read at the start of the wait, since the run may remove the marker before RunToEnd
            // returns.
            markerSeen = Exists(rowFolder / "~1~");
            if (row.during == DuringTheWait::OutputMovedAway) std::filesystem::remove(output);
            if (row.during == DuringTheWait::OutputAppears) WriteFile(output, "new\r\n");
            WriteFile(rowFolder / "~dati.txt", kThreeLines);
            std::filesystem::remove(rowFolder / "~1~");
        });
        EXPECT_EQ(ending, row.ending);
        // Checked both inside the callback and after the run, so a marker the run removed still
        // counts as created.
        EXPECT_EQ(markerSeen || Exists(rowFolder / "~1~"), row.markerCreated);
        EXPECT_EQ(ReadFile(output), row.output);
        // Only policy "1" asks. Under "2" an existing file is appended to and no box may appear at
        // all.
        const bool asked = std::string(row.policy) == "1";
        ASSERT_EQ(MessageBox::shown().empty(), !asked);
        if (!asked) continue;
        EXPECT_EQ(MessageBox::shown()[0].text, "File exists! Overwrite ?");
        EXPECT_EQ(MessageBox::shown()[0].title, "Ravlet");
        EXPECT_EQ(MessageBox::shown()[0].buttons, MessageBox::Buttons::YesNo);
        if (row.during == DuringTheWait::OutputAppears) {
            // Asked once the delivery was taken over: its data waits in the work file.
            ASSERT_EQ(MessageBox::shown().size(), 2u);
            EXPECT_EQ(
                MessageBox::shown()[1].text.toStdString(),
                "The data is kept in the work file " + (rowFolder / "~~dati.txt").string() + kNextStartKeeps);
            // The refused run leaves the taken-over delivery intact in the work file for the next
            // start.
            EXPECT_EQ(ReadFile(rowFolder / "~~dati.txt"), kThreeLines);
        }
    }
}

TEST_F(RunTest, MissingOutputFolderEndsBeforeAnyFile) {
    const std::filesystem::path missing = folder / "not-there";
    Settings settings = TestSettings(missing.string());
    WriteConfig(folder.path(), settings);
    ScaricoS window(FastOptions());
    EXPECT_EQ(RunToEnd(window), Ending::OutputFolderMissing);
    ExpectOneMessage("Output folder doesn't exists, select correctly by the Wizard and retry !", "TALLIVO");
    // A missing folder is reported, not created, and the window is never shown.
    EXPECT_FALSE(Exists(missing));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RunTest, CharacterCodeOutsideTheByteRangeEndsBeforeAnyFile) {
    // 300 lies outside 0 to 255, so the run must stop while it checks the settings.
    Configure([](Settings& settings) { settings.QuantitySeparator = "300"; });
    // Left over from an earlier run. The refusal must leave it exactly as it is.
    WriteFile(folder / "~~dati.txt", "left over\r\n");
    ScaricoS window(FastOptions());
    EXPECT_EQ(RunToEnd(window), Ending::BadCharacterSetting);
    ExpectOneMessage(
        "The setting QuantitySeparator holds \"300\", which is not a character code from 0 to 255. Correct "
        "it "
        "with the Wizard and retry !",
        "TALLIVO");
    EXPECT_FALSE(Exists(folder / "~1~"));
    EXPECT_EQ(ReadFile(folder / "~~dati.txt"), "left over\r\n");  // not even set aside
}

// Mode "1" makes the header and terminator one byte each: a code without a byte stops the
// run with the other character settings, before anything is set aside or created. So does an
// output file named as a file of the hand-over: the records written there would be lost.
TEST_F(RunTest, SettingThatCannotWorkEndsTheRunBeforeAnyFile) {
    // Three message tails. The test puts the setting's name and its quoted value in front of one
    // of them.
    const std::string notACode =
        "\", which is not a character code from 0 to 255. Correct it with the Wizard "
        "and retry !";
    const std::string handOver =
        "\", a name this program hands the terminal's data over under: the records "
        "written there would be lost. Choose another file name with the Wizard and "
        "retry !";
    const std::string device =
        "\", a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9): the "
        "records written there would never reach a file. Choose another file name with the Wizard and "
        "retry !";
    struct Row {
        const char* setting;
        void (*configure)(Settings&);
        const char* value;
        // The defaults fit the character-code rows. Name rows set HandOverName, and device rows
        // also set device.
        Ending ending = Ending::BadCharacterSetting;
        bool device = false;
    };
    const std::vector<Row> rows{
        {"FileHeaderValue",
         [](Settings& s) {
             s.FileHeaderMode = "1";
             // 256 is one past the byte range, and the next row tests one below it with -1.
             s.FileHeaderValue = "256";
         },
         "256"},
        {"FileHeaderValue",
         [](Settings& s) {
             s.FileHeaderMode = "1";
             s.FileHeaderValue = "-1";
         },
         "-1"},
        {"FileTerminatorValue",
         [](Settings& s) {
             s.FileTerminatorMode = "1";
             s.FileTerminatorValue = "300";
         },
         "300"},
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "~~dati.txt"; }, "~~dati.txt",
         Ending::HandOverName},
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "~dati.txt"; }, "~dati.txt",
         Ending::HandOverName},
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "~1~"; }, "~1~", Ending::HandOverName},
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "~~dati.journal.new"; }, "~~dati.journal.new",
         Ending::HandOverName},
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "~~workbook-abc123"; }, "~~workbook-abc123",
         Ending::HandOverName},
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "~~deliveries.history"; },
         "~~deliveries.history", Ending::HandOverName},
        // A Windows share or a memory card folds case, on every system.
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "~~DATI.TXT"; }, "~~DATI.TXT",
         Ending::HandOverName},
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "~Dati.Txt"; }, "~Dati.Txt",
         Ending::HandOverName},
#ifdef _WIN32  // trailing dots and spaces are dropped there
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "~~dati.txt. "; }, "~~dati.txt. ",
         Ending::HandOverName},
#endif
        // Refused on every system: a shared folder may be read from Windows.
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "CON"; }, "CON", Ending::HandOverName, true},
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "nul.txt"; }, "nul.txt", Ending::HandOverName,
         true},
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "Com1.dat"; }, "Com1.dat",
         Ending::HandOverName, true},
        {"OutputFileName", [](Settings& s) { s.OutputFileName = "LPT9"; }, "LPT9", Ending::HandOverName,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.setting) + " " + row.value);
        MessageBox::clearShown();
        // Configure rewrites the configuration on each pass, so each row runs with only its own
        // change.
        Configure(row.configure);
        // A work file is left over on each pass, and every refusal must keep its content
        // unchanged.
        WriteFile(folder / "~~dati.txt", "left over\r\n");
        ScaricoS window(FastOptions());
        EXPECT_EQ(RunToEnd(window), row.ending);
        // The tail is picked in order: the device text first, then the character-code text for
        // BadCharacterSetting, else the hand-over text.
        ExpectOneMessage(std::string("The setting ") + row.setting + " holds \"" + row.value +
                             (row.device                                  ? device
                              : row.ending == Ending::BadCharacterSetting ? notACode
                                                                          : handOver),
                         "TALLIVO");
        EXPECT_FALSE(Exists(folder / "~1~"));
        EXPECT_FALSE(Exists(folder / "OUTPUT.TXT"));
        EXPECT_EQ(ReadFile(folder / "~~dati.txt"), "left over\r\n");
        EXPECT_TRUE(KeptNames(folder.path()).empty());
    }
    // The same values as text (mode "2") are no codes at all.
    MessageBox::clearShown();
    std::filesystem::remove(folder / "~~dati.txt");
    // Mode "2" writes the values as text lines, so "256" and "300" are accepted and appear around
    // the records.
    Configure([](Settings& s) {
        s.FileHeaderMode = s.FileTerminatorMode = "2";
        s.FileHeaderValue = "256";
        s.FileTerminatorValue = "300";
    });
    ScaricoS window(FastOptions());
    EXPECT_EQ(RunToEnd(window, [&] { Deliver(kThreeLines); }), Ending::Done);
    // The expected order is header, records, terminator, then the "<EOT>" trailer.
    EXPECT_EQ(ReadFile(folder / "OUTPUT.TXT"), "256\r\n" + kThreeRecords + "300\r\n<EOT>\r\n");
}

}  // namespace
}  // namespace tallivo::testing
