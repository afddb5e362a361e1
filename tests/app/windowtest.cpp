#include "windowtest.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace windowtest {

namespace {

void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

} // namespace

CourseDir::CourseDir() : previous_(QDir::currentPath()) {
    copyTree(QStringLiteral(COURSE_DIR "/data"), dir_.path() + QStringLiteral("/data"));
    write(QStringLiteral("users"), QByteArray());
    write(QStringLiteral("data/info/tumb.db"), "admin|secret|report.txt\r\n");
    QDir::setCurrent(dir_.path());
}

CourseDir::~CourseDir() {
    QDir::setCurrent(previous_);
}

void CourseDir::write(const QString& name, const QByteArray& bytes) const {
    const QString file = dir_.filePath(name);
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file));
    f.write(bytes);
}

QByteArray CourseDir::read(const QString& name) const {
    QFile f(dir_.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool CourseDir::exists(const QString& name) const {
    return QFileInfo::exists(dir_.filePath(name));
}

void CourseDir::remove(const QString& name) const {
    QFile::remove(dir_.filePath(name));
}

std::unique_ptr<app::TForm1> shownMainWindow() {
    auto form = std::make_unique<app::TForm1>();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("the main window was not exposed");
    return form;
}

QWidget* widget(const app::TForm1& form, const QString& name) {
    auto* w = component<QWidget>(form, name);
    if (w == nullptr)
        qFatal("no widget %s", qPrintable(name));
    return w;
}

bool flag(const app::TForm1& form, const QString& name) {
    return !widget(form, name)->isHidden();
}

bool menuFlag(const app::TForm1& form, const QString& name) {
    QAction* element = form.menuElement(name);
    if (element == nullptr)
        qFatal("no menu element %s", qPrintable(name));
    return element->isVisible();
}

void choose(app::TForm1& form, const QString& itemName) {
    QAction* item = form.menuElement(itemName);
    if (item == nullptr)
        qFatal("no menu item %s", qPrintable(itemName));
    item->trigger();
}

void click(app::TForm1& form, const QString& buttonName) {
    QTest::mouseClick(widget(form, buttonName), Qt::LeftButton);
}

void type(app::TForm1& form, const QString& editName, const QString& text) {
    auto* edit = component<QLineEdit>(form, editName);
    if (edit == nullptr)
        qFatal("no edit %s", qPrintable(editName));
    edit->clear();
    // Key by key, Kazakh letters included.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
}

QString textOf(const app::TForm1& form, const QString& name) {
    QObject* o = form.FindComponent(name);
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(o))
        return m->toPlainText();
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->text();
    if (auto* a = qobject_cast<QAction*>(o))
        return a->text();
    if (auto* menu = qobject_cast<QMenu*>(o))
        return menu->title();
    qFatal("no text component %s", qPrintable(name));
}

QString frontPanel(const app::TForm1& form) {
    // The stack from the top down.
    for (const char* panel : {"Panel4", "Panel7", "Panel6", "Panel1", "Panel3", "Panel2"}) {
        if (flag(form, QString::fromLatin1(panel)))
            return QString::fromLatin1(panel);
    }
    return QString();
}

int windowsLeft() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<int>(QApplication::topLevelWidgets().size());
}

} // namespace windowtest
