#pragma once

#include "accounts/classlist.h"
#include "platform/storedtext.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace progress {

// The preview of a class list: every row with what the import will do, the
// columns chosen by their header or by the teacher, and the import itself,
// then the offer of the password slips.
class ClassImportDialog : public QDialog {
    Q_OBJECT
public:
    // The users list is the main window's; the import changes it.
    ClassImportDialog(QWidget* parent, std::vector<platform::StoredText>& users,
                      accounts::ClassTable table, const QString& fileName,
                      accounts::RandomBelow below);

    const std::vector<accounts::ClassRow>& rows() const { return rows_; }

    void ClassImportButtonClick();

signals:
    // The users list has changed.
    void imported();

private:
    void preview();
    void offerSlips(const std::vector<accounts::ClassRow>& registered);

    std::vector<platform::StoredText>& users_;
    accounts::ClassTable table_;
    accounts::RandomBelow below_;
    std::vector<accounts::ClassRow> rows_;
    QComboBox* NameColumnBox;
    QComboBox* GivenNameColumnBox;
    QComboBox* PatronymicColumnBox;
    QComboBox* GroupColumnBox;
    QComboBox* PasswordColumnBox;
    QComboBox* HeaderRowBox;
    QTableWidget* ClassPreviewGrid;
    QLabel* ClassPreviewSummary;
    QPushButton* ClassImportButton;
};

// The open dialog for a class list, then its preview (shown, not waited
// for); nothing when the dialog is cancelled. A file that cannot be read is
// reported in the error box.
ClassImportDialog* StartClassImport(QWidget* parent, std::vector<platform::StoredText>& users,
                                    accounts::RandomBelow below);

} // namespace progress
