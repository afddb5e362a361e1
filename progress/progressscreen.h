#pragma once

#include "widgets/screen.h"

#include <QStringList>

#include <array>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;

namespace progress {

// The progress screen Panel2: the marks of one user, tests 1 to 10 shown,
// 11 and 12 filled but never shown; the administrator's list of users.
class ProgressScreen : public widgets::Screen {
    Q_OBJECT
public:
    explicit ProgressScreen(QWidget* parent);

    void setUserName(const QString& name);
    // The mark label of row i (Label18 ... Label29) := marks[i], i = 1 to 12.
    void showMarks(const std::array<std::uint8_t, 13>& marks);
    QString markText(int row) const;

    QComboBox* userList() const { return ComboBox1; }
    void setUsers(const QStringList& names);
    QStringList users() const;

    // "Қателерді қарау": shown right after a finished test with a wrong
    // answer, and then it takes the keyboard focus.
    void showReviewButton(bool show);

signals:
    void backClicked();
    void reviewClicked();
    // A name chosen from the list, by mouse or keyboard.
    void userChosen();

private:
    QLabel* Label5;
    QComboBox* ComboBox1;
    QPushButton* ReviewButton;
    std::array<QLabel*, 13> marks_{};
};

} // namespace progress
