// What the engine reads out of a pattern holds for any pattern: folded and
// guarded, it finds the same matches with the same groups as written; every match holds
// one string of each set the pattern needs; a plain-text pattern matches
// where its text stands; a single class matches the characters it says; and
// every match starts where the pattern's first bytes say one may; and every
// match starts where the pattern's filter says one may. The input is a
// pattern, a line break, then the text to search.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "alternations.hpp"
#include "literals.hpp"
#include "match_filter.hpp"
#include "morla_utils/utf8.hpp"
#include "regex.hpp"
#include "starts.hpp"

namespace {

using namespace platform_highlight::detail;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = input.find('\n');
    if (nl == std::string_view::npos || nl > 4096) return 0;
    const std::string pattern(input.substr(0, nl));
    std::string text(input.substr(nl + 1, 512));
    text.resize(morla_utils::utf8::valid_up_to(text));

    const Regex folded(pattern);
    const Regex written(pattern, false);
    const bool compiles = written.get() != nullptr;
    check((folded.get() != nullptr) == compiles);
    if (!compiles) return 0;
    const auto needs = required_literals(pattern);
    const auto plain = plain_text(pattern);
    const auto starts = match_starts(pattern);
    Searcher searcher;
    Region a, b;
    // A single class decides each ASCII character as the engine does, and
    // characters past ASCII where it says it knows.
    if (const auto cls = single_class(pattern)) {
        Region r;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t len = 1;
            (void)morla_utils::utf8::decode(text, at, len);
            const SearchOutcome m = searcher.match_at(written.get(), text, at, r);
            const auto b = static_cast<unsigned char>(text[at]);
            if (m != SearchOutcome::Limit) {
                if (b < 0x80) {
                    check((m == SearchOutcome::Found) == cls->ascii[b]);
                } else if (cls->beyond != CharClass::Beyond::Maybe) {
                    check((m == SearchOutcome::Found) == (cls->beyond == CharClass::Beyond::Always));
                }
                if (m == SearchOutcome::Found) check(r.end(0) == static_cast<int>(at + len));
            }
            at += len;
        }
    }
    // The filter leaves out no place where a match starts, and tells the
    // same of each place from wherever it is asked.
    std::vector<std::uint32_t> may;
    const MatchFilter* filter = written.filter();
    const bool told = filter && filter->starts(text, 0, may);
    auto may_start = [&](std::size_t at) { return std::binary_search(may.begin(), may.end(), at); };
    if (told) {
        Region r;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
            if (searcher.match_at(written.get(), text, at, r) == SearchOutcome::Found) check(may_start(at));
        }
        std::vector<std::uint32_t> later;
        const std::size_t from = text.size() / 2;
        if (filter->starts(text, from, later)) {
            std::vector<std::uint32_t> expected;
            for (std::uint32_t p : may) {
                if (p >= from) expected.push_back(p);
            }
            check(later == expected);
        }
    }
    for (std::size_t at = 0; at <= text.size();) {
        const SearchOutcome x = searcher.search(folded.get(), text, at, a);
        const SearchOutcome y = searcher.search(written.get(), text, at, b);
        if (x == SearchOutcome::Limit || y == SearchOutcome::Limit) break;
        check(x == y);
        if (plain) {
            const std::size_t found = text.find(*plain, at);
            check((found != std::string::npos) == (x == SearchOutcome::Found));
            if (x == SearchOutcome::Found) check(found == static_cast<std::size_t>(a.begin(0)));
        }
        if (x != SearchOutcome::Found) break;
        check(a.groups() == b.groups());
        for (int g = 0; g < a.groups(); ++g) check(a.begin(g) == b.begin(g) && a.end(g) == b.end(g));
        if (told) check(may_start(static_cast<std::size_t>(a.begin(0))));
        if (starts) {
            check(a.begin(0) < a.end(0));
            check(starts->may_start(text, static_cast<std::size_t>(a.begin(0))));
        }
        for (const auto& set : needs) {
            bool has = false;
            for (const std::string& s : set) has = has || text.find(s) != std::string::npos;
            check(has);
        }
        at = static_cast<std::size_t>(a.begin(0)) + 1;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return 0;
}
