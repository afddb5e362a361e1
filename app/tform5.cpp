/*
 * Builds the author window as a top-level window with a set client size and position, a photograph
 * and two labels. It closes on Escape or on a left-button release inside it, and passes every
 * other key and click to QWidget.
 */
#include "app/tform5.h"

#include "widgets/ui.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace app {

using namespace widgets::ui;

// The designed outer size is 424 x 475; the window system adds its frame.
constexpr int kClientWidth = 408;
// The frame allowance is thus 16 wide and 39 high: 424 − 16 = 408 and 475 − 39 = 436.
constexpr int kClientHeight = 436;

TForm5::TForm5(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Об авторе"));
    setWindowIcon(QIcon(image("icon-author.png")));
    setFont(fontOf(kSansSerif, 11, false));
    setBackground(this, kGradientActiveCaption);
    resize(kClientWidth, kClientHeight);
    move(289, 245);

    picture(this, "Image2", image("author.jpg"), QRect(40, 8, 217, 281));
    label(this, "Label2",
          QStringLiteral("Құрастырушы: \nАты-жөні А.Б., кафедраның\nатауы, аға оқытушы\n"),
          QRect(48, 312, 290, 76), fontOf(kArial, 16));
    label(this, "Label3", QStringLiteral("Қала 2019"), QRect(104, 392, 111, 16),
          fontOf(kSansSerif, 13));
    setToolTip(QStringLiteral("Жабу үшін басыңыз / Щелкните, чтобы закрыть"));
}

void TForm5::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm5::mouseReleaseEvent(QMouseEvent* event) {
    // Because the release point is checked, a press that drags off the window before release does
    // not close it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        close();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace app
