// The register's view of a student's attempts, and the close of a term into
// an archive that the register opens read-only, driven through the main
// window as a teacher works.
#include "accounts/scrambled.h"
#include "app/tform1.h"
#include "progress/attemptsdialog.h"
#include "progress/term.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace windowtest;
using widgets::Dialogs;

namespace {

// The administrator's window on the register.
std::unique_ptr<app::TForm1> adminOnRegister() {
    // The administrator signs in and then chooses N32, so every caller starts on the register grid
    // that the later helpers read: RegisterGrid, the term list and the archive label.
    std::unique_ptr<app::TForm1> admin = shownMainWindow();
    signIn(*admin, "admin", "secret");
    choose(*admin, "N32");
    return admin;
}

// The row is chosen first, so the grid's current index is the named student's cell. visualRect
// gives that cell in viewport coordinates, which is why the double-click goes to the viewport and
// not to the view.
void doubleClickRow(app::TForm1& form, const QString& name) {
    chooseRegisterRow(form, name);
    auto* view = component<QTableView>(form, "RegisterGrid");
    const QRect cell = view->visualRect(view->currentIndex());
    // A double-click's first press chooses the row, as a user's does.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Returns null while the form has no child of this name. Callers poll it with QTRY_VERIFY after
// opening, and again after closing to see the dialog deleted.
progress::AttemptsDialog* attemptsDialog(const app::TForm1& form) {
    return form.findChild<progress::AttemptsDialog*>("AttemptsDialog");
}

// Collects the text of every column of one row, so that a whole row can be compared with a single
// QStringList.
QStringList rowOf(const QTableWidget& table, int row) {
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c)
        cells << table.item(row, c)->text();
    return cells;
}

// Жанар takes test 1 twice in her own window: one right of two, then both.
void takeTestTwice() {
    // Two questions with right answers 1 and 2, both asked. The first round answers 1 and 1: one
    // right of two, mark 3. The second answers 1 and 2: both right, mark 5. The attempts table
    // later expects these two marks in this order.
    writeTestFile("test1", {{"Сұрақ бір", 1}, {"Сұрақ екі", 2}}, 2);
    addUser("Жанар", "1", {1});
    auto student = shownMainWindow();
    signIn(*student, "Жанар", "1");
    // Panel2 coming to the front marks the end of a round, and only then does the next choose
    // start a new attempt.
    for (const int second : {1, 2}) {
        choose(*student, "test1");
        answer(*student, 1);
        answer(*student, second);
        QTRY_COMPARE(frontPanel(*student), QString("Panel2"));
    }
    // Ok is queued for the message box that closing the student's window shows, so close does not
    // stop on it.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    student->close();
}

// What the teacher does in the close's dialog: a name a folder may not have
// first, then the name given, the choice, and the dialog's OK.
struct TermAnswers {
    // The edit's text as the dialog opened. closeTermAsATeacher compares it with today's date in
    // yyyy-MM-dd.
    QString defaultName;
    // The refusal label's text after OK is pressed with a name that holds a slash.
    QString refusal;
    // True only when the active modal widget was the dialog named TermDialog. It stays false when
    // another box, or none, was in front.
    bool found = false;
};

// Arms a zero-time timer before the caller opens the dialog. The timer fires inside the modal
// dialog's own event loop, so the lambda finds it as the active modal widget. seen is captured by
// reference and must outlive the dialog.
void answerTermDialog(QObject* context, const QString& name, const QString& radio,
                      TermAnswers& seen) {
    QTimer::singleShot(0, context, [=, &seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        seen.found = dialog != nullptr && dialog->objectName() == "TermDialog";
        // Any other modal box is rejected so that the case does not hang on it. The caller's
        // QVERIFY(seen.found) then fails.
        if (!seen.found) {
            if (dialog != nullptr)
                dialog->reject();
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>("ArchiveNameEdit");
        seen.defaultName = edit->text();
        // The OK button is looked up once and clicked twice, because a refused name leaves the
        // dialog open.
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // 2026/27 holds a slash, so this first OK must be refused and fill the refusal label while
        // the dialog stays open.
        edit->setText("2026/27");
        QTest::mouseClick(ok, Qt::LeftButton);
        seen.refusal = dialog->findChild<QLabel*>("ArchiveNameRefusal")->text();
        edit->setText(name);
        QTest::mouseClick(dialog->findChild<QRadioButton*>(radio), Qt::LeftButton);
        // This OK closes the dialog with the given name and choice. The confirmation and the
        // result message that follow take the answers the caller queued in Dialogs.
        QTest::mouseClick(ok, Qt::LeftButton);
    });
}

// Keeps the text before the first '|' of each shown row, the name column, so the result compares
// with plain names in grid order.
QStringList namesShown(const app::TForm1& form) {
    QStringList names;
    for (const QString& row : shownRows(*component<QTableView>(form, "RegisterGrid")->model()))
        names << row.section('|', 0, 0);
    return names;
}

} // namespace

class TermWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each case gets a fresh course folder from startCase, and cleanup ends it, so files written
    // by one case are not seen by the next.
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    void doubleClickShowsTheAttempts();
    void typedAnswerShownInTheAttempts();
    void closeTermAsATeacher_data();
    void closeTermAsATeacher();
    void archivedTermOpensReadOnly();

private:
    // Owns the case's course folder from init to cleanup. read, write and exists work on paths
    // inside it.
    std::unique_ptr<CourseDir> course_;
};

// A typed answer is listed as typed, without a right one to name.
void TermWindowTest::typedAnswerShownInTheAttempts() {
    // Question 2 is then made a typed one by rewriting its type, a1 and ap keys in section 2 of
    // the scrambled file. The student types Куб, which is not the a1 text.
    writeTestFile("test1", {{"Сұрақ бір", 1}, {"Пішін?", 1}}, 2);
    for (const auto& [key, value] :
         {std::pair<const char*, QString>{"type", "typed"}, {"a1", "шар"}, {"ap", "1"}})
        accounts::WriteScrambled(widgets::stored("2"), key, widgets::stored(value),
                                 "\\data\\tests\\test1.ini");
    addUser("Жанар", "1", {1});
    {
        auto student = shownMainWindow();
        signIn(*student, "Жанар", "1");
        choose(*student, "test1");
        answer(*student, 1);
        auto* edit = student->findChild<QLineEdit*>("AnswerEdit");
        QVERIFY(edit != nullptr && edit->isVisible());
        // The blanks around the text go into the edit too. The attempts list shows the answer
        // trimmed, in quotes, marked wrong.
        edit->setText(" Куб ");
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(frontPanel(*student), QString("Panel2"));
        Dialogs::setNextAnswer(QMessageBox::Ok);
        student->close();
    }
    auto form = adminOnRegister();
    doubleClickRow(*form, "Жанар");
    QTRY_VERIFY(attemptsDialog(*form) != nullptr);
    QListWidget* answers = attemptsDialog(*form)->answersList();
    QCOMPARE(answers->count(), 2);
    // A choice question's line names the right answer (see doubleClickShowsTheAttempts). This line
    // has only the answer given and the cross.
    QCOMPARE(answers->item(1)->text(), QString("2. Пішін? — ответ: «Куб» ✗"));
}

void TermWindowTest::doubleClickShowsTheAttempts() {
    takeTestTwice();
    auto form = adminOnRegister();
    doubleClickRow(*form, "Жанар");
    QTRY_VERIFY(attemptsDialog(*form) != nullptr);
    auto* dialog = attemptsDialog(*form);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->windowTitle().contains("Попытки"));
    QTableWidget* table = dialog->attemptsTable();
    // Two rows, oldest first. One right of two gives mark 3 and two of two give 5. mid(1) skips
    // the first column.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(rowOf(*table, 0).mid(1), (QStringList{"Тест 1", "3", "1 из 2"}));
    QCOMPARE(rowOf(*table, 1).mid(1), (QStringList{"Тест 1", "5", "2 из 2"}));
    // The latest is chosen and its answers listed, each with the right one.
    QListWidget* answers = dialog->answersList();
    QCOMPARE(answers->count(), 2);
    QVERIFY2(answers->item(0)->text().startsWith("1. Сұрақ бір — ответ: A, верный: A"),
             qPrintable(answers->item(0)->text()));
    // Choosing the earlier row fills the list with that attempt's answers. There the second
    // question got A against the right B.
    table->selectRow(0);
    QVERIFY2(answers->item(1)->text().contains("ответ: A, верный: B ✗"),
             qPrintable(answers->item(1)->text()));
    // Closing by its own button must delete the dialog, since findChild then returns null.
    QTest::mouseClick(dialog->findChild<QPushButton*>("AttemptsCloseButton"), Qt::LeftButton);
    QTRY_VERIFY(attemptsDialog(*form) == nullptr);

    // The group's row is nobody's.
    doubleClickRow(*form, "Среднее по группе");
    // Checked at once, with no wait: the group row opens no dialog at all.
    QVERIFY(attemptsDialog(*form) == nullptr);
}

void TermWindowTest::closeTermAsATeacher_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QStringList>("usersAfter");
    // Keeping the accounts leaves the student in the new term's register. Removing them leaves
    // only the group row.
    QTest::newRow("keep the accounts") << "KeepAccountsRadio" << QStringList{"Жанар"};
    QTest::newRow("remove every student") << "RemoveStudentsRadio" << QStringList{};
}

void TermWindowTest::closeTermAsATeacher() {
    QFETCH(QString, radio);
    QFETCH(QStringList, usersAfter);
    takeTestTwice();
    // The term's files before the close. The archive must hold the same bytes, and the report has
    // one line for each of the two attempts.
    const QByteArray log = course_->read("report.txt");
    const QByteArray answers = course_->read("answers.log");
    QCOMPARE(log.count('\n'), 2);
    auto form = adminOnRegister();
    // The close item must be flagged in the administrator's window and captioned as shown before
    // it is used.
    QVERIFY(menuFlag(*form, "NzakrytSemestr"));
    QCOMPARE(textOf(*form, "NzakrytSemestr"), QString("Закрыть семестр…"));

    // The teacher thinks better of it at the confirmation: nothing changes.
    TermAnswers seen;
    answerTermDialog(this, "Осень 2026", radio, seen);
    // Cancel answers the confirmation that follows the dialog's OK. The term stays open: the
    // report is unchanged and no archive folder exists.
    Dialogs::setNextAnswer(QMessageBox::Cancel);
    choose(*form, "NzakrytSemestr");
    QVERIFY(seen.found);
    QCOMPARE(seen.defaultName, QDate::currentDate().toString("yyyy-MM-dd"));
    QCOMPARE(seen.refusal, widgets::fromUtf8(progress::kArchiveNameCharacterMessage));
    QCOMPARE(course_->read("report.txt"), log);
    QVERIFY(!QFileInfo::exists("archive/Осень 2026"));

    // The same TermAnswers is reused, and the second call overwrites its fields.
    answerTermDialog(this, "Осень 2026", radio, seen);
    Dialogs::clearShown();
    // One Ok for the warning that names the archive folder and one for the message that the term
    // is closed. clearShown first leaves shown() with just these two.
    Dialogs::setNextAnswer(QMessageBox::Ok);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(*form, "NzakrytSemestr");
    QVERIFY(seen.found);
    const auto shown = Dialogs::shown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].caption, QString("Warning"));
    QVERIFY2(shown[0].text.contains("archive\\Осень 2026"), qPrintable(shown[0].text));
    QCOMPARE(shown[1].text, QString("Семестр закрыт. Его данные сохранены в папке "
                                    "archive\\Осень 2026."));
    // The archive holds the term; the new term starts empty.
    QCOMPARE(course_->read("archive/Осень 2026/report.txt"), log);
    QCOMPARE(course_->read("archive/Осень 2026/answers.log"), answers);
    QVERIFY(QFileInfo::exists("archive/Осень 2026/users.ini"));
    QCOMPARE(course_->read("report.txt"), QByteArray());
    QCOMPARE(course_->read("answers.log"), QByteArray());
    // The register on screen shows the new term.
    QCOMPARE(namesShown(*form), usersAfter + QStringList{"Среднее по группе"});

    // The same name again is refused in the dialog, which stays open.
    bool refusedAgain = false;
    // A third opening of the dialog. The timer types the name just archived and clicks OK; the
    // dialog must still be visible with the refusal text. It is then rejected so that choose
    // returns.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialog->findChild<QLineEdit*>("ArchiveNameEdit")->setText("Осень 2026");
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        refusedAgain =
            dialog->isVisible() && dialog->findChild<QLabel*>("ArchiveNameRefusal")->text() ==
                                       "Архив \"Осень 2026\" уже есть. Выберите другое название!";
        dialog->reject();
    });
    choose(*form, "NzakrytSemestr");
    QVERIFY(refusedAgain);
}

void TermWindowTest::archivedTermOpensReadOnly() {
    takeTestTwice();
    auto form = adminOnRegister();
    TermAnswers seen;
    // Students are removed here, so the current term's register afterwards shows only the group
    // row.
    answerTermDialog(this, "Осень 2026", "RemoveStudentsRadio", seen);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    choose(*form, "NzakrytSemestr");
    QVERIFY(seen.found);
    QCOMPARE(namesShown(*form), QStringList{"Среднее по группе"});

    // The teacher chooses the archived term from the list beside the search.
    auto* terms = component<QComboBox>(*form, "TermCombo");
    QCOMPARE(terms->count(), 2);
    QCOMPARE(terms->itemText(0), QString("Текущий семестр"));
    QCOMPARE(terms->itemText(1), QString("Архив: Осень 2026"));
    terms->setFocus();
    QTest::keyClick(terms, Qt::Key_Down);
    QCOMPARE(namesShown(*form), (QStringList{"Жанар", "Среднее по группе"}));
    QVERIFY(component<QLabel>(*form, "ArchiveLabel")->isVisible());
    QCOMPARE(textOf(*form, "ArchiveLabel"),
             QString("Архив семестра «Осень 2026»: только просмотр"));
    // Column 1 of the student's row in the archive holds the mark 5.
    chooseRegisterRow(*form, "Жанар", 1);
    QCOMPARE(component<QTableView>(*form, "RegisterGrid")->currentIndex().data().toString(),
             QString("5"));
    // While an archive is shown, every button that would change an account or an attempt is
    // disabled.
    for (const char* button :
         {"ResetPasswordButton", "DeleteUserButton", "GrantAttemptButton", "EndAttemptButton"})
        QVERIFY2(!widget(*form, button)->isEnabled(), button);

    // Its log and its register go out as the present term's do.
    Dialogs::clearShown();
    // Each export takes its file name from Dialogs and answers its message with Ok. The CSV names
    // the student once for each of the two attempts.
    const QString csv = course_->path() + "/журнал.csv";
    Dialogs::setNextFileName(csv);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "ExportLogButton");
    QCOMPARE(course_->read("журнал.csv").count("Жанар"), 2);
    const QString pdf = course_->path() + "/ведомость.pdf";
    Dialogs::setNextFileName(pdf);
    Dialogs::setNextAnswer(QMessageBox::Ok);
    click(*form, "RegisterPdfButton");
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("архив семестра «Осень 2026»"), qPrintable(text));
    QVERIFY(text.contains("Жанар"));

    // Her attempts, from the archive's logs.
    doubleClickRow(*form, "Жанар");
    // The current logs were emptied by the close, so these two rows can only come from the
    // archive's logs.
    QTRY_VERIFY(attemptsDialog(*form) != nullptr);
    QCOMPARE(attemptsDialog(*form)->attemptsTable()->rowCount(), 2);
    QVERIFY(
        attemptsDialog(*form)->findChild<QLabel*>("AttemptsTitle")->text().contains("Осень 2026"));
    attemptsDialog(*form)->close();
    QTRY_VERIFY(attemptsDialog(*form) == nullptr);

    // Back to the present term, which may be changed again.
    QTest::keyClick(terms, Qt::Key_Up);
    // Up returns to the current term, which has only the group row since the students were
    // removed, and the archive label is hidden again.
    QCOMPARE(namesShown(*form), QStringList{"Среднее по группе"});
    QVERIFY(!component<QLabel>(*form, "ArchiveLabel")->isVisible());
    // The archive is as it was written.
    QCOMPARE(course_->read("archive/Осень 2026/report.txt").count('\n'), 2);
}

QTEST_MAIN(TermWindowTest)
#include "term_window_test.moc"
