// The dispatch of math items and the small kinds that only wrap layouts.
#include "math/context.hpp"

#include <string>
#include <utility>

#include "math/accent.hpp"
#include "math/cancel.hpp"
#include "math/equation.hpp"
#include "math/fence.hpp"
#include "math/fraction.hpp"
#include "math/items.hpp"
#include "math/line.hpp"
#include "math/radical.hpp"
#include "math/run.hpp"
#include "math/scripts.hpp"
#include "math/table.hpp"
#include "math/warn.hpp"
#include "morla_layout/flow/fragment.hpp"
#include "morla_layout/inline/box.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/font/math.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"

namespace morla_layout::math {

namespace ir = lib::math::ir;
namespace el = lib::foundations::element;
using ir::ComponentKind;
using ir::MathItemVariant;

namespace {

// The location's hash alone makes the locator, so the same location gives the same one whenever
// the item is laid out again.
lib::introspection::locator::Locator locator_of(const lib::introspection::location::Location& loc) {
    return lib::introspection::locator::Locator(loc.hash(), nullptr);
}

// Joins the group into one fragment and wraps that under the group's own size and class. Italics
// correction and accent attachments are read first, since from_frame takes just the frame and the
// fragment is moved into it.
SourceResult<void> layout_group(const MathItem& item, MathContext& ctx, const StyleChain& styles) {
    // This does not loop back through dispatch: layout_into_fragments takes a group apart and lays
    // out its children one by one.
    MORLA_TRY_ASSIGN(MathFragment inner, ctx.layout_into_fragment(item, styles));
    const Abs italics = inner.italics_correction();
    const auto attach = inner.is_tag() ? std::array<Abs, 2>{} : inner.accent_attach();
    FrameFragment f = FrameFragment::from_frame(math_fragment_into_frame(std::move(inner)), styles,
                                                item.props().size, item.props().class_);
    f.italics_correction = italics;
    f.accent_attach = attach;
    ctx.push_frame_fragment(std::move(f));
    return morla_utils::ok;
}

// With text_lines, a frame 30 high and an axis height of 2.5 get a baseline at 17.5, which puts
// the frame's middle 2.5 above the baseline.
SourceResult<void> layout_lines(const ir::LinesPayload& lines, MathContext& ctx, const StyleChain& styles,
                                const MathItem& item) {
    MORLA_TRY_ASSIGN(EquationRows rows, layout_multiline(lines.rows, ctx, styles));
    Frame frame = std::move(rows).build_frame(false);
    // Lines of text (and a root's radicand) sit centred on the math axis.
    if (lines.text_lines) frame.set_baseline(axis_height(ctx, styles) + frame.height() / 2.0);
    FrameFragment f =
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_);
    ctx.push_frame_fragment(std::move(f));
    return morla_utils::ok;
}

SourceResult<void> layout_box_item(const ir::BoxPayload& box, MathContext& ctx, const StyleChain& styles,
                                   const MathItem& item) {
    MORLA_TRY_ASSIGN(Frame frame, inline_layout::layout_box(*box.content, ctx.engine,
                                                            locator_of(box.location), styles, ctx.region));
    ctx.push_frame_fragment(
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_));
    return morla_utils::ok;
}

SourceResult<void> layout_external_item(const ir::ExternalPayload& ext, MathContext& ctx,
                                        const StyleChain& styles, const MathItem& item) {
    // A math element that reaches here has no resolver yet; laid out as
    // content it would become an equation again.
    const auto& record = ext.content->elem();
    // The element's source path decides. The error points at the item, or at the whole equation
    // when the item's span is detached.
    if (record.source_path.starts_with("math/")) {
        const std::string message = "math layout of `" + std::string(record.name) + "` is not supported yet";
        return morla_utils::err(lib::diag::DiagnosticList{
            lib::diag::Diagnostic::error(item.props().span.is_detached() ? ctx.span : item.props().span,
                                         morla_utils::CompactStr(message))});
    }
    MORLA_TRY_ASSIGN(Frame frame,
                     flow::layout_single_frame(ctx.engine, *ext.content, locator_of(ext.location), styles,
                                               flow::SingleRegion{ctx.region}));
    // A baseline set by the content stays. Otherwise the frame is centred on the math axis: 20
    // high with an axis height of 2.5 gives 10 + 2.5 = 12.5.
    if (!frame.baseline()) frame.set_baseline(frame.height() / 2.0 + axis_height(ctx, styles));
    ctx.push_frame_fragment(
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_));
    return morla_utils::ok;
}

// Payloads are dereferenced unchecked, so an item's kind and the alternative stored in it must
// agree. Spaces, tags and other items that are not components do not come here; layout_item
// handles them first.
SourceResult<void> dispatch(const MathItem& item, MathContext& ctx, const StyleChain& styles) {
    switch (item.kind()) {
        case ComponentKind::Group:
            return layout_group(item, ctx, styles);
        case ComponentKind::Lines:
            return layout_lines(*item.get_if<ir::LinesPayload>(), ctx, styles, item);
        case ComponentKind::Text:
            return layout_text_item(*item.get_if<ir::TextPayload>(), ctx, styles, item);
        case ComponentKind::Number:
            return layout_number_item(*item.get_if<ir::NumberPayload>(), ctx, styles, item);
        case ComponentKind::Glyph:
            return layout_glyph_item(*item.glyph(), ctx, styles, item);
        case ComponentKind::Table:
            return layout_table(*item.get_if<std::unique_ptr<ir::TablePayload>>()->get(), ctx, styles, item);
        case ComponentKind::Accent:
            return layout_accent(*item.get_if<std::unique_ptr<ir::AccentPayload>>()->get(), ctx, styles,
                                 item);
        case ComponentKind::Cancel:
            return layout_cancel(*item.get_if<std::unique_ptr<ir::CancelPayload>>()->get(), ctx, styles,
                                 item);
        case ComponentKind::Line:
            return layout_line_item(*item.get_if<std::unique_ptr<ir::LinePayload>>()->get(), ctx, styles,
                                    item);
        case ComponentKind::Box:
            return layout_box_item(*item.get_if<ir::BoxPayload>(), ctx, styles, item);
        // Nothing is pushed for the element itself, yet layout_component still adds the spaces
        // around it.
        case ComponentKind::MathmlElement:
            warn_once(ctx.engine, item.props().span, "MathML element was ignored during paged export");
            return morla_utils::ok;
        case ComponentKind::External:
            return layout_external_item(*item.get_if<ir::ExternalPayload>(), ctx, styles, item);
        case ComponentKind::Scripts:
            return layout_scripts(*std::get<std::unique_ptr<ir::ScriptsPayload>>(item.payload()), ctx, styles,
                                  item);
        case ComponentKind::Primes:
            return layout_primes(*std::get<std::unique_ptr<ir::PrimesPayload>>(item.payload()), ctx, styles,
                                 item);
        case ComponentKind::Fraction:
            return layout_fraction(*std::get<std::unique_ptr<ir::FractionPayload>>(item.payload()), ctx,
                                   styles, item);
        case ComponentKind::SkewedFraction:
            return layout_skewed_fraction(
                *std::get<std::unique_ptr<ir::SkewedFractionPayload>>(item.payload()), ctx, styles, item);
        case ComponentKind::Radical:
            return layout_radical(*std::get<std::unique_ptr<ir::RadicalPayload>>(item.payload()), ctx, styles,
                                  item);
        case ComponentKind::Fenced:
            return layout_fenced(*std::get<std::unique_ptr<ir::FencedPayload>>(item.payload()), ctx, styles,
                                 item);
    }
    morla_utils::panic("a math item of an unknown kind");
}

// Spacing around the component and its own layout, under `styles`.
SourceResult<void> layout_component(MathContext& ctx, const MathItem& item, const StyleChain& styles) {
    const auto& props = item.props();
    // Spaces are stored in ems of the size these styles give: 0.2 at size 10 pushes 2.
    const double size = lib::text::effective_font_size(styles).to_raw();
    if (props.has_left_space() && !props.suppress_left_space && props.left_space != 0)
        ctx.push(SpaceFragment{finite_abs(props.left_space * size)});
    // Fragments keep their order in the list, so the item must come between its two spaces. On
    // failure the left space stays behind, and layout_into_fragments cuts it off.
    MORLA_TRY(dispatch(item, ctx, styles));
    if (props.has_right_space() && props.right_space != 0)
        ctx.push(SpaceFragment{finite_abs(props.right_space * size)});
    return morla_utils::ok;
}

// Only the family list is compared: a child that differs in size or weight alone keeps the current
// font.
bool same_families(const StyleChain& a, const StyleChain& b) {
    using lib::text::TextElem;
    const auto& fa = el::get_from_styles<TextElem, TextElem::kFont>(a);
    const auto& fb = el::get_from_styles<TextElem, TextElem::kFont>(b);
    return fa == fb;
}

}  // namespace

// An axis height of 0.25 em at size 10 gives 2.5. The font is the top of the stack, so within
// layout_child it is the child's.
Abs axis_height(const MathContext& ctx, const StyleChain& styles) {
    return finite_abs(ctx.font().math().axis_height.get() * lib::text::effective_font_size(styles).to_raw());
}

// The first base written stays: a second call finds relative_to set and returns false, as do an
// item that is no glyph and an axis with no request. The write goes through the const reference
// into the tree itself, whereas the accent code fills the same field in a copy.
bool write_stretch_base(const MathItem& item, bool vertical, Abs base) noexcept {
    const ir::GlyphItem* g = item.glyph();
    if (!g) return false;
    auto& request = const_cast<ir::GlyphItem*>(g)->*(vertical ? &ir::GlyphItem::vertical_stretch
                                                              : &ir::GlyphItem::horizontal_stretch);
    if (request.state == ir::GlyphStretch::State::None || request.relative_to) return false;
    request.relative_to = base.to_raw();
    return true;
}

SourceResult<void> MathContext::layout_item(const MathItem& item, const StyleChain& outer) {
    switch (item.variant()) {
        case MathItemVariant::Spacing: {
            const auto& s = *item.get_if<ir::SpacingPayload>();
            // The em part uses the font size stored in the payload, not the one in outer: 3
            // absolute plus 0.5 em at 10 gives 8.
            const double w = s.amount.abs.to_raw() + finite_or_zero(s.amount.em.get() * s.font_size);
            push(SpaceFragment{finite_abs(w)});
            return morla_utils::ok;
        }
        case MathItemVariant::Space: {
            const double em = font().math().space_width.get();
            // Zero is tested first because 0 times an infinite size would be NaN.
            const double w = em == 0 ? 0 : em * lib::text::effective_font_size(outer).to_raw();
            push(SpaceFragment{finite_abs(w)});
            return morla_utils::ok;
        }
        case MathItemVariant::Tag:
            push(TagFragment{*item.get_if<ir::TagPayload>()->tag});
            return morla_utils::ok;
        case MathItemVariant::Linebreak:
        case MathItemVariant::AlignPoint:
            return morla_utils::ok;
        case MathItemVariant::Component:
            break;
    }
    return layout_component(*this, item, item_styles(item, outer));
}

SourceResult<void> MathContext::layout_child(const MathItem& child, const StyleChain& styles) {
    const StyleChain& own = item_styles(child, styles);
    // The common case: the font on top of the stack serves the child too. Items that are not
    // components take this path whatever their styles.
    if (!child.is_component() || same_families(own, styles)) return layout_item(child, styles);
    MORLA_TRY_ASSIGN(Font f, find_math_font(engine, own, child.props().span));
    lib::foundations::styles::Styles scale;
    scale.push(script_scale_style(f));
    const StyleChain scaled = own.chain(scale);
    fonts.push_back(std::move(f));
    // Calls layout_component and not layout_item, which would look up the child's own styles again
    // and lose the scale. The result is held until after the pop: returning early on an error
    // would leave the child's font on the stack for the items that follow.
    SourceResult<void> r = layout_component(*this, child, scaled);
    fonts.pop_back();
    return r;
}

SourceResult<std::vector<MathFragment>> MathContext::layout_into_fragments(const MathItem& item,
                                                                           const StyleChain& outer) {
    // The list is shared with the callers' unfinished work, so this call owns just what lies from
    // n on. It must leave the length at n on success and on failure.
    const std::size_t n = fragments.size();
    const StyleChain& styles = item_styles(item, outer);
    // The request is taken and cleared before a child is laid out; otherwise a nested group would
    // write its offsets into the same list.
    std::vector<std::size_t>* marks = std::exchange(child_marks, nullptr);
    if (const auto* g = item.get_if<ir::GroupPayload>(); g && item.is_component()) {
        for (const MathItem& child : g->items) {
            // Offsets count from this call's start: with n = 4 and 6 fragments in the list, the
            // child starts at 2. A child that adds nothing shares its mark with the next.
            if (marks) marks->push_back(fragments.size() - n);
            SourceResult<void> r = layout_child(child, styles);
            if (r.is_err()) {
                fragments.erase(fragments.begin() + static_cast<std::ptrdiff_t>(n), fragments.end());
                return morla_utils::err(std::move(r).error());
            }
        }
    } else {
        SourceResult<void> r = layout_item(item, outer);
        if (r.is_err()) {
            fragments.erase(fragments.begin() + static_cast<std::ptrdiff_t>(n), fragments.end());
            return morla_utils::err(std::move(r).error());
        }
    }
    // Moves the tail out and then erases the emptied slots; the fragments before n are untouched.
    std::vector<MathFragment> out(std::make_move_iterator(fragments.begin() + static_cast<std::ptrdiff_t>(n)),
                                  std::make_move_iterator(fragments.end()));
    fragments.erase(fragments.begin() + static_cast<std::ptrdiff_t>(n), fragments.end());
    return out;
}

SourceResult<MathFragment> MathContext::layout_into_fragment(const MathItem& item, const StyleChain& styles) {
    MORLA_TRY_ASSIGN(std::vector<MathFragment> frags, layout_into_fragments(item, styles));
    // A lone fragment passes through unwrapped, so a single glyph stays a glyph for the caller. An
    // empty list goes on to into_line_frame, just as several fragments do.
    if (frags.size() == 1) return std::move(frags.front());
    // One extended glyph or one frame that is not text-like makes the whole false; other fragments
    // have no say, and an empty list stays true.
    bool text_like = true;
    for (const MathFragment& f : frags) {
        if (const auto* g = f.get_if<GlyphFragment>()) text_like = text_like && !g->extended_shape;
        if (const auto* fr = f.get_if<FrameFragment>()) text_like = text_like && fr->text_like;
    }
    const StyleChain& own = item_styles(item, styles);
    FrameFragment f = FrameFragment::from_frame(into_line_frame(std::move(frags)), own,
                                                lib::math::equation::math_size_of(own), std::nullopt);
    f.text_like = text_like;
    return MathFragment(std::move(f));
}

}  // namespace morla_layout::math
