// The introspection walk over finished pages.
#include "morla_layout/introspect.hpp"

#include <cmath>
#include <limits>

#include "morla_library/layout/frame_item.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"

namespace morla_layout::introspect {

namespace lib = morla_library;
using lib::introspection::tag::Tag;
using lib::layout::Point;
using lib::layout::frame::Frame;
using lib::layout::frame::Transform;

namespace {

struct Entry {
    bool start = true;
    IntrospectedElem elem;  // start entries
    Location location;      // end entries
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
    std::vector<std::vector<Entry>> saved;
    std::vector<Entry> current;
    std::unordered_set<morla_utils::Hash128, CheapHash> seen;
    std::unordered_map<morla_utils::Hash128, std::vector<std::vector<Entry>>, CheapHash> insertions;
    PageIntrospection out;

    void discover(const Frame& frame, const Transform& ts, std::uint64_t page) {
        for (const auto& e : frame.entries()) {
            if (const auto* g = e.item.get_if<lib::layout::frame::GroupItem>()) {
                Transform moved = ts;
                const Point at = apply(ts, e.pos);
                moved.tx = at.x;
                moved.ty = at.y;
                const Transform child = compose(moved, g->transform);
                if (!g->parent) {
                    discover(g->frame, child, page);
                } else {
                    saved.push_back(std::move(current));
                    current.clear();
                    discover(g->frame, child, page);
                    if (saved.empty()) morla_utils::panic("insertion to have been started");
                    std::vector<Entry> filled = std::move(current);
                    current = std::move(saved.back());
                    saved.pop_back();
                    insertions[g->parent->location.hash()].push_back(std::move(filled));
                }
            } else if (const auto* l = e.item.get_if<lib::layout::frame::LinkItem>()) {
                if (const Location* loc = l->dest.location()) out.link_targets.insert(loc->hash());
            } else if (const auto* t = e.item.get_if<Tag>()) {
                if (!t->introspect) continue;
                if (t->kind == Tag::Kind::Start) {
                    const Location loc = t->elem && t->elem->location() ? *t->elem->location() : t->location;
                    if (!seen.insert(loc.hash()).second) continue;
                    Entry entry;
                    entry.elem.content = t->elem ? *t->elem : Content::empty();
                    entry.elem.position = PagedPosition{page, apply(ts, e.pos)};
                    entry.location = loc;
                    current.push_back(std::move(entry));
                } else {
                    out.keys[t->key].push_back(t->location);
                    Entry entry;
                    entry.start = false;
                    entry.elem.content = Content::empty();
                    entry.location = t->location;
                    current.push_back(std::move(entry));
                }
            }
        }
    }

    void add(Entry& entry) {
        if (entry.start) {
            const Location loc = entry.location;
            const std::size_t idx = out.elements.size();
            out.locations[loc.hash()] = {idx, idx + 1};
            if (auto label = entry.elem.content.label()) out.labels[label->raw()].push_back(idx);
            out.elements.push_back(std::move(entry.elem));
            auto it = insertions.find(loc.hash());
            if (it != insertions.end()) {
                std::vector<std::vector<Entry>> lists = std::move(it->second);
                insertions.erase(it);
                for (auto& list : lists) {
                    for (Entry& e : list) add(e);
                }
            }
        } else {
            auto it = out.locations.find(entry.location.hash());
            if (it != out.locations.end()) it->second.second = out.elements.size();
        }
    }
};

}  // namespace

PageIntrospection introspect_pages(std::span<const pages::Page> pages) {
    morla_timing::TimingScope timing("introspect pages");
    Builder b;
    b.out.page_numberings.reserve(pages.size());
    b.out.page_supplements.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        b.out.page_numberings.push_back(pages[i].numbering);
        b.out.page_supplements.push_back(pages[i].supplement);
        b.discover(pages[i].frame, Transform::identity(), i + 1);
    }
    b.out.locations.reserve(b.seen.size());
    b.out.elements.reserve(b.seen.size());
    std::vector<Entry> top = std::move(b.current);
    for (Entry& e : top) b.add(e);
    b.out.pages = std::max<std::size_t>(pages.size(), 1);
    return std::move(b.out);
}

SearchResult search_by_location(std::span<const Content> list, std::size_t target, const PageIntrospection& in) {
    auto key = [&](std::size_t i) {
        const auto loc = list[i].location();
        if (!loc) morla_utils::panic("a query match without a location");
        auto it = in.locations.find(loc->hash());
        return it == in.locations.end() ? std::numeric_limits<std::size_t>::max() : it->second.first;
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
