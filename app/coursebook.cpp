#include "app/coursebook.h"

#include "app/tform1.h"
#include "app/tform3.h"
#include "app/tform5.h"
#include "platform/paths.h"
#include "testing/tform2.h"

#include <QApplication>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace app {

Coursebook::Coursebook()
    : form1_(std::make_unique<TForm1>()), form2_(std::make_unique<quiz::TForm2>(form1_->session())),
      form3_(std::make_unique<TForm3>(form1_.get())), form5_(std::make_unique<TForm5>()) {
    form1_->setBuilderWindow(form2_.get());
    form1_->setAuthorWindow(form5_.get());
    form1_->hide();
}

Coursebook::~Coursebook() = default;

void Coursebook::showTitlePage() {
    form3_->exec();
}

void prepareEnvironment() {
#ifndef _WIN32
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

int runCoursebook(int argc, char** argv) {
    prepareEnvironment();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("coursebook"));
    // Only the main window's close ends the run, not the title page's or
    // the author window's.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setCurrentDirectory(QCoreApplication::applicationDirPath().toStdString());

    Coursebook windows;
    QObject::connect(windows.mainWindow(), &TForm1::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    windows.showTitlePage();
    return QApplication::exec();
}

} // namespace app
