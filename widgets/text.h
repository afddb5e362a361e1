#pragma once

#include "platform/storedtext.h"

#include <QString>
#include <QValidator>

#include <string>
#include <string_view>

// The windows hold QString; the core holds stored single-byte text.
namespace widgets {

// Both through the codec. Throws RtlError naming a character that the
// stored code page lacks.
platform::StoredText stored(const QString& text);
QString shown(platform::StoredView storedText);
// Texts of the core's own (messages, paths) are UTF-8.
inline QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Refuses, as it is typed or pasted, a character that the stored code page
// lacks: such text could not be saved, and is never replaced silently.
class StoredTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};

} // namespace widgets
