/*
 * Shows the class register for the present term or an archived one, and acts on the chosen user's
 * account and open attempt. RegisterModel holds the rows from LoadRegister plus one extra row for
 * the group summary. RegisterProxy sits between the model and the grid: it filters by the group
 * box and the name search, and keeps the summary row last in either sort order. The same filtered
 * rows feed the stacked mark chart. reload() is the single refresh: it reads the chosen term, ends
 * overdue attempts first in the present term, then resets the model and redraws the chart. Every
 * action that changes an account refuses in an archived term, and each reloads when its user turns
 * out to be gone.
 */
#include "progress/registerscreen.h"

#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/rtlerror.h"
#include "progress/attemptsdialog.h"
#include "progress/csv.h"
#include "progress/openattempts.h"
#include "progress/report.h"
#include "progress/resultslog.h"
#include "progress/studentattempts.h"
#include "progress/term.h"
#include "testing/attemptlimit.h"
#include "widgets/checked.h"
#include "widgets/dialogs.h"
#include "widgets/handler.h"
#include "widgets/text.h"
#include "widgets/ui.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStackedBarSeries>
#include <QTableView>
#include <QToolButton>
#include <QValueAxis>

#include <algorithm>

namespace progress {

using namespace widgets::ui;

namespace {

constexpr int kTakenColumn = RegisterModel::kTakenColumn;
constexpr int kMeanColumn = RegisterModel::kMeanColumn;
// At most this many steps on the count axis: their labels stay apart in the
// chart's height.
constexpr int kMostCountSteps = 6;

// Marks 5 down to 1, from cool to hot in steps that readers with any common
// kind of colour blindness still tell apart (they differ in lightness as
// well as in hue): bluish green, sky blue, yellow, orange, vermilion.
constexpr QRgb kMarkColours[] = {0xFF009E73, 0xFF56B4E9, 0xFFF0E442, 0xFFE69F00, 0xFFD55E00};

// A mark that is no integer shows as "?". A 0 or registration's "1" shows as an empty cell, the
// same as a test not taken. Any other value shows as its number, so a stored 4 reads "4".
QString markText(const RegisterMark& mark) {
    if (!mark.integer)
        return QStringLiteral("?");
    return mark.value == 0 || mark.registration ? QString() : QString::number(mark.value);
}

// No mean gives an empty cell rather than "0,0", so a user with no counted mark is told apart from
// a low mean.
QString meanText(const std::optional<double>& mean) {
    return mean ? widgets::fromUtf8(FormatMean(*mean)) : QString();
}

} // namespace

// --- The model ---

void RegisterModel::setRows(std::vector<RegisterRow> rows) {
    // Runs between beginResetModel and endResetModel so views never see the new rows with the old
    // caches. The caches are refilled with null strings, which shownName and sortName read as "not
    // yet computed".
    beginResetModel();
    rows_ = std::move(rows);
    // The summary must follow the rows, since the group row reads group_ rather than the rows.
    summarize();
    shownNames_.assign(rows_.size(), QString());
    sortNames_.assign(rows_.size(), QString());
    endResetModel();
}

// Only the summary and the proxy's filtering depend on the filter, but a full reset is used. It
// makes the proxy ask filterAcceptsRow again for every row and redraws the group row's label.
void RegisterModel::setGroupFilter(std::optional<platform::StoredText> group) {
    beginResetModel();
    groupFilter_ = std::move(group);
    summarize();
    endResetModel();
}

// Without a filter the summary covers every row. With one, it covers only rows whose group equals
// the filter byte for byte. An empty filter therefore picks the users with no group.
void RegisterModel::summarize() {
    if (!groupFilter_) {
        group_ = SummarizeGroup(rows_);
        return;
    }
    std::vector<RegisterRow> chosen;
    for (const auto& row : rows_) {
        if (row.group == *groupFilter_)
            chosen.push_back(row);
    }
    group_ = SummarizeGroup(chosen);
}

// The row must index a user row; the group row has no entry in rows_. The proxy tests isGroupRow
// before calling this, and updateChart passes only user indices.
bool RegisterModel::inGroup(int row) const {
    return !groupFilter_ || rows_[static_cast<std::size_t>(row)].group == *groupFilter_;
}

// Keyed by the folded bytes of the user's name, the same key data() folds a row's name to when it
// looks up the tooltip and highlight.
void RegisterModel::setOpenAttempts(std::map<std::string, QString> open) {
    beginResetModel();
    open_ = std::move(open);
    endResetModel();
}

// Computed on first request and kept until the next setRows, so sorting and filtering a large
// register does not convert every name again on each comparison.
const QString& RegisterModel::shownName(int row) const {
    QString& name = shownNames_[static_cast<std::size_t>(row)];
    if (name.isNull())
        name = widgets::shown(rows_[static_cast<std::size_t>(row)].name);
    return name;
}

// The case-folded shown name, cached the same way. Sorting names by this role ignores letter case.
const QString& RegisterModel::sortName(int row) const {
    QString& name = sortNames_[static_cast<std::size_t>(row)];
    if (name.isNull())
        name = shownName(row).toCaseFolded();
    return name;
}

// Users take rows 0 to n-1, matching rows_ index for index. The extra row n is the group summary.
// A valid parent has no children, since the table is flat.
int RegisterModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size()) + 1;
}

// Column 0 holds the names and columns 1 to kRegisterTests the tests. The passed count and the
// mean are the remaining columns, with the mean last.
int RegisterModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kMeanColumn + 1;
}

// Every cell of the group row is bold. Its label names the group only for a non-empty filter; "all
// groups" and "without group" both show the plain label. A missing value sorts as -1, though
// lessThan keeps this row out of the comparison anyway.
QVariant RegisterModel::groupData(int column, int role) const {
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (column == 0)
        return groupFilter_ && !groupFilter_->empty()
                   ? QStringLiteral("Среднее по группе %1").arg(widgets::shown(*groupFilter_))
                   : QStringLiteral("Среднее по группе");
    // Picks the summary's value for the column: the group mean, the mean number of tests passed,
    // or test column c's mean at testMeans[c - 1].
    const std::optional<double> mean = column == kMeanColumn ? group_.mean
                                       : column == kTakenColumn
                                           ? group_.testsPassed
                                           : group_.testMeans[static_cast<std::size_t>(column - 1)];
    if (role == kSortRole)
        return mean ? *mean : -1.0;
    return meanText(mean);
}

// Roles outside the listed ones get no data, so the grid draws nothing extra for them.
QVariant RegisterModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != Qt::DisplayRole && role != kSortRole && role != Qt::TextAlignmentRole &&
         role != Qt::FontRole && role != Qt::ToolTipRole && role != Qt::BackgroundRole))
        return {};
    const int column = index.column();
    // Only a user's name cell carries the open attempt: its text as a tooltip and a pale yellow
    // background. Users without an open attempt, and every other cell, get neither.
    if (role == Qt::ToolTipRole || role == Qt::BackgroundRole) {
        if (column != 0 || isGroupRow(index.row()))
            return {};
        const auto open = open_.find(
            platform::codec::folded(rows_[static_cast<std::size_t>(index.row())].name.bytes()));
        if (open == open_.end())
            return {};
        return role == Qt::ToolTipRole ? QVariant(open->second) : QVariant(QColor(255, 236, 160));
    }
    // Names stay left-aligned; every mark and mean is centred.
    if (role == Qt::TextAlignmentRole)
        return column == 0 ? QVariant() : QVariant(Qt::AlignCenter);
    if (isGroupRow(index.row()))
        return groupData(column, role);
    // User rows keep the view's own font; only the group row is bold.
    if (role == Qt::FontRole)
        return {};
    const RegisterRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (column == 0)
        return role == kSortRole ? sortName(index.row()) : shownName(index.row());
    // The sort role gives numbers so that columns sort by value, not text. A missing mean sorts as
    // -1, below every real mean.
    if (column == kMeanColumn) {
        const auto mean = row.mean();
        if (role == kSortRole)
            return mean ? *mean : -1.0;
        return meanText(mean);
    }
    if (column == kTakenColumn)
        return role == kSortRole ? QVariant(row.testsPassed())
                                 : QVariant(QString::number(row.testsPassed()));
    // Test column c reads marks[c - 1], so column 1 is test 1.
    const RegisterMark& mark = row.marks[static_cast<std::size_t>(column - 1)];
    // Sorts "?" (-1) below an empty cell (0), and registration's 1 sorts with the empty cells. For
    // example "?", empty and 3 sort as -1, 0, 3.
    if (role == kSortRole)
        return !mark.integer ? -1 : mark.registration ? 0 : int(mark.value);
    return markText(mark);
}

// Only the column titles are set here. Test columns are titled by their section number, "Тест 1"
// to "Тест 7".
QVariant RegisterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("Пользователь");
    if (section == kMeanColumn)
        return QStringLiteral("Средний балл");
    if (section == kTakenColumn)
        return QStringLiteral("Тестов сдано");
    return QStringLiteral("Тест %1").arg(section);
}

// --- The order and the filter ---

bool RegisterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto* model = static_cast<const RegisterModel*>(sourceModel());
    // A descending sort asks the other way round: the group's row is then
    // the least to come last.
    if (model->isGroupRow(left.row()))
        return sortOrder() == Qt::DescendingOrder;
    if (model->isGroupRow(right.row()))
        return sortOrder() == Qt::AscendingOrder;
    // Two user rows compare by the model's kSortRole values, as the constructor sets on the proxy.
    return QSortFilterProxyModel::lessThan(left, right);
}

// The group row always passes. A user row must be in the chosen group and match the name search,
// which the proxy applies to column 0 with case ignored.
bool RegisterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const auto* model = static_cast<const RegisterModel*>(sourceModel());
    return model->isGroupRow(sourceRow) ||
           (model->inGroup(sourceRow) &&
            QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent));
}

// Tries steps 1, 2, 5, 10, 20, 50 and so on, and takes the first whose step count, rounded up, is
// at most kMostCountSteps. The axis then ends at steps × step, with one tick per step plus the
// tick at 0. For example, highest 13: step 1 needs 13 steps and step 2 needs 7, but step 5 needs
// 3, giving 0 to 15 with 4 ticks. A highest of 0 or less is taken as 1, giving 0 to 1 with 2
// ticks.
CountAxis ChooseCountAxis(int highest) {
    highest = std::max(highest, 1);
    for (int power = 1;; power *= 10) {
        for (const int factor : {1, 2, 5}) {
            const int step = factor * power;
            const int steps = (highest + step - 1) / step;
            if (steps <= kMostCountSteps)
                return {steps * step, steps + 1};
        }
    }
}

// --- The screen ---

RegisterScreen::RegisterScreen(QWidget* parent, std::vector<platform::StoredText>& users,
                               const accounts::SessionState& state)
    : Screen("Panel8", kButtonFace, QRect(1, 1, 920, 736), parent), users_(users), state_(state) {
    // Every widget sits at a fixed pixel position inside the 920 × 736 panel.
    const QFont text = fontOf(kSansSerif, 13, false);
    const QFont bold = fontOf(kSansSerif, 13);

    label(this, "Label50", QStringLiteral("Сводная ведомость"), 8, 8, fontOf(kTimes, 21));
    label(this, "Label51", QStringLiteral("Поиск по имени:"), 430, 14, bold);
    RegisterFilter = widgets::ui::edit(this, "RegisterFilter", QRect(560, 10, 180, 24), text);
    // An archived term is chosen here and shown read-only.
    TermCombo = new QComboBox(this);
    TermCombo->setObjectName(QStringLiteral("TermCombo"));
    TermCombo->setFont(text);
    TermCombo->setGeometry(748, 10, 164, 24);
    TermCombo->setToolTip(QStringLiteral("Текущий семестр или закрытый, из архива"));

    label(this, "Label52", QStringLiteral("Топ / Группа:"), 8, 48, bold);
    RegisterGroupBox = new QComboBox(this);
    RegisterGroupBox->setObjectName(QStringLiteral("RegisterGroupBox"));
    RegisterGroupBox->setFont(text);
    RegisterGroupBox->setGeometry(130, 42, 260, 26);
    SetGroupButton = speedButton(this, "SetGroupButton", QStringLiteral("Группа ученика…"),
                                 QRect(398, 40, 170, 30), text, kBlack, QString(), false);

    // The grid shows the proxy, not the model. Every grid index must therefore go through
    // mapToSource before it indexes rows().
    model_ = new RegisterModel(this);
    proxy_ = new RegisterProxy(this);
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(RegisterModel::kSortRole);
    proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy_->setFilterKeyColumn(0);
    proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);

    RegisterGrid = new QTableView(this);
    RegisterGrid->setObjectName(QStringLiteral("RegisterGrid"));
    RegisterGrid->setFont(text);
    RegisterGrid->setModel(proxy_);
    // One row at a time can be selected; chosenUser reads that row.
    RegisterGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    RegisterGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RegisterGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RegisterGrid->setAlternatingRowColors(true);
    RegisterGrid->verticalHeader()->hide();
    RegisterGrid->horizontalHeader()->setFont(bold);
    // The list's own order until a header is clicked.
    RegisterGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    RegisterGrid->setSortingEnabled(true);
    RegisterGrid->setGeometry(8, 72, 904, 328);
    // The names column takes whatever width the fixed test, passed and mean columns leave.
    RegisterGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c <= kRegisterTests; ++c)
        RegisterGrid->setColumnWidth(c, 72);
    RegisterGrid->setColumnWidth(kTakenColumn, 110);
    RegisterGrid->setColumnWidth(kMeanColumn, 110);

    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Распределение оценок по тестам"));
    chart->setTitleFont(bold);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(QColor(kButtonFace));
    // One stacked bar set per mark, from 5 down to 1, so markSets_[0] is mark 5 and markSets_[4]
    // is mark 1. This matches the colour order of kMarkColours. Each set starts with one zero per
    // test, which updateChart replaces in place.
    auto* series = new QStackedBarSeries(chart);
    for (int m = 5; m >= 1; --m) {
        auto* set = new QBarSet(QStringLiteral("Оценка %1").arg(m), series);
        set->setColor(QColor(kMarkColours[5 - m]));
        set->setBorderColor(QColor(kMarkColours[5 - m]));
        for (int t = 0; t < kRegisterTests; ++t)
            set->append(0);
        series->append(set);
        markSets_ << set;
    }
    chart->addSeries(series);
    auto* tests = new QBarCategoryAxis(chart);
    for (int t = 1; t <= kRegisterTests; ++t)
        tests->append(QStringLiteral("Тест %1").arg(t));
    tests->setLabelsFont(text);
    chart->addAxis(tests, Qt::AlignBottom);
    series->attachAxis(tests);
    countAxis_ = new QValueAxis(chart);
    countAxis_->setLabelFormat(QStringLiteral("%d"));
    countAxis_->setLabelsFont(text);
    // A placeholder range until updateChart chooses one from the counts.
    countAxis_->setRange(0, 1);
    chart->addAxis(countAxis_, Qt::AlignLeft);
    series->attachAxis(countAxis_);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(text);
    MarksChart = new QChartView(chart, this);
    MarksChart->setObjectName(QStringLiteral("MarksChart"));
    MarksChart->setRenderHint(QPainter::Antialiasing);
    MarksChart->setGeometry(8, 440, 904, 236);

    const QFont button = fontOf(kTimes, 16);
    auto* exportButton = speedButton(this, "ExportButton", QStringLiteral("Экспорт в CSV…"),
                                     QRect(8, 684, 170, 44), button, kBlack, QString(), false);
    auto* exportLog = speedButton(this, "ExportLogButton", QStringLiteral("Журнал в CSV…"),
                                  QRect(186, 684, 170, 44), button, kBlack, QString(), false);
    ResetPasswordButton =
        speedButton(this, "ResetPasswordButton", QStringLiteral("Сбросить пароль…"),
                    QRect(364, 684, 180, 44), button, kBlack, QString(), false);
    DeleteUserButton =
        speedButton(this, "DeleteUserButton", QStringLiteral("Удалить пользователя…"),
                    QRect(552, 684, 210, 44), button, kBlack, QString(), false);
    auto* back = speedButton(this, "RegisterBackButton", QStringLiteral("<<Назад"),
                             QRect(770, 684, 142, 44), button, kBlack, QString(), false);
    // The register on paper, beside the title.
    auto* pdf = speedButton(this, "RegisterPdfButton", QStringLiteral("PDF…"),
                            QRect(250, 6, 70, 30), text, kBlack, QString(), false);
    auto* print = speedButton(this, "RegisterPrintButton", QStringLiteral("Печать…"),
                              QRect(326, 6, 96, 30), text, kBlack, QString(), false);
    // The open attempts, under the table.
    OpenAttemptLabel = label(this, "OpenAttemptLabel", QString(), 8, 412, text);
    OpenAttemptLabel->resize(420, 22);
    // Shares OpenAttemptLabel's place; reload shows exactly one of the two.
    ArchiveLabel = label(this, "ArchiveLabel", QString(), 8, 412, bold);
    ArchiveLabel->resize(900, 22);
    ArchiveLabel->hide();
    GrantAttemptButton =
        speedButton(this, "GrantAttemptButton", QStringLiteral("Разрешить ещё попытку…"),
                    QRect(436, 404, 250, 32), text, kBlack, QString(), false);
    GrantAttemptButton->setToolTip(
        QStringLiteral("Выберите ячейку теста в строке ученика / Оқушы жолындағы тест ұяшығын "
                       "таңдаңыз"));
    EndAttemptButton = speedButton(this, "EndAttemptButton", QStringLiteral("Завершить попытку…"),
                                   QRect(694, 404, 218, 32), text, kBlack, QString(), false);
    // With nothing selected yet, this leaves every user action disabled.
    updateButtons();

    widgets::connectHandler(GrantAttemptButton, &QToolButton::clicked, this,
                            &RegisterScreen::GrantAttemptButtonClick);
    widgets::connectHandler(EndAttemptButton, &QToolButton::clicked, this,
                            &RegisterScreen::EndAttemptButtonClick);
    widgets::connectHandler(SetGroupButton, &QToolButton::clicked, this,
                            &RegisterScreen::SetGroupButtonClick);
    connect(RegisterGroupBox, &QComboBox::currentIndexChanged, this,
            &RegisterScreen::RegisterGroupBoxChange);
    widgets::connectHandler(pdf, &QToolButton::clicked, this,
                            &RegisterScreen::RegisterPdfButtonClick);
    widgets::connectHandler(print, &QToolButton::clicked, this,
                            &RegisterScreen::RegisterPrintButtonClick);
    // The search text goes straight to the proxy, which filters the names again at each keystroke.
    connect(RegisterFilter, &QLineEdit::textChanged, proxy_,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(RegisterGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RegisterScreen::updateButtons);
    // A reset or removal can drop the selection without the selection signal the buttons rely on,
    // so both refresh the buttons too.
    connect(proxy_, &QAbstractItemModel::modelReset, this, &RegisterScreen::updateButtons);
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, &RegisterScreen::updateButtons);
    widgets::connectHandler(exportButton, &QToolButton::clicked, this,
                            &RegisterScreen::ExportButtonClick);
    widgets::connectHandler(exportLog, &QToolButton::clicked, this,
                            &RegisterScreen::ExportLogButtonClick);
    widgets::connectHandler(ResetPasswordButton, &QToolButton::clicked, this,
                            &RegisterScreen::ResetPasswordButtonClick);
    widgets::connectHandler(DeleteUserButton, &QToolButton::clicked, this,
                            &RegisterScreen::DeleteUserButtonClick);
    connect(back, &QToolButton::clicked, this, &RegisterScreen::backClicked);
    widgets::connectHandler(RegisterGrid, &QTableView::doubleClicked, this,
                            &RegisterScreen::RegisterGridDblClick);
    // Connected to activated, which fires only on the user's choice. fillTerms' own
    // setCurrentIndex also runs under a signal blocker, so it starts no reload.
    widgets::connectHandler(TermCombo, &QComboBox::activated, this,
                            &RegisterScreen::TermComboSelect);
}

// The screen keeps these pointers without owning them. A null folder clock or null formats means
// no overdue attempt is ended in reload. A null clock or null formats makes the end-attempt button
// do nothing.
void RegisterScreen::setAttemptContext(const quiz::FolderClock* folderClock, const Clock* clock,
                                       const RegionalFormats* formats) {
    folderClock_ = folderClock;
    clock_ = clock;
    formats_ = formats;
}

// Rebuilt on every reload so newly archived terms appear. Item 0, the present term, carries no
// data, which TermComboSelect reads as "no archive".
void RegisterScreen::fillTerms() {
    const QSignalBlocker quiet(TermCombo);
    TermCombo->clear();
    TermCombo->addItem(QStringLiteral("Текущий семестр"));
    bool found = false;
    for (const platform::StoredText& name : ArchivedTerms()) {
        TermCombo->addItem(QStringLiteral("Архив: %1").arg(widgets::shown(name)),
                           QByteArray::fromStdString(name.bytes()));
        if (archive_ && name == *archive_) {
            TermCombo->setCurrentIndex(TermCombo->count() - 1);
            found = true;
        }
    }
    // The chosen archive is no longer listed, so the screen falls back to the present term. The
    // combo already stands on item 0 after the clear.
    if (!found)
        archive_.reset();
}

void RegisterScreen::TermComboSelect() {
    // A missing data value converts to an empty byte array, so the present-term item clears
    // archive_.
    const QByteArray name = TermCombo->currentData().toByteArray();
    if (name.isEmpty())
        archive_.reset();
    else
        archive_ = platform::StoredText::fromBytes(name.toStdString());
    reload();
}

// Terms come first: they can clear archive_, and everything below depends on it.
void RegisterScreen::reload() {
    fillTerms();
    ArchiveLabel->setVisible(archive_.has_value());
    OpenAttemptLabel->setVisible(!archive_);
    // An archived term is only read: its open attempts are dropped from view, and the group box is
    // left as it was.
    if (archive_) {
        // Nothing of an archived term changes: no attempt is ended there.
        ArchiveLabel->setText(
            QStringLiteral("Архив семестра «%1»: только просмотр").arg(widgets::shown(*archive_)));
        open_.clear();
        openReadAt_.reset();
        model_->setOpenAttempts({});
        model_->setRows(LoadRegister(termFiles()));
        updateChart();
        return;
    }
    // The attempts first, so that an overdue one's mark is in the table.
    std::optional<std::int64_t> now;
    // Without a readable folder time, no attempt is ended here and no time left is shown.
    if (folderClock_ != nullptr) {
        try {
            now = folderClock_->now();
        } catch (const platform::RtlError&) {
            // A folder that takes no write: the attempts are listed all the same.
        }
    }
    if (now && formats_ != nullptr) {
        // The first read finds the overdue attempts and ends each one. The second read below sees
        // only the attempts still open after that.
        for (const auto& a : quiz::LoadKeptAttempts()) {
            if (a.overdue(*now))
                EndIfOverdue(a.user, *now, state_.ReportFile, *formats_);
        }
    }
    open_ = quiz::LoadKeptAttempts();
    // The moment openAttemptText measures time left from. The tooltip shows the time left as of
    // this reload and does not count down.
    openReadAt_ = now;
    std::map<std::string, QString> open;
    for (const auto& a : open_)
        open.emplace(platform::codec::folded(a.user.bytes()), openAttemptText(a));
    model_->setOpenAttempts(std::move(open));
    // Rows follow the attempts, so the overdue attempts just ended already show their marks.
    model_->setRows(LoadRegister(state_.ReportFile));
    updateGroups();
    updateChart();
}

void RegisterScreen::updateGroups() {
    // Every group of the register, in the order of their names; the choice
    // stays where the group is still there.
    const QVariant before = RegisterGroupBox->currentData();
    std::vector<platform::StoredText> groups;
    bool someWithout = false;
    for (const auto& row : model_->rows()) {
        if (row.group.empty())
            someWithout = true;
        else if (std::find(groups.begin(), groups.end(), row.group) == groups.end())
            groups.push_back(row.group);
    }
    // Groups are deduplicated by their stored bytes, then sorted by shown name in the locale's
    // order.
    QStringList names;
    for (const auto& g : groups)
        names << widgets::shown(g);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    const QSignalBlocker blocker(RegisterGroupBox);
    RegisterGroupBox->clear();
    RegisterGroupBox->addItem(QStringLiteral("Все группы"));
    for (const QString& name : names)
        RegisterGroupBox->addItem(name, name);
    // "Без группы" appears only when there are both users without a group and named groups. Its
    // empty-string data is the filter that picks the users without a group.
    if (someWithout && !names.isEmpty())
        RegisterGroupBox->addItem(QStringLiteral("Без группы"), QString(""));
    // "All groups" has no data, so it maps back to index 0. A group that no longer exists gives
    // -1, which also falls back to index 0.
    const int at = before.isValid() ? RegisterGroupBox->findData(before) : 0;
    RegisterGroupBox->setCurrentIndex(std::max(at, 0));
    // The signal blocker kept the box from applying the choice itself, so the filter and chart are
    // applied here explicitly.
    RegisterGroupBoxChange();
}

void RegisterScreen::RegisterGroupBoxChange() {
    // No data means no filter. An empty string becomes the empty group filter, which picks the
    // users without a group.
    const QVariant group = RegisterGroupBox->currentData();
    std::optional<platform::StoredText> filter;
    if (group.isValid())
        filter = widgets::stored(group.toString());
    // The model is reset only on a real change. The chart is redrawn every time.
    if (filter != model_->groupFilter())
        model_->setGroupFilter(std::move(filter));
    updateChart();
}

void RegisterScreen::SetGroupButtonClick() {
    const auto name = chosenUser();
    if (!name)
        return;
    QString group;
    QStringList groups;
    // The user's present group is found with letter case ignored. Every named group is offered as
    // a choice.
    for (const auto& row : model_->rows()) {
        if (platform::codec::equalsIgnoreCase(row.name, *name))
            group = widgets::shown(row.group);
        const QString shown = widgets::shown(row.group);
        if (!shown.isEmpty() && !groups.contains(shown))
            groups << shown;
    }
    groups.sort();
    const QString shownName = widgets::shown(*name);
    if (!widgets::Dialogs::text(
            this, QStringLiteral("Группа ученика"),
            QStringLiteral("Группа пользователя \"%1\" (пусто — без группы):").arg(shownName),
            groups, group))
        return;
    // Surrounding spaces are dropped before the text is converted back to stored text. A failed
    // conversion is shown and nothing is changed.
    platform::StoredText stored;
    try {
        stored = widgets::stored(group.trimmed());
    } catch (const platform::RtlError& e) {
        widgets::Dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    const auto checked = accounts::GroupName::parse(stored);
    if (!checked) {
        widgets::Dialogs::error(this, widgets::fromUtf8(checked.refusal()));
        return;
    }
    // A false result means the account is gone, so the register is read again to drop it.
    if (!accounts::SetUserGroup(*name, *checked)) {
        widgets::Dialogs::error(this, widgets::fromUtf8(accounts::kUserGoneMessage));
        reload();
        return;
    }
    // Reloads so the table, the group box and the chart show the new group.
    reload();
}

void RegisterScreen::updateChart() {
    // The chosen group's marks.
    std::vector<RegisterRow> shown;
    for (std::size_t i = 0; i < model_->rows().size(); ++i) {
        if (model_->inGroup(static_cast<int>(i)))
            shown.push_back(model_->rows()[i]);
    }
    const MarkCounts counts = CountMarks(shown);
    // Starts at 1 so an empty register still gets a 0 to 1 axis.
    int highest = 1;
    for (int t = 0; t < kRegisterTests; ++t) {
        int total = 0;
        // Each test's bar stacks its counts of marks 5 down to 1. For example, 4 fives and 9
        // threes make a total of 13, which gives an axis of 0 to 15.
        for (int m = 5; m >= 1; --m) {
            const int n = counts[static_cast<std::size_t>(t)][static_cast<std::size_t>(m)];
            markSets_[5 - m]->replace(t, n);
            total += n;
        }
        highest = std::max(highest, total);
    }
    const CountAxis axis = ChooseCountAxis(highest);
    countAxis_->setRange(0, axis.max);
    countAxis_->setTickCount(axis.tickCount);
}

void RegisterScreen::updateButtons() {
    // An archived term is read, never changed.
    const bool chosen = chosenUser().has_value() && !archive_;
    ResetPasswordButton->setEnabled(chosen);
    DeleteUserButton->setEnabled(chosen);
    SetGroupButton->setEnabled(chosen);
    GrantAttemptButton->setEnabled(chosen);
    const auto name = chosenUser();
    const quiz::KeptAttempt* open = name ? openAttemptOf(*name) : nullptr;
    // Ending needs an open attempt of the chosen user. In an archived term open_ is empty, so the
    // label stays blank too.
    EndAttemptButton->setEnabled(open != nullptr && !archive_);
    OpenAttemptLabel->setText(open != nullptr ? openAttemptText(*open) : QString());
}

QString RegisterScreen::openAttemptText(const quiz::KeptAttempt& a) const {
    QString text = QStringLiteral("Открытая попытка: тест %1").arg(quiz::TestNumber(a.test));
    // Time left is shown only for a timed attempt, and only when reload could read the folder
    // clock.
    if (a.timed() && openReadAt_)
        text += QStringLiteral(", осталось %1")
                    .arg(widgets::fromUtf8(quiz::MinutesAndSeconds(a.left(*openReadAt_))));
    return text;
}

const quiz::KeptAttempt* RegisterScreen::openAttemptOf(const platform::StoredText& name) const {
    // The first attempt whose user matches with letter case ignored.
    for (const auto& a : open_) {
        if (platform::codec::equalsIgnoreCase(a.user, name))
            return &a;
    }
    return nullptr;
}

void RegisterScreen::GrantAttemptButtonClick() {
    if (archive_)
        return;
    const auto name = chosenUser();
    if (!name)
        return;
    // The grid's current cell picks the test. The proxy keeps the columns in place, so its column
    // is the test number. The name, passed and mean columns are refused with a hint.
    const int test = RegisterGrid->currentIndex().column();
    if (test < 1 || test > kRegisterTests) {
        widgets::Dialogs::information(this,
                                      QStringLiteral("Выберите ячейку теста в строке ученика.\n"
                                                     "Оқушы жолындағы тест ұяшығын таңдаңыз."));
        return;
    }
    const QString shownName = widgets::shown(*name);
    if (widgets::Dialogs::warning(
            this,
            QStringLiteral("Разрешить пользователю \"%1\" ещё одну попытку теста %2?")
                .arg(shownName)
                .arg(test),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // A false result means the account is gone, so the register is read again. On success nothing
    // in the table changes, and no reload follows.
    if (!quiz::GrantAttempt(*name, test)) {
        widgets::Dialogs::error(this, widgets::fromUtf8(accounts::kUserGoneMessage));
        reload();
        return;
    }
    widgets::Dialogs::information(
        this, QStringLiteral("Пользователю \"%1\" разрешена ещё одна попытка теста %2.")
                  .arg(shownName)
                  .arg(test));
}

void RegisterScreen::EndAttemptButtonClick() {
    if (archive_)
        return;
    const auto name = chosenUser();
    const quiz::KeptAttempt* open = name ? openAttemptOf(*name) : nullptr;
    // Does nothing without an open attempt, a clock or formats.
    if (open == nullptr || clock_ == nullptr || formats_ == nullptr)
        return;
    const QString shownName = widgets::shown(*name);
    const int test = quiz::TestNumber(open->test);
    if (widgets::Dialogs::warning(
            this,
            QStringLiteral("Завершить попытку пользователя \"%1\" (тест %2)? Она будет оценена "
                           "в нынешнем виде.")
                .arg(shownName)
                .arg(test),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const EndedAttempt ended =
        EndOpenAttempt(*name, std::nullopt, {}, state_.ReportFile, *formats_,
                       [this](const quiz::KeptAttempt&) { return clock_->now(); });
    // Reloads before any message, so the new mark is in the table while the messages show. Each
    // log failure gets its own error, and the mark is reported only when the attempt was kept.
    reload();
    for (const auto& failure : ended.logFailures)
        widgets::Dialogs::standardError(this, QString::fromStdString(failure));
    if (ended.step == quiz::KeptStep::Kept)
        widgets::Dialogs::information(
            this,
            QStringLiteral("Попытка завершена: тест %1, оценка %2.").arg(test).arg(ended.mark));
}

TermFiles RegisterScreen::termFiles() const {
    return archive_ ? ArchivedTermFiles(*archive_) : PresentTermFiles(state_.ReportFile);
}

void RegisterScreen::RegisterGridDblClick(const QModelIndex& index) {
    // Double-clicking the group row opens nothing. The attempts come from the files of whichever
    // term is shown.
    const QModelIndex source = proxy_->mapToSource(index);
    if (!source.isValid() || model_->isGroupRow(source.row()))
        return;
    const platform::StoredText name = model_->rows()[static_cast<std::size_t>(source.row())].name;
    StudentAttempts attempts = LoadStudentAttempts(name, termFiles());
    QString title = QStringLiteral("Попытки пользователя \"%1\"").arg(widgets::shown(name));
    if (archive_)
        title += QStringLiteral(" — архив семестра «%1»").arg(widgets::shown(*archive_));
    // Opened without blocking and deleted on close. Several users' dialogs can therefore be open
    // at once.
    auto* dialog = new AttemptsDialog(title, std::move(attempts), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

std::optional<platform::StoredText> RegisterScreen::chosenUser() const {
    // Single selection, so the first selected row is the only one.
    const QModelIndexList chosen = RegisterGrid->selectionModel()->selectedRows();
    if (chosen.isEmpty())
        return std::nullopt;
    const QModelIndex source = proxy_->mapToSource(chosen.first());
    if (!source.isValid() || model_->isGroupRow(source.row()))
        return std::nullopt;
    return model_->rows()[static_cast<std::size_t>(source.row())].name;
}

void RegisterScreen::ExportButtonClick() {
    ExportFile(this, "vedomost.csv", [this](const QString& file) {
        // Built from the proxy, so the file keeps the table's current order, group filter and name
        // search.
        WriteCsvFile(file.toStdString(), ReportCsvRows(ReportOfModel(*proxy_)));
    });
}

void RegisterScreen::ExportLogButtonClick() {
    // A log that cannot be read is reported before anything is asked.
    const CsvRows rows =
        LogCsvRows(archive_ ? platform::StoredText::fromBytes(platform::readFile(
                                  termFiles().resultsLog, platform::FileErrors::Stream))
                            : LoadResultsLog(state_.ReportFile));
    ExportFile(this, "zhurnal.csv",
               [&rows](const QString& file) { WriteCsvFile(file.toStdString(), rows); });
}

Report RegisterScreen::report() const {
    // Made from the proxy like the CSV export: the printed register follows the table as shown.
    Report r = ReportOfModel(*proxy_);
    DateReport(r, this);
    r.heading = QStringLiteral("Сводная ведомость — тесты 1–%1").arg(kRegisterTests);
    // An empty filter is headed as "without group", and a named one by its group.
    if (const auto& group = model_->groupFilter())
        r.heading =
            QStringLiteral("Сводная ведомость — %1 — тесты 1–%2")
                .arg(group->empty() ? QStringLiteral("без группы")
                                    : QStringLiteral("группа %1").arg(widgets::shown(*group)))
                .arg(kRegisterTests);
    if (archive_)
        r.heading += QStringLiteral(" — архив семестра «%1»").arg(widgets::shown(*archive_));
    // Ten columns of marks beside the names: A4 on its side, the names given
    // the most room so that each is read whole on one line.
    r.wideColumn = 0;
    r.landscape = true;
    r.chart = ReportPicture(MarksChart);
    return r;
}

void RegisterScreen::RegisterPdfButtonClick() {
    // The same report as printing, written to the chosen file.
    ExportFile(this, "vedomost.pdf",
               [this](const QString& file) { SaveReportPdf(report(), file); });
}

void RegisterScreen::RegisterPrintButtonClick() {
    PrintReport(this, report());
}

void RegisterScreen::ResetPasswordButtonClick() {
    if (archive_)
        return;
    const auto name = chosenUser();
    if (!name)
        return;
    QString password;
    QString again;
    // The dialog calls this on each attempt to close and keeps itself open while a refusal text is
    // returned.
    const auto check = [](const QString& typed, const QString& typedAgain) {
        return widgets::checkedNewPassword(typed, typedAgain).refusal();
    };
    const QString shownName = widgets::shown(*name);
    if (!widgets::Dialogs::newPassword(
            this, QStringLiteral("Сбросить пароль"), password, again,
            QStringLiteral("Новый пароль пользователя \"%1\":").arg(shownName), check))
        return;
    // Checked again to get the accepted password itself, since the dialog hands back only the
    // typed text.
    const auto checked = widgets::checkedNewPassword(password, again);
    if (!checked) {
        widgets::Dialogs::error(this, checked.refusal());
        return;
    }
    // A false result means the account is gone, so the register is read again. On success the
    // marks are unchanged, and no reload follows.
    if (!accounts::ResetUserPassword(*name, *checked)) {
        widgets::Dialogs::error(this, widgets::fromUtf8(accounts::kUserGoneMessage));
        reload();
        return;
    }
    widgets::Dialogs::information(
        this, QStringLiteral("Пароль пользователя \"%1\" изменён.").arg(shownName));
}

void RegisterScreen::DeleteUserButtonClick() {
    if (archive_)
        return;
    const auto name = chosenUser();
    if (!name)
        return;
    const QString question =
        QStringLiteral("Удалить пользователя \"%1\" и все его оценки?").arg(widgets::shown(*name));
    if (widgets::Dialogs::warning(this, question, QMessageBox::Ok | QMessageBox::Cancel) !=
        QMessageBox::Ok)
        return;
    try {
        // Changes users_, the list shared with the screen's owner, which usersChanged tells about.
        // A failure propagates after the signal, without a reload.
        accounts::RemoveUser(users_, *name);
    } catch (const platform::RtlError&) {
        // The section may be gone and the list changed before the failure.
        emit usersChanged();
        throw;
    }
    emit usersChanged();
    // Signals first, then reloads, so the removed user's row leaves the table.
    reload();
}

} // namespace progress
