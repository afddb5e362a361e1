#pragma once

#include <QDialog>

class QTimer;

namespace app {

// The title page: on screen for three seconds while the program starts.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    // Closing the page, whatever closes it, brings up this main window.
    explicit TForm3(QWidget* mainWindow);

    QTimer* timer() const { return Timer1; }

    void Timer1Timer();
    void FormClose();

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* mainWindow_;
    QTimer* Timer1;
};

} // namespace app
