#include "index.hpp"

#include <unordered_set>

#include "context.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/pdf/pdf.hpp"

namespace morla_pdf {

using namespace morla_library::layout::frame;
using morla_library::introspection::tag::Tag;

namespace {

// Every item of a page outside the groups that hold no tags and no links,
// the only ones the index asks about. An explicit stack: group nesting
// comes from the document.
template <class Visit>
void for_each_marked_item(const Frame& page, const Visit& visit) {
    std::vector<std::pair<const Frame*, std::size_t>> stack{{&page, 0}};
    while (!stack.empty()) {
        auto& [frame, next] = stack.back();
        if (next >= frame->size_entries()) {
            stack.pop_back();
            continue;
        }
        const FrameEntry& e = frame->entries()[next++];
        if (const auto* g = e.item.get_if<GroupItem>()) {
            if (g->frame.holds_tags_or_links()) stack.push_back({&g->frame, 0});
        } else {
            visit(e.item);
        }
    }
}

// Where the document's links lead: every location a link of a page names.
// A link inside a tile is drawn with the tile, which carries no
// annotations, so it asks for no place.
std::unordered_set<morla_utils::Hash128, Hash128Hasher> link_targets(
    const morla_layout::pages::PagedDocument& doc) {
    std::unordered_set<morla_utils::Hash128, Hash128Hasher> out;
    for (const auto& page : doc.pages) {
        for_each_marked_item(page.frame, [&](const FrameItem& item) {
            if (const auto* l = item.get_if<LinkItem>()) {
                if (const Location* loc = l->dest.location()) out.insert(loc->hash());
            }
        });
    }
    return out;
}

}  // namespace

DocumentIndex::DocumentIndex(const morla_layout::pages::PagedDocument& doc) : doc_(doc) {
    build([](const Tag&) { return true; });
}

DocumentIndex::DocumentIndex(const morla_layout::pages::PagedDocument& doc, std::span<const Location> also)
    : doc_(doc) {
    std::unordered_set<morla_utils::Hash128, Hash128Hasher> wanted = link_targets(doc);
    for (const Location& loc : also) wanted.insert(loc.hash());
    // The queries ask for headings and attached files; a start tag that
    // carries its element tells its kind, one that knows only its place is
    // asked of the introspector as the queries would.
    const auto queried = [](const morla_library::foundations::content::Content& elem) {
        return elem.is<morla_library::model::heading::HeadingElem>() ||
               elem.is<morla_library::pdf::AttachElem>();
    };
    build([&](const Tag& t) {
        if (wanted.count(t.location().hash())) return true;
        if (const auto& elem = t.elem()) return queried(*elem);
        if (!doc.introspector) return false;
        const auto elem = doc.introspector->query_first(
            morla_library::foundations::selector::Selector::location(t.location()));
        return elem && queried(*elem);
    });
}

template <class Keep>
void DocumentIndex::build(const Keep& keep) {
    const morla_layout::pages::PagedDocument& doc = doc_;
    // An explicit stack: group nesting comes from the document.
    struct Open {
        const Frame* frame;
        std::size_t next;
        Transform transform;
    };
    std::vector<Open> stack;
    // The places kept, in order and with the elements met again, are
    // gathered first and placed in the table at its size: grown as it
    // went, each doubling would place every location again, read from all
    // over the list.
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        const auto& page = doc.pages[p];
        stack.push_back({&page.frame, 0, Transform()});
        while (!stack.empty()) {
            Open& top = stack.back();
            if (top.next >= top.frame->size_entries()) {
                stack.pop_back();
                continue;
            }
            const FrameEntry& e = top.frame->entries()[top.next++];
            // Only groups that hold tags and the start tags need a place.
            if (const auto* g = e.item.get_if<GroupItem>()) {
                if (!g->frame.holds_tags_or_links()) continue;
                const Transform at = pre_translate(top.transform, e.pos.x, e.pos.y);
                stack.push_back({&g->frame, 0, pre_concat(at, g->transform())});
            } else if (const auto* t = e.item.get_if<Tag>()) {
                if (t->kind() != Tag::Kind::Start || !keep(*t)) continue;
                const Transform at = pre_translate(top.transform, e.pos.x, e.pos.y);
                if (entries_.size() >= 0x7FFFFFFFu) morla_utils::panic("too many located elements");
                entries_.push_back({t->location(), Position{p + 1, {at.tx, at.ty}}});
            }
        }
    }
    // An element met again (split over pages) keeps its first position.
    table_.reserve(entries_.size());
    std::size_t kept = 0;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (kept != k) entries_[kept] = entries_[k];
        if (table_.insert(entries_[kept].location.hash(), static_cast<std::uint32_t>(kept), location_of()) ==
            morla_utils::IndexTable::kNone)
            ++kept;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
    entries_.shrink_to_fit();
}

std::optional<Position> DocumentIndex::position(Location loc) const {
    const std::uint32_t k = table_.find(loc.hash(), location_of());
    if (k == morla_utils::IndexTable::kNone) return std::nullopt;
    return entries_[k].position;
}

}  // namespace morla_pdf
