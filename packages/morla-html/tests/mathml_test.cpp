// MathML conversion on hand-built math items: positions and spacing, style
// marks, rows, the operator attributes that differ from the dictionary, and
// what the walk drops or warns about.
#include "mathml/mathml.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/math/ir/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/pico.hpp"

namespace {

namespace ir = morla_library::math::ir;
namespace mm = morla_html::mathml;
namespace fnd = morla_library::foundations;
using fnd::content::Content;
using morla_syntax::MathClass;

// Converts hand-built math items to MathML and compares the resulting elements as compact text. A
// Fixture owns the sink, the introspector, the engine and the style chain of one test; the item
// builders store a pointer to that chain, so the Fixture must outlive the items. Most tests go
// through convert, which makes a new context for each call and dumps the result. Tests about state
// kept between calls hold one context and call the converter's functions directly. Warnings raised
// on the way are read back from the Fixture's sink.
struct Fixture {
    morla_library::diag::Sink sink;
    morla_library::introspection::introspector::EmptyIntrospector introspector;
    morla_library::engine::Engine engine;
    fnd::styles::StyleChain styles;
    // The engine is given the addresses of sibling members, so a Fixture has to stay where it was
    // built: a copy's engine would still point into the first one.
    Fixture() {
        engine.sink = &sink;
        engine.introspector = &introspector;
    }
    // Inline math is the default; pass false for display math. The depth starts at that of the
    // style chain the items use.
    mm::MathmlContext context(bool inline_ = true) {
        mm::MathmlContext ctx{.engine = engine};
        ctx.inline_ = inline_;
        ctx.depth = styles.depth();
        return ctx;
    }
};

// The tree as "tag[attr=value,...](children)", text in quotes.
std::string dump(const Content& c) {
    // The styles themselves are left out of the text, so a test can't see them; only the wrapped
    // child shows.
    if (const auto* s = c.to_packed<fnd::content::StyledElem>()) return dump(s->child);
    // Children are joined without a separator, which is why the parts of a munder stand directly
    // side by side in the expected text.
    if (const auto* seq = c.to_packed<fnd::content::SequenceElem>()) {
        std::string out;
        for (const Content& child : seq->children) out += dump(child);
        return out;
    }
    if (const auto* t = c.to_packed<morla_library::text::TextElem>())
        return "\"" + std::string(t->text.view()) + "\"";
    if (const auto* e = c.to_packed<morla_html::HtmlElem>()) {
        std::string out(morla_utils::pico::pico_resolve(e->tag.name).view());
        // Missing attributes and an empty list both print no brackets, so the text doesn't tell
        // them apart.
        if (e->attrs && e->attrs->size()) {
            out += "[";
            for (std::size_t i = 0; i < e->attrs->size(); ++i) {
                const auto& a = (*e->attrs)[i];
                if (i) out += ",";
                out += std::string(morla_utils::pico::pico_resolve(a.name).view()) + "=" +
                       std::string(a.value.view());
            }
            out += "]";
        }
        // CSS properties come after the attributes, each in its own braces, as in
        // "mi[scriptlevel=2]{math-shift:compact}".
        for (const auto& p : e->css)
            out += "{" + std::string(p.name) + ":" + std::string(p.value.view()) + "}";
        // The body is optional on two levels and both must be set to print parentheses. "mrow()"
        // is thus a body with nothing in it, while an mspace without a body prints none.
        if (e->body && *e->body) out += "(" + dump(**e->body) + ")";
        return out;
    }
    // An element of any other kind becomes a question mark, so that it shows up in the comparison
    // instead of vanishing.
    return "?";
}
// Top-level nodes are separated by one space, unlike the children of an element; the space after
// the last is removed.
std::string dump(const std::vector<Content>& list) {
    std::string out;
    for (const Content& c : list) out += dump(c) + " ";
    if (!out.empty()) out.pop_back();
    return out;
}

// kNoSpace stands for no spacing given, which is not the same as 0.0, a spacing of zero. The size
// stays at its default, which acts as text size: a letter converted as display math gets
// displaystyle=false.
ir::MathItemProps props(std::optional<MathClass> cls, double left = ir::MathItemProps::kNoSpace,
                        double right = ir::MathItemProps::kNoSpace) {
    ir::MathItemProps p;
    p.class_ = cls;
    p.left_space = left;
    p.right_space = right;
    return p;
}

// The item keeps the address of s, not a copy, so pass the Fixture's chain and never a temporary.
ir::MathItem glyph(const fnd::styles::StyleChain& s, std::string text, ir::MathItemProps p) {
    auto g = std::make_unique<ir::GlyphItem>();
    g->text = fnd::Str(text);
    return ir::MathItem(p, &s, std::move(g));
}
ir::MathItem letter(const fnd::styles::StyleChain& s, std::string text) {
    return glyph(s, std::move(text), props(MathClass::Alphabetic));
}
ir::MathItem group(const fnd::styles::StyleChain& s, std::vector<ir::MathItem> items,
                   ir::MathItemProps p = {}) {
    return ir::group_item(std::move(items), p, &s);
}
// A braced vector would have to copy its items; pushing them one at a time moves them.
std::vector<ir::MathItem> items_of(ir::MathItem a, ir::MathItem b, ir::MathItem c) {
    std::vector<ir::MathItem> v;
    v.push_back(std::move(a));
    v.push_back(std::move(b));
    v.push_back(std::move(c));
    return v;
}

// A failed conversion is recorded as a test failure and gives "error", so value() is read only
// from a good result.
std::string convert(Fixture& f, const ir::MathItem& root, bool inline_ = true) {
    mm::MathmlContext ctx = f.context(inline_);
    auto r = mm::convert_items(ctx, root);
    EXPECT_TRUE(r.is_ok());
    return r.is_ok() ? dump(r.value()) : "error";
}

// In em, and equal to the dictionary's spacing around an infix plus, so a plus built with it on
// both sides writes no lspace or rspace.
constexpr double kMedium = 4.0 / 18.0;

// The plain case: the plus stands between two letters, where infix is the implied form, and its
// spacing is the dictionary's, so nothing has to be written.
TEST(MathmlWalk, SumOfLettersHasNoMarks) {
    Fixture f;
    const auto root =
        group(f.styles, items_of(letter(f.styles, "a"),
                                 glyph(f.styles, "+", props(MathClass::Binary, kMedium, kMedium)),
                                 letter(f.styles, "b")));
    EXPECT_EQ(convert(f, root), "mi(\"a\") mo(\"+\") mi(\"b\")");
}

TEST(MathmlWalk, RowsAndPositions) {
    Fixture f;
    // One member: no row; none or several: a row.
    mm::MathmlContext ctx = f.context();
    std::vector<ir::MathItem> one;
    one.push_back(letter(f.styles, "x"));
    EXPECT_EQ(dump(mm::convert_to_node(ctx, group(f.styles, std::move(one))).value()), "mi(\"x\")");
    EXPECT_EQ(dump(mm::convert_to_node(ctx, group(f.styles, {})).value()), "mrow()");
    // A lone operator: Alone gives infix (no form); a caller's Prefix holds.
    const auto plus = glyph(f.styles, "+", props(MathClass::Binary, kMedium, kMedium));
    EXPECT_EQ(dump(mm::convert_items(ctx, plus).value()), "mo(\"+\")");
    // The position Prefix implies the prefix form while the plus is infix by its class, so the
    // form must be written out. At Alone, just above, the two agree.
    EXPECT_EQ(dump(mm::convert_items_at(ctx, plus, mm::SiblingPosition::Prefix).value()),
              "mo[form=infix](\"+\")");
    // First in a row: implied prefix, so the infix hint is written.
    const auto row =
        group(f.styles, items_of(glyph(f.styles, "+", props(MathClass::Binary, kMedium, kMedium)),
                                 letter(f.styles, "a"), letter(f.styles, "b")));
    EXPECT_EQ(convert(f, row), "mo[form=infix](\"+\") mi(\"a\") mi(\"b\")");
}

// Letters have no spacing attributes, so their spacing becomes mspace elements beside them, where
// an operator would get lspace and rspace. The plain space has a fixed width text of four digits,
// while 1/6 is printed in full. A spacing item of zero length still leaves an element, unlike a
// letter's left spacing of 0.
TEST(MathmlWalk, SpacingItems) {
    Fixture f;
    std::vector<ir::MathItem> items;
    items.push_back(ir::MathItem::space());
    items.push_back(ir::MathItem::spacing(morla_library::layout::Length(), 0, false));
    items.push_back(ir::MathItem::spacing(
        morla_library::layout::Length::from_em(morla_library::layout::Em(1.0)), 0, false));
    // Left spacing 0: none; suppressed: none, the right one still is.
    items.push_back(glyph(f.styles, "x", props(MathClass::Alphabetic, 0.0, 1.0 / 6.0)));
    // Only the left 0.5 is held back by the flag; the right 0.5 still gives the last mspace.
    auto suppressed = props(MathClass::Alphabetic, 0.5, 0.5);
    suppressed.suppress_left_space = true;
    items.push_back(glyph(f.styles, "y", suppressed));
    EXPECT_EQ(convert(f, group(f.styles, std::move(items))),
              "mspace[width=0.2222em] mspace[width=0] mspace[width=1em] mi(\"x\") "
              "mspace[width=0.16666666666666666em] mi(\"y\") mspace[width=0.5em]");
}

TEST(MathmlWalk, StyleMarks) {
    Fixture f;
    auto script = props(MathClass::Alphabetic);
    // ScriptScript asks for script level 2. The context is first at level 1 and not cramped, so
    // both marks are written.
    script.size = ir::MathSizeLevel::ScriptScript;
    script.cramped = true;
    const auto item = glyph(f.styles, "x", script);
    mm::MathmlContext ctx = f.context();
    ctx.script_level = 1;
    EXPECT_EQ(dump(mm::convert_items(ctx, item).value()), "mi[scriptlevel=2]{math-shift:compact}(\"x\")");
    // The context is now deeper than the 2 asked for and already cramped. A level is raised but
    // not lowered, so neither mark appears.
    ctx.script_level = 3;
    ctx.cramped = true;
    EXPECT_EQ(dump(mm::convert_items(ctx, item).value()), "mi(\"x\")");
    // A display item in inline math, and a text item in display math.
    auto display = props(MathClass::Alphabetic);
    display.size = ir::MathSizeLevel::Display;
    EXPECT_EQ(convert(f, glyph(f.styles, "d", display)), "mi[displaystyle=true](\"d\")");
    EXPECT_EQ(convert(f, letter(f.styles, "t"), false), "mi[displaystyle=false](\"t\")");
}

// The align point leaves neither a node nor a warning: the single warning counted below is the
// line break's.
TEST(MathmlWalk, AlignPointsVanishStrayBreaksWarn) {
    Fixture f;
    std::vector<ir::MathItem> items;
    items.push_back(letter(f.styles, "a"));
    items.push_back(ir::MathItem::align_point());
    items.push_back(ir::MathItem::linebreak());
    EXPECT_EQ(convert(f, group(f.styles, std::move(items))), "mi(\"a\")");
    ASSERT_EQ(f.sink.warnings().size(), 1u);
    EXPECT_EQ(f.sink.warnings()[0].message.view(), "linebreak was ignored during MathML export");
}

// Both calls pass the same default span and the same name, so the second adds no warning, though
// its body is still converted. The name becomes the first word of the message.
TEST(MathmlWalk, IgnoredElementWarnsOncePerSpan) {
    Fixture f;
    mm::MathmlContext ctx = f.context();
    const auto body = letter(f.styles, "x");
    EXPECT_EQ(dump(mm::convert_ignored(ctx, body, morla_syntax::Span(), "cancel").value()), "mi(\"x\")");
    EXPECT_EQ(dump(mm::convert_ignored(ctx, body, morla_syntax::Span(), "cancel").value()), "mi(\"x\")");
    ASSERT_EQ(f.sink.warnings().size(), 1u);
    EXPECT_EQ(f.sink.warnings()[0].message.view(), "cancel was ignored during MathML export");
}

TEST(MathmlWalk, DeepNestingConverts) {
    // As deep as resolution allows, on a thread of the main stack's size.
    Fixture f;
    ir::MathItem item = letter(f.styles, "x");
    // Each turn wraps the item so far together with a new letter. Two members are needed, as a
    // group of one gets no row and the nesting would not show in the output.
    for (std::size_t i = 0; i < ir::kMaxMathDepth; ++i) {
        std::vector<ir::MathItem> v;
        v.push_back(std::move(item));
        v.push_back(letter(f.styles, "y"));
        item = group(f.styles, std::move(v));
    }
    mm::MathmlContext ctx = f.context();
    auto r = mm::convert_items(ctx, item);
    ASSERT_TRUE(r.is_ok());
    // The outermost group gives two nodes, the row with all the deeper levels and the last y.
    // Counting them avoids walking the whole depth again with dump.
    EXPECT_EQ(r.value().size(), 2u);
}

// Each case is one operator converted alone in inline math, with spacings in em. An attribute is
// expected only where the item and the dictionary disagree: a plus with 0 on the left and 4/18 on
// the right writes lspace alone. A semicolon of class Binary is no separator here although the
// dictionary lists it as one, hence separator=false.
TEST(MathmlOperator, AttributesOnlyWhereTheItemDiffers) {
    Fixture f;
    const struct {
        std::string text;
        std::optional<MathClass> cls;
        double left, right;
        std::string_view expected;
    } cases[] = {
        // The dictionary's infix plus: 4/18 on each side.
        {"+", MathClass::Binary, kMedium, kMedium, "mo(\"+\")"},
        {"+", MathClass::Binary, 0.0, kMedium, "mo[lspace=0em](\"+\")"},
        // A slash writes its spacing whatever it is.
        {"/", MathClass::Binary, kMedium, kMedium,
         "mo[lspace=0.2222222222222222em,rspace=0.2222222222222222em](\"/\")"},
        // A fence without a hint at Alone: infix, no form.
        {"|", MathClass::Fence, ir::MathItemProps::kNoSpace, ir::MathItemProps::kNoSpace,
         "mo[lspace=0em,rspace=0em](\"|\")"},
        // An opening parenthesis is a listed fence (unstretched here, while
        // the dictionary's is stretchy); one outside the list is not.
        {"(", MathClass::Opening, ir::MathItemProps::kNoSpace, ir::MathItemProps::kNoSpace,
         "mo[form=prefix,stretchy=false](\"(\")"},
        {"\u2768", MathClass::Opening, ir::MathItemProps::kNoSpace, ir::MathItemProps::kNoSpace,
         "mo[form=prefix,fence=true,lspace=0em,rspace=0em](\"\u2768\")"},
        {",", MathClass::Punctuation, 0.0, 3.0 / 18.0, "mo(\",\")"},
        {";", MathClass::Binary, 0.0, 3.0 / 18.0, "mo[separator=false](\";\")"},
    };
    for (const auto& c : cases) {
        const auto item = glyph(f.styles, c.text, props(c.cls, c.left, c.right));
        EXPECT_EQ(convert(f, item), c.expected) << c.text;
    }
}

TEST(MathmlOperator, SuppressedLeftSpacingComparesTheRightOne) {
    Fixture f;
    // The suppressed left value of 0.5 appears nowhere in the result. The right one, 4/18, is used
    // for both sides, differs from 5/18 and is therefore written twice as 0.2222.
    auto p = props(MathClass::Relation, 0.5, kMedium);
    p.suppress_left_space = true;
    // "=" infix is 5/18 on each side.
    EXPECT_EQ(convert(f, glyph(f.styles, "=", p)),
              "mo[lspace=0.2222222222222222em,rspace=0.2222222222222222em](\"=\")");
}

TEST(MathmlOperator, LimitsInInlineMathStopMovingLimits) {
    Fixture f;
    // Builds a sum sign with an "i" below it, both in the given size apart from the smaller "i".
    // The outer item has the same properties as the sign, so sign and whole agree on class and
    // size.
    auto make = [&](ir::MathSizeLevel size) {
        auto op = props(MathClass::Large);
        op.size = size;
        ir::MathItem sum = glyph(f.styles, "\u2211", op);
        // The field holds the number of the class plus one, so the cast alone would name a
        // different class.
        sum.glyph()->glyph_class = static_cast<std::uint8_t>(MathClass::Large) + 1;
        auto below = props(MathClass::Alphabetic);
        // Script size and cramped is what the converter already expects of the part below, so the
        // mi in the result carries no style marks.
        below.size = ir::MathSizeLevel::Script;
        below.cramped = true;
        auto scripts = std::make_unique<ir::ScriptsPayload>(
            ir::ScriptsPayload{std::move(sum), std::nullopt, glyph(f.styles, "i", below)});
        return ir::MathItem(op, &f.styles, std::move(scripts));
    };
    // In inline math a browser may move the limits of a sum to its side; movablelimits=false keeps
    // the "i" below. In display math they stay below anyway, and the second result has no such
    // attribute.
    const auto text = make(ir::MathSizeLevel::Text);
    EXPECT_TRUE(mm::is_embellished_operator(text));
    EXPECT_TRUE(mm::has_limits(text));
    EXPECT_EQ(convert(f, text, true),
              "munder(mo[form=prefix,lspace=0em,rspace=0em,movablelimits=false](\"\u2211\")mi(\"i\"))");
    EXPECT_EQ(convert(f, make(ir::MathSizeLevel::Display), false),
              "munder(mo[form=prefix,lspace=0em,rspace=0em](\"\u2211\")mi(\"i\"))");
}

TEST(MathmlOperator, StretchAxisAndTargetSize) {
    Fixture f;
    // Gives a relation the same stretch on both axes, so the converter's own choice of axis
    // decides what is written. The spacing of 5/18 matches the dictionary for the characters used,
    // which keeps lspace and rspace out of the results.
    auto stretched = [&](std::string text, std::optional<morla_library::layout::Rel> size) {
        auto g = std::make_unique<ir::GlyphItem>();
        g->text = fnd::Str(text);
        // Loops over pointers to the two members, since a loop over their values would change
        // copies.
        for (ir::GlyphStretch* s : {&g->vertical_stretch, &g->horizontal_stretch}) {
            s->state = ir::GlyphStretch::State::Single;
            s->explicit_ = true;
            s->requested_size = size;
        }
        return ir::MathItem(props(MathClass::Relation, 5.0 / 18.0, 5.0 / 18.0), &f.styles, std::move(g));
    };
    using morla_library::layout::Ratio;
    using morla_library::layout::Rel;
    // U+2223 is neither stretchy nor symmetric: both written on the block
    // axis; a target of exactly 100 % writes no size.
    EXPECT_EQ(convert(f, stretched("\u2223", std::nullopt)), "mo[stretchy=true,symmetric=true](\"\u2223\")");
    EXPECT_EQ(convert(f, stretched("\u2223", Rel::from_ratio(Ratio(1.0)))),
              "mo[stretchy=true,symmetric=true](\"\u2223\")");
    // One target size sets both limits: a ratio of 1.5 gives minsize and maxsize of 150%.
    EXPECT_EQ(convert(f, stretched("\u2223", Rel::from_ratio(Ratio(1.5)))),
              "mo[stretchy=true,symmetric=true,minsize=150%,maxsize=150%](\"\u2223\")");
    // "=" stretches on the inline axis: no symmetry.
    EXPECT_EQ(convert(f, stretched("=", std::nullopt)), "mo[stretchy=true](\"=\")");
    // A horizontal arrow stretches on the inline axis: no symmetry, and the
    // dictionary already calls it stretchy.
    EXPECT_EQ(convert(f, stretched("\u2192", std::nullopt)), "mo(\"\u2192\")");
}

TEST(MathmlOperator, PrimesAndScriptOperators) {
    Fixture f;
    // The number is the count of primes: 3 gives one operator with three prime characters, not
    // three operators.
    auto primes = std::make_unique<ir::PrimesPayload>(ir::PrimesPayload{3});
    EXPECT_EQ(convert(f, ir::MathItem(props(MathClass::Normal), &f.styles, std::move(primes))),
              "mo[form=postfix,lspace=0em,rspace=0em](\"\u2032\u2032\u2032\")");
    // An attachment operator loses form and spacing, keeps the rest.
    mm::MathmlContext ctx = f.context();
    // Zero spacing differs from the dictionary's 4/18, so at Postfix the form and both spacings
    // are written. That makes their absence from the attachment below visible.
    const auto plus = glyph(f.styles, "+", props(MathClass::Binary, 0.0, 0.0));
    EXPECT_EQ(dump(mm::convert_items_at(ctx, plus, mm::SiblingPosition::Postfix).value()),
              "mo[form=infix,lspace=0em,rspace=0em](\"+\")");
    EXPECT_EQ(dump(mm::convert_attachment(ctx, plus).value()), "mo(\"+\")");
}

TEST(MathmlOperator, PendingOperatorIsTakenOnce) {
    Fixture f;
    mm::MathmlContext ctx = f.context();
    // The pending values take the place of the operator's own: 0.5 em is written although the plus
    // has 4/18 on each side.
    ctx.pending = mm::PendingOperator{0.5, 0.5, false, mm::SiblingPosition::Middle};
    const auto plus = glyph(f.styles, "+", props(MathClass::Binary, kMedium, kMedium));
    EXPECT_EQ(dump(mm::convert_items(ctx, plus).value()), "mo[lspace=0.5em,rspace=0.5em](\"+\")");
    // Converting an operator must clear the pending values, or the next one would take them too.
    // The second conversion shows the plus with its own spacing again.
    EXPECT_FALSE(ctx.pending);
    EXPECT_EQ(dump(mm::convert_items(ctx, plus).value()), "mo(\"+\")");
}

}  // namespace
