// Attempts that outlive their copy: a test killed in the middle and taken up
// on another computer, a takeover, leaving by a menu, the limit of attempts
// with the teacher's grant, and the register's open and overdue attempts.
#include "accounts/scrambled.h"
#include "app/tform1.h"
#include "testing/attempt.h"
#include "testing/attemptlimit.h"
#include "testing/keptattempt.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace windowtest;
using namespace std::chrono_literals;
using widgets::Dialogs;

namespace {

// The shared folder's clock, as the lab's server keeps it.
class TestFolderClock : public quiz::FolderClock {
public:
    explicit TestFolderClock(const std::int64_t& now) : now_(now) {}
    std::int64_t now() const override { return now_; }

private:
    const std::int64_t& now_;
};

const QString kStudent = QStringLiteral("Әсел");

// Five questions Q1 ... Q5 whose right answer is the one of their number.
void writeFiveQuestions(int minutes = 0, int attempts = 0) {
    writeTestFile("test1", {{"Q1", 1}, {"Q2", 2}, {"Q3", 3}, {"Q4", 4}, {"Q5", 5}}, 5);
    const auto option = [](const char* key, int value) {
        accounts::WriteScrambled(widgets::stored("inf"), key,
                                 widgets::stored(QString::number(value)),
                                 "\\data\\tests\\test1.ini");
    };
    if (minutes > 0)
        option("minutes", minutes);
    if (attempts > 0)
        option("attempts", attempts);
}

QString shownText(std::string_view utf8) {
    return widgets::fromUtf8(utf8);
}

} // namespace

class AttemptsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        course_ = startCase();
        addUser(kStudent, "1", {1});
    }
    void cleanup() { endCase(course_); }

    void killedTimedTestGoesOnAnotherComputer();
    void takenOverCopyStopsWithoutWriting();
    void leavingByAMenuAsksAndTheAttemptWaits();
    void limitOfAttemptsAndTheTeachersGrant();
    void registerShowsAndEndsOpenAttempts();

private:
    // A copy of the program on the lab's shared folder.
    std::unique_ptr<app::TForm1> copy() {
        auto form = shownMainWindow();
        form->setFolderClock(std::make_unique<TestFolderClock>(folderNow_));
        form->setAttemptClock(std::make_unique<TestClock>(monotonic_));
        return form;
    }
    void close(app::TForm1& form) {
        Dialogs::setNextAnswer(QMessageBox::Ok);
        form.close();
    }

    std::unique_ptr<CourseDir> course_;
    std::int64_t folderNow_ = 1'800'000'000'000;
    std::chrono::milliseconds monotonic_ = 5h;
};

void AttemptsWindowTest::killedTimedTestGoesOnAnotherComputer() {
    writeFiveQuestions(10);
    auto first = copy();
    signIn(*first, kStudent, "1");
    choose(*first, "test1");
    answer(*first, 1);
    answer(*first, 2);
    QVERIFY(course_->exists("attempts"));
    // Killed: nothing of the window's own end runs.
    first.reset();

    // Three minutes later, on a PC whose own clocks mean nothing here.
    folderNow_ += 3 * 60'000;
    monotonic_ = 17ms;
    auto second = copy();
    Dialogs::clearShown();
    Dialogs::setNextAnswer(QMessageBox::Yes);
    signIn(*second, kStudent, "1");
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::last().text.contains("Осталось: 07:00"), qPrintable(Dialogs::last().text));
    QCOMPARE(frontPanel(*second), QString("Panel3"));
    QCOMPARE(textOf(*second, "Memo1"), QString("Q3"));
    QCOMPARE(textOf(*second, "TimeLabel"), QString("Қалған уақыт / Осталось: 07:00"));
    answer(*second, 3);
    answer(*second, 4);
    answer(*second, 5);
    QCOMPARE(frontPanel(*second), QString("Panel2"));
    QCOMPARE(second->session().Mark, 5);
    QCOMPARE(storedValue(kStudent, "test1"), QString("5"));
    QCOMPARE(course_->read("report.txt").count('\n'), 1);
    QCOMPARE(course_->read("answers.log").count('\n'), 1);
    QVERIFY(!quiz::LoadKeptAttempt(widgets::stored(kStudent)));
    close(*second);
}

void AttemptsWindowTest::takenOverCopyStopsWithoutWriting() {
    writeFiveQuestions();
    auto first = copy();
    signIn(*first, kStudent, "1");
    choose(*first, "test1");
    answer(*first, 1);

    auto second = copy();
    Dialogs::setNextAnswer(QMessageBox::Yes);
    signIn(*second, kStudent, "1");
    QCOMPARE(textOf(*second, "Memo1"), QString("Q2"));

    // The first copy's next answer finds the attempt gone on elsewhere.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    answer(*first, 2);
    QCOMPARE(Dialogs::last().text, shownText(quiz::kTakenOverMessage));
    QCOMPARE(frontPanel(*first), QString("Panel1"));
    QCOMPARE(quiz::LoadKeptAttempt(widgets::stored(kStudent))->answers,
             std::vector<quiz::GivenAnswer>{1});

    for (int k = 2; k <= 5; ++k)
        answer(*second, k);
    QCOMPARE(second->session().Mark, 5);
    QCOMPARE(course_->read("report.txt").count('\n'), 1);
    close(*first);
    close(*second);
    QCOMPARE(storedValue(kStudent, "test1"), QString("5"));
}

void AttemptsWindowTest::leavingByAMenuAsksAndTheAttemptWaits() {
    writeFiveQuestions();
    auto form = copy();
    signIn(*form, kStudent, "1");
    choose(*form, "test1");
    answer(*form, 1);

    // Staying is the safe answer.
    Dialogs::setNextAnswer(QMessageBox::No);
    choose(*form, "N111");
    QCOMPARE(Dialogs::last().text, shownText(quiz::kLeaveTestQuestion));
    QCOMPARE(frontPanel(*form), QString("Panel3"));
    Dialogs::setNextAnswer(QMessageBox::Yes);
    choose(*form, "N111");
    QCOMPARE(frontPanel(*form), QString("Panel1"));
    QVERIFY(!course_->exists("report.txt"));

    // Chosen again, the test offers the attempt left: it goes on at Q2.
    Dialogs::setNextAnswer(QMessageBox::Yes);
    choose(*form, "test1");
    QCOMPARE(textOf(*form, "Memo1"), QString("Q2"));
    Dialogs::setNextAnswer(QMessageBox::Yes);
    choose(*form, "N111");

    // Declined, it is graded as it stands (one right of five: a 2), and the
    // test chosen starts afresh.
    Dialogs::clearShown();
    Dialogs::setNextAnswer(QMessageBox::No);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(*form, "test1");
    QCOMPARE(Dialogs::shown().size(), 2);
    QCOMPARE(Dialogs::last().text, shownText(quiz::kEndedAsItStandsMessage).arg(1).arg(2));
    QCOMPARE(textOf(*form, "Memo1"), QString("Q1"));
    QVERIFY(course_->read("report.txt").endsWith("test1 | 2\r\n"));
    QCOMPARE(storedValue(kStudent, "tries1"), QString("2"));
    Dialogs::setNextAnswer(QMessageBox::Yes);
    choose(*form, "N111");
    close(*form);
}

void AttemptsWindowTest::limitOfAttemptsAndTheTeachersGrant() {
    writeFiveQuestions(0, 1);
    auto student = copy();
    signIn(*student, kStudent, "1");
    choose(*student, "test1");
    for (int k = 1; k <= 5; ++k)
        answer(*student, k == 1 ? 2 : k);
    QCOMPARE(student->session().Mark, 5);
    click(*student, "SpeedButton4");
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(*student, "test1");
    QCOMPARE(Dialogs::last().text, shownText(quiz::kAtLimitMessage).arg(1));
    QCOMPARE(frontPanel(*student), QString("Panel1"));
    QVERIFY(!quiz::LoadKeptAttempt(widgets::stored(kStudent)));

    // The teacher grants one more at test 1: the cell of the student's test.
    auto admin = copy();
    signIn(*admin, "admin", "secret");
    choose(*admin, "N32");
    chooseRegisterRow(*admin, kStudent, 1);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*admin, "GrantAttemptButton");
    QCOMPARE(Dialogs::last().text,
             QString("Пользователю \"%1\" разрешена ещё одна попытка теста 1.").arg(kStudent));
    QCOMPARE(storedValue(kStudent, "grants1"), QString("1"));

    choose(*student, "test1");
    QCOMPARE(frontPanel(*student), QString("Panel3"));
    // History stays: the first mark is still in the log.
    QCOMPARE(course_->read("report.txt").count('\n'), 1);
    QCOMPARE(storedValue(kStudent, "tries1"), QString("2"));
    Dialogs::setNextAnswer(QMessageBox::Yes);
    choose(*student, "N111");
    close(*student);
    close(*admin);
}

void AttemptsWindowTest::registerShowsAndEndsOpenAttempts() {
    writeFiveQuestions(2);
    addUser("Bob", "2", {1});
    // Two students leave timed tests open; one of them runs out.
    for (const QString& name : {kStudent, QString("Bob")}) {
        auto form = copy();
        signIn(*form, name, name == kStudent ? "1" : "2");
        choose(*form, "test1");
        answer(*form, 1);
        form.reset();
        folderNow_ += 90'000;
    }
    auto admin = copy();
    signIn(*admin, "admin", "secret");
    choose(*admin, "N32");
    // Hers ended at its deadline, once; Bob's goes on, 30 s left.
    QCOMPARE(course_->read("report.txt").count('\n'), 1);
    QVERIFY(course_->read("report.txt").contains("test1 | 2\r\n"));
    QVERIFY(!quiz::LoadKeptAttempt(widgets::stored(kStudent)));
    chooseRegisterRow(*admin, "Bob");
    QCOMPARE(textOf(*admin, "OpenAttemptLabel"),
             QString("Открытая попытка: тест 1, осталось 00:30"));
    QVERIFY(component<QToolButton>(*admin, "EndAttemptButton")->isEnabled());
    Dialogs::setNextAnswer(QMessageBox::Ok);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*admin, "EndAttemptButton");
    QCOMPARE(Dialogs::last().text, QString("Попытка завершена: тест 1, оценка 2."));
    QCOMPARE(course_->read("report.txt").count('\n'), 2);
    QVERIFY(!quiz::LoadKeptAttempt(widgets::stored("Bob")));
    QCOMPARE(storedValue("Bob", "test1"), QString("2"));
    close(*admin);
}

QTEST_MAIN(AttemptsWindowTest)
#include "attempts_window_test.moc"
