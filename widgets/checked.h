#pragma once

#include "accounts/adminsettings.h"
#include "accounts/inputcheck.h"
#include "progress/term.h"
#include "testing/builder.h"

#include <QString>

#include <optional>
#include <utility>

// Typed text that a window stores, checked in one call: that every character
// can be stored, then the rules of the core's checked type. The edits refuse
// such characters as they are typed; text that came there by other means is
// refused here, before anything is written.
namespace widgets {

// The checked value, or the text of its refusal.
template <typename T> class Typed {
public:
    Typed(T value) : value_(std::move(value)) {} // NOLINT: a passed check
    static Typed refused(QString refusal, bool storable) {
        Typed t;
        t.refusal_ = std::move(refusal);
        t.storable_ = storable;
        return t;
    }
    explicit operator bool() const { return value_.has_value(); }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    // Empty when the check passed.
    const QString& refusal() const { return refusal_; }
    // False when a text held a character that the stored code page lacks.
    bool storable() const { return storable_; }

private:
    Typed() = default;
    std::optional<T> value_;
    QString refusal_;
    bool storable_ = true;
};

// The refusal of a name and a password typed on the sign-in screen that hold
// a character the code page lacks, naming the field: "Имя пользователя
// содержит недопустимый символ!", "Пароль содержит недопустимый символ!", or
// when both do "Имя и пароль содержат недопустимый символ!". Empty when both
// can be stored.
QString unstorableAccountRefusal(const QString& name, const QString& password);

// A registration's name and password: a character that the code page lacks,
// refused as above; then the rules of the name, then those of the password.
Typed<accounts::NewAccount> checkedAccount(const QString& name, const QString& password);

// A new password typed twice: the same message for a character that the code
// page lacks, then "Проверьте пароль!" when the two differ, then the rules of
// a password.
Typed<accounts::Password> checkedNewPassword(const QString& password, const QString& again);

// The administrator settings as the settings screen holds them. A character
// that the code page lacks is refused with the codec's message naming it.
Typed<accounts::NewAdminSettings> checkedSettings(const QString& login, const QString& password,
                                                  const QString& passwordAgain,
                                                  const QString& reportFile);

// The name of a test to build; a character that the code page lacks as in
// the settings.
Typed<quiz::NewTestName> checkedTestName(const QString& name);

// The name of a folder of the archive, as the test's name.
Typed<progress::ArchiveName> checkedArchiveName(const QString& name);

} // namespace widgets
