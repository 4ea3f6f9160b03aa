// The casts of the font settings.
#include <gtest/gtest.h>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/text/font/cast.hpp"

namespace {

using namespace morla_library::text::font;
using morla_library::foundations::Value;
namespace fnd = morla_library::foundations;

// Compiles the pattern with the library's own regex type and wraps it as a dynamic value, so a
// cast meets a regex and not a string. The result is unwrapped at once, so a pattern passed here
// has to compile.
Value regex(std::string_view pattern) {
    return fnd::value_from_dynamic(fnd::str::Regex::compile(pattern).value());
}

Value dict(std::vector<std::pair<const char*, Value>> entries) {
    fnd::dict::DictMap map;
    for (auto& [k, v] : entries) map.insert(fnd::Str(k), std::move(v));
    return Value::from_dict(fnd::dict::Dict(std::move(map)));
}

std::string message(const morla_library::diag::HintedString& e) { return std::string(e.message().view()); }

TEST(FontCast, Weights) {
    // Integers are clamped to 100..900 instead of being refused, and 450 is not rounded to a
    // hundred. -5 also catches a narrowing to 16 bits before the clamp, which would make it 65531
    // and then 900.
    const std::pair<std::int64_t, std::uint16_t> ints[] = {
        {-5, 100}, {0, 100}, {450, 450}, {1000, 900}, {70000, 900}};
    for (auto [n, want] : ints)
        EXPECT_EQ(font_weight_from_value(Value::from_int(n)).value().to_number(), want) << n;
    EXPECT_EQ(font_weight_from_value(Value::from_str("semibold")).value().to_number(), 600);
    EXPECT_TRUE(font_weight_from_value(Value::from_str("Bold")).is_err());
    const auto f = font_weight_from_value(Value::from_float(700.0));
    ASSERT_TRUE(f.is_err());
    // rfind from position 0 can match at the start alone, so this checks the prefix and leaves the
    // rest of the wording free.
    EXPECT_EQ(message(f.error()).rfind("expected integer, ", 0), 0u) << message(f.error());
}

TEST(FontCast, Styles) {
    EXPECT_EQ(font_style_from_value(Value::from_str("oblique")).value(), FontStyle::Oblique);
    EXPECT_TRUE(font_style_from_value(Value::from_str("Italic")).is_err());
    // A smaller distance is a closer match: italic and oblique are nearer to each other than
    // normal is to italic.
    EXPECT_EQ(font_style_distance(FontStyle::Italic, FontStyle::Oblique), 1);
    EXPECT_EQ(font_style_distance(FontStyle::Normal, FontStyle::Italic), 2);
    // The ratio is kept in thousandths and clamped to 500..2000, so 0.3 becomes 500 and 3.0
    // becomes 2000. 1.1 has no exact binary form and still has to land on 1100.
    const std::pair<double, std::uint16_t> ratios[] = {{0.3, 500}, {1.0, 1000}, {1.1, 1100}, {3.0, 2000}};
    for (auto [r, want] : ratios) EXPECT_EQ(FontStretch::from_ratio(r).to_per_mille(), want) << r;
}

TEST(FontCast, Families) {
    EXPECT_EQ(font_family_from_value(Value::from_str("Libertinus Serif")).value(),
              font_family_from_value(Value::from_str("libertinus serif")).value());
    EXPECT_EQ(font_family_from_value(Value::from_symbol(fnd::symbol::Symbol::single(U'A'))).value().name,
              "a");
    const auto full =
        font_family_from_value(dict({{"name", Value::from_str("Noto")}, {"covers", regex("\\p{Han}")}}));
    ASSERT_TRUE(full.is_ok());
    EXPECT_EQ(full.value().name, "noto");
    EXPECT_TRUE(full.value().covers.has_value());

    const auto no_name = font_family_from_value(dict({{"covers", Value::from_str("latin-in-cjk")}}));
    EXPECT_EQ(message(no_name.error()), "dictionary does not contain key \"name\"");
    // A valid name does not excuse an unknown key: the cast fails and its message lists the
    // accepted ones.
    const auto extra =
        font_family_from_value(dict({{"name", Value::from_str("A")}, {"size", Value::from_int(1)}}));
    EXPECT_NE(message(extra.error()).find("valid keys are"), std::string::npos) << message(extra.error());
    EXPECT_TRUE(font_family_from_value(dict({{"name", Value::from_int(1)}})).is_err());
    EXPECT_TRUE(font_family_from_value(Value::from_int(1)).is_err());
}

TEST(FontCast, Covers) {
    EXPECT_TRUE(covers_from_value(Value::from_str("latin-in-cjk")).is_ok());
    // A string that reads like a pattern is not one.
    EXPECT_TRUE(covers_from_value(Value::from_str("[a-z]")).is_err());
    // Each pattern matches one character. In "[]a]" the first bracket after the opening one is a
    // member of the class, and "é" is two bytes in UTF-8 but one character, so lengths cannot be
    // judged in bytes.
    for (const char* ok : {"[a-zA-Z]", "\\p{Han}", ".", "a", "\\d", "\\W", "[[:alpha:]]", "[]a]", "\\.", "é"})
        EXPECT_TRUE(covers_from_value(regex(ok)).is_ok()) << ok;
    // These all compile, as the helper unwraps the result, so the refusal comes from the cast.
    // They cover a sequence, alternation, repetition, a group, an anchor, a flag and a word
    // boundary.
    for (const char* bad : {"ab", "a|b", "a+", "(a)", "^", "(?i)a", "[a-z]b", "\\b"}) {
        const auto r = covers_from_value(regex(bad));
        ASSERT_TRUE(r.is_err()) << bad;
        EXPECT_EQ(message(r.error()), "coverage regex may only use dot, letters, and character classes");
        EXPECT_EQ(r.error().hint_count(), 1u);
    }
}

}  // namespace
