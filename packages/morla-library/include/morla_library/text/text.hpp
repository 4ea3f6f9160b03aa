/*
 * Declares the text element and the ways its settings are written. Public settings are kFields
 * entries with a matching Field index; internal ones have an index but no entry. Arguments pass
 * through the casts in the set rule and come out as style properties; other code can write such
 * properties directly with the pushers, or build the internal ones with the functions at the end.
 * Where a setting has a fold lambda, inner and outer values are combined. Field and kFields have
 * to stay in the same order.
 */
#pragma once
// The text element: a run of text, and the home of every text setting. An
// instance holds only its string; the settings live in style properties,
// written by `set text(..)`, by a call `text(..)[body]` and by the show
// rules of other elements, and read through the style chain (resolve.hpp).
#include <cstdint>
#include <optional>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/text/features.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/records.hpp"
#include "morla_library/text/settings.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::text {

using foundations::Str;
using foundations::content::Content;
namespace el = foundations::element;

// A relative length (length, ratio or both).
struct RelLengthCast {
    using Output = layout::Rel;
    // Together with Output and input() this gives the shape that a kFields entry takes as its cast
    // argument; the "spacing" setting uses it. The value is taken by rvalue reference, and a
    // failed cast comes back as a hinted error in the result.
    static HintedResult<layout::Rel> cast(Value&& v);
    static AcceptedTypes input();
};

using HyphenateCast = foundations::args::SmartCast<foundations::args::BoolCast>;

// The default family ("libertinus serif"), built once.
const FontList& default_font_list();

// The settings have no members here, so an instance costs no more for having many of them. Adding
// a public setting means a new kFields entry, a Field value at the same position, and reading it
// in the set rule.
struct TextElem {
    Str text;

    // Field indexes: the public fields in declaration order, then the
    // internal ones, which have no record and no name.
    enum Field : std::uint8_t {
        // Up to kText, a value equals the position of its entry in kFields: kFont is 0 for "font",
        // kSize is 5 for "size", kVariations is 32 for "variations". Inserting into one list
        // without the other would make every later index point at the wrong setting.
        kFont = 0,
        kFallback,
        kStyle,
        kWeight,
        kStretch,
        kSize,
        kFill,
        kStroke,
        kTracking,
        kSpacing,
        kCjkLatinSpacing,
        kBaseline,
        kOverhang,
        kTopEdge,
        kBottomEdge,
        kLang,
        kRegion,
        kScript,
        kDir,
        kHyphenate,
        kCosts,
        kKerning,
        kAlternates,
        kStylisticSet,
        kLigatures,
        kDiscretionaryLigatures,
        kHistoricalLigatures,
        kNumberType,
        kNumberWidth,
        kSlashedZero,
        kFractions,
        kFeatures,
        kVariations,
        // Holds a place although the body is neither a member nor a style property: kFields has an
        // External entry at position 33, and without this value kText would be off by one.
        kBody,
        // The last index with a kFields entry, 34. The internal fields follow from 35 to 41, so a
        // new public setting goes before them and moves their numbers up.
        kText,
        // The byte offset (u64) of the text inside its source span; absent
        // means 0. Set by raw highlighting.
        kSourceOffset,
        // WeightDelta, summed (strong emphasis).
        kDelta,
        // ItalicToggle, exclusive or (emphasis).
        kEmph,
        // Decorations, appended outer first.
        kDecorations,
        // Case (upper, lower).
        kCase,
        // Smallcaps.
        kSmallcaps,
        // ShiftSettings (sub, super).
        kShift,
    };

    static constexpr el::ElementInfo kInfo{
        .name = "text",
        .title = "Text",
        .docs = "Customizes the look and layout of text in a variety of ways.",
        .source_path = "text",
        .type_name = "TextElem"};
    // StyleOnly entries name a value type instead of a member, because the instance stores nothing
    // for them; the Required entry alone is bound to a member. Defaults are lambdas, so the tuple
    // can be constexpr while a value such as the font list is built at run time. Size, costs,
    // features and variations carry a second lambda that folds an inner value with the outer one.
    static constexpr auto kFields = std::tuple{
        el::StyleOnly<FontList, FontListCast, [] { return default_font_list(); }>{
            "font", "A font family descriptor or priority list of font family descriptors."},
        el::StyleOnly<bool, foundations::args::BoolCast, [] { return true; }>{
            "fallback",
            "Whether to allow last resort font fallback when the primary font list contains no match."},
        el::StyleOnly<font::FontStyle, FontStyleCast, [] { return font::FontStyle::Normal; }>{
            "style", "The desired font style."},
        el::StyleOnly<font::FontWeight, FontWeightCast, [] { return font::FontWeight(); }>{
            "weight", "The desired thickness of the font's glyphs."},
        el::StyleOnly<font::FontStretch, FontStretchCast, [] { return font::FontStretch(); }>{
            "stretch", "The desired width of the glyphs."},
        el::StyleOnly<TextSize, TextSizeCast, [] { return TextSize::from_abs(layout::Abs::pt(11.0)); },
                      [](TextSize inner, const TextSize& outer) {
                          // The inner em part is resolved against the outer size, and the inner
                          // absolute part is added on top. An inner 1.5em + 2pt inside 10pt gives
                          // 2pt + 10pt * 1.5 = 17pt. An inner size without an em part cancels the
                          // outer size entirely.
                          return TextSize{inner.abs + outer.abs * inner.em.get(),
                                          layout::Em(inner.em.get() * outer.em.get())};
                      }>{"size", "The size of the glyphs."},
        el::StyleOnly<visualize::Paint, foundations::args::TextFillCast,
                      [] { return visualize::Paint(visualize::Color()); }>{"fill", "The glyph fill paint."},
        el::StyleOnly<std::optional<visualize::Stroke>, foundations::args::OptionalStrokeCast,
                      [] { return std::optional<visualize::Stroke>(); }>{"stroke", "How to stroke the text."},
        el::StyleOnly<layout::Length, foundations::args::LengthCast, [] { return layout::Length(); }>{
            "tracking", "The amount of space that should be added between characters."},
        el::StyleOnly<layout::Rel, RelLengthCast,
                      [] { return layout::Rel::from_ratio(layout::Ratio::one()); }>{
            "spacing", "The amount of space between words."},
        el::StyleOnly<CjkLatinSpacing, CjkLatinSpacingCast, [] { return CjkLatinSpacing::Auto; }>{
            "cjk-latin-spacing", "Whether to automatically insert spacing between CJK and Latin characters."},
        el::StyleOnly<layout::Length, foundations::args::LengthCast, [] { return layout::Length(); }>{
            "baseline", "An amount to shift the text baseline by."},
        el::StyleOnly<bool, foundations::args::BoolCast, [] { return true; }>{
            "overhang", "Whether certain glyphs can hang over into the margin in justified text."},
        el::StyleOnly<TopEdge, foundations::args::TopEdgeCast,
                      [] { return TopEdge(foundations::cast::TopEdgeMetric::CapHeight); }>{
            "top-edge",
            "The top end of the conceptual frame around the text used for layout and positioning."},
        el::StyleOnly<BottomEdge, foundations::args::BottomEdgeCast,
                      [] { return BottomEdge(foundations::enums::BottomEdgeMetric::Baseline); }>{
            "bottom-edge",
            "The bottom end of the conceptual frame around the text used for layout and positioning."},
        el::StyleOnly<lang::Lang, foundations::args::LangCast, [] { return lang::Lang::english(); }>{
            "lang", "An ISO 639-1/2/3 language code."},
        el::StyleOnly<std::optional<lang::Region>, foundations::args::OptionalRegionCast,
                      [] { return std::optional<lang::Region>(); }>{"region",
                                                                    "An ISO 3166-1 alpha-2 region code."},
        el::StyleOnly<Smart<WritingScript>, SmartWritingScriptCast, [] { return Smart<WritingScript>(); }>{
            "script", "The OpenType writing script."},
        el::StyleOnly<layout::TextDir, foundations::args::TextDirCast, [] { return layout::TextDir(); }>{
            "dir", "The dominant direction for text and inline objects."},
        el::StyleOnly<Smart<bool>, HyphenateCast, [] { return Smart<bool>(); }>{
            "hyphenate", "Whether to hyphenate text to improve line breaking."},
        el::StyleOnly<Costs, CostsCast, [] { return Costs(); },
                      [](Costs inner, const Costs& outer) {
                          // Folding goes field by field, with the inner value winning. If the
                          // inner costs set just widow to 50% and the outer ones set widow to 200%
                          // and orphan to 80%, the result has widow 50% and orphan 80%.
                          if (!inner.hyphenation) inner.hyphenation = outer.hyphenation;
                          if (!inner.runt) inner.runt = outer.runt;
                          if (!inner.widow) inner.widow = outer.widow;
                          if (!inner.orphan) inner.orphan = outer.orphan;
                          // A field that neither side sets is still unset here, so the result can
                          // be folded again with costs further out.
                          return inner;
                      }>{"costs", "The \"cost\" of various choices when laying out text."},
        el::StyleOnly<bool, foundations::args::BoolCast, [] { return true; }>{"kerning",
                                                                              "Whether to apply kerning."},
        el::StyleOnly<std::uint32_t, AlternatesCast, [] { return std::uint32_t{0}; }>{
            "alternates", "Whether to apply stylistic alternates."},
        el::StyleOnly<StylisticSets, StylisticSetCast, [] { return StylisticSets(); }>{
            "stylistic-set", "Which stylistic sets to apply."},
        el::StyleOnly<bool, foundations::args::BoolCast, [] { return true; }>{
            "ligatures", "Whether standard ligatures are active."},
        el::StyleOnly<bool, foundations::args::BoolCast, [] { return false; }>{
            "discretionary-ligatures", "Whether ligatures that should be used sparingly are active."},
        el::StyleOnly<bool, foundations::args::BoolCast, [] { return false; }>{
            "historical-ligatures", "Whether historical ligatures are active."},
        el::StyleOnly<Smart<NumberType>, SmartNumberTypeCast, [] { return Smart<NumberType>(); }>{
            "number-type", "Which kind of numbers / figures to select."},
        el::StyleOnly<Smart<NumberWidth>, SmartNumberWidthCast, [] { return Smart<NumberWidth>(); }>{
            "number-width", "The width of numbers / figures."},
        el::StyleOnly<bool, foundations::args::BoolCast, [] { return false; }>{
            "slashed-zero", "Whether to have a slash through the zero glyph."},
        el::StyleOnly<bool, foundations::args::BoolCast, [] { return false; }>{
            "fractions", "Whether to turn numbers into fractions."},
        el::StyleOnly<FontFeatures, FontFeaturesCast, [] { return FontFeatures(); },
                      [](FontFeatures inner, const FontFeatures& outer) {
                          // Starts from the outer list so that the inner features come last: outer
                          // [a, b] with inner [c] gives [a, b, c]. Swapping the two would reverse
                          // which entry is the later one when a tag occurs in both, and nothing
                          // here removes such duplicates.
                          FontFeatures out = outer;
                          out.append(inner);
                          return out;
                      }>{"features", "Raw OpenType features to apply."},
        el::StyleOnly<FontVariations, FontVariationsCast, [] { return FontVariations(); },
                      [](FontVariations inner, const FontVariations& outer) {
                          // Keeps the same order as the features. An outer weight axis of 400 and
                          // an inner one of 700 both stay in the list, with 700 after 400.
                          FontVariations out = outer;
                          out.append(inner);
                          return out;
                      }>{"variations", "Raw OpenType variation axis values to apply."},
        el::External<foundations::args::ContentCast>{
            "body", "Content in which all text is styled according to the other arguments."},
        el::Required<&TextElem::text, foundations::args::StrCast>{"text", "The text."},
    };

    // The set rule on the arguments, then the body, returned styled.
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    // The arguments are a mutable reference because reading a setting takes it out of them.
    // construct depends on this order: once the settings are gone, the body is still there to be
    // read.
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine,
                                                                    foundations::args::Args& args);
    // "[" + text + "]", nothing escaped.
    static morla_utils::CompactStr repr(const Content& c);
    // "Text(" + text + ")".
    static void debug(const Content& c, std::string& out, bool alternate);
    // Static, so the answer holds for the element type and not for one instance. The pointer is
    // untyped, and the caller has to know which type belongs to the id it asked for.
    static const void* capability(foundations::content::CapabilityId id);
};

// Content holding one text element with that text.
Content text_elem_from_str(Str text);

// ---- the set rule and the property pushers ---------------------------------------

// Reads every text setting the arguments give (in field order), checks the
// font families against the world's book, and returns one property per
// given setting. What it does not know stays in the arguments.
diag::SourceResult<foundations::styles::Styles> text_set_rule(engine::Engine& engine,
                                                              foundations::args::Args& args);

// One property entry of TextElem appended to the list.
void text_set_font_property(foundations::styles::Styles& s, FontList v);
void text_set_weight_property(foundations::styles::Styles& s, font::FontWeight v);
// The size may be relative. A pushed 1.2em is not resolved at this point but by the fold of the
// "size" entry, so inside 10pt text it comes to 12pt.
void text_set_size_property(foundations::styles::Styles& s, TextSize v);
// An empty optional is a value of its own, meaning no stroke, and it overrides an outer stroke. To
// leave the stroke as it is, push nothing.
void text_set_stroke_property(foundations::styles::Styles& s, std::optional<visualize::Stroke> v);
void text_set_tracking_property(foundations::styles::Styles& s, layout::Length v);
// A Rel can hold a ratio and a length at once, such as 100% + 1pt. The default is a ratio of one
// with no length added.
void text_set_spacing_property(foundations::styles::Styles& s, layout::Rel v);
void text_set_cjk_latin_spacing_property(foundations::styles::Styles& s, CjkLatinSpacing v);
// Separate from the shift of sub- and superscripts, which travels in kShift, so both can be in
// force for the same text.
void text_set_baseline_property(foundations::styles::Styles& s, layout::Length v);
void text_set_overhang_property(foundations::styles::Styles& s, bool v);
// The text settings of text inside an equation: top and bottom edges at the
// glyphs' bounds, no overhang. Built once, shared by every user.
const foundations::styles::Styles& math_text_styles();
void text_set_top_edge_property(foundations::styles::Styles& s, TopEdge v);
void text_set_bottom_edge_property(foundations::styles::Styles& s, BottomEdge v);
// Language and region are two properties, and pushing one leaves the other alone. Code that
// switches to another language has to push the region as well if the outer one should not carry
// over.
void text_set_lang_property(foundations::styles::Styles& s, lang::Lang v);
// An empty optional states that there is no region, which differs from not pushing the property.
void text_set_region_property(foundations::styles::Styles& s, std::optional<lang::Region> v);
void text_set_script_property(foundations::styles::Styles& s, Smart<WritingScript> v);
void text_set_dir_property(foundations::styles::Styles& s, layout::TextDir v);
// There are three states: auto, true and false. Auto is the default and is not the same as false,
// so a caller that wants hyphenation off has to push false.
void text_set_hyphenate_property(foundations::styles::Styles& s, Smart<bool> v);
// Set just the fields that should change; the fold fills the unset ones from the outer costs.
// Passing a fully filled value would cut off what outer rules have set.
void text_set_costs_property(foundations::styles::Styles& s, Costs v);
void text_set_kerning_property(foundations::styles::Styles& s, bool v);
// Takes a number although the setting's description reads like a switch; 0 is the default.
void text_set_alternates_property(foundations::styles::Styles& s, std::uint32_t v);
void text_set_stylistic_set_property(foundations::styles::Styles& s, StylisticSets v);
void text_set_ligatures_property(foundations::styles::Styles& s, bool v);
// Discretionary and historical ligatures default to false, while standard ligatures and kerning
// default to true, so these switches are pushed for opposite reasons.
void text_set_discretionary_ligatures_property(foundations::styles::Styles& s, bool v);
void text_set_historical_ligatures_property(foundations::styles::Styles& s, bool v);
void text_set_number_type_property(foundations::styles::Styles& s, Smart<NumberType> v);
void text_set_number_width_property(foundations::styles::Styles& s, Smart<NumberWidth> v);
void text_set_slashed_zero_property(foundations::styles::Styles& s, bool v);
void text_set_fractions_property(foundations::styles::Styles& s, bool v);
// Pass just the additional features. The fold already puts the outer ones in front, so a list that
// repeats them would contain them twice.
void text_set_features_property(foundations::styles::Styles& s, FontFeatures v);
void text_set_variations_property(foundations::styles::Styles& s, FontVariations v);

// Properties of the internal fields.
foundations::styles::Property text_source_offset_property(std::uint64_t offset);
// This and the functions below return the property for the caller to place, while the pushers
// above append to a list. The delta is a difference and not a weight: nested deltas are summed, so
// +300 inside +300 gives +600.
foundations::styles::Property text_delta_property(WeightDelta v);
// Nested toggles combine by exclusive or, so emphasis inside emphasis cancels out and the text is
// upright again.
foundations::styles::Property text_emph_property(ItalicToggle v);
// Pass just the decorations being added: the outer ones are kept and come before them.
foundations::styles::Property text_decorations_property(Decorations v);
foundations::styles::Property text_case_property(Case v);
foundations::styles::Property text_smallcaps_property(Smallcaps v);
// Carries what shift_settings in shift.hpp computes for a sub- or superscript.
foundations::styles::Property text_shift_property(ShiftSettings v);

}  // namespace morla_library::text

MORLA_DECLARE_ELEMENT(morla_library::text::TextElem)
