// Directions, the text direction of a chain and what follows from it, text
// edges, font-relative lengths and justification limits.
#include "morla_library/layout/dir.hpp"

#include <cmath>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"

namespace morla_library::layout {

namespace {

using foundations::Value;
using foundations::ValueKind;
using foundations::cast::AcceptedTypes;
using foundations::styles::StyleChain;
using morla_utils::err;
using text::TextElem;

// A product that is not a finite number counts as 0.
double finite_or_zero(double x) noexcept { return std::isfinite(x) ? x : 0.0; }
// A sum that is not a number counts as 0.
double number_or_zero(double x) noexcept { return std::isnan(x) ? 0.0 : x; }

// a + b × size, with both rules applied; in raw units.
Abs length_at(const Length& l, Abs size) noexcept {
    // The product is checked apart from the sum, so a bad em part cannot spoil the absolute one.
    // An em part of 2 at a size of 10 adds 20 raw units; infinity times a size of 0 is not a
    // number and adds nothing.
    const double product = finite_or_zero(l.em.get() * size.to_raw());
    // The product is finite by now, so a sum that is not a number can only come from the absolute
    // part itself. An infinite absolute part is not caught here and stays infinite.
    return Abs::raw(number_or_zero(l.abs.to_raw() + product));
}

// metric (fractions of the em) × size.
Abs em_at(Em e, Abs size) noexcept { return Abs::raw(finite_or_zero(e.get() * size.to_raw())); }

Abs effective_font_size(const StyleChain& styles) { return text::effective_font_size(styles); }

}  // namespace

// ---- directions -------------------------------------------------------------------

std::string_view dir_name(Dir d) noexcept {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when Dir gains one.
    switch (d) {
        case Dir::Ltr:
            return "ltr";
        case Dir::Rtl:
            return "rtl";
        case Dir::Ttb:
            return "ttb";
        case Dir::Btt:
            return "btt";
    }
    // Reached only by a value that is none of the four enumerators.
    return "ltr";
}

// Directions have no value kind of their own: they travel as dynamic values, and value_as_dir
// reads them back. DynamicTraits<Dir> at the end of these definitions supplies their type and
// printed form.
Value dir_value(Dir d) { return foundations::value_from_dynamic(d); }

// Gives a pointer to the direction held by the value and not a copy, so it must not be used after
// v is gone. Null tells the caller that v is of another kind.
const Dir* value_as_dir(const Value& v) noexcept {
    // The kind is checked first, so that as_dynamic() is only asked of a dynamic value.
    if (!v.is(ValueKind::Dyn)) return nullptr;
    return v.as_dynamic().downcast<Dir>();
}

// There are three ways out: auto, a horizontal direction, or an error. A vertical direction has
// the right type and the wrong axis, so it gets its own message instead of the general one about
// types.
diag::HintedResult<TextDir> text_dir_from_value(Value v) {
    if (v.is(ValueKind::Auto)) return TextDir::auto_();
    if (const Dir* d = value_as_dir(v)) {
        if (!dir_is_horizontal(*d)) return err(diag::hinted_from_str("text direction must be horizontal"));
        return TextDir::custom(*d);
    }
    // Here v is neither auto nor a direction. The message is built from the types TextDirCast
    // accepts and from the value that was found.
    return err(foundations::cast::expected_found_error(foundations::args::TextDirCast::input(), v));
}

// ---- the end points of a direction -------------------------------------------------

namespace {

namespace native = foundations::native;

constexpr std::string_view kDirSource = "layout/dir";

// `start`: ltr left, rtl right, ttb top, btt bottom; `end` the other side.
Alignment dir_end_point(Dir d, bool start) noexcept {
    // The result names a physical side and not the relative Start or End, so it needs no text
    // direction to be read. For example, Rtl with start set gives Right, and Btt without it gives
    // Top.
    switch (d) {
        case Dir::Ltr:
            return Alignment::horizontal(start ? HAlignment::Left : HAlignment::Right);
        case Dir::Rtl:
            return Alignment::horizontal(start ? HAlignment::Right : HAlignment::Left);
        case Dir::Ttb:
            return Alignment::vertical(start ? VAlignment::Top : VAlignment::Bottom);
        case Dir::Btt:
            return Alignment::vertical(start ? VAlignment::Bottom : VAlignment::Top);
    }
    return Alignment::horizontal(HAlignment::Left);
}

// One body serves both `start` and `end`. The side is a template argument, so each instantiation
// is a plain function whose address fits the `.call` field of its record.
template <bool Start>
diag::SourceResult<Value> end_point_call(engine::Engine&, const foundations::context::Context&,
                                         foundations::args::Args& args) {
    // The direction is taken out of the arguments before finish() is called on them. Either step
    // returns early with its error, so the result is built only when both succeed.
    MORLA_TRY_ASSIGN(Dir self, foundations::args::cast_self_arg_direction(args));
    MORLA_TRY(args.finish());
    return foundations::value_from_dynamic(dir_end_point(self, Start));
}

AcceptedTypes direction_t() { return AcceptedTypes::of_type(foundations::ty::kDirectionType); }
AcceptedTypes returns_alignment() { return AcceptedTypes::of_type(foundations::ty::kAlignmentType); }

// Parameter lists are functions whose addresses go into the records. A list is thus built when it
// is asked for, and not while the constants are initialised.
std::vector<native::ParamInfo> start_params() {
    return {native::param_self(direction_t(), "Dir::start::self_")};
}
std::vector<native::ParamInfo> end_params() { return {native::param_self(direction_t(), "Dir::end::self_")}; }

// The template flag in `.call` has to agree with the name: true belongs to `start`, false to
// `end`. Nothing checks this at compile time, since both instantiations have the same type.
const native::NativeFuncRecord kDirStart = {
    .call = &end_point_call<true>,
    .name = "start",
    .title = "Start",
    .docs =
        "The start point of this direction, as an alignment.\n\n"
        "```example\n"
        "#ltr.start() \\\n"
        "#rtl.start() \\\n"
        "#ttb.start() \\\n"
        "#btt.start()\n"
        "```",
    .source_path = kDirSource,
    .qualified_name = "Dir::start",
    .params = &start_params,
    .returns = &returns_alignment,
};
const native::NativeFuncRecord kDirEnd = {
    .call = &end_point_call<false>,
    .name = "end",
    .title = "End",
    .docs =
        "The end point of this direction, as an alignment.\n\n"
        "```example\n"
        "#ltr.end() \\\n"
        "#rtl.end() \\\n"
        "#ttb.end() \\\n"
        "#btt.end()\n"
        "```",
    .source_path = kDirSource,
    .qualified_name = "Dir::end",
    .params = &end_params,
    .returns = &returns_alignment,
};

diag::SourceResult<Value> inv_call(engine::Engine&, const foundations::context::Context&,
                                   foundations::args::Args& args) {
    MORLA_TRY_ASSIGN(Dir self, foundations::args::cast_self_arg_direction(args));
    MORLA_TRY(args.finish());
    return dir_value(dir_inv(self));
}

diag::SourceResult<Value> axis_call(engine::Engine&, const foundations::context::Context&,
                                    foundations::args::Args& args) {
    MORLA_TRY_ASSIGN(Dir self, foundations::args::cast_self_arg_direction(args));
    MORLA_TRY(args.finish());
    // These two strings are also listed by returns_axis(); a change to one place has to be made in
    // the other.
    return Value::from_str(dir_is_horizontal(self) ? "horizontal" : "vertical");
}

diag::SourceResult<Value> sign_call(engine::Engine&, const foundations::context::Context&,
                                    foundations::args::Args& args) {
    MORLA_TRY_ASSIGN(Dir self, foundations::args::cast_self_arg_direction(args));
    MORLA_TRY(args.finish());
    // Gives 1 or -1 and never 0, so a script can multiply a distance by it.
    return Value::from_int(dir_is_positive(self) ? 1 : -1);
}

using SideArgCast = foundations::args::FnCast<Side, &side_from_alignment>;

// One body for `from` and `to`, told apart by the flag. Unlike the methods above, it takes no
// direction: the only argument is a side, and a direction is the result.
template <bool From>
diag::SourceResult<Value> by_side_call(engine::Engine&, const foundations::context::Context&,
                                       foundations::args::Args& args) {
    // SideArgCast runs the argument through side_from_alignment, so `center` or an alignment with
    // both axes is refused here, before a direction is looked up.
    MORLA_TRY_ASSIGN(Side side, foundations::args::expect_positional<SideArgCast>(args, "side"));
    MORLA_TRY(args.finish());
    return dir_value(From ? dir_from_side(side) : dir_to_side(side));
}

// Shared by `inv`, `axis` and `sign`. `start` and `end` keep lists of their own because they pass
// an extra string for the self parameter.
std::vector<native::ParamInfo> self_params() { return {native::param_self(direction_t())}; }
std::vector<native::ParamInfo> side_params() {
    return {native::param_positional("side", AcceptedTypes::of_type(foundations::ty::kAlignmentType),
                                     "The side at which the direction starts or ends.")};
}
AcceptedTypes returns_direction() { return direction_t(); }
// Names the two exact strings and not just the string type, so the declared return type is as
// narrow as what axis_call really gives.
AcceptedTypes returns_axis() {
    return AcceptedTypes::union_of({AcceptedTypes::of_value(Value::from_str("horizontal")),
                                    AcceptedTypes::of_value(Value::from_str("vertical"))});
}
AcceptedTypes returns_int() { return AcceptedTypes::of_type(foundations::ty::kIntType); }

const native::NativeFuncRecord kDirInv = {
    .call = &inv_call,
    .name = "inv",
    .title = "Inverse",
    .docs = "The inverse direction: `ltr` and `rtl` swap, and so do `ttb` and `btt`.",
    .source_path = kDirSource,
    .qualified_name = "Dir::inv",
    .params = &self_params,
    .returns = &returns_direction,
};
const native::NativeFuncRecord kDirAxis = {
    .call = &axis_call,
    .name = "axis",
    .title = "Axis",
    .docs = "The axis this direction belongs to, either `\"horizontal\"` or `\"vertical\"`.",
    .source_path = kDirSource,
    .qualified_name = "Dir::axis",
    .params = &self_params,
    .returns = &returns_axis,
};
const native::NativeFuncRecord kDirSign = {
    .call = &sign_call,
    .name = "sign",
    .title = "Sign",
    .docs = "1 for a direction along its axis's coordinate (`ltr`, `ttb`), -1 otherwise.",
    .source_path = kDirSource,
    .qualified_name = "Dir::sign",
    .params = &self_params,
    .returns = &returns_int,
};
// `from` and `to` use side_params, which has no self entry: they are called on the type, as in
// `direction.from(left)`, and not on a direction.
const native::NativeFuncRecord kDirFrom = {
    .call = &by_side_call<true>,
    .name = "from",
    .title = "From",
    .docs = "The direction that starts at a side: `direction.from(left)` is `ltr`.",
    .source_path = kDirSource,
    .qualified_name = "Dir::from",
    .params = &side_params,
    .returns = &returns_direction,
};
const native::NativeFuncRecord kDirTo = {
    .call = &by_side_call<false>,
    .name = "to",
    .title = "To",
    .docs = "The direction that ends at a side: `direction.to(left)` is `rtl`.",
    .source_path = kDirSource,
    .qualified_name = "Dir::to",
    .params = &side_params,
    .returns = &returns_direction,
};

}  // namespace

// The names come from dir_name, which also gives the printed form of a direction. What is printed
// is therefore a name that stands for the same direction wherever these values are defined.
void define_dir_values(foundations::scope::Scope& s) {
    for (Dir d : {Dir::Ltr, Dir::Rtl, Dir::Ttb, Dir::Btt}) s.define_value(dir_name(d), dir_value(d));
}

// Builds the scope with the four directions as values beside the seven functions. The records
// handed over are constants of static storage duration, so they outlive the scope that is
// returned.
foundations::scope::Scope dir_scope() {
    foundations::scope::Scope s;
    define_dir_values(s);
    s.define_native(kDirFrom);
    s.define_native(kDirTo);
    s.define_native(kDirAxis);
    s.define_native(kDirSign);
    s.define_native(kDirStart);
    s.define_native(kDirEnd);
    s.define_native(kDirInv);
    return s;
}

// The reverse of dir_end_point with start set: Rtl starts at the right, so Right gives Rtl. A
// change to either mapping has to be matched in the other, or `from` and `start` stop agreeing.
Dir dir_from_side(Side s) noexcept {
    switch (s) {
        case Side::Left:
            return Dir::Ltr;
        case Side::Top:
            return Dir::Ttb;
        case Side::Right:
            return Dir::Rtl;
        case Side::Bottom:
            return Dir::Btt;
    }
    return Dir::Ltr;
}

// Accepts just left, right, top and bottom. It is also the cast behind SideArgCast, so its
// messages are what a script sees from `from` and `to`.
diag::HintedResult<Side> side_from_alignment(Value v) {
    const Alignment* a = alignment_of_value(v);
    // A null pointer means that the value is no alignment at all, which is a type error. An
    // alignment that names no side gets the other message below.
    if (!a) {
        return err(foundations::cast::expected_found_error(
            AcceptedTypes::of_type(foundations::ty::kAlignmentType), v));
    }
    // The shape is tested before x() or y() is dereferenced, since each of them is optional and is
    // present only when the alignment has that axis.
    if (a->shape() == Alignment::Shape::H) {
        if (*a->x() == HAlignment::Left) return Side::Left;
        if (*a->x() == HAlignment::Right) return Side::Right;
    } else if (a->shape() == Alignment::Shape::V) {
        if (*a->y() == VAlignment::Top) return Side::Top;
        if (*a->y() == VAlignment::Bottom) return Side::Bottom;
    }
    // Reached by center and horizon, by alignments with both axes, and by start and end, which
    // name no side until a text direction is known.
    return err(diag::hinted_from_str("cannot convert this alignment to a side"));
}

// A direction set in the styles wins over the language. The language is only looked up when the
// direction is auto, and then gives Rtl for a right-to-left language and Ltr otherwise.
Dir text_dir_from_styles(const StyleChain& styles) {
    const TextDir dir = foundations::element::get_from_styles<TextElem, TextElem::kDir>(styles);
    if (dir.is_custom()) return dir.get();
    const text::lang::Lang lang = foundations::element::get_from_styles<TextElem, TextElem::kLang>(styles);
    return text::lang::lang_is_rtl(lang) ? Dir::Rtl : Dir::Ltr;
}

// ---- alignments -----------------------------------------------------------------------

ResolvedAlignment alignment_resolve_in(const Alignment& alignment, Dir dir) noexcept {
    const bool positive = dir_is_positive(dir);
    AxisAlignment x = AxisAlignment::Start;
    // A missing horizontal part counts as Start and not as Left, so it follows the text direction.
    // For example, `top` alone under Rtl resolves to End on the x axis and Start on the y axis.
    switch (alignment.x().value_or(HAlignment::Start)) {
        case HAlignment::Start:
            x = positive ? AxisAlignment::Start : AxisAlignment::End;
            break;
        // Left and Right ignore the direction: the x axis runs from left to right, so its start is
        // the left edge in right-to-left text too.
        case HAlignment::Left:
            x = AxisAlignment::Start;
            break;
        case HAlignment::Center:
            x = AxisAlignment::Center;
            break;
        case HAlignment::Right:
            x = AxisAlignment::End;
            break;
        case HAlignment::End:
            x = positive ? AxisAlignment::End : AxisAlignment::Start;
            break;
    }
    AxisAlignment y = AxisAlignment::Start;
    // The vertical part does not depend on dir, and a missing one counts as Top.
    switch (alignment.y().value_or(VAlignment::Top)) {
        case VAlignment::Top:
            y = AxisAlignment::Start;
            break;
        case VAlignment::Horizon:
            y = AxisAlignment::Center;
            break;
        case VAlignment::Bottom:
            y = AxisAlignment::End;
            break;
    }
    return {x, y};
}

// The same horizontal rules as in alignment_resolve_in, for a type that has no centre. The two
// have to be kept in step, or the same word would land on different sides: End under Rtl gives the
// axis start in both.
AxisAlignment outer_alignment_resolve_in(OuterHAlignment alignment, Dir dir) noexcept {
    const bool positive = dir_is_positive(dir);
    switch (alignment) {
        case OuterHAlignment::Start:
            return positive ? AxisAlignment::Start : AxisAlignment::End;
        case OuterHAlignment::Left:
            return AxisAlignment::Start;
        case OuterHAlignment::Right:
            return AxisAlignment::End;
        case OuterHAlignment::End:
            return positive ? AxisAlignment::End : AxisAlignment::Start;
    }
    return AxisAlignment::Start;
}

// Looks the text direction up in the styles and leaves the rest to the _in form, which a caller
// that already knows the direction can use without a chain.
ResolvedAlignment alignment_resolve(const Alignment& alignment, const StyleChain& styles) {
    return alignment_resolve_in(alignment, text_dir_from_styles(styles));
}

AxisAlignment outer_alignment_resolve(OuterHAlignment alignment, const StyleChain& styles) {
    return outer_alignment_resolve_in(alignment, text_dir_from_styles(styles));
}

// ---- text edges -------------------------------------------------------------------------

std::pair<Abs, Abs> text_edge_resolve_with(const FontEdgeMetrics& font, const TopEdge& top,
                                           const BottomEdge& bottom, Abs font_size, const EdgeBounds& bounds,
                                           const std::optional<GlyphBox>& glyph_box) {
    // A box coordinate in font units at the font size.
    const auto box_at = [&](double units) {
        // With 1000 units to the em, a coordinate of 700 at a size of 10 comes out as 7. If
        // units_per_em is 0 the quotient is not finite and the box edge counts as 0.
        return Abs::raw(finite_or_zero(units / font.units_per_em * font_size.to_raw()));
    };
    // At most one of frame and glyph is set. When neither is, or when a glyph has no box, a Bounds
    // metric adds nothing and the edge stays on the baseline.
    const EdgeFrame* frame = std::get_if<EdgeFrame>(&bounds);
    const bool glyph = std::holds_alternative<EdgeGlyph>(bounds);

    // Starts at zero and is left there by Baseline, which therefore needs no assignment. The
    // distance is measured upwards from the baseline.
    Abs t;
    if (const Length* l = std::get_if<Length>(&top)) {
        t = length_at(*l, font_size);
    } else {
        switch (std::get<TopEdgeMetric>(top)) {
            case TopEdgeMetric::Ascender:
                t = em_at(font.ascender, font_size);
                break;
            case TopEdgeMetric::CapHeight:
                t = em_at(font.cap_height, font_size);
                break;
            case TopEdgeMetric::XHeight:
                t = em_at(font.x_height, font_size);
                break;
            case TopEdgeMetric::Baseline:
                break;
            case TopEdgeMetric::Bounds:
                if (glyph && glyph_box) {
                    t = box_at(glyph_box->top);
                } else if (frame) {
                    // A frame without a baseline is taken to sit on it with its bottom edge, so
                    // the top is the full height. With a height of 12, a baseline of 9 gives a top
                    // of 9 and no baseline gives 12.
                    t = frame->baseline.value_or(frame->height);
                }
                break;
        }
    }

    // Measured downwards from the baseline, the opposite sense to the lengths and font metrics it
    // is made from, which is why those are negated below.
    Abs b;
    if (const Length* l = std::get_if<Length>(&bottom)) {
        b = -length_at(*l, font_size);
    } else {
        switch (std::get<BottomEdgeMetric>(bottom)) {
            case BottomEdgeMetric::Baseline:
                break;
            case BottomEdgeMetric::Descender:
                // A descender of -0.2 em at a size of 10 comes out as 2.
                b = -em_at(font.descender, font_size);
                break;
            case BottomEdgeMetric::Bounds:
                if (glyph && glyph_box) {
                    b = -box_at(glyph_box->bottom);
                } else if (frame) {
                    // What is left of the height below the baseline: 12 - 9 = 3, or 0 for a frame
                    // without a baseline. Together with the top this adds up to the height of the
                    // frame again.
                    b = frame->height - frame->baseline.value_or(frame->height);
                }
                break;
        }
    }
    return {t, b};
}

// ---- relative lengths -------------------------------------------------------------------

Rel rel_resolve_at(const Rel& rel, Abs font_size) noexcept {
    // Without an em part there is nothing to resolve, and the value goes back exactly as it came,
    // whatever the font size.
    if (rel.abs.em.is_zero()) return rel;
    // The em part is folded into the absolute one and the ratio is left for the caller: 50% + 1pt
    // + 2em at a size of 10pt becomes 50% + 21pt.
    return Rel{rel.rel, Length::from_abs(length_at(rel.abs, font_size))};
}

std::pair<Rel, Rel> rel_axes_resolve(const std::pair<Rel, Rel>& rels, const StyleChain& styles) {
    // The chain is only asked when a part needs it.
    if (rels.first.abs.em.is_zero() && rels.second.abs.em.is_zero()) return rels;
    // Both axes use the one font size, so an em means the same length in each.
    const Abs size = effective_font_size(styles);
    return {rel_resolve_at(rels.first, size), rel_resolve_at(rels.second, size)};
}

// ---- justification limits ---------------------------------------------------------------

JustificationLimits justification_limits_fold(JustificationLimits newer, const JustificationLimits& older) {
    // The two settings are inherited separately. If the newer limits set only the tracking, their
    // tracking stays and the spacing comes from the older ones; a setting missing in both stays
    // missing.
    if (!newer.spacing) newer.spacing = older.spacing;
    if (!newer.tracking) newer.tracking = older.tracking;
    return newer;
}

}  // namespace morla_library::layout

namespace morla_library::foundations::dynamic {

// Links the C++ type to the direction type of the language, the same record that direction_t()
// names for the self parameter.
const ty::TypeRecord& DynamicTraits<layout::Dir>::type() { return ty::kDirectionType; }

morla_utils::CompactStr DynamicTraits<layout::Dir>::repr(layout::Dir d) {
    return morla_utils::CompactStr(layout::dir_name(d));
}

}  // namespace morla_library::foundations::dynamic

namespace morla_library::foundations::field_value {

// Treats the enumeration as having two values: whatever is not Top becomes Bottom.
Value FieldValue<layout::OuterVAlignment>::into_value(layout::OuterVAlignment a) {
    using layout::VAlignment;
    return value_from_dynamic(layout::Alignment::vertical(
        a == layout::OuterVAlignment::Top ? VAlignment::Top : VAlignment::Bottom));
}

Value FieldValue<layout::HAlignment>::into_value(layout::HAlignment h) {
    return value_from_dynamic(layout::Alignment::horizontal(h));
}

Value FieldValue<layout::OuterHAlignment>::into_value(layout::OuterHAlignment a) {
    using layout::HAlignment;
    // Indexed by the number of the enumerator, so the entries must stay in the order in which
    // OuterHAlignment declares them. The index is not range-checked, and a new enumerator needs an
    // entry here.
    static constexpr HAlignment kAligns[] = {HAlignment::Start, HAlignment::Left, HAlignment::Right,
                                             HAlignment::End};
    return value_from_dynamic(layout::Alignment::horizontal(kAligns[static_cast<std::uint8_t>(a)]));
}

Value FieldValue<layout::NumberAlignment>::into_value(const layout::NumberAlignment& a) {
    using layout::Alignment;
    // Only the axes that are set go into the alignment. If neither is, the result is Horizon
    // alone, so the value always is a proper alignment.
    if (a.x && a.y) return value_from_dynamic(Alignment::both(*a.x, *a.y));
    if (a.x) return value_from_dynamic(Alignment::horizontal(*a.x));
    return value_from_dynamic(Alignment::vertical(a.y.value_or(layout::VAlignment::Horizon)));
}

void FieldValue<layout::NumberAlignment>::hash(const layout::NumberAlignment& a, morla_utils::Hasher& h) {
    // An absent axis is written as 0xFF, which no enumerator may use. Two bytes are written in
    // each case, so an alignment with only x set cannot be mistaken for one with only y set.
    h.write_u8(a.x ? static_cast<std::uint8_t>(*a.x) : 0xFF);
    h.write_u8(a.y ? static_cast<std::uint8_t>(*a.y) : 0xFF);
}

Value FieldValue<cast::TopEdge>::into_value(const cast::TopEdge& e) {
    // A length is given back as a length, and a metric as its name in a string.
    if (const layout::Length* l = std::get_if<layout::Length>(&e)) return Value::from_length(*l);
    return Value::from_str(enums::enum_name(std::get<cast::TopEdgeMetric>(e)));
}

void FieldValue<cast::TopEdge>::hash(const cast::TopEdge& e, morla_utils::Hasher& h) {
    // The index of the alternative goes in first, so a length and a metric start differently even
    // where the bytes that follow would agree.
    h.write_variant(e.index());
    if (const layout::Length* l = std::get_if<layout::Length>(&e)) {
        l->hash_into(h);
    } else {
        h.write_u8(static_cast<std::uint8_t>(std::get<cast::TopEdgeMetric>(e)));
    }
}

Value FieldValue<enums::BottomEdge>::into_value(const enums::BottomEdge& e) {
    if (const layout::Length* l = std::get_if<layout::Length>(&e)) return Value::from_length(*l);
    return Value::from_str(enums::enum_name(std::get<enums::BottomEdgeMetric>(e)));
}

void FieldValue<enums::BottomEdge>::hash(const enums::BottomEdge& e, morla_utils::Hasher& h) {
    // Follows the same scheme as the top edge: first which alternative it is, then its content.
    h.write_variant(e.index());
    if (const layout::Length* l = std::get_if<layout::Length>(&e)) {
        l->hash_into(h);
    } else {
        h.write_u8(static_cast<std::uint8_t>(std::get<enums::BottomEdgeMetric>(e)));
    }
}

}  // namespace morla_library::foundations::field_value
