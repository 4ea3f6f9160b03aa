// Version construction, indexing, ordering and text.
#include <gtest/gtest.h>

#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "value_natives_support.hpp"

namespace {

using namespace value_natives_test;
namespace ver = morla_library::foundations::version;

using native_test::Arr;
// An empty list gives a version with no components, which several cases below rely on.
Version v(std::initializer_list<std::uint32_t> c) { return Version(morla_utils::CowVec<std::uint32_t>(c)); }

// A failed result yields its error text instead of being dereferenced, so an unexpected failure
// shows up as a readable mismatch in the comparison.
std::string display(const SourceResult<Value>& r) {
    if (r.is_err()) return error_text(r.error());
    return ver::version_display(r->as_version()).to_string();
}

TEST(VersionNatives, ConstructorFlattensInOrder) {
    Harness h;
    EXPECT_EQ(display(h.call(ver::kConstruct, {Arr({I(1), I(2)}), I(3)}, {})), "1.2.3");
    // 4294967295 is 2^32 - 1, the largest value a 32-bit component can hold. The empty array adds
    // neither a component nor a zero, so the text has two parts, not three.
    EXPECT_EQ(display(h.call(ver::kConstruct, {I(0), Arr({}), I(4294967295)}, {})), "0.4294967295");

    // No components at all is a version too (equal to 0).
    auto empty = h.call(ver::kConstruct, {}, {});
    // Must stop the test on failure, since the lines below dereference the result.
    ASSERT_TRUE(empty.is_ok());
    EXPECT_EQ(empty->as_version().size(), 0u);
    EXPECT_EQ(display(empty), "");
    EXPECT_EQ(repr::value_repr(*empty).view(), "version()");
    EXPECT_TRUE(ver::version_eq(empty->as_version(), v({0, 0})));
}

// Five arguments give four errors in argument order: the valid 2 adds none, and a bad argument
// does not stop the checking of later ones.
TEST(VersionNatives, ConstructorReportsEveryFailingArgument) {
    Harness h;
    auto r =
        h.call(ver::kConstruct, {I(-1), I(2), Arr({I(1), I(4294967296)}), S("x"), Arr({Arr({I(1)})})}, {});
    ASSERT_TRUE(r.is_err());
    const DiagnosticList& errors = r.error();
    // Fatal on mismatch because the checks below index up to errors[3].
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].message, "number must be at least zero");
    EXPECT_EQ(errors[0].span.span, h.value_span(1));
    EXPECT_EQ(errors[1].message, "number too large");
    // Value spans are numbered from 1. The number too large, 2^32, sits inside the third argument,
    // and the error points at that whole array.
    EXPECT_EQ(errors[1].span.span, h.value_span(3));
    EXPECT_EQ(errors[2].message, "expected integer or array, found string");
    EXPECT_EQ(errors[2].span.span, h.value_span(4));
    // An array inside the array is not flattened.
    EXPECT_EQ(errors[3].message, "expected integer, found array");

    // Named arguments are left for the final check.
    EXPECT_EQ(failure(h.call(ver::kConstruct, {I(1)}, {{"major", I(1)}})).message,
              "unexpected argument: major");
}

TEST(VersionNatives, At) {
    struct Case {
        Version self;
        std::int64_t index;
        std::optional<std::int64_t> expected;  // none: out of bounds
    };
    // Negative indices count from the end: for 1.2, -2 becomes 2 - 2 = 0 and finds 1, while -3
    // becomes -1 and fails. Indices at or past the length read as 0, so only negative ones can be
    // out of bounds. The smallest 64-bit integer is included because its negation does not fit the
    // type.
    const Case cases[] = {
        {v({1, 2}), 0, 1},
        {v({1, 2}), 1, 2},
        {v({1, 2}), 5, 0},
        {v({1, 2}), -1, 2},
        {v({1, 2}), -2, 1},
        {v({1, 2}), -3, std::nullopt},
        {v({}), 0, 0},
        {v({}), -1, std::nullopt},
        {v({4294967295u}), 0, 4294967295},
        {v({1}), std::numeric_limits<std::int64_t>::min(), std::nullopt},
    };
    for (const Case& c : cases) {
        Harness h;
        auto r = h.call(ver::kAt, {Value::from_version(c.self), I(c.index)}, {});
        if (c.expected) {
            ASSERT_TRUE(r.is_ok()) << c.index;
            EXPECT_EQ(r->as_int(), *c.expected);
        } else {
            Failure f = failure(r);
            // The message keeps the index as the caller wrote it: -3 on 1.2 reports "index: -3,
            // len: 2".
            EXPECT_EQ(f.message, "component index out of bounds (index: " + std::to_string(c.index) +
                                     ", len: " + std::to_string(c.self.size()) + ")");
            EXPECT_EQ(f.span, h.call_span());
        }
    }
    Harness h;
    EXPECT_EQ(failure(h.call(ver::kAt, {Value::from_version(v({1}))}, {})).message,
              "missing argument: index");
    EXPECT_EQ(failure(h.call(ver::kAt, {}, {})).message, "missing argument: self");
    // Naming a positional argument gets its own message rather than being reported as a missing
    // index.
    Failure f = failure(h.call(ver::kAt, {Value::from_version(v({1}))}, {{"index", I(0)}}));
    EXPECT_EQ(f.message, "the argument `index` is positional");
    EXPECT_EQ(failure(h.call(ver::kAt, {Value::from_version(v({1})), S("0")}, {})).message,
              "expected integer, found string");
}

TEST(VersionOps, OrderingExtendsWithZeros) {
    EXPECT_EQ(ver::version_compare(v({1}), v({1, 0, 0})), std::strong_ordering::equal);
    EXPECT_EQ(ver::version_compare(v({3, 2, 0}), v({4, 1, 0})), std::strong_ordering::less);
    EXPECT_EQ(ver::version_compare(v({0, 14, 0}), v({0, 14, 0, 1})), std::strong_ordering::less);
    // Components compare as numbers, so 10 beats 2 although the text "10" sorts before "2".
    EXPECT_EQ(ver::version_compare(v({1, 10}), v({1, 2})), std::strong_ordering::greater);
    // Compared as unsigned numbers.
    EXPECT_EQ(ver::version_compare(v({4294967295u}), v({0})), std::strong_ordering::greater);
    EXPECT_EQ(ver::version_compare(v({}), v({0})), std::strong_ordering::equal);
}

TEST(VersionOps, FieldsAndText) {
    const Version x = v({1, 2});
    // Names map to positions, "major" to the first component and "minor" to the second.
    EXPECT_EQ(x.component("major")->as_int(), 1);
    EXPECT_EQ(x.component("minor")->as_int(), 2);
    EXPECT_EQ(x.component("patch").error().message(), "unknown version component");
    EXPECT_EQ(ver::version_display(v({1, 2, 3})).view(), "1.2.3");
    EXPECT_EQ(ver::version_scope().entries().size(), 1u);
    EXPECT_EQ(ver::constructor_record()->qualified_name, "Version::construct");
}

}  // namespace
