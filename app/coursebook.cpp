#include "app/coursebook.h"

#include "app/tform1.h"
#include "app/tform3.h"
#include "app/tform5.h"
#include "platform/paths.h"
#include "testing/tform2.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

#ifndef _WIN32
#include <sys/stat.h>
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

namespace {

// Qt's and the browser engine's notes on how they started go to the console
// only when asked for; failures always do.
void consoleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

#ifndef _WIN32
// Without a session's runtime folder Qt warns and uses one in the temporary
// folder; that folder is made, private to the user, before Qt looks.
void provideRuntimeDirectory() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray dir = QFile::encodeName(QDir::tempPath()) + "/runtime-coursebook-" +
                           QByteArray::number(static_cast<qulonglong>(getuid()));
    struct stat st {};
    if (::mkdir(dir.constData(), 0700) != 0 &&
        (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()))
        return;
    ::chmod(dir.constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", dir);
}
#endif

} // namespace

bool debugOutputWanted() {
    return qEnvironmentVariableIntValue("COURSEBOOK_DEBUG") != 0;
}

void prepareEnvironment() {
#ifndef _WIN32
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    provideRuntimeDirectory();
#endif
    if (!debugOutputWanted()) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        flags += flags.isEmpty() ? "" : " ";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--disable-logging --log-level=3");
    }
    widgets::fonts::preferKazakhFaces();
}

bool installQtTranslations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Qt's own catalog as installed, or the one that windeployqt gathers
    // beside a deployed program ("qt_ru" in its translations folder).
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder) &&
        !translator->load(QStringLiteral("qt_ru"), folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

int runCoursebook(int argc, char** argv) {
    prepareEnvironment();
    if (!debugOutputWanted())
        qInstallMessageHandler(consoleMessage);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("coursebook"));
    installQtTranslations();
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
