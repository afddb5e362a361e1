#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// Stored text: the single-byte bytes that the data files hold (names,
// passwords, test texts, log lines, settings). UTF-8 text (paths, messages)
// stays std::string; the two never convert into each other implicitly, and
// platform::codec is the only way between them. fromBytes() and bytes() are
// for the places where bytes really are meant: file I/O, scrambling, and
// ASCII names that read the same either way.
namespace platform {

class StoredText;

// A stored text that someone else owns.
class StoredView {
public:
    constexpr StoredView() = default;
    StoredView(const StoredText& text) noexcept; // NOLINT: a view of stored text is stored text
    static constexpr StoredView fromBytes(std::string_view bytes) { return StoredView(bytes); }

    constexpr std::string_view bytes() const { return bytes_; }
    constexpr std::size_t size() const { return bytes_.size(); }
    constexpr bool empty() const { return bytes_.empty(); }
    constexpr unsigned char operator[](std::size_t i) const {
        return static_cast<unsigned char>(bytes_[i]);
    }
    constexpr StoredView substr(std::size_t pos, std::size_t count = std::string_view::npos) const {
        return StoredView(bytes_.substr(pos, count));
    }

    friend constexpr bool operator==(StoredView a, StoredView b) { return a.bytes_ == b.bytes_; }
    friend constexpr bool operator!=(StoredView a, StoredView b) { return a.bytes_ != b.bytes_; }
    friend constexpr bool operator<(StoredView a, StoredView b) { return a.bytes_ < b.bytes_; }

private:
    constexpr explicit StoredView(std::string_view bytes) : bytes_(bytes) {}
    std::string_view bytes_;
};

class StoredText {
public:
    StoredText() = default;
    explicit StoredText(StoredView view) : bytes_(view.bytes()) {}
    static StoredText fromBytes(std::string bytes) {
        StoredText text;
        text.bytes_ = std::move(bytes);
        return text;
    }

    const std::string& bytes() const& { return bytes_; }
    std::string bytes() && { return std::move(bytes_); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    unsigned char operator[](std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
    StoredView view() const { return *this; }

    StoredText& operator+=(StoredView more) {
        bytes_.append(more.bytes());
        return *this;
    }
    friend StoredText operator+(StoredText a, StoredView b) { return std::move(a += b); }

    friend bool operator==(const StoredText& a, const StoredText& b) {
        return a.bytes_ == b.bytes_;
    }
    friend bool operator!=(const StoredText& a, const StoredText& b) {
        return a.bytes_ != b.bytes_;
    }
    friend bool operator<(const StoredText& a, const StoredText& b) { return a.bytes_ < b.bytes_; }
    friend bool operator==(const StoredText& a, StoredView b) { return a.bytes() == b.bytes(); }
    friend bool operator==(StoredView a, const StoredText& b) { return a.bytes() == b.bytes(); }
    friend bool operator!=(const StoredText& a, StoredView b) { return a.bytes() != b.bytes(); }
    friend bool operator!=(StoredView a, const StoredText& b) { return a.bytes() != b.bytes(); }

private:
    std::string bytes_;
};

inline StoredView::StoredView(const StoredText& text) noexcept : bytes_(text.bytes()) {}

// ASCII text reads the same in both encodings: test names, keys, digits.
inline StoredText asciiStored(std::string_view ascii) {
    return StoredText::fromBytes(std::string(ascii));
}

} // namespace platform
