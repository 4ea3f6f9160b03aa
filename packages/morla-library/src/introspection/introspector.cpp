// The introspector interface, shared element lists, and the one that knows
// nothing.
#include "morla_library/introspection/introspector.hpp"

#include <algorithm>
#include <atomic>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/introspection/counter.hpp"

namespace morla_library::introspection::introspector {

using morla_utils::CompactStr;
using morla_utils::err;
using morla_utils::Hash128;
using morla_utils::Hasher;

// The first call does the work and later calls return the stored hash, so `items` must not change
// once a run has been hashed: the stored value would no longer fit the elements.
Hash128 ElementRun::hash() const {
    if (std::optional<Hash128> known = hash_.get()) return *known;
    Hasher h;
    h.write_usize(items.size());
    for (const Content& c : items) foundations::content::content_hash(c, h);
    const Hash128 out = h.finish128();
    hash_.set(out);
    return out;
}

namespace {

// What a counter's sequence takes of an element: the update it makes (none,
// or a step where the element does not say), its location (for its page)
// and its span (where a failing update is reported).
void hash_counted(Hasher& h, const Content& c) {
    // Three cases follow: an element without the Count capability counts as a step of 1, one whose
    // capability gives an update has that update hashed, and one whose capability gives none adds
    // only the false flag.
    const auto* count = c.elem().capability_of<counter::Count>();
    const std::optional<counter::CounterUpdate> update =
        count ? count->update(c) : std::optional(counter::CounterUpdate::step(1));
    h.write_bool(update.has_value());
    if (update) update->hash_into(h);
    const std::optional<Location> at = c.location();
    h.write_bool(at.has_value());
    if (at) h.write_hash(at->hash());
    h.write_u64(c.span().raw());
}

}  // namespace

// Narrower than hash(): elements that differ only in content a counter does not look at, with the
// same update, location and span, give the same result. It is stored apart from the full hash,
// under the same rule that `items` stays as it was.
Hash128 ElementRun::counted_hash() const {
    if (std::optional<Hash128> known = counted_.get()) return *known;
    Hasher h;
    h.write_usize(items.size());
    for (const Content& c : items) hash_counted(h, c);
    const Hash128 out = h.finish128();
    counted_.set(out);
    return out;
}

// Reads the size through `run_`, because `run` has already been moved from. A null run gives an
// empty list.
ContentList::ContentList(morla_utils::Arc<ElementRun> run) noexcept : run_(std::move(run)) {
    end_ = run_ ? run_->items.size() : 0;
}

// Needs the run's indices in ascending order, and returns a position within this list, not within
// the run. With indices 2, 5, 9, 12 and a view from 1 to 4, looking for 9 finds run position 2 and
// returns 1. An index above them all gives size().
std::size_t ContentList::lower_bound(std::uint32_t index) const noexcept {
    if (!run_) return 0;
    const auto first = run_->indices.begin() + static_cast<std::ptrdiff_t>(begin_);
    const auto last = run_->indices.begin() + static_cast<std::ptrdiff_t>(end_);
    return static_cast<std::size_t>(std::lower_bound(first, last, index) - first);
}

// The size check must come first: lower_bound returns size() when nothing is large enough, and
// there is no entry there to read.
bool ContentList::contains_index(std::uint32_t index) const noexcept {
    const std::size_t at = lower_bound(index);
    return at < size() && this->index(at) == index;
}

// Feeds the same sequence as ElementRun::hash, the length and then each element, so a slice hashes
// like a whole run with equal elements. Change both together.
void ContentList::hash_into(Hasher& h) const {
    h.write_usize(size());
    for (const Content& c : *this) foundations::content::content_hash(c, h);
}

// Only a view of the whole run can use the run's stored hash. A slice is hashed again on each
// call, so repeated calls on a long slice cost their full length each time.
Hash128 ContentList::hash128() const {
    if (run_ && begin_ == 0 && end_ == run_->items.size()) return run_->hash();
    Hasher h;
    hash_into(h);
    return h.finish128();
}

Hash128 ContentList::counted_hash128() const {
    if (run_ && begin_ == 0 && end_ == run_->items.size()) return run_->counted_hash();
    Hasher h;
    h.write_usize(size());
    for (const Content& c : *this) hash_counted(h, c);
    return h.finish128();
}

CompactStr label_missing_message(Label label) {
    return diag::concat(
        {"label `", foundations::repr::label_repr(label), "` does not exist in the document"});
}

CompactStr label_repeated_message(Label label) {
    return diag::concat(
        {"label `", foundations::repr::label_repr(label), "` occurs multiple times in the document"});
}

namespace {

// Numbers start at 1. Relaxed order suffices, since the atomic addition alone makes each number
// distinct.
std::uint64_t next_serial() noexcept {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

Introspector::Introspector() noexcept : serial_(next_serial()) {}

// Takes a new serial rather than the source's or its own old one, so two introspectors do not
// share a number and the one held before the assignment stops matching.
Introspector& Introspector::operator=(const Introspector&) noexcept {
    serial_ = next_serial();
    return *this;
}

Introspector::~Introspector() = default;

// Default for introspectors that keep no elements to point at; PagedIntrospector overrides it with
// a pointer into its own list.
const Content* Introspector::element_at(Location) const { return nullptr; }

ContentList EmptyIntrospector::query(const foundations::selector::Selector&) const { return {}; }
std::optional<Content> EmptyIntrospector::query_first(const foundations::selector::Selector&) const {
    return std::nullopt;
}
// An error rather than an empty result, with the same message PagedIntrospector gives when a
// general selector matches nothing.
diag::StrResult<Content> EmptyIntrospector::query_unique(const foundations::selector::Selector&) const {
    return err(CompactStr(kNoMatch));
}
diag::StrResult<Content> EmptyIntrospector::query_label(Label label) const {
    return err(label_missing_message(label));
}
ContentList EmptyIntrospector::all() const { return {}; }
std::size_t EmptyIntrospector::query_count_before(const foundations::selector::Selector&, Location) const {
    return 0;
}
std::size_t EmptyIntrospector::label_count(Label) const { return 0; }
std::optional<Location> EmptyIntrospector::locator(Hash128, Location) const { return std::nullopt; }
// Zero, whereas PagedIntrospector reports at least 1, so a caller must not divide by this
// unchecked.
std::size_t EmptyIntrospector::pages(Location) const { return 0; }
std::optional<std::uint64_t> EmptyIntrospector::page(Location) const { return std::nullopt; }
std::optional<PagedPosition> EmptyIntrospector::position(Location) const { return std::nullopt; }
const model::numbering::Numbering* EmptyIntrospector::page_numbering(Location) const { return nullptr; }
const Content* EmptyIntrospector::page_supplement(Location) const { return nullptr; }
std::optional<CompactStr> EmptyIntrospector::anchor(Location) const { return std::nullopt; }
std::optional<Location> EmptyIntrospector::document(Location) const { return std::nullopt; }
std::optional<CompactStr> EmptyIntrospector::document_path(Location) const { return std::nullopt; }

// One shared instance, built on first use, so callers can hold the reference without owning
// anything.
const EmptyIntrospector& empty_introspector() noexcept {
    static const EmptyIntrospector empty;
    return empty;
}

}  // namespace morla_library::introspection::introspector
