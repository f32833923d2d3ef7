#include "polling/core/delivery_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/sha256.h"
#include "support/test_files.h"

namespace tallivo {
namespace {

using testing::TempFolder;

// Records as the terminal delivers them: a letter from a to e here stands for a whole record
// with its date and time.
std::string Timed(std::string_view letters) {
    std::string records;
    for (const char c : letters) {
        records += c;
        if (c >= 'a' && c <= 'e') records += ";1;A;B;D;T";
    }
    return records;
}

// Which earlier delivery a new one is found to begin with, and how many of its lines that
// leaves out: line ends of every kind, a CR LF split by the prefix, an earlier delivery whose
// last line had no end, boundaries that fall on the edge of the check's 64 KiB reads, and lines
// without a date and time, which are never left out.
TEST(DeliveryHistory, RepeatIsTheLongestEarlierDeliveryEndingAtAWholeLine) {
    const std::string edge = std::string(65535 - 10, 'x') + ";1;A;B;D;T";  // one byte short of a read
    struct Row {
        const char* name;
        std::vector<std::string> earlier;
        std::string delivery;
        std::optional<std::size_t> repeated;  // index into `earlier`
        std::uint64_t linesToSkip;
        std::uint64_t lines;  // the new delivery's own
        bool untimed = false;
    };
    const std::vector<Row> rows{
        {"none before", {}, Timed("a\r\nb\r\n"), std::nullopt, 0, 2},
        {"CR LF", {Timed("a\r\n")}, Timed("a\r\nb\r\n"), 0, 1, 2},
        {"longest of two", {Timed("a\r\n"), Timed("a\r\nb\r\n")}, Timed("a\r\nb\r\nc"), 1, 2, 3},
        {"lone LF and lone CR", {Timed("a\nb\r")}, Timed("a\nb\rc\n"), 0, 2, 3},
        {"a CR whose LF follows is no line end yet", {Timed("a\r")}, Timed("a\r\nb\r\n"), std::nullopt, 0, 2},
        {"mid-line", {Timed("a\r\nb")}, Timed("a\r\nb") + "c\r\n", std::nullopt, 0, 2},
        {"exact, last line without end", {Timed("a\r\nb")}, Timed("a\r\nb"), 0, 2, 2},
        {"last line without end, a CR LF next", {Timed("a\r\nb")}, Timed("a\r\nb\r\nc\r\n"), 0, 2, 3},
        {"last line without end, a lone CR next", {Timed("a\r\nb")}, Timed("a\r\nb\rc"), 0, 2, 3},
        {"one byte differs", {Timed("a\r\nb\r\n")}, Timed("a\r\nc\r\nd\r\n"), std::nullopt, 0, 3},
        {"CR at the end of a read, LF at the start of the next",
         {edge + "\r"},
         edge + Timed("\r\nb\r\n"),
         std::nullopt,
         0,
         2},
        {"CR at the end of a read, a new line next", {edge + "\r"}, edge + Timed("\rb\r\n"), 0, 1, 2},
        {"LF at the end of a read", {edge + "\n"}, edge + Timed("\nb\r\n"), 0, 1, 2},
        {"mid-line at the end of a read", {edge + "y"}, edge + "yz\r\n", std::nullopt, 0, 1},
        {"last line without end at the end of a read, its CR LF next",
         {edge},
         edge + Timed("\r\nb"),
         0,
         1,
         2},
        {"a line without date and time",
         {"4006381333931;1\r\n"},
         "4006381333931;1\r\n4006381333931;1\r\n5000000000001;4\r\n",
         std::nullopt,
         0,
         3,
         true},
        {"a date but no time",
         {Timed("a\r\n") + "9;1;A;B;D;\r\n"},
         Timed("a\r\n") + "9;1;A;B;D;\r\nc\r\n",
         std::nullopt,
         0,
         3,
         true},
        {"untimed lines after the repeated part do not count",
         {Timed("a\r\n")},
         Timed("a\r\n9;1\r\n"),
         0,
         1,
         2},
    };
    TempFolder folder;
    const std::string work = folder.file("~~dati.txt");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<DeliveryEntry> history;
        for (const std::string& bytes : row.earlier)
            history.push_back({"20260302-091502", bytes.size(), 0, Sha256Hex(bytes), "OUTPUT.TXT"});
        // Another output's history never counts.
        history.push_back({"20260302-091502", row.delivery.size(), 0, Sha256Hex(row.delivery), "OTHER.TXT"});
        testing::WriteFile(work, row.delivery);
        const RepeatCheck check = CheckRepeat(work, history, "OUTPUT.TXT");
        ASSERT_FALSE(check.readFailed);
        EXPECT_EQ(check.repeated.has_value(), row.repeated.has_value());
        if (check.repeated && row.repeated) {
            EXPECT_EQ(check.repeated->bytes, row.earlier[*row.repeated].size());
        }
        EXPECT_EQ(check.linesToSkip, row.linesToSkip);
        EXPECT_EQ(check.untimedRepeat.has_value(), row.untimed);
        EXPECT_EQ(check.delivery.lines, row.lines);
        EXPECT_EQ(check.delivery.bytes, row.delivery.size());
        EXPECT_EQ(check.delivery.digest, Sha256Hex(row.delivery));
    }
}

// Bounded, each delivery once, and what cannot be read back is no history.
TEST(DeliveryHistory, KeepsTheLastEntriesOnceAndIgnoresADamagedFile) {
    TempFolder folder;
    const std::string path = HistoryPath(folder.file("~~dati.txt"));
    EXPECT_EQ(path, folder.file("~~deliveries.history"));
    for (std::size_t i = 0; i < kHistoryEntries + 5; ++i) {
        const std::string bytes = std::to_string(i) + "\r\n";
        const DeliveryEntry entry{"20260302-091502", bytes.size(), 1, Sha256Hex(bytes),
                                  "C:\\stock take\\OUT.TXT"};
        ASSERT_TRUE(AddToDeliveryHistory(path, entry));
        ASSERT_TRUE(
            AddToDeliveryHistory(path, {"20260302-101502", entry.bytes, 1, entry.digest, entry.outputPath}));
    }
    const std::vector<DeliveryEntry> kept = ReadDeliveryHistory(path);
    ASSERT_EQ(kept.size(), kHistoryEntries);
    EXPECT_EQ(kept.front().digest, Sha256Hex("5\r\n"));
    EXPECT_EQ(kept.back().stamp, "20260302-091502");
    EXPECT_EQ(kept.back().outputPath, "C:\\stock take\\OUT.TXT");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));

    const std::string whole = testing::ReadFile(path);
    for (const std::string& damaged :
         {whole.substr(0, whole.size() - 1), "x" + whole, whole + "junk\r\n",
          whole.substr(0, whole.find(' ', 40)) + " z" + whole.substr(whole.find(' ', 40))}) {
        testing::WriteFile(path, damaged);
        EXPECT_TRUE(ReadDeliveryHistory(path).empty());
    }
}

}  // namespace
}  // namespace tallivo
