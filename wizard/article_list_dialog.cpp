/*
 * Lets the user pick an article list file, shows its header and first rows, maps each list role to
 * a header column, and chooses full or partial count, all kept in choice_. The path box, Browse
 * and chooseFile all lead to ReadList. ReadList reads the file and hands the reading to
 * ShowReading, which fills the preview table and calls ShowColumns to refill the role combos from
 * header_. readPath_ holds the text last read, so editingFinished and Accept reread only after a
 * change. Accept stores columns, path and count mode in choice_, and No list clears choice_; both
 * close the dialog with accept.
 */
#include "wizard/article_list_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "common/code_page.h"
#include "common/list_cells.h"
#include "uikit/code_page_text.h"
#include "wizard/code_page_validator.h"
#include "wizard/core/list_column_choices.h"
#include "wizard/form12a_access.h"

namespace tallivo {

namespace {

// In the order of ListRole.
constexpr std::array<const char*, kListRoleCount> kRoleCaptions = {
    "Barcode:", "Article:", "Description:", "Expected:", "Unit cost:", "Factor:", "Location:", "Batch/Lot:",
};
// Object names for the role combos, in the same order as the captions, so each combo can be found
// by name.
constexpr std::array<const char*, kListRoleCount> kRoleNames = {
    "ListColumnBarcode",  "ListColumnArticle", "ListColumnDescription", "ListColumnExpected",
    "ListColumnUnitCost", "ListColumnFactor",  "ListColumnLocation",    "ListColumnBatch",
};
// Item data of each combo's "(none)" entry. Real entries carry 0-based column indices, so -1
// cannot clash with them.
constexpr int kNoColumn = -1;

// The list's cells are UTF-8 whatever the file held; the code page is for names only.
QString CellText(const std::string& cell) {
    return QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
}

// None gives empty text, which clears the status line; ShowReading may then replace it with a row
// count.
QString FaultLine(ListFault fault) {
    switch (fault) {
        case ListFault::None:
            break;
        case ListFault::Missing:
            return QStringLiteral("There is no file under this name.");
        case ListFault::Unreadable:
            return QStringLiteral("The file cannot be read.");
        case ListFault::TooLarge:
            return QStringLiteral("The file is over 1 GB, too large for a list.");
        case ListFault::LineTooLong:
            return QStringLiteral("A line of the file is over 1 MiB, too long for a list.");
        case ListFault::Damaged:
            return QStringLiteral("The file is no list: neither a workbook (.xlsx) nor rows of text.");
        case ListFault::Empty:
            return QStringLiteral("The file has no header row.");
        case ListFault::OutOfMemory:
            return QStringLiteral("The list is too large for this computer's memory.");
    }
    return {};
}

// Sets the object name and returns the same pointer, so a widget is built and named in one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

// The layout is built before the connections because they use the member pointers. The count
// option and the path are then set from the choice, and ReadList fills the table and combos at
// once.
ArticleListDialog::ArticleListDialog(ArticleListChoice current, QWidget* parent)
    : QDialog(parent), choice_(std::move(current)) {
    setObjectName(QStringLiteral("ArticleListDialog"));
    setWindowTitle(QStringLiteral("Article list"));
    setModal(true);
    BuildLayout();

    connect(browse_, &QPushButton::clicked, this, &ArticleListDialog::Browse);
    // editingFinished fires on Enter and when focus leaves. The comparison skips rereading when
    // the text is unchanged, for example when the user tabs away without editing.
    connect(path_, &QLineEdit::editingFinished, this, [this] {
        if (path_->text() != readPath_) ReadList();
    });
    connect(ok_, &QPushButton::clicked, this, &ArticleListDialog::Accept);
    connect(noList_, &QPushButton::clicked, this, &ArticleListDialog::DropList);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    (choice_.partialCount ? partialCount_ : fullCount_)->setChecked(true);
    path_->setText(TextOf(choice_.path));
    ReadList();
}

void ArticleListDialog::BuildLayout() {
    setStyleSheet(
        QStringLiteral("#ArticleListDialog, QGroupBox, QLabel, QRadioButton { background-color: #E0E0E0; }"
                       "QGroupBox, QRadioButton { color: #000080; }"));
    auto* fileCaption = Named(new QLabel(QStringLiteral("&File:")), "ListPathCaption");
    path_ = Named(new QLineEdit, "ListPath");
    path_->setValidator(new CodePageValidator(path_));
    fileCaption->setBuddy(path_);
    browse_ = Named(new QPushButton(QStringLiteral("&Browse...")), "ListBrowse");
    status_ = Named(new QLabel, "ListStatus");
    status_->setWordWrap(true);

    preview_ = Named(new QTableWidget, "ListPreview");
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table: its cells are read with the arrow keys.
    preview_->setTabKeyNavigation(false);
    preview_->setAccessibleName(QStringLiteral("First rows of the list"));
    // Row height is font height plus 6. The minimum height fits the header plus kPreviewRows rows
    // plus 8 pixels; with a font height of 16 and 10 preview rows, that is 22 × 11 + 8 = 250.
    preview_->verticalHeader()->setDefaultSectionSize(preview_->fontMetrics().height() + 6);
    preview_->setMinimumHeight(preview_->verticalHeader()->defaultSectionSize() * (kPreviewRows + 1) + 8);

    auto* columnsFrame = Named(new QGroupBox(QStringLiteral("&Columns")), "ListColumns");
    auto* columnsGrid = new QGridLayout(columnsFrame);
    for (std::size_t role = 0; role < kListRoleCount; ++role) {
        auto* caption = new QLabel(QString::fromLatin1(kRoleCaptions[role]));
        columns_[role] = Named(new QComboBox, kRoleNames[role]);
        columns_[role]->setMinimumWidth(140);
        caption->setBuddy(columns_[role]);
        // Two roles a row, read left to right.
        const int row = static_cast<int>(role / 2);
        const int column = static_cast<int>(role % 2) * 2;
        columnsGrid->addWidget(caption, row, column);
        columnsGrid->addWidget(columns_[role], row, column + 1);
    }
    // Only the combo columns stretch, so the captions keep their width.
    columnsGrid->setColumnStretch(1, 1);
    columnsGrid->setColumnStretch(3, 1);

    auto* countFrame = Named(new QGroupBox(QStringLiteral("Count")), "ListCount");
    fullCount_ =
        Named(new QRadioButton(QStringLiteral("F&ull count: an article not scanned counts 0")), "FullCount");
    partialCount_ =
        Named(new QRadioButton(QStringLiteral("&Partial count: articles not scanned are left out")),
              "PartialCount");
    auto* countColumn = new QVBoxLayout(countFrame);
    countColumn->addWidget(fullCount_);
    countColumn->addWidget(partialCount_);
    // Parented to the dialog, so it is deleted with it.
    countGroup_ = new QButtonGroup(this);
    countGroup_->addButton(fullCount_);
    countGroup_->addButton(partialCount_);

    noList_ = Named(new QPushButton(QStringLiteral("&No list")), "NoList");
    ok_ = Named(new QPushButton(QStringLiteral("OK")), "ListOk");
    cancel_ = Named(new QPushButton(QStringLiteral("Cancel")), "ListCancel");
    for (QPushButton* button : {browse_, noList_, ok_, cancel_}) {
        // As in the main window: Enter presses the focused button only, never one in its stead.
        button->setAutoDefault(true);
        button->setDefault(false);
        button->setMinimumWidth(90);
    }

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileCaption);
    fileRow->addWidget(path_, 1);
    fileRow->addWidget(browse_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(noList_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* page = new QVBoxLayout(this);
    page->addLayout(fileRow);
    page->addWidget(status_);
    page->addWidget(preview_, 1);
    page->addWidget(columnsFrame);
    page->addWidget(countFrame);
    page->addLayout(buttons);
    resize(680, sizeHint().height());

    // Tab runs across the file row, the table, the combos in role order, the count options and
    // then the buttons.
    std::vector<QWidget*> order{path_, browse_, preview_};
    order.insert(order.end(), columns_.begin(), columns_.end());
    order.insert(order.end(), {fullCount_, partialCount_, noList_, ok_, cancel_});
    SetTabOrder(order);
    TabToChosenOption(countGroup_);
}

void ArticleListDialog::chooseFile(const QString& path) {
    // A refused path leaves the path box and the last reading untouched; only the status line
    // shows why.
    const QString refusal = CodePageRefusal(path);
    if (!refusal.isEmpty()) {
        status_->setText(refusal);
        return;
    }
    path_->setText(path);
    ReadList();
}

void ArticleListDialog::Browse() {
    const QString chosen =
        QFileDialog::getOpenFileName(this, QStringLiteral("Article list"), path_->text(),
                                     QStringLiteral("Article lists (*.csv *.txt *.xlsx);;All files (*)"));
    // Empty when the file dialog is cancelled. Native separators keep the box in the platform's
    // own form.
    if (!chosen.isEmpty()) chooseFile(QDir::toNativeSeparators(chosen));
}

// readPath_ is set first so later comparisons see this text as read. header_ is cleared first so
// that a failed read leaves the combos empty and disabled.
void ArticleListDialog::ReadList() {
    readPath_ = path_->text();
    header_.clear();
    ListReading reading;
    if (readPath_.isEmpty()) {
        status_->setText(QStringLiteral("No list: the count is not compared."));
    } else if (const std::string bytes = BytesOrQuestionMarks(readPath_); !StorableListPath(bytes)) {
        status_->setText(
            QStringLiteral("Please give the list's whole path, from the drive or the top folder."));
    } else {
        // Asks for the header plus kPreviewRows rows; reading.more tells whether the file holds
        // further rows.
        reading = ReadListFile(PathFromBytes(bytes), kPreviewRows + 1);
        status_->setText(FaultLine(reading.fault));
    }
    // Runs in every branch; an empty reading empties the table and the combos.
    ShowReading(reading);
}

void ArticleListDialog::ShowReading(const ListReading& reading) {
    const auto& rows = reading.cells.rows;
    // A reading counts only with no fault and at least a header row.
    const bool read = reading.fault == ListFault::None && !rows.empty();
    if (read) header_ = rows.front();
    // Rows below the header, capped at kPreviewRows; with 10 preview rows and 4 rows read, 3 are
    // shown.
    const int shown = read ? std::min<int>(kPreviewRows, static_cast<int>(rows.size()) - 1) : 0;
    // The widest of the header and the shown rows, so that a row longer than the header is not
    // cut.
    std::size_t width = header_.size();
    for (int row = 1; row <= shown; ++row) width = std::max(width, rows[row].size());

    preview_->clear();
    preview_->setColumnCount(static_cast<int>(width));
    preview_->setRowCount(shown);
    QStringList captions;
    for (const std::string& cell : header_) captions << CellText(cell);
    preview_->setHorizontalHeaderLabels(captions);
    QStringList lines;
    for (int row = 1; row <= shown; ++row) {
        for (std::size_t column = 0; column < rows[row].size(); ++column)
            preview_->setItem(row - 1, static_cast<int>(column),
                              new QTableWidgetItem(CellText(rows[row][column])));
        const auto& numbers = reading.cells.lines;
        lines << (static_cast<std::size_t>(row) < numbers.size() ? QString::number(numbers[row])
                                                                 : QString::number(row + 1));
    }
    preview_->setVerticalHeaderLabels(lines);
    preview_->resizeColumnsToContents();
    // Replaces the fault line only after a good reading; otherwise the text set by ReadList stays.
    if (read && reading.more) {
        status_->setText(
            QStringLiteral("More than %1 rows under the header; the columns found are chosen below.")
                .arg(kPreviewRows));
    } else if (read) {
        status_->setText(QStringLiteral("%1 rows under the header; the columns found are chosen below.")
                             .arg(rows.size() - 1));
    }
    ShowColumns();
}

void ArticleListDialog::ShowColumns() {
    // Earlier choices are matched against this header. With no header, every role is left empty.
    const ListColumns current = header_.empty() ? ListColumns{} : FindListColumns(header_, choice_.columns);
    const std::vector<std::size_t> nameable = NameableColumns(header_);
    for (std::size_t role = 0; role < kListRoleCount; ++role) {
        QComboBox* list = columns_[role];
        list->clear();
        list->addItem(QStringLiteral("(none)"), kNoColumn);
        for (std::size_t column : nameable)
            list->addItem(CellText(header_[column]), static_cast<int>(column));
        // findData gives -1 when the chosen column is not offered, and max turns that into item 0,
        // "(none)".
        const int item = current[role] ? list->findData(static_cast<int>(*current[role])) : 0;
        list->setCurrentIndex(std::max(item, 0));
        // The combos stay disabled while no header has been read.
        list->setEnabled(!header_.empty());
    }
}

void ArticleListDialog::Accept() {
    // Rereads if the text changed since the last read, so the stored columns belong to the file
    // named.
    if (path_->text() != readPath_) ReadList();
    // An empty path keeps the dialog open; No list is the way to close with no list.
    if (path_->text().isEmpty()) {
        status_->setText(QStringLiteral("Please choose a list, or \"No list\" to compare with none."));
        path_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The line under the name already says why.
    const std::string bytes = BytesOrQuestionMarks(path_->text());
    if (!StorableListPath(bytes)) {
        path_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Choices stay as they were while no header can be read to change them against.
    if (!header_.empty()) {
        ListColumns chosen{};
        // Each combo's item data becomes that role's column index; roles left at "(none)" stay
        // empty.
        for (std::size_t role = 0; role < kListRoleCount; ++role) {
            const int column = columns_[role]->currentData().toInt();
            if (column != kNoColumn) chosen[role] = static_cast<std::size_t>(column);
        }
        choice_.columns = ChoicesFromColumns(header_, chosen);
    }
    // Stored as bytes, in the same form the path check accepted.
    choice_.path = bytes;
    choice_.partialCount = partialCount_->isChecked();
    accept();
}

void ArticleListDialog::DropList() {
    // Resets to a default-constructed choice before closing, so the dialog returns no list.
    choice_ = {};
    accept();
}

}  // namespace tallivo
