// Small routines: the developer form of lengths, the table summary, the
// kinds of table cells and the end points of directions.
#include <string>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace layout = morla_library::layout;
namespace table = morla_library::model::table;
using fnd::Value;
using fnd::content::Content;
using native_test::ArgsBuilder;
using native_test::I;
using native_test::S;

// Builds a length from its two independent parts, absolute points and em, so a case can set either
// one, both or neither.
layout::Length length(double abs_pt, double em) {
    return layout::Length{layout::Abs::pt(abs_pt), layout::Em(em)};
}

TEST(LengthDebug, PartsAndFloats) {
    struct Case {
        layout::Length l;
        std::string expected;
    };
    // A zero part is left out, but a length with both parts zero still prints "0.0pt". Whole
    // numbers keep a ".0", while very large and very small ones switch to an exponent without it,
    // as in "1e17pt". A negative em part is still joined with " + ", giving "-2.25pt + -1.0em".
    const Case cases[] = {
        {length(12, 0), "12.0pt"},
        {length(0, 0.5), "0.5em"},
        {length(12, 0.5), "12.0pt + 0.5em"},
        {length(0, 0), "0.0pt"},
        {length(-2.25, -1), "-2.25pt + -1.0em"},
        {length(1e17, 0), "1e17pt"},
        {length(0, 0.00001), "1e-5em"},
    };
    for (const Case& c : cases) EXPECT_EQ(fnd::repr::length_debug(c.l), c.expected);
    // The repr is unchanged; the developer form of values uses the debug form.
    EXPECT_EQ(fnd::repr::length_repr(length(12, 0.5)), "12pt + 0.5em");
    // The same length gives "12pt + 0.5em" as a repr and "12.0pt + 0.5em" here, so the two
    // formatters must not be merged.
    EXPECT_EQ(fnd::field_value::value_debug(Value::from_length(length(12, 0.5))), "12.0pt + 0.5em");
    // A style property shows its length in the debug form.
    fnd::styles::Styles styles;
    // The zero length is chosen because its unit must survive: the property has to print "0.0pt",
    // not an empty value.
    styles.push(fnd::element::property<morla_library::text::TextElem, morla_library::text::TextElem::kSize>(
        length(0, 0)));
    EXPECT_EQ(fnd::styles::styles_debug(styles), "[Set(text.size: 0.0pt)]");
}

// A table with one cell, labelled, and optionally with a summary.
Content labelled_table(std::optional<std::optional<fnd::Str>> summary) {
    // The summary is a nested optional: the outer level says whether the field was set, the inner
    // one whether it holds text or none. Passing {} leaves it unset, while passing a string fills
    // both levels.
    Content t = element_test::built(fnd::content::element_of<table::TableElem>(), ArgsBuilder().pos(S("a")));
    t.as_mut<table::TableElem>().summary = std::move(summary);
    // The label is put on so that a caller can tell whether the routine under test removed it.
    t.set_label(morla_utils::pico::pico_intern("tab"));
    return t;
}

// Takes the builder by value and builds fresh arguments for this one call, so arguments consumed
// by one case cannot affect another.
morla_library::diag::SourceResult<Value> summary_call(ArgsBuilder b) {
    fnd::args::Args args = b.build();
    return native_test::call_native(table::kTableSummary, args);
}

TEST(TableSummary, SetsTheSummaryAndDropsTheLabel) {
    auto with =
        summary_call(ArgsBuilder().named("summary", S("Sales")).pos(Value::from_content(labelled_table({}))));
    ASSERT_TRUE(with.is_ok());
    const Content out = with->as_content();
    ASSERT_TRUE(out.is<table::TableElem>());
    // Both optional levels are filled here: the field is set, and it is set to text.
    EXPECT_EQ(out.as<table::TableElem>().summary, std::optional<std::optional<fnd::Str>>(fnd::Str("Sales")));
    EXPECT_FALSE(out.label().has_value());
    // The cells come along.
    EXPECT_EQ(out.as<table::TableElem>().children.size(), 1u);

    // Without `summary`, the summary is none even when the table had one.
    auto without = summary_call(ArgsBuilder().pos(Value::from_content(labelled_table(fnd::Str("old")))));
    // The input table carries "old", so a routine that left the field alone when no summary is
    // given would show up here.
    ASSERT_TRUE(without.is_ok());
    // The expected value has a filled outer optional around an empty inner one. That is a summary
    // explicitly set to none, which differs from a field that was never set.
    EXPECT_EQ(without->as_content().as<table::TableElem>().summary,
              std::optional<std::optional<fnd::Str>>(std::optional<fnd::Str>()));
    // A symbol gives its text.
    auto sym = summary_call(
        ArgsBuilder().named("summary", native_test::Sym(U'x')).pos(Value::from_content(labelled_table({}))));
    ASSERT_TRUE(sym.is_ok());
    EXPECT_EQ(sym->as_content().as<table::TableElem>().summary,
              std::optional<std::optional<fnd::Str>>(fnd::Str("x")));
}

TEST(TableSummary, Errors) {
    struct Case {
        const char* what;
        ArgsBuilder args;
        std::string message;
        std::uint64_t span;
    };
    // One table value is shared by the cases that need a valid table, so what makes them fail is
    // the other argument.
    const Value tab = Value::from_content(labelled_table({}));
    // The messages show two stages. A string is accepted as content and then refused as "expected
    // table", while an integer already fails the content cast. The spans tell arguments apart: a
    // bad value in the first argument is reported at 10, a leftover second argument at 21, and a
    // missing argument, which has no place of its own, at 1000.
    const Case cases[] = {
        {"plain text", ArgsBuilder().pos(S("x")), "expected table", 10},
        {"an integer", ArgsBuilder().pos(I(1)), "expected content, found integer", 10},
        {"no table", ArgsBuilder().named("summary", S("s")), "missing argument: table", 1000},
        {"a summary of the wrong type", ArgsBuilder().named("summary", I(1)).pos(tab),
         "expected string, found integer", 10},
        {"a leftover argument", ArgsBuilder().pos(tab).pos(I(1)), "unexpected argument", 21},
    };
    for (const Case& c : cases) {
        auto r = summary_call(c.args);
        ASSERT_TRUE(r.is_err()) << c.what;
        EXPECT_EQ(r.error()[0].message, c.message) << c.what;
        EXPECT_EQ(r.error()[0].span.span, native_test::sp(c.span)) << c.what;
    }
}

// Does for the cell functions what summary_call does for the summary, with the function record as
// a parameter because header and data cells have one each.
morla_library::diag::SourceResult<Value> cell_call(const fnd::native::NativeFuncRecord& f, ArgsBuilder b) {
    fnd::args::Args args = b.build();
    return native_test::call_native(f, args);
}

// The kind a call gave its cell, and the cell.
table::TableCell cell_of(const morla_library::diag::SourceResult<Value>& r) {
    EXPECT_TRUE(r.is_ok());
    // A helper that returns a value cannot use the fatal ASSERT macros of GoogleTest, which need a
    // void function. It records the failure and returns a default cell instead, so the result is
    // never read from an error.
    if (!r.is_ok()) return {};
    const Content c = r->as_content();
    EXPECT_TRUE(c.is<table::TableCell>());
    return c.is<table::TableCell>() ? c.as<table::TableCell>() : table::TableCell{};
}

TEST(TableCellKinds, HeaderAndDataCells) {
    using table::TableCellKind;
    using table::TableCellRole;
    using table::TableHeaderScope;
    namespace pdf = morla_library::pdf;
    // Content becomes a new cell's body: a level-1 header of its column.
    const table::TableCell plain = cell_of(cell_call(pdf::kHeaderCell, ArgsBuilder().pos(S("A"))));
    // With neither argument given, the level defaults to 1 and the scope to the column.
    EXPECT_EQ(plain.kind, std::optional<TableCellRole>(
                              TableCellRole{TableCellKind::Header, 1, TableHeaderScope::Column}));
    EXPECT_EQ(fnd::repr::value_repr(Value::from_content(plain.body)), "[A]");
    // Level and scope; the last scope wins.
    const table::TableCell row = cell_of(cell_call(
        pdf::kHeaderCell,
        ArgsBuilder().named("scope", S("both")).named("level", I(2)).named("scope", S("row")).pos(S("A"))));
    // The scope was given twice, first "both" and then "row". The repeat is accepted and not
    // reported as a duplicate.
    EXPECT_EQ(row.kind,
              std::optional<TableCellRole>(TableCellRole{TableCellKind::Header, 2, TableHeaderScope::Row}));
    // A table cell keeps its own fields; a header cell can be made a data cell.
    Content spanning = element_test::built(fnd::content::element_of<table::TableCell>(),
                                           ArgsBuilder().named("colspan", I(2)).pos(S("B")));
    // The argument is already a table cell, so it must not be wrapped as the body of a new one. If
    // it were, the column span of 2 would end up on the inner cell and the check below would fail.
    const table::TableCell header =
        cell_of(cell_call(pdf::kHeaderCell, ArgsBuilder().pos(Value::from_content(spanning))));
    EXPECT_EQ(header.colspan, std::optional<std::int64_t>(2));
    const table::TableCell data = cell_of(
        cell_call(pdf::kDataCell, ArgsBuilder().pos(Value::from_content(fnd::content::content_new(header)))));
    // The role is replaced as a whole: the level and scope of the former header do not linger in
    // the data cell.
    EXPECT_EQ(data.kind, std::optional<TableCellRole>(TableCellRole{TableCellKind::Data}));
    EXPECT_EQ(data.colspan, std::optional<std::int64_t>(2));
}

TEST(TableCellKinds, Errors) {
    namespace pdf = morla_library::pdf;
    struct Case {
        const char* what;
        const fnd::native::NativeFuncRecord* f;
        ArgsBuilder args;
        std::string message;
        std::uint64_t span;
    };
    // A level must lie between 1 and the largest unsigned 32-bit number. Zero is refused as not
    // positive, and 1 << 32, which is 4294967296 and one past the end, as too large. A string that
    // is no known scope gets the plain list of choices, while a value of another type also has its
    // type named. An unexpected named argument in first position is reported at 11, not at its
    // value's 10.
    const Case cases[] = {
        {"a scope is case-sensitive", &pdf::kHeaderCell, ArgsBuilder().named("scope", S("Both")).pos(S("x")),
         "expected \"both\", \"column\", or \"row\"", 10},
        {"a scope is a string", &pdf::kHeaderCell, ArgsBuilder().named("scope", I(1)).pos(S("x")),
         "expected \"both\", \"column\", or \"row\", found integer", 10},
        {"a level of 0", &pdf::kHeaderCell, ArgsBuilder().named("level", I(0)).pos(S("x")),
         "number must be positive", 10},
        {"a level past 32 bits", &pdf::kHeaderCell,
         ArgsBuilder().named("level", I(std::int64_t{1} << 32)).pos(S("x")), "number too large", 10},
        {"no cell", &pdf::kHeaderCell, ArgsBuilder().named("level", I(1)), "missing argument: cell", 1000},
        {"a cell that is no content", &pdf::kDataCell, ArgsBuilder().pos(native_test::F(1.5)),
         "expected content, found float", 10},
        {"a leftover argument", &pdf::kDataCell, ArgsBuilder().pos(S("x")).pos(I(1)), "unexpected argument",
         21},
        {"data cells take no level", &pdf::kDataCell, ArgsBuilder().named("level", I(1)).pos(S("x")),
         "unexpected argument: level", 11},
    };
    for (const Case& c : cases) {
        auto r = cell_call(*c.f, c.args);
        ASSERT_TRUE(r.is_err()) << c.what;
        EXPECT_EQ(r.error()[0].message, c.message) << c.what;
        EXPECT_EQ(r.error()[0].span.span, native_test::sp(c.span)) << c.what;
    }
}

TEST(DirectionEndPoints, StartAndEnd) {
    // The scope is kept in a local because the bindings looked up below are pointers into it.
    const fnd::scope::Scope scope = layout::dir_scope();
    auto call = [&](std::string_view method, layout::Dir d) {
        const fnd::scope::Binding* b = scope.get(method);
        EXPECT_NE(b, nullptr);
        // The direction goes in as the first positional argument, since a method found in the
        // scope is called like a plain function.
        fnd::args::Args args = ArgsBuilder().pos(layout::dir_value(d)).build();
        morla_library::engine::Engine engine;
        // An empty context is enough here, as the end points depend on the direction alone. A
        // failed call gives its message as the result, so the comparison below prints the reason.
        auto r = b->value.as_func().call(engine, fnd::context::Context(), args);
        return r.is_ok() ? native_test::repr(r.value()) : r.error()[0].message.to_string();
    };
    using layout::Dir;
    // The end of a direction is the start of its reverse, which ties the two halves of the table
    // together: the end of Ltr and the start of Rtl are both "right".
    EXPECT_EQ(call("start", Dir::Ltr), "left");
    EXPECT_EQ(call("start", Dir::Rtl), "right");
    EXPECT_EQ(call("start", Dir::Ttb), "top");
    EXPECT_EQ(call("start", Dir::Btt), "bottom");
    EXPECT_EQ(call("end", Dir::Ltr), "right");
    EXPECT_EQ(call("end", Dir::Rtl), "left");
    EXPECT_EQ(call("end", Dir::Ttb), "bottom");
    EXPECT_EQ(call("end", Dir::Btt), "top");
}

}  // namespace
