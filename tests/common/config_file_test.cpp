/*
 * Tests two files. The first is the 27-value configuration file: FormatConfiguration writes a
 * Settings record as quoted values separated by commas and line ends, with EndOfFileMessageOn as
 * the only bare number. ParseConfiguration reads them back, giving nullopt until all 27 values are
 * complete. The checks cover layout variants, every prefix of the worked example, round trips over
 * all byte values, refusals, unwritable and unreadable places, the 1 MiB read limit, and random or
 * damaged inputs. The second file is the delivery-options file of key=value lines, where anything
 * damaged reads as all options off.
 */
#include "common/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/delivery_options.h"
#include "support/test_files.h"

#ifdef __linux__
#include <sys/stat.h>
#endif

namespace tallivo {
namespace {

using tallivo::testing::kWorkedExample;
using tallivo::testing::TempFolder;
using tallivo::testing::WriteFile;

// The worked example's last value, the output folder, is a single backslash. Plain WizardDefaults
// therefore differ from it until OutputFolder is set to match.
Settings SavedWizardDefaults() {
    Settings settings = WizardDefaults();
    settings.OutputFolder = "\\";
    return settings;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text. A replacement that contains its own search text,
    // such as "\r\n" becoming "\r\n\r\n", is therefore not replaced again and cannot loop forever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A settings record whose every quoted value is `value`; the bare one stays a number.
Settings AllQuotedValues(const std::string& value) {
    Settings settings;
    // kSettingFields gives a pointer to each member, so every field, including the bare one, is
    // set first. The bare field is then reset to "0", because FormatConfiguration refuses a bare
    // value that is not a number.
    for (const SettingField& field : kSettingFields) settings.*field.member = value;
    settings.EndOfFileMessageOn = "0";
    return settings;
}

std::string ReadBytes(const std::filesystem::path& path) {
    // Read in binary so CR LF pairs reach the comparison exactly as written.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ConfigFile, WorkedExampleIsWrittenByteForByte) {
    const ConfigurationText text = FormatConfiguration(SavedWizardDefaults());
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.bytes, kWorkedExample);
}

TEST(ConfigFile, WorkedExampleReadsAsSavedDefaults) {
    EXPECT_EQ(ParseConfiguration(kWorkedExample), SavedWizardDefaults());
}

TEST(ConfigFile, LayoutVariantsReadTheSame) {
    // Each case is a layout change that must still parse to the saved defaults.
    const std::string example(kWorkedExample);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In "all on one line", the final CR LF is dropped, every other line end becomes a comma and
    // one CR LF is added back, which shows commas and line ends separate values alike. The
    // unterminated quote and the extra values come after the 27th value, so they are never
    // reached. A quoted "1" still reads as the bare number.
    const std::vector<Case> cases{
        {"LF only", ReplaceAll(example, "\r\n", "\n")},
        {"lone CR", ReplaceAll(example, "\r\n", "\r")},
        {"all on one line", ReplaceAll(example.substr(0, example.size() - 2), "\r\n", ",") + "\r\n"},
        {"no final line end", example.substr(0, example.size() - 2)},
        {"blank lines between, before and after",
         "\r\n\n" + ReplaceAll(example, "\r\n", "\r\n\r\n") + "\r\n"},
        {"blank-only lines", ReplaceAll(example, "\r\n", "\r\n  \t\r\n")},
        {"28 and more values", example + "\"extra\",\"more\"\r\n1,2,3\r\n"},
        {"unterminated quote after the 27th", example + "\"never closed"},
        {"bare value quoted", ReplaceAll(example, "1,\"<EOT>\"", "\"1\",\"<EOT>\"")},
        {"blanks around bare and quoted values",
         ReplaceAll(ReplaceAll(example, "1,\"<EOT>\"", " \t1 , \"<EOT>\""), "\"N\",\"N\"",
                    "\"N\" ,\t\"N\"  ")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseConfiguration(c.bytes), SavedWizardDefaults()) << c.name;
    }
}

TEST(ConfigFile, IncompleteInputsFail) {
    const std::string example(kWorkedExample);
    // Cuts just before the opening quote of the 27th value, leaving 26 complete values and their
    // line ends.
    const std::string withoutLastLine = example.substr(0, example.rfind("\"\\\""));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A comma at the very end starts a 27th value that never ends, so it still fails, unlike the
    // comma before a line end tested further down. Removing the closing quote of OUTPUT.TXT makes
    // the next quote close it, and the values after it fall out of step.
    const std::vector<Case> cases{
        {"empty", ""},
        {"only line ends and blanks", "\r\n\r\n \t\n\r"},
        {"26 values", withoutLastLine},
        {"26 values and a comma at the end", withoutLastLine.substr(0, withoutLastLine.size() - 2) + ","},
        {"27th quote never closed", withoutLastLine + "\"C:\\data\r\n"},
        {"a quote opened early swallows the rest", ReplaceAll(example, "\"OUTPUT.TXT\"", "\"OUTPUT.TXT")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseConfiguration(c.bytes), std::nullopt) << c.name;
    }
}

TEST(ConfigFile, EveryPrefixOfTheWorkedExampleFailsUntilTheLastValueIsComplete) {
    // The 27th value is complete once its closing quote is there; the line end may be cut off.
    const std::size_t shortestComplete = kWorkedExample.size() - 2;
    for (std::size_t length = 0; length <= kWorkedExample.size(); ++length) {
        // A copy of exactly this length, so a read past its end is caught by a sanitizer build.
        const std::string prefix(kWorkedExample.substr(0, length));
        const std::optional<Settings> settings = ParseConfiguration(prefix);
        if (length < shortestComplete) {
            EXPECT_EQ(settings, std::nullopt) << "prefix length " << length;
        } else {
            EXPECT_EQ(settings, SavedWizardDefaults()) << "prefix length " << length;
        }
    }
}

TEST(ConfigFile, QuotedValuesKeepCommasLineBreaksAndBlanks) {
    // The first line holds three values: a quoted comma, a quoted line break with edge blanks, and
    // an empty value. The loop then adds v3 to v26, making 27 values, with the 4th value landing
    // in RecordHeaderChar and the 27th in OutputFolder.
    std::string bytes = "\"a,b\",\" two\r\nlines \",\"\"\r\n";
    for (int i = 3; i < 27; ++i) bytes += "\"v" + std::to_string(i) + "\"\r\n";
    const std::optional<Settings> settings = ParseConfiguration(bytes);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->OutputFileName, "a,b");
    EXPECT_EQ(settings->FileHeaderMode, " two\r\nlines ");
    EXPECT_EQ(settings->FileHeaderValue, "");
    EXPECT_EQ(settings->RecordHeaderChar, "v3");
    EXPECT_EQ(settings->OutputFolder, "v26");
}

TEST(ConfigFile, CommaBeforeLineEndGivesAnEmptyValue) {
    // The trailing comma makes the second value empty. v2 to v26 then supply the remaining 25
    // values, so the count is still 27.
    std::string bytes = "\"a\",\r\n";
    for (int i = 2; i < 27; ++i) bytes += "\"v" + std::to_string(i) + "\"\r\n";
    const std::optional<Settings> settings = ParseConfiguration(bytes);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->OutputFileName, "a");
    EXPECT_EQ(settings->FileHeaderMode, "");
    EXPECT_EQ(settings->FileHeaderValue, "v2");
    EXPECT_EQ(settings->OutputFolder, "v26");
}

TEST(ConfigFile, WriteThenReadKeepsEveryValue) {
    std::vector<Settings> cases{WizardDefaults(), SavedWizardDefaults(), PollingDefaults()};

    Settings odd = SavedWizardDefaults();
    odd.OutputFileName = " out, put .txt ";
    odd.FileHeaderMode = "2";
    odd.FileHeaderValue = "HEADER\r\nSECOND LINE\rTHIRD\n";
    odd.FileTerminatorValue = ",,,";
    odd.EndOfFileMessageOn = "0";
    odd.EndOfFileMessage = "NONE";
    odd.ComPort = "Com-255";
    odd.OutputFolder = "C:\\My Data, 2024\\";
    odd.HideDateTime = "1";
    cases.push_back(odd);

    // The bare number may carry a leading minus.
    Settings negative = SavedWizardDefaults();
    negative.EndOfFileMessageOn = "-1";
    cases.push_back(negative);

    // Every byte value except the double quote, at the start, inside and at the end of each value.
    std::string everyByte;
    for (int code = 0; code < 256; ++code) {
        if (code != '"') everyByte += static_cast<char>(code);
    }
    // One value holding all 255 allowed bytes, followed by each byte alone and each byte at both
    // edges and doubled.
    cases.push_back(AllQuotedValues(everyByte));
    for (int code = 0; code < 256; ++code) {
        if (code == '"') continue;
        const char c = static_cast<char>(code);
        cases.push_back(AllQuotedValues(std::string(1, c)));
        cases.push_back(AllQuotedValues(std::string{c, 'x', c, c, 'y', c}));
    }
    // Blank-only values must survive even though blanks around values are skipped when reading, so
    // the blanks inside quotes count as content.
    cases.push_back(AllQuotedValues(""));
    cases.push_back(AllQuotedValues("   "));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ConfigurationText text = FormatConfiguration(cases[i]);
        ASSERT_TRUE(text.ok()) << "case " << i << " refused " << text.refusedSetting;
        EXPECT_EQ(ParseConfiguration(text.bytes), cases[i]) << "case " << i;
    }
}

TEST(ConfigFile, WriteThenReadThroughAFile) {
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "orvwizard.cfg";
    // A value with a comma, CR LF and non-ASCII bytes, read back through a real file.
    Settings settings = AllQuotedValues("a,b\r\n\xe9\xff");
    settings.OutputFolder = "\\";
    ASSERT_EQ(WriteConfigurationFile(path, settings), WriteOutcome::Written);
    EXPECT_EQ(ReadConfigurationFile(path), settings);

    // A longer file is emptied before the new content goes in.
    WriteFile(path, std::string(5000, 'x'));
    ASSERT_EQ(WriteConfigurationFile(path, SavedWizardDefaults()), WriteOutcome::Written);
    // The longer previous content must not remain after the new bytes.
    EXPECT_EQ(ReadBytes(path), kWorkedExample);
    EXPECT_EQ(ReadConfigurationFile(path), SavedWizardDefaults());
}

TEST(ConfigFile, ValuesTheFormatCannotHoldAreRefused) {
    struct Case {
        std::string Settings::*member;
        std::string value;
        const char* refused;
    };
    // A quoted value has no escape for a double quote, so any quote inside it is refused. The bare
    // value must be an optional minus followed by digits, so an empty value, one with a letter, a
    // blank or a comma, a lone minus, and a quoted number are refused.
    const std::vector<Case> cases{
        {&Settings::OutputFileName, "OUT\"PUT.TXT", "OutputFileName"},
        {&Settings::FileHeaderValue, "\"", "FileHeaderValue"},
        {&Settings::OutputFolder, "C:\\\"data\"", "OutputFolder"},
        {&Settings::EndOfFileMessageOn, "", "EndOfFileMessageOn"},
        {&Settings::EndOfFileMessageOn, "1a", "EndOfFileMessageOn"},
        {&Settings::EndOfFileMessageOn, " 1", "EndOfFileMessageOn"},
        {&Settings::EndOfFileMessageOn, "1,2", "EndOfFileMessageOn"},
        {&Settings::EndOfFileMessageOn, "-", "EndOfFileMessageOn"},
        {&Settings::EndOfFileMessageOn, "\"1\"", "EndOfFileMessageOn"},
    };
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "orvwizard.cfg";
    for (const Case& c : cases) {
        Settings settings = SavedWizardDefaults();
        settings.*c.member = c.value;
        const ConfigurationText text = FormatConfiguration(settings);
        EXPECT_EQ(text.refusedSetting, c.refused) << c.value;
        // A refusal gives no bytes at all, not a partial text.
        EXPECT_EQ(text.bytes, "") << c.value;

        WriteFile(path, "previous");
        EXPECT_EQ(WriteConfigurationFile(path, settings), WriteOutcome::RefusedQuote) << c.value;
        // A refused write leaves the existing file untouched.
        EXPECT_EQ(ReadBytes(path), "previous") << c.value;
    }

    Settings two = SavedWizardDefaults();
    two.OutputFolder = "\"";
    two.ComPort = "\"";
    // When two fields are refused, the earlier one in file order is reported, and OutputFolder is
    // the last value.
    EXPECT_EQ(FormatConfiguration(two).refusedSetting, "ComPort");
}

TEST(ConfigFile, UnwritablePlacesReportCannotWrite) {
    TempFolder folder;
    // A missing parent folder and a path that is a folder both fail to write.
    EXPECT_EQ(WriteConfigurationFile(folder.path() / "missing" / "orvwizard.cfg", SavedWizardDefaults()),
              WriteOutcome::CannotWrite);
    EXPECT_EQ(WriteConfigurationFile(folder.path(), SavedWizardDefaults()), WriteOutcome::CannotWrite);
#ifdef __linux__
    // A device that is always full, and a pipe no one reads, which would hold the open for ever.
    if (std::filesystem::exists("/dev/full")) {
        // Opening succeeds on this device, so the failure must be caught when the bytes are
        // written or flushed.
        EXPECT_EQ(WriteConfigurationFile("/dev/full", SavedWizardDefaults()), WriteOutcome::CannotWrite);
    }
    ASSERT_EQ(::mkfifo((folder / "pipe.cfg").c_str(), 0600), 0);
    EXPECT_EQ(WriteConfigurationFile(folder / "pipe.cfg", SavedWizardDefaults()), WriteOutcome::CannotWrite);
#endif
}

TEST(ConfigFile, UnreadableFilesGiveNothing) {
    TempFolder folder;
    EXPECT_EQ(ReadConfigurationFile(folder.path() / "missing.cfg"), std::nullopt);
    EXPECT_EQ(ReadConfigurationFile(folder.path()), std::nullopt);
#ifdef __linux__
    // No one writes into it: the read must not wait for a writer.
    ASSERT_EQ(::mkfifo((folder / "pipe.cfg").c_str(), 0600), 0);
    // A FIFO is not a regular file, and reading it must give nothing rather than block.
    EXPECT_EQ(ReadConfigurationFile(folder / "pipe.cfg"), std::nullopt);
#endif

    const std::filesystem::path empty = folder.path() / "empty.cfg";
    WriteFile(empty, "");
    // An empty file gives nothing rather than the defaults.
    EXPECT_EQ(ReadConfigurationFile(empty), std::nullopt);

    // Bytes after the 27th value are not read, however many there are; only the first
    // 1 MiB is looked at, and the 27 values must end within it.
    const std::size_t limit = std::size_t{1} << 20;
    const std::string example(kWorkedExample);
    const std::string withoutLastLineEnd = example.substr(0, example.size() - 2);
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
    };
    // The 1 MiB limit applies to the window that is read, not to the file size. Trailing bytes of
    // any length are fine once all 27 values end inside the window. A last value ending exactly at
    // the limit is read when the file stops there, but not when the file goes on. A 10 MB first
    // value keeps all 27 values from ending within the limit.
    const std::vector<Case> cases{
        {"tail up to the limit", example + std::string(limit - example.size(), 'x'), true},
        {"tail one byte past the limit", example + std::string(limit + 1 - example.size(), 'x'), true},
        {"10 MB tail line", example + std::string(10 * limit, 'x') + "\r\n", true},
        {"last value ends exactly at the limit",
         std::string(limit - withoutLastLineEnd.size(), '\n') + withoutLastLineEnd, true},
        {"last value ends at the limit, file goes on",
         std::string(limit - withoutLastLineEnd.size(), '\n') + withoutLastLineEnd + "more", false},
        {"10 MB first value", "\"" + std::string(10 * limit, 'x') + "\"\r\n" + example, false},
    };
    for (const Case& c : cases) {
        const std::filesystem::path place = folder.path() / "long.cfg";
        WriteFile(place, c.bytes);
        EXPECT_EQ(ReadConfigurationFile(place), c.read ? std::optional(SavedWizardDefaults()) : std::nullopt)
            << c.name;
    }
}

std::size_t CountDelimiters(std::string_view bytes) {
    // Counts every comma and line end, including those inside quotes, so the count is an upper
    // bound on the real separators.
    return static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return c == ',' || c == '\r' || c == '\n'; }));
}

// Whatever the parser accepts, the writer (when it can hold it) must give back unchanged.
void CheckRandomInput(const std::string& bytes) {
    const std::optional<Settings> settings = ParseConfiguration(bytes);
    // 27 values need at least 26 separators. With fewer delimiters in total, no reading of quotes
    // can make a valid file.
    if (CountDelimiters(bytes) < kSettingCount - 1) {
        EXPECT_EQ(settings, std::nullopt);
    }
    if (!settings) return;
    const ConfigurationText text = FormatConfiguration(*settings);
    // Only values the writer can hold are round-tripped. A parsed value containing a double quote
    // is refused.
    if (text.ok()) {
        EXPECT_EQ(ParseConfiguration(text.bytes), settings);
    }
}

TEST(ConfigFile, RandomBytesNeverBreakTheReader) {
    // A fixed seed makes any failure repeat on every run.
    std::mt19937 random(20240501);
    // Mostly the bytes that matter to the format, so that some inputs get far.
    const std::string structural = "\",\r\n 1";
    for (int round = 0; round < 3000; ++round) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 400)(random);
        std::string bytes(length, '\0');
        for (char& c : bytes) {
            // The draw is nonzero two times in three, so most bytes are quotes, commas, line ends,
            // blanks or the digit 1.
            const bool pickStructural = std::uniform_int_distribution<int>(0, 2)(random) != 0;
            c = pickStructural
                    ? structural[std::uniform_int_distribution<std::size_t>(0, structural.size() - 1)(random)]
                    : static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        }
        CheckRandomInput(bytes);
    }
}

TEST(ConfigFile, DamagedWorkedExamplesNeverBreakTheReader) {
    std::mt19937 random(7);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(kWorkedExample);
        const int changes = std::uniform_int_distribution<int>(1, 4)(random);
        for (int i = 0; i < changes; ++i) {
            // Each round makes one to four changes, and the example is far longer than four bytes,
            // so deletions never empty it and size() - 1 cannot wrap.
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
            switch (std::uniform_int_distribution<int>(0, 2)(random)) {
                case 0:
                    bytes[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
                    break;
                case 1:
                    bytes.erase(at, 1);
                    break;
                default:
                    // The inserted byte is one of the quote, comma, CR or LF.
                    bytes.insert(at, 1, "\",\r\n"[std::uniform_int_distribution<int>(0, 3)(random)]);
            }
        }
        CheckRandomInput(bytes);
        if (ParseConfiguration(bytes)) ++accepted;
    }
    // Sanity: the damage is mild enough that some inputs still read, so the round trip was exercised.
    EXPECT_GT(accepted, 0);
}

#ifdef _WIN32
// The path has blanks and an '=', so the options reader must split each line at its first '='
// only.
const std::string kListPath = "C:\\Stock take\\list = 2024.csv";
#else
const std::string kListPath = "/stock take/list = 2024.csv";
#endif

// A list chosen with a partial count or not, and header names for some roles.
ArticleListChoice ChosenList(bool partialCount, std::vector<std::pair<ListRole, std::string>> columns = {}) {
    ArticleListChoice list{kListPath, partialCount, {}};
    // Columns start unset. A pair with an empty name stores the choice of no column, which differs
    // from unset.
    for (auto& [role, name] : columns) list.columns[static_cast<std::size_t>(role)] = std::move(name);
    return list;
}

// The second file beside orvwizard.cfg: keys in any order, unknown ones passed over, and
// anything damaged means all off.
TEST(DeliveryOptionsFile, ExactBytesAndDamagedFilesMeanBothOff) {
    // Each row is checked twice: once through ParseDeliveryOptions on the bytes, and once through
    // a file holding them.
    struct Row {
        const char* name;
        std::string bytes;
        DeliveryOptions expected;
        bool pipe = false;  // a FIFO under the name, which no one writes into or reads
    };
    // Fields follow the order StayOnline, NewFileEachDelivery, Spreadsheet, SkipRepeated, then the
    // article list. Values must be exactly 0 or 1. CR LF and LF end lines, but a lone CR does not,
    // and the last line end is required. ArticleList must be a non-empty absolute path.
    // PartialCount and ListColumn keys without a list are passed over. An empty ListColumn value
    // keeps the choice of no column.
    const std::vector<Row> rows{
        {"both on", "StayOnline=1\r\nNewFileEachDelivery=1\r\n", {true, true}},
        {"stay online only", "StayOnline=1\r\nNewFileEachDelivery=0\r\n", {true, false}},
        {"new file only", "StayOnline=0\r\nNewFileEachDelivery=1\r\n", {false, true}},
        {"spreadsheet", "StayOnline=0\r\nNewFileEachDelivery=0\r\nSpreadsheet=1\r\n", {false, false, true}},
        {"spreadsheet written as off",
         "StayOnline=1\r\nNewFileEachDelivery=0\r\nSpreadsheet=0\r\n",
         {true, false}},
        {"spreadsheet line damaged", "StayOnline=1\r\nNewFileEachDelivery=1\r\nSpreadsheet=1x\r\n", {}},
        {"lone LF line ends", "StayOnline=1\nNewFileEachDelivery=1\n", {true, true}},
        {"empty", "", {}},
        {"last line end missing", "StayOnline=1\r\nNewFileEachDelivery=1", {}},
        {"lines swapped", "NewFileEachDelivery=1\r\nStayOnline=0\r\n", {false, true}},
        {"skip repeated alone", "SkipRepeated=1\r\n", {false, false, false, true}},
        {"all four, any order",
         "Spreadsheet=1\r\nSkipRepeated=1\r\nStayOnline=1\r\nNewFileEachDelivery=1\r\n",
         {true, true, true, true}},
        {"unknown key passed over", "StayOnline=1\r\nMore=7\r\nNewFileEachDelivery=1\r\n", {true, true}},
        {"skip repeated damaged", "StayOnline=1\r\nSkipRepeated=yes\r\n", {}},
        {"line without a key", "StayOnline=1\r\n=1\r\n", {}},
        {"value other than 0 or 1", "StayOnline=2\r\nNewFileEachDelivery=1\r\n", {}},
        {"value with a blank", "StayOnline= 1\r\nNewFileEachDelivery=1\r\n", {}},
        {"lone CR", "StayOnline=1\rNewFileEachDelivery=1\r", {}},
        {"the configuration file", std::string(kWorkedExample), {}},
        {"an article list, full count",
         "StayOnline=0\r\nNewFileEachDelivery=0\r\nArticleList=" + kListPath + "\r\n",
         {false, false, false, false, ChosenList(false)}},
        {"partial count and columns, any order",
         "ListColumnLocation=\r\nPartialCount=1\r\nArticleList=" + kListPath +
             "\r\nListColumnBarcode=EAN = GTIN\r\nStayOnline=1\r\n",
         {true, false, false, false,
          ChosenList(true, {{ListRole::Barcode, "EAN = GTIN"}, {ListRole::Location, ""}})}},
        {"partial count and columns without a list passed over",
         "StayOnline=1\r\nPartialCount=1\r\nListColumnBarcode=EAN\r\n",
         {true}},
        {"list path relative", "StayOnline=1\r\nArticleList=list.csv\r\n", {}},
        {"list path empty", "StayOnline=1\r\nArticleList=\r\n", {}},
        {"partial count damaged", "ArticleList=" + kListPath + "\r\nPartialCount=yes\r\n", {}},
#ifdef __linux__
        {"a pipe", "", {}, true},
#endif
    };
    TempFolder folder;
    const std::filesystem::path place = folder / kDeliveryOptionsFileName;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseDeliveryOptions(row.bytes), row.expected);
#ifdef __linux__
        if (row.pipe) {
            std::filesystem::remove(place);
            // The FIFO replaces the file. Reading must not wait for a writer and gives the row's
            // all-off result, and writing must not block but report CannotWrite.
            ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0);
            EXPECT_EQ(ReadDeliveryOptions(place), row.expected);
            EXPECT_EQ(WriteDeliveryOptions(place, {true, false}), WriteOutcome::CannotWrite);
            std::filesystem::remove(place);
            continue;
        }
#endif
        WriteFile(place, row.bytes);
        EXPECT_EQ(ReadDeliveryOptions(place), row.expected);
        // Rows that read as something written are written back and re-read, so the writer's form
        // must read the same.
        if (row.expected.anyOn()) {
            ASSERT_EQ(WriteDeliveryOptions(place, row.expected), WriteOutcome::Written);
            EXPECT_EQ(ReadDeliveryOptions(place), row.expected);
        }
    }
    ASSERT_EQ(WriteDeliveryOptions(place, {true, false}), WriteOutcome::Written);
    // With only the first two keys in use, the file holds just those two lines.
    EXPECT_EQ(ReadBytes(place), "StayOnline=1\r\nNewFileEachDelivery=0\r\n");
    // Written in the fixed order whatever the reader accepts.
    ASSERT_EQ(WriteDeliveryOptions(place, {false, true, true, true}), WriteOutcome::Written);
    EXPECT_EQ(ReadBytes(place),
              "StayOnline=0\r\nNewFileEachDelivery=1\r\nSpreadsheet=1\r\nSkipRepeated=1\r\n");
    // A missing file and a folder read as all off, the same as a damaged file.
    EXPECT_EQ(ReadDeliveryOptions(folder / "missing.opt"), DeliveryOptions{});
    EXPECT_EQ(ReadDeliveryOptions(folder.path()), DeliveryOptions{});
    WriteFile(place, "StayOnline=1\r\nNewFileEachDelivery=1\r\nMore=" + std::string(100'000, 'x') + "\r\n");
    // A line this long, even with an unknown key, makes the whole file read as all off.
    EXPECT_EQ(ReadDeliveryOptions(place), DeliveryOptions{});
    // The longest path and header names the file holds still read; a longer name is left out.
    DeliveryOptions longest{true, false, false, false, ChosenList(true)};
    // Padded to exactly kArticleListPathLimit, and every column name to kListColumnNameLimit.
    longest.articleList.path += std::string(kArticleListPathLimit - kListPath.size(), 'p');
    for (auto& column : longest.articleList.columns) column = std::string(kListColumnNameLimit, 'h');
    ASSERT_EQ(WriteDeliveryOptions(place, longest), WriteOutcome::Written);
    EXPECT_EQ(ReadDeliveryOptions(place), longest);
    longest.articleList.columns[0]->push_back('h');
    // A name with a line break cannot sit on one key=value line. Like the over-long name, it drops
    // out while the rest still reads.
    longest.articleList.columns[1] = "two\nlines";
    ASSERT_EQ(WriteDeliveryOptions(place, longest), WriteOutcome::Written);
    longest.articleList.columns[0].reset();
    longest.articleList.columns[1].reset();
    EXPECT_EQ(ReadDeliveryOptions(place), longest);
    // A path the reader would refuse is not written, so the other options still read.
    ASSERT_EQ(WriteDeliveryOptions(place, {true, false, false, false, {"list.csv"}}), WriteOutcome::Written);
    EXPECT_EQ(ReadBytes(place), "StayOnline=1\r\nNewFileEachDelivery=0\r\n");
    // Unset columns write nothing. The list lines follow the four switches, in the order
    // ArticleList, PartialCount, then the chosen columns.
    ASSERT_EQ(WriteDeliveryOptions(
                  place, {false, false, false, false, ChosenList(true, {{ListRole::Batch, "Lot"}})}),
              WriteOutcome::Written);
    EXPECT_EQ(ReadBytes(place), "StayOnline=0\r\nNewFileEachDelivery=0\r\nArticleList=" + kListPath +
                                    "\r\nPartialCount=1\r\nListColumnBatch=Lot\r\n");
    // The options file sits beside the configuration file under the same name, with the extension
    // changed to .opt.
    EXPECT_EQ(DeliveryOptionsPlace(folder / "orvwizard.cfg"), folder / "orvwizard.opt");
}

}  // namespace
}  // namespace tallivo
