/*
 * Picks which instruction set the byte searches use and runs the vector step of the header search.
 * The first call to searchPath() stores the best available path in detail::activePath, unless
 * setSearchPath() has already stored one, and later setSearchPath() calls replace it. From the
 * name and the fold table, HeaderCandidates works out one byte test for the place a name's length
 * after a "[". next() runs the chosen vector skip first, then a byte loop ending on the same test,
 * so every path stops at the same place.
 */
#include "platform/bytesearch.h"

#if defined(BYTESEARCH_AVX2)
#include <immintrin.h>
#endif

namespace platform::bytesearch {

namespace {

bool processorHasAvx2() {
#if defined(BYTESEARCH_AVX2)
    // The processor is asked once, and the answer is kept in this static for every later call.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

} // namespace

// Portable needs nothing, SSE2 is settled by the build alone, and AVX2 also needs the processor to
// report it.
bool searchPathAvailable(SearchPath path) {
    switch (path) {
    case SearchPath::Portable:
        return true;
    case SearchPath::Sse2:
#if defined(BYTESEARCH_SSE2)
        return true;
#else
        return false;
#endif
    case SearchPath::Avx2:
        return processorHasAvx2();
    }
    // Reached only by a value outside the enum's three members.
    return false;
}

SearchPath detail::firstSearchPath() {
    SearchPath best = SearchPath::Portable;
    // Sse2 is tried before Avx2, so when both are available the wider Avx2 step is the one kept.
    for (const SearchPath path : {SearchPath::Sse2, SearchPath::Avx2}) {
        if (searchPathAvailable(path))
            best = path;
    }
    // The exchange stores best only while activePath still holds -1. The return then reads
    // whatever value ended up stored.
    int unset = -1;
    // A path set meanwhile stays.
    activePath.compare_exchange_strong(unset, static_cast<int>(best), std::memory_order_relaxed);
    return searchPath();
}

bool setSearchPath(SearchPath path) {
    if (!searchPathAvailable(path))
        return false;
    detail::activePath.store(static_cast<int>(path), std::memory_order_relaxed);
    return true;
}

namespace {

// The skips stop at the first place that passes, or where fewer bytes than
// one step are left; the byte loop of next() goes on from there.
#if defined(BYTESEARCH_SSE2)
std::size_t skip(const char* data, std::size_t size, std::size_t pos, std::size_t offset,
                 unsigned char bits, unsigned char want) {
    const __m128i open = _mm_set1_epi8('[');
    const __m128i bitsV = _mm_set1_epi8(static_cast<char>(bits));
    const __m128i wantV = _mm_set1_epi8(static_cast<char>(want));
    // The loop runs only while the second load, offset bytes further on, still ends within size. A
    // lane passes when its byte at pos is "[" and its byte at pos + offset, with bits set, equals
    // want.
    for (; pos + offset + 16 <= size; pos += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + offset));
        const __m128i hit =
            _mm_and_si128(_mm_cmpeq_epi8(a, open), _mm_cmpeq_epi8(_mm_or_si128(b, bitsV), wantV));
        if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)))
            return pos + lowestBit(mask);
    }
    return pos;
}
#endif

#if defined(BYTESEARCH_AVX2)
[[gnu::target("avx2")]] std::size_t skipWide(const char* data, std::size_t size, std::size_t pos,
                                             std::size_t offset, unsigned char bits,
                                             unsigned char want) {
    const __m256i open = _mm256_set1_epi8('[');
    const __m256i bitsV = _mm256_set1_epi8(static_cast<char>(bits));
    const __m256i wantV = _mm256_set1_epi8(static_cast<char>(want));
    // The same test as skip(), 32 lanes at a time. The target attribute lets this one function use
    // AVX2 in a build that otherwise does not, and next() calls it only when path_ is Avx2.
    for (; pos + offset + 32 <= size; pos += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos + offset));
        const __m256i hit = _mm256_and_si256(_mm256_cmpeq_epi8(a, open),
                                             _mm256_cmpeq_epi8(_mm256_or_si256(b, bitsV), wantV));
        if (const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit)))
            return pos + lowestBit(mask);
    }
    return pos;
}
#endif

} // namespace

HeaderCandidates::HeaderCandidates(std::string_view name,
                                   const std::array<unsigned char, 256>& fold, SearchPath path)
    : offset_(name.size()), path_(searchPathAvailable(path) ? path : SearchPath::Portable) {
    const unsigned char last = fold[static_cast<unsigned char>(name.back())];
    unsigned char spellings[2] = {0, 0};
    int count = 0;
    // Counts every byte that folds to the last letter and keeps the first two found.
    for (int b = 0; b < 256; ++b) {
        if (fold[static_cast<unsigned char>(b)] != last)
            continue;
        if (count < 2)
            spellings[count] = static_cast<unsigned char>(b);
        ++count;
    }
    const unsigned diff = spellings[0] ^ spellings[1];
    // diff & (diff - 1) is zero only when diff has one bit. Example: with the ASCII bytes 'S'
    // (0x53) and 's' (0x73), bits_ becomes 0x20 and want_ 0x73. Only those two bytes give 0x73
    // once 0x20 is set. Three or more spellings, or two differing in more bits, go to the "]"
    // test.
    if (count == 1 || (count == 2 && (diff & (diff - 1)) == 0)) {
        // One spelling, or two that differ in one bit, which is set before
        // comparing.
        bits_ = count == 1 ? 0 : static_cast<unsigned char>(diff);
        want_ = static_cast<unsigned char>(spellings[0] | bits_);
    } else {
        // Else the "]" after the name is tried instead.
        ++offset_;
        want_ = ']';
    }
}

std::size_t HeaderCandidates::next(std::string_view text, std::size_t pos) const {
    const std::size_t size = text.size();
    const char* const data = text.data();
    // Without its build flag a case leaves pos as it is, and the byte loop alone does the search.
    switch (path_) {
    case SearchPath::Avx2:
#if defined(BYTESEARCH_AVX2)
        pos = skipWide(data, size, pos, offset_, bits_, want_);
#endif
        break;
    case SearchPath::Sse2:
#if defined(BYTESEARCH_SSE2)
        pos = skip(data, size, pos, offset_, bits_, want_);
#endif
        break;
    case SearchPath::Portable:
        break;
    }
    for (;; ++pos) {
        pos = findByte(text, pos, size, '[');
        // No byte is left where the test would look, so no header can start here or later.
        if (pos + offset_ >= size)
            return size;
        // On a miss, ++pos moves past this "[" so the next findByte looks further on.
        if ((static_cast<unsigned char>(data[pos + offset_]) | bits_) == want_)
            return pos;
    }
}

} // namespace platform::bytesearch
