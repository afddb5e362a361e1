#pragma once

#include "platform/profile.h"
#include "platform/storedtext.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Checks of typed text before it becomes stored data: what passes reads back
// exactly as it was typed and cannot break the line or the file it goes into.
// Each check is the only way to make its type, and the operations that store
// such text take only that type, so no caller can skip the check. Text read
// back from the files stays plain stored text and is never checked again.
// Messages are UTF-8.
namespace accounts {

// The longest text that a profile read gives back whole.
inline constexpr std::size_t kLongestText = platform::kProfileBufferSize - 1;

constexpr std::size_t decimalDigits(std::size_t n) {
    std::size_t digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// A message that names the longest text, made when compiled: the text
// before, kLongestText in digits, the text after.
template <std::size_t Before, std::size_t After> class LimitMessage {
public:
    constexpr LimitMessage(const char (&before)[Before], const char (&after)[After]) {
        std::size_t at = 0;
        for (std::size_t i = 0; i + 1 < Before; ++i)
            text_[at++] = before[i];
        std::size_t n = kLongestText;
        for (std::size_t d = kDigits; d > 0; --d, n /= 10)
            text_[at + d - 1] = static_cast<char>('0' + n % 10);
        at += kDigits;
        for (std::size_t i = 0; i + 1 < After; ++i)
            text_[at++] = after[i];
    }
    constexpr std::string_view view() const { return {text_, kSize}; }

private:
    static constexpr std::size_t kDigits = decimalDigits(kLongestText);
    static constexpr std::size_t kSize = Before - 1 + kDigits + After - 1;
    char text_[kSize + 1] = {};
};

// "<what> длиннее <kLongestText> символов": a line or a part of a question too
// long to keep.
std::string LongerThanLongest(std::string_view what);

inline constexpr std::string_view kEmptyNameMessage = "Введите имя пользователя!";
inline constexpr std::string_view kBadNameMessage = "Недопустимое имя пользователя!";
inline constexpr LimitMessage kNameTooLong("Имя пользователя не должно быть длиннее ",
                                           " символов!");
inline constexpr std::string_view kNameTooLongMessage = kNameTooLong.view();
inline constexpr std::string_view kNameBarMessage =
    "Имя пользователя не должно содержать символ \"|\"!";
inline constexpr std::string_view kPasswordControlMessage = "Пароль содержит недопустимый символ!";
inline constexpr LimitMessage kPasswordTooLong("Пароль не должен быть длиннее ", " символов!");
inline constexpr std::string_view kPasswordTooLongMessage = kPasswordTooLong.view();
inline constexpr std::string_view kPasswordCheckMessage = "Проверьте пароль!";
// A name and a password, or a password typed twice, with a character that
// the stored code page lacks.
inline constexpr std::string_view kUnstorableCharacterMessage =
    "Имя и пароль содержат недопустимый символ!";
// The name alone, or the password alone, with such a character.
inline constexpr std::string_view kUnstorableNameMessage =
    "Имя пользователя содержит недопустимый символ!";
inline constexpr std::string_view kUnstorablePasswordMessage = kPasswordControlMessage;

// Why a check refused a text.
struct Refusal {
    std::string_view message;
};

// What a check gives: the checked value, or the message of its refusal.
template <typename T> class Checked {
public:
    Checked(T value) : value_(std::move(value)) {}          // NOLINT: a passed check
    Checked(Refusal refusal) : refusal_(refusal.message) {} // NOLINT: a refused one
    explicit operator bool() const { return value_.has_value(); }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    // Empty when the check passed.
    std::string_view refusal() const { return refusal_; }

private:
    std::optional<T> value_;
    std::string_view refusal_;
};

// Stored text that has passed the check of its type.
class CheckedText {
public:
    platform::StoredView view() const { return text_; }
    operator platform::StoredView() const { return text_; } // NOLINT: checked text is stored text
    const platform::StoredText& text() const { return text_; }
    std::size_t size() const { return text_.size(); }

protected:
    explicit CheckedText(platform::StoredView text) : text_(text) {}

private:
    platform::StoredText text_;
};

// The first control character (a byte below 0x20, or 0x7F) that is not one of
// the allowed ones (ASCII).
std::optional<unsigned char> FirstControlCharacter(platform::StoredView text,
                                                   std::string_view allowed = {});

// A name for a new registration. Refused: an empty name ("Введите имя
// пользователя!"); a control character, a blank at either end, "[" or "]"
// (the users file's section syntax) ("Недопустимое имя пользователя!"); "|"
// (the results log's field separator); more than kLongestText bytes.
class UserName : public CheckedText {
public:
    static Checked<UserName> parse(platform::StoredView name);

private:
    using CheckedText::CheckedText;
};

// A password for a registration or a reset. Refused: a control character,
// which the scrambling can turn into a zero byte or a line end; more than
// kLongestText bytes. An empty password is a password.
class Password : public CheckedText {
public:
    static Checked<Password> parse(platform::StoredView password);
    // A new password typed twice: refused when the two differ
    // ("Проверьте пароль!"), then as parse() refuses it.
    static Checked<Password> parseRepeated(platform::StoredView password,
                                           platform::StoredView again);

private:
    using CheckedText::CheckedText;
};

// A student's group: any text that a line of the users file holds, or empty
// for no group. Refused: a control character or a blank at either end
// ("Недопустимое название группы!"); more than kLongestText bytes.
inline constexpr std::string_view kBadGroupMessage = "Недопустимое название группы!";
inline constexpr std::string_view kGroupTooLongMessage =
    "Название группы не должно быть длиннее 2047 символов!";
class GroupName : public CheckedText {
public:
    static Checked<GroupName> parse(platform::StoredView group);

private:
    using CheckedText::CheckedText;
};

// What a registration stores: the name's refusal comes before the password's.
struct NewAccount {
    UserName name;
    Password password;

    static Checked<NewAccount> parse(platform::StoredView name, platform::StoredView password);
};

} // namespace accounts
