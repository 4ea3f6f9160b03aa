// The math elements: equation, left/right, attachments, primes, fractions,
// roots, matrices and the alignment point, and the `math` module.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/math/attach.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/frac.hpp"
#include "morla_library/math/lr.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/math/matrix.hpp"
#include "morla_library/math/root.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace content = fnd::content;
namespace math = morla_library::math;
namespace layout = morla_library::layout;
using content::Content;
using content::element_of;
using content::ElementRecord;
using fnd::Value;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using math::matrix::MatElem;
using native_test::ArgsBuilder;
using native_test::Arr;
using native_test::B;
using native_test::Dict;
using native_test::I;
using native_test::repr;
using native_test::S;

using element_test::built;
using element_test::call;
using element_test::error_of;
using element_test::field;
using element_test::set_rule;
using element_test::TestEngine;

// The alignment is boxed as a dynamic value because the argument builder takes plain values, so a
// test can pass it as `number-align` the way a caller would.
Value align(layout::Alignment a) { return fnd::value_from_dynamic(a); }

// ---- records ----------------------------------------------------------------------------

TEST(MathElems, FieldNamesMapToTheirIndices) {
    // An empty `index` means the name must not resolve at all. The element is held by reference,
    // since records are looked up by `element_of` and not copied into the table.
    struct Case {
        const ElementRecord& elem;
        std::string_view name;
        std::optional<std::uint8_t> index;
    };
    // Lookup goes by the hyphenated name: `row-gap` finds index 4, while `row_gap` finds nothing.
    // `locale` and `num_deparenthesized` are members of their elements but cannot be reached by
    // name either. The numbers are positions in the record, so inserting or moving a field shifts
    // them.
    const std::vector<Case> cases = {
        {element_of<math::equation::EquationElem>(), "number-align", 2},
        {element_of<math::equation::EquationElem>(), "body", 5},
        {element_of<math::equation::EquationElem>(), "locale", std::nullopt},
        {element_of<math::lr::LrElem>(), "size", 0},
        {element_of<math::attach::AttachElem>(), "br", 6},
        {element_of<math::attach::PrimesElem>(), "count", 0},
        {element_of<math::frac::FracElem>(), "style", 2},
        {element_of<math::frac::FracElem>(), "num_deparenthesized", std::nullopt},
        {element_of<math::root::RootElem>(), "index", 0},
        {element_of<MatElem>(), "row-gap", 4},
        {element_of<MatElem>(), "row_gap", std::nullopt},
        {element_of<MatElem>(), "gap", std::nullopt},
        {element_of<MatElem>(), "rows", 6},
        {element_of<math::AlignPointElem>(), "body", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.elem.field_index(c.name), c.index) << c.elem.name << "." << c.name;

    const ElementRecord& mat = element_of<MatElem>();
    // The qualified name keeps the underscore form that lookup by name refuses, so the two
    // spellings must not be mixed up.
    EXPECT_EQ(mat.fields[4].qualified_name, "MatElem::row_gap");
    // `gap` is only documented: no flag, never set.
    const content::FieldRecord& gap = mat.fields[3];
    // The record still takes up slot 3, which is why `row-gap` sits at 4, although
    // `field_index("gap")` finds nothing.
    EXPECT_FALSE(gap.positional || gap.variadic || gap.required || gap.settable || gap.synthesized);
    EXPECT_TRUE(mat.fields[6].variadic && mat.fields[6].required);
    EXPECT_EQ(element_of<math::equation::EquationElem>().fields[2].qualified_name,
              "EquationElem::number_align");
}

TEST(MathElems, AlignPointIsShared) {
    // Two separate calls must return the same allocation, not merely equal content, so pointer
    // identity is what is compared.
    EXPECT_TRUE(math::align_point_content().ptr_eq(math::align_point_content()));
    EXPECT_TRUE(math::align_point_content().is<math::AlignPointElem>());
    // The element takes no arguments, so a single positional value is left over and reported.
    EXPECT_EQ(error_of(call(element_of<math::AlignPointElem>(), ArgsBuilder().pos(I(1)))),
              "unexpected argument");
}

TEST(MathElems, ConstructionErrors) {
    // `what` labels the row in a failure message, and `message` must match the reported error text
    // exactly.
    struct Case {
        std::string_view what;
        const ElementRecord& elem;
        ArgsBuilder args;
        std::string_view message;
    };
    // The rows cover three kinds of failure: a required argument that is absent, a value of the
    // wrong type, and a value of the right type that is out of range, such as -1 primes or three
    // delimiters. For `number-align` the horizontal part alone decides, so adding `top` to
    // `center` gives the same error.
    const std::vector<Case> cases = {
        {"equation without body", element_of<math::equation::EquationElem>(),
         ArgsBuilder().named("block", B(true)), "missing argument: body"},
        {"centred number", element_of<math::equation::EquationElem>(),
         ArgsBuilder().pos(S("x")).named("number-align",
                                         align(layout::Alignment::horizontal(layout::HAlignment::Center))),
         "expected `start`, `left`, `right`, or `end`, found center"},
        {"centred number with a vertical part", element_of<math::equation::EquationElem>(),
         ArgsBuilder().pos(S("x")).named(
             "number-align",
             align(layout::Alignment::both(layout::HAlignment::Center, layout::VAlignment::Top))),
         "expected `start`, `left`, `right`, or `end`, found center"},
        {"lr size", element_of<math::lr::LrElem>(), ArgsBuilder().named("size", S("x")),
         "expected relative length, found string"},
        {"attach without base", element_of<math::attach::AttachElem>(), ArgsBuilder().named("t", S("x")),
         "missing argument: base"},
        {"attach top of a number", element_of<math::attach::AttachElem>(),
         ArgsBuilder().pos(S("x")).named("t", I(1)), "expected content or none, found integer"},
        {"primes without count", element_of<math::attach::PrimesElem>(), ArgsBuilder(),
         "missing argument: count"},
        {"negative primes", element_of<math::attach::PrimesElem>(), ArgsBuilder().pos(I(-1)),
         "number must be at least zero"},
        {"frac without denominator", element_of<math::frac::FracElem>(), ArgsBuilder().pos(S("a")),
         "missing argument: denom"},
        {"frac style", element_of<math::frac::FracElem>(),
         ArgsBuilder().pos(S("a")).pos(S("b")).named("style", S("diagonal")),
         "expected \"vertical\", \"skewed\", or \"horizontal\""},
        {"root of only an index", element_of<math::root::RootElem>(), ArgsBuilder().pos(S("3")),
         "missing argument: radicand"},
        {"delimiters of three", element_of<MatElem>(),
         ArgsBuilder().named("delim", Arr({S("("), S(")"), S("|")})), "expected 2 delimiters, found 3"},
        {"invalid delimiter", element_of<MatElem>(), ArgsBuilder().named("delim", S(".")),
         "invalid delimiter: \".\""},
        {"delimiter of two characters", element_of<MatElem>(), ArgsBuilder().named("delim", S("((")),
         "expected exactly one character"},
        {"delimiter of a number", element_of<MatElem>(), ArgsBuilder().named("delim", I(1)),
         "expected array, none, symbol, or string, found integer"},
        {"augment of a string", element_of<MatElem>(), ArgsBuilder().named("augment", S("x")),
         "expected integer, dictionary, or none, found string"},
        {"augment vline of a string", element_of<MatElem>(),
         ArgsBuilder().named("augment", Dict({{"vline", S("x")}})),
         "expected integer or array, found string"},
        {"augment hline item", element_of<MatElem>(),
         ArgsBuilder().named("augment", Dict({{"hline", Arr({I(1), S("x")})}})),
         "expected integer, found string"},
        {"row next to a number", element_of<MatElem>(), ArgsBuilder().pos(Arr({I(1)})).pos(I(2)),
         "expected array, found integer"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(call(c.elem, c.args)), c.message) << c.what;

    // The row error is at the argument that is not an array.
    auto r = call(element_of<MatElem>(), ArgsBuilder().pos(Arr({I(1)})).pos(I(2)));
    // The result has to be known to be an error before `error()` is read, so this check stops the
    // test instead of carrying on. The leading array puts the call into row mode, which makes the
    // plain 2 the offending argument.
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].span, native_test::sp(20));
}

// ---- field values --------------------------------------------------------------------------

TEST(MathElems, EquationFieldsAndCapabilities) {
    const ElementRecord& eq = element_of<math::equation::EquationElem>();
    StyleChain none;
    // Read without a chain, a field shows what the element itself holds, so `block` is "(unset)".
    // Read with a chain, even an empty one, it shows the resolved value, here the default.
    const Content plain = built(eq, ArgsBuilder().pos(S("x")));
    EXPECT_EQ(field(plain, "block"), "(unset)");
    EXPECT_EQ(field(plain, "number-align", &none), "end + horizon");
    EXPECT_EQ(field(plain, "supplement", &none), "auto");
    EXPECT_EQ(field(plain, "numbering", &none), "none");
    // A purely vertical alignment is accepted, unlike a centred one, and its horizontal part stays
    // absent. The field therefore prints as "top" and not as "end + top".
    const Content top =
        built(eq, ArgsBuilder().pos(S("x")).named(
                      "number-align", align(layout::Alignment::vertical(layout::VAlignment::Top))));
    EXPECT_EQ(field(top, "number-align"), "top");
    EXPECT_FALSE(top.as<math::equation::EquationElem>().number_align->x.has_value());

    // Only numbered block equations are counted and outlined.
    namespace counter = morla_library::introspection::counter;
    // Capabilities come back as pointers that are null when the element lacks them, so they are
    // asserted before the loop below calls through them.
    const counter::Count* count = eq.capability_of<counter::Count>();
    const auto* outlinable = eq.capability_of<morla_library::model::outline::Outlinable>();
    ASSERT_NE(count, nullptr);
    ASSERT_NE(outlinable, nullptr);
    EXPECT_NE(eq.capability_of<content::Locatable>(), nullptr);
    struct Case {
        bool block;
        bool numbered;
        bool counted;
    };
    // Both conditions are needed: an inline equation with a numbering and a block equation without
    // one are each left out. On failure the two flags print side by side, so "10" means block but
    // not numbered.
    for (const Case& c : std::vector<Case>{{true, true, true}, {false, true, false}, {true, false, false}}) {
        ArgsBuilder b;
        b.pos(S("x")).named("block", B(c.block));
        // The unnumbered case leaves `numbering` unset and relies on its default of none.
        if (c.numbered) b.named("numbering", S("(1)"));
        const Content e = built(eq, std::move(b));
        EXPECT_EQ(count->update(e).has_value(), c.counted) << c.block << c.numbered;
        EXPECT_EQ(outlinable->outlined(e), c.counted) << c.block << c.numbered;
    }
    // The prefix of an equation without supplement is the number alone.
    const Content unsupplemented = built(eq, ArgsBuilder().pos(S("x")).named("supplement", Value::none()));
    const Content number = morla_library::text::text_elem_from_str(fnd::Str("1"));
    // Identity is checked rather than equality: with nothing to put in front, the number must come
    // back as it was passed in, without a wrapping sequence.
    EXPECT_TRUE(outlinable->prefix(unsupplemented, number).ptr_eq(number));
}

TEST(MathElems, LrJoinsItsArguments) {
    const ElementRecord& lr = element_of<math::lr::LrElem>();
    // With no arguments the body is the empty content and not an error, so `lr` has no required
    // argument.
    const Content empty = built(lr, {});
    EXPECT_TRUE(content::content_equals(empty.as<math::lr::LrElem>().body, Content::empty()));
    const Content one = built(lr, ArgsBuilder().pos(S("a")));
    EXPECT_EQ(content::content_repr(one.as<math::lr::LrElem>().body).to_string(), "[a]");
    // Arguments are joined with comma symbols between them, so a, b and c give 3 + 2 = 5 children,
    // with the commas at indices 1 and 3. A single argument, as above, stays bare without a
    // sequence around it.
    const Content two = built(lr, ArgsBuilder().pos(S("a")).pos(S("b")).pos(S("c")));
    const auto* seq = two.as<math::lr::LrElem>().body.to_packed<content::SequenceElem>();
    ASSERT_NE(seq, nullptr);
    ASSERT_EQ(seq->children.size(), 5u);
    EXPECT_TRUE(seq->children[1].is<fnd::symbol::SymbolElem>());
    EXPECT_EQ(seq->children[3].as<fnd::symbol::SymbolElem>().text.view(), ",");

    StyleChain none;
    EXPECT_EQ(field(one, "size"), "(unset)");
    EXPECT_EQ(field(one, "size", &none), "100% + 0pt");
    // A bare ratio is widened to a relative length: 0.5 becomes 50% with a zero absolute part.
    const Content half =
        built(lr, ArgsBuilder().pos(S("x")).named("size", Value::from_ratio(layout::Ratio(0.5))));
    EXPECT_EQ(field(half, "size"), "50% + 0pt");
    auto rule = set_rule(lr, ArgsBuilder().named("size", Value::from_ratio(layout::Ratio(2))));
    ASSERT_TRUE(rule.is_ok());
    // `one` has no size of its own, so the rule's ratio of 2 shows through as 200%. It takes the
    // place of the 100% default and is not multiplied or added to it.
    StyleChain chain(rule.value(), nullptr);
    EXPECT_EQ(field(one, "size", &chain), "200% + 0pt");
}

TEST(MathElems, AttachmentsPrimesAndRoots) {
    // `b` is given as none and `tr` is not given at all, so one element covers both an explicit
    // none and an unset field.
    const Content a = built(element_of<math::attach::AttachElem>(),
                            ArgsBuilder().pos(S("x")).named("t", S("2")).named("b", Value::none()));
    EXPECT_EQ(field(a, "t"), "[2]");
    // Set to none is set: it hides the chain.
    EXPECT_EQ(field(a, "b"), "none");
    EXPECT_EQ(field(a, "tr"), "(unset)");
    auto top = set_rule(element_of<math::attach::AttachElem>(),
                        ArgsBuilder().named("b", S("y")).named("tr", S("z")));
    ASSERT_TRUE(top.is_ok());
    // The rule holds one entry for each attachment that was passed, so those left out do not
    // override anything further along the chain.
    ASSERT_EQ(top.value().size(), 2u);
    StyleChain chain(top.value(), nullptr);
    EXPECT_EQ(field(a, "b", &chain), "none");
    // `tr` was not set on the element, so it falls through to the rule, whereas `b` above keeps
    // its own none despite the rule's "y".
    EXPECT_EQ(field(a, "tr", &chain), "[z]");

    EXPECT_EQ(field(built(element_of<math::attach::PrimesElem>(), ArgsBuilder().pos(I(3))), "count"), "3");
    // `count` is required and cannot be set by a rule, so the positional 1 is not consumed and
    // ends up as an unexpected argument.
    EXPECT_EQ(error_of(set_rule(element_of<math::attach::PrimesElem>(), ArgsBuilder().pos(I(1)))),
              "unexpected argument");

    // The index is the first argument that is content-like, wherever it is.
    const ElementRecord& root = element_of<math::root::RootElem>();
    // With two positional arguments the first becomes the index and the second the radicand. A
    // lone "3" is taken as the index too, which is why the construction test above reports a
    // missing radicand.
    const Content cube = built(root, ArgsBuilder().pos(S("3")).pos(S("x")));
    EXPECT_EQ(field(cube, "index"), "[3]");
    EXPECT_EQ(field(cube, "radicand"), "[x]");
    const Content square = built(root, ArgsBuilder().pos(Value::none()).pos(S("x")));
    EXPECT_EQ(field(square, "index"), "none");
    // An explicit none must still produce an entry. If it were dropped as if nothing had been
    // given, a rule could not reset an index set further out.
    auto no_index = set_rule(root, ArgsBuilder().pos(Value::none()));
    ASSERT_TRUE(no_index.is_ok());
    ASSERT_EQ(no_index.value().size(), 1u);
    // The struct is filled in directly, leaving `index` unset. Building it through arguments with
    // just a radicand would not work here, because that single argument would be taken as the
    // index.
    math::root::RootElem bare;
    bare.radicand = Content::empty();
    auto index = set_rule(root, ArgsBuilder().pos(S("4")));
    ASSERT_TRUE(index.is_ok());
    StyleChain indexed(index.value(), nullptr);
    EXPECT_EQ(field(content::content_new(std::move(bare)), "index", &indexed), "[4]");
}

TEST(MathElems, FractionFlagsCount) {
    const ElementRecord& frac = element_of<math::frac::FracElem>();
    // A fraction built from arguments has both flags off. They cannot be set by name, so the
    // flagged variant below has to be made by editing the struct.
    const Content made = built(frac, ArgsBuilder().pos(S("a")).pos(S("b")));
    StyleChain none;
    EXPECT_EQ(field(made, "style", &none), "\"vertical\"");
    EXPECT_FALSE(math::frac::frac_num_deparenthesized(made.as<math::frac::FracElem>(), none));

    // This is a copy, so `made` keeps its cleared flag and can be compared with the changed
    // fraction afterwards.
    math::frac::FracElem grouped = made.as<math::frac::FracElem>();
    grouped.num_deparenthesized = true;
    const Content shorthand = content::content_new(std::move(grouped));
    EXPECT_TRUE(math::frac::frac_num_deparenthesized(shorthand.as<math::frac::FracElem>(), none));
    // The two flags are independent: marking the numerator must leave the denominator's flag off.
    EXPECT_FALSE(math::frac::frac_denom_deparenthesized(shorthand.as<math::frac::FracElem>(), none));
    // The flag changes the layout, so it is part of equality and hash.
    EXPECT_FALSE(content::content_equals(made, shorthand));
    EXPECT_NE(content::content_field_hash(made), content::content_field_hash(shorthand));
    // This is the counterpart of the inequality above: two separately built fractions with equal
    // parts are equal, so the difference there comes from the flag and not from identity.
    EXPECT_TRUE(content::content_equals(made, built(frac, ArgsBuilder().pos(S("a")).pos(S("b")))));

    auto skewed = set_rule(frac, ArgsBuilder().named("style", S("skewed")));
    ASSERT_TRUE(skewed.is_ok());
    StyleChain chain(skewed.value(), nullptr);
    // `style` was not given on the fraction, so the rule replaces the "vertical" default seen at
    // the start of the test.
    EXPECT_EQ(field(made, "style", &chain), "\"skewed\"");
}

TEST(MathElems, MatrixRows) {
    // `widths` has one entry per expected row, giving its cell count after padding, so {3, 3}
    // means two rows of three cells.
    struct Case {
        std::string_view what;
        ArgsBuilder args;
        std::vector<std::size_t> widths;
    };
    // Whether the arguments are cells or rows depends on whether arrays are passed: three plain
    // values make one row of three, two arrays make two rows. Rows are widened to the longest, so
    // lengths 3 and 1 become 3 and 3.
    const std::vector<Case> cases = {
        {"plain values form one row", ArgsBuilder().pos(I(1)).pos(I(2)).pos(S("x")), {3}},
        {"arrays are rows", ArgsBuilder().pos(Arr({I(1), I(2)})).pos(Arr({I(3), I(4)})), {2, 2}},
        {"short rows are padded", ArgsBuilder().pos(Arr({I(1), I(2), I(3)})).pos(Arr({I(4)})), {3, 3}},
        {"no arguments: one empty row", ArgsBuilder(), {0}},
    };
    for (const Case& c : cases) {
        const Content m = built(element_of<MatElem>(), c.args);
        const auto& rows = m.as<MatElem>().rows;
        // The row count is asserted first, since the loop below indexes `widths` by row and would
        // run past its end if there were extra rows.
        ASSERT_EQ(rows.size(), c.widths.size()) << c.what;
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].size(), c.widths[i]) << c.what;
    }
    const Content m = built(element_of<MatElem>(), ArgsBuilder().pos(Arr({I(1), I(2)})).pos(Arr({I(3)})));
    // The missing cell is filled with empty content on the right, so (1, 2) and (3) become ([1],
    // [2]) and ([3], []).
    EXPECT_EQ(field(m, "rows"), "(([1], [2]), ([3], []))");
}

TEST(MathElems, MatrixDelimitersAndGaps) {
    struct Case {
        Value delim;
        std::string_view value;
    };
    // A single delimiter is the opening one and the closing one is derived as its counterpart.
    // This also works for closing characters, so `)` is paired with `(`, while `|` is paired with
    // itself. An array of two is taken as given, and either side may be none. A symbol behaves
    // like a string.
    const std::vector<Case> cases = {
        {S("["), "(\"[\", \"]\")"},
        {S(")"), "(\")\", \"(\")"},
        {S("|"), "(\"|\", \"|\")"},
        {S("\u27E8"), "(\"\u27E8\", \"\u27E9\")"},
        {S("\u23B1"), "(\"\u23B1\", \"\u23B0\")"},
        {Value::none(), "(none, none)"},
        {Arr({S("["), Value::none()}), "(\"[\", none)"},
        {native_test::Sym(U'{'), "(\"{\", \"}\")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(field(built(element_of<MatElem>(), ArgsBuilder().named("delim", c.delim)), "delim"),
                  c.value)
            << repr(c.delim);
    }
    StyleChain none;
    // With no arguments and an empty chain, the values read here are the defaults, for instance
    // parentheses as delimiters.
    const Content plain = built(element_of<MatElem>(), {});
    EXPECT_EQ(field(plain, "delim", &none), "(\"(\", \")\")");
    EXPECT_EQ(field(plain, "align", &none), "center");
    EXPECT_EQ(field(plain, "row-gap", &none), "0% + 0.2em");

    // `gap` fills the gaps not given themselves, in calls and set rules.
    const Value one = Value::from_length(layout::Length::from_abs(layout::Abs::pt(1)));
    const Value two = Value::from_length(layout::Length::from_abs(layout::Abs::pt(2)));
    // The specific `row-gap` of 2pt wins over the general `gap` of 1pt, and `column-gap`, which
    // was not given, takes the 1pt.
    const Content gapped =
        built(element_of<MatElem>(), ArgsBuilder().named("gap", one).named("row-gap", two));
    EXPECT_EQ(field(gapped, "row-gap"), "0% + 2pt");
    EXPECT_EQ(field(gapped, "column-gap"), "0% + 1pt");
    auto rule = set_rule(element_of<MatElem>(), ArgsBuilder().named("gap", one));
    ASSERT_TRUE(rule.is_ok());
    // A lone `gap` expands into two entries and leaves none for itself. Fields 4 and 5 are
    // `row-gap` and `column-gap`, in that order, so these checks depend on the positions of the
    // fields in the record.
    ASSERT_EQ(rule.value().size(), 2u);
    EXPECT_EQ(rule.value().entries()[0].property()->field, 4);
    EXPECT_EQ(rule.value().entries()[1].property()->field, 5);
}

TEST(MathElems, MatrixAugmentation) {
    struct Case {
        Value augment;
        std::string_view value;
    };
    // A bare integer is shorthand for one vertical line, so 2 and (vline: 2) print alike. A single
    // `hline` becomes a one-item list, and lists keep their order, negative offsets and
    // duplicates. A dictionary with an unknown key gives an augmentation without lines, which is
    // not the same as none.
    const std::vector<Case> cases = {
        {I(2), "2"},
        {Dict({{"vline", I(2)}}), "2"},
        {Dict({{"hline", I(1)}}), "(hline: (1,), vline: (), stroke: auto)"},
        {Dict({{"hline", Arr({I(1), I(-1), I(1)})}}), "(hline: (1, -1, 1), vline: (), stroke: auto)"},
        {Dict({{"foo", I(1)}}), "(hline: (), vline: (), stroke: auto)"},
        {Value::none(), "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(field(built(element_of<MatElem>(), ArgsBuilder().named("augment", c.augment)), "augment"),
                  c.value)
            << repr(c.augment);
    }

    // The element's own lines replace the set rule's; the stroke comes
    // from the set rule when the element gives none. None removes all.
    const Value red = Value::from_color(
        morla_library::visualize::Color::in_space(morla_library::visualize::ColorSpace::Srgb, {1, 0, 0, 1}));
    // The rule carries both a line and a stroke, so the checks below can tell the parts that are
    // replaced from the parts that are inherited.
    auto rule = set_rule(element_of<MatElem>(),
                         ArgsBuilder().named("augment", Dict({{"vline", I(1)}, {"stroke", red}})));
    ASSERT_TRUE(rule.is_ok());
    StyleChain chain(rule.value(), nullptr);
    const Content own = built(element_of<MatElem>(), ArgsBuilder().named("augment", I(2)));
    const std::optional<math::matrix::Augment> folded = math::matrix::mat_augment(own.as<MatElem>(), chain);
    ASSERT_TRUE(folded.has_value());
    // One line at 2 shows replacement: if the lists were joined, the rule's line at 1 would be
    // here as well.
    ASSERT_EQ(folded->vline.size(), 1u);
    EXPECT_EQ(folded->vline[0], 2);
    // The element was given just the integer 2, so a paint can have come from nowhere but the
    // rule.
    ASSERT_TRUE(folded->stroke && folded->stroke->paint);
    const Content off = built(element_of<MatElem>(), ArgsBuilder().named("augment", Value::none()));
    // An explicit none on the element switches the augmentation off even though the chain has one,
    // unlike an unset field, which takes the rule's line at 1.
    EXPECT_FALSE(math::matrix::mat_augment(off.as<MatElem>(), chain).has_value());
    const Content unset = built(element_of<MatElem>(), {});
    EXPECT_EQ(math::matrix::mat_augment(unset.as<MatElem>(), chain)->vline[0], 1);
    // Without a rule and without an own value the default applies, and that is no augmentation.
    EXPECT_FALSE(math::matrix::mat_augment(unset.as<MatElem>(), StyleChain()).has_value());

    math::matrix::AugmentOffsets offsets;
    // Offsets are kept as inserted, neither sorted nor deduplicated: after 3, 1, 3 the size is 3
    // and index 2 holds the second 3.
    for (std::int64_t v : {3, 1, 3}) offsets.push_back(v);
    EXPECT_EQ(offsets.size(), 3u);
    EXPECT_EQ(offsets[2], 3);
    EXPECT_TRUE(offsets == (math::matrix::AugmentOffsets{3, 1, 3}));
    // A shorter list that is a prefix of the other must compare unequal, so equality has to look
    // at the length too.
    EXPECT_FALSE(offsets == (math::matrix::AugmentOffsets{3, 1}));
}

TEST(MathElems, MathModuleBindsItsElementsAndSymbols) {
    const fnd::module::Module m = math::define_math_module();
    ASSERT_TRUE(m.name().has_value());
    EXPECT_EQ(m.name()->view(), "math");
    const fnd::scope::Scope& s = m.scope();
    std::vector<std::string> first;
    // The bound on the scope's size keeps a short scope from being read past its end; the list
    // comparison below then reports the missing names.
    for (std::size_t i = 0; i < 33 && i < s.entries().size(); ++i)
        first.push_back(s.entries()[i].name.to_string());
    // Order matters here, not just presence: the scope is expected to keep its entries in the
    // order they were defined, so moving a definition within these 33 breaks the test.
    EXPECT_EQ(first, (std::vector<std::string>{
                         "equation",   "text",      "lr",         "mid",       "attach",       "stretch",
                         "scripts",    "limits",    "accent",     "underline", "overline",     "underbrace",
                         "overbrace",  "underbracket", "overbracket", "underparen", "overparen", "undershell",
                         "overshell",  "cancel",    "frac",       "binom",     "vec",          "mat",
                         "cases",      "root",      "class",      "op",        "primes",       "abs",
                         "norm",       "round",     "sqrt"}));
    // Lookup returns a pointer that is null for an unknown name, hence the assertion before the
    // category is read.
    ASSERT_NE(s.get("frac"), nullptr);
    EXPECT_EQ(s.get("frac")->category, fnd::scope::Category::Math);
    // The symbols of `sym` come after the elements.
    ASSERT_NE(s.get("alpha"), nullptr);
    EXPECT_TRUE(s.get("alpha")->value.is(fnd::ValueKind::Symbol));
    // `floor` is not among the first 33 names, so it must be bound somewhere after them.
    EXPECT_NE(s.get("floor"), nullptr);
}

}  // namespace

namespace {

TEST(MathElems, FloorAndCeilWrapTheirBodyInAGroup) {
    auto args = ArgsBuilder().pos(S("x")).build();
    auto r = native_test::call_native(math::lr::kFloor, args);
    ASSERT_TRUE(r.is_ok());
    // The brackets are part of the body sequence and not a separate field. `size` was not passed,
    // so it stays unset and is left out of the printed form.
    EXPECT_EQ(repr(r.value()), "lr(body: sequence([⌊], [x], [⌋]))");
    auto sized =
        ArgsBuilder().pos(S("x")).named("size", Value::from_ratio(morla_library::layout::Ratio(2.0))).build();
    // A given `size` is handed on to the group, with the ratio 2.0 shown as 200%.
    EXPECT_EQ(repr(native_test::call_native(math::lr::kCeil, sized).value()),
              "lr(\n  size: 200% + 0pt,\n  body: sequence([⌈], [x], [⌉]),\n)");
    auto missing = ArgsBuilder().build();
    EXPECT_EQ(native_test::call_native(math::lr::kFloor, missing).error()[0].message,
              "missing argument: body");
    // Calling the symbol ⌊ reaches `floor` once the math module is defined.
    (void)math::define_math_module();
    // The lookup takes the character itself, and U+230A is ⌊. An empty result would mean that
    // nothing is registered for it, so it is asserted before being dereferenced.
    auto f = fnd::symbol::callable_symbol_lookup_a("\u230A");
    ASSERT_TRUE(f.has_value());
    // Both functions are wrapped as values so that the general value equality can decide whether
    // the lookup gave the native `floor`.
    EXPECT_TRUE(
        fnd::values_equal(Value::from_func(*f), Value::from_func(fnd::func::Func::native(math::lr::kFloor))));
}

}  // namespace
