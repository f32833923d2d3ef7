/*
 * Gives each wizard test a fresh temporary folder that is also the current folder, four
 * configuration paths inside it, and a message box layer that answers No to any question without a
 * queued answer. Helpers start a window and drive its modal article list dialog from a zero-delay
 * timer. Others write sample lists and configuration files as raw bytes, and read controls back as
 * text by object name, singly or as a whole snapshot. ClickSave queues one answer before clicking,
 * so the save confirmation takes it. ReportWindowOnScreen stands apart: it answers every question
 * Yes and prints layout facts for the process that started it.
 */
#include "wizard_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "common/code_page.h"
#include "common/config_file.h"
#include "uikit/screen_fit.h"
#include "wizard/preview_frame.h"
#include "wizard/preview_placement.h"

namespace tallivo::testing {

void WizardTest::SetUp() {
    // Clears answers and shown boxes left by an earlier test and turns auto-answering off, before
    // it is set again below.
    MessageBox::reset();
    // Nothing may ever wait for a person: unqueued questions are answered No.
    MessageBox::setAutoAnswer(true, MessageBox::Answer::No);
    folder_ = std::make_unique<QTemporaryDir>();
    // A fatal failure here ends SetUp, and Google Test then skips the test body.
    ASSERT_TRUE(folder_->isValid());
    root_ = std::filesystem::path(folder_->path().toStdString());
    // Kept so TearDown can leave the temporary folder before deleting it.
    previousCurrent_ = std::filesystem::current_path();
    std::filesystem::create_directories(root_ / "work");
    // Relative paths that the window creates land in work, inside the temporary folder.
    std::filesystem::current_path(root_ / "work");
    places_ = {root_ / "work" / "orvwizard.cfg", root_ / "second" / "orvwizard.cfg",
               root_ / "third" / "orvwizard.cfg", root_ / "fourth" / "orvwizard.cfg"};
    // Starts at 1 because the folder of places_[0], work, was created above.
    for (std::size_t i = 1; i < places_.size(); ++i)
        std::filesystem::create_directories(places_[i].parent_path());
}

void WizardTest::TearDown() {
    // Must come before folder_.reset(), so the folder being deleted is no longer the current
    // directory.
    std::filesystem::current_path(previousCurrent_);
    folder_.reset();
    // No queued answer, shown box or auto-answer carries over into the next test.
    MessageBox::reset();
}

std::unique_ptr<Form12a> WizardTest::StartWizard() {
    auto window = std::make_unique<Form12a>(places_);
    window->Start();
    return window;
}

// The dialog is modal, so click() returns only after it closes. The zero-delay timer fires inside
// the dialog's own event loop, finds the dialog among the window's children, runs act and rejects
// the dialog if act left it open. If no dialog is found, opened stays false and the expectation
// after the click fails.
void WizardTest::InArticleListDialog(Form12a& window, const std::function<void(ArticleListDialog&)>& act) {
    bool opened = false;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = window.findChild<ArticleListDialog*>();
        opened = dialog != nullptr;
        if (!opened) return;
        act(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    window.controls().ArticleListButton->click();
    EXPECT_TRUE(opened);
}

// Each row has seven fields to match the seven header cells, and the last two are empty. With rows
// = 2, the second row is "A2;", then the fixed digits with 2 appended, then ";Article 2;2;Shelf
// 2;;" and CRLF. The returned bytes come from BytesFromPath, so a test can compare them with the
// path the window stores.
std::string WizardTest::AddList(const char* name, int rows) {
    std::string bytes = "Art.-Nr.;EAN;Bezeichnung;Menge;Lagerort;Notiz;menge\r\n";
    for (int row = 1; row <= rows; ++row) {
        const std::string number = std::to_string(row);
        bytes += "A" + number + ";400638133393" + number + ";Article " + number + ";" + number + ";Shelf " +
                 number + ";;\r\n";
    }
    std::filesystem::create_directories(root_ / "lists");
    // WriteBytes truncates, so writing the same name again replaces the earlier list.
    WriteBytes(root_ / "lists" / name, bytes);
    return BytesFromPath(root_ / "lists" / name);
}

QString WizardTest::Value(const Form12a& window, const char* name) {
    QWidget* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
    // A missing control gives marker text rather than a failure, so a failed comparison names the
    // control.
    if (widget == nullptr) return QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
    if (auto* list = qobject_cast<QComboBox*>(widget)) return list->currentText();
    if (auto* text = qobject_cast<QLineEdit*>(widget)) return text->text();
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        // A tri-state box maps to 0 when unchecked, 1 when checked and 2 when partly checked.
        return QString::number(box->checkState() == Qt::Checked            ? 1
                               : box->checkState() == Qt::PartiallyChecked ? 2
                                                                           : 0);
    }
    // The bool converts to an integer, so the text is "1" or "0".
    if (auto* option = qobject_cast<QRadioButton*>(widget)) return QString::number(option->isChecked());
    return QStringLiteral("<no value>");
}

bool WizardTest::Enabled(const Form12a& window, const char* name) {
    QWidget* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
    // A control that is not found counts as disabled.
    return widget != nullptr && widget->isEnabled();
}

FormSnapshot WizardTest::Snapshot(const Form12a& window) {
    FormSnapshot snapshot;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        const bool holdsValue = qobject_cast<QComboBox*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                                qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget);
        // Only named combo boxes, line edits, check boxes and option buttons are recorded. A name
        // shared by two controls yields one entry.
        if (!holdsValue || widget->objectName().isEmpty()) continue;
        // Held in a local so the pointer from constData stays valid during the Value call.
        const QByteArray name = widget->objectName().toLatin1();
        snapshot[widget->objectName()] =
            Value(window, name.constData()) +
            (widget->isEnabled() ? QStringLiteral(" enabled") : QStringLiteral(" disabled"));
    }
    return snapshot;
}

void WizardTest::ClickSave(Form12a& window, MessageBox::Answer answer) {
    // The queued answer goes to whichever message box opens first. The queue comes before the auto
    // answer of No.
    MessageBox::setNextAnswer(answer);
    window.controls().Command2->click();
}

std::vector<QString> WizardTest::ShownTexts() {
    std::vector<QString> texts;
    // In the order the boxes were shown since the last reset or clearShown.
    for (const MessageBox::Shown& shown : MessageBox::shown()) texts.push_back(shown.text);
    return texts;
}

std::string WizardTest::ReadBytes(const std::filesystem::path& path) {
    // Binary mode keeps CRLF unchanged. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WizardTest::WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WizardTest::WriteConfiguration(const Settings& settings) {
    // ASSERT in a void helper returns only from this helper; the calling test goes on unless it
    // checks for a fatal failure.
    ASSERT_EQ(WriteConfigurationFile(places_.front(), settings), WriteOutcome::Written);
}

int ReportWindowOnScreen() {
    QTemporaryDir scratch;
    // Yes to every question, so start-up never waits; the configuration lives in scratch and is
    // deleted when the function returns.
    MessageBox::setAutoAnswer(true, MessageBox::Answer::Yes);
    Form12a window({std::filesystem::path(scratch.path().toStdString()) / "orvwizard.cfg"});
    window.Start();
    window.show();
    const Form12aControls& c = window.controls();
    const QRect area = UsableArea(&window);
    // The frame a window manager draws at the window's place; where the platform has none,
    // the window reckons with one all the same.
    const auto inside = [&area](QWidget* shown) {
        // The window's outer rectangle, its position plus its size grown by the expected frame,
        // must lie wholly within the usable area.
        return area.contains(QRect(shown->pos(), shown->size().grownBy(ExpectedFrame(shown))));
    };
    const auto form = [&] {
        std::ostringstream places;
        for (QWidget* w :
             std::initializer_list<QWidget*>{c.Picture1, c.Frame1, c.Frame2, c.Frame3, c.Frame4, c.Frame5,
                                             c.Frame6, c.Command1, c.Command2, c.Command6, c.Command3}) {
            // Positions are mapped into window coordinates, so the line describes the form's
            // layout whatever the window's place.
            const QPoint at = w->mapTo(&window, QPoint(0, 0));
            places << at.x() << ',' << at.y() << ' ' << w->width() << 'x' << w->height() << "; ";
        }
        return places.str();
    };
    const std::string opened = form();
    // The offset of the framed window's centre from the usable area's centre. Centred is reported
    // when its Manhattan length is at most 2; for example, an offset of (1,1) counts.
    const QPoint offCentre =
        QRect(window.pos(), window.size().grownBy(ExpectedFrame(&window))).center() - area.center();
    const bool openedInside = inside(&window);
    // Turning the toggle off and on again unfolds the preview even if it was already checked at
    // start-up.
    c.PreviewToggle->setChecked(false);
    c.PreviewToggle->setChecked(true);
    c.Combo3->setCurrentIndex(10);  // 9, TAB
    // Lets pending layout and preview updates happen before anything is measured.
    QApplication::processEvents();
    // Bools print as 0 or 1, and the place prints as its integer. "form kept" compares the layout
    // line taken after unfolding with the one taken at opening.
    std::cout << "usable " << area.width() << "x" << area.height() << " place "
              << static_cast<int>(window.previewPlacement().place()) << " opened inside " << openedInside
              << " centred " << (offCentre.manhattanLength() <= 2) << " unfolded inside "
              << (inside(&window) && inside(c.Preview->window())) << " preview shown "
              << c.Preview->isVisible() << " follows "
              << c.Preview->display()->accessibleDescription().contains(QStringLiteral("4006381333931[TAB]"))
              << " form kept " << (form() == opened) << "\n"
              << opened << std::endl;
    // Always 0; the results are only in the printed text.
    return 0;
}

}  // namespace tallivo::testing
