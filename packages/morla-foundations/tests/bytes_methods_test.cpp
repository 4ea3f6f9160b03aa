// The bytes constructor, indexing, slicing, length and the text of bytes.
#include "morla_library/foundations/collections/bytes_methods.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collections_test_util.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/utf8.hpp"

namespace {

using namespace collections_test;
namespace bytes = morla_library::foundations::bytes;
namespace ty = morla_library::foundations::ty;
using morla_library::foundations::Str;
using morla_library::foundations::ValueKind;
using native_test::F;

// The two ends of the 64-bit range reach `at` and `slice` as indices and counts, where adding the
// length or the start to them without care could overflow.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

Value bytes_value(std::vector<std::uint8_t> data) { return Value::from_bytes(bytes::Bytes(std::move(data))); }
// Each byte is ten times its one-based position, so a shown result tells which indices were taken:
// index 1 shows as 20 and index -1 as 50.
Value five() { return bytes_value({10, 20, 30, 40, 50}); }

// The receiver goes in as the first positional argument, ahead of the method's own. It therefore
// has span 10, the first real argument has 20 and the next 30, which is why a wrong index type is
// reported at @20 and a wrong `end` at @30.
Call on(Value self) {
    Call c;
    c.pos(std::move(self));
    return c;
}

// Like `run`, but bytes are shown by their contents: "[10, 20]".
std::string show(const NativeFuncRecord& record, Call call) {
    SourceResult<Value> r = native_test::call_native(record, call.args);
    // Values of other kinds fall through to `repr`, so the integer from `at` shows as plain digits
    // and a string default keeps its quotes.
    if (r.is_ok() && r.value().is(ValueKind::Bytes)) {
        std::string out = "[";
        for (std::uint8_t b : r.value().as_bytes().as_slice()) {
            // The opening bracket already counts as one character, so a larger size means that a
            // byte has been written and a separator is due. With no bytes the loop does nothing
            // and the result is "[]".
            if (out.size() > 1) out += ", ";
            out += std::to_string(b);
        }
        return out + "]";
    }
    if (r.is_ok()) return repr(r.value());
    // Just the first error's message and value span are shown. Hints and further errors are left
    // out, so a case here cannot detect a change in them.
    return "error: " + r.error()[0].message.to_string() + " @" +
           std::to_string(r.error()[0].span.span.number());
}

// Success and failure share one text field, `expected`, so a single table can hold both. The
// record is held by pointer and has to outlive the run, while the call is owned by the case.
struct Case {
    const char* what;
    const NativeFuncRecord* record;
    Call call;
    std::string expected;
};

void run_cases(std::vector<Case> cases) {
    // The call is moved out of the case, so each case can be run just once. EXPECT_EQ lets the
    // remaining cases run after a mismatch, and `what` tells which one failed.
    for (Case& c : cases) EXPECT_EQ(show(*c.record, std::move(c.call)), c.expected) << c.what;
}

TEST(BytesMethodsTest, Construct) {
    // Text becomes its UTF-8 bytes: U+00E9 takes two, 0xC3 0xA9, shown as 195 and 169. An array
    // item that is out of range or of the wrong type is reported at @10, the span of the whole
    // array, whatever its position. A surplus argument is reported at @21, the span of the
    // argument, and not at @20, the span of its value.
    run_cases({
        {"a string", &bytes::kBytesConstruct, Call().pos(S("abc")), "[97, 98, 99]"},
        {"a symbol", &bytes::kBytesConstruct, Call().pos(native_test::Sym(U'é')), "[195, 169]"},
        {"an array", &bytes::kBytesConstruct, Call().pos(Arr({I(1), I(2), I(255)})), "[1, 2, 255]"},
        {"an empty array", &bytes::kBytesConstruct, Call().pos(Arr({})), "[]"},
        {"bytes", &bytes::kBytesConstruct, Call().pos(five()), "[10, 20, 30, 40, 50]"},
        {"a byte too large", &bytes::kBytesConstruct, Call().pos(Arr({I(1), I(256)})),
         "error: number must be between 0 and 255 @10"},
        {"a negative byte", &bytes::kBytesConstruct, Call().pos(Arr({I(-1)})),
         "error: number must be between 0 and 255 @10"},
        {"a float item", &bytes::kBytesConstruct, Call().pos(Arr({F(1.5)})),
         "error: expected integer, found float @10"},
        {"another type", &bytes::kBytesConstruct, Call().pos(I(1)),
         "error: expected string, array, or bytes, found integer @10"},
        {"no value", &bytes::kBytesConstruct, Call(), "error: missing argument: value @1000"},
        {"a second value", &bytes::kBytesConstruct, Call().pos(S("a")).pos(S("b")),
         "error: unexpected argument @21"},
    });
}

TEST(BytesMethodsTest, StringsRoundTripWithoutACopy) {
    const Str text("a text longer than fifteen bytes");
    auto made = bytes::bytes_from_value(Value::from_str(text));
    ASSERT_TRUE(made.is_ok());
    const bytes::Bytes b = made.value();
    EXPECT_EQ(b.size(), text.size());
    auto back = bytes::bytes_to_str(b);
    ASSERT_TRUE(back.is_ok());
    // Equal content would not be enough here: the returned string has to be the same storage that
    // went in, so a conversion that rebuilt the text would fail.
    EXPECT_TRUE(back.value().ptr_eq(text));

    // Equal to the same bytes in the plain form, and hashed alike.
    const Value plain = Value::from_bytes(bytes::Bytes(std::vector<std::uint8_t>(text.begin(), text.end())));
    EXPECT_TRUE(morla_library::foundations::values_equal(Value::from_bytes(b), plain));
    // Two values that compare equal must also hash alike, or a hashed lookup would treat them as
    // different keys. Each form gets its own fresh hasher, so both start from the same state.
    morla_utils::Hasher h1, h2;
    morla_library::foundations::value_hash(Value::from_bytes(b), h1);
    morla_library::foundations::value_hash(plain, h2);
    EXPECT_EQ(h1.finish128(), h2.finish128());
    // Slicing gives the plain form.
    auto part = bytes::bytes_slice(b, 2, 6, std::nullopt);
    ASSERT_TRUE(part.is_ok());
    // A null string form means the slice no longer carries a string with it, so the conversion on
    // the next line has to work from the bytes themselves.
    EXPECT_EQ(part.value().as_str_form(), nullptr);
    EXPECT_EQ(bytes::bytes_to_str(part.value()).value().view(), "text");
}

TEST(BytesMethodsTest, BytesToStrChecksOtherBytes) {
    // The expected offset is where the faulty sequence starts, not where the fault shows. For 0x61
    // 0xE2 0x82 the input runs out at offset 3, but the answer is 1, since the unfinished sequence
    // begins there.
    const std::vector<std::pair<std::vector<std::uint8_t>, std::int64_t>> cases = {
        // The bytes, and where the valid prefix ends (-1: valid).
        {{}, -1},
        {{0x68, 0xC3, 0xA9, 0x6C}, -1},
        {{0x61, 0x62, 0xFF, 0x63}, 2},
        {{0x61, 0xE2, 0x82}, 1},                                            // cut short at the end
        {{0xC0, 0xAF}, 0},                                                  // overlong
        {{0x61, 0xED, 0xA0, 0x80}, 1},                                      // a surrogate
        {{0xF4, 0x90, 0x80, 0x80}, 0},                                      // above U+10FFFF
        {{0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x80}, 9},  // after an ASCII run
    };
    for (const auto& [data, invalid_at] : cases) {
        auto r = bytes::bytes_to_str(bytes::Bytes(data));
        if (invalid_at < 0) {
            // The check must stop the test here, because the next line reads the value and an
            // error result has none to read.
            ASSERT_TRUE(r.is_ok()) << data.size();
            EXPECT_EQ(r.value().view(), std::string(data.begin(), data.end()));
        } else {
            ASSERT_TRUE(r.is_err()) << invalid_at;
            EXPECT_EQ(r.error().valid_up_to, static_cast<std::size_t>(invalid_at));
        }
        const std::string text(data.begin(), data.end());
        // The same data goes through the UTF-8 helpers, which must agree with `bytes_to_str`.
        // Valid text yields its full length, so the offset alone does not tell the cases apart:
        // empty input and 0xC0 0xAF both give 0, and `is_valid` separates them.
        EXPECT_EQ(morla_utils::utf8::valid_up_to(text),
                  invalid_at < 0 ? text.size() : std::size_t(invalid_at));
        EXPECT_EQ(morla_utils::utf8::is_valid(text), invalid_at < 0);
    }
}

TEST(BytesMethodsTest, At) {
    // A negative index counts from the end, so with five bytes the accepted range is -5 to 4, and
    // -1 becomes 4. Messages quote the index as it was given, not the resolved one. The default is
    // used just when the index is out of bounds, and an explicit none counts as a default, giving
    // none in place of the error.
    run_cases({
        {"at", &bytes::kBytesAt, on(five()).pos(I(1)), "20"},
        {"at from the end", &bytes::kBytesAt, on(five()).pos(I(-1)), "50"},
        {"at the length", &bytes::kBytesAt, on(five()).pos(I(5)),
         "error: byte index out of bounds (index: 5, len: 5) and no default value was specified @1000"},
        {"before the start", &bytes::kBytesAt, on(five()).pos(I(-6)),
         "error: byte index out of bounds (index: -6, len: 5) and no default value was specified @1000"},
        {"at the lowest index", &bytes::kBytesAt, on(five()).pos(I(kMin)),
         "error: byte index out of bounds (index: -9223372036854775808, len: 5) and no default value was "
         "specified @1000"},
        {"a none default", &bytes::kBytesAt, on(five()).pos(I(5)).named("default", Value::none()), "none"},
        {"a default", &bytes::kBytesAt, on(five()).pos(I(kMax)).named("default", S("d")), "\"d\""},
        {"the byte wins over the default", &bytes::kBytesAt, on(five()).pos(I(0)).named("default", I(0)),
         "10"},
        {"at of empty bytes", &bytes::kBytesAt, on(bytes_value({})).pos(I(0)).named("default", I(7)), "7"},
        {"at needs an index", &bytes::kBytesAt, on(five()), "error: missing argument: index @1000"},
        {"at takes an integer", &bytes::kBytesAt, on(five()).pos(S("1")),
         "error: expected integer, found string @20"},
        {"at needs bytes", &bytes::kBytesAt, on(S("abc")).pos(I(0)),
         "error: expected bytes, found string @10"},
        {"len", &bytes::kBytesLen, on(five()), "5"},
        {"len of a string's bytes", &bytes::kBytesLen, on(Value::from_bytes(bytes::Bytes::from_str("abc"))),
         "3"},
        {"len needs self", &bytes::kBytesLen, Call(), "error: missing argument: self @1000"},
    });
}

TEST(BytesMethodsTest, Slice) {
    // Start and end may each equal the length, so 5 is a fine boundary here although `at` refuses
    // it. A count is turned into an end first: start 4 with count 2 gives 6, and that sum is the
    // index in the message. Start 1 with the largest count must stay at the 64-bit maximum and not
    // wrap to a negative end. A none end equals no end, so it may be combined with a count.
    run_cases({
        {"a count", &bytes::kBytesSlice, on(five()).pos(I(1)).named("count", I(2)), "[20, 30]"},
        {"from the end", &bytes::kBytesSlice, on(five()).pos(I(-2)), "[40, 50]"},
        {"an end", &bytes::kBytesSlice, on(five()).pos(I(1)).pos(I(4)), "[20, 30, 40]"},
        {"a negative end", &bytes::kBytesSlice, on(five()).pos(I(0)).pos(I(-1)), "[10, 20, 30, 40]"},
        {"an end before the start", &bytes::kBytesSlice, on(five()).pos(I(3)).pos(I(1)), "[]"},
        {"a none end", &bytes::kBytesSlice, on(five()).pos(I(3)).pos(Value::none()), "[40, 50]"},
        {"a none end and a count", &bytes::kBytesSlice,
         on(five()).pos(I(0)).pos(Value::none()).named("count", I(1)), "[10]"},
        {"the whole", &bytes::kBytesSlice, on(five()).pos(I(0)).pos(I(5)), "[10, 20, 30, 40, 50]"},
        {"empty at the end", &bytes::kBytesSlice, on(five()).pos(I(5)), "[]"},
        {"an end past the length", &bytes::kBytesSlice, on(five()).pos(I(0)).pos(I(9)),
         "error: byte index out of bounds (index: 9, len: 5) @1000"},
        {"a start past the length", &bytes::kBytesSlice, on(five()).pos(I(6)),
         "error: byte index out of bounds (index: 6, len: 5) @1000"},
        {"a start before the start", &bytes::kBytesSlice, on(five()).pos(I(-6)),
         "error: byte index out of bounds (index: -6, len: 5) @1000"},
        {"a count past the length", &bytes::kBytesSlice, on(five()).pos(I(4)).named("count", I(2)),
         "error: byte index out of bounds (index: 6, len: 5) @1000"},
        {"a count past the 64-bit range", &bytes::kBytesSlice, on(five()).pos(I(1)).named("count", I(kMax)),
         "error: byte index out of bounds (index: 9223372036854775807, len: 5) @1000"},
        {"the lowest start", &bytes::kBytesSlice, on(five()).pos(I(kMin)),
         "error: byte index out of bounds (index: -9223372036854775808, len: 5) @1000"},
        {"an end and a count", &bytes::kBytesSlice, on(five()).pos(I(1)).pos(I(4)).named("count", I(1)),
         "error: `end` and `count` are mutually exclusive @1000"},
        {"a start is needed", &bytes::kBytesSlice, on(five()), "error: missing argument: start @1000"},
        {"an end of the wrong type", &bytes::kBytesSlice, on(five()).pos(I(0)).pos(S("x")),
         "error: expected integer or none, found string @30"},
    });
}

TEST(BytesMethodsTest, ReachedThroughTheType) {
    const Value b = five();
    const auto& methods = ty::type_scope(ty::value_type(b));
    std::vector<std::string> names;
    for (const auto& e : methods.entries()) names.push_back(e.name.to_string());
    // The order is compared too, so adding, removing or reordering a method of the type means
    // changing this list.
    EXPECT_EQ(names, (std::vector<std::string>{"len", "at", "slice"}));
    ASSERT_NE(ty::kBytesType.constructor, nullptr);
    // Compared by address: the type must hand out this very record and not an equal one.
    EXPECT_EQ(ty::kBytesType.constructor(), &bytes::kBytesConstruct);

    const auto* slice = methods.get("slice");
    ASSERT_NE(slice, nullptr);
    // A method fetched from the scope is not bound to a value, so the receiver has to be passed as
    // the first argument.
    Call call = on(b);
    call.pos(I(-1));
    Engine engine;
    Context context;
    auto r = slice->value.as_func().call(engine, context, call.args);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r.value().as_bytes().size(), 1u);
}

}  // namespace
