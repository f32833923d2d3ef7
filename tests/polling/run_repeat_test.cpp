/*
 * Drives full runs through a window that records every phase text, one or more deliveries per
 * table row, each row in a fresh folder. Each row sets the existing-file policy, the delivery
 * options (a new file each delivery, skipping repeated content, spreadsheet output) and an
 * optional history written beforehand. Each delivery then runs in its own window, with a wall
 * clock one hour later than the one before. Only after the last delivery are the folder's OUTPUT
 * files read, sorted and compared, along with the workbooks, the last delivery's phases and
 * whether the history file exists.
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
#include "polling/core/workbook_check.h"
#include "run_test_fixture.h"
#include "run_test_helpers.h"

namespace tallivo::testing {
namespace {

// Every phase the window is given, also one replaced before anybody could see it.
class PhaseRecordingWindow : public ScaricoS {
  public:
    using ScaricoS::ScaricoS;
    // Records the text before passing the phase on, so the list keeps every phase in the order
    // given, even one the next phase replaces before the screen repaints.
    void showPhase(const Phase& phase) override {
        phases.push_back(PhaseText(phase));
        ScaricoS::showPhase(phase);
    }
    // Read by the test once RunToEnd returns. The window is destroyed at the end of each delivery,
    // so only the copy taken then survives.
    std::vector<std::string> phases;
};

// The real run, one delivery after another, with the history between them: what a repeat
// leaves out, and that nothing is left out without the option or without a sound history.
TEST_F(RunTest, DeliveryThatRepeatsAnEarlierOneIsConvertedOnlyPastTheRepeat) {
    // Each record with its date and time, and what it becomes in the output.
    const std::string first = "1;1;A;B;01/02/2003;10:20\r\n2;2;A;B;01/02/2003;10:20\r\n";
    const std::string firstOut = "1|1|01/02/2003|10:20|\r\n2|2|01/02/2003|10:20|\r\n";
    // Differs from first in one byte, the second field of the second record, which is enough to
    // break the prefix match.
    const std::string firstChanged = "1;1;A;B;01/02/2003;10:20\r\n2;3;A;B;01/02/2003;10:20\r\n";
    const std::string firstChangedOut = "1|1|01/02/2003|10:20|\r\n2|3|01/02/2003|10:20|\r\n";
    const std::string third = "3;3;A;B;01/02/2003;10:20\r\n";
    const std::string thirdOut = "3|3|01/02/2003|10:20|\r\n";
    const std::string fourth = "4;4;A;B;01/02/2003;10:20";  // no line end: still a line
    // The converted line still ends in CR LF, so every output line is terminated whether or not
    // its input line was.
    const std::string fourthOut = "4|4|01/02/2003|10:20|\r\n";
    const std::string trailer = "<EOT>\r\n";
    struct Row {
        const char* name;
        bool newFileEachDelivery;
        bool skipRepeated;
        std::optional<std::string> history;  // on the disk before the first delivery
        std::vector<std::string> deliveries;
        std::vector<Ending> endings;
        std::vector<std::string> outputs;  // the output file, or each delivery's file in turn
        std::string note;  // what the last delivery said it left out, seen while it was on screen
        // With a workbook for each delivery: the rows of each of its sheets, headers included.
        std::vector<std::vector<std::uint64_t>> workbookRows = {};
        // "2" keeps an existing output and appends to it, and "0" overwrites it. The history file
        // is expected only under "2" with skipRepeated set.
        const char* existingFilePolicy = "2";
        // The spreadsheet's phases of the last delivery, when the row looks at them.
        std::vector<std::string> spreadsheetPhases = {};
    };
    // Notes name the earlier delivery by its time. The first delivery runs at 10:00:01 and the
    // second at 11:00:01, so a note citing 11:00:01 means the third delivery matched the second,
    // longer one.
    const std::vector<Row> rows{
        {"append: the second begins with the first",
         false,
         true,
         std::nullopt,
         {first, first + third},
         {Ending::Done, Ending::Done},
         {firstOut + trailer + thirdOut + trailer},
         "2 records delivered at 10:00:01 are not converted again"},
        {"new file each: the second file holds only the new records",
         true,
         true,
         std::nullopt,
         {first, first + third},
         {Ending::Done, Ending::Done},
         {firstOut + trailer, thirdOut + trailer},
         "2 records delivered at 10:00:01 are not converted again"},
        {"the longest earlier delivery counts",
         false,
         true,
         std::nullopt,
         {first, first + third, first + third + fourth},
         {Ending::Done, Ending::Done, Ending::Done},
         {firstOut + trailer + thirdOut + trailer + fourthOut + trailer},
         "3 records delivered at 11:00:01 are not converted again"},
        {"an exact repeat converts nothing",
         false,
         true,
         std::nullopt,
         {first, first},
         {Ending::Done, Ending::NoData},
         {firstOut + trailer},
         "2 records delivered at 10:00:01 are not converted again"},
        {"one byte differs: all converted",
         false,
         true,
         std::nullopt,
         {first, firstChanged + third},
         {Ending::Done, Ending::Done},
         {firstOut + trailer + firstChangedOut + thirdOut + trailer},
         ""},
        {"a prefix that ends mid-line is no repeat",
         false,
         true,
         std::nullopt,
         {"1;1;A;B;01/02/2003;10:20", "1;1;A;B;01/02/2003;10:20x\r\n"},
         {Ending::Done, Ending::Done},
         {"1|1|01/02/2003|10:20|\r\n" + trailer + "1|1|01/02/2003|10:20x|\r\n" + trailer},
         ""},
        {"option off: all converted",
         false,
         false,
         std::nullopt,
         {first, first + third},
         {Ending::Done, Ending::Done},
         {firstOut + trailer + firstOut + thirdOut + trailer},
         ""},
        {"workbooks: the second holds only the new records",
         true,
         true,
         std::nullopt,
         {first, first + third},
         {Ending::Done, Ending::Done},
         {firstOut + trailer, thirdOut + trailer},
         "2 records delivered at 10:00:01 are not converted again",
         {{3, 3, 1}, {2, 2, 1}}},  // "Records", "Totals" and "Articles": short codes are no GTIN
        {"workbooks: the spreadsheet's phase tells the share of the records in its sheets",
         true,
         false,
         std::nullopt,
         {first + third},
         {Ending::Done},
         {firstOut + thirdOut + trailer},
         "",
         {{4, 4, 1}},
         "2",
         {"Writing the spreadsheet...", "Writing the spreadsheet... 33%", "Writing the spreadsheet... 66%",
          "Writing the spreadsheet... 99%"}},
        {"the earlier delivery's last line had no end: its line end comes next",
         false,
         true,
         std::nullopt,
         {"1;1;A;B;01/02/2003;10:20", "1;1;A;B;01/02/2003;10:20\r\n" + third},
         {Ending::Done, Ending::Done},
         {"1|1|01/02/2003|10:20|\r\n" + trailer + thirdOut + trailer},
         "1 record delivered at 10:00:01 is not converted again"},
        {"without a date and time a delivery is a new count",
         false,
         true,
         std::nullopt,
         {"4006381333931;1\r\n", "4006381333931;1\r\n4006381333931;1\r\n5000000000001;4\r\n"},
         {Ending::Done, Ending::Done},
         {"4006381333931;1\r\n" + trailer + "4006381333931;1\r\n4006381333931;1\r\n5000000000001;4\r\n" +
          trailer},  // short lines are written as they come
         "1 record begins as delivered at 10:00:01, without a date and time: converted as a new count"},
        {"overwrite: nothing left out, the earlier records are gone with the file",
         false,
         true,
         std::nullopt,
         {first, first + third},
         {Ending::Done, Ending::Done},
         {firstOut + thirdOut + trailer},
         "",
         {},
         "0"},
        {"a damaged history is ignored",
         false,
         true,
         std::string("TALLIVO DELIVERY HISTORY 1\r\ngarbage\r\n"),
         {first + third},
         {Ending::Done},
         {firstOut + thirdOut + trailer},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own folder, so no output, history or work file carries over from one
        // row to the next.
        TempFolder rowFolder;
        const std::filesystem::path dir = rowFolder.path();
        WriteConfig(dir, [&] {
            Settings settings = TestSettings(dir.string());
            settings.ExistingFilePolicy = row.existingFilePolicy;
            return settings;
        }());
        DeliveryOptions deliveryOptions;
        deliveryOptions.newFileEachDelivery = row.newFileEachDelivery;
        deliveryOptions.skipRepeated = row.skipRepeated;
        // A spreadsheet is asked for exactly when the row lists workbook row counts.
        deliveryOptions.spreadsheet = !row.workbookRows.empty();
        ASSERT_EQ(WriteDeliveryOptions(dir / kDeliveryOptionsFileName, deliveryOptions),
                  WriteOutcome::Written);
        // Only the damaged-history row writes a file here. Every other row starts without a
        // history.
        if (row.history) WriteFile(dir / "~~deliveries.history", *row.history);
        RunOptions options = FastOptions();
        options.configPlaces = std::vector<std::filesystem::path>{dir / "orvwizard.cfg"};
        std::vector<std::string> phases;  // of the last delivery
        // Each delivery is a separate run with its own window, and the runs share only the
        // folder's files, so the history one run writes is what the next run reads.
        for (std::size_t delivery = 0; delivery < row.deliveries.size(); ++delivery) {
            // One hour apart from 10:00:01, so that each delivery's file has its own stamp.
            options.wallClock = [delivery] {
                // The lambda captures delivery by value. For delivery 2 it returns the local
                // 10:00:01 of the fixed date plus 7200 seconds, which is 12:00:01.
                return std::chrono::system_clock::time_point(std::chrono::seconds(
                    QDateTime(QDate(2026, 3, 2), QTime(10, 0, 1)).toSecsSinceEpoch() + 3600 * delivery));
            };
            PhaseRecordingWindow window(options);
            // Each delivery has its own expected ending. An exact repeat ends in NoData because
            // nothing is left to convert.
            EXPECT_EQ(RunToEnd(window, [&] { Deliver(dir, row.deliveries[delivery]); }),
                      row.endings[delivery]);
            // Overwritten on each pass, so only the last delivery's phases are checked below.
            phases = window.phases;
        }
        std::vector<std::string> outputs;
        std::vector<std::string> names;
        std::vector<std::string> workbooks;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // rfind at position 0 tests only the "OUTPUT" prefix, so the history, config and
            // options files are skipped.
            if (name.rfind("OUTPUT", 0) != 0) continue;
            (name.ends_with(".xlsx") ? workbooks : names).push_back(entry.path().string());
        }
        // Sorting by path puts the per-delivery files in stamp order, which is the order the rows
        // list them in.
        std::sort(names.begin(), names.end());
        std::sort(workbooks.begin(), workbooks.end());
        for (const std::string& name : names) outputs.push_back(ReadFile(name));
        EXPECT_EQ(outputs, row.outputs);
        // ASSERT stops the row when the counts differ, so the loop below never indexes past
        // workbookRows.
        ASSERT_EQ(workbooks.size(), row.workbookRows.size());
        for (std::size_t i = 0; i < workbooks.size(); ++i)
            EXPECT_TRUE(WorkbookSheetsWhole(workbooks[i], row.workbookRows[i])) << workbooks[i];
        // The note is the window's last word before "Done", even after the spreadsheet's phase.
        ASSERT_GE(phases.size(), 2u);
        // A NoData run ends on the note itself rather than on "Done...   Quit...". The note is
        // then the last phase, not the one before it.
        const bool nothingNew = row.endings.back() == Ending::NoData;
        if (!nothingNew) {
            EXPECT_EQ(phases.back(), "Done...   Quit...");
        }
        std::vector<std::string> spreadsheetPhases;
        for (const std::string& phase : phases)
            if (phase.starts_with("Writing the spreadsheet")) spreadsheetPhases.push_back(phase);
        if (!row.spreadsheetPhases.empty()) {
            EXPECT_EQ(spreadsheetPhases, row.spreadsheetPhases);
        }
        const std::string& note = nothingNew ? phases.back() : phases[phases.size() - 2];
        // A phase without "delivered at" counts as no note and compares as an empty string, which
        // is what rows with "" expect.
        EXPECT_EQ(note.find("delivered at") == std::string::npos ? std::string() : note, row.note);
        // Expected only when skipping is on under policy "2". With "0" the earlier records go with
        // the overwritten file, so there is nothing to compare against.
        EXPECT_EQ(Exists(dir / "~~deliveries.history"),
                  row.skipRepeated && std::string(row.existingFilePolicy) == "2");
        // Neither the work file nor its journal may remain after any row's run.
        EXPECT_FALSE(Exists(dir / "~~dati.txt"));
        EXPECT_FALSE(Exists(dir / "~~dati.journal"));
    }
}

}  // namespace
}  // namespace tallivo::testing
