#include "index.hpp"

#include <algorithm>

#include "context.hpp"
#include "morla_library/layout/frame_item.hpp"

namespace morla_pdf {

using namespace morla_library::layout::frame;
using morla_library::introspection::tag::Tag;

DocumentIndex::DocumentIndex(const morla_layout::pages::PagedDocument& doc) : doc_(doc) {
    // An explicit stack: group nesting comes from the document.
    struct Open {
        const Frame* frame;
        std::size_t next;
        Transform transform;
    };
    std::vector<Open> stack;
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
                stack.push_back({&g->frame, 0, transform_pre_concat(at, g->transform())});
            } else if (const auto* t = e.item.get_if<Tag>()) {
                if (t->kind != Tag::Kind::Start) continue;
                const Transform at = pre_translate(top.transform, e.pos.x, e.pos.y);
                insert(t->location, Position{p + 1, {at.tx, at.ty}});
            }
        }
    }
    entries_.shrink_to_fit();
}

std::size_t DocumentIndex::slot_of(const Location& loc) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(loc.hash().lo) & mask;
    while (slots_[i] != kEmpty && entries_[slots_[i]].location != loc) i = (i + 1) & mask;
    return i;
}

void DocumentIndex::insert(const Location& loc, const Position& pos) {
    // At most half the slots are taken, so that probes stay short.
    if (2 * (entries_.size() + 1) > slots_.size()) {
        if (entries_.size() >= 0x7FFFFFFFu) morla_utils::panic("too many located elements");
        slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), kEmpty);
        for (std::size_t k = 0; k < entries_.size(); ++k)
            slots_[slot_of(entries_[k].location)] = static_cast<std::uint32_t>(k);
    }
    const std::size_t i = slot_of(loc);
    // An element met again (split over pages) keeps its first position.
    if (slots_[i] != kEmpty) return;
    slots_[i] = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back({loc, pos});
}

std::optional<Position> DocumentIndex::position(Location loc) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint32_t k = slots_[slot_of(loc)];
    if (k == kEmpty) return std::nullopt;
    return entries_[k].position;
}

}  // namespace morla_pdf
