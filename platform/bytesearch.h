#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// The byte searches under the INI readers: a byte, a line end, a short line's
// "=", a section's header. A large file is passed over many bytes at a step:
// eight at a time in plain words, 16 or 32 at a time with the processor's
// vector instructions. Each search gives the same answer on every path;
// COURSEBOOK_PORTABLE_SEARCH builds only the byte-at-a-time fallback, which
// other processors and compilers run.
#if !defined(COURSEBOOK_PORTABLE_SEARCH) &&                                                        \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define BYTESEARCH_SSE2 1
// Wider steps where the processor has them; not on Windows, whose compilers of
// this kind do not keep 32-byte values aligned on the stack.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define BYTESEARCH_AVX2 1
#endif
#endif
#if defined(_MSC_VER)
#include <intrin.h>
#endif

// The steps run once per line: they are best built into their callers.
#if defined(__GNUC__)
#define BYTESEARCH_HOT [[gnu::always_inline]] inline
#else
#define BYTESEARCH_HOT inline
#endif

namespace platform::bytesearch {

// The instructions the vector steps use. Portable runs on any processor.
enum class SearchPath { Portable, Sse2, Avx2 };

// Whether the path is built in and the processor runs it.
bool searchPathAvailable(SearchPath path);

namespace detail {
inline std::atomic<int> activePath{-1}; // -1 until first asked for
SearchPath firstSearchPath();
} // namespace detail

// The path the searches take: the best available unless another was set.
// Read once per search, not per byte.
inline SearchPath searchPath() {
    const int path = detail::activePath.load(std::memory_order_relaxed);
    return path >= 0 ? static_cast<SearchPath>(path) : detail::firstSearchPath();
}
// Makes the searches take that path from now on; a path that is not
// available is refused (false) and the path stays as it was.
bool setSearchPath(SearchPath path);

// Eight bytes to a step in a plain word, where the compiler and byte order allow.
#if !defined(COURSEBOOK_PORTABLE_SEARCH) && defined(__GNUC__) && defined(__BYTE_ORDER__) &&        \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kWordScan = true;
#else
constexpr bool kWordScan = false;
#endif

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// The first byte c in text[from, to), or to.
inline std::size_t findByte(std::string_view text, std::size_t from, std::size_t to, char c) {
    if (from >= to)
        return to;
    const void* hit = std::memchr(text.data() + from, c, to - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : to;
}

// The high bit of each byte of word that equals c; exact up to the first such
// byte, which is all that is looked at.
constexpr std::uint64_t bytesEqual(std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & (kOnes << 7);
}

// Most names, keys, values and lines are short: their first bytes are looked
// at eight at a time before a search is called. The words may reach past `to`
// (never past the text), so that a short span costs one step. Sets pos to the
// first byte of text[pos, to) that marks() flags, or to `to` when that byte
// lies beyond, and returns true; else moves pos on by 64 bytes or more, at
// most to the end of the last word looked at, and returns false. Words = false
// looks at one byte at a time.
template <bool Words = kWordScan, typename Marks>
BYTESEARCH_HOT bool findNear(std::string_view text, std::size_t& pos, std::size_t to, Marks marks) {
    const std::size_t quick = std::min(to, pos + 64);
    if constexpr (Words) {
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
template <bool Words = kWordScan>
BYTESEARCH_HOT std::size_t findShort(std::string_view text, std::size_t from, std::size_t to,
                                     char c) {
    if (findNear<Words>(text, from, to, [c](std::uint64_t w) { return bytesEqual(w, c); }))
        return std::min(from, to);
    return findByte(text, from, to, c);
}

// The first CR or LF at or after pos, or the end. Searched in steps, so that a
// file with only one kind of line end is not searched to its end per line.
template <bool Words = kWordScan>
BYTESEARCH_HOT std::size_t lineEndAt(std::string_view text, std::size_t pos) {
    if (findNear<Words>(text, pos, text.size(),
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

#if defined(BYTESEARCH_SSE2)
inline unsigned lowestBit(unsigned mask) {
#if defined(_MSC_VER)
    unsigned long index;
    _BitScanForward(&index, mask);
    return static_cast<unsigned>(index);
#else
    return static_cast<unsigned>(__builtin_ctz(mask));
#endif
}
#endif

// A line that ends within one 16-byte step: its length, and where its first
// mark byte is (length when it has none).
struct ShortLine {
    std::size_t length = 0;
    std::size_t mark = 0;
};

constexpr std::size_t kShortLine = 16;

// The line at start when it ends (CR or LF) within the 16 bytes from start,
// and 16 bytes remain in the text; else false. Most lines of a data file are
// short entries: one step finds both their end and their "=". Both vector
// paths take the same 16-byte step.
template <SearchPath P>
BYTESEARCH_HOT bool shortLine(std::string_view text, std::size_t start, char mark,
                              ShortLine& line) {
    if (start + kShortLine > text.size())
        return false;
#if defined(BYTESEARCH_SSE2)
    if constexpr (P != SearchPath::Portable) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + start));
        const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
        if (ends == 0)
            return false;
        const unsigned marks =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(mark))));
        line.length = lowestBit(ends);
        const unsigned before = marks & ((1u << line.length) - 1);
        line.mark = before ? lowestBit(before) : line.length;
        return true;
    }
#endif
    line.mark = kShortLine;
    for (std::size_t i = 0; i < kShortLine; ++i) {
        const char c = text[start + i];
        if (c == '\r' || c == '\n') {
            line.length = i;
            line.mark = std::min(line.mark, i);
            return true;
        }
        if (c == mark && line.mark == kShortLine)
            line.mark = i;
    }
    return false;
}

// The first CR or LF at or after pos, or the end, for lines of any length:
// 16 bytes to a step on the vector paths, as lineEndAt otherwise.
template <SearchPath P>
BYTESEARCH_HOT std::size_t lineEndOf(std::string_view text, std::size_t pos) {
#if defined(BYTESEARCH_SSE2)
    if constexpr (P != SearchPath::Portable) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (; pos + 16 <= text.size(); pos += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + pos));
            const unsigned ends = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
            if (ends != 0)
                return pos + lowestBit(ends);
        }
    }
#endif
    return lineEndAt(text, pos);
}

// Calls f with the short-line step of the path as a compile-time constant
// (std::integral_constant<SearchPath, P>): a loop over lines is built once
// per step and chooses none per line, which would cost a few per cent.
template <typename F> decltype(auto) withLineStep(SearchPath path, F&& f) {
    if (path == SearchPath::Portable)
        return f(std::integral_constant<SearchPath, SearchPath::Portable>{});
    return f(std::integral_constant<SearchPath, SearchPath::Sse2>{});
}

// The places where "[" + name + "]" may start, the name's letters in any case
// that fold gives them: a "[" there and, a name's length after it, the name's
// last letter in any spelling. Many places are tried in one step, so that a
// large file is passed over at about the speed of a copy and only few of its
// headers are read closely. The caller checks each place in full.
class HeaderCandidates {
public:
    // name is not empty.
    HeaderCandidates(std::string_view name, const std::array<unsigned char, 256>& fold,
                     SearchPath path = searchPath());

    // The first place at or after pos that may hold the header, or the end.
    std::size_t next(std::string_view text, std::size_t pos) const;

private:
    std::size_t offset_;
    unsigned char bits_ = 0;
    unsigned char want_ = 0;
    SearchPath path_;
};

} // namespace platform::bytesearch
