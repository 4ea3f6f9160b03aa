// The equation entries: font choice, block pieces and numbers, inline items.
#include "math/equation.hpp"

#include <algorithm>

#include "inline/util.hpp"
#include "math/context.hpp"
#include "math/run.hpp"
#include "math/shaping.hpp"
#include "math/warn.hpp"
#include "morla_layout/flow/fragment.hpp"
#include "morla_layout/inline/shaping.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/ir/resolve.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::math {

namespace el = lib::foundations::element;
namespace eq = lib::math::equation;
using eq::EquationElem;
using lib::foundations::content::Content;
using lib::layout::Fragment;
using lib::layout::Regions;

// Tries the families of the math fallback list in order and takes the first that yields a font for
// the variant, size and variations; the error arises when the whole list yields none.
SourceResult<Font> find_math_font(Engine& engine, const StyleChain& styles, morla_syntax::Span span) {
    const auto variant = lib::text::font_variant_from_styles(styles);
    const Abs size = lib::text::effective_font_size(styles);
    const auto variations = inline_layout::font_variations_of(styles);
    for (const auto& family : lib::text::text_fallback_from_styles_for_math(styles))
        if (auto f = math_font_for_family(engine, family, variant, size, variations)) return std::move(*f);
    return morla_utils::err(
        lib::diag::DiagnosticList{lib::diag::Diagnostic::error(span, "no font could be found")});
}

void warn_if_not_math_font(const Font& font, Engine& engine, morla_syntax::Span span) {
    if (font.info().flags.math()) return;
    warn_once(engine, span, "current font is not designed for math", {"rendering may be poor"});
}

// The percents are read from the font and passed on as a style, so the property has to be chained
// anew when the font changes, as layout_child does.
lib::foundations::styles::Property script_scale_style(const Font& font) {
    const auto& c = font.math();
    return eq::script_percents_property({c.script_percent_scale_down, c.script_script_percent_scale_down});
}

// ---- inline items ----------------------------------------------------------------

namespace {

// A break may follow a binary operator unless a closing delimiter comes next, and a relation
// unless a closing delimiter or another relation does, so two relations in a row stay together.
// With no next fragment nc is empty and differs from the classes tested, so an operator at the end
// counts as a cut.
bool cuts_after(MathClass cls, const MathFragment* next) {
    const std::optional<MathClass> nc = next ? std::optional(next->class_()) : std::nullopt;
    return (cls == MathClass::Binary && nc != MathClass::Closing) ||
           (cls == MathClass::Relation && nc != MathClass::Closing && nc != MathClass::Relation);
}

}  // namespace

// Cuts the formula into frames at its operators: a, =, b becomes a frame with a and =, a zero-wide
// item, and a frame with b. Were there a space after the =, that space would be the item in
// between and no zero-wide one would be added.
std::vector<inline_layout::InlinePiece> math_fragments_into_inline_items(
    std::vector<MathFragment> fragments) {
    std::vector<inline_layout::InlinePiece> items;
    items.reserve(fragments.size() + 1);
    const std::size_t n = fragments.size();
    bool visible_spaces = false;
    for (std::size_t i = 0; i < n;) {
        // A space right after a cut stands on its own between frames; elsewhere a space is part of
        // its frame's width.
        if (visible_spaces && fragments[i].is_space()) {
            items.emplace_back(inline_layout::AbsoluteItem{fragments[i].width(), true});
            ++i;
            continue;
        }
        // One frame: up to and with the first fragment the line may break
        // after, its extent known before anything is placed.
        std::size_t end = i;
        bool cut = false;
        Abs ascent, descent;
        while (end < n) {
            const MathFragment& f = fragments[end];
            ascent = std::max(ascent, f.ascent());
            descent = std::max(descent, f.descent());
            ++end;
            if (cuts_after(f.class_(), end < n ? &fragments[end] : nullptr)) {
                cut = true;
                break;
            }
        }
        Frame frame = Frame::soft(Size{Abs::zero(), ascent + descent});
        frame.set_baseline(ascent);
        Abs x;
        for (; i < end; ++i) {
            MathFragment& f = fragments[i];
            const Abs fa = f.ascent();
            const Abs fw = f.width();
            frame.push_child(Point{x, ascent - fa}, math_fragment_into_frame(std::move(f)));
            x = x + fw;
        }
        frame.set_size(Size{x, ascent + descent});
        items.emplace_back(std::move(frame));
        visible_spaces = cut;
        if (cut && end < n && !fragments[end].is_space())
            items.emplace_back(inline_layout::AbsoluteItem{Abs::zero(), true});
    }
    return items;
}

// ---- common preparation -------------------------------------------------------------

namespace {

SourceResult<Font> prepare_font(const Content& elem, Engine& engine, const StyleChain& styles) {
    MORLA_TRY_ASSIGN(Font font, find_math_font(engine, styles, elem.span()));
    warn_if_not_math_font(font, engine, elem.span());
    return font;
}

Abs effective(const StyleChain& styles) { return lib::text::effective_font_size(styles); }

bool is_lines(const lib::math::ir::MathItem& root) {
    return root.is_kind(lib::math::ir::ComponentKind::Lines);
}

// The number's content at the element's location.
SourceResult<Frame> layout_number(const Content& elem, Engine& engine,
                                  lib::introspection::locator::Locator locator, const StyleChain& styles,
                                  const lib::model::numbering::Numbering& numbering, Size base) {
    const auto location = elem.location();
    if (!location) morla_utils::panic("a numbered equation has no location");
    MORLA_TRY_ASSIGN(Content number,
                     lib::introspection::counter::counter_display_numbered(
                         eq::equation_counter().key, engine, *location, styles, numbering, elem.span()));
    lib::introspection::locator::SiblingLocator siblings(locator);
    // A fixed key gives the number the same locator whenever the equation is laid out, one apart
    // from the equation's own.
    const lib::introspection::locator::Locator inner = siblings.next(morla_utils::Hash128{1, 0});
    return flow::layout_single_frame(engine, number, inner, styles, flow::SingleRegion{base});
}

// Left means left in both directions, Start just in left-to-right text and End just in
// right-to-left; other values put the number on the right. Bottom-to-top counts with right-to-left
// here.
bool number_on_left(lib::layout::HAlignment h, lib::layout::Dir dir) {
    using lib::layout::HAlignment;
    const bool rtl = dir == lib::layout::Dir::Rtl || dir == lib::layout::Dir::Btt;
    if (rtl) return h == HAlignment::Left || h == HAlignment::End;
    return h == HAlignment::Start || h == HAlignment::Left;
}

struct RowInfo {
    Size size;
    Point pos;
    Abs baseline;
};

RowInfo row_info(const std::pair<Frame, Point>& row) {
    const Frame& f = row.first;
    return {f.size(), row.second, f.baseline() ? *f.baseline() : f.height()};
}

}  // namespace

// Resolves the element to math items, lays them out as rows, splits the rows over the regions and
// sets the number beside the pieces, returning one frame per piece. The split comes before the
// number is laid out, so rows are fitted without regard to the number's height.
SourceResult<Fragment> layout_equation_block(const Content& elem, Engine& engine,
                                             lib::introspection::locator::Locator locator, StyleChain outer,
                                             Regions regions) {
    morla_timing::TimingScope timing("layout_equation_block", elem.span().raw());
    const auto& e = elem.as<EquationElem>();
    if (!el::get_resolved<&EquationElem::block>(e, outer))
        morla_utils::panic("assertion failed: elem.block.get(styles)");
    MORLA_TRY_ASSIGN(Font font, prepare_font(elem, engine, outer));
    lib::foundations::styles::Styles scale;
    scale.push(script_scale_style(font));
    const StyleChain styles = outer.chain(scale);
    // The height is the region's full height, not what remains of it in regions.size.y.
    const Size base{regions.size.x, regions.full};
    MathContext ctx(engine, font, base, elem.span());
    lib::realize::RealizeArenas arenas;
    MORLA_TRY_ASSIGN(lib::math::ir::MathItem root,
                     lib::math::create_math_ir(elem, engine, locator, arenas, styles));

    EquationRows all;
    if (is_lines(root)) {
        MORLA_TRY_ASSIGN(EquationRows r, layout_multiline(root.get_if<lib::math::ir::LinesPayload>()->rows,
                                                          ctx, item_styles(root, styles)));
        all = std::move(r);
    } else {
        MORLA_TRY_ASSIGN(std::vector<MathFragment> frags, ctx.layout_into_fragments(root, styles));
        Frame line = into_line_frame(std::move(frags));
        all.size = line.size();
        all.rows.emplace_back(std::move(line), Point::zero());
    }

    // Whole rows per region.
    std::vector<EquationRows> pieces;
    const bool breakable = el::get_from_styles<lib::layout::container::BlockElem, 2>(styles);
    // An unbreakable block stays in one piece even when it is taller than the region.
    if (!breakable) {
        pieces.push_back(std::move(all));
    } else {
        Abs h = regions.size.y;
        std::size_t bi = 0;
        std::size_t r = 0;
        // True while a later region could offer another height: one in the backlog, or a repeating
        // last region that is not as high as h.
        const auto can_progress = [&] {
            return bi < regions.backlog.size() || (regions.last && *regions.last != h);
        };
        while (r < all.rows.size()) {
            // Row positions count from the top of the whole equation; y0 shifts them so the
            // piece's first row starts at 0.
            const Abs y0 = all.rows[r].second.y;
            EquationRows piece;
            Abs height;
            while (r < all.rows.size()) {
                auto& [frame, pos] = all.rows[r];
                const Abs rh = frame.height();
                // The small tolerance keeps rounding from pushing out a row that just fits.
                const bool fits = (pos.y - y0 + rh).to_raw() <= (h.to_raw() + 0.0001);
                // A row that does not fit ends the piece if can_progress holds, which can leave
                // the piece empty, or if the piece has rows and the last region repeats. Otherwise
                // it is placed and overflows, so a row too tall for the regions cannot keep the
                // loop going forever. With h = last = 50, no backlog and rows 20 high at 0, 30 and
                // 60, the first two end at 50 and fit; the third would end at 80 and opens the
                // next piece.
                if (!fits && (can_progress() || (!piece.rows.empty() && regions.last))) break;
                height = std::max(height, pos.y - y0 + rh);
                piece.rows.emplace_back(std::move(frame), Point{pos.x, pos.y - y0});
                ++r;
            }
            // The piece keeps the whole equation's width, so the pieces align alike.
            piece.size = Size{all.size.x, height};
            pieces.push_back(std::move(piece));
            if (bi < regions.backlog.size())
                h = regions.backlog[bi++];
            else if (regions.last)
                h = *regions.last;
        }
        if (pieces.empty()) pieces.push_back(EquationRows{{}, Size::zero()});
    }

    const auto numbering = el::get_resolved<&EquationElem::numbering>(e, styles);
    Fragment out;
    out.reserve(pieces.size());
    if (!numbering) {
        for (EquationRows& p : pieces) out.push_back(std::move(p).build_frame(true));
        return out;
    }

    MORLA_TRY_ASSIGN(Frame number, layout_number(elem, engine, locator, styles, *numbering, base));
    const Abs size = effective(styles);
    // Half an em separates number and equation: a number 12 wide at size 10 takes 17.
    const Abs full_number_width = number.width() + 0.5 * size;
    const auto align = el::get_resolved<&EquationElem::number_align>(e, styles);
    using lib::layout::HAlignment;
    using lib::layout::VAlignment;
    const VAlignment valign = align.y.value_or(VAlignment::Horizon);
    const HAlignment halign = align.x.value_or(HAlignment::End);
    const lib::layout::Dir dir = lib::layout::text_dir_from_styles(styles);
    const bool left = number_on_left(halign, dir);
    const auto eq_align =
        lib::layout::alignment_resolve(el::get_from_styles<lib::layout::align::AlignElem, 0>(styles), styles)
            .x;
    const std::uint8_t eq_x = static_cast<std::uint8_t>(eq_align);
    const Abs nb = number.baseline() ? *number.baseline() : number.height();

    for (EquationRows& p : pieces) {
        // An empty piece among several stands for a region that was skipped and gets no number; a
        // lone empty one goes on to be numbered.
        if (p.rows.empty() && pieces.size() > 1) {
            out.push_back(std::move(p).build_frame(true));
            continue;
        }
        RowInfo first{p.size, Point::zero(), Abs::zero()}, last = first;
        if (!p.rows.empty()) {
            first = row_info(p.rows.front());
            last = row_info(p.rows.back());
        }
        const bool multi = p.rows.size() >= 2;
        Frame frame = std::move(p).build_frame(true);
        // In an endless width the number's room is added on both sides, so a centred equation
        // stays clear of it: 100 + 2 * 17 = 134.
        const Abs width =
            regions.size.x.is_finite() ? regions.size.x : frame.width() + 2.0 * full_number_width;
        Point offset;
        if (valign == VAlignment::Horizon && multi) {
            offset = frame.resize_aligned(Size{width, std::max(frame.height(), number.height())}, {eq_x, 1});
        } else {
            const bool single = !multi;
            // A number that reaches higher or lower than the row it shares a baseline with makes
            // the frame taller. For a row 9 high with baseline 7 and a number 12 high with nb = 9,
            // above is 2 and below is (12 - 9) - (9 - 7) = 1.
            const Abs above = (single || valign == VAlignment::Top)
                                  ? std::max(Abs::zero(), nb - first.baseline)
                                  : Abs::zero();
            const Abs below =
                (single || valign == VAlignment::Bottom)
                    ? std::max(Abs::zero(), (number.height() - nb) - (last.size.y - last.baseline))
                    : Abs::zero();
            offset = frame.resize_aligned(Size{width, frame.height() + above + below}, {eq_x, 0});
            // The content moves down by above, and offset follows so that ny still finds the rows.
            // In the example ny is 2 + 0 + 7 - 9 = 0.
            frame.translate(Point{Abs::zero(), above});
            offset.y = offset.y + above;
        }
        // An equation aligned to the number's own side moves inwards by the number's width and its
        // gap, so the two do not overlap.
        if (eq_align == lib::layout::AxisAlignment::Start && left)
            frame.translate(Point{full_number_width, Abs::zero()});
        else if (eq_align == lib::layout::AxisAlignment::End && !left)
            frame.translate(Point{-full_number_width, Abs::zero()});
        const Abs nx = left ? Abs::zero() : frame.width() - number.width();
        // Top, or a single row under Horizon, shares the first row's baseline and Bottom the last
        // row's; several rows under Horizon have the number centred on the frame's height.
        Abs ny;
        if (valign == VAlignment::Top || (valign == VAlignment::Horizon && !multi))
            ny = offset.y + first.pos.y + first.baseline - nb;
        else if (valign == VAlignment::Bottom)
            ny = offset.y + last.pos.y + last.baseline - nb;
        else
            ny = (frame.height() - number.height()) / 2.0;
        frame.push_child(Point{nx, ny}, number);
        out.push_back(std::move(frame));
    }
    return out;
}

namespace {

// How far an inline formula may reach past the line's edges into the
// leading before it opens its line.
struct InlineSlack {
    Abs above, below;
};

// At most 0.7 of the leading, and never into the letters of the
// neighbouring lines. Those above hang past their bottom edge down to
// about the font's descender, and a quarter of the leading stays clear of
// it; those below rise past their top edge at most to the font's
// ascender, which already leaves room for accents. A formula taller than
// that opens its line; scripts and small fractions do not.
InlineSlack inline_slack(const Font& font, const StyleChain& styles, Abs size) {
    using lib::foundations::cast::TopEdge;
    using lib::foundations::cast::TopEdgeMetric;
    using lib::foundations::enums::BottomEdge;
    using lib::foundations::enums::BottomEdgeMetric;
    using lib::text::TextElem;
    const auto leading =
        el::get_from_styles<lib::model::par::ParElem, lib::model::par::ParElem::kLeading>(styles);
    const Abs gap = inline_layout::length_at(leading, size);
    // Lines that overlap keep the formula's frame that much taller.
    if (gap <= Abs::zero()) return InlineSlack{0.7 * gap, 0.7 * gap};
    const TopEdge top = el::get_from_styles<TextElem, TextElem::kTopEdge>(styles);
    const BottomEdge bottom = el::get_from_styles<TextElem, TextElem::kBottomEdge>(styles);
    const auto [t, b] = inline_layout::text_edges_with(font, top, bottom, size, std::nullopt);
    const auto [ascender, descender] = inline_layout::text_edges_with(
        font, TopEdge(TopEdgeMetric::Ascender), BottomEdge(BottomEdgeMetric::Descender), size, std::nullopt);
    // Lines whose edges are their glyphs' bounds have nothing hanging out.
    const auto* top_metric = std::get_if<TopEdgeMetric>(&top);
    const auto* bottom_metric = std::get_if<BottomEdgeMetric>(&bottom);
    const bool top_bounds = top_metric && *top_metric == TopEdgeMetric::Bounds;
    const bool bottom_bounds = bottom_metric && *bottom_metric == BottomEdgeMetric::Bounds;
    const Abs rises = top_bounds ? Abs::zero() : std::max(Abs::zero(), ascender - t);
    const Abs hangs = bottom_bounds ? Abs::zero() : std::max(Abs::zero(), descender - b);
    // std::clamp needs its lower bound not to exceed the upper one; the early return for a gap of
    // zero or less sees to that.
    const auto room = [&](Abs free) { return std::clamp(free, Abs::zero(), 0.7 * gap); };
    // With gap 10, hangs 2 and rises 4, above is 7.5 - 2 = 5.5 and below is 6; with hangs 0, above
    // would be 7.5 and is held to 7.
    return InlineSlack{room(0.75 * gap - hangs), room(gap - rises)};
}

}  // namespace

// Builds the pieces and then fits their frames to the line: a frame is at least as tall as the
// text edges, and a formula adds height just where it reaches beyond them by more than the slack.
SourceResult<std::vector<inline_layout::InlinePiece>> layout_equation_inline(
    const Content& elem, Engine& engine, lib::introspection::locator::Locator locator,
    const StyleChain& outer, Size region) {
    morla_timing::TimingScope timing("layout_equation_inline", elem.span().raw());
    const auto& e = elem.as<EquationElem>();
    if (el::get_resolved<&EquationElem::block>(e, outer))
        morla_utils::panic("assertion failed: !elem.block.get(styles)");
    MORLA_TRY_ASSIGN(Font font, prepare_font(elem, engine, outer));
    lib::foundations::styles::Styles scale;
    scale.push(script_scale_style(font));
    const StyleChain styles = outer.chain(scale);
    MathContext ctx(engine, font, region, elem.span());
    lib::realize::RealizeArenas arenas;
    MORLA_TRY_ASSIGN(lib::math::ir::MathItem root,
                     lib::math::create_math_ir(elem, engine, locator, arenas, styles));
    std::vector<inline_layout::InlinePiece> items;
    // An equation of several rows enters the line as one frame, with no place inside it for the
    // line to break.
    if (is_lines(root)) {
        MORLA_TRY_ASSIGN(MathFragment f, ctx.layout_into_fragment(root, styles));
        items.emplace_back(math_fragment_into_frame(std::move(f)));
    } else {
        MORLA_TRY_ASSIGN(std::vector<MathFragment> frags, ctx.layout_into_fragments(root, styles));
        items = math_fragments_into_inline_items(std::move(frags));
    }
    // Gives an empty equation one frame, which the loop below then extends to the text edges.
    if (items.empty()) items.emplace_back(Frame::soft(Size::zero()));

    const Abs size = effective(styles);
    const InlineSlack slack = inline_slack(font, styles, size);
    for (auto& piece : items) {
        Frame* f = std::get_if<Frame>(&piece);
        if (!f) continue;
        const auto [top, bottom] =
            inline_layout::text_edges_of_frame(font, styles, size, f->baseline(), f->height());
        const Abs fa = f->baseline() ? *f->baseline() : f->height();
        const Abs fd = f->height() - fa;
        // Text edges set the least extent, and the slack is taken off the formula's own. With top
        // 7 and slack 4, fa = 12 gives 8, so the content reaches 4 past the frame's top; fa = 5
        // gives 7, so it moves down by 2.
        const Abs ascent = std::max(top, fa - slack.above);
        const Abs descent = std::max(bottom, fd - slack.below);
        f->translate(Point{Abs::zero(), ascent - fa});
        f->set_baseline(ascent);
        f->set_size(Size{f->width(), ascent + descent});
    }
    return items;
}

}  // namespace morla_layout::math
