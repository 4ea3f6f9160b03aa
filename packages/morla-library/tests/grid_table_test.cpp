// Grid and table elements: defaults and style resolution, set rules, folds,
// per-cell values for one cell, track lists, line strokes and equality, and
// the conversions of values into cells, children and tables.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/sizing.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace lg = morla_library::layout::grid;
namespace layout = morla_library::layout;
namespace table = morla_library::model::table;
using element_test::built;
using element_test::error_of;
using element_test::field;
using element_test::set_rule;
using fnd::Value;
using fnd::content::Content;
using fnd::content::element_of;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using native_test::ArgsBuilder;
using native_test::I;
using native_test::repr;

// Opaque red in sRGB, which the tests expect to read back as rgb("#ff0000"). With blue() it gives
// two paints that must never compare or hash as equal.
Value red() {
    return Value::from_color(
        morla_library::visualize::Color::in_space(morla_library::visualize::ColorSpace::Srgb, {1, 0, 0, 1}));
}
Value blue() {
    return Value::from_color(
        morla_library::visualize::Color::in_space(morla_library::visualize::ColorSpace::Srgb, {0, 0, 1, 1}));
}
// A purely absolute length. Fields that hold relative lengths print it with a zero ratio in front,
// so pt(4) as a gutter reads back as "0% + 4pt".
Value pt(double v) { return Value::from_length(layout::Length::from_abs(layout::Abs::pt(v))); }
Value dict(std::initializer_list<std::pair<std::string_view, Value>> entries) {
    return native_test::Dict(entries);
}

// Runs the element's set rule on the arguments and hands back the styles. A failure is recorded
// without stopping the test, and empty styles are returned so that value() is not called on an
// error. Arguments that should fail go to set_rule directly.
Styles rule(const fnd::content::ElementRecord& elem, ArgsBuilder b) {
    auto r = set_rule(elem, std::move(b));
    EXPECT_TRUE(r.is_ok()) << error_of(r);
    return r.is_ok() ? r.value() : Styles();
}

using native_test::flat;

// Gives the field index of each entry in stored order, so a comparison checks both which fields a
// rule wrote and their order. The styles must hold only property entries, because the property
// pointer is used without a check.
std::vector<int> fields_of(const Styles& s) {
    std::vector<int> out;
    for (const auto& e : s.entries()) out.push_back(e.property()->field);
    return out;
}

// ---- defaults and style resolution --------------------------------------------------

TEST(GridTable, FieldsReadWithoutRulesGiveTheDefaults) {
    // An empty chain: a read through it can find only the element's own value or the default.
    const StyleChain none;
    const Content grid = built(element_of<lg::GridElem>(), ArgsBuilder());
    const Content tab = built(element_of<table::TableElem>(), ArgsBuilder());
    const Content cell = built(element_of<lg::GridCell>(), ArgsBuilder().pos(native_test::S("a")));
    const Content header = built(element_of<table::TableHeader>(), ArgsBuilder());
    const Content hline = built(element_of<lg::GridHLine>(), ArgsBuilder());
    const Content vline = built(element_of<table::TableVLine>(), ArgsBuilder());
    struct Case {
        const Content* c;
        std::string_view name;
        std::string want;
    } cases[] = {
        {&grid, "columns", "()"},
        {&grid, "fill", "none"},
        {&grid, "align", "auto"},
        {&grid, "inset", "(:)"},
        {&grid, "stroke", "(:)"},
        {&tab, "inset", "0% + 5pt"},
        {&tab, "stroke", "1pt + black"},
        {&tab, "row-gutter", "()"},
        {&cell, "fill", "auto"},
        {&cell, "colspan", "1"},
        {&cell, "x", "auto"},
        {&cell, "stroke", "(:)"},
        {&cell, "breakable", "auto"},
        {&header, "repeat", "true"},
        {&header, "level", "1"},
        {&hline, "y", "auto"},
        {&hline, "start", "0"},
        {&hline, "end", "none"},
        {&hline, "stroke", "1pt + black"},
        {&hline, "position", "top"},
        {&vline, "position", "start"},
    };
    // Each field is read twice. With the empty chain it resolves to the default; without a chain
    // it shows only what the element itself holds, so "(unset)" proves that construction did not
    // write the default into the element.
    for (const Case& c : cases) {
        EXPECT_EQ(field(*c.c, c.name, &none), c.want) << c.c->elem().name << "." << c.name;
        EXPECT_EQ(field(*c.c, c.name), "(unset)") << c.c->elem().name << "." << c.name;
    }
    // The default strokes are built once and shared.
    const auto& line = hline.as<lg::GridHLine>();
    // Two separate reads, compared by pointer below. A default built anew for each read would
    // print the same text and still fail that check.
    auto s1 = morla_library::foundations::element::get_resolved<&lg::GridHLine::stroke>(line, none);
    auto s2 = morla_library::foundations::element::get_resolved<&lg::GridHLine::stroke>(line, none);
    // Stops the test here if either read gives no stroke, since the lines below dereference both.
    ASSERT_TRUE(s1 && s2);
    EXPECT_TRUE(s1->ptr_eq(*s2));
    // Its parts are all unset; layout completes them.
    EXPECT_FALSE((*s1)->thickness.has_value());
    // The "1pt + black" expected in the table above is therefore how a stroke with no parts set is
    // printed, not values stored in it.
    EXPECT_FALSE((*s1)->paint.has_value());
}

// The numbers are positions in the element's field table, so adding or moving a field there means
// changing them here. For a grid, 0 is the columns, 3 and 4 are the two gutters and 7 is the fill.
TEST(GridTable, SetRulesPushOnePropertyPerGivenField) {
    const auto& grid = element_of<lg::GridElem>();
    // The gutter argument has no entry of its own: it is shorthand that writes both direction
    // fields.
    EXPECT_EQ(fields_of(rule(grid, ArgsBuilder().named("gutter", pt(4)))), (std::vector<int>{3, 4}));
    EXPECT_EQ(fields_of(rule(grid, ArgsBuilder())), std::vector<int>{});
    // The specific argument takes the place of the shorthand for its direction instead of adding a
    // third entry, so the list is still {3, 4}.
    EXPECT_EQ(fields_of(rule(grid, ArgsBuilder().named("gutter", pt(4)).named("row-gutter", pt(1)))),
              (std::vector<int>{3, 4}));
    // Entries follow the field table and not the call: fill is given first here, yet columns (0)
    // comes before fill (7).
    EXPECT_EQ(fields_of(rule(grid, ArgsBuilder().named("fill", red()).named("columns", I(2)))),
              (std::vector<int>{0, 7}));
    // Cells always record their internal fields: not repeated (and, for
    // tables, no tagging role).
    EXPECT_EQ(fields_of(rule(element_of<lg::GridCell>(), ArgsBuilder())), std::vector<int>{10});
    // Here x is field 1, and the internal fields 10 and 11 follow although neither was given.
    EXPECT_EQ(fields_of(rule(element_of<table::TableCell>(), ArgsBuilder().named("x", I(1)))),
              (std::vector<int>{1, 10, 11}));
    // A header has no such internal entries: only the given level is recorded.
    EXPECT_EQ(fields_of(rule(element_of<table::TableHeader>(), ArgsBuilder().named("level", I(3)))),
              std::vector<int>{1});
    // A failing argument drops what was built.
    EXPECT_EQ(error_of(set_rule(grid, ArgsBuilder().named("columns", I(1)).named("gutter", I(0)))),
              "number must be positive");
}

// The two directions are separate properties, so a newer rule for one leaves the other to be found
// further out in the chain.
TEST(GridTable, GutterRulesOverrideOneDirectionAtATime) {
    const auto& grid = element_of<lg::GridElem>();
    const Styles older = rule(grid, ArgsBuilder().named("gutter", pt(4)));
    const Styles newer = rule(grid, ArgsBuilder().named("row-gutter", pt(2)));
    const StyleChain base;
    // Chains grow inwards: the styles passed to the last chain() call are the newest and are
    // consulted first. Here b sees newer, then older.
    const StyleChain a = base.chain(older);
    const StyleChain b = a.chain(newer);
    const Content g = built(grid, ArgsBuilder());
    // The newer rule gives 2pt for rows. It says nothing about columns, so the next line still
    // finds the 4pt that the older gutter shorthand wrote.
    EXPECT_EQ(field(g, "row-gutter", &b), "(0% + 2pt,)");
    EXPECT_EQ(field(g, "column-gutter", &b), "(0% + 4pt,)");
    // Rules on grids leave tables alone.
    const Content t = built(element_of<table::TableElem>(), ArgsBuilder());
    // The chain holds only grid rules, so the table falls back to its own default, an empty track
    // list.
    EXPECT_EQ(field(t, "row-gutter", &b), "()");
}

// Covers three ways of combining values: grid and table insets fold side by side, a grid cell's
// inset is replaced whole, and strokes fold down to their single parts.
TEST(GridTable, InsetAndStrokeFoldAcrossRules) {
    const auto& grid = element_of<lg::GridElem>();
    const auto& gcell = element_of<lg::GridCell>();
    const StyleChain base;
    const Styles older = rule(grid, ArgsBuilder().named("inset", dict({{"left", pt(1)}, {"top", pt(2)}})));
    const Styles newer = rule(grid, ArgsBuilder().named("inset", dict({{"left", pt(3)}})));
    const StyleChain a = base.chain(older);
    const StyleChain b = a.chain(newer);
    // Left is in both rules and takes the newer 3pt; top is only in the older rule and survives as
    // 2pt. The sides that no rule names stay out of the result.
    EXPECT_EQ(field(built(grid, ArgsBuilder()), "inset", &b), "(left: 0% + 3pt, top: 0% + 2pt)");
    // An array over a single value replaces it whole.
    const Styles arr = rule(grid, ArgsBuilder().named("inset", native_test::Arr({pt(7)})));
    // Chained on a, so the older dictionary with left and top lies directly beneath the array.
    // Neither side may show up in the result.
    const StyleChain c = a.chain(arr);
    EXPECT_EQ(field(built(grid, ArgsBuilder()), "inset", &c), "(0% + 7pt,)");

    // A cell's inset takes the newest value.
    const Styles cold = rule(gcell, ArgsBuilder().named("inset", dict({{"left", pt(1)}, {"top", pt(2)}})));
    const Styles cnew = rule(gcell, ArgsBuilder().named("inset", dict({{"left", pt(3)}})));
    const StyleChain ca = base.chain(cold);
    const StyleChain cb = ca.chain(cnew);
    // The same two dictionaries as for the grid above, but top is gone: the newest rule's value is
    // used whole and the older 2pt is not merged in.
    EXPECT_EQ(field(built(gcell, ArgsBuilder().pos(native_test::S("a"))), "inset", &cb), "(left: 0% + 3pt)");

    // A table's defaults stay under a rule that gives one side.
    const auto& tab = element_of<table::TableElem>();
    // A zero length is still a given value. It must override the default 5pt on the left and not
    // be taken for a side left out.
    const Styles left = rule(tab, ArgsBuilder().named("inset", dict({{"left", pt(0)}})));
    const StyleChain tl = base.chain(left);
    EXPECT_EQ(flat(field(built(tab, ArgsBuilder()), "inset", &tl)),
              "(left: 0% + 0pt, top: 0% + 5pt, right: 0% + 5pt, bottom: 0% + 5pt)");
    const Styles top = rule(tab, ArgsBuilder().named("stroke", dict({{"top", red()}})));
    const StyleChain tt = base.chain(top);
    // The red top carries a paint but no thickness, so it prints as the colour alone. The three
    // other sides keep the default stroke.
    EXPECT_EQ(flat(field(built(tab, ArgsBuilder()), "stroke", &tt)),
              "(left: 1pt + black, top: rgb(\"#ff0000\"), right: 1pt + black, bottom: 1pt + black)");
    const Styles off = rule(tab, ArgsBuilder().named("stroke", Value::none()));
    const StyleChain to = base.chain(off);
    // A plain none covers all four sides, so nothing of the default remains and the value prints
    // as one word instead of four equal sides.
    EXPECT_EQ(field(built(tab, ArgsBuilder()), "stroke", &to), "none");

    // A cell's stroke folds side by side and part by part.
    const Styles cs1 = rule(gcell, ArgsBuilder().named("stroke", pt(2)));
    const Styles cs2 =
        rule(gcell, ArgsBuilder().named("stroke", dict({{"top", red()}, {"left", Value::none()}})));
    const StyleChain s1 = base.chain(cs1);
    const StyleChain s2 = s1.chain(cs2);
    // Three outcomes in one value: left is switched off by none, top joins the newer red to the
    // older 2pt, and right and bottom are not named by the newer rule and keep 2pt.
    EXPECT_EQ(flat(field(built(gcell, ArgsBuilder().pos(native_test::S("a"))), "stroke", &s2)),
              "(left: none, top: 2pt + rgb(\"#ff0000\"), right: 2pt, bottom: 2pt)");
}

// A line's own stroke is the innermost layer, then come the rules from newest to oldest, then the
// default. A none replaces what lies outside it, while a stroke over a none starts afresh.
TEST(GridTable, LineStrokesFoldOverRulesAndTheDefault) {
    const auto& hline = element_of<table::TableHLine>();
    const StyleChain base;
    const Styles thick = rule(hline, ArgsBuilder().named("stroke", pt(2)));
    const Styles off = rule(hline, ArgsBuilder().named("stroke", Value::none()));
    const StyleChain with_thick = base.chain(thick);
    const StyleChain with_off = base.chain(off);
    // The thick rule is the newer one here, laid over a rule that turns the stroke off.
    const StyleChain off_then_thick = with_off.chain(thick);
    auto line = [&](Value stroke) { return built(hline, ArgsBuilder().named("stroke", std::move(stroke))); };
    const Content plain = built(hline, ArgsBuilder());
    // The line gives only a paint and the rule only a thickness, so the result takes one part from
    // each.
    EXPECT_EQ(field(line(red()), "stroke", &with_thick), "2pt + rgb(\"#ff0000\")");
    EXPECT_EQ(field(line(Value::none()), "stroke", &with_thick), "none");
    EXPECT_EQ(field(plain, "stroke", &with_off), "none");
    // The none underneath has no parts to pass on, so the blue stands alone with its thickness
    // unset. The line is drawn again despite the rule.
    EXPECT_EQ(field(line(blue()), "stroke", &with_off), "rgb(\"#0000ff\")");
    // An older none does not block a newer stroke: 2pt over none is 2pt.
    EXPECT_EQ(field(plain, "stroke", &off_then_thick), "2pt");
    // Rules on table lines do not reach grid lines.
    EXPECT_EQ(field(built(element_of<lg::GridHLine>(), ArgsBuilder()), "stroke", &with_off), "1pt + black");
}

TEST(GridTable, LineEqualityTellsUnsetFromTheDefaultStroke) {
    const auto& hline = element_of<lg::GridHLine>();
    auto line = [&](ArgsBuilder b) { return built(hline, std::move(b)); };
    // Taken from the element's record by position: stroke is the fourth field, after the position,
    // start and end. Reordering the fields would make this read a different default.
    const Value default_stroke = element_of<lg::GridHLine>().fields[3].default_value();
    using fnd::content::content_equals;
    EXPECT_TRUE(content_equals(line(ArgsBuilder()), line(ArgsBuilder())));
    // Both lines resolve to the same stroke, but only one was given it. Merging the two would lose
    // the difference that decides whether a set rule still applies.
    EXPECT_FALSE(content_equals(line(ArgsBuilder()), line(ArgsBuilder().named("stroke", default_stroke))));
    EXPECT_TRUE(content_equals(line(ArgsBuilder().named("stroke", Value::none())),
                               line(ArgsBuilder().named("stroke", Value::none()))));
    // The two strokes are built separately, so equality has to look at their contents and not at a
    // shared pointer.
    EXPECT_TRUE(content_equals(line(ArgsBuilder().named("stroke", red())),
                               line(ArgsBuilder().named("stroke", red()))));
    EXPECT_FALSE(content_equals(line(ArgsBuilder().named("stroke", red())),
                                line(ArgsBuilder().named("stroke", blue()))));
    // Twins with equal fields are still different elements.
    EXPECT_FALSE(content_equals(line(ArgsBuilder()), built(element_of<table::TableHLine>(), ArgsBuilder())));
}

// ---- per-cell values ------------------------------------------------------------------

morla_library::diag::SourceResult<Value> position_fill(morla_library::engine::Engine&,
                                                       const fnd::context::Context&, fnd::args::Args& args) {
    // Both arguments are taken before either error is looked at, and finish() runs last so that it
    // sees only what neither cast has consumed.
    auto x = fnd::args::cast_required_arg_nonnegative_integer_2(args, "x");
    auto y = fnd::args::cast_required_arg_nonnegative_integer_2(args, "y");
    if (x.is_err()) return morla_utils::err(std::move(x).error());
    if (y.is_err()) return morla_utils::err(std::move(y).error());
    MORLA_TRY(args.finish());
    // Column 9 is reserved for the failing case: it returns an integer, so the call itself
    // succeeds and the error comes from converting its result.
    if (x.value() == 9) return Value::from_int(5);  // not a paint
    // A checkerboard: cell (1, 1) has the even sum 2 and is red, cell (1, 2) has the odd sum 3 and
    // gets none.
    return (x.value() + y.value()) % 2 == 0 ? red() : Value::none();
}
const fnd::native::NativeFuncRecord kPositionFill = {.call = &position_fill, .name = "position-fill"};

// A per-cell value comes in three forms: one value for all cells, an array cycled over the
// columns, or a function called with the cell's position. value_at() turns each into the value for
// one cell.
TEST(GridTable, PerCellValuesResolveForOneCell) {
    using Fill = lg::PerCell<lg::OptionalPaint>;
    element_test::TestEngine t;
    const StyleChain styles;
    // Gives the resolved value as text. A failure becomes "error: " plus its first message, so an
    // unexpected error shows up in the comparison instead of ending the test.
    auto at = [&](const Fill& f, std::uint64_t x, std::uint64_t y) {
        auto r = f.value_at(x, y, t.engine, styles);
        if (r.is_err()) return "error: " + r.error()[0].message.to_string();
        return repr(fnd::field_value::into_value(r.value()));
    };
    auto cast = [](Value v) {
        return fnd::args::PerCellCast<fnd::args::OptionalPaintCast>::cast(std::move(v)).value();
    };
    const Fill one = cast(red());
    const Fill cycled = cast(native_test::Arr({red(), Value::none(), blue()}));
    const Fill empty = cast(native_test::Arr({}));
    const fnd::func::Func f = fnd::func::Func::native(kPositionFill, native_test::sp(77));
    const Fill by_position = cast(Value::from_func(f));
    EXPECT_EQ(at(one, 4, 2), "rgb(\"#ff0000\")");
    // The column index wraps around the array length and the row is ignored. With three entries,
    // column 0 is red in row 5, column 1 is none, and column 5 gives 5 % 3 = 2, the blue.
    EXPECT_EQ(at(cycled, 0, 5), "rgb(\"#ff0000\")");
    EXPECT_EQ(at(cycled, 1, 0), "none");
    EXPECT_EQ(at(cycled, 5, 1), "rgb(\"#0000ff\")");
    // With no entries there is nothing to cycle through, so the lookup has to skip the remainder
    // and give the type's default, which is none for a paint.
    EXPECT_EQ(at(empty, 3, 3), "none");
    EXPECT_EQ(at(by_position, 1, 1), "rgb(\"#ff0000\")");
    EXPECT_EQ(at(by_position, 1, 2), "none");
    // A result of the wrong type fails at the function.
    auto bad = by_position.value_at(9, 0, t.engine, styles);
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error()[0].message.to_string(), "expected color, gradient, tiling, or none, found integer");
    // The error carries the span given to the function above, 77, so the message points at the
    // function and not at the grid.
    EXPECT_EQ(bad.error()[0].span, native_test::sp(77));

    // An empty alignment array is auto; an empty stroke array sets no side.
    auto align = fnd::args::PerCellCast<fnd::args::SmartAlignmentCast>::cast(native_test::Arr({})).value();
    EXPECT_TRUE(align.value_at(0, 0, t.engine, styles).value().is_auto());
    auto stroke = fnd::args::PerCellCast<fnd::args::StrokeSidesCast>::cast(native_test::Arr({})).value();
    // Unset is not the same as none: a side without a value still lets other strokes through when
    // sides are folded.
    EXPECT_FALSE(stroke.value_at(2, 0, t.engine, styles).value().left.has_value());

    // Equality: the same form and contents.
    using fnd::field_value::field_eq;
    EXPECT_TRUE(field_eq(cycled, cast(native_test::Arr({red(), Value::none(), blue()}))));
    EXPECT_FALSE(field_eq(cycled, cast(native_test::Arr({red(), Value::none()}))));
    // Both forms give red for any column, but a single value and an array of one are different
    // forms and must not be equal.
    EXPECT_FALSE(field_eq(one, cast(native_test::Arr({red()}))));
    EXPECT_TRUE(field_eq(by_position, cast(Value::from_func(f))));
}

// A side has two layers of optional: an empty outer one means unset, an empty inner one means an
// explicit none. The first argument of the fold is the inner, newer side and wins wherever it says
// something.
TEST(GridTable, FoldSideStrokeFollowsItsFourRules) {
    using layout::SharedStroke;
    using layout::SharedStrokeSide;
    morla_library::visualize::Stroke thick;
    thick.thickness = layout::Length::from_abs(layout::Abs::pt(2));
    morla_library::visualize::Stroke painted;
    painted.paint = red().as_color();
    const SharedStrokeSide unset;
    // The inner optional is spelled out so that the outer one is filled. This is what sets the
    // value apart from the unset side above.
    const SharedStrokeSide none{std::optional<SharedStroke>()};
    const SharedStrokeSide a{SharedStroke(thick)};
    const SharedStrokeSide b{SharedStroke(painted)};
    auto show = [](const SharedStrokeSide& s) {
        // The outer layer is tested first, since the inner one may be read only when the outer one
        // holds a value.
        if (!s) return std::string("unset");
        if (!*s) return std::string("none");
        return repr((*s)->to_value());
    };
    EXPECT_EQ(show(layout::fold_side_stroke(unset, a)), "2pt");
    EXPECT_EQ(show(layout::fold_side_stroke(a, unset)), "2pt");
    // An explicit none hides the stroke beneath it, while the next line shows that a stroke over a
    // none comes through unchanged.
    EXPECT_EQ(show(layout::fold_side_stroke(none, a)), "none");
    EXPECT_EQ(show(layout::fold_side_stroke(a, none)), "2pt");
    // Two real strokes merge part by part: the red comes from b, and the 2pt that b leaves unset
    // comes from a.
    EXPECT_EQ(show(layout::fold_side_stroke(b, a)), "2pt + rgb(\"#ff0000\")");
    EXPECT_EQ(show(layout::fold_side_stroke(unset, unset)), "unset");
}

// ---- track lists -----------------------------------------------------------------------

TEST(GridTable, TrackListsKeepOrderInlineAndOnTheHeap) {
    // The kinds are mixed and auto appears at three separate places, so an entry that is lost,
    // doubled or moved while the list grows changes the comparison below.
    const layout::Sizing sizes[] = {
        layout::Sizing::auto_(),
        layout::Sizing::fr(layout::Fr(1.0)),
        layout::Sizing::rel(layout::Rel::from_length(layout::Length::from_abs(layout::Abs::pt(3)))),
        layout::Sizing::auto_(),
        layout::Sizing::fr(layout::Fr(2.0)),
        layout::Sizing::auto_()};
    layout::TrackSizings t;
    for (const auto& s : sizes) t.push_back(s);
    ASSERT_EQ(t.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(t[i] == sizes[i]) << i;
    EXPECT_EQ(layout::track_sizings_debug(t),
              "TrackSizings([Auto, Fr(1fr), Rel(0% + 3pt), Auto, Fr(2fr), Auto])");
    const layout::TrackSizings copy = t;
    EXPECT_TRUE(copy == t);
    EXPECT_EQ(layout::TrackSizings::autos(5).size(), 5u);
    EXPECT_TRUE(
        layout::TrackSizings::autos(5) ==
        layout::track_sizings_from_value(native_test::Arr({Value::auto_(), Value::auto_(), Value::auto_(),
                                                           Value::auto_(), Value::auto_()}))
            .value());
    EXPECT_FALSE(layout::TrackSizings::autos(4) == layout::TrackSizings::autos(5));
    // One more than 16 bits can hold: a length kept in such a field would wrap to 0 here.
    EXPECT_TRUE(layout::TrackSizings::autos(65536).size() == 65536u);
}

// ---- conversions ------------------------------------------------------------------------

TEST(GridTable, CellCastKeepsCellsAndWrapsOtherContent) {
    const Content cell =
        built(element_of<lg::GridCell>(), ArgsBuilder().pos(native_test::S("a")).named("x", I(2)));
    auto same = lg::grid_cell_from_value(Value::from_content(cell));
    ASSERT_TRUE(same.is_ok());
    // The very same element must come back, not an equal copy, so its x of 2 and its other fields
    // stay as they were.
    EXPECT_TRUE(same.value().ptr_eq(cell));

    Content text = morla_library::text::text_elem_from_str(fnd::Str("a"));
    // The plain text gets a span of its own so that the test can see the wrapping cell take it
    // over.
    text.set_span(native_test::sp(42));
    auto wrapped = lg::grid_cell_from_value(Value::from_content(text));
    ASSERT_TRUE(wrapped.is_ok());
    EXPECT_TRUE(wrapped.value().is<lg::GridCell>());
    EXPECT_EQ(wrapped.value().span(), native_test::sp(42));
    EXPECT_EQ(field(wrapped.value(), "x"), "(unset)");

    // Integers are not turned into content, so the cast fails before there is anything to wrap.
    EXPECT_EQ(lg::grid_cell_from_value(I(1)).error().message().to_string(),
              "expected content, found integer");
    // A table cell is other content here.
    const Content tcell = built(element_of<table::TableCell>(), ArgsBuilder().pos(native_test::S("a")));
    EXPECT_TRUE(lg::grid_cell_from_value(Value::from_content(tcell)).value().is<lg::GridCell>());
}

// Grids and tables each have their own headers, footers and lines. A conversion sorts content into
// kinds, accepts its own family, refuses the other family's parts with a hint, and treats other
// content as a cell.
TEST(GridTable, ChildConversionsTellTheKinds) {
    using K = lg::GridChildKind;
    // An error maps to -1, so a refused child fails the comparison without value() being called on
    // an error.
    auto kind = [](auto r) { return r.is_ok() ? static_cast<int>(r.value().kind) : -1; };
    const Content header = built(element_of<lg::GridHeader>(), ArgsBuilder());
    const Content theader = built(element_of<table::TableHeader>(), ArgsBuilder());
    const Content tfooter = built(element_of<table::TableFooter>(), ArgsBuilder());
    const Content vline = built(element_of<lg::GridVLine>(), ArgsBuilder());
    EXPECT_EQ(kind(lg::grid_child_from_content(header)), static_cast<int>(K::Header));
    EXPECT_EQ(kind(lg::grid_child_from_content(vline)), static_cast<int>(K::VLine));
    // Even none is accepted and becomes a cell instead of being dropped from the children.
    EXPECT_EQ(kind(lg::grid_child_from_value(Value::none())), static_cast<int>(K::Cell));
    EXPECT_EQ(kind(table::table_child_from_content(theader)), static_cast<int>(K::Header));
    EXPECT_EQ(kind(table::table_child_from_content(tfooter)), static_cast<int>(K::Footer));
    EXPECT_EQ(kind(table::table_section_child_from_value(fnd::Value::from_str("x"))),
              static_cast<int>(K::Cell));
    auto refused = table::table_child_from_content(header);
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(refused.error().message().to_string(), "cannot use `grid.header` as a table header");
    ASSERT_EQ(refused.error().hint_count(), 1u);
    EXPECT_EQ(refused.error().hint(0).to_string(), "use `table.header` instead");
    // The item conversion serves the inside of a header or footer, where even the grid's own
    // header is refused because sections cannot nest.
    EXPECT_EQ(lg::grid_item_from_content(header).error().message().to_string(),
              "cannot place a grid header within another header or footer");
    EXPECT_EQ(table::table_section_child_from_content(vline).error().message().to_string(),
              "cannot use `grid.vline` as a table line");
    // A table header among a grid's children.
    EXPECT_EQ(lg::grid_child_from_content(theader).error().hint(0).to_string(), "use `grid.header` instead");
}

TEST(GridTable, TableFromValueTakesTheFields) {
    const Content tab =
        built(element_of<table::TableElem>(), ArgsBuilder().named("columns", I(2)).pos(native_test::S("a")));
    auto fields = table::table_from_value(Value::from_content(tab));
    ASSERT_TRUE(fields.is_ok());
    ASSERT_TRUE(fields.value().columns.has_value());
    // The integer 2 was turned into a list of two tracks when the table was built, so the size
    // counts tracks and not arguments.
    EXPECT_EQ(fields.value().columns->size(), 2u);
    EXPECT_EQ(fields.value().children.size(), 1u);
    const Content grid = built(element_of<lg::GridElem>(), ArgsBuilder());
    EXPECT_EQ(table::table_from_value(Value::from_content(grid)).error().message().to_string(),
              "expected table");
    // A string can stand for content, so it gets as far as the check for a table and fails there.
    // The integer on the next line already fails as content, hence the other message.
    EXPECT_EQ(table::table_from_value(Value::from_str("x")).error().message().to_string(), "expected table");
    EXPECT_EQ(table::table_from_value(I(3)).error().message().to_string(), "expected content, found integer");
}

TEST(GridTable, HashesFollowFieldsAndChildren) {
    const auto& grid = element_of<lg::GridElem>();
    // Goes through the hash function in the element's own record.
    auto hash = [](const Content& c) { return c.elem().hash(c); };
    const Content a = built(grid, ArgsBuilder().pos(native_test::S("1")).pos(native_test::S("2")));
    const Content b = built(grid, ArgsBuilder().pos(native_test::S("1")).pos(native_test::S("2")));
    // The same two children in the other order, so a hash that merely combined them without regard
    // to order would be caught.
    const Content c = built(grid, ArgsBuilder().pos(native_test::S("2")).pos(native_test::S("1")));
    const Content d =
        built(grid, ArgsBuilder().pos(native_test::S("1")).pos(native_test::S("2")).named("columns", I(2)));
    EXPECT_EQ(hash(a), hash(b));
    EXPECT_NE(hash(a), hash(c));
    EXPECT_NE(hash(a), hash(d));
    EXPECT_TRUE(fnd::content::content_equals(a, b));
    EXPECT_FALSE(fnd::content::content_equals(a, c));
    // The internal repeated mark takes part in a cell's hash.
    const Content cell = built(element_of<lg::GridCell>(), ArgsBuilder().pos(native_test::S("a")));
    Content repeated = cell;
    // The change must stay in the copy. If it reached the original as well, both hashes would be
    // equal and the check below would fail.
    repeated.as_mut<lg::GridCell>().is_repeated = true;
    EXPECT_NE(hash(cell), hash(repeated));
}

// A boxed field hashes as its value, the hash made once per box: cells
// given equal looks in boxes of their own hash alike, and any change of
// the look tells them apart.
TEST(GridTable, BoxedFieldsHashAsTheirValueWhicheverBoxHoldsThem) {
    const auto& cell = element_of<lg::GridCell>();
    auto hash = [](const Content& c) { return c.elem().hash(c); };
    // Each call builds its values afresh, so two calls with equal arguments give equal looks in
    // separate boxes.
    auto made = [&](Value inset, Value fill, Value stroke) {
        return built(cell, ArgsBuilder()
                               .pos(native_test::S("a"))
                               .named("inset", std::move(inset))
                               .named("fill", std::move(fill))
                               .named("stroke", std::move(stroke)));
    };
    const Content a = made(pt(3), red(), pt(1));
    const Content b = made(pt(3), red(), pt(1));
    // Makes sure of the premise: if both cells shared one box, the equal hashes below would prove
    // nothing about hashing by value.
    ASSERT_FALSE(a.as<lg::GridCell>().inset->ptr_eq(*b.as<lg::GridCell>().inset));
    EXPECT_EQ(hash(a), hash(b));
    // A second hash of the same cell has to give the same result as the first, whether it is
    // computed or read back from the box.
    EXPECT_EQ(hash(a), hash(a));
    // From here one look changes at a time, first the inset, then the fill, then the stroke, so a
    // field left out of the hash fails on its own line.
    EXPECT_NE(hash(a), hash(made(pt(4), red(), pt(1))));
    EXPECT_NE(hash(a), hash(made(pt(3), blue(), pt(1))));
    EXPECT_NE(hash(a), hash(made(pt(3), red(), pt(2))));
    // A copy changed in another field keeps the boxes and hashes apart.
    Content moved = a;
    moved.as_mut<lg::GridCell>().x = fnd::smart::Smart<std::uint64_t>::custom(1);
    EXPECT_NE(hash(a), hash(moved));

    // The same rule on the box type itself: two boxes holding 7 agree, the one holding 8 differs,
    // and asking twice changes nothing.
    const fnd::Shared<int> one(7), other(7), third(8);
    EXPECT_EQ(one.value_hash(), other.value_hash());
    EXPECT_NE(one.value_hash(), third.value_hash());
    EXPECT_EQ(one.value_hash(), one.value_hash());
}

// A cell's position and spans are one word each, unset held as a value no
// argument gives: unset, auto and every given value stay apart in the
// field, its equality and its hash, up to the largest integer.
TEST(GridTable, CellPositionsAndSpansKeepUnsetApartFromEveryValue) {
    // Checked while compiling, so a field that takes the type past 128 bytes stops the build
    // before any test runs.
    static_assert(sizeof(table::TableCell) <= 128, "a prepared cell outgrows its 192-byte slot");
    const auto& cell = element_of<table::TableCell>();
    auto hash = [](const Content& c) { return c.elem().hash(c); };
    constexpr std::int64_t kMax = INT64_MAX;
    struct Case {
        std::string_view name;
        // Empty means that the argument is left out of the call altogether, which is different
        // from passing auto.
        std::optional<Value> given;
        std::string set;
    } cases[] = {
        {"x", std::nullopt, "(unset)"},
        {"x", Value::auto_(), "auto"},
        {"x", I(0), "0"},
        {"x", I(kMax), "9223372036854775807"},
        {"y", I(kMax - 1), "9223372036854775806"},
        {"colspan", std::nullopt, "(unset)"},
        {"colspan", I(1), "1"},
        {"rowspan", I(kMax), "9223372036854775807"},
    };
    std::vector<Content> made;
    for (const Case& c : cases) {
        ArgsBuilder args;
        args.pos(native_test::S("a"));
        // Left out for the unset cases, so the cell keeps whatever the field holds when no
        // argument is given.
        if (c.given) args.named(c.name, *c.given);
        made.push_back(built(cell, std::move(args)));
        EXPECT_EQ(field(made.back(), c.name), c.set) << c.name << " " << c.set;
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        for (std::size_t j = 0; j < made.size(); ++j) {
            // Two cases match if they are the same one or if both leave their argument out: entry
            // 0 (x) and entry 5 (colspan) both build a bare cell. A colspan given as 1 must still
            // differ from an unset one, although 1 is its default.
            const bool same = i == j || (!cases[i].given && !cases[j].given);
            EXPECT_EQ(fnd::content::content_equals(made[i], made[j]), same) << i << " " << j;
            // The hash has to split the cells exactly as equality does, so a clash between two
            // different cases also fails here.
            EXPECT_EQ(hash(made[i]) == hash(made[j]), same) << i << " " << j;
        }
    }
    // Past the largest integer, a resolved position still reads as given.
    Content far = made[0];
    // This is 18446744073709551613, above what a signed integer argument can reach, so it is
    // written straight into the field to test the range near the top of the word.
    far.as_mut<table::TableCell>().x = fnd::smart::Smart<std::uint64_t>::custom(~std::uint64_t{0} - 2);
    // The fallback is used only if the field reads as unset, so getting the number back proves
    // that it was not mistaken for the unset mark.
    EXPECT_EQ(far.as<table::TableCell>().x.value_or(fnd::smart::Smart<std::uint64_t>()).get(),
              ~std::uint64_t{0} - 2);
    EXPECT_FALSE(fnd::content::content_equals(far, made[0]));
}

}  // namespace
