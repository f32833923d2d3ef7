// "Article list...": what the dialog shows of a list and what OK, "No list" and Cancel leave.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "common/code_page.h"
#include "uikit/code_page_text.h"
#include "wizard_fixture.h"

namespace tallivo::testing {
namespace {

using ArticleListDialogTest = WizardTest;

// Fills a ListColumnChoices indexed by each ListRole's numeric value. Roles not named keep
// whatever a default-built ListColumnChoices holds, which the expected choices below rely on when
// comparing whole values.
ListColumnChoices Choices(std::initializer_list<std::pair<ListRole, const char*>> names) {
    ListColumnChoices choices;
    for (const auto& [role, name] : names) choices[static_cast<std::size_t>(role)] = name;
    return choices;
}

// Finds a child by objectName and type together. It yields null when no child matches both.
template <typename Widget>
Widget* Child(const ArticleListDialog& dialog, const char* name) {
    return dialog.findChild<Widget*>(QString::fromLatin1(name));
}

// findText gives -1 for a column the list does not offer, and setCurrentIndex(-1) leaves the list
// with no current item. A misspelt column therefore shows as an empty current text rather than a
// failure here.
void Pick(const ArticleListDialog& dialog, const char* role, const char* column) {
    QComboBox* list = Child<QComboBox>(dialog, role);
    list->setCurrentIndex(list->findText(QString::fromUtf8(column)));
}

TEST_F(ArticleListDialogTest, ShowsTheListAndLeavesWhatItsButtonSays) {
    // stock has more than ten rows under its header and few has three, as the status lines
    // expected below show. No AddList call creates the missing path.
    const std::string stock = AddList("stock.csv", 12);
    const std::string missing = BytesFromPath(root_ / "lists" / "missing.csv");
    const std::string few = AddList("few.csv", 3);
    // Only the first rows are read: a list of any length opens at once.
    const QString read =
        QStringLiteral("More than 10 rows under the header; the columns found are chosen below.");
    // Maps the barcode role to the column "Notiz" instead of the one found, "EAN". The rows use it
    // as a choice the dialog must keep or drop.
    const ListColumnChoices code = Choices({{ListRole::Barcode, "Notiz"}});
    // Per row: the starting choice, an optional action, the button to click, the expected status
    // line, preview row count and barcode list text, and the choice that must remain.
    const struct {
        const char* name;
        ArticleListChoice given;
        std::function<void(ArticleListDialog&)> act;
        const char* press;
        QString status;
        int previewRows;
        QString barcodeColumn;
        std::optional<ArticleListChoice> left;  // the choice after the press; nothing: not accepted
    } rows[] = {
        {"a list: its first rows and the column found",
         {stock},
         {},
         "ListOk",
         read,
         10,
         "EAN",
         ArticleListChoice{stock}},
        {"a short list: its rows counted",
         {few},
         {},
         "ListOk",
         QStringLiteral("3 rows under the header; the columns found are chosen below."),
         3,
         "EAN",
         ArticleListChoice{few}},
        {"columns changed from those found are stored by name, a partial count",
         {stock, false, code},
         [](ArticleListDialog& d) {
             // Setting location to "(none)" is stored as an empty column name for that role, as
             // the expected Choices shows next to the kept Notiz.
             Pick(d, "ListColumnLocation", "(none)");
             // Ticking PartialCount turns the boolean of the stored choice to true.
             Child<QRadioButton>(d, "PartialCount")->setChecked(true);
         },
         "ListOk",
         read,
         10,
         "Notiz",
         ArticleListChoice{stock, true, Choices({{ListRole::Barcode, "Notiz"}, {ListRole::Location, ""}})}},
        {"a column given a second role is stored for both: its name no longer finds it for the first",
         {stock},
         [](ArticleListDialog& d) { Pick(d, "ListColumnArticle", "EAN"); },
         "ListOk",
         read,
         10,
         "EAN",
         ArticleListChoice{stock, false, Choices({{ListRole::Barcode, "EAN"}, {ListRole::Article, "EAN"}})}},
        {"a column set back to the one found is no choice",
         {stock, false, code},
         [](ArticleListDialog& d) { Pick(d, "ListColumnBarcode", "EAN"); },
         "ListOk",
         read,
         10,
         "EAN",
         ArticleListChoice{stock}},
        {"a missing list: a clear line, its choices kept",
         {missing, true, code},
         {},
         "ListOk",
         "There is no file under this name.",
         0,
         "(none)",
         ArticleListChoice{missing, true, code}},
        {"a path without its folders is refused",
         {stock},
         [](ArticleListDialog& d) { Child<QLineEdit>(d, "ListPath")->setText(QStringLiteral("stock.csv")); },
         "ListOk",
         "Please give the list's whole path, from the drive or the top folder.",
         0,
         "(none)",
         std::nullopt},
        {"a name the code page cannot hold is refused",
         {stock},
         [&](ArticleListDialog& d) { d.chooseFile(TextOf(missing) + QChar(0x3A9)); },
         "ListOk",
         QStringLiteral("\"\u03A9\" cannot be stored: this computer's code page (%1) has no byte for it.")
             .arg(QString::fromStdString(CodePageName())),
         10,
         "EAN",
         ArticleListChoice{stock}},
        {"\"No list\"", {stock, true, code}, {}, "NoList", read, 10, "Notiz", ArticleListChoice{}},
        {"Cancel",
         {stock},
         [](ArticleListDialog& d) { Pick(d, "ListColumnBarcode", "Notiz"); },
         "ListCancel",
         read,
         10,
         "Notiz",
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh dialog for each row, so picks and status from one row cannot carry into the
        // next.
        ArticleListDialog dialog(row.given);
        // Rows with {} hold an empty std::function. Calling one would throw bad_function_call, so
        // it is tested first.
        if (row.act) row.act(dialog);
        // click() runs the button's handlers at once, so the checks below see the state right
        // after the press without an event loop.
        Child<QPushButton>(dialog, row.press)->click();
        EXPECT_EQ(Child<QLabel>(dialog, "ListStatus")->text(), row.status);
        const auto* preview = Child<QTableWidget>(dialog, "ListPreview");
        EXPECT_EQ(preview->rowCount(), row.previewRows);
        // item() returns null on a table without rows, so the first row's second column is read
        // only when rows are expected.
        if (row.previewRows > 0) {
            EXPECT_EQ(preview->item(0, 1)->text(), QStringLiteral("4006381333931"));
        }
        EXPECT_EQ(Child<QComboBox>(dialog, "ListColumnBarcode")->currentText(), row.barcodeColumn);
        // The expected-quantity list is usable only while the preview has rows. It is disabled for
        // the missing list and the refused path, where previewRows is 0.
        EXPECT_EQ(Child<QComboBox>(dialog, "ListColumnExpected")->isEnabled(), row.previewRows > 0);
        EXPECT_EQ(Child<QComboBox>(dialog, "ListColumnExpected")->findText(QStringLiteral("menge")), -1)
            << "a second column of one name cannot be chosen by it";
        // The dialog is accepted only on rows with a resulting choice. A refused OK and Cancel
        // both leave it not accepted.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, row.left.has_value());
        // Without acceptance, choice() must still equal the starting one. Cancel therefore drops
        // the Notiz column it picked. The code-page row is accepted with stock, because the
        // refused name never replaced it.
        EXPECT_EQ(dialog.choice(), row.left.value_or(row.given));
    }
}

}  // namespace
}  // namespace tallivo::testing
