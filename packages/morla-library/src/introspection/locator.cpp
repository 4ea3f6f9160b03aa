// Resolving locators into locations.
#include "morla_library/introspection/locator.hpp"

#include <algorithm>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/tracked.hpp"

namespace morla_library::introspection::locator {

// The result is worked out once and kept, so siblings under one link share the walk up the chain.
// Resolving an outer locator may call resolve() on the link above it in turn.
const Resolution& LocatorLink::resolve() const {
    once_.call([this] {
        if (const Locator* outer = std::get_if<Locator>(&kind_)) {
            resolved_ = locator_resolve(*outer);
        } else {
            resolved_ = std::get<MeasureAnchor>(kind_);
        }
    });
    return resolved_;
}

// Without an outer link, the local hash is the location itself. A measure anchor anywhere above is
// passed down unchanged, and the local part is dropped. Otherwise the local hash and the outer
// location are hashed together.
Resolution locator_resolve(const Locator& locator) {
    if (!locator.outer()) return Location(locator.local());
    const Resolution& above = locator.outer()->resolve();
    const Location* base = std::get_if<Location>(&above);
    if (!base) return above;
    morla_utils::Hasher h;
    h.write_hash(locator.local());
    h.write_hash(base->hash());
    return Location(h.finish128());
}

// The first few distinct keys sit in an inline array and stay there; later ones go to a hash
// table. The returned reference lasts only until the next call, which may grow the table.
std::uint64_t& SiblingLocator::uses_of(morla_utils::Hash128 key) {
    for (std::size_t i = 0; i < few_len_; ++i)
        if (few_[i].first == key) return few_[i].second;
    if (few_len_ < kInlineKeys) {
        few_[few_len_] = {key, 0};
        return few_[few_len_++].second;
    }
    // Keeps the table at most half full, so probing meets an empty slot and ends. With 16 slots,
    // the ninth key gives 18 > 16 and doubles it to 32. Sizes stay powers of two, as the mask
    // requires.
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> bigger(std::max<std::size_t>(16, slots_.size() * 2));
        const std::size_t mask = bigger.size() - 1;
        for (const Slot& s : slots_) {
            if (s.uses == 0) continue;
            std::size_t i = static_cast<std::size_t>(s.key.lo) & mask;
            while (bigger[i].uses != 0) i = (i + 1) & mask;
            bigger[i] = s;
        }
        slots_.swap(bigger);
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(key.lo) & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        // Zero uses marks a free slot, so the caller must raise the count at once, as next() does;
        // otherwise another key could take the slot.
        if (s.uses == 0) {
            s.key = key;
            ++used_;
            return s.uses;
        }
        if (s.key == key) return s.uses;
    }
}

// The count before this use goes into the hash, so a key's first use hashes 0 and its second 1.
// Locators therefore depend on the order of calls.
Locator SiblingLocator::next(morla_utils::Hash128 key) {
    std::uint64_t& uses = uses_of(key);
    const std::uint64_t count = uses++;
    morla_utils::Hasher h;
    h.write_hash(key);
    h.write_u64(count);
    h.write_hash(local_);
    return Locator(h.finish128(), outer_);
}

Location SiblingLocator::next_location(engine::Engine& engine, morla_utils::Hash128 key,
                                       morla_syntax::Span span) {
    const Resolution resolved = locator_resolve(next(key));
    if (const Location* loc = std::get_if<Location>(&resolved)) return *loc;
    const MeasureAnchor& anchor = std::get<MeasureAnchor>(resolved);
    std::optional<Location> found;
    if (engine.introspector) found = ask(engine.introspector).locator(key, anchor.base);
    // Recorded even when no match was found, so that a match appearing in a later run can be
    // noticed.
    engine::sink_push_introspection(
        engine.sink, morla_utils::make_arc<morla_library::introspection::introspection::MeasureIntrospection>(
                         key, anchor.base, anchor.span, span));
    return found.value_or(anchor.base);
}

Location location_variant(Location location, std::uint64_t n) {
    morla_utils::Hasher h;
    h.write_hash(location.hash());
    h.write_u64(n);
    return Location(h.finish128());
}

}  // namespace morla_library::introspection::locator
