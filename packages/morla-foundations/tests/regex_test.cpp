// Regex values and the match records of plain-string searches.
#include "morla_library/foundations/str/regex.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/utf8.hpp"

namespace {

using namespace morla_library::foundations;
using str::Regex;

std::string repr(const Value& v) { return std::string(repr::value_repr(v).view()); }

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
    const std::size_t at = hay.find("ab");
    EXPECT_EQ(repr(Value::from_dict(str::string_match_to_dict(at, "ab"))),
              "(start: 2, end: 4, text: \"ab\", captures: ())");
    // End counts bytes of the text, not characters.
    EXPECT_EQ(repr(Value::from_dict(str::string_match_to_dict(0, "日本"))),
              "(start: 0, end: 6, text: \"日本\", captures: ())");
    dict::Dict d = str::string_match_to_dict(0, "");
    ASSERT_EQ(d.size(), 4u);
    EXPECT_TRUE(d.is_unique());
    EXPECT_EQ(d.get("end")->as_int(), 0);
}

TEST(RegexTest, CastTakesOnlyRegexValues) {
    Regex re = compile("a+");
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
    for (Case& c : cases) {
        auto r = str::regex_from_value(std::move(c.v));
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error().message(), c.message);
        EXPECT_EQ(r.error().hint_count(), 0u);
    }
}

TEST(RegexTest, ValueTypeReprAndEquality) {
    Value v = value_from_dynamic(compile(R"(\d+"x)"));
    EXPECT_EQ(&value_type(v), &ty::kRegexType);
    EXPECT_EQ(repr(v), R"(regex("\\d+\"x"))");
    EXPECT_TRUE(values_equal(v, value_from_dynamic(compile(R"(\d+"x)"))));
    EXPECT_FALSE(values_equal(v, value_from_dynamic(compile("y"))));
    Value copy = v;
    EXPECT_TRUE(values_equal(v, copy));
}

TEST(RegexTest, MatchingReportsByteOffsetsAndGroups) {
    Regex re = compile(R"((\d+)(x)?)");
    EXPECT_EQ(re.capture_count(), 2u);
    EXPECT_TRUE(re.is_match("ab12"));
    EXPECT_FALSE(re.is_match("abc"));

    auto m = re.find_at("é12x 7");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->start(), 2u);
    EXPECT_EQ(m->end(), 5u);
    ASSERT_EQ(m->groups.size(), 3u);
    EXPECT_EQ(m->groups[1], (str::RegexMatch::Range{2, 4}));
    EXPECT_EQ(m->groups[2], (str::RegexMatch::Range{4, 5}));

    auto next = re.find_at("é12x 7", m->end());
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->start(), 6u);
    EXPECT_FALSE(next->groups[2].has_value());
    EXPECT_FALSE(re.find_at("é12x 7", 7).has_value());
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

// `\C` matches one byte, so a match could cut a character in two: refused
// wherever it stands outside a bracket, and only there.
TEST(RegexTest, AnyByteIsRefused) {
    const std::string refused =
        "\\C is not supported: it matches a single byte, which may be part of a character";
    for (std::string_view p : {R"(\C)", R"(a\C+)", R"((?:x|\C))", R"(\\\C)", R"([a]\C)", R"([]]\C)",
                               R"([^]]\C)", R"([[:alpha:]]\C)", R"(\Q\E\C)", R"(\Qab\E(\C))"}) {
        const auto r = Regex::compile(p);
        ASSERT_TRUE(r.is_err()) << p;
        EXPECT_EQ(r.error().view(), refused) << p;
    }
    // Inside a bracket it is no escape the engine knows.
    for (std::string_view p : {R"([\C])", R"([]\C])", R"([[:alpha:]\C])"}) {
        const auto r = Regex::compile(p);
        ASSERT_TRUE(r.is_err()) << p;
        EXPECT_NE(r.error().view(), refused) << p;
    }
    // An escaped backslash before C, quoted text and the category of others.
    for (std::string_view p :
         {R"(\\C)", R"(\Q\C\E)", R"(\pC)", R"(\p{C})", R"([\\C])", R"(\x{43})", R"([\]]\\C)"})
        EXPECT_TRUE(Regex::compile(p).is_ok()) << p;
    EXPECT_TRUE(compile(R"(\\C)").is_match("a\\C"));
    EXPECT_TRUE(compile(R"(\Q\C\E)").is_match("\\C"));
}

// `\B` holds between the two bytes of "Ǆ" as at no boundary of "aǄb": such
// empty matches are passed over, by searches and by the yes-or-no question.
TEST(RegexTest, NoEmptyMatchInsideACharacter) {
    Regex re = compile(R"(\B)");
    EXPECT_FALSE(re.find_at("a\u01C4b").has_value());
    EXPECT_FALSE(re.is_match("a\u01C4b"));
    std::vector<std::size_t> starts;
    const std::string_view text = "a\u01C4b \u01C4\u01C4";
    // Each search starts one byte on, inside the character at times.
    for (std::size_t from = 0; from <= text.size();) {
        const auto m = re.find_at(text, from);
        if (!m) break;
        starts.push_back(m->start());
        from = m->start() + 1;
    }
    EXPECT_EQ(starts, (std::vector<std::size_t>{5, 7, 9}));
    // Inside a match the engine only ever stands at boundaries.
    auto m = compile(R"(\x{1C4}\B)").find_at("a\u01C4\u01C4");
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->start(), 1u);
    EXPECT_EQ(m->end(), 3u);
}

// A class repeated at least n times is matched by a scan of the class's runs:
// every answer must be the one of the same pattern in a group (which the
// engine compiles whole), over texts of mixed scripts, spaces, ill-formed
// UTF-8 and starting offsets inside characters.
TEST(RegexTest, RepeatedClassRunsMatchAsTheWholePattern) {
    const std::string kTheme = R"((?:[\p{Latin}\p{Greek}\p{Cyrillic}\p{Inherited}]|[^\s\pZ\P{Common}]))";
    const std::vector<std::string> patterns = {
        kTheme + "{30,}",   kTheme + "{1,}", kTheme + "{3,}",        R"([^ ]{5,})",
        R"([a-c\-\]]{2,})", R"([^\s]{4,})",  R"((?:[ab]|[\d]){3,})", R"([^a]{2,})",
    };
    // Pieces: ASCII words and spaces, Latin with combining marks, Greek,
    // Cyrillic, CJK, emoji, no-break and ideographic spaces, digits, lone
    // continuation bytes, a truncated sequence, an overlong and a surrogate.
    const std::vector<std::string> pieces = {
        "a",
        "b",
        "c",
        "-",
        "]",
        " ",
        "\t",
        "\n",
        "7",
        "é",
        "e\xCC\x81",
        "\xCE\xB1",
        "\xD0\x96",
        "\xE6\x97\xA5",
        "\xF0\x9F\x98\x80",
        "\xC2\xA0",
        "\xE3\x80\x80",
        "\x80",
        "\xBF",
        "\xE2\x82",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xFF",
        ".",
        ",",
    };
    std::uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>(seed >> 33);
    };
    for (const std::string& pattern : patterns) {
        const Regex run = compile(pattern);
        const Regex whole = compile("(?:" + pattern + ")");
        EXPECT_EQ(run.capture_count(), 0u);
        for (int t = 0; t < 400; ++t) {
            std::string text;
            // Long stretches of one piece now and then, so that runs reach
            // the counts.
            const std::size_t parts = next() % 24;
            for (std::size_t k = 0; k < parts; ++k) {
                const std::string& piece = pieces[next() % pieces.size()];
                const std::size_t times = next() % 5 == 0 ? 1 + next() % 40 : 1;
                for (std::size_t r = 0; r < times; ++r) text += piece;
            }
            ASSERT_EQ(run.is_match(text), whole.is_match(text)) << pattern << " on " << text;
            for (std::size_t from = 0; from <= text.size() + 1; from += 1 + next() % 7) {
                const auto a = run.find_at(text, from);
                const auto b = whole.find_at(text, from);
                ASSERT_EQ(a.has_value(), b.has_value()) << pattern << " on " << text << " from " << from;
                if (a) {
                    EXPECT_EQ(a->start(), b->start()) << pattern << " on " << text << " from " << from;
                    EXPECT_EQ(a->end(), b->end()) << pattern << " on " << text << " from " << from;
                    EXPECT_EQ(a->groups.size(), 1u);
                }
            }
        }
    }
    // Several threads asking about characters not seen yet, at once.
    {
        const Regex run = compile(kTheme + "{3,}");
        const Regex whole = compile("(?:" + kTheme + "{3,})");
        std::string text;
        for (char32_t c = 0x370; c < 0x3000; c += 7) {
            morla_utils::utf8::append(text, c);
            if (c % 5 == 0) text += ' ';
        }
        std::vector<std::pair<std::size_t, std::size_t>> expected;
        for (auto m = whole.find_at(text); m; m = whole.find_at(text, m->end()))
            expected.emplace_back(m->start(), m->end());
        ASSERT_GT(expected.size(), 10u);
        std::atomic<int> agree{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                std::vector<std::pair<std::size_t, std::size_t>> got;
                for (auto m = run.find_at(text); m; m = run.find_at(text, m->end()))
                    got.emplace_back(m->start(), m->end());
                agree += got == expected ? 1 : 0;
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(agree.load(), 4);
    }
    // Patterns near the form keep the engine's answers and errors.
    EXPECT_TRUE(Regex::compile("[a]{1001,}").is_err());
    EXPECT_TRUE(Regex::compile("[b-a]{3,}").is_err());
    EXPECT_EQ(compile("[a]{2,}?").find_at("aaa")->end(), 2u);
    EXPECT_EQ(compile("([a]){2,}").capture_count(), 1u);
    EXPECT_EQ(compile("[[:alpha:]]{2,}").find_at("1ab2")->start(), 1u);
}

// Runs over one class held at once share its compiled form and the answers
// it keeps; each still matches as its own whole pattern, whichever asked
// about a character first.
TEST(RegexTest, RunsOverOneClassHeldAtOnceMatchAsTheirOwnPatterns) {
    const std::string kClass = R"((?:[\p{Latin}\p{Greek}]|[^\s\pZ\P{Common}]))";
    const std::vector<std::string> texts = {
        "",
        "a",
        "ab c",
        "\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\xB4",
        "\xE6\x97\xA5\xE6\x9C\xAC x",
        "xyz\xE2\x80\x94\xCE\xB1\xCE\xB2 12345",
        "\xD0\x96\xD0\x96\xD0\x96 abc def ghi",
        std::string(40, 'q') + " " + std::string(31, 'r'),
        "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 ok",
    };
    std::vector<std::pair<Regex, Regex>> held;
    for (const char* count : {"{1,}", "{3,}", "{30,}", "{1,}"})
        held.emplace_back(compile(kClass + count), compile("(?:" + kClass + count + ")"));
    for (int round = 0; round < 2; ++round) {
        for (const std::string& text : texts) {
            for (std::size_t k = 0; k < held.size(); ++k) {
                const auto& [run, whole] = held[(k + round) % held.size()];
                const auto a = run.find_at(text);
                const auto b = whole.find_at(text);
                ASSERT_EQ(a.has_value(), b.has_value()) << text << " " << k;
                if (a) {
                    EXPECT_EQ(a->start(), b->start()) << text << " " << k;
                    EXPECT_EQ(a->end(), b->end()) << text << " " << k;
                }
            }
        }
    }
}

TEST(RegexTest, SharedAcrossThreads) {
    Regex re = compile("b+c");
    std::vector<std::thread> threads;
    std::atomic<int> hits{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([copy = re, &hits] {
            for (int i = 0; i < 200; ++i) hits += copy.is_match("aabbbc") ? 1 : 0;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(hits.load(), 800);
}

}  // namespace
