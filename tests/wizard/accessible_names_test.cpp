// What a screen reader says for each control: lists and text boxes by their caption, the
// captions the window shows twice told apart by the half or frame they belong to.
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>

#include "wizard_fixture.h"

namespace tallivo::testing {
namespace {

using AccessibleNamesTest = WizardTest;

// The caption a reader gives the control. Linux readers speak a list's current item as its
// name and take its caption from the labelled-by relation; elsewhere the name is the caption.
QString SpokenCaption(QWidget* widget) {
    // Qt's accessibility factory supplies the interface. A null one becomes a marker string, so
    // the expectation fails with a readable value instead of dereferencing null.
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    if (control == nullptr) return QStringLiteral("<no interface>");
    // Anything but a list (text boxes, options, check boxes, frames, buttons) is judged by its
    // accessible Name alone.
    if (control->role() != QAccessible::ComboBox) return control->text(QAccessible::Name);
    // The first label relation whose source is static text gives the caption. A label of any other
    // role is passed over, so a frame's group cannot stand in for the list's own caption.
    for (const auto& [label, relation] : control->relations(QAccessible::Label)) {
        if (label->role() == QAccessible::StaticText) return label->text(QAccessible::Name);
    }
    // With no static-text label, the caption falls back to the accessible name set on the widget
    // itself.
    return widget->accessibleName();
}

// Reads the accessible Description the same way. It returns the same marker when the widget has no
// interface.
QString Description(QWidget* widget) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(widget);
    return control == nullptr ? QStringLiteral("<no interface>") : control->text(QAccessible::Description);
}

// One expected row: the control's objectName, its spoken caption, and its description. An empty
// description means the description is not checked for that control.
struct SpokenCase {
    const char* control;
    const char* caption;
    const char* description;
};

// findChild searches all descendants by objectName. ASSERT_NE returns from this helper only, so a
// name that finds nothing ends the remaining rows of this call.
void ExpectSpoken(const QWidget& window, std::initializer_list<SpokenCase> cases) {
    for (const SpokenCase& row : cases) {
        // Names the control in any failure message, since every row runs through the same two
        // expectations.
        SCOPED_TRACE(row.control);
        QWidget* widget = window.findChild<QWidget*>(QString::fromLatin1(row.control));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(SpokenCaption(widget), QString::fromLatin1(row.caption));
        // Without a description of its own a control may speak its tooltip.
        if (row.description[0] != '\0') {
            EXPECT_EQ(Description(widget), QString::fromLatin1(row.description));
        }
    }
}

// Captions shown twice are told apart by their description. Combo9 and Combo12 both read "Filler
// (ASCII)" but describe themselves as Barcode and Quantity. The None/String options likewise split
// into File header and File terminator.
TEST_F(AccessibleNamesTest, EveryListAndTextBoxAndEveryRepeatedCaptionIsToldApart) {
    const auto window = StartWizard();
    ExpectSpoken(*window,
                 {
                     {"Text4", "Folder:", ""},
                     {"Text1", "File name:", ""},
                     {"Combo1", "File header character", "File header character"},
                     {"Text2", "File header string", ""},
                     {"Combo2", "Rec. Header", ""},
                     {"Combo3", "Barcode", ""},
                     {"Combo4", "Quantity", ""},
                     {"Combo5", "Date", ""},
                     {"Combo6", "Rec. terminator", ""},
                     {"Combo14", "Barcode Length", ""},
                     {"Combo9", "Filler (ASCII)", "Barcode"},
                     {"Combo13", "Quantity Length", ""},
                     {"Combo12", "Filler (ASCII)", "Quantity"},
                     {"Combo7", "File terminator character", "File terminator character"},
                     {"Text3", "File terminator string", ""},
                     {"Combo11", "End of file message", "End of file message"},
                     {"Option1", "Characher (ASCII)", "File header"},
                     {"Option5", "None", "File header"},
                     {"Option2", "String", "File header"},
                     {"Option4", "Characher (ASCII)", "File terminator"},
                     {"Option6", "None", "File terminator"},
                     {"Option3", "String", "File terminator"},
                     {"Check3", "Fixed length", "Barcode"},
                     {"Check4", "Fixed Length", "Quantity"},
                     {"Option10", "left", "Barcode"},
                     {"Option11", "Right", "Barcode"},
                     {"Option13", "left", "Quantity"},
                     {"Option12", "Right", "Quantity"},
                     {"Frame2", "File header", ""},
                     {"Frame6", "Fixed Length (Fill / Cut)", ""},
                     {"Check9", "Also save a spreadsheet (.xlsx)", ""},
                     {"Check10", "Skip records delivered before", ""},
                     {"Command2", "Save Parameters", ""},
                     {"PreviewToggle", "Preview", "Shows what polling would write with these settings"},
                     {"ArticleListButton", "Article list...", "No list chosen"},
                 });
}

// The dialog is built from an empty choice, so it opens with no list. Only names are checked here,
// and none of the rows needs a description.
TEST_F(AccessibleNamesTest, TheArticleListDialogNamesEachControl) {
    const ArticleListDialog dialog({});
    ExpectSpoken(dialog, {{"ListPath", "File:", ""},
                          {"ListPreview", "First rows of the list", ""},
                          {"ListColumnUnitCost", "Unit cost:", ""},
                          {"PartialCount", "Partial count: articles not scanned are left out", ""},
                          {"NoList", "No list", ""}});
}

// Walks every descendant rather than a fixed list, so any visible list or text box is covered
// without being named here.
TEST_F(AccessibleNamesTest, NoListOrTextBoxTheUserCanSeeIsNamelessOrNamedOnlyByItsFrame) {
    const auto window = StartWizard();
    // Children of a hidden window report isVisible() as false, so without show() every control
    // would be skipped.
    window->show();
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Only visible QComboBox and QLineEdit widgets are checked. Every other kind of widget,
        // and any hidden one, is skipped.
        if (!widget->isVisible() || (!qobject_cast<QComboBox*>(widget) && !qobject_cast<QLineEdit*>(widget)))
            continue;
        SCOPED_TRACE(widget->objectName().toStdString());
        const QString caption = SpokenCaption(widget);
        EXPECT_FALSE(caption.isEmpty());
        // A group box parent carries its caption in the "title" property. For a parent without
        // that property the value converts to an empty string, which the check above already rules
        // out as a caption.
        const auto* frame = widget->parentWidget();
        EXPECT_NE(caption, frame->property("title").toString()) << "only the frame's caption";
    }
}

}  // namespace
}  // namespace tallivo::testing
