/*
 * Shows the per-question analysis of one chosen test as a sortable table, and exports it.
 * AnalysisScreen::reload reads the answers log and clears the cached question texts. refresh,
 * which also runs whenever either combo box changes, analyses the log for the chosen test and
 * attempt choice and passes the result, with that test's texts, to AnalysisModel::setAnalysis. The
 * model answers the display, sort, whole-text, tooltip, font and colour roles for each cell, and a
 * QSortFilterProxyModel sorts it by the sort role for the grid. The CSV, PDF and print handlers
 * build their Report from the proxy, so files and paper follow the grid's current order.
 */
#include "progress/analysisscreen.h"

#include "progress/csv.h"
#include "progress/report.h"
#include "widgets/dialogs.h"
#include "widgets/handler.h"
#include "widgets/text.h"
#include "widgets/ui.h"

#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QToolButton>

namespace progress {

using namespace widgets::ui;

namespace {

// The right answer's cell and the cells of a flagged row stand out.
constexpr QRgb kRightAnswerColour = 0xFFC8E6C9;
constexpr QRgb kFlagColour = 0xFFFFCDD2;
// Shown in the discrimination column when there is no figure. The tooltip code treats it like an
// empty cell and gives the note alone.
const QString kNone = QStringLiteral("—");
// Marks the right answer's count: on the screen, in the files and on paper.
const QString kRightMark = QStringLiteral(" ✓");

// "3", or "3а", "3б" ... where a rebuilt test changed the section.
QString questionNumber(const QuestionStats& q) {
    QString n = QString::number(q.section);
    // Only a section with more than one version gets a suffix. Section 3, version 2 gives "3б". A
    // version past the string's 28 letters, say 30, gives "3(30)".
    if (q.versions > 1) {
        static const QString letters = QStringLiteral("абвгдежзиклмнопрстуфхцчшщэюя");
        n += q.version <= letters.size() ? QString(letters[q.version - 1])
                                         : QStringLiteral("(%1)").arg(q.version);
    }
    return n;
}

// The remarks' cell: the flags, and the wrong typed answers given most often.
std::string remarks(const QuestionStats& q) {
    const std::string flags = QuestionFlags(q);
    const std::string wrong = WrongTypedNote(q);
    // The separator goes in only when both parts are present, so one part alone has no stray "; ".
    return flags.empty() || wrong.empty() ? flags + wrong : flags + "; " + wrong;
}

} // namespace

// --- The model ---

void AnalysisModel::setAnalysis(TestAnalysis analysis,
                                const std::vector<platform::StoredText>& texts) {
    // The reset wraps the swap, so the proxy and the views drop every cached row and re-read the
    // count. texts_ and flags_ are rebuilt in row order, one entry per question, so data can index
    // them by row.
    beginResetModel();
    analysis_ = std::move(analysis);
    texts_.clear();
    flags_.clear();
    for (const QuestionStats& q : analysis_.questions) {
        const auto s = static_cast<std::size_t>(q.section);
        QString text;
        // The texts vector is indexed by section number. A row gets the current text only when its
        // section exists there and the hash matches the logged one. Otherwise the row keeps a null
        // text, and data shows the placeholder with its code.
        if (s < texts.size() && QuestionHash(texts[s]) == q.hash)
            text = widgets::shown(texts[s]);
        texts_.push_back(text);
        // The remarks are computed once here, so the display, sort and background roles all read
        // the same string.
        flags_.push_back(widgets::fromUtf8(remarks(q)));
    }
    endResetModel();
}

int AnalysisModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invalid root has rows.
    return parent.isValid() ? 0 : static_cast<int>(analysis_.questions.size());
}

int AnalysisModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant AnalysisModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const QuestionStats& q = analysis_.questions[row];
    const int column = index.column();
    // Column 4 gives 1 and column 8 gives 5. Every other column falls outside 1..5, so
    // answerColumn is false.
    const int answer = column - kFirstAnswerColumn + 1; // 1 to 5 in the answer columns
    const bool answerColumn = answer >= 1 && answer <= 5;
    // Tooltips are chosen in this order: the note for the discrimination, remarks or asked column;
    // then a matching question's pair note over an answer column; otherwise the cell's whole text
    // through kTextRole.
    if (role == Qt::ToolTipRole) {
        // Besides the figure, from how many attempts it is given.
        const std::string note = column == kDiscriminationColumn ? DiscriminationNote(q)
                                 : column == kColumns - 1        ? FlagsNote(q)
                                 : column == kAskedColumn        ? AskedNote(q)
                                                                 : std::string();
        if (!note.empty()) {
            const QString shown = data(index, Qt::DisplayRole).toString();
            // The shown figure goes before the note on its own line, e.g. "42\n" followed by the
            // discrimination note. The asked column, an empty cell and a dash cell give the note
            // alone.
            return (shown.isEmpty() || shown == kNone || column == kAskedColumn ? QString()
                                                                                : shown + u'\n') +
                   widgets::fromUtf8(note);
        }
        if (answerColumn && q.pairs != 0)
            return widgets::fromUtf8(PairNote(q, answer));
        // Switching to the text role makes the question column's tooltip the unsimplified text,
        // while other columns repeat their cell.
        role = kTextRole;
    }
    switch (role) {
    case Qt::DisplayRole:
    case kTextRole:
        switch (column) {
        case 0:
            return questionNumber(q);
        case kQuestionColumn: {
            const QString& text = texts_[row];
            // Null, not merely empty, marks a row whose text was not matched in setAnalysis. The
            // placeholder prints the hash as eight zero-padded hex digits.
            if (text.isNull())
                return QStringLiteral("(прежний вариант вопроса, код %1)")
                    .arg(q.hash, 8, 16, QLatin1Char('0'));
            // One line on the screen, the whole text in the tooltip.
            return role == kTextRole ? text : text.simplified();
        }
        case kAskedColumn:
            return QString::number(q.asked);
        case 3:
            return widgets::fromUtf8(FormatPercent(q.facility()));
        case kDiscriminationColumn:
            // Rounded for the screen only; the sort role keeps the unrounded value.
            return q.discrimination ? QString::number(qRound(*q.discrimination)) : kNone;
        case kColumns - 1:
            return flags_[row];
        // The answer columns: a typed question leaves them blank. A matching question fills only
        // the columns whose bit answer−1 is set in pairs, so pairs 0b011 fills A and B. Other
        // questions show how often each answer was chosen.
        default: {
            // A typed answer has no letters: its wrong answers are in the remarks.
            if (q.typed)
                return QString();
            // Matching: how often each pair was matched right, under its letter.
            if (q.pairs != 0)
                return (q.pairs >> (answer - 1) & 1u) != 0
                           ? QString::number(q.pairsRight[static_cast<std::size_t>(answer - 1)])
                           : QString();
            // chosen is indexed by the answer number itself, 1 to 5. The right answer's count gets
            // kRightMark, e.g. "30 ✓", which the analysis CSV later strips.
            const QString count = QString::number(q.chosen[static_cast<std::size_t>(answer)]);
            return answer == q.right ? count + kRightMark : count;
        }
        }
    case kSortRole:
        switch (column) {
        case 0:
            // Orders by section, then version. Section 3, version 2 gives 3002, which sorts after
            // 3001 and before 4001, as long as versions stay under 1000.
            return q.section * 1000 + q.version;
        case kQuestionColumn:
            // Case-folded so that letter case does not affect the order. Unmatched rows fold their
            // null text to empty and sort ahead of every text when ascending.
            return texts_[row].toCaseFolded();
        case kAskedColumn:
            return q.asked;
        case 3:
            return q.facility();
        case kDiscriminationColumn:
            // A row without a figure sorts below any discrimination greater than −1000.
            return q.discrimination ? *q.discrimination : -1000.0;
        case kColumns - 1:
            return flags_[row];
        default:
            return q.pairs != 0 ? q.pairsRight[static_cast<std::size_t>(answer - 1)]
                                : q.chosen[static_cast<std::size_t>(answer)];
        }
    case Qt::TextAlignmentRole:
        // The question text and the remarks keep the default left alignment; every number column
        // is centred.
        return column == kQuestionColumn || column == kColumns - 1 ? QVariant()
                                                                   : QVariant(Qt::AlignCenter);
    case Qt::FontRole:
        if (answerColumn && answer == q.right) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        if (answerColumn && answer == q.right)
            return QColor(kRightAnswerColour);
        // Only the remarks cell of a row with a non-empty remark is tinted, not the whole row.
        if (column == kColumns - 1 && !flags_[row].isEmpty())
            return QColor(kFlagColour);
        return {};
    default:
        return {};
    }
}

QVariant AnalysisModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole) {
        if (section == kDiscriminationColumn)
            return widgets::fromUtf8(DiscriminationColumnNote());
        if (section == kColumns - 1)
            return widgets::fromUtf8(FlagsColumnNote());
        if (section == kAskedColumn)
            return widgets::fromUtf8(AskedColumnNote());
    }
    // Vertical headers and other roles go to the base class. The range check keeps names[] from
    // being read out of bounds.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    // One name per column, in column order, so the array's length must stay equal to kColumns.
    static const char* const names[kColumns] = {
        "№", "Вопрос", "Ответов", "Верно, %", "A", "B", "C", "D", "E", "Различение", "Замечание"};
    return QString::fromUtf8(names[section]);
}

// --- The screen ---

AnalysisScreen::AnalysisScreen(QWidget* parent)
    : Screen("Panel9", kButtonFace, QRect(1, 1, 920, 736), parent) {
    const QFont text = fontOf(kSansSerif, 13, false);
    const QFont bold = fontOf(kSansSerif, 13);

    label(this, "Label52", QStringLiteral("Анализ вопросов"), 8, 8, fontOf(kTimes, 21));
    AnalysisTest = new QComboBox(this);
    AnalysisTest->setObjectName(QStringLiteral("AnalysisTest"));
    AnalysisTest->setFont(text);
    // Item t−1 is test t, which chosenTest relies on.
    for (int t = 1; t <= kAnalysisTests; ++t)
        AnalysisTest->addItem(QStringLiteral("Тест %1").arg(t));
    AnalysisTest->setGeometry(420, 10, 140, 26);
    AnalysisAttempts = new QComboBox(this);
    AnalysisAttempts->setObjectName(QStringLiteral("AnalysisAttempts"));
    AnalysisAttempts->setFont(text);
    AnalysisAttempts->addItem(QStringLiteral("Последняя попытка каждого"));
    AnalysisAttempts->addItem(QStringLiteral("Все попытки"));
    AnalysisAttempts->setGeometry(570, 10, 342, 26);

    AnalysisSummary = label(this, "AnalysisSummary", QString(), QRect(8, 44, 904, 22), bold);

    model_ = new AnalysisModel(this);
    proxy_ = new QSortFilterProxyModel(this);
    proxy_->setSourceModel(model_);
    // The proxy compares sort-role values, which are numbers for the count columns, so 10 sorts
    // after 9 rather than before it.
    proxy_->setSortRole(AnalysisModel::kSortRole);
    AnalysisGrid = new QTableView(this);
    AnalysisGrid->setObjectName(QStringLiteral("AnalysisGrid"));
    AnalysisGrid->setFont(text);
    AnalysisGrid->setModel(proxy_);
    AnalysisGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AnalysisGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    AnalysisGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AnalysisGrid->setWordWrap(false);
    AnalysisGrid->setTextElideMode(Qt::ElideRight);
    AnalysisGrid->setAlternatingRowColors(true);
    AnalysisGrid->verticalHeader()->hide();
    AnalysisGrid->horizontalHeader()->setFont(bold);
    // Enabling sorting sorts by the indicator's column. Setting the indicator to −1 first keeps
    // the model's own row order until the user clicks a header.
    AnalysisGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    AnalysisGrid->setSortingEnabled(true);
    AnalysisGrid->setGeometry(8, 72, 904, 604);
    AnalysisGrid->setColumnWidth(0, 44);
    AnalysisGrid->setColumnWidth(2, 70);
    AnalysisGrid->setColumnWidth(3, 70);
    for (int c = AnalysisModel::kFirstAnswerColumn; c < AnalysisModel::kFirstAnswerColumn + 5; ++c)
        AnalysisGrid->setColumnWidth(c, 48);
    AnalysisGrid->setColumnWidth(AnalysisModel::kDiscriminationColumn, 92);
    // The question and the remark share what the numbers leave.
    AnalysisGrid->horizontalHeader()->setSectionResizeMode(AnalysisModel::kQuestionColumn,
                                                           QHeaderView::Stretch);
    AnalysisGrid->horizontalHeader()->setSectionResizeMode(AnalysisModel::kColumns - 1,
                                                           QHeaderView::Stretch);

    const QFont button = fontOf(kTimes, 16);
    auto* answersCsv = speedButton(this, "AnswersCsvButton", QStringLiteral("Ответы в CSV…"),
                                   QRect(8, 684, 170, 44), button, kBlack, QString(), false);
    auto* analysisCsv = speedButton(this, "AnalysisCsvButton", QStringLiteral("Анализ в CSV…"),
                                    QRect(186, 684, 170, 44), button, kBlack, QString(), false);
    auto* pdf = speedButton(this, "AnalysisPdfButton", QStringLiteral("PDF…"),
                            QRect(364, 684, 120, 44), button, kBlack, QString(), false);
    auto* print = speedButton(this, "AnalysisPrintButton", QStringLiteral("Печать…"),
                              QRect(492, 684, 140, 44), button, kBlack, QString(), false);
    auto* back = speedButton(this, "AnalysisBackButton", QStringLiteral("<<Назад"),
                             QRect(770, 684, 142, 44), button, kBlack, QString(), false);

    // Connected after the items are added, so filling the boxes does not run refresh before reload
    // has read the log.
    connect(AnalysisTest, &QComboBox::currentIndexChanged, this, &AnalysisScreen::refresh);
    connect(AnalysisAttempts, &QComboBox::currentIndexChanged, this, &AnalysisScreen::refresh);
    widgets::connectHandler(answersCsv, &QToolButton::clicked, this,
                            &AnalysisScreen::AnswersCsvButtonClick);
    widgets::connectHandler(analysisCsv, &QToolButton::clicked, this,
                            &AnalysisScreen::AnalysisCsvButtonClick);
    widgets::connectHandler(pdf, &QToolButton::clicked, this,
                            &AnalysisScreen::AnalysisPdfButtonClick);
    widgets::connectHandler(print, &QToolButton::clicked, this,
                            &AnalysisScreen::AnalysisPrintButtonClick);
    connect(back, &QToolButton::clicked, this, &AnalysisScreen::backClicked);
}

int AnalysisScreen::chosenTest() const {
    // The items are numbered from 1, so index 0 is test 1.
    return AnalysisTest->currentIndex() + 1;
}

void AnalysisScreen::reload() {
    // The texts cached for the old log are dropped, so refresh reads each test's file again.
    log_ = LoadAnswersLog();
    texts_.clear();
    refresh();
}

void AnalysisScreen::refresh() {
    const int test = chosenTest();
    auto texts = texts_.find(test);
    // Each test's file is read once per reload and is reused when the user switches back to that
    // test.
    if (texts == texts_.end())
        texts = texts_.emplace(test, CurrentQuestionTexts(test)).first;
    // Index 1 is the second item, "Все попытки"; index 0 gives LastOfEach.
    const AttemptChoice choice =
        AnalysisAttempts->currentIndex() == 1 ? AttemptChoice::All : AttemptChoice::LastOfEach;
    model_->setAnalysis(AnalyseTest(log_, test, choice), texts->second);
    // The summary comes from the model's copy of the analysis, so it matches the rows just shown.
    AnalysisSummary->setText(widgets::fromUtf8(progress::AnalysisSummary(model_->analysis())));
}

void AnalysisScreen::AnswersCsvButtonClick() {
    ExportFile(this, "otvety.csv", [this](const QString& file) {
        // The rows are limited to the attempts the current analysis counted, so the file follows
        // the attempts choice.
        WriteCsvFile(file.toStdString(), AnswersCsvRows(log_, model_->analysis().attemptIndexes));
    });
}

Report AnalysisScreen::report() const {
    // Whole texts, without the tooltips' notes.
    Report r = ReportOfModel(*proxy_, AnalysisModel::kTextRole);
    // Built from the proxy, so rows come in the grid's current sort order. The question column is
    // the report's wide column.
    r.wideColumn = AnalysisModel::kQuestionColumn;
    r.landscape = true;
    DateReport(r, this);
    r.heading = QStringLiteral("Анализ вопросов — %1 (%2)")
                    .arg(AnalysisTest->currentText(), AnalysisAttempts->currentText().toLower());
    r.note = AnalysisSummary->text();
    return r;
}

void AnalysisScreen::AnalysisCsvButtonClick() {
    ExportFile(this, "analiz.csv", [this](const QString& file) {
        // A spreadsheet counts the counts: numbers alone in their cells, the
        // right answer's letter in a column of its own.
        CsvRows rows = ReportCsvRows(report());
        // After the loop, each row reaching the answer columns has one extra cell here, so the
        // answer columns move one place right in the file.
        const auto first = static_cast<std::size_t>(AnalysisModel::kFirstAnswerColumn);
        const std::string mark = kRightMark.toStdString();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::string right = r == 0 ? "Верный ответ" : "";
            // The header row, r 0, only gains the inserted heading. Rows too short for an answer
            // column stop the scan.
            for (std::size_t k = 0; k < 5 && r > 0 && first + k < rows[r].size(); ++k) {
                std::string& cell = rows[r][first + k];
                // The length test leaves a cell holding only the mark untouched, so only a number
                // followed by the mark is cut. For example, "30 ✓" in the second answer column
                // becomes "30", and right becomes the letter for answer 2.
                if (cell.size() > mark.size() &&
                    cell.compare(cell.size() - mark.size(), mark.size(), mark) == 0) {
                    cell.resize(cell.size() - mark.size());
                    right = AnswerLetter(static_cast<int>(k) + 1);
                }
            }
            // Rows too short to reach the answer columns get no extra cell.
            if (rows[r].size() >= first)
                rows[r].insert(rows[r].begin() + static_cast<std::ptrdiff_t>(first), right);
        }
        WriteCsvFile(file.toStdString(), rows);
    });
}

void AnalysisScreen::AnalysisPdfButtonClick() {
    ExportFile(this, "analiz.pdf", [this](const QString& file) { SaveReportPdf(report(), file); });
}

void AnalysisScreen::AnalysisPrintButtonClick() {
    // The printer gets the same report as the PDF.
    PrintReport(this, report());
}

} // namespace progress
