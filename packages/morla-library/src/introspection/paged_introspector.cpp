// The introspector of a laid-out paged document: the element list with its
// index maps, the query of every selector kind, and the query cache.
#include "morla_library/introspection/paged_introspector.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

#include "morla_library/foundations/styles/selector.hpp"
#include "morla_utils/index_table.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::introspection::introspector {

using foundations::selector::Selector;
using foundations::selector::SelectorKind;
using morla_utils::Arc;
using morla_utils::CompactStr;
using morla_utils::err;
using morla_utils::Hash128;
namespace sel = foundations::selector;
namespace fnd = foundations;

struct PagedIntrospector::Impl {
    static constexpr std::uint32_t kNone = morla_utils::IndexTable::kNone;

    // An element's index under the locator key it was given: the form the
    // keys are given in, so that the given list becomes this one in place.
    using Keyed = std::pair<std::uint32_t, Hash128>;
    // By key, then document order.
    static bool key_order(const Keyed& a, const Keyed& b) noexcept {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    }

    // The query cache's reader-writer lock. Readers mark themselves in a
    // slot of their own (their own cache line), so that threads looking
    // answers up at once do not fight over one lock word; a writer raises
    // its flag and waits for every slot to empty.
    class ReadMostlyLock {
    public:
        void lock_shared() noexcept {
            std::atomic<std::uint32_t>& n = slots_[slot()].n;
            for (;;) {
                n.fetch_add(1, std::memory_order_seq_cst);
                if (!writing_.load(std::memory_order_seq_cst)) return;
                n.fetch_sub(1, std::memory_order_release);
                while (writing_.load(std::memory_order_acquire)) std::this_thread::yield();
            }
        }
        void unlock_shared() noexcept { slots_[slot()].n.fetch_sub(1, std::memory_order_release); }
        void lock() {
            writer_.lock();
            writing_.store(true, std::memory_order_seq_cst);
            for (Slot& s : slots_) {
                while (s.n.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
            }
        }
        void unlock() noexcept {
            writing_.store(false, std::memory_order_release);
            writer_.unlock();
        }

    private:
        static constexpr std::size_t kSlots = 32;
        struct alignas(64) Slot {
            std::atomic<std::uint32_t> n{0};
        };
        static std::size_t slot() noexcept {
            static std::atomic<std::size_t> next{0};
            thread_local const std::size_t mine = next.fetch_add(1, std::memory_order_relaxed) % kSlots;
            return mine;
        }
        Slot slots_[kSlots];
        alignas(64) std::atomic<bool> writing_{false};
        std::mutex writer_;
    };

    // By element index, in document order: the lists given, kept as they
    // came.
    std::vector<PagedPlace> elements;
    std::vector<Location> element_locations;
    // One past the last element laid out inside each.
    std::vector<std::uint32_t> ends;
    // Each element's record as its place among the distinct ones: a scan by
    // element type reads this list only, not every element's own
    // allocation, and a long table has an entry for every cell.
    std::vector<std::uint16_t> kinds;
    std::vector<const fnd::content::ElementRecord*> kind_records;
    morla_utils::IndexTable locations;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> labels;
    // By key, the elements of each in document order: a long table has a
    // key for every cell, held in fewer bytes sorted than hashed.
    std::vector<Keyed> keyed;
    std::vector<std::optional<model::numbering::Numbering>> page_numberings;
    std::vector<Content> page_supplements;
    std::size_t page_count = 1;
    ContentList labelled;
    mutable ReadMostlyLock cache_lock;
    mutable std::unordered_map<Hash128, ContentList> cache;
    // Held while an answer is computed (recursively: an `or` computes its
    // members' answers).
    mutable std::recursive_mutex compute_lock;

    auto location_of() const {
        return [this](std::uint32_t i) { return element_locations[i].hash(); };
    }
    std::uint32_t find(Location l) const { return locations.find(l.hash(), location_of()); }

    // The element as queries see it: located. One kept without its
    // location (shared with the place it came from) is located for the
    // asker, which is rare next to keeping a located copy of each.
    Content answer(std::uint32_t i) const {
        const Content& c = elements[i].content;
        if (c.location()) return c;
        Content located = c;
        located.set_location(element_locations[i]);
        return located;
    }
    bool matches(const Selector& selector, std::uint32_t i) const {
        const Content& c = elements[i].content;
        return c.location() ? sel::selector_matches(selector, c, nullptr)
                            : sel::selector_matches(selector, answer(i), nullptr);
    }

    ContentList make_list(std::vector<std::uint32_t> indices) const {
        auto run = morla_utils::make_arc<ElementRun>();
        run->items.reserve(indices.size());
        for (std::uint32_t i : indices) run->items.push_back(answer(i));
        run->indices = std::move(indices);
        return ContentList(std::move(run));
    }

    // `use` of the selector's answer: the cached one, read under the lock
    // without copying it, else one computed outside the lock and stored.
    template <class F>
    auto with_answer(const Selector& selector, F&& use) const {
        const Hash128 key = sel::selector_hash128(selector);
        const auto cached = [&]() -> const ContentList* {
            std::shared_lock lock(cache_lock);
            auto it = cache.find(key);
            return it != cache.end() ? &it->second : nullptr;
        };
        {
            std::shared_lock lock(cache_lock);
            auto it = cache.find(key);
            if (it != cache.end()) return use(it->second);
        }
        // One answer at a time: the threads that miss together as a pass
        // starts (every outline entry asks for the same list of all its
        // headings) wait for the first one's answer rather than each
        // making and hashing one of their own. An entry is never erased, so
        // the one found stays where it is.
        const std::lock_guard computing(compute_lock);
        if (const ContentList* found = cached()) return use(*found);
        ContentList out = compute(selector);
        // Hashed before it is shared: every memoised step that reads it
        // records its hash, and two threads would each hash it.
        (void)out.hash128();
        {
            std::unique_lock lock(cache_lock);
            cache.insert_or_assign(key, out);
        }
        return use(out);
    }

    ContentList query(const Selector& selector) const {
        return with_answer(selector, [](const ContentList& l) { return l; });
    }

    ContentList compute(const Selector& selector) const {
        switch (selector.kind()) {
            case SelectorKind::Elem: {
                const auto& e = *selector.get_if<sel::ElemSelector>();
                std::vector<std::uint32_t> hits;
                const auto kind = std::find(kind_records.begin(), kind_records.end(), e.elem);
                if (kind == kind_records.end()) return make_list({});
                const auto want = static_cast<std::uint16_t>(kind - kind_records.begin());
                for (std::size_t i = 0; i < elements.size(); ++i) {
                    if (kinds[i] != want) continue;
                    if (e.has_filters && !matches(selector, static_cast<std::uint32_t>(i))) continue;
                    hits.push_back(static_cast<std::uint32_t>(i));
                }
                return make_list(std::move(hits));
            }
            case SelectorKind::Location: {
                const std::uint32_t s = find(selector.get_if<sel::LocationSelector>()->location);
                if (s == kNone) return make_list({});
                return make_list({s});
            }
            case SelectorKind::Label: {
                auto it = labels.find(selector.get_if<sel::LabelSelector>()->label.raw());
                return make_list(it == labels.end() ? std::vector<std::uint32_t>{} : it->second);
            }
            case SelectorKind::Regex:
            case SelectorKind::Can:
                return make_list({});
            case SelectorKind::Or: {
                std::vector<std::uint32_t> all;
                for (const Selector& s : selector.get_if<sel::OrSelector>()->members) {
                    const ContentList part = query(s);
                    for (std::size_t i = 0; i < part.size(); ++i) all.push_back(part.index(i));
                }
                std::sort(all.begin(), all.end());
                all.erase(std::unique(all.begin(), all.end()), all.end());
                return make_list(std::move(all));
            }
            case SelectorKind::And: {
                const auto& members = selector.get_if<sel::AndSelector>()->members;
                if (members.empty()) return make_list({});
                std::vector<ContentList> parts;
                parts.reserve(members.size());
                for (const Selector& s : members) parts.push_back(query(s));
                std::size_t shortest = 0;
                for (std::size_t i = 1; i < parts.size(); ++i) {
                    if (parts[i].size() < parts[shortest].size()) shortest = i;
                }
                const ContentList& candidates = parts[shortest];
                std::vector<std::uint32_t> kept;
                for (std::size_t c = 0; c < candidates.size(); ++c) {
                    const std::uint32_t idx = candidates.index(c);
                    bool everywhere = true;
                    for (std::size_t i = 0; i < parts.size() && everywhere; ++i) {
                        if (i != shortest && !parts[i].contains_index(idx)) everywhere = false;
                    }
                    if (everywhere) kept.push_back(idx);
                }
                return make_list(std::move(kept));
            }
            case SelectorKind::Before: {
                const auto& b = *selector.get_if<sel::BeforeSelector>();
                const ContentList list = query(b.selector());
                const std::optional<Content> end = query_first(b.end());
                if (!end) return list;
                const std::uint32_t idx = index_of(*end);
                const std::size_t p = list.lower_bound(idx);
                const bool found = p < list.size() && list.index(p) == idx;
                return list.slice(0, found && b.inclusive ? p + 1 : p);
            }
            case SelectorKind::After: {
                const auto& a = *selector.get_if<sel::AfterSelector>();
                const ContentList list = query(a.selector());
                const std::optional<Content> start = query_first(a.start());
                if (!start) return list;
                const std::uint32_t idx = index_of(*start);
                const std::size_t p = list.lower_bound(idx);
                const bool found = p < list.size() && list.index(p) == idx;
                return list.slice(found && !a.inclusive ? p + 1 : p, list.size());
            }
            case SelectorKind::Within: {
                const auto& w = *selector.get_if<sel::WithinSelector>();
                const ContentList inner = query(w.selector());
                const ContentList ancestors = query(w.ancestor());
                std::vector<std::uint32_t> kept;
                for (std::size_t a = 0; a < ancestors.size(); ++a) {
                    const std::uint32_t idx = ancestors.index(a);
                    const std::uint32_t end = ends[idx];
                    std::uint32_t from = idx + 1;
                    // Nested ancestors: what an outer one took is not taken again.
                    if (!kept.empty()) from = std::max(from, kept.back() + 1);
                    for (std::size_t i = inner.lower_bound(from); i < inner.size() && inner.index(i) < end;
                         ++i)
                        kept.push_back(inner.index(i));
                }
                return make_list(std::move(kept));
            }
        }
        return make_list({});
    }

    // Every result element is one of ours: it carries a known location.
    std::uint32_t index_of(const Content& c) const {
        const std::optional<Location> l = c.location();
        const std::uint32_t s = l ? find(*l) : kNone;
        if (s == kNone) morla_utils::panic("an introspector's answer is not one of its elements");
        return s;
    }

    std::optional<Content> query_first(const Selector& selector) const {
        if (const auto* l = selector.get_if<sel::LocationSelector>()) {
            const std::uint32_t s = find(l->location);
            if (s == kNone) return std::nullopt;
            return answer(s);
        }
        if (const auto* l = selector.get_if<sel::LabelSelector>()) {
            auto it = labels.find(l->label.raw());
            if (it == labels.end() || it->second.empty()) return std::nullopt;
            return answer(it->second.front());
        }
        const ContentList list = query(selector);
        if (list.empty()) return std::nullopt;
        return list[0];
    }

    diag::StrResult<Content> query_label(Label label) const {
        auto it = labels.find(label.raw());
        if (it == labels.end() || it->second.empty()) return err(label_missing_message(label));
        if (it->second.size() > 1) return err(label_repeated_message(label));
        return answer(it->second.front());
    }

    const PagedPlace* entry(Location l) const {
        const std::uint32_t s = find(l);
        return s == kNone ? nullptr : &elements[s];
    }
};

namespace {

using Keyed = PagedIntrospector::Impl::Keyed;

// Sorted by key, then document order, in place. Keys are uniform hashes:
// spread by their top bits into about one bucket an element, each element
// swapped into its bucket, each bucket is sorted on its own (a comparison
// sort of a long table's keys cost more than the rest of making its
// introspector, and a second list of them is the peak of its making).
void sort_by_key(std::vector<Keyed>& keyed) {
    const std::size_t n = keyed.size();
    if (n < 64) {
        std::sort(keyed.begin(), keyed.end(), PagedIntrospector::Impl::key_order);
        return;
    }
    const int bits = std::bit_width(n) - 1;
    const int shift = 64 - bits;
    const std::size_t buckets = std::size_t{1} << bits;
    const auto bucket = [shift](const Keyed& k) { return static_cast<std::size_t>(k.second.hi >> shift); };
    std::vector<std::uint32_t> start(buckets + 1, 0);
    for (const Keyed& k : keyed) ++start[bucket(k) + 1];
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    // Buckets before b are full, so what b's room holds belongs to b or later.
    for (std::size_t b = 0; b < buckets; ++b) {
        while (next[b] < start[b + 1]) {
            Keyed& k = keyed[next[b]];
            const std::size_t to = bucket(k);
            if (to == b) {
                ++next[b];
            } else {
                std::swap(k, keyed[next[to]++]);
            }
        }
    }
    for (std::size_t b = 0; b < buckets; ++b) {
        const auto first = keyed.begin() + start[b], last = keyed.begin() + start[b + 1];
        if (last - first > 1 && !std::is_sorted(first, last, PagedIntrospector::Impl::key_order))
            std::sort(first, last, PagedIntrospector::Impl::key_order);
    }
}

// Whole records given apart, as the introspector keeps them.
PagedElementLists lists_of(std::vector<PagedElement> elements) {
    PagedElementLists lists;
    const std::size_t given = elements.size();
    if (given >= std::numeric_limits<std::uint32_t>::max())
        morla_utils::panic("too many located elements for one introspector");
    lists.places.reserve(given);
    lists.locations.reserve(given);
    lists.ends.reserve(given);
    for (std::size_t i = 0; i < given; ++i) {
        PagedElement& e = elements[i];
        const std::optional<Location> loc = e.location ? e.location : e.content.location();
        if (!loc) morla_utils::panic("an introspector was given an element without a location");
        if (e.key) lists.keys.emplace_back(static_cast<std::uint32_t>(i), *e.key);
        lists.locations.push_back(*loc);
        lists.ends.push_back(static_cast<std::uint32_t>(std::min(e.end, given)));
        lists.places.push_back(PagedPlace{std::move(e.content), e.position});
    }
    return lists;
}

}  // namespace

PagedIntrospector::PagedIntrospector(PagedIntrospectorInput input) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    if (!input.elements.empty() && !input.lists.places.empty())
        morla_utils::panic("an introspector was given its elements in two forms");
    PagedElementLists lists =
        input.elements.empty() ? std::move(input.lists) : lists_of(std::move(input.elements));
    input.elements = std::vector<PagedElement>();
    const std::size_t given = lists.places.size();
    if (given >= std::numeric_limits<std::uint32_t>::max())
        morla_utils::panic("too many located elements for one introspector");
    if (lists.locations.size() != given || (!lists.ends.empty() && lists.ends.size() != given))
        morla_utils::panic("an introspector's element lists differ in length");
    if (lists.ends.empty()) lists.ends.assign(given, 0);
    // The lists become the introspector's own, packed in place where an
    // element is dropped. kept[i]: the index the i-th given element has
    // among those kept (for a dropped one, the index the next kept one
    // gets).
    m.elements = std::move(lists.places);
    m.element_locations = std::move(lists.locations);
    m.ends = std::move(lists.ends);
    std::vector<std::uint32_t> kept(given + 1);
    std::vector<std::uint32_t> labelled;
    m.kinds.reserve(given);
    // The last kind found first: a table's cells come one after another.
    std::uint16_t last_kind = 0;
    const auto kind_of = [&](const fnd::content::ElementRecord* r) -> std::uint16_t {
        if (last_kind < m.kind_records.size() && m.kind_records[last_kind] == r) return last_kind;
        const std::size_t at = static_cast<std::size_t>(
            std::find(m.kind_records.begin(), m.kind_records.end(), r) - m.kind_records.begin());
        if (at == m.kind_records.size()) {
            if (at > std::numeric_limits<std::uint16_t>::max())
                morla_utils::panic("too many kinds of element for one introspector");
            m.kind_records.push_back(r);
        }
        last_kind = static_cast<std::uint16_t>(at);
        return last_kind;
    };
    m.locations.reserve(given);
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < given; ++i) {
        kept[i] = w;
        // The table reads the locations of those kept so far, all below w.
        if (m.locations.insert(m.element_locations[i].hash(), w, m.location_of()) != Impl::kNone) continue;
        if (w != i) {
            m.elements[w] = std::move(m.elements[i]);
            m.element_locations[w] = m.element_locations[i];
        }
        const Content& c = m.elements[w].content;
        if (const auto label = c.label()) {
            m.labels[label->raw()].push_back(w);
            labelled.push_back(w);
        }
        m.kinds.push_back(kind_of(&c.elem()));
        // For now an index of the given list; made one of ours below.
        m.ends[w] =
            static_cast<std::uint32_t>(std::min<std::size_t>(std::max<std::size_t>(m.ends[i], i + 1), given));
        ++w;
    }
    kept[given] = w;
    if (w != given) {
        m.elements.erase(m.elements.begin() + w, m.elements.end());
        m.element_locations.resize(w);
        m.ends.resize(w);
    }
    for (std::uint32_t i = 0; i < w; ++i) m.ends[i] = std::max<std::uint32_t>(kept[m.ends[i]], i + 1);
    // Each kept element's key, the later one holding where an element is
    // given two (they come in any order), written over the given list from
    // its end (a key is read before anything is written where it lies);
    // then the elements by key.
    auto& keys = lists.keys;
    std::vector<bool> keyed_index(w, false);
    std::size_t from = keys.size();
    for (std::size_t k = keys.size(); k-- > 0;) {
        const std::uint32_t given_index = keys[k].first;
        if (given_index >= given || kept[given_index + 1] == kept[given_index]) continue;
        const std::uint32_t index = kept[given_index];
        if (keyed_index[index]) continue;
        keyed_index[index] = true;
        keys[--from] = Impl::Keyed{index, keys[k].second};
    }
    keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(from));
    keyed_index = std::vector<bool>();
    kept = std::vector<std::uint32_t>();
    // Kept to the end of the compile: no more room than a list grown by
    // doubling leaves near its size.
    if (keys.capacity() - keys.size() > keys.size() / 8) keys.shrink_to_fit();
    m.keyed = std::move(keys);
    sort_by_key(m.keyed);
    m.labelled = m.make_list(std::move(labelled));
    m.page_numberings = std::move(input.page_numberings);
    m.page_supplements = std::move(input.page_supplements);
    m.page_count = std::max<std::size_t>(input.page_count, 1);
}

PagedIntrospector::~PagedIntrospector() = default;

ContentList PagedIntrospector::query(const Selector& selector) const { return impl_->query(selector); }

std::optional<Content> PagedIntrospector::query_first(const Selector& selector) const {
    return impl_->query_first(selector);
}

diag::StrResult<Content> PagedIntrospector::query_unique(const Selector& selector) const {
    if (const auto* l = selector.get_if<sel::LocationSelector>()) {
        if (const std::uint32_t s = impl_->find(l->location); s != Impl::kNone) return impl_->answer(s);
        return err(CompactStr(kNoSuchElement));
    }
    if (const auto* l = selector.get_if<sel::LabelSelector>()) return impl_->query_label(l->label);
    const ContentList list = impl_->query(selector);
    if (list.empty()) return err(CompactStr(kNoMatch));
    if (list.size() > 1) return err(CompactStr(kMultipleMatches));
    return list[0];
}

diag::StrResult<Content> PagedIntrospector::query_label(Label label) const {
    return impl_->query_label(label);
}

ContentList PagedIntrospector::all() const { return impl_->labelled; }

std::size_t PagedIntrospector::query_count_before(const Selector& selector, Location location) const {
    const std::uint32_t s = impl_->find(location);
    return impl_->with_answer(selector, [s](const ContentList& list) -> std::size_t {
        if (s == Impl::kNone) return list.size();
        const std::size_t p = list.lower_bound(s);
        return p < list.size() && list.index(p) == s ? p + 1 : p;
    });
}

std::size_t PagedIntrospector::label_count(Label label) const {
    auto it = impl_->labels.find(label.raw());
    return it == impl_->labels.end() ? 0 : it->second.size();
}

std::optional<Location> PagedIntrospector::locator(Hash128 key, Location base) const {
    const Impl& m = *impl_;
    const auto first = std::lower_bound(m.keyed.begin(), m.keyed.end(), Impl::Keyed{0, key}, Impl::key_order);
    if (first == m.keyed.end() || first->second != key) return std::nullopt;
    // In document order: the first at or after the base, else the first of
    // all (that one too for an unknown base).
    auto pick = first;
    if (const std::uint32_t b = m.find(base); b != Impl::kNone) {
        const auto at = std::lower_bound(first, m.keyed.end(), Impl::Keyed{b, key}, Impl::key_order);
        if (at != m.keyed.end() && at->second == key) pick = at;
    }
    return m.element_locations[pick->first];
}

std::size_t PagedIntrospector::pages(Location) const { return impl_->page_count; }

std::optional<std::uint64_t> PagedIntrospector::page(Location location) const {
    if (const PagedPlace* e = impl_->entry(location)) return e->position.page;
    return std::nullopt;
}

std::optional<PagedPosition> PagedIntrospector::position(Location location) const {
    if (const PagedPlace* e = impl_->entry(location)) return e->position;
    return std::nullopt;
}

const model::numbering::Numbering* PagedIntrospector::page_numbering(Location location) const {
    const PagedPlace* e = impl_->entry(location);
    if (!e || e->position.page == 0 || e->position.page > impl_->page_numberings.size()) return nullptr;
    const auto& n = impl_->page_numberings[e->position.page - 1];
    return n ? &*n : nullptr;
}

const Content* PagedIntrospector::page_supplement(Location location) const {
    const PagedPlace* e = impl_->entry(location);
    if (!e || e->position.page == 0 || e->position.page > impl_->page_supplements.size()) return nullptr;
    return &impl_->page_supplements[e->position.page - 1];
}

std::optional<CompactStr> PagedIntrospector::anchor(Location) const { return std::nullopt; }
std::optional<Location> PagedIntrospector::document(Location) const { return std::nullopt; }
std::optional<CompactStr> PagedIntrospector::document_path(Location) const { return std::nullopt; }

const Content* PagedIntrospector::element_at(Location location) const {
    const PagedPlace* e = impl_->entry(location);
    return e ? &e->content : nullptr;
}

std::size_t PagedIntrospector::element_count() const noexcept { return impl_->elements.size(); }

}  // namespace morla_library::introspection::introspector
