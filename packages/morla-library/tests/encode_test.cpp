// The encoders: the value walk, each format's exact output, the failures,
// and the call wrappers of `json.encode`, `yaml.encode`, `toml.encode` and
// `cbor.encode`.
#include "morla_library/loading/encode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <toml++/toml.h>
#include <yaml-cpp/yaml.h>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"

namespace {

using morla_library::foundations::Value;
using morla_library::foundations::bytes::Bytes;
using morla_library::foundations::symbol::ModifiedSymbol;
using morla_library::foundations::symbol::Symbol;
using morla_library::foundations::symbol::SymbolVariant;
namespace enc = morla_library::loading::encode;
namespace layout = morla_library::layout;
using native_test::ArgsBuilder;
using native_test::Arr;
using native_test::B;
using native_test::Dict;
using native_test::F;
using native_test::I;
using native_test::S;
using native_test::sp;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Value bytes_of(std::vector<std::uint8_t> b) { return Value::from_bytes(Bytes(std::move(b))); }
Value pt(double v) { return Value::from_length(layout::Length::from_abs(layout::Abs::pt(v))); }
Value text(std::string_view s) {
    return Value::from_content(morla_library::text::text_elem_from_str(morla_library::foundations::Str(s)));
}

// `depth` arrays, each holding the next; the innermost is empty.
Value nested_arrays(std::size_t depth) {
    // The first array already counts as one level, so the loop wraps `depth` - 1 times: a depth of
    // 3 gives [[[]]].
    Value v = Arr({});
    for (std::size_t i = 1; i < depth; ++i) v = Arr({v});
    return v;
}

// The variant with the empty name is the one a symbol shows without modifiers; "long" selects the
// second.
constexpr SymbolVariant kArrowVariants[] = {{"", "→", {}}, {"long", "⟶", {}}};

// Folds a failure into the returned text, so one comparison covers both outcomes and a table can
// hold either.
std::string json(const Value& v, bool pretty) {
    auto r = enc::encode_json(v, pretty);
    if (r.is_err()) return "error: " + r.error().to_string();
    return r.value().to_string();
}
std::string yaml(const Value& v) {
    auto r = enc::encode_yaml(v);
    if (r.is_err()) return "error: " + r.error().to_string();
    return r.value().to_string();
}
// The TOML encoder takes a dictionary and not any value, so `v` must be one. The wrapper tests
// below cover what happens to other values.
std::string toml(const Value& v, bool pretty) {
    auto r = enc::encode_toml(v.as_dict(), pretty);
    if (r.is_err()) return "error: " + r.error().to_string();
    return r.value().to_string();
}
// A byte vector has no room for an error text, so the failure is reported here and the empty
// result then fails the caller's comparison as well.
std::vector<std::uint8_t> cbor(const Value& v) {
    auto r = enc::encode_cbor(v);
    if (r.is_err()) {
        ADD_FAILURE() << r.error().view();
        return {};
    }
    auto s = r.value().as_slice();
    return {s.begin(), s.end()};
}

// ---- the walk -------------------------------------------------------------------

// Records the calls, one token each.
class RecordingWriter final : public enc::DataWriter {
public:
    explicit RecordingWriter(bool text) : text_(text) {}
    std::string log;

    // The walk asks this to choose the form of bytes: a byte string for binary formats, a text
    // such as "bytes(3)" otherwise.
    bool is_text_format() const noexcept override { return text_; }
    bool write_null() override { return add("null"); }
    bool write_bool(bool b) override { return add(b ? "true" : "false"); }
    bool write_int(std::int64_t i) override { return add("i", std::to_string(i)); }
    // `std::to_string` prints six decimals, hence "f1.500000" for 1.5 in the expected logs.
    bool write_float(double f) override { return add("f", std::to_string(f)); }
    bool write_str(std::string_view s) override { return add("s'", s, "'"); }
    bool write_bytes(std::span<const std::uint8_t> b) override { return add("b", std::to_string(b.size())); }
    // The number of items arrives before the items themselves. A format such as CBOR, which writes
    // the length first, depends on it being right.
    bool begin_seq(std::size_t n) override { return add("seq", std::to_string(n)); }
    bool end_seq() override { return add("/seq"); }
    bool begin_map(std::size_t n) override { return add("map", std::to_string(n)); }
    bool write_key(std::string_view k) override { return add("k'", k, "'"); }
    bool end_map() override { return add("/map"); }

private:
    // Joins the three parts without gaps and separates tokens by one space: "s'", "x" and "'"
    // become the token s'x'.
    bool add(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
        if (!log.empty()) log += ' ';
        log.append(a).append(b).append(c);
        // The recorder accepts everything, so when a walk returns false in these tests the refusal
        // came from the walk itself.
        return true;
    }
    bool text_;
};

// For values that must serialize; the failing walks below use a writer of their own to read its
// error.
std::string walk(const Value& v, bool text = true) {
    RecordingWriter w(text);
    EXPECT_TRUE(enc::value_serialization(v, w));
    return w.log;
}

TEST(EncodeWalk, MapsEveryKindOntoTheDataModel) {
    EXPECT_EQ(walk(Arr({Value::none(), B(true), I(-3), F(1.5), S("x")})),
              "seq5 null true i-3 f1.500000 s'x' /seq");
    // Entries keep their insertion order, so z comes before a.
    EXPECT_EQ(walk(Dict({{"z", I(1)}, {"a", Dict({})}})), "map2 k'z' i1 k'a' map0 /map /map");
    // Bytes: a byte string for binary formats, their length for text ones.
    EXPECT_EQ(walk(bytes_of({1, 2, 3}), false), "b3");
    EXPECT_EQ(walk(bytes_of({1, 2, 3}), true), "s'bytes(3)'");
    // Symbols as the text of their chosen variant.
    EXPECT_EQ(walk(Value::from_symbol(Symbol::from_static(kArrowVariants))), "s'→'");
    // The same variant list as above with the modifier "long", which must lead to the second
    // arrow.
    auto* record = new ModifiedSymbol();
    record->static_list = kArrowVariants;
    record->modifiers = "long";
    EXPECT_EQ(walk(Value::from_symbol(Symbol::modified(record))), "s'⟶'");
    // Everything else as its representation.
    EXPECT_EQ(walk(pt(12)), "s'12pt'");
    EXPECT_EQ(walk(Value::auto_()), "s'auto'");
    // Compared with the value's own representation and not with fixed text, so the test does not
    // depend on how colors print.
    const Value red = Value::from_color(morla_library::visualize::Color::in_space(
        morla_library::visualize::ColorSpace::Srgb, {1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(walk(red), "s'" + native_test::repr(red) + "'");
}

TEST(EncodeWalk, ContentIsAMapOfItsElementNameAndSetFields) {
    // The map opens with the element's name under "func", followed by the fields that were set.
    // Text fields left at their defaults do not appear, so the count is 2.
    EXPECT_EQ(walk(Arr({text("hi")})), "seq1 map2 k'func' s'text' k'text' s'hi' /map /seq");
    // Nested content is a map again; an attached label is the last entry.
    morla_library::foundations::content::Content seq =
        morla_library::foundations::content::content_concat(text("a").as_content(), text("b").as_content());
    // The label is not a field of the sequence, yet it must appear, with its angle brackets, after
    // the children.
    seq.set_label(morla_utils::pico::pico_intern("intro"));
    EXPECT_EQ(json(Value::from_content(seq), false),
              R"({"func":"sequence","children":[{"func":"text","text":"a"},{"func":"text","text":"b"}],)"
              R"("label":"<intro>"})");
}

// The limit counts dictionaries and arrays alike. Exactly `kMaxEncodeDepth` arrays pass; the same
// arrays inside one dictionary are one level too many.
TEST(EncodeWalk, NestingIsBounded) {
    RecordingWriter ok(true);
    EXPECT_TRUE(enc::value_serialization(nested_arrays(enc::kMaxEncodeDepth), ok));
    RecordingWriter deep(true);
    EXPECT_FALSE(enc::value_serialization(Dict({{"a", nested_arrays(enc::kMaxEncodeDepth)}}), deep));
    EXPECT_EQ(deep.error().view(), "maximum nesting depth exceeded");
}

TEST(EncodeWalk, SharedArraysCannotExpandWithoutBound) {
    // 2^40 leaves through 40 levels of one shared array, twice over.
    Value v = Value::from_int(1);
    // Each round builds one array holding the previous one twice, so 40 small arrays stand for
    // 2^40 leaves, about 1.1 trillion. The depth stays modest and the nesting limit does not help;
    // the amount of output has to be bounded on its own.
    for (int i = 0; i < 40; ++i) v = Value::from_array(morla_library::foundations::Array({v, v}));
    RecordingWriter w(true);
    EXPECT_FALSE(enc::value_serialization(v, w));
    EXPECT_EQ(w.error().view(), "the value is too large to encode");
}

// ---- JSON -------------------------------------------------------------------------

struct TextCase {
    // Shown when a row fails. The struct serves both the JSON and the TOML table; `compact` is the
    // output with pretty set to false.
    const char* name;
    Value value;
    const char* compact;
    const char* pretty;
};

TEST(EncodeJson, CompactAndPrettyLayouts) {
    // Floats keep a sign or a ".0" that marks them as floats, so 1.0 does not turn into 1 and -0.0
    // keeps its sign. JSON has no NaN or infinity, so these become null. Of the special characters
    // only quotes, backslashes and controls are escaped; the slash and "é" stay. Empty arrays and
    // dictionaries remain on one line even in the pretty layout.
    const TextCase cases[] = {
        {"dict", Dict({{"a", I(1)}, {"b", Arr({B(true), Value::none()})}}), R"({"a":1,"b":[true,null]})",
         "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null\n  ]\n}"},
        {"empties", Dict({{"a", Arr({})}, {"b", Dict({})}}), R"({"a":[],"b":{}})",
         "{\n  \"a\": [],\n  \"b\": {}\n}"},
        {"empty array", Arr({}), "[]", "[]"},
        {"insertion order", Dict({{"z", I(1)}, {"a", I(2)}, {"m", I(3)}}), R"({"z":1,"a":2,"m":3})",
         "{\n  \"z\": 1,\n  \"a\": 2,\n  \"m\": 3\n}"},
        {"integers", Arr({I(-5), I(std::numeric_limits<std::int64_t>::min())}), "[-5,-9223372036854775808]",
         "[\n  -5,\n  -9223372036854775808\n]"},
        {"floats", Arr({F(1.5), F(1.0), F(0.1), F(1e100), F(-0.0)}), "[1.5,1.0,0.1,1e+100,-0.0]",
         "[\n  1.5,\n  1.0,\n  0.1,\n  1e+100,\n  -0.0\n]"},
        {"non-finite", Arr({F(kNan), F(kInf), F(-kInf)}), "[null,null,null]",
         "[\n  null,\n  null,\n  null\n]"},
        {"escapes", S("a\"b\\c\n\t\x01/é"), R"("a\"b\\c\n\t\u0001/é")", R"("a\"b\\c\n\t\u0001/é")"},
        {"bytes", bytes_of({1, 2, 3}), "\"bytes(3)\"", "\"bytes(3)\""},
        {"representations", Arr({pt(1), Value::auto_()}), R"(["1pt","auto"])",
         "[\n  \"1pt\",\n  \"auto\"\n]"},
        {"symbol", Value::from_symbol(Symbol::single(U'∞')), R"("∞")", R"("∞")"},
        {"none", Value::none(), "null", "null"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(json(c.value, false), c.compact) << c.name;
        EXPECT_EQ(json(c.value, true), c.pretty) << c.name;
    }
}

// ---- YAML -------------------------------------------------------------------------

TEST(EncodeYaml, DocumentLayout) {
    // There is a single layout, and each document ends in a line break. Unlike JSON, YAML can
    // write NaN and infinity, and its exponent form keeps a decimal point: 1.0e+100 where JSON has
    // 1e+100. A string with a line break becomes a quoted scalar on one line.
    const std::pair<Value, const char*> cases[] = {
        {Dict({{"a", I(1)}, {"b", Arr({B(true), Value::none()})}}), "a: 1\nb:\n  - true\n  - null\n"},
        {Dict({{"z", I(1)}, {"a", Dict({{"x", S("v")}})}}), "z: 1\na:\n  x: v\n"},
        {Arr({}), "[]\n"},
        {Dict({}), "{}\n"},
        {Value::none(), "null\n"},
        {I(-7), "-7\n"},
        {F(kNan), ".nan\n"},
        {F(kInf), ".inf\n"},
        {F(-kInf), "-.inf\n"},
        {Arr({F(0.1), F(1.0), F(1e100), F(-0.0), F(2.5e-8)}),
         "- 0.1\n- 1.0\n- 1.0e+100\n- -0.0\n- 2.5e-08\n"},
        {bytes_of({1, 2, 3}), "bytes(3)\n"},
        {pt(12), "12pt\n"},
        {S("multi\nline"), "\"multi\\nline\"\n"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(yaml(value), expected) << expected;
}

// A plain scalar is typed by its looks, so a string that resembles a number, boolean, null or
// syntax would come back as something else without quotes.
TEST(EncodeYaml, StringsThatWouldReadAsOtherTypesAreQuoted) {
    // Near misses that need no quotes: "1st" only starts like a number, the colon in "a:b" has no
    // space after it, and the "#" in "a#b" has no space before it.
    const char* plain[] = {"hello", "1st", "a:b", "-x", ".hidden", "x,y", "a#b", "é"};
    // Beyond the obvious numbers this covers forms that YAML 1.1 readers treat specially: "yes",
    // "y" and "off" as booleans, "12:30" as a base-60 number, "1_000" with a digit separator and
    // "<<" as the merge key. The empty string would read as null, and "---" and "..." mark
    // document boundaries.
    const char* quoted[] = {"12",    "-3.5",     "1e5",    "0x1F",  "0o17",       ".5",  ".inf",
                            "-.NaN", "true",     "False",  "yes",   "y",          "off", "null",
                            "~",     "",         "12:30",  "1_000", "2024-01-01", "<<",  "--- x",
                            "...",   "a\u0085b", "\u2028", "a\r",   "a\x01",      "a: b"};
    // Uses the string as key and as value, since both positions need the same quoting.
    auto check = [](std::string_view s, bool is_quoted) {
        const std::string out = yaml(Dict({{s, S(s)}}));
        // Bytes of non-ASCII characters fail this test whether `char` is signed (they are
        // negative) or unsigned (they are above 0x7F).
        const bool printable = std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
        // The exact text is predictable only for printable strings, where quoting adds nothing but
        // the two quotes. That holds because no string in the list contains a quote or a
        // backslash; the others turn into escapes.
        if (is_quoted && printable) {
            std::string q(1, '"');
            q.append(s).push_back('"');
            EXPECT_EQ(out, q + ": " + q + "\n") << s;
        }
        // Whatever the style, the text reads back as this string.
        const YAML::Node doc = YAML::Load(out);
        ASSERT_TRUE(doc.IsMap()) << s;
        for (const auto& entry : doc) {
            EXPECT_EQ(entry.first.as<std::string>(), s);
            EXPECT_EQ(entry.second.as<std::string>(), s);
            // yaml-cpp tags a quoted scalar "!" and a plain one differently. This checks the style
            // even for the strings whose exact output was skipped above.
            EXPECT_EQ(entry.second.Tag() == "!", is_quoted) << s << " -> " << out;
        }
    };
    for (const char* s : plain) check(s, false);
    for (const char* s : quoted) check(s, true);
}

// The shortest form is used for each character: a named escape for the carriage return, two hex
// digits up to 0xFF and four beyond.
TEST(EncodeYaml, ControlAndLineBreakLikeCharactersAreEscaped) {
    EXPECT_EQ(yaml(Arr({S("a\r"), S("b\x01")})), "- \"a\\r\"\n- \"b\\x01\"\n");
    // The other non-ASCII characters of that string too, but only of that one.
    EXPECT_EQ(yaml(Arr({S("a\u2028b é"), S("é")})), "- \"a\\u2028b \\xe9\"\n- é\n");
    EXPECT_EQ(yaml(S("x\u0085")), "\"x\\x85\"\n");
}

// ---- TOML -------------------------------------------------------------------------

TEST(EncodeToml, PrettyAndPlainLayouts) {
    // In TOML a key written after a [t] header belongs to t, so plain entries come before
    // sections: "arr" moves ahead of "t" although it was inserted later. A table that holds only
    // tables needs no header of its own, while an empty one keeps its header, or it would vanish.
    // An array made of dictionaries alone becomes [[p]] sections; one that mixes in other values
    // uses inline tables. None is left out of tables, inline ones too.
    const TextCase cases[] = {
        {"insertion order", Dict({{"b", S("x")}, {"a", I(1)}, {"c", B(false)}}),
         "b = \"x\"\na = 1\nc = false\n", "b = \"x\"\na = 1\nc = false\n"},
        {"none left out", Dict({{"a", I(1)}, {"gone", Value::none()}}), "a = 1\n", "a = 1\n"},
        {"floats", Dict({{"a", F(0.1)}, {"b", F(1.0)}, {"c", F(kNan)}, {"d", F(-kInf)}, {"e", F(1e100)}}),
         "a = 0.1\nb = 1.0\nc = nan\nd = -inf\ne = 1e+100\n",
         "a = 0.1\nb = 1.0\nc = nan\nd = -inf\ne = 1e+100\n"},
        {"sections after plain entries",
         Dict({{"t", Dict({{"u", Dict({{"y", I(2)}})}, {"x", I(1)}})}, {"arr", Arr({I(1), Arr({I(2)})})}}),
         "arr = [ 1, [ 2 ] ]\n\n[t]\nx = 1\n\n[t.u]\ny = 2\n",
         "arr = [\n    1,\n    [ 2 ],\n]\n\n[t]\nx = 1\n\n[t.u]\ny = 2\n"},
        {"implicit and empty tables", Dict({{"a", Dict({{"b", Dict({{"x", I(1)}})}})}, {"e", Dict({})}}),
         "[a.b]\nx = 1\n\n[e]\n", "[a.b]\nx = 1\n\n[e]\n"},
        {"array of tables",
         Dict({{"p", Arr({Dict({{"n", I(1)}, {"skip", Value::none()}, {"q", Dict({{"z", I(0)}})}}),
                          Dict({{"n", I(2)}})})}}),
         "[[p]]\nn = 1\n\n[p.q]\nz = 0\n\n[[p]]\nn = 2\n", "[[p]]\nn = 1\n\n[p.q]\nz = 0\n\n[[p]]\nn = 2\n"},
        {"inline tables and empty arrays",
         Dict({{"m", Arr({Dict({{"n", I(1)}, {"o", Value::none()}}), I(3)})}, {"e", Arr({})}}),
         "m = [ { n = 1 }, 3 ]\ne = []\n", "m = [\n    { n = 1 },\n    3,\n]\ne = []\n"},
        {"quoted keys and line breaks", Dict({{"it's", S("é\nz\"")}, {"a.b", S("\t\x01")}}),
         "\"it's\" = \"é\\nz\\\"\"\n\"a.b\" = \"\\t\\u0001\"\n",
         "\"it's\" = \"\"\"\né\nz\\\"\"\"\"\n\"a.b\" = \"\\t\\u0001\"\n"},
        {"bytes and representations", Dict({{"b", bytes_of({9})}, {"l", pt(2)}}),
         "b = \"bytes(1)\"\nl = \"2pt\"\n", "b = \"bytes(1)\"\nl = \"2pt\"\n"},
        {"empty", Dict({}), "", ""},
    };
    for (const TextCase& c : cases) {
        // The two columns differ only for non-empty arrays written as values, which the pretty
        // layout puts one item per line, and for the string with a line break, which it writes
        // between triple quotes.
        EXPECT_EQ(toml(c.value, false), c.compact) << c.name;
        EXPECT_EQ(toml(c.value, true), c.pretty) << c.name;
    }
}

// The document as a value, through an independent TOML reader.
Value from_toml(const toml::node& n) {
    // `as_table` and `as_array` give null for nodes of another kind, so these serve as the type
    // tests.
    if (const toml::table* t = n.as_table()) {
        morla_library::foundations::dict::DictMap map;
        // toml++ iterates a table by sorted key and not by position in the document. The round
        // trip therefore says nothing about the order of entries; the layout cases above pin that.
        for (auto&& [k, v] : *t) map.insert(morla_library::foundations::Str(k.str()), from_toml(v));
        return Value::from_dict(morla_library::foundations::dict::Dict(std::move(map)));
    }
    if (const toml::array* a = n.as_array()) {
        morla_library::foundations::Array items;
        for (const toml::node& v : *a) items.push_back(from_toml(v));
        return Value::from_array(std::move(items));
    }
    // Integers and floats are told apart by their kind in the document, so a float written without
    // its ".0" would come back as an integer and fail the comparison.
    if (n.is_integer()) return I(*n.value<std::int64_t>());
    if (n.is_floating_point()) return F(*n.value<double>());
    if (n.is_boolean()) return B(*n.value<bool>());
    // What remains must be a string. A date or time would have no string value to dereference, so
    // this reader fits only documents without them.
    return S(*n.value<std::string>());
}

TEST(EncodeToml, DocumentsReadBackAsTheSameDictionary) {
    // Every string is used as key and as value, because keys and values follow different quoting
    // rules.
    morla_library::foundations::dict::DictMap tricky;
    // Quotes in runs and at the end, control characters, both kinds of line break, the empty
    // string, and texts that look like a number, a boolean, a header or a comment.
    for (const char* t :
         {"it's", "'''", "\"\"\"", "a\"", "\"", "a\tb", "ctrl\x01\x7f", "é\n", "back\\slash", "cr\r\nlf",
          "a.b", "", "ключ", "1", "true", "[x]", "# no comment", "two\nlines\n"}) {
        tricky.insert(t, S(t));
    }
    // The second value combines the extremes of 64-bit integers, 5e-324 as the smallest positive
    // double, and empty dictionaries and arrays inside arrays of tables, where a missing header or
    // bracket would change the structure.
    const Value cases[] = {
        Value::from_dict(morla_library::foundations::dict::Dict(std::move(tricky))),
        Dict({{"n",
               Arr({I(std::numeric_limits<std::int64_t>::min()), I(std::numeric_limits<std::int64_t>::max()),
                    F(0.1), F(1e100), F(5e-324), F(-kInf), B(true)})},
              {"t", Dict({{"aot", Arr({Dict({{"x", Arr({Dict({{"deep", Dict({})}})})}}), Dict({})})},
                          {"in", Arr({Arr({Dict({{"k y", Arr({})}})}), Dict({})})},
                          {"sub", Dict({{"s", Dict({{"a", I(1)}})}})}})}}),
    };
    for (const Value& v : cases) {
        // Both layouts must carry the same data; pretty may change only the look.
        for (bool pretty : {false, true}) {
            const std::string out = toml(v, pretty);
            toml::table back;
            // `toml::parse` throws on malformed input. Catching it reports the offending document
            // and lets the other cases run.
            try {
                back = toml::parse(out);
            } catch (const toml::parse_error& e) {
                ADD_FAILURE() << e.description() << "\n" << out;
                continue;
            }
            EXPECT_TRUE(morla_library::foundations::values_equal(from_toml(back), v)) << out;
        }
    }
}

// TOML has no null. In a table the entry can simply be left out, but in an array that would shift
// the items after it, so the encoder fails, also when the none sits deeper inside arrays and
// tables.
TEST(EncodeToml, NoneInAnArrayFails) {
    EXPECT_EQ(toml(Dict({{"a", Arr({I(1), Value::none()})}}), true),
              "error: failed to encode value as TOML (unsupported None value)");
    EXPECT_EQ(toml(Dict({{"t", Dict({{"a", Arr({Arr({Value::none()})})}})}}), false),
              "error: failed to encode value as TOML (unsupported None value)");
}

// ---- CBOR -------------------------------------------------------------------------

TEST(EncodeCbor, HandComputedBytes) {
    using Bs = std::vector<std::uint8_t>;
    // The first byte holds the kind in its upper three bits and a small number in the lower five.
    // 23 still fits there (0x17), 24 needs a byte of its own (0x18 0x18). A negative n is stored
    // as -1 - n, so -500 becomes 499 = 0x01F3. Floats take four bytes when that loses nothing
    // (1.5), eight otherwise (0.1), and two for NaN and the infinities. Dictionaries keep their
    // insertion order, b before a.
    const std::pair<Value, Bs> cases[] = {
        {Value::none(), {0xF6}},
        {B(true), {0xF5}},
        {B(false), {0xF4}},
        {I(0), {0x00}},
        {I(23), {0x17}},
        {I(24), {0x18, 0x18}},
        {I(-1), {0x20}},
        {I(-500), {0x39, 0x01, 0xF3}},
        {I(1000000), {0x1A, 0x00, 0x0F, 0x42, 0x40}},
        {I(std::numeric_limits<std::int64_t>::max()), {0x1B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {I(std::numeric_limits<std::int64_t>::min()), {0x3B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {F(1.5), {0xFA, 0x3F, 0xC0, 0x00, 0x00}},
        {F(0.1), {0xFB, 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}},
        {F(kNan), {0xF9, 0x7E, 0x00}},
        {F(kInf), {0xF9, 0x7C, 0x00}},
        {F(-kInf), {0xF9, 0xFC, 0x00}},
        {S("a"), {0x61, 0x61}},
        {S("é"), {0x62, 0xC3, 0xA9}},
        {bytes_of({1, 2, 3}), {0x43, 0x01, 0x02, 0x03}},
        {Arr({I(1), S("a")}), {0x82, 0x01, 0x61, 0x61}},
        {Dict({{"b", I(1)}, {"a", I(2)}}), {0xA2, 0x61, 0x62, 0x01, 0x61, 0x61, 0x02}},
        {Arr({}), {0x80}},
        {Dict({}), {0xA0}},
        {pt(1), {0x63, '1', 'p', 't'}},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(cbor(value), expected) << native_test::repr(value);
}

// ---- failures shared by all formats ---------------------------------------------

TEST(Encode, DeepNestingFailsInEveryFormat) {
    // The dictionary counts as a level, so with one array fewer this sits exactly on the limit,
    // and `deep` is one level beyond it.
    const Value ok = Dict({{"a", nested_arrays(enc::kMaxEncodeDepth - 1)}});
    const Value deep = Dict({{"a", nested_arrays(enc::kMaxEncodeDepth)}});
    // The walk supplies the reason and each encoder puts its format's name in front, so the four
    // messages share this ending.
    const std::string suffix = " (maximum nesting depth exceeded)";
    EXPECT_TRUE(enc::encode_json(ok, true).is_ok());
    EXPECT_TRUE(enc::encode_yaml(ok).is_ok());
    EXPECT_TRUE(enc::encode_toml(ok.as_dict(), true).is_ok());
    EXPECT_TRUE(enc::encode_cbor(ok).is_ok());
    EXPECT_EQ(json(deep, false), "error: failed to encode value as JSON" + suffix);
    EXPECT_EQ(yaml(deep), "error: failed to encode value as YAML" + suffix);
    EXPECT_EQ(toml(deep, false), "error: failed to encode value as TOML" + suffix);
    auto r = enc::encode_cbor(deep);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().view(), "failed to encode value as CBOR" + suffix);
    // Far deeper values fail the same way, without exhausting the stack.
    EXPECT_EQ(json(nested_arrays(20000), false), "error: failed to encode value as JSON" + suffix);
}

// ---- call wrappers ----------------------------------------------------------------

using native_test::call_native;

// Appends the position of the first diagnostic, taken from the low 16 bits of its span number. In
// the cases below, a refused value in the second argument gives 20 and a second argument left over
// as a whole gives 21; a missing argument, which has no place of its own, gives 1000.
std::string result_text(const morla_library::diag::SourceResult<Value>& r) {
    if (r.is_err()) {
        const auto& d = r.error()[0];
        return "error: " + d.message.to_string() + " @" + std::to_string(d.span.span.number() & 0xFFFF);
    }
    return native_test::repr(r.value());
}

// Runs the functions as a call would, so it covers argument reading, the leftover check and where
// errors point, on top of the encoding.
TEST(EncodeNatives, ReadArgumentsAndReturnTheOutput) {
    const Value data = Dict({{"a", I(1)}});
    struct Case {
        const char* name;
        const enc::NativeFuncRecord* record;
        ArgsBuilder args;
        // The representation of the result: text output appears in quotes with its own quotes and
        // line breaks escaped.
        const char* expected;
    };
    // JSON is pretty unless told otherwise, and a repeated "pretty" is no error: the last one
    // counts. YAML does not know the argument, so it is reported as left over. A dictionary that
    // TOML cannot express fails at the span of the value. In the CBOR row, one byte of data plus
    // its header byte makes "bytes(2)".
    const Case cases[] = {
        {"json default pretty", &enc::kJsonEncode, ArgsBuilder().pos(data), R"("{\n  \"a\": 1\n}")"},
        {"json compact", &enc::kJsonEncode, ArgsBuilder().pos(data).named("pretty", B(false)),
         R"("{\"a\":1}")"},
        {"json last pretty wins", &enc::kJsonEncode,
         ArgsBuilder().named("pretty", B(false)).pos(data).named("pretty", B(true)), R"("{\n  \"a\": 1\n}")"},
        {"json pretty not bool", &enc::kJsonEncode, ArgsBuilder().pos(data).named("pretty", I(1)),
         "error: expected boolean, found integer @20"},
        {"json missing value", &enc::kJsonEncode, ArgsBuilder().named("pretty", B(true)),
         "error: missing argument: value @1000"},
        {"json leftover", &enc::kJsonEncode, ArgsBuilder().pos(data).pos(I(2)),
         "error: unexpected argument @21"},
        {"yaml", &enc::kYamlEncode, ArgsBuilder().pos(data), R"("a: 1\n")"},
        {"yaml takes no pretty", &enc::kYamlEncode, ArgsBuilder().pos(data).named("pretty", B(true)),
         "error: unexpected argument: pretty @21"},
        {"toml", &enc::kTomlEncode, ArgsBuilder().pos(data).named("pretty", B(false)), R"("a = 1\n")"},
        {"toml needs a dictionary", &enc::kTomlEncode, ArgsBuilder().pos(Arr({I(1)})),
         "error: expected dictionary, found array @10"},
        {"toml writer failure at the value", &enc::kTomlEncode,
         ArgsBuilder().pos(Dict({{"a", Arr({Value::none()})}})),
         "error: failed to encode value as TOML (unsupported None value) @10"},
        {"cbor", &enc::kCborEncode, ArgsBuilder().pos(bytes_of({7})), "bytes(2)"},
        {"cbor missing value", &enc::kCborEncode, ArgsBuilder(), "error: missing argument: value @1000"},
    };
    for (const Case& c : cases) {
        // Builds from a copy, since the table is const and its rows stay as they are.
        auto args = ArgsBuilder(c.args).build();
        EXPECT_EQ(result_text(call_native(*c.record, args)), c.expected) << c.name;
    }
    // The representation of bytes shows only their length, so the content is checked here: 0xA1
    // opens a map of one entry, 0x61 0x61 is the key "a" and 0x01 its value.
    auto args = ArgsBuilder().pos(data).build();
    auto r = call_native(enc::kCborEncode, args);
    ASSERT_TRUE(r.is_ok());
    const auto out = r.value().as_bytes().as_slice();
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()),
              (std::vector<std::uint8_t>{0xA1, 0x61, 0x61, 0x01}));
}

}  // namespace
