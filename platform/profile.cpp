#include "platform/profile.h"

#include "platform/codec.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/rtlerror.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace platform {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

std::size_t lineEndAt(std::string_view text, std::size_t pos) {
    while (pos < text.size() && !isLineEnd(text[pos]))
        ++pos;
    return pos;
}

std::size_t nextLineAt(std::string_view text, std::size_t lineEnd) {
    if (lineEnd < text.size() && text[lineEnd] == '\r')
        ++lineEnd;
    if (lineEnd < text.size() && text[lineEnd] == '\n')
        ++lineEnd;
    return lineEnd;
}

// A section header: optional blanks, "[", the name, the last "]" of the line.
bool headerName(std::string_view line, std::string_view& name) {
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size() || line[i] != '[')
        return false;
    const auto close = line.rfind(']');
    if (close == std::string_view::npos || close <= i)
        return false;
    name = line.substr(i + 1, close - i - 1);
    return true;
}

// An entry: the key before the first "=", blanks around it ignored; the
// value is everything after the "=".
bool entryKey(std::string_view line, std::string_view& key, std::size_t& valueStart) {
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    std::size_t b = 0;
    std::size_t e = eq;
    while (b < e && isBlank(line[b]))
        ++b;
    while (e > b && isBlank(line[e - 1]))
        --e;
    if (b == e)
        return false;
    key = line.substr(b, e - b);
    valueStart = eq + 1;
    return true;
}

bool isBlankLine(std::string_view line) {
    for (const char c : line) {
        if (!isBlank(c))
            return false;
    }
    return true;
}

struct SectionSpan {
    std::size_t header = 0; // start of the header line
    std::size_t body = 0;   // start of the line after it
    std::size_t end = 0;    // start of the next header line, or the end
};

// The next header line at or after pos whose name matches (any header when
// name is null). Scans for "[" only, so that large files are searched fast.
bool nextHeader(std::string_view text, std::size_t pos, const std::string_view* name,
                SectionSpan& span) {
    const char* base = text.data();
    while (pos < text.size()) {
        const void* hit = std::memchr(base + pos, '[', text.size() - pos);
        if (!hit)
            return false;
        const auto bracket = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        std::size_t lineStart = bracket;
        while (lineStart > 0 && isBlank(text[lineStart - 1]))
            --lineStart;
        pos = bracket + 1;
        if (lineStart > 0 && !isLineEnd(text[lineStart - 1]))
            continue;
        // A name of that length ends at the line's last "]", so that byte
        // must be one: most headers are passed over without reading them.
        const std::size_t close = bracket + 1 + (name ? name->size() : 0);
        if (name && (close >= text.size() || text[close] != ']'))
            continue;
        const std::size_t end = lineEndAt(text, bracket);
        std::string_view found;
        if (!headerName(text.substr(lineStart, end - lineStart), found))
            continue;
        if (name && !codec::equalsIgnoreCase(found, *name))
            continue;
        span.header = lineStart;
        span.body = nextLineAt(text, end);
        return true;
    }
    return false;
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

bool findEntry(std::string_view text, const SectionSpan& section, std::string_view key,
               EntrySpan& entry) {
    for (std::size_t pos = section.body; pos < section.end;) {
        const std::size_t end = lineEndAt(text, pos);
        std::string_view found;
        std::size_t valueStart = 0;
        if (entryKey(text.substr(pos, end - pos), found, valueStart) &&
            codec::equalsIgnoreCase(found, key)) {
            entry.valueStart = pos + valueStart;
            entry.lineEnd = end;
            return true;
        }
        pos = nextLineAt(text, end);
    }
    return false;
}

// Where a new key goes: after the last non-blank line of the section.
std::size_t insertionPoint(std::string_view text, const SectionSpan& section) {
    std::size_t point = section.body;
    for (std::size_t pos = section.body; pos < section.end;) {
        const std::size_t end = lineEndAt(text, pos);
        const std::size_t next = nextLineAt(text, end);
        if (!isBlankLine(text.substr(pos, end - pos)))
            point = next;
        pos = next;
    }
    return point;
}

bool endsWithLineEnd(std::string_view text) {
    return !text.empty() && isLineEnd(text.back());
}

std::string_view beforeZero(std::string_view text) {
    const auto zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

bool fitsOnOneLine(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

// Names and values as the file can hold them, or a refusal.
void checkWritable(std::string_view& section, std::string_view& key, std::string_view& value,
                   const std::string& path) {
    section = beforeZero(section);
    key = beforeZero(key);
    value = beforeZero(value);
    const bool keyFits = !key.empty() && key.find('=') == std::string_view::npos &&
                         !isBlank(key.front()) && !isBlank(key.back());
    if (!keyFits || !fitsOnOneLine(section) || !fitsOnOneLine(key) || !fitsOnOneLine(value))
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
std::string readForUpdate(const std::string& path, bool& exists) {
    std::error_code ec;
    exists = std::filesystem::exists(resolveCase(fsPath(path)), ec);
    if (!exists)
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

} // namespace

namespace {

std::string readIfPresent(const std::string& path) {
    try {
        return readFile(path, FileErrors::RunTime);
    } catch (const RtlError&) {
        return {};
    }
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
    constexpr std::size_t kChunk = 1 << 16;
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

ProfileSection::ProfileSection(std::string_view section, const std::string& path) {
    exists_ = readSection(path, section, body_);
}

bool ProfileSection::has(std::string_view key) const {
    EntrySpan entry;
    return exists_ && findEntry(body_, {0, 0, body_.size()}, key, entry);
}

std::string ProfileSection::get(std::string_view key, std::string_view defaultValue) const {
    std::string_view value = defaultValue;
    EntrySpan entry;
    if (exists_ && findEntry(body_, {0, 0, body_.size()}, key, entry))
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
    std::vector<std::pair<std::string_view, std::string_view>> checked;
    for (const auto& [key, value] : entries) {
        std::string_view s = section, k = key, v = value;
        checkWritable(s, k, v, path);
        checked.emplace_back(k, v);
    }
    section = beforeZero(section);
    std::optional<FileLock> own;
    lockUnlessHeld(own, held, path);
    bool exists = false;
    std::string text = readForUpdate(path, exists);
    const std::string_view all = text;

    // Keys that stand in the section get their value replaced in place; the
    // others follow its last entry, in the order of the writes. A key written
    // twice keeps its last value.
    std::vector<std::pair<EntrySpan, std::string_view>> replaced;
    std::string added;
    std::vector<std::string_view> addedKeys;
    std::vector<std::size_t> addedValueAt;
    std::vector<std::string> addedValues;
    SectionSpan span;
    const bool hasSection = findSection(all, section, span);
    for (const auto& [key, value] : checked) {
        EntrySpan entry;
        if (hasSection && findEntry(all, span, key, entry)) {
            bool again = false;
            for (auto& r : replaced) {
                if (r.first.valueStart == entry.valueStart) {
                    r.second = value;
                    again = true;
                }
            }
            if (!again)
                replaced.emplace_back(entry, value);
            continue;
        }
        bool again = false;
        for (std::size_t i = 0; i < addedKeys.size(); ++i) {
            if (codec::equalsIgnoreCase(addedKeys[i], key)) {
                addedValues[i] = std::string(value);
                again = true;
            }
        }
        if (!again) {
            addedKeys.push_back(key);
            addedValues.emplace_back(value);
        }
    }
    for (std::size_t i = 0; i < addedKeys.size(); ++i)
        added += entryLine(addedKeys[i], addedValues[i]);

    std::vector<std::string_view> pieces;
    std::string header;
    if (!hasSection) {
        if (!text.empty() && !endsWithLineEnd(all))
            header = kLineEnd;
        header += headerLine(section);
        pieces = {all, header, added};
    } else {
        std::sort(replaced.begin(), replaced.end(), [](const auto& a, const auto& b) {
            return a.first.valueStart < b.first.valueStart;
        });
        const std::size_t point = insertionPoint(all, span);
        if (!added.empty() && point > 0 && !isLineEnd(all[point - 1]))
            header = kLineEnd;
        std::size_t at = 0;
        bool inserted = false;
        for (const auto& [entry, value] : replaced) {
            if (!inserted && point <= entry.valueStart) {
                pieces.insert(pieces.end(), {all.substr(at, point - at), header, added});
                at = point;
                inserted = true;
            }
            pieces.insert(pieces.end(), {all.substr(at, entry.valueStart - at), value});
            at = entry.lineEnd;
        }
        if (!inserted) {
            pieces.insert(pieces.end(), {all.substr(at, point - at), header, added});
            at = point;
        }
        pieces.push_back(all.substr(at));
    }
    if (writeReplacing(path, pieces) != 0)
        throwUnableToWrite(path);
    return text;
}

void WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::string& path) {
    WritePrivateProfileKeys(section, {{std::string(key), std::string(value)}}, path);
}

void EraseProfileSection(std::string_view section, const std::string& path, const FileLock* held) {
    section = beforeZero(section);
    std::optional<FileLock> own;
    lockUnlessHeld(own, held, path);
    bool exists = false;
    const std::string text = readForUpdate(path, exists);
    SectionSpan span;
    if (!exists && !folderExists(path))
        throwUnableToWrite(path);
    if (!exists || !findSection(text, section, span))
        return;
    const std::string_view all = text;
    if (writeReplacing(path, {all.substr(0, span.header), all.substr(span.end)}) != 0)
        throwUnableToWrite(path);
}

ProfileSnapshot::ProfileSnapshot(const std::string& path) {
    std::error_code ec;
    exists_ = std::filesystem::exists(resolveCase(fsPath(path)), ec);
    const std::string text = readIfPresent(path);
    const std::string_view all = text;
    std::map<std::string, std::string>* current = nullptr;
    for (std::size_t pos = 0; pos < all.size();) {
        const std::size_t end = lineEndAt(all, pos);
        const std::string_view line = all.substr(pos, end - pos);
        std::string_view name;
        std::size_t valueStart = 0;
        if (headerName(line, name)) {
            // Only the first section of a name is ever read.
            const auto inserted =
                values_.emplace(folded(name), std::map<std::string, std::string>{});
            current = inserted.second ? &inserted.first->second : nullptr;
        } else if (current && entryKey(line, name, valueStart)) {
            current->emplace(
                folded(name),
                std::string(beforeZero(line.substr(valueStart)).substr(0, kProfileBufferSize - 1)));
        }
        pos = nextLineAt(all, end);
    }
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

ProfileBatch::ProfileBatch(std::string path) : path_(std::move(path)), lock_(path_) {
    if (lock_.error())
        throwUnableToWrite(path_);
    bool exists = false;
    const std::string text = readForUpdate(path_, exists);
    const std::string_view all = text;
    Section* current = nullptr;
    for (std::size_t pos = 0; pos < all.size();) {
        const std::size_t end = lineEndAt(all, pos);
        const std::size_t next = nextLineAt(all, end);
        const std::string_view content = all.substr(pos, end - pos);
        const std::string_view line = all.substr(pos, next - pos);
        std::string_view name;
        if (headerName(content, name)) {
            sections_.push_back(Section{std::string(line), {}, {}, 0});
            sectionIndex_.emplace(folded(name), sections_.size() - 1);
            current = &sections_.back();
        } else if (!current) {
            prefix_.append(line);
        } else {
            current->lines.emplace_back(line);
            std::string_view key;
            std::size_t valueStart = 0;
            if (entryKey(content, key, valueStart))
                current->keyIndex.emplace(folded(key), current->lines.size() - 1);
            if (!isBlankLine(content))
                current->contentEnd = current->lines.size();
        }
        pos = next;
    }
    needsLineEnd_ = !all.empty() && !endsWithLineEnd(all);
}

ProfileBatch::Section* ProfileBatch::findSection(std::string_view name) {
    const auto it = sectionIndex_.find(folded(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const ProfileBatch::Section* ProfileBatch::findSection(std::string_view name) const {
    const auto it = sectionIndex_.find(folded(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

bool ProfileBatch::hasSection(std::string_view section) const {
    return findSection(beforeZero(section)) != nullptr;
}

void ProfileBatch::write(std::string_view section, std::string_view key, std::string_view value) {
    checkWritable(section, key, value, path_);
    // The file's last line gets its line end once something follows it.
    const auto endLastLine = [this] {
        if (!needsLineEnd_)
            return;
        needsLineEnd_ = false;
        if (sections_.empty())
            prefix_.append(kLineEnd);
        else if (sections_.back().lines.empty())
            sections_.back().header.append(kLineEnd);
        else
            sections_.back().lines.back().append(kLineEnd);
    };

    Section* s = findSection(section);
    if (!s) {
        endLastLine();
        sections_.push_back(Section{headerLine(section), {entryLine(key, value)}, {}, 1});
        sections_.back().keyIndex.emplace(folded(key), 0);
        sectionIndex_.emplace(folded(section), sections_.size() - 1);
        return;
    }
    const auto it = s->keyIndex.find(folded(key));
    if (it != s->keyIndex.end()) {
        std::string& line = s->lines[it->second];
        const auto valueStart = line.find('=') + 1;
        auto valueEnd = line.find_first_of("\r\n", valueStart);
        if (valueEnd == std::string::npos)
            valueEnd = line.size();
        line.replace(valueStart, valueEnd - valueStart, value);
        return;
    }
    if (s == &sections_.back() && s->contentEnd == s->lines.size())
        endLastLine();
    // Only blank lines follow contentEnd, so no indexed key moves.
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(s->contentEnd),
                    entryLine(key, value));
    s->keyIndex.emplace(folded(key), s->contentEnd);
    ++s->contentEnd;
}

void ProfileBatch::save() {
    std::vector<std::string_view> pieces;
    pieces.reserve(1 + sections_.size() * 8);
    pieces.push_back(prefix_);
    for (const auto& s : sections_) {
        pieces.push_back(s.header);
        for (const auto& line : s.lines)
            pieces.push_back(line);
    }
    if (writeReplacing(path_, pieces) != 0)
        throwUnableToWrite(path_);
}

} // namespace platform
