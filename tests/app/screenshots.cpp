// A tool, not a test: starts coursebook's windows on a copy of the course,
// walks through every screen and saves a picture of the whole display for
// each one into the folder given as its argument. Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb
//   tests/app/coursebook_screenshots shots/
#include "accounts/scrambled.h"
#include "app/contentscreen.h"
#include "app/coursebook.h"
#include "app/searchdialog.h"
#include "app/tform1.h"
#include "app/tform3.h"
#include "app/tform5.h"
#include "progress/answerslog.h"
#include "questionpictures.h"
#include "testing/tform2.h"
#include "widgets/dialogs.h"
#include "widgets/text.h"
#include "windowtest.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace windowtest;

namespace {

QString folder;

void shoot(const char* name) {
    QTest::qWait(1200); // let the window system and the browser paint
    const QString file = folder + "/" + QString::fromLatin1(name) + ".png";
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    qInfo("%s", qPrintable(file));
}

// Shoots the modal window that the action opens, then closes it (Escape:
// the box's Cancel, or nothing chosen).
template <typename Action> void shootModal(const char* name, Action action) {
    QTimer::singleShot(300, [name] {
        shoot(name);
        if (QWidget* modal = QApplication::activeModalWidget())
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    action();
}

// A class of n students, each with a mark of test 1 (1 to 5 in turn, its log
// line written) and one of test 2 for every other student.
void classOf(const CourseDir& course, int n) {
    std::string ini;
    std::string list;
    std::string log;
    const auto scrambled = [](const std::string& plain) {
        return accounts::Scramble(platform::StoredView::fromBytes(plain));
    };
    for (int i = 0; i < n; ++i) {
        const std::string name = "student" + std::to_string(i + 1);
        ini += "[" + name + "]\r\npassword=" + scrambled("pw") +
               "\r\ntest1=" + scrambled(std::to_string(i % 5 + 1)) +
               "\r\ntest2=" + scrambled(i % 2 == 0 ? std::to_string(5 - i % 3) : "0") + "\r\n";
        list += name + "\r\n";
        log += name + " | 9:00:00 | 01.09.2019 | test1 | " + std::to_string(i % 5 + 1) + "\r\n";
    }
    course.write("users.ini", QByteArray::fromStdString(ini));
    course.write("users", QByteArray::fromStdString(list));
    course.write("report.txt", QByteArray::fromStdString(log));
}

// Where the window's keyboard is.
QWidget* keyboard(QWidget& window) {
    window.activateWindow();
    return window.focusWidget() != nullptr ? window.focusWidget() : &window;
}

// Two questions of a bank with shuffled answers: two answers, the right
// one second, then four, the right one last.
void writeBankTest(const QString& test) {
    const std::string file = "\\data\\tests\\" + test.toStdString() + ".ini";
    const auto write = [&](const QString& section, const std::string& key, const QString& value) {
        accounts::WriteScrambled(widgets::stored(section), key, widgets::stored(value), file);
    };
    const QStringList answers[] = {{"Иә", "Жоқ"}, {"Төбе", "Қыр", "Жақ", "Полигон"}};
    const char* questions[] = {"Сфера — примитив па?", "Жазық көпбұрыш қалай аталады?"};
    for (int n = 1; n <= 2; ++n) {
        const QStringList& a = answers[n - 1];
        write(QString::number(n), "q", QString::fromUtf8(questions[n - 1]));
        for (int k = 1; k <= 5; ++k)
            write(QString::number(n), "a" + std::to_string(k), a.value(k - 1));
        write(QString::number(n), "ap", QString::number(a.size()));
    }
    write("inf", "vsego", "2");
    write("inf", "shufflea", "1");
}

// Three questions, each with a picture beside the test file but the last,
// whose file is missing.
void writePictureTest(const QString& test) {
    const std::string file = "\\data\\tests\\" + test.toStdString() + ".ini";
    const auto write = [&](const QString& section, const std::string& key, const QString& value) {
        accounts::WriteScrambled(widgets::stored(section), key, widgets::stored(value), file);
    };
    questionpictures::viewport().save("data/tests/viewport.png");
    QFile svg("data/tests/bevel.svg");
    if (svg.open(QIODevice::WriteOnly))
        svg.write(questionpictures::drawing());
    svg.close();
    const char* questions[] = {"Бұл қай көрініс? / Какой это вид?",
                               "Фаска қай суретте? / Где фаска?",
                               "Бұл қай материал? / Какой это материал?"};
    const char* pictures[] = {"viewport.png", "bevel.svg", "material.png"};
    const QStringList answers = {"A) Перспектива", "B) Сверху", "C) Спереди", "D) Сбоку",
                                 "E) Камера"};
    for (int n = 1; n <= 3; ++n) {
        write(QString::number(n), "q", QString::fromUtf8(questions[n - 1]));
        for (int k = 1; k <= 5; ++k)
            write(QString::number(n), "a" + std::to_string(k), answers[k - 1]);
        write(QString::number(n), "ap", "1");
        write(QString::number(n), "img", QString::fromLatin1(pictures[n - 1]));
    }
    write("inf", "vsego", "3");
    write("inf", "shufflea", "0");
}

} // namespace

int main(int argc, char** argv) {
    app::prepareEnvironment();
    QApplication application(argc, argv);
    app::installQtTranslations();
    folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")).absolutePath();
    QDir().mkpath(folder);
    CourseDir course;
    // The boxes and dialogs run as for a user; shootModal closes them.
    widgets::Dialogs::setFailWhenUnanswered(false);
    addUser("Айгүл", "1", {5, 4, 2});
    addUser("Бекзат Әлиұлы", "1", {4, 3, 3, 5});
    addUser("Дана", "1", {5, 5, 4, 4, 3, 1});
    addUser("Құралай", "1", {3, 2});
    writeTestFile("test1",
                  {{"Үшөлшемді графика дегеніміз не?", 2}, {"Қыр (edge) дегеніміз не?", 1}}, 2);

    app::Coursebook windows;
    auto& form = *windows.mainWindow();
    QTimer::singleShot(0, windows.titlePage(), [&] {
        shoot("1-title-page");
        windows.titlePage()->close();
    });
    windows.showTitlePage();
    type(form, "Edit2", "Құралай");
    type(form, "MaskEdit1", "1");
    shootModal("2a-sign-in-delete-question", [&] { click(form, "SpeedButton2"); });
    // The edit's own menu, in Russian.
    QTimer::singleShot(300, [] {
        shoot("2b-edit-menu");
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    {
        auto* edit = component<QLineEdit>(form, "Edit2");
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 10),
                               edit->mapToGlobal(QPoint(20, 10)));
        QApplication::sendEvent(edit, &menu);
    }
    // Text past the edits' check (a paste of old): the refusal names the field.
    component<QLineEdit>(form, "Edit2")->setText("Айгүл名");
    component<QLineEdit>(form, "MaskEdit1")->setText("1");
    shootModal("2e-sign-in-name-refused", [&] { click(form, "SpeedButton3"); });
    component<QLineEdit>(form, "Edit2")->setText("Айгүл");
    component<QLineEdit>(form, "MaskEdit1")->setText("1密");
    shootModal("2f-sign-in-password-refused", [&] { click(form, "SpeedButton3"); });
    type(form, "Edit2", "Айгүл");
    type(form, "MaskEdit1", "1");
    shoot("2-sign-in");
    click(form, "SpeedButton3");
    shoot("3-content-help-page");
    // Lecture 5 is not unlocked yet: its link from the help page stays closed.
    auto* content = component<app::ContentScreen>(form, "Panel1");
    content->browser()->page()->runJavaScript(
        "document.querySelector('a[href=\"../info/lig-5.html\"]').click()");
    if (!QTest::qWaitFor([&] { return content->findChild<QWidget*>("LockNotice")->isVisible(); }))
        qWarning("the locked lecture was not refused");
    shoot("3b-locked-lecture");
    // The search: a lecture not open yet is listed with the reason; an open
    // page found opens with the words highlighted.
    choose(form, "Npoisk");
    if (auto* search = form.findChild<app::SearchDialog*>("SearchDialog")) {
        type(form, "SearchEdit", "lathe модификатор");
        shoot("3c-search");
        for (int i = 0; i < search->hits().size(); ++i) {
            if (search->hits()[i].path == "\\data\\info\\lig-3.html")
                search->results()->setCurrentRow(i);
        }
        QTest::keyClick(search->edit(), Qt::Key_Return);
        shoot("3d-search-result");
    }
    choose(form, "test1");
    shoot("4-test");
    // Escape is "No": the student stays in the test.
    shootModal("4a-leave-test-question", [&] { choose(form, "N111"); });
    answer(form, 2);
    QTest::mouseClick(widget(form, "RadioButton3"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    answer(form, 3);
    shoot("5-progress");
    click(form, "ReviewButton");
    shoot("5a-review");
    if (auto* review = form.findChild<QDialog*>("ReviewDialog"))
        review->close();
    click(form, "SpeedButton4");
    // A bank's questions of two and four answers, shuffled: from A down.
    writeBankTest("test2");
    choose(form, "test2");
    shoot("4b-test-two-answers-shuffled");
    QTest::keyClick(keyboard(form), Qt::Key_B);
    QTest::keyClick(keyboard(form), Qt::Key_Return);
    shoot("4c-test-four-answers-shuffled");
    QTest::keyClick(keyboard(form), Qt::Key_Down);
    QTest::keyClick(keyboard(form), Qt::Key_Return);
    click(form, "SpeedButton4");
    // Questions with a picture: a viewport, then a drawing.
    writePictureTest("test2");
    choose(form, "test2");
    shoot("4e-test-picture-png");
    answer(form, 1);
    shoot("4f-test-picture-svg");
    answer(form, 2);
    shoot("4g-test-picture-missing");
    answer(form, 1);
    click(form, "SpeedButton4");
    // Ctrl+F at once, where the keyboard is.
    QTest::keyClick(keyboard(form), Qt::Key_F, Qt::ControlModifier);
    shoot("4d-search-right-after-a-test");
    if (auto* search = form.findChild<app::SearchDialog*>("SearchDialog"))
        search->close();
    choose(form, "N15");
    shoot("6-author");
    windows.authorWindow()->hide();
    // A timed attempt left open, for the register and the next sign-in.
    accounts::WriteScrambled(widgets::stored("inf"), "minutes", widgets::stored("10"),
                             "\\data\\tests\\test1.ini");
    choose(form, "test1");
    answer(form, 2);
    widgets::Dialogs::setNextAnswer(QMessageBox::Yes);
    choose(form, "N111");

    // The administrator's screens, in a second run of the windows.
    app::Coursebook admin;
    auto& adminForm = *admin.mainWindow();
    adminForm.show();
    if (!QTest::qWaitForWindowExposed(&adminForm))
        return 1;
    type(adminForm, "Edit2", "admin");
    type(adminForm, "MaskEdit1", "secret");
    click(adminForm, "SpeedButton3");
    choose(adminForm, "Ni");
    chooseUser(adminForm, "Айгүл");
    shoot("7-progress-administrator");
    choose(adminForm, "N30");
    shoot("8-results-log");
    choose(adminForm, "N32");
    shoot("11-class-register-nothing-chosen");
    auto* grid = adminForm.findChild<QTableView*>("RegisterGrid");
    grid->selectRow(0);
    shoot("11-class-register-open-attempt");
    grid->selectRow(1);
    shoot("11-class-register");
    // Her attempts on a double-click, the first of them opened.
    emit grid->doubleClicked(grid->model()->index(0, 0));
    if (auto* attempts = adminForm.findChild<QDialog*>("AttemptsDialog")) {
        if (auto* table = attempts->findChild<QTableView*>("AttemptsTable"))
            table->selectRow(0);
        shoot("11f-student-attempts");
        attempts->close();
    }
    shootModal("11g-close-term", [&] { choose(adminForm, "NzakrytSemestr"); });
    // A term closed before, as the close leaves it in the archive, opened
    // read-only in the register.
    {
        const QDir here = QDir::current();
        const QString term = QStringLiteral("archive/2026-06-30/");
        here.mkpath(term + "data/info");
        for (const char* file :
             {"users.ini", "users", "answers.log", "report.txt", "data/info/tumb.db"})
            QFile::copy(here.filePath(QLatin1String(file)), here.filePath(term + file));
        choose(adminForm, "N32");
        if (auto* terms = adminForm.findChild<QComboBox*>("TermCombo");
            terms && terms->count() > 1) {
            terms->setCurrentIndex(1);
            emit terms->activated(1);
            shoot("11h-archived-term");
            terms->setCurrentIndex(0);
            emit terms->activated(0);
        }
    }
    // Her next sign-in offers the attempt; Escape declines it, and the box
    // that follows gives its mark.
    app::Coursebook again;
    auto& againForm = *again.mainWindow();
    againForm.show();
    if (!QTest::qWaitForWindowExposed(&againForm))
        return 1;
    type(againForm, "Edit2", "Айгүл");
    type(againForm, "MaskEdit1", "1");
    shootModal("2c-continue-attempt-question", [&] {
        QTimer::singleShot(2000, [] {
            shoot("2d-attempt-ended-as-it-stands");
            if (QWidget* modal = QApplication::activeModalWidget())
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        click(againForm, "SpeedButton3");
    });
    againForm.hide();
    grid->selectRow(1);
    // The reset dialog refusing two different passwords.
    shootModal("11a-reset-password-refused", [&] {
        QTimer::singleShot(100, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || dialog->findChild<QLineEdit*>("NewPasswordEdit") == nullptr)
                return;
            dialog->findChild<QLineEdit*>("NewPasswordEdit")->setText("жаңа");
            dialog->findChild<QLineEdit*>("NewPasswordAgainEdit")->setText("жана");
            for (auto* b : dialog->findChildren<QPushButton*>()) {
                if (b->text() == QStringLiteral("OK") || b->text() == QStringLiteral("&OK") ||
                    b->text() == QStringLiteral("ОК")) {
                    b->click();
                    break;
                }
            }
        });
        click(adminForm, "ResetPasswordButton");
    });
    // The file dialog of the export, in Russian; then the export's notice.
    shootModal("11b-export-file-dialog", [&] { click(adminForm, "ExportButton"); });
    widgets::Dialogs::setNextFileName(QDir::current().filePath("vedomost.csv"));
    shootModal("11c-export-done", [&] { click(adminForm, "ExportButton"); });
    for (const int n : {5, 30, 300}) {
        classOf(course, n);
        choose(adminForm, "N32");
        const QByteArray name = "11d-class-register-" + QByteArray::number(n);
        shoot(name.constData());
    }
    // The class list's preview, on a list saved by a spreadsheet on a Russian
    // Windows, with a name that the registration refuses.
    const platform::StoredText list =
        widgets::stored(QStringLiteral("№;ФИО;Группа\r\n1;Әлиев Нұрлан;ИС-21\r\n"
                                       "2;Ли, Анна;ИС-21\r\n3;Петров [староста];ИС-21\r\n"));
    course.write("spisok.csv", QByteArray::fromStdString(list.bytes()));
    widgets::Dialogs::setNextFileName(QDir::current().filePath("spisok.csv"));
    choose(adminForm, "Nimport");
    shoot("11e-class-list-preview");
    if (auto* preview = adminForm.findChild<QDialog*>("ClassImportDialog"))
        preview->reject();
    // An attempt that ran out of time on its first question: the second,
    // never shown, does not count.
    {
        const auto hash = [](const char* text) {
            return QStringLiteral("%1").arg(progress::QuestionHash(widgets::stored(text)), 8, 16,
                                            QLatin1Char('0'));
        };
        QFile log(QDir::current().filePath("answers.log"));
        if (log.open(QIODevice::Append)) {
            log.write(
                widgets::stored(QStringLiteral("Дана | 2026-12-01 10:00:00 | test1 | 1:0:2:%1 "
                                               "2:0:1:%2\r\n")
                                    .arg(hash("Үшөлшемді графика дегеніміз не?"),
                                         hash("Қыр (edge) дегеніміз не?")))
                    .bytes()
                    .c_str());
        }
    }
    choose(adminForm, "N35");
    shoot("12-question-analysis");
    if (auto* analysis = adminForm.findChild<QTableView*>("AnalysisGrid")) {
        const auto tip = [&](const QModelIndex& index, const QPoint& at) {
            QToolTip::showText(analysis->viewport()->mapToGlobal(at),
                               index.data(Qt::ToolTipRole).toString(), analysis);
        };
        const QModelIndex cell = analysis->model()->index(0, 9);
        tip(cell, analysis->visualRect(cell).center());
        shoot("12a-question-analysis-discrimination-tip");
        const QModelIndex remark = analysis->model()->index(0, 10);
        tip(remark, analysis->visualRect(remark).center());
        shoot("12b-question-analysis-remark-tip");
        const QModelIndex asked = analysis->model()->index(1, 2);
        tip(asked, analysis->visualRect(asked).center());
        shoot("12c-question-analysis-asked-tip");
        QToolTip::hideText();
    }
    choose(adminForm, "Ntun");
    shoot("9-settings");
    course.write("sources/t.txt", QByteArray("Q?\r\nA) a*\r\nB) b\r\nC) c\r\nD) d\r\nE) e\r\n"));
    const QString source = QDir::current().filePath("sources/t.txt");
    QByteArray large;
    for (int i = 1; i <= 200000; ++i)
        large += QStringLiteral("::q%1:: Сұрақ %1? {\n=иә\n~жоқ\n}\n\n").arg(i).toUtf8();
    course.write("sources/bank.gift", large);
    const QString bank = QDir::current().filePath("sources/bank.gift");
    QByteArray others = "Q {=a ~b}\n\n";
    for (int i = 0; i < 300; ++i)
        others += "Жер осі? {=Z}\n\n";
    course.write("sources/others.gift", others);
    const QString leftOut = QDir::current().filePath("sources/others.gift");
    QTimer::singleShot(0, admin.builderWindow(), [&] {
        shoot("10-test-builder");
        widgets::Dialogs::setNextFileName(source);
        QTest::mouseClick(admin.builderWindow()->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        admin.builderWindow()->findChild<QLineEdit*>("Edit9")->setText("Test1");
        shootModal("10a-test-builder-done",
                   [&] { admin.builderWindow()->findChild<QPushButton*>("Button1")->click(); });
        // A bank of some megabytes: its progress, then its cancel.
        widgets::Dialogs::setNextFileName(bank);
        QTest::mouseClick(admin.builderWindow()->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        QTimer::singleShot(300, [&] {
            shoot("10b-test-builder-progress");
            if (auto* p = admin.builderWindow()->findChild<QProgressDialog*>("BuildProgress"))
                QTest::mouseClick(p->findChild<QPushButton*>(), Qt::LeftButton);
            // A cancel that came while the file was being written: the
            // build's notice.
            QTimer::singleShot(1500, [] {
                if (QWidget* modal = QApplication::activeModalWidget())
                    QTest::keyClick(modal, Qt::Key_Escape);
            });
        });
        widgets::Dialogs::setNextAnswer(QMessageBox::Yes); // Test1 is replaced
        admin.builderWindow()->findChild<QPushButton*>("Button1")->click();
        // A bank whose questions are nearly all of other types: the message,
        // then the offer of the whole list.
        widgets::Dialogs::setNextFileName(leftOut);
        QTest::mouseClick(admin.builderWindow()->findChild<QLineEdit*>("Edit10"), Qt::LeftButton);
        QTimer::singleShot(300, [] {
            shoot("10c-test-builder-left-out");
            QTimer::singleShot(300, [] {
                shoot("10d-test-builder-left-out-list");
                if (QWidget* modal = QApplication::activeModalWidget())
                    QTest::keyClick(modal, Qt::Key_Escape);
                // Then the build's notice.
                QTimer::singleShot(1500, [] {
                    if (QWidget* modal = QApplication::activeModalWidget())
                        QTest::keyClick(modal, Qt::Key_Escape);
                });
            });
            if (QWidget* modal = QApplication::activeModalWidget())
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        widgets::Dialogs::setNextAnswer(QMessageBox::Yes); // Test1 is replaced
        admin.builderWindow()->findChild<QPushButton*>("Button1")->click();
        admin.builderWindow()->close();
    });
    choose(adminForm, "nred");
    return 0;
}
