// The introspection walk over finished pages.
#include "morla_layout/introspect.hpp"

#include <cmath>
#include <limits>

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
    // No group has a parent: every entry goes straight to the tables, in
    // the order of the walk, and the tables tell which starts were seen.
    bool direct = false;
    std::vector<std::vector<Entry>> saved;
    std::vector<Entry> current;
    SeenSet seen;
    std::unordered_map<morla_utils::Hash128, std::vector<std::vector<Entry>>, CheapHash> insertions;
    PageIntrospection out;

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
                    const morla_utils::Hash128 h = t->location.hash();
                    if (direct ? out.locations.find(h) != nullptr : !seen.insert(h)) continue;
                    take(Entry{t, PagedPosition{page, apply(ts, e.pos)}});
                } else {
                    out.end_keys.emplace_back(t->key(), t->location);
                    take(Entry{t, {}});
                }
            }
        }
    }

    void take(const Entry& entry) {
        if (direct) {
            add(entry);
        } else {
            current.push_back(entry);
        }
    }

    void add(const Entry& entry) {
        if (entry.tag->kind() == Tag::Kind::Start) {
            const Location loc = entry.tag->location;
            const std::size_t idx = out.elements.size();
            out.locations[loc.hash()] = {idx, idx + 1};
            const MaybeContent& content = entry.tag->elem();
            if (content)
                if (auto label = content->label()) out.labels[label->raw()].push_back(idx);
            out.elements.push_back(IntrospectedElem{content, entry.position});
            auto it = insertions.find(loc.hash());
            if (it != insertions.end()) {
                std::vector<std::vector<Entry>> lists = std::move(it->second);
                insertions.erase(it);
                for (const auto& list : lists) {
                    for (const Entry& e : list) add(e);
                }
            }
        } else {
            if (auto* range = out.locations.find(entry.tag->location.hash()))
                range->second = out.elements.size();
        }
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
    if (b.direct) {
        b.out.locations.reserve(tags.starts);
        b.out.elements.reserve(tags.starts);
    } else {
        b.current.reserve(tags.starts + tags.ends);
        b.seen.reserve(tags.starts);
    }
    b.out.end_keys.reserve(tags.ends);
    b.out.page_numberings.reserve(pages.size());
    b.out.page_supplements.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        b.out.page_numberings.push_back(pages[i].numbering);
        b.out.page_supplements.push_back(pages[i].supplement);
        if (pages[i].frame.holds_tags_or_links()) b.discover(pages[i].frame, Transform::identity(), i + 1);
    }
    if (!b.direct) {
        // The set of locations seen goes before the tables are made.
        const std::size_t seen = b.seen.size();
        b.seen = SeenSet();
        b.out.locations.reserve(seen);
        b.out.elements.reserve(seen);
        const std::vector<Entry> top = std::move(b.current);
        for (const Entry& e : top) b.add(e);
    }
    b.out.pages = std::max<std::size_t>(pages.size(), 1);
    return std::move(b.out);
}

SearchResult search_by_location(std::span<const Content> list, std::size_t target,
                                const PageIntrospection& in) {
    auto key = [&](std::size_t i) {
        const auto loc = list[i].location();
        if (!loc) morla_utils::panic("a query match without a location");
        const auto* range = in.locations.find(loc->hash());
        return range ? range->first : std::numeric_limits<std::size_t>::max();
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
