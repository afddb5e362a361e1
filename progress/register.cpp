#include "progress/register.h"

#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <unordered_map>

namespace progress {

namespace {

// The file's bytes, or nothing when it does not exist.
std::string readIfExists(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(platform::resolveCase(platform::fsPath(path)), ec))
        return {};
    return platform::readFile(path, platform::FileErrors::RunTime);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char lower(char c) {
    return static_cast<char>(platform::codec::foldCase(static_cast<unsigned char>(c)));
}

std::string folded(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = lower(c);
    return out;
}

// What the INI reader makes of one line: a header with its name, or an entry
// with its key (blanks around it dropped) and its value.
struct Line {
    enum Kind { Other, Header, Entry } kind = Other;
    std::string_view name; // section name or key
    std::string_view value;
};

Line parseLine(std::string_view line) {
    Line out;
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i < line.size() && line[i] == '[') {
        const auto close = line.rfind(']');
        if (close != std::string_view::npos && close > i) {
            out.kind = Line::Header;
            out.name = line.substr(i + 1, close - i - 1);
            return out;
        }
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return out;
    std::size_t e = eq;
    while (e > i && isBlank(line[e - 1]))
        --e;
    if (e == i)
        return out;
    out.kind = Line::Entry;
    out.name = line.substr(i, e - i);
    out.value = line.substr(eq + 1);
    return out;
}

// The test number of a key "test1" ... "test7" (letter case ignored), else 0;
// -1 for "password".
int keyIndex(std::string_view key) {
    if (key.size() == 5 && lower(key[0]) == 't' && lower(key[1]) == 'e' && lower(key[2]) == 's' &&
        lower(key[3]) == 't' && key[4] >= '1' && key[4] <= '0' + kRegisterTests)
        return key[4] - '0';
    if (key.size() == 8 && platform::codec::equalsIgnoreCase(key, "password"))
        return -1;
    return 0;
}

struct Section {
    std::string_view name;
    bool hasPassword = false;
    bool first = true; // only the first section of a name is ever read
    std::array<bool, kRegisterTests> has{};
    std::array<std::string_view, kRegisterTests> values{};
};

RegisterMark readMark(const Section& s, int t) {
    // An absent key reads as the missing-key value, which is no integer.
    std::string_view raw = s.has[static_cast<std::size_t>(t)]
                               ? s.values[static_cast<std::size_t>(t)]
                               : std::string_view("!!!!!!");
    raw = raw.substr(0, raw.find('\0')).substr(0, platform::kProfileBufferSize - 1);
    std::string text(raw.size(), '\0');
    for (std::size_t i = 0; i < raw.size(); ++i)
        text[i] = static_cast<char>(static_cast<unsigned char>(raw[i]) ^ accounts::kScrambleKey);
    RegisterMark mark;
    // The common case without the conversion's exception path: a few digits.
    if (!text.empty() && text.size() <= 3 &&
        text.find_first_not_of("0123456789") == std::string::npos) {
        mark.integer = true;
        mark.value = static_cast<std::uint8_t>(std::stoi(text) & 0xFF);
        return mark;
    }
    try {
        mark.value =
            static_cast<std::uint8_t>(static_cast<unsigned>(platform::StrToInt(text)) & 0xFFu);
        mark.integer = true;
    } catch (const platform::RtlError&) {
    }
    return mark;
}

} // namespace

std::optional<double> RegisterRow::mean() const {
    int sum = 0;
    int count = 0;
    for (const auto& m : marks) {
        if (m.counted()) {
            sum += m.value;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return static_cast<double>(sum) / count;
}

std::vector<RegisterRow> LoadRegister() {
    const std::string text = readIfExists(platform::profilePath(accounts::kUsersFile));
    const std::string listText = readIfExists(platform::nativeName(accounts::kUsersList));

    std::vector<Section> sections;
    std::unordered_map<std::string, std::size_t> byName;
    Section* current = nullptr;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; p < end;) {
        const char* nl =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!nl)
            nl = end;
        const char* cr =
            static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(nl - p)));
        const char* lineEnd = cr ? cr : nl;
        const char* next = cr ? cr + 1 : nl + 1;
        if (cr && next < end && *next == '\n')
            ++next;
        const Line line = parseLine(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
        p = next;
        if (line.kind == Line::Header) {
            sections.emplace_back();
            current = &sections.back();
            current->name = line.name;
            current->first = byName.emplace(folded(line.name), sections.size() - 1).second;
            continue;
        }
        if (line.kind != Line::Entry || current == nullptr || !current->first)
            continue;
        const int k = keyIndex(line.name);
        if (k < 0) {
            current->hasPassword = true;
        } else if (k > 0 && !current->has[static_cast<std::size_t>(k - 1)]) {
            current->has[static_cast<std::size_t>(k - 1)] = true;
            current->values[static_cast<std::size_t>(k - 1)] = line.value;
        }
    }

    std::vector<RegisterRow> rows;
    rows.reserve(sections.size());
    std::vector<bool> shown(sections.size(), false);
    const auto add = [&](std::size_t i) {
        const Section& s = sections[i];
        if (shown[i] || !s.first || !s.hasPassword)
            return;
        shown[i] = true;
        RegisterRow row;
        row.name = std::string(s.name);
        for (int t = 0; t < kRegisterTests; ++t)
            row.marks[static_cast<std::size_t>(t)] = readMark(s, t);
        rows.push_back(std::move(row));
    };
    for (const auto& name : platform::splitLines(listText)) {
        const auto it = byName.find(folded(name));
        if (it != byName.end())
            add(it->second);
    }
    for (std::size_t i = 0; i < sections.size(); ++i)
        add(i);
    return rows;
}

MarkCounts CountMarks(const std::vector<RegisterRow>& rows) {
    MarkCounts counts{};
    for (const auto& row : rows) {
        for (std::size_t t = 0; t < row.marks.size(); ++t) {
            if (row.marks[t].counted())
                ++counts[t][row.marks[t].value];
        }
    }
    return counts;
}

std::string FormatMean(double mean) {
    const long tenths = std::lround(mean * 10);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

} // namespace progress
