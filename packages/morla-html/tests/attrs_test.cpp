// Attribute lists: folding, dictionary form, equality; CSS declarations.
#include "morla_html/attrs.hpp"

#include <string>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/dict.hpp"

namespace {

using morla_html::HtmlAttrs;
using morla_utils::pico::pico_intern;

// Pushes the pairs in the order given, a repeated name included, which the dictionary test below
// depends on.
HtmlAttrs list(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    HtmlAttrs a;
    for (auto [k, v] : pairs) a.push(pico_intern(k), morla_utils::CompactStr(v));
    return a;
}

std::string text(const HtmlAttrs& a) {
    std::string out;
    for (const auto& x : a) {
        if (!out.empty()) out += ' ';
        out += morla_utils::pico::pico_resolve(x.name).view();
        out += '=';
        out += x.value.view();
    }
    return out;
}

TEST(HtmlAttrs, FoldKeepsInnerAndAppendsNewOuterNames) {
    // The first argument is the inner list. Its class=b wins over the outer class=c and stays in
    // second place, while title, found only in the outer list, goes at the end.
    EXPECT_EQ(text(morla_html::attrs_fold(list({{"id", "a"}, {"class", "b"}}),
                                          list({{"class", "c"}, {"title", "d"}}))),
              "id=a class=b title=d");
    EXPECT_EQ(text(morla_html::attrs_fold(HtmlAttrs(), list({{"class", "c"}, {"title", "d"}}))),
              "class=c title=d");
    // Names are compared with their case, so class and Class are two attributes and both stay.
    EXPECT_EQ(text(morla_html::attrs_fold(list({{"class", "a"}}), list({{"Class", "b"}}))),
              "class=a Class=b");
}

TEST(HtmlAttrs, FoldOfManyNamesIsTheSameAsTheLinearOne) {
    HtmlAttrs inner, outer;
    for (int i = 0; i < 100; ++i) inner.push(pico_intern("a" + std::to_string(i)), "in");
    // Names a50 to a99 are in both lists, so the fold holds the 100 inner names plus the 50 outer
    // ones from a100 to a149.
    for (int i = 50; i < 150; ++i) outer.push(pico_intern("a" + std::to_string(i)), "out");
    const HtmlAttrs folded = morla_html::attrs_fold(inner, outer);
    ASSERT_EQ(folded.size(), 150u);
    // Index 99 is a99, a shared name that must keep its inner value. Index 100 is the first name
    // that comes from the outer list alone.
    EXPECT_EQ(folded[99].value.view(), "in");
    EXPECT_EQ(morla_utils::pico::pico_resolve(folded[100].name).view(), "a100");
    EXPECT_EQ(folded[100].value.view(), "out");
}

TEST(HtmlAttrs, DictionaryKeepsFirstPositionAndLastValue) {
    const auto v = morla_html::attrs_to_dict(list({{"a", "1"}, {"b", "2"}, {"a", "3"}}));
    const auto& d = v.as_dict();
    // The second "a" changes the value from 1 to 3 but adds no entry, so "a" still comes before
    // "b".
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d.begin()->first.view(), "a");
    EXPECT_EQ(d.begin()->second.as_str().view(), "3");
}

TEST(HtmlAttrs, EqualityIsOrdered) {
    EXPECT_EQ(list({{"a", "1"}, {"b", "2"}}), list({{"a", "1"}, {"b", "2"}}));
    EXPECT_NE(list({{"a", "1"}, {"b", "2"}}), list({{"b", "2"}, {"a", "1"}}));
}

TEST(HtmlAttrs, PropertiesStaySortedAndReplace) {
    morla_html::Properties p;
    p.push_str("width", "1pt");
    p.push_str("color", "#ff0000");
    // "w" is a prefix of "width" and must sort before it. The second push of width replaces 1pt
    // with 2pt instead of adding an entry.
    p.push_str("w", "x");
    p.push_str("width", "2pt");
    std::string names;
    for (const auto& x : p) names += std::string(x.name) + "=" + std::string(x.value.view()) + ";";
    EXPECT_EQ(names, "color=#ff0000;w=x;width=2pt;");
}

}  // namespace
