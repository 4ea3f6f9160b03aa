// The math vocabulary beyond the records: the operator table, the
// differential operators, the spacing constants, the positional annotation
// and the shared empty set rule.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/math/cancel.hpp"
#include "morla_library/math/class.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/lr.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/math/op.hpp"
#include "morla_library/math/underover.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace math = morla_library::math;
namespace layout = morla_library::layout;
using fnd::Value;
using fnd::content::Content;
using fnd::content::element_of;
using fnd::content::ElementRecord;
using fnd::styles::StyleChain;
using math::op::OpElem;
using native_test::ArgsBuilder;

// The module is built on first use and then shared by the tests of this process. It lives until
// the program ends, so references into its scope, such as those from bound_content, stay valid.
const fnd::module::Module& math_module() {
    static const fnd::module::Module m = math::define_math_module();
    return m;
}

const Content& bound_content(std::string_view name) {
    // The name has to be one that the module binds. EXPECT is used because the ASSERT macros need
    // a function that returns void.
    const fnd::scope::Binding* b = math_module().scope().get(name);
    EXPECT_NE(b, nullptr) << name;
    return b->value.as_content();
}

// The names bound from `from` on, up to (not including) `to`.
std::vector<std::string> names_between(std::string_view from, std::string_view to) {
    std::vector<std::string> out;
    bool inside = false;
    // The result depends on the scope listing its entries in the order in which they were defined,
    // which is what the callers want to check.
    for (const auto& e : math_module().scope().entries()) {
        // The end is tested before anything is collected, which keeps `to` out of the result. If
        // `to` is never met, the list runs to the end of the scope; if it comes before `from`, the
        // list is empty.
        if (e.name.view() == to) break;
        // Once `from` has been seen the flag stays true, so from "thin" to "wide" the result is
        // thin, med, thick, quad.
        inside = inside || e.name.view() == from;
        if (inside) out.push_back(e.name.to_string());
    }
    return out;
}

TEST(MathVocabulary, OperatorsInTheirOrderWithTextsAndLimits) {
    // There are 44 names: 42 operators, then dif and Dif, which are sequences and not operators.
    // The loop below relies on those two being last.
    const std::vector<std::string> expected = {
        "arccos", "arcsin", "arctan", "arg",    "cos", "cosh", "cot",  "coth", "csc", "csch", "ctg",
        "deg",    "det",    "dim",    "exp",    "gcd", "lcm",  "hom",  "id",   "im",  "inf",  "ker",
        "lg",     "lim",    "liminf", "limsup", "ln",  "log",  "max",  "min",  "mod", "Pr",   "sec",
        "sech",   "sin",    "sinc",   "sinh",   "sup", "tan",  "tanh", "tg",   "tr",  "dif",  "Dif"};
    EXPECT_EQ(names_between("arccos", "thin"), expected);
    // The natives come right before them.
    EXPECT_EQ(names_between("sscript", "arccos"), std::vector<std::string>{"sscript"});

    const std::vector<std::string_view> with_limits = {"det",    "gcd", "lcm", "inf", "lim", "liminf",
                                                       "limsup", "max", "min", "Pr",  "sup"};
    // Stops before the two differentials at indices 42 and 43, which would fail the OpElem check.
    for (std::size_t i = 0; i < 42; ++i) {
        const std::string& name = expected[i];
        const Content& c = bound_content(name);
        ASSERT_TRUE(c.is<OpElem>()) << name;
        const OpElem& op = c.as<OpElem>();
        ASSERT_TRUE(op.limits.has_value()) << name;  // always set, so set rules never reach it
        const bool limits = std::find(with_limits.begin(), with_limits.end(), name) != with_limits.end();
        EXPECT_EQ(*op.limits, limits) << name;
        ASSERT_TRUE(op.text.is<morla_library::text::TextElem>()) << name;
        const std::string shown = op.text.as<morla_library::text::TextElem>().text.to_string();
        if (name == "liminf" || name == "limsup") {
            // These two names are shown as two words: "liminf" loses its first three letters and
            // becomes "lim", a thin space and "inf".
            EXPECT_EQ(shown, "lim\u2009" + name.substr(3));
            // Size counts UTF-8 bytes: 3 for "lim", 3 for U+2009 and 3 for "inf" or "sup".
            EXPECT_EQ(shown.size(), 9u);
        } else {
            EXPECT_EQ(shown, name);
        }
    }
}

TEST(MathVocabulary, DifferentialsAreAWeakThinSpaceAndAnUprightUnaryLetter) {
    for (auto [name, letter] : {std::pair{"dif", "d"}, std::pair{"Dif", "D"}}) {
        const Content& c = bound_content(name);
        ASSERT_TRUE(c.is<fnd::content::SequenceElem>()) << name;
        const auto& children = c.as<fnd::content::SequenceElem>().children;
        // The size is asserted because both children are indexed below.
        ASSERT_EQ(children.size(), 2u);
        ASSERT_TRUE(children[0].is<layout::spacing::HElem>());
        const auto& h = children[0].as<layout::spacing::HElem>();
        EXPECT_EQ(h.amount, layout::Spacing::rel(
                                layout::Rel::from_length(layout::Length::from_em(layout::Em(1.0 / 6.0)))));
        // Weak is explicitly true here, unlike the spacing constant thin, which has the same width
        // but leaves the field unset.
        EXPECT_EQ(h.weak, std::optional<bool>(true));

        ASSERT_TRUE(children[1].is<math::class_::ClassElem>());
        const auto& cls = children[1].as<math::class_::ClassElem>();
        // The class wraps the styled letter, so the nesting is class, then styles, then symbol,
        // and the checks unwrap it in that order.
        EXPECT_EQ(cls.class_, morla_syntax::MathClass::Unary);
        ASSERT_TRUE(cls.body.is<fnd::content::StyledElem>());
        const auto& styled = cls.body.as<fnd::content::StyledElem>();
        ASSERT_TRUE(styled.child.is<fnd::symbol::SymbolElem>());
        EXPECT_EQ(styled.child.as<fnd::symbol::SymbolElem>().text.view(), letter);
        // Italic off, and nothing else.
        const StyleChain chain(styled.styles, nullptr);
        // The lookup returns a pointer so that a property nobody set (null) differs from one set
        // to false. Both must be told apart here: the letter is upright because italic is set to
        // false, not because it is missing.
        const bool* italic = fnd::styles::style_chain_get<bool>(
            chain, element_of<math::equation::EquationElem>(), math::equation::EquationElem::kItalic);
        ASSERT_NE(italic, nullptr);
        EXPECT_FALSE(*italic);
        // The lookup above proves that italic is there; a count of one proves that no other
        // property came along with it.
        EXPECT_EQ(styled.styles.size(), 1u);
    }
}

TEST(MathVocabulary, SpacingConstantsArePureEmWithWeakUnset) {
    // The end name is left out of the range, so wide is missing here and is covered by the table
    // below.
    EXPECT_EQ(names_between("thin", "wide"), (std::vector<std::string>{"thin", "med", "thick", "quad"}));
    // The widths are compared exactly, without a tolerance. A constant defined through a rounded
    // decimal such as 0.167 would fail.
    const std::pair<std::string_view, double> spaces[] = {
        {"thin", 1.0 / 6.0}, {"med", 2.0 / 9.0}, {"thick", 5.0 / 18.0}, {"quad", 1.0}, {"wide", 2.0}};
    for (const auto& [name, em] : spaces) {
        const Content& c = bound_content(name);
        ASSERT_TRUE(c.is<layout::spacing::HElem>()) << name;
        const auto& h = c.as<layout::spacing::HElem>();
        // A spacing is either a fraction or a relative length, so this is ruled out before
        // rel_value() is read.
        ASSERT_FALSE(h.amount.is_fr());
        // The relative length has a ratio, an absolute part and an em part. The first two must be
        // zero so that the space scales with the font size alone.
        EXPECT_EQ(h.amount.rel_value().rel.get(), 0.0) << name;
        EXPECT_EQ(h.amount.rel_value().abs.abs.to_raw(), 0.0) << name;
        EXPECT_EQ(h.amount.rel_value().abs.em.get(), em) << name;
        EXPECT_FALSE(h.weak.has_value()) << name;
    }
}

TEST(MathVocabulary, AnnotationIsTheFirstPositionalThatContentAdmits) {
    element_test::TestEngine t;
    const ElementRecord& brace = element_of<math::underover::UnderbraceElem>();
    // A body, an integer and a content block: the block is the annotation and
    // the integer is left for the final check.
    fnd::args::Args a = ArgsBuilder()
                            .pos(native_test::S("a"))
                            .pos(native_test::I(1))
                            .pos(Value::from_content(Content::empty()))
                            .build();
    // The constructor takes what it wants out of `a` and leaves the rest there, which is why the
    // list can be inspected afterwards.
    auto made = brace.construct(t.engine, a);
    ASSERT_TRUE(made.is_ok());
    EXPECT_EQ(element_test::field(made.value(), "annotation"), "[]");
    // The string went to the body and the empty block to the annotation. The integer was passed
    // over although it stood before the block.
    ASSERT_EQ(a.items.size(), 1u);
    EXPECT_TRUE(a.items[0].value.is(fnd::ValueKind::Int));

    // Nothing admitted: the field stays unset, in the constructor and the
    // set rule alike.
    fnd::args::Args only_int = ArgsBuilder().pos(native_test::I(1)).build();
    // Calling the record directly skips the check for leftover arguments, so the integer is still
    // in the list and the call succeeds. The helper used further down does report it.
    auto rule = brace.set_rule(t.engine, only_int);
    ASSERT_TRUE(rule.is_ok());
    // No property at all is produced, rather than one that sets the annotation to an empty value.
    EXPECT_TRUE(rule.value().empty());
    EXPECT_EQ(only_int.items.size(), 1u);
    EXPECT_EQ(element_test::error_of(element_test::set_rule(brace, ArgsBuilder().pos(native_test::I(1)))),
              "unexpected argument");
}

TEST(MathVocabulary, FieldIdsAndTheSharedEmptySetRule) {
    const ElementRecord& brace = element_of<math::underover::UnderbraceElem>();
    EXPECT_EQ(brace.field_index("body"), std::optional<std::uint8_t>(0));
    EXPECT_EQ(brace.field_index("annotation"), std::optional<std::uint8_t>(1));
    // Field names are matched with their case.
    EXPECT_EQ(brace.field_index("Annotation"), std::nullopt);
    EXPECT_EQ(element_of<math::underover::OverlineElem>().field_index("annotation"), std::nullopt);
    EXPECT_EQ(element_of<math::cancel::CancelElem>().field_index("stroke"), std::optional<std::uint8_t>(5));
    EXPECT_EQ(element_of<OpElem>().field_index("limits"), std::optional<std::uint8_t>(1));
    EXPECT_EQ(element_of<math::class_::ClassElem>().field_index("class"), std::optional<std::uint8_t>(0));

    // Elements that share this rule are recognised by comparing the record entry itself, not by
    // running it. The elements in the second loop have something to set, such as limits or
    // annotation, and so need a rule of their own.
    const auto empty = element_of<math::lr::MidElem>().set_rule;
    for (const ElementRecord* r :
         {&element_of<math::class_::ClassElem>(), &element_of<math::underover::UnderlineElem>(),
          &element_of<math::underover::OverlineElem>()})
        EXPECT_EQ(r->set_rule, empty) << r->name;
    for (const ElementRecord* r : {&element_of<OpElem>(), &element_of<math::cancel::CancelElem>(),
                                   &element_of<math::underover::OvershellElem>()})
        EXPECT_NE(r->set_rule, empty) << r->name;
}

TEST(MathVocabulary, MaterializingASharedOperatorChangesOnlyTheCopy) {
    // Limits is not given, so the field stays unset and can still be resolved from styles later.
    const Content made = element_test::built(element_of<OpElem>(), ArgsBuilder().pos(native_test::S("f")));
    Content copy = made;
    auto rule =
        element_test::set_rule(element_of<OpElem>(), ArgsBuilder().named("limits", native_test::B(true)));
    ASSERT_TRUE(rule.is_ok());
    const StyleChain chain(rule.value(), nullptr);
    // The unset field takes its value from the rule, which gives true. The bound sin carries its
    // own false, and the same chain cannot change that.
    EXPECT_EQ(element_test::field(made, "limits", &chain), "true");
    EXPECT_EQ(element_test::field(bound_content("sin"), "limits", &chain), "false");
    // Index 1 is limits, as the field ids above confirm. Filling writes the value from the chain
    // into `copy`, which shares its element with `made` until then; `made` must still read as
    // unset afterwards.
    element_of<OpElem>().fields[1].fill_from_styles(copy, chain);
    EXPECT_EQ(element_test::field(copy, "limits"), "true");
    EXPECT_EQ(element_test::field(made, "limits"), "(unset)");
}

}  // namespace

namespace {

TEST(MathVocabulary, TheDefinerInstallsTheSymbolCalls) {
    // The lookups depend on state shared by the whole process, and another test may already have
    // built the module. Clearing it first makes sure that the success below comes from the call in
    // this test.
    morla_library::foundations::symbol::set_math_callables(nullptr);
    EXPECT_FALSE(morla_library::foundations::symbol::callable_symbol_lookup_a("(").has_value());
    (void)math::define_math_module();
    // Both lookups are checked, since the definer has to install the two of them; it also leaves
    // them installed for the tests that follow.
    EXPECT_TRUE(morla_library::foundations::symbol::callable_symbol_lookup_a("(").has_value());
    EXPECT_TRUE(morla_library::foundations::symbol::callable_symbol_lookup_b("\u2192").has_value());
}

}  // namespace
