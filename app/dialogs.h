#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QPrinter;
class QWidget;

namespace app {

// Every message box and the open-file dialog of the program. A test queues
// the answer of the next box (or the next chosen file); the box is then built
// as usual but answered at once instead of running modally.
class Dialogs {
public:
    struct Shown {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    };

    // Wrong input of the user: caption "Error", the single button OK.
    static void error(QWidget* parent, const QString& text);
    // Confirmations: caption "Warning".
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& text,
                                               QMessageBox::StandardButtons buttons);
    // Notices: caption "Information", the single button OK.
    static void information(QWidget* parent, const QString& text);
    // A failure that ended a handler: an error box captioned with the
    // application's name.
    static void standardError(QWidget* parent, const QString& text);
    // The open-file dialog: no filter, default options. Empty when cancelled.
    static QString openFileName(QWidget* parent);
    // The save-file dialog proposing a file; empty when cancelled.
    static QString saveFileName(QWidget* parent, const QString& proposed);
    // The printer dialog; false when cancelled. A test answers it with a file
    // name (setNextFileName): the printer then prints into that PDF file, and
    // an empty name cancels.
    static bool print(QWidget* parent, QPrinter& printer);
    // A new password typed twice in masked edits; false when cancelled.
    static bool newPassword(QWidget* parent, const QString& caption, QString& password,
                            QString& again);

    static void setNextAnswer(QMessageBox::StandardButton answer);
    // A test that has not queued the answer of a box fails at once instead
    // of waiting for a user who never comes.
    static void setFailWhenUnanswered(bool fail);
    static void setNextFileName(const QString& fileName);
    static void setNextPasswords(const QString& password, const QString& again);
    static void setNextPasswordsCancelled();
    // The file that the last save-file dialog proposed.
    static QString lastProposedFileName();
    static int queuedAnswers();
    // The boxes built since the last clearShown(), oldest first. Recorded
    // only after a test has called one of the hooks above or clearShown().
    static QList<Shown> shown();
    static Shown last();
    static void clearShown();

private:
    static QMessageBox::StandardButton run(QWidget* parent, QMessageBox::Icon icon,
                                           const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons);
};

} // namespace app
