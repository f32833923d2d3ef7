#include "polling/core/record_follower.h"

#include <utility>

namespace tallivo {

namespace {

constexpr std::size_t kShownRecordBytes = 4096;

}  // namespace

RecordFollower::RecordFollower(RunWindow& window, SteadyClock clock, const Timings& timings,
                               std::uint64_t maximum)
    : window_(window),
      clock_(std::move(clock)),
      screenRefresh_(timings.screenRefresh),
      eventsEvery_(timings.eventsEvery),
      maximum_(maximum) {}

void RecordFollower::recordWritten(std::string_view record, std::uint64_t charactersRead) {
    // The window's line shows a few dozen characters; a long record's start is enough, and
    // its copy stays small. Reuses its capacity: no allocation per record once grown.
    lastRecord_.assign(record.substr(0, kShownRecordBytes));
    lastCharacters_ = charactersRead;
    pending_ = true;

    const auto now = clock_();
    if (!shownOnce_ || now - lastScreen_ >= screenRefresh_) {
        shownOnce_ = true;
        lastScreen_ = now;
        showPending();
        lastEvents_ = now;
        letWindowRun();
    } else if (now - lastEvents_ >= eventsEvery_) {
        lastEvents_ = now;
        letWindowRun();
    }
}

void RecordFollower::letWindowRun() {
    if (!window_.goOn()) stopped_ = true;
}

void RecordFollower::showPending() {
    window_.showRecord(lastRecord_);
    window_.showProgress(lastCharacters_, maximum_);
    pending_ = false;
    ++screenUpdates_;
}

void RecordFollower::finish() {
    if (pending_) showPending();
    window_.showProgress(maximum_, maximum_);
    letWindowRun();
}

}  // namespace tallivo
