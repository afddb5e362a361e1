#pragma once

#include "app/tform1.h"

#include <QAction>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

// Support of the windows' tests: a course folder of its own as the current
// directory, and the components of the main window found by name.
namespace windowtest {

// A temporary course folder (a copy of the course pages, an empty users list
// and administrator settings "admin|secret|report.txt") made the current
// directory; the previous one comes back afterwards.
class CourseDir {
public:
    CourseDir();
    ~CourseDir();
    CourseDir(const CourseDir&) = delete;
    CourseDir& operator=(const CourseDir&) = delete;

    QString path() const { return dir_.path(); }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;
    void remove(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

// A main window as the title page leaves it: shown, its show handler run.
std::unique_ptr<app::TForm1> shownMainWindow();

template <typename T> T* component(const app::TForm1& form, const QString& name) {
    return qobject_cast<T*>(form.FindComponent(name));
}
QWidget* widget(const app::TForm1& form, const QString& name);
// A panel's or control's own visible flag, whatever its parents show.
bool flag(const app::TForm1& form, const QString& name);
// A menu's or menu item's visible flag.
bool menuFlag(const app::TForm1& form, const QString& name);
// Chooses a menu item as the user would.
void choose(app::TForm1& form, const QString& itemName);
void click(app::TForm1& form, const QString& buttonName);
void type(app::TForm1& form, const QString& editName, const QString& text);
QString textOf(const app::TForm1& form, const QString& name);
// The panel that the user sees: the topmost one with its visible flag set.
QString frontPanel(const app::TForm1& form);
// Top-level windows that still exist: a finished test leaves none.
int windowsLeft();

} // namespace windowtest
