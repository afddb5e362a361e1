#pragma once

#include <QWidget>

namespace app {

// The author window: a photograph and who compiled the manual. Closing it
// only hides it.
class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
};

} // namespace app
