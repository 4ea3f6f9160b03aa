// The style-chain readers of text settings on built chains, the decoration
// fold, the quote table and the localized terms.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hb.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/text/case.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/smartquote.hpp"
#include "morla_library/text/smartquote_elem.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/text/translations.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace text = morla_library::text;
namespace layout = morla_library::layout;
using fnd::styles::Property;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using text::TextElem;
using text::lang::Lang;

// A chain of links, innermost last in the list given (each list is one
// link, the first the outermost).
class Chain {
public:
    // Each inner list becomes one Styles in its given order, and then one link whose parent is the
    // link built just before it. An empty outer list builds no link at all.
    explicit Chain(std::vector<std::vector<Property>> links) {
        for (auto& props : links) {
            Styles s;
            for (auto& p : props) s.push(std::move(p));
            // Each Styles gets its own heap object, so its address stays the same when the vector
            // grows or the Chain is moved.
            styles_.push_back(std::make_unique<Styles>(std::move(s)));
        }
        // The outermost link has no parent. Links are built from the outside in, because each one
        // needs the address of its parent.
        const StyleChain* parent = nullptr;
        for (auto& s : styles_) {
            chains_.push_back(std::make_unique<StyleChain>(*s, parent));
            // The pointer goes to the link on the heap and not to the vector's slot, so it
            // survives the next push_back, which may move the slots.
            parent = chains_.back().get();
        }
    }
    // The innermost link stands for the whole chain, since the outer ones are reached through its
    // parents. The reference is good only as long as this Chain lives.
    const StyleChain& get() const { return chains_.empty() ? empty_ : *chains_.back(); }

private:
    // Declared before chains_ and therefore destroyed after it: the links go first, then the
    // styles they were built on.
    std::vector<std::unique_ptr<Styles>> styles_;
    std::vector<std::unique_ptr<StyleChain>> chains_;
    StyleChain empty_;
};

// F must be given, while T is deduced from the argument. Callers therefore spell out the value in
// the field's own type, such as std::uint32_t{2} or std::optional(Region), instead of relying on a
// conversion.
template <TextElem::Field F, class T>
Property prop(T v) {
    return fnd::element::property<TextElem, F>(std::move(v));
}
// The em part counts in multiples of the size of the enclosing link. size(10) is a plain 10pt,
// size(0, 2) doubles the outer size, and size(2, 0.5) is half of it plus 2pt.
Property size(double pt, double em = 0) {
    return prop<TextElem::kSize>(layout::Length{layout::Abs::pt(pt), layout::Em(em)});
}
// A delta is kept apart from kWeight: it is added to the weight and does not replace it, so a
// chain may hold both.
Property delta(std::int64_t d) { return text::text_delta_property(text::WeightDelta{d}); }
// A toggle and not a fixed style, so what it gives depends on how many toggles and which kStyle
// the chain holds.
Property emph() { return text::text_emph_property(text::ItalicToggle{true}); }
Property lang(std::string_view code) { return prop<TextElem::kLang>(Lang::from_code(code)); }

// The array type takes four tag letters and the closing NUL, so a literal of any other length does
// not compile.
text::Feature feature(const char (&t)[5], std::uint32_t v) {
    return text::Feature{text::font::font_tag(t), v};
}

// Turns each feature into "tag=value", so that lists compare as readable text and in order. On the
// way it checks that every feature covers the whole run, from 0 to the largest 32-bit number,
// which is HarfBuzz's way to say "no range".
std::vector<std::string> feature_strings(const text::ShapingFeatures& f) {
    std::vector<std::string> out;
    for (const auto& x : f) {
        std::string s;
        // The first letter of a tag sits in the highest byte, so the shifts go from 24 down to 0
        // to spell it from left to right.
        for (int shift : {24, 16, 8, 0}) s += static_cast<char>((x.tag >> shift) & 0xFF);
        out.push_back(s + "=" + std::to_string(x.value));
        EXPECT_EQ(x.start, 0u);
        EXPECT_EQ(x.end, 0xFFFFFFFFu);
    }
    return out;
}

// Reads every setting from a chain without links. The other tests build on these values, above all
// on the 11pt size that em parts multiply when no link gives an absolute size.
TEST(TextResolve, EmptyChainGivesTheDefaults) {
    const StyleChain empty;
    EXPECT_EQ(text::text_size_from_styles(empty).abs, layout::Abs::pt(11.0));
    EXPECT_EQ(text::effective_font_size(empty), layout::Abs::pt(11.0));
    const text::font::FontVariant v = text::font_variant_from_styles(empty);
    EXPECT_EQ(v, text::font::FontVariant());
    EXPECT_EQ(text::locale_tag_text(text::locale_from_styles(empty)).view(), "en");
    // The default language is English, which runs left to right, so Start stays Start on the axis.
    EXPECT_EQ(text::text_dir_resolve(layout::HAlignment::Start, empty), layout::AxisAlignment::Start);
    std::vector<std::string> families;
    for (const auto& f : text::text_fallback_from_styles(empty)) families.push_back(f.name);
    // The default font list comes first and the fallback families follow it. "libertinus serif"
    // stands in both parts and is not merged, so it appears twice.
    EXPECT_EQ(families,
              (std::vector<std::string>{"libertinus serif", "libertinus serif", "twitter color emoji",
                                        "noto color emoji", "apple color emoji", "segoe ui emoji"}));
    EXPECT_TRUE(text::font_features_from_styles(empty).empty());
    EXPECT_EQ(text::costs_from_styles(empty), text::Costs());
}

// Each link's size is its absolute part plus its em part times the size outside it. The outermost
// link multiplies the 11pt default.
TEST(TextResolve, SizesFoldEmPartsOutward) {
    struct Case {
        std::vector<std::vector<Property>> links;
        double pt;
    };
    std::vector<Case> cases;
    // 2em of the outer 10pt gives 20pt.
    cases.push_back({{{size(10)}, {size(0, 2)}}, 20});
    // No link has an absolute part, so the default carries through: 11 × 1.5 = 16.5, then 16.5 × 2
    // = 33.
    cases.push_back({{{size(0, 1.5)}, {size(0, 2)}}, 33});
    cases.push_back({{{size(0, 2)}}, 22});
    // Both parts count: 2pt plus half of the outer 10pt is 7pt.
    cases.push_back({{{size(10)}, {size(2, 0.5)}}, 7});
    for (auto& c : cases) {
        // The links are moved out of the case, which is why the loop takes it by non-const
        // reference. After this line only c.pt may be read.
        const Chain chain(std::move(c.links));
        EXPECT_DOUBLE_EQ(text::text_size_from_styles(chain.get()).abs.to_pt(), c.pt);
    }
    // Non-finite sizes never give NaN.
    const Chain huge({{size(0, std::numeric_limits<double>::infinity())}, {size(0, 0)}});
    // In plain floating point the outer link gives an infinite size, and zero times infinity is
    // NaN. A NaN would compare unequal to everything, itself included, so the fold must not let it
    // out.
    EXPECT_FALSE(std::isnan(text::text_size_from_styles(huge.get()).abs.to_raw()));
}

// The math size lives on the equation element and not on the text element. effective_font_size has
// to read both: the folded text size and then the scale for the math size.
TEST(TextResolve, MathSizesScaleTheEffectiveSize) {
    namespace eq = morla_library::math::equation;
    // Properties are keyed by element record and field, so the math settings below need the
    // equation's record, which prop() does not supply.
    const auto& rec = fnd::content::element_of<eq::EquationElem>();
    auto math = [&](eq::MathSize s) {
        return Property::make<eq::MathSize>(rec, eq::EquationElem::kMathSize, s);
    };
    const Chain script({{size(10), math(eq::MathSize::Script)}});
    // Without script percents in the chain, script size takes 70% of the 10pt and the next smaller
    // size 50%.
    EXPECT_DOUBLE_EQ(text::effective_font_size(script.get()).to_pt(), 7.0);
    const Chain scriptscript({{size(10), math(eq::MathSize::ScriptScript)}});
    EXPECT_DOUBLE_EQ(text::effective_font_size(scriptscript.get()).to_pt(), 5.0);
    const Chain display({{size(10), math(eq::MathSize::Display)}});
    // Display size does not scale: the 10pt comes back as it was set.
    EXPECT_DOUBLE_EQ(text::effective_font_size(display.get()).to_pt(), 10.0);
    const Chain percents({{size(10), math(eq::MathSize::Script),
                           Property::make<eq::ScriptPercents>(rec, eq::EquationElem::kScriptPercents,
                                                              eq::ScriptPercents{80, 60})}});
    // The first percentage applies to script size: 80% of 10pt is 8pt. The 60 plays no part here,
    // as it would give 6pt.
    EXPECT_DOUBLE_EQ(text::effective_font_size(percents.get()).to_pt(), 8.0);
    // At script size the feature list asks for script glyphs, after the rest.
    const Chain frac({{prop<TextElem::kFractions>(true), math(eq::MathSize::Script)}});
    EXPECT_EQ(feature_strings(text::font_features_from_styles(frac.get())),
              (std::vector<std::string>{"frac=1", "ssty=1"}));
    // Display size adds no "ssty", so with no other feature set the list is empty.
    EXPECT_TRUE(text::font_features_from_styles(display.get()).empty());
}

// The deltas of all links are summed first, the sum is added to the weight, and only the result is
// brought into the range 100 to 900. The extreme cases tell this order apart from clamping or
// wrapping at each step.
TEST(TextResolve, WeightDeltasSumSaturateAndClampLast) {
    struct Case {
        std::vector<std::vector<Property>> links;
        std::uint16_t weight;
    };
    std::vector<Case> cases;
    // The two links add up to 600, which takes the default weight past the top of the range, so
    // the result stops at 900.
    cases.push_back({{{delta(300)}, {delta(300)}}, 900});
    cases.push_back({{{delta(-1000)}}, 100});
    // The weight and the delta come from different fields of different links and still meet: 700 −
    // 300 = 400.
    cases.push_back(
        {{{prop<TextElem::kWeight>(text::font::FontWeight::from_number(700))}, {delta(-300)}}, 400});
    // The sum saturates instead of wrapping round to a negative number.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // A wrapping sum would be −2 and leave the weight almost unchanged. The saturated sum stays at
    // the maximum and gives 900.
    cases.push_back({{{delta(kMax)}, {delta(kMax)}}, 900});
    // Shows that the sum runs from the innermost link outwards. kMax + kMin is −1, and adding the
    // outer kMin saturates at the minimum, which gives 100. Summed from the outside, kMin would
    // come first and the end would be −1, a weight just below the default.
    cases.push_back({{{delta(kMin)}, {delta(kMin)}, {delta(kMax)}}, 100});
    // If the weight were clamped after the first delta, the result would be 900 − 200 = 700. Since
    // the clamp comes last, the huge sum still gives 900.
    cases.push_back({{{delta(kMax)}, {delta(-200)}}, 900});
    for (auto& c : cases) {
        const Chain chain(std::move(c.links));
        EXPECT_EQ(text::font_variant_from_styles(chain.get()).weight.to_number(), c.weight);
    }
}

// Every emph in the chain flips the slant once, so nested emphasis stands out by turning upright
// again.
TEST(TextResolve, EmphasisToggles) {
    using text::font::FontStyle;
    const Chain once({{emph()}});
    EXPECT_EQ(text::font_variant_from_styles(once.get()).style, FontStyle::Italic);
    const Chain twice({{emph()}, {emph()}});
    // Two toggles cancel out, so the style is the one the chain had without them.
    EXPECT_EQ(text::font_variant_from_styles(twice.get()).style, FontStyle::Normal);
    const Chain oblique({{prop<TextElem::kStyle>(FontStyle::Oblique)}, {emph()}});
    // A font that is already oblique counts as slanted. The toggle turns it upright and does not
    // change it to italic.
    EXPECT_EQ(text::font_variant_from_styles(oblique.get()).style, FontStyle::Normal);
}

TEST(TextResolve, FamiliesWithAndWithoutFallback) {
    // With fallback off, only the families that were set are left, so the list has one entry. If
    // no font matches, nothing else is tried from this list.
    const Chain chain({{prop<TextElem::kFont>(text::FontList{text::font::font_family_from_name("A")}),
                        prop<TextElem::kFallback>(false)}});
    const text::FontFamilies f = text::text_fallback_from_styles(chain.get());
    ASSERT_EQ(f.size(), 1u);
    // Family names are kept in lower case, so "A" is stored and compared as "a".
    EXPECT_EQ(f[0].name, "a");
    const Chain math({{prop<TextElem::kFont>(text::FontList{text::font::font_family_from_name("A")})}});
    // Index 0 is the family that was set, and index 1 is the first fallback. For math that is a
    // math font, where the plain text list starts its fallbacks with a text font.
    EXPECT_EQ(text::text_fallback_from_styles_for_math(math.get())[1].name, "new computer modern math");
}

// The result is a physical side on the horizontal axis, with Start as the left. Start and End
// follow the text direction, while Left stays where it is.
TEST(TextResolve, DirectionFromTheLanguageUnlessSet) {
    const Chain arabic({{lang("ar")}});
    // Arabic runs right to left, so the text starts at the right, which is End on the axis.
    EXPECT_EQ(text::text_dir_resolve(layout::HAlignment::Start, arabic.get()), layout::AxisAlignment::End);
    EXPECT_EQ(text::text_dir_resolve(layout::HAlignment::End, arabic.get()), layout::AxisAlignment::Start);
    // Left names a side and not a reading direction, so right-to-left text does not mirror it.
    EXPECT_EQ(text::text_dir_resolve(layout::HAlignment::Left, arabic.get()), layout::AxisAlignment::Start);
    // The language is still Arabic in the outer link. The direction set explicitly wins over the
    // one derived from it.
    const Chain ltr({{lang("ar")}, {prop<TextElem::kDir>(layout::TextDir::custom(layout::Dir::Ltr))}});
    EXPECT_EQ(text::text_dir_resolve(layout::HAlignment::Start, ltr.get()), layout::AxisAlignment::Start);
}

TEST(TextResolve, LocaleAndShapingLanguage) {
    // kRegion holds an optional, hence the wrapping: an unset region and a given one are both
    // valid values of the field.
    const Chain chain({{lang("en"), prop<TextElem::kRegion>(std::optional(fnd::enums::Region{{'U', 'S'}}))}});
    EXPECT_EQ(text::locale_tag_text(text::locale_from_styles(chain.get())).view(), "en-US");
    // HarfBuzz brings language tags to lower case, so the "en-US" of the locale comes back as
    // "en-us". The function returns a C string, so the comparison must be by content and not by
    // pointer.
    EXPECT_STREQ(hb_language_to_string(text::shaping_language_from_styles(chain.get())), "en-us");
}

// Costs has four independent slots. An inner link that leaves a slot empty does not hide the outer
// value of that slot.
TEST(TextResolve, CostsFoldPerKey) {
    const layout::Ratio r200(2.0), r150(1.5), r50(0.5);
    const Chain chain({{prop<TextElem::kCosts>(text::Costs{r200, std::nullopt, std::nullopt, std::nullopt})},
                       {prop<TextElem::kCosts>(text::Costs{std::nullopt, r50, std::nullopt, std::nullopt})}});
    // The outer link gives only the first slot and the inner one only the second, so the result
    // has both.
    EXPECT_EQ(text::costs_from_styles(chain.get()), (text::Costs{r200, r50, std::nullopt, std::nullopt}));
    const Chain inner(
        {{prop<TextElem::kCosts>(text::Costs{r200, std::nullopt, std::nullopt, std::nullopt})},
         {prop<TextElem::kCosts>(text::Costs{r150, std::nullopt, std::nullopt, std::nullopt})}});
    // Both links set the same slot, and here the inner 1.5 replaces the outer 2.0. The two are
    // neither multiplied nor added.
    EXPECT_EQ(text::costs_from_styles(inner.get()).hyphenation, r150);
}

// The order of the list matters to shaping: where a tag appears twice over the same range,
// HarfBuzz lets the later entry win. The settings therefore come first and the user's own features
// last.
TEST(TextResolve, FeatureListInItsFixedOrder) {
    // Bit n stands for the stylistic set n, so bits 1 and 3 give ss01 and ss03. They come out in
    // rising order, whatever the order in which the bits were set.
    text::StylisticSets sets{(1u << 3) | (1u << 1)};
    const Chain chain(
        {{prop<TextElem::kFeatures>(text::FontFeatures{feature("liga", 0)})},
         {prop<TextElem::kKerning>(false), prop<TextElem::kLigatures>(false),
          prop<TextElem::kFractions>(true), prop<TextElem::kStylisticSet>(sets),
          prop<TextElem::kAlternates>(std::uint32_t{2}),
          prop<TextElem::kNumberType>(text::Smart<text::NumberType>::custom(text::NumberType::OldStyle)),
          prop<TextElem::kNumberWidth>(text::Smart<text::NumberWidth>::custom(text::NumberWidth::Tabular)),
          prop<TextElem::kSlashedZero>(true), prop<TextElem::kDiscretionaryLigatures>(true),
          prop<TextElem::kHistoricalLigatures>(true), text::text_smallcaps_property(text::Smallcaps::All),
          prop<TextElem::kFeatures>(
              text::FontFeatures{feature("liga", 1), feature("ss05", 1), feature("kern", 1)})}});
    // One setting may yield several features: ligatures off gives liga=0 and clig=0, and small
    // capitals for all letters give smcp and c2sc. Settings left at their default yield none. The
    // kern=0 at the front is overruled by the user's kern=1 at the end.
    EXPECT_EQ(feature_strings(text::font_features_from_styles(chain.get())),
              (std::vector<std::string>{"kern=0", "smcp=1", "c2sc=1", "salt=2", "ss01=1", "ss03=1", "liga=0",
                                        "clig=0", "dlig=1", "hlig=1", "onum=1", "tnum=1", "zero=1", "frac=1",
                                        "liga=0", "liga=1", "ss05=1", "kern=1"}));
    // Outer features first; the folded list keeps every item.
    const text::FontFeatures folded = text::custom_features_from_styles(chain.get());
    // One feature from the outer link and three from the inner make four. The repeated "liga" is
    // kept, because dropping either one is left to the order rule of the shaper.
    ASSERT_EQ(folded.size(), 4u);
    EXPECT_EQ(folded[0], feature("liga", 0));
    EXPECT_EQ(folded[1], feature("liga", 1));
}

// Like the features, variation axes of nested links add up, and an inner list does not replace the
// outer one.
TEST(TextResolve, VariationsAppendOuterFirst) {
    const text::Variation wght{text::font::font_tag("wght"), 300}, wdth{text::font::font_tag("wdth"), 80};
    const Chain chain({{prop<TextElem::kVariations>(text::FontVariations{wght})},
                       {prop<TextElem::kVariations>(text::FontVariations{wdth})}});
    const text::FontVariations v = text::variations_from_styles(chain.get());
    // The size is asserted before the entries are read, so a list that is too short ends the test
    // and is not read past its end.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], wght);
    EXPECT_EQ(v[1], wdth);
}

// ---- decorations ------------------------------------------------------------------------

text::Decoration line(int kind, double extent_pt) {
    // kind equals the index of the line variant, which the fold test reads back with line.index():
    // 0 is an underline, 1 a strikethrough and 2 an overline. The extent only serves to tell
    // entries apart.
    const layout::Abs e = layout::Abs::pt(extent_pt);
    switch (kind) {
        case 0:
            return {text::UnderlineLine{}, e};
        case 1:
            return {text::StrikethroughLine{}, e};
        default:
            return {text::OverlineLine{}, e};
    }
}

// The same nesting is built twice, once by applying decorations to content and once as a chain of
// three links. Both must fold to the same order, outermost first.
TEST(DecorationFold, OuterEntriesFirstAndOneInline) {
    namespace deco = text::deco;
    const StyleChain empty;
    EXPECT_TRUE(deco::decorations_from_styles(empty).empty());

    // underline(overline(strike(x))): the run's list is outermost first.
    fnd::content::Content body = text::text_elem_from_str(fnd::Str("x"));
    // The calls nest from the inside out: the strikethrough is applied first and the underline
    // last, so the underline is the outermost.
    const fnd::content::Content styled = deco::apply_text_decoration(
        deco::apply_text_decoration(deco::apply_text_decoration(body, line(1, 3)), line(2, 2)), line(0, 1));
    const auto& s = styled.as<fnd::content::StyledElem>();
    // All three entries went into the one styled element, newest in front.
    ASSERT_EQ(s.styles.size(), 3u);
    // Here every decoration has a link of its own, with the outermost in front.
    const Chain chain({{text::text_decorations_property(text::Decorations{line(0, 1)})},
                       {text::text_decorations_property(text::Decorations{line(2, 2)})},
                       {text::text_decorations_property(text::Decorations{line(1, 3)})}});
    const text::Decorations folded = deco::decorations_from_styles(chain.get());
    ASSERT_EQ(folded.size(), 3u);
    EXPECT_EQ(folded[0].line.index(), 0u);
    EXPECT_EQ(folded[1].line.index(), 2u);
    EXPECT_EQ(folded[2].line.index(), 1u);
    // The styled element's list becomes a single link. Since a newer decoration was put in front,
    // the entries within the link already run from outer to inner, and the fold must keep that
    // order.
    const StyleChain flat(s.styles, nullptr);
    const text::Decorations same = deco::decorations_from_styles(flat);
    ASSERT_EQ(same.size(), 3u);
    EXPECT_EQ(same[0].line.index(), 0u);
    EXPECT_EQ(same[2].line.index(), 1u);

    text::Decorations one{line(0, 1)};
    // A single decoration, the common case, is stored in the list itself and needs no heap block.
    EXPECT_TRUE(one.is_inline());
    // Decorations that differ only in their extent are unequal.
    EXPECT_FALSE(text::decoration_eq(line(0, 1), line(0, 2)));
    EXPECT_TRUE(text::decoration_eq(line(0, 1), line(0, 1)));
}

// ---- quotes -------------------------------------------------------------------------------

std::string marks_text(const text::smartquote::QuoteMarks& m) {
    // The single pair comes first, then a space, then the double pair: English gives ‘’ “”. The
    // expected strings of the quote tests all follow this pattern.
    return std::string(m.single_open) + std::string(m.single_close) + " " + std::string(m.double_open) +
           std::string(m.double_close);
}

// Looks up the marks with no custom quotes, so only language, region and the alternative flag
// decide. A region without marks of its own uses those of its language, and a language without an
// entry gets the English marks.
TEST(QuoteTable, MarksByLanguageRegionAndAlternative) {
    using text::smartquote::quotes_for_language;
    // Default-built, so it holds no custom marks and every pair comes from the table.
    const text::Smart<text::smartquote::SmartQuoteDict> none;
    // Reads exactly two characters, so the string passed in must have at least two.
    auto region = [](const char* r) { return std::optional(fnd::enums::Region{{r[0], r[1]}}); };
    struct Row {
        const char* lang;
        std::optional<fnd::enums::Region> region;
        bool alt;
        std::string expected;
    };
    // The flag can mean something different by region: plain German has „“ and takes »« as the
    // alternative, while for Liechtenstein the alternative is „“. The three-letter codes "deu" and
    // "ara" are not mapped to "de" and "ar" and get the English marks. French double marks carry a
    // narrow no-break space inside each mark.
    const Row rows[] = {
        {"en", std::nullopt, false, "‘’ “”"},
        {"de", std::nullopt, false, "‚‘ „“"},
        {"de", std::nullopt, true, "›‹ »«"},
        {"de", region("CH"), false, "‹› «»"},
        {"de", region("LI"), true, "‚‘ „“"},
        {"fr", std::nullopt, false, "“” «\u202F\u202F»"},
        {"fr", region("CH"), false, "‹\u202F\u202F› «\u202F\u202F»"},
        {"fr", std::nullopt, true, "‘’ “”"},
        {"es", region("MX"), false, "‘’ “”"},
        {"es", region("ES"), false, "“” «»"},
        {"es", std::nullopt, false, "“” «»"},
        {"ar", std::nullopt, false, "’‘ «»"},
        {"ar", std::nullopt, true, "’‘ ”“"},
        {"fa", std::nullopt, false, "’‘ ”“"},
        {"he", std::nullopt, false, "’’ ””"},
        {"fi", std::nullopt, true, "’’ »»"},
        {"la", std::nullopt, true, "“” «\u202F\u202F»"},
        {"nb", std::nullopt, true, "‚‘ „“"},
        {"ru", std::nullopt, false, "„“ «»"},
        {"hu", std::nullopt, false, "’’ „”"},
        {"deu", std::nullopt, false, "‘’ “”"},
        {"ara", std::nullopt, false, "‘’ “”"},
    };
    for (const Row& r : rows) {
        std::string trace(r.lang);
        if (r.region) trace.append("-").append(r.region->as_str());
        if (r.alt) trace.append(" alternative");
        // Names the row in the failure message, for example "de-CH" or "fr alternative", since all
        // rows share one EXPECT.
        SCOPED_TRACE(trace);
        EXPECT_EQ(marks_text(quotes_for_language(none, Lang::from_code(r.lang), r.region, r.alt)),
                  r.expected);
    }
}

// A custom dictionary overrides each pair on its own, and quotes_from_styles collects language,
// region, flag and custom marks from the chain before the same lookup.
TEST(QuoteTable, CustomQuotesReplaceOnePairAndTheChainDecides) {
    using namespace text::smartquote;
    // The first slot is the double pair and the second the single pair, the reverse of what
    // marks_text prints. The first is left unset here.
    SmartQuoteDict custom{text::Smart<SmartQuoteSet>(),
                          text::Smart<SmartQuoteSet>::custom(SmartQuoteSet{fnd::Str("[["), fnd::Str("]]")})};
    const auto quotes = text::Smart<SmartQuoteDict>::custom(custom);
    // The single pair is the custom one, while the unset double pair still comes from the German
    // entry.
    EXPECT_EQ(marks_text(quotes_for_language(quotes, Lang::from_code("de"), std::nullopt, false)), "[[]] „“");

    const auto& sq = fnd::content::element_of<SmartQuoteElem>();
    // Field 2 of the quote element is the alternative flag: set to true, it leads to the same
    // marks as the "de" alternative row of the table test.
    const Chain chain({{lang("de"), Property::make<bool>(sq, 2, true)}});
    EXPECT_EQ(marks_text(quotes_from_styles(chain.get())), "›‹ »«");
}

// ---- translations -------------------------------------------------------------------------

TEST(LocalizedTerm, FallsBackToTheLanguageThenEnglish) {
    auto region = [](const char* r) { return std::optional(fnd::enums::Region{{r[0], r[1]}}); };
    struct Row {
        const char* lang;
        std::optional<fnd::enums::Region> region;
        const char* key;
        const char* expected;
    };
    // The fallback works key by key and not file by file: Japanese has its own outline but takes
    // "Footnote" from English. Hong Kong has no outline of its own and gets the plain Chinese one,
    // unlike Taiwan. As with the quotes, "deu" is not taken for "de" and ends at English.
    const Row rows[] = {
        {"en", std::nullopt, "page", "page"},
        {"en", std::nullopt, "telephone", "Telephone"},
        {"fr", region("CA"), "email", "Courriel"},
        {"fr", region("CA"), "figure", "Fig."},
        {"fr", region("CH"), "outline", "Table des matières"},
        {"pt", region("PT"), "heading", "Secção"},
        {"pt", region("PT"), "figure", "Figura"},
        {"pt", region("PT"), "email", "Correio Eletrónico"},
        {"zh", region("TW"), "outline", "目錄"},
        {"zh", region("HK"), "outline", "目录"},
        {"ja", std::nullopt, "outline", "目次"},
        {"ja", std::nullopt, "footnote", "Footnote"},
        {"de", std::nullopt, "footnote", "Fußnote"},
        {"de", std::nullopt, "email", "E-Mail"},
        {"grc", std::nullopt, "equation", "Equation"},
        {"grc", std::nullopt, "figure", "Εἰκών"},
        {"deu", std::nullopt, "figure", "Figure"},
        {"hu", std::nullopt, "raw", "Listing"},
        {"gu", std::nullopt, "figure", "Figure"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.lang) + " " + r.key);
        EXPECT_EQ(text::localized_term(Lang::from_code(r.lang), r.region, r.key), r.expected);
    }
}

TEST(LocalizedTerm, EveryBuiltInFileParsesWithItsKeys) {
    // The order counts as well as the names, since the loop below compares position by position.
    const std::vector<std::string_view> keys{"figure",   "table",   "equation", "bibliography",
                                             "heading",  "outline", "raw",      "page",
                                             "footnote", "email",   "telephone"};
    const auto english = text::translation_bundle(Lang::english(), std::nullopt);
    ASSERT_TRUE(english.is_ok());
    // Equal sizes rule out extra keys, and the assertion keeps the loop from reading past the end
    // of a shorter bundle.
    ASSERT_EQ(english.value().size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(english.value()[i].first, keys[i]);
    // A file without a tag of its own is empty, not an error.
    auto none = text::translation_bundle(Lang::from_code("xx"), std::nullopt);
    ASSERT_TRUE(none.is_ok());
    EXPECT_TRUE(none.value().empty());
}

TEST(LocalizedTerm, MalformedFilesAreRefused) {
    // The first line is well formed. One bad line is enough to refuse the whole text, so no
    // partial result comes back.
    EXPECT_EQ(text::parse_translation_file("a = b\nc").error(),
              "malformed translation file: line without \"=\"");
    // The blank after "=" is trimmed before the check, so it does not count as a value.
    EXPECT_EQ(text::parse_translation_file("a = ").error(),
              "malformed translation file: empty translation value");
    // The keys match although the first line ends in CR LF and the second does not end at all. A
    // repeated key is an error, and the later value does not win.
    EXPECT_EQ(text::parse_translation_file("a = b\r\na = c").error(),
              "malformed translation file: duplicate key");
    // Blank lines and lines that start with "#" are skipped, and blanks around "=" are optional.
    // That leaves two entries.
    const auto ok = text::parse_translation_file("\n # note\n = x\r\nk=v\n\n");
    ASSERT_TRUE(ok.is_ok());
    ASSERT_EQ(ok.value().size(), 2u);
    // An empty key is allowed, unlike an empty value, so " = x" is kept under the key "".
    EXPECT_EQ(ok.value()[0].first, "");
    EXPECT_EQ(ok.value()[1].second, "v");
}

// ---- letter case and blind text ----------------------------------------------------------------

TEST(CaseAndLorem, ConversionsAndTheBoundedGenerator) {
    // One letter becomes two here, so a conversion can't work letter by letter in place or assume
    // that the length stays the same.
    EXPECT_EQ(text::case_convert("straße", text::Case::Upper), "STRASSE");
    // A capital sigma has two lower-case forms. At the end of a word it must become ς, so the
    // conversion has to look at the neighbouring letters, and it must do so for each word.
    EXPECT_EQ(text::case_convert("ΟΔΟΣ ΟΔΟΣ", text::Case::Lower), "οδος οδος");
    EXPECT_EQ(text::lorem_text(0), "");
    // Even a single word forms a full sentence, with a capital and a full stop. Zero words give an
    // empty text without a stop.
    EXPECT_EQ(text::lorem_text(1), "Lorem.");
    // The largest count accepted, so the checks below run over as much generated text as possible.
    const std::string big = text::lorem_text(text::kLoremMaxWords);
    // Generating again gives the same text: the generator must start from the same state each
    // time, or documents would change from run to run.
    EXPECT_EQ(big, text::lorem_text(text::kLoremMaxWords));
    EXPECT_TRUE(big.starts_with("Lorem ipsum "));
    const char last = big.back();
    EXPECT_TRUE(last == '.' || last == '!' || last == '?');
    // Capitals follow every sentence end.
    for (std::size_t i = 0; i + 2 < big.size(); ++i) {
        // The last mark has no space after it and is left out here. Its presence was checked
        // above.
        if ((big[i] == '.' || big[i] == '?' || big[i] == '!') && big[i + 1] == ' ') {
            EXPECT_TRUE(big[i + 2] >= 'A' && big[i + 2] <= 'Z') << big.substr(i, 20);
        }
    }
}

}  // namespace
