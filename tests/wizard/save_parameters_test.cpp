/*
 * Drives the wizard's Save button and checks what it shows, what it writes and what loads back.
 * MessageBox is a test double: setNextAnswer presets the reply to the next question, and
 * shown()/ShownTexts() record every box. Tests therefore clear that record just before the step
 * they check. A save asks to confirm, runs its checks, then the clean-ups, then writes
 * orvwizard.cfg to every path in places_ with the delivery options beside each. A refusal stops
 * before any clean-up, shows a message and moves focus to the offending control, and parameterised
 * cases cover each refusal.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "common/code_page.h"
#include "common/config_file.h"
#include "common/delivery_options.h"
#include "uikit/code_page_text.h"
#include "wizard/preview_frame.h"
#include "wizard_fixture.h"

namespace tallivo::testing {
namespace {

using SaveParametersTest = WizardTest;

// Compared character for character with the text the window shows after a successful save.
const QString kSaved = QStringLiteral("Parameters succesfully written to file");
const QString kConfirm = QStringLiteral("Save parameters to file ?");

// A barcode fixed length ticked with length "VARIABLE": what the clean-up unticks.
void TickFixedLengthWithoutLength(const Form12aControls& c) {
    c.Check3->setCheckState(Qt::Checked);
    c.Combo14->setCurrentIndex(0);
}

// The delivery options go to orvwizard.opt beside every orvwizard.cfg, which stays the worked
// example byte for byte whatever they are; they load back and "Reset Default" clears them.
TEST_F(SaveParametersTest, ResetThenSaveWritesTheWorkedExampleEverywhere) {
    // Each row sets the four ticks and optionally a list, then gives the exact options file
    // expected. StayOnline and NewFileEachDelivery are always written; Spreadsheet, SkipRepeated
    // and ArticleList appear only when on. When all are off and no file existed before, none is
    // written.
    struct Row {
        const char* name;
        bool stayOnline;
        bool newFile;
        bool spreadsheet;
        bool skipRepeated;
        bool earlierFile;                  // an options file with all four on before the save
        std::optional<std::string> saved;  // the options file after it; nothing: none
        bool list = false;                 // a list chosen in "Article list..." with OK
    };
    // The list's path, compared later with the options file's ArticleList line and with the
    // reloaded articleList().path.
    const std::string list = AddList("stock.csv", 2);
    const std::vector<Row> rows{
        {"all options off and no file yet: none written", false, false, false, false, false, std::nullopt},
        {"both on", true, true, false, false, false, "StayOnline=1\r\nNewFileEachDelivery=1\r\n"},
        {"stay online only", true, false, false, false, false, "StayOnline=1\r\nNewFileEachDelivery=0\r\n"},
        {"a new file only", false, true, false, false, false, "StayOnline=0\r\nNewFileEachDelivery=1\r\n"},
        {"spreadsheet only", false, false, true, false, false,
         "StayOnline=0\r\nNewFileEachDelivery=0\r\nSpreadsheet=1\r\n"},
        {"skip repeated with a new file", false, true, false, true, false,
         "StayOnline=0\r\nNewFileEachDelivery=1\r\nSkipRepeated=1\r\n"},
        {"all four on", true, true, true, true, false,
         "StayOnline=1\r\nNewFileEachDelivery=1\r\nSpreadsheet=1\r\nSkipRepeated=1\r\n"},
        {"all off over an earlier file", false, false, false, false, true,
         "StayOnline=0\r\nNewFileEachDelivery=0\r\n"},
        {"a list alone", false, false, false, false, false,
         "StayOnline=0\r\nNewFileEachDelivery=0\r\nArticleList=" + list + "\r\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& place : places_) {
            // Old options files are removed so that rows cannot leak into each other. With
            // earlierFile an all-on file is written first: the all-off row then proves an existing
            // file is overwritten with zeros rather than kept or deleted.
            std::filesystem::remove(DeliveryOptionsPlace(place));
            if (row.earlierFile)
                WriteBytes(DeliveryOptionsPlace(place),
                           "StayOnline=1\r\nNewFileEachDelivery=1\r\nSpreadsheet=1\r\nSkipRepeated=1\r\n");
        }
        const auto window = StartWizard();
        MessageBox::setNextAnswer(MessageBox::Answer::Yes);
        // Command1, answered Yes, resets the form. That is why every configuration file below
        // equals kWorkedExample whatever the ticks and list are.
        window->controls().Command1->click();
        window->controls().Check7->setChecked(row.stayOnline);
        window->controls().Check8->setChecked(row.newFile);
        window->controls().Check9->setChecked(row.spreadsheet);
        window->controls().Check10->setChecked(row.skipRepeated);
        if (row.list) {
            InArticleListDialog(*window, [&](ArticleListDialog& dialog) {
                dialog.chooseFile(TextOf(list));
                dialog.findChild<QPushButton*>(QStringLiteral("ListOk"))->click();
            });
        }
        // Cleared after the reset and the dialog, so only the save's two boxes are compared.
        MessageBox::clearShown();
        ClickSave(*window);
        EXPECT_EQ(ShownTexts(), (std::vector<QString>{kConfirm, kSaved}));
        for (const auto& place : places_) {
            SCOPED_TRACE(place.string());
            EXPECT_EQ(ReadBytes(place), kWorkedExample);
            const std::filesystem::path options = DeliveryOptionsPlace(place);
            // The options file exists exactly when the row expects one, at every place.
            EXPECT_EQ(std::filesystem::exists(options), row.saved.has_value());
            if (row.saved) {
                EXPECT_EQ(ReadBytes(options), *row.saved);
            }
        }
        // The save leaves "\\" in the folder box, as it does for an empty or blank folder in the
        // clean-up test.
        EXPECT_EQ(Value(*window, "Text4"), QStringLiteral("\\"));
        EXPECT_FALSE(std::filesystem::exists(root_ / "work" / "OUTPUT.TXT"))
            << "the path check leaves nothing";

        MessageBox::clearShown();
        // A new window loads the files just written, and the empty message list shows nothing was
        // reported missing.
        const auto reloaded = StartWizard();
        EXPECT_TRUE(ShownTexts().empty()) << "no missing-file message";
        EXPECT_EQ(Value(*reloaded, "Check7"), row.stayOnline ? "1" : "0");
        EXPECT_EQ(Value(*reloaded, "Check8"), row.newFile ? "1" : "0");
        EXPECT_EQ(Value(*reloaded, "Check9"), row.spreadsheet ? "1" : "0");
        EXPECT_EQ(Value(*reloaded, "Check10"), row.skipRepeated ? "1" : "0");
        EXPECT_EQ(reloaded->articleList().path, row.list ? list : "");
        EXPECT_EQ(reloaded->controls().ArticleListName->text(), row.list ? "stock.csv" : "");
        MessageBox::setNextAnswer(MessageBox::Answer::Yes);
        // Reset clears all four ticks and the chosen list, whatever was loaded.
        reloaded->controls().Command1->click();
        EXPECT_EQ(Value(*reloaded, "Check7"), "0");
        EXPECT_EQ(Value(*reloaded, "Check8"), "0");
        EXPECT_EQ(Value(*reloaded, "Check9"), "0");
        EXPECT_EQ(Value(*reloaded, "Check10"), "0");
        EXPECT_FALSE(reloaded->articleList().chosen());
    }

    // A damaged options file loads as all off; the configuration still loads.
    WriteBytes(DeliveryOptionsPlace(places_[0]),
               "StayOnline=yes\r\nNewFileEachDelivery=1\r\nSpreadsheet=1\r\nSkipRepeated=1\r\n");
    MessageBox::clearShown();
    const auto damaged = StartWizard();
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ(Value(*damaged, "Check7"), "0");
    EXPECT_EQ(Value(*damaged, "Check8"), "0");
    EXPECT_EQ(Value(*damaged, "Check9"), "0");
    EXPECT_EQ(Value(*damaged, "Check10"), "0");

    // Stored beside an output that is replaced, the tick loads off: skipping would lose records.
    WriteBytes(DeliveryOptionsPlace(places_[0]),
               "StayOnline=0\r\nNewFileEachDelivery=0\r\nSkipRepeated=1\r\n");
    // Check10 also loads disabled, with an accessible description, while the output is replaced.
    const auto replaced = StartWizard();
    EXPECT_EQ(Value(*replaced, "Check10"), "0");
    EXPECT_FALSE(replaced->controls().Check10->isEnabled());
    EXPECT_FALSE(replaced->controls().Check10->accessibleDescription().isEmpty());
}

// On No only the question appears. The snapshot stays equal, so the ticked-without-length state
// proves no clean-up ran, the folder stays empty and no place gets a file.
TEST_F(SaveParametersTest, AnsweringNoChangesNothing) {
    const auto window = StartWizard();
    TickFixedLengthWithoutLength(window->controls());
    const FormSnapshot before = Snapshot(*window);
    MessageBox::clearShown();
    ClickSave(*window, MessageBox::Answer::No);
    EXPECT_EQ(ShownTexts(), std::vector<QString>{kConfirm});
    EXPECT_EQ(Snapshot(*window), before);
    EXPECT_EQ(Value(*window, "Text4"), QString());
    for (const auto& place : places_) EXPECT_FALSE(std::filesystem::exists(place));
}

// A ticked group whose length is VARIABLE or whose filler is NONE gets unticked. Both sides are
// saved as "N" and both fixed lengths as "0". An empty or blank-only folder is saved as "\\".
TEST_F(SaveParametersTest, CleanUpsUntickFixedLengthsAndFillTheFolder) {
    const struct {
        const char* description;
        std::function<void(const Form12aControls&)> setup;
        const char* box;
        const char* folder;
    } cases[] = {
        {"barcode length VARIABLE", TickFixedLengthWithoutLength, "Check3", ""},
        {"barcode filler NONE",
         [](const Form12aControls& c) {
             c.Check3->setCheckState(Qt::Checked);
             c.Combo9->setCurrentIndex(0);
         },
         "Check3", "   "},
        {"quantity length VARIABLE",
         [](const Form12aControls& c) {
             c.Check4->setCheckState(Qt::Checked);
             c.Combo13->setCurrentIndex(0);
         },
         "Check4", ""},
        {"quantity filler NONE",
         [](const Form12aControls& c) {
             c.Check4->setCheckState(Qt::Checked);
             c.Combo12->setCurrentIndex(0);
         },
         "Check4", " "},
    };
    // Each case starts a fresh window, so one case's clean-up cannot hide another's.
    for (const auto& [description, setup, box, folder] : cases) {
        SCOPED_TRACE(description);
        const auto window = StartWizard();
        setup(window->controls());
        window->controls().Text4->setText(QString::fromLatin1(folder));
        ClickSave(*window);
        EXPECT_EQ(Value(*window, box), QStringLiteral("0"));
        EXPECT_EQ(Value(*window, "Text4"), QStringLiteral("\\"));
        const auto saved = ReadConfigurationFile(places_[0]);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->BarcodeFixedLength, "0");
        EXPECT_EQ(saved->QuantityFixedLength, "0");
        EXPECT_EQ(saved->BarcodeJustify, "N");
        EXPECT_EQ(saved->QuantityJustify, "N");
        EXPECT_EQ(saved->OutputFolder, "\\");
    }
}

// One way the save is refused: setup puts the form in that state, and focus is the object name
// that must receive focus.
struct Refusal {
    const char* description;
    std::function<void(const Form12aControls&)> setup;
    const char* message;  // start of the message shown
    const char* focus;
};

const std::vector<Refusal>& Refusals() {
    // A function-local static, built on the first call, so the instantiation below can take its
    // size. Reserved names are refused inside a folder and in any letter case. Messages are
    // matched by their start only.
    static const std::vector<Refusal> refusals = {
        {"empty file name", [](const Form12aControls& c) { c.Text1->clear(); }, "File Name is empty !",
         "Text1"},
        {"file name in a missing folder",
         [](const Form12aControls& c) { c.Text1->setText(QStringLiteral("no such folder/OUT.TXT")); },
         "Invalid path or file name", "Text1"},
        {"file name of an existing folder",
         [](const Form12aControls& c) { c.Text1->setText(QStringLiteral(".")); }, "Invalid path or file name",
         "Text1"},
        {"empty header string", [](const Form12aControls& c) { c.Option2->setChecked(true); },
         "String is empty !", "Text2"},
        {"header character NONE",
         [](const Form12aControls& c) {
             c.Option1->setChecked(true);
             // Item 0 is NONE, which the save refuses for a character value.
             c.Combo1->setCurrentIndex(0);
         },
         "No character selected!", "Combo1"},
        {"empty terminator string", [](const Form12aControls& c) { c.Option3->setChecked(true); },
         "String is empty !", "Text3"},
        {"terminator character NONE",
         [](const Form12aControls& c) {
             c.Option4->setChecked(true);
             c.Combo7->setCurrentIndex(0);
         },
         "No character selected!", "Combo7"},
        {"the work file's name as file name",
         [](const Form12aControls& c) { c.Text1->setText(QStringLiteral("~~dati.txt")); },
         "File name: \"~~dati.txt\" is a name the terminal's data is handed over under", "Text1"},
        {"the marker's name in a folder",
         [](const Form12aControls& c) { c.Text1->setText(QStringLiteral("sub/~1~")); },
         "File name: \"sub/~1~\" is a name the terminal's data is handed over under", "Text1"},
        {"the journal's name",
         [](const Form12aControls& c) { c.Text1->setText(QStringLiteral("~~dati.journal")); },
         "File name: \"~~dati.journal\" is a name", "Text1"},
        {"the history's new copy",
         [](const Form12aControls& c) { c.Text1->setText(QStringLiteral("~~deliveries.history.new")); },
         "File name: \"~~deliveries.history.new\" is a name", "Text1"},
        // On every system: a Windows share or a memory card folds case.
        {"the data file's name in capitals",
         [](const Form12aControls& c) { c.Text1->setText(QStringLiteral("~DATI.TXT")); },
         "File name: \"~DATI.TXT\" is a name", "Text1"},
        {"a device's name", [](const Form12aControls& c) { c.Text1->setText(QStringLiteral("CON")); },
         "File name: \"CON\" is a name Windows keeps for a device", "Text1"},
        {"a device's name with an extension, any case",
         [](const Form12aControls& c) { c.Text1->setText(QStringLiteral("sub/lpt1.Txt")); },
         "File name: \"sub/lpt1.Txt\" is a name Windows keeps for a device", "Text1"},
        {"quote in the folder",
         [](const Form12aControls& c) { c.Text4->setText(QStringLiteral("C:\\\"x\"")); },
         "Folder: the double quote", "Text4"},
        {"quote in the file name",
         [](const Form12aControls& c) { c.Text1->setText(QStringLiteral("OUT\"PUT.TXT")); },
#ifdef _WIN32  // no file name may hold a double quote there, so the path check refuses it first
         "Invalid path or file name",
#else
         "File name: the double quote",
#endif
         "Text1"},
        {"quote in the header string",
         [](const Form12aControls& c) {
             c.Option2->setChecked(true);
             // The header string holds quotes, which the configuration cannot store.
             c.Text2->setText(QStringLiteral("say \"hi\""));
         },
         "File header string: the double quote", "Text2"},
        {"quote in the terminator string",
         [](const Form12aControls& c) {
             c.Option3->setChecked(true);
             c.Text3->setText(QStringLiteral("\""));
         },
         "File terminator string: the double quote", "Text3"},
    };
    return refusals;
}

// Each test instance takes an index into Refusals().
class SaveRefusalTest : public WizardTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SaveRefusalTest, RefusesWithItsMessageFocusAndNothingWritten) {
    const Refusal& refusal = Refusals()[GetParam()];
    SCOPED_TRACE(refusal.description);
    auto window = StartWizard();
    // The window is shown and activated so that real keyboard focus can be checked. Focus is then
    // parked on Command2, so a later match proves the refusal moved it.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->controls().Command2->setFocus();
    refusal.setup(window->controls());
    // Set after the refusal's own setup. An unchanged snapshot then proves the checks ran before
    // any clean-up.
    TickFixedLengthWithoutLength(window->controls());
    const FormSnapshot before = Snapshot(*window);
    MessageBox::clearShown();

    ClickSave(*window);

    // Exactly two boxes: the confirmation, then the refusal.
    ASSERT_EQ(MessageBox::shown().size(), 2u);
    EXPECT_TRUE(MessageBox::shown()[1].text.startsWith(QString::fromLatin1(refusal.message)))
        << MessageBox::shown()[1].text.toStdString();
    EXPECT_EQ(MessageBox::shown()[1].title, QStringLiteral("DOWNLOAD WIZARD"));
    EXPECT_EQ(MessageBox::shown()[1].buttons, MessageBox::Buttons::Ok);
    const QString focus = QString::fromLatin1(refusal.focus);
    // Both the window's recorded focus request and the application's actual focus widget must name
    // the expected control.
    ASSERT_NE(window->lastFocusRequest(), nullptr);
    EXPECT_EQ(window->lastFocusRequest()->objectName(), focus);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), focus);
    EXPECT_EQ(Snapshot(*window), before) << "no clean-up has run";
    for (const auto& place : places_) EXPECT_FALSE(std::filesystem::exists(place));
}

// One test instance per refusal, over indices [0, size).
INSTANTIATE_TEST_SUITE_P(Checks, SaveRefusalTest, ::testing::Range<std::size_t>(0, Refusals().size()));

// As a keyboard layout of another script types it (QTest's key clicks take ASCII only).
void TypeCharacter(QWidget* box, QChar character) {
    // The key code is 0 and only the event text carries the character, as a keyboard of another
    // script delivers it.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
    QApplication::sendEvent(box, &press);
}

// A character the code page has no byte for would be saved as "?": every text box refuses it
// as it is typed, and a tip at the box says why.
TEST_F(SaveParametersTest, CharacterWithoutAByteIsRefusedAsTypedWithATip) {
    auto window = StartWizard();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const Form12aControls& c = window->controls();
    const QString expected =
        QStringLiteral("\"%1\" cannot be stored: this computer's code page (%2) has no byte for it.")
            .arg(QChar(0x4E2D))
            .arg(QString::fromStdString(CodePageName()));
    for (QLineEdit* box : {c.Text1, c.Text2, c.Text3, c.Text4, c.Preview->sampleBox()}) {
        SCOPED_TRACE(box->objectName().toStdString());
        // Each box is enabled first, so typing reaches it whatever state the form is in.
        box->setEnabled(true);
        box->setFocus();
        const QString before = box->text();
        // The tip is hidden first, so the next check sees the tip produced by this keystroke.
        QToolTip::hideText();
        TypeCharacter(box, QChar(0x4E2D));
        EXPECT_EQ(box->text(), before);
        EXPECT_EQ(QToolTip::text(), expected);
        TypeCharacter(box, QChar(0x00E9));
        EXPECT_EQ(box->text(), before + QStringLiteral("\u00E9")) << "a character it holds is taken";
    }
}

TEST_F(SaveParametersTest, InvalidPathSelectsTheWholeFileName) {
    const auto window = StartWizard();
    window->controls().Text1->setText(QStringLiteral("missing/OUT.TXT"));
    // Deselecting first means the selection checked below can only have been made by the refusal.
    window->controls().Text1->deselect();
    MessageBox::clearShown();
    ClickSave(*window);
    EXPECT_EQ(ShownTexts(), (std::vector<QString>{kConfirm, QStringLiteral("Invalid path or file name")}));
    EXPECT_EQ(window->controls().Text1->selectedText(), QStringLiteral("missing/OUT.TXT"));
}

TEST_F(SaveParametersTest, SavedFileLoadsBackIntoTheSameForm) {
    const auto window = StartWizard();
    const Form12aControls& c = window->controls();
    c.Text4->setText(QString::fromLatin1(root_.string().c_str()));
    c.Text1->setText(QStringLiteral("STOCK,1.TXT"));
    c.Option2->setChecked(true);
    c.Text2->setText(QStringLiteral("HEADER LINE"));
    c.Option4->setChecked(true);
    // Item 27 is code 26. Combo11 item 2 reloads as "<ETX>", and Option11 reloads as "1".
    c.Combo7->setCurrentIndex(27);
    c.Check1->setCheckState(Qt::Checked);
    c.Combo11->setCurrentIndex(2);
    c.Combo2->setCurrentIndex(3);
    c.Combo3->setCurrentIndex(60);
    c.Combo4->setCurrentIndex(0);
    c.Combo5->setCurrentIndex(33);
    c.Combo6->setCurrentIndex(14);
    c.Check6->setCheckState(Qt::Checked);
    c.Check3->setCheckState(Qt::Checked);
    c.Combo14->setCurrentIndex(13);
    c.Combo9->setCurrentIndex(33);
    c.Option11->setChecked(true);
    c.Check4->setCheckState(Qt::Checked);
    c.Combo13->setCurrentIndex(6);
    c.Option9->setChecked(true);
    ClickSave(*window);
    ASSERT_EQ(ShownTexts().back(), kSaved);

    const auto reloaded = StartWizard();
    // The last message is still the save's, so loading the saved file added no message.
    EXPECT_EQ(ShownTexts().back(), kSaved) << "no missing-file message";
    // The whole reloaded form equals the saved one, including the comma in the file name.
    EXPECT_EQ(Snapshot(*reloaded), Snapshot(*window));
    EXPECT_EQ(Value(*reloaded, "Text2"), QStringLiteral("HEADER LINE"));
    EXPECT_EQ(Value(*reloaded, "Combo11"), QStringLiteral("<ETX>"));
    EXPECT_EQ(Value(*reloaded, "Option11"), QStringLiteral("1"));
}

TEST_F(SaveParametersTest, HiddenValuesAreWrittenAsTheyStand) {
    const auto window = StartWizard();
    const Form12aControls& c = window->controls();
    // Combo8 item 4 is saved as "Com-5" and Combo10 item 3 as "19200", exactly as selected.
    c.Combo8->setCurrentIndex(4);
    c.Combo10->setCurrentIndex(3);
    c.Check2->setCheckState(Qt::Unchecked);
    c.Check5->setCheckState(Qt::Checked);
    ClickSave(*window);
    const auto saved = ReadConfigurationFile(places_[0]);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->ComPort, "Com-5");
    EXPECT_EQ(saved->BaudRate, "19200");
    EXPECT_EQ(saved->DeleteMemoryOnExit, "0");
    EXPECT_EQ(saved->SplashScreen, "1");
}

TEST_F(SaveParametersTest, LaterPlacesThatCannotBeWrittenAreSkippedSilently) {
    // A later place whose folder is gone, and one where a folder stands in the file's place. The
    // save still reports success, so at least four places must exist.
    std::filesystem::remove_all(places_[1].parent_path());
    std::filesystem::create_directories(places_[2]);  // a folder where the file should be
    const auto window = StartWizard();
    MessageBox::clearShown();
    ClickSave(*window);
    EXPECT_EQ(ShownTexts(), (std::vector<QString>{kConfirm, kSaved}));
    // The places that can be written all get the same bytes.
    EXPECT_EQ(ReadBytes(places_[0]), ReadBytes(places_[3]));
    EXPECT_FALSE(ReadBytes(places_[0]).empty());
}

TEST_F(SaveParametersTest, CurrentFolderCopyThatCannotBeWrittenIsReported) {
    // A folder standing where the first place's file should be makes that copy fail. Its failure
    // is reported by name instead of the success message, yet the later places are still written.
    std::filesystem::create_directories(places_[0]);
    const auto window = StartWizard();
    MessageBox::clearShown();
    ClickSave(*window);
    ASSERT_EQ(MessageBox::shown().size(), 2u);
    const QString message = MessageBox::shown()[1].text;
    EXPECT_NE(message, kSaved);
    EXPECT_TRUE(message.contains(QStringLiteral("orvwizard.cfg"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("could not be written"))) << message.toStdString();
    EXPECT_EQ(MessageBox::shown()[1].title, QStringLiteral("DOWNLOAD WIZARD"));
    EXPECT_FALSE(ReadBytes(places_[1]).empty()) << "the other places are still written";
}

}  // namespace
}  // namespace tallivo::testing
