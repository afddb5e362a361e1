#include "widgets/fonts.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>

#if defined(COURSEBOOK_HAS_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace widgets::fonts {

namespace {

// Look-alikes of each layout family, nearest first: the metric-compatible
// free faces, then the Windows faces, then faces wider than the original but
// with every letter.
QStringList lookAlikes(const QString& family) {
    const QStringList serif = {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                               QStringLiteral("Times New Roman"), QStringLiteral("DejaVu Serif")};
    const QStringList sans = {
        QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
        QStringLiteral("Arial"),           QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("Tahoma"),          QStringLiteral("DejaVu Sans")};
    if (family == QLatin1String("Times New Roman"))
        return serif;
    if (family == QLatin1String("Georgia"))
        return QStringList{QStringLiteral("Gelasio"), QStringLiteral("DejaVu Serif")} + serif;
    return sans;
}

#if defined(COURSEBOOK_HAS_FONTCONFIG)
// Fonts of these families are used only when they hold every Kazakh letter;
// fonts-liberation 1.x, which lacks them, shares its family names with 2.x
// and would otherwise be chosen for some styles.
constexpr const char* kSelectKazakhFaces = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont>
    <acceptfont>
      <pattern><patelt name="charset"><charset>
        <range><int>0x0492</int><int>0x0493</int></range>
        <range><int>0x049a</int><int>0x049b</int></range>
        <range><int>0x04a2</int><int>0x04a3</int></range>
        <range><int>0x04ae</int><int>0x04b1</int></range>
        <range><int>0x04ba</int><int>0x04bb</int></range>
        <range><int>0x04d8</int><int>0x04d9</int></range>
        <range><int>0x04e8</int><int>0x04e9</int></range>
        <int>0x0456</int>
      </charset></patelt></pattern>
    </acceptfont>
    <rejectfont>
      <pattern><patelt name="family"><string>Liberation Serif</string></patelt></pattern>
      <pattern><patelt name="family"><string>Liberation Sans</string></patelt></pattern>
      <pattern><patelt name="family"><string>Liberation Sans Narrow</string></patelt></pattern>
      <pattern><patelt name="family"><string>Liberation Mono</string></patelt></pattern>
      <pattern><patelt name="family"><string>Times New Roman</string></patelt></pattern>
      <pattern><patelt name="family"><string>Arial</string></patelt></pattern>
      <pattern><patelt name="family"><string>Georgia</string></patelt></pattern>
    </rejectfont>
  </selectfont>
</fontconfig>
)";
#endif

} // namespace

void preferKazakhFaces() {
#if defined(COURSEBOOK_HAS_FONTCONFIG)
    FcConfig* config = FcInitLoadConfig();
    if (config == nullptr)
        return;
    const auto* rules = reinterpret_cast<const FcChar8*>(kSelectKazakhFaces);
    if (FcConfigParseAndLoadFromMemory(config, rules, FcTrue) && FcConfigBuildFonts(config))
        FcConfigSetCurrent(config);
    FcConfigDestroy(config);
#endif
}

void substituteLookAlikes() {
    // Substitutions apply only where the family itself is missing; the
    // bitmap system font of the layouts has no scalable twin at all.
    for (const char* family : {"Times New Roman", "Georgia", "Arial", "MS Sans Serif"}) {
        const QString name = QString::fromLatin1(family);
        QFont::insertSubstitutions(name, lookAlikes(name));
    }
}

const QString& kazakhLetters() {
    static const QString letters = QStringLiteral("ӘәҒғҚқҢңӨөҰұҮүҺһі");
    return letters;
}

bool drawsAll(const QFont& font, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    for (const QChar c : text) {
        if (!c.isSpace() && !raw.supportsCharacter(c))
            return false;
    }
    return true;
}

QString familyFor(const QString& family, bool bold, bool italic) {
    // A family that the font configuration maps to another (as on Linux) is
    // chosen there; only a face installed under the layout's own name (as on
    // Windows) is looked at here.
    if (!QFontDatabase::hasFamily(family))
        return family;
    for (const QString& candidate : QStringList{family} + lookAlikes(family)) {
        if (candidate != family && !QFontDatabase::hasFamily(candidate))
            continue;
        QFont probe(candidate);
        probe.setBold(bold);
        probe.setItalic(italic);
        if (drawsAll(probe, kazakhLetters()))
            return candidate;
    }
    return family;
}

} // namespace widgets::fonts
