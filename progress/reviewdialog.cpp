/*
 * Builds the review of a finished test's wrong answers. MatchedPairs and ReviewLine each turn a
 * question and the student's answer into one line of text, and ReviewDialog lists those lines,
 * names the lecture to reread and offers to open it. The dialog reports the choice to open the
 * lecture only through lectureChosen, after it has closed.
 */
#include "progress/reviewdialog.h"

#include "widgets/text.h"
#include "widgets/ui.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace progress {

using namespace widgets::ui;

// Bit k of pairs selects pair k, so pairs 0b101 shows only the first and third left items. A
// chosen number from 1 to 5 picks answers[chosen - 1]; any other number, or a right item that
// trims to nothing, shows as a dash.
QString MatchedPairs(const quiz::Question& question, const std::array<int, 5>& matched,
                     unsigned pairs) {
    QStringList shown;
    for (std::size_t k = 0; k < matched.size(); ++k) {
        if ((pairs & (1u << k)) == 0)
            continue;
        const int chosen = matched[k];
        const QString right =
            chosen >= 1 && chosen <= 5
                ? widgets::shown(question.answers[static_cast<std::size_t>(chosen - 1)]).trimmed()
                : QString();
        shown << QStringLiteral("%1 → %2").arg(widgets::shown(question.lefts[k]).trimmed(),
                                               right.isEmpty() ? QStringLiteral("—") : right);
    }
    return shown.join(QStringLiteral("; "));
}

QString ReviewLine(const MissedQuestion& question) {
    // Digits, then "." or ")", then a blank: "2.5 см" keeps its number.
    static const QRegularExpression ownNumber(QStringLiteral("^\\s*\\d+[.)]\\s+"));
    QString text = question.text;
    // Only a leading number followed by a blank is removed: "2) Куб" becomes "Куб", while "2.5 см"
    // stays whole because a digit, not a blank, follows the dot.
    text.remove(ownNumber);
    QString line = QStringLiteral("%1. %2").arg(question.number).arg(text);
    // A typed answer stands in quotes, as typed.
    const QString typed = question.answer.trimmed();
    QString answer = question.answer;
    // For a typed answer, an empty text or a lone dash shows as one dash, and any other text is
    // trimmed and put in guillemets. An untyped empty answer adds no answer part at all.
    if (question.typed)
        answer = typed.isEmpty() || typed == QStringLiteral("—") ? QStringLiteral("—")
                                                                 : u'«' + typed + u'»';
    if (!answer.isEmpty())
        line += QStringLiteral(" — жауабыңыз / ваш ответ: %1").arg(answer);
    return line;
}

ReviewDialog::ReviewDialog(int testNumber, const QList<MissedQuestion>& missed,
                           const QString& lecture, bool lectureOpen, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ReviewDialog"));
    setWindowTitle(QStringLiteral("Қателерді қарау"));
    setFont(fontOf(kTimes, 16, false));
    resize(720, 480);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(
        QStringLiteral("Тест №%1: қате жауап берілген сұрақтар / вопросы с неверным ответом")
            .arg(testNumber),
        this);
    title->setObjectName(QStringLiteral("ReviewTitle"));
    title->setFont(fontOf(kTimes, 18));
    title->setWordWrap(true);
    layout->addWidget(title);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ReviewList"));
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setResizeMode(QListView::Adjust);
    for (const auto& q : missed) {
        auto* item = new QListWidgetItem(ReviewLine(q), list_);
        // The question's number rides on the item, since a row's position in the list need not
        // match it.
        item->setData(Qt::UserRole, q.number);
    }
    list_->setCurrentRow(0);
    layout->addWidget(list_, 1);

    auto* reread =
        new QLabel(QStringLiteral("Қайта оқыңыз / Перечитайте: %1").arg(lecture.trimmed()), this);
    reread->setObjectName(QStringLiteral("ReviewLecture"));
    reread->setWordWrap(true);
    layout->addWidget(reread);
    if (!lectureOpen) {
        auto* locked = new QLabel(
            QStringLiteral("Бұл дәріс сізге әлі ашылмаған / Эта лекция вам ещё не открыта"), this);
        locked->setObjectName(QStringLiteral("ReviewLectureLocked"));
        layout->addWidget(locked);
    }

    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("Дәрісті ашу / Открыть лекцию"), this);
    open->setObjectName(QStringLiteral("ReviewLectureButton"));
    open->setEnabled(lectureOpen);
    auto* close = new QPushButton(QStringLiteral("Жабу / Закрыть"), this);
    close->setObjectName(QStringLiteral("ReviewCloseButton"));
    buttons->addStretch(1);
    buttons->addWidget(open);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    (lectureOpen ? open : close)->setDefault(true);

    connect(open, &QPushButton::clicked, this, [this] {
        // accept() runs first, so the dialog has already closed when the handlers of lectureChosen
        // run.
        accept();
        emit lectureChosen();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    list_->setFocus();
}

} // namespace progress
