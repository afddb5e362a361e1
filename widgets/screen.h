#pragma once

#include <QFrame>
#include <QRgb>

namespace widgets {

// A screen of the main window: a panel with a lowered outer and a raised
// inner bevel, named after its panel ("Panel4"), in a colour of its own.
class Screen : public QFrame {
    Q_OBJECT
public:
    Screen(const char* panelName, QRgb colour, const QRect& bounds, QWidget* parent);
};

} // namespace widgets
