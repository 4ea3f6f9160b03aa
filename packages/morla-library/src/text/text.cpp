// The text element, its set rule and the property pushers.
#include "morla_library/text/text.hpp"

#include <string>
#include <string_view>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/text/font/book.hpp"
#include "morla_library/text/font/provider.hpp"

// Defines the text element and the ways its settings get into a style list. The set rule reads
// arguments in field order and pushes just those that were given; the constructor runs it first
// and then applies the styles to the body. The pushers at the end let other code set one field
// without arguments. Internal fields such as the shift or the case are made as separate properties
// for the caller to apply.
MORLA_DEFINE_ELEMENT(morla_library::text::TextElem)

namespace morla_library::text {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
using fnd::args::Args;
using fnd::args::Spanned;
using fnd::args::WithSpan;
using fnd::styles::Property;
using fnd::styles::Styles;

// The field records line up with the indexes the readers use.
template <std::size_t I>
constexpr std::string_view field_name() {
    return std::get<I>(TextElem::kFields).name;
}
// These samples across the list tie the field indexes to the records. A field inserted in just one
// of the two shifts the names after it and stops the build here.
static_assert(field_name<TextElem::kFont>() == "font" && field_name<TextElem::kSize>() == "size" &&
              field_name<TextElem::kFill>() == "fill" && field_name<TextElem::kTopEdge>() == "top-edge" &&
              field_name<TextElem::kLang>() == "lang" && field_name<TextElem::kDir>() == "dir" &&
              field_name<TextElem::kCosts>() == "costs" && field_name<TextElem::kKerning>() == "kerning" &&
              field_name<TextElem::kFractions>() == "fractions" &&
              field_name<TextElem::kVariations>() == "variations" &&
              field_name<TextElem::kBody>() == "body" && field_name<TextElem::kText>() == "text");
// The records cover the indexes below kSourceOffset, which is the first index without a record.
static_assert(std::tuple_size_v<decltype(TextElem::kFields)> == TextElem::kSourceOffset);

void plain_text(const Content& c, std::string& out) { out += c.as<TextElem>().text.view(); }

// The field is a template argument, so a push is bound to the element's declaration of that field
// at compile time.
template <TextElem::Field F, class T>
void push(Styles& s, T v) {
    s.push(fnd::element::property<TextElem, F>(std::move(v)));
}

// Builds a property straight from an index. The stored type is deduced from the argument, so the
// parameter types of the functions at the end of the file decide what readers have to ask for.
template <class T>
Property internal(TextElem::Field field, T v) {
    return Property::make<T>(fnd::content::element_of<TextElem>(), field, std::move(v));
}

// One named setting, cast with the field's own cast; pushed when given.
template <TextElem::Field F>
diag::SourceResult<void> take_setting(Styles& out, Args& args) {
    using D = fnd::element::detail::Decl<TextElem, F>;
    // The argument name and the cast both come from the field's declaration, so a new setting
    // needs no code here as long as its index is within a range that the set rule takes.
    MORLA_TRY_ASSIGN(auto v, fnd::args::take_named<typename D::CastT>(
                                 args, fnd::element::detail::decl<TextElem, F>().name));
    // An absent argument pushes nothing, so the set rule does not override a value from outer
    // styles with a default.
    if (v) push<F>(out, typename D::T(std::move(*v)));
    return {};
}

// Takes the fields in the order of the index pack. The && fold stops at the first failure, so
// later arguments are then not read and r holds that error.
template <std::size_t... Is>
diag::SourceResult<void> take_settings(Styles& out, Args& args, std::index_sequence<Is...>) {
    // Starts as a success, which is also the result for an empty range.
    diag::SourceResult<void> r{};
    (void)((r = take_setting<static_cast<TextElem::Field>(Is)>(out, args), r.is_ok()) && ...);
    return r;
}

// The settings from `First` up to (not including) `Last`.
template <std::size_t First, std::size_t Last>
diag::SourceResult<void> take_range(Styles& out, Args& args) {
    // Shifts a sequence that starts at zero to the wanted fields: First 3 and Last 6 give 0, 1, 2
    // and from them 3, 4, 5.
    return [&]<std::size_t... Is>(std::index_sequence<Is...>) {
        return take_settings(out, args, std::index_sequence<(First + Is)...>{});
    }
    (std::make_index_sequence<Last - First>{});
}

// Every family the book does not know gets one warning at the value.
void check_families(engine::Engine& engine, const FontList& list, morla_syntax::Span span) {
    // Without a world there is no font book to ask, so no warnings are given.
    if (!engine.world) return;
    for (const FontFamily& f : list) {
        // An unknown family is just a warning, and it stays in the list. Warnings for several
        // families all point at the same span, that of the whole font argument.
        if (font::tracked_knows_family(engine.world, f.name)) continue;
        diag::warn_with_hints(engine, span, diag::HintedString("unknown font family: " + f.name));
    }
}

}  // namespace

const FontList& default_font_list() {
    // The list is allocated once and never freed, so the returned reference holds until the
    // process ends, even during the destruction of other static objects.
    static const FontList* const kList = new FontList{font::font_family_from_name("libertinus serif")};
    return *kList;
}

HintedResult<layout::Rel> RelLengthCast::cast(Value&& v) { return layout::rel_from_value(std::move(v)); }
AcceptedTypes RelLengthCast::input() { return AcceptedTypes::of_type(ty::kRelativeType); }

// ---- the set rule --------------------------------------------------------------------

diag::SourceResult<Styles> text_set_rule(engine::Engine& engine, Args& args) {
    // The fields are taken in index order, with font, size and fill done by hand between the
    // ranges because they need more than a named argument.
    Styles out;
    // The font is read together with its span, which the warnings need and which the generic range
    // does not keep.
    MORLA_TRY_ASSIGN(auto font, fnd::args::take_named<WithSpan<FontListCast>>(args, "font"));
    if (font) {
        // The check has to come before the push, which moves the list away.
        check_families(engine, font->v, font->span);
        push<TextElem::kFont>(out, std::move(font->v));
    }
    // Stops before kSize, since size and fill may also be given by position.
    MORLA_TRY((take_range<TextElem::kFallback, TextElem::kSize>(out, args)));

    MORLA_TRY_ASSIGN(auto size, fnd::args::take_named<TextSizeCast>(args, "size"));
    // The positional form is tried just when no named size was given. With size: 12pt present, a
    // positional length stays in the arguments and is not taken as the size.
    if (!size) {
        MORLA_TRY_ASSIGN(size, fnd::args::find_positional<TextSizeCast>(args));
    }
    if (size) push<TextElem::kSize>(out, *size);

    // Gradients and tilings on text are placed relative to the parent; the
    // check of their `relative` setting comes with that setting.
    MORLA_TRY_ASSIGN(auto fill, fnd::args::take_named<fnd::args::TextFillCast>(args, "fill"));
    // Fill follows the same scheme as size: the name first, then the position.
    if (!fill) {
        MORLA_TRY_ASSIGN(fill, fnd::args::find_positional<fnd::args::TextFillCast>(args));
    }
    if (fill) push<TextElem::kFill>(out, std::move(*fill));

    // Covers the remaining settings and stops before kBody, because the body is not a setting and
    // is taken by the constructor. A new field placed between kSize and kStroke would fall outside
    // both ranges and need its own code above.
    MORLA_TRY((take_range<TextElem::kStroke, TextElem::kBody>(out, args)));
    return out;
}

diag::SourceResult<Styles> TextElem::set_rule(engine::Engine& engine, Args& args) {
    return text_set_rule(engine, args);
}

diag::SourceResult<Content> TextElem::construct(engine::Engine& engine, Args& args) {
    // The settings go first so that a positional size or fill is already gone when the body is
    // taken. In text(12pt)[x], the length is used up here and [x] is left.
    MORLA_TRY_ASSIGN(Styles styles, text_set_rule(engine, args));
    MORLA_TRY_ASSIGN(Content body, fnd::args::expect_positional<fnd::args::ContentCast>(args, "body"));
    // The result is the body under the collected styles. No text element is created around it, so
    // the body can be any content.
    return fnd::styles::content_styled_with_map(std::move(body), std::move(styles));
}

morla_utils::CompactStr TextElem::repr(const Content& c) {
    // The text goes between the brackets as it is, without escapes.
    std::string out = "[";
    out += c.as<TextElem>().text.view();
    out += "]";
    return morla_utils::CompactStr(out);
}

void TextElem::debug(const Content& c, std::string& out, bool) {
    out += "Text(";
    out += c.as<TextElem>().text.view();
    out += ")";
}

const void* TextElem::capability(fnd::content::CapabilityId id) {
    // Static, because callers receive its address. Plain text is the one capability offered here,
    // and other ids give null.
    static const fnd::content::PlainText kPlainText{&plain_text};
    return id == &fnd::content::PlainText::kTag ? &kPlainText : nullptr;
}

Content text_elem_from_str(Str text) { return fnd::content::content_new(TextElem{std::move(text)}); }

// ---- the pushers --------------------------------------------------------------------------

void text_set_font_property(Styles& s, FontList v) { push<TextElem::kFont>(s, std::move(v)); }
void text_set_weight_property(Styles& s, font::FontWeight v) { push<TextElem::kWeight>(s, v); }
void text_set_size_property(Styles& s, TextSize v) { push<TextElem::kSize>(s, v); }
void text_set_stroke_property(Styles& s, std::optional<visualize::Stroke> v) {
    push<TextElem::kStroke>(s, std::move(v));
}
void text_set_tracking_property(Styles& s, layout::Length v) { push<TextElem::kTracking>(s, v); }
void text_set_spacing_property(Styles& s, layout::Rel v) { push<TextElem::kSpacing>(s, v); }
void text_set_cjk_latin_spacing_property(Styles& s, CjkLatinSpacing v) {
    push<TextElem::kCjkLatinSpacing>(s, v);
}
void text_set_baseline_property(Styles& s, layout::Length v) { push<TextElem::kBaseline>(s, v); }
void text_set_overhang_property(Styles& s, bool v) { push<TextElem::kOverhang>(s, v); }
void text_set_top_edge_property(Styles& s, TopEdge v) { push<TextElem::kTopEdge>(s, v); }
void text_set_bottom_edge_property(Styles& s, BottomEdge v) { push<TextElem::kBottomEdge>(s, v); }

const Styles& math_text_styles() {
    // Built on the first call and then shared, which the language makes safe across threads.
    // Callers get a const reference and have to copy the list to add to it.
    static const Styles styles = [] {
        Styles s;
        // Both edges follow the bounds of the glyphs instead of font-wide metrics, and overhang is
        // off.
        text_set_top_edge_property(s, TopEdge(foundations::cast::TopEdgeMetric::Bounds));
        text_set_bottom_edge_property(s, BottomEdge(foundations::enums::BottomEdgeMetric::Bounds));
        text_set_overhang_property(s, false);
        return s;
    }();
    return styles;
}
void text_set_lang_property(Styles& s, lang::Lang v) { push<TextElem::kLang>(s, v); }
void text_set_region_property(Styles& s, std::optional<lang::Region> v) { push<TextElem::kRegion>(s, v); }
void text_set_script_property(Styles& s, Smart<WritingScript> v) { push<TextElem::kScript>(s, v); }
void text_set_dir_property(Styles& s, layout::TextDir v) { push<TextElem::kDir>(s, v); }
void text_set_hyphenate_property(Styles& s, Smart<bool> v) { push<TextElem::kHyphenate>(s, v); }
void text_set_costs_property(Styles& s, Costs v) { push<TextElem::kCosts>(s, v); }
void text_set_kerning_property(Styles& s, bool v) { push<TextElem::kKerning>(s, v); }
void text_set_alternates_property(Styles& s, std::uint32_t v) { push<TextElem::kAlternates>(s, v); }
void text_set_stylistic_set_property(Styles& s, StylisticSets v) { push<TextElem::kStylisticSet>(s, v); }
void text_set_ligatures_property(Styles& s, bool v) { push<TextElem::kLigatures>(s, v); }
void text_set_discretionary_ligatures_property(Styles& s, bool v) {
    push<TextElem::kDiscretionaryLigatures>(s, v);
}
void text_set_historical_ligatures_property(Styles& s, bool v) { push<TextElem::kHistoricalLigatures>(s, v); }
void text_set_number_type_property(Styles& s, Smart<NumberType> v) { push<TextElem::kNumberType>(s, v); }
void text_set_number_width_property(Styles& s, Smart<NumberWidth> v) { push<TextElem::kNumberWidth>(s, v); }
void text_set_slashed_zero_property(Styles& s, bool v) { push<TextElem::kSlashedZero>(s, v); }
void text_set_fractions_property(Styles& s, bool v) { push<TextElem::kFractions>(s, v); }
void text_set_features_property(Styles& s, FontFeatures v) { push<TextElem::kFeatures>(s, std::move(v)); }
void text_set_variations_property(Styles& s, FontVariations v) {
    push<TextElem::kVariations>(s, std::move(v));
}

// This and the functions below return the property instead of pushing it, so a caller can style
// content with it directly, as the shift and small-capitals elements do.
Property text_source_offset_property(std::uint64_t offset) {
    return internal(TextElem::kSourceOffset, offset);
}
Property text_delta_property(WeightDelta v) { return internal(TextElem::kDelta, v); }
Property text_emph_property(ItalicToggle v) { return internal(TextElem::kEmph, v); }
Property text_decorations_property(Decorations v) { return internal(TextElem::kDecorations, std::move(v)); }
Property text_case_property(Case v) { return internal(TextElem::kCase, v); }
Property text_smallcaps_property(Smallcaps v) { return internal(TextElem::kSmallcaps, v); }
Property text_shift_property(ShiftSettings v) { return internal(TextElem::kShift, v); }

}  // namespace morla_library::text
