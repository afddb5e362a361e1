#pragma once

#include "widgets/screen.h"

class QLineEdit;

namespace accounts {

// The administrator settings screen Panel7.
class SettingsScreen : public widgets::Screen {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent);

    // Edit3 := login; Edit4, Edit5 := password; Edit6 := log name.
    void fill(const QString& login, const QString& password, const QString& reportFile);
    QString login() const;
    QString password() const;
    QString passwordAgain() const;
    QString reportFile() const;

signals:
    void applyClicked();
    void backClicked();

private:
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
};

} // namespace accounts
