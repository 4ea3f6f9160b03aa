// The math item tree on hand-built items: the style state and size rules,
// the thirteen spacing rules of processing with their fall-through, and the
// split of runs into lines and alignment cells.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/math/ir/debug.hpp"
#include "morla_library/math/ir/item.hpp"
#include "morla_library/math/ir/lines.hpp"
#include "morla_library/math/ir/process.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/text.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace eq = morla_library::math::equation;
namespace layout = morla_library::layout;
using namespace morla_library::math::ir;
using eq::MathSize;

// A chain with no styles and no parent, so lookups through it end at the defaults. The helpers
// below hand its address to the items they build, and namespace scope keeps that address valid for
// as long as a test holds the items. A chain local to a helper would leave them with a dangling
// pointer.
const StyleChain kRoot;

// An absent class is passed on as absent, so a test can tell "no class" from Normal. Spaces, flags
// and limits keep their defaults, which means that a space seen later in a dump was put there by
// processing. The default text "x" is the U+0078 of the expected dumps.
MathItem glyph(std::optional<MathClass> cls, MathSize size = MathSize::Text, std::string_view text = "x") {
    MathItemProps p;
    p.class_ = cls;
    p.size = size;
    auto g = std::make_unique<GlyphItem>();
    g->text = fnd::Str(text);
    return MathItem(p, &kRoot, std::move(g));
}

// The keeps_spaces flag matters more here than the text: rule thirteen looks at it to let a source
// space survive. The size is left at its default, which the dumps print as text.
MathItem text_item(std::string_view text) {
    MathItemProps p;
    p.class_ = MathClass::Alphabetic;
    p.keeps_spaces = true;
    return MathItem(p, &kRoot, TextPayload{{}, fnd::Str(text)});
}

// It has no class and is marked as keeping spaces, yet the transparent flag has to win: processing
// looks past such an item when it pairs neighbours.
MathItem transparent_item() {
    MathItemProps p;
    p.transparent = true;
    p.keeps_spaces = true;
    return MathItem(p, &kRoot, ExternalPayload{});
}

// The second argument is the font size in raw length units; the dump of the collapsing test prints
// this 1270 as 10pt. The last argument marks the spacing as weak, which lets it collapse or
// vanish.
MathItem weak(double em) { return MathItem::spacing(layout::Length::from_em(layout::Em(em)), 1270.0, true); }

// Each item's debug text ends in a newline, so one string comparison checks the order, classes,
// flags and spaces of a whole run.
std::string dump(ProcessedRun& run) {
    std::string out;
    for (const MathItem& item : run.items) out += math_ir_debug(item);
    return out;
}

// Puts the items into a vector and processes them as one run. The comma fold pushes them from left
// to right, so the run has the order of the arguments, and it moves temporaries where an
// initializer list would have to copy them.
template <class... Items>
ProcessedRun process(bool drop_linebreaks, Items&&... items) {
    std::vector<MathItem> v;
    (v.push_back(std::forward<Items>(items)), ...);
    // The vector dies when this returns, so the run can only be used afterwards because it holds
    // items of its own and no views into the vector.
    return process_items(std::span<MathItem>(v.data(), v.size()), drop_linebreaks);
}

// ---- style state ----------------------------------------------------------------------------

TEST(MathStyle, AChainWithoutMathPropertiesIsTextSizeAndUncramped) {
    const eq::MathStyleState st = eq::math_style_state(kRoot);
    EXPECT_EQ(st.size, MathSize::Text);
    EXPECT_FALSE(st.cramped);
    EXPECT_FALSE(st.bold);
    EXPECT_FALSE(st.alphabet);
    EXPECT_FALSE(st.italic);
    // With no em part, the absolute part comes back unchanged at text size: 100 stays 100.
    EXPECT_EQ(eq::math_size_scale(100.0, 0.0, kRoot), 100.0);
    const MathItemProps p = eq::math_style_from_chain(kRoot, MathClass::Binary, Span());
    EXPECT_EQ(p.size, MathSize::Text);
    EXPECT_EQ(p.class_, MathClass::Binary);
    EXPECT_EQ(p.limits, LimitsMode::Never);
    // Even a binary operator starts without spaces. The style state only supplies the class and
    // size; the spaces come later, from the pair rules of processing.
    EXPECT_FALSE(p.has_left_space() || p.has_right_space() || p.cramped || p.transparent);
}

TEST(MathStyle, SizeRulesDifferAtDisplay) {
    // An absent current size stands for a chain that never sets one; it must give the same results
    // as an explicit Text.
    struct Case {
        std::optional<MathSize> current;
        MathSize fraction;
        MathSize script;
    };
    // Fractions go down one step at a time, Display to Text to Script, while scripts go from
    // Display straight to Script. From Text on the two rules agree, and ScriptScript is the floor:
    // it maps to itself.
    for (const Case& c : {Case{MathSize::Display, MathSize::Text, MathSize::Script},
                          Case{MathSize::Text, MathSize::Script, MathSize::Script},
                          Case{std::nullopt, MathSize::Script, MathSize::Script},
                          Case{MathSize::Script, MathSize::ScriptScript, MathSize::ScriptScript},
                          Case{MathSize::ScriptScript, MathSize::ScriptScript, MathSize::ScriptScript}}) {
        fnd::styles::Styles s;
        if (c.current) s.push(eq::math_size_property(*c.current));
        const StyleChain chain(s, nullptr);
        // Both style sets are worked out from the current chain and then linked in front of it, so
        // the size read back below is the new one and not the size it was derived from.
        fnd::styles::Styles f = fnd::styles::styles_from_one(eq::equation_style_props(chain));
        fnd::styles::Styles sc = fnd::styles::styles_from_one(eq::script_size_style(chain));
        EXPECT_EQ(eq::math_size_of(StyleChain(f, &chain)), c.fraction);
        EXPECT_EQ(eq::math_size_of(StyleChain(sc, &chain)), c.script);
    }
}

TEST(MathStyle, SizeScaleUsesTheScriptPercentagesAndScalesEmTwice) {
    fnd::styles::Styles s;
    morla_library::text::text_set_size_property(s, layout::Length::from_abs(layout::Abs::pt(10)));
    s.push(eq::math_size_property(MathSize::Script));
    const StyleChain by_default(s, nullptr);
    // Script size uses the default first percentage: 100 * 0.70 = 70.
    EXPECT_NEAR(eq::math_size_scale(100.0, 0.0, by_default), 70.0, 1e-9);
    // 1em is the effective font size (7pt), scaled once more.
    EXPECT_NEAR(eq::math_size_scale(0.0, 1.0, by_default), layout::Abs::pt(4.9).to_raw(), 1e-6);
    fnd::styles::Styles p = fnd::styles::styles_from_one(eq::script_percents_property({80, 60}));
    // This link only replaces the percentages. The script size and the 10pt text size are still
    // found in the chain behind it, so the first number of the pair applies: 100 * 0.80 = 80.
    const StyleChain at80(p, &by_default);
    EXPECT_NEAR(eq::math_size_scale(100.0, 0.0, at80), 80.0, 1e-9);
    fnd::styles::Styles ss = fnd::styles::styles_from_one(eq::math_size_property(MathSize::ScriptScript));
    // Script-script size takes the second percentage of the full size. The two do not compound:
    // the result is 60, not 60% of 80, which would be 48.
    EXPECT_NEAR(eq::math_size_scale(100.0, 0.0, StyleChain(ss, &at80)), 60.0, 1e-9);
}

// ---- processing -----------------------------------------------------------------------------

TEST(MathProcess, TheOrderedRulesPickTheSpaceOfEachPair) {
    using C = MathClass;
    // One pair of neighbours and the space each should get on its facing side. A dash means that
    // the side stays unset, which is not the same as a space of zero.
    struct Case {
        std::optional<C> left;
        std::optional<C> right;
        bool script;
        std::string left_space;   // the left item's rspace
        std::string right_space;  // the right item's lspace
    };
    auto spaces = [](const MathItem& l, const MathItem& r) {
        auto word = [](double v) {
            // NaN is the mark of an unset space. It never compares equal to itself, so the numbers
            // are turned into words before they are compared.
            return std::isnan(v)
                       ? std::string("-")
                       : math_ir_debug(MathItem::spacing(layout::Length::from_em(layout::Em(v)), 0, false));
        };
        return std::pair(word(l.props().right_space), word(r.props().left_space));
    };
    // These are the debug texts of the three math spaces. The font size reads 0pt because the
    // lambda above passes 0 for it.
    const std::string thin = "spacing 0.17em font=0pt\n", med = "spacing 0.22em font=0pt\n",
                      thick = "spacing 0.28em font=0pt\n";
    // The first rule that matches decides, so the order is part of what is tested. An opening
    // before a binary stops at rule 2 with no space, although rule 9 would give the binary a
    // medium space. At script size, rules 3, 7, 8 and 9 do not apply, so large before binary goes
    // on to rule 11 and the large item gets a thin space.
    for (const Case& c : std::initializer_list<Case>{
             {C::Alphabetic, C::Punctuation, false, "-", "-"},   // 1
             {C::Opening, C::Binary, false, "-", "-"},           // 2 before 9
             {C::Punctuation, C::Alphabetic, false, thin, "-"},  // 3
             {C::Punctuation, C::Alphabetic, true, "-", "-"},    // 3 falls through to 13
             {C::Binary, C::Closing, false, "-", "-"},           // 4 before 8
             {C::Relation, C::Relation, false, "-", "-"},        // 5
             {C::Alphabetic, C::Relation, false, "-", thick},    // 6
             {C::Relation, C::Alphabetic, false, thick, "-"},    // 7
             {C::Binary, C::Alphabetic, false, med, "-"},        // 8
             {std::nullopt, C::Binary, false, "-", med},         // 9, none counts as normal
             {C::Large, C::Opening, false, "-", "-"},            // 10
             {C::Large, C::Alphabetic, false, thin, "-"},        // 11
             {C::Alphabetic, C::Large, false, "-", thin},        // 12
             {C::Large, C::Binary, true, thin, "-"},             // 8 and 9 fall through to 11
             {C::Binary, C::Large, true, "-", thin},             // 12 in script size
             {C::Relation, C::Alphabetic, true, "-", "-"},       // 7 falls through to 13
         }) {
        // Both neighbours get the same size, so no row depends on which of the two a rule asks for
        // its size.
        const MathSize size = c.script ? MathSize::Script : MathSize::Text;
        MathItem l = glyph(c.left, size);
        MathItem r = glyph(c.right, size);
        // There is no source space between the pair here. It is still a named variable because
        // item_spacing takes the pending space by reference and may clear it.
        std::optional<MathItem> none;
        item_spacing(l, none, r);
        const auto [ls, rs] = spaces(l, r);
        // An absent class has no number to print, so the failure message shows that of Special in
        // its place.
        EXPECT_EQ(ls, c.left_space) << static_cast<int>(c.left.value_or(C::Special)) << " script "
                                    << c.script;
        EXPECT_EQ(rs, c.right_space) << static_cast<int>(c.left.value_or(C::Special)) << " script "
                                     << c.script;
    }
}

// Whether a source space between the two survives.
bool keeps_space(MathItem& l, MathItem& r) {
    // item_spacing clears this optional when the pair does not keep the space, so what is left in
    // it afterwards is the answer. The same call may also set spaces on the two items.
    std::optional<MathItem> space = MathItem::space();
    item_spacing(l, space, r);
    return space.has_value();
}

TEST(MathProcess, RuleThirteenKeepsASpaceNextToTextOrAFence) {
    MathItem a = glyph(MathClass::Alphabetic), b = glyph(MathClass::Alphabetic);
    EXPECT_FALSE(keeps_space(a, b));
    MathItem t = text_item("and");
    // One side with keeps_spaces is enough, here the right one.
    EXPECT_TRUE(keeps_space(a, t));
    MathItem f = glyph(MathClass::Fence);
    // The fence keeps the space through its class alone; glyph() never sets keeps_spaces.
    EXPECT_TRUE(keeps_space(f, b));
    // A binary text keeps no space: its class is not normal or alphabetic.
    MathItem bt = text_item("or");
    // The class is changed after construction, so the item still has keeps_spaces. The result
    // below therefore shows that the flag is not enough without a suitable class.
    bt.props().class_ = MathClass::Binary;
    MathItem c = glyph(MathClass::Alphabetic, MathSize::Script);
    // Both items are at script size so that the binary rules 8 and 9 pass them by. At text size
    // rule 9 would settle the pair, and rule 13 would never be reached.
    bt.props().size = MathSize::Script;
    EXPECT_FALSE(keeps_space(c, bt));
}

TEST(MathProcess, VaryTurnsBinaryOnlyAfterAnOperandLikeNeighbour) {
    // A class other than "binary" in the second column means that the item stays Vary. A neighbour
    // without a class counts as normal, so it makes the item binary too.
    for (auto [prev, expected] : std::initializer_list<std::pair<std::optional<MathClass>, std::string>>{
             {MathClass::Normal, "binary"},
             {MathClass::Alphabetic, "binary"},
             {MathClass::Closing, "binary"},
             {MathClass::Fence, "binary"},
             {std::nullopt, "binary"},
             {MathClass::Opening, "vary"},
             {MathClass::Binary, "vary"},
             {MathClass::Relation, "vary"}}) {
        ProcessedRun run = process(false, glyph(prev), glyph(MathClass::Vary), glyph(MathClass::Alphabetic));
        ASSERT_EQ(run.items.size(), 3u);
        EXPECT_EQ(run.items[1].props().class_, expected == "binary" ? MathClass::Binary : MathClass::Vary);
    }
    // With nothing before it the item stays Vary. Having no neighbour is thus different from
    // having one without a class, which gave binary above.
    ProcessedRun lone = process(false, glyph(MathClass::Vary), glyph(MathClass::Alphabetic));
    EXPECT_EQ(lone.items[0].props().class_, MathClass::Vary);
}

TEST(MathProcess, AKeptSpaceGoesRightAfterThePreviousNeighbour) {
    // The space is only decided once the next neighbour is known, and by then the align point has
    // gone by. It is put back directly after the text, so it ends up before the align point, in
    // the cell on its left.
    ProcessedRun run = process(false, text_item("a"), MathItem::align_point(), MathItem::space(),
                               glyph(MathClass::Alphabetic));
    EXPECT_TRUE(run.has_alignment);
    EXPECT_EQ(dump(run),
              "text \"a\" loc#1 class=alphabetic size=text keeps-spaces\n"
              "space\n"
              "align-point\n"
              "glyph \"x\" U+0078 class=alphabetic size=text\n");
    // Spaces at the start and the end of a run, and after a line break, go.
    ProcessedRun ends = process(false, MathItem::space(), text_item("a"), MathItem::linebreak(),
                                MathItem::space(), text_item("b"), MathItem::space());
    EXPECT_EQ(dump(ends),
              "text \"a\" loc#1 class=alphabetic size=text keeps-spaces\n"
              "linebreak\n"
              "text \"b\" loc#1 class=alphabetic size=text keeps-spaces\n");
}

TEST(MathProcess, TransparentItemsAreNeitherSpacedNorNeighbours) {
    ProcessedRun run = process(false, glyph(MathClass::Alphabetic), transparent_item(),
                               glyph(MathClass::Binary), glyph(MathClass::Alphabetic));
    // The binary still finds the first glyph across the external item: its lspace comes from rule
    // 9 with that glyph on the left, its rspace from rule 8 with the glyph after it. The external
    // item itself gets no space.
    EXPECT_EQ(dump(run),
              "glyph \"x\" U+0078 class=alphabetic size=text\n"
              "external loc#1 size=text keeps-spaces transparent\n"
              "glyph \"x\" U+0078 class=binary size=text lspace=med rspace=med\n"
              "glyph \"x\" U+0078 class=alphabetic size=text\n");
}

TEST(MathProcess, WeakSpacingsCollapseIntoTheEarlierAndVanishAtTheEnds) {
    ProcessedRun run = process(false, weak(3), glyph(MathClass::Alphabetic), weak(1), MathItem::tag({}),
                               weak(2), glyph(MathClass::Alphabetic), weak(1), transparent_item());
    // The leading 3em goes. The 1em and 2em merge although a tag stands between them: the result
    // stays at the place of the first, before the tag, and has 2em, not the sum of 3em. The last
    // 1em goes as well, since a transparent item after it does not count as content.
    EXPECT_EQ(dump(run),
              "glyph \"x\" U+0078 class=alphabetic size=text\n"
              "spacing 2em weak font=10pt\n"
              "tag start loc#1\n"
              "glyph \"x\" U+0078 class=alphabetic size=text\n"
              "external loc#1 size=text keeps-spaces transparent\n");
    // After a line break a weak spacing stays.
    ProcessedRun after = process(false, glyph(MathClass::Alphabetic), MathItem::linebreak(), weak(1),
                                 glyph(MathClass::Alphabetic));
    // All four items are left, so the start of a line is not treated like the start of the run,
    // where a weak spacing vanishes.
    EXPECT_EQ(after.items.size(), 4u);
}

TEST(MathProcess, ATrailingLineBreakIsRemovedButStillReported) {
    ProcessedRun run = process(false, glyph(MathClass::Alphabetic), MathItem::linebreak());
    EXPECT_EQ(run.items.size(), 1u);
    // The count covers the breaks still in the items, while has_linebreak remembers that the input
    // had one. Callers that need to know about a removed break must look at the flag.
    EXPECT_EQ(run.linebreak_count, 0u);
    EXPECT_TRUE(run.has_linebreak);
    ProcessedRun dropped =
        process(true, glyph(MathClass::Alphabetic), MathItem::linebreak(), glyph(MathClass::Alphabetic));
    EXPECT_EQ(dropped.items.size(), 2u);
    EXPECT_EQ(dropped.linebreak_count, 0u);
    EXPECT_TRUE(dropped.has_linebreak);
    ProcessedRun two = process(false, glyph(MathClass::Alphabetic), MathItem::linebreak(),
                               MathItem::linebreak(), glyph(MathClass::Alphabetic));
    // Breaks in a row are not merged; the second one makes an empty line.
    EXPECT_EQ(two.linebreak_count, 2u);
}

TEST(MathProcess, EightItemsStayInline) {
    ProcessedRun run =
        process(false, glyph(MathClass::Alphabetic), glyph(MathClass::Binary), glyph(MathClass::Alphabetic),
                glyph(MathClass::Relation), glyph(MathClass::Alphabetic), glyph(MathClass::Binary),
                glyph(MathClass::Alphabetic), glyph(MathClass::Punctuation));
    EXPECT_EQ(run.items.size(), 8u);
    // Spaces between the operators are stored on the items and add no spacing items, so eight
    // inputs stay eight and still fit the inline storage.
    EXPECT_TRUE(run.items.is_inline());
}

// ---- lines and cells ------------------------------------------------------------------------

TEST(MathLines, OddCellsSuppressTheLeftSpaceOfTheirFirstOperator) {
    std::vector<MathItem> items;
    items.push_back(glyph(MathClass::Alphabetic));
    items.push_back(MathItem::align_point());
    // The tag comes first in its cell to show that the search for the operator to suppress goes
    // past it to the relation.
    items.push_back(MathItem::tag({}));
    items.push_back(glyph(MathClass::Relation));
    items.push_back(glyph(MathClass::Alphabetic));
    items.push_back(MathItem::align_point());
    items.push_back(glyph(MathClass::Binary));
    items.push_back(MathItem::align_point());
    items.push_back(glyph(MathClass::Binary));
    // The items come here straight from the helpers, without processing, so no lspace or rspace
    // shows up in the dump. Three align points make four cells, numbered from 0: cells 1 and 3
    // suppress the left space of their first operator, and the binary in cell 2 keeps its own.
    Row row = math_ir_multiline_process(std::span<MathItem>(items.data(), items.size()), kRoot);
    std::string out;
    for (const MathItem& cell : row) out += math_ir_debug(cell);
    // A cell with one item is that bare item; only a cell with several is wrapped into a group.
    EXPECT_EQ(out,
              "glyph \"x\" U+0078 class=alphabetic size=text\n"
              "group size=text\n"
              "  tag start loc#1\n"
              "  glyph \"x\" U+0078 class=relation size=text suppress-left\n"
              "  glyph \"x\" U+0078 class=alphabetic size=text\n"
              "glyph \"x\" U+0078 class=binary size=text\n"
              "glyph \"x\" U+0078 class=binary size=text suppress-left\n");
}

TEST(MathLines, EachLineBreakStartsARowAndEmptyLinesHoldOneEmptyGroup) {
    ProcessedRun run =
        process(false, glyph(MathClass::Alphabetic), MathItem::linebreak(), MathItem::linebreak(),
                MathItem::align_point(), MathItem::linebreak(), glyph(MathClass::Alphabetic));
    ItemGroups groups = next_item_group(run.items, kRoot);
    std::vector<std::size_t> widths;
    while (auto row = groups.next()) widths.push_back(row->size());
    // The rows are the glyph, an empty line, a line with just an align point, and the last glyph.
    // The align point splits its line into two empty cells, hence the 2.
    EXPECT_EQ(widths, (std::vector<std::size_t>{1, 1, 2, 1}));
}

TEST(MathLines, RowsArePaddedToTheWidestRow) {
    ProcessedRun run =
        process(false, glyph(MathClass::Alphabetic), MathItem::align_point(), glyph(MathClass::Alphabetic),
                MathItem::align_point(), glyph(MathClass::Alphabetic), MathItem::linebreak(),
                glyph(MathClass::Alphabetic));
    // The run is moved in and must not be used afterwards. The result can be an error, so it is
    // checked before its value is read.
    auto item = multiline_item(std::move(run), kRoot, Span());
    ASSERT_TRUE(item.is_ok());
    // The first row has three cells and the second only one, so the second gets two empty groups.
    EXPECT_EQ(math_ir_debug(item.value()),
              "lines size=text\n"
              "  r0c0: glyph \"x\" U+0078 class=alphabetic size=text\n"
              "  r0c1: glyph \"x\" U+0078 class=alphabetic size=text\n"
              "  r0c2: glyph \"x\" U+0078 class=alphabetic size=text\n"
              "  r1c0: glyph \"x\" U+0078 class=alphabetic size=text\n"
              "  r1c1: group size=text\n"
              "  r1c2: group size=text\n");
}

TEST(MathLines, PaddingThatWouldPassTheCellLimitIsAnError) {
    std::vector<MathItem> items;
    for (int i = 0; i < 2000; ++i) items.push_back(MathItem::linebreak());
    for (int i = 0; i < 2000; ++i) items.push_back(MathItem::align_point());
    items.push_back(glyph(MathClass::Alphabetic));
    // The 2000 breaks make 2001 rows, and the 2000 align points give the last row 2001 cells.
    // Unpadded that is only 4001 cells, but padding every row to the widest would take 2001 * 2001
    // = 4004001.
    ProcessedRun run = process_items(std::span<MathItem>(items.data(), items.size()), false);
    auto item = multiline_item(std::move(run), kRoot, Span());
    ASSERT_TRUE(item.is_err());
    EXPECT_EQ(item.error()[0].message.view(), "too many cells in math");
}

TEST(MathItems, WrappersTakeTheClassOfTheirFirstItem) {
    EXPECT_EQ(line_item(MathItem::space(), 0, kRoot, Span()).props().class_, MathClass::Space);
    // The class comes from the line break, which is Special, and the Normal of the second part has
    // no say.
    EXPECT_EQ(two_part_item(MathItem::linebreak(), glyph(MathClass::Normal), 0, 0, 0, kRoot).props().class_,
              MathClass::Special);
    // A missing class is handed on as missing. It is neither replaced by Normal nor looked up in
    // the second item, which does have a class.
    EXPECT_EQ(seven_part_item(glyph(std::nullopt), glyph(MathClass::Normal), std::nullopt, std::nullopt,
                              std::nullopt, std::nullopt, std::nullopt, kRoot)
                  .props()
                  .class_,
              std::nullopt);
}

}  // namespace
