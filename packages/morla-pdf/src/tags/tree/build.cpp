// The tagging pass: the introspection tags of every page's frame become
// groups; the current group after every event is recorded for the replay
// during page conversion; improperly nested ends are repaired by splitting
// or moving inline groups, or rejected.
#include <algorithm>

#include "context.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/hide.hpp"
#include "morla_library/layout/place.hpp"
#include "morla_library/layout/repeat.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/quote.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/highlight.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/visualize/image_elem.hpp"
#include "tags/tags.hpp"

namespace morla_pdf::tags {

namespace lib = morla_library;
namespace lf = morla_library::layout::frame;
using lib::diag::Diagnostic;
using lib::diag::SourceResult;
using platform_pdf::TagKind;

namespace {

// Only builds the diagnostic; the caller decides how severe it is. open_heading queues it in the
// tree and lets the pass continue, while the nesting, depth and logical-parent checks return it in
// a list, which ends the pass.
Diagnostic error_at(morla_syntax::Span span, std::string message, std::initializer_list<const char*> hints) {
    Diagnostic d = Diagnostic::error(span, morla_utils::CompactStr(message));
    for (const char* h : hints) lib::diag::diagnostic_push_hint(d, morla_utils::CompactStr(h));
    return d;
}

// Declared ahead because the content and value checks call each other: content is searched through
// its fields, and a field may hold further content or arrays of it.
bool value_contains_context(const lib::foundations::Value& v);

}  // namespace

// Depth-first search that stops at the first context element. open_heading uses the answer to pick
// between its two messages for an empty title.
bool content_contains_context(const Content& c) {
    if (c.is<lib::foundations::content::ContextElem>()) return true;
    for (const auto& f : c.elem().fields) {
        // Fields without a getter cannot be read, and unset fields hold nothing to search. The
        // is_set test comes before the getter so that get runs only on fields that are set, or
        // that have no such test.
        if (!f.get) continue;
        if (f.is_set && !f.is_set(c)) continue;
        auto v = f.get(c);
        if (v && value_contains_context(*v)) return true;
    }
    return false;
}

namespace {

// Only content and arrays are descended into; a value of another kind counts as free of context,
// even if it is a container.
bool value_contains_context(const lib::foundations::Value& v) {
    using lib::foundations::ValueKind;
    if (v.is(ValueKind::Content)) return content_contains_context(v.as_content());
    if (v.is(ValueKind::Array)) {
        for (const auto& item : v.as_array())
            if (value_contains_context(item)) return true;
    }
    return false;
}

// The group recorded by the latest event, which need not be the stack's top: before the first
// element the stack is empty, but the sequence must already hold the root entry.
GroupId current(const TagTree& tree) { return tree.last(); }

// `loc`: the start tag's, which the element need not carry.
GroupId push_group(TagTree& tree, const Content& elem, Location loc, GroupKind kind, bool weak = false) {
    // The parent has to be read before the caller appends to the sequence, since the last entry is
    // what defines the current group.
    const GroupId parent = current(tree);
    const GroupId id = push_group_raw(tree, std::move(kind), elem.span(), parent, weak);
    // The stored position is the index that the caller's next append will fill. With 5 entries
    // recorded, the new group gets position 5 and open_element then writes sequence[5].
    // close_and_move relies on this to find where a group was entered, so nothing may be appended
    // in between.
    tree.stack.push_back(StackEntry{true, loc, id, static_cast<std::uint32_t>(tree.sequence.size())});
    return id;
}

// The first group of a location is the one its logical children join; a
// second one marks the location ambiguous.
GroupId push_located_group(TagTree& tree, const Content& elem, Location loc, GroupKind kind) {
    // Stack handling is the same as for other groups; the extra (hash, id) pair is kept in opening
    // order, and finish_pass depends on that order to tell the first group of a location from
    // later ones.
    const GroupId id = push_group(tree, elem, loc, std::move(kind));
    tree.located.emplace_back(loc.hash(), id);
    return id;
}

// The tag itself is stored in the tree and the group keeps only its index, so the tag has to be
// complete, location included, before it is pushed.
GroupId push_standard(TagTree& tree, const Content& elem, Location loc, platform_pdf::Tag tag) {
    tag.location = elem.span().raw();
    GroupKind k;
    k.kind = Kind::Standard;
    k.index = tree.push_tag(std::move(tag));
    return push_group(tree, elem, loc, std::move(k));
}

platform_pdf::Tag tag_of(TagKind kind) {
    platform_pdf::Tag t;
    t.kind = kind;
    return t;
}

GroupKind kind_of(Kind k, std::uint8_t byte = 0) {
    GroupKind g;
    g.kind = k;
    g.byte = byte;
    return g;
}

GroupKind with_elem(GroupKind k, const Content& elem) {
    k.elem = elem;
    return k;
}

// Zero is a real result (strong) as well as the fallback, so callers must test `found` and not the
// number. The order matters too: open_group keeps the element for values from 2 up, so renumbering
// here requires changing that threshold.
std::uint8_t text_attr_of(const Content& e, bool& found) {
    found = true;
    if (e.is<lib::model::strong::StrongElem>()) return 0;
    if (e.is<lib::model::emph::EmphElem>()) return 1;
    if (e.is<lib::text::SuperElem>()) return 2;
    if (e.is<lib::text::SubElem>()) return 3;
    if (e.is<lib::text::HighlightElem>()) return 4;
    if (e.is<lib::text::deco::UnderlineElem>()) return 5;
    if (e.is<lib::text::deco::OverlineElem>()) return 6;
    if (e.is<lib::text::deco::StrikeElem>()) return 7;
    found = false;
    return 0;
}

// A missing title under PDF/UA-1 is queued as a diagnostic and not returned, so the heading's
// group still opens and its end tag finds a match. Several bad headings can thus be reported in
// one pass.
void open_heading(TagTree& tree, const Content& elem, Location loc) {
    const auto& h = elem.as<lib::model::heading::HeadingElem>();
    const std::uint64_t level =
        lib::model::heading::heading_effective_level(h, lib::foundations::styles::StyleChain());
    platform_pdf::Tag tag = tag_of(TagKind::Hn);
    // The level is clamped before it is narrowed to 16 bits: 0 becomes 1, and 70000 becomes 65535
    // where a bare cast would wrap it to 4464.
    tag.level = static_cast<std::uint16_t>(std::clamp<std::uint64_t>(level, 1, 65535));
    std::string title(lib::foundations::content::content_plain_text(h.body).view());
    if (title.empty() && tree.standards.ua1) {
        if (content_contains_context(h.body))
            tree.diagnostics.push_back(
                error_at(elem.span(), "PDF/UA-1 error: heading title could not be determined",
                         {"this seems to be caused by a context expression within the heading",
                          "consider wrapping the entire heading in a context expression instead"}));
        else
            tree.diagnostics.push_back(error_at(elem.span(), "PDF/UA-1 error: heading title is empty", {}));
    }
    tag.title = std::move(title);
    push_standard(tree, elem, loc, std::move(tag));
}

// Looks at the current group only, not at its ancestors, so a grid cell or raw line counts as
// inside its container only when that container is the innermost open group.
bool current_is(const TagTree& tree, Kind k) { return tree.group(current(tree)).kind.kind == k; }

// Opens the element's group; false when the element opens none.
bool open_group(TagTree& tree, const Content& e, Location loc) {
    using lib::pdf::PdfMarkerKind;
    // On success each branch pushes exactly one stack entry, which open_element then reads from
    // the top. Branches that return false must do so before pushing anything, or the later end tag
    // would find a group that was never recorded in the sequence.
    if (e.is<lib::layout::hide::HideElem>()) {
        push_group(tree, e, loc, kind_of(Kind::Artifact, static_cast<std::uint8_t>(ArtifactType::Other)));
    } else if (const auto* a = e.to_packed<lib::pdf::ArtifactElem>()) {
        const auto kind = static_cast<std::uint8_t>(a->kind.value_or(lib::pdf::ArtifactKind::Other));
        push_group(tree, e, loc,
                   kind_of(Kind::Artifact, static_cast<std::uint8_t>(artifact_type_of_kind(kind))));
    } else if (e.is<lib::layout::repeat::RepeatElem>()) {
        push_group(tree, e, loc, kind_of(Kind::Artifact, static_cast<std::uint8_t>(ArtifactType::Layout)));
    } else if (const auto* m = e.to_packed<lib::pdf::PdfMarkerTag>()) {
        switch (m->kind) {
            case PdfMarkerKind::OutlineBody: {
                // The index is taken before the context is appended, so it names the new slot:
                // with two outlines present, the group gets index 2. Lists, figures, tables and
                // grids are numbered in the same way.
                GroupKind k = kind_of(Kind::Outline);
                k.index = static_cast<std::uint32_t>(tree.outlines.size());
                tree.outlines.emplace_back();
                push_group(tree, e, loc, std::move(k));
                break;
            }
            case PdfMarkerKind::Bibliography: {
                // A set flag gives the bibliography the same numbering byte, 4, as an enum;
                // otherwise it gets 0, as a term list does.
                GroupKind k = kind_of(Kind::List, m->flag ? 4 : 0);
                k.index = static_cast<std::uint32_t>(tree.lists.size());
                tree.lists.emplace_back();
                push_group(tree, e, loc, std::move(k));
                break;
            }
            case PdfMarkerKind::BibEntry:
                push_group(tree, e, loc, kind_of(Kind::BibEntry));
                break;
            case PdfMarkerKind::ListItemLabel:
                push_group(tree, e, loc, kind_of(Kind::ListItemLabel));
                break;
            case PdfMarkerKind::ListItemBody:
                push_group(tree, e, loc, kind_of(Kind::ListItemBody));
                break;
            case PdfMarkerKind::TermsItemLabel:
                push_group(tree, e, loc, kind_of(Kind::TermsItemLabel));
                break;
            case PdfMarkerKind::TermsItemBody:
                push_group(tree, e, loc, kind_of(Kind::TermsItemBody));
                break;
            case PdfMarkerKind::Label:
                push_standard(tree, e, loc, tag_of(TagKind::Lbl));
                break;
        }
    } else if (e.is<lib::model::link::LinkMarker>()) {
        // The element is kept in the group kind because the group otherwise stores only its span,
        // and later steps could not get back to the element's own fields.
        push_group(tree, e, loc, with_elem(kind_of(Kind::Link), e));
    } else if (e.is<lib::model::outline::OutlineEntry>()) {
        push_group(tree, e, loc, with_elem(kind_of(Kind::OutlineEntry), e));
    } else if (e.is<lib::model::list::ListElem>() || e.is<lib::model::enum_::EnumElem>() ||
               e.is<lib::model::terms::TermsElem>()) {
        const std::uint8_t numbering = e.is<lib::model::list::ListElem>()    ? 2
                                       : e.is<lib::model::enum_::EnumElem>() ? 4
                                                                             : 0;
        GroupKind k = kind_of(Kind::List, numbering);
        k.index = static_cast<std::uint32_t>(tree.lists.size());
        tree.lists.emplace_back();
        push_group(tree, e, loc, std::move(k));
    } else if (e.is<lib::model::figure::FigureElem>()) {
        GroupKind k = kind_of(Kind::Figure);
        k.bbox = tree.new_bbox();
        k.index = static_cast<std::uint32_t>(tree.figures.size());
        // The context is appended first with a placeholder group, which the next line replaces
        // once push_group has returned the real id.
        tree.figures.push_back(FigureCtx{e, {}, 0, 1});
        tree.figures.back().group = push_group(tree, e, loc, std::move(k));
    } else if (e.is<lib::model::figure::FigureCaption>()) {
        GroupKind k = kind_of(Kind::FigureCaption);
        k.bbox = tree.new_bbox();
        push_group(tree, e, loc, std::move(k));
    } else if (e.is<lib::visualize::image::ImageElem>() || e.is<lib::math::equation::EquationElem>()) {
        GroupKind k =
            with_elem(kind_of(e.is<lib::visualize::image::ImageElem>() ? Kind::Image : Kind::Formula), e);
        k.bbox = tree.new_bbox();
        push_group(tree, e, loc, std::move(k));
    } else if (e.is<lib::model::table::TableElem>()) {
        GroupKind k = kind_of(Kind::Table);
        k.bbox = tree.new_bbox();
        k.index = static_cast<std::uint32_t>(tree.tables.size());
        // The index is copied out because `k` is moved into the group on the next line. For the
        // same reason the bounding box is read back from the stored group and not from `k`.
        const std::uint32_t index = k.index;
        const GroupId id = push_group(tree, e, loc, std::move(k));
        tree.tables.push_back(table_ctx_new(id, index, e));
        tree.tables.back().bbox = tree.group(id).kind.bbox;
    } else if (const auto* cell = e.to_packed<lib::model::table::TableCell>()) {
        // A repeated cell shows content that was already tagged at its first appearance, so it
        // becomes a pagination artifact. Both variants are registered by location, since logical
        // children may name either one.
        if (cell->is_repeated) {
            push_located_group(
                tree, e, loc,
                kind_of(Kind::Artifact, static_cast<std::uint8_t>(ArtifactType::PaginationOther)));
        } else {
            // The cell's TD tag is made when the table is finished, or
            // when it is resolved as a plain cell.
            push_located_group(tree, e, loc, with_elem(kind_of(Kind::TableCell), e));
        }
    } else if (e.is<lib::layout::grid::GridElem>()) {
        GroupKind k = kind_of(Kind::Grid);
        k.index = static_cast<std::uint32_t>(tree.grids.size());
        const GroupId id = push_group(tree, e, loc, std::move(k));
        tree.grids.push_back(grid_ctx_new(id, e));
    } else if (const auto* gcell = e.to_packed<lib::layout::grid::GridCell>()) {
        // A cell whose current group is not a grid has no grid context to join, so it gets a
        // transparent group. This test comes before the repeat test, so such a cell is transparent
        // even when repeated.
        if (!current_is(tree, Kind::Grid))
            push_located_group(tree, e, loc, kind_of(Kind::Transparent));
        else if (gcell->is_repeated)
            push_located_group(
                tree, e, loc,
                kind_of(Kind::Artifact, static_cast<std::uint8_t>(ArtifactType::PaginationOther)));
        else
            push_located_group(tree, e, loc, with_elem(kind_of(Kind::GridCell), e));
    } else if (e.is<lib::model::heading::HeadingElem>()) {
        open_heading(tree, e, loc);
    } else if (e.is<lib::model::footnote::FootnoteElem>()) {
        // The footnote's location is registered so that finish_pass can attach the frames that
        // name it as their logical parent. Floating placements below are handled alike.
        push_located_group(tree, e, loc, with_elem(kind_of(Kind::LogicalParent), e));
    } else if (e.is<lib::model::footnote::FootnoteEntry>()) {
        push_standard(tree, e, loc, tag_of(TagKind::Note));
    } else if (const auto* q = e.to_packed<lib::model::quote::QuoteElem>()) {
        push_standard(tree, e, loc, tag_of(q->block.value_or(false) ? TagKind::BlockQuote : TagKind::Quote));
    } else if (const auto* r = e.to_packed<lib::text::RawElem>()) {
        if (r->block.value_or(false))
            push_group(tree, e, loc, kind_of(Kind::CodeBlock));
        else
            push_standard(tree, e, loc, tag_of(TagKind::Code));
    } else if (e.is<lib::text::RawLine>()) {
        // Outside a code block the line opens no group. Its end tag then finds no match in
        // close_element, which simply records the current group again.
        if (!current_is(tree, Kind::CodeBlock)) return false;
        push_group(tree, e, loc, kind_of(Kind::CodeBlockLine));
    } else if (const auto* p = e.to_packed<lib::layout::place::PlaceElem>()) {
        // Only floating placements are laid out away from their place in the text and need a
        // logical parent; the others stay in the surrounding group.
        if (!p->float_.value_or(false)) return false;
        push_located_group(tree, e, loc, with_elem(kind_of(Kind::LogicalParent), e));
    } else if (e.is<lib::model::par::ParElem>()) {
        // Paragraphs are the only groups opened as weak here; the remaining calls leave the flag
        // at its default of false.
        push_group(tree, e, loc, kind_of(Kind::Par), true);
    } else {
        bool found = false;
        const std::uint8_t attr = text_attr_of(e, found);
        if (!found) return false;
        GroupKind k = kind_of(Kind::TextAttr, attr);
        // Strong and emph (0 and 1) are fully described by their number, while the attributes from
        // 2 up keep the element for its settings.
        if (attr >= 2) k.elem = e;
        push_group(tree, e, loc, std::move(k));
    }
    return true;
}

// Appends exactly one sequence entry per start tag, whether or not a group was opened, so that the
// sequence stays in step with the events during replay.
void open_element(TagTree& tree, const Content& elem, Location loc) {
    if (!open_group(tree, elem, loc)) {
        tree.sequence.push_back(current(tree));
        return;
    }
    tree.sequence.push_back(tree.stack.back().group);
}

// Falls back to the first sequence entry, which is the root group, once the last open element is
// gone. The sequence must therefore never be empty here.
GroupId top_or_root(const TagTree& tree) {
    return tree.stack.empty() ? tree.sequence.front() : tree.stack.back().group;
}

// Keeps the records sorted by position. upper_bound places a new record after those with an equal
// position, so records for the same event stay in the order they were made.
void insert_split(TagTree& tree, std::uint32_t position, std::uint16_t close, std::uint16_t open) {
    SplitRecord rec{position, close, open};
    auto it = std::upper_bound(tree.splits.begin(), tree.splits.end(), position,
                               [](std::uint32_t p, const SplitRecord& r) { return p < r.position; });
    tree.splits.insert(it, rec);
}

// Saturates at 65535, so an extreme count cannot wrap round to a small one.
std::uint16_t clamp16(std::size_t n) { return static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF)); }

// Ends group i by closing everything from it to the top and reopening copies of the groups above
// it under `parent`. With the stack A, F, B, C and F ending, n is 3: the record closes C, B and F
// and opens 2, namely B' under A and C' under B'. Later content goes to the copies, while the old
// groups keep what they have.
GroupId close_and_split(TagTree& tree, GroupId parent, std::size_t i) {
    const std::size_t n = tree.stack.size() - i;
    const auto position = static_cast<std::uint32_t>(tree.sequence.size());
    insert_split(tree, position, clamp16(n), clamp16(n - 1));
    tree.stack.erase(tree.stack.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::size_t k = i; k < tree.stack.size(); ++k) {
        const GroupId dup = duplicate_group(tree, tree.stack[k].group, parent);
        tree.stack[k].group = dup;
        // The copy begins at this event, so its position moves here as well. Otherwise a later
        // close_and_move would rewrite sequence entries that belong to the original group.
        tree.stack[k].position = position;
        parent = dup;
    }
    return top_or_root(tree);
}

// Ends group f by pushing copies of it down into the groups that outlive it, which stay whole.
// With the stack A, F, B and F ending, B moves from F to A, and a copy F' inside B takes over what
// B has gathered so far. Later content lands directly in B, outside F'.
GroupId close_and_move(TagTree& tree, GroupId parent, std::size_t i) {
    const GroupId f = tree.stack[i].group;
    tree.stack.erase(tree.stack.begin() + static_cast<std::ptrdiff_t>(i));
    // Only the entry directly above f hung from it; deeper entries keep their parents and move
    // along with it.
    if (i < tree.stack.size()) tree.group(tree.stack[i].group).parent = parent;
    for (std::size_t k = i; k < tree.stack.size(); ++k) {
        const StackEntry e = tree.stack[k];
        const GroupId d = duplicate_group(tree, f, e.group);
        // The next open group must remain a direct child of this one, because it receives its own
        // copy of f in the next round.
        const GroupId above = k + 1 < tree.stack.size() ? tree.stack[k + 1].group : kNone;
        // Starts after f, relying on ids that grow with creation: whatever lies inside e was
        // opened later than f. The copy d is skipped because its parent is e.group too, and it
        // would otherwise become its own parent.
        for (GroupId g = f + 1; g < tree.groups.size(); ++g) {
            if (g == d || g == above) continue;
            Group& grp = tree.group(g);
            if (grp.parent == e.group) grp.parent = d;
        }
        if (e.position < tree.sequence.size()) {
            // The entry at e.position is the group that became current when e was entered. Each
            // later occurrence is redirected to the copy, so content already seen in e ends up
            // inside f's copy during replay.
            const GroupId old = tree.sequence[e.position];
            for (std::size_t p = e.position; p < tree.sequence.size(); ++p)
                if (tree.sequence[p] == old) tree.sequence[p] = d;
        }
        auto it = std::find_if(tree.splits.begin(), tree.splits.end(),
                               [&](const SplitRecord& r) { return r.position == e.position; });
        if (it != tree.splits.end()) {
            // A record at this position already describes a close and reopen; f adds one more
            // level to each side, so (3, 2) becomes (4, 3).
            it->close = clamp16(it->close + 1u);
            it->open = clamp16(it->open + 1u);
        } else {
            // Entering e used to open one group. Now f, or its copy in the group below, is closed
            // first, and then e and the new copy are opened: close 1, open 2.
            insert_split(tree, e.position, 1, 2);
        }
    }
    return top_or_root(tree);
}

SourceResult<void> close_element(TagTree& tree, const Location& loc) {
    // The usual case of a properly nested end. The `element` flag keeps an end tag from matching a
    // logical child's entry, which carries its parent's location but was not opened by a start
    // tag.
    if (!tree.stack.empty() && tree.stack.back().element && tree.stack.back().location == loc) {
        const GroupId closed = tree.stack.back().group;
        tree.stack.pop_back();
        const GroupId next = top_or_root(tree);
        // A group continued in a later logical-child frame (a footnote
        // split over pages) belongs to the first frame's group, not to the
        // current one: the replay would not see it left.
        if (tree.group(closed).parent != next && !is_ancestor(tree, next, closed))
            insert_split(tree, static_cast<std::uint32_t>(tree.sequence.size()), 1, 0);
        tree.sequence.push_back(next);
        return {};
    }
    // Searches from the top down, so the innermost group of this location is the one that ends.
    // The top entry was ruled out above, so a match here has at least one open group over it.
    std::size_t i = tree.stack.size();
    while (i > 0) {
        --i;
        if (tree.stack[i].element && tree.stack[i].location == loc) goto found;
    }
    // No group was opened for this element, as with a placement that does not float. The end still
    // records one entry to keep the sequence aligned with the events.
    tree.sequence.push_back(current(tree));
    return {};
found:
    const bool ua1 = tree.standards.ua1 != 0;
    // Holds a value only while each group above the closing one can be split, and is then the
    // lowest level among them: levels 2 and 1 give 1. One group that cannot be split empties it
    // for good.
    std::optional<std::uint8_t> lowest = 3;
    bool barrier = false, crossed = false;
    std::optional<morla_syntax::Span> barrier_span;
    for (std::size_t k = i + 1; k < tree.stack.size(); ++k) {
        const Group& g = tree.group(tree.stack[k].group);
        const auto cls = split_class(tree, g);
        // Groups without a split class can never be split. Class 2 always can, and the remaining
        // classes only when PDF/UA-1 is not being targeted.
        const bool inline_ok = cls && (cls->cls == 2 || !ua1);
        if (inline_ok) {
            if (barrier)
                lowest.reset();
            else if (lowest)
                lowest = std::min(*lowest, cls->level);
        } else {
            lowest.reset();
            // The first barrier found is the outermost one, and its span is where the error will
            // point.
            if (!barrier) barrier_span = g.span;
            barrier = true;
            // Class 1 reaches this branch only under PDF/UA-1, so this marks a barrier that the
            // standard causes, which selects the message naming the standard.
            if (cls && cls->cls == 1) crossed = true;
        }
    }
    const Group& fg = tree.group(tree.stack[i].group);
    // Copied out now because the repairs below add groups, which may invalidate the reference
    // `fg`.
    const GroupId parent = fg.parent;
    const auto fcls = split_class(tree, fg);
    const bool f_unsplittable_ua = fcls && fcls->cls == 1 && ua1;
    GroupId next;
    // The closing group has to stay whole, so the only repair is to split those above it. If one
    // of them cannot be split either, no valid tree exists and the pass stops.
    if (!fcls || f_unsplittable_ua) {
        if (!lowest) {
            const morla_syntax::Span span = barrier_span.value_or(fg.span);
            if (crossed || f_unsplittable_ua) {
                std::string m =
                    standards_display_list(tree.standards.ua1, tree.standards.pdfa) +
                    " error: invalid document structure, this element's PDF tag would be split up";
                return morla_utils::err(lib::diag::diagnostic_list_of(
                    error_at(span, m,
                             {"this is probably caused by paragraph grouping",
                              "maybe you've used a `parbreak`, `colbreak`, or `pagebreak`"})));
            }
            return morla_utils::err(lib::diag::diagnostic_list_of(
                error_at(span, "invalid document structure, this element's PDF tag would be split up",
                         {"please report this as a bug"})));
        }
        // All groups above can be split, so they are closed and reopened outside the ending group.
        next = close_and_split(tree, parent, i);
    } else if (!lowest || *lowest < fcls->level) {
        // Chosen when a group above cannot be split, or when its level is below that of the ending
        // group. With a lowest level of 1 and an ending group at level 2, the ending group is the
        // one broken up; equal levels go to the split below.
        next = close_and_move(tree, parent, i);
    } else {
        next = close_and_split(tree, parent, i);
    }
    tree.sequence.push_back(next);
    return {};
}

// Declared ahead because walk and logical_child recurse into each other: a logical child's frame
// may hold further groups with parents of their own.
SourceResult<void> logical_child(TagTree& tree, const lf::GroupItem& g, const lf::GroupParent& parent);

SourceResult<void> walk(TagTree& tree, const lf::Frame& frame) {
    for (const auto& entry : frame.entries()) {
        const lf::FrameItem& item = entry.item;
        if (const auto* g = item.get_if<lf::GroupItem>()) {
            // A group without a logical parent is walked as part of the surrounding frame and
            // leaves no entry of its own in the sequence.
            SourceResult<void> r = g->parent() ? logical_child(tree, *g, *g->parent()) : walk(tree, g->frame);
            if (r.is_err()) return r;
        } else if (const auto* tag = item.get_if<lib::introspection::tag::Tag>()) {
            // Skipped tags record nothing, so code that matches events to sequence entries has to
            // skip the same tags.
            if (!tag->marks.tagged) continue;
            if (tag->kind() == lib::introspection::tag::Tag::Kind::Start) {
                if (!tag->elem()) morla_utils::panic("a start tag to hold its element");
                open_element(tree, *tag->elem(), tag->location());
                // Checked after each start tag, so the depth of the stack, and of the repairs that
                // loop over it, stays bounded.
                if (tree.stack.size() > kMaxTagDepth)
                    return morla_utils::err(lib::diag::diagnostic_list_of(error_at(
                        tag->elem()->span(), "tagged elements are nested too deeply for a tagged PDF",
                        {"reduce the nesting of the document's elements"})));
            } else {
                auto r = close_element(tree, tag->location());
                if (r.is_err()) return r;
            }
        }
    }
    return {};
}

// Walks a frame whose content belongs to an element elsewhere in the document. It adds two
// sequence entries besides those of its content, one on entry and one on exit. Groups still open
// at the end are parked under the parent's location and resumed by the next frame that names the
// same parent.
SourceResult<void> logical_child(TagTree& tree, const lf::GroupItem& g, const lf::GroupParent& parent) {
    const GroupId c = current(tree);
    const std::size_t l = tree.stack.size();
    const bool inherit = parent.flag != 0;
    GroupKind k = kind_of(Kind::LogicalChild, inherit ? 1 : 0);
    // Without inheritance the parent stays unset, because the element named by the location may
    // not have been opened yet; finish_pass fills it in.
    const GroupId id = push_group_raw(tree, std::move(k), morla_syntax::Span(), inherit ? c : kNone, false);
    const auto key = parent.location.hash();
    tree.logical_children[key].push_back(id);
    tree.stack.push_back(
        StackEntry{false, parent.location, id, static_cast<std::uint32_t>(tree.sequence.size())});
    // Groups left open by an earlier frame of the same parent go back on top of this child, so
    // that their end tags in this frame find them. They keep their original ids, hence the extra
    // check in close_element for a group whose parent is not the next one.
    if (auto it = tree.parked.find(key); it != tree.parked.end()) {
        auto entries = std::move(it->second);
        tree.parked.erase(it);
        for (auto& e : entries) tree.stack.push_back(e);
    }
    // Records the innermost resumed group, or the new child itself when nothing was parked.
    tree.sequence.push_back(tree.stack.back().group);
    auto r = walk(tree, g.frame);
    if (r.is_err()) return r;
    // Entries above the child's own were opened in this frame or resumed and are still unclosed.
    // They must leave the stack here, or end tags in the surrounding frame would have to cross
    // them.
    if (tree.stack.size() > l + 1) {
        std::vector<StackEntry> rest(tree.stack.begin() + static_cast<std::ptrdiff_t>(l + 1),
                                     tree.stack.end());
        tree.stack.resize(l + 1);
        tree.parked[key] = std::move(rest);
        tree.parks.push_back(ParkRecord{static_cast<std::uint32_t>(tree.sequence.size()), id});
    }
    if (tree.stack.empty()) morla_utils::panic("stack entry");
    tree.stack.pop_back();
    // Restores the group that was current before the child, saved on entry, so the surrounding
    // content continues where it was.
    tree.sequence.push_back(c);
    return {};
}

}  // namespace

// Frames have to be passed in document order with the same tree, since the stack, the sequence and
// the parked groups carry over from one call to the next.
SourceResult<void> build_frame(TagTree& tree, const lf::Frame& frame) { return walk(tree, frame); }

// To be run once all frames are built: a logical parent may be opened after its children, so their
// links can be resolved only now.
SourceResult<void> finish_pass(TagTree& tree) {
    if (!tree.stack.empty()) {
        auto d = MORLA_PDF_INTERNAL("tags weren't properly closed");
        d.make_mut()[0].span = tree.group(tree.stack.back().group).span;
        return morla_utils::err(std::move(d));
    }
    // Parked groups still waiting here never met their end tags, and a last entry other than the
    // root means that the events did not balance.
    if (!tree.parked.empty() || tree.last() != tree.sequence.front())
        return morla_utils::err(MORLA_PDF_INTERNAL("tags weren't properly closed"));
    // The registry of the locations that logical children name: the first
    // group opened for each, and whether there was a second.
    for (const auto& [key, id] : tree.located) {
        if (!tree.logical_children.count(key)) continue;
        // try_emplace keeps the first group of a location and leaves it alone on later ones, which
        // only set the ambiguity flag.
        auto [it, fresh] = tree.by_location.try_emplace(key, id, false);
        if (!fresh) it->second.second = true;
    }
    for (auto& [key, children] : tree.logical_children) {
        auto it = tree.by_location.find(key);
        if (it == tree.by_location.end()) return morla_utils::err(MORLA_PDF_INTERNAL("parent group"));
        const GroupId parent = it->second.first;
        // Outside PDF/UA-1 an ambiguous location is accepted, and the children join its first
        // group.
        if (tree.standards.ua1 && it->second.second) {
            return morla_utils::err(lib::diag::diagnostic_list_of(
                error_at(tree.group(parent).span, "PDF/UA-1 error: ambiguous logical parent",
                         {"please report this as a bug"})));
        }
        for (GroupId c : children) {
            Group& g = tree.group(c);
            g.kind.link = parent;
            // Byte 0 marks a child that did not inherit, whose parent was left unset. An
            // inheriting child stays in the group where its frame stood and receives only the
            // link.
            if (g.kind.byte == 0) g.parent = parent;
        }
    }
    return {};
}

}  // namespace morla_pdf::tags
