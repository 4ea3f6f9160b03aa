// Resolution: every group becomes a structure element of a standard type
// with its attributes, or hands its children to its parent; languages are
// written where they differ from the parent's, boxes of figures, formulas
// and tables are collected, and finishing checks the figures and tables.
#include <algorithm>
#include <cmath>
#include <limits>

#include "context.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/visualize/image_elem.hpp"
#include "tags/tags.hpp"

namespace morla_pdf::tags {

namespace lib = morla_library;
using platform_pdf::Tag;
using platform_pdf::TagKind;
using platform_pdf::TagNode;

namespace {

// Turns the finished groups into the writer's structure tree by one recursive walk. `finish_tags`
// first checks that the replay used up its records, then settles figures, tables and grid cells,
// since the walk reads the modes, captions and child lists they leave behind. For each group,
// `group_role` picks an element or none; without one, the children go straight into the output of
// the nearest tagged ancestor. Language and bounding box travel upwards through references handed
// down the recursion, while `alt` marks that the walk is inside an element with alternative text.
// The walk empties tag and annotation slots, so a tree can be resolved only once.
struct Resolver {
    TagTree& tree;
    bool alt = false;
};

// The outer optional tells whether the field was set, the inner whether it was set to a text; both
// are needed for a result.
std::optional<std::string> alt_text(const std::optional<std::optional<lib::foundations::Str>>& alt) {
    if (alt && *alt) return std::string((*alt)->view());
    return std::nullopt;
}

using ElementPtr = std::unique_ptr<platform_pdf::TagElement>;

ElementPtr make(TagKind kind) {
    auto e = std::make_unique<platform_pdf::TagElement>();
    e->tag.kind = kind;
    return e;
}

Tag make_tag(TagKind kind) {
    Tag t;
    t.kind = kind;
    return t;
}

// The group's structure element (children still empty), or none.
ElementPtr group_role(Resolver& r, const Group& g) {
    TagTree& tree = r.tree;
    ElementPtr tag;
    switch (g.kind.kind) {
        case Kind::Root:
            morla_utils::panic("the root group resolved as a child");
        case Kind::Artifact:
        case Kind::LogicalParent:
        case Kind::LogicalChild:
        case Kind::TextAttr:
        case Kind::Transparent:
            return nullptr;
        case Kind::Outline:
            tag = make(TagKind::TOC);
            break;
        case Kind::OutlineEntry:
            tag = make(TagKind::TOCI);
            break;
        case Kind::Table: {
            const TableCtx& ctx = tree.tables.at(g.kind.index);
            tag = make(TagKind::Table);
            if (const auto* t = ctx.table.to_packed<lib::model::table::TableElem>())
                if (t->summary && *t->summary) tag->tag.attrs.summary = std::string((*t->summary)->view());
            if (ctx.border_thickness_known)
                tag->tag.attrs.border_thickness = platform_pdf::Sides4<float>{
                    ctx.border_thickness, ctx.border_thickness, ctx.border_thickness, ctx.border_thickness};
            if (ctx.border_color)
                tag->tag.attrs.border_color = platform_pdf::Sides4<platform_pdf::Rgb8>{
                    *ctx.border_color, *ctx.border_color, *ctx.border_color, *ctx.border_color};
            break;
        }
        case Kind::TableCell:
            // A cell without a tag slot becomes a plain TD; otherwise its prepared tag is moved
            // out of the slot.
            tag = g.kind.index == kNone ? make(TagKind::TD) : tree.take_tag(g.kind.index);
            break;
        case Kind::Standard:
            tag = tree.take_tag(g.kind.index);
            break;
        case Kind::Grid:
        case Kind::GridCell:
            tag = make(TagKind::Div);
            break;
        case Kind::List:
            tag = make(TagKind::L);
            tag->tag.attrs.list_numbering =
                static_cast<platform_pdf::ListNumbering>(std::min<int>(g.kind.byte, 8));
            break;
        case Kind::ListItemLabel:
        case Kind::TermsItemLabel:
            tag = make(TagKind::Lbl);
            break;
        case Kind::ListItemBody:
        case Kind::TermsItemBody:
            tag = make(TagKind::LBody);
            break;
        case Kind::BibEntry:
            tag = make(TagKind::BibEntry);
            break;
        case Kind::FigureWrapper:
            // Captions that moved into a table were cleared from the context, and the wrapper then
            // has nothing to hold together and disappears.
            if (tree.figures.at(g.kind.index).captions.empty()) return nullptr;
            tag = make(TagKind::Div);
            break;
        case Kind::Figure: {
            const FigureCtx& f = tree.figures.at(g.kind.index);
            // Mode 2 means that the figure's content already brings a suitable element, so the
            // figure adds none around it.
            if (f.mode == 2) return nullptr;
            tag = make(f.mode == 0 ? TagKind::Figure : TagKind::Div);
            tag->tag.attrs.alt = alt_text(f.elem.as<lib::model::figure::FigureElem>().alt);
            tag->tag.attrs.placement = platform_pdf::Placement::Block;
            break;
        }
        case Kind::FigureCaption:
            tag = make(TagKind::Caption);
            break;
        case Kind::Image:
            tag = make(TagKind::Figure);
            tag->tag.attrs.alt = alt_text(g.kind.elem->as<lib::visualize::image::ImageElem>().alt);
            tag->tag.attrs.placement = platform_pdf::Placement::Block;
            break;
        case Kind::Formula: {
            const auto& eq = g.kind.elem->as<lib::math::equation::EquationElem>();
            tag = make(TagKind::Formula);
            tag->tag.attrs.alt = alt_text(eq.alt);
            if (eq.block.value_or(false)) tag->tag.attrs.placement = platform_pdf::Placement::Block;
            break;
        }
        case Kind::Link:
            tag = make(TagKind::Link);
            break;
        case Kind::CodeBlock:
            tag = make(TagKind::Code);
            tag->tag.attrs.placement = platform_pdf::Placement::Block;
            break;
        case Kind::CodeBlockLine:
        case Kind::Par:
            tag = make(TagKind::P);
            break;
    }
    // Inside an element with alternative text only links keep their tags.
    if (r.alt && g.kind.kind != Kind::Link) return nullptr;
    // A location that a prepared tag already carries wins over the group's span.
    if (!tag->tag.location && !g.span.is_detached()) tag->tag.location = g.span.raw();
    return tag;
}

// Grows `into` to cover both boxes. Invalid is final: once either side has it, no later merge
// brings the box back.
void merge_box(BBoxSlot& into, const BBoxSlot& from) {
    if (from.invalid) into.invalid = true;
    if (into.invalid) {
        into.present = false;
        return;
    }
    if (!from.present) return;
    // Checked up front, because std::min and std::max would let a NaN through or lose it depending
    // on argument order.
    for (double v : {from.x0, from.y0, from.x1, from.y1})
        if (v != v) morla_utils::panic("float is NaN");
    if (!into.present) {
        into = from;
    } else if (into.page != from.page) {
        // One rectangle cannot cover two pages, so a box on page 1 merged with one on page 2
        // becomes invalid rather than keeping either.
        into.invalid = true;
        into.present = false;
    } else {
        // For example, x from 10 to 50 merged with x from 30 to 80 gives 10 to 80.
        into.x0 = std::min(into.x0, from.x0);
        into.y0 = std::min(into.y0, from.y0);
        into.x1 = std::max(into.x1, from.x1);
        into.y1 = std::max(into.y1, from.y1);
    }
}

// Collects boxes from a whole subtree without making any elements. It serves artifacts, whose
// children are not resolved but may still hold groups with boxes.
void merge_bbox(TagTree& tree, BBoxSlot* acc, const GroupChild& child) {
    if (!acc) return;
    const auto* cg = std::get_if<ChildGroup>(&child);
    if (!cg) return;
    const Group& g = tree.group(cg->id);
    if (g.kind.bbox != kNone) merge_box(*acc, tree.bboxes.at(g.kind.bbox));
    for (const auto& c : g.children) merge_bbox(tree, acc, c);
}

// A missing or invalid box is left out quietly; a present box with infinite, reversed or oversized
// bounds is a broken invariant and panics.
std::optional<platform_pdf::TagBBox> bbox_to_writer(const BBoxSlot& b) {
    if (!b.present || b.invalid) return std::nullopt;
    const bool ok = std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) &&
                    std::isfinite(b.y1) && b.x0 <= b.x1 && b.y0 <= b.y1 &&
                    b.x1 - b.x0 < std::numeric_limits<float>::max() &&
                    b.y1 - b.y0 < std::numeric_limits<float>::max();
    if (!ok) morla_utils::panic("invalid bounding box");
    return platform_pdf::TagBBox{b.page,
                                 platform_pdf::Rect{static_cast<float>(b.x0), static_cast<float>(b.y0),
                                                    static_cast<float>(b.x1), static_cast<float>(b.y1)}};
}

// Language "de" with region "CH" gives "de-CH". This is the same form as the key in
// `intern_locale`, so different indices give different texts.
std::string locale_text(const Locale& l) { return l.region ? l.lang + "-" + *l.region : l.lang; }

// Declared ahead because nodes and groups resolve each other in turn; the recursion goes as deep
// as the groups nest.
void resolve_node(Resolver& r, std::uint32_t& parent_lang, BBoxSlot* parent_box, const GroupChild& child,
                  std::vector<TagNode>& out);

// Resolves one group and appends either its element or its children to `out`. `parent_lang` and
// `parent_box` belong to the nearest ancestor that keeps such a value, and are updated in place.
void resolve_group(Resolver& r, std::uint32_t& parent_lang, BBoxSlot* parent_box, GroupId id,
                   std::vector<TagNode>& out) {
    TagTree& tree = r.tree;
    // This may move the tag out of its slot, so a standard group reached through two child lists
    // would panic the second time.
    ElementPtr tag = group_role(r, tree.group(id));
    const Group& g = tree.group(id);
    const Kind kind = g.kind.kind;
    std::optional<BBoxSlot> own_box;
    if (g.kind.bbox != kNone && (kind == Kind::Table || kind == Kind::Figure || kind == Kind::FigureCaption ||
                                 kind == Kind::Image || kind == Kind::Formula))
        own_box = tree.bboxes.at(g.kind.bbox);
    // With a box of its own, a group lets its descendants widen that one first; the result reaches
    // the parent's box in a single merge further down.
    BBoxSlot* child_box = own_box ? &*own_box : parent_box;

    // The group's language: its content's first, else the first its
    // children bring; untagged groups speak through their parent.
    std::uint32_t lang = tag ? g.kind.lang : kNone;
    // An untagged group has no element to carry a language, so its children read and fill the
    // parent's value directly.
    std::uint32_t& child_lang = tag ? lang : parent_lang;
    if (!tag && g.kind.lang != kNone && parent_lang == kNone) parent_lang = g.kind.lang;

    const bool saved_alt = r.alt;
    // Set only after the group's own element exists, so it affects descendants alone. The old
    // value is put back after the children, which keeps siblings unaffected.
    if (tag && tag->tag.attrs.alt) r.alt = true;
    // Children of an untagged group are appended straight to the parent's output, at the position
    // the group itself would have had.
    std::vector<TagNode>& into = tag ? tag->children : out;
    // Resolution adds no groups, so the child list stays where it is.
    const std::vector<GroupChild>& children = tree.group(id).children;
    // Artifact content gets no nodes in the structure tree; only its boxes count.
    if (kind == Kind::Artifact) {
        for (const auto& c : children) merge_bbox(tree, child_box, c);
    } else {
        for (const auto& c : children) resolve_node(r, child_lang, child_box, c, into);
    }
    r.alt = saved_alt;

    bool write_lang = false;
    if (tag && lang != kNone) {
        // With no language on the parent, the first child with one passes it up and writes
        // nothing. If the first child has "en" and the next "de", the parent becomes "en" and only
        // the second child writes its language.
        if (parent_lang == kNone)
            parent_lang = lang;
        else if (parent_lang != lang)
            write_lang = true;
    }
    // Runs before the early returns below, so the box counts for the parent even when this group
    // leaves no element.
    if (own_box && parent_box) merge_box(*parent_box, *own_box);
    if (!tag) return;
    // The test is on resolved children, so a split-off copy that holds nothing but artifacts also
    // counts as empty.
    if (tree.group(id).weak && tag->children.empty()) return;
    if (write_lang) tag->tag.attrs.lang = locale_text(tree.locales.at(lang));
    const TagKind k = tag->tag.kind;
    // Captions and figures tagged Div keep a box only to widen the one around them; it is not
    // written on their own element.
    if (own_box && (k == TagKind::Formula || k == TagKind::Figure || k == TagKind::Table))
        tag->tag.attrs.bbox = bbox_to_writer(*own_box);
    out.emplace_back(std::move(tag));
}

void resolve_node(Resolver& r, std::uint32_t& parent_lang, BBoxSlot* parent_box, const GroupChild& child,
                  std::vector<TagNode>& out) {
    if (const auto* id = std::get_if<platform_pdf::ContentId>(&child)) {
        out.push_back(platform_pdf::tag_node(*id));
    } else if (const auto* a = std::get_if<AnnotationChild>(&child)) {
        // The slot has to be filled by now, and it is emptied after use so that one annotation
        // cannot appear twice in the tree.
        auto& slot = r.tree.annotations.at(a->slot);
        if (!slot) morla_utils::panic("initialized annotation node");
        out.push_back(platform_pdf::tag_node(*slot));
        slot.reset();
    } else if (const auto* held = std::get_if<std::unique_ptr<TextRun>>(&child)) {
        const TextRun* run = held->get();
        std::vector<TagNode> leaves;
        for (const auto& c : run->items) leaves.push_back(platform_pdf::tag_node(c));
        const TextAttrs& a = run->attrs;
        // Wrappers are built from the inside out, each taking the previous nodes as its only
        // child. A run that is highlighted, strong and emphasised becomes
        // Em(Strong(Span(content))); without any wrapper the pieces are added one by one.
        if (a.baseline_shift || a.highlight || a.decoration) {
            Tag span = make_tag(TagKind::Span);
            if (a.baseline_shift) {
                span.attrs.line_height = a.line_height;
                span.attrs.baseline_shift = a.baseline_shift;
            }
            span.attrs.background_color = a.highlight;
            if (a.decoration) {
                // The writer's value is one above the run's: underline is stored as 0 and passed
                // on as 1.
                span.attrs.decoration_type = static_cast<platform_pdf::TextDecoration>(*a.decoration + 1);
                span.attrs.decoration_color = a.decoration_color;
                span.attrs.decoration_thickness = a.decoration_thickness;
            }
            std::vector<TagNode> one;
            one.push_back(platform_pdf::tag_node(std::move(span), std::move(leaves)));
            leaves = std::move(one);
        }
        if (run->attrs.strong) {
            std::vector<TagNode> one;
            one.push_back(platform_pdf::tag_node(make_tag(TagKind::Strong), std::move(leaves)));
            leaves = std::move(one);
        }
        if (run->attrs.emph) {
            std::vector<TagNode> one;
            one.push_back(platform_pdf::tag_node(make_tag(TagKind::Em), std::move(leaves)));
            leaves = std::move(one);
        }
        for (auto& n : leaves) out.push_back(std::move(n));
    } else {
        resolve_group(r, parent_lang, parent_box, std::get<ChildGroup>(child).id, out);
    }
}

// How each figure is tagged, and where its captions go.
void finish_figures(TagTree& tree) {
    // Chooses the mode from the figure's content while the captions are still held apart in the
    // context, so they do not count as children. The references stay good because nothing here
    // adds a group.
    for (FigureCtx& f : tree.figures) {
        const Group& fg = tree.group(f.group);
        // Alternative text settles it: the figure needs an element of its own to carry the text.
        if (alt_text(f.elem.as<lib::model::figure::FigureElem>().alt)) {
            f.mode = 0;
        } else {
            bool decided = false;
            if (fg.children.size() == 1) {
                const GroupChild* c = &fg.children.front();
                // Follows a chain of single children through groups that add no meaning of their
                // own. A figure holding a Par that holds a Table stops at the Table.
                while (const auto* cg = std::get_if<ChildGroup>(c)) {
                    const Group& g = tree.group(cg->id);
                    const Kind k = g.kind.kind;
                    const bool through = k == Kind::LogicalParent || k == Kind::LogicalChild ||
                                         k == Kind::Par || k == Kind::TextAttr || k == Kind::Transparent;
                    if (!through) {
                        // The first group that is not passed through speaks for the figure, which
                        // then gets no element.
                        f.mode = 2;
                        decided = true;
                        if (k == Kind::Table) {
                            // The captions become the table's first children. Both links are
                            // changed, and the clearing below keeps them from being placed again
                            // in the figure's parent.
                            for (GroupId cap : f.captions) tree.group(cap).parent = cg->id;
                            prepend_children(tree, cg->id, f.captions);
                            f.captions.clear();
                        }
                        break;
                    }
                    // An empty or branching group ends the search undecided; as the figure's child
                    // is a group, the mode then becomes 1.
                    if (g.children.size() != 1) break;
                    c = &g.children.front();
                }
            }
            if (!decided) {
                // Bare content makes the figure a Figure; a group among its children makes it a
                // Div, which leaves the inner elements to describe themselves.
                const bool any_group =
                    std::any_of(fg.children.begin(), fg.children.end(),
                                [](const GroupChild& c) { return std::holds_alternative<ChildGroup>(c); });
                f.mode = any_group ? 1 : 0;
            }
        }
        if (!f.captions.empty()) {
            // Captions not taken by a table go in front of the figure, into its parent. They stay
            // listed in the context, which is what makes a wrapper group resolve to a Div.
            const GroupId wrapper = tree.group(f.group).parent;
            if (wrapper != kNone) {
                for (GroupId cap : f.captions) tree.group(cap).parent = wrapper;
                prepend_children(tree, wrapper, f.captions);
            }
        }
    }
}

}  // namespace

// Resolves the root's children directly, as the root has no element of its own. If the root has no
// language, the first one passed up by a child becomes the document's.
platform_pdf::TagTree resolve_tree(TagTree& tree, std::optional<Locale>& language) {
    Resolver r{tree};
    platform_pdf::TagTree out;
    std::uint32_t lang = tree.group(0).kind.lang;
    const std::vector<GroupChild>& children = tree.group(0).children;
    for (const auto& c : children) resolve_node(r, lang, nullptr, c, out.children);
    language.reset();
    if (lang != kNone) language = tree.locales.at(lang);
    return out;
}

morla_library::diag::SourceResult<FinishedTags> finish_tags(TagTree& tree) {
    // The cursor rests on the last entry of the sequence, hence the + 1. An untouched tree passes:
    // its sequence holds just the root, the cursor is 0, and there are no splits or parks.
    if (tree.cursor + 1 != tree.sequence.size() || tree.split_cursor != tree.splits.size() ||
        tree.park_cursor != tree.parks.size())
        return morla_utils::err(MORLA_PDF_INTERNAL("tree traversal didn't complete properly"));
    FinishedTags done;
    // Set before the check for tagging, so an untagged export still reports the root's language.
    if (tree.group(0).kind.lang != kNone) done.language = tree.locales.at(tree.group(0).kind.lang);
    if (!tree.tagged) return done;
    finish_figures(tree);
    for (TableCtx& t : tree.tables) finish_table(tree, t);
    // Grid cells are attached here in slot order. Missing and spanned slots are passed over, so a
    // cell covering several slots is added once.
    for (GridCtx& g : tree.grids)
        for (const auto& s : g.slots)
            if (const auto* c = std::get_if<GridCellSlot>(&s)) {
                tree.group(c->group).parent = g.group;
                push_child(tree, g.group, c->group);
            }
    done.tree = resolve_tree(tree, done.language);
    auto diagnostics = tree.diagnostics;
    // The structure is checked only for this standard. Its problems join those from the pass, so
    // the caller gets them all in one result.
    if (tree.standards.ua1) {
        const std::string names = standards_display_list(tree.standards.ua1, tree.standards.pdfa);
        for (auto& p : platform_pdf::check_structure(done.tree, names)) {
            auto d = lib::diag::Diagnostic::error(
                p.location ? morla_syntax::Span(*p.location) : morla_syntax::Span(),
                morla_utils::CompactStr(p.message));
            for (const auto& h : p.hints) lib::diag::diagnostic_push_hint(d, morla_utils::CompactStr(h));
            diagnostics.push_back(std::move(d));
        }
    }
    // A single entry is enough to give up the finished tree and return the list instead.
    if (!diagnostics.empty()) return morla_utils::err(std::move(diagnostics));
    return done;
}

}  // namespace morla_pdf::tags
