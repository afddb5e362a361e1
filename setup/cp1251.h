#pragma once

#include <cstddef>

// setup calls the A functions, so its Russian texts must be Windows-1251 bytes.
// They are written as UTF-8 literals for readability and converted here at
// compile time; a letter outside ASCII and the Cyrillic alphabet fails the build.
namespace setup {

template <std::size_t N> struct AnsiText {
    char bytes[N] = {};
    constexpr const char* c_str() const { return bytes; }
};

template <std::size_t N> constexpr AnsiText<N> ToCp1251(const char (&utf8)[N]) {
    AnsiText<N> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < N;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.bytes[o++] = utf8[i++];
            continue;
        }
        if ((lead & 0xE0) != 0xC0 || i + 2 >= N) {
            throw "only one- and two-byte UTF-8 sequences occur in setup's texts";
        }
        const unsigned code =
            ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
        i += 2;
        if (code >= 0x410 && code <= 0x44F) { // А..я
            out.bytes[o++] = static_cast<char>(0xC0 + (code - 0x410));
        } else if (code == 0x401) { // Ё
            out.bytes[o++] = static_cast<char>(0xA8);
        } else if (code == 0x451) { // ё
            out.bytes[o++] = static_cast<char>(0xB8);
        } else {
            throw "letter not in Windows-1251";
        }
    }
    return out;
}

} // namespace setup
