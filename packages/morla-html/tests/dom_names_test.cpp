// Tag and attribute name checks and the casts built on them.
#include <string>

#include <gtest/gtest.h>

#include "morla_html/dom/names.hpp"
#include "morla_library/foundations/collections/dict.hpp"

namespace {

namespace fnd = morla_library::foundations;
using morla_html::dom::check_attr_name;
using morla_html::dom::check_tag_name;

// Folds a result into one string, ok or the error message, so that a table can hold both outcomes
// in a single column.
std::string tag_error(std::string_view t) {
    auto r = check_tag_name(t);
    return r.is_ok() ? "ok" : std::string(r.error().view());
}

std::string attr_error(std::string_view t) {
    auto r = check_attr_name(t);
    return r.is_ok() ? "ok" : std::string(r.error().view());
}

TEST(DomNames, TagNames) {
    // A hyphen makes a name a custom element with stricter rules, so DIV passes but x-Y does not.
    // The order of checks shows in names with two faults: My-Tag! reports the invalid character
    // before the capital M, and Div-x its first letter before anything else. Reserved names must
    // match in full, so font-faces is accepted. A character of several bytes is reported whole,
    // not byte by byte.
    struct Case {
        const char* name;
        const char* outcome;
    } cases[] = {
        {"div", "ok"},
        {"DIV", "ok"},
        {"h1", "ok"},
        {"1a", "ok"},
        {"my-widget", "ok"},
        {"abc-", "ok"},
        {"font-faces", "ok"},
        {"x-Y", "custom element name must not contain uppercase letters"},
        {"My-widget", "custom element name must start with a lowercase letter"},
        {"Div-x", "custom element name must start with a lowercase letter"},
        {"-x", "custom element name must start with a lowercase letter"},
        {"font-face", "name is reserved and not valid for a custom element"},
        {"annotation-xml", "name is reserved and not valid for a custom element"},
        {"missing-glyph", "name is reserved and not valid for a custom element"},
        {"a b", "the character \" \" is not valid in a tag name"},
        {"My-Tag!", "the character \"!\" is not valid in a tag name"},
        {"\xc3\xa9", "the character \"\xc3\xa9\" is not valid in a tag name"},
        {"", "tag name must not be empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(tag_error(c.name), c.outcome) << c.name;
}

TEST(DomNames, AttributeNames) {
    // Attribute names are freer than tag names: capitals, non-ASCII letters and even < are
    // accepted. Refused are whitespace, the signs that end a name in markup, such as = and >, and
    // Unicode noncharacters. Those that cannot be shown, such as a tab or U+FFFE, appear escaped
    // in the message.
    struct Case {
        const char* name;
        const char* outcome;
    } cases[] = {
        {"data-x", "ok"},
        {"onClick", "ok"},
        {"aria-label", "ok"},
        {"\xc3\xa9", "ok"},
        {"<x", "ok"},
        {"a b", "the character \" \" is not valid in an attribute name"},
        {"a=b", "the character \"=\" is not valid in an attribute name"},
        {"a/b", "the character \"/\" is not valid in an attribute name"},
        {"a>b", "the character \">\" is not valid in an attribute name"},
        {"a\tb", "the character \"\\t\" is not valid in an attribute name"},
        {"a\xef\xbf\xbe", "the character \"\\u{fffe}\" is not valid in an attribute name"},
        {"x\xef\xb7\x90", "the character \"\\u{fdd0}\" is not valid in an attribute name"},
        {"", "attribute name must not be empty"},
    };
    for (const Case& c : cases) EXPECT_EQ(attr_error(c.name), c.outcome) << c.name;
}

TEST(DomNames, AcceptedNamesAreInternedUnchanged) {
    // The accepted name must keep its capitals; lowering them here would change what is written
    // out.
    EXPECT_EQ(morla_utils::pico::pico_resolve(check_tag_name("DIV").value()).view(), "DIV");
    // Interned names are compared as they are, so two spellings of class stay distinct.
    EXPECT_NE(check_attr_name("class").value(), check_attr_name("Class").value());
}

TEST(DomNames, TagFromValue) {
    EXPECT_TRUE(morla_html::tag_from_value(fnd::Value::from_str("p")).is_ok());
    // The value is refused for its type, before any check of the name takes place.
    const auto r = morla_html::tag_from_value(fnd::Value::from_int(1));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().message().view(), "expected string, found integer");
}

TEST(DomNames, AttrsFromValueReportsTheFirstProblemInOrder) {
    fnd::dict::DictMap map;
    // Both entries are wrong, the first by its value and the second by its name. The expected
    // error is that of id, which came in first although "a b" sorts before it, so entries are
    // checked in insertion order, and names are not all checked ahead of the values.
    map.insert(morla_utils::CompactStr("id"), fnd::Value::from_int(1));
    map.insert(morla_utils::CompactStr("a b"), fnd::Value::from_str("x"));
    const auto r = morla_html::attrs_from_value(fnd::Value::from_dict(fnd::dict::Dict(std::move(map))));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().message().view(), "expected string, found integer");
    // Something other than a dictionary is refused as a whole, with its own type in the message.
    const auto not_dict = morla_html::attrs_from_value(fnd::Value::from_str("x"));
    ASSERT_TRUE(not_dict.is_err());
    EXPECT_EQ(not_dict.error().message().view(), "expected dictionary, found string");
}

TEST(DomNames, TagCategories) {
    EXPECT_EQ(morla_html::tag_category_of("div"), morla_html::kCategoryBlock);
    EXPECT_EQ(morla_html::tag_category_of("strong"), 1);
    EXPECT_EQ(morla_html::tag_category_of("script"), morla_html::kCategoryScript);
    // template shares the category of script, although the two are different elements.
    EXPECT_EQ(morla_html::tag_category_of("template"), morla_html::kCategoryScript);
    EXPECT_EQ(morla_html::tag_category_of("mfrac"), morla_html::kCategoryMathml);
    // The name is a valid custom element by the checks above but belongs to no known category, so
    // a valid name may still be unknown here.
    EXPECT_EQ(morla_html::tag_category_of("my-widget"), morla_html::kCategoryUnknown);
}

}  // namespace
