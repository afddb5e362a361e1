/*
 * Builds the controls of the fixed layouts: each helper creates a widget owned by its parent,
 * names it, sets its font and palette colours, and places it by absolute geometry. Fonts pass
 * through fonts::familyFor after a one-time substitution setup, and picture paths register the
 * resources once on first use.
 */
#include "widgets/ui.h"

#include "accounts/inputcheck.h"
#include "widgets/fonts.h"
#include "widgets/text.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>

#ifdef COURSEBOOK_HAS_RESOURCES
// The pictures live in the windows library, which nothing else references.
static void initPictures() {
    Q_INIT_RESOURCE(resources);
}
#else
static void initPictures() {}
#endif

namespace widgets::ui {

QFont fontOf(const char* family, int pixelHeight, bool bold, bool italic) {
    // The function-local static runs substituteLookAlikes once, on the first font built, and never
    // again.
    static const bool substituted = (fonts::substituteLookAlikes(), true);
    (void)substituted;
    // familyFor may return a look-alike family; bold and italic are set on the font as well, since
    // the family choice alone does not carry them.
    QFont f{fonts::familyFor(QString::fromLatin1(family), bold, italic)};
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

void setBackground(QWidget* widget, QRgb colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(colour));
    widget->setPalette(p);
    // Without auto-fill the palette's Window colour is not painted behind a child widget.
    widget->setAutoFillBackground(true);
}

void setTextColour(QWidget* widget, QRgb colour) {
    QPalette p = widget->palette();
    // The disabled look stays the style's own, so a disabled control shows it.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, QColor::fromRgb(colour));
        p.setColor(group, QPalette::ButtonText, QColor::fromRgb(colour));
        p.setColor(group, QPalette::Text, QColor::fromRgb(colour));
    }
    widget->setPalette(p);
}

QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top,
              const QFont& font, QRgb colour) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    setTextColour(l, colour);
    l->adjustSize();
    l->move(left, top);
    return l;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& box,
              const QFont& font, QRgb colour) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(font);
    setTextColour(l, colour);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The layouts' labels sized themselves to their text where they were
    // drawn; another face, or a line pitch that counts the font's leading,
    // may need a pixel or a few more, which the box gives rather than cut.
    l->setGeometry(QRect(box.topLeft(), box.size().expandedTo(l->sizeHint())));
    return l;
}

QLabel* picture(QWidget* parent, const char* name, const QString& image, const QRect& box) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setPixmap(QPixmap(image));
    l->setScaledContents(true);
    l->setGeometry(box);
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, const QRect& box, const QFont& font,
                bool masked) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setFont(font);
    setTextColour(e, kBlack);
    e->setGeometry(box);
    // The validator is parented to the edit, so it is deleted with it.
    e->setValidator(new StoredTextValidator(e));
    if (masked) {
        e->setEchoMode(QLineEdit::Password);
        // The mask character is set through the style sheet by its character code, since the echo
        // mode alone leaves it to the style.
        e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    return e;
}

QLineEdit* storedTextEdit(QLineEdit* e) {
    // Longer text, typed or pasted, is cut at this length rather than refused.
    e->setMaxLength(static_cast<int>(accounts::kLongestText));
    return e;
}

QToolButton* speedButton(QWidget* parent, const char* name, const QString& text, const QRect& box,
                         const QFont& font, QRgb colour, const QString& image, bool flat) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setFont(font);
    setTextColour(b, colour);
    // With NoFocus a click on the button leaves keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(flat);
    if (!image.isEmpty()) {
        b->setIcon(QIcon(image));
        // Icons are shown at 32 by 32 pixels beside the text; without an image the button shows
        // its text only.
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    b->setGeometry(box);
    return b;
}

QString image(const char* fileName) {
    // Same one-time static: the resources are registered before the first path is handed out.
    static const bool registered = (initPictures(), true);
    (void)registered;
    return QStringLiteral(":/images/") + QString::fromLatin1(fileName);
}

} // namespace widgets::ui
