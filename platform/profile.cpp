#include "platform/profile.h"

#include "platform/bytesearch.h"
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
#include <unordered_set>

namespace platform {

namespace {

using bytesearch::findShort;
using bytesearch::lineEndAt;
using bytesearch::SearchPath;
using codec::folded;

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t npos = std::string_view::npos;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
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

// The INI grammar, over the byte search of platform/bytesearch.h: readLine()
// is the one way a line is read and classified. Four readers stand on it, one
// per kind of use, each as fast as its use needs:
// - readSection: one section of a file read in pieces, for the reads of a key;
// - ProfileEdit: the places a write changes, for writes that keep every other byte;
// - ProfileSnapshot: every value of a file, for checks of a whole file;
// - ProfileScan: a few keys of every section in one pass, for the register.
enum class LineKind { Header, Entry, Other };

struct Line {
    LineKind kind = LineKind::Other;
    std::string_view content;   // the line without its line end
    std::string_view name;      // the section's name, or the entry's key
    std::size_t valueStart = 0; // entries: where the value starts in content
    std::size_t end(std::size_t start) const { return start + content.size(); }
};

// How every reader and writer sees a line (without its line end). A header:
// optional blanks, "[", the name, the last "]" of the line. Else an entry:
// the key before the first "=", blanks around it ignored, not empty; the value
// is everything after that "=". Anything else is passed over.
BYTESEARCH_HOT void classify(std::string_view text, std::size_t start, Line& out) {
    const std::string_view line = out.content;
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i < line.size() && line[i] == '[') {
        const auto close = line.rfind(']');
        if (close != npos && close > i) {
            out.kind = LineKind::Header;
            out.name = line.substr(i + 1, close - i - 1);
            return;
        }
    }
    // The search may look past the line's end, within the text.
    const std::size_t eq = findShort(text, start + i, start + line.size(), '=') - start;
    if (eq == line.size())
        return;
    std::size_t e = eq;
    while (e > i && isBlank(line[e - 1]))
        --e;
    if (e == i)
        return;
    out.kind = LineKind::Entry;
    out.name = line.substr(i, e - i);
    out.valueStart = eq + 1;
}

// The line that starts at start, found and classified: the one way every
// reader reads a line. A short entry that starts with its key is read from one
// step of the path P that finds the line end and the "=" at once.
template <SearchPath P> BYTESEARCH_HOT Line readLine(std::string_view text, std::size_t start) {
    Line line;
    std::size_t end;
    bytesearch::ShortLine quick;
    if (start + bytesearch::kShortLine <= text.size() && !isBlank(text[start]) &&
        text[start] != '[' && bytesearch::shortLine<P>(text, start, '=', quick)) {
        if (quick.mark < quick.length && quick.mark > 0 && !isBlank(text[start + quick.mark - 1])) {
            line.kind = LineKind::Entry;
            line.content = std::string_view(text.data() + start, quick.length);
            line.name = std::string_view(text.data() + start, quick.mark);
            line.valueStart = quick.mark + 1;
            return line;
        }
        end = start + quick.length;
    } else {
        end = lineEndAt(text, start);
    }
    line.content = std::string_view(text.data() + start, end - start);
    classify(text, start, line);
    return line;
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

// The next header line at or after pos whose name matches (any header when
// name is null). With a name, only its candidates are looked at: a name of
// that length must end at a "]" and match in full.
bool nextHeader(std::string_view text, std::size_t pos, const std::string_view* name,
                SectionSpan& span) {
    const std::size_t length = name ? name->size() : 0;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::optional<bytesearch::HeaderCandidates> candidates;
    if (length)
        candidates.emplace(*name, codec::foldTable());
    for (;;) {
        const std::size_t bracket =
            candidates ? candidates->next(text, pos) : bytesearch::findByte(text, pos, size, '[');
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
        // A header line never takes the short-entry step.
        const Line line = readLine<SearchPath::Portable>(text, start);
        // With a name: its "]" must be the line's last one.
        if (line.kind != LineKind::Header || (name && line.name.size() != length))
            continue;
        span.name = line.name;
        span.header = start;
        span.body = nextLineAt(text, line.end(start));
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

// Calls f(line, start) for each line of text[from, to), until f returns true.
template <typename F>
void forEachLine(std::string_view text, std::size_t from, std::size_t to, F&& f) {
    bytesearch::withLineStep(bytesearch::searchPath(), [&](auto step) {
        for (std::size_t pos = from; pos < to;) {
            const Line line = readLine<decltype(step)::value>(text, pos);
            if (f(line, pos))
                return;
            pos = nextLineAt(text, line.end(pos));
        }
    });
}

bool findEntry(std::string_view text, std::size_t from, std::size_t to, std::string_view key,
               EntrySpan& entry) {
    bool found = false;
    forEachLine(text, from, to, [&](const Line& line, std::size_t start) {
        found = line.kind == LineKind::Entry && codec::equalsIgnoreCase(line.name, key);
        if (found)
            entry = {start + line.valueStart, line.end(start)};
        return found;
    });
    return found;
}

BYTESEARCH_HOT std::string_view beforeZero(std::string_view text) {
    return text.substr(0, findShort(text, 0, text.size(), '\0'));
}

// A stored value as every read gives it: cut at its first zero byte and to
// the longest that the read's buffer holds.
BYTESEARCH_HOT std::string_view asRead(std::string_view value) {
    return beforeZero(value).substr(0, kProfileBufferSize - 1);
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
WholeFile readForUpdate(const std::string& path) {
    try {
        return WholeFile(path);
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

// The end of the last complete line of a text read so far.
std::size_t completeLines(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && !isLineEnd(text[end - 1]))
        --end;
    return end;
}

// Reader for the reads of a key: the lines of the first section of that name
// (its header excluded), read piece by piece: reads only look at one section,
// and a scan of pieces that stay in the processor's cache costs about what a
// plain read of the file does.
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

// Reader for writes: a file's text kept as edits at places of that text,
// which is never split into lines: replaced values, keys added after a
// section's last entry, sections added at the end. Sections are looked up when
// first written.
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
        forEachLine(text_, span.body, span.end, [&](const Line& line, std::size_t start) {
            if (line.kind == LineKind::Entry)
                s.entries.try_emplace(folded(line.name),
                                      EntrySpan{start + line.valueStart, line.end(start)});
            if (!isBlankLine(line.content))
                s.point = nextLineAt(text_, line.end(start));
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
    return std::string(asRead(value));
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const std::string& path) {
    return ProfileSection(section, path).get(key, defaultValue);
}

bool ProfileHasSection(std::string_view section, const std::string& path) {
    std::string body;
    return readSection(path, section, body);
}

WholeFile WritePrivateProfileKeys(std::string_view section,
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
    WholeFile file = readForUpdate(path);
    ProfileEdit edit(file.text());
    for (std::size_t i = 0; i < entries.size(); ++i)
        edit.write(section, entries[i].first, values[i]);
    if (writeReplacing(path, edit.pieces()) != 0)
        throwUnableToWrite(path);
    return file;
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
    const WholeFile file = readForUpdate(path);
    const std::string_view text = file.text();
    SectionSpan span;
    if (text.empty() && !folderExists(path))
        throwUnableToWrite(path);
    if (!findSection(text, section, span))
        return;
    if (writeReplacing(path, {text.substr(0, span.header), text.substr(span.end)}) != 0)
        throwUnableToWrite(path);
}

void EraseProfileSections(const std::function<bool(std::string_view name)>& erase,
                          const std::string& path, const FileLock* held) {
    std::optional<FileLock> own;
    lockUnlessHeld(own, held, path);
    const WholeFile file = readForUpdate(path);
    const std::string_view all = file.text();
    std::vector<std::string_view> pieces;
    std::unordered_set<std::string> seen;
    std::size_t kept = 0; // where the text not yet given to pieces starts
    SectionSpan span;
    for (std::size_t pos = 0; nextHeader(all, pos, nullptr, span);) {
        SectionSpan next;
        span.end = nextHeader(all, span.body, nullptr, next) ? next.header : all.size();
        pos = span.end;
        if (!seen.insert(folded(span.name)).second || !erase(span.name))
            continue;
        pieces.push_back(all.substr(kept, span.header - kept));
        kept = span.end;
    }
    if (pieces.empty())
        return;
    pieces.push_back(all.substr(kept));
    if (writeReplacing(path, pieces) != 0)
        throwUnableToWrite(path);
}

// Reader for checks of a whole file: every value of it, kept by folded names.
ProfileSnapshot::ProfileSnapshot(const std::string& path) {
    std::error_code ec;
    exists_ = std::filesystem::exists(resolveCase(fsPath(path)), ec);
    std::optional<WholeFile> file;
    try {
        file.emplace(path);
    } catch (const RtlError& e) {
        if (exists_)
            readError_ = e.what();
    }
    const std::string_view text = file ? file->text() : std::string_view();
    std::map<std::string, std::string>* current = nullptr;
    forEachLine(text, 0, text.size(), [&](const Line& line, std::size_t) {
        if (line.kind == LineKind::Header) {
            // Only the first section of a name is ever read.
            const auto inserted =
                values_.emplace(folded(line.name), std::map<std::string, std::string>{});
            current = inserted.second ? &inserted.first->second : nullptr;
        } else if (current && line.kind == LineKind::Entry) {
            current->emplace(folded(line.name),
                             std::string(asRead(line.content.substr(line.valueStart))));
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

// Reader for the register: a few keys of every section in one pass over text
// already read, at a few plain reads' cost for 100,000 users.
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
    bytesearch::withLineStep(bytesearch::searchPath(), [&](auto step) {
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
                const Line line = readLine<decltype(step)::value>(text, start);
                const std::size_t end = line.end(start);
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
                    values[k] = asRead(line.content.substr(line.valueStart));
                    --missing;
                }
            }
            // Only the first section of a name is read.
            if (insert(span.name, hash))
                visit(names_.size() - 1, span.name, values);
        }
    });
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

ProfileBatch::ProfileBatch(std::string path, const FileLock* held) : path_(std::move(path)) {
    lockUnlessHeld(lock_, held, path_);
    text_ = readForUpdate(path_);
    edit_ = std::make_unique<ProfileEdit>(text_.text());
}

bool ProfileBatch::hasSection(std::string_view section) const {
    SectionSpan span;
    return section.find('\0') == npos && findSection(text_.text(), section, span);
}

std::optional<std::string> ProfileBatch::get(std::string_view section, std::string_view key) const {
    SectionSpan span;
    EntrySpan entry;
    const std::string_view text = text_.text();
    if (section.find('\0') != npos || !findSection(text, section, span) ||
        !findEntry(text, span.body, span.end, key, entry))
        return std::nullopt;
    return std::string(asRead(text.substr(entry.valueStart, entry.lineEnd - entry.valueStart)));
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
