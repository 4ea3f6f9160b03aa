// The records of the math elements, checked against one table: texts,
// fields with their flags and qualified names, field ids, the math marker
// and the set rule.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/math/accent.hpp"
#include "morla_library/math/attach.hpp"
#include "morla_library/math/cancel.hpp"
#include "morla_library/math/class.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/frac.hpp"
#include "morla_library/math/lr.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/math/matrix.hpp"
#include "morla_library/math/op.hpp"
#include "morla_library/math/root.hpp"
#include "morla_library/math/underover.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace content = fnd::content;
namespace math = morla_library::math;
using content::Content;
using content::element_of;
using content::ElementRecord;
using content::FieldRecord;
using fnd::Value;

// The five flags in record order, one letter each when set: Positional,
// Variadic, Required, Settable, sYnthesized. Empty: documentation only.
std::string flags_of(const FieldRecord& f) {
    // The letters are added in a fixed order, so the table has to spell them the same way: a
    // positional, variadic and required field is "PVR", never "PRV". No row expects a Y, so a
    // field that becomes synthesized fails the comparison until its row says so.
    std::string out;
    if (f.positional) out += 'P';
    if (f.variadic) out += 'V';
    if (f.required) out += 'R';
    if (f.settable) out += 'S';
    if (f.synthesized) out += 'Y';
    return out;
}

// The name is the one users write, with hyphens, while the qualified name has underscores:
// "row-gap" belongs to "MatElem::row_gap". Both are checked, since neither is derived from the
// other here.
struct Field {
    std::string_view name;
    std::string_view flags;
    std::string_view qualified_name;
};

// The expected record of one element. The module is compared with the source path of the element
// and with that of each field. The record is held by reference, so it has to outlive the row.
struct Row {
    const ElementRecord& elem;
    std::string_view name, title, type_name, module;
    std::vector<Field> fields;
    bool own_set_rule;  // false: the rule shared by elements without settable fields
    // Names that are no field id besides the ones every row tries.
    std::vector<std::string_view> not_fields = {};
};

// The math elements in the order of their catalogue.
std::vector<Row> rows() {
    // The place of a field in its list is also its expected id, so the lists must follow the
    // record exactly, and a field added in the middle shifts the ids after it. In the matrix,
    // "gap" has no flags and no id but still takes up place 3, so "row-gap" has id 4. The set rule
    // flag is true in just those rows that have a field with an S. The extra names at the end of
    // some rows must not be found as fields, such as the underscore spelling "row_gap".
    return {
        {element_of<math::equation::EquationElem>(),
         "equation",
         "Equation",
         "EquationElem",
         "math/equation",
         {{"block", "S", "EquationElem::block"},
          {"numbering", "S", "EquationElem::numbering"},
          {"number-align", "S", "EquationElem::number_align"},
          {"supplement", "S", "EquationElem::supplement"},
          {"alt", "S", "EquationElem::alt"},
          {"body", "PR", "EquationElem::body"}},
         true,
         {"math-size", "math-alphabet", "cramped", "bold", "italic", "script-percents", "locale"}},
        {element_of<math::AlignPointElem>(),
         "align-point",
         "Alignment Point",
         "AlignPointElem",
         "math/mod",
         {},
         false},
        {element_of<math::class_::ClassElem>(),
         "class",
         "Class",
         "ClassElem",
         "math/mod",
         {{"class", "PR", "ClassElem::class"}, {"body", "PR", "ClassElem::body"}},
         false},
        {element_of<math::lr::LrElem>(),
         "lr",
         "Left/Right",
         "LrElem",
         "math/lr",
         {{"size", "S", "LrElem::size"}, {"body", "PR", "LrElem::body"}},
         true},
        {element_of<math::lr::MidElem>(),
         "mid",
         "Mid",
         "MidElem",
         "math/lr",
         {{"body", "PR", "MidElem::body"}},
         false},
        {element_of<math::op::OpElem>(),
         "op",
         "Text Operator",
         "OpElem",
         "math/op",
         {{"text", "PR", "OpElem::text"}, {"limits", "S", "OpElem::limits"}},
         true},
        {element_of<math::frac::FracElem>(),
         "frac",
         "Fraction",
         "FracElem",
         "math/frac",
         {{"num", "PR", "FracElem::num"},
          {"denom", "PR", "FracElem::denom"},
          {"style", "S", "FracElem::style"}},
         true,
         {"num_deparenthesized", "num-deparenthesized", "denom_deparenthesized"}},
        {element_of<math::frac::BinomElem>(),
         "binom",
         "Binomial",
         "BinomElem",
         "math/frac",
         {{"upper", "PR", "BinomElem::upper"}, {"lower", "PVR", "BinomElem::lower"}},
         false},
        {element_of<math::root::RootElem>(),
         "root",
         "Root",
         "RootElem",
         "math/root",
         {{"index", "PS", "RootElem::index"}, {"radicand", "PR", "RootElem::radicand"}},
         true},
        {element_of<math::accent::AccentElem>(),
         "accent",
         "Accent",
         "AccentElem",
         "math/accent",
         {{"base", "PR", "AccentElem::base"},
          {"accent", "PR", "AccentElem::accent"},
          {"size", "S", "AccentElem::size"},
          {"dotless", "S", "AccentElem::dotless"}},
         true},
        {element_of<math::attach::AttachElem>(),
         "attach",
         "Attach",
         "AttachElem",
         "math/attach",
         {{"base", "PR", "AttachElem::base"},
          {"t", "S", "AttachElem::t"},
          {"b", "S", "AttachElem::b"},
          {"tl", "S", "AttachElem::tl"},
          {"bl", "S", "AttachElem::bl"},
          {"tr", "S", "AttachElem::tr"},
          {"br", "S", "AttachElem::br"}},
         true},
        {element_of<math::attach::ScriptsElem>(),
         "scripts",
         "Scripts",
         "ScriptsElem",
         "math/attach",
         {{"body", "PR", "ScriptsElem::body"}},
         false},
        {element_of<math::attach::LimitsElem>(),
         "limits",
         "Limits",
         "LimitsElem",
         "math/attach",
         {{"body", "PR", "LimitsElem::body"}, {"inline", "S", "LimitsElem::inline"}},
         true},
        {element_of<math::attach::StretchElem>(),
         "stretch",
         "Stretch",
         "StretchElem",
         "math/attach",
         {{"body", "PR", "StretchElem::body"}, {"size", "S", "StretchElem::size"}},
         true},
        {element_of<math::attach::PrimesElem>(),
         "primes",
         "Primes",
         "PrimesElem",
         "math/attach",
         {{"count", "PR", "PrimesElem::count"}},
         false},
        {element_of<math::cancel::CancelElem>(),
         "cancel",
         "Cancel",
         "CancelElem",
         "math/cancel",
         {{"body", "PR", "CancelElem::body"},
          {"length", "S", "CancelElem::length"},
          {"inverted", "S", "CancelElem::inverted"},
          {"cross", "S", "CancelElem::cross"},
          {"angle", "S", "CancelElem::angle"},
          {"stroke", "S", "CancelElem::stroke"}},
         true},
        {element_of<math::matrix::VecElem>(),
         "vec",
         "Vector",
         "VecElem",
         "math/matrix",
         {{"delim", "S", "VecElem::delim"},
          {"align", "S", "VecElem::align"},
          {"gap", "S", "VecElem::gap"},
          {"children", "PVR", "VecElem::children"}},
         true},
        {element_of<math::matrix::CasesElem>(),
         "cases",
         "Cases",
         "CasesElem",
         "math/matrix",
         {{"delim", "S", "CasesElem::delim"},
          {"reverse", "S", "CasesElem::reverse"},
          {"gap", "S", "CasesElem::gap"},
          {"children", "PVR", "CasesElem::children"}},
         true},
        {element_of<math::matrix::MatElem>(),
         "mat",
         "Matrix",
         "MatElem",
         "math/matrix",
         {{"delim", "S", "MatElem::delim"},
          {"align", "S", "MatElem::align"},
          {"augment", "S", "MatElem::augment"},
          {"gap", "", "MatElem::gap"},
          {"row-gap", "S", "MatElem::row_gap"},
          {"column-gap", "S", "MatElem::column_gap"},
          {"rows", "PVR", "MatElem::rows"}},
         true,
         {"row_gap", "column_gap"}},
        {element_of<math::underover::UnderlineElem>(),
         "underline",
         "Underline",
         "UnderlineElem",
         "math/underover",
         {{"body", "PR", "UnderlineElem::body"}},
         false},
        {element_of<math::underover::OverlineElem>(),
         "overline",
         "Overline",
         "OverlineElem",
         "math/underover",
         {{"body", "PR", "OverlineElem::body"}},
         false},
        {element_of<math::underover::UnderbraceElem>(),
         "underbrace",
         "Underbrace",
         "UnderbraceElem",
         "math/underover",
         {{"body", "PR", "UnderbraceElem::body"}, {"annotation", "PS", "UnderbraceElem::annotation"}},
         true},
        {element_of<math::underover::OverbraceElem>(),
         "overbrace",
         "Overbrace",
         "OverbraceElem",
         "math/underover",
         {{"body", "PR", "OverbraceElem::body"}, {"annotation", "PS", "OverbraceElem::annotation"}},
         true},
        {element_of<math::underover::UnderbracketElem>(),
         "underbracket",
         "Underbracket",
         "UnderbracketElem",
         "math/underover",
         {{"body", "PR", "UnderbracketElem::body"}, {"annotation", "PS", "UnderbracketElem::annotation"}},
         true},
        {element_of<math::underover::OverbracketElem>(),
         "overbracket",
         "Overbracket",
         "OverbracketElem",
         "math/underover",
         {{"body", "PR", "OverbracketElem::body"}, {"annotation", "PS", "OverbracketElem::annotation"}},
         true},
        {element_of<math::underover::UnderparenElem>(),
         "underparen",
         "Underparen",
         "UnderparenElem",
         "math/underover",
         {{"body", "PR", "UnderparenElem::body"}, {"annotation", "PS", "UnderparenElem::annotation"}},
         true},
        {element_of<math::underover::OverparenElem>(),
         "overparen",
         "Overparen",
         "OverparenElem",
         "math/underover",
         {{"body", "PR", "OverparenElem::body"}, {"annotation", "PS", "OverparenElem::annotation"}},
         true},
        {element_of<math::underover::UndershellElem>(),
         "undershell",
         "Undershell",
         "UndershellElem",
         "math/underover",
         {{"body", "PR", "UndershellElem::body"}, {"annotation", "PS", "UndershellElem::annotation"}},
         true},
        {element_of<math::underover::OvershellElem>(),
         "overshell",
         "Overshell",
         "OvershellElem",
         "math/underover",
         {{"body", "PR", "OvershellElem::body"}, {"annotation", "PS", "OvershellElem::annotation"}},
         true},
    };
}

TEST(MathRecords, MatchTheCatalogue) {
    // The vector returned here is a temporary, but the loop keeps it alive to its end, so the
    // references taken from a row stay valid.
    for (const Row& row : rows()) {
        const ElementRecord& e = row.elem;
        // All elements share these checks, so without the trace a failure would not say which
        // element it belongs to.
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(e.name, row.name);
        EXPECT_EQ(e.title, row.title);
        EXPECT_EQ(e.type_name, row.type_name);
        EXPECT_EQ(e.source_path, row.module);
        EXPECT_TRUE(e.keywords.empty());
        // The documentation only has to exist; its wording is not fixed here, so it can be edited
        // without touching the table.
        EXPECT_FALSE(e.docs.empty());

        // This has to stop the test and not just report: the loop below indexes the record with
        // the positions of the table and would read past its end if the record had fewer fields.
        ASSERT_EQ(e.fields.size(), row.fields.size());
        for (std::size_t i = 0; i < row.fields.size(); ++i) {
            const Field& want = row.fields[i];
            const FieldRecord& f = e.fields[i];
            EXPECT_EQ(f.name, want.name);
            EXPECT_EQ(flags_of(f), want.flags) << want.name;
            EXPECT_EQ(f.qualified_name, want.qualified_name);
            EXPECT_EQ(f.source_path, row.module) << want.name;
            // A documentation-only field has no id: it is never stored.
            const std::optional<std::uint8_t> id =
                want.flags.empty() ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(i));
            // The id is the position in the full list, counting fields without an id. For the
            // matrix, "gap" at 3 gives nothing and "row-gap" gives 4.
            EXPECT_EQ(e.field_index(want.name), id) << want.name;
            // Exact, case-sensitive matches only.
            std::string upper(want.name);
            // Turns "body" into "Body" by shifting the first letter. This relies on each name in
            // the table being non-empty and starting with a lowercase ASCII letter; any other
            // start would become some unrelated character.
            upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
            EXPECT_EQ(e.field_index(upper), std::nullopt) << upper;
        }
        // These are names a lookup could be expected to know, such as "math-size" on the equation
        // or "row_gap" on the matrix, but which have no field id.
        for (std::string_view name : row.not_fields) EXPECT_EQ(e.field_index(name), std::nullopt) << name;
        // An empty name must find nothing in any element, including the align point, which has no
        // fields at all.
        EXPECT_EQ(e.field_index(""), std::nullopt);

        // Every math element but the equation is wrapped into one when met
        // outside math; the equation answers its own capabilities instead.
        const bool is_equation = row.name == "equation";
        // The two capabilities exclude each other in this table: the equation is locatable and not
        // math-like, and each other element is math-like and not locatable.
        EXPECT_EQ(e.capability_of<content::MathLike>() != nullptr, !is_equation);
        EXPECT_EQ(e.capability_of<content::Locatable>() != nullptr, is_equation);

        // Compares the addresses of the functions, so it shows whether an element uses the shared
        // rule itself. A separate rule that merely does the same would not pass for it.
        EXPECT_EQ(e.set_rule == &fnd::element::detail::empty_set_rule, !row.own_set_rule);
        // A set rule without arguments must succeed and produce no property at all. If it wrote
        // defaults into the styles, it would override the values of set rules further out.
        auto none = element_test::set_rule(e, {});
        ASSERT_TRUE(none.is_ok());
        EXPECT_EQ(none.value().size(), 0u);
    }
}

// Own values, the chain's and the defaults, for the vector, cases, scripts,
// binomial and square-root elements.
TEST(MathRecords, FieldValuesOfTheSmallerElements) {
    using element_test::built;
    using element_test::field;
    using native_test::ArgsBuilder;
    using native_test::S;
    // A plain length is given on purpose: the gap and size fields turn it into a relative length,
    // which is why the table expects "0% + 1em".
    const Value one_em =
        Value::from_length(morla_library::layout::Length::from_em(morla_library::layout::Em(1)));
    // One field read in two ways: the own value is what the element stores, and the resolved value
    // is what it yields inside the set rule. An own value of "(unset)" shows that the resolved one
    // came from the rule or from the default.
    struct Case {
        const ElementRecord& elem;
        ArgsBuilder args;  // of the element
        ArgsBuilder rule;  // of a set rule around it
        std::string_view name;
        std::string_view own, resolved;
    };
    // Short names for the records that several rows use. The rows keep references to them.
    const ElementRecord& vec = element_of<math::matrix::VecElem>();
    const ElementRecord& cases = element_of<math::matrix::CasesElem>();
    const ElementRecord& limits = element_of<math::attach::LimitsElem>();
    const ElementRecord& stretch = element_of<math::attach::StretchElem>();
    // A value is taken from the element first, then from the set rule, then from the default. For
    // the vector's delim, nothing set gives the parentheses, a rule with "[" gives the pair "["
    // and "]", and an explicit none on the element beats that rule, because none is a value and
    // not the same as unset. An empty builder in the rule column makes a rule without properties,
    // so such rows show the default. The binomial row shows how positional arguments are shared
    // out: "n" goes to the upper part, and the rest go to the lower, where 1 becomes [1] and none
    // becomes empty content.
    const std::vector<Case> table = {
        {vec, ArgsBuilder(), ArgsBuilder(), "delim", "(unset)", "(\"(\", \")\")"},
        {vec, ArgsBuilder(), ArgsBuilder().named("delim", S("[")), "delim", "(unset)", "(\"[\", \"]\")"},
        {vec, ArgsBuilder().named("delim", Value::none()), ArgsBuilder().named("delim", S("[")), "delim",
         "(none, none)", "(none, none)"},
        {vec, ArgsBuilder(), ArgsBuilder(), "align", "(unset)", "center"},
        {vec, ArgsBuilder(), ArgsBuilder(), "gap", "(unset)", "0% + 0.2em"},
        {vec, ArgsBuilder().pos(S("a")).pos(S("b")), ArgsBuilder(), "children", "([a], [b])", "([a], [b])"},
        {cases, ArgsBuilder(), ArgsBuilder(), "delim", "(unset)", "(\"{\", \"}\")"},
        {cases, ArgsBuilder(), ArgsBuilder(), "reverse", "(unset)", "false"},
        {cases, ArgsBuilder(), ArgsBuilder().named("reverse", native_test::B(true)), "reverse", "(unset)",
         "true"},
        {cases, ArgsBuilder(), ArgsBuilder().named("gap", one_em), "gap", "(unset)", "0% + 1em"},
        {limits, ArgsBuilder().pos(S("x")), ArgsBuilder(), "inline", "(unset)", "true"},
        {limits, ArgsBuilder().pos(S("x")), ArgsBuilder().named("inline", native_test::B(false)), "inline",
         "(unset)", "false"},
        {limits, ArgsBuilder().pos(S("x")).named("inline", native_test::B(true)),
         ArgsBuilder().named("inline", native_test::B(false)), "inline", "true", "true"},
        {stretch, ArgsBuilder().pos(S("x")), ArgsBuilder(), "size", "(unset)", "100% + 0pt"},
        {stretch, ArgsBuilder().pos(S("x")), ArgsBuilder().named("size", one_em), "size", "(unset)",
         "0% + 1em"},
        {element_of<math::frac::BinomElem>(),
         ArgsBuilder().pos(S("n")).pos(native_test::I(1)).pos(Value::none()), ArgsBuilder(), "lower",
         "([1], [])", "([1], [])"},
    };
    for (const Case& c : table) {
        // The element is built from its arguments alone and knows nothing of the rule, so one
        // element can be read both without and with the chain.
        const Content e = built(c.elem, c.args);
        auto rule = element_test::set_rule(c.elem, c.rule);
        // Stops before the value is used, and prints the error, since a rule that was refused has
        // no styles to build a chain from.
        ASSERT_TRUE(rule.is_ok()) << element_test::error_of(rule);
        // The chain is built over the styles held in the result, so the result stays a named
        // variable that lives until both reads are done. The null parent leaves only the defaults
        // behind this one rule.
        const fnd::styles::StyleChain chain(rule.value(), nullptr);
        // Read without a chain, so neither the rule nor a default can fill in for a missing value.
        EXPECT_EQ(field(e, c.name), c.own) << c.elem.name << "." << c.name;
        // Read through the chain: an own value still comes first, as in the row where the limits
        // element has true and the rule says false.
        EXPECT_EQ(field(e, c.name, &chain), c.resolved) << c.elem.name << "." << c.name;
    }

    // One property per given setting, under the field's index.
    auto rule = element_test::set_rule(cases, ArgsBuilder().named("gap", one_em).named("delim", S("[")));
    ASSERT_TRUE(rule.is_ok());
    // Two settings give two entries. The third field of the element, which was not given, leaves
    // no entry behind.
    ASSERT_EQ(rule.value().size(), 2u);
    // The entries follow the order of the fields and not of the call: gap was given first, but
    // delim has index 0 and so comes first, with gap at index 2 after it.
    EXPECT_EQ(rule.value().entries()[0].property()->field, 0);
    EXPECT_EQ(rule.value().entries()[1].property()->field, 2);

    // `sqrt` leaves the index unset, so a set rule's index reaches it, and
    // the root carries the span of the call's arguments.
    auto args = ArgsBuilder().pos(S("x")).build();
    // The arguments are built into a named variable first because their span is needed again after
    // the call, to compare it with that of the root.
    auto r = native_test::call_native(math::root::kSqrt, args);
    ASSERT_TRUE(r.is_ok());
    const Content sqrt = r.value().as_content();
    // The index has to be truly unset. If the function stored none instead, that would count as a
    // value of its own and hide the index of a set rule, as the explicit none does for the
    // vector's delim above.
    EXPECT_EQ(field(sqrt, "index"), "(unset)");
    EXPECT_EQ(sqrt.span(), args.span);
    // The index field is both positional and settable, so the set rule takes it without a name.
    auto index = element_test::set_rule(element_of<math::root::RootElem>(), ArgsBuilder().pos(S("3")));
    ASSERT_TRUE(index.is_ok());
    const fnd::styles::StyleChain indexed(index.value(), nullptr);
    // The same root now yields the index of the rule, with the string "3" turned into content. The
    // element itself has not changed; only the chain it is read through is different.
    EXPECT_EQ(field(sqrt, "index", &indexed), "[3]");
}

}  // namespace
