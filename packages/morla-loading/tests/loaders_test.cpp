// The data loaders and `read`: decoding into values, the exact failures and
// where they are placed, and the bounds that hostile data runs into.
#include "morla_library/loading/loaders.hpp"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/loading/encode.hpp"
#include "morla_library/loading/read.hpp"
#include "native_test_support.hpp"

namespace {

using namespace morla_library::loading;
using morla_library::diag::Diagnostic;
using morla_library::diag::DiagnosticList;
using morla_library::foundations::ValueKind;
using morla_library::world::FileError;
using morla_syntax::path::PathRoot;

// A value on one line: containers as (a, b) and (k: v), everything else as
// its representation.
std::string repr(const Value& v) {
    if (v.is(ValueKind::Array)) {
        const auto& a = v.as_array();
        std::string out = "(";
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (i > 0) out += ", ";
            out += repr(a[i]);
        }
        // A single item gets a trailing comma, so [1] prints as "(1,)" and an empty array as "()".
        return out + (a.size() == 1 ? ",)" : ")");
    }
    if (v.is(ValueKind::Dict)) {
        const auto& d = v.as_dict();
        // An empty dictionary must not print like an empty array.
        if (d.empty()) return "(:)";
        std::string out = "(";
        bool first = true;
        for (const auto& [k, item] : d) {
            if (!first) out += ", ";
            first = false;
            const std::string key(k.view());
            // A key is printed bare when it consists of lowercase letters, "-" and "_". Others are
            // quoted, so "1" or a key with "$" appears in quotes. A bare true or null in an
            // expected text is therefore still a string key.
            const bool plain =
                !key.empty() && key.find_first_not_of("abcdefghijklmnopqrstuvwxyz-_") == std::string::npos;
            out += plain ? key : native_test::repr(Value::from_str(k));
            out += ": " + repr(item);
        }
        return out + ")";
    }
    // Scalars use the shared helper, which keeps 1 and 1.0 apart; the expected texts rely on that
    // to tell integers from floats.
    return native_test::repr(v);
}
namespace fnd = morla_library::foundations;

// Copies the text, so the result may outlive its argument.
Bytes bytes_of(std::string_view s) { return Bytes(std::vector<std::uint8_t>(s.begin(), s.end())); }
// Borrows the text without copying, so the string must stay alive while the span is in use.
std::span<const std::uint8_t> span_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
// Takes an absolute path below the project root. The path must be valid, as neither value() is
// checked.
PathId intern(std::string_view p) {
    return morla_syntax::path::path_id_intern(
               RootedPath{PathRoot::project(), morla_syntax::path::vpath_new(p).value()})
        .value();
}
// Reserves the full length first, since the bounds tests ask for hundreds of thousands of repeats.
// A count of zero gives an empty string, which the CBOR and TOML cases may pass through.
std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Serves the files it was given; every other path is missing.
class FileWorld final : public morla_library::world::World {
public:
    // Keyed by the raw value of the interned path id, so lookups must use the id of the same root
    // and path.
    std::map<std::uint16_t, Bytes> files;

    // The loaders take raw bytes through file(), so these tests need no parsed sources.
    morla_utils::Result<morla_syntax::Source, FileError> source(PathId) const override {
        return morla_utils::err(FileError{FileError::Kind::NotSource, {}});
    }
    morla_utils::Result<Bytes, FileError> file(PathId id) const override {
        auto it = files.find(id.raw());
        // Hands out the stored Bytes, which share their buffer; a test below checks with ptr_eq
        // that `read` passes it on uncopied.
        if (it != files.end()) return it->second;
        // The missing path is reported without its leading slash, as in "data/a.json".
        const RootedPath& p = morla_syntax::path::path_id_resolve(id);
        return morla_utils::err(FileError{FileError::Kind::NotFound,
                                          CompactStr(morla_syntax::path::vpath_without_slash(p.path))});
    }
    std::optional<fnd::Datetime> today(std::optional<fnd::Duration>) const override { return std::nullopt; }
};

// Inline data: what a decoder gives, or the message of its failure placed
// at the argument.
Span arg_span() { return native_test::sp(100); }
// With no file id, a failure has to stay at the argument and carry its line and column in the
// message. That lets the tables below check places as plain text.
LoadedData inline_data(std::string_view data) { return LoadedData{arg_span(), std::nullopt, bytes_of(data)}; }

// Turns success and failure into one string, so a table can hold both. A failure is expected to
// consist of exactly one error and is marked with "error: ".
template <class F>
std::string outcome(F&& load, std::string_view data) {
    morla_library::diag::SourceResult<Value> r = load(inline_data(data));
    if (r.is_ok()) return repr(r.value());
    EXPECT_EQ(r.error().size(), 1u);
    return "error: " + std::string(r.error()[0].message.view());
}

// The data is a std::string because CBOR input may contain zero bytes, which would cut off a plain
// C string.
struct Case {
    std::string data;
    std::string expected;
};

// The input is added to the failure output, since all rows of a table share this one line.
template <class F>
void expect_cases(F&& load, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(outcome(load, c.data), c.expected) << c.data;
}

// ---- JSON -----------------------------------------------------------------------

TEST(LoadJson, MapsNumbersKeysAndNesting) {
    // Integers reach from -9223372036854775808 to 9223372036854775807, and one step beyond either
    // end turns into a float instead of failing. For a repeated key the last value wins but the
    // first position is kept, so {a, b, a} gives (a: 2, b: 0).
    expect_cases(load_json,
                 {
                     {"[1, 2.0, 9223372036854775808, -9223372036854775808, -9223372036854775809]",
                      "(1, 2.0, 9.223372036854776e18, -9223372036854775808, -9.223372036854776e18)"},
                     {R"({"b": [true, null], "a": "x\u00e9"})", "(b: (true, none), a: \"xé\")"},
                     {R"({"a": 1, "b": 0, "a": 2})", "(a: 2, b: 0)"},
                     {" \t\r\n\"s\" \n", "\"s\""},
                     {"{}", "(:)"},
                 });
}

// Places are counted from one. Unexpected end points just past the input, so "[1," fails at column
// 4 and empty input at 1:1. A number out of range points at its last digit: in "  1e400" that is
// column 7. Input that is not UTF-8 still gets a column, here that of the bad byte.
TEST(LoadJson, ReaderFailuresCarryTheirPlace) {
    expect_cases(
        load_json,
        {
            {"[1, x]", "error: failed to parse JSON (expected value at 1:5)"},
            {"[1] 2", "error: failed to parse JSON (trailing characters at 1:5)"},
            {"{\"a\" 1}", "error: failed to parse JSON (expected `:` at 1:6)"},
            {"{1: 2}", "error: failed to parse JSON (key must be a string at 1:2)"},
            {"[1 2]", "error: failed to parse JSON (expected `,` or `]` at 1:4)"},
            {"[1,", "error: failed to parse JSON (unexpected end of input at 1:4)"},
            {"", "error: failed to parse JSON (unexpected end of input at 1:1)"},
            {"\"a\nb\"", "error: failed to parse JSON (control character in string must be escaped at 1:3)"},
            {"\"\\q\"", "error: failed to parse JSON (invalid escape at 1:3)"},
            {"[\n  1e400]", "error: failed to parse JSON (number out of range at 2:7)"},
            {"\"\xff\"", "error: failed to parse JSON (invalid UTF-8 in string at 1:2)"},
        });
}

// The mark is the three bytes EF BB BF in front of otherwise valid JSON. It gets its own message
// and a hint, because an editor does not show it; the last check proves that the rest would load.
TEST(LoadJson, ByteOrderMarkFailsWithAHint) {
    auto r = load_json(inline_data("\xEF\xBB\xBF{}"));
    ASSERT_TRUE(r.is_err());
    const Diagnostic& d = r.error()[0];
    EXPECT_EQ(d.message.view(), "failed to parse JSON (unexpected Byte Order Mark at 1:1)");
    // Stops here when the hint is missing, before hints[0] is read.
    ASSERT_EQ(d.hints.size(), 1u);
    EXPECT_EQ(d.hints[0].text.view(), "JSON requires UTF-8 without a BOM");
    EXPECT_TRUE(load_json(inline_data("{}")).is_ok());
}

// Only TOML hands date-times over as marker dictionaries; elsewhere such a
// dictionary is ordinary data.
TEST(LoadJson, TheDatetimeMarkerIsJustADictionary) {
    // The key appears in quotes because "$" is not among the characters that repr prints bare.
    EXPECT_EQ(outcome(load_json, R"({"$__toml_private_datetime": "2024-01-02"})"),
              "(\"$__toml_private_datetime\": \"2024-01-02\")");
}

TEST(LoadJson, AFailureInAProjectFileIsPlacedInThatFile) {
    const PathId file = intern("/data/bad.json");
    // Here the data has a file id, so the failure moves from the argument into that file.
    const LoadedData loaded{arg_span(), file, bytes_of("{\n  \"a\": x\n}")};
    auto r = load_json(loaded);
    ASSERT_TRUE(r.is_err());
    const Diagnostic& d = r.error()[0];
    // The same failure inline would end in "at 2:8"; in a file the span says it.
    EXPECT_EQ(d.message.view(), "failed to parse JSON (expected value)");
    // The "x" is byte 9: two bytes for the first line, two spaces, three for the quoted key, then
    // the colon and a space. The span is empty, so its end is 9 as well.
    EXPECT_EQ(d.span.span, morla_syntax::span::span_from_offset(file, 9));
    EXPECT_EQ(d.span.end_offset(), 9u);
}

// ---- nesting and size bounds (all formats) ----------------------------------------

struct DepthCase {
    // One format's way to nest: open is repeated, middle stands once in the centre, and close is
    // repeated behind it. The loader is a plain function pointer, so the formats can share one
    // loop.
    const char* format;
    morla_library::diag::SourceResult<Value> (*load)(const LoadedData&);
    std::string open, middle, close;
};

TEST(LoadBounds, NestingIsBoundedInEveryFormat) {
    // For CBOR, 81 starts an array of one item and a zero byte is the integer 0. That byte is
    // built with std::string(1, '\0'), as a literal would end at it. Arrays with a stated length
    // have no end mark, so close is empty.
    const std::vector<DepthCase> cases = {
        {"JSON", &load_json, "[", "1", "]"},
        {"YAML", &load_yaml, "[", "1", "]"},
        {"CBOR", &load_cbor, "\x81", std::string(1, '\0'), ""},
        {"XML", &load_xml, "<a>", "", "</a>"},
    };
    for (const DepthCase& c : cases) {
        // XML children arrays sit between elements, so elements count alone.
        const auto nested = [&](std::size_t n) { return repeat(c.open, n) + c.middle + repeat(c.close, n); };
        // The limit itself must still load: the scalar in the centre does not count as a further
        // level.
        auto ok = c.load(inline_data(nested(kMaxDataDepth)));
        EXPECT_TRUE(ok.is_ok()) << c.format;
        // One level more pins the exact limit. The 200000 levels show that the reader stops with
        // an error and does not follow the nesting until the stack runs out.
        for (std::size_t n : {kMaxDataDepth + 1, std::size_t(200000)}) {
            auto r = c.load(inline_data(nested(n)));
            ASSERT_TRUE(r.is_err()) << c.format << " " << n;
            EXPECT_TRUE(r.error()[0].message.view().starts_with(std::string("failed to parse ") + c.format +
                                                                " (maximum nesting depth exceeded"))
                << r.error()[0].message.view();
        }
    }
}

TEST(LoadBounds, TomlKeysCannotNestWithoutBound) {
    // Builds a key with the given number of segments: dotted(3) is "a.a.a = 1". Each segment
    // before the last opens a table, so a long key nests without a single bracket.
    const auto dotted = [](std::size_t segments) { return repeat("a.", segments - 1) + "a = 1\n"; };
    EXPECT_TRUE(load_toml(inline_data(dotted(kMaxDataDepth))).is_ok());
    // The views point into temporary strings, which live until the call returns; the joined text
    // is a copy, so nothing dangles afterwards.
    const auto cat = [](std::initializer_list<std::string_view> parts) {
        std::string out;
        for (std::string_view p : parts) out.append(p);
        return out;
    };
    // Depth can be built up in several ways: by one long key, by a table header of 401 segments,
    // by a header of 201 together with a key of 101, or by 130 inline tables whose two-part keys
    // reach a depth of 260.
    for (const std::string& text :
         {dotted(kMaxDataDepth + 1), dotted(500000), cat({"[", repeat("a.", 400), "a]\nx = 1\n"}),
          cat({"[", repeat("a.", 200), "a]\n", repeat("b.", 100), "b = 1\n"}),
          cat({"x = ", repeat("{a.a = ", 130), "1", repeat("}", 130), "\n"})}) {
        auto r = load_toml(inline_data(text));
        ASSERT_TRUE(r.is_err()) << text.substr(0, 40);
        EXPECT_TRUE(
            r.error()[0].message.view().starts_with("failed to parse TOML (maximum nesting depth exceeded"))
            << r.error()[0].message.view();
    }
    // Dots inside strings and values are no keys.
    EXPECT_TRUE(load_toml(inline_data("x = \"" + repeat("a.", 1000) + "\"\n\"" + repeat(".", 1000) +
                                      "\" = [1.5, 2.5]\n"))
                    .is_ok());
}

TEST(LoadBounds, YamlAliasesCountAsWhatTheyExpandTo) {
    // Nine levels of ten aliases each would stand for a billion values.
    std::string doc = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    // Each level is a list of ten aliases of the level before it, so a1 stands for 100 strings and
    // a2 for 1000, while the document grows by just one short line per level.
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i), prev = std::to_string(i - 1);
        doc.append("a").append(n).append(": &a").append(n).append(" [*a").append(prev);
        // Starts at 1 because the first alias was already written together with the opening
        // bracket.
        for (int k = 1; k < 10; ++k) doc.append(", *a").append(prev);
        doc += "]\n";
    }
    auto r = load_yaml(inline_data(doc));
    ASSERT_TRUE(r.is_err());
    // Only the start of the message is compared, so the place where the count runs over is left
    // open.
    EXPECT_TRUE(r.error()[0].message.view().starts_with("failed to parse YAML (too many values"))
        << r.error()[0].message.view();

    // A few levels load, and the aliases share their anchor's array.
    auto small = load_yaml(inline_data("a: &a [1, 2]\nb: [*a, *a]\n"));
    ASSERT_TRUE(small.is_ok());
    const fnd::Dict& d = small.value().as_dict();
    const fnd::Array& b = d.get("b")->as_array();
    // Comparing pointers shows that an alias does not copy its anchor's array. Without sharing,
    // even permitted aliases would multiply memory.
    EXPECT_TRUE(b[0].as_array().ptr_eq(d.get("a")->as_array()));
    EXPECT_TRUE(b[1].as_array().ptr_eq(b[0].as_array()));
}

TEST(LoadBounds, AnnouncedCborLengthsReserveNoMoreThanTheInput) {
    // An array that claims 2^62 items, with three bytes behind it.
    auto r = load_cbor(inline_data(std::string("\x9B\x40\x00\x00\x00\x00\x00\x00\x00\x01\x02\x03", 12)));
    ASSERT_TRUE(r.is_err());
    // The failure has to be the missing input, which means that the announced length was not used
    // to reserve memory up front.
    EXPECT_EQ(r.error()[0].message.view(), "failed to parse CBOR (unexpected end of input)");
}

// ---- TOML -----------------------------------------------------------------------

TEST(LoadToml, KeepsDocumentOrder) {
    // The keys are out of alphabetical order on purpose, so sorting would show. The header [b.c]
    // creates b as well as the c inside it.
    EXPECT_EQ(outcome(load_toml, "z = 1\na = [1.5, \"s\", true]\n[m]\nq = 2\n[b.c]\nx = {y = 1, w = 2}\n"),
              "(z: 1, a: (1.5, \"s\", true), m: (q: 2), b: (c: (x: (y: 1, w: 2))))");
    // Both [[t]] headers add to one array, and each table keeps the order of its own keys.
    EXPECT_EQ(outcome(load_toml, "[[t]]\nb = 1\na = 2\n[[t]]\nc = 3\n"), "(t: ((b: 1, a: 2), (c: 3)))");
    // Empty TOML is an empty table, unlike empty JSON, which is an error, and empty YAML, which is
    // none.
    EXPECT_EQ(outcome(load_toml, ""), "(:)");
}

TEST(LoadToml, DatetimesInThePlainFormsBecomeDatetimes) {
    struct DtCase {
        const char* value;
        fnd::DatetimeKind kind;
    };
    // A "T" or a space may separate date and time, and "Z" may be lowercase or absent. Each of
    // these forms fits the datetime value, which leaves the kind to be checked.
    for (const DtCase& c :
         {DtCase{"1979-05-27T07:32:00Z", fnd::DatetimeKind::Datetime},
          DtCase{"1979-05-27 07:32:00z", fnd::DatetimeKind::Datetime},
          DtCase{"1979-05-27T07:32:00", fnd::DatetimeKind::Datetime},
          DtCase{"1979-05-27", fnd::DatetimeKind::Date}, DtCase{"07:32:00", fnd::DatetimeKind::Time}}) {
        auto r = load_toml(inline_data(std::string("d = ") + c.value + "\n"));
        ASSERT_TRUE(r.is_ok()) << c.value;
        const Value& d = *r.value().as_dict().get("d");
        ASSERT_TRUE(d.is(ValueKind::Datetime)) << c.value << " " << repr(d);
        EXPECT_EQ(d.as_datetime().kind(), c.kind);
        // A bare date has no time, so its minute cannot be compared.
        if (d.as_datetime().has_time()) {
            EXPECT_EQ(d.as_datetime().minute(), 32);
        }
    }
    // The marker written out by hand in TOML is a datetime as well.
    auto hand = load_toml(inline_data("d = {\"$__toml_private_datetime\" = \"2024-01-02\"}\n"));
    ASSERT_TRUE(hand.is_ok());
    EXPECT_TRUE(hand.value().as_dict().get("d")->is(ValueKind::Datetime));
}

TEST(LoadToml, OffsetsAndFractionsStayMarkerDictionaries) {
    // Offsets and fractions of a second would be lost in a datetime, so the text is kept under the
    // marker key. An offset of +00:00 is treated as an offset and not as "Z". Trailing zeros of a
    // fraction are dropped: .999900 becomes .9999.
    expect_cases(load_toml, {
                                {"d = 1979-05-27T00:32:00-07:00",
                                 "(d: (\"$__toml_private_datetime\": \"1979-05-27T00:32:00-07:00\"))"},
                                {"d = 1979-05-27T00:32:00+00:00",
                                 "(d: (\"$__toml_private_datetime\": \"1979-05-27T00:32:00+00:00\"))"},
                                {"d = 1979-05-27T00:32:00.999900Z",
                                 "(d: (\"$__toml_private_datetime\": \"1979-05-27T00:32:00.9999Z\"))"},
                                {"d = 07:32:00.5", "(d: (\"$__toml_private_datetime\": \"07:32:00.5\"))"},
                            });
}

TEST(LoadToml, FailuresAreTheReadersAndUtf8IsChecked) {
    // The value starts in column 5 and has 20 digits, so column 25 is just behind it. The reader's
    // own wording is left open, and only the frame and the place are compared.
    auto overflow = load_toml(inline_data("a = 99999999999999999999\n"));
    ASSERT_TRUE(overflow.is_err());
    EXPECT_TRUE(overflow.error()[0].message.view().starts_with("failed to parse TOML ("));
    EXPECT_TRUE(overflow.error()[0].message.view().ends_with(" at 1:25)"))
        << overflow.error()[0].message.view();

    // The place is the second value in column 5, not the repeated key in column 1. A repeated key
    // is an error in TOML, while the JSON, YAML and CBOR tests expect the last value to win.
    auto redefined = load_toml(inline_data("a = 1\na = 2\n"));
    ASSERT_TRUE(redefined.is_err());
    EXPECT_TRUE(redefined.error()[0].message.view().ends_with(" at 2:5)"))
        << redefined.error()[0].message.view();

    // The text is checked before the TOML reader sees it, hence "failed to convert" in place of
    // "failed to parse". The bad byte follows the quote and the "x", in column 7.
    EXPECT_EQ(outcome(load_toml, "a = \"x\xff\""),
              "error: failed to convert to string (file is not valid UTF-8 at 1:7)");
}

// ---- YAML -----------------------------------------------------------------------

TEST(LoadYaml, TypesScalarsByTheCoreSchema) {
    // An empty list entry is null. Hexadecimal takes no sign, so -0x1 stays a string, and 012 is
    // decimal 12, as octal needs 0o. An integer that is too large becomes a float. An unknown tag
    // such as !custom is ignored, while !!str forces a string. Words like yes stay strings. Scalar
    // keys turn into strings, so ~ becomes the key "null", and a repeated key keeps its last
    // value.
    expect_cases(load_yaml, {
                                {"[~, null, Null, , true, False, 12, -0x1, 0x1F, 0o17, +5, 012]",
                                 "(none, none, none, none, true, false, 12, \"-0x1\", 31, 15, 5, 12)"},
                                {"[1.5, .5, 1e3, -.inf, .NaN, 1., 99999999999999999999]",
                                 "(1.5, 0.5, 1000.0, -float.inf, float.nan, 1.0, 1e20)"},
                                {"[\"1\", '2', !!str 3, !custom 4, yes, 1_000]",
                                 "(\"1\", \"2\", \"3\", 4, \"yes\", \"1_000\")"},
                                {"- |\n  text\n- >\n  folded\n  line\n", "(\"text\\n\", \"folded line\\n\")"},
                                {"a: 1\nb:\n  - x\n  - {c: d}\n", "(a: 1, b: (\"x\", (c: \"d\")))"},
                                {"1: one\ntrue: t\n~: n\n", "(\"1\": \"one\", true: \"t\", null: \"n\")"},
                                {"a: 1\na: 2\n", "(a: 2)"},
                                {"", "none"},
                                {"--- 5\n...\n", "5"},
                            });
}

// An alias inside its own anchor would make a value that contains itself, so it is refused while
// the anchor is still open. For the invalid byte the reported column 4 is the opening quote of the
// scalar; the byte itself is in column 5.
TEST(LoadYaml, RefusesWhatItCannotMap) {
    expect_cases(
        load_yaml,
        {
            {"a: 1\n---\nb: 2\n", "error: failed to parse YAML (more than one document at 2:1)"},
            {"? [a]\n: 1\n", "error: failed to parse YAML (mapping keys must be scalars at 1:3)"},
            {"a: &x [1, *x]\n", "error: failed to parse YAML (alias of a node that is not complete at 1:11)"},
            {"x: *nope\n", "error: failed to parse YAML (the referenced anchor is not defined at 1:4)"},
            {"a: [1, 2\nb: 3", "error: failed to parse YAML (end of sequence flow not found at 2:2)"},
            {"a: \"\xff\"\n", "error: failed to parse YAML (invalid UTF-8 at 1:4)"},
        });
}

// ---- CBOR -----------------------------------------------------------------------

std::string hex(std::string_view h) {
    std::string out;
    // Writing i + 1 < size instead of size - 1 keeps empty input from underflowing the unsigned
    // size. A single digit left over at the end is ignored.
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    return out;
}

TEST(LoadCbor, MapsItemsAndRefusesTags) {
    // Integers beyond the signed 64-bit range become floats, as in JSON: 1b with eight ff bytes is
    // 2^64 - 1, and 3b with the same bytes is -2^64. An array opened by 9f has no stated length
    // and runs to the ff. Map keys have to be text, and a repeated key keeps its last value. None
    // of these messages has a line or column, since binary data has no lines.
    expect_cases(load_cbor, {
                                // {"a": [1, -2, 1.5, h'0102', null, true], "b": "x"}
                                {hex("a26161860121f93e00420102f6f561626178"),
                                 "(a: (1, -2, 1.5, bytes(2), none, true), b: \"x\")"},
                                {hex("1bffffffffffffffff"), "1.8446744073709552e19"},
                                {hex("3bffffffffffffffff"), "-1.8446744073709552e19"},
                                {hex("a2616101616102"), "(a: 2)"},
                                {hex("9f0102ff"), "(1, 2)"},
                                {hex("c16161"), "error: failed to parse CBOR (tags are not supported)"},
                                {hex("f7"), "error: failed to parse CBOR (undefined is not supported)"},
                                {hex("e0"), "error: failed to parse CBOR (simple values are not supported)"},
                                {hex("0102"), "error: failed to parse CBOR (trailing data after the item)"},
                                {hex("62ff41"), "error: failed to parse CBOR (invalid UTF-8 in text string)"},
                                {hex("a1016161"), "error: failed to parse CBOR (expected a text string)"},
                                {"", "error: failed to parse CBOR (unexpected end of input)"},
                            });
    // A byte string must arrive as a bytes value and not as an array of integers.
    auto bytes = load_cbor(inline_data(hex("43010203")));
    ASSERT_TRUE(bytes.is_ok());
    ASSERT_TRUE(bytes.value().is(ValueKind::Bytes));
    EXPECT_EQ(bytes.value().as_bytes().size(), 3u);
}

// ---- CSV ------------------------------------------------------------------------

TEST(LoadCsv, ReadsRowsInBothShapes) {
    // load_csv takes a delimiter and a row type besides the data, so each combination is wrapped
    // to fit expect_cases.
    const auto arrays = [](const LoadedData& l) { return load_csv(l, ',', CsvRowType::Array); };
    const auto dicts = [](const LoadedData& l) { return load_csv(l, ',', CsvRowType::Dict); };
    const auto semis = [](const LoadedData& l) { return load_csv(l, ';', CsvRowType::Array); };
    // Blank lines give no row, and a lone carriage return ends one. Inside quotes, a doubled quote
    // stands for one quote, and delimiters and newlines are content. A quote in the middle of an
    // unquoted field is kept, text behind a closing quote is joined on, and a quote left open ends
    // with the input. A byte order mark is dropped, and a trailing comma makes one more empty
    // field.
    expect_cases(arrays, {
                             {"a,b\n1,2\n", "((\"a\", \"b\"), (\"1\", \"2\"))"},
                             {"a,b\r\n\r\n\n1,\r2,3", "((\"a\", \"b\"), (\"1\", \"\"), (\"2\", \"3\"))"},
                             {"\"x,\"\"y\"\"\",\"multi\nline\"\n", "((\"x,\\\"y\\\"\", \"multi\\nline\"),)"},
                             {"a\"b,\"c\"d,\"open", "((\"a\\\"b\", \"cd\", \"open\"),)"},
                             {"\xEF\xBB\xBFh,i\n", "((\"h\", \"i\"),)"},
                             {"", "()"},
                             {"a,", "((\"a\", \"\"),)"},
                         });
    // The first row supplies the keys and is not returned, so a header alone gives an empty array.
    // When two columns share a name, the later one wins.
    expect_cases(dicts, {
                            {"h,k\n1,2\n3,4\n", "((h: \"1\", k: \"2\"), (h: \"3\", k: \"4\"))"},
                            {"h,h\n1,2\n", "((h: \"2\"),)"},
                            {"h,k\n", "()"},
                        });
    // With ";" as the delimiter, the comma is ordinary text.
    expect_cases(semis, {{"a;b,c\n", "((\"a\", \"b,c\"),)"}});
}

TEST(LoadCsv, FailuresNameTheRowAndItsPlace) {
    const auto dicts = [](const LoadedData& l) { return load_csv(l, ',', CsvRowType::Dict); };
    const auto arrays = [](const LoadedData& l) { return load_csv(l, ',', CsvRowType::Array); };
    expect_cases(dicts, {
                            {"h,k\n1,2\n3,4,5\n",
                             "error: failed to parse CSV (found 3 instead of 2 fields in line 3 at 3:1)"},
                            {"h,\xff\n1,2\n", "error: failed to parse CSV (file is not valid UTF-8 at 1:3)"},
                        });
    expect_cases(arrays,
                 {
                     {"a\n\n\"b\nc\",d\n",
                      "error: failed to parse CSV (found 2 instead of 1 fields in line 2 at 3:1)"},
                     // A character cut in two by a delimiter: neither field is text.
                     {"\xEF\xBB,\xBF\n", "error: failed to parse CSV (file is not valid UTF-8 at 1:1)"},
                 });
}

// ---- XML ------------------------------------------------------------------------

TEST(LoadXml, BuildsNodes) {
    // Comments and processing instructions are kept as nodes with an empty tag. Text from an
    // entity, from &amp; and from CDATA joins into one string, "hi&<x>", and whitespace after a
    // child element is kept as text. Namespace declarations do not show up among the attributes;
    // the prefix of p:q is dropped, while the element p:b carries its namespace in a field.
    expect_cases(
        load_xml,
        {
            {"<a x=\"1\">t</a>", "((namespace: none, tag: \"a\", attrs: (x: \"1\"), children: (\"t\",)),)"},
            {"<!-- c --><?pi x?><a/>",
             "((namespace: none, tag: \"\", attrs: (:), children: ()), (namespace: none, tag: \"\", attrs: "
             "(:), children: ()), (namespace: none, tag: \"a\", attrs: (:), children: ()))"},
            {"<!DOCTYPE a [<!ENTITY e \"hi\">]><a>&e;&amp;<![CDATA[<x>]]><b/> </a>",
             "((namespace: none, tag: \"a\", attrs: (:), children: (\"hi&<x>\", (namespace: none, tag: "
             "\"b\", attrs: (:), children: ()), \" \")),)"},
            {"<a xmlns=\"urn:d\" xmlns:p=\"urn:p\" p:q=\"1\" r=\"2\"><p:b/></a>",
             "((namespace: \"urn:d\", tag: \"a\", attrs: (q: \"1\", r: \"2\"), children: ((namespace: "
             "\"urn:p\", tag: \"b\", attrs: (:), children: ()),)),)"},
        });
}

// A wrong closing tag is placed at its name and keeps its prefix in the message, even though the
// finished nodes drop prefixes. A duplicate attribute is placed at the second occurrence, column
// 18. A DOCTYPE that refers to an external file does not make unknown entities acceptable: &nope;
// still fails.
TEST(LoadXml, FailuresHaveTheirOwnTexts) {
    expect_cases(
        load_xml,
        {
            {"<a><b></c></a>", "error: failed to parse XML (found closing tag 'c' instead of 'b' at 1:9)"},
            {"<a><p:b xmlns:p=\"u\"></p:c></a>",
             "error: failed to parse XML (found closing tag 'p:c' instead of 'p:b' at 1:23)"},
            {"<a>&nope;</a>", "error: failed to parse XML (unknown entity 'nope' at 1:4)"},
            {"<!DOCTYPE a SYSTEM \"x.dtd\"><a>&nope;</a>",
             "error: failed to parse XML (unknown entity 'nope' at 1:31)"},
            {"<a>\n  <b x=\"1\" y=\"2\" x=\"3\"/></a>",
             "error: failed to parse XML (duplicate attribute 'x' at 2:18)"},
            {"", "error: failed to parse XML (missing root node at 1:1)"},
            {"<a>", "error: failed to parse XML (unexpected end of input at 1:4)"},
            {"<a/><b/>", "error: failed to parse XML (junk after document element at 1:5)"},
            {"<a>\xff</a>", "error: failed to convert to string (file is not valid UTF-8 at 1:4)"},
        });
}

TEST(LoadXml, FetchesNothingAndBoundsEntityExpansion) {
    // The entity refers to a local file. Loading must end in an error and not put the file's
    // content, or an empty text, into the document.
    auto external =
        load_xml(inline_data("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"));
    ASSERT_TRUE(external.is_err());
    EXPECT_TRUE(external.error()[0].message.view().starts_with(
        "failed to parse XML (external entities are not supported"))
        << external.error()[0].message.view();

    // The entity l0 holds 30 characters, and each further entity repeats the one before it ten
    // times: l1 stands for 300, l2 for 3000. A short document would thus expand to billions of
    // characters, so the reader has to give up on the way.
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"" + repeat("lol", 10) + "\">";
    for (int i = 1; i <= 9; ++i) {
        std::string ref = "&l";
        ref.append(std::to_string(i - 1)).append(";");
        laughs.append("<!ENTITY l")
            .append(std::to_string(i))
            .append(" \"")
            .append(repeat(ref, 10))
            .append("\">");
    }
    laughs += "]><a>&l9;</a>";
    auto r = load_xml(inline_data(laughs));
    ASSERT_TRUE(r.is_err());
    // Which limit is hit first is left open; it only has to be reported as a parse failure.
    EXPECT_TRUE(r.error()[0].message.view().starts_with("failed to parse XML ("))
        << r.error()[0].message.view();
}

// ---- round trips through the encoders -------------------------------------------

TEST(LoadRoundTrip, DecodersReadBackWhatTheEncodersWrite) {
    using native_test::Arr;
    using native_test::B;
    using native_test::Dict;
    using native_test::F;
    using native_test::I;
    using native_test::S;
    // Strings that would read as another type when written plainly.
    const Value tricky = Arr({S("1"), S("true"), S("null"), S("~"), S(""), S("1e3"), S(".inf"), S("0x1F"),
                              S("- a"), S("a: b"), S("#x"), S("multi\nline"), S(" pad ")});
    // Holds neither none nor bytes, so one value can go through JSON, TOML and YAML. INT64_MIN is
    // the integer with the longest way to zero, and the negative zero and nested dictionary add
    // further forms that are easy to lose.
    const Value data = Dict(
        {{"a", I(-3)}, {"b", Arr({B(true), F(1.5), F(-0.0), I(INT64_MIN)})}, {"c", Dict({{"d", tricky}})}});
    namespace enc = morla_library::loading::encode;

    // Failures come back as text instead of being asserted here, so a mismatch shows the decoder's
    // message next to the expected value. The encoded result is held by value, which keeps it
    // alive while the decoder reads a view of it.
    const auto back = [](auto encoded, auto decode) -> std::string {
        if (encoded.is_err()) return "encode error";
        const auto& out = encoded.value();
        DecodeResult r = decode(out);
        return r.is_ok() ? repr(r.value()) : std::string(r.error().message.view());
    };
    const auto text_span = [](const fnd::Str& s) { return span_of(s.view()); };
    // Both layouts must read back to the same value, as pretty printing may change whitespace
    // only.
    for (bool pretty : {true, false}) {
        EXPECT_EQ(back(enc::encode_json(data, pretty),
                       [&](const fnd::Str& s) { return decode_json(text_span(s)); }),
                  repr(data));
        EXPECT_EQ(back(enc::encode_toml(data.as_dict(), pretty),
                       [](const fnd::Str& s) { return decode_toml(s.view()); }),
                  repr(data));
    }
    EXPECT_EQ(back(enc::encode_yaml(data), [&](const fnd::Str& s) { return decode_yaml(text_span(s)); }),
              repr(data));
    // CBOR can hold bytes and none directly, so these two are added for this format alone.
    const Value with_bytes = Arr({data, Value::from_bytes(bytes_of("\x01\x02")), Value()});
    EXPECT_EQ(back(enc::encode_cbor(with_bytes), [](const Bytes& b) { return decode_cbor(b.as_slice()); }),
              repr(with_bytes));
}

// ---- UTF-8 failures and read --------------------------------------------------------

TEST(Utf8Failure, MeasuresTheInvalidSequence) {
    struct U {
        std::string data;
        std::uint64_t offset;
        std::optional<std::uint32_t> length;
    };
    // The length covers the bytes that formed a valid beginning: E2 82 followed by "z" gives 2,
    // and F0 90 80 followed by "(" gives 3. It is empty when the input ends inside a sequence that
    // could still have been completed. ED A0 would begin a surrogate and C0 can start no
    // character, so both give 1.
    for (const U& u :
         {U{"abc\x80", 3, 1}, U{"a\xE2\x82", 1, std::nullopt}, U{"a\xE2\x82z", 1, 2},
          U{"\xF0\x90\x80(", 0, 3}, U{"\xED\xA0\x80", 0, 1}, U{"\xC0\x80", 0, 1}, U{"ok", 2, 1}}) {
        const std::optional<Utf8Failure> f = utf8_check(span_of(u.data));
        // An offset equal to the size marks a row whose text is valid; "ok" is the one such row.
        if (u.offset == u.data.size()) {
            EXPECT_FALSE(f.has_value());
            continue;
        }
        ASSERT_TRUE(f.has_value()) << u.data;
        EXPECT_EQ(f->offset, u.offset) << u.data;
        EXPECT_EQ(f->length, u.length) << u.data;
    }
}

// Calls the loaders the way a document does, through their function records with parsed arguments,
// on top of a small set of files.
class LoaderCallTest : public ::testing::Test {
protected:
    // The calling file; relative paths in the arguments start at its folder, the root.
    PathId main = intern("/main.mrl");
    FileWorld world;
    morla_library::engine::Engine engine;
    fnd::context::Context context;

    void SetUp() override {
        // The tracked world refers to the fixture's world and does not copy it, so files put in
        // afterwards are visible to the engine.
        engine.world = morla_library::engine::TrackedWorld(world);
        put("/notes.txt", "h\u00e9llo\n");
        put("/data/image.bin", "abc\x80z");
        // Ends in the middle of a three-byte character, unlike image.bin, where a complete but
        // invalid byte stands in the middle.
        put("/data/cut.txt", "ab\ncd\xE2\x82");
        put("/data/empty.txt", "");
        put("/data/rows.csv", "a,b\n1,2\n");
        put("/data/bad.json", "[1,\n 2,,]");
        put("/data/a.toml", "x = 1\n");
        put("/data/a.yaml", "x: [1]\n");
        put("/data/a.xml", "<a/>");
        put("/data/a.cbor", hex("a1617801"));
    }
    // Replaces the content when the path already exists.
    void put(std::string_view path, std::string_view data) {
        world.files[intern(path).raw()] = bytes_of(data);
    }

    // Starts an argument list whose spans lie in main. The checks below rely on the first argument
    // getting span number 10 and the second 20.
    native_test::ArgsBuilder args() { return native_test::ArgsBuilder(main.raw()); }
    morla_library::diag::SourceResult<Value> call(const fnd::native::NativeFuncRecord& r, fnd::args::Args a) {
        return fnd::native::native_call(r, engine, context, a);
    }
    // Gives an empty string on success, besides recording the failed expectation, so the caller's
    // comparison fails too and error() is not touched.
    static std::string error_of(const morla_library::diag::SourceResult<Value>& r) {
        EXPECT_TRUE(r.is_err());
        return r.is_err() ? std::string(r.error()[0].message.view()) : std::string();
    }
};

TEST_F(LoaderCallTest, ReadGivesTextOrBytes) {
    using native_test::S;
    // Without an encoding the file is decoded as UTF-8 text.
    auto text = call(read::kRead, args().pos(S("notes.txt")).build());
    ASSERT_TRUE(text.is_ok());
    EXPECT_EQ(text.value().as_str().view(), "h\u00e9llo\n");
    auto same = call(read::kRead, args().pos(S("/notes.txt")).named("encoding", S("utf8")).build());
    ASSERT_TRUE(same.is_ok());
    EXPECT_EQ(same.value().as_str().view(), "h\u00e9llo\n");

    // An encoding of none asks for raw bytes, so the invalid byte in this file is no error.
    auto raw = call(read::kRead, args().pos(S("data/image.bin")).named("encoding", Value()).build());
    ASSERT_TRUE(raw.is_ok());
    ASSERT_TRUE(raw.value().is(ValueKind::Bytes));
    // The caller gets the world's own buffer, not a copy.
    EXPECT_TRUE(raw.value().as_bytes().ptr_eq(world.files.at(intern("/data/image.bin").raw())));
    // The last `encoding` counts.
    auto last =
        call(read::kRead,
             args().pos(S("data/image.bin")).named("encoding", S("utf8")).named("encoding", Value()).build());
    // Had the earlier "utf8" counted, this file would have failed to decode.
    EXPECT_TRUE(last.is_ok() && last.value().is(ValueKind::Bytes));

    auto empty = call(read::kRead, args().pos(S("data/empty.txt")).build());
    ASSERT_TRUE(empty.is_ok());
    EXPECT_EQ(empty.value().as_str().view(), "");
}

TEST_F(LoaderCallTest, ReadFailures) {
    using native_test::I;
    using native_test::S;
    // The file is not text, so the failure cannot be placed inside it: the message names file,
    // line and column, and the span stays at the path argument.
    auto bad = call(read::kRead, args().pos(S("data/image.bin")).build());
    EXPECT_EQ(error_of(bad), "failed to convert to string (file is not valid UTF-8 in data/image.bin:1:4)");
    EXPECT_EQ(bad.error()[0].span.span, native_test::span_in(main.raw(), 10));  // the path argument
    EXPECT_EQ(error_of(call(read::kRead, args().pos(S("data/cut.txt")).build())),
              "failed to convert to string (file is not valid UTF-8 in data/cut.txt:2:3)");

    // A wrong string and a wrong type give the same kind of message, placed at the encoding's
    // value and not at the path.
    for (const Value& v : {S("UTF-8"), I(8)}) {
        auto r = call(read::kRead, args().pos(S("notes.txt")).named("encoding", v).build());
        EXPECT_TRUE(error_of(r).starts_with("expected \"utf8\" or none")) << error_of(r);
        EXPECT_EQ(r.error()[0].span.span, native_test::span_in(main.raw(), 20));
    }
    // The network hint of load_source_bytes must survive the way through `read`.
    auto web = call(read::kRead, args().pos(S("https://example.com/a.txt")).build());
    EXPECT_TRUE(error_of(web).starts_with("file not found"));
    ASSERT_EQ(web.error()[0].hints.size(), 1u);
    EXPECT_EQ(web.error()[0].hints[0].text.view(), "network access is not supported");
    EXPECT_EQ(error_of(call(read::kRead, args().build())), "missing argument: path");
}

// The match is exact, without regard for other common spellings. None is refused here although
// `read` accepts it, so `read` has to handle none before it reaches this cast.
TEST(ReadEncoding, AcceptsExactlyUtf8) {
    EXPECT_TRUE(read::encoding_from_value(Value::from_str("utf8")).is_ok());
    for (const Value& v : {Value::from_str("UTF-8"), Value::from_str("utf-8"), Value(), Value::from_int(8)}) {
        auto r = read::encoding_from_value(v);
        ASSERT_TRUE(r.is_err());
        EXPECT_TRUE(r.error().message().view().starts_with("expected \"utf8\""))
            << r.error().message().view();
    }
}

TEST_F(LoaderCallTest, EveryLoaderReadsItsFile) {
    using native_test::S;
    // Points to the function record instead of copying it, since the same record is used by the
    // call.
    struct L {
        const fnd::native::NativeFuncRecord* record;
        const char* path;
        const char* repr;
    };
    // CSV is called without options here, which pins the defaults: a comma as delimiter and rows
    // as arrays.
    for (const L& l :
         {L{&kCsv, "data/rows.csv", "((\"a\", \"b\"), (\"1\", \"2\"))"}, L{&kToml, "data/a.toml", "(x: 1)"},
          L{&kYaml, "data/a.yaml", "(x: (1,))"}, L{&kCbor, "data/a.cbor", "(x: 1)"},
          L{&kXml, "data/a.xml", "((namespace: none, tag: \"a\", attrs: (:), children: ()),)"}}) {
        auto r = call(*l.record, args().pos(S(l.path)).build());
        // The streamed error_of is evaluated only when the assertion fails, so it adds no failed
        // expectation on success.
        ASSERT_TRUE(r.is_ok()) << l.path << ": " << error_of(r);
        EXPECT_EQ(repr(r.value()), l.repr);
    }
    // A single loader takes one source, so an array is refused, even an empty one.
    auto dicts = call(kCsv, args().pos(native_test::Arr({})).build());
    EXPECT_EQ(error_of(dicts), "expected path, string, or bytes, found array");
    // Bytes are taken as the data itself, whereas a string would be taken as a path.
    auto inline_bytes = call(kJson, args().pos(Value::from_bytes(bytes_of("[1]"))).build());
    ASSERT_TRUE(inline_bytes.is_ok());
    EXPECT_EQ(repr(inline_bytes.value()), "(1,)");
    // The leftover positional argument is reported although the YAML file would not be valid JSON
    // either: the arguments are checked before the data is decoded.
    EXPECT_EQ(error_of(call(kJson, args().pos(S("data/a.yaml")).pos(S("x")).build())), "unexpected argument");
}

TEST_F(LoaderCallTest, AJsonFileErrorIsPlacedInTheFile) {
    auto r = call(kJson, args().pos(native_test::S("data/bad.json")).build());
    EXPECT_EQ(error_of(r), "failed to parse JSON (expected value)");
    // Offset 7 is the second of the two commas: "[1," and the newline take four bytes, then come a
    // space, the 2 and the first comma.
    EXPECT_EQ(r.error()[0].span.span, morla_syntax::span::span_from_offset(intern("/data/bad.json"), 7));
}

TEST_F(LoaderCallTest, CsvArguments) {
    using native_test::S;
    // The row type is given as a type value and not as a string, here the dictionary type.
    auto semi = call(kCsv, args()
                               .pos(Value::from_bytes(bytes_of("h;k\n1;2\n")))
                               .named("delimiter", S(";"))
                               .named("row-type", Value::from_type_record(fnd::ty::kDictType))
                               .build());
    ASSERT_TRUE(semi.is_ok()) << error_of(semi);
    EXPECT_EQ(repr(semi.value()), "((h: \"1\", k: \"2\"),)");

    struct Bad {
        const char* name;
        Value value;
        const char* message;
    };
    // The é is one character but not ASCII, so it passes the length check and fails the next. A
    // type other than the two allowed ones and a string that merely names a type fail with
    // different messages.
    for (const Bad& b :
         {Bad{"delimiter", S(";;"), "expected exactly one character"},
          Bad{"delimiter", S("\u00e9"), "delimiter must be an ASCII character"},
          Bad{"row-type", Value::from_type_record(fnd::ty::kIntType), "expected `array` or `dictionary`"},
          Bad{"row-type", S("array"), "expected type, found string"}}) {
        auto r = call(kCsv, args().pos(S("data/rows.csv")).named(b.name, b.value).build());
        EXPECT_EQ(error_of(r), b.message);
        // The span is that of the named option, which is the second argument after the path.
        EXPECT_EQ(r.error()[0].span.span, native_test::span_in(main.raw(), 20));
    }
}

TEST(LoaderRecords, EncodersLiveInTheLoadersScopes) {
    // The encoders are reached as members of the loader function, as in json.encode.
    for (const fnd::native::NativeFuncRecord* r : {&kJson, &kToml, &kYaml, &kCbor}) {
        const fnd::scope::Binding* encode = fnd::native::native_scope(*r).get("encode");
        ASSERT_NE(encode, nullptr) << r->name;
        EXPECT_TRUE(encode->value.is(ValueKind::Func));
    }
    // XML has no encoder, so its scope must not offer one.
    EXPECT_EQ(fnd::native::native_scope(kXml).get("encode"), nullptr);

    fnd::scope::Scope global;
    define_loaders(global);
    std::vector<std::string> names;
    for (const auto& e : global.entries()) names.emplace_back(e.name.view());
    // The order of definition is part of what is checked, as the entries come back in the order
    // they were added.
    EXPECT_EQ(names, (std::vector<std::string>{"read", "csv", "json", "toml", "yaml", "cbor", "xml"}));
    EXPECT_EQ(global.get("json")->category, fnd::scope::Category::DataLoading);
}

TEST(DataSources, CastAndCompare) {
    // A single source becomes a list of one, so later code has to deal with lists alone.
    auto one = data_sources_from_value(Value::from_str("a.bib"), arg_span());
    ASSERT_TRUE(one.is_ok());
    EXPECT_EQ(one.value().sources.size(), 1u);
    EXPECT_EQ(one.value().span, arg_span());

    auto many = data_sources_from_value(
        native_test::Arr({native_test::S("a.bib"), Value::from_bytes(bytes_of("x"))}), arg_span());
    ASSERT_TRUE(many.is_ok());
    ASSERT_EQ(many.value().sources.size(), 2u);
    // Strings compare by their text, and the array's first item equals the source that was cast on
    // its own.
    EXPECT_TRUE(data_source_eq(many.value().sources[0], one.value().sources[0]));
    EXPECT_FALSE(data_source_eq(many.value().sources[0], many.value().sources[1]));
    // The bytes here are a new buffer with equal content, so equality must look at the content and
    // not at the pointer.
    EXPECT_TRUE(data_source_eq(many.value().sources[1], DataInput(bytes_of("x"))));

    // The two messages differ on purpose: an item of the array may not be an array itself, so that
    // choice is listed only for the outer value.
    auto bad_item = data_sources_from_value(native_test::Arr({native_test::I(1)}), arg_span());
    ASSERT_TRUE(bad_item.is_err());
    EXPECT_EQ(bad_item.error().message().view(), "expected path, string, or bytes, found integer");
    auto bad = data_sources_from_value(native_test::I(1), arg_span());
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error().message().view(), "expected path, string, bytes, or array, found integer");
}

}  // namespace
