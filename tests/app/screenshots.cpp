// A tool, not a test: starts coursebook's windows on a copy of the course,
// walks through every screen and saves a picture of the whole display for
// each one into the folder given as its argument. Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb
//   tests/app/coursebook_screenshots shots/
#include "app/contentscreen.h"
#include "app/coursebook.h"
#include "app/dialogs.h"
#include "app/tform1.h"
#include "app/tform3.h"
#include "app/tform5.h"
#include "testing/tform2.h"
#include "windowtest.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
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

} // namespace

int main(int argc, char** argv) {
    app::prepareEnvironment();
    QApplication application(argc, argv);
    folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")).absolutePath();
    QDir().mkpath(folder);
    CourseDir course;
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
    choose(form, "test1");
    shoot("4-test");
    answer(form, 2);
    QTest::mouseClick(widget(form, "RadioButton3"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    answer(form, 3);
    shoot("5-progress");
    click(form, "ReviewButton");
    shoot("5a-review");
    if (auto* review = form.findChild<QDialog*>("ReviewDialog"))
        review->close();
    click(form, "SpeedButton4");
    choose(form, "N15");
    shoot("6-author");
    windows.authorWindow()->hide();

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
    auto* grid = adminForm.findChild<QTableView*>("RegisterGrid");
    grid->selectRow(1);
    shoot("11-class-register");
    choose(adminForm, "N35");
    shoot("12-question-analysis");
    choose(adminForm, "Ntun");
    shoot("9-settings");
    QTimer::singleShot(0, admin.builderWindow(), [&] {
        shoot("10-test-builder");
        admin.builderWindow()->close();
    });
    choose(adminForm, "nred");
    return 0;
}
