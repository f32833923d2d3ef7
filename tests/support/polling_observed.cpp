// Linked into a test-only build of the polling program, never into what ships. It logs, one
// tab-separated line each (names may hold blanks), every change the program makes to the disk
// and every message box as it opens, to TALLIVO_STEP_LOG; and it ends the process outright
// right after change number TALLIVO_STOP_AT_STEP (counted from 1), as a kill there would; or
// it pauses after the first change TALLIVO_PAUSE_AFTER names ("rename ~~dati.journal.new")
// until the file TALLIVO_GO_FILE exists, so that another program can take hold of a file
// there. A test then waits for what happened, not for a time: a kill lands where it is aimed,
// a hold where it is meant and a box is seen open however fast or loaded the machine is.
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#undef MessageBox  // windows.h's macro would rename the program's own class
#else
#include <csignal>
#endif

#include "polling/core/disk.h"
#include "uikit/message_box.h"

namespace tallivo::testing {
namespace {

std::FILE* stepLog = nullptr;

const char* StepName(DiskStep step) {
    switch (step) {
        case DiskStep::Create:
            return "create";
        case DiskStep::Write:
            return "write";
        case DiskStep::Truncate:
            return "truncate";
        case DiskStep::Rename:
            return "rename";
        case DiskStep::Link:
            return "link";
        case DiskStep::Unlink:
            return "unlink";
        case DiskStep::Flush:
            return "flush";
        case DiskStep::FlushFolder:
            break;
    }
    return "flush-folder";
}

// The last part of a path: the log names files, the folder is the test's own.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void EndOutright() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 137);
#else
    std::raise(SIGKILL);
#endif
    std::_Exit(137);
}

// Flushed at once: the test reads it while the box waits.
void LogOpeningBox(const QString& title) {
    if (stepLog == nullptr) return;
    std::fprintf(stepLog, "box\t%s\n", title.toStdString().c_str());
    std::fflush(stepLog);
}

class PollingObserved : public DiskWatcher {
  public:
    PollingObserved() {
        if (const char* stop = std::getenv("TALLIVO_STOP_AT_STEP"))
            stopAt_ = std::strtoull(stop, nullptr, 10);
        if (const char* log = std::getenv("TALLIVO_STEP_LOG")) stepLog = std::fopen(log, "wb");
        if (const char* pause = std::getenv("TALLIVO_PAUSE_AFTER")) pauseAfter_ = pause;
        if (const char* go = std::getenv("TALLIVO_GO_FILE")) goFile_ = go;
        WatchDisk(this);
        MessageBox::setOpeningHook(LogOpeningBox);
    }
    ~PollingObserved() override {
        WatchDisk(nullptr);
        if (stepLog != nullptr) std::fclose(stepLog);
        stepLog = nullptr;
    }

    // Its number, its kind, the file's name and, for a rename or link, the new one.
    void changed(const DiskChange& change) override {
        ++steps_;
        if (stepLog != nullptr)
            std::fprintf(stepLog, "%llu\t%s\t%s\t%s\n", steps_, StepName(change.step),
                         FileName(change.path).c_str(), FileName(change.target).c_str());
        if (!pauseAfter_.empty() &&
            pauseAfter_ == std::string(StepName(change.step)) + " " + FileName(change.path))
            pause();
        if (steps_ != stopAt_) return;
        if (stepLog != nullptr) {
            std::fprintf(stepLog, "stopped\n");
            std::fclose(stepLog);
        }
        EndOutright();
    }

  private:
    void pause() {
        pauseAfter_.clear();  // once
        if (stepLog != nullptr) {
            std::fprintf(stepLog, "paused\n");
            std::fflush(stepLog);
        }
        std::error_code error;
        while (!std::filesystem::exists(goFile_, error))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    unsigned long long steps_ = 0;
    unsigned long long stopAt_ = 0;  // 0: never
    std::string pauseAfter_;
    std::string goFile_;
};

PollingObserved observed;

}  // namespace
}  // namespace tallivo::testing
