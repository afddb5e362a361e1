#pragma once

#include "progress/studentattempts.h"

#include <QDialog>

class QListWidget;
class QTableWidget;

namespace progress {

// AttemptsDialog: every attempt of one student from the results log (date,
// test, mark, right answers), and under it the answers of the chosen
// attempt where the answers file holds them: each question asked, the
// answer chosen and the right one. Escape closes it.
class AttemptsDialog : public QDialog {
    Q_OBJECT
public:
    // title names the student (and the archived term, when it is one).
    AttemptsDialog(const QString& title, StudentAttempts attempts, QWidget* parent);

    QTableWidget* attemptsTable() const { return table_; }
    QListWidget* answersList() const { return answers_; }

private:
    void showAnswers();

    StudentAttempts attempts_;
    QTableWidget* table_;
    QListWidget* answers_;
};

} // namespace progress
