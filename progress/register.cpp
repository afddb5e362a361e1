#include "progress/register.h"

#include "accounts/scrambled.h"
#include "accounts/users.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/rtlerror.h"
#include "platform/strtoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

namespace progress {

namespace {

// A file's bytes read straight into one buffer, without the copy through a
// stream's buffer; nothing when the file does not exist. A file that exists
// but cannot be opened gives the run time's I/O error.
class FileBytes {
public:
    explicit FileBytes(const std::string& path) {
        std::error_code ec;
        const auto file = platform::resolveCase(platform::fsPath(path));
        if (!std::filesystem::exists(file, ec))
            return;
        platform::ChunkReader reader(path);
        if (!reader.isOpen()) {
            platform::readFile(path, platform::FileErrors::RunTime);
            return;
        }
        std::size_t capacity = static_cast<std::size_t>(std::filesystem::file_size(file, ec)) + 1;
        if (ec)
            capacity = 1 << 16;
        data_.reset(new char[capacity]);
        while (const std::size_t n = reader.read(data_.get() + size_, capacity - size_)) {
            size_ += n;
            if (size_ == capacity) { // the file grew meanwhile
                std::unique_ptr<char[]> bigger(new char[capacity * 2]);
                std::memcpy(bigger.get(), data_.get(), size_);
                data_ = std::move(bigger);
                capacity *= 2;
            }
        }
    }
    std::string_view view() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char lower(char c) {
    return static_cast<char>(platform::codec::foldCase(static_cast<unsigned char>(c)));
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

// A section as offsets into the file's text, small enough that ten
// thousand of them stay in the processor's cache.
struct Section {
    std::string_view name;
    bool hasPassword = false;
    bool first = true;      // only the first section of a name is ever read
    std::uint8_t found = 0; // a bit per mark found
    std::array<std::uint32_t, kRegisterTests> valueAt{};
    std::array<std::uint16_t, kRegisterTests> valueSize{};
    bool complete() const { return hasPassword && found == (1u << kRegisterTests) - 1; }
    void record(int test, std::size_t at, std::size_t size) {
        const auto bit = static_cast<std::uint8_t>(1u << (test - 1));
        if (found & bit)
            return;
        found = static_cast<std::uint8_t>(found | bit);
        valueAt[static_cast<std::size_t>(test - 1)] = static_cast<std::uint32_t>(at);
        // Longer values are cut to the reader's buffer anyway.
        valueSize[static_cast<std::size_t>(test - 1)] =
            static_cast<std::uint16_t>(std::min<std::size_t>(size, 0xFFFF));
    }
};

RegisterMark readMark(std::string_view file, const Section& s, int t) {
    // An absent key reads as the missing-key value, which is no integer.
    const auto i = static_cast<std::size_t>(t);
    std::string_view raw = (s.found & (1u << t)) ? file.substr(s.valueAt[i], s.valueSize[i])
                                                 : std::string_view("!!!!!!");
    raw = raw.substr(0, raw.find('\0')).substr(0, platform::kProfileBufferSize - 1);
    RegisterMark mark;
    // The common case without the conversion's exception path: a few digits.
    if (!raw.empty() && raw.size() <= 3) {
        unsigned value = 0;
        bool digits = true;
        for (const char c : raw) {
            const unsigned d = (static_cast<unsigned char>(c) ^ accounts::kScrambleKey) - '0';
            digits = digits && d <= 9;
            value = value * 10 + d;
        }
        if (digits) {
            mark.integer = true;
            mark.value = static_cast<std::uint8_t>(value & 0xFFu);
            return mark;
        }
    }
    std::string text(raw.size(), '\0');
    for (std::size_t i = 0; i < raw.size(); ++i)
        text[i] = static_cast<char>(static_cast<unsigned char>(raw[i]) ^ accounts::kScrambleKey);
    try {
        mark.value =
            static_cast<std::uint8_t>(static_cast<unsigned>(platform::StrToInt(text)) & 0xFFu);
        mark.integer = true;
    } catch (const platform::RtlError&) {
    }
    return mark;
}

// Section names, letter case ignored, in an open-addressing table over the
// file's own bytes: no copy of a name is made.
class NameTable {
public:
    explicit NameTable(const std::vector<Section>& sections) : sections_(sections) {
        std::size_t size = 16;
        shift_ = 60;
        while (size < 2 * sections.size() + 1) {
            size *= 2;
            --shift_;
        }
        slots_.assign(size, 0);
        for (int i = 0; i < 256; ++i)
            fold_[static_cast<std::size_t>(i)] = lowerByte(i);
    }
    // The section of that name; inserts index when there is none yet.
    std::size_t findOrInsert(std::string_view name, std::size_t index) {
        const std::uint64_t h = hash(name);
        std::size_t slot = static_cast<std::size_t>(h >> shift_);
        const std::uint64_t print = h << 32;
        while (const std::uint64_t held = slots_[slot]) {
            // The names are compared only when the hashes' low halves agree.
            if ((held & ~0xFFFFFFFFull) == print &&
                equal(sections_[(held & 0xFFFFFFFFu) - 1].name, name))
                return (held & 0xFFFFFFFFu) - 1;
            slot = (slot + 1) & (slots_.size() - 1);
        }
        slots_[slot] = print | (index + 1);
        return index;
    }
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t find(std::string_view name) const {
        const std::uint64_t h = hash(name);
        std::size_t slot = static_cast<std::size_t>(h >> shift_);
        const std::uint64_t print = h << 32;
        while (const std::uint64_t held = slots_[slot]) {
            if ((held & ~0xFFFFFFFFull) == print &&
                equal(sections_[(held & 0xFFFFFFFFu) - 1].name, name))
                return (held & 0xFFFFFFFFu) - 1;
            slot = (slot + 1) & (slots_.size() - 1);
        }
        return kNone;
    }
    bool equal(std::string_view a, std::string_view b) const {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (fold_[static_cast<unsigned char>(a[i])] != fold_[static_cast<unsigned char>(b[i])])
                return false;
        }
        return true;
    }

private:
    static unsigned char lowerByte(int b) {
        return platform::codec::foldCase(static_cast<unsigned char>(b));
    }
    std::uint64_t hash(std::string_view name) const {
        std::uint64_t h = 1469598103934665603ull;
        for (const char c : name) {
            h ^= fold_[static_cast<unsigned char>(c)];
            h *= 1099511628211ull;
        }
        // The high bits of a Fibonacci product: the low bits of FNV carry
        // too little of names that differ in their last letters.
        return h * 0x9E3779B97F4A7C15ull;
    }

    const std::vector<Section>& sections_;
    std::vector<std::uint64_t> slots_;
    int shift_ = 60;
    std::array<unsigned char, 256> fold_{};
};

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The start of the line after the one whose end (CR, LF or CR LF) is at p.
const char* afterLineEnd(const char* p, const char* end) {
    if (p < end && *p == '\r')
        ++p;
    if (p < end && *p == '\n')
        ++p;
    return p;
}

// The start of the next line that begins (after blanks) with "[", or end.
const char* nextHeaderLine(const char* p, const char* begin, const char* end) {
    while (p < end) {
        const char* bracket =
            static_cast<const char*>(std::memchr(p, '[', static_cast<std::size_t>(end - p)));
        if (!bracket)
            return end;
        const char* lineStart = bracket;
        while (lineStart > begin && isBlank(lineStart[-1]))
            --lineStart;
        if (lineStart == begin || isLineEnd(lineStart[-1]))
            return lineStart;
        p = bracket + 1;
    }
    return end;
}

// The lines of a text as the users list reads them, without copies.
std::vector<std::string_view> listLines(std::string_view text) {
    std::vector<std::string_view> lines;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* e = p;
        while (e < end && !isLineEnd(*e))
            ++e;
        lines.emplace_back(p, static_cast<std::size_t>(e - p));
        p = afterLineEnd(e, end);
    }
    return lines;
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
    const FileBytes usersFile(platform::profilePath(accounts::kUsersFile));
    const FileBytes usersList(platform::nativeName(accounts::kUsersList));
    const std::string_view text = usersFile.view();
    const std::string_view listText = usersList.view();

    // One pass over the file. A section whose password and seven marks are
    // found is left for the next header at once: the first value of a key
    // is the one the INI reader gives, so nothing after it can change them.
    std::vector<Section> sections;
    sections.reserve(text.size() / 100 + 1);
    Section* current = nullptr;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; p < end;) {
        // The marks' lines as they are written: "test1=" ... "test7=", value.
        if (current && end - p > 6 && (p[0] | 0x20) == 't' && (p[1] | 0x20) == 'e' &&
            (p[2] | 0x20) == 's' && (p[3] | 0x20) == 't' && p[4] >= '1' &&
            p[4] <= '0' + kRegisterTests && p[5] == '=') {
            const char* v = p + 6;
            const char* e = v;
            while (e < end && !isLineEnd(*e))
                ++e;
            if (current->first)
                current->record(p[4] - '0', static_cast<std::size_t>(v - begin),
                                static_cast<std::size_t>(e - v));
            p = afterLineEnd(e, end);
            if (current->complete())
                p = nextHeaderLine(p, begin, end);
            continue;
        }
        const char* e = p;
        while (e < end && !isLineEnd(*e))
            ++e;
        const Line line = parseLine(std::string_view(p, static_cast<std::size_t>(e - p)));
        p = afterLineEnd(e, end);
        if (line.kind == Line::Header) {
            sections.emplace_back();
            current = &sections.back();
            current->name = line.name;
            continue;
        }
        if (line.kind != Line::Entry || current == nullptr || !current->first)
            continue;
        const int k = keyIndex(line.name);
        if (k < 0)
            current->hasPassword = true;
        else if (k > 0)
            current->record(k, static_cast<std::size_t>(line.value.data() - begin),
                            line.value.size());
        if (current->complete())
            p = nextHeaderLine(p, begin, end);
    }

    NameTable names(sections);
    for (std::size_t i = 0; i < sections.size(); ++i)
        sections[i].first = names.findOrInsert(sections[i].name, i) == i;

    std::vector<RegisterRow> rows;
    rows.reserve(sections.size());
    std::vector<bool> shown(sections.size(), false);
    const auto add = [&](std::size_t i) {
        const Section& s = sections[i];
        if (shown[i] || !s.first || !s.hasPassword)
            return;
        shown[i] = true;
        RegisterRow& row = rows.emplace_back();
        row.name = platform::StoredText::fromBytes(std::string(s.name));
        for (int t = 0; t < kRegisterTests; ++t)
            row.marks[static_cast<std::size_t>(t)] = readMark(text, s, t);
    };
    // The list and the file are mostly in the same order: the section after
    // the last one found is tried before the table.
    std::size_t next = 0;
    for (const auto name : listLines(listText)) {
        std::size_t i = NameTable::kNone;
        if (next < sections.size() && sections[next].first &&
            names.equal(sections[next].name, name))
            i = next;
        else
            i = names.find(name);
        if (i != NameTable::kNone) {
            add(i);
            next = i + 1;
        }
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
