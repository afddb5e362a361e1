#pragma once

#include "testing/testfile.h"

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QPushButton;

namespace progress {

// A question of the finished test that was answered wrong.
struct MissedQuestion {
    int number = 0;
    QString text;
    // The student's own answer in the words shown ("—" for none); empty:
    // not shown.
    QString answer;
    // The answer was typed (a word or a number): shown in quotes as typed,
    // "—" for an empty one.
    bool typed = false;
};

// A matching question's answer as its line shows it: each pair's left item
// and the right item chosen for it (its number in the file, 0 for none),
// "Сфера → Sphere; Куб → —".
QString MatchedPairs(const quiz::Question& question, const std::array<int, 5>& matched,
                     unsigned pairs);

// A missed question's line: its number, then its text without the number
// that a source may have put before it ("2. ", "2) "), then the answer given.
QString ReviewLine(const MissedQuestion& question);

// ReviewDialog: the missed questions of the test just finished, by number
// and text, and the lecture to read again. The right answers are not shown:
// the same tests are taken again by others. Escape closes it.
class ReviewDialog : public QDialog {
    Q_OBJECT
public:
    // The lecture's button works only when the lecture is open to the user.
    ReviewDialog(int testNumber, const QList<MissedQuestion>& missed, const QString& lecture,
                 bool lectureOpen, QWidget* parent);

    QListWidget* questions() const { return list_; }

signals:
    // The lecture's button: the dialog has closed, the lecture is to be shown.
    void lectureChosen();

private:
    QListWidget* list_;
};

} // namespace progress
