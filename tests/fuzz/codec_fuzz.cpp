// The codec both ways: every stored byte decodes and encodes back; a UTF-8
// text is refused or stored so that it decodes to itself; letter case folds
// the same way whatever the order.
#include "fuzzsupport.h"
#include "platform/codec.h"
#include "platform/rtlerror.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace codec = platform::codec;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string shown = codec::decode(platform::StoredView::fromBytes(bytes));
    FUZZ_CHECK(!codec::firstUnencodable(shown));
    FUZZ_CHECK(codec::encode(shown).bytes() == bytes);

    std::string lower = bytes;
    for (char& c : lower)
        c = static_cast<char>(codec::foldCase(static_cast<unsigned char>(c)));
    FUZZ_CHECK(codec::equalsIgnoreCase(bytes, lower));
    for (const char c : lower)
        FUZZ_CHECK(codec::foldCase(static_cast<unsigned char>(c)) == static_cast<unsigned char>(c));
    if (!bytes.empty())
        FUZZ_CHECK(!codec::equalsIgnoreCase(bytes, bytes.substr(1)));

    try {
        const platform::StoredText stored = codec::encode(bytes);
        FUZZ_CHECK(!codec::firstUnencodable(bytes));
        FUZZ_CHECK(codec::decode(stored) == bytes);
    } catch (const platform::RtlError&) {
        FUZZ_CHECK(codec::firstUnencodable(bytes).has_value());
    }
    return 0;
}
