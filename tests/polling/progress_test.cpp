/*
 * Checks two pieces of progress reporting: that ScaleProgress brings 64-bit progress into int
 * range while keeping the value-to-maximum ratio, and that RecordFollower, driven by a hand-set
 * clock, shows records at screen rate while still running event rounds. RecordingView is a fake
 * window that logs what the follower hands it. The last test uses the view's goOn result to raise
 * the follower's stop request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "polling/core/record_follower.h"
#include "polling/progress_scale.h"

namespace tallivo {
namespace {

TEST(ScaleProgress, KeepsProportionsWithinIntRange) {
    struct Row {
        std::uint64_t value, maximum;
        int expectedValue, expectedMaximum;
    };
    const std::uint64_t big = 6'000'000'000ULL;  // above INT_MAX and UINT_MAX
    // Each row's expected pair is both inputs divided by one factor, e.g. 6'000'000'000 / 3 =
    // 2'000'000'000, which is within INT_MAX (2'147'483'647); big / 2 = 3'000'000'000 becomes
    // 1'000'000'000.
    const std::vector<Row> rows{
        {0, 100, 0, 100},
        {37, 100, 37, 100},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {big, big, 2'000'000'000, 2'000'000'000},  // divided by 3
        {big / 2, big, 1'000'000'000, 2'000'000'000},
        {UINT64_MAX, UINT64_MAX, static_cast<int>(UINT64_MAX / (UINT64_MAX / INT_MAX + 1)),
         static_cast<int>(UINT64_MAX / (UINT64_MAX / INT_MAX + 1))},
        {200, 100, 100, 100},  // never past the end
    };
    for (const Row& row : rows) {
        const ScaledProgress scaled = ScaleProgress(row.value, row.maximum);
        EXPECT_EQ(scaled.value, row.expectedValue) << row.value << "/" << row.maximum;
        EXPECT_EQ(scaled.maximum, row.expectedMaximum) << row.value << "/" << row.maximum;
        // Holds for every row, including 0/100 and the clamped 200/100, so the scaled range is
        // never empty.
        EXPECT_GT(scaled.maximum, 0);
    }
}

// Records what the follower hands to the window.
class RecordingView : public RunWindow {
  public:
    void showWaiting() override {}
    void showOffLine() override {}
    void showOnLine() override {}
    void showPhase(const Phase&) override {}
    void showByteCount(std::uint64_t) override {}
    // Copied into a std::string because the string_view may refer to the caller's temporary.
    void showRecord(std::string_view record) override { records.emplace_back(record); }
    void showProgress(std::uint64_t value, std::uint64_t maximum) override {
        progress.push_back(value);
        lastMaximum = maximum;
    }
    void showSplash(std::chrono::milliseconds) override {}
    void showDeliveries(const DeliveriesShown&) override {}
    void tell(const Message&) override {}
    bool ask(const Question&) override { return false; }
    // Counts every event round and reports a stop once the test sets stop.
    bool goOn() override {
        ++eventRounds;
        return !stop;
    }
    bool waitFor(std::chrono::milliseconds) override { return !stop; }

    std::vector<std::string> records;
    std::vector<std::uint64_t> progress;
    std::uint64_t lastMaximum = 0;
    int eventRounds = 0;
    bool stop = false;
};

TEST(RecordFollower, ShowsAtScreenRateAndAlwaysTheFinalState) {
    using namespace std::chrono_literals;
    // Time is advanced by hand through the lambda below, so the rates checked are exact and
    // independent of the machine.
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    RecordingView view;
    Timings timings;  // 16 ms screen, events every 4 ms
    const std::uint64_t maximum = 10'000;
    RecordFollower follower(
        view, [&] { return now; }, timings, maximum);

    // 1000 records, one per millisecond: one second of writing.
    for (int i = 1; i <= 1000; ++i) {
        // The byte count reaches 1000 * 9 = 9000, below the maximum of 10'000, so the final
        // progress equal to the maximum can only come from finish().
        follower.recordWritten("record " + std::to_string(i), static_cast<std::uint64_t>(i) * 9);
        now += 1ms;
    }
    follower.finish();

    // About one update per 16 ms (plus the first and the final one), not one per record.
    EXPECT_GE(view.records.size(), 60u);
    // 1000 ms / 16 ms is about 62 updates, plus the first and the final one, giving the 60 to 66
    // band.
    EXPECT_LE(view.records.size(), 66u);
    EXPECT_EQ(view.records.front(), "record 1");
    EXPECT_EQ(view.records.back(), "record 1000");
    // Events still run every 4 ms so a key press is seen while writing.
    EXPECT_GE(view.eventRounds, 240);
    // 1000 ms / 4 ms is 250 event rounds, checked within 10 either way.
    EXPECT_LE(view.eventRounds, 260);
    ASSERT_FALSE(view.progress.empty());
    EXPECT_EQ(view.progress.back(), maximum);
    EXPECT_EQ(view.lastMaximum, maximum);
    // Progress shown never goes backwards.
    for (std::size_t i = 1; i < view.progress.size(); ++i) EXPECT_LE(view.progress[i - 1], view.progress[i]);
}

TEST(RecordFollower, PassesTheStopToTheWriter) {
    RecordingView view;
    // Uses the real steady clock and default Timings, with a maximum of 10.
    RecordFollower follower(view, SystemSteadyClock(), Timings{}, 10);
    follower.recordWritten("first", 5);
    // The view has not reported a stop yet, so none is requested.
    EXPECT_FALSE(follower.stopRequested());
    view.stop = true;
    // Only after the view turns stop on does finish() leave the follower with a stop request.
    follower.finish();
    EXPECT_TRUE(follower.stopRequested());
}

}  // namespace
}  // namespace tallivo
