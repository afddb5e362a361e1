/*
 * Converts between QString and stored single-byte text through std::string and the codec, and
 * checks typed text against it.
 */
#include "widgets/text.h"

#include "platform/codec.h"

namespace widgets {

platform::StoredText stored(const QString& text) {
    return platform::codec::encode(text.toStdString());
}

QString shown(platform::StoredView storedText) {
    return QString::fromStdString(platform::codec::decode(storedText));
}

// One unencodable character makes the whole input Invalid, so the edit refuses that keystroke or
// paste; the cursor position is ignored.
QValidator::State StoredTextValidator::validate(QString& input, int& /*position*/) const {
    return platform::codec::firstUnencodable(input.toStdString()) ? Invalid : Acceptable;
}

} // namespace widgets
