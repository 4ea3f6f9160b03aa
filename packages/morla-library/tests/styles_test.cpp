// Style lists, applying them to content, style chains and field lookups.
#include "morla_library/foundations/styles/styles.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/panic.hpp"
#include "native_test_support.hpp"
#include "test_elements.hpp"

namespace {

namespace fnd = morla_library::foundations;
using fnd::Str;
using fnd::Value;
using fnd::content::Content;
using fnd::content::element_of;
using fnd::content::StyledElem;
using fnd::element::property;
using fnd::styles::Property;
using fnd::styles::Style;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using test_elements::Corners;
using test_elements::ProbeElem;

Content text(const char* s) { return morla_library::text::text_elem_from_str(Str(s)); }

Styles list(std::initializer_list<Property> props) {
    Styles s;
    for (const Property& p : props) s.push(Style(p));
    return s;
}

Property level(std::int64_t v) { return property<ProbeElem, 0>(v); }
Property radius(Corners c) { return property<ProbeElem, 1>(c); }
Property size(std::int64_t v) { return property<ProbeElem, 2>(v); }

std::string resolve(const Content& c, std::size_t field, const StyleChain& chain) {
    return native_test::repr(*element_of<ProbeElem>().fields[field].resolve(c, chain));
}

Content probe(std::optional<std::int64_t> lvl = std::nullopt) {
    ProbeElem e;
    e.level = lvl;
    return fnd::content::content_new(std::move(e));
}

TEST(StyleLookup, OwnValueThenNewestPropertyThenDefault) {
    Content p = probe();
    Content own = probe(7);
    StyleChain root;
    EXPECT_EQ(resolve(p, 0, root), "1");  // default

    Styles outer = list({level(2)});
    Styles inner = list({level(3), level(4)});  // later in one list wins
    StyleChain c1 = root.chain(outer);
    StyleChain c2 = c1.chain(inner);
    EXPECT_EQ(resolve(p, 0, c1), "2");
    EXPECT_EQ(resolve(p, 0, c2), "4");
    EXPECT_EQ(resolve(own, 0, c2), "7");
    EXPECT_EQ(native_test::repr(*element_of<ProbeElem>().fields[0].from_styles(c2)), "4");

    // Style-only fields never look at the content; synthesized ones only do.
    Styles sizes = list({size(12)});
    StyleChain c3 = c2.chain(sizes);
    EXPECT_EQ(resolve(p, 2, c3), "12");
    EXPECT_EQ(resolve(p, 2, root), "10");
    EXPECT_FALSE(element_of<ProbeElem>().fields[2].is_set(p));
    EXPECT_FALSE(element_of<ProbeElem>().fields[4].resolve(p, c3).has_value());
    EXPECT_FALSE(element_of<ProbeElem>().fields[4].from_styles(c3).has_value());

    EXPECT_EQ(fnd::element::get_resolved<&ProbeElem::level>(p.as<ProbeElem>(), c2), 4);
}

// A lookup skips links by their keys and stops where no older link holds
// the field: what it finds must not depend on where the property sits.
TEST(StyleLookup, FindsThePropertyInAnyLinkOfADeepChain) {
    const auto& probe_elem = element_of<ProbeElem>();
    Styles deep = list({level(3)});
    Styles sizes = list({size(12), size(14)});
    Styles corners = list({radius(Corners{1, 1, 1, 1})});
    Styles empty;
    const StyleChain root;
    const StyleChain c1 = root.chain(deep);
    const StyleChain c2 = c1.chain(sizes);
    const StyleChain c3 = c2.chain(empty);
    const StyleChain c4 = c3.chain(corners);
    EXPECT_EQ(*fnd::styles::style_chain_get<std::int64_t>(c4, probe_elem, 0), 3);
    EXPECT_EQ(*fnd::styles::style_chain_get<std::int64_t>(c4, probe_elem, 2), 14);
    EXPECT_EQ(fnd::styles::style_chain_get<std::int64_t>(c4, probe_elem, 4), nullptr);
    EXPECT_EQ(fnd::styles::style_chain_get<std::int64_t>(root, probe_elem, 0), nullptr);
    // A link copied elsewhere keeps what its parents hold.
    const StyleChain copy = c4;
    const StyleChain c5 = copy.chain(empty);
    EXPECT_EQ(*fnd::styles::style_chain_get<std::int64_t>(c5, probe_elem, 0), 3);
    std::vector<std::int64_t> seen;
    fnd::styles::style_chain_each<std::int64_t>(c5, probe_elem, 2, [&](std::int64_t v) {
        seen.push_back(v);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::int64_t>{14, 12}));
}

// A long link's lookups are cached by the link: a link made again at the
// same place over new entries (which may reuse the old storage) finds its
// own values, and a copy finds what the link finds.
TEST(StyleLookup, ALongLinkFindsItsOwnEntriesWhereverItIsMade) {
    const auto& probe_elem = element_of<ProbeElem>();
    const StyleChain root;
    Styles base = list({level(5), radius(Corners{2, 2, 2, 2})});
    Styles empty;
    const StyleChain under = root.chain(base);
    for (std::int64_t i = 0; i < 40; ++i) {
        // The level moves from place to place in the link; every third
        // link has none.
        Styles many;
        for (std::int64_t k = 0; k < i % 4; ++k) many.push(Style(radius(Corners{k, k, k, k})));
        if (i % 3 != 0) many.push(Style(level(i)));
        for (std::int64_t k = 0; k < 9; ++k) many.push(Style(size(100 + k + i)));
        const StyleChain link = under.chain(many);
        ASSERT_GE(link.len, fnd::styles::kCachedLinkLen);
        const std::int64_t want = i % 3 != 0 ? i : 5;
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(*fnd::styles::style_chain_get<std::int64_t>(link, probe_elem, 0), want) << i;
            EXPECT_EQ(*fnd::styles::style_chain_get<std::int64_t>(link, probe_elem, 2), 108 + i) << i;
            EXPECT_EQ(fnd::styles::style_chain_get<std::int64_t>(link, probe_elem, 4), nullptr);
        }
        const StyleChain copy = link;
        const StyleChain above = copy.chain(empty);
        EXPECT_EQ(*fnd::styles::style_chain_get<std::int64_t>(above, probe_elem, 0), want) << i;
        const std::int64_t corner = i % 4 ? i % 4 - 1 : 2;
        EXPECT_EQ(fnd::styles::style_chain_get<Corners>(above, probe_elem, 1)->tl, corner) << i;
    }
}

TEST(StyleLookup, FoldingTakesEachPartFromTheNewestThatGivesIt) {
    Content p = probe();
    Styles outer = list({radius(Corners{2, 2, 2, 2})});
    Styles inner = list({radius(Corners{5, {}, {}, {}})});
    StyleChain root;
    StyleChain c1 = root.chain(outer);
    StyleChain c2 = c1.chain(inner);
    EXPECT_EQ(resolve(p, 1, c2),
              "(\n  top-left: 5,\n  top-right: 2,\n  bottom-right: 2,\n  bottom-left: 2,\n)");
    // An own value folds over the chain's.
    Content own = probe();
    own.as_mut<ProbeElem>().radius = Corners{{}, 9, {}, {}};
    EXPECT_EQ(resolve(own, 1, c2),
              "(\n  top-left: 5,\n  top-right: 9,\n  bottom-right: 2,\n  bottom-left: 2,\n)");
    EXPECT_EQ(resolve(p, 1, root), "(:)");
}

TEST(StyleLookup, FillFromStylesStoresTheChainsValueInAUniqueCopy) {
    Content shared = probe();
    Content keep = shared;
    (void)fnd::content::content_field_hash(shared);
    Styles s = list({level(5)});
    StyleChain chain = StyleChain().chain(s);
    element_of<ProbeElem>().fields[0].fill_from_styles(shared, chain);
    EXPECT_EQ(*shared.as<ProbeElem>().level, 5);
    EXPECT_FALSE(keep.as<ProbeElem>().level.has_value());
    EXPECT_FALSE(shared.header().hash.get().has_value());
    // A set field stays as it is.
    Styles t = list({level(6)});
    StyleChain chain2 = chain.chain(t);
    element_of<ProbeElem>().fields[0].fill_from_styles(shared, chain2);
    EXPECT_EQ(*shared.as<ProbeElem>().level, 5);
}

TEST(StyleLookup, ATypeMismatchIsAnInternalError) {
    Styles wrong = list({Property::make(element_of<ProbeElem>(), 0, Str("oops"))});
    StyleChain chain = StyleChain().chain(wrong);
    try {
        (void)element_of<ProbeElem>().fields[0].from_styles(chain);
        FAIL() << "no panic";
    } catch (const morla_utils::InternalError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "attempted to read a value of a different type than was written probe.level: \"oops\"");
    }
}

TEST(StyleApply, StyledContent) {
    Content a = text("a");
    // An empty list gives back the very same content.
    EXPECT_TRUE(fnd::styles::content_styled_with_map(a, Styles()).ptr_eq(a));
    a.set_span(native_test::sp(3));
    Content s = fnd::styles::content_styled_with_map(a, list({level(1)}));
    ASSERT_TRUE(s.is<StyledElem>());
    EXPECT_TRUE(s.span().is_detached());
    EXPECT_TRUE(s.as<StyledElem>().child.ptr_eq(a));
    // Styling styled content puts the new entries in front (inner wins).
    Content twice = fnd::styles::content_styled_with_map(s, list({level(2)}));
    EXPECT_TRUE(twice.as<StyledElem>().child.ptr_eq(a));
    EXPECT_EQ(fnd::styles::styles_debug(twice.as<StyledElem>().styles),
              "[Set(probe.level: 2), Set(probe.level: 1)]");
    Content thrice = fnd::styles::content_styled(twice, level(3));
    EXPECT_EQ(thrice.as<StyledElem>().styles.size(), 3u);
    EXPECT_EQ(fnd::content::content_debug(thrice),
              "#Set(probe.level: 3)\n#Set(probe.level: 2)\n#Set(probe.level: 1)\nText(a)");
    // The original styled content is unchanged.
    EXPECT_EQ(s.as<StyledElem>().styles.size(), 1u);
}

TEST(StyleChains, SuffixFlattenAndTrunk) {
    Styles l1 = list({level(1)});
    Styles l2 = list({level(2), size(3)});
    Styles l3 = list({size(4)});
    StyleChain root;
    StyleChain a = root.chain(l1);
    StyleChain b = a.chain(l2);
    StyleChain c = b.chain(l3);
    EXPECT_EQ(c.depth(), 4u);
    EXPECT_EQ(fnd::styles::style_chain_suffix(c, 4).size(), 0u);
    EXPECT_EQ(fnd::styles::styles_debug(fnd::styles::style_chain_suffix(c, 0)),
              "[Set(probe.level: 1), Set(probe.level: 2), Set(probe.size: 3), Set(probe.size: 4)]");
    EXPECT_EQ(fnd::styles::styles_debug(fnd::styles::style_chain_suffix(c, 2)),
              "[Set(probe.level: 2), Set(probe.size: 3), Set(probe.size: 4)]");
    EXPECT_EQ(fnd::styles::style_chain_flatten(b).size(), 3u);

    Content x = text("x");
    using Pair = fnd::styles::ContentWithChain;
    EXPECT_EQ(fnd::styles::common_style_trunk(std::vector<Pair>{}), std::nullopt);
    Pair same[] = {{&x, &c}, {&x, &c}};
    EXPECT_EQ(*fnd::styles::common_style_trunk(same), &c);
    Styles l4 = list({size(5)});
    StyleChain d = b.chain(l4);  // a sibling of c
    Pair siblings[] = {{&x, &c}, {&x, &d}};
    EXPECT_EQ(*fnd::styles::common_style_trunk(siblings), &b);
    Pair uneven[] = {{&x, &c}, {&x, &a}};
    EXPECT_EQ(*fnd::styles::common_style_trunk(uneven), &a);
}

// A show rule or a revocation in any link counts, under short and long links
// of properties alike, and only links of properties count as none.
TEST(StyleChains, RecipesAreFoundInAnyLink) {
    Styles shorter = list({level(1), size(2)});
    Styles longer;
    for (std::int64_t i = 0; i < 9; ++i) longer.push(Style(size(i)));
    Styles shown;
    shown.push(Style(fnd::styles::Recipe{Value::none(), text("r")}));
    Styles revoked;
    revoked.push(Style(fnd::styles::Revocation{1}));
    Styles mixed = list({level(3)});
    mixed.push(Style(fnd::styles::Recipe{Value::none(), text("r")}));

    const StyleChain root;
    EXPECT_FALSE(fnd::styles::style_chain_has_recipes(root));
    const StyleChain long_link = root.chain(longer);
    const StyleChain short_link = long_link.chain(shorter);
    const StyleChain plain = short_link.chain(shorter);
    EXPECT_FALSE(fnd::styles::style_chain_has_recipes(plain));
    for (const Styles* rules : {&shown, &revoked, &mixed}) {
        const StyleChain bottom = root.chain(*rules);
        const StyleChain over = bottom.chain(shorter);
        const StyleChain over_long = over.chain(longer);
        const StyleChain deep = over_long.chain(shorter);
        EXPECT_TRUE(fnd::styles::style_chain_has_recipes(deep)) << fnd::styles::styles_debug(*rules);
        const StyleChain newest = short_link.chain(*rules);
        EXPECT_TRUE(fnd::styles::style_chain_has_recipes(newest)) << fnd::styles::styles_debug(*rules);
    }
}

// A chain's digest is kept in each link; it must follow the entries and the
// split into links, not where the links live or which digest came first.
TEST(StyleChains, DigestsFollowTheEntriesOfEveryLink) {
    namespace st = fnd::styles;
    Styles l1 = list({level(1)});
    Styles l1_again = list({level(1)});
    Styles l2 = list({size(3)});
    Styles l3 = list({level(2)});
    Styles empty;
    const StyleChain root;
    const StyleChain a = root.chain(l1);
    const StyleChain b = a.chain(l2);
    // Newest link first: only `b2` is hashed before its parent.
    const StyleChain a2 = root.chain(l1_again);
    const StyleChain b2 = a2.chain(l2);
    EXPECT_EQ(st::style_chain_digest(b2), st::style_chain_digest(b));
    EXPECT_EQ(st::style_chain_digest(a2), st::style_chain_digest(a));
    EXPECT_NE(st::style_chain_digest(a), st::style_chain_digest(b));
    EXPECT_NE(st::style_chain_digest(a.chain(l3)), st::style_chain_digest(b));
    // An empty link still counts; so does the split of entries into links.
    EXPECT_NE(st::style_chain_digest(b.chain(empty)), st::style_chain_digest(b));
    Styles joined = list({level(1), size(3)});
    EXPECT_NE(st::style_chain_digest(root.chain(joined)), st::style_chain_digest(b));
    // A link on a known digest hashes like the whole chain.
    EXPECT_EQ(st::style_link_digest(b, st::style_chain_digest(a)), st::style_chain_digest(b));
    EXPECT_EQ(st::style_link_digest(root, std::nullopt), st::style_chain_digest(root));
    // A copied link keeps its digest; one hashed deep down needs no recursion.
    const StyleChain copy = b;
    EXPECT_EQ(st::style_chain_digest(copy), st::style_chain_digest(b));
    std::vector<StyleChain> deep;
    deep.reserve(200000);
    deep.emplace_back(l1, nullptr);
    for (int i = 1; i < 200000; ++i) deep.emplace_back(i % 2 ? l2 : l3, &deep.back());
    std::vector<StyleChain> deep_again;
    deep_again.reserve(200000);
    deep_again.emplace_back(l1_again, nullptr);
    for (int i = 1; i < 200000; ++i) deep_again.emplace_back(i % 2 ? l2 : l3, &deep_again.back());
    (void)st::style_chain_digest(deep_again[1000]);  // part known already
    EXPECT_EQ(st::style_chain_digest(deep.back()), st::style_chain_digest(deep_again.back()));
}

TEST(StyleEntries, HashesAndDebugForms) {
    Styles a = list({level(1)});
    Styles b = list({level(1)});
    Styles c = list({level(2)});
    EXPECT_EQ(fnd::styles::style_entry_hash(a.entries()[0]), fnd::styles::style_entry_hash(b.entries()[0]));
    EXPECT_NE(fnd::styles::style_entry_hash(a.entries()[0]), fnd::styles::style_entry_hash(c.entries()[0]));
    EXPECT_TRUE(a.entries()[0].hash.get().has_value());  // cached

    Styles misc;
    misc.push(Style(Property::make(element_of<ProbeElem>(), fnd::styles::kLabelField, Str("l"))));
    misc.push(Style(Property::make(element_of<ProbeElem>(), 40, std::int64_t{1})));
    misc.push(Style(fnd::styles::Revocation{3}));
    misc.push(Style(fnd::styles::Recipe{Value::none(), text("r")}));
    EXPECT_EQ(fnd::styles::styles_debug(misc),
              "[Set(probe.label: \"l\"), Set(probe.internal: 1), RecipeIndex(3), Show(Text(r))]");
}

}  // namespace
