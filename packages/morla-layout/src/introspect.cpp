// The introspection walk over finished pages.
#include "morla_layout/introspect.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "morla_library/layout/frame_item.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"

namespace morla_layout::introspect {

namespace lib = morla_library;
using lib::foundations::content::MaybeContent;
using lib::introspection::tag::Tag;
using lib::layout::Point;
using lib::layout::frame::Frame;
using lib::layout::frame::Transform;

namespace {

// A start or end tag met in the walk; the frames outlive the walk.
struct Entry {
    const Tag* tag;
    PagedPosition position;
};

// Locations seen so far: open addressing over uniform hashes.
class SeenSet {
public:
    void reserve(std::size_t n) {
        std::size_t cap = 64;
        while (cap < n * 2) cap *= 2;
        if (cap > slots_.size()) {
            std::vector<morla_utils::Hash128> bigger(cap);
            count_ = 0;
            for (const auto& h : slots_) {
                if (h != morla_utils::Hash128{}) place(bigger, h);
            }
            slots_.swap(bigger);
        }
    }
    bool insert(morla_utils::Hash128 h) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        return place(slots_, h);
    }
    std::size_t size() const noexcept { return count_; }

private:
    bool place(std::vector<morla_utils::Hash128>& slots, morla_utils::Hash128 h) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = CheapHash()(h) & mask;; i = (i + 1) & mask) {
            if (slots[i] == morla_utils::Hash128{}) {
                slots[i] = h;
                ++count_;
                return true;
            }
            if (slots[i] == h) return false;
        }
    }
    void grow() {
        std::vector<morla_utils::Hash128> bigger(std::max<std::size_t>(64, slots_.size() * 2));
        count_ = 0;
        for (const auto& h : slots_) {
            if (h != morla_utils::Hash128{}) place(bigger, h);
        }
        slots_.swap(bigger);
    }
    std::vector<morla_utils::Hash128> slots_;
    std::size_t count_ = 0;
};

double fin(double v) { return std::isfinite(v) ? v : 0.0; }
double num(double v) { return std::isnan(v) ? 0.0 : v; }

Point apply(const Transform& t, Point p) {
    const double x = p.x.to_raw(), y = p.y.to_raw();
    const double px = num(fin(t.sx.get() * x) + fin(t.kx.get() * y) + t.tx.to_raw());
    const double py = num(fin(t.ky.get() * x) + fin(t.sy.get() * y) + t.ty.to_raw());
    return {lib::layout::Abs::raw(px), lib::layout::Abs::raw(py)};
}

// a after g: g applied first.
Transform compose(const Transform& a, const Transform& g) {
    auto r = [](double v) { return lib::layout::Ratio(num(v)); };
    Transform t;
    t.sx = r(num(a.sx.get() * g.sx.get()) + num(a.kx.get() * g.ky.get()));
    t.ky = r(num(a.ky.get() * g.sx.get()) + num(a.sy.get() * g.ky.get()));
    t.kx = r(num(a.sx.get() * g.kx.get()) + num(a.kx.get() * g.sy.get()));
    t.sy = r(num(a.ky.get() * g.kx.get()) + num(a.sy.get() * g.sy.get()));
    const Point tr = apply(a, Point{g.tx, g.ty});
    t.tx = tr.x;
    t.ty = tr.y;
    return t;
}

struct Builder {
    // No group has a parent: every entry goes straight to the lists, in
    // the order of the walk, and the location table tells which starts
    // were seen.
    bool direct = false;
    std::vector<std::vector<Entry>> saved;
    std::vector<Entry> current;
    SeenSet seen;
    std::unordered_map<morla_utils::Hash128, std::vector<std::vector<Entry>>, CheapHash> insertions;
    // End tags whose key waits for its element: the key's slot in
    // `lists.keys` and the tag.
    struct PendingKey {
        std::uint32_t at;
        const Tag* tag;
    };
    std::vector<PendingKey> pending;
    PageIntrospection out;

    static constexpr std::uint32_t kUnresolved = morla_utils::IndexTable::kNone;

    void discover(const Frame& frame, const Transform& ts, std::uint64_t page) {
        for (const auto& e : frame.entries()) {
            if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>()) {
                // A group without tags or links adds nothing, not even to
                // the insertions of its parent.
                if (!g->frame.holds_tags_or_links()) continue;
                Transform moved = ts;
                const Point at = apply(ts, e.pos);
                moved.tx = at.x;
                moved.ty = at.y;
                const Transform child = compose(moved, g->transform());
                if (!g->parent()) {
                    discover(g->frame, child, page);
                } else {
                    saved.push_back(std::move(current));
                    current.clear();
                    discover(g->frame, child, page);
                    if (saved.empty()) morla_utils::panic("insertion to have been started");
                    std::vector<Entry> filled = std::move(current);
                    current = std::move(saved.back());
                    saved.pop_back();
                    insertions[g->parent()->location.hash()].push_back(std::move(filled));
                }
            } else if (const auto* l = e.item.get_if<lib::layout::frame::LinkItem>()) {
                if (const Location* loc = l->dest.location()) out.link_targets.insert(loc->hash());
            } else if (const auto* t = e.item.get_if<Tag>()) {
                if (!t->marks.findable) continue;
                if (t->kind() == Tag::Kind::Start) {
                    const Entry entry{t, PagedPosition{page, apply(ts, e.pos)}};
                    if (direct) {
                        start(entry);
                    } else if (seen.insert(t->location().hash())) {
                        current.push_back(entry);
                    }
                } else if (direct) {
                    end(*t);
                } else {
                    // The keys keep the order of the walk; the elements
                    // are known once the insertions are in place.
                    defer_key(*t);
                    current.push_back(Entry{t, {}});
                }
            }
        }
    }

    // Keeps a start tag whose location was not seen: false for one seen.
    bool start(const Entry& entry) {
        const Tag& tag = *entry.tag;
        const MaybeContent& content = tag.elem();
        const std::size_t index = content ? out.lists.places.size() : out.place_only.size();
        if (index >= PageIntrospection::kPlaceOnly - 1)
            morla_utils::panic("too many located elements for one introspector");
        const std::uint32_t slot = content
                                       ? static_cast<std::uint32_t>(index)
                                       : static_cast<std::uint32_t>(index) | PageIntrospection::kPlaceOnly;
        if (out.locations.insert(tag.location().hash(), slot, out.location_of()) !=
            morla_utils::IndexTable::kNone)
            return false;
        if (content) {
            out.lists.places.push_back(
                lib::introspection::introspector::PagedPlace{*content, entry.position});
            out.lists.locations.push_back(tag.location());
            out.lists.ends.push_back(0);
        } else {
            out.place_only.push_back(tag.location());
        }
        return true;
    }

    // The element of the end tag, if found, has everything kept since its
    // start inside it (the last end tag holds).
    std::uint32_t close(const Tag& tag) {
        const std::uint32_t i = out.find(tag.location());
        if (i == morla_utils::IndexTable::kNone) return i;
        const std::size_t kept = out.lists.places.size();
        out.lists.ends[i] = kept > std::size_t{i} + 1 ? static_cast<std::uint32_t>(kept) : 0;
        return i;
    }

    void end(const Tag& tag) {
        const std::uint32_t i = close(tag);
        if (i != morla_utils::IndexTable::kNone) {
            out.lists.keys.emplace_back(i, tag.key());
        } else if (out.locations.find(tag.location().hash(), out.location_of()) ==
                   morla_utils::IndexTable::kNone) {
            // Its start may come later.
            defer_key(tag);
        }
    }

    void defer_key(const Tag& tag) {
        pending.push_back(PendingKey{static_cast<std::uint32_t>(out.lists.keys.size()), &tag});
        out.lists.keys.emplace_back(kUnresolved, tag.key());
    }

    void add(const Entry& entry) {
        if (entry.tag->kind() != Tag::Kind::Start) {
            close(*entry.tag);
            return;
        }
        if (!start(entry)) return;
        auto it = insertions.find(entry.tag->location().hash());
        if (it != insertions.end()) {
            std::vector<std::vector<Entry>> lists = std::move(it->second);
            insertions.erase(it);
            for (const auto& list : lists) {
                for (const Entry& e : list) add(e);
            }
        }
    }

    // The keys that waited for their elements, those never found left out.
    void resolve_keys() {
        if (pending.empty()) return;
        auto& keys = out.lists.keys;
        for (const PendingKey& p : pending) keys[p.at].first = out.find(p.tag->location());
        pending = std::vector<PendingKey>();
        keys.erase(
            std::remove_if(keys.begin(), keys.end(), [](const auto& k) { return k.first == kUnresolved; }),
            keys.end());
    }
};

// The findable tags of a frame, groups included, so that the walk reserves
// its tables once for what it keeps: subtrees without tags or links are
// skipped as in the walk, and so are the tags it passes over.
struct TagCount {
    std::size_t starts = 0;
    std::size_t ends = 0;
    std::size_t parents = 0;  // groups with a parent that the walk opens
};
void count_tags(const Frame& frame, TagCount& n) {
    if (!frame.holds_tags_or_links()) return;
    for (const auto& e : frame.entries()) {
        if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>()) {
            if (g->parent() && g->frame.holds_tags_or_links()) ++n.parents;
            count_tags(g->frame, n);
        } else if (const auto* t = e.item.get_if<Tag>()) {
            if (!t->marks.findable) continue;
            ++(t->kind() == Tag::Kind::Start ? n.starts : n.ends);
        }
    }
}

}  // namespace

PageIntrospection introspect_pages(std::span<const pages::Page> pages) {
    morla_timing::TimingScope timing("introspect pages");
    Builder b;
    TagCount tags;
    for (const pages::Page& p : pages) count_tags(p.frame, tags);
    b.direct = tags.parents == 0;
    auto reserve = [&b](std::size_t starts) {
        b.out.locations.reserve(starts);
        b.out.lists.places.reserve(starts);
        b.out.lists.locations.reserve(starts);
        b.out.lists.ends.reserve(starts);
    };
    if (b.direct) {
        reserve(tags.starts);
    } else {
        b.current.reserve(tags.starts + tags.ends);
        b.seen.reserve(tags.starts);
    }
    b.out.lists.keys.reserve(tags.ends);
    b.out.page_numberings.reserve(pages.size());
    b.out.page_supplements.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        b.out.page_numberings.push_back(pages[i].numbering);
        b.out.page_supplements.push_back(pages[i].supplement);
        if (pages[i].frame.holds_tags_or_links()) b.discover(pages[i].frame, Transform::identity(), i + 1);
    }
    if (!b.direct) {
        // The set of locations seen goes before the lists are made.
        const std::size_t seen = b.seen.size();
        b.seen = SeenSet();
        reserve(seen);
        const std::vector<Entry> top = std::move(b.current);
        for (const Entry& e : top) b.add(e);
    }
    b.resolve_keys();
    b.out.pages = std::max<std::size_t>(pages.size(), 1);
    return std::move(b.out);
}

SearchResult search_by_location(std::span<const Content> list, std::size_t target,
                                const PageIntrospection& in) {
    auto key = [&](std::size_t i) {
        const auto loc = list[i].location();
        if (!loc) morla_utils::panic("a query match without a location");
        const std::uint32_t at = in.find(*loc);
        return at == morla_utils::IndexTable::kNone ? std::numeric_limits<std::size_t>::max()
                                                    : std::size_t{at};
    };
    if (list.empty()) return {false, 0};
    std::size_t size = list.size(), base = 0;
    while (size > 1) {
        const std::size_t half = size / 2, mid = base + half;
        if (key(mid) <= target) base = mid;
        size -= half;
    }
    const std::size_t k = key(base);
    if (k == target) return {true, base};
    return {false, k < target ? base + 1 : base};
}

}  // namespace morla_layout::introspect
