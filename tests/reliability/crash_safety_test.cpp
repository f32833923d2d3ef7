// The real polling program, fed by the simulated terminal, ended outright at chosen changes
// to the disk: a test-only build of it stops itself right after its Nth change, so that every
// kill lands where it is aimed however busy the machine is. A run without a stop lists the
// changes; a kill follows every one of them but the records' writes, of which a spread is
// taken (the first, the last and some between). After every kill each delivered record must
// be in the output file or in a file left on disk. A new start in the same folder asks about
// what is left before it creates the marker: answered Yes, it finishes the output so that it
// is byte for byte what the run would have made, overwriting or appending, and leaves nothing
// behind; answered No, it sets the work file and a delivered data file aside under new
// names, and still nothing may be lost. With a new file for each delivery, Yes finishes the
// one file the run had begun: no record may end up in two files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/delivery_options.h"
#include "common/record_layout.h"
#include "common/run_paths.h"
#include "common/sha256.h"
#include "polling/core/delivery_history.h"
#include "polling/core/stock_take_counts.h"
#include "polling_test_support.h"
#include "process_runner.h"
#include "record_accounting.h"
#include "run_test_fixture.h"
#include "support/observed_log.h"

namespace tallivo::testing {
namespace {

using namespace std::chrono_literals;

// Kills land at chosen steps, not moments: a small delivery reaches every phase.
constexpr std::uint64_t kRecords = 2000;
// Of a run of like changes (the records' writes), the first, the last and this many between.
constexpr std::size_t kSpreadInRun = 4;
// Killed runs started side by side; wine's programs start slowly and take more of the processor.
#ifdef _WIN32
constexpr std::size_t kRunsAtOnce = 3;
#else
constexpr std::size_t kRunsAtOnce = 8;
#endif
constexpr const char* kWorkFile = "~~dati.txt";
constexpr const char* kDataFile = "~dati.txt";
constexpr const char* kMarker = "~1~";
constexpr const char* kOutput = "OUTPUT.TXT";
constexpr const char* kStampedPrefix = "OUTPUT_";  // a new file for each delivery
constexpr const char* kKeptPrefix = "~dati interrupted ";
constexpr const char* kJournal = "~~dati.journal";
constexpr const char* kStockTakeWorkbook = "OUTPUT stock-take.xlsx";

// One table row: the existing-file policy and the answer the next start gets.
struct KillRow {
    const char* name;
    const char* policy;
    bool convertNow;
    std::optional<std::string> outputBefore;  // the output file before the run, if any
    std::optional<std::string> header;        // FileHeaderValue with mode "2"
    bool newFiles = false;                    // a new file for each delivery
    bool spreadsheet = false;                 // a workbook beside the output file
    // "Skip records delivered before": this many of the delivery's first records came in an
    // earlier delivery, already in the output file and the history.
    std::uint64_t repeated = 0;
    bool articleList = false;  // compared with a list: each record counted once too
};

// Test names and failure messages show the row by its name.
void PrintTo(const KillRow& row, std::ostream* out) {
    *out << row.name;
}

const KillRow kKillRows[] = {
    {"OverwriteSetAside", "0", false, std::nullopt, std::nullopt},
    {"OverwriteConvertedNow", "0", true, "an older output file\r\n", "HEADER"},
    {"AppendConvertedNow", "2", true, "an older output file\r\n", std::nullopt},
    {"NewFileConvertedNow", "0", true, std::nullopt, "HEADER", true},
    {"WorkbookConvertedNow", "0", true, std::nullopt, std::nullopt, false, true},
    {"RepeatAppendedConvertedNow", "2", true, std::nullopt, std::nullopt, false, false, kRecords / 3},
    {"StockTakeAppendedConvertedNow", "2", true, "an older output file\r\n", std::nullopt, false, false, 0,
     true},
};

// The test-only build of polling: it logs each of its changes to the disk in `stepLog` and
// ends itself outright after change number `stopAt` (0: never).
ChildSetup PollingIn(const std::filesystem::path& folder, const std::filesystem::path& stepLog,
                     std::uint64_t stopAt) {
    ChildSetup setup;
    setup.workingDirectory = folder;
    // The configuration is in the current folder; the user's own folder is never looked at.
    setup.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                         {"XDG_CONFIG_HOME", (folder / "xdg").string()},
                         {"TALLIVO_STEP_LOG", stepLog.string()},
                         {"TALLIVO_STOP_AT_STEP", std::to_string(stopAt)}};
    return setup;
}

// The steps to stop at, numbered from 1: every one, but of a run of like steps (the records'
// writes) the first, the last and a spread between.
std::vector<std::uint64_t> KillSteps(const std::vector<ObservedStep>& steps) {
    std::vector<std::uint64_t> chosen;
    for (std::size_t first = 0; first < steps.size();) {
        std::size_t end = first + 1;
        while (end < steps.size() && steps[end].kind == steps[first].kind &&
               steps[end].name == steps[first].name)
            ++end;
        const std::size_t length = end - first;
        const std::size_t picks = std::min(length, kSpreadInRun + 2);
        for (std::size_t i = 0; i < picks; ++i)
            chosen.push_back(1 + first + (picks == 1 ? 0 : i * (length - 1) / (picks - 1)));
        first = end;
    }
    return chosen;
}

ChildSetup TerminalFor(const std::filesystem::path& folder, std::uint64_t seed) {
    ChildSetup setup;
    setup.arguments = {"--folder", folder.string(),      "--records",    std::to_string(kRecords),
                       "--seed",   std::to_string(seed), "--timeout-ms", "20000"};
    return setup;
}

// The output file has changed from what was there before the run: writing has begun.
bool WritingBegun(const std::filesystem::path& folder, const std::optional<std::string>& outputBefore) {
    if (!outputBefore) return Exists(folder / kOutput) || !NamesStartingWith(folder, kStampedPrefix).empty();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(folder / kOutput, error);
    return !error && (size != outputBefore->size() || ReadFile(folder / kOutput) != *outputBefore);
}

// What the files on disk say about where the run was when it died.
std::string PhaseFromDisk(const std::filesystem::path& folder,
                          const std::optional<std::string>& outputBefore) {
    if (Exists(folder / kDataFile)) return "before the rename";
    if (Exists(folder / kWorkFile)) {
        // The workbook's folder goes only after the workbook was renamed out of it.
        for (const std::string& name : NamesStartingWith(folder, kStampedPrefix)) {
            if (name.ends_with(".xlsx")) return "workbook in place, work file not deleted yet";
        }
        if (!NamesStartingWith(folder, kWorkbookFolderPrefix).empty()) return "writing the workbook";
        if (Exists(folder / kStockTakeCountsFileName)) return "counted, the stock-take workbook not begun";
        return WritingBegun(folder, outputBefore) ? "writing" : "renamed, not writing yet";
    }
    return "after the work file was deleted";
}

// The next start, in this process so that its question can be answered: Yes lets it finish
// the run; otherwise it is stopped with Esc once start-up is over (it then waits for the
// marker to go). The configuration names the current folder, so the start runs in `folder`.
struct Restart {
    std::optional<Ending> ending;
    std::vector<MessageBox::Shown> shown;
    bool markerCreated = false;
};

Restart RestartIn(const std::filesystem::path& folder, MessageBox::Answer answer) {
    using namespace std::chrono_literals;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    MessageBox::reset();
    MessageBox::setAutoAnswer(true, MessageBox::Answer::Ok);
    MessageBox::setNextAnswer(answer);
    RunOptions options;
    options.configPlaces = std::vector<std::filesystem::path>{folder / "orvwizard.cfg"};
    options.timings.start = options.timings.poll = options.timings.shortWait = 5ms;
    options.timings.doneWait = options.timings.noDataWait = 5ms;
    Restart restart;
    {
        ScaricoS window(options);
        QEventLoop loop;
        QObject::connect(&window, &ScaricoS::ended, &loop, [&loop] { loop.quit(); });
        window.start();
        restart.markerCreated = Exists(folder / kMarker);
        if (!window.ending()) {
            const bool converting = answer == MessageBox::Answer::Yes && !MessageBox::shown().empty();
            if (!converting) QTimer::singleShot(0, &window, [&window] { PressEscape(window); });
            QTimer::singleShot(120s, &loop, [&loop] { loop.quit(); });
            loop.exec();
        }
        restart.ending = window.ending();
    }
    restart.shown = MessageBox::shown();
    MessageBox::reset();
    std::filesystem::current_path(before);
    return restart;
}

std::string Describe(const RecordCensus& census) {
    std::string text = std::to_string(census.lost.size()) + " lost, " + std::to_string(census.inOutput) +
                       " in the output, " + std::to_string(census.onlyLeftOver) + " only in left-over files;";
    for (const std::string& name : census.leftOverFiles) text += " " + name;
    if (!census.lost.empty()) text += "; first lost: " + census.lost.front();
    return text;
}

class CrashSafety : public ::testing::TestWithParam<KillRow> {
  protected:
    void SetUp() override {
        settings = TestSettings("\\");  // output, marker and data in the current folder
        settings.ExistingFilePolicy = GetParam().policy;
        if (GetParam().header) {
            settings.FileHeaderMode = "2";
            settings.FileHeaderValue = *GetParam().header;
        }
        layout = MakeRecordLayout(settings).layout;
    }

    // The delivery of `seed` is generated by the terminal side; a repeat's earlier part is made here.
    void Configure(const std::filesystem::path& dir, std::uint64_t seed) {
        WriteConfig(dir, settings);
        DeliveryOptions options{false, GetParam().newFiles, GetParam().spreadsheet, GetParam().repeated > 0};
        if (GetParam().articleList) {
            WriteFile(dir / "list.csv", "EAN;Qty\r\n4006381333931;1\r\n");
            options.articleList.path = (dir / "list.csv").string();
        }
        ASSERT_EQ(WriteDeliveryOptions(dir / kDeliveryOptionsFileName, options), WriteOutcome::Written);
        outputBefore = GetParam().outputBefore;
        if (GetParam().repeated > 0) {
            const std::vector<std::string> input = GeneratedRecords(kRecords, seed);
            std::string delivered;
            std::string converted;
            for (std::uint64_t i = 0; i < GetParam().repeated; ++i) {
                delivered += input[i] + "\r\n";
                std::string line = input[i];
                FormatRecord(line, layout);
                converted += line + "\r\n";
            }
            outputBefore = converted + "<EOT>\r\n";
            const DeliveryEntry earlier{"20260302-091502", delivered.size(), GetParam().repeated,
                                        Sha256Hex(delivered), MakeRunPaths(settings).OutputPath};
            ASSERT_TRUE(AddToDeliveryHistory((dir / kHistoryFileName).string(), earlier));
        }
        if (outputBefore) WriteFile(dir / kOutput, *outputBefore);
    }

    // With a new file for each delivery, the stamped file (the first, should there be more).
    std::string OutputName(const std::filesystem::path& dir) const {
        const std::vector<std::string> stamped = NamesStartingWith(dir, kStampedPrefix);
        return GetParam().newFiles && !stamped.empty() ? *std::min_element(stamped.begin(), stamped.end())
                                                       : kOutput;
    }

    // The output file a run of `input` makes when nothing stops it.
    std::string UninterruptedOutput(const std::vector<std::string>& input) const {
        std::string bytes;
        if (GetParam().policy == std::string("2") && outputBefore) bytes = *outputBefore;
        if (GetParam().header) bytes += *GetParam().header + "\r\n";
        for (std::size_t i = GetParam().repeated; i < input.size(); ++i) {
            std::string line = input[i];
            FormatRecord(line, layout);
            bytes += line + "\r\n";
        }
        return bytes + "<EOT>\r\n";
    }

    // One full run without a stop: checks the plain path and lists the run's changes to the
    // disk, at which the kills are then aimed.
    std::vector<ObservedStep> CalibrationRun() {
        const std::vector<std::string> input = GeneratedRecords(kRecords, 999);
        TempFolder folder;
        TempFolder logFolder;
        Configure(folder.path(), 999);
        ChildProcess terminal(TERMINAL_SIM_BINARY, TerminalFor(folder.path(), 999));
        ChildProcess polling(POLLING_OBSERVED_BINARY, PollingIn(folder.path(), logFolder / "steps", 0));
        EXPECT_EQ(polling.waitForExit(120s), 0);
        EXPECT_EQ(terminal.waitForExit(20s), 0);
        const RecordCensus census = TakeCensus(input, layout, folder.path(), OutputName(folder.path()));
        EXPECT_EQ(census.inOutput, input.size()) << Describe(census);
        EXPECT_TRUE(census.leftOverFiles.empty()) << Describe(census);
        EXPECT_TRUE(ReadFile(folder / OutputName(folder.path())) == UninterruptedOutput(input));
        const ObservedLog log = ReadObservedLog(logFolder / "steps");
        EXPECT_FALSE(log.stopped);
        std::printf("[ kills    ] a whole run: %zu changes to the disk\n", log.steps.size());
        return log.steps;
    }

    Settings settings;
    RecordLayout layout;
    std::optional<std::string> outputBefore;  // the row's, or a repeat's earlier part
};

TEST_P(CrashSafety, KilledAtEveryStepLosesNoRecord) {
    const KillRow& row = GetParam();
    const std::vector<ObservedStep> steps = CalibrationRun();
    ASSERT_FALSE(HasFailure()) << "the uninterrupted run already fails";

    std::map<std::string, int> phases;
    const std::vector<std::uint64_t> killSteps = KillSteps(steps);
    // A run killed at a late step waits through most of polling's own pauses first: a batch of
    // them waits side by side; then each is checked and started again in turn.
    struct KilledRun {
        std::uint64_t seed = 0;
        std::optional<std::string> outputBefore;
        TempFolder folder, logFolder;
        std::unique_ptr<ChildProcess> terminal, polling;
    };
    std::vector<std::unique_ptr<KilledRun>> batch;
    for (std::size_t round = 0; round < killSteps.size(); ++round) {
        if (round % kRunsAtOnce == 0) {
            batch.clear();
            for (std::size_t next = round; next < std::min(round + kRunsAtOnce, killSteps.size()); ++next) {
                auto& run = batch.emplace_back(std::make_unique<KilledRun>());
                run->seed = 1 + next;
                Configure(run->folder.path(), run->seed);
                run->outputBefore = outputBefore;
                run->terminal = std::make_unique<ChildProcess>(TERMINAL_SIM_BINARY,
                                                               TerminalFor(run->folder.path(), run->seed));
                run->polling = std::make_unique<ChildProcess>(
                    POLLING_OBSERVED_BINARY,
                    PollingIn(run->folder.path(), run->logFolder / "steps", killSteps[next]));
            }
        }
        KilledRun& run = *batch[round % kRunsAtOnce];
        const std::uint64_t seed = run.seed;
        const std::uint64_t stopAt = killSteps[round];
        const ObservedStep& aimedAt = steps[stopAt - 1];
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed) +
                     ", killed after step " + std::to_string(stopAt) + ": " + aimedAt.kind + " " +
                     aimedAt.name + " " + aimedAt.target);
        outputBefore = run.outputBefore;

        const std::vector<std::string> input = GeneratedRecords(kRecords, seed);
        ASSERT_EQ(input.size(), kRecords);
        ASSERT_EQ(std::set<std::string>(input.begin(), input.end()).size(), input.size())
            << "the generated records are not unique";

        const std::filesystem::path& dir = run.folder.path();
        ASSERT_TRUE(run.polling->started());
        run.polling->waitForExit(120s);
        ASSERT_FALSE(run.polling->running()) << "it did not reach the step";
        ASSERT_EQ(run.terminal->waitForExit(20s), 0) << "the terminal did not deliver";
        // The kill landed exactly where it was aimed: the same change, after the same ones.
        const ObservedLog log = ReadObservedLog(run.logFolder / "steps");
        ASSERT_TRUE(log.stopped) << "it ended by itself";
        ASSERT_EQ(log.steps.size(), stopAt);
        EXPECT_EQ(log.steps.back().kind, aimedAt.kind);

        const std::string phase = PhaseFromDisk(dir, outputBefore);
        ++phases[phase];
        SCOPED_TRACE("killed " + phase);
        const RecordCensus afterKill = TakeCensus(input, layout, dir, OutputName(dir));
        EXPECT_TRUE(afterKill.lost.empty()) << Describe(afterKill);

        std::vector<std::string> leftBytes;  // work file first, then data file: the order kept
        for (const char* name : {kWorkFile, kDataFile})
            if (Exists(dir / name)) leftBytes.push_back(ReadFile(dir / name));
        const std::vector<std::string> keptBefore = NamesStartingWith(dir, kKeptPrefix);
        const Restart restart =
            RestartIn(dir, row.convertNow ? MessageBox::Answer::Yes : MessageBox::Answer::No);
        const bool asked = !restart.shown.empty() && restart.shown[0].buttons == MessageBox::Buttons::YesNo;
        EXPECT_EQ(asked, !leftBytes.empty()) << "the new start must ask about what is left, and only then";
        EXPECT_FALSE(Exists(dir / kWorkFile));
        EXPECT_FALSE(Exists(dir / kDataFile));
        EXPECT_FALSE(Exists(dir / kJournal));
        EXPECT_FALSE(Exists(dir / (std::string(kJournal) + ".new")));
        EXPECT_TRUE(NamesStartingWith(dir, kWorkbookFolderPrefix).empty()) << "a workbook's folder left";

        if (row.convertNow) {
            // Finished now, exactly once: the output is what the uninterrupted run makes.
            EXPECT_EQ(restart.ending, leftBytes.empty() ? Ending::Cancelled : Ending::Done);
            EXPECT_EQ(restart.markerCreated, leftBytes.empty())
                << "converting now, the start takes no delivery";
            EXPECT_TRUE(NamesStartingWith(dir, kKeptPrefix).empty());
            std::vector<std::string> stamped = NamesStartingWith(dir, kStampedPrefix);
            const auto workbooks = std::partition(
                stamped.begin(), stamped.end(),
                [](const std::string& name) { return name.find(".xlsx") == std::string::npos; });
            if (row.newFiles) {
                EXPECT_EQ(workbooks - stamped.begin(), 1) << "one delivery, one file";
            }
            // One workbook, whole: a zip ends in its directory's end record.
            EXPECT_EQ(stamped.end() - workbooks, row.spreadsheet ? 1 : 0) << "one delivery, one workbook";
            if (row.spreadsheet && workbooks != stamped.end()) {
                const std::string book = ReadFile(dir / *workbooks);
                EXPECT_TRUE(book.size() > 22 && book.compare(book.size() - 22, 4, "PK\x05\x06") == 0)
                    << *workbooks << " is not whole";
            }
            const std::string output = ReadFile(dir / OutputName(dir));
            const std::string expected = UninterruptedOutput(input);
            EXPECT_TRUE(output == expected)
                << "the output differs from the uninterrupted run's: " << output.size() << " bytes against "
                << expected.size();
            if (row.articleList) {
                const std::optional<StockTakeCounts> counts =
                    ReadStockTakeCounts((dir / kStockTakeCountsFileName).string());
                ASSERT_TRUE(counts.has_value());
                std::uint64_t scans = counts->linesNoRecord;
                for (const StockTakeCounts::Code& code : counts->codes()) scans += code.scans;
                EXPECT_EQ(scans, kRecords) << "each record counted once";
                EXPECT_EQ(counts->deliveries, 1u);
                EXPECT_FALSE(counts->restarted) << "a delivery finished later is still the same one";
                EXPECT_TRUE(Exists(dir / kStockTakeWorkbook));
            }
        } else {
            // Set aside under new names before the marker; the start then waits as usual.
            EXPECT_EQ(restart.ending, Ending::Cancelled);
            EXPECT_TRUE(restart.markerCreated);
            std::vector<std::string> kept = NamesStartingWith(dir, kKeptPrefix);
            for (const std::string& old : keptBefore) kept.erase(std::find(kept.begin(), kept.end(), old));
            std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
                return a.size() != b.size() ? a.size() < b.size() : a < b;
            });
            ASSERT_EQ(kept.size(), leftBytes.size());
            for (std::size_t i = 0; i < kept.size(); ++i) {
                EXPECT_EQ(kept[i].compare(kept[i].size() - 4, 4, ".txt"), 0) << kept[i];
                EXPECT_TRUE(ReadFile(dir / kept[i]) == leftBytes[i])
                    << kept[i] << " differs from what was left";
            }
            if (!leftBytes.empty()) {
                ASSERT_EQ(restart.shown.size(), 2u);
                EXPECT_EQ(restart.shown[1].text.toStdString().rfind(
                              "An earlier run did not finish. Its data was kept", 0),
                          0u);
            }
        }
        std::filesystem::remove(dir / kMarker);
        const RecordCensus afterRestart = TakeCensus(input, layout, dir, OutputName(dir));
        EXPECT_TRUE(afterRestart.lost.empty()) << Describe(afterRestart);
        if (row.convertNow) {
            EXPECT_EQ(afterRestart.inBoth, 0u) << "no record may be both written and still waiting";
            EXPECT_TRUE(afterRestart.leftOverFiles.empty()) << Describe(afterRestart);
        }
        if (HasFailure()) break;  // one broken round says enough
    }

    for (const auto& [phase, count] : phases) std::printf("[ kills    ] %s: %d\n", phase.c_str(), count);
    if (HasFailure()) return;
    // Every phase of a delivery was killed in, the writing itself too, where records can be half done.
    std::vector<std::string> expected{"before the rename", "renamed, not writing yet", "writing",
                                      "after the work file was deleted"};
    if (row.spreadsheet) {
        expected.push_back("writing the workbook");
        expected.push_back("workbook in place, work file not deleted yet");
    }
    if (row.articleList) {
        expected.push_back("counted, the stock-take workbook not begun");
        expected.push_back("writing the workbook");
    }
    for (const std::string& phase : expected) EXPECT_GT(phases[phase], 0) << "no kill " << phase;
}

INSTANTIATE_TEST_SUITE_P(Policies, CrashSafety, ::testing::ValuesIn(kKillRows),
                         [](const ::testing::TestParamInfo<KillRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tallivo::testing
