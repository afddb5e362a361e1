#pragma once

#include "widgets/screen.h"

class QLineEdit;

namespace accounts {

// The sign-in screen Panel4: the user name, the password and the three
// buttons, which act on a mouse click only.
class SignInScreen : public widgets::Screen {
    Q_OBJECT
public:
    explicit SignInScreen(QWidget* parent);

    QString userName() const;
    QString password() const;

signals:
    void signInClicked();
    void registerClicked();
    void deleteClicked();

protected:
    // The keyboard moves between the name and the password only.
    bool focusNextPrevChild(bool next) override;

private:
    QLineEdit* Edit2;
    QLineEdit* MaskEdit1;
};

} // namespace accounts
