#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "polling/core/run_facts.h"

namespace tallivo {

// All the run and its deliveries may do with the window: show where they stand, tell and
// ask as facts (run_facts.h makes them into text), and ask whether to go on. Records are
// bytes; the window turns them into display text.
class RunWindow {
  public:
    virtual ~RunWindow() = default;
    virtual void showWaiting() = 0;
    virtual void showOffLine() = 0;
    virtual void showOnLine() = 0;
    virtual void showPhase(const Phase& phase) = 0;
    virtual void showByteCount(std::uint64_t bytes) = 0;
    virtual void showRecord(std::string_view record) = 0;
    virtual void showProgress(std::uint64_t value, std::uint64_t maximum) = 0;
    // Modal: returns once the splash has closed itself.
    virtual void showSplash(std::chrono::milliseconds life) = 0;
    // Staying online: shown from start-up on, after each delivery converted or repeated.
    virtual void showDeliveries(const DeliveriesShown& shown) = 0;
    virtual void tell(const Message& message) = 0;
    // Yes is true.
    virtual bool ask(const Question& question) = 0;
    // Handles what is pending in the window; false from the moment the user asked to stop (Esc,
    // closing the window) on.
    virtual bool goOn() = 0;
    // Waits that long with the window live: goOn() all along, false as soon as it is.
    virtual bool waitFor(std::chrono::milliseconds duration) = 0;
};

}  // namespace tallivo
