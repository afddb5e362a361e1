#include "testing/tform2.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "testing/banks.h"
#include "testing/optionspanel.h"
#include "widgets/checked.h"
#include "widgets/dialogs.h"
#include "widgets/handler.h"
#include "widgets/text.h"
#include "widgets/ui.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace quiz {

using namespace widgets::ui;

void ClickableEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

TForm2::TForm2(accounts::SessionState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), state_(state) {
    setObjectName(QStringLiteral("Form2"));
    // The test's options lie below the fields, in a taller window.
    setFixedSize(611, 256 + OptionsPanel::kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto* Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    setBackground(Panel1, kTeal);
    Panel1->setGeometry(0, 0, 611, 256 + OptionsPanel::kHeight);
    Panel1->setFont(fontOf(kSansSerif, 13, false));

    const QFont text = fontOf(kSansSerif, 16, false);
    Edit9 = storedTextEdit(edit(Panel1, "Edit9", QRect(24, 24, 561, 28), text));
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
    // A built test goes out to the banks of the large learning platforms.
    auto* ExportAiken = new QPushButton(QStringLiteral("Экспорт в Aiken…"), Panel1);
    ExportAiken->setObjectName(QStringLiteral("ExportAiken"));
    ExportAiken->setFont(text);
    ExportAiken->setAutoDefault(false);
    ExportAiken->setGeometry(24, 196, 270, 41);
    auto* ExportGift = new QPushButton(QStringLiteral("Экспорт в GIFT…"), Panel1);
    ExportGift->setObjectName(QStringLiteral("ExportGift"));
    ExportGift->setFont(text);
    ExportGift->setAutoDefault(false);
    ExportGift->setGeometry(315, 196, 270, 41);
    // The scratch values of the question being built, never shown.
    for (std::size_t i = 0; i < scratchEdits_.size(); ++i) {
        const QByteArray name = "Edit" + QByteArray::number(static_cast<int>(i) + 1);
        scratchEdits_[i] = edit(Panel1, name.constData(), QRect(24, 200, 64, 21), text);
        scratchEdits_[i]->hide();
    }
    showScratch();
    options_ = new OptionsPanel(Panel1);
    options_->move(0, 256);

    widgets::connectHandler(Edit9, &QLineEdit::textChanged, this, &TForm2::Edit9Change);
    widgets::connectHandler(Edit10, &ClickableEdit::clicked, this, &TForm2::Edit10Click);
    widgets::connectHandler(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    widgets::connectHandler(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    widgets::connectHandler(ExportAiken, &QPushButton::clicked, this, &TForm2::ExportAikenClick);
    widgets::connectHandler(ExportGift, &QPushButton::clicked, this, &TForm2::ExportGiftClick);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        widgets::runHandler(this, [this] { FormShow(); });
}

void TForm2::FormShow() {
    state_.SavedDirectory = platform::currentDirectory();
}

void TForm2::Edit10Click() {
    // The folder of the source is the one the build writes into.
    if (building_)
        return;
    // The builder's own sources and the banks of Aiken and GIFT.
    const QString file = widgets::Dialogs::openFileName(
        this, QStringLiteral("Все файлы (*);;Тексты, Aiken, GIFT (*.txt *.gift)"));
    if (file.isEmpty())
        return;
    Edit10->setText(QDir::toNativeSeparators(file));
    platform::setCurrentDirectory(QFileInfo(file).absolutePath().toStdString());
    // The test of that name may lie in the new folder.
    Edit9Change();
}

// The name of a test that exists shows its options, so that a build that
// mends it keeps them; another name leaves them as they stand.
void TForm2::Edit9Change() {
    const auto name = widgets::checkedTestName(Edit9->text());
    if (!name)
        return;
    if (const auto existing = FindExistingTest(*name))
        options_->setOptions(existing->options);
}

void TForm2::Button1Click() {
    if (building_)
        return;
    const auto name = widgets::checkedTestName(Edit9->text());
    if (!name) {
        widgets::Dialogs::error(this, name.refusal());
        return;
    }
    if (const auto existing = FindExistingTest(*name)) {
        if (widgets::Dialogs::warning(this, widgets::fromUtf8(ReplaceTestQuestion(*existing)),
                                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    const std::string source = QDir::fromNativeSeparators(Edit10->text()).toStdString();
    BuildResult result = buildOffThread(source, *name, BrokenQuestions::Refuse);
    if (result.fault && result.readable > 0 && askLeaveOutBroken(result))
        result = buildOffThread(source, *name, BrokenQuestions::LeaveOut);
    showScratch();
    if (result.cancelled)
        return;
    if (const auto& refusal = result.optionsFault ? result.optionsFault : result.refusal) {
        widgets::Dialogs::error(this, widgets::fromUtf8(*refusal));
        return;
    }
    if (result.fault && result.readable > 0)
        return; // the questions that could be read were not wanted
    if (result.fault) {
        widgets::Dialogs::error(this, QStringLiteral("Строка %1: %2")
                                          .arg(result.fault->line)
                                          .arg(widgets::fromUtf8(result.fault->message)));
        return;
    }
    Label1->setText(QStringLiteral("Вопрос №%1").arg(result.questions));
    widgets::Dialogs::information(this, widgets::fromUtf8(BuildDoneMessage(result)));
    if (SkippedListCut(result))
        offerSkippedList(result);
}

// A bank of many megabytes takes seconds: the build runs on a thread of its
// own while this one keeps the windows going, under a dialog whose "Отмена"
// stops it. Nothing is written once it has stopped; a cancel that comes when
// the write has begun lets the write end.
BuildResult TForm2::buildOffThread(const std::string& source, const NewTestName& name,
                                   BrokenQuestions brokenOnes) {
    QProgressDialog progress(QStringLiteral("Создание теста из файла «%1»…")
                                 .arg(QFileInfo(QString::fromStdString(source)).fileName()),
                             QStringLiteral("Отмена"), 0, 100, this);
    progress.setObjectName(QStringLiteral("BuildProgress"));
    progress.setWindowTitle(QStringLiteral("Создание теста"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(400); // a small source is done before
    progress.setMinimumWidth(360);
    std::atomic<bool> cancel{false};
    // The dialog stays until the build has stopped, telling that it stops.
    disconnect(&progress, &QProgressDialog::canceled, &progress, nullptr);
    connect(&progress, &QProgressDialog::canceled, &progress, [&progress, &cancel] {
        cancel = true;
        progress.setLabelText(QStringLiteral("Отмена…"));
        if (auto* button = progress.findChild<QPushButton*>())
            button->setEnabled(false);
    });
    progress.setValue(0);

    const TestOptions options = options_->options();
    BuilderScratch working = scratch_;
    BuildResult result;
    std::exception_ptr failure;
    QEventLoop loop;
    const BuildProgress reports{[&progress](int percent) {
                                    QMetaObject::invokeMethod(
                                        &progress,
                                        [&progress, percent] { progress.setValue(percent); },
                                        Qt::QueuedConnection);
                                },
                                &cancel};
    // Before the dialog shows, or should it be closed, the window takes
    // clicks: its handlers do nothing meanwhile.
    building_ = true;
    std::thread worker([&] {
        try {
            result = BuildTestFile(source, name, working, options, reports, brokenOnes);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    building_ = false;
    scratch_ = working;
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

// A bank with questions that cannot be read makes a test of the rest only
// when the administrator says so, having seen which they are.
bool TForm2::askLeaveOutBroken(const BuildResult& result) {
    QString listed;
    constexpr int kListed = 10;
    const int count = static_cast<int>(result.broken.size());
    for (int i = 0; i < std::min(count, kListed); ++i) {
        const SourceFault& f = result.broken[static_cast<std::size_t>(i)];
        listed += QStringLiteral("\nСтрока %1: %2").arg(f.line).arg(widgets::fromUtf8(f.message));
    }
    if (count > kListed)
        listed += QStringLiteral("\n… и ещё %1").arg(count - kListed);
    return widgets::Dialogs::warning(
               this,
               QStringLiteral("Вопросы с ошибками (%1) не читаются:%2\n\nСоздать тест из "
                              "остальных вопросов (%3), а эти пропустить?")
                   .arg(count)
                   .arg(listed)
                   .arg(result.readable),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// The message names only the first of the questions left out; the whole
// list goes to a file on request.
void TForm2::offerSkippedList(const BuildResult& result) {
    const QString question =
        result.broken.empty()
            ? QStringLiteral("Вопросов других типов, не вошедших в тест: %1. Сохранить их "
                             "полный список в файл?")
                  .arg(result.skipped.size())
            : QStringLiteral("Вопросов, не вошедших в тест: %1. Сохранить их полный список в "
                             "файл?")
                  .arg(result.skipped.size() + result.broken.size());
    if (widgets::Dialogs::warning(this, question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    const QFileInfo built(QString::fromStdString(result.file));
    const QString target = widgets::Dialogs::saveFileName(
        this,
        built.absoluteDir().filePath(built.completeBaseName() + QStringLiteral("_skipped.txt")),
        QStringLiteral("Тексты (*.txt);;Все файлы (*)"));
    if (target.isEmpty())
        return;
    platform::replaceFile(QDir::fromNativeSeparators(target).toStdString(), SkippedListText(result),
                          platform::FileErrors::Stream);
    widgets::Dialogs::information(
        this, QStringLiteral("Файл сохранён:\n%1").arg(QDir::toNativeSeparators(target)));
}

void TForm2::ExportAikenClick() {
    exportTo(ExchangeFormat::Aiken);
}

void TForm2::ExportGiftClick() {
    exportTo(ExchangeFormat::Gift);
}

void TForm2::exportTo(ExchangeFormat format) {
    if (building_)
        return;
    const QString testFile =
        widgets::Dialogs::openFileName(this, QStringLiteral("Файлы тестов (*.ini);;Все файлы (*)"));
    if (testFile.isEmpty())
        return;
    const bool aiken = format == ExchangeFormat::Aiken;
    // Not the test's own source, which lies beside it under its name.
    const QFileInfo built(testFile);
    const QString proposed = built.absoluteDir().filePath(
        built.completeBaseName() +
        (aiken ? QStringLiteral("_aiken.txt") : QStringLiteral("_gift.txt")));
    const QString target = widgets::Dialogs::saveFileName(
        this, proposed,
        aiken ? QStringLiteral("Aiken (*.txt);;Все файлы (*)")
              : QStringLiteral("GIFT (*.txt *.gift);;Все файлы (*)"));
    if (target.isEmpty())
        return;
    const ExportResult result =
        ExportTestFile(QDir::fromNativeSeparators(testFile).toStdString(),
                       QDir::fromNativeSeparators(target).toStdString(), format);
    if (result.refusal) {
        widgets::Dialogs::error(this, widgets::fromUtf8(*result.refusal));
        return;
    }
    widgets::Dialogs::information(
        this, QStringLiteral("Экспорт успешно завершён: вопросов — %1.").arg(result.questions));
}

void TForm2::Button2Click() {
    close();
}

void TForm2::FormClose() {
    if (!state_.SavedDirectory.empty())
        platform::setCurrentDirectory(state_.SavedDirectory);
}

// Every way of closing the window ends here; not while a build runs.
void TForm2::done(int result) {
    if (building_)
        return;
    if (isVisible())
        widgets::runHandler(this, [this] { FormClose(); });
    QDialog::done(result);
}

void TForm2::showScratch() {
    for (std::size_t i = 0; i < scratchEdits_.size(); ++i)
        scratchEdits_[i]->setText(widgets::shown(scratch_.values[i]));
}

} // namespace quiz
