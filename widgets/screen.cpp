#include "widgets/screen.h"

#include "widgets/ui.h"

namespace widgets {

Screen::Screen(const char* panelName, QRgb colour, const QRect& bounds, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QString::fromLatin1(panelName));
    // A sunken box one pixel wide is drawn as a lowered line outside a raised one.
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    setMidLineWidth(0);
    ui::setBackground(this, colour);
    setGeometry(bounds);
}

} // namespace widgets
