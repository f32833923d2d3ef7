#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_files.h"

// What the test-only build polling_observed logged: its changes to the disk, in order, and its
// message boxes, each with how many changes came before it.
namespace tallivo::testing {

struct ObservedStep {
    std::string kind, name, target;
};

struct ObservedBox {
    std::string title;
    std::size_t stepsBefore = 0;
};

struct ObservedLog {
    std::vector<ObservedStep> steps;
    std::vector<ObservedBox> boxes;
    bool stopped = false;  // it ended itself after the last step
};

inline ObservedLog ReadObservedLog(const std::filesystem::path& path) {
    ObservedLog log;
    std::istringstream lines(std::filesystem::exists(path) ? ReadFile(path) : std::string());
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        fields.resize(4);
        if (fields[0] == "stopped" || fields[0] == "paused") {
            log.stopped = log.stopped || fields[0] == "stopped";
        } else if (fields[0] == "box") {
            log.boxes.push_back({fields[1], log.steps.size()});
        } else {
            log.steps.push_back({fields[1], fields[2], fields[3]});
        }
    }
    return log;
}

// The log once the program has opened a message box; nothing if none opened within `guard`,
// which only keeps a hung program from hanging the test.
inline std::optional<ObservedLog> WaitForBox(const std::filesystem::path& path,
                                             std::chrono::milliseconds guard = std::chrono::minutes(2)) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    for (;;) {
        ObservedLog log = ReadObservedLog(path);
        if (!log.boxes.empty()) return log;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace tallivo::testing
