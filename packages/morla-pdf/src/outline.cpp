// The bookmarks. Headings nest under the nearest earlier taken heading of a
// lower level; the open path is kept on a stack, so that neither planning
// nor converting recurses, however deep the levels go.
#include "document_parts.hpp"
#include "morla_library/model/heading.hpp"
#include "util.hpp"

namespace morla_pdf {

using morla_library::foundations::content::Content;
using morla_library::model::heading::HeadingElem;

namespace {

struct Planned {
    Content heading;
    std::uint64_t level;
    std::size_t depth;
};

bool taken(const HeadingElem& h) {
    if (h.bookmarked && h.bookmarked->is_custom()) return h.bookmarked->get();
    return h.outlined.value_or(true);
}

std::optional<platform_pdf::OutlineEntry> outline_entry(ExportContext& ctx, const Planned& node) {
    const auto loc = node.heading.location();
    if (!loc) morla_utils::panic("an outlined heading has no location");
    const Position pos = ctx.index.position(*loc).value_or(Position{});
    auto dest = xyz_destination_for_position(ctx.page_map, pos);
    if (!dest) return std::nullopt;
    const HeadingElem& h = *node.heading.to_packed<HeadingElem>();
    std::string title(morla_library::foundations::content::content_plain_text(h.body).view());
    if (h.numbers) title = std::string(h.numbers->view()) + " " + title;
    return platform_pdf::OutlineEntry{std::move(title), *dest, static_cast<std::uint32_t>(node.depth)};
}

}  // namespace

std::vector<platform_pdf::OutlineEntry> document_outline(ExportContext& ctx) {
    const morla_library::foundations::styles::StyleChain empty;
    std::vector<Planned> plan;
    // The levels of the last node at each depth of the open path, from the
    // root down.
    std::vector<std::uint64_t> open;
    std::uint64_t skipped = 0;
    for (Content& c : ctx.index.query<HeadingElem>()) {
        const HeadingElem& h = *c.to_packed<HeadingElem>();
        const std::uint64_t level = morla_library::model::heading::heading_effective_level(h, empty);
        bool take = taken(h);
        if (take && ctx.options.page_ranges) {
            const Position pos = ctx.index.position(*c.location()).value_or(Position{});
            const std::uint64_t page = pos.page == 0 ? 1 : pos.page;
            take = std::any_of(ctx.options.page_ranges->begin(), ctx.options.page_ranges->end(),
                               [&](const PageRange& r) { return r.contains(page); });
        }
        if (!take) {
            skipped = skipped == 0 ? level : std::min(skipped, level);
            continue;
        }
        const std::uint64_t bound = skipped == 0 ? level : std::min(level, skipped);
        // The levels on the open path only grow, so the descent from the
        // root stops where popping from the end stops: each heading costs
        // the nodes it closes.
        while (!open.empty() && open.back() >= bound) open.pop_back();
        const std::size_t depth = open.size();
        open.push_back(level);
        plan.push_back(Planned{std::move(c), level, depth});
        skipped = 0;
    }
    std::vector<platform_pdf::OutlineEntry> out;
    out.reserve(plan.size());
    // A heading whose page is not exported is left out with its subtree.
    std::optional<std::size_t> skip_below;
    for (const Planned& node : plan) {
        if (skip_below && node.depth > *skip_below) continue;
        skip_below.reset();
        auto entry = outline_entry(ctx, node);
        if (!entry) {
            skip_below = node.depth;
            continue;
        }
        out.push_back(std::move(*entry));
    }
    return out;
}

}  // namespace morla_pdf
