#pragma once

#include "platform/storedtext.h"

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Test data written as stored bytes: "Asel"_st, "\xC0"_st.
inline platform::StoredText operator""_st(const char* bytes, std::size_t size) {
    return platform::StoredText::fromBytes(std::string(bytes, size));
}

namespace testsupport {

inline std::vector<platform::StoredText> storedList(std::initializer_list<std::string_view> bytes) {
    std::vector<platform::StoredText> out;
    for (const auto b : bytes)
        out.push_back(platform::StoredText::fromBytes(std::string(b)));
    return out;
}

} // namespace testsupport

namespace platform {

// Failures show the bytes.
inline void PrintTo(const StoredText& text, std::ostream* os) {
    *os << '"' << text.bytes() << '"';
}
inline void PrintTo(StoredView text, std::ostream* os) {
    *os << '"' << text.bytes() << '"';
}

} // namespace platform

namespace testsupport {

// Bytes built at run time, as stored text.
inline platform::StoredText stored(std::string bytes) {
    return platform::StoredText::fromBytes(std::move(bytes));
}

} // namespace testsupport
