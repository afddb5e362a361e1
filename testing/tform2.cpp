#include "testing/tform2.h"

namespace quiz {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
}

} // namespace quiz
