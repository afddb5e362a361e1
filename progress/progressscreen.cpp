/*
 * Builds the progress panel at fixed positions. It holds a title, the user's name label, and an
 * editable user list that stays hidden until shown. Below are twelve rows of test name and mark, a
 * back button and a hidden review button. Their clicks and choices are relayed as signals. The
 * mark labels are kept in marks_ at indices 1 to 12, so showMarks and markText take the test
 * number directly; index 0 stays null.
 */
#include "progress/progressscreen.h"

#include "widgets/ui.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace progress {

using namespace widgets::ui;

ProgressScreen::ProgressScreen(QWidget* parent)
    : Screen("Panel2", kTeal, QRect(0, -8, 921, 745), parent) {
    const QFont title = fontOf(kTimes, 19);
    const QFont head = fontOf(kSansSerif, 13);
    const QFont row = fontOf(kTimes, 21);

    label(this, "Label3", QStringLiteral("Информация об успеваемости пользователя"), 257, 10,
          title);
    label(this, "Label4", QStringLiteral("Выберите имя пользователя:"), 145, 36, title);
    Label5 = label(this, "Label5", QString(), 406, 38, title);
    // The text comes later through setUserName; the minimum keeps the label at least 200 wide
    // after adjustSize.
    Label5->setMinimumWidth(200);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Typed text never becomes an item, so the list holds only the names given to setUsers.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setFont(fontOf(kSansSerif, 16));
    // Only the height follows the font, through sizeHint; the width stays 206.
    ComboBox1->setGeometry(395, 38, 206, ComboBox1->sizeHint().height());
    ComboBox1->hide();

    label(this, "Label40", QStringLiteral("№ Теста (Темы)"), 48, 64, head, kWhite);
    label(this, "Label41", QStringLiteral("Оценка"), 200, 64, head, kWhite);
    for (int n = 1; n <= 12; ++n) {
        // Rows are 36 pixels apart: row 1 at 82, row 10 at 406, row 12 at 478.
        const int top = 82 + 36 * (n - 1);
        // Rows 1 to 10 are Label6..Label15 and Label18..Label27; 11 and 12 are
        // Label16, Label17 and Label28, Label29.
        auto* name = label(this, QStringLiteral("Label%1").arg(5 + n).toLatin1().constData(),
                           QStringLiteral("Тест №%1").arg(n), 44, top, row);
        auto* mark = label(this, QStringLiteral("Label%1").arg(17 + n).toLatin1().constData(),
                           QStringLiteral("0"), 192, top, row);
        mark->setMinimumWidth(60);
        // Rows 11 and 12 are still filled by showMarks and readable through markText; they are
        // only hidden.
        if (n > 10) {
            name->hide();
            mark->hide();
        }
        marks_[static_cast<std::size_t>(n)] = mark;
    }
    label(this, "Label35", QStringLiteral("Здесь дана только традиционная оценка!!!!"), 392, 104,
          fontOf(kTimes, 24), kWhite);
    auto* back = speedButton(this, "SpeedButton4", QStringLiteral("<<Назад"),
                             QRect(366, 464, 203, 65), fontOf(kTimes, 19), kBlack, QString(), true);

    // Unlike the speed buttons it takes the focus: the whole way from a
    // test to its review can be gone by keyboard.
    ReviewButton = new QPushButton(QStringLiteral("Қателерді қарау"), this);
    ReviewButton->setObjectName(QStringLiteral("ReviewButton"));
    ReviewButton->setFont(fontOf(kTimes, 19));
    // With the focus on it, Enter presses it.
    ReviewButton->setAutoDefault(true);
    ReviewButton->setGeometry(600, 464, 240, 65);
    ReviewButton->hide();

    connect(back, &QToolButton::clicked, this, &ProgressScreen::backClicked);
    connect(ReviewButton, &QPushButton::clicked, this, &ProgressScreen::reviewClicked);
    // activated is emitted only for a user's choice, so setUsers resetting the index does not emit
    // userChosen.
    connect(ComboBox1, &QComboBox::activated, this, &ProgressScreen::userChosen);
}

void ProgressScreen::setUserName(const QString& name) {
    Label5->setText(name);
    Label5->adjustSize();
}

void ProgressScreen::showMarks(const std::array<std::uint8_t, 13>& marks) {
    // marks[0] is never read; row i shows marks[i].
    for (std::size_t i = 1; i <= 12; ++i)
        marks_[i]->setText(QString::number(marks[i]));
}

QString ProgressScreen::markText(int row) const {
    return marks_[static_cast<std::size_t>(row)]->text();
}

void ProgressScreen::setUsers(const QStringList& names) {
    ComboBox1->clear();
    ComboBox1->addItems(names);
    // Index -1 leaves no name chosen, where addItems would otherwise select the first one.
    ComboBox1->setCurrentIndex(-1);
}

void ProgressScreen::showReviewButton(bool show) {
    ReviewButton->setVisible(show);
    // The focus moves only when the button appears; hiding it leaves the focus where it is.
    if (show)
        ReviewButton->setFocus();
}

QStringList ProgressScreen::users() const {
    // The names in list order, as setUsers gave them.
    QStringList names;
    for (int i = 0; i < ComboBox1->count(); ++i)
        names << ComboBox1->itemText(i);
    return names;
}

} // namespace progress
