// Exams: a test built with shuffled questions and answers, a draw and a time
// limit, taken by keyboard and let run out of time.
#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "app/coursebook.h"
#include "app/tform1.h"
#include "progress/reviewdialog.h"
#include "testing/attempt.h"
#include "testing/tform2.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <set>

using namespace windowtest;
using namespace std::chrono_literals;
using widgets::Dialogs;

namespace {

// Eight questions that carry their own numbers and letters, as teachers
// write them; question n's right answer stands at letter (n - 1) % 5.
QByteArray examSource() {
    QString source;
    for (int n = 1; n <= 8; ++n) {
        source += QString("%1. Сұрақ %1\r\n").arg(n);
        for (int k = 0; k < 5; ++k) {
            const bool right = k == (n - 1) % 5;
            source += QString("%1) %2 %3%4\r\n")
                          .arg(QChar(u'A' + k))
                          .arg(right ? "дұрыс" : "қате")
                          .arg(n * 10 + k)
                          .arg(right ? "*" : "");
        }
    }
    return widgets::stored(source).bytes().c_str();
}

void pressKey(app::TForm1& form, int key, const QString& text) {
    QWidget* target = form.focusWidget();
    if (target == nullptr)
        qFatal("nothing has the keyboard focus");
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

// The letter (0 for A) whose answer is the right one.
int rightLetter(const app::TForm1& form) {
    for (int k = 1; k <= 5; ++k) {
        if (textOf(form, QString("RadioButton%1").arg(k)).startsWith("дұрыс"))
            return k - 1;
    }
    qFatal("no right answer on screen");
}

QLabel* timeLabel(const app::TForm1& form) {
    return component<QLabel>(form, "TimeLabel");
}

} // namespace

class ExamWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    void builtExamTakenTwiceByKeyboardAndRunOut();
    void testWithoutOptionsShowsNoCountdown();
    void removedStudentsTimedAttemptLeavesNoTrace();
    void shuffledAnswersFillThePlacesFromA_data();
    void shuffledAnswersFillThePlacesFromA();

private:
    std::unique_ptr<CourseDir> course_;
};

void ExamWindowTest::builtExamTakenTwiceByKeyboardAndRunOut() {
    app::Coursebook windows;
    auto& form = *windows.mainWindow();
    form.show();
    form.setAttemptRandom(quiz::AttemptRandom(20));
    std::chrono::milliseconds now = 1h;
    form.setAttemptClock(std::make_unique<TestClock>(now));
    type(form, "Edit2", "admin");
    type(form, "MaskEdit1", "secret");
    click(form, "SpeedButton3");
    course_->write("sources/exam.txt", examSource());

    // The builder: a draw of more than the source holds is refused, then the
    // exam is built: 5 of 8, shuffled, 15 minutes.
    auto* builder = windows.builderWindow();
    QString refusal;
    bool refusedWrote = true;
    QTimer::singleShot(0, builder, [&] {
        Dialogs::setNextFileName(QDir::currentPath() + "/sources/exam.txt");
        QTest::mouseClick(builder->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        builder->findChild<QLineEdit*>("Edit9")->setText("Exam");
        QTest::mouseClick(builder->findChild<QCheckBox*>("ShuffleQuestions"), Qt::LeftButton);
        QTest::mouseClick(builder->findChild<QCheckBox*>("ShuffleAnswers"), Qt::LeftButton);
        builder->findChild<QSpinBox*>("DrawCount")->setValue(9);
        builder->findChild<QSpinBox*>("TimeLimit")->setValue(15);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        refusal = Dialogs::last().text;
        refusedWrote = QFileInfo::exists("Exam.ini");
        builder->findChild<QSpinBox*>("DrawCount")->setValue(5);
        Dialogs::setNextAnswer(QMessageBox::Ok);
        builder->findChild<QPushButton*>("Button1")->click();
        builder->findChild<QPushButton*>("Button2")->click();
    });
    choose(form, "nred");
    QCOMPARE(refusal, QString("Вопросов в попытке (9) больше, чем вопросов в файле теста (8)!"));
    QVERIFY(!refusedWrote);
    QCOMPARE(Dialogs::last().text,
             QString("Создание тестов успешно завершено.\n") +
                 QDir::toNativeSeparators(course_->path() + "/sources/Exam.ini"));
    course_->write("data/tests/test1.ini", course_->read("sources/Exam.ini"));

    // Two attempts with the right answers, by letter keys and by digits.
    QList<QStringList> orders;
    for (int attempt = 0; attempt < 2; ++attempt) {
        choose(form, "test1");
        QCOMPARE(timeLabel(form)->isVisible(), true);
        QCOMPARE(timeLabel(form)->text(), QString("Қалған уақыт / Осталось: 15:00"));
        QStringList asked;
        for (int i = 0; i < 5; ++i) {
            const QString question = textOf(form, "Memo1");
            QVERIFY2(question.startsWith("Сұрақ "), qPrintable(question));
            for (int k = 1; k <= 5; ++k)
                QVERIFY(!textOf(form, QString("RadioButton%1").arg(k)).contains(')'));
            asked << question;
            const int letter = rightLetter(form);
            if (attempt == 0)
                pressKey(form, Qt::Key_A + letter, QString(QChar(u'a' + letter)));
            else
                pressKey(form, Qt::Key_1 + letter, QString::number(letter + 1));
            pressKey(form, Qt::Key_Return, "\r");
        }
        QCOMPARE(frontPanel(form), QString("Panel2"));
        QCOMPARE(form.session().QuestionTotal, 5);
        QCOMPARE(form.session().Mark, 5);
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()).size(), 5);
        orders << asked;
        click(form, "SpeedButton4");
    }
    QVERIFY2(orders[0] != orders[1], qPrintable(orders[0].join(", ")));
    QCOMPARE(course_->read("report.txt").count('\n'), 2);

    // The third attempt runs out with two questions unanswered; the
    // countdown follows the clock and turns red in the last minute.
    choose(form, "test1");
    for (int i = 0; i < 3; ++i) {
        const int letter = rightLetter(form);
        pressKey(form, Qt::Key_1 + letter, QString::number(letter + 1));
        pressKey(form, Qt::Key_Return, "\r");
    }
    now += 14min + 30s;
    QTRY_COMPARE(timeLabel(form)->text(), QString("Қалған уақыт / Осталось: 00:30"));
    QCOMPARE(timeLabel(form)->palette().color(QPalette::WindowText), QColor(Qt::red));
    const QString onScreen = textOf(form, "Memo1");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    now += 30s;
    QTRY_COMPARE(frontPanel(form), QString("Panel2"));
    QCOMPARE(Dialogs::last().text, widgets::fromUtf8(quiz::kTimeUpMessage));
    QCOMPARE(Dialogs::last().caption, QString("Information"));
    QCOMPARE(form.session().Percent, 60.0);
    QCOMPARE(form.session().Mark, 4);
    QCOMPARE(textOf(form, "Label18"), QString("4"));
    QCOMPARE(storedValue("admin", "test1"), QString("4"));
    const QByteArray log = course_->read("report.txt");
    QCOMPARE(log.count('\n'), 3);
    QVERIFY(log.endsWith("test1 | 4\r\n"));
    QVERIFY(!timeLabel(form)->isVisible());
    QVERIFY(!component<QTimer>(form, "TestTimer")->isActive());
    // The review lists the question left on screen and the one never reached.
    click(form, "ReviewButton");
    auto* review = form.findChild<progress::ReviewDialog*>("ReviewDialog");
    QVERIFY(review != nullptr);
    QCOMPARE(review->questions()->count(), 2);
    QCOMPARE(review->questions()->item(0)->text(),
             QString("4. ") + onScreen + " — жауабыңыз / ваш ответ: —");
    QVERIFY(review->questions()->item(1)->text().startsWith("5. Сұрақ "));
    review->close();
    Dialogs::setNextAnswer(QMessageBox::Ok);
    form.close();
}

void ExamWindowTest::testWithoutOptionsShowsNoCountdown() {
    writeTestFile("test1", {{"Q1", 1}, {"Q2", 2}}, 2);
    addUser("Жанар", "1", {1});
    auto form = shownMainWindow();
    signIn(*form, "Жанар", "1");
    choose(*form, "test1");
    QVERIFY(!timeLabel(*form)->isVisible());
    QVERIFY(!component<QTimer>(*form, "TestTimer")->isActive());
    QCOMPARE(textOf(*form, "RadioButton1"), QString("A) ответ 1"));
    Dialogs::setNextAnswer(QMessageBox::Yes); // leave the test
    choose(*form, "N111");

    // A timed test left for a course page stops its countdown here; its
    // clock runs on in the shared folder, and nothing is written until the
    // attempt is met again. The untimed attempt left first is declined, and
    // ends as it stands: no answer, mark 1.
    accounts::WriteScrambled(widgets::stored("inf"), "minutes", widgets::stored("1"),
                             "\\data\\tests\\test1.ini");
    std::chrono::milliseconds now = 0ms;
    form->setAttemptClock(std::make_unique<TestClock>(now));
    Dialogs::setNextAnswer(QMessageBox::No);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(*form, "test1");
    QCOMPARE(course_->read("report.txt").count('\n'), 1);
    QCOMPARE(timeLabel(*form)->text(), QString("Қалған уақыт / Осталось: 01:00"));
    QCOMPARE(timeLabel(*form)->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(textOf(*form, "Memo1"), QString("Q1"));
    QCOMPARE(textOf(*form, "RadioButton1"), QString("A) ответ 1"));
    Dialogs::setNextAnswer(QMessageBox::Yes);
    choose(*form, "N111");
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    QVERIFY(!component<QTimer>(*form, "TestTimer")->isActive());
    now += 2min;
    QCoreApplication::processEvents();
    QCOMPARE(course_->read("report.txt").count('\n'), 1);
    QCOMPARE(storedValue("Жанар", "test1"), QString("1"));
}

// The administrator removes a student from the register of one copy while
// her timed test runs on another; the time runs out there: nothing of hers
// is written anywhere, and she is told once.
void ExamWindowTest::removedStudentsTimedAttemptLeavesNoTrace() {
    writeTestFile("test1", {{"Q1", 1}, {"Q2", 2}}, 2);
    accounts::WriteScrambled(widgets::stored("inf"), "minutes", widgets::stored("1"),
                             "\\data\\tests\\test1.ini");
    addUser("Жанар", "1", {1});
    auto student = shownMainWindow();
    signIn(*student, "Жанар", "1");
    std::chrono::milliseconds now = 0ms;
    student->setAttemptClock(std::make_unique<TestClock>(now));
    choose(*student, "test1");
    answer(*student, 1);

    auto admin = shownMainWindow();
    signIn(*admin, "admin", "secret");
    choose(*admin, "N32");
    chooseRegisterRow(*admin, "Жанар");
    Dialogs::setNextAnswer(QMessageBox::Ok); // "Удалить пользователя ..."
    click(*admin, "DeleteUserButton");
    QVERIFY(!accounts::IsRegistered(widgets::stored("Жанар")));
    const QByteArray users = course_->read("users.ini");

    Dialogs::clearShown();
    Dialogs::setNextAnswer(QMessageBox::Ok);
    now += 61s;
    QTRY_VERIFY(!component<QTimer>(*student, "TestTimer")->isActive());
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(Dialogs::last().text, widgets::fromUtf8(accounts::kAccountRemovedMessage));
    QVERIFY(!course_->exists("report.txt"));
    QVERIFY(!course_->exists("answers.log"));
    QCOMPARE(course_->read("users.ini"), users);

    // Leaving says nothing more.
    Dialogs::clearShown();
    Dialogs::setNextAnswer(QMessageBox::Ok); // "Вы действительно хотите выйти из программы?"
    student->close();
    QCOMPARE(Dialogs::shown().size(), 1);
    QCOMPARE(course_->read("users.ini"), users);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    admin->close();
}

void ExamWindowTest::shuffledAnswersFillThePlacesFromA_data() {
    QTest::addColumn<int>("seed");
    for (const int seed : {1, 2, 3, 7})
        QTest::addRow("seed %d", seed) << seed;
}

// A bank's questions of two and of four answers, the answers shuffled: they
// stand from A down, the hint names those places, the keys of the others do
// nothing, and the logs keep the file's own numbers of the answers given.
void ExamWindowTest::shuffledAnswersFillThePlacesFromA() {
    QFETCH(int, seed);
    QDir().mkpath("data/tests");
    const std::string file = "\\data\\tests\\test1.ini";
    const auto write = [&](const QString& section, const std::string& key, const QString& value) {
        accounts::WriteScrambled(widgets::stored(section), key, widgets::stored(value), file);
    };
    const int counts[] = {2, 4};
    for (int n = 1; n <= 2; ++n) {
        write(QString::number(n), "q", QString("Сұрақ %1").arg(n));
        for (int k = 1; k <= 5; ++k)
            write(QString::number(n), "a" + std::to_string(k),
                  k > counts[n - 1]    ? QString()
                  : k == counts[n - 1] ? QString("дұрыс %1").arg(k)
                                       : QString("қате %1").arg(k));
        write(QString::number(n), "ap", QString::number(counts[n - 1]));
    }
    write("inf", "vsego", "2");
    write("inf", "shufflea", "1");
    addUser("Жанар", "1", {1});
    auto form = shownMainWindow();
    form->setAttemptRandom(quiz::AttemptRandom(static_cast<std::uint32_t>(seed)));
    signIn(*form, "Жанар", "1");
    choose(*form, "test1");
    const QString hints[] = {"1–2 немесе / или A–B", "1–4 немесе / или A–D"};
    for (int n = 1; n <= 2; ++n) {
        const int count = counts[n - 1];
        QCOMPARE(textOf(*form, "Memo1"), QString("Сұрақ %1").arg(n));
        for (int k = 1; k <= 5; ++k) {
            QCOMPARE(widget(*form, QString("RadioButton%1").arg(k))->isVisible(), k <= count);
            QCOMPARE(widget(*form, QString("Label%1").arg(43 + k))->isVisible(), k <= count);
        }
        QVERIFY2(textOf(*form, "KeyHintLabel").contains(hints[n - 1]),
                 qPrintable(textOf(*form, "KeyHintLabel")));
        // The key of a place not shown marks nothing, nor answers.
        const int right = rightLetter(*form);
        pressKey(*form, Qt::Key_E, "e");
        pressKey(*form, Qt::Key_5, "5");
        pressKey(*form, Qt::Key_Return, "\r");
        QCOMPARE(form->session().QuestionNo, n);
        for (int k = 1; k <= 5; ++k)
            QVERIFY(!component<QRadioButton>(*form, QString("RadioButton%1").arg(k))->isChecked());
        // Up with nothing marked marks the last place shown.
        pressKey(*form, Qt::Key_Up, QString());
        QVERIFY(component<QRadioButton>(*form, QString("RadioButton%1").arg(count))->isChecked());
        pressKey(*form, Qt::Key_A + right, QString(QChar(u'a' + right)));
        QVERIFY(
            component<QRadioButton>(*form, QString("RadioButton%1").arg(right + 1))->isChecked());
        pressKey(*form, Qt::Key_Return, "\r");
    }
    QCOMPARE(frontPanel(*form), QString("Panel2"));
    QCOMPARE(form->session().Mark, 5);
    // "1:2:2:" and "2:4:4:": the answers as the file numbers them.
    const QByteArray log = course_->read("answers.log");
    QVERIFY2(log.contains(" 1:2:2:") && log.contains(" 2:4:4:"), log.constData());
}

QTEST_MAIN(ExamWindowTest)
#include "exam_window_test.moc"
