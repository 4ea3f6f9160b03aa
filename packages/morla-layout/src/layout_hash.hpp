#pragma once
// Memo keys of layout: style chains, locators and regions; the span key
// children are located by.
#include <algorithm>
#include <initializer_list>

#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/layout/regions.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/hash.hpp"

namespace morla_layout {

inline void hash_chain(morla_utils::Hasher& h, const morla_library::foundations::styles::StyleChain& chain) {
    morla_library::foundations::styles::style_chain_hash(h, chain);
}

// The properties of the given elements in a chain, newest first: all that
// reads of those elements' fields can see (a read looks at nothing else).
inline void hash_chain_properties(
    morla_utils::Hasher& h, const morla_library::foundations::styles::StyleChain& chain,
    std::initializer_list<const morla_library::foundations::content::ElementRecord*> elems) {
    std::size_t n = 0;
    for (const auto* link = &chain; link; link = link->parent) {
        for (std::size_t i = link->len; i-- > 0;) {
            const auto& e = link->entries[i];
            if (!e.key_elem || std::find(elems.begin(), elems.end(), e.key_elem) == elems.end()) continue;
            h.write_hash(morla_library::foundations::styles::style_entry_hash(e));
            ++n;
        }
    }
    h.write_usize(n);
}

// A locator by the location it resolves to, so that equal places give
// equal keys whatever links lead there.
inline void hash_locator(morla_utils::Hasher& h,
                         const morla_library::introspection::locator::Locator& locator) {
    using namespace morla_library::introspection::locator;
    const Resolution r = locator_resolve(locator);
    // Whole words keep the hasher on its fast, aligned path for what follows.
    if (const auto* loc = std::get_if<Location>(&r)) {
        h.write_u64(0);
        h.write_hash(loc->hash());
    } else {
        const auto& a = std::get<MeasureAnchor>(r);
        h.write_u64(1);
        h.write_u64(a.span.raw());
        h.write_hash(a.base.hash());
    }
}

// The key of a child's locator: its span.
inline morla_utils::Hash128 span_key(morla_syntax::Span span) {
    return morla_utils::hash128_with([&](morla_utils::Hasher& h) { h.write_u64(span.raw()); });
}

inline void hash_regions(morla_utils::Hasher& h, const morla_library::layout::Regions& r) {
    r.size.hash_into(h);
    r.full.hash_into(h);
    h.write_usize(r.backlog.size());
    for (auto a : r.backlog) a.hash_into(h);
    h.write_bool(r.last.has_value());
    if (r.last) r.last->hash_into(h);
    h.write_bool(r.expand.x);
    h.write_bool(r.expand.y);
}

}  // namespace morla_layout
