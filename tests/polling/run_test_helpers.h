#pragma once

// What the in-process runs of polling share beyond the fixture: a delivery and its records,
// and ways to look at and hold a folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "uikit/message_box.h"

namespace tallivo::testing {

inline const std::string kThreeLines =
    "4006381333931;0005;A;B;01/02/2003;10:20\r\n"
    "123;12 PCS;x;y;31/12/2004;23:59\r\n"
    "no separators here\r\n";
inline const std::string kThreeRecords =
    "4006381333931|5|01/02/2003|10:20|\r\n"
    "123|12|31/12/2004|23:59|\r\n"
    "no separators here\r\n";

using Shown = MessageBox::Shown;

inline const std::string kNextStartKeeps = "; the next start will offer to finish converting it.";

// Files in `folder` named as a kept left-over, sorted.
inline std::vector<std::string> KeptNames(const std::filesystem::path& folder) {
    static const std::regex kKept(R"(~dati interrupted \d{8}-\d{6}( \(\d+\))?\.txt)");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, kKept)) names.push_back(name);
    }
    // Shorter first: "<stamp>.txt" before "<stamp> (2).txt".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// A folder its owner may read but not change, for the length of a test.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::filesystem::path path) : path_(std::move(path)) {
        std::filesystem::permissions(path_,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    ~ReadOnlyFolder() { std::filesystem::permissions(path_, std::filesystem::perms::owner_all); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    // False for root, and on Windows, where a folder's read-only bit refuses nothing.
    bool refusesWrites() const {
        std::FILE* probe = std::fopen((path_ / "probe").string().c_str(), "wb");
        if (probe == nullptr) return true;
        std::fclose(probe);
        std::filesystem::remove(path_ / "probe");
        return false;
    }

  private:
    std::filesystem::path path_;
};

inline void ExpectOneMessage(const std::string& text, const std::string& title) {
    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown()[0].text.toStdString(), text);
    EXPECT_EQ(MessageBox::shown()[0].title.toStdString(), title);
    EXPECT_EQ(MessageBox::shown()[0].buttons, MessageBox::Buttons::Ok);
}

}  // namespace tallivo::testing
