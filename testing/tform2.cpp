#include "testing/tform2.h"

#include "app/dialogs.h"
#include "app/handler.h"
#include "app/text.h"
#include "app/ui.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace quiz {

using namespace app::ui;

void ClickableEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

TForm2::TForm2(accounts::SessionState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), state_(state) {
    setObjectName(QStringLiteral("Form2"));
    setFixedSize(611, 256);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto* Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    setBackground(Panel1, kTeal);
    Panel1->setGeometry(0, 0, 611, 256);
    Panel1->setFont(fontOf(kSansSerif, 13, false));

    const QFont text = fontOf(kSansSerif, 16, false);
    Edit9 = edit(Panel1, "Edit9", QRect(24, 24, 561, 28), text);
    Edit9->setText(QStringLiteral("Введите название теста (Test1-Test10)"));
    Edit10 = new ClickableEdit(Panel1);
    Edit10->setObjectName(QStringLiteral("Edit10"));
    Edit10->setFont(text);
    Edit10->setGeometry(24, 72, 561, 28);
    Edit10->setText(QStringLiteral("Щелкните здесь мышкой и выберите файл теста"));
    auto* Button1 = new QPushButton(QStringLiteral("Зашифровать"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFont(text);
    Button1->setAutoDefault(false);
    Button1->setGeometry(24, 136, 185, 41);
    Label1 = label(Panel1, "Label1", QStringLiteral("Номера вопросов"), QRect(232, 146, 160, 24),
                   fontOf(kSansSerif, 16), kWhite);
    auto* Button2 = new QPushButton(QStringLiteral("Выход"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFont(text);
    Button2->setAutoDefault(false);
    Button2->setGeometry(400, 136, 185, 41);
    // The scratch values of the question being built, never shown.
    for (std::size_t i = 0; i < scratchEdits_.size(); ++i) {
        const QByteArray name = "Edit" + QByteArray::number(static_cast<int>(i) + 1);
        scratchEdits_[i] = edit(Panel1, name.constData(), QRect(24, 200, 64, 21), text);
        scratchEdits_[i]->hide();
    }
    showScratch();

    app::connectHandler(Edit10, &ClickableEdit::clicked, this, &TForm2::Edit10Click);
    app::connectHandler(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    app::connectHandler(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        app::runHandler(this, [this] { FormShow(); });
}

void TForm2::FormShow() {
    state_.SavedDirectory = platform::currentDirectory();
}

void TForm2::Edit10Click() {
    const QString file = app::Dialogs::openFileName(this);
    if (file.isEmpty())
        return;
    Edit10->setText(QDir::toNativeSeparators(file));
    platform::setCurrentDirectory(QFileInfo(file).absolutePath().toStdString());
}

void TForm2::Button1Click() {
    if (const auto refusal = CheckTestName(app::stored(Edit9->text()))) {
        app::Dialogs::error(this, app::fromUtf8(*refusal));
        return;
    }
    const BuildResult result =
        BuildTestFile(QDir::fromNativeSeparators(Edit10->text()).toStdString(),
                      app::stored(Edit9->text()), scratch_);
    showScratch();
    if (result.fault) {
        app::Dialogs::error(this, QStringLiteral("Строка %1: %2")
                                      .arg(result.fault->line)
                                      .arg(app::fromUtf8(result.fault->message)));
        return;
    }
    Label1->setText(QStringLiteral("Вопрос №%1").arg(result.questions));
    // The file lands beside its source, so where it went is said.
    app::Dialogs::information(
        this, app::fromUtf8(kBuildDoneMessage) + QStringLiteral("\n") +
                  QDir::toNativeSeparators(
                      QFileInfo(QString::fromStdString(result.file)).absoluteFilePath()));
}

void TForm2::Button2Click() {
    close();
}

void TForm2::FormClose() {
    if (!state_.SavedDirectory.empty())
        platform::setCurrentDirectory(state_.SavedDirectory);
}

// Every way of closing the window ends here.
void TForm2::done(int result) {
    if (isVisible())
        app::runHandler(this, [this] { FormClose(); });
    QDialog::done(result);
}

void TForm2::showScratch() {
    for (std::size_t i = 0; i < scratchEdits_.size(); ++i)
        scratchEdits_[i]->setText(app::shown(scratch_.values[i]));
}

} // namespace quiz
