#pragma once

#include <QDialog>

namespace quiz {

// The test builder window.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

} // namespace quiz
