/*
 * Builds a modal form for closing a term: a field for the archive folder's name prefilled with the
 * caller's default, a hidden refusal label, two exclusive choices of how the next term starts, and
 * OK and Cancel buttons. OK runs ok(), which checks the name and then whether that archive already
 * exists before accepting, so archiveName() holds a value only after a successful OK. choice()
 * reads the radio buttons whenever it is asked.
 */
#include "progress/termdialog.h"

#include "widgets/checked.h"
#include "widgets/text.h"
#include "widgets/ui.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace progress {

using namespace widgets::ui;

TermDialog::TermDialog(const QString& defaultName, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TermDialog"));
    setWindowTitle(QStringLiteral("Закрыть семестр"));
    setFont(fontOf(kSansSerif, 13, false));

    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(
        QStringLiteral("Все данные семестра (пользователи, оценки, журнал, ответы, открытые "
                       "попытки) будут скопированы в папку архива, затем начнётся новый "
                       "семестр.\nНазвание папки архива:"),
        this);
    text->setObjectName(QStringLiteral("TermDialogText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    ArchiveNameEdit = new QLineEdit(defaultName, this);
    ArchiveNameEdit->setObjectName(QStringLiteral("ArchiveNameEdit"));
    // Caps what can be typed at kLongestArchiveName characters; the name check in ok() still
    // decides whether the name is taken.
    ArchiveNameEdit->setMaxLength(static_cast<int>(kLongestArchiveName));
    layout->addWidget(ArchiveNameEdit);
    // Stays hidden until ok() refuses a name, then shows the reason in red under the field.
    ArchiveNameRefusal = new QLabel(this);
    ArchiveNameRefusal->setObjectName(QStringLiteral("ArchiveNameRefusal"));
    ArchiveNameRefusal->setStyleSheet(QStringLiteral("color: #c00000"));
    ArchiveNameRefusal->setWordWrap(true);
    ArchiveNameRefusal->hide();
    layout->addWidget(ArchiveNameRefusal);

    KeepAccountsRadio =
        new QRadioButton(QStringLiteral("Оставить учётные записи, очистив оценки"), this);
    KeepAccountsRadio->setObjectName(QStringLiteral("KeepAccountsRadio"));
    // Keeping accounts is the default; both radio buttons share this dialog as parent, so checking
    // one unchecks the other.
    KeepAccountsRadio->setChecked(true);
    RemoveStudentsRadio =
        new QRadioButton(QStringLiteral("Удалить всех студентов (администратор остаётся)"), this);
    RemoveStudentsRadio->setObjectName(QStringLiteral("RemoveStudentsRadio"));
    layout->addWidget(KeepAccountsRadio);
    layout->addWidget(RemoveStudentsRadio);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("TermDialogButtons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Закрыть семестр"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    layout->addWidget(buttons);
    // OK goes through ok() rather than straight to accept(), so a refused name keeps the dialog
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TermDialog::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With the default name selected and focused, the first keystroke replaces it.
    ArchiveNameEdit->selectAll();
    ArchiveNameEdit->setFocus();
}

NewTerm TermDialog::choice() const {
    // Only a checked RemoveStudents button gives RemoveStudents; every other state counts as
    // keeping accounts.
    return RemoveStudentsRadio->isChecked() ? NewTerm::RemoveStudents : NewTerm::KeepAccounts;
}

void TermDialog::ok() {
    auto checked = widgets::checkedArchiveName(ArchiveNameEdit->text());
    if (!checked) {
        ArchiveNameRefusal->setText(checked.refusal());
        ArchiveNameRefusal->show();
        ArchiveNameEdit->setFocus();
        return;
    }
    // A valid name can still be taken; the refusal then says so, and the dialog stays open as it
    // does for an invalid name.
    if (ArchiveExists(*checked)) {
        ArchiveNameRefusal->setText(QString::fromStdString(ArchiveExistsMessage(*checked)));
        ArchiveNameRefusal->show();
        return;
    }
    // Stored only here, just before accept(), so a cancelled dialog leaves archiveName() empty.
    name_ = *std::move(checked);
    accept();
}

} // namespace progress
