#pragma once

#include "accounts/sessionstate.h"
#include "app/screen.h"
#include "progress/register.h"

#include <QAbstractTableModel>

#include <optional>
#include <string>
#include <vector>

class QBarSet;
class QChartView;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class QToolButton;
class QValueAxis;

namespace progress {

struct Report;

// The register's rows as a table: "Пользователь", "Тест 1" ... "Тест 7",
// "Средний балл". The sort role gives numbers for the marks and the mean.
class RegisterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kSortRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<RegisterRow> rows);
    const std::vector<RegisterRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // The names as shown and as sorted, made when first asked for: a sort
    // compares each many times.
    const QString& shownName(int row) const;
    const QString& sortName(int row) const;

    std::vector<RegisterRow> rows_;
    mutable std::vector<QString> shownNames_;
    mutable std::vector<QString> sortNames_;
};

// The administrator's register screen Panel8: every user's marks, their
// distribution, the export of the register and of the results log, and the
// care of accounts.
class RegisterScreen : public app::Screen {
    Q_OBJECT
public:
    // The users list is the main window's; a removal changes it.
    RegisterScreen(QWidget* parent, std::vector<platform::StoredText>& users,
                   const accounts::SessionState& state);

    // Reads the users list and the users file once each.
    void reload();

    void ExportButtonClick();
    void ExportLogButtonClick();
    void ResetPasswordButtonClick();
    void DeleteUserButtonClick();
    void RegisterPdfButtonClick();
    void RegisterPrintButtonClick();

signals:
    void backClicked();
    // The users list has changed: the lists that show it follow.
    void usersChanged();

private:
    std::optional<platform::StoredText> chosenUser() const;
    void updateButtons();
    void updateChart();
    QString proposedFile(const char* name) const;
    Report report() const;

    std::vector<platform::StoredText>& users_;
    const accounts::SessionState& state_;
    RegisterModel* model_;
    QSortFilterProxyModel* proxy_;
    QLineEdit* RegisterFilter;
    QTableView* RegisterGrid;
    QChartView* MarksChart;
    QValueAxis* countAxis_;
    QList<QBarSet*> markSets_; // marks 5 down to 1
    QToolButton* ResetPasswordButton;
    QToolButton* DeleteUserButton;
};

} // namespace progress
