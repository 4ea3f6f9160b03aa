// Any bytes read as a GSUB or GPOS table by the decision where runs may be
// cut. Input: a byte (bit 0: GPOS; bits 1-6: how many glyphs to ask
// about), then the table. Checks that every lookup's facts are read
// within the table and that following the lookups' calls ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "inline/word_cache.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace words = morla_layout::inline_layout::words;
    if (size < 1) return 0;
    const bool gpos = (data[0] & 1) != 0;
    const std::size_t n = (data[0] >> 1) & 63;
    std::vector<hb_codepoint_t> glyphs;
    for (std::size_t i = 0; i < n; ++i) glyphs.push_back(static_cast<hb_codepoint_t>(1 + 7 * i));
    const std::span<const std::uint8_t> table(data + 1, size - 1);
    constexpr unsigned kLookups = 48;
    std::vector<words::LookupFacts> facts;
    std::vector<unsigned> all;
    for (unsigned i = 0; i < kLookups; ++i) {
        facts.push_back(words::lookup_facts(table, gpos, i, glyphs));
        all.push_back(i);
    }
    const std::uint64_t seen = words::lookups_see(
        [&](unsigned i) -> const words::LookupFacts& { return facts[i]; }, all, kLookups, 0);
    (void)seen;
    return 0;
}
