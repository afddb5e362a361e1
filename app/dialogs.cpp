/*
 * Runs every box and every file, print and password dialog of the program. Each call first takes a
 * queued test answer when there is one, aborts through qFatal when failWhenUnanswered is set, and
 * otherwise runs the real modal dialog. All of this state lives in one function-local Hooks. The
 * test setters reach it through testHooks(), which turns recording on. Open, save and print share
 * one queue of file names, so the names must be queued in the order those calls happen.
 */
#include "app/dialogs.h"

#include "app/ui.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

#include <deque>
#include <optional>
#include <utility>

namespace app {

namespace {

// What tests queue and read. The program itself never calls a hook, so
// nothing is kept there: boxes are recorded only once a test has used one.
struct Hooks {
    // Used only by run(), oldest answer first.
    std::deque<QMessageBox::StandardButton> answers;
    // A single queue for openFileName, saveFileName and print.
    std::deque<QString> fileNames;
    // A pair of typed passwords, or nothing for a cancelled dialog.
    std::deque<std::optional<std::pair<QString, QString>>> passwords;
    // Set by every saveFileName call, including those answered from the queue.
    QString proposedFile;
    QList<Dialogs::Shown> shown;
    bool failWhenUnanswered = false;
    bool recording = false;
};

// Function-local static, created on first use.
Hooks& hooks() {
    static Hooks h;
    return h;
}

Hooks& testHooks() {
    // Recording is turned on here and never turned off; clearShown() turns it on as well.
    hooks().recording = true;
    return hooks();
}

} // namespace

QMessageBox::StandardButton Dialogs::run(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& caption, const QString& text,
                                         QMessageBox::StandardButtons buttons) {
    // The box is built even when a queued answer replaces it, so the recorded caption, text, icon
    // and buttons are those the box would show.
    QMessageBox box(icon, caption, text, buttons, parent);
    if (hooks().recording)
        hooks().shown.append({box.windowTitle(), box.text(), box.icon(), box.standardButtons()});
    if (!hooks().answers.empty()) {
        // The queued answer is returned whether or not it is one of the box's buttons.
        const auto answer = hooks().answers.front();
        hooks().answers.pop_front();
        return answer;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered message box \"%s\": %s", qPrintable(caption), qPrintable(text));
    // exec() returns the clicked standard button as an int.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void Dialogs::error(QWidget* parent, const QString& text) {
    run(parent, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok);
}

QMessageBox::StandardButton Dialogs::warning(QWidget* parent, const QString& text,
                                             QMessageBox::StandardButtons buttons) {
    return run(parent, QMessageBox::Warning, QStringLiteral("Warning"), text, buttons);
}

void Dialogs::information(QWidget* parent, const QString& text) {
    run(parent, QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok);
}

void Dialogs::standardError(QWidget* parent, const QString& text) {
    run(parent, QMessageBox::Critical, QStringLiteral("coursebook"), text, QMessageBox::Ok);
}

QString Dialogs::openFileName(QWidget* parent) {
    if (!hooks().fileNames.empty()) {
        QString name = hooks().fileNames.front();
        hooks().fileNames.pop_front();
        return name;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered open-file dialog");
    return QFileDialog::getOpenFileName(parent, QString(), QDir::currentPath());
}

QString Dialogs::saveFileName(QWidget* parent, const QString& proposed) {
    // Recorded before the queue is checked.
    hooks().proposedFile = proposed;
    if (!hooks().fileNames.empty()) {
        QString name = hooks().fileNames.front();
        hooks().fileNames.pop_front();
        return name;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered save-file dialog");
    return QFileDialog::getSaveFileName(parent, QString(), proposed);
}

bool Dialogs::print(QWidget* parent, QPrinter& printer) {
    if (!hooks().fileNames.empty()) {
        const QString name = hooks().fileNames.front();
        hooks().fileNames.pop_front();
        // An empty queued name cancels; any other name sends the output to that PDF file without
        // showing the dialog.
        if (name.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(name);
        return true;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered printer dialog");
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool Dialogs::newPassword(QWidget* parent, const QString& caption, QString& password,
                          QString& again) {
    // The dialog and its widgets are built before the queue is checked. The dialog owns them, and
    // they go when it leaves scope; unlike run(), nothing is recorded.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("NewPasswordDialog"));
    dialog.setWindowTitle(caption);
    auto* first =
        ui::edit(&dialog, "NewPasswordEdit", QRect(), ui::fontOf(ui::kSansSerif, 16), true);
    auto* second =
        ui::edit(&dialog, "NewPasswordAgainEdit", QRect(), ui::fontOf(ui::kSansSerif, 16), true);
    first->setMinimumWidth(300);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Введите новый пароль:"), first);
    form->addRow(QStringLiteral("Введите пароль еще раз:"), second);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (!hooks().passwords.empty()) {
        const auto answer = hooks().passwords.front();
        hooks().passwords.pop_front();
        // nullopt stands for a cancelled dialog.
        if (!answer)
            return false;
        password = answer->first;
        again = answer->second;
        return true;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered password dialog \"%s\"", qPrintable(caption));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = first->text();
    again = second->text();
    return true;
}

void Dialogs::setNextPasswords(const QString& password, const QString& again) {
    testHooks().passwords.push_back(std::make_pair(password, again));
}

void Dialogs::setNextPasswordsCancelled() {
    testHooks().passwords.push_back(std::nullopt);
}

QString Dialogs::lastProposedFileName() {
    return hooks().proposedFile;
}

void Dialogs::setNextAnswer(QMessageBox::StandardButton answer) {
    testHooks().answers.push_back(answer);
}

void Dialogs::setNextFileName(const QString& fileName) {
    testHooks().fileNames.push_back(fileName);
}

void Dialogs::setFailWhenUnanswered(bool fail) {
    testHooks().failWhenUnanswered = fail;
}

int Dialogs::queuedAnswers() {
    // The sum of the three queues' unconsumed answers; proposedFile and shown are not counted.
    return static_cast<int>(hooks().answers.size() + hooks().fileNames.size() +
                            hooks().passwords.size());
}

QList<Dialogs::Shown> Dialogs::shown() {
    return hooks().shown;
}

Dialogs::Shown Dialogs::last() {
    // Returns a default Shown when nothing has been recorded.
    return hooks().shown.isEmpty() ? Shown{} : hooks().shown.last();
}

void Dialogs::clearShown() {
    // Clears every queue and record but leaves failWhenUnanswered as it was.
    Hooks& h = testHooks();
    h.shown.clear();
    h.answers.clear();
    h.fileNames.clear();
    h.passwords.clear();
    h.proposedFile.clear();
}

} // namespace app
