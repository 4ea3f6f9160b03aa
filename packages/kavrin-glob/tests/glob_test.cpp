/*
 * Runs `glob_match` over tables of pattern and text pairs and compares its answers with expected
 * ones. Each row goes through `check`, which asks the same question twice, with the prefix flag
 * off and then on. A row expecting false then true is a text that ended while the pattern still
 * wanted more, such as `abc` on `ab`. The last test leaves the tables aside and measures time
 * instead.
 */
#include "kavrin_glob/glob.hpp"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace {

using kavrin_glob::glob_match;

struct Case {
    std::string pattern;
    std::string text;
    bool whole;   // answer with the prefix flag off
    bool prefix;  // answer with it on
};

// EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed pattern
// and text tell which row of a table failed.
void check(const Case& c) {
    EXPECT_EQ(glob_match(c.pattern, c.text, false), c.whole)
        << '"' << c.pattern << "\" on \"" << c.text << '"';
    EXPECT_EQ(glob_match(c.pattern, c.text, true), c.prefix)
        << '"' << c.pattern << "\" on \"" << c.text << "\" as a prefix";
}

// An alternative is chosen by its reach: for `{,b}t` on `bt` the empty one records position 0, `b`
// raises it to 1, and `t` is then compared at 1.
TEST(Glob, ArgumentPatterns) {
    const Case cases[] = {
        {"{,b}t", "t", true, true},    {"{,b}t", "bt", true, true},    {"{,b}t", "", false, true},
        {"{,b}t", "b", false, true},   {"{,b}t", "tt", false, false},  {"{,b}t", "p", false, false},
        {"{,b}t", "bb", false, false}, {"{,b}t", "btt", false, false}, {"{,b}", "", false, true},
        {"{,b}", "b", true, true},     {"{,b}", "bb", false, false},   {"{,b}", "t", false, false},
        {"t*", "ttt", true, true},     {"{t,p}b", "pb", true, true},   {"{t,p}b", "p", false, true},
    };
    for (const Case& c : cases) check(c);
}

TEST(Glob, EmptyAlternativeAtStartCounts) {
    // The empty first alternative matches at position 0, which must count as a match.
    check({"{,x}y", "y", true, true});
    // The group opens at position 1 here: the empty alternative records 1, `x` fails on `b`, and
    // matching resumes after the group at that same `b`.
    check({"a{,x}b", "ab", true, true});
    // A group opens only while text remains, so at the end of the text it cannot match.
    check({"{,x}", "", false, true});
    check({"a{,x}", "a", false, true});
}

// A lone `*` or `?` must not take a separator, while `**` may cross several; a `/` in the pattern
// also accepts a backslash in the text.
TEST(Glob, PathsAndStars) {
    const Case cases[] = {
        {"*.txt", "b.txt", true, true},
        {"*.txt", "a/b.txt", false, false},
        {"**/*.txt", "a/b.txt", true, true},
        {"**/*.txt", "a/b/c.txt", true, true},
        {"**", "a/b/c", true, true},
        {"a/**", "a/b/c", true, true},
        {"a/**/b", "a/b", true, true},
        {"a/**/b", "a/x/y/b", true, true},
        {"a/**/**/**/b", "a/x/b", true, true},
        {"a/*/b", "a/x/y/b", false, false},
        {"a/b", "a\\b", true, true},
        {"a?c", "abc", true, true},
        {"a?c", "a/c", false, false},
        {"a*", "abc", true, true},
        {"*", "", true, true},
        {"", "", true, true},
        {"", "a", false, false},
        {"abc", "ab", false, true},
        // Going back to a `**` met at the same separator must not loop.
        {"**/*", "/a", true, true},
        {"**/*", "a//b", true, true},
        {"**/a", "/a", true, true},
    };
    for (const Case& c : cases) check(c);
}

// Each leading `!` flips the answer, but a broken pattern is false even when negated, as `![`
// shows. A `]` right after the opening bracket and a `-` right before the closing one are plain
// members.
TEST(Glob, ClassesNegationAndEscapes) {
    const Case cases[] = {
        {"!a", "b", true, true},      {"!a", "a", false, false},    {"!!a", "a", true, true},
        {"[!a]", "b", true, true},    {"[!a]", "a", false, false},  {"[^a]", "b", true, true},
        {"[a-c]", "b", true, true},   {"[a-c]", "d", false, false}, {"[]a]", "]", true, true},
        {"[a-]", "-", true, true},    {"[\\]]", "]", true, true},   {"[", "a", false, false},
        {"![", "a", false, false},    {"[a", "a", false, false},    {"a\\", "ab", false, false},
        {"!a\\", "ab", false, false}, {"\\*", "*", true, true},     {"\\*", "x", false, false},
        {"\\a", "a", true, true},     {"\\t", "\t", true, true},    {"\\n", "\n", true, true},
        {"\\b", "\b", true, true},    {"}", "}", true, true},       {",", ",", true, true},
    };
    for (const Case& c : cases) check(c);
}

// Ten open groups are the most the matcher can store, so ten nested braces match and eleven answer
// false.
TEST(Glob, BraceGroups) {
    const Case cases[] = {
        {"{a,b}", "a", true, true},
        {"{a,b}", "c", false, false},
        {"{a,ab}c", "abc", true, true},
        {"x{a,{b,c}}y", "xcy", true, true},
        {"{*.txt,*.md}", "a.md", true, true},
        {"{a,b", "c", false, false},
        {std::string(10, '{') + "a" + std::string(10, '}'), "a", true, true},
        {std::string(11, '{') + "a" + std::string(11, '}'), "a", false, false},
    };
    for (const Case& c : cases) check(c);
}

TEST(Glob, BacktrackingIsBounded) {
    // Stars in nested groups backtrack with a degree that grows with the
    // nesting; the answer must still come quickly.
    const std::string pattern = "*{*{*{*}*}*{*{*}*}(}*{*{*{*}*}*}(";
    const std::string text = "[a!*,?b`" + std::string(4000, 'x');
    const auto start = std::chrono::steady_clock::now();
    // Giving up at the step limit also answers false, so this holds whether the search finishes or
    // is cut short.
    EXPECT_FALSE(glob_match(pattern, text, false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
