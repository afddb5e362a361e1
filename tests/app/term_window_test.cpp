// The register's view of a student's attempts, and the close of a term into
// an archive that the register opens read-only, driven through the main
// window as a teacher works.
#include "app/tform1.h"
#include "progress/attemptsdialog.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

using namespace windowtest;
using widgets::Dialogs;

namespace {

// The administrator's window on the register.
std::unique_ptr<app::TForm1> adminOnRegister() {
    std::unique_ptr<app::TForm1> admin = shownMainWindow();
    signIn(*admin, "admin", "secret");
    choose(*admin, "N32");
    return admin;
}

void doubleClickRow(app::TForm1& form, const QString& name) {
    chooseRegisterRow(form, name);
    auto* view = component<QTableView>(form, "RegisterGrid");
    const QRect cell = view->visualRect(view->currentIndex());
    // A double-click's first press chooses the row, as a user's does.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

progress::AttemptsDialog* attemptsDialog(const app::TForm1& form) {
    return form.findChild<progress::AttemptsDialog*>("AttemptsDialog");
}

QStringList rowOf(const QTableWidget& table, int row) {
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c)
        cells << table.item(row, c)->text();
    return cells;
}

// Жанар takes test 1 twice in her own window: one right of two, then both.
void takeTestTwice() {
    writeTestFile("test1", {{"Сұрақ бір", 1}, {"Сұрақ екі", 2}}, 2);
    addUser("Жанар", "1", {1});
    auto student = shownMainWindow();
    signIn(*student, "Жанар", "1");
    for (const int second : {1, 2}) {
        choose(*student, "test1");
        answer(*student, 1);
        answer(*student, second);
        QTRY_COMPARE(frontPanel(*student), QString("Panel2"));
    }
    Dialogs::setNextAnswer(QMessageBox::Ok);
    student->close();
}

} // namespace

class TermWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { course_ = startCase(); }
    void cleanup() { endCase(course_); }

    void doubleClickShowsTheAttempts();

private:
    std::unique_ptr<CourseDir> course_;
};

void TermWindowTest::doubleClickShowsTheAttempts() {
    takeTestTwice();
    auto form = adminOnRegister();
    doubleClickRow(*form, "Жанар");
    QTRY_VERIFY(attemptsDialog(*form) != nullptr);
    auto* dialog = attemptsDialog(*form);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->windowTitle().contains("Попытки"));
    QTableWidget* table = dialog->attemptsTable();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(rowOf(*table, 0).mid(1), (QStringList{"Тест 1", "3", "1 из 2"}));
    QCOMPARE(rowOf(*table, 1).mid(1), (QStringList{"Тест 1", "5", "2 из 2"}));
    // The latest is chosen and its answers listed, each with the right one.
    QListWidget* answers = dialog->answersList();
    QCOMPARE(answers->count(), 2);
    QVERIFY2(answers->item(0)->text().startsWith("1. Сұрақ бір — ответ: A, верный: A"),
             qPrintable(answers->item(0)->text()));
    table->selectRow(0);
    QVERIFY2(answers->item(1)->text().contains("ответ: A, верный: B ✗"),
             qPrintable(answers->item(1)->text()));
    QTest::mouseClick(dialog->findChild<QPushButton*>("AttemptsCloseButton"), Qt::LeftButton);
    QTRY_VERIFY(attemptsDialog(*form) == nullptr);

    // The group's row is nobody's.
    doubleClickRow(*form, "Среднее по группе");
    QVERIFY(attemptsDialog(*form) == nullptr);
}

QTEST_MAIN(TermWindowTest)
#include "term_window_test.moc"
