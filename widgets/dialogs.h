#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QDateTime;
class QPrinter;
class QWidget;

namespace widgets {

// What the file dialogs list of a file, in Russian: "138 байт", "1,5 КБ";
// "Папка", "Файл CSV"; "13.12.2026 06:05".
QString FileSizeText(qint64 bytes);
QString FileKindText(bool folder, const QString& suffix);
QString FileTimeText(const QDateTime& time);

// Every message box, file dialog and printer dialog of the program. A test queues
// the answer of the next box (or the next chosen file); the box is then built
// as usual but answered at once instead of running modally.
class Dialogs {
public:
    struct Shown {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QStringList buttonTexts; // in the box's order of buttons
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
    // The open-file dialog: default options, no filter unless one is given
    // ("Name (*.txt);;..."). Empty when cancelled. Both file dialogs are
    // Qt's own outside Windows, in Russian throughout, named "FileDialog".
    static QString openFileName(QWidget* parent, const QString& filter = QString());
    // The save-file dialog proposing a file; empty when cancelled.
    static QString saveFileName(QWidget* parent, const QString& proposed,
                                const QString& filter = QString());
    // The printer dialog: a printer and its settings, or a PDF file to print
    // into. False when cancelled.
    static bool printer(QWidget* parent, QPrinter& printer);
    // Why a typed pair is refused, or empty when it is taken.
    using PasswordCheck = std::function<QString(const QString& password, const QString& again)>;
    // A new password typed twice in masked edits under a line of text; false
    // when cancelled. A pair that the check refuses keeps the dialog open with
    // the reason under the fields.
    static bool newPassword(QWidget* parent, const QString& caption, QString& password,
                            QString& again, const QString& text = QString(),
                            const PasswordCheck& check = PasswordCheck());

    // A line of text typed or picked from a list of suggestions; value holds
    // the text shown first and, unless cancelled (false), the one taken.
    static bool text(QWidget* parent, const QString& caption, const QString& label,
                     const QStringList& suggestions, QString& value);

    static void setNextAnswer(QMessageBox::StandardButton answer);
    // A test that has not queued the answer of a box fails at once instead
    // of waiting for a user who never comes.
    static void setFailWhenUnanswered(bool fail);
    static void setNextFileName(const QString& fileName);
    // The next printer dialog chooses printing into this PDF file; an empty
    // name cancels it.
    static void setNextPrintFile(const QString& pdfFile);
    static void setNextPasswords(const QString& password, const QString& again);
    static void setNextPasswordsCancelled();
    // The next text dialog takes this text; a null one cancels it.
    static void setNextText(const QString& text);
    // The reasons shown under the password fields since clearShown().
    static QStringList passwordRefusals();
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

} // namespace widgets
