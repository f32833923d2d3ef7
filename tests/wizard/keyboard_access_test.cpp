// The window set up from the keyboard alone: Tab reaches every control in reading order,
// the arrows move inside an option group, Space and Enter press the focused button only.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <set>

#include "wizard/preview_placement.h"
#include "wizard_fixture.h"

namespace tallivo::testing {
namespace {

// Shared setup: a wizard shown and active, so key presses and focus behave as they do for a user.
class KeyboardAccessTest : public WizardTest {
  protected:
    // ASSERT_* cannot be used in a function that returns a value, so a window that never becomes
    // active is recorded with EXPECT and the test goes on.
    std::unique_ptr<Form12a> ShowWizard() {
        auto window = StartWizard();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }
    // The application-wide focus widget. It is null when no window of the application holds focus.
    static QWidget* Focus() { return QApplication::focusWidget(); }
    static QString FocusName() {
        return Focus() == nullptr ? QStringLiteral("<none>") : Focus()->objectName();
    }
};

TEST_F(KeyboardAccessTest, TabVisitsEveryControlInReadingOrder) {
    const auto window = ShowWizard();
    const Form12aControls& c = window->controls();
    // Every dependent control usable at once: both fixed lengths on, header and terminator
    // given as strings, a new file for each delivery, and the two character lists enabled by hand.
    c.Check3->setCheckState(Qt::Checked);
    c.Check8->setCheckState(Qt::Checked);
    c.Check4->setCheckState(Qt::Checked);
    c.Option2->setChecked(true);
    c.Option3->setChecked(true);
    c.Check1->setCheckState(Qt::Checked);
    // In string mode both character lists are disabled by the interlocks. They are enabled by hand
    // here so Tab stops on them too.
    c.Combo1->setEnabled(true);
    c.Combo7->setEnabled(true);

    // An option group is one stop, at its chosen option. The test screen has no room for the
    // preview in this window: its check box stands in the preview's place.
    const QStringList expected = {"Text4",         "Text1",
                                  "Option2",       "Combo1",
                                  "Text2",         "Combo2",
                                  "Combo3",        "Combo4",
                                  "Combo5",        "Combo6",
                                  "Check6",        "Check3",
                                  "Combo14",       "Option10",
                                  "Combo9",        "Check4",
                                  "Combo13",       "Option13",
                                  "Combo12",       "Option3",
                                  "Combo7",        "Text3",
                                  "Check1",        "Combo11",
                                  "Option8",       "ArticleListButton",
                                  "Check7",        "Check8",
                                  "Check9",        "Check10",
                                  "PreviewToggle", "Command1",
                                  "Command2",      "Command6",
                                  "Command3"};

    // Starts from Text4 with the same focus reason a Tab press gives.
    c.Text4->setFocus(Qt::TabFocusReason);
    QStringList visited;
    // One press more than there are expected names. The extra entry records where Tab goes after
    // the last button.
    for (int step = 0; step <= expected.size(); ++step) {
        visited << FocusName();
        QTest::keyClick(Focus(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited.mid(0, expected.size()), expected);
    EXPECT_EQ(visited.last(), QStringLiteral("Text4")) << "Tab after the last button goes back to the top";

    // Nothing the user could operate is left out of the walk.
    const std::set<QString> walked(visited.begin(), visited.end());
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // A control counts if it is visible, enabled and takes Tab focus. Unchosen options are
        // skipped because a group is reached only at its chosen option.
        const bool operable =
            widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
        const auto* option = qobject_cast<QRadioButton*>(widget);
        if (!operable || (option != nullptr && !option->isChecked())) continue;
        EXPECT_TRUE(walked.count(widget->objectName()))
            << widget->objectName().toStdString() << " is never reached";
    }
}

TEST_F(KeyboardAccessTest, ArrowsMoveWithinAnOptionGroupAndListsChangeWithThem) {
    const auto window = ShowWizard();
    const Form12aControls& c = window->controls();
    c.Option8->setFocus(Qt::TabFocusReason);
    // Down moves focus to the next option and chooses it at once.
    QTest::keyClick(c.Option8, Qt::Key_Down);
    EXPECT_EQ(FocusName(), QStringLiteral("Option9"));
    EXPECT_TRUE(c.Option9->isChecked());
    QTest::keyClick(c.Option9, Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab from the newly chosen Option9 must reach the control before the group.
    EXPECT_EQ(FocusName(), QStringLiteral("Combo11")) << "Shift+Tab leaves the group from its chosen option";

    c.Combo3->setFocus(Qt::TabFocusReason);
    // Home goes to the first entry of Combo3 and Down to the one after it, which must read "0".
    QTest::keyClick(c.Combo3, Qt::Key_Home);
    QTest::keyClick(c.Combo3, Qt::Key_Down);
    EXPECT_EQ(c.Combo3->currentText(), QStringLiteral("0"));
}

TEST_F(KeyboardAccessTest, SpaceOnPreviewOpensItsWindowAtTheSampleAndEscFoldsItAgain) {
    const auto window = ShowWizard();
    QCheckBox* toggle = window->controls().PreviewToggle;
    toggle->setFocus(Qt::TabFocusReason);
    // Space ticks the check box. On the test screen this opens the preview in a window of its own;
    // ownWindow() must then be non-null.
    QTest::keyClick(toggle, Qt::Key_Space);
    QWidget* own = window->previewPlacement().ownWindow();
    ASSERT_NE(own, nullptr);
    // qWaitFor keeps processing events until the window is active or its timeout runs out.
    EXPECT_TRUE(QTest::qWaitFor([own] { return own->isActiveWindow(); }));
    EXPECT_EQ(FocusName(), QStringLiteral("PreviewSample"));
    // Escape in that window must both hide it and untick the toggle.
    QTest::keyClick(Focus(), Qt::Key_Escape);
    EXPECT_FALSE(own->isVisible());
    EXPECT_FALSE(toggle->isChecked());
}

struct ButtonKeyCase {
    Qt::Key key;
    const char* button;
    const char* question;
};

TEST_F(KeyboardAccessTest, SpaceAndEnterPressTheFocusedButton) {
    // Return and Space are tried on both buttons. Enter is tried on Command1 only.
    const ButtonKeyCase cases[] = {
        {Qt::Key_Space, "Command1", "Reset all parameters ?"},
        {Qt::Key_Return, "Command1", "Reset all parameters ?"},
        {Qt::Key_Enter, "Command1", "Reset all parameters ?"},
        {Qt::Key_Space, "Command2", "Save parameters to file ?"},
        {Qt::Key_Return, "Command2", "Save parameters to file ?"},
    };
    const auto window = ShowWizard();
    for (const ButtonKeyCase& row : cases) {
        // std::to_string gives the key's numeric code in the trace.
        SCOPED_TRACE(std::string(row.button) + " key " + std::to_string(row.key));
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(row.button));
        ASSERT_NE(button, nullptr);
        button->setFocus(Qt::TabFocusReason);
        // Shown texts are cleared so each row sees only its own question. The queued answer No
        // lets the question return without confirming the action.
        MessageBox::clearShown();
        MessageBox::setNextAnswer(MessageBox::Answer::No);
        QTest::keyClick(button, row.key);
        EXPECT_EQ(ShownTexts(), std::vector<QString>{QString::fromLatin1(row.question)});
    }
}

TEST_F(KeyboardAccessTest, EnterInATextBoxOrListPressesNoButton) {
    const auto window = ShowWizard();
    const Form12aControls& c = window->controls();
    MessageBox::clearShown();
    // Two text boxes and a list. Return and Enter each must show no question and leave no modal
    // window open.
    for (QWidget* control : std::initializer_list<QWidget*>{c.Text1, c.Text4, c.Combo2}) {
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Return);
        QTest::keyClick(control, Qt::Key_Enter);
        // Closes any popup the keys opened before focus moves on.
        if (auto* list = qobject_cast<QComboBox*>(control)) list->hidePopup();
    }
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(KeyboardAccessTest, EnterOnAboutOrArticleListOpensItsWindow) {
    const struct {
        const char* button;
        const char* title;
    } rows[] = {{"Command6", "About"}, {"ArticleListButton", "Article list"}};
    const auto window = ShowWizard();
    for (const auto& row : rows) {
        auto* button = window->findChild<QPushButton*>(QString::fromLatin1(row.button));
        button->setFocus(Qt::TabFocusReason);
        QString shownTitle;
        // The window is modal: it is looked at and closed from inside its own loop.
        QTimer::singleShot(50, [&shownTitle] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shownTitle = modal->windowTitle();
                modal->close();
            }
        });
        QTest::keyClick(button, Qt::Key_Return);
        // If no modal window opened, the timer finds none and the title stays empty, which fails
        // here.
        EXPECT_EQ(shownTitle, QString::fromLatin1(row.title));
    }
}

TEST_F(KeyboardAccessTest, TabWalksTheArticleListDialogInReadingOrder) {
    // A list of three rows fills the preview and enables the column lists, so every one of them
    // takes part in the walk.
    ArticleListDialog dialog({AddList("stock.csv", 3)});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Sixteen names for sixteen presses. The last recorded name is the one after fifteen Tabs,
    // wrapping back to ListPath. The count option group is one stop at FullCount, so PartialCount
    // is not visited.
    const QStringList expected =
        QStringLiteral(
            "ListPath ListBrowse ListPreview ListColumnBarcode ListColumnArticle ListColumnDescription "
            "ListColumnExpected ListColumnUnitCost ListColumnFactor ListColumnLocation ListColumnBatch "
            "FullCount NoList ListOk ListCancel ListPath")
            .split(QLatin1Char(' '));
    dialog.findChild<QWidget*>(QStringLiteral("ListPath"))->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (qsizetype step = 0; step < expected.size(); ++step) {
        visited << FocusName();
        QTest::keyClick(Focus(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);
    // Alt and the underlined letter.
    QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(FocusName(), QStringLiteral("PartialCount"));
}

}  // namespace
}  // namespace tallivo::testing
