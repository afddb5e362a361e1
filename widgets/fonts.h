#pragma once

#include <QFont>
#include <QString>

// The layouts name the faces of the Windows desktop they were drawn on. Every
// face they get must draw the Kazakh letters itself: a letter taken from
// another face is taller and cuts the line in its box.
namespace widgets::fonts {

// Before the application object exists: on systems with a font configuration
// the layouts' families (and the faces metric-compatible with them) come only
// from files that hold the Kazakh letters, so an older copy of the same
// family that lacks them is never chosen.
void preferKazakhFaces();

// Look-alikes for the layouts' families where a family is missing ("MS Sans
// Serif", a bitmap face, is missing everywhere but on old Windows).
void substituteLookAlikes();

// The letters that Windows-1251 lacks and the Kazakh alphabet needs, both
// cases, and і.
const QString& kazakhLetters();

// Whether the face that the font resolves to draws every character of the
// text itself.
bool drawsAll(const QFont& font, const QString& text);

// The family to ask for in place of a layout's family: the family itself
// when its face draws the Kazakh letters in this weight and slant, else the
// first installed look-alike that does. A family that is only a name the
// font configuration maps (Linux) is left to that configuration.
QString familyFor(const QString& family, bool bold, bool italic);

} // namespace widgets::fonts
