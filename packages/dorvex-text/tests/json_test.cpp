/*
 * Runs the JSON reader, the counters, the pretty printer and the unescaper on literal texts and
 * compares the results with expected values. The reader's output is flattened by events_of into
 * one line of words, so a table row states both the events handed out and the point where reading
 * stops. The nesting checks build their input with nested_arrays, and errors are compared as a
 * code plus a line number. No state is shared between the tests.
 */
#include "dorvex_text/json.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "dorvex_text/json/events.hpp"
#include "dorvex_text/json/unescape.hpp"

namespace {

using dorvex_text::json::JsonError;
using dorvex_text::json::JsonErrorCode;
using namespace dorvex_text::json::events;

// The events of a text, one word each: { } [ ] for containers, k"key" for a
// key, s n b z (string, number, bool, null) before a scalar's raw text,
// "syntax@L" / "deep@L" for an error at line L, and $ for the end.
std::string events_of(std::string_view text, unsigned max_depth = 512) {
    JsonReader reader(text, max_depth);
    std::string out;
    // The bound keeps a reader that never reports End or Error from hanging the test: after 10000
    // events the result ends in " (no end)", which no expected row contains.
    for (int guard = 0; guard < 10000; ++guard) {
        const JsonEvent e = next_event(reader);
        if (!out.empty()) out += ' ';
        switch (e.tag) {
            case EventTag::StartObject:
                out += '{';
                break;
            case EventTag::EndObject:
                out += '}';
                break;
            case EventTag::StartArray:
                out += '[';
                break;
            case EventTag::EndArray:
                out += ']';
                break;
            case EventTag::Key:
                out += 'k' + std::string(e.raw);
                break;
            case EventTag::Scalar:
                // The kind is used as an index into "snbz", so the letters are right only while
                // ScalarKind numbers string, number, bool and null from 0 in that order. The raw
                // text of a string keeps its quotes.
                out += "snbz"[static_cast<int>(e.kind)] + std::string(e.raw);
                break;
            case EventTag::Error:
                // Every code other than Syntax prints as "deep@". The error is the last word, with
                // no $ after it.
                out += (e.error.code == JsonErrorCode::Syntax ? "syntax@" : "deep@") +
                       std::to_string(e.error.line);
                return out;
            case EventTag::End:
                out += '$';
                return out;
        }
    }
    return out + " (no end)";
}

std::string nested_arrays(std::size_t depth) {
    // The 1 in the middle makes the innermost array non-empty, so it counts as a level too:
    // nested_arrays(2) is "[[1]]" and needs a depth of 2.
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}

}  // namespace

TEST(JsonReader, ReadsEventsAndStopsAtTheFirstFault) {
    struct Case {
        std::string_view text;
        std::string_view events;
    };
    // Words before an error are the events handed out before the fault. "[01]" yields n0 first, as
    // 0 is a whole number and the 1 after it is the fault; "{"a" 1}" yields no key, as the colon
    // is missing. Lines count from 1, so three newlines before the end of the text give syntax@4.
    const Case cases[] = {
        {"{}", "{ } $"},
        {" [ ] ", "[ ] $"},
        {"{\"a\": [1, {}], \"b\": []}", "{ k\"a\" [ n1 { } ] k\"b\" [ ] } $"},
        {"[\"x\\u00e9\\n\", true, false, null, -0.5e+3, 12E7]",
         "[ s\"x\\u00e9\\n\" btrue bfalse znull n-0.5e+3 n12E7 ] $"},
        {"\"caf\xC3\xA9\"", "s\"caf\xC3\xA9\" $"},
        {"", "syntax@1"},
        {" \n\t ", "syntax@2"},
        {"1 2", "n1 syntax@1"},
        {"[1,]", "[ n1 syntax@1"},
        {"{\"a\":1,}", "{ k\"a\" n1 syntax@1"},
        {"{\"a\" 1}", "{ syntax@1"},
        {"{1:2}", "{ syntax@1"},
        {"[01]", "[ n0 syntax@1"},
        {"[1}", "[ n1 syntax@1"},
        {"[\"a\tb\"]", "[ syntax@1"},
        {"[\"a\nb\"]", "[ syntax@1"},
        {"[\"\\u12\"]", "[ syntax@1"},
        {"[\"\\x\"]", "[ syntax@1"},
        {"[\"open", "[ syntax@1"},
        {"[\n\n x", "[ syntax@3"},
        {"[1\n,\n2\n", "[ n1 n2 syntax@4"},
        {"[tru]", "[ syntax@1"},
        {"[-]", "[ syntax@1"},
        {"[1.]", "[ syntax@1"},
        {"[1e]", "[ syntax@1"},
        {"[.5]", "[ syntax@1"},
        {"nullx", "znull syntax@1"},
        {"[] []", "[ ] syntax@1"},
        {"//c\n1", "syntax@1"},
    };
    for (const Case& c : cases) EXPECT_EQ(events_of(c.text), c.events) << c.text;
}

TEST(JsonReader, BoundsNestingByItsMaximumDepth) {
    // Empty containers are never counted against the depth.
    EXPECT_EQ(events_of("{}", 0), "{ } $");
    // Only the outer array uses up a level, as the inner one is empty.
    EXPECT_EQ(events_of("[[]]", 1), "[ [ ] ] $");
    // The error comes without a "[" before it: the level is refused before the start of the array
    // is handed out.
    EXPECT_EQ(events_of("[1]", 0), "deep@1");

    EXPECT_TRUE(dorvex_text::json::validate(nested_arrays(512), 512).is_ok());
    const auto too_deep = dorvex_text::json::validate(nested_arrays(513), 512);
    ASSERT_TRUE(too_deep.is_err());
    EXPECT_EQ(too_deep.error(), (JsonError{JsonErrorCode::TooDeep, 1}));

    // A million levels are refused at the limit, not read into memory.
    EXPECT_EQ(dorvex_text::json::validate(std::string(1'000'000, '['), 512).error().code,
              JsonErrorCode::TooDeep);
}

TEST(JsonReader, RepeatsItsEndAndItsError) {
    JsonReader done("1", 4);
    // Takes the only scalar, so the next call is already at the end.
    next_event(done);
    EXPECT_EQ(next_event(done).tag, EventTag::End);
    EXPECT_EQ(next_event(done).tag, EventTag::End);

    JsonReader failed("[\n}", 4);
    next_event(failed);
    const JsonEvent e = next_event(failed);
    ASSERT_EQ(e.tag, EventTag::Error);
    const JsonEvent again = next_event(failed);
    EXPECT_EQ(again.tag, EventTag::Error);
    EXPECT_EQ(again.error, e.error);
    EXPECT_EQ(e.error.line, 2u);
}

TEST(JsonCount, CountsValuesUntilTheEndOrTheError) {
    using dorvex_text::json::count_items;
    using dorvex_text::json::count_values;
    // The five are the object, the array, 1, 2 and the empty object; the key "m" is not counted.
    EXPECT_EQ(count_values("{\"m\": [1, 2, {}]}", 512), 5u);
    EXPECT_EQ(count_items("{\"m\": [1, 2, {}]}", 512).value(), 5u);
    // A fault after the first number: the count so far, or the error.
    EXPECT_EQ(count_values("{\"m\": [1 x, 2, {}]}", 512), 3u);
    EXPECT_EQ(count_items("{\"m\": [1 x, 2, {}]}", 512).error(), (JsonError{JsonErrorCode::Syntax, 1}));
    EXPECT_EQ(count_values("", 512), 0u);
}

TEST(JsonPretty, IndentsTwoSpacesPerLevel) {
    const auto pretty = dorvex_text::json::pretty_print("{\"a\":[1,{}],\"b\":[]}");
    ASSERT_TRUE(pretty.is_ok());
    EXPECT_EQ(pretty.value(),
              "{\n"
              "  \"a\": [\n"
              "    1,\n"
              "    {}\n"
              "  ],\n"
              "  \"b\": []\n"
              "}");
    struct Case {
        std::string_view text, pretty;
    };
    const Case cases[] = {
        {" 7 ", "7"},
        {"\"s\\u0041\"", "\"s\\u0041\""},
        {"[]", "[]"},
        {"[[1,2],[]]", "[\n  [\n    1,\n    2\n  ],\n  []\n]"},
        {"{\"k\":{\"j\":null}}", "{\n  \"k\": {\n    \"j\": null\n  }\n}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dorvex_text::json::pretty_print(c.text).value(), c.pretty) << c.text;

    EXPECT_EQ(dorvex_text::json::pretty_print("[1,\n2,]").error(), (JsonError{JsonErrorCode::Syntax, 2}));
    // The printer takes no depth argument; its own limit lies at 256 levels, not the 512 used with
    // the reader above.
    EXPECT_EQ(dorvex_text::json::pretty_print(nested_arrays(256)).is_ok(), true);
    EXPECT_EQ(dorvex_text::json::pretty_print(nested_arrays(257)).error().code, JsonErrorCode::TooDeep);
}

TEST(JsonPretty, GivesUpPastSixtyFourMebibytes) {
    // 200 levels of indentation on each of 200,000 lines is far past the limit.
    std::string deep = std::string(200, '[');
    std::string text = deep;
    // Each number gets a line with 400 spaces of indentation, so about 400 KB of input would print
    // as some 80 million bytes, against a limit of 67,108,864. With 200 levels the nesting stays
    // under 256, so only the size can cause the error, which is reported as TooDeep as well.
    for (int i = 0; i < 200'000; ++i) text += "1,";
    text += "1" + std::string(200, ']');
    const auto r = dorvex_text::json::pretty_print(text);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().code, JsonErrorCode::TooDeep);
}

TEST(JsonUnescape, ReplacesEscapesAndBrokenUnitsByTheirText) {
    using dorvex_text::json::unescape::unescape;
    struct Case {
        std::string_view raw, text;
    };
    const Case cases[] = {
        {"\"plain\"", "plain"},
        {"\"", "\""},
        {"bare", "bare"},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\ud83dx\"", "\xEF\xBF\xBDx"},
        {"\"\\u00e9\"", "\xC3\xA9"},
        {"\"\\u00E9\\u20AC\"", "\xC3\xA9\xE2\x82\xAC"},
        {"\"\\ude00\"", "\xEF\xBF\xBD"},
        {"\"\\ud83d\\u0041\"",
         "\xEF\xBF\xBD"
         "A"},
        {"\"\\ud83d\\ud83d\\ude00\"", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"\"\\u12\"", "\xEF\xBF\xBD"},
        {"\"\\u12g4z\"", "\xEF\xBF\xBDz"},
        {"\"\\u00\xC3\xA9"
         "9z\"",
         "\xEF\xBF\xBDz"},
        {"\"a\\\"b\\\\c\\/d\"", "a\"b\\c/d"},
        {"\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t"},
        {"\"\\q\\\xC3\xA9\"", "q\xC3\xA9"},
        {"\"end\\\"", "end"},
        {"end\\", "end"},
        {"\"\\u0000\"", std::string_view("\0", 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(unescape(c.raw), c.text) << c.raw;
}
