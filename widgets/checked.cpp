#include "widgets/checked.h"

#include "platform/rtlerror.h"
#include "widgets/text.h"

#include <array>
#include <string_view>
#include <tuple>

namespace widgets {

namespace {

// The texts made stored text and handed to the core's check. A text that
// cannot be stored is refused first, with `unstorable`, or when that is
// empty with the codec's message naming the character.
template <typename T, std::size_t N, typename Check>
Typed<T> check(const std::array<const QString*, N>& typed, std::string_view unstorable,
               Check coreCheck) {
    std::array<platform::StoredText, N> texts;
    for (std::size_t i = 0; i < N; ++i) {
        try {
            texts[i] = stored(*typed[i]);
        } catch (const platform::RtlError& e) {
            return Typed<T>::refused(
                unstorable.empty() ? QString::fromUtf8(e.what()) : fromUtf8(unstorable), false);
        }
    }
    auto checked = std::apply(coreCheck, texts);
    if (!checked)
        return Typed<T>::refused(fromUtf8(checked.refusal()), true);
    return *std::move(checked);
}

} // namespace

Typed<accounts::NewAccount> checkedAccount(const QString& name, const QString& password) {
    return check<accounts::NewAccount>(
        std::array{&name, &password}, accounts::kUnstorableCharacterMessage,
        [](const auto& n, const auto& p) { return accounts::NewAccount::parse(n, p); });
}

Typed<accounts::Password> checkedNewPassword(const QString& password, const QString& again) {
    return check<accounts::Password>(
        std::array{&password, &again}, accounts::kUnstorableCharacterMessage,
        [](const auto& p, const auto& a) { return accounts::Password::parseRepeated(p, a); });
}

Typed<accounts::NewAdminSettings> checkedSettings(const QString& login, const QString& password,
                                                  const QString& passwordAgain,
                                                  const QString& reportFile) {
    return check<accounts::NewAdminSettings>(
        std::array{&login, &password, &passwordAgain, &reportFile}, {},
        [](const auto& l, const auto& p, const auto& a, const auto& r) {
            return accounts::NewAdminSettings::parse(l, p, a, r);
        });
}

Typed<quiz::NewTestName> checkedTestName(const QString& name) {
    return check<quiz::NewTestName>(std::array{&name}, {},
                                    [](const auto& n) { return quiz::NewTestName::parse(n); });
}

Typed<progress::ArchiveName> checkedArchiveName(const QString& name) {
    return check<progress::ArchiveName>(
        std::array{&name}, {}, [](const auto& n) { return progress::ArchiveName::parse(n); });
}

} // namespace widgets
