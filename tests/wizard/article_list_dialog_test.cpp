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

ListColumnChoices Choices(std::initializer_list<std::pair<ListRole, const char*>> names) {
    ListColumnChoices choices;
    for (const auto& [role, name] : names) choices[static_cast<std::size_t>(role)] = name;
    return choices;
}

template <typename Widget>
Widget* Child(const ArticleListDialog& dialog, const char* name) {
    return dialog.findChild<Widget*>(QString::fromLatin1(name));
}

void Pick(const ArticleListDialog& dialog, const char* role, const char* column) {
    QComboBox* list = Child<QComboBox>(dialog, role);
    list->setCurrentIndex(list->findText(QString::fromUtf8(column)));
}

TEST_F(ArticleListDialogTest, ShowsTheListAndLeavesWhatItsButtonSays) {
    const std::string stock = AddList("stock.csv", 12);
    const std::string other = AddList("other.csv", 3);
    const std::string damaged = BytesFromPath(root_ / "lists" / "damaged.xlsx");
    lists_[damaged] = {ListFault::Damaged, {}};
    const std::string missing = BytesFromPath(root_ / "lists" / "missing.csv");
    const std::vector<QString> found{"EAN",    "Artikel", "Bezeichnung", "Menge",
                                     "(none)", "(none)",  "Lagerort",    "(none)"};
    const struct {
        const char* name;
        ArticleListChoice given;
        std::function<void(ArticleListDialog&)> act;
        const char* press;
        QString status;
        int previewRows;
        std::vector<QString> columns;  // each role's list as the dialog shows it; empty: not looked at
        std::optional<ArticleListChoice> left;  // the choice after the press; nothing: not accepted
    } rows[] = {
        {"a list: its first rows and the columns found",
         {stock},
         {},
         "ListOk",
         "12 rows under the header; the columns found are chosen below.",
         10,
         found,
         ArticleListChoice{stock}},
        {"columns changed from those found are stored by name, a partial count",
         {stock, false, Choices({{ListRole::Barcode, "Code"}})},
         [](ArticleListDialog& d) {
             Pick(d, "ListColumnLocation", "(none)");
             Pick(d, "ListColumnUnitCost", "Menge");
             Child<QRadioButton>(d, "PartialCount")->setChecked(true);
         },
         "ListOk",
         "12 rows under the header; the columns found are chosen below.",
         10,
         {"Code", "Artikel", "Bezeichnung", "Menge", "Menge", "(none)", "(none)", "(none)"},
         ArticleListChoice{
             stock, true,
             Choices(
                 {{ListRole::Barcode, "Code"}, {ListRole::UnitCost, "Menge"}, {ListRole::Location, ""}})}},
        {"a column set back to the one found is no choice",
         {stock, false, Choices({{ListRole::Barcode, "Code"}})},
         [](ArticleListDialog& d) { Pick(d, "ListColumnBarcode", "EAN"); },
         "ListOk",
         "12 rows under the header; the columns found are chosen below.",
         10,
         found,
         ArticleListChoice{stock}},
        {"another file browsed to",
         {stock},
         [&](ArticleListDialog& d) { d.chooseFile(TextOf(other)); },
         "ListOk",
         "3 rows under the header; the columns found are chosen below.",
         3,
         found,
         ArticleListChoice{other}},
        {"a missing list: a clear line, its choices kept",
         {missing, true, Choices({{ListRole::Batch, "Lot"}})},
         {},
         "ListOk",
         "There is no file under this name.",
         0,
         std::vector<QString>(kListRoleCount, "(none)"),
         ArticleListChoice{missing, true, Choices({{ListRole::Batch, "Lot"}})}},
        {"a damaged list",
         {damaged},
         {},
         "ListOk",
         "The file is no list: neither a workbook (.xlsx) nor rows of text.",
         0,
         {},
         ArticleListChoice{damaged}},
        {"a path without its folders is refused",
         {stock},
         [](ArticleListDialog& d) { Child<QLineEdit>(d, "ListPath")->setText(QStringLiteral("stock.csv")); },
         "ListOk",
         "Please give the list's whole path, from the drive or the top folder.",
         0,
         {},
         std::nullopt},
        {"a name the code page cannot hold is refused",
         {stock},
         [&](ArticleListDialog& d) { d.chooseFile(TextOf(other) + QChar(0x3A9)); },
         "ListOk",
         QStringLiteral("\"\u03A9\" cannot be stored: this computer's code page (%1) has no byte for it.")
             .arg(QString::fromStdString(CodePageName())),
         10,
         found,
         ArticleListChoice{stock}},
        {"no path and OK",
         {},
         {},
         "ListOk",
         "Please choose a list, or \"No list\" to compare with none.",
         0,
         {},
         std::nullopt},
        {"\"No list\"",
         {stock, true},
         {},
         "NoList",
         "12 rows under the header; the columns found are chosen below.",
         10,
         found,
         ArticleListChoice{}},
        {"Cancel",
         {stock},
         [](ArticleListDialog& d) { Pick(d, "ListColumnBarcode", "Code"); },
         "ListCancel",
         "12 rows under the header; the columns found are chosen below.",
         10,
         {},
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ArticleListDialog dialog(row.given, ListReader());
        if (row.act) row.act(dialog);
        Child<QPushButton>(dialog, row.press)->click();
        EXPECT_EQ(Child<QLabel>(dialog, "ListStatus")->text(), row.status);
        const auto* preview = Child<QTableWidget>(dialog, "ListPreview");
        EXPECT_EQ(preview->rowCount(), row.previewRows);
        if (row.previewRows > 0) {
            EXPECT_EQ(preview->verticalHeaderItem(0)->text(), QStringLiteral("2")) << "the file's line";
            EXPECT_EQ(preview->item(0, 1)->text(), QStringLiteral("4006381333931"));
        }
        std::vector<QString> columns;
        for (const char* role :
             {"ListColumnBarcode", "ListColumnArticle", "ListColumnDescription", "ListColumnExpected",
              "ListColumnUnitCost", "ListColumnFactor", "ListColumnLocation", "ListColumnBatch"})
            columns.push_back(Child<QComboBox>(dialog, role)->currentText());
        if (!row.columns.empty()) {
            EXPECT_EQ(columns, row.columns);
        }
        EXPECT_EQ(dialog.result() == QDialog::Accepted, row.left.has_value());
        EXPECT_EQ(dialog.choice(), row.left.value_or(row.given));
    }
}

}  // namespace
}  // namespace tallivo::testing
