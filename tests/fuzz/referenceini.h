#pragma once

#include "platform/codec.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A plain reading of the INI rules, line by line, to hold the fast readers
// against: a line ends at CR, LF or CR LF; a header is optional blanks, "[",
// the name, and the line's last "]"; an entry is a key (blanks around it
// dropped, not empty) before the line's first "=", and the rest of the line
// as its value; lines before the first header belong to no section. Names
// compare without regard to letter case; the first section of a name and its
// first entry of a key are the ones read. A value read ends at its first zero
// byte and gives at most 2047 bytes.
namespace fuzzsupport {

struct ReferenceIni {
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    std::vector<Section> sections;

    explicit ReferenceIni(std::string_view text) {
        Section* current = nullptr;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = pos;
            while (end < text.size() && text[end] != '\r' && text[end] != '\n')
                ++end;
            const std::string_view line = text.substr(pos, end - pos);
            if (end < text.size() && text[end] == '\r')
                ++end;
            if (end < text.size() && text[end] == '\n')
                ++end;
            pos = end;

            std::size_t i = 0;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            const std::size_t close = line.rfind(']');
            if (i < line.size() && line[i] == '[' && close != std::string_view::npos && close > i) {
                sections.push_back({std::string(line.substr(i + 1, close - i - 1)), {}});
                current = &sections.back();
                continue;
            }
            const std::size_t eq = line.find('=');
            if (current == nullptr || eq == std::string_view::npos)
                continue;
            std::string_view key = line.substr(0, eq);
            while (!key.empty() && (key.front() == ' ' || key.front() == '\t'))
                key.remove_prefix(1);
            while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
                key.remove_suffix(1);
            if (!key.empty())
                current->entries.emplace_back(key, line.substr(eq + 1));
        }
    }

    static bool same(std::string_view a, std::string_view b) {
        return platform::codec::equalsIgnoreCase(a, b);
    }

    const Section* find(std::string_view name) const {
        for (const auto& s : sections) {
            if (same(s.name, name))
                return &s;
        }
        return nullptr;
    }

    std::optional<std::string> raw(std::string_view section, std::string_view key) const {
        if (const Section* s = find(section)) {
            for (const auto& [k, v] : s->entries) {
                if (same(k, key))
                    return v;
            }
        }
        return std::nullopt;
    }

    static std::string asRead(std::string_view value) {
        const auto zero = value.find('\0');
        if (zero != std::string_view::npos)
            value = value.substr(0, zero);
        return std::string(value.substr(0, 2047));
    }

    std::string get(std::string_view section, std::string_view key,
                    std::string_view defaultValue) const {
        const auto value = raw(section, key);
        return asRead(value ? *value : defaultValue);
    }
};

} // namespace fuzzsupport
