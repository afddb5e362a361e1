#pragma once

#include "accounts/sessionstate.h"
#include "progress/register.h"
#include "progress/resultslog.h"
#include "testing/keptattempt.h"
#include "widgets/screen.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QBarSet;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;
class QValueAxis;

namespace progress {

struct Report;

// The register's rows as a table: "Пользователь", "Тест 1" ... "Тест 7",
// "Тестов сдано", "Средний балл", and last the group's row "Среднее по
// группе". The sort role gives numbers for the marks and the means.
class RegisterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kSortRole = Qt::UserRole;
    static constexpr int kTakenColumn = kRegisterTests + 1;
    static constexpr int kMeanColumn = kRegisterTests + 2;

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<RegisterRow> rows);
    const std::vector<RegisterRow>& rows() const { return rows_; }
    // Students with an attempt open, by their letter-case-folded name: the
    // name's cell says so in its tip and its colour.
    void setOpenAttempts(std::map<std::string, QString> open);
    // Only the students of that group (empty: those without one) count in
    // the group's row and pass the filter; none: everyone.
    void setGroupFilter(std::optional<platform::StoredText> group);
    const std::optional<platform::StoredText>& groupFilter() const { return groupFilter_; }
    bool inGroup(int row) const;
    // The group's row follows the users' rows.
    bool isGroupRow(int row) const { return row == static_cast<int>(rows_.size()); }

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

    QVariant groupData(int column, int role) const;
    // The group's row over the rows of the chosen group.
    void summarize();

    std::vector<RegisterRow> rows_;
    std::map<std::string, QString> open_;
    std::optional<platform::StoredText> groupFilter_;
    GroupSummary group_;
    mutable std::vector<QString> shownNames_;
    mutable std::vector<QString> sortNames_;
};

// The register's order and filter; the group's row stays last in either
// order and passes every filter.
class RegisterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

// The count axis of the marks chart: 0 to max in tickCount - 1 steps of a
// whole 1, 2 or 5 times a power of ten, so that every label is an integer
// and a few of them fit the chart's height.
struct CountAxis {
    int max = 1;
    int tickCount = 2;
};
CountAxis ChooseCountAxis(int highest);

// The administrator's register screen Panel8: every user's marks, their
// distribution, the export of the register and of the results log, and the
// care of accounts.
class RegisterScreen : public widgets::Screen {
    Q_OBJECT
public:
    // The users list is the main window's; a removal changes it.
    RegisterScreen(QWidget* parent, std::vector<platform::StoredText>& users,
                   const accounts::SessionState& state);

    // Reads the users list and the users file once each, and the open
    // attempts: one whose deadline has passed is ended there, at its deadline.
    void reload();
    // The clocks and the formats of the attempts that the register ends: the
    // main window's, which outlive the screen.
    void setAttemptContext(const quiz::FolderClock* folderClock, const Clock* clock,
                           const RegionalFormats* formats);

    void ExportButtonClick();
    void ExportLogButtonClick();
    void ResetPasswordButtonClick();
    void DeleteUserButtonClick();
    void RegisterPdfButtonClick();
    void RegisterPrintButtonClick();
    // One more attempt for the chosen student at the test of the chosen cell.
    void GrantAttemptButtonClick();
    // The chosen student's open attempt ended as it stands.
    void EndAttemptButtonClick();
    // The chosen student's group, typed or picked from the groups there are.
    void SetGroupButtonClick();
    // A double-click on a student's row: that student's attempts.
    void RegisterGridDblClick(const QModelIndex& index);
    // The term shown: the present one, or an archived one read-only.
    void TermComboSelect();

signals:
    void backClicked();
    // The users list has changed: the lists that show it follow.
    void usersChanged();

private:
    std::optional<platform::StoredText> chosenUser() const;
    void updateButtons();
    void updateGroups();
    void RegisterGroupBoxChange();
    void updateChart();
    const quiz::KeptAttempt* openAttemptOf(const platform::StoredText& name) const;
    QString openAttemptText(const quiz::KeptAttempt& attempt) const;
    Report report() const;
    TermFiles termFiles() const;
    void fillTerms();

    std::vector<platform::StoredText>& users_;
    const accounts::SessionState& state_;
    RegisterModel* model_;
    RegisterProxy* proxy_;
    QLineEdit* RegisterFilter;
    QComboBox* RegisterGroupBox;
    QToolButton* SetGroupButton;
    QComboBox* TermCombo;
    QLabel* ArchiveLabel;
    // The archived term shown, by its folder's name; none for the present.
    std::optional<platform::StoredText> archive_;
    QTableView* RegisterGrid;
    QChartView* MarksChart;
    QValueAxis* countAxis_;
    QList<QBarSet*> markSets_; // marks 5 down to 1
    QToolButton* ResetPasswordButton;
    QToolButton* DeleteUserButton;
    QLabel* OpenAttemptLabel;
    QToolButton* GrantAttemptButton;
    QToolButton* EndAttemptButton;
    std::vector<quiz::KeptAttempt> open_;
    std::optional<std::int64_t> openReadAt_; // the folder's time then, when it could be read
    const quiz::FolderClock* folderClock_ = nullptr;
    const Clock* clock_ = nullptr;
    const RegionalFormats* formats_ = nullptr;
};

} // namespace progress
