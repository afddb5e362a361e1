/*
 * Builds the fixed-size title page, centres it on the primary screen, lays out its backdrop,
 * pictures and labels, and starts a single-shot timer whose timeout closes it. Every close,
 * whether from the timer or the close box, reaches done(). While the page is still visible, done()
 * shows the main window given to the constructor before the dialog hides. Escape is swallowed, so
 * it cannot close the page.
 */
#include "app/tform3.h"

#include "widgets/handler.h"
#include "widgets/ui.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace app {

using namespace widgets::ui;

// The dialog has no parent, so it is a top-level window of its own. mainWindow is kept but not
// owned, and FormClose dereferences it without a check, so it must be non-null and outlive the
// page.
TForm3::TForm3(QWidget* mainWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      mainWindow_(mainWindow), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Титульный лист"));
    setWindowIcon(QIcon(image("icon-title.png")));
    setFixedSize(686, 655);
    setFont(fontOf(kTimes, 11, false));
    setBackground(this, kTeal);
    // Centring uses rect(), so it must follow setFixedSize. With no primary screen the page keeps
    // its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The backdrop fills the whole 686 x 655 client area and is created first, since later
    // children stack above earlier ones.
    picture(this, "Image1", image("title.jpg"), QRect(0, 0, 686, 655));
    const QFont line = fontOf(kTimes, 21);
    label(this, "Label1", QStringLiteral("Университеттің толық ресми атауы осы жолда"),
          QRect(32, 8, 594, 24), line)
        ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label(this, "Label2", QStringLiteral("Кафедраның атауы осы жолда"), QRect(152, 40, 315, 24),
          line)
        ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    picture(this, "Image3", image("letters3d.jpg"), QRect(24, 72, 137, 129));
    picture(this, "Image2", image("emblem.jpg"), QRect(512, 64, 137, 129));
    label(this, "Label4", QStringLiteral("3d модельдеу"), QRect(168, 216, 378, 73),
          fontOf(kTimes, 64), kFuchsia);
    label(this, "Label3", QStringLiteral("Электронды әдістемелік құрал"), QRect(136, 312, 445, 36),
          fontOf(kTimes, 32), kRed);
    label(this, "Label7", QStringLiteral("5В000000 – «Мамандық атауы» мамандығына арналған"),
          QRect(72, 368, 540, 24), line, kFuchsia)
        ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label(this, "Label6", QStringLiteral("Құрастырушы: Аты-жөні А.Б.\nлауазымы, аға оқытушы"),
          QRect(368, 424, 302, 48), line, kFuchsia);
    label(this, "Label5", QStringLiteral("Қала 2019"), QRect(256, 624, 109, 19),
          fontOf(kTimes, 16));

    // The first tick comes 3000 ms after the page is created, not shown.
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    Timer1->setSingleShot(true);
    widgets::connectHandler(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
    Timer1->start();
}

void TForm3::Timer1Timer() {
    close();
}

void TForm3::FormClose() {
    mainWindow_->show();
}

// Every way of closing the page ends here; the page is hidden, not destroyed.
void TForm3::done(int result) {
    // A done() after the page is already hidden skips FormClose, so the main window is shown once
    // per showing.
    if (isVisible())
        widgets::runHandler(this, [this] { FormClose(); });
    QDialog::done(result);
}

// The title page has no keyboard behaviour: Escape does not close it.
void TForm3::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace app
