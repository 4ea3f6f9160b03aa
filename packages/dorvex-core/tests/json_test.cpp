// The one JSON writer (both layouts), the parser and the reader's messages,
// byte for byte.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/options.hpp"

namespace {

using namespace dorvex_core;
using json::format_number;
using options::ConvertOptions;
using page::PageSize;

// Parses with the library directly, so the message can only come from the options reader; the text
// must be valid JSON, or parse throws. "(read)" stands for success.
std::string options_message(std::string_view text) {
    auto r = ConvertOptions::deserialize(nlohmann::json::parse(text));
    return r.is_ok() ? "(read)" : r.error();
}

// Gives the parser's message, or "(read)" when the text was accepted. Without other limits the
// ones for requests apply, which refuse repeated keys.
std::string parse_message(std::string_view text, json::ParseLimits limits = json::WIRE_LIMITS) {
    auto r = json::parse(text, limits);
    return r.is_ok() ? "(read)" : r.error();
}

TEST(JsonWriter, Numbers) {
    // Whole values keep ".0", so they read back as floating point. Plain digits are used up to
    // 9999999999999998.0 and an exponent from 1e16; at the small end 1e-5 is still written out
    // while 1.5e-7 is not. JSON has no NaN or infinity, so these become null, and negative zero
    // keeps its sign.
    const std::pair<double, const char*> cases[] = {{11.0, "11.0"},
                                                    {10.5, "10.5"},
                                                    {595.2755905511812, "595.2755905511812"},
                                                    {1e15, "1000000000000000.0"},
                                                    {1e16, "1e16"},
                                                    {1.5e-7, "1.5e-7"},
                                                    {1e-5, "0.00001"},
                                                    {-2.25, "-2.25"},
                                                    {0.0, "0.0"},
                                                    {-0.0, "-0.0"},
                                                    {2.5e300, "2.5e300"},
                                                    {-1e-300, "-1e-300"},
                                                    {NAN, "null"},
                                                    {INFINITY, "null"},
                                                    {-INFINITY, "null"},
                                                    {9999999999999998.0, "9999999999999998.0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(format_number(value), text) << value;
}

TEST(JsonWriter, Strings) {
    const std::pair<std::string_view, const char*> cases[] = {
        {"", R"("")"},
        {"a\"b\\c/", R"("a\"b\\c/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"ñ €😀", "\"ñ €😀\""},
        {"\x0b", R"("\u000b")"},
        // A path that isn't UTF-8 (Linux allows any bytes) still gives JSON.
        {"a\xff\"b\xc3", "\"a\xEF\xBF\xBD\\\"b\xEF\xBF\xBD\""},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(json::json_string(text), written) << text;
}

TEST(JsonWriter, Layouts) {
    // One series of calls is written in both layouts, so the two results may differ only in white
    // space.
    const auto write = [](json::Writer::Layout layout) {
        std::string out;
        json::Writer w(out, layout);
        w.begin_object();
        w.field("a", 1u).field("empty", std::vector<int>{}).key("o").begin_object().end_object();
        w.field("list", std::vector<std::string>{"x", "y"});
        // An empty optional is written as null; the member isn't left out.
        w.key("nested").begin_object().field("n", std::optional<double>{}).end_object();
        w.end_object();
        return out;
    };
    EXPECT_EQ(write(json::Writer::Layout::Compact),
              R"({"a":1,"empty":[],"o":{},"list":["x","y"],"nested":{"n":null}})");
    // Each level indents by two spaces, but an empty array or object stays on one line as [] or
    // {}.
    EXPECT_EQ(write(json::Writer::Layout::Pretty), R"({
  "a": 1,
  "empty": [],
  "o": {},
  "list": [
    "x",
    "y"
  ],
  "nested": {
    "n": null
  }
})");
    // Named values by name, not by the order they were added in.
    std::map<std::string, std::string> vars;
    vars["page"] = "3";
    vars["chars"] = "12";
    vars["Z"] = "z";
    vars["\xc3\xa9"] = "e";
    // Names are ordered by byte value, so the capital Z (5A) comes before c (63), and the two-byte
    // é, which starts with C3, comes last.
    EXPECT_EQ(json::to_json(vars), "{\"Z\":\"z\",\"chars\":\"12\",\"page\":\"3\",\"\xc3\xa9\":\"e\"}");
    EXPECT_EQ(json::to_json(std::int64_t{-7}), "-7");
    // The byte type is written as a number, not as the character with that code.
    EXPECT_EQ(json::to_json(std::uint8_t{200}), "200");
}

// The writer gathers bytes before they reach the string: tokens across its
// blocks, texts longer than one, keys checked when compiled or at run time,
// and every whole value in the string while the writer still lives.
TEST(JsonWriter, LongOutputs) {
    for (const auto layout : {json::Writer::Layout::Compact, json::Writer::Layout::Pretty}) {
        const bool pretty = layout == json::Writer::Layout::Pretty;
        const std::string colon = pretty ? ": " : ":";
        std::string out;
        // The expected text is put together by hand beside the writer's calls, one step for each,
        // with json_string and format_number supplying the pieces tested above.
        std::string want;
        json::Writer w(out, layout);
        w.begin_object();
        want += "{";
        std::string big(1500, 'x');
        // The quote and the invalid byte sit deep inside the long text, so escaping and replacing
        // are tested far from its start.
        big[700] = '"';
        big[1200] = '\xff';
        const std::string plain_big(1100, 'p');
        // Ends in a lone lead byte and holds a newline, so a key known only at run time needs both
        // an escape and a replacement.
        const std::string runtime_key = "k\n\xc3";
        for (int i = 0; i < 300; ++i) {
            if (i) want += ",";
            if (pretty) want += "\n  ";
            const std::string value = "v" + std::to_string(i);
            // The five ways of writing a member take turns, 60 times each. Most keys therefore
            // repeat within one object, and the writer is expected to write them all: refusing
            // repeats is the parser's work.
            switch (i % 5) {
                case 0:
                    w.field("a\"b", value);
                    want += json::json_string("a\"b") + colon + json::json_string(value);
                    break;
                case 1:
                    // 151 leaves 1 when divided by 5, so the long text with the quote and the bad
                    // byte is written in this branch, once. Another number here must leave 1 as
                    // well, or the long text is never used.
                    w.field(runtime_key, i == 151 ? big : value);
                    want +=
                        json::json_string(runtime_key) + colon + json::json_string(i == 151 ? big : value);
                    break;
                case 2:
                    w.field("n", -0.5 * i);
                    want += "\"n\"" + colon + format_number(-0.5 * i);
                    break;
                case 3:
                    // 33 leaves 3 when divided by 5, so this branch writes the 1,100 plain
                    // characters once, a long text that needs no escaping.
                    w.field("plain", i == 33 ? plain_big : value);
                    want += "\"plain\"" + colon + json::json_string(i == 33 ? plain_big : value);
                    break;
                default:
                    // raw puts the given text in unchanged, so it has to be valid JSON already.
                    // The 600-character key makes each of these members long by itself.
                    w.key(std::string(600, 'k')).raw("[1,2]");
                    want += json::json_string(std::string(600, 'k')) + colon + "[1,2]";
            }
        }
        w.end_object();
        want += pretty ? "\n}" : "}";
        // The writer is still alive here, so closing the outermost object must have moved all
        // gathered bytes into the string.
        EXPECT_EQ(out, want);
        // A second value at the top level follows the first directly, with no comma or line break,
        // and again reaches the string at once.
        w.string("next");
        EXPECT_EQ(out, want + "\"next\"");
    }
}
TEST(JsonParser, Limits) {
    // Limits that differ from the request ones in keeping the last of a repeated key; the other
    // two numbers are the nesting depth and the size in bytes.
    const json::ParseLimits file{json::RepeatedKeys::KeepLast, 127, 1u << 20};
    EXPECT_EQ(parse_message(R"({"a":1,"b":{"c":2,"c":3}})"), "duplicate field `c`");
    // The same key in two separate objects is no repeat.
    EXPECT_EQ(parse_message(R"([{"a":1},{"a":2}])"), "(read)");
    // The repeat comes after a nested array, so the keys seen so far must survive a value being
    // opened and closed in between.
    EXPECT_EQ(parse_message(R"({"scan":{"kinds":[{"k":1,"j":[],"k":2}]}})"), "duplicate field `k`");
    // A repeat is refused even when both values are equal.
    EXPECT_EQ(parse_message(R"({"a":{"x":1},"a":{"x":1}})"), "duplicate field `a`");
    EXPECT_EQ((*json::parse(R"({"a":1,"a":2})", file))["a"], 2);
    EXPECT_EQ(parse_message("\xEF\xBB\xBF{}"), "byte-order mark before the value at line 1, column 1");
    // 127 levels are the most allowed, and one more is refused below.
    EXPECT_EQ(parse_message(std::string(127, '[') + std::string(127, ']')), "(read)");
    EXPECT_EQ(parse_message(std::string(128, '[') + std::string(128, ']')),
              "more than 127 nested arrays and objects");
    // None of these brackets is closed, yet the answer is about depth: the limit is met at the
    // 128th, long before the end of the text.
    EXPECT_EQ(parse_message(std::string(1000000, '[')), "more than 127 nested arrays and objects");
    // The whole text is measured, brackets and comma included: "[1,2]" is 5 bytes against a limit
    // of 4.
    EXPECT_EQ(parse_message("[1,2]", {json::RepeatedKeys::Refuse, 127, 4}),
              "JSON text of 5 bytes, more than the 4 allowed");
    // For these three, trailing text, empty input and invalid UTF-8, only the refusal matters, not
    // the wording.
    EXPECT_NE(parse_message("{} x"), "(read)");
    EXPECT_NE(parse_message(""), "(read)");
    EXPECT_NE(parse_message("\"\xff\""), "(read)");
    // Members come back in ascending byte order; integers and floats apart.
    const auto v = *json::parse(R"({"b":4.0,"a":4,"B":-4})");
    std::string keys;
    for (const auto& [k, x] : v.items()) keys += k;
    // Capitals have lower byte values than small letters, so B comes before a and b.
    EXPECT_EQ(keys, "Bab");
    EXPECT_TRUE(v["b"].is_number_float());
    EXPECT_TRUE(v["a"].is_number_unsigned());
    EXPECT_TRUE(v["B"].is_number_integer());
}

// The quick reader and the library read every text alike: the same value
// (types included) or the same message.
TEST(JsonParser, QuickReaderAgreesWithTheLibrary) {
    // Running every case under both rules for repeated keys also compares the two readers where
    // one rule accepts a text and the other refuses it.
    const json::ParseLimits keep_last{json::RepeatedKeys::KeepLast, 127, 1u << 20};
    // The numbers include the edges of the 64-bit ranges, such as 18446744073709551615 and the
    // value one above it, along with forms JSON forbids, such as 01 and 1. without digits after
    // the point. Texts holding a zero byte are given their length, as a plain literal would be cut
    // there. The bracket runs sit at the depth limit, one past it and well past it.
    const std::vector<std::string> cases = {
        R"({"job":1,"options":{"page_size":"Letter","body_size_pt":11.0,"tab_width":4,"title":null}})",
        R"( [ true , false , null , "" , "a\"b\\c\/d\b\f\n\r\t" ] )",
        R"("\u00e9\ud83d\ude00")",
        "\"\xc3\xa9\"",
        "\"\xed\xa0\x80\"",
        R"("\ud800")",
        R"("\x")",
        "0",
        "-0",
        "-0.0",
        "0.5",
        "1e5",
        "1E+5",
        "2.5e-3",
        "1e400",
        "-1e400",
        "1e-400",
        "00",
        "01",
        "1.",
        ".5",
        "-",
        "+1",
        "1e",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "123456789012345678901234567890",
        "0.1000000000000000055511151231257827",
        "[1,]",
        "[,1]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "{\"a\":1 \"b\":2}",
        "[1 2]",
        "tru",
        "nul",
        "falsey",
        "[] []",
        "\"\t\"",
        std::string("\"a\0b\"", 5),
        std::string("[1]\0", 4),
        "\x01",
        "  ",
        R"({"a":1,"a":2})",
        R"({"b":{"c":2,"c":3}})",
        std::string(127, '[') + std::string(127, ']'),
        std::string(128, '[') + std::string(128, ']'),
        std::string(200, '[') + std::string(200, ']'),
        "[" + std::string(300, ' ') + "]",
        "\r\n{\t}\n"};
    for (const auto& text : cases) {
        for (const auto& limits : {json::WIRE_LIMITS, keep_last}) {
            const auto quick = json::parse(text, limits);
            const auto library = json::detail::parse_with_library(text, limits);
            // Fatal, because the branches below read a value or an error from both results and
            // need both to be in the same state.
            ASSERT_EQ(quick.is_ok(), library.is_ok()) << text;
            if (quick.is_ok()) {
                EXPECT_EQ(*quick, *library) << text;
                // The library's equality treats 4 and 4.0 as equal, so the dumps are compared too:
                // they show the difference at any depth.
                EXPECT_EQ(quick->dump(), library->dump()) << text;
                // A dump can't tell a signed integer from an unsigned one, as both print as 4, so
                // the type of the outermost value is checked as well.
                EXPECT_EQ(quick->type(), library->type()) << text;
            } else {
                EXPECT_EQ(quick.error(), library.error()) << text;
            }
        }
    }
}

TEST(OptionsReader, Messages) {
    // Members are read in ascending order of their keys and the first problem ends the reading. So
    // "aaa" is reported before the bad body_font, while "zzz" comes after it and is never reached.
    // Numbers must fit the type: 4294967295 is the largest u32 and the next one is refused. A
    // whole number written as 4.0 isn't taken for an integer.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"aaa": 1, "body_font": 3})", nullptr},  // unknown field aaa, checked below
        {R"({"zzz": 1, "body_font": 3})", "invalid type: integer `3`, expected string or map"},
        {R"({"tab_width": 256})", "invalid value: integer `256`, expected u8"},
        {R"({"tab_width": -2})", "invalid value: integer `-2`, expected u8"},
        {R"({"tab_width": 4.0})", "invalid type: floating point `4.0`, expected u8"},
        {R"({"tab_width": "4"})", "invalid type: string \"4\", expected u8"},
        {R"({"nb_output_max_lines": 4294967295})", "(read)"},
        {R"({"nb_output_max_lines": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"math": "typeset"})", "unknown variant `typeset`, expected `Typeset` or `Source`"},
        {R"({"orientation": "portrait"})",
         "unknown variant `portrait`, expected one of `Auto`, `Portrait`, `Landscape`"},
        {R"({"orientation": {"Portrait": 1}})", "invalid type: integer `1`, expected unit"},
        {R"({"orientation": {"Auto": null, "Portrait": null}})",
         "invalid value: map, expected map with a single key"},
        {R"({"orientation": {}})", "invalid value: map, expected map with a single key"},
        {R"({"page_size": "Custom"})", "invalid type: unit variant, expected struct variant"},
        {R"({"page_size": {"Custom": {"w_pt": 1}}})", "missing field `h_pt`"},
        {R"({"page_size": {"Custom": [1, 2]}})", "invalid type: sequence, expected struct variant"},
        {R"({"encoding": "Named"})", "invalid type: unit variant, expected newtype variant"},
        {R"({"watermark": {"Custom": null}})", "invalid type: null, expected a string"},
        {R"({"title": 5})", "invalid type: integer `5`, expected a string"},
        {R"({"header": null})", "invalid type: null, expected struct HeaderFooter"},
        {R"({"header": {"middle": ""}})",
         "unknown field `middle`, expected one of `left`, `center`, `right`"},
        {R"({"header": ["a", "b", "c", "d"]})", "invalid length 4, expected fewer elements in array"},
        {R"({"image_layout": {"ContactSheet": {"cols": 300, "rows": 2}}})",
         "invalid value: integer `300`, expected u8"},
        {R"({"margins": {"Custom": {}}})", "missing field `top`"},
        {R"({"body_size_pt": true})", "invalid type: boolean `true`, expected f64"},
        {"null", "invalid type: null, expected struct ConvertOptions"},
        {R"("A4")", "invalid type: string \"A4\", expected struct ConvertOptions"},
        {R"(["A4"])", "(read)"},
        {R"(["A4", null])", "invalid type: null, expected string or map"},
    };
    // Only the first row has no message; its text lists every field and is checked in part below.
    for (const auto& [text, message] : cases)
        if (message) EXPECT_EQ(options_message(text), message) << text;
    const std::string unknown = options_message(R"({"aaa": 1, "body_font": 3})");
    // Only the two ends of the list are compared, which fixes its first and last fields without
    // repeating the names in between.
    EXPECT_TRUE(unknown.starts_with("unknown field `aaa`, expected one of `page_size`, `orientation`, "))
        << unknown;
    EXPECT_TRUE(unknown.ends_with(", `nb_output_max_lines`, `nb_respect_hidden`")) << unknown;
    // An array gives the fields by position, beginning with page_size; fields past its end keep
    // their defaults.
    EXPECT_EQ(ConvertOptions::deserialize(nlohmann::json::parse(R"(["A4"])"))->page_size,
              PageSize(PageSize::A4));
}

TEST(OptionsReader, Values) {
    // The result is used without asking whether reading worked, so pass only texts that the reader
    // accepts.
    const auto read = [](std::string_view text) {
        return *ConvertOptions::deserialize(nlohmann::json::parse(text));
    };
    // Neither an empty object nor an empty array names a field, so both give the defaults.
    EXPECT_EQ(read("{}"), ConvertOptions{});
    EXPECT_EQ(read("[]"), ConvertOptions{});
    // An integer is accepted where a floating-point number is expected, though not the other way
    // round.
    EXPECT_EQ(read(R"({"body_size_pt": 12})").body_size_pt, 12.0);
    // "-0" is a signed integer to the parser, and zero all the same.
    EXPECT_EQ(read(R"({"tab_width": -0})").tab_width, 0);
    // The reader checks the type, not whether the value makes sense as a size, so -1 is kept.
    EXPECT_EQ(read(R"({"body_size_pt": -1})").body_size_pt, -1.0);
    // The extra member "unit" is passed over here, whereas an unknown member in the options or in
    // a header is an error.
    EXPECT_EQ(read(R"({"page_size": {"Custom": {"w_pt": 1, "h_pt": 2, "unit": "x"}}})").page_size,
              PageSize::custom(1, 2));
    // A choice without contents may be written as its name alone or as an object whose one member
    // is null.
    EXPECT_EQ(read(R"({"orientation": {"Portrait": null}})").orientation, page::Orientation::Portrait);
    EXPECT_EQ(read(R"({"image_layout": {"ContactSheet": {"cols": 5, "rows": 5}}})").image_layout,
              options::ImageLayout::contact_sheet(5, 5));
    // An empty title is a value of its own and is kept apart from null, which means no title.
    EXPECT_EQ(read(R"({"title": ""})").title, std::optional<std::string>(""));
    EXPECT_EQ(read(R"({"title": null})").title, std::nullopt);
    // Two elements fill left and center; the missing right stays empty. A fourth element would be
    // an error.
    EXPECT_EQ(read(R"({"header": ["L", "C"]})").header, (options::HeaderFooter{"L", "C", ""}));
    // The name is kept as given, known or not; reading doesn't look the encoding up.
    EXPECT_EQ(read(R"({"encoding": {"Named": "nothing-known"}})").encoding,
              options::EncodingChoice::named("nothing-known"));
}

}  // namespace
