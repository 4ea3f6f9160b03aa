// Regex values and the match records of plain-string searches.
#include "morla_library/foundations/regex.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "morla_library/foundations/repr.hpp"
#include "morla_library/foundations/ty.hpp"

namespace {

using namespace morla_library::foundations;
using str::Regex;

std::string repr(const Value& v) { return std::string(repr::value_repr(v).view()); }

// The pattern must be valid, since the value is taken out either way. EXPECT is used because
// ASSERT works only in functions that return void.
Regex compile(std::string_view pattern) {
    auto r = Regex::compile(pattern);
    EXPECT_TRUE(r.is_ok()) << pattern;
    return std::move(r).value();
}

TEST(RegexTest, MatchRecordOfPlainStrings) {
    // "xxab": "ab" at 2.
    EXPECT_EQ(repr(Value::from_dict(str::string_match_to_dict(2, "ab"))),
              "(start: 2, end: 4, text: \"ab\", captures: ())");
    // After "é" (two bytes) the offset counts both.
    const std::string_view hay = "éab";
    // The search works on bytes, so it returns 2 here although "ab" is the second character.
    const std::size_t at = hay.find("ab");
    EXPECT_EQ(repr(Value::from_dict(str::string_match_to_dict(at, "ab"))),
              "(start: 2, end: 4, text: \"ab\", captures: ())");
    // End counts bytes of the text, not characters.
    EXPECT_EQ(repr(Value::from_dict(str::string_match_to_dict(0, "日本"))),
              "(start: 0, end: 6, text: \"日本\", captures: ())");
    // An empty match still yields the four entries, with its end equal to its start. The
    // dictionary must not be shared, so that a caller can change it without copying.
    dict::Dict d = str::string_match_to_dict(0, "");
    ASSERT_EQ(d.size(), 4u);
    EXPECT_TRUE(d.is_unique());
    EXPECT_EQ(d.get("end")->as_int(), 0);
}

TEST(RegexTest, CastTakesOnlyRegexValues) {
    Regex re = compile("a+");
    // Wraps the regex in a dynamic value and casts it back; both the source and equality must
    // survive the round trip.
    auto ok = str::regex_from_value(value_from_dynamic(re));
    ASSERT_TRUE(ok.is_ok());
    EXPECT_EQ(ok.value().source().view(), "a+");
    EXPECT_TRUE(ok.value() == re);

    struct Case {
        Value v;
        const char* message;
    } cases[] = {
        {Value::from_str("a+"), "expected regex, found string"},
        {Value::from_int(1), "expected regex, found integer"},
        {Value::none(), "expected regex, found none"},
    };
    // The loop variable is not const because the cast consumes its value.
    for (Case& c : cases) {
        auto r = str::regex_from_value(std::move(c.v));
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error().message(), c.message);
        EXPECT_EQ(r.error().hint_count(), 0u);
    }
}

TEST(RegexTest, ValueTypeReprAndEquality) {
    Value v = value_from_dynamic(compile(R"(\d+"x)"));
    // Types are compared by address: the value has to refer to the one regex type record.
    EXPECT_EQ(&value_type(v), &ty::kRegexType);
    // The repr escapes both the backslash and the quote of the pattern `\d+"x`.
    EXPECT_EQ(repr(v), R"(regex("\\d+\"x"))");
    // The two were compiled separately, so equality rests on the pattern and not on a shared
    // object.
    EXPECT_TRUE(values_equal(v, value_from_dynamic(compile(R"(\d+"x)"))));
    EXPECT_FALSE(values_equal(v, value_from_dynamic(compile("y"))));
    Value copy = v;
    EXPECT_TRUE(values_equal(v, copy));
}

TEST(RegexTest, MatchingReportsByteOffsetsAndGroups) {
    Regex re = compile(R"((\d+)(x)?)");
    // The count leaves out the whole match, while the groups of a match hold it at index 0. Two
    // captures therefore give three groups.
    EXPECT_EQ(re.capture_count(), 2u);
    EXPECT_TRUE(re.is_match("ab12"));
    EXPECT_FALSE(re.is_match("abc"));

    auto m = re.find_at("é12x 7");
    ASSERT_TRUE(m.has_value());
    // "é" takes bytes 0 and 1, the digits 2 and 3, and "x" byte 4, so the match runs from 2 up to
    // but not including 5.
    EXPECT_EQ(m->start(), 2u);
    EXPECT_EQ(m->end(), 5u);
    ASSERT_EQ(m->groups.size(), 3u);
    EXPECT_EQ(m->groups[1], (str::RegexMatch::Range{2, 4}));
    EXPECT_EQ(m->groups[2], (str::RegexMatch::Range{4, 5}));

    // Continuing at the previous end skips the space and finds "7" at byte 6. The optional group
    // took no part, so it has no range.
    auto next = re.find_at("é12x 7", m->end());
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->start(), 6u);
    EXPECT_FALSE(next->groups[2].has_value());
    EXPECT_FALSE(re.find_at("é12x 7", 7).has_value());
    // A start beyond the end of the text gives no match instead of an error.
    EXPECT_FALSE(re.find_at("abc", 10).has_value());

    // Anchors see the whole text, not the rest after the start.
    Regex anchored = compile("^a");
    EXPECT_TRUE(anchored.find_at("aa", 0).has_value());
    EXPECT_FALSE(anchored.find_at("aa", 1).has_value());
}

TEST(RegexTest, BadPatternsFailWithoutCrashing) {
    EXPECT_TRUE(Regex::compile("(").is_err());
    EXPECT_TRUE(Regex::compile("a{2,1}").is_err());
    // Backreferences are not linear-time and not supported.
    EXPECT_TRUE(Regex::compile(R"((a)\1)").is_err());
    EXPECT_FALSE(Regex::compile("(").error().empty());
}

TEST(RegexTest, SharedAcrossThreads) {
    Regex re = compile("b+c");
    std::vector<std::thread> threads;
    std::atomic<int> hits{0};
    for (int t = 0; t < 4; ++t) {
        // Each thread matches through its own copy of one compiled regex. The counter is shared by
        // reference, so it has to be atomic.
        threads.emplace_back([copy = re, &hits] {
            for (int i = 0; i < 200; ++i) hits += copy.is_match("aabbbc") ? 1 : 0;
        });
    }
    // Joining comes first because the count is complete only then: 4 threads times 200 matches
    // make 800. Destroying a thread that is still joinable would also end the program.
    for (auto& t : threads) t.join();
    EXPECT_EQ(hits.load(), 800);
}

}  // namespace
