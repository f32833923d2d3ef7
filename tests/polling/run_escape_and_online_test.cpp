/*
 * End-to-end tests of the ScaricoS polling window. They cover an interrupted run finished by the
 * next start, Esc in each run state, the splash screen setting, and staying online for several
 * deliveries. Each test is table-driven: it builds a temporary folder with a written configuration
 * and runs the window with RunToEnd. The second callback delivers data by writing ~dati.txt and
 * removing the ~1~ marker. The third watches labels and presses Esc or changes files as the run
 * goes. Afterwards the test compares the files left behind, the labels and the messages recorded
 * by the scripted MessageBox.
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
#include "polling/core/delivery_history.h"
#include "run_test_fixture.h"
#include "run_test_helpers.h"
#include "support/ordinary_account.h"

namespace tallivo::testing {
namespace {

// A run stopped while writing (Esc, or the output file made read-only part way) leaves the
// output a prefix of what it would have become; the next start, answered Yes, finishes it
// byte for byte as an uninterrupted run, overwriting or appending, and leaves nothing.
TEST_F(RunTest, InterruptedRunIsFinishedExactlyOnceByTheNextStart) {
#ifndef _WIN32
    ActAsOrdinaryAccount ordinary(folder.path());
#endif
    // manyLines is the delivered input, and records is the expected output body, each line
    // formatted with the layout built from the same settings.
    std::string manyLines;
    std::string records;
    const RecordLayout layout = MakeRecordLayout(TestSettings(folder.path().string())).layout;
    // 20000 lines keep the run writing long enough to be stopped part way.
    for (int i = 0; i < 20000; ++i) {
        std::string line = std::to_string(4000000000000LL + i) + ";0001;A;B;01/02/2003;10:20";
        manyLines += line + "\r\n";
        FormatRecord(line, layout);
        records += line + "\r\n";
    }
    // Kept at the front of the expected output only under the append policy "2".
    const std::string older = "an older output file\r\n";
    enum class Stop { Escape, ReadOnly };
    struct Row {
        const char* name;
        const char* policy;
        Stop stop;
        Ending ending;
    };
    const std::vector<Row> rows{
        {"overwrite, Esc", "0", Stop::Escape, Ending::Cancelled},
        {"append, Esc", "2", Stop::Escape, Ending::Cancelled},
        {"overwrite, made read-only", "0", Stop::ReadOnly, Ending::RecordsNotWritten},
        {"append, made read-only", "2", Stop::ReadOnly, Ending::RecordsNotWritten},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path dir = folder / row.name;
        std::filesystem::create_directory(dir);
        Settings settings = TestSettings(dir.string());
        settings.ExistingFilePolicy = row.policy;
        WriteConfig(dir, settings);
        const std::filesystem::path output = dir / "OUTPUT.TXT";
        // A pre-existing output file, so both overwrite and append start from real content.
        WriteFile(output, older);
        RunOptions options = FastOptions();
        options.configPlaces = std::vector<std::filesystem::path>{dir / "orvwizard.cfg"};
        MessageBox::reset();
        // Any message shown during the stopped run is answered Ok without waiting.
        MessageBox::setAutoAnswer(true, MessageBox::Answer::Ok);
        {
            // The block destroys the first window before its files are checked and a second window
            // starts.
            ScaricoS window(options);
            bool stopped = false;
            const auto ending = RunToEnd(
                window,
                [&] {
                    // Delivery: the data file is written first, then the ~1~ marker is removed.
                    WriteFile(dir / "~dati.txt", manyLines);
                    std::filesystem::remove(dir / "~1~");
                },
                [&] {
                    // Acts once, as soon as Label5 has text, that is once writing has begun.
                    if (stopped || LabelText(window, "Label5").isEmpty()) return;
                    stopped = true;
                    if (row.stop == Stop::Escape) {
                        PressEscape(window);
                    } else {
                        // Removing write permission part way makes the next record write fail.
                        std::filesystem::permissions(output, std::filesystem::perms::owner_read);
                    }
                });
            if (row.stop == Stop::ReadOnly && ending == Ending::Done) {
                GTEST_SKIP() << "this account may write read-only files";
            }
            EXPECT_EQ(ending, row.ending);
        }
        const std::string partial = ReadFile(output);
        // The work file and its journal must survive the stop for the next start to finish the
        // output.
        ASSERT_TRUE(Exists(dir / "~~dati.txt"));
        ASSERT_TRUE(Exists(dir / "~~dati.journal"));
        // Write permission is restored so the resumed run can write the output and the folder can
        // be removed.
        std::filesystem::permissions(
            output, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        // With append, older + records + trailer; with overwrite, records + trailer.
        const std::string expected =
            (row.policy == std::string("2") ? older : std::string()) + records + "<EOT>\r\n";
        // Stopped part way, with whole records only and nothing after the first one missing.
        EXPECT_LT(partial.size(), expected.size() - 7);
        // Together with the size check, this shows only whole records were written and in order.
        EXPECT_TRUE(expected.compare(0, partial.size(), partial) == 0) << "not a prefix of the full output";

        MessageBox::reset();
        // The resumed start asks exactly one question, answered Yes.
        MessageBox::setNextAnswer(MessageBox::Answer::Yes);
        ScaricoS window(options);
        // Writing a record at a time takes long on a busy machine; the limit only stops a hang.
        EXPECT_EQ(RunToEnd(window, {}, {}, std::chrono::minutes(2)), Ending::Done);
        // That question is the only message, and it offers Yes and No.
        ASSERT_EQ(MessageBox::shown().size(), 1u);
        EXPECT_EQ(MessageBox::shown()[0].buttons, MessageBox::Buttons::YesNo);
        const std::string finished = ReadFile(output);
        EXPECT_TRUE(finished == expected) << finished.size() << " bytes against " << expected.size() << "; "
                                          << partial.size() << " after the interruption";
        // Finishing removes the work file, the journal and the marker, and keeps no renamed
        // copies.
        EXPECT_FALSE(Exists(dir / "~~dati.txt"));
        EXPECT_FALSE(Exists(dir / "~~dati.journal"));
        EXPECT_FALSE(Exists(dir / "~1~"));
        EXPECT_TRUE(KeptNames(dir).empty());
    }
}

// Esc ends the run at once wherever it stands.
TEST_F(RunTest, EscapeEndsTheRunInEveryState) {
    using namespace std::chrono_literals;
    // 60000 lines make writing long enough for Esc to land while records are still being written.
    std::string manyLines;
    for (int i = 0; i < 60000; ++i)
        manyLines += std::to_string(4000000000000LL + i) + ";0001;A;B;01/02/2003;10:20\r\n";

    // shortWait and start set the run's timings so the chosen state lasts; when says in which
    // state to press Esc; workFileKept says whether ~~dati.txt must remain afterwards.
    struct Row {
        const char* state;
        bool deliver;
        std::chrono::milliseconds shortWait;
        std::chrono::milliseconds start;
        std::function<bool(const ScaricoS&)> when;
        bool workFileKept;
    };
    // A 60 s start keeps the first row waiting for its start timer, and a 60 s shortWait keeps the
    // third row waiting after "On Line"; the others run at 5 ms.
    const std::vector<Row> rows{
        {"waiting for the start timer", false, 5ms, 60s,
         [](const ScaricoS& w) { return LabelText(w, "Label6") == "Waiting..."; }, false},
        {"polling for the marker", false, 5ms, 5ms,
         [](const ScaricoS& w) { return w.findChild<QLabel*>("Label1")->isVisible(); }, false},
        {"waiting after \"On Line\"", true, 60s, 5ms,
         [](const ScaricoS& w) { return w.findChild<QLabel*>("Label2")->isVisible(); }, false},
        {"writing the records", true, 5ms, 5ms,
         [](const ScaricoS& w) {
             return LabelText(w, "Label6") == "Writing the output file..." &&
                    !LabelText(w, "Label5").isEmpty();
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        TempFolder rowFolder;
        WriteConfig(rowFolder.path(), TestSettings(rowFolder.path().string()));
        RunOptions options = FastOptions();
        options.configPlaces = std::vector<std::filesystem::path>{rowFolder / "orvwizard.cfg"};
        options.timings.shortWait = row.shortWait;
        options.timings.start = row.start;
        ScaricoS window(options);
        bool pressed = false;
        const auto ending = RunToEnd(
            window,
            [&] {
                // Rows that stop before delivery never remove the marker.
                if (!row.deliver) return;
                WriteFile(rowFolder / "~dati.txt", manyLines);
                std::filesystem::remove(rowFolder / "~1~");
            },
            [&] {
                // Esc is pressed once, the first time the row's state is seen.
                if (!pressed && row.when(window)) {
                    pressed = true;
                    PressEscape(window);
                }
            });
        EXPECT_TRUE(pressed);
        EXPECT_EQ(ending, Ending::Cancelled);
        // Only a stop while writing leaves the work file, and then it holds exactly the delivered
        // lines.
        EXPECT_EQ(Exists(rowFolder / "~~dati.txt"), row.workFileKept);
        if (row.workFileKept) {
            EXPECT_EQ(ReadFile(rowFolder / "~~dati.txt"), manyLines);
        }
        // Never "Done": the output holds at most part of the records and no trailer.
        const std::string output = ReadFile(rowFolder / "OUTPUT.TXT");
        EXPECT_EQ(output.find("<EOT>"), std::string::npos);
        // Less than half of the input size shows the run stopped well before the end.
        EXPECT_LT(output.size(), manyLines.size() / 2);
        EXPECT_NE(LabelText(window, "Label6"), "Done...   Quit...");
    }
}

TEST_F(RunTest, SplashOnlyForSettingOne) {
    // Only "1" shows a splash; "0" and "2" must not.
    for (const char* splashSetting : {"1", "0", "2"}) {
        SCOPED_TRACE(splashSetting);
        TempFolder rowFolder;
        Settings settings = TestSettings(rowFolder.path().string());
        settings.SplashScreen = splashSetting;
        WriteConfig(rowFolder.path(), settings);
        RunOptions options = FastOptions();
        options.configPlaces = std::vector<std::filesystem::path>{rowFolder / "orvwizard.cfg"};

        // Watches from inside the splash's own modal loop; tries Esc and close on it.
        bool splashSeen = false;
        bool splashSurvivedEscape = false;
        // The 1 ms timer still fires while the splash runs its own modal loop, so the splash can
        // be found there.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // Only the first visible splash is handled.
                if (widget->objectName() != "splash" || !widget->isVisible() || splashSeen) continue;
                splashSeen = true;
                PressEscape(*widget);
                widget->close();
                // Still visible after both Esc and close means the splash ignored them.
                splashSurvivedEscape = widget->isVisible();
            }
        });
        watcher.start(1);
        ScaricoS window(options);
        const auto ending = RunToEnd(window, [&] {
            WriteFile(rowFolder / "~dati.txt", kThreeLines);
            std::filesystem::remove(rowFolder / "~1~");
        });
        EXPECT_EQ(ending, Ending::Done);
        EXPECT_EQ(splashSeen, std::string(splashSetting) == "1");
        // Under setting "1" the splash stays up through Esc and close, and the run still ends
        // Done.
        EXPECT_EQ(splashSurvivedEscape, std::string(splashSetting) == "1");
    }
}

// Staying online: one delivery after another until Esc, or until one fails; with a new
// file for each, every delivery in its own file named after the time it was taken over.
TEST_F(RunTest, StaysOnlineForOneDeliveryAfterAnother) {
    const std::string kOneLine = "1;2;A;B;01/01/2001;08:00\r\n";
    const std::string kOneRecord = "1|2|01/01/2001|08:00|\r\n";
    const std::string kLastLine = "9;9;A;B;09/09/2009;09:09\r\n";
    const std::string kLastRecord = "9|9|09/09/2009|09:09|\r\n";
    using Files = std::vector<std::pair<std::string, std::string>>;
    using Hook = std::function<void(const std::filesystem::path& folder, std::size_t delivery)>;
    struct Row {
        const char* name;
        // Written to the delivery options file; only stayOnline is read back by name, to check
        // Frame2.
        DeliveryOptions options;
        // Delivered in order, one each time the marker reappears.
        std::vector<std::string> deliveries;
        // True: the deliveries come from the terminal simulator process instead of the step
        // callback.
        bool byTerminalSim;
        // Runs before the delivery with the given index, to prepare the folder.
        Hook beforeDelivery;
        Files files;  // all the folder holds at the end but the two configuration files
        Ending ending;
        const char* deliveriesShown;  // Label3; empty when not staying online
        const char* message;          // the one message shown, if any
        const char* outputFileName = "OUTPUT.TXT";
    };
    const std::vector<Row> rows{
        {"three deliveries by the terminal side, each in a stamped file",
         {true, true},
         {kThreeLines, kOneLine, kLastLine},
         true,
         {},
         {{"OUTPUT_20261208-134212.TXT", kThreeRecords + "<EOT>\r\n"},
          {"OUTPUT_20261208-134312.TXT", kOneRecord + "<EOT>\r\n"},
          {"OUTPUT_20261208-134412.TXT", kLastRecord + "<EOT>\r\n"},
          {"~1~", ""}},
         Ending::Cancelled,
         "Converted: 3   Last file: OUTPUT_20261208-134412.TXT",
         nullptr},
        {"a stamped name already taken",
         {true, true},
         {kOneLine},
         false,
         [](const std::filesystem::path& folder, std::size_t) {
             // Taking the first stamped name and the plain name makes the delivery go to the _2
             // name and leaves both files as they were.
             WriteFile(folder / "OUTPUT_20261208-134212.TXT", "kept\r\n");
             WriteFile(folder / "OUTPUT.TXT", "also kept\r\n");
         },
         {{"OUTPUT.TXT", "also kept\r\n"},
          {"OUTPUT_20261208-134212.TXT", "kept\r\n"},
          {"OUTPUT_20261208-134212_2.TXT", kOneRecord + "<EOT>\r\n"},
          {"~1~", ""}},
         Ending::Cancelled,
         "Converted: 1   Last file: OUTPUT_20261208-134212_2.TXT",
         nullptr},
        {"repeats left out: the second delivery's new line only, then an exact repeat",
         {true, true, false, true},
         {kOneLine, kOneLine + kLastLine, kOneLine + kLastLine},
         false,
         {},
         {{"OUTPUT_20261208-134212.TXT", kOneRecord + "<EOT>\r\n"},
          {"OUTPUT_20261208-134312.TXT", kLastRecord + "<EOT>\r\n"},
          {"~~deliveries.history", "2 entries"},
          {"~1~", ""}},
         Ending::Cancelled,
         "Converted: 2   Last file: OUTPUT_20261208-134312.TXT\n2 records delivered at 13:43:12 are not "
         "converted "
         "again",
         nullptr},
        {"an empty delivery goes back to waiting",
         {true, true},
         {"", kOneLine},
         false,
         {},
         {{"OUTPUT_20261208-134312.TXT", kOneRecord + "<EOT>\r\n"}, {"~1~", ""}},
         Ending::Cancelled,
         "Converted: 1   Last file: OUTPUT_20261208-134312.TXT",
         nullptr},
        {"one file: each delivery overwrites it, as configured",
         {true, false},
         {kThreeLines, kOneLine},
         false,
         {},
         {{"OUTPUT.TXT", kOneRecord + "<EOT>\r\n"}, {"~1~", ""}},
         Ending::Cancelled,
         "Converted: 2   Last file: OUTPUT.TXT",
         nullptr},
        {"a failing second delivery ends the program and keeps its data",
         {true, false},
         {kThreeLines, kOneLine},
         false,
         [](const std::filesystem::path& folder, std::size_t delivery) {
             // Only before the second delivery, index 1. A directory in place of the output file
             // makes its creation fail.
             if (delivery != 1) return;
             std::filesystem::remove(folder / "OUTPUT.TXT");
             std::filesystem::create_directory(folder / "OUTPUT.TXT");  // cannot be created
         },
         {{"OUTPUT.TXT/", ""}, {"~~dati.txt", kOneLine}},
         Ending::OutputFailed,
         "Converted: 1   Last file: OUTPUT.TXT",
         "Unable to create the output file OUTPUT.TXT. The data is kept in the work file ~~dati.txt"},
        {"a spreadsheet of each delivery, named after the stamped output file",
         {true, true, true},
         {kThreeLines, kOneLine},
         false,
         [](const std::filesystem::path& folder, std::size_t) {
             // The second spreadsheet's stamped name is taken, so it gets a _2 suffix while the
             // text file keeps its stamp.
             WriteFile(folder / "OUTPUT_20261208-134312.xlsx", "kept");
         },
         {{"OUTPUT_20261208-134212.TXT", kThreeRecords + "<EOT>\r\n"},
          {"OUTPUT_20261208-134212.xlsx", "PK"},
          {"OUTPUT_20261208-134312.TXT", kOneRecord + "<EOT>\r\n"},
          {"OUTPUT_20261208-134312.xlsx", "kept"},
          {"OUTPUT_20261208-134312_2.xlsx", "PK"},
          {"~1~", ""}},
         Ending::Cancelled,
         "Converted: 2   Last file: OUTPUT_20261208-134312.TXT\nSpreadsheet: OUTPUT_20261208-134312_2.xlsx",
         nullptr},
        {"a new file without staying online: one delivery, then the end",
         {false, true},
         {kOneLine},
         false,
         {},
         {{"OUTPUT_20261208-134212.TXT", kOneRecord + "<EOT>\r\n"}},
         Ending::Done,
         "",
         nullptr},
        {"an output file named .xlsx: the spreadsheet takes the next name, not the output's",
         {false, true, true},
         {kOneLine},
         false,
         {},
         {{"OUTPUT_20261208-134212.xlsx", kOneRecord + "<EOT>\r\n"}, {"OUTPUT_20261208-134212_2.xlsx", "PK"}},
         Ending::Done,
         "",
         nullptr,
         "OUTPUT.xlsx"},
        {"an output file named .XLSX",
         {false, true, true},
         {kOneLine},
         false,
         {},
#ifdef _WIN32  // names ignore case there: one file
         {{"OUTPUT_20261208-134212.XLSX", kOneRecord + "<EOT>\r\n"}, {"OUTPUT_20261208-134212_2.xlsx", "PK"}},
#else
         {{"OUTPUT_20261208-134212.XLSX", kOneRecord + "<EOT>\r\n"}, {"OUTPUT_20261208-134212.xlsx", "PK"}},
#endif
         Ending::Done,
         "",
         nullptr,
         "OUTPUT.XLSX"},
    };
    const auto takenOver = std::chrono::system_clock::time_point(
        std::chrono::milliseconds(QDateTime(QDate(2026, 12, 8), QTime(13, 42, 12)).toMSecsSinceEpoch()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder rowFolder;
        TempFolder deliveryFolder;
        MessageBox::clearShown();
        Settings settings = TestSettings("\\");
        settings.OutputFileName = row.outputFileName;
        WriteConfig(rowFolder.path(), settings);
        ASSERT_EQ(WriteDeliveryOptions(rowFolder / kDeliveryOptionsFileName, row.options),
                  WriteOutcome::Written);
        // Bare names in the current folder keep the expected message free of the folder.
        const std::filesystem::path previousCurrent = std::filesystem::current_path();
        std::filesystem::current_path(rowFolder.path());
        RunOptions options = FastOptions();
        options.configPlaces = std::vector<std::filesystem::path>{rowFolder / "orvwizard.cfg"};
        int clockReadings = 0;
        // clockReadings grows on every call, so each reading is a minute later than the previous
        // one.
        options.wallClock = [&] { return takenOver + std::chrono::minutes(clockReadings++); };

        QProcess terminal;
        if (row.byTerminalSim) {
            // The simulator gets the folder, a 20 s timeout and one --from per delivery file, in
            // delivery order.
            QStringList arguments{"--folder", QString::fromStdString(rowFolder.path().string()),
                                  "--timeout-ms", "20000"};
            for (std::size_t i = 0; i < row.deliveries.size(); ++i) {
                const std::filesystem::path file = deliveryFolder / ("delivery" + std::to_string(i));
                WriteFile(file, row.deliveries[i]);
                arguments << "--from" << QString::fromStdString(file.string());
            }
            terminal.start(TERMINAL_SIM_BINARY, arguments);
        }

        ScaricoS window(options);
        // Recorded to check at the end that no control moved.
        const QRect frame5 = window.findChild<QGroupBox*>("Frame5")->geometry();
        std::size_t delivered = 0;
        bool escapeWhileWaiting = false;
        const auto ending = RunToEnd(window, {}, [&] {
            const bool marker = Exists(rowFolder / "~1~");
            // Deliveries made by the test: when the marker is back and some remain, the hook runs
            // and then the next one is delivered.
            if (!row.byTerminalSim && marker && delivered < row.deliveries.size()) {
                if (row.beforeDelivery) row.beforeDelivery(rowFolder.path(), delivered);
                Deliver(rowFolder.path(), row.deliveries[delivered++]);
                return;
            }
            // After the last delivery: the marker again and "Off Line", still waiting.
            if (marker && LabelText(window, "Label3") == row.deliveriesShown &&
                window.findChild<QLabel*>("Label1")->isVisible() && !escapeWhileWaiting) {
                escapeWhileWaiting = LabelText(window, "Label6") == "Waiting...";
                PressEscape(window);
            }
        });
        // Restored before any expectation runs, so a failure does not leave the process in the
        // row's folder.
        std::filesystem::current_path(previousCurrent);
        if (row.byTerminalSim) {
            // Waits up to 20 s for the simulator, which must then exit normally with code 0.
            if (terminal.state() != QProcess::NotRunning) terminal.waitForFinished(20000);
            EXPECT_EQ(terminal.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(terminal.exitCode(), 0);
        }

        EXPECT_EQ(ending, row.ending);
        EXPECT_EQ(escapeWhileWaiting, row.ending == Ending::Cancelled);
        Files found;
        // Every entry except the configuration files and the journal is recorded: directories with
        // a trailing slash, the history as its entry count, a zip workbook as "PK", and anything
        // else as its contents.
        for (const auto& entry : std::filesystem::directory_iterator(rowFolder.path())) {
            const std::string name = entry.path().filename().string();
            // The journal goes with a kept work file; its bytes are the journal tests' concern.
            if (name == "orvwizard.cfg" || name == kDeliveryOptionsFileName || name == "~~dati.journal")
                continue;
            if (entry.is_directory())
                found.emplace_back(name + "/", "");
            else if (name == "~~deliveries.history")  // its digests are checked where it is read
                found.emplace_back(
                    name, std::to_string(ReadDeliveryHistory(entry.path().string()).size()) + " entries");
            else if (name.ends_with(".xlsx") && ReadFile(entry.path()).starts_with("PK"))
                found.emplace_back(name, "PK");  // a zip: the workbook's cells are read back elsewhere
            else
                found.emplace_back(name, ReadFile(entry.path()));
        }
        // Both lists are sorted, so directory iteration order does not matter.
        std::sort(found.begin(), found.end());
        Files expected = row.files;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
        EXPECT_EQ(LabelText(window, "Label3"), row.deliveriesShown);
        // Frame2 is visible exactly when staying online is configured.
        EXPECT_EQ(window.findChild<QGroupBox*>("Frame2")->isVisible(), row.options.stayOnline);
        EXPECT_EQ(window.findChild<QGroupBox*>("Frame5")->geometry(), frame5) << "no control moves";
        if (row.message != nullptr) {
            // The expected message ends with kNextStartKeeps under the title "POLLING". With no
            // message expected, nothing may be shown at all.
            ExpectOneMessage(std::string(row.message) + kNextStartKeeps, "POLLING");
        } else {
            EXPECT_TRUE(MessageBox::shown().empty());
        }
    }
}

}  // namespace
}  // namespace tallivo::testing
