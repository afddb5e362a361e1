#pragma once

#include "progress/term.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace progress {

// TermDialog: the close of a term asks the archive folder's name (the date
// by default) and how the new term starts. OK takes only a name that a
// folder may have, telling the reason under the field otherwise.
class TermDialog : public QDialog {
    Q_OBJECT
public:
    TermDialog(const QString& defaultName, QWidget* parent);

    // After OK: the checked name and the choice.
    const std::optional<ArchiveName>& archiveName() const { return name_; }
    NewTerm choice() const;

private:
    void ok();

    QLineEdit* ArchiveNameEdit;
    QRadioButton* KeepAccountsRadio;
    QRadioButton* RemoveStudentsRadio;
    QLabel* ArchiveNameRefusal;
    std::optional<ArchiveName> name_;
};

} // namespace progress
