// The introspector's questions through its tracked handle, each recorded
// with the hash of its answer.
#include "morla_library/introspection/tracked.hpp"

#include <array>
#include <type_traits>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::introspection {

namespace {

using introspector::ContentList;
using introspector::Introspector;
using introspector::PagedPosition;
using location::Location;
using morla_utils::Hasher;
using Sel = foundations::selector::Selector;

// Answers questions about the document's elements, pages and positions by passing them to an
// Introspector through a tracked handle. Each IntrospectorQuestions method names the question and
// a function that hashes its answer, and the handle's call takes both along with the arguments.
// Questions by selector first go through ask_by_selector, which skips the record when nothing is
// recording and otherwise picks a compact form for the selector. The hash functions write whether
// an answer is present before its value, so a missing answer stays distinct from a present one.
// Recent selectors are shared per thread, not between threads.
void hash_location_answer(Hasher& h, const std::optional<Location>& l) {
    h.write_bool(l.has_value());
    if (l) h.write_hash(l->hash());
}

void hash_element_answer(Hasher& h, const std::optional<foundations::content::Content>& c) {
    h.write_bool(c.has_value());
    if (c) foundations::content::content_hash(*c, h);
}

// A shared list hashes through its run, computed once per cached answer.
void hash_list_answer(Hasher& h, const ContentList& l) { h.write_hash(l.hash128()); }

// Used with query_counted_of, which returns the same list as a plain query but is recorded under
// this other digest of it.
void hash_counted_answer(Hasher& h, const ContentList& l) { h.write_hash(l.counted_hash128()); }

// A question of its own (its records never merge with `query`'s), with the
// same answer.
ContentList query_counted_of(const Introspector& i, const Sel& selector) { return i.query(selector); }

// A record of a question by selector keeps its arguments in itself rather
// than in a box of their own (a selector is too large for that): a location
// selector by its location, any other by a copy that the thread's recent
// questions share, since runs of them ask by the same few selectors (a
// counter's, an outline's). Selectors of one hash ask the same question, as
// the records' call hashes have it anyway.
using SharedSel = morla_utils::Arc<Sel>;

SharedSel shared_selector(const Sel& selector) {
    constexpr std::size_t kRecent = 4;
    // Being thread_local, the slots and the cursor need no lock, and each thread fills its own
    // four.
    thread_local std::array<SharedSel, kRecent> recent;
    thread_local std::size_t next = 0;
    const morla_utils::Hash128 hash = selector.hash128();
    // Slots start out null, so the pointer is tested before its hash is read.
    for (const SharedSel& r : recent)
        if (r && r->hash128() == hash) return r;
    SharedSel made = morla_utils::make_arc<Sel>(selector);
    recent[next] = made;
    // Only a miss moves the cursor, so slots are replaced in the order they were filled, not by
    // last use: a fifth distinct selector overwrites slot 0 even if that one was just found.
    // Records that hold the old Arc keep their selector alive.
    next = (next + 1) % kRecent;
    return made;
}

template <auto Q, class... A>
decltype(auto) ask_question(const Introspector& i, const Sel& selector, const A&... rest) {
    // A question is either a member of Introspector or a free function taking it first, such as
    // query_counted_of; the choice is made at compile time.
    if constexpr (std::is_member_function_pointer_v<decltype(Q)>) {
        return (i.*Q)(selector, rest...);
    } else {
        return Q(i, selector, rest...);
    }
}
template <auto Q, class... A>
auto asked_by_shared(const Introspector& i, const SharedSel& selector, A... rest) {
    // The record holds the Arc, and the selector is only dereferenced when the question is put, so
    // asking again from the record needs nothing from the first caller.
    return ask_question<Q>(i, *selector, rest...);
}
template <auto Q, class... A>
auto asked_by_location(const Introspector& i, Location at, A... rest) {
    // Rebuilds the location selector from the bare location, which is all that the record has to
    // carry.
    return ask_question<Q>(i, Sel::location(at), rest...);
}

// Of the selector questions below, only query_count_before has a further argument, so its shared
// selector and location are the pair that must still fit inline.
static_assert(platform_memo::detail::kArgsInline<std::tuple<SharedSel, Location>>,
              "a count before a location is recorded without a box");

template <auto Q, auto H, class... A>
auto ask_by_selector(const engine::TrackedIntrospector& tracked, const Sel& selector, const A&... rest) {
    // Without recording, the caller's selector is used directly: no copy is made, no recent slot
    // is touched and no answer is hashed here.
    if (!tracked.recording()) return ask_question<Q>(tracked.untracked(), selector, rest...);
    // Location selectors are sorted out before shared_selector is reached, so a series of
    // differing locations cannot push the reusable selectors out of the four slots.
    if (const auto* at = selector.get_if<foundations::selector::LocationSelector>())
        return tracked.call<&asked_by_location<Q, A...>, H>(at->location, rest...);
    return tracked.call<&asked_by_shared<Q, A...>, H>(shared_selector(selector), rest...);
}

void hash_str_element_answer(Hasher& h, const diag::StrResult<foundations::content::Content>& r) {
    h.write_bool(r.is_ok());
    if (r.is_ok()) {
        foundations::content::content_hash(r.value(), h);
    } else {
        // The error text is part of the answer, so a failure whose message changes counts as a
        // different answer.
        h.write_str(r.error().view());
    }
}

void hash_count_answer(Hasher& h, const std::size_t& n) { h.write_u64(n); }

void hash_page_answer(Hasher& h, const std::optional<std::uint64_t>& p) {
    h.write_bool(p.has_value());
    // Page 0 writes true and then 0, while no page writes only false, so the two hash apart.
    if (p) h.write_u64(*p);
}

void hash_position_answer(Hasher& h, const std::optional<PagedPosition>& p) {
    h.write_bool(p.has_value());
    if (p) p->hash_into(h);
}

void hash_numbering_answer(Hasher& h, const model::numbering::Numbering* const& n) {
    // The numbering is hashed by its contents and not by its address, so an equal numbering stored
    // elsewhere gives the same answer hash. A null pointer writes only false.
    h.write_bool(n != nullptr);
    if (n) model::numbering::numbering_hash(*n, h);
}

void hash_content_ref_answer(Hasher& h, const foundations::content::Content* const& c) {
    h.write_bool(c != nullptr);
    if (c) foundations::content::content_hash(*c, h);
}

void hash_text_answer(Hasher& h, const std::optional<morla_utils::CompactStr>& s) {
    h.write_bool(s.has_value());
    if (s) h.write_str(s->view());
}

}  // namespace

IntrospectorQuestions::IntrospectorQuestions(const engine::TrackedIntrospector& tracked) : tracked_(tracked) {
    // Checked once here, so the methods can use the handle without testing it again.
    if (!tracked.has_value()) morla_utils::panic("engine without an introspector");
}

ContentList IntrospectorQuestions::query(const Sel& selector) const {
    return ask_by_selector<&Introspector::query, &hash_list_answer>(tracked_, selector);
}
ContentList IntrospectorQuestions::query_counted(const Sel& selector) const {
    return ask_by_selector<&query_counted_of, &hash_counted_answer>(tracked_, selector);
}
std::optional<foundations::content::Content> IntrospectorQuestions::query_first(const Sel& selector) const {
    return ask_by_selector<&Introspector::query_first, &hash_element_answer>(tracked_, selector);
}
diag::StrResult<foundations::content::Content> IntrospectorQuestions::query_unique(
    const Sel& selector) const {
    return ask_by_selector<&Introspector::query_unique, &hash_str_element_answer>(tracked_, selector);
}
diag::StrResult<foundations::content::Content> IntrospectorQuestions::query_label(
    foundations::Label label) const {
    // A label goes into the record as it is, so this and label_count call the handle directly
    // instead of going through ask_by_selector.
    return tracked_.call<&Introspector::query_label, &hash_str_element_answer>(label);
}
ContentList IntrospectorQuestions::all() const {
    return tracked_.call<&Introspector::all, &hash_list_answer>();
}
std::size_t IntrospectorQuestions::query_count_before(const Sel& selector, Location location) const {
    return ask_by_selector<&Introspector::query_count_before, &hash_count_answer>(tracked_, selector, location);
}
std::size_t IntrospectorQuestions::label_count(foundations::Label label) const {
    return tracked_.call<&Introspector::label_count, &hash_count_answer>(label);
}
std::optional<Location> IntrospectorQuestions::locator(morla_utils::Hash128 key, Location base) const {
    return tracked_.call<&Introspector::locator, &hash_location_answer>(key, base);
}
std::size_t IntrospectorQuestions::pages(Location location) const {
    return tracked_.call<&Introspector::pages, &hash_count_answer>(location);
}
std::optional<std::uint64_t> IntrospectorQuestions::page(Location location) const {
    return tracked_.call<&Introspector::page, &hash_page_answer>(location);
}
std::optional<PagedPosition> IntrospectorQuestions::position(Location location) const {
    return tracked_.call<&Introspector::position, &hash_position_answer>(location);
}
const model::numbering::Numbering* IntrospectorQuestions::page_numbering(Location location) const {
    // The pointer is passed on without copying the numbering, and it may be null, which the hash
    // function allows for.
    return tracked_.call<&Introspector::page_numbering, &hash_numbering_answer>(location);
}
const foundations::content::Content* IntrospectorQuestions::page_supplement(Location location) const {
    return tracked_.call<&Introspector::page_supplement, &hash_content_ref_answer>(location);
}
std::optional<morla_utils::CompactStr> IntrospectorQuestions::anchor(Location location) const {
    return tracked_.call<&Introspector::anchor, &hash_text_answer>(location);
}
std::optional<Location> IntrospectorQuestions::document(Location location) const {
    return tracked_.call<&Introspector::document, &hash_location_answer>(location);
}
std::optional<morla_utils::CompactStr> IntrospectorQuestions::document_path(Location location) const {
    return tracked_.call<&Introspector::document_path, &hash_text_answer>(location);
}

}  // namespace morla_library::introspection
