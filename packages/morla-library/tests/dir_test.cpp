// Directions, languages, the text settings they are read from, alignment
// and text-edge resolution, font-relative lengths, justification limits.
#include "morla_library/layout/dir.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace text = morla_library::text;
using namespace morla_library::layout;
using fnd::Value;
using fnd::element::property;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using native_test::I;
using native_test::S;
using text::TextElem;
using text::lang::Lang;

// Copies the hints out in index order, so comparing with an expected vector checks their number,
// wording and order at once. An error without hints gives an empty vector.
std::vector<std::string> hints_of(const morla_library::diag::HintedString& h) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < h.hint_count(); ++i) out.push_back(h.hint(i).to_string());
    return out;
}

// A chain of one link holding the properties.
struct Chain {
    // Filled completely before `link` is built from it. The parent is handed over as a pointer, so
    // the tests keep each parent `Chain` in a named local that lives as long as its children.
    Styles styles;
    StyleChain link;
    // A null `parent` makes this the outermost link; otherwise a lookup that finds nothing here
    // goes on into the parent.
    explicit Chain(std::vector<fnd::styles::Property> props, const StyleChain* parent = nullptr) {
        for (auto& p : props) styles.push(std::move(p));
        link = StyleChain(styles, parent);
    }
};

fnd::styles::Property lang_prop(std::string_view code) {
    return property<TextElem, TextElem::kLang>(Lang::from_code(code));
}
// Takes the auto-or-direction form and not a plain `Dir`, because the tests need to set auto
// explicitly as well.
fnd::styles::Property dir_prop(TextDir d) { return property<TextElem, TextElem::kDir>(d); }
fnd::styles::Property size_prop(Length l) { return property<TextElem, TextElem::kSize>(l); }
// Reads the size after folding along the whole chain. The tests compare it with purely absolute
// lengths, so an em part left over would fail them.
Length text_size(const StyleChain& chain) {
    return fnd::element::get_from_styles<TextElem, TextElem::kSize>(chain);
}

// ---- languages and regions -----------------------------------------------------

TEST(LangTest, RightToLeftCodes) {
    // Codes are matched as written, in their two-letter form. The loop below holds the
    // counterpart: "ar" is right-to-left while "ara", the three-letter code of the same language,
    // is not.
    for (std::string_view code : {"ar", "dv", "fa", "he", "ks", "pa", "ps", "sd", "ug", "ur", "yi"}) {
        EXPECT_TRUE(text::lang::lang_is_rtl(Lang::from_code(code))) << code;
    }
    for (std::string_view code : {"en", "de", "ara", "heb", "zh"}) {
        EXPECT_FALSE(text::lang::lang_is_rtl(Lang::from_code(code))) << code;
    }
    // Ties two facts together: the default language, and that a code in capitals ends up equal to
    // it.
    EXPECT_EQ(Lang(), Lang::from_code("EN"));
}

// Each row either succeeds with a normalised code or fails with one fixed message. An empty `lang`
// marks a failing row, and only then are the hints compared.
TEST(LangTest, CastFromValues) {
    struct Case {
        std::string_view text;
        std::string_view lang;  // empty: fails
        std::vector<std::string> hints;
    };
    // The hint appears for two or three letters, one hyphen and two more letters, and it quotes
    // the input's own spelling ("EN-us" suggests "EN" and "us"). An underscore, a longer tail as
    // in "zh-Hant" or a second hyphen gets the bare error. "a1" shows that digits pass, while the
    // two bytes of "ü" show that a length of two is not enough.
    const Case cases[] = {
        {"DE", "de", {}},
        {"De", "de", {}},
        {"deu", "deu", {}},
        {"a1", "a1", {}},
        {"german", "", {}},
        {"en-US",
         "",
         {"you should leave only \"en\" in the `lang` parameter and specify \"US\" in the `region` "
          "parameter"}},
        {"EN-us",
         "",
         {"you should leave only \"EN\" in the `lang` parameter and specify \"us\" in the `region` "
          "parameter"}},
        {"deu-CH",
         "",
         {"you should leave only \"deu\" in the `lang` parameter and specify \"CH\" in the "
          "`region` parameter"}},
        {"en_US", "", {}},
        {"zh-Hant", "", {}},
        {"en-US-x", "", {}},
        {"\xC3\xBC", "", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        auto r = text::lang::lang_from_value(S(c.text));
        if (!c.lang.empty()) {
            // Has to be an ASSERT: the value is read right below, and an error result has none.
            ASSERT_TRUE(r.is_ok()) << c.text;
            EXPECT_EQ(r.value().as_str(), c.lang);
            // A string's representation carries quotes, so the expected text for "DE" is "\"de\"".
            // This checks that the lower-cased code, not the input, is what turns back into a
            // value.
            std::string quoted = "\"";
            quoted += c.lang;
            quoted += '"';
            EXPECT_EQ(native_test::repr(text::lang::lang_to_value(r.value())), quoted);
            // The checks below are for failing rows only.
            continue;
        }
        ASSERT_TRUE(r.is_err()) << c.text;
        EXPECT_EQ(r.error().message(), "expected two or three letter language code (ISO 639-1/2/3)")
            << c.text;
        // For rows without expected hints this also proves that none was attached.
        EXPECT_EQ(hints_of(r.error()), c.hints) << c.text;
    }
    // A value of another type is refused by the string cast first, so the message speaks of types
    // and not of language codes.
    EXPECT_EQ(text::lang::lang_from_value(I(1)).error().message(), "expected string, found integer");
}

// Regions are normalised to upper case, the opposite of languages. The result nests two layers:
// success or error outside, an optional inside, so none is a success that holds no region.
TEST(LangTest, RegionSetting) {
    auto us = fnd::args::OptionalRegionCast::cast(S("us"));
    ASSERT_TRUE(us.is_ok());
    EXPECT_EQ(us.value()->as_str(), "US");
    EXPECT_FALSE(fnd::args::OptionalRegionCast::cast(Value::none()).value().has_value());
    EXPECT_EQ(fnd::args::OptionalRegionCast::cast(S("usa")).error().message(),
              "expected two letter region code (ISO 3166-1 alpha-2)");
}

// ---- directions ---------------------------------------------------------------------

TEST(DirTest, ValuesAndTheTextDirCast) {
    // A direction prints as a bare name. It is a type of its own and not a string, which is why
    // the string "rtl" is refused at the end of this test.
    EXPECT_EQ(native_test::repr(dir_value(Dir::Rtl)), "rtl");
    EXPECT_EQ(fnd::ty::value_type(dir_value(Dir::Btt)).name, "direction");
    EXPECT_TRUE(fnd::values_equal(dir_value(Dir::Ttb), dir_value(Dir::Ttb)));
    EXPECT_FALSE(fnd::values_equal(dir_value(Dir::Ttb), dir_value(Dir::Btt)));

    EXPECT_TRUE(text_dir_from_value(Value::auto_()).value().is_auto());
    EXPECT_EQ(text_dir_from_value(dir_value(Dir::Rtl)).value().get(), Dir::Rtl);
    // Vertical directions have the right type and fail only on their axis, hence a different
    // message from the type error below.
    for (Dir d : {Dir::Ttb, Dir::Btt}) {
        EXPECT_EQ(text_dir_from_value(dir_value(d)).error().message(), "text direction must be horizontal");
    }
    EXPECT_EQ(text_dir_from_value(S("rtl")).error().message(), "expected direction or auto, found string");
}

// Checks the order of precedence: an explicit direction, then the direction of the language, then
// left-to-right for the default language.
TEST(DirTest, TextDirectionOfAChain) {
    const StyleChain empty;
    EXPECT_EQ(text_dir_from_styles(empty), Dir::Ltr);
    const Chain arabic({lang_prop("ar")});
    EXPECT_EQ(text_dir_from_styles(arabic.link), Dir::Rtl);
    // An explicit direction wins over the language, auto defers to it.
    const Chain ltr({dir_prop(TextDir::custom(Dir::Ltr))}, &arabic.link);
    EXPECT_EQ(text_dir_from_styles(ltr.link), Dir::Ltr);
    // Auto on the inner link does not end the search. The language is looked up along the chain,
    // and "ar" on the parent gives `Rtl`.
    const Chain automatic({dir_prop(TextDir::auto_())}, &arabic.link);
    EXPECT_EQ(text_dir_from_styles(automatic.link), Dir::Rtl);
    const Chain ara({lang_prop("ara")});
    EXPECT_EQ(text_dir_from_styles(ara.link), Dir::Ltr);
}

// Goes through the generic element record and not the typed accessors. The field constants of
// `TextElem` must match the record's indices, because `read` below uses them to index
// `record.fields`.
TEST(DirTest, TextSettingsThroughTheElementRecord) {
    const auto& record = fnd::content::element_of<TextElem>();
    EXPECT_EQ(record.field_index("text"), std::optional<std::uint8_t>(TextElem::kText));
    EXPECT_EQ(record.field_index("lang"), std::optional<std::uint8_t>(TextElem::kLang));

    // `set text(lang: "DE", dir: rtl, region: "ch", size: 2em)` read back.
    morla_library::engine::Engine engine;
    native_test::ArgsBuilder b;
    b.named("lang", S("DE")).named("dir", dir_value(Dir::Rtl)).named("region", S("ch"));
    b.named("size", Value::from_length(Length::from_em(Em(2.0))));
    auto args = b.build();
    auto styles = record.set_rule(engine, args);
    ASSERT_TRUE(styles.is_ok()) << styles.error()[0].message.view();
    // One property for each argument given. The two edges were not among them, so the edge checks
    // below read defaults.
    ASSERT_EQ(styles.value().size(), 4u);
    const StyleChain chain(styles.value(), nullptr);
    // Dereferences the result unchecked, so it suits only fields that yield a value from the
    // styles alone.
    const auto read = [&](std::uint8_t field) {
        return native_test::repr(*record.fields[field].from_styles(chain));
    };
    EXPECT_EQ(read(TextElem::kLang), "\"de\"");
    EXPECT_EQ(read(TextElem::kRegion), "\"CH\"");
    EXPECT_EQ(read(TextElem::kDir), "rtl");
    // 2em folds onto the default size of 11pt: 2 × 11 = 22.
    EXPECT_EQ(read(TextElem::kSize), "22pt");
    EXPECT_EQ(read(TextElem::kTopEdge), "\"cap-height\"");
    EXPECT_EQ(read(TextElem::kBottomEdge), "\"baseline\"");

    // Reading a field gives the setting itself, not what it leads to: the direction stays auto
    // here, although `text_dir_from_styles` turns the same empty chain into `Ltr`.
    const StyleChain empty;
    EXPECT_EQ(native_test::repr(*record.fields[TextElem::kRegion].from_styles(empty)), "none");
    EXPECT_EQ(native_test::repr(*record.fields[TextElem::kDir].from_styles(empty)), "auto");

    // The axis check also runs inside the set rule, so a vertical direction never reaches a style
    // chain this way. The message matches that of the direct cast.
    native_test::ArgsBuilder bad;
    bad.named("dir", dir_value(Dir::Ttb));
    auto bad_args = bad.build();
    auto refused = record.set_rule(engine, bad_args);
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error()[0].message, "text direction must be horizontal");
}

// An em size is relative to the size of the parent link, and the outermost link is relative to
// 11pt.
TEST(DirTest, TextSizeFolds) {
    const Chain ten({size_prop(Length::from_abs(Abs::pt(10.0)))});
    // 2 × 10pt = 20pt.
    const Chain two_em({size_prop(Length::from_em(Em(2.0)))}, &ten.link);
    EXPECT_EQ(text_size(two_em.link), Length::from_abs(Abs::pt(20.0)));

    // Folding runs from the outside in: 1.5 × 11pt = 16.5pt, then 2 × 16.5pt = 33pt. Multiplying
    // the inner link by 11pt alone would give 22pt, the result of `alone` below.
    const Chain one_and_half({size_prop(Length::from_em(Em(1.5)))});
    const Chain nested({size_prop(Length::from_em(Em(2.0)))}, &one_and_half.link);
    EXPECT_EQ(text_size(nested.link), Length::from_abs(Abs::pt(33.0)));
    const Chain alone({size_prop(Length::from_em(Em(2.0)))});
    EXPECT_EQ(text_size(alone.link), Length::from_abs(Abs::pt(22.0)));
}

// ---- alignments ------------------------------------------------------------------------

TEST(AlignResolveTest, FollowsTheTextDirection) {
    const Chain arabic({lang_prop("ar")});
    const Chain forced_ltr({dir_prop(TextDir::custom(Dir::Ltr))}, &arabic.link);
    const auto h = [](HAlignment a) { return Alignment::horizontal(a); };
    // Keeps the horizontal part only; the input has no vertical component, and its default is
    // checked separately below.
    const auto x = [](const Alignment& a, const StyleChain& s) { return alignment_resolve(a, s).x; };

    // On the horizontal axis the resolved `Start` is the left edge. Under right-to-left text the
    // logical start lies on the right, so it becomes `End`, while `Left` and `Right` keep their
    // sides and `Center` stays put.
    EXPECT_EQ(x(h(HAlignment::Start), arabic.link), AxisAlignment::End);
    EXPECT_EQ(x(h(HAlignment::End), arabic.link), AxisAlignment::Start);
    EXPECT_EQ(x(h(HAlignment::Left), arabic.link), AxisAlignment::Start);
    EXPECT_EQ(x(h(HAlignment::Right), arabic.link), AxisAlignment::End);
    EXPECT_EQ(x(h(HAlignment::Center), arabic.link), AxisAlignment::Center);
    // The explicit left-to-right setting undoes the swap although the language is still Arabic.
    EXPECT_EQ(x(h(HAlignment::Start), forced_ltr.link), AxisAlignment::Start);
    EXPECT_EQ(x(h(HAlignment::End), forced_ltr.link), AxisAlignment::End);

    // A missing component: horizontal counts as start, vertical as top.
    EXPECT_EQ(alignment_resolve(Alignment::vertical(VAlignment::Bottom), arabic.link),
              (ResolvedAlignment{AxisAlignment::End, AxisAlignment::End}));
    EXPECT_EQ(alignment_resolve(h(HAlignment::Center), StyleChain()),
              (ResolvedAlignment{AxisAlignment::Center, AxisAlignment::Start}));
    // With both parts given no default applies, and `Horizon` is the middle of the vertical axis.
    EXPECT_EQ(alignment_resolve(Alignment::both(HAlignment::Right, VAlignment::Horizon), arabic.link),
              (ResolvedAlignment{AxisAlignment::End, AxisAlignment::Center}));
    // The vertical directions: ttb is positive, btt is not.
    EXPECT_EQ(alignment_resolve_in(h(HAlignment::Start), Dir::Ttb).x, AxisAlignment::Start);
    EXPECT_EQ(alignment_resolve_in(h(HAlignment::Start), Dir::Btt).x, AxisAlignment::End);
}

// The outer form has no vertical part and resolves to a single axis alignment. It follows the same
// rule as above: `Start` and `End` swap under right-to-left text, `Left` and `Right` do not.
TEST(AlignResolveTest, OuterAlignment) {
    const Chain arabic({lang_prop("ar")});
    const StyleChain empty;
    EXPECT_EQ(outer_alignment_resolve(OuterHAlignment::Start, empty), AxisAlignment::Start);
    EXPECT_EQ(outer_alignment_resolve(OuterHAlignment::End, empty), AxisAlignment::End);
    EXPECT_EQ(outer_alignment_resolve(OuterHAlignment::Start, arabic.link), AxisAlignment::End);
    EXPECT_EQ(outer_alignment_resolve(OuterHAlignment::End, arabic.link), AxisAlignment::Start);
    EXPECT_EQ(outer_alignment_resolve(OuterHAlignment::Left, arabic.link), AxisAlignment::Start);
    EXPECT_EQ(outer_alignment_resolve(OuterHAlignment::Right, arabic.link), AxisAlignment::End);
}

// ---- text edges -------------------------------------------------------------------------

// 1000 units per em; the glyph 1 has a box, the glyph 3 (a space) has none.
struct FakeFont {
    // Mutable because the resolver sees a const font, yet the tests must count how often a glyph
    // box was asked for.
    mutable int lookups = 0;
    FontEdgeMetrics edge_metrics() const {
        // In order: units per em, ascender, cap height, x-height and descender. The descender is
        // negative because it lies below the baseline.
        return FontEdgeMetrics{1000.0, Em(0.8), Em(0.7), Em(0.5), Em(-0.2)};
    }
    std::optional<GlyphBox> glyph_box(std::uint16_t id) const {
        // Counted before the id is looked at, so a glyph without a box adds to the count too.
        ++lookups;
        // Top and bottom in font units, measured upwards from the baseline; -150 therefore reaches
        // below it.
        if (id == 1) return GlyphBox{600.0, -150.0};
        return std::nullopt;
    }
};

const Abs k10pt = Abs::pt(10.0);

// The first length is the extent above the baseline, the second the extent below it, so a
// descender of -0.2em is expected as +2pt. The tolerance absorbs rounding from the scaling.
void expect_edges(std::pair<Abs, Abs> got, double top_pt, double bottom_pt) {
    EXPECT_NEAR(got.first.to_pt(), top_pt, 1e-9);
    EXPECT_NEAR(got.second.to_pt(), bottom_pt, 1e-9);
}

TEST(TextEdgeTest, MetricsAndLengths) {
    const FakeFont font;
    // Neither a glyph nor a frame: a bounds edge then has nothing to measure and comes out as
    // zero.
    const EdgeBounds none;
    expect_edges(text_edge_resolve(font, TopEdge(TopEdgeMetric::Ascender),
                                   BottomEdge(BottomEdgeMetric::Descender), k10pt, none),
                 8.0, 2.0);
    expect_edges(text_edge_resolve(font, TopEdge(TopEdgeMetric::CapHeight),
                                   BottomEdge(BottomEdgeMetric::Baseline), k10pt, none),
                 7.0, 0.0);
    expect_edges(text_edge_resolve(font, TopEdge(TopEdgeMetric::XHeight),
                                   BottomEdge(BottomEdgeMetric::Bounds), k10pt, none),
                 5.0, 0.0);
    // A length: its absolute part plus its em part at the size; the bottom
    // edge counts downwards.
    expect_edges(text_edge_resolve(font, TopEdge(Length{Abs::pt(1.0), Em(0.5)}),
                                   BottomEdge(Length::from_abs(Abs::pt(2.0))), k10pt, none),
                 6.0, -2.0);
    expect_edges(text_edge_resolve(font, TopEdge(TopEdgeMetric::Baseline),
                                   BottomEdge(BottomEdgeMetric::Baseline), k10pt, none),
                 0.0, 0.0);
    // Metrics and lengths never touch a glyph, and without a glyph neither does a bounds edge.
    EXPECT_EQ(font.lookups, 0);
}

TEST(TextEdgeTest, Bounds) {
    const FakeFont font;
    const TopEdge top(TopEdgeMetric::Bounds);
    const BottomEdge bottom(BottomEdgeMetric::Bounds);
    // 600 / 1000 × 10pt = 6pt above the baseline and 150 / 1000 × 10pt = 1.5pt below.
    expect_edges(text_edge_resolve(font, top, bottom, k10pt, EdgeGlyph{1}), 6.0, 1.5);
    EXPECT_EQ(font.lookups, 1);  // one look-up serves both edges
    expect_edges(text_edge_resolve(font, top, bottom, k10pt, EdgeGlyph{3}), 0.0, 0.0);
    // Not asked when no edge measures bounds.
    text_edge_resolve(font, TopEdge(TopEdgeMetric::Ascender), BottomEdge(BottomEdgeMetric::Baseline), k10pt,
                      EdgeGlyph{1});
    // One look-up for glyph 1, one for glyph 3, none for the call just above.
    EXPECT_EQ(font.lookups, 2);

    // The frame gives its baseline and its height: 8pt lie above the baseline and 12 - 8 = 4pt
    // below it. In the next check the frame has no baseline, so the full 12pt count as top and
    // nothing as bottom.
    expect_edges(text_edge_resolve(font, top, bottom, k10pt, EdgeFrame{Abs::pt(8.0), Abs::pt(12.0)}), 8.0,
                 4.0);
    expect_edges(text_edge_resolve(font, top, bottom, k10pt, EdgeFrame{std::nullopt, Abs::pt(12.0)}), 12.0,
                 0.0);
}

TEST(TextEdgeTest, NonFiniteProductsCountAsZero) {
    const FakeFont font;
    const Abs inf = Abs::inf();
    expect_edges(text_edge_resolve(font, TopEdge(TopEdgeMetric::Ascender),
                                   BottomEdge(BottomEdgeMetric::Descender), inf, EdgeBounds()),
                 0.0, 0.0);
    // 1pt + 0em at an infinite size: the em product is 0 × inf.
    expect_edges(text_edge_resolve(font, TopEdge(Length::from_abs(Abs::pt(1.0))),
                                   BottomEdge(Length{Abs::pt(1.0), Em(1.0)}), inf, EdgeBounds()),
                 1.0, -1.0);
    // Uses the variant that takes metrics and box directly, so the units per em can be set to 0.
    // Scaling 600 units by that has no finite result, and both edges become zero.
    FontEdgeMetrics zero_em = font.edge_metrics();
    zero_em.units_per_em = 0.0;
    expect_edges(
        text_edge_resolve_with(zero_em, TopEdge(TopEdgeMetric::Bounds), BottomEdge(BottomEdgeMetric::Bounds),
                               k10pt, EdgeGlyph{1}, GlyphBox{600.0, -150.0}),
        0.0, 0.0);
}

// ---- relative lengths and justification limits --------------------------------------------

TEST(RelAxesTest, ResolvesFontRelativeParts) {
    // 50% + 2pt + 1em. Resolving touches only the em part: at 10pt it becomes 2 + 1 × 10 = 12pt,
    // and the ratio stays as it is.
    const Rel half_plus{Ratio(0.5), Length{Abs::pt(2.0), Em(1.0)}};
    const Rel plain{Ratio(0.25), Length::from_abs(Abs::pt(3.0))};
    const Chain ten({size_prop(Length::from_abs(Abs::pt(10.0)))});
    auto [x, y] = rel_axes_resolve({half_plus, plain}, ten.link);
    EXPECT_EQ(x, (Rel{Ratio(0.5), Length::from_abs(Abs::pt(12.0))}));
    EXPECT_EQ(y, plain);
    // Without a size the text size is 11pt.
    auto [d, _] = rel_axes_resolve({Rel::from_length(Length::from_em(Em(2.0))), plain}, StyleChain());
    EXPECT_EQ(d, Rel::from_length(Length::from_abs(Abs::pt(22.0))));
    // 1em at an infinite size is not finite and is dropped, while the 2pt and the ratio survive.
    EXPECT_EQ(rel_resolve_at(half_plus, Abs::inf()), (Rel{Ratio(0.5), Length::from_abs(Abs::pt(2.0))}));
}

// The first argument is the newer setting. Spacing and tracking fold independently, so a part that
// the newer one leaves unset comes from the older one.
TEST(JustificationLimitsTest, FoldsEachPartApart) {
    const MinMax<Rel> spacing{Rel::from_ratio(Ratio(0.5)), Rel::from_ratio(Ratio(2.0))};
    const MinMax<Rel> other_spacing{Rel::from_ratio(Ratio(0.9)), Rel::from_ratio(Ratio(1.1))};
    const MinMax<Length> tracking{Length::from_abs(Abs::pt(-0.5)), Length::from_abs(Abs::pt(0.5))};
    const JustificationLimits newer{spacing, std::nullopt};
    const JustificationLimits older{other_spacing, tracking};
    EXPECT_EQ(justification_limits_fold(newer, JustificationLimits{std::nullopt, tracking}),
              (JustificationLimits{spacing, tracking}));
    // Where both set the spacing, the newer pair replaces the older as a whole: 0.5 to 2.0, with
    // nothing merged from 0.9 to 1.1.
    EXPECT_EQ(justification_limits_fold(newer, older), (JustificationLimits{spacing, tracking}));
    EXPECT_EQ(justification_limits_fold(JustificationLimits{}, older), older);
}

}  // namespace
