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
#include "polling/core/run_journal.h"
#include "run_test_fixture.h"
#include "run_test_helpers.h"

namespace tallivo::testing {
namespace {

// Whatever an interrupted run left (the delivered data file, the work file, or both) is
// offered at start-up; answered No, it is set aside before the marker is created, so the
// next delivery cannot land on it, and the user is told where it is; the run then goes on
// with the new delivery. A data file next to a marker may still be growing: it is left
// alone and converted as the delivery once the marker goes.
TEST_F(RunTest, LeftoversOfAnInterruptedRunAreKeptAndTold) {
    struct Row {
        const char* name;
        std::optional<std::string> work;                    // ~~dati.txt before start-up
        std::optional<std::string> data;                    // ~dati.txt before start-up
        std::optional<std::string> workDuringRun;           // a ~~dati.txt that appears after start-up
        bool marker = false;                                // ~1~ before start-up
        std::optional<std::string> journal = std::nullopt;  // ~~dati.journal before start-up, damaged
        bool dataIsSecondName = false;  // ~dati.txt another name of the work file: a takeover cut short
        bool workbookFolder = false;    // the folder a killed run was making a workbook in
    };
    const std::string workBytes = "1;1;A;B;01/01/2001;01:01\r\n";
    const std::string dataBytes = "2;2;A;B;02/02/2002;02:02\r\n";
    const std::vector<Row> rows{
        {"work file", workBytes, std::nullopt, std::nullopt},
        {"data file", std::nullopt, dataBytes, std::nullopt},
        {"both", workBytes, dataBytes, std::nullopt},
        {"a work file appearing after start-up", std::nullopt, std::nullopt, workBytes},
        {"work file, and a data file next to a marker", workBytes, kThreeLines, std::nullopt, true},
        {"a data file next to a marker", std::nullopt, kThreeLines, std::nullopt, true},
        {"work file, journal cut short", workBytes, std::nullopt, std::nullopt, false,
         "TALLIVO RUN JOURNAL 1\r\n0 1 27"},
        {"work file, journal whose settings no longer read", workBytes, std::nullopt, std::nullopt, false,
         "TALLIVO RUN JOURNAL 1\r\n0 1 27 3 9\r\nOUT\r\n\"a\",\"b\"\r\n"},
        {"work file, journal without settings", workBytes, std::nullopt, std::nullopt, false,
         "TALLIVO RUN JOURNAL 1\r\n99999 0 27 3 0\r\nOUT\r\n"},
        {"work file under both names", workBytes, std::nullopt, std::nullopt, false, std::nullopt, true},
        {"work file, and the folder a workbook was being made in", workBytes, std::nullopt, std::nullopt,
         false, std::nullopt, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder rowFolder;
        WriteConfig(rowFolder.path(), TestSettings(rowFolder.path().string()));
        if (row.work) WriteFile(rowFolder / "~~dati.txt", *row.work);
        if (row.data) WriteFile(rowFolder / "~dati.txt", *row.data);
        if (row.marker) WriteFile(rowFolder / "~1~", "");
        if (row.journal) WriteFile(rowFolder / "~~dati.journal", *row.journal);
        if (row.dataIsSecondName)
            std::filesystem::create_hard_link(rowFolder / "~~dati.txt", rowFolder / "~dati.txt");
        // Beside it a link named like such a folder, to a folder of someone else's: never followed.
        std::error_code noLink(1, std::generic_category());
        if (row.workbookFolder) {
            std::filesystem::create_directory(rowFolder / "~~workbook-k1ll3d");
            WriteFile(rowFolder / "~~workbook-k1ll3d" / "book.part", "PK half");
            std::filesystem::create_directory(rowFolder / "elsewhere");
            WriteFile(rowFolder / "elsewhere" / "book.part", "theirs");
            std::filesystem::create_directory_symlink(rowFolder / "elsewhere",
                                                      rowFolder / "~~workbook-l1nked", noLink);
        }
        MessageBox::clearShown();
        RunOptions options = FastOptions();
        options.configPlaces = std::vector<std::filesystem::path>{rowFolder / "orvwizard.cfg"};
        ScaricoS window(options);
        bool dataFileGoneBeforeMarker = false;
        const auto ending = RunToEnd(window, [&] {
            dataFileGoneBeforeMarker = !Exists(rowFolder / "~dati.txt") && Exists(rowFolder / "~1~");
            if (row.workDuringRun) WriteFile(rowFolder / "~~dati.txt", *row.workDuringRun);
            if (!row.marker) WriteFile(rowFolder / "~dati.txt", kThreeLines);
            std::filesystem::remove(rowFolder / "~1~");
        });
        EXPECT_EQ(ending, Ending::Done);
        EXPECT_EQ(dataFileGoneBeforeMarker, !row.marker);
        EXPECT_EQ(ReadFile(rowFolder / "OUTPUT.TXT"), kThreeRecords + "<EOT>\r\n");
        EXPECT_FALSE(Exists(rowFolder / "~~dati.txt"));
        EXPECT_FALSE(Exists(rowFolder / "~~dati.journal"));
        EXPECT_FALSE(Exists(rowFolder / "~~workbook-k1ll3d"));
        if (!noLink) {
            EXPECT_TRUE(std::filesystem::is_symlink(rowFolder / "~~workbook-l1nked"));
            EXPECT_EQ(ReadFile(rowFolder / "elsewhere" / "book.part"), "theirs");
        }

        // Work file first: with both, the data file (the later delivery) takes " (2)".
        std::vector<std::string> expected;
        for (const auto& bytes : {row.work, row.marker ? std::nullopt : row.data, row.workDuringRun})
            if (bytes) expected.push_back(*bytes);
        const std::vector<std::string> kept = KeptNames(rowFolder.path());
        ASSERT_EQ(kept.size(), expected.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(ReadFile(rowFolder / kept[i]), expected[i]) << kept[i];
            if (i > 0) {
                EXPECT_EQ(kept[i], kept[0].substr(0, kept[0].size() - 4) + " (2).txt");
            }
        }
        const bool asked = row.work || (row.data && !row.marker);
        ASSERT_EQ(MessageBox::shown().size(), (asked ? 1u : 0u) + (kept.empty() ? 0u : 1u));
        if (asked) {
            const std::string offered = row.work ? "~~dati.txt" : "~dati.txt";
            EXPECT_EQ(MessageBox::shown()[0].text.toStdString().rfind(
                          "An earlier run did not finish converting its data, kept in\n" +
                              (rowFolder / offered).string() + "\nRecords in the data: 1\n",
                          0),
                      0u);
            EXPECT_EQ(MessageBox::shown()[0].title, "POLLING");
            EXPECT_EQ(MessageBox::shown()[0].buttons, MessageBox::Buttons::YesNo);
            EXPECT_NE(MessageBox::shown()[0].text.indexOf(row.data && !row.work
                                                              ? "Already in the output file: 0\n"
                                                              : "Already in the output file: not known\n"),
                      -1);
        }
        if (kept.empty()) continue;
        std::string text = kept.size() == 1
                               ? "An earlier run did not finish. Its data was kept in the file\n"
                               : "An earlier run did not finish. Its data was kept in the files\n";
        for (const std::string& name : kept) text += (rowFolder / name).string() + "\n";
        text += kept.size() == 1 ? "which holds records that were not converted, or not all of them."
                                 : "which hold records that were not converted, or not all of them.";
        const Shown& told = MessageBox::shown().back();
        EXPECT_EQ(told.text.toStdString(), text);
        EXPECT_EQ(told.title, "POLLING");
        EXPECT_EQ(told.buttons, MessageBox::Buttons::Ok);
    }
}

// Yes converts what an earlier run left in this run, with no marker and no delivery: in
// full when the output file is replaced, or when it no longer shows what that run wrote;
// appending after a journal that the output agrees with, only the records not yet there,
// with the settings that run used. Nothing is left over afterwards.
TEST_F(RunTest, UnfinishedDeliveryConvertedAfterYes) {
    const std::string old = "an earlier file\r\n";
    const std::string firstRecord = "4006381333931|5|01/02/2003|10:20|\r\n";
    struct Row {
        const char* name;
        const char* policy;
        bool workFile;                      // else a data file delivered while no marker stood
        std::optional<std::string> output;  // before this start
        bool journal;          // of an appending run that wrote the first record and half the second
        const char* inOutput;  // the question's count
        std::vector<MessageBox::Answer> answers;
        Ending ending;
        std::string expectedOutput;
        // A new file for each delivery: `output` is then the stamped file the journal names,
        // and the question names `shownOutput` with its own line on converting.
        bool newFiles = false;
        std::string outputName = "OUTPUT.TXT";
        std::string resultName = "OUTPUT.TXT";  // where `expectedOutput` is
        std::string shownOutput = "OUTPUT.TXT";
        const char* conversion = nullptr;
        // The interrupted run had made the delivery's workbook, named in its journal.
        bool workbook = false;
    };
    const std::string all = kThreeRecords + "<EOT>\r\n";
    const std::string begun = "OUTPUT_20261208-120000.TXT";  // by the interrupted run
    // With the settings changed in the wizard since the journal was written.
    const std::string allChanged =
        "4006381333931;5|01/02/2003|10:20|\r\n123;12|31/12/2004|23:59|\r\nno separators here\r\n<END>\r\n";
    const std::vector<Row> rows{
        {"append after the journal",
         "2",
         true,
         old + firstRecord + "123|12|31",
         true,
         "1",
         {MessageBox::Answer::Yes},
         Ending::Done,
         old + all},
        {"append, the output edited since",
         "2",
         true,
         "edited\r\n" + firstRecord,
         true,
         "not known",
         {MessageBox::Answer::Yes},
         Ending::Done,
         "edited\r\n" + firstRecord + allChanged},
        {"append, no journal",
         "2",
         true,
         old + firstRecord,
         false,
         "not known",
         {MessageBox::Answer::Yes},
         Ending::Done,
         old + firstRecord + all},
        {"append a data file",
         "2",
         false,
         old,
         false,
         "0",
         {MessageBox::Answer::Yes},
         Ending::Done,
         old + all},
        {"overwrite",
         "0",
         true,
         old + firstRecord,
         true,
         "1",
         {MessageBox::Answer::Yes},
         Ending::Done,
         allChanged},
        {"ask, Yes to both",
         "1",
         true,
         old + firstRecord,
         true,
         "1",
         {MessageBox::Answer::Yes, MessageBox::Answer::Yes},
         Ending::Done,
         allChanged},
        {"ask, No to the overwrite",
         "1",
         true,
         old + firstRecord,
         true,
         "1",
         {MessageBox::Answer::Yes, MessageBox::Answer::No},
         Ending::OverwriteRefused,
         old + firstRecord},
        {"a new file each delivery: finished in the file its run began",
         "0",
         true,
         firstRecord + "123|12|31",
         true,
         "1",
         {MessageBox::Answer::Yes},
         Ending::Done,
         all,
         true,
         begun,
         begun,
         begun,
         "Converting them now adds the 2 records not yet there at its end."},
        {"a new file each delivery now, an appending run's journal: finished where it began",
         "2",
         true,
         old + firstRecord + "123|12|31",
         true,
         "1",
         {MessageBox::Answer::Yes},
         Ending::Done,
         old + all,
         true,
         "OUTPUT.TXT",
         "OUTPUT.TXT",
         "OUTPUT.TXT",
         "Converting them now adds the 2 records not yet there at its end."},
        {"a new file each delivery, its file edited since: all in a new file",
         "2",
         true,
         "edited\r\n" + firstRecord,
         true,
         "not known",
         {MessageBox::Answer::Yes},
         Ending::Done,
         allChanged,
         true,
         begun,
         "OUTPUT_20261208-134212.TXT",
         "OUTPUT.TXT",
         "Converting them now writes all 3 records to a new file, named as for a delivery."},
        {"a new file each delivery, its file moved away after its workbook was made: no second workbook",
         "0",
         true,
         std::nullopt,
         true,
         "not known",
         {MessageBox::Answer::Yes},
         Ending::Done,
         allChanged,
         true,
         begun,
         "OUTPUT_20261208-134212.TXT",
         "OUTPUT.TXT",
         "Converting them now writes all 3 records to a new file, named as for a delivery.",
         true},
        {"a new file each delivery, a data file: all in a new file",
         "2",
         false,
         std::nullopt,
         false,
         "0",
         {MessageBox::Answer::Yes},
         Ending::Done,
         all,
         true,
         begun,
         "OUTPUT_20261208-134212.TXT",
         "OUTPUT.TXT",
         "Converting them now writes all 3 records to a new file, named as for a delivery."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder rowFolder;
        Settings settings = TestSettings(rowFolder.path().string());
        settings.ExistingFilePolicy = row.policy;
        const std::string work = (rowFolder / "~~dati.txt").string();
        const std::string output = (rowFolder / row.outputName).string();
        if (row.journal) {
            RunJournal journal;
            journal.outputPath = output;
            // A stamped file is always one its run created.
            const bool stampedFile = row.outputName != "OUTPUT.TXT";
            journal.outputCreated = stampedFile;
            journal.runStart = stampedFile ? 0 : old.size();
            journal.workFileSize = kThreeLines.size();
            journal.settings = settings;
            if (row.workbook) journal.workbookPath = rowFolder.file("OUTPUT_20261208-120000.xlsx");
            ASSERT_TRUE(WriteJournal(rowFolder.file("~~dati.journal"), journal));
            if (row.workbook) WriteFile(journal.workbookPath, "the delivery's workbook");
            // Changed in the wizard since: the rest is still written as that run wrote it.
            settings.BarcodeSeparator = "59";
            settings.EndOfFileMessage = "<END>";
        }
        WriteConfig(rowFolder.path(), settings);
        ASSERT_EQ(
            WriteDeliveryOptions(rowFolder / kDeliveryOptionsFileName, {false, row.newFiles, row.workbook}),
            WriteOutcome::Written);
        WriteFile(row.workFile ? work : (rowFolder / "~dati.txt").string(), kThreeLines);
        if (row.output) WriteFile(output, *row.output);
        MessageBox::reset();
        for (MessageBox::Answer answer : row.answers) MessageBox::setNextAnswer(answer);

        RunOptions options = FastOptions();
        options.configPlaces = std::vector<std::filesystem::path>{rowFolder / "orvwizard.cfg"};
        options.wallClock = [] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(
                QDateTime(QDate(2026, 12, 8), QTime(13, 42, 12)).toMSecsSinceEpoch()));
        };
        ScaricoS window(options);
        bool markerSeen = false;
        const auto ending =
            RunToEnd(window, {}, [&] { markerSeen = markerSeen || Exists(rowFolder / "~1~"); });
        EXPECT_EQ(ending, row.ending);
        EXPECT_FALSE(markerSeen || Exists(rowFolder / "~1~")) << "this run takes no delivery";
        EXPECT_EQ(ReadFile(rowFolder / row.resultName), row.expectedOutput);
        if (row.resultName != row.outputName && row.output) {
            EXPECT_EQ(ReadFile(output), *row.output) << "a file begun by another run is left as it was";
        }
        EXPECT_TRUE(KeptNames(rowFolder.path()).empty());
        if (row.workbook) {
            std::vector<std::string> workbooks;
            for (const auto& entry : std::filesystem::directory_iterator(rowFolder.path())) {
                const std::string name = entry.path().filename().string();
                if (name.ends_with(".xlsx")) workbooks.push_back(name);
            }
            EXPECT_EQ(workbooks, std::vector<std::string>{"OUTPUT_20261208-120000.xlsx"})
                << "one delivery, one workbook";
        }
        const bool done = row.ending == Ending::Done;
        EXPECT_EQ(Exists(work), !done);
        EXPECT_EQ(Exists(rowFolder / "~~dati.journal"), !done && row.journal);
        EXPECT_FALSE(Exists(rowFolder / "~dati.txt"));
        if (done) {
            EXPECT_EQ(LabelText(window, "Label6"), "Done...   Quit...");
        }

        ASSERT_EQ(MessageBox::shown().size(), row.answers.size());
        const std::string offered = row.workFile ? work : (rowFolder / "~dati.txt").string();
        std::string question = "An earlier run did not finish converting its data, kept in\n" + offered +
                               "\nRecords in the data: 3\nAlready in the output file: " + row.inOutput +
                               "\nOutput file: " + (rowFolder / row.shownOutput).string() + "\n";
        if (row.conversion != nullptr)
            question += std::string(row.conversion) + "\n";
        else if (std::string(row.policy) != "2")
            question += "Converting them now replaces the output file, as every run does.\n";
        else if (std::string(row.inOutput) == "not known")
            question +=
                "The output file no longer holds what that run wrote, so converting them now adds all 3 "
                "records at its end, even those already there.\n";
        else
            question += "Converting them now adds the " + std::to_string(3 - std::stoi(row.inOutput)) +
                        " records not yet there at its end.\n";
        question += "No keeps them in a file of their own and waits for the terminal.\nConvert them now?";
        EXPECT_EQ(MessageBox::shown()[0].text.toStdString(), question);
        EXPECT_EQ(MessageBox::shown()[0].title, "POLLING");
        EXPECT_EQ(MessageBox::shown()[0].buttons, MessageBox::Buttons::YesNo);
        if (row.answers.size() > 1) {
            EXPECT_EQ(MessageBox::shown()[1].text, "File exists! Overwrite ?");
        }
    }
}

}  // namespace
}  // namespace tallivo::testing
