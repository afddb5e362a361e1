/*
 * Shows the program's message boxes and its file, print, new-password and text dialogs, each of
 * which can instead take its answer from a queue that tests fill. The queues and records live in
 * one static Hooks for the whole process. Any setter turns recording on, after which message boxes
 * and text dialogs are appended to the shown list. Each dialog takes the front queued answer
 * first. With its queue empty, it aborts through qFatal when failWhenUnanswered is set and
 * otherwise runs the real dialog.
 */
#include "widgets/dialogs.h"

#include "widgets/ui.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeView>

#include <deque>
#include <optional>
#include <utility>

namespace widgets {

namespace {

// What tests queue and read. The program itself never calls a hook, so
// nothing is kept there: boxes are recorded only once a test has used one.
struct Hooks {
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> fileNames;
    std::deque<QString> printFiles;
    // A pair of typed passwords, or nothing for a cancelled dialog.
    std::deque<std::optional<std::pair<QString, QString>>> passwords;
    // A null string queued here cancels the text dialog; an empty non-null string is taken as the
    // typed value.
    std::deque<QString> texts;
    QString proposedFile;
    QList<Dialogs::Shown> shown;
    QStringList passwordRefusals;
    // Kept until a test sets it otherwise; clearShown leaves it as it is.
    bool failWhenUnanswered = false;
    // False until a test calls a setter through testHooks; until then nothing is appended to shown
    // or passwordRefusals.
    bool recording = false;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

// Every test setter goes through here, so queuing any answer also starts recording.
Hooks& testHooks() {
    hooks().recording = true;
    return hooks();
}

// The file list of Qt's own file dialog in Russian: its sizes, kinds and
// dates come from the system's locale and the file kinds' English names
// otherwise.
class RussianFileList : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Only the display text of columns 1 to 3 (size, kind, date) is replaced. Names, other
        // roles and other source models pass through unchanged.
        if (role != Qt::DisplayRole || files == nullptr || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        const bool folder = files->isDir(file);
        switch (index.column()) {
        case 1:
            // Folders get no size text.
            return folder ? QString() : FileSizeText(files->size(file));
        case 2:
            return FileKindText(folder, files->fileInfo(file).suffix());
        default:
            return FileTimeText(files->lastModified(file));
        }
    }
};

QLocale russian() {
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// Qt's own dialog where the system offers no native one (a native one
// speaks the system's language), in Russian throughout.
QString runFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& start,
                      const QString& filter) {
    QFileDialog dialog(parent, QString(), start, filter);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setAcceptMode(mode);
    // Opening needs an existing file; saving also accepts a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
#ifndef _WIN32
    // Qt's own dialog is used on systems other than Windows, so the locale and proxy model below
    // take effect.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLocale(russian());
    dialog.setProxyModel(new RussianFileList(&dialog));
    // The sizes, kinds and dates whole; the names take the rest.
    dialog.resize(820, 500);
    // The view is looked up by Qt's object name. If it is not found, the columns keep Qt's sizing.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        view->header()->setStretchLastSection(false);
        view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c <= 3; ++c)
            view->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
#endif
    // A cancel, or an accept with no file selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

QString FileSizeText(qint64 bytes) {
    // Below 1024 the count is written whole, for example 1023 байт.
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(bytes);
    static const char* const kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double size = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // Divides by 1024 until under 1024, stopping at ТБ. For example, 1536 bytes gives 1.5 and "1,5
    // КБ", because the Russian locale writes a comma.
    while (size >= 1024 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    return russian().toString(size, 'f', 1) + u' ' + QString::fromUtf8(kUnits[unit]);
}

QString FileKindText(bool folder, const QString& suffix) {
    if (folder)
        return QStringLiteral("Папка");
    // For example, suffix "txt" gives "Файл TXT".
    return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix.toUpper();
}

QString FileTimeText(const QDateTime& time) {
    // An invalid time gives empty text instead of a date.
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

QMessageBox::StandardButton Dialogs::run(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& caption, const QString& text,
                                         QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    // The platform's own button texts, not those of Qt's translations.
    static const std::pair<QMessageBox::StandardButton, const char*> kButtonTexts[] = {
        {QMessageBox::Ok, "OK"},
        {QMessageBox::Cancel, "Cancel"},
        {QMessageBox::Yes, "&Yes"},
        {QMessageBox::No, "&No"},
        {QMessageBox::Close, "&Close"}};
    for (const auto& [button, buttonText] : kButtonTexts) {
        if (QAbstractButton* b = box.button(button))
            b->setText(QString::fromLatin1(buttonText));
    }
    // The box is recorded before a queued answer is taken, so boxes answered from the queue are
    // recorded too, with the button texts set above.
    if (hooks().recording) {
        QStringList texts;
        for (const QAbstractButton* b : box.buttons())
            texts << b->text();
        hooks().shown.append(
            {box.windowTitle(), box.text(), box.icon(), box.standardButtons(), texts});
    }
    // A queued answer is returned without the box ever being shown.
    if (!hooks().answers.empty()) {
        const auto answer = hooks().answers.front();
        hooks().answers.pop_front();
        return answer;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered message box \"%s\": %s", qPrintable(caption), qPrintable(text));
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

QString Dialogs::openFileName(QWidget* parent, const QString& filter) {
    if (!hooks().fileNames.empty()) {
        QString name = hooks().fileNames.front();
        hooks().fileNames.pop_front();
        return name;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered open-file dialog");
    return runFileDialog(parent, QFileDialog::AcceptOpen, QDir::currentPath(), filter);
}

QString Dialogs::saveFileName(QWidget* parent, const QString& proposed, const QString& filter) {
    // Stored before the queue is checked, so lastProposedFileName works for queued answers too.
    hooks().proposedFile = proposed;
    if (!hooks().fileNames.empty()) {
        QString name = hooks().fileNames.front();
        hooks().fileNames.pop_front();
        return name;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered save-file dialog");
    return runFileDialog(parent, QFileDialog::AcceptSave, proposed, filter);
}

bool Dialogs::printer(QWidget* parent, QPrinter& printer) {
    if (!hooks().printFiles.empty()) {
        const QString file = hooks().printFiles.front();
        hooks().printFiles.pop_front();
        // A queued empty name stands for a cancelled print dialog. Any other name sends the print
        // to that PDF file.
        if (file.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered printer dialog");
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    return dialog.exec() == QDialog::Accepted;
}

bool Dialogs::newPassword(QWidget* parent, const QString& caption, QString& password,
                          QString& again, const QString& text, const PasswordCheck& check) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("NewPasswordDialog"));
    dialog.setWindowTitle(caption);
    auto* first = ui::storedTextEdit(
        ui::edit(&dialog, "NewPasswordEdit", QRect(), ui::fontOf(ui::kSansSerif, 16), true));
    auto* second = ui::storedTextEdit(
        ui::edit(&dialog, "NewPasswordAgainEdit", QRect(), ui::fontOf(ui::kSansSerif, 16), true));
    first->setMinimumWidth(300);
    auto* refusal = new QLabel(&dialog);
    refusal->setObjectName(QStringLiteral("NewPasswordRefusal"));
    ui::setTextColour(refusal, ui::kRed);
    refusal->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* form = new QFormLayout(&dialog);
    if (!text.isEmpty()) {
        auto* intro = new QLabel(text, &dialog);
        intro->setObjectName(QStringLiteral("NewPasswordText"));
        intro->setWordWrap(true);
        form->addRow(intro);
    }
    form->addRow(QStringLiteral("Введите новый пароль:"), first);
    form->addRow(QStringLiteral("Введите пароль еще раз:"), second);
    form->addRow(refusal);
    form->addRow(buttons);
    // A refused pair leaves the dialog open, the reason under the fields and
    // the fields cleared for the next try.
    const auto taken = [&](const QString& p, const QString& a) {
        const QString reason = check ? check(p, a) : QString();
        if (reason.isEmpty()) {
            password = p;
            again = a;
            return true;
        }
        if (hooks().recording)
            hooks().passwordRefusals.append(reason);
        refusal->setText(reason);
        refusal->show();
        first->clear();
        second->clear();
        first->setFocus();
        return false;
    };
    // Only a pair that the check took counts, however the dialog is closed.
    bool took = false;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        took = taken(first->text(), second->text());
        if (took)
            dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Queued pairs are tried in order. A refused pair is recorded and the next queued one is
    // tried, while a queued cancel ends at once. If every queued pair is refused, control falls
    // through to the real dialog or to qFatal.
    while (!hooks().passwords.empty()) {
        const auto answer = hooks().passwords.front();
        hooks().passwords.pop_front();
        if (!answer)
            return false;
        if (taken(answer->first, answer->second))
            return true;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered password dialog \"%s\"", qPrintable(caption));
    // took guards against accepting the dialog without the OK handler having taken a pair.
    return dialog.exec() == QDialog::Accepted && took;
}

bool Dialogs::text(QWidget* parent, const QString& caption, const QString& label,
                   const QStringList& suggestions, QString& value) {
    // Recorded as a shown entry with no icon and no buttons, before the queue is checked.
    if (hooks().recording)
        hooks().shown.append({caption, label, QMessageBox::NoIcon, {}, {}});
    if (!hooks().texts.empty()) {
        const QString answer = hooks().texts.front();
        hooks().texts.pop_front();
        if (answer.isNull())
            return false;
        value = answer;
        return true;
    }
    if (hooks().failWhenUnanswered)
        qFatal("unanswered text dialog \"%s\"", qPrintable(caption));
    // An editable combo lets the user pick a suggestion or type any text, starting from the
    // caller's value.
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TextDialog"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setComboBoxEditable(true);
    dialog.setComboBoxItems(suggestions);
    dialog.setTextValue(value);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

void Dialogs::setNextText(const QString& text) {
    testHooks().texts.push_back(text);
}

void Dialogs::setNextPasswords(const QString& password, const QString& again) {
    testHooks().passwords.push_back(std::make_pair(password, again));
}

void Dialogs::setNextPasswordsCancelled() {
    testHooks().passwords.push_back(std::nullopt);
}

QStringList Dialogs::passwordRefusals() {
    // Returns what has been recorded so far; it is empty when recording never started.
    return hooks().passwordRefusals;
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

void Dialogs::setNextPrintFile(const QString& pdfFile) {
    testHooks().printFiles.push_back(pdfFile);
}

void Dialogs::setFailWhenUnanswered(bool fail) {
    testHooks().failWhenUnanswered = fail;
}

int Dialogs::queuedAnswers() {
    // Counts the answers still queued across all five queues, so a test can check that every
    // queued answer was used.
    return static_cast<int>(hooks().answers.size() + hooks().fileNames.size() +
                            hooks().passwords.size() + hooks().printFiles.size() +
                            hooks().texts.size());
}

QList<Dialogs::Shown> Dialogs::shown() {
    return hooks().shown;
}

Dialogs::Shown Dialogs::last() {
    // A default Shown when no box or text dialog has been recorded.
    return hooks().shown.isEmpty() ? Shown{} : hooks().shown.last();
}

void Dialogs::clearShown() {
    // Going through testHooks also turns recording on.
    Hooks& h = testHooks();
    h.shown.clear();
    h.answers.clear();
    h.fileNames.clear();
    h.printFiles.clear();
    h.passwords.clear();
    h.texts.clear();
    h.passwordRefusals.clear();
    h.proposedFile.clear();
}

} // namespace widgets
