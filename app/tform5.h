#pragma once

#include <QWidget>

namespace app {

// The author window: a photograph and who compiled the manual. Closing it
// only hides it; Escape and a click anywhere on it close it too, for window
// systems that give it no close box.
class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace app
