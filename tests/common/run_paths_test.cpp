/*
 * Checks the path rules and name checks behind a run. MakeRunPaths joins the output folder to the
 * output file and to the three work files ~1~, ~dati.txt and ~~dati.txt; OutputFolderMissing tells
 * whether the folder exists as a folder; IsHandOverName and IsDeviceName pick out output names
 * that are refused. Every case builds settings from WizardDefaults with only the folder or file
 * name changed.
 */
#include "common/run_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/code_page.h"
#include "common/device_names.h"
#include "common/hand_over_names.h"
#include "support/test_files.h"

namespace tallivo {
namespace {

using tallivo::testing::TempFolder;

// The platform's own separator, so the expected joins hold on Windows and elsewhere.
const char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

Settings WithFolder(const std::string& folder, const std::string& fileName = "OUT.TXT") {
    Settings settings = WizardDefaults();
    settings.OutputFolder = folder;
    settings.OutputFileName = fileName;
    return settings;
}

TEST(RunPaths, FolderJoinedWithOneSeparator) {
    const std::string s(1, kSeparator);
    struct Case {
        std::string folder;
        std::string prefix;
    };
    // '\\' and '' both give no prefix, so the paths stay in the current folder; a folder that
    // already ends in a separator gets no second one.
    std::vector<Case> cases{
        {"\\", ""},
        {"", ""},
        {"data", "data" + s},
        {"data/", "data/"},
        {"/srv/stock take", "/srv/stock take" + s},
        {"/srv/stock take/", "/srv/stock take/"},
        {"/", "/"},
    };
    if (kSeparator == '\\') {
        cases.push_back({"C:\\data", "C:\\data\\"});
        cases.push_back({"C:\\data\\", "C:\\data\\"});
    } else {
        // A Windows folder in a copied file: the backslash is an ordinary character here.
        cases.push_back({"C:\\data\\", "C:\\data\\/"});
    }
    for (const Case& c : cases) {
        // All four paths share the same prefix, and FileNamePart must cut the output name back out
        // of the joined path.
        const RunPaths expected{c.prefix + "OUT.TXT", c.prefix + "~1~", c.prefix + "~dati.txt",
                                c.prefix + "~~dati.txt"};
        EXPECT_EQ(MakeRunPaths(WithFolder(c.folder)), expected) << "folder '" << c.folder << "'";
        EXPECT_EQ(FileNamePart(expected.OutputPath), "OUT.TXT") << "folder '" << c.folder << "'";
    }
}

TEST(RunPaths, WithAndWithoutClosingSeparatorAgree) {
    const std::string s(1, kSeparator);
    EXPECT_EQ(MakeRunPaths(WithFolder("/srv/in")), MakeRunPaths(WithFolder("/srv/in" + s)));
}

TEST(RunPaths, OutputFolderMissing) {
    TempFolder folder;
    const std::string existing = folder.path().string();
    const std::filesystem::path aFile = folder.path() / "plain file";
    // A plain file where the folder should be counts as missing.
    std::ofstream(aFile) << "x";
    // Longer than Windows' plain names allow (260): the long form reaches it.
    const std::string longFolder =
        existing + kSeparator + std::string(120, 'a') + kSeparator + std::string(150, 'b');
    std::filesystem::create_directories(PathFromBytes(longFolder));
    struct Case {
        std::string folder;
        bool missing;
    };
    // Both current-folder forms count as present; a folder below a missing one is missing too.
    const std::vector<Case> cases{
        {"\\", false},
        {"", false},
        {existing, false},
        {existing + kSeparator, false},
        {(folder.path() / "gone").string(), true},
        {(folder.path() / "gone" / "deeper").string(), true},
        {aFile.string(), true},
        {longFolder, false},
        {longFolder + kSeparator + "gone", true},
        // An existing folder followed by a NUL byte and more: the system would see only
        // the existing part.
        {existing + std::string(1, '\0') + "gone", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputFolderMissing(WithFolder(c.folder)), c.missing) << "folder '" << c.folder << "'";
    }
}

// The output names both programs refuse, and their near misses, which stay usable.
TEST(RunPaths, OutputNamesRefused) {
    struct Case {
        const char* name;
        bool handOver;
        bool device;
    };
    // Hand-over names match ~~dati.txt in any case, in a sub folder too, and ~~WORKBOOK-x1; a
    // suffix after .txt frees the name. Device names are judged on the last part only, with an
    // extension or trailing space allowed: COM1 and lpt9 are devices, COM0 and COM10 are not.
    const Case cases[] = {
        {"~~DATI.TXT", true, false},  // a memory card or a Windows share folds case
        {"sub/~Dati.Txt", true, false}, {"~~WORKBOOK-x1", true, false}, {"~~dati.txt.bak", false, false},
        {"CON", false, true},           {"con.txt", false, true},       {"sub/Nul.dat", false, true},
        {"aux .txt", false, true},      {"COM1", false, true},          {"lpt9.TXT", false, true},
        {"PRN.a.b", false, true},       {"CONOUT$", false, true},       {"COM0.txt", false, false},
        {"COM10.txt", false, false},    {"CONSOLE.TXT", false, false},  {"XCON", false, false},
        {"con/OUT.TXT", false, false},  // a folder's name is no file's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsHandOverName(c.name), c.handOver);
        EXPECT_EQ(IsDeviceName(c.name), c.device);
    }
}

}  // namespace
}  // namespace tallivo
