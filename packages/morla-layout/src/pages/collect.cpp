// The realised children of a document cut into page runs at page breaks.
#include <algorithm>
#include <cstdint>

#include "layout_hash.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/columns.hpp"
#include "morla_utils/index_table.hpp"
#include "pages/pages.hpp"

namespace morla_layout::pages {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using lib::layout::PagebreakElem;

namespace {

// The key of the staged empty page at the end of the document.
constexpr morla_utils::Hash128 kFinalKey{0x7061676573ull, 0x66696e616c2d7275ull};

// The tags of a tag piece (a run's each); empty for other pieces.
std::span<const morla_utils::Arc<Tag>> tags_of(const StyledPiece& p) {
    return lib::introspection::tag::content_tags(*p.content);
}
bool is_tags(const StyledPiece& p) { return lib::introspection::tag::is_tag_content(*p.content); }

bool is_break(const StyledPiece& p) { return p.content->is<PagebreakElem>(); }

}  // namespace

std::size_t migrate_unterminated_tags(std::span<StyledPiece> children, std::size_t mid) {
    std::size_t start = mid;
    while (start > 0 && is_tags(children[start - 1])) --start;
    if (start == mid) return mid;
    std::size_t stop = mid;
    while (stop < children.size() && is_break(children[stop])) ++stop;
    // The locations closed before the breaks, in a flat table: a
    // document's end may hold hundreds of thousands of tags.
    std::vector<morla_utils::Hash128> closes;
    for (std::size_t i = start; i < mid; ++i) {
        for (const auto& t : tags_of(children[i]))
            if (t->kind() == Tag::Kind::End) closes.push_back(t->location().hash());
    }
    const auto close_of = [&](std::uint32_t i) { return closes[i]; };
    morla_utils::IndexTable excluded;
    excluded.reserve(closes.size());
    for (std::size_t i = 0; i < closes.size(); ++i)
        excluded.insert(closes[i], static_cast<std::uint32_t>(i), close_of);
    // First the tags closed before the breaks, then the breaks, then the
    // tags that open after them, each in its order: each key is found once.
    const std::size_t n = stop - start;
    std::vector<std::int8_t> keys(n);
    std::size_t closed = 0;
    const auto is_closed = [&](const morla_utils::Arc<Tag>& t) {
        return excluded.find(t->location().hash(), close_of) != morla_utils::IndexTable::kNone;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const StyledPiece& p = children[start + i];
        // A run holds whole pairs, all closed where it stands.
        const auto tags = tags_of(p);
        keys[i] = !is_tags(p) ? 0 : std::all_of(tags.begin(), tags.end(), is_closed) ? -1 : 1;
        if (keys[i] == -1) ++closed;
    }
    // Already in that order (the tags at a document's end mostly are):
    // nothing moves.
    if (std::is_sorted(keys.begin(), keys.end())) return start + closed;
    std::vector<StyledPiece> order;
    order.reserve(n);
    for (const std::int8_t key : {-1, 0, 1}) {
        for (std::size_t i = 0; i < n; ++i)
            if (keys[i] == key) order.push_back(children[start + i]);
    }
    std::copy(order.begin(), order.end(), children.begin() + static_cast<std::ptrdiff_t>(start));
    return start + closed;
}

std::vector<PageItem> collect_page_items(std::vector<StyledPiece>& all,
                                         lib::introspection::locator::SiblingLocator& locator,
                                         StyleChain initial) {
    std::vector<PageItem> items;
    bool staged = true;
    std::span<StyledPiece> children(all);
    while (!children.empty()) {
        const StyledPiece& first = children.front();
        if (const auto* pb = first.content->to_packed<PagebreakElem>()) {
            const bool weak = el::get_resolved<&PagebreakElem::weak>(*pb, first.chain());
            const auto to = el::get_resolved<&PagebreakElem::to>(*pb, first.chain());
            const bool boundary = lib::layout::pagebreak_is_boundary(*pb);
            const Locator loc = locator.next(span_key(first.content->span()));
            if (!weak && staged) items.push_back({PageItem::Kind::Run, {}, initial, loc, {}});
            if (to)
                items.push_back({PageItem::Kind::Parity,
                                 {},
                                 first.chain(),
                                 locator.next(span_key(first.content->span())),
                                 *to});
            if (!boundary) initial = first.chain();
            if (!weak) staged = true;
            children = children.subspan(1);
            continue;
        }
        std::size_t mid = 0;
        while (mid < children.size() && !is_break(children[mid])) ++mid;
        std::size_t end = migrate_unterminated_tags(children, mid);
        // Tags that no break follows have nowhere to move: they stay, so
        // that every step consumes something.
        if (end == 0 && mid == children.size()) end = mid;
        if (end == 0) continue;
        std::span<StyledPiece> group = children.subspan(0, end);
        std::span<StyledPiece> rest = children.subspan(end);
        const bool all_tags =
            std::all_of(group.begin(), group.end(), [](const StyledPiece& p) { return is_tags(p); });
        bool as_run = !all_tags;
        if (all_tags && staged) {
            as_run = std::all_of(rest.begin(), rest.end(), [](const StyledPiece& p) {
                const auto* pb = p.content->to_packed<PagebreakElem>();
                return pb && lib::layout::pagebreak_is_boundary(*pb);
            });
        }
        if (as_run) {
            items.push_back({PageItem::Kind::Run,
                             group,
                             initial,
                             locator.next(span_key(group.front().content->span())),
                             {}});
            staged = false;
        } else {
            items.push_back({PageItem::Kind::Tags, group, initial, {}, {}});
        }
        children = rest;
    }
    if (staged) items.push_back({PageItem::Kind::Run, {}, initial, locator.next(kFinalKey), {}});
    return items;
}

}  // namespace morla_layout::pages
