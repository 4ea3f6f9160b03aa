// Pages: the paper table, margin and bleed casts with their fold and read
// back, the page set rule and construction, and the shared page breaks.
#include "morla_library/layout/page.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/layout/columns.hpp"
#include "morla_library/layout/margin.hpp"
#include "morla_library/layout/paper.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace layout = morla_library::layout;
namespace el = fnd::element;
using element_test::error_of;
using element_test::set_rule;
using fnd::Value;
using fnd::content::element_of;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using layout::PageElem;
using native_test::ArgsBuilder;
using native_test::Dict;
using native_test::flat;
using native_test::I;
using native_test::repr;
using native_test::S;

// The length has no relative part. Cast to a margin it gains a zero ratio, which is why the
// expected texts below read "0% + 2pt" and not "2pt".
Value pt(double v) { return Value::from_length(layout::Length::from_abs(layout::Abs::pt(v))); }

// ---- papers ---------------------------------------------------------------------------

TEST(Paper, TableHoldsEveryNameOnceInOrder) {
    const auto all = layout::papers();
    // The fixed positions read below exist only if the count is right, so a wrong count stops the
    // test here.
    ASSERT_EQ(all.size(), 107u);
    EXPECT_EQ(all.front().name, "a0");
    EXPECT_EQ(all[4].name, "a4");
    EXPECT_EQ(all.back().name, "presentation-4-3");
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Starting at i + 1 visits each pair once and never compares an entry with itself.
        for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i].name, all[j].name);
        // The lookup must return the address of the table entry, so papers() has to expose the
        // table that paper_by_name searches and not a copy of it.
        EXPECT_EQ(layout::paper_by_name(all[i].name), &all[i]);
    }
}

TEST(Paper, SizesInRawUnits) {
    // One millimetre is 360 raw units: the a4 width of 210 mm is 210 * 360 = 75600 and the height
    // of 297 mm is 106920. Sizes with fractions are written as products to keep the millimetres
    // readable.
    struct Case {
        const char* name;
        double width_raw, height_raw;
    } cases[] = {
        {"a4", 75600, 106920},
        {"us-letter", 215.9 * 360, 279.4 * 360},
        {"iso-id-1", 85.6 * 360, 53.98 * 360},
        {"presentation-16-9", 297 * 360, 167.0625 * 360},
    };
    for (const Case& c : cases) {
        // The paper is fetched through the value cast, so the test covers the path from a string
        // to a size and not just the table.
        auto r = layout::paper_from_value(S(c.name));
        ASSERT_TRUE(r.is_ok()) << c.name;
        EXPECT_DOUBLE_EQ(r.value().width().to_raw(), c.width_raw) << c.name;
        EXPECT_DOUBLE_EQ(r.value().height().to_raw(), c.height_raw) << c.name;
    }
}

TEST(Paper, OnlyExactStringsArePapers) {
    EXPECT_TRUE(layout::paper_accepts(S("fr-couronne-écriture")));
    // Near misses are refused: a different case, a missing accent, a leading space and a value
    // that is no string. The accept test and the cast must agree on each of them, or a value could
    // be let in and then fail.
    for (Value v : {S("A4"), S("fr-couronne-ecriture"), S(" a4"), I(4)}) {
        EXPECT_FALSE(layout::paper_accepts(v)) << repr(v);
        EXPECT_TRUE(layout::paper_from_value(v).is_err()) << repr(v);
    }
}

TEST(Paper, DescriptionWritesMillimetresWithAPoint) {
    const auto info = layout::paper_names_info();
    ASSERT_EQ(info.items().size(), 107u);
    // Whole numbers keep one decimal, so 841 is written 841.0. The items follow the order of the
    // table, which puts a0 first.
    EXPECT_EQ(info.items()[0].docs(), "A paper that is\n841.0\n×\n1189.0\nmillimeters in size.");
    EXPECT_EQ(info.items()[64].docs(), "A paper that is\n85.6\n×\n53.98\nmillimeters in size.");
    // All four decimals of 167.0625 have to survive, so the size is not rounded for display.
    EXPECT_EQ(info.items()[105].docs(), "A paper that is\n297.0\n×\n167.0625\nmillimeters in size.");
}

// ---- margins and bleed ----------------------------------------------------------------

std::string margin_of(Value v) {
    // The value goes through the cast and back again, so a text from here shows what was stored
    // and not what was typed.
    auto r = layout::margin_from_value(std::move(v));
    if (r.is_err()) return "error: " + std::string(r.error().message().view());
    return flat(repr(layout::margin_into_value(r.value())));
}

TEST(Margin, CastsAndReadsBack) {
    // The more specific key wins whatever the order in the dictionary: a named side beats x and y,
    // and those beat rest. So outside: 1pt with x: 2pt gives inside 2pt and outside 1pt. Sides
    // that were not set are left out when read back, and four equal ones shrink to a single value,
    // as rest: auto does to auto. Equal inside and outside sides stay a dictionary, since a single
    // value would lose that they are two-sided.
    struct Case {
        Value in;
        const char* out;
    } cases[] = {
        {Value::auto_(), "auto"},
        {pt(2), "0% + 2pt"},
        {Dict({{"rest", pt(1)}, {"top", pt(2)}}),
         "(top: 0% + 2pt, bottom: 0% + 1pt, left: 0% + 1pt, right: 0% + 1pt)"},
        {Dict({{"x", pt(1)}, {"rest", pt(2)}}),
         "(top: 0% + 2pt, bottom: 0% + 2pt, left: 0% + 1pt, right: 0% + 1pt)"},
        {Dict({{"y", pt(1)}}), "(top: 0% + 1pt, bottom: 0% + 1pt)"},
        {Dict({{"outside", pt(1)}, {"x", pt(2)}}), "(inside: 0% + 2pt, outside: 0% + 1pt)"},
        {Dict({{"inside", pt(1)}, {"outside", pt(1)}, {"top", pt(1)}, {"bottom", pt(1)}}),
         "(top: 0% + 1pt, bottom: 0% + 1pt, inside: 0% + 1pt, outside: 0% + 1pt)"},
        {Dict({{"left", pt(1)}}), "(left: 0% + 1pt)"},
        {Dict({{"rest", Value::auto_()}}), "auto"},
        {Dict({}), "(:)"},
        {Dict({{"inside", pt(2)}, {"left", pt(1)}}),
         "error: `inside` and `outside` are mutually exclusive with `left` and `right`"},
        {Dict({{"top", Value::none()}}), "error: expected relative length or auto, found none"},
        {Dict({{"middle", pt(1)}}),
         "error: unexpected key \"middle\", valid keys are \"left\", \"top\", \"right\", \"bottom\", "
         "\"outside\", \"inside\", \"x\", \"y\", and \"rest\""},
        {I(1), "error: expected relative length, auto, or dictionary, found integer"},
    };
    // margin_of takes its argument by value and moves from that copy, so c.in is still intact for
    // the failure text.
    for (const Case& c : cases) EXPECT_EQ(margin_of(c.in), c.out) << repr(c.in);
}

TEST(Margin, BleedCastsAndReadsBack) {
    auto bleed = [](Value v) {
        auto r = layout::bleed_from_value(std::move(v));
        return r.is_err() ? "error: " + std::string(r.error().message().view())
                          : flat(repr(layout::margin_sides_into_value(r.value())));
    };
    EXPECT_EQ(bleed(pt(1)), "0% + 1pt");
    // Two-sided always reads back as a dictionary.
    EXPECT_EQ(bleed(Dict({{"inside", pt(1)}, {"outside", pt(1)}, {"y", pt(1)}})),
              "(top: 0% + 1pt, bottom: 0% + 1pt, inside: 0% + 1pt, outside: 0% + 1pt)");
    // Unlike a margin, a bleed has no automatic setting, neither as a whole nor for one side. The
    // two messages differ because a single side does not take a dictionary either.
    EXPECT_EQ(bleed(Value::auto_()), "error: expected relative length or dictionary, found auto");
    EXPECT_EQ(bleed(Dict({{"top", Value::auto_()}})), "error: expected relative length, found auto");
    // A default bleed has no side set, which is not the same as four sides of zero: it reads back
    // as an empty dictionary.
    EXPECT_EQ(repr(layout::margin_sides_into_value(layout::Bleed{})), "(:)");
}

// The margin after set rules with these margin arguments, oldest first.
std::string folded(std::vector<Value> settings) {
    // The chains made below link to these styles, so the vector must be complete before the first
    // link is made and must stay alive until the margin has been read.
    std::vector<Styles> rules;
    for (Value& v : settings) {
        auto r = set_rule(element_of<PageElem>(), ArgsBuilder().named("margin", std::move(v)));
        EXPECT_TRUE(r.is_ok()) << error_of(r);
        // A failed rule has already been reported by the check above. An empty set of styles takes
        // its place, because value() must not be called on an error.
        rules.push_back(r.is_ok() ? r.value() : Styles());
    }
    // Chains link to their parents: no reallocation.
    std::vector<StyleChain> chains;
    // One more than the number of rules, for the empty chain at the bottom: three settings need
    // four chains.
    chains.reserve(rules.size() + 1);
    chains.emplace_back();
    // Each new chain hangs on the last one, so the newest setting ends up at the end that is read
    // first.
    for (const Styles& s : rules) chains.push_back(chains.back().chain(s));
    return flat(
        repr(layout::margin_into_value(el::get_from_styles<PageElem, PageElem::kMargin>(chains.back()))));
}

// Sides set by different rules add up: left from the older and top from the newer are both kept.
// In the last case the older inside: 3pt and outside: 1pt come out as left and right, because the
// newest dictionary, which sets only top, is not two-sided.
TEST(Margin, FoldsOverSetRules) {
    // Without any set rule the chain is empty and the default margin is read.
    EXPECT_EQ(folded({}), "auto");
    EXPECT_EQ(folded({Dict({{"left", pt(2)}}), Dict({{"top", pt(1)}})}), "(top: 0% + 1pt, left: 0% + 2pt)");
    // An older auto is passed over; a newer one wins whole.
    EXPECT_EQ(folded({pt(1), Value::auto_(), Dict({{"top", pt(2)}})}),
              "(top: 0% + 2pt, bottom: 0% + 1pt, left: 0% + 1pt, right: 0% + 1pt)");
    EXPECT_EQ(folded({pt(1), Dict({{"top", pt(2)}}), Value::auto_()}), "auto");
    // The flag is the newest setting's own.
    EXPECT_EQ(folded({Dict({{"inside", pt(3)}, {"outside", pt(1)}}), Dict({{"top", pt(2)}})}),
              "(top: 0% + 2pt, left: 0% + 3pt, right: 0% + 1pt)");
}

// The older rule sets all four sides to 5pt and the newer one only the top. Nothing of the 5pt is
// left in the result, where a margin would have kept it on the other three sides.
TEST(Margin, BleedIsNotFolded) {
    const Styles a = set_rule(element_of<PageElem>(), ArgsBuilder().named("bleed", pt(5))).value();
    const Styles b =
        set_rule(element_of<PageElem>(), ArgsBuilder().named("bleed", Dict({{"top", pt(2)}}))).value();
    // The chains are named locals because each one links to its parent, which has to outlive it.
    const StyleChain base;
    const StyleChain ca = base.chain(a);
    const StyleChain cb = ca.chain(b);
    EXPECT_EQ(repr(layout::margin_sides_into_value(el::get_from_styles<PageElem, PageElem::kBleed>(cb))),
              "(top: 0% + 2pt)");
}

TEST(Margin, AutomaticMargin) {
    using layout::Abs;
    // The margin is 2.5/21 of the shorter side: 210 mm * 2.5 / 21 = 25 mm.
    EXPECT_DOUBLE_EQ(layout::auto_margin(Abs::mm(210), Abs::mm(297)).to_raw(), Abs::mm(25).to_raw());
    // With both sides infinite there is nothing to scale, and the result is the 2.5 cm that a
    // width of 210 mm would give.
    EXPECT_DOUBLE_EQ(layout::auto_margin(Abs::inf(), Abs::inf()).to_raw(), Abs::cm(2.5).to_raw());
    // An infinite side is passed over and the finite one counts: 100 mm gives about 11.9 mm.
    EXPECT_DOUBLE_EQ(layout::auto_margin(Abs::mm(100), Abs::inf()).to_raw(),
                     Abs::mm(100 * 2.5 / 21).to_raw());
}

// ---- the page element -----------------------------------------------------------------

std::vector<int> fields_of(const Styles& s) {
    std::vector<int> out;
    // The numbers come out in the order in which the entries are stored, so a comparison with this
    // list checks the order as well as the set.
    for (const auto& e : s.entries()) out.push_back(e.property()->field);
    return out;
}

TEST(Page, PaperFillsTheSizeNotGiven) {
    const auto& page = element_of<PageElem>();
    // The paper and an explicit width compete here. The width must win, and the paper fills in
    // only the height.
    auto r = set_rule(page, ArgsBuilder().pos(S("a5")).named("width", pt(10)));
    ASSERT_TRUE(r.is_ok()) << error_of(r);
    const StyleChain base;
    const StyleChain c = base.chain(r.value());
    EXPECT_EQ(repr(fnd::field_value::into_value(el::get_from_styles<PageElem, PageElem::kWidth>(c))), "10pt");
    // The height comes from a5, 210 mm tall, which is 210 * 72 / 25.4 = 595.28pt.
    EXPECT_EQ(repr(fnd::field_value::into_value(el::get_from_styles<PageElem, PageElem::kHeight>(c))),
              "595.28pt");
    // A rule without arguments stores nothing, not even the default paper size, so it cannot hide
    // a size set by an older rule.
    EXPECT_TRUE(set_rule(page, ArgsBuilder()).value().entries().empty());
    // The footer is given first but flipped comes first in the result: entries follow the order of
    // the element and not that of the arguments. An explicit none for the footer is stored like
    // any other value.
    EXPECT_EQ(
        fields_of(
            set_rule(page,
                     ArgsBuilder().named("footer", Value::none()).named("flipped", Value::from_bool(true)))
                .value()),
        (std::vector<int>{PageElem::kFlipped, PageElem::kFooter}));
    // 65537 is the first count above the limit, so this pins the edge itself.
    EXPECT_EQ(error_of(set_rule(page, ArgsBuilder().named("columns", I(65537)))),
              "number must be at most 65536");
    // paper and body are no fields.
    EXPECT_FALSE(page.field_index("paper"));
    EXPECT_FALSE(page.field_index("body"));
    EXPECT_EQ(page.field_index("foreground"), std::optional<std::uint8_t>(PageElem::kForeground));
}

TEST(Page, DefaultsReadBack) {
    // An empty chain has no entries to find, so each read below ends at the default of its field.
    const StyleChain none;
    // The lambda is generic because the fields have different types, and each needs its own
    // conversion to a value.
    auto v = [&](auto x) { return repr(fnd::field_value::into_value(x)); };
    // The default width is that of a4: 210 mm, again 595.28pt.
    EXPECT_EQ(v(el::get_from_styles<PageElem, PageElem::kWidth>(none)), "595.28pt");
    EXPECT_EQ(v(el::get_from_styles<PageElem, PageElem::kMargin>(none)), "auto");
    EXPECT_EQ(v(el::get_from_styles<PageElem, PageElem::kBleed>(none)), "(:)");
    EXPECT_EQ(v(el::get_from_styles<PageElem, PageElem::kNumberAlign>(none)), "center + bottom");
    EXPECT_EQ(v(el::get_from_styles<PageElem, PageElem::kHeaderAscent>(none)), "30% + 0pt");
    EXPECT_EQ(v(el::get_from_styles<PageElem, PageElem::kBinding>(none)), "auto");
}

TEST(Pagebreak, SharedBreaksAreBuiltOnce) {
    const auto& a = layout::shared_weak_pagebreak();
    const auto& b = layout::shared_boundary_pagebreak();
    // Comparing addresses shows that a second call returns the same object. Equal contents alone
    // would not show that it is built once.
    EXPECT_EQ(&a, &layout::shared_weak_pagebreak());
    EXPECT_FALSE(layout::pagebreak_is_boundary(a.as<layout::PagebreakElem>()));
    EXPECT_TRUE(layout::pagebreak_is_boundary(b.as<layout::PagebreakElem>()));
    // The boundary is internal: no name, but it tells the two apart.
    EXPECT_FALSE(a.elem().field_index("boundary"));
    // The two contents need separate hashers, since a hasher gathers up what it is fed. The
    // boundary has no name to look up, but it must still enter the hash, otherwise both breaks
    // would count as the same content.
    morla_utils::Hasher ha, hb;
    fnd::content::content_hash(a, ha);
    fnd::content::content_hash(b, hb);
    EXPECT_NE(ha.finish128(), hb.finish128());
}

}  // namespace
