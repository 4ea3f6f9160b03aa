// The equation's implied styles, its synthesis and local name, and the
// writers of the math style state.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace eq = morla_library::math::equation;
namespace text = morla_library::text;
using eq::EquationElem;
using fnd::content::Content;
using fnd::content::element_of;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using native_test::ArgsBuilder;
using native_test::B;
using native_test::S;

Content equation(ArgsBuilder b) { return element_test::built(element_of<EquationElem>(), std::move(b)); }

// The styles are asked for directly through the capability and compared as debug text, so their
// order counts as well. A missing capability is recorded with EXPECT and answered with an empty
// string, because ASSERT cannot be used in a function that returns a value.
std::string show_set(const Content& c, const StyleChain& chain) {
    const auto* cap = element_of<EquationElem>().capability_of<fnd::content::ShowSettable>();
    EXPECT_NE(cap, nullptr);
    return cap ? fnd::styles::styles_debug(cap->show_set(c, chain)) : std::string();
}

TEST(MathEquation, ImpliedStylesFollowBlockFromInstanceThenChain) {
    // A block equation adds the alignment, breakability and line numbering styles in front and
    // uses the display size. The text weight and font are shared with the inline form below.
    const std::string block =
        "[Set(align.alignment: center), Set(block.breakable: false), Set(line.numbering: none), "
        "Set(equation.internal: display), Set(text.weight: 450), Set(text.font: \"new computer modern "
        "math\")]";
    const std::string inline_ =
        "[Set(equation.internal: text), Set(text.weight: 450), Set(text.font: \"new computer modern math\")]";
    const StyleChain empty;
    Styles block_rule;
    // Index 0 is `block`, so this one property acts as a set rule that turns block equations on.
    block_rule.push(fnd::element::property<EquationElem, 0>(true));
    // The chain links to `empty` by pointer, so `empty` must outlive it.
    const StyleChain set_block(block_rule, &empty);

    EXPECT_EQ(show_set(equation(ArgsBuilder().pos(S("x"))), empty), inline_);
    EXPECT_EQ(show_set(equation(ArgsBuilder().pos(S("x")).named("block", B(true))), empty), block);
    // An unset `block` follows the chain; a set one wins over it.
    EXPECT_EQ(show_set(equation(ArgsBuilder().pos(S("x"))), set_block), block);
    // The explicit false beats the rule's true, which shows that an own value counts even when it
    // equals the inline default.
    EXPECT_EQ(show_set(equation(ArgsBuilder().pos(S("x")).named("block", B(false))), set_block), inline_);
}

TEST(MathEquation, SynthesisResolvesTheSupplementAndRecordsTheLocale) {
    const auto* synth = element_of<EquationElem>().capability_of<fnd::content::Synthesizable>();
    ASSERT_NE(synth, nullptr);
    element_test::TestEngine t;
    Styles german;
    // Language and region are separate properties. The two together give the tag "de-AT" checked
    // below, while the language picks the word "Gleichung".
    text::text_set_lang_property(german, text::lang::Lang::from_code("de"));
    text::text_set_region_property(german, text::lang::Region{{'A', 'T'}});
    const StyleChain empty;
    const StyleChain chain(german, &empty);

    // Auto: the local name in the chain's language; the shared original
    // keeps its unset supplement.
    const Content original = equation(ArgsBuilder().pos(S("x")));
    // The copy shares its element with `original` until it is written to, so synthesis has to
    // detach it first. Otherwise the supplement would show up in `original` too.
    Content c = original;
    ASSERT_TRUE(synth->synthesize(c, t.engine, chain).is_ok());
    EXPECT_FALSE(c.ptr_eq(original));
    EXPECT_EQ(element_test::field(original, "supplement"), "(unset)");
    EXPECT_EQ(element_test::field(c, "supplement"), "[Gleichung]");
    ASSERT_TRUE(c.as<EquationElem>().locale.has_value());
    EXPECT_EQ(text::locale_tag_text(*c.as<EquationElem>().locale).view(), "de-AT");
    // The locale shows in the debug text after the body.
    EXPECT_EQ(fnd::content::content_debug(c), "EquationElem { supplement: [Gleichung], body: [x], locale: de-AT }");
    // The untouched original prints neither a supplement nor a locale, so unset members are left
    // out of the debug text.
    EXPECT_EQ(fnd::content::content_debug(original), "EquationElem { body: [x] }");

    // None: the empty content; content: as given.
    Content none = equation(ArgsBuilder().pos(S("x")).named("supplement", fnd::Value::none()));
    ASSERT_TRUE(synth->synthesize(none, t.engine, empty).is_ok());
    const auto& held = none.as<EquationElem>().supplement;
    // Each layer is checked before the next is read: the field is set, it is not auto, it holds a
    // value, and that value is content. The last check asserts instead of expecting because the
    // next line dereferences it.
    ASSERT_TRUE(held && held->is_custom() && held->get() && held->get()->content());
    EXPECT_TRUE(fnd::content::content_equals(*held->get()->content(), Content::empty()));
    Content given = equation(ArgsBuilder().pos(S("x")).named("supplement", S("Eq.")));
    ASSERT_TRUE(synth->synthesize(given, t.engine, empty).is_ok());
    EXPECT_EQ(element_test::field(given, "supplement"), "[Eq.]");
    // With an empty chain the default language applies and there is no region, so the tag is "en"
    // with no suffix. The locale is recorded even though the supplement was given.
    EXPECT_EQ(text::locale_tag_text(*given.as<EquationElem>().locale).view(), "en");
}

TEST(MathEquation, LocalNameIsTheTermEquation) {
    const auto& record = element_of<EquationElem>();
    // `local_name` is a pointer that may be null in a record, so it is asserted before being
    // called. The second argument is the region, left empty here.
    ASSERT_NE(record.local_name, nullptr);
    EXPECT_EQ(record.local_name("en", "")->view(), "Equation");
    EXPECT_EQ(record.local_name("fr", "")->view(), "Équation");
}

TEST(MathEquation, StyleWritersSetOneInternalFieldEach) {
    const auto& record = element_of<EquationElem>();
    // Each writer yields one property, so the six pushes give six separate entries in the same
    // order.
    Styles s;
    s.push(eq::math_size_property(eq::MathSize::Script));
    s.push(eq::math_alphabet_property(eq::MathAlphabet::Frak));
    s.push(eq::cramped_property(true));
    s.push(eq::bold_property(true));
    s.push(eq::italic_property(false));
    s.push(eq::script_percents_property(eq::ScriptPercents{80, 60}));
    // All six print as `equation.internal`, so this text cannot tell `cramped` from `bold`, both
    // true. The reads through the chain below settle which field each writer set.
    EXPECT_EQ(
        fnd::styles::styles_debug(s),
        "[Set(equation.internal: script), Set(equation.internal: frak), Set(equation.internal: true), "
        "Set(equation.internal: true), Set(equation.internal: false), Set(equation.internal: (80, 60))]");
    const StyleChain empty;
    const StyleChain chain(s, &empty);
    using fnd::styles::style_chain_get;
    EXPECT_EQ(*style_chain_get<eq::MathSize>(chain, record, EquationElem::kMathSize), eq::MathSize::Script);
    EXPECT_EQ(*style_chain_get<eq::MathAlphabet>(chain, record, EquationElem::kMathAlphabet),
              eq::MathAlphabet::Frak);
    EXPECT_TRUE(*style_chain_get<bool>(chain, record, EquationElem::kCramped));
    EXPECT_TRUE(*style_chain_get<bool>(chain, record, EquationElem::kBold));
    EXPECT_FALSE(*style_chain_get<bool>(chain, record, EquationElem::kItalic));
    // The pair is ordered with the script percentage first, so {80, 60} gives 80 for `script`.
    EXPECT_EQ(style_chain_get<eq::ScriptPercents>(chain, record, EquationElem::kScriptPercents)->script, 80);
    // None of them is a field that can be named.
    for (const char* name : {"math-size", "math-alphabet", "cramped", "bold", "italic", "script-percents"})
        EXPECT_FALSE(record.field_index(name).has_value()) << name;
}

}  // namespace
