/*
 * Shows one student's attempts as a read-only four-column table, one row per entry of
 * attempts_.attempts in vector order, with a list beneath it for the answers of the selected
 * attempt. The constructor fills the table once and connects itemSelectionChanged to showAnswers
 * before it selects the last row, so the list is already filled when the dialog opens. The table
 * is never sorted here, so a table row number is also an index into attempts_.attempts, and
 * showAnswers relies on that. The answers come from attempts_.log, reached through the attempt's
 * optional index a.answers.
 */
#include "progress/attemptsdialog.h"

#include "progress/answerslog.h"
#include "progress/csv.h"
#include "widgets/text.h"
#include "widgets/ui.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <map>

namespace progress {

using namespace widgets::ui;

namespace {

// Uses the parsed timestamp when there is one; otherwise it joins the stored date and time texts
// with a single space.
QString whenText(const StudentAttempt& a) {
    if (a.when)
        return widgets::fromUtf8(IsoDateTime(*a.when));
    return widgets::shown(a.date) + QLatin1Char(' ') + widgets::shown(a.time);
}

// A positive testNumber gives a label such as "Тест 3"; zero or less falls back to the test's
// stored text.
QString testText(const StudentAttempt& a) {
    return a.testNumber > 0 ? QStringLiteral("Тест %1").arg(a.testNumber) : widgets::shown(a.test);
}

// Empty when the attempt has no entry in the answers log and "?" when nothing was asked; otherwise
// correct 7 and asked 10 give "7 из 10".
QString correctText(const StudentAttempt& a) {
    if (!a.answers)
        return QString();
    if (a.asked == 0)
        return QStringLiteral("?");
    return QStringLiteral("%1 из %2").arg(a.correct).arg(a.asked);
}

// Answers 1 to 5 map to A to E, so 3 gives 'A' + 2 = 'C'; any other number, 0 included, shows a
// dash.
QString letterOf(int answer) {
    return answer >= 1 && answer <= 5 ? QString(QChar(u'A' + (answer - 1))) : QStringLiteral("—");
}

// The letters of a set of answers (bits 0 to 4), "—" for none.
QString lettersOf(unsigned set) {
    // Bits are read from the lowest, so set 5 (bits 0 and 2) gives "AC"; bits above 4 are ignored.
    QString letters;
    for (int k = 0; k < 5; ++k) {
        if ((set & (1u << k)) != 0)
            letters += QChar(u'A' + k);
    }
    return letters.isEmpty() ? QStringLiteral("—") : letters;
}

} // namespace

AttemptsDialog::AttemptsDialog(const QString& title, StudentAttempts attempts, QWidget* parent)
    : QDialog(parent), attempts_(std::move(attempts)) {
    setObjectName(QStringLiteral("AttemptsDialog"));
    setWindowTitle(QStringLiteral("Попытки / Талпыныстар"));
    setFont(fontOf(kSansSerif, 13, false));
    resize(760, 560);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("AttemptsTitle"));
    heading->setFont(fontOf(kTimes, 18));
    heading->setWordWrap(true);
    layout->addWidget(heading);

    // One row for each attempt, and four columns that must match both the header labels and the
    // cells array filled below.
    table_ = new QTableWidget(static_cast<int>(attempts_.attempts.size()), 4, this);
    table_->setObjectName(QStringLiteral("AttemptsTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Тест"),
                                       QStringLiteral("Оценка"), QStringLiteral("Верных ответов")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // The figures read whole, their headers too; the date takes what is left.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int row = 0; row < table_->rowCount(); ++row) {
        const StudentAttempt& a = attempts_.attempts[static_cast<std::size_t>(row)];
        const QString cells[] = {whenText(a), testText(a), widgets::shown(a.mark), correctText(a)};
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Column 0, the date, keeps the default alignment; the figures are centred.
            if (column > 0)
                item->setTextAlignment(Qt::AlignCenter);
            table_->setItem(row, column, item);
        }
    }
    layout->addWidget(table_, 3);

    if (attempts_.attempts.empty()) {
        auto* none = new QLabel(QStringLiteral("В журнале нет попыток этого пользователя."), this);
        none->setObjectName(QStringLiteral("AttemptsNone"));
        layout->addWidget(none);
    }

    answers_ = new QListWidget(this);
    answers_->setObjectName(QStringLiteral("AttemptAnswersList"));
    answers_->setWordWrap(true);
    layout->addWidget(answers_, 2);

    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton(QStringLiteral("Жабу / Закрыть"), this);
    close->setObjectName(QStringLiteral("AttemptsCloseButton"));
    close->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before selectRow below, so selecting the latest row fires this signal and fills
    // the answers list at once.
    connect(table_, &QTableWidget::itemSelectionChanged, this, &AttemptsDialog::showAnswers);
    if (table_->rowCount() > 0)
        table_->selectRow(table_->rowCount() - 1); // the latest first in view
    table_->setFocus();
}

// Rebuilds the answers list from nothing for the current table row: one line per logged answer,
// with the question, the answer given, the right one and a tick or cross.
void AttemptsDialog::showAnswers() {
    answers_->clear();
    const int row = table_->currentRow();
    // currentRow is -1 when nothing is selected; the bound check also keeps the vector index in
    // range.
    if (row < 0 || row >= static_cast<int>(attempts_.attempts.size()))
        return;
    const StudentAttempt& a = attempts_.attempts[static_cast<std::size_t>(row)];
    std::vector<LoggedAnswer> answers;
    // a.answers indexes attempts_.log.attempts; an attempt without that index, or one whose
    // answers AttemptAnswers cannot produce, gets a single notice line instead.
    if (!a.answers || !AttemptAnswers(attempts_.log, attempts_.log.attempts[*a.answers], answers)) {
        answers_->addItem(QStringLiteral("Ответов этой попытки в файле ответов нет."));
        return;
    }
    // The test file as it stands names a question whose text is unchanged.
    const std::vector<platform::StoredText> texts = CurrentQuestionTexts(a.testNumber);
    // Numbers the lines from 1 in log order, whatever their section numbers are.
    int number = 0;
    for (const LoggedAnswer& answer : answers) {
        const auto s = static_cast<std::size_t>(answer.section);
        // The question text is shown only when the section lies inside the current test file and
        // its hash equals the logged one; otherwise, say section 12 of a file that now holds 10
        // questions, the placeholder names the section number.
        const QString text = s < texts.size() && QuestionHash(texts[s]) == answer.hash
                                 ? widgets::shown(texts[s]).simplified()
                                 : QStringLiteral("(вопрос %1 файла теста)").arg(answer.section);
        const bool right = LoggedRight(answer);
        // Several right answers show the letters ticked and the right ones;
        // matching, each pair's letter and the right item's.
        const bool several = answer.rightSet != 0;
        const bool matching = answer.pairSet != 0;
        // Matching is tested before several, so an answer with both a pair set and a right set is
        // shown as pairs; a single answer shows one letter.
        const QString given = matching  ? QString::fromStdString(MatchedText(answer, false))
                              : several ? lettersOf(answer.chosenSet)
                                        : letterOf(answer.chosen);
        const QString expected = matching  ? QString::fromStdString(MatchedText(answer, true))
                                 : several ? lettersOf(answer.rightSet)
                                           : letterOf(answer.right);
        const QString mark = right ? QStringLiteral("✓") : QStringLiteral("✗");
        QString line = QStringLiteral("%1. %2 — ответ: %3, верный: %4 %5")
                           .arg(++number)
                           .arg(text, given, expected, mark);
        // A typed answer or number: the text typed; the accepted ones are in
        // the test file, not in the log.
        if (answer.typed) {
            const auto typed = UnescapedAnswer(answer.typedText);
            // An answer that UnescapedAnswer cannot decode, or one that is blank after trimming,
            // shows as a dash.
            const QString shown = typed ? widgets::shown(*typed).trimmed() : QString();
            // Replaces the whole line built above and reuses number without incrementing it again,
            // so a typed answer still takes only one number.
            line =
                QStringLiteral("%1. %2 — ответ: %3 %4")
                    .arg(number)
                    .arg(text, shown.isEmpty() ? QStringLiteral("—") : u'«' + shown + u'»', mark);
        }
        auto* item = new QListWidgetItem(line, answers_);
        // The right flag is stored on the item under Qt::UserRole, so it can be read back without
        // parsing the text.
        item->setData(Qt::UserRole, right);
    }
}

} // namespace progress
