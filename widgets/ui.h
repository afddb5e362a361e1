#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// Building blocks of the fixed layouts: every control is placed at its own
// pixel position with its own font; nothing is laid out or scaled.
namespace widgets::ui {

inline constexpr QRgb kTeal = 0xFF008080;
inline constexpr QRgb kSkyBlue = 0xFFA6CAF0;
inline constexpr QRgb kButtonFace = 0xFFF0F0F0;
inline constexpr QRgb kScrollBarGrey = 0xFFC8C8C8;
inline constexpr QRgb kSilver = 0xFFC0C0C0;
inline constexpr QRgb kFuchsia = 0xFFFF00FF;
inline constexpr QRgb kBlack = 0xFF000000;
inline constexpr QRgb kWhite = 0xFFFFFFFF;
inline constexpr QRgb kRed = 0xFFFF0000;
inline constexpr QRgb kBlue = 0xFF0000FF;
inline constexpr QRgb kGradientActiveCaption = 0xFFB9D1EA;

inline constexpr const char* kTimes = "Times New Roman";
inline constexpr const char* kGeorgia = "Georgia";
inline constexpr const char* kSansSerif = "MS Sans Serif";
inline constexpr const char* kArial = "Arial";

QFont fontOf(const char* family, int pixelHeight, bool bold = true, bool italic = false);

// Gives a widget a background colour of its own.
void setBackground(QWidget* widget, QRgb colour);
void setTextColour(QWidget* widget, QRgb colour);

// A label sized to its text at (left, top).
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top,
              const QFont& font, QRgb colour = kBlack);
// A label with a box of its own.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& box,
              const QFont& font, QRgb colour = kBlack);
// A picture of the resources, stretched to its box.
QLabel* picture(QWidget* parent, const char* name, const QString& image, const QRect& box);
// A one-line edit; a masked one shows "*" for every character.
QLineEdit* edit(QWidget* parent, const char* name, const QRect& box, const QFont& font,
                bool masked = false);
// An edit whose text becomes stored data takes no more text than a read of
// the data gives back whole (2,047 characters), typed or pasted.
QLineEdit* storedTextEdit(QLineEdit* edit);
// A button that takes no keyboard focus and is never a default button; a flat
// one shows its raised edge only under the mouse.
QToolButton* speedButton(QWidget* parent, const char* name, const QString& text, const QRect& box,
                         const QFont& font, QRgb colour, const QString& image, bool flat);

// The resource path of a picture: ":/images/" + file name.
QString image(const char* fileName);

} // namespace widgets::ui
