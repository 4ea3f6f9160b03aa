// The layout elements: folds of alignments and decorations through set
// rules, defaults read through an empty chain, shorthands, capabilities and
// the bindings of the layout group.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/hide.hpp"
#include "morla_library/layout/layout.hpp"
#include "morla_library/layout/layout_elem.hpp"
#include "morla_library/layout/pad.hpp"
#include "morla_library/layout/place.hpp"
#include "morla_library/layout/repeat.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/layout/stack.hpp"
#include "morla_library/layout/transform.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace lay = morla_library::layout;
namespace content = fnd::content;
using content::Content;
using content::element_of;
using content::ElementRecord;
using element_test::built;
using element_test::call;
using element_test::error_of;
using element_test::field;
using element_test::set_rule;
using fnd::Value;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using lay::Alignment;
using lay::HAlignment;
using lay::VAlignment;
using native_test::ArgsBuilder;
using native_test::B;
using native_test::Dict;
using native_test::S;

// Alignments reach the element arguments as dynamic values, so the two axis helpers below go
// through this one wrapper.
Value al(Alignment a) { return fnd::value_from_dynamic(a); }
Value h(HAlignment x) { return al(Alignment::horizontal(x)); }
Value v(VAlignment y) { return al(Alignment::vertical(y)); }
Value pt(double x) { return Value::from_length(lay::Length::from_abs(lay::Abs::pt(x))); }
Value em(double x) { return Value::from_length(lay::Length::from_em(lay::Em(x))); }
// Takes percent, not a ratio: pct(50) holds Ratio(0.5) and is printed as "50%".
Value pct(double x) { return Value::from_ratio(lay::Ratio(x / 100.0)); }
// Empty content fills the positional body where an element is built with one; the tests that use
// it look at the other fields.
Value body() { return Value::from_content(Content::empty()); }

// Starts a fresh hasher on every call, so two results differ only if the contents feed it
// different data.
morla_utils::Hash128 hash_of(const Content& c) {
    morla_utils::Hasher h;
    content::content_hash(c, h);
    return h.finish128();
}

// Uses EXPECT, not ASSERT, because ASSERT may only stand in a function that returns void. A
// refused rule is reported with its error text and the test goes on with empty styles, so later
// mismatches in the same test may just follow from that first failure.
Styles rule(const ElementRecord& e, ArgsBuilder b) {
    auto r = set_rule(e, std::move(b));
    EXPECT_TRUE(r.is_ok()) << error_of(r);
    return r.is_ok() ? r.value() : Styles();
}

// A chain of set rules, the last one newest.
struct Chain {
    // Declared before `links` because members are destroyed in reverse order: the styles then
    // outlive the links that were built from them.
    std::vector<Styles> rules;
    std::vector<StyleChain> links;
    explicit Chain(std::vector<Styles> r) : rules(std::move(r)) {
        // Each link is given the address of the one before it, so the vector must not grow while
        // it is filled. Without the reserve a reallocation would move the links and leave those
        // addresses dangling.
        links.reserve(rules.size());
        // The oldest rule gets a null parent and each later one points back to its predecessor.
        // For rules A, B this gives links[0] = (A, null) and links[1] = (B, &links[0]), so the
        // newest rule ends up at the back.
        for (const Styles& s : rules) links.emplace_back(s, links.empty() ? nullptr : &links.back());
    }
    // Returns a reference into this object, so a chain with rules must be a named variable if the
    // result is used after the statement. With no rules it hands out one static empty chain, and
    // so `Chain({}).get()` can be written inline as an argument.
    const StyleChain& get() const {
        static const StyleChain kEmpty;
        return links.empty() ? kEmpty : links.back();
    }
};

// ---- alignment folds ----------------------------------------------------------------------

TEST(LayoutElems, AlignmentFoldsNewestFirstOntoTheDefault) {
    // Each axis is looked up on its own: first the element's own value, then the rules from newest
    // to oldest, then the default `start + top`. An axis that is found stays fixed while the
    // search goes on for the other one.
    const ElementRecord& align = element_of<lay::align::AlignElem>();
    struct Case {
        const char* name;
        std::vector<Value> rules;  // oldest first
        // With nullopt the element is built without an alignment, so the result comes wholly from
        // the rules and the default.
        std::optional<Value> own;
        std::string expected;
    };
    // In "left then right" the newer right settles the horizontal axis, the older left is passed
    // over, and the vertical axis falls through to top. In "own right under bottom" the element
    // supplies right and the rule supplies bottom. With both axes set on the element the rule adds
    // nothing.
    const std::vector<Case> cases = {
        {"no rule", {}, std::nullopt, "start + top"},
        {"one horizontal rule", {h(HAlignment::Center)}, std::nullopt, "center + top"},
        {"one vertical rule", {v(VAlignment::Horizon)}, std::nullopt, "start + horizon"},
        {"center then bottom",
         {h(HAlignment::Center), v(VAlignment::Bottom)},
         std::nullopt,
         "center + bottom"},
        {"left then right", {h(HAlignment::Left), h(HAlignment::Right)}, std::nullopt, "right + top"},
        {"own horizon under right", {h(HAlignment::Right)}, v(VAlignment::Horizon), "right + horizon"},
        {"own right under bottom", {v(VAlignment::Bottom)}, h(HAlignment::Right), "right + bottom"},
        {"own both stops the search",
         {v(VAlignment::Bottom)},
         al(Alignment::both(HAlignment::End, VAlignment::Top)),
         "end + top"},
    };
    for (const Case& c : cases) {
        std::vector<Styles> rules;
        // A set rule takes the alignment by position and needs no body, unlike the constructor
        // call below.
        for (const Value& r : c.rules) rules.push_back(rule(align, ArgsBuilder().pos(r)));
        Chain chain(std::move(rules));
        ArgsBuilder b;
        // The alignment has to be added before the body, since both are positional and their order
        // tells them apart.
        if (c.own) b.pos(*c.own);
        b.pos(body());
        Content a = built(align, std::move(b));
        // Passing the chain makes `field` resolve the value through the rules and the default;
        // called without it, it shows just what the element itself stores.
        EXPECT_EQ(field(a, "alignment", &chain.get()), c.expected) << c.name;
    }
}

TEST(LayoutElems, OwnAlignmentIsUnfoldedAndMaterialisingFoldsIt) {
    const ElementRecord& align = element_of<lay::align::AlignElem>();
    Content own = built(align, ArgsBuilder().pos(h(HAlignment::Center)).pos(body()));
    // Read without a chain, the half-set alignment stays as given: "center", not "center + top".
    EXPECT_EQ(field(own, "alignment"), "center");

    Chain chain({rule(align, ArgsBuilder().pos(v(VAlignment::Horizon)))});
    Content bare = built(align, ArgsBuilder().pos(body()));
    // An argument left out is kept as unset rather than filled with the default at construction.
    // That is what lets a later chain still decide it.
    EXPECT_EQ(field(bare, "alignment"), "(unset)");
    // Field 0 of this record is the alignment. The call writes the folded result into the element
    // itself, so the next read needs no chain: horizon comes from the rule, start from the
    // default.
    align.fields[0].fill_from_styles(bare, chain.get());
    EXPECT_EQ(field(bare, "alignment"), "start + horizon");
}

// The same fold by axis as for alignments, but with `center + horizon` as the default, so an axis
// that nobody sets lands in the middle instead of at the start or top.
TEST(LayoutElems, TransformOriginsFoldLikeAlignments) {
    const ElementRecord& rotate = element_of<lay::transform::RotateElem>();
    Content none = built(rotate, ArgsBuilder().pos(body()));
    EXPECT_EQ(field(none, "origin", &Chain({}).get()), "center + horizon");
    EXPECT_EQ(field(none, "angle", &Chain({}).get()), "0deg");

    Chain bottom({rule(rotate, ArgsBuilder().named("origin", v(VAlignment::Bottom)))});
    // The element gives just the horizontal half. The rule's bottom fills the vertical half before
    // the default horizon is reached.
    Content left = built(rotate, ArgsBuilder().pos(body()).named("origin", h(HAlignment::Left)));
    EXPECT_EQ(field(left, "origin", &bottom.get()), "left + bottom");

    const ElementRecord& scale = element_of<lay::transform::ScaleElem>();
    Chain leftward({rule(scale, ArgsBuilder().named("origin", h(HAlignment::Left)))});
    EXPECT_EQ(field(built(scale, ArgsBuilder().pos(body())), "origin", &leftward.get()), "left + horizon");
}

// Here the newest value replaces the older one whole, so an axis missing from it is not looked up
// further down the chain.
TEST(LayoutElems, PlaceAlignmentDoesNotFold) {
    const ElementRecord& place = element_of<lay::place::PlaceElem>();
    Content p = built(place, ArgsBuilder().pos(body()));
    Chain empty({});
    // The defaults are compared in printed form, which is why the string value of `scope` carries
    // its quotes and the offsets show both a ratio and a length part.
    for (auto [name, expected] : std::vector<std::pair<const char*, const char*>>{{"alignment", "start"},
                                                                                  {"scope", "\"column\""},
                                                                                  {"float", "false"},
                                                                                  {"clearance", "1.5em"},
                                                                                  {"dx", "0% + 0pt"},
                                                                                  {"dy", "0% + 0pt"}}) {
        EXPECT_EQ(field(p, name, &empty.get()), expected) << name;
    }
    // The older top is lost once left is set: the read gives "left", not "left + top".
    Chain chain({rule(place, ArgsBuilder().pos(v(VAlignment::Top))),
                 rule(place, ArgsBuilder().pos(h(HAlignment::Left)))});
    EXPECT_EQ(field(p, "alignment", &chain.get()), "left");
    const ElementRecord& align = element_of<lay::align::AlignElem>();
    // The same two rules on `align`, for contrast, do combine. The fallback passed in is `end +
    // bottom`, chosen to differ on both axes, so a rule that was missed would show up in the
    // result.
    Chain aligns({rule(align, ArgsBuilder().pos(v(VAlignment::Top))),
                  rule(align, ArgsBuilder().pos(h(HAlignment::Left)))});
    EXPECT_EQ(lay::style_chain_fold_alignment(aligns.get(), align, 0,
                                              Alignment::both(HAlignment::End, VAlignment::Bottom)),
              Alignment::both(HAlignment::Left, VAlignment::Top));
}

// ---- containers --------------------------------------------------------------------------------

TEST(LayoutElems, BoxDecorationsFoldSideBySide) {
    // Decorations are folded side by side (or corner by corner): a side the newer value leaves out
    // is taken from an older one, while a side it names wins.
    const ElementRecord& box = element_of<lay::container::BoxElem>();
    // The two rules name different sides, so neither hides the other: left 1pt comes from the
    // older and top 2pt from the newer. Right and bottom are set by nobody and are not printed.
    Chain insets({rule(box, ArgsBuilder().named("inset", Dict({{"left", pt(1)}}))),
                  rule(box, ArgsBuilder().named("inset", Dict({{"top", pt(2)}})))});
    EXPECT_EQ(field(built(box, {}), "inset", &insets.get()), "(left: 0% + 1pt, top: 0% + 2pt)");
    Content own = built(box, ArgsBuilder().named("inset", Dict({{"left", pt(5)}})));
    // The element's left 5pt beats the rule's 1pt, and top still comes from the chain.
    EXPECT_EQ(field(own, "inset", &insets.get()), "(left: 0% + 5pt, top: 0% + 2pt)");
    EXPECT_EQ(field(own, "inset"), "(left: 0% + 5pt)");

    // The inner red stroke's automatic thickness comes from the outer 2pt.
    Chain thick({rule(box, ArgsBuilder().named("stroke", pt(2)))});
    // A default-constructed colour prints as `luma(0%)`, which is the paint expected in the
    // strokes below.
    Value red = Value::from_color(morla_library::visualize::Color());
    // `rest` covers the three sides not named. Its none is a set value, so the 2pt stroke of the
    // rule does not come back on them.
    Content sides = built(box, ArgsBuilder().named("stroke", Dict({{"left", red}, {"rest", Value::none()}})));
    // The left side merges within one stroke: the paint is the element's, and the thickness it
    // left open is the rule's 2pt.
    EXPECT_EQ(field(sides, "stroke", &thick.get()),
              "(\n  left: 2pt + luma(0%),\n  top: none,\n  right: none,\n  bottom: none,\n)");

    Chain corners({rule(box, ArgsBuilder().named("radius", pt(3)))});
    // The rule's single length stands for all four corners, and the element then overrides one:
    // top-left becomes 9pt, the other three keep 3pt.
    Content tl = built(box, ArgsBuilder().named("radius", Dict({{"top-left", pt(9)}})));
    EXPECT_EQ(field(tl, "radius", &corners.get()),
              "(\n  top-left: 0% + 9pt,\n  top-right: 0% + 3pt,\n  bottom-right: 0% + 3pt,\n  bottom-left: "
              "0% + 3pt,\n)");
}

// None and auto are real values, distinct from unset. Giving them on the element ends the lookup,
// whereas leaving the argument out lets the rule show through. A caller can thus undo a set rule.
TEST(LayoutElems, ExplicitNoneAndAutoHideOlderValues) {
    const ElementRecord& box = element_of<lay::container::BoxElem>();
    Value red = Value::from_color(morla_library::visualize::Color());
    Chain filled({rule(box, ArgsBuilder().named("fill", red))});
    EXPECT_EQ(field(built(box, ArgsBuilder().named("fill", Value::none())), "fill", &filled.get()), "none");
    EXPECT_EQ(field(built(box, {}), "fill", &filled.get()), "luma(0%)");

    const ElementRecord& block = element_of<lay::container::BlockElem>();
    Chain wide({rule(block, ArgsBuilder().named("width", pct(50)))});
    EXPECT_EQ(field(built(block, ArgsBuilder().named("width", Value::auto_())), "width", &wide.get()),
              "auto");
    // The ratio was turned into a relative length when the rule was made, hence the zero length
    // part in the output.
    EXPECT_EQ(field(built(block, {}), "width", &wide.get()), "50% + 0pt");
}

TEST(LayoutElems, BlockDefaultsAndTheSpacingShorthandInSetRules) {
    const ElementRecord& block = element_of<lay::container::BlockElem>();
    Chain empty({});
    // Built once without arguments and read against several chains below. This works because
    // defaults and rules are applied on reading and not stored in the element.
    Content b = built(block, {});
    struct Case {
        const char* name;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{"width", "auto"},
                                           {"height", "auto"},
                                           {"breakable", "true"},
                                           {"fill", "none"},
                                           {"stroke", "(:)"},
                                           {"radius", "(:)"},
                                           {"inset", "(:)"},
                                           {"above", "auto"},
                                           {"below", "auto"},
                                           {"clip", "false"},
                                           {"sticky", "false"},
                                           {"body", "none"}}) {
        EXPECT_EQ(field(b, c.name, &empty.get()), c.expected) << c.name;
    }
    // `spacing` exists as an argument only; the block has no field of that name, so there is
    // nothing to read back.
    EXPECT_EQ(field(b, "spacing"), "(no field)");

    Styles spaced = rule(block, ArgsBuilder().named("spacing", em(1)));
    // One argument yields two styles, one for `above` and one for `below`.
    EXPECT_EQ(spaced.size(), 2u);
    // The newer rule sets `above` alone. It therefore reads 0pt, while `below` still finds the 1em
    // that the shorthand pushed.
    Chain chain({spaced, rule(block, ArgsBuilder().named("above", pt(0)))});
    EXPECT_EQ(field(b, "above", &chain.get()), "0pt");
    EXPECT_EQ(field(b, "below", &chain.get()), "1em");
    // A rule without the shorthand must not push `above` and `below`, or it would reset the values
    // of older rules.
    EXPECT_EQ(rule(block, ArgsBuilder().named("breakable", B(false))).size(), 1u);
}

// An unset baseline reads as a full record, with automatic position and no shift, so a reader gets
// both parts even if nobody set them.
TEST(LayoutElems, BaselineDefaultReadsAsAZeroShift) {
    const ElementRecord& box = element_of<lay::container::BoxElem>();
    EXPECT_EQ(field(built(box, {}), "baseline", &Chain({}).get()), "(at: auto, shift: 0% + 0pt)");
}

// These exist to be two distinct template arguments for `layouter_of`; what matters is their names
// and addresses, and their equal values are never read.
const int kOne = 0, kTwo = 0;

TEST(LayoutElems, LayouterBodiesCompareByTheirContentAndReadAsAuto) {
    const ElementRecord& block = element_of<lay::container::BlockElem>();
    Content pad = built(element_of<lay::pad::PadElem>(), ArgsBuilder().pos(body()));
    // Both blocks wrap the same content and differ in the layouter alone, so the comparisons below
    // isolate its effect.
    Content a = lay::container::block_multi(pad, lay::layouter_of<&kOne>());
    Content b = lay::container::block_multi(pad, lay::layouter_of<&kTwo>());
    Content single = lay::container::block_single(pad, lay::layouter_of<&kOne>());
    // The body is a layouter rather than content, and a read of the field reports it as auto.
    EXPECT_EQ(field(a, "body"), "auto");
    EXPECT_TRUE(content::content_equals(a, b));
    // Same content and same layouter, but the multi and the single form are kept apart by
    // equality.
    EXPECT_FALSE(content::content_equals(a, single));
    // The helper leaves the remaining fields unset instead of writing their defaults.
    EXPECT_EQ(field(a, "width"), "(unset)");
    // Equality and hash answer different questions here: `a` and `b` compare equal because their
    // content is the same, yet the hash takes in the layouter and tells them apart. Code that keys
    // on the hash therefore separates them.
    EXPECT_NE(hash_of(a), hash_of(b));
    (void)block;

    // The inline element has no fields at all, so its content can come only from this function.
    // The constructor refuses every script-side call, while an empty set rule is accepted and
    // yields no styles.
    Content in = lay::container::inline_of(pad, lay::layouter_of<&kOne>());
    EXPECT_EQ(in.elem().fields.size(), 0u);
    EXPECT_EQ(error_of(call(element_of<lay::container::InlineElem>(), {})), "cannot be constructed manually");
    EXPECT_TRUE(set_rule(element_of<lay::container::InlineElem>(), {}).value().empty());
}

// A layouter enters hashes (and so memo keys) by its name, not by where its
// code lies: the same layouter hashes the same in every build, wherever the
// linker puts it.
TEST(LayoutElems, LayouterIdentityIsItsNameNotItsAddress) {
    Content pad = built(element_of<lay::pad::PadElem>(), ArgsBuilder().pos(body()));
    const lay::Layouter one = lay::layouter_of<&kOne>();
    // Pairs the address of `kTwo` with the key of `kOne`, imitating a layouter that has moved in
    // memory but kept its name.
    const lay::Layouter moved{&kTwo, one.key};
    // The expected text is the function signature as GCC spells it, template argument included.
    // Renaming `kOne`, `layouter_of` or a namespace around them changes the key, and with it the
    // hashes.
    EXPECT_EQ(one.key, lay::layouter_key_of_name(
                           "morla_library::layout::Layouter morla_library::layout::layouter_of() "
                           "[with auto F = (& {anonymous}::kOne)]"));
    // The addresses differ and the keys agree, so an address that slipped into the hash would make
    // these two unequal.
    EXPECT_EQ(hash_of(lay::container::block_multi(pad, one)),
              hash_of(lay::container::block_multi(pad, moved)));
    EXPECT_EQ(hash_of(lay::container::inline_of(pad, one)), hash_of(lay::container::inline_of(pad, moved)));
    EXPECT_NE(one.key, lay::layouter_of<&kTwo>().key);
}

// ---- pad, stack, repeat, spacing, scale --------------------------------------------------------

TEST(LayoutElems, PadSetRulesPushOnlyTheSidesGiven) {
    // `x`, `y` and `rest` are shorthands which a rule expands into the sides they cover. Sides
    // that were not mentioned get no style, so they stay open to older rules.
    const ElementRecord& pad = element_of<lay::pad::PadElem>();
    Styles y = rule(pad, ArgsBuilder().named("y", em(1)));
    EXPECT_EQ(y.size(), 2u);
    Chain chain({y});
    // Each side takes its own route: left is the element's 2pt, top and bottom are the rule's 1em,
    // and right, set by nobody, is the default zero.
    Content p = built(pad, ArgsBuilder().named("left", pt(2)).pos(body()));
    EXPECT_EQ(field(p, "left", &chain.get()), "0% + 2pt");
    EXPECT_EQ(field(p, "top", &chain.get()), "0% + 1em");
    EXPECT_EQ(field(p, "bottom", &chain.get()), "0% + 1em");
    EXPECT_EQ(field(p, "right", &chain.get()), "0% + 0pt");
    for (const char* name : {"x", "y", "rest"}) EXPECT_FALSE(pad.field_index(name)) << name;
}

TEST(LayoutElems, DefaultsOfStackRepeatAndSpacing) {
    Chain empty({});
    // A stack may be built without any children.
    Content s = built(element_of<lay::stack::StackElem>(), {});
    EXPECT_EQ(field(s, "dir", &empty.get()), "ttb");
    EXPECT_EQ(field(s, "spacing", &empty.get()), "none");
    Content r = built(element_of<lay::repeat::RepeatElem>(), ArgsBuilder().pos(body()));
    EXPECT_EQ(field(r, "gap", &empty.get()), "0pt");
    EXPECT_EQ(field(r, "justify", &empty.get()), "true");

    const ElementRecord& hr = element_of<lay::spacing::HElem>();
    Content weak = built(hr, ArgsBuilder().pos(pt(1)).named("weak", B(true)));
    Content plain = built(hr, ArgsBuilder().pos(pt(1)));
    EXPECT_EQ(field(weak, "weak"), "true");
    // Leaving `weak` out is recorded as unset, not as false. The three reads of `plain` show why:
    // an empty chain gives the default false, and a rule can still turn it to true.
    EXPECT_EQ(field(plain, "weak"), "(unset)");
    EXPECT_EQ(field(plain, "weak", &empty.get()), "false");
    // The rule omits the amount that the constructor is given by position.
    Chain weakened({rule(hr, ArgsBuilder().named("weak", B(true)))});
    EXPECT_EQ(field(plain, "weak", &weakened.get()), "true");
}

// A child is either spacing or content, and equality looks at which kind it is as well as its
// value. The last check builds the first stack anew, so equality does not rest on sharing one
// object.
TEST(LayoutElems, StacksDifferByTheKindOfAChild) {
    const ElementRecord& stack = element_of<lay::stack::StackElem>();
    Content spacing = built(stack, ArgsBuilder().pos(pt(1)));
    Content text = built(stack, ArgsBuilder().pos(Value::from_content(Content::empty())));
    EXPECT_FALSE(content::content_equals(spacing, text));
    EXPECT_TRUE(content::content_equals(spacing, built(stack, ArgsBuilder().pos(pt(1)))));
}

TEST(LayoutElems, VerticalSpacingAttachIsInternal) {
    // `attach` is a member of the C++ type but is not listed among the element's fields, so a
    // lookup by name fails. `v_attach` reads it and gives false when it is unset.
    const ElementRecord& ve = element_of<lay::spacing::VElem>();
    Content v1 = built(ve, ArgsBuilder().pos(pt(1)));
    EXPECT_FALSE(ve.field_index("attach"));
    EXPECT_FALSE(lay::spacing::v_attach(v1.as<lay::spacing::VElem>(), Chain({}).get()));
    // This is a copy, so setting the flag leaves `v1` as it was for the comparison at the end.
    lay::spacing::VElem attached = v1.as<lay::spacing::VElem>();
    attached.attach = true;
    Content v2 = content::content_new(attached);
    EXPECT_TRUE(lay::spacing::v_attach(v2.as<lay::spacing::VElem>(), Chain({}).get()));
    // Although hidden from field lookup, the flag still counts in equality.
    EXPECT_FALSE(content::content_equals(v1, v2));
}

TEST(LayoutElems, ScaleSetRulesPushAxesOnlyWhenGiven) {
    const ElementRecord& scale = element_of<lay::transform::ScaleElem>();
    // Giving `reflow` alone pushes one style. If the axes were pushed with their defaults too, the
    // rule would wipe out older scale factors.
    EXPECT_EQ(rule(scale, ArgsBuilder().named("reflow", B(true))).size(), 1u);
    // The positional factor stands for both axes, and the named `y` takes precedence over it: x is
    // 50%, y is 200%.
    Chain chain({rule(scale, ArgsBuilder().pos(pct(50)).named("y", pct(200)))});
    Content s = built(scale, ArgsBuilder().pos(body()));
    EXPECT_EQ(field(s, "x", &chain.get()), "50%");
    EXPECT_EQ(field(s, "y", &chain.get()), "200%");
    EXPECT_EQ(field(s, "x", &Chain({}).get()), "100%");
    EXPECT_EQ(field(s, "reflow", &Chain({}).get()), "false");
    EXPECT_FALSE(scale.field_index("factor"));
    // Auto and 100% are stored as given and remain different values, even though 100% is the
    // default for an axis.
    EXPECT_FALSE(content::content_equals(built(scale, ArgsBuilder().named("x", Value::auto_()).pos(body())),
                                         built(scale, ArgsBuilder().named("x", pct(100)).pos(body()))));
}

// ---- capabilities and bindings ----------------------------------------------------------------

TEST(LayoutElems, Capabilities) {
    using content::Locatable;
    using content::Taggable;
    using fnd::selector::NotQueryable;
    // The record is held by reference, so a row must name a record that outlives the table, as
    // those from `element_of` do.
    struct Case {
        const ElementRecord& elem;
        bool locatable, not_queryable, taggable;
    };
    const std::vector<Case> cases = {
        {element_of<lay::place::PlaceElem>(), true, true, true},
        {element_of<lay::repeat::RepeatElem>(), false, false, true},
        {element_of<lay::hide::HideElem>(), false, false, true},
        {element_of<lay::layout_elem::LayoutElem>(), true, false, false},
        {element_of<lay::align::AlignElem>(), false, false, false},
        {element_of<lay::place::FlushElem>(), false, false, false},
        {element_of<lay::stack::StackElem>(), false, false, false},
        {element_of<lay::container::BoxElem>(), false, false, false},
        {element_of<lay::container::BlockElem>(), false, false, false},
        {element_of<lay::pad::PadElem>(), false, false, false},
        {element_of<lay::transform::MoveElem>(), false, false, false},
        {element_of<lay::transform::ScaleElem>(), false, false, false},
        {element_of<lay::transform::RotateElem>(), false, false, false},
        {element_of<lay::transform::SkewElem>(), false, false, false},
        {element_of<lay::spacing::HElem>(), false, false, false},
    };
    for (const Case& c : cases) {
        // Capabilities are looked up by the address of a tag, and a null result means the element
        // lacks that one. Comparing with the flag in both directions means a capability gained by
        // accident fails just like one that was lost.
        EXPECT_EQ(c.elem.capability(&Locatable::kTag) != nullptr, c.locatable) << c.elem.name;
        EXPECT_EQ(c.elem.capability(&NotQueryable::kTag) != nullptr, c.not_queryable) << c.elem.name;
        EXPECT_EQ(c.elem.capability(&Taggable::kTag) != nullptr, c.taggable) << c.elem.name;
    }
}

TEST(LayoutElems, TheHiddenPropertyIsReadThroughTheChain) {
    // Hiding is a style property pushed straight into the styles, with no set rule and no field on
    // the element. With nothing pushed, `is_hidden` answers false.
    Styles hidden;
    hidden.push(lay::hide::hidden_property());
    Chain chain({hidden});
    EXPECT_TRUE(lay::hide::is_hidden(chain.get()));
    EXPECT_FALSE(lay::hide::is_hidden(Chain({}).get()));
}

TEST(LayoutElems, TheLayoutGroupBindsItsElementsAndNatives) {
    fnd::scope::Scope global;
    lay::define_layout_module(global);
    for (const char* name :
         {"length", "angle", "ratio", "relative", "fraction", "direction", "alignment", "v",
          "h",      "box",   "block", "stack",    "grid",     "place",     "align",     "pad",
          "repeat", "move",  "scale", "rotate",   "skew",     "hide",      "measure",   "layout"}) {
        const auto* b = global.get(name);
        // Must stop the test on a missing name, because the next line dereferences the binding.
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->category, fnd::scope::Category::Layout) << name;
    }
    // Flush and inline are elements like the others but get no name in the global scope.
    EXPECT_FALSE(global.contains("flush"));
    EXPECT_FALSE(global.contains("inline"));
    // The group must leave the scope's current category reset; otherwise names defined after it
    // would be filed under layout.
    EXPECT_EQ(global.category(), fnd::scope::Category::None);
}

}  // namespace

// Blocks that hang alike (headings of one level, an outline's entries)
// share one inset box; an inset that differs, if only in the sign of a
// zero, keeps its own and reads as it was given.
TEST(LayoutElems, InsetsThatHangAlikeShareOneBox) {
    using lay::Length;
    using lay::Rel;
    // Value-initialised sides start out unset, so the result holds a left inset and nothing else.
    const auto left = [](double pt) {
        lay::RelSides s{};
        s.left = Rel::from_length(Length::from_abs(lay::Abs::pt(pt)));
        return s;
    };
    const fnd::Shared<lay::RelSides> a = lay::container::shared_inset(left(12));
    // Two separately built but identical insets must come back as the very same allocation, not
    // merely as equal values.
    EXPECT_TRUE(a.ptr_eq(lay::container::shared_inset(left(12))));
    const fnd::Shared<lay::RelSides> zero = lay::container::shared_inset(left(0));
    // 0.0 == -0.0 holds in floating point, so a numeric comparison would return the box of `zero`
    // here and the sign would be lost. The two checks below read the sign bit of each to show that
    // both were kept.
    const fnd::Shared<lay::RelSides> minus_zero = lay::container::shared_inset(left(-0.0));
    EXPECT_FALSE(zero.ptr_eq(minus_zero));
    EXPECT_TRUE(std::signbit(minus_zero->left->abs.abs.to_raw()));
    EXPECT_FALSE(std::signbit(zero->left->abs.abs.to_raw()));
    lay::RelSides right{};
    // The same 12pt on another side must not match: which sides are set counts as much as the
    // amounts.
    right.right = left(12).left;
    const fnd::Shared<lay::RelSides> r = lay::container::shared_inset(right);
    EXPECT_FALSE(r.ptr_eq(a));
    EXPECT_FALSE(r->left.has_value());
    // Past the few kept, an inset gets a box of its own again, equal in value.
    for (int i = 1; i <= 8; ++i) (void)lay::container::shared_inset(left(100 + i));
    // Eight other insets, 101pt to 108pt, have pushed the 12pt one out by now. `a` still holds its
    // old box, so that address cannot have been reused and the pointer comparison is meaningful.
    const fnd::Shared<lay::RelSides> again = lay::container::shared_inset(left(12));
    EXPECT_FALSE(again.ptr_eq(a));
    EXPECT_EQ(again->left->abs.abs.to_raw(), a->left->abs.abs.to_raw());
}
