#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "common/delivery_options.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tallivo {

// "Article list...": the list the count is compared with, its first rows, the column of each
// role and the kind of count. OK keeps what the dialog shows, "No list" stops comparing,
// Cancel leaves the choice as it was.
class ArticleListDialog : public QDialog {
    Q_OBJECT

  public:
    explicit ArticleListDialog(ArticleListChoice current, QWidget* parent = nullptr);

    // After OK or "No list": the list to compare with, or none.
    const ArticleListChoice& choice() const { return choice_; }
    // What "Browse..." does with the name the file dialog gave.
    void chooseFile(const QString& path);

    // The rows the preview shows at most.
    static constexpr int kPreviewRows = 10;

  private:
    void BuildLayout();
    void Browse();
    // Reads the list under the name in the box and shows it, or says why it cannot.
    void ReadList();
    void ShowReading(const ListReading& reading);
    void ShowColumns();
    void Accept();
    void DropList();

    ArticleListChoice choice_;
    QString readPath_;                 // the name the preview was read from
    std::vector<std::string> header_;  // empty while no list could be read

    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* preview_ = nullptr;
    std::array<QComboBox*, kListRoleCount> columns_{};
    QRadioButton* fullCount_ = nullptr;
    QRadioButton* partialCount_ = nullptr;
    QButtonGroup* countGroup_ = nullptr;
    QPushButton* noList_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace tallivo
