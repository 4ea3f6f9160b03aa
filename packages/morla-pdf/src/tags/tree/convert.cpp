// The tag tree during page conversion: the replay moves the current group
// at the same events as the pass, leaves groups for good (attaching them to
// the structure) and keeps the state content needs: the open artifact, the
// boxes to widen, the text attributes and the language.
#include <cmath>

#include "context.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/highlight.hpp"
#include "morla_library/text/shift.hpp"
#include "tags/tags.hpp"

namespace morla_pdf::tags {

using platform_pdf::TagKind;

namespace {

// Groups of these kinds are skipped in the search for a structural parent, so a table cell wrapped
// in a TextAttr group still finds its table.
bool passes_through(Kind k) {
    return k == Kind::LogicalParent || k == Kind::LogicalChild || k == Kind::Par || k == Kind::TextAttr ||
           k == Kind::Transparent;
}

bool has_bbox(Kind k) {
    return k == Kind::Table || k == Kind::Figure || k == Kind::FigureCaption || k == Kind::Image ||
           k == Kind::Formula;
}

// Links both ways, in the child's parent field and in the parent's child list. With kNone as
// parent nothing changes and the group stays out of the structure.
void append(TagTree& tree, GroupId parent, GroupId child) {
    if (parent == kNone) return;
    tree.group(child).parent = parent;
    push_child(tree, parent, child);
}

// Readers of PDF 1.7 files take a background artifact with the page as
// its box.
std::optional<platform_pdf::Rect> background_box(const TagTree& tree, ArtifactType type) {
    if (type != ArtifactType::Background || tree.standards.version != PdfVersion::Pdf17) return std::nullopt;
    return tree.surface.page_box;
}

// Recomputes what content in the current group needs, walking up to the
// root or to the logical child the content sits in.
void sync_state(TagTree& tree, platform_pdf::Surface& surface) {
    SurfaceTagState& s = tree.surface;
    s.bboxes.clear();
    s.attr_groups.clear();
    s.target = tree.current;
    s.lang_group = kNone;
    std::optional<GroupId> artifact;
    std::optional<std::uint8_t> deco;
    // The walk goes from the inside out, so bboxes and attr_groups hold the innermost group first.
    // extend_bboxes, which takes front(), and text_attrs, where the first script, highlight and
    // decoration win, both rely on that order.
    for (GroupId g = tree.current; g != kNone;) {
        const Group& grp = tree.group(g);
        const Kind k = grp.kind.kind;
        // Overwritten at each artifact met, so the outermost one within the walk wins. Moving
        // between artifacts nested in it keeps the same sequence open.
        if (k == Kind::Artifact) artifact = g;
        if (has_bbox(k)) s.bboxes.push_back(grp.kind.bbox);
        if (k == Kind::TextAttr) {
            s.attr_groups.push_back(g);
            const std::uint8_t a = grp.kind.byte;
            // Bytes from 5 up are decorations, renumbered from 0: underline 5 gives 0, overline 6
            // gives 1. Under PDF/UA-1 an underline inside an overline compares 0 with 1 and
            // records an error, while two nested underlines pass.
            if (a >= 5) {
                const std::uint8_t d = static_cast<std::uint8_t>(a - 5);
                if (deco && *deco != d && tree.standards.ua1) {
                    auto e = morla_library::diag::Diagnostic::error(
                        grp.span, "PDF/UA-1 error: cannot combine underline, overline, or strike");
                    if (tree.diagnostics.empty() ||
                        tree.diagnostics.back().message.view() != e.message.view())
                        tree.diagnostics.push_back(std::move(e));
                }
                deco = d;
            }
        }
        if (s.lang_group == kNone && (!passes_through(k) || k == Kind::Root)) s.lang_group = g;
        // The walk ends after the logical child itself was handled: artifacts, boxes and text
        // attributes further up do not reach the content in it.
        if (k == Kind::LogicalChild || k == Kind::Root) break;
        g = grp.parent;
    }
    if (s.lang_group == kNone) s.lang_group = tree.current;
    s.in_artifact = artifact.has_value();
    // The surface is touched just when the outermost artifact changed. The old sequence is ended
    // before the new one begins, so these sequences do not nest.
    if (s.artifact_open != artifact) {
        if (s.artifact_open) surface.end_marked();
        s.artifact_open.reset();
        if (artifact) {
            const auto type = static_cast<ArtifactType>(tree.group(*artifact).kind.byte);
            auto [wt, sub] = writer_artifact(type);
            surface.begin_artifact(wt, sub, background_box(tree, type));
            s.artifact_open = artifact;
        }
    }
}

GroupId nearest_structural(const TagTree& tree, GroupId p) {
    while (p != kNone && passes_through(tree.group(p).kind.kind)) p = tree.group(p).parent;
    return p;
}

}  // namespace

// Attaches a finished group according to its kind and its nearest structural ancestor, with a
// plain append where the expected container is not around it. The returned id is the parent read
// on entry, before a case changes g.parent, so that callers can climb group by group. Items and
// captions must be left before their container, whose record collects them.
GroupId leave_group(TagTree& tree, platform_pdf::Surface& surface, GroupId gid) {
    Group& g = tree.group(gid);
    const GroupId p = g.parent;
    const Kind kind = g.kind.kind;
    const GroupId a = nearest_structural(tree, p);
    const Kind akind = a == kNone ? Kind::Root : tree.group(a).kind.kind;
    // The sequence ends with its group, and the reset keeps the following sync_state or
    // tags_page_end from ending it a second time.
    if (tree.surface.artifact_open == gid) {
        surface.end_marked();
        tree.surface.artifact_open.reset();
    }
    switch (kind) {
        case Kind::Root:
            morla_utils::panic("the root group is never left");
        case Kind::FigureWrapper:
            morla_utils::panic("figure wrappers are made only when a figure is left");
        case Kind::TableCell:
            if (akind == Kind::Table) {
                // The parent now skips the pass-through groups between cell and table. The cell
                // goes to the table's context with its element, which must be set, instead of into
                // the child list of p.
                g.parent = a;
                const Group& table = tree.group(a);
                TableCtx& ctx = tree.tables.at(table.kind.index);
                table_ctx_insert(ctx, *g.kind.elem, g.kind.index, gid);
            } else {
                append(tree, p, gid);
            }
            break;
        case Kind::GridCell:
            if (akind == Kind::Grid) {
                g.parent = a;
                grid_ctx_insert(tree.grids.at(tree.group(a).kind.index), *g.kind.elem, gid);
            } else {
                append(tree, p, gid);
            }
            break;
        case Kind::ListItemLabel:
        case Kind::ListItemBody:
        case Kind::BibEntry:
            if (akind == Kind::List) {
                g.parent = a;
                ListState& st = tree.lists.at(tree.group(a).kind.index);
                if (kind == Kind::ListItemLabel)
                    list_push_label(tree, st, a, gid);
                else if (kind == Kind::ListItemBody)
                    list_push_body_direct(tree, st, a, gid);
                else
                    list_push_body(tree, st, a, gid);
            } else {
                append(tree, p, gid);
            }
            break;
        case Kind::TermsItemLabel:
            if (akind == Kind::TermsItemBody)
                tree.group(a).kind.link = gid;
            else
                append(tree, p, gid);
            break;
        case Kind::TermsItemBody:
            if (akind == Kind::List) {
                g.parent = a;
                ListState& st = tree.lists.at(tree.group(a).kind.index);
                const GroupId label = g.kind.link;
                // The label was left first and parked in this body's link. It enters the list just
                // before the body, and its parent is changed to the list because it was still the
                // one inside the body.
                if (label != kNone) {
                    tree.group(label).parent = a;
                    list_push_label(tree, st, a, label);
                }
                list_push_body_direct(tree, st, a, gid);
            } else {
                append(tree, p, gid);
            }
            break;
        case Kind::OutlineEntry:
            if (akind == Kind::Outline) {
                const auto& entry = g.kind.elem->as<morla_library::model::outline::OutlineEntry>();
                OutlineRecord& rec = tree.outlines.at(tree.group(a).kind.index);
                outline_push_entry(tree, rec, a, entry.level, gid);
            } else {
                append(tree, p, gid);
            }
            break;
        case Kind::FigureCaption:
            // Captions are kept in the figure's record and not among its children. The wrapper
            // made when the figure is left carries the same index and so can reach them.
            if (akind == Kind::Figure)
                tree.figures.at(tree.group(a).kind.index).captions.push_back(gid);
            else
                append(tree, p, gid);
            break;
        case Kind::Figure: {
            GroupKind wk;
            wk.kind = Kind::FigureWrapper;
            wk.index = g.kind.index;
            const morla_syntax::Span span = g.span;
            // The wrapper takes the figure's place under p and the figure becomes its child. Index
            // and span are copied from g before the wrapper is added, and g is not used
            // afterwards; keep that order in case the addition moves the group storage.
            const GroupId w = push_group_raw(tree, std::move(wk), span, p, false);
            if (p != kNone) push_child(tree, p, w);
            append(tree, w, gid);
            break;
        }
        case Kind::Link:
            // Tests the direct parent p and not the structural ancestor a: a link inside a
            // text-attribute group of an entry gets no Reference around it.
            if (p != kNone && tree.group(p).kind.kind == Kind::OutlineEntry) {
                const GroupId r = push_tagged_group(tree, p, TagKind::Reference);
                append(tree, r, gid);
            } else {
                append(tree, p, gid);
            }
            break;
        case Kind::LogicalParent: {
            if (g.kind.elem && g.kind.elem->location()) {
                const auto key = g.kind.elem->location()->hash();
                auto reg = tree.by_location.find(key);
                auto lc = tree.logical_children.find(key);
                // Another group with the same location fails the test on gid, so the children go
                // to the registered one alone. They are pushed here, when the parent is left, and
                // not when they are left themselves.
                if (reg != tree.by_location.end() && reg->second.first == gid &&
                    lc != tree.logical_children.end())
                    for (GroupId c : lc->second) push_child(tree, gid, c);
            }
            append(tree, p, gid);
            break;
        }
        case Kind::LogicalChild:
            if (g.kind.byte == 0) {
                if (p != kNone && tree.group(p).kind.kind != Kind::LogicalParent) push_child(tree, p, gid);
            } else {
                bool in_artifact = false;
                const GroupId lp = g.kind.link;
                if (lp != kNone)
                    for (GroupId q = tree.group(lp).parent; q != kNone; q = tree.group(q).parent)
                        if (tree.group(q).kind.kind == Kind::Artifact) in_artifact = true;
                // With a nonzero byte the child normally waits for its logical parent. If that
                // parent lies inside an artifact while no artifact is open here, the child is
                // attached at its own place instead.
                if (in_artifact && !tree.surface.artifact_open) append(tree, p, gid);
            }
            break;
        default:
            append(tree, p, gid);
            break;
    }
    return p;
}

void tags_page_start(TagTree& tree, platform_pdf::Surface& surface,
                     std::optional<platform_pdf::Rect> page_box) {
    if (!tree.tagged) return;
    // Dropped without end_marked, since tags_page_end closed the sequence on its own page.
    // sync_state reopens the artifact on the new surface if the current group is still inside one.
    tree.surface.artifact_open.reset();
    tree.surface.page_box = page_box;
    sync_state(tree, surface);
}

void tags_page_end(TagTree& tree, platform_pdf::Surface& surface) {
    if (!tree.tagged) return;
    // A marked-content sequence has to end in the content stream it began in, so an artifact
    // running over the page break is closed here although its group stays current.
    if (tree.surface.artifact_open) surface.end_marked();
    tree.surface.artifact_open.reset();
}

// The cursor moves one step per call, and the positions in parks and splits are compared with it.
// The calls must therefore match the recorded events one for one: a missed or additional call
// shifts all later groups.
void tags_advance(TagTree& tree, platform_pdf::Surface& surface, bool leaving_logical_child) {
    if (!tree.tagged) return;
    const GroupId old = tree.current;
    if (tree.cursor + 1 >= tree.sequence.size())
        morla_utils::panic("tree traversal didn't complete properly");
    ++tree.cursor;
    const GroupId next = tree.sequence[tree.cursor];
    if (leaving_logical_child) {
        // A group parked for this position is left in place of the old one. Without a record, a
        // logical child that ends in the same group leaves nothing.
        if (tree.park_cursor < tree.parks.size() && tree.parks[tree.park_cursor].position == tree.cursor) {
            leave_group(tree, surface, tree.parks[tree.park_cursor].group);
            ++tree.park_cursor;
        } else if (next != old) {
            leave_group(tree, surface, old);
        }
    } else if (tree.split_cursor < tree.splits.size() &&
               tree.splits[tree.split_cursor].position == tree.cursor) {
        // Several records may share a position: their counts add up.
        std::size_t close = 0;
        while (tree.split_cursor < tree.splits.size() &&
               tree.splits[tree.split_cursor].position == tree.cursor)
            close += tree.splits[tree.split_cursor++].close;
        GroupId o = old;
        // Two records at this position with close 1 and 2 leave three groups, from the old one
        // outward. The loop stops early at the root, id 0, since leave_group panics on it.
        for (std::size_t k = 0; k < close && o != kNone && o != 0; ++k) o = leave_group(tree, surface, o);
    } else if (next != old && is_ancestor(tree, next, old)) {
        // Going up leaves the groups from old to just below next, which stays open. A step down
        // into a child leaves nothing.
        for (GroupId o = old; o != next && o != kNone;) o = leave_group(tree, surface, o);
    }
    tree.current = next;
    sync_state(tree, surface);
}

namespace {

float points(double raw) {
    // There are 127 raw units to a point, so 1270 raw gives 10. A non-finite value becomes 0.
    const double v = raw / 127.0;
    return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

double length_raw(const morla_library::layout::Length& l, double size) {
    // The result is raw, as is size: 254 absolute plus 0.5 em at size 1270 is 254 + 635 = 889,
    // which points() turns into 7.
    const double v = l.abs.to_raw() + l.em.get() * size;
    return std::isfinite(v) ? v : 0.0;
}

// The attributes of a run of `size` from the text-attribute groups around
// it: only the innermost script and highlight count.
TextAttrs text_attrs(const TagTree& tree, double size) {
    namespace txt = morla_library::text;
    TextAttrs attrs;
    bool script = false, highlight = false;
    for (GroupId g : tree.surface.attr_groups) {
        const GroupKind& k = tree.group(g).kind;
        switch (static_cast<TextAttrKind>(k.byte)) {
            case TextAttrKind::Strong:
                attrs.strong = true;
                break;
            case TextAttrKind::Emph:
                attrs.emph = true;
                break;
            case TextAttrKind::Super:
            case TextAttrKind::Sub: {
                if (script || !k.elem) break;
                script = true;
                const bool super = k.byte == static_cast<std::uint8_t>(TextAttrKind::Super);
                const auto& baseline =
                    super ? k.elem->as<txt::SuperElem>().baseline : k.elem->as<txt::SubElem>().baseline;
                const auto& own = super ? k.elem->as<txt::SuperElem>().size : k.elem->as<txt::SubElem>().size;
                // A custom baseline changes sign: -0.5 em comes out as the same shift as the
                // default for Super. At size 1270 the defaults are 5 for Super, -2 for Sub and 6
                // for the line height.
                attrs.baseline_shift = baseline && baseline->is_custom()
                                           ? points(-length_raw(baseline->get(), size))
                                           : points((super ? 0.5 : -0.2) * size);
                attrs.line_height =
                    own && own->is_custom() ? points(length_raw(own->get(), size)) : points(0.6 * size);
                break;
            }
            case TextAttrKind::Highlight: {
                if (highlight || !k.elem) break;
                highlight = true;
                const auto& fill = k.elem->as<txt::HighlightElem>().fill;
                // No fill set takes the library's default, and a fill set to none leaves the
                // highlight empty. In that case the flag still hides highlights further out.
                if (!fill)
                    attrs.highlight = paint_rgb(txt::highlight_default_fill());
                else if (*fill)
                    attrs.highlight = paint_rgb(**fill);
                break;
            }
            case TextAttrKind::Underline:
            case TextAttrKind::Overline:
            case TextAttrKind::Strike: {
                // The first decoration met for the run stays.
                if (attrs.decoration) break;
                attrs.decoration = static_cast<std::uint8_t>(k.byte - 5);
                if (!k.elem) break;
                const std::optional<txt::deco::SmartStroke>* stroke =
                    k.byte == 5   ? &k.elem->as<txt::deco::UnderlineElem>().stroke
                    : k.byte == 6 ? &k.elem->as<txt::deco::OverlineElem>().stroke
                                  : &k.elem->as<txt::deco::StrikeElem>().stroke;
                if (*stroke && (*stroke)->is_custom()) {
                    const auto& st = (*stroke)->get();
                    if (st.paint) attrs.decoration_color = paint_rgb(*st.paint);
                    if (st.thickness) attrs.decoration_thickness = points(length_raw(*st.thickness, size));
                }
                break;
            }
        }
    }
    return attrs;
}

// Marked content in the locale interned as `locale`, if any: named on the
// span where its group speaks another.
OpenContent open_content(TagTree& tree, platform_pdf::Surface& surface, std::optional<std::uint32_t> locale,
                         std::optional<double> text_size) {
    platform_pdf::SpanProperties props;
    if (locale) {
        // The first content with a locale gives it to the group; later content in another one
        // names it on its own span. After "en", a run in "de" with region "CH" opens a span with
        // "de-CH", while a second "en" run adds no property.
        Group& g = tree.group(tree.surface.lang_group);
        if (g.kind.lang == kNone) {
            g.kind.lang = *locale;
        } else if (g.kind.lang != *locale) {
            const Locale& l = tree.locales[*locale];
            props.lang = l.region ? l.lang + "-" + *l.region : l.lang;
        }
    }
    OpenContent open{surface.begin_span(props), {}};
    if (text_size && !tree.surface.attr_groups.empty()) open.attrs = text_attrs(tree, *text_size);
    return open;
}

}  // namespace

std::optional<OpenContent> begin_content(TagTree& tree, platform_pdf::Surface& surface,
                                         const std::optional<Locale>& lang, std::optional<double> text_size) {
    // An empty result means that nothing was opened. end_content accepts it and does nothing, so
    // callers can pass it on unchecked.
    if (!tree.tagged || tree.surface.in_artifact) return std::nullopt;
    std::optional<std::uint32_t> locale;
    if (lang) locale = tree.intern_locale(*lang);
    return open_content(tree, surface, locale, text_size);
}

std::optional<OpenContent> begin_text_content(
    TagTree& tree, platform_pdf::Surface& surface, morla_library::text::lang::Lang lang,
    const std::optional<morla_library::foundations::enums::Region>& region, double text_size) {
    if (!tree.tagged || tree.surface.in_artifact) return std::nullopt;
    // The code's bytes, its length and the region's bytes, and a top bit
    // so that no language packs to 0.
    const std::string_view code = lang.as_str();
    // Code bytes start at bit 0, region bytes sit at 24 and 32, the length at 48 and the region
    // mark at 56. "de" puts 0x6564 in the low bits; a code over three bytes would run into the
    // region.
    std::uint64_t key = std::uint64_t{1} << 63 | std::uint64_t{lang.len()} << 48;
    for (std::size_t i = 0; i < code.size(); ++i)
        key |= std::uint64_t{static_cast<unsigned char>(code[i])} << (8 * i);
    if (region) {
        key |= std::uint64_t{1} << 56 | std::uint64_t{static_cast<unsigned char>(region->code[0])} << 24 |
               std::uint64_t{static_cast<unsigned char>(region->code[1])} << 32;
    }
    if (key != tree.last_text_lang) {
        Locale l{std::string(code), std::nullopt};
        if (region) l.region = std::string(region->as_str());
        tree.last_text_lang_id = tree.intern_locale(l);
        tree.last_text_lang = key;
    }
    return open_content(tree, surface, tree.last_text_lang_id, text_size);
}

void end_content(TagTree& tree, platform_pdf::Surface& surface, std::optional<OpenContent> content) {
    if (!content) return;
    surface.end_marked();
    // The target is the current group as of the last sync_state, so a tags_advance between begin
    // and end would file the content under another group.
    push_content(tree.group(tree.surface.target).children, content->attrs, content->id);
}

bool begin_shape_artifact(TagTree& tree, platform_pdf::Surface& surface, ArtifactType type) {
    // True means that a sequence is left open on the surface for the caller to end. Inside an open
    // artifact the shape is covered already and the answer is false.
    if (!tree.tagged || tree.surface.in_artifact) return false;
    auto [wt, sub] = writer_artifact(type);
    surface.begin_artifact(wt, sub, background_box(tree, type));
    return true;
}

void extend_bboxes(TagTree& tree, std::uint32_t page, const platform_pdf::Rect& r) {
    // Boxes are written for PDF/UA-1 only; content widens the innermost
    // box, and resolution merges inner boxes into outer ones.
    if (!wants_bboxes(tree)) return;
    if (!(r.x0 == r.x0) || !(r.y0 == r.y0) || !(r.x1 == r.x1) || !(r.y1 == r.y1))
        morla_utils::panic("float is NaN");
    BBoxSlot& b = tree.bboxes.at(tree.surface.bboxes.front());
    if (b.invalid) return;
    if (!b.present) {
        // The first content starts the box; later content widens it.
        b = BBoxSlot{true, false, page, r.x0, r.y0, r.x1, r.y1};
    } else if (b.page != page) {
        // Content on a second page drops the box for good: the test of invalid above returns early
        // from then on, even for content back on the first page.
        b.invalid = true;
        b.present = false;
    } else {
        b.x0 = std::min<double>(b.x0, r.x0);
        b.y0 = std::min<double>(b.y0, r.y0);
        b.x1 = std::max<double>(b.x1, r.x1);
        b.y1 = std::max<double>(b.y1, r.y1);
    }
}

ArtifactType artifact_type_of_kind(std::uint8_t k) {
    // The library orders page, pagination-other, layout; the tree
    // pagination-other, layout, page.
    switch (k) {
        case 7:
            return ArtifactType::Page;
        case 8:
            return ArtifactType::PaginationOther;
        case 9:
            return ArtifactType::Layout;
        default:
            // Numbers 0 to 6, 10 and 11 are cast as they are; 12 and above become Other.
            return k <= 11 ? static_cast<ArtifactType>(k) : ArtifactType::Other;
    }
}

std::pair<platform_pdf::ArtifactType, platform_pdf::ArtifactSubtype> writer_artifact(ArtifactType type) {
    using WT = platform_pdf::ArtifactType;
    using WS = platform_pdf::ArtifactSubtype;
    switch (type) {
        case ArtifactType::Header:
            return {WT::Pagination, WS::Header};
        case ArtifactType::Footer:
            return {WT::Pagination, WS::Footer};
        case ArtifactType::Watermark:
            return {WT::Pagination, WS::Watermark};
        case ArtifactType::PageNumber:
            return {WT::Pagination, WS::PageNum};
        case ArtifactType::LineNumber:
            return {WT::Layout, WS::LineNum};
        case ArtifactType::Redaction:
            return {WT::Page, WS::Redaction};
        case ArtifactType::Bates:
            return {WT::Pagination, WS::Bates};
        case ArtifactType::PaginationOther:
            return {WT::Pagination, WS::None};
        case ArtifactType::Page:
            return {WT::Page, WS::None};
        case ArtifactType::Background:
            return {WT::Background, WS::None};
        case ArtifactType::Layout:
        case ArtifactType::Other:
            break;
    }
    return {WT::Layout, WS::None};
}

}  // namespace morla_pdf::tags
