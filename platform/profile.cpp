#include "platform/profile.h"

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define PROFILE_SSE2 1
// Wider steps where the processor has them; not on Windows, whose compilers of
// this kind do not keep 32-byte values aligned on the stack.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#include <immintrin.h>
#define PROFILE_AVX2 1
#endif
#endif
#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace platform {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t npos = std::string_view::npos;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The first byte c in text[from, to), or to.
std::size_t findByte(std::string_view text, std::size_t from, std::size_t to, char c) {
    if (from >= to)
        return to;
    const void* hit = std::memchr(text.data() + from, c, to - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : to;
}

#if defined(PROFILE_SSE2)
unsigned lowestBit(unsigned mask) {
#if defined(_MSC_VER)
    unsigned long index;
    _BitScanForward(&index, mask);
    return static_cast<unsigned>(index);
#else
    return static_cast<unsigned>(__builtin_ctz(mask));
#endif
}
#endif

#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kWordScan = true;
#else
constexpr bool kWordScan = false;
#endif

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// The scans below run once per line: they are best built into their callers.
#if defined(__GNUC__)
#define PROFILE_HOT [[gnu::always_inline]] inline
#else
#define PROFILE_HOT inline
#endif

// The high bit of each byte of word that equals c; exact up to the first such
// byte, which is all that is looked at.
std::uint64_t bytesEqual(std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & (kOnes << 7);
}

// Most names, keys, values and lines are short: their first bytes are looked
// at eight at a time before a search is called. The words may reach past `to`
// (never past the text), so that a short span costs one step. Sets pos to the
// first byte of text[pos, to) that marks() flags, or to `to` when that byte
// lies beyond, and returns true; else moves pos on by 64 bytes or more, at
// most to the end of the last word looked at, and returns false.
template <typename Marks>
PROFILE_HOT bool findNear(std::string_view text, std::size_t& pos, std::size_t to, Marks marks) {
    const std::size_t quick = std::min(to, pos + 64);
    if constexpr (kWordScan) {
        for (; pos < quick && pos + 8 <= text.size(); pos += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + pos, 8);
            if (const std::uint64_t m = marks(word)) {
                pos = std::min(to, pos + static_cast<std::size_t>(__builtin_ctzll(m)) / 8);
                return true;
            }
        }
    }
    for (; pos < quick; ++pos) {
        const std::uint64_t word = static_cast<unsigned char>(text[pos]);
        if (marks(word) & 0x80)
            return true;
    }
    return pos >= to;
}

// The first byte c in text[from, to), or to.
PROFILE_HOT std::size_t findShort(std::string_view text, std::size_t from, std::size_t to, char c) {
    if (findNear(text, from, to, [c](std::uint64_t w) { return bytesEqual(w, c); }))
        return std::min(from, to);
    return findByte(text, from, to, c);
}

// The first CR or LF at or after pos, or the end. Searched in steps, so that a
// file with only one kind of line end is not searched to its end per line.
PROFILE_HOT std::size_t lineEndAt(std::string_view text, std::size_t pos) {
    if (findNear(text, pos, text.size(),
                 [](std::uint64_t w) { return bytesEqual(w, '\r') | bytesEqual(w, '\n'); }))
        return pos;
    constexpr std::size_t kStep = 256;
    while (pos < text.size()) {
        const std::size_t to = std::min(text.size(), pos + kStep);
        const std::size_t cr = findByte(text, pos, findByte(text, pos, to, '\n'), '\r');
        if (cr < to)
            return cr;
        pos = to;
    }
    return text.size();
}

// The start of the line after the one that ends at lineEnd: CR, LF and CR LF
// each end a line.
std::size_t nextLineAt(std::string_view text, std::size_t lineEnd) {
    if (lineEnd < text.size() && text[lineEnd] == '\r')
        ++lineEnd;
    if (lineEnd < text.size() && text[lineEnd] == '\n')
        ++lineEnd;
    return lineEnd;
}

enum class LineKind { Header, Entry, Other };

struct Line {
    LineKind kind = LineKind::Other;
    std::string_view name;      // the section's name, or the entry's key
    std::size_t valueStart = 0; // entries: where the value starts in the line
};

// How every reader and writer sees a line (without its line end). A header:
// optional blanks, "[", the name, the last "]" of the line. Else an entry:
// the key before the first "=", blanks around it ignored, not empty; the value
// is everything after that "=". Anything else is passed over.
PROFILE_HOT Line classify(std::string_view text, std::size_t start, std::size_t end) {
    const std::string_view line = text.substr(start, end - start);
    Line out;
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i < line.size() && line[i] == '[') {
        const auto close = line.rfind(']');
        if (close != npos && close > i) {
            out.kind = LineKind::Header;
            out.name = line.substr(i + 1, close - i - 1);
            return out;
        }
    }
    // The search may look past the line's end, within the text.
    const std::size_t eq = findShort(text, start + i, end, '=') - start;
    if (eq == line.size())
        return out;
    std::size_t e = eq;
    while (e > i && isBlank(line[e - 1]))
        --e;
    if (e == i)
        return out;
    out.kind = LineKind::Entry;
    out.name = line.substr(i, e - i);
    out.valueStart = eq + 1;
    return out;
}

PROFILE_HOT Line classify(std::string_view line) {
    return classify(line, 0, line.size());
}

// The line that starts at start, classified; returns where it ends. Most
// lines of a data file are short entries that start with their key: those
// are read from one 16-byte step, which finds the line end and the "=" at once.
PROFILE_HOT std::size_t readLine(std::string_view text, std::size_t start, Line& line) {
#if defined(PROFILE_SSE2)
    if (start + 16 <= text.size() && !isBlank(text[start]) && text[start] != '[') {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + start));
        const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
        const unsigned equals =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('='))));
        if (ends != 0) {
            const unsigned length = lowestBit(ends);
            const unsigned before = equals & ((1u << length) - 1);
            if (before != 0) {
                const unsigned eq = lowestBit(before);
                if (eq > 0 && !isBlank(text[start + eq - 1])) {
                    line.kind = LineKind::Entry;
                    line.name = text.substr(start, eq);
                    line.valueStart = eq + 1;
                    return start + length;
                }
            }
        }
    }
#endif
    const std::size_t end = lineEndAt(text, start);
    line = classify(text, start, end);
    return end;
}

bool isBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), isBlank);
}

struct SectionSpan {
    std::string_view name;
    std::size_t header = 0; // start of the header line
    std::size_t body = 0;   // start of the line after it
    std::size_t end = 0;    // start of the next header line, or the end
};

// The places where "[" + name + "]" may start: a "[" there and, a name's
// length after it, the name's last letter in either case. Many places are
// tried in one step, so that a large file is passed over at about the speed of
// a copy and only few of its headers are read closely.
class HeaderCandidates {
public:
    explicit HeaderCandidates(std::string_view name) : offset_(name.size()) {
        const auto& fold = codec::foldTable();
        const unsigned char last = fold[static_cast<unsigned char>(name.back())];
        unsigned char spellings[2] = {0, 0};
        int count = 0;
        for (int b = 0; b < 256; ++b) {
            if (fold[static_cast<unsigned char>(b)] != last)
                continue;
            if (count < 2)
                spellings[count] = static_cast<unsigned char>(b);
            ++count;
        }
        const unsigned diff = spellings[0] ^ spellings[1];
        if (count == 1 || (count == 2 && (diff & (diff - 1)) == 0)) {
            // One spelling, or two that differ in one bit, which is set
            // before comparing.
            bits_ = count == 1 ? 0 : static_cast<unsigned char>(diff);
            want_ = static_cast<unsigned char>(spellings[0] | bits_);
        } else {
            // Else the "]" after the name is tried instead.
            ++offset_;
            want_ = ']';
        }
    }

    // The first place at or after pos that may hold the header, or the end.
    std::size_t next(std::string_view text, std::size_t pos) const {
        const std::size_t size = text.size();
        const char* const data = text.data();
#if defined(PROFILE_AVX2)
        static const bool wide = [] {
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") != 0;
        }();
        if (wide)
            pos = skipWide(data, size, pos);
        else
            pos = skip(data, size, pos);
#elif defined(PROFILE_SSE2)
        pos = skip(data, size, pos);
#endif
        for (;; ++pos) {
            pos = findByte(text, pos, size, '[');
            if (pos + offset_ >= size)
                return size;
            if ((static_cast<unsigned char>(data[pos + offset_]) | bits_) == want_)
                return pos;
        }
    }

private:
    // Both skips stop at the first place that passes, or where fewer bytes
    // than one step are left.
#if defined(PROFILE_SSE2)
    std::size_t skip(const char* data, std::size_t size, std::size_t pos) const {
        const __m128i open = _mm_set1_epi8('[');
        const __m128i bits = _mm_set1_epi8(static_cast<char>(bits_));
        const __m128i want = _mm_set1_epi8(static_cast<char>(want_));
        for (; pos + offset_ + 16 <= size; pos += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
            const __m128i b =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + offset_));
            const __m128i hit =
                _mm_and_si128(_mm_cmpeq_epi8(a, open), _mm_cmpeq_epi8(_mm_or_si128(b, bits), want));
            if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)))
                return pos + lowestBit(mask);
        }
        return pos;
    }
#endif
#if defined(PROFILE_AVX2)
    [[gnu::target("avx2")]] std::size_t skipWide(const char* data, std::size_t size,
                                                 std::size_t pos) const {
        const __m256i open = _mm256_set1_epi8('[');
        const __m256i bits = _mm256_set1_epi8(static_cast<char>(bits_));
        const __m256i want = _mm256_set1_epi8(static_cast<char>(want_));
        for (; pos + offset_ + 32 <= size; pos += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos));
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos + offset_));
            const __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(a, open),
                                                 _mm256_cmpeq_epi8(_mm256_or_si256(b, bits), want));
            if (const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit)))
                return pos + lowestBit(mask);
        }
        return pos;
    }
#endif

    std::size_t offset_;
    unsigned char bits_ = 0;
    unsigned char want_ = 0;
};

// The next header line at or after pos whose name matches (any header when
// name is null). With a name, only its candidates are looked at: a name of
// that length must end at a "]" and match in full.
bool nextHeader(std::string_view text, std::size_t pos, const std::string_view* name,
                SectionSpan& span) {
    const std::size_t length = name ? name->size() : 0;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::optional<HeaderCandidates> candidates;
    if (length)
        candidates.emplace(*name);
    for (;;) {
        const std::size_t bracket =
            candidates ? candidates->next(text, pos) : findByte(text, pos, size, '[');
        if (bracket == size)
            return false;
        pos = bracket + 1;
        if (name) {
            const std::size_t close = bracket + 1 + length;
            if (close >= size || data[close] != ']' ||
                !codec::equalsIgnoreCase(text.substr(bracket + 1, length), *name))
                continue;
        }
        std::size_t start = bracket;
        while (start > 0 && isBlank(data[start - 1]))
            --start;
        if (start > 0 && !isLineEnd(data[start - 1]))
            continue;
        const std::size_t end = lineEndAt(text, bracket);
        const Line line = classify(text, start, end);
        // With a name: its "]" must be the line's last one.
        if (line.kind != LineKind::Header || (name && line.name.size() != length))
            continue;
        span.name = line.name;
        span.header = start;
        span.body = nextLineAt(text, end);
        return true;
    }
}

bool findSection(std::string_view text, std::string_view name, SectionSpan& span) {
    if (!nextHeader(text, 0, &name, span))
        return false;
    SectionSpan next;
    span.end = nextHeader(text, span.body, nullptr, next) ? next.header : text.size();
    return true;
}

struct EntrySpan {
    std::size_t valueStart = 0; // absolute
    std::size_t lineEnd = 0;    // absolute, before the line end
};

// Calls f(line, start, end) for each line of text[from, to), until f returns true.
template <typename F>
void forEachLine(std::string_view text, std::size_t from, std::size_t to, F&& f) {
    for (std::size_t pos = from; pos < to;) {
        const std::size_t end = lineEndAt(text, pos);
        if (f(text.substr(pos, end - pos), pos, end))
            return;
        pos = nextLineAt(text, end);
    }
}

bool findEntry(std::string_view text, std::size_t from, std::size_t to, std::string_view key,
               EntrySpan& entry) {
    bool found = false;
    forEachLine(text, from, to, [&](std::string_view content, std::size_t start, std::size_t end) {
        const Line line = classify(content);
        found = line.kind == LineKind::Entry && codec::equalsIgnoreCase(line.name, key);
        if (found)
            entry = {start + line.valueStart, end};
        return found;
    });
    return found;
}

PROFILE_HOT std::string_view beforeZero(std::string_view text) {
    return text.substr(0, findShort(text, 0, text.size(), '\0'));
}

bool fitsOnOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == npos;
}

// Names and values as the file can hold them and read them back, or a
// refusal: a name with a zero byte or a line end, a key that would read as
// a header or not as this key.
void checkWritable(std::string_view section, std::string_view key, std::string_view& value,
                   const std::string& path) {
    value = beforeZero(value);
    const bool keyFits = !key.empty() && key.front() != '[' && key.find('=') == npos &&
                         !isBlank(key.front()) && !isBlank(key.back());
    const bool namesFit = section.find('\0') == npos && key.find('\0') == npos &&
                          fitsOnOneLine(section) && fitsOnOneLine(key);
    if (!keyFits || !namesFit || !fitsOnOneLine(value))
        throwUnableToWrite(path);
}

// A write goes on only under the file's lock: taken here, or already held by
// a caller that changes more than this one file at once.
void lockUnlessHeld(std::optional<FileLock>& own, const FileLock* held, const std::string& path) {
    if (held)
        return;
    own.emplace(path);
    if (own->error())
        throwUnableToWrite(path);
}

bool folderExists(const std::string& path) {
    std::error_code ec;
    const auto folder = resolveCase(fsPath(path)).parent_path();
    return folder.empty() || std::filesystem::is_directory(folder, ec);
}

// The file's bytes, or empty when it does not exist; a file that exists but
// cannot be read refuses the write.
std::string readForUpdate(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(resolveCase(fsPath(path)), ec))
        return {};
    try {
        return readFile(path, FileErrors::RunTime);
    } catch (const RtlError&) {
        throwUnableToWrite(path);
    }
}

std::string entryLine(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + value.size() + 3);
    line.append(key).append("=").append(value).append(kLineEnd);
    return line;
}

std::string headerLine(std::string_view section) {
    std::string line = "[";
    line.append(section).append("]").append(kLineEnd);
    return line;
}

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(codec::foldCase(static_cast<unsigned char>(c)));
    return out;
}

// The end of the last complete line of a text read so far.
std::size_t completeLines(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && !isLineEnd(text[end - 1]))
        --end;
    return end;
}

// The lines of the first section of that name (its header excluded), read
// piece by piece: reads only look at one section, and a scan of pieces that
// stay in the processor's cache costs about what a plain read of the file does.
bool readSection(const std::string& path, std::string_view name, std::string& body) {
    ChunkReader reader(path);
    if (!reader.isOpen())
        return false;
    constexpr std::size_t kChunk = 1 << 18;
    // A plain buffer: growing a string would clear every piece before it is read.
    std::size_t capacity = 2 * kChunk;
    std::unique_ptr<char[]> window(new char[capacity]);
    std::size_t size = 0;
    bool found = false;
    std::size_t bodyStart = 0;
    std::size_t scanFrom = 0;
    for (bool atEnd = false; !atEnd;) {
        if (capacity - size < kChunk) {
            capacity *= 2;
            std::unique_ptr<char[]> bigger(new char[capacity]);
            std::memcpy(bigger.get(), window.get(), size);
            window = std::move(bigger);
        }
        const std::size_t n = reader.read(window.get() + size, kChunk);
        size += n;
        atEnd = n == 0;
        const std::string_view all(window.get(), size);
        const std::size_t limit = atEnd ? size : completeLines(all);
        const std::string_view view = all.substr(0, limit);
        SectionSpan span;
        if (!found) {
            if (!nextHeader(view, scanFrom, &name, span)) {
                std::memmove(window.get(), window.get() + limit, size - limit);
                size -= limit;
                scanFrom = 0;
                continue;
            }
            found = true;
            bodyStart = span.body;
            scanFrom = span.body;
        }
        if (nextHeader(view, scanFrom, nullptr, span)) {
            body.assign(window.get() + bodyStart, span.header - bodyStart);
            return true;
        }
        scanFrom = limit;
    }
    if (found)
        body.assign(window.get() + bodyStart, size - bodyStart);
    return found;
}

} // namespace

// Writes to a file's text kept as edits at places of that text, which is
// never split into lines: replaced values, keys added after a section's last
// entry, sections added at the end. Sections are looked up when first written.
class ProfileEdit {
public:
    explicit ProfileEdit(std::string_view text) : text_(text) {}

    void write(std::string_view sectionName, std::string_view key, std::string_view value) {
        Section& s = section(sectionName);
        std::string foldedKey = folded(key);
        if (const auto e = s.entries.find(foldedKey); e != s.entries.end()) {
            replaced_[e->second.valueStart] = {e->second.lineEnd, std::string(value)};
            return;
        }
        if (const auto a = s.addedIndex.find(foldedKey); a != s.addedIndex.end()) {
            s.added[a->second].second = std::string(value);
            return;
        }
        s.addedIndex.emplace(std::move(foldedKey), s.added.size());
        s.added.emplace_back(std::string(key), std::string(value));
    }

    // The new content; the pieces live as long as this edit and its text.
    std::vector<std::string_view> pieces() {
        std::vector<std::string_view> out;
        char lastByte = '\n';
        const auto put = [&](std::string_view piece) {
            if (piece.empty())
                return;
            out.push_back(piece);
            lastByte = piece.back();
        };
        // The line before something new gets its line end first.
        const auto startLine = [&] {
            if (!out.empty() && !isLineEnd(lastByte))
                put(kLineEnd);
        };
        const auto putEntries = [&](const Section& s) {
            for (const auto& [key, value] : s.added)
                put(made_.emplace_back(entryLine(key, value)));
        };
        std::vector<std::pair<std::size_t, const Section*>> inserts;
        for (const auto& [name, s] : sections_) {
            if (s.inFile && !s.added.empty())
                inserts.emplace_back(s.point, &s);
        }
        std::sort(inserts.begin(), inserts.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::size_t at = 0;
        auto replacement = replaced_.begin();
        auto insert = inserts.begin();
        // A value that ends the file comes before keys added after its line.
        while (replacement != replaced_.end() || insert != inserts.end()) {
            if (insert == inserts.end() ||
                (replacement != replaced_.end() && replacement->first <= insert->first)) {
                put(text_.substr(at, replacement->first - at));
                put(replacement->second.second);
                at = replacement->second.first;
                ++replacement;
            } else {
                put(text_.substr(at, insert->first - at));
                at = insert->first;
                startLine();
                putEntries(*insert->second);
                ++insert;
            }
        }
        put(text_.substr(at));
        for (const Section* s : newSections_) {
            startLine();
            put(made_.emplace_back(headerLine(s->name)));
            putEntries(*s);
        }
        return out;
    }

private:
    struct Section {
        bool inFile = false;
        std::string name;      // as first written, for a section that is new
        std::size_t point = 0; // where added keys go: after the last non-blank line
        std::map<std::string, EntrySpan> entries; // folded key -> its first entry
        std::vector<std::pair<std::string, std::string>> added;
        std::map<std::string, std::size_t> addedIndex; // folded key -> added
    };

    Section& section(std::string_view name) {
        const auto [it, isNew] = sections_.try_emplace(folded(name));
        Section& s = it->second;
        if (!isNew)
            return s;
        SectionSpan span;
        s.inFile = findSection(text_, name, span);
        if (!s.inFile) {
            s.name = std::string(name);
            newSections_.push_back(&s);
            return s;
        }
        s.point = span.body;
        forEachLine(text_, span.body, span.end,
                    [&](std::string_view content, std::size_t start, std::size_t end) {
                        const Line line = classify(content);
                        if (line.kind == LineKind::Entry)
                            s.entries.try_emplace(folded(line.name),
                                                  EntrySpan{start + line.valueStart, end});
                        if (!isBlankLine(content))
                            s.point = nextLineAt(text_, end);
                        return false;
                    });
        return s;
    }

    std::string_view text_;
    std::map<std::string, Section> sections_; // folded name
    std::vector<const Section*> newSections_;
    std::map<std::size_t, std::pair<std::size_t, std::string>> replaced_; // value -> line end, new
    std::deque<std::string> made_;
};

ProfileSection::ProfileSection(std::string_view section, const std::string& path) {
    exists_ = readSection(path, section, body_);
}

bool ProfileSection::has(std::string_view key) const {
    EntrySpan entry;
    return exists_ && findEntry(body_, 0, body_.size(), key, entry);
}

std::string ProfileSection::get(std::string_view key, std::string_view defaultValue) const {
    std::string_view value = defaultValue;
    EntrySpan entry;
    if (exists_ && findEntry(body_, 0, body_.size(), key, entry))
        value = std::string_view(body_).substr(entry.valueStart, entry.lineEnd - entry.valueStart);
    return std::string(beforeZero(value).substr(0, kProfileBufferSize - 1));
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path) {
    return ProfileSection(section, path).get(key, defaultValue);
}

bool ProfileHasSection(std::string_view section, const std::string& path) {
    std::string body;
    return readSection(path, section, body);
}

std::string WritePrivateProfileKeys(std::string_view section,
                                    const std::vector<std::pair<std::string, std::string>>& entries,
                                    const std::string& path, const FileLock* held) {
    std::vector<std::string_view> values;
    for (const auto& [key, value] : entries) {
        std::string_view v = value;
        checkWritable(section, key, v, path);
        values.push_back(v);
    }
    std::optional<FileLock> own;
    lockUnlessHeld(own, held, path);
    std::string text = readForUpdate(path);
    ProfileEdit edit(text);
    for (std::size_t i = 0; i < entries.size(); ++i)
        edit.write(section, entries[i].first, values[i]);
    if (writeReplacing(path, edit.pieces()) != 0)
        throwUnableToWrite(path);
    return text;
}

void WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
    WritePrivateProfileKeys(section, {{std::string(key), std::string(value)}}, path);
}

void EraseProfileSection(std::string_view section, const std::string& path, const FileLock* held) {
    if (section.find('\0') != npos)
        throwUnableToWrite(path);
    std::optional<FileLock> own;
    lockUnlessHeld(own, held, path);
    const std::string text = readForUpdate(path);
    SectionSpan span;
    if (text.empty() && !folderExists(path))
        throwUnableToWrite(path);
    if (!findSection(text, section, span))
        return;
    const std::string_view all = text;
    if (writeReplacing(path, {all.substr(0, span.header), all.substr(span.end)}) != 0)
        throwUnableToWrite(path);
}

ProfileSnapshot::ProfileSnapshot(const std::string& path) {
    std::error_code ec;
    exists_ = std::filesystem::exists(resolveCase(fsPath(path)), ec);
    std::string text;
    try {
        text = readFile(path, FileErrors::RunTime);
    } catch (const RtlError&) {
    }
    std::map<std::string, std::string>* current = nullptr;
    forEachLine(text, 0, text.size(), [&](std::string_view content, std::size_t, std::size_t) {
        const Line line = classify(content);
        if (line.kind == LineKind::Header) {
            // Only the first section of a name is ever read.
            const auto inserted =
                values_.emplace(folded(line.name), std::map<std::string, std::string>{});
            current = inserted.second ? &inserted.first->second : nullptr;
        } else if (current && line.kind == LineKind::Entry) {
            current->emplace(
                folded(line.name),
                std::string(
                    beforeZero(content.substr(line.valueStart)).substr(0, kProfileBufferSize - 1)));
        }
        return false;
    });
}

bool ProfileSnapshot::has(std::string_view section, std::string_view key) const {
    const auto s = values_.find(folded(section));
    return s != values_.end() && s->second.count(folded(key)) > 0;
}

std::string ProfileSnapshot::get(std::string_view section, std::string_view key) const {
    const auto s = values_.find(folded(section));
    if (s == values_.end())
        return {};
    const auto k = s->second.find(folded(key));
    return k == s->second.end() ? std::string() : k->second;
}

namespace {

// Whether a name equals one already folded, letter case ignored.
bool matchesFolded(std::string_view name, const std::string& foldedName,
                   const std::array<unsigned char, 256>& fold) {
    if (name.size() != foldedName.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (fold[static_cast<unsigned char>(name[i])] != static_cast<unsigned char>(foldedName[i]))
            return false;
    }
    return true;
}

// A hash of a name with its letters folded, eight bytes to a step.
std::uint64_t foldedHash(std::string_view name, const std::array<unsigned char, 256>& fold) {
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = name.size() * kMix;
    for (std::size_t i = 0; i < name.size(); i += 8) {
        std::uint64_t word = 0;
        const std::size_t n = std::min<std::size_t>(8, name.size() - i);
        for (std::size_t j = 0; j < n; ++j)
            word |= std::uint64_t{fold[static_cast<unsigned char>(name[i + j])]} << (8 * j);
        h = (h ^ word) * kMix;
        h ^= h >> 32;
    }
    return h * kMix;
}

} // namespace

ProfileScan::ProfileScan(std::string_view text, const std::vector<std::string_view>& keys,
                         const Visitor& visit) {
    const auto& fold = codec::foldTable();
    // The wanted keys by their last letters, folded: a line's key is held
    // only against those that end as it does.
    std::vector<std::string> foldedKeys;
    for (const auto key : keys)
        foldedKeys.push_back(folded(key));
    std::vector<std::size_t> byLast(keys.size());
    std::array<std::size_t, 257> firstOf{};
    const auto lastLetter = [&](std::string_view key) {
        return key.empty() ? 0u : fold[static_cast<unsigned char>(key.back())];
    };
    for (const auto key : keys)
        ++firstOf[lastLetter(key) + 1u];
    for (std::size_t b = 1; b < firstOf.size(); ++b)
        firstOf[b] += firstOf[b - 1];
    std::array<std::size_t, 256> filled{};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const unsigned b = lastLetter(keys[k]);
        byLast[firstOf[b] + filled[b]++] = k;
    }
    // Room for a section per 128 bytes before the table grows.
    std::size_t slots = 1024;
    while (slots < text.size() / 64)
        slots *= 2;
    slots_.assign(slots, 0);
    shift_ = 64;
    for (; slots > 1; slots /= 2)
        --shift_;

    Values values(keys.size());
    SectionSpan span;
    std::size_t pos = 0;
    while (nextHeader(text, pos, nullptr, span)) {
        pos = span.body;
        // The name's slot is fetched while the section's lines are read.
        const std::uint64_t hash = foldedHash(span.name, fold) & ~0xFFFFFFFFull;
#if defined(__GNUC__)
        __builtin_prefetch(&slots_[static_cast<std::size_t>(hash >> shift_)]);
#endif
        std::fill(values.begin(), values.end(), std::nullopt);
        std::size_t missing = keys.size();
        while (missing > 0 && pos < text.size()) {
            const std::size_t start = pos;
            Line line;
            const std::size_t end = readLine(text, start, line);
            // A header is left where it is, for the next section.
            if (line.kind == LineKind::Header)
                break;
            pos = nextLineAt(text, end);
            if (line.kind != LineKind::Entry)
                continue;
            const unsigned last = fold[static_cast<unsigned char>(line.name.back())];
            for (std::size_t i = firstOf[last]; i < firstOf[last + 1]; ++i) {
                const std::size_t k = byLast[i];
                if (values[k] || !matchesFolded(line.name, foldedKeys[k], fold))
                    continue;
                const std::size_t value = start + line.valueStart;
                const std::size_t zero = findShort(text, value, end, '\0');
                values[k] = text.substr(value, std::min(zero - value, kProfileBufferSize - 1));
                --missing;
            }
        }
        // Only the first section of a name is read.
        if (insert(span.name, hash))
            visit(names_.size() - 1, span.name, values);
    }
}

std::size_t ProfileScan::find(std::string_view name) const {
    const std::uint64_t h = foldedHash(name, codec::foldTable()) & ~0xFFFFFFFFull;
    for (std::size_t slot = static_cast<std::size_t>(h >> shift_);;
         slot = (slot + 1) & (slots_.size() - 1)) {
        const std::uint64_t held = slots_[slot];
        if (held == 0)
            return npos;
        const std::size_t index = static_cast<std::size_t>(held & 0xFFFFFFFFu) - 1;
        if ((held & ~0xFFFFFFFFull) == h && codec::equalsIgnoreCase(names_[index], name))
            return index;
    }
}

// Adds a section's name unless one of that name is known.
bool ProfileScan::insert(std::string_view name, std::uint64_t h) {
    std::size_t slot = static_cast<std::size_t>(h >> shift_);
    for (;; slot = (slot + 1) & (slots_.size() - 1)) {
        const std::uint64_t held = slots_[slot];
        if (held == 0)
            break;
        const std::size_t index = static_cast<std::size_t>(held & 0xFFFFFFFFu) - 1;
        if ((held & ~0xFFFFFFFFull) == h && codec::equalsIgnoreCase(names_[index], name))
            return false;
    }
    names_.push_back(name);
    slots_[slot] = h | names_.size();
    // Kept at most half full; the slots move by their hashes' high bits.
    if (2 * names_.size() > slots_.size()) {
        std::vector<std::uint64_t> old(2 * slots_.size(), 0);
        old.swap(slots_);
        --shift_;
        for (const std::uint64_t held : old) {
            if (held == 0)
                continue;
            std::size_t to = static_cast<std::size_t>(held >> shift_);
            while (slots_[to] != 0)
                to = (to + 1) & (slots_.size() - 1);
            slots_[to] = held;
        }
    }
    return true;
}

ProfileBatch::ProfileBatch(std::string path) : path_(std::move(path)), lock_(path_) {
    if (lock_.error())
        throwUnableToWrite(path_);
    text_ = readForUpdate(path_);
    edit_ = std::make_unique<ProfileEdit>(text_);
}

bool ProfileBatch::hasSection(std::string_view section) const {
    SectionSpan span;
    return section.find('\0') == npos && findSection(text_, section, span);
}

std::optional<std::string> ProfileBatch::get(std::string_view section, std::string_view key) const {
    SectionSpan span;
    EntrySpan entry;
    if (section.find('\0') != npos || !findSection(text_, section, span) ||
        !findEntry(text_, span.body, span.end, key, entry))
        return std::nullopt;
    const std::string_view value =
        std::string_view(text_).substr(entry.valueStart, entry.lineEnd - entry.valueStart);
    return std::string(beforeZero(value).substr(0, kProfileBufferSize - 1));
}

ProfileBatch::~ProfileBatch() = default;

void ProfileBatch::write(std::string_view section, std::string_view key, std::string_view value) {
    checkWritable(section, key, value, path_);
    edit_->write(section, key, value);
}

void ProfileBatch::save() {
    if (writeReplacing(path_, edit_->pieces()) != 0)
        throwUnableToWrite(path_);
}

} // namespace platform
