// Casting: descriptions of accepted types, the expected/found message and
// its hints, and the primitive and choice casts.
#include "morla_library/foundations/value/cast.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/text/text.hpp"

namespace {

using namespace morla_library::foundations;
using namespace morla_library::foundations::cast;
using morla_library::layout::Abs;
using morla_library::layout::Length;
using morla_library::layout::Ratio;

// Flattens the message and its hints into plain strings, in the order `strings()` gives them. The
// tables below put the message first and the hints after it.
std::vector<std::string> strings(const morla_library::diag::HintedString& h) {
    std::vector<std::string> out;
    for (const Str& s : h.strings()) out.push_back(s.to_string());
    return out;
}

// Wraps one type record so that the tables stay readable. The result is a single accepted type,
// not a union, which matters for the joining rules tested in UnionJoining.
AcceptedTypes t(const ty::TypeRecord& r) { return AcceptedTypes::of_type(r); }

TEST(Cast, ExpectedFoundMessages) {
    struct Case {
        AcceptedTypes accepted;
        Value found;
        std::vector<std::string> want;
    };
    // Hints depend on the accepted types and on the found value together. An integer where a
    // length is accepted is repeated in its hint, so 5 gives `5pt` and 3 gives `3pt`. A string
    // where a label is wanted gets the `<...>` form only if its text can be written that way:
    // "intro" can, while "a b" and the empty string get just the `label(...)` call. A decimal gets
    // a hint for float but none for integer.
    Case cases[] = {
        {accepted_types_of({&ty::kLengthType, &ty::kAutoType}),
         Value::from_int(5),
         {"expected length or auto, found integer", "a length needs a unit - did you mean 5pt?"}},
        {t(ty::kLabelType),
         Value::from_str("intro"),
         {"expected label, found string", "use `<intro>` or `label(\"intro\")` to create a label"}},
        {t(ty::kLabelType),
         Value::from_str("a b"),
         {"expected label, found string", "use `label(\"a b\")` to create a label"}},
        {t(ty::kLabelType),
         Value::from_str(""),
         {"expected label, found string", "use `label(\"\")` to create a label"}},
        {t(ty::kFloatType),
         Value::from_decimal(Decimal::from_i64(1)),
         {"expected float, found decimal",
          "if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`"}},
        {t(ty::kIntType), Value::from_decimal(Decimal::from_i64(1)), {"expected integer, found decimal"}},
        {AcceptedTypes::nothing(), Value::from_int(1), {"expected nothing, found integer"}},
        {accepted_types_of({&ty::kIntType, &ty::kFloatType, &ty::kAngleType}),
         Value::from_str("x"),
         {"expected integer, float, or angle, found string"}},
        {AcceptedTypes::any(), Value::none(), {"expected anything, found none"}},
        // The found part is left out when an accepted value has the found type.
        {accepted_types_union(AcceptedTypes::of_value(Value::from_str("big")),
                              AcceptedTypes::of_value(Value::from_str("little"))),
         Value::from_str("middle"),
         {"expected \"big\" or \"little\""}},
        {accepted_types_union(AcceptedTypes::of_value(Value::from_str("big")), t(ty::kLengthType)),
         Value::from_int(3),
         {"expected \"big\" or length, found integer", "a length needs a unit - did you mean 3pt?"}},
    };
    // The whole vector is compared, so a row with a single string also asserts that no hint was
    // added.
    for (const Case& c : cases) EXPECT_EQ(strings(expected_found_error(c.accepted, c.found)), c.want);
}

TEST(Cast, UnionJoining) {
    // `ab` holds integer then float, and is joined below from the left, from the right and with
    // another union.
    AcceptedTypes ab = accepted_types_union(t(ty::kIntType), t(ty::kFloatType));
    ASSERT_TRUE(ab.is_union());
    EXPECT_EQ(ab.items().size(), 2u);
    // A type already present is kept once, from either side.
    AcceptedTypes again = accepted_types_union(ab, t(ty::kIntType));
    EXPECT_EQ(again.items().size(), 2u);
    // With the union on the right, the single type on the left is checked as well: float is
    // already in `ab`, so the size stays at two.
    AcceptedTypes front = accepted_types_union(t(ty::kFloatType), ab);
    EXPECT_EQ(front.items().size(), 2u);
    AcceptedTypes front_new = accepted_types_union(t(ty::kStrType), ab);
    ASSERT_EQ(front_new.items().size(), 3u);
    // A new type from the left goes in front, giving string, integer, float. Type records are
    // compared by address, so identity is what counts here, not an equal name.
    EXPECT_EQ(&front_new.items()[0].type_record(), &ty::kStrType);
    // Two unions: the new items of the right in its order.
    AcceptedTypes cd = accepted_types_union(t(ty::kFloatType), t(ty::kAngleType));
    // `ab` is {integer, float} and `cd` is {float, angle}. Float is dropped as a duplicate and
    // angle is appended, which leaves integer, float, angle.
    AcceptedTypes all = accepted_types_union(ab, cd);
    ASSERT_EQ(all.items().size(), 3u);
    EXPECT_EQ(&all.items()[2].type_record(), &ty::kAngleType);
    // Neither a union: no check for duplicates.
    EXPECT_EQ(accepted_types_union(t(ty::kIntType), t(ty::kIntType)).items().size(), 2u);
    // Values are the same when equal with identical docs.
    AcceptedTypes v1 = accepted_types_union(AcceptedTypes::of_value(Value::from_str("a"), "x"),
                                            AcceptedTypes::of_value(Value::from_str("b"), "y"));
    EXPECT_EQ(accepted_types_union(v1, AcceptedTypes::of_value(Value::from_str("a"), "x")).items().size(),
              2u);
    // The value "a" is present with the docs "x". The same value with the docs "z" counts as a
    // different item, so the union grows to three.
    EXPECT_EQ(accepted_types_union(v1, AcceptedTypes::of_value(Value::from_str("a"), "z")).items().size(),
              3u);
}

TEST(Cast, IntegerRanges) {
    // Limits are tested in pairs: 4294967295 is the largest 32-bit unsigned value and passes, one
    // more is refused.
    EXPECT_EQ(u32_from_value(Value::from_int(4294967295)).value(), 4294967295u);
    EXPECT_EQ(u32_from_value(Value::from_int(4294967296)).error().message(), "number too large");
    EXPECT_EQ(u32_from_value(Value::from_int(-1)).error().message(), "number must be at least zero");
    // A value below the signed minimum is also reported as "number too large". The "at least zero"
    // message belongs to the unsigned casts, since a negative number is legal here.
    EXPECT_EQ(i32_from_value(Value::from_int(-2147483649)).error().message(), "number too large");
    EXPECT_EQ(i32_from_value(Value::from_int(-2147483648)).value(), INT32_MIN);
    EXPECT_EQ(uint_from_value(Value::from_int(-1)).error().message(), "number must be at least zero");
    EXPECT_EQ(bounded_int_from_value(Value::from_int(256)).error().message(), "number too large");
    EXPECT_EQ(bounded_int_from_value(Value::from_int(255)).value(), 255);
    // Zero fails the lower bound with its own wording, while 4294967296, which is 2^32, fails the
    // upper one. The two messages must not be swapped.
    EXPECT_EQ(positive_int_from_value(Value::from_int(0)).error().message(), "number must be positive");
    EXPECT_EQ(positive_int_from_value(Value::from_int(4294967296)).error().message(), "number too large");
    EXPECT_EQ(nonzero_int_from_value(Value::from_int(0)).error().message(), "number must be positive");
    // A float is refused by its type even when it is a whole number, so this is an expected/found
    // message and not a range error.
    EXPECT_EQ(i64_from_value(Value::from_float(1.0)).error().message(), "expected integer, found float");
    // Range errors carry no hints.
    EXPECT_EQ(u32_from_value(Value::from_int(-1)).error().hint_count(), 0u);
}

TEST(Cast, Floats) {
    // Integers widen to floats, but strings are not parsed: "3" stays a type mismatch.
    EXPECT_EQ(f64_from_value(Value::from_int(3)).value(), 3.0);
    EXPECT_EQ(f64_from_value(Value::from_str("3")).error().message(), "expected float, found string");
    // NaN is in the list because each ordered comparison with it is false. A check that merely
    // rejects values `<= 0` would let it through.
    for (double bad : {0.0, -1.0, std::nan("")}) {
        EXPECT_EQ(positive_f64_from_value(Value::from_float(bad)).error().message(),
                  "number must be positive");
    }
    EXPECT_EQ(positive_f64_from_value(Value::from_int(2)).value(), 2.0);
    // A ratio is scaled while a plain number is taken as it stands: a ratio of 1.0 becomes 0.4.
    // The result is single precision, hence the tolerant comparison with `0.4f`.
    EXPECT_FLOAT_EQ(chroma_from_value(Value::from_ratio(Ratio(1.0))).value(), 0.4f);
    // 1e300 is far beyond the largest finite single-precision value, about 3.4e38. The cast
    // answers with infinity and not with an error.
    EXPECT_TRUE(std::isinf(chroma_from_value(Value::from_float(1e300)).value()));
    EXPECT_EQ(chroma_from_value(Value::none()).error().message(), "expected float or ratio, found none");
}

TEST(Cast, ChoiceCasts) {
    // A boolean is turned into a count, so `true` means 1, while an integer passes through as
    // itself.
    EXPECT_EQ(alternates_from_value(Value::from_bool(true)).value(), 1u);
    EXPECT_EQ(alternates_from_value(Value::from_int(3)).value(), 3u);
    EXPECT_EQ(alternates_from_value(Value::none()).error().message(),
              "expected boolean or integer, found none");

    // `auto` is a successful cast whose value is an empty optional. The result and the optional
    // are two separate layers, and an error would show up in the outer one.
    EXPECT_FALSE(smart_length_from_value(Value::auto_()).value().has_value());
    EXPECT_EQ(*smart_length_from_value(Value::from_length(Length::from_abs(Abs::pt(1)))).value(),
              Length::from_abs(Abs::pt(1)));
    // The integer inside the choice keeps its own range message. An integer is an accepted type
    // here, so an expected/found text would mislead.
    EXPECT_EQ(smart_int_from_value(Value::from_int(-1)).error().message(), "number must be at least zero");
    EXPECT_EQ(smart_scale_from_value(Value::from_int(1)).error().message(),
              "expected ratio, length, or auto, found integer");

    // The number keeps the alternative it came with: a decimal is not converted to a double, which
    // would lose precision.
    auto n = number_from_value(Value::from_decimal(Decimal::from_i64(2)));
    ASSERT_TRUE(n.is_ok());
    EXPECT_TRUE(std::holds_alternative<Decimal>(*n));
    EXPECT_TRUE(std::holds_alternative<double>(int_or_float_from_value(Value::from_float(1)).value()));

    auto edge = top_edge_from_value(Value::from_str("x-height"));
    ASSERT_TRUE(edge.is_ok());
    EXPECT_EQ(std::get<TopEdgeMetric>(*edge), TopEdgeMetric::XHeight);
    // "top" is a string and some accepted values are strings, so the found part is left out. The
    // integer in the next check has a type that is not accepted, and there the message ends in
    // "found integer".
    EXPECT_EQ(top_edge_from_value(Value::from_str("top")).error().message(),
              "expected \"ascender\", \"cap-height\", \"x-height\", \"baseline\", \"bounds\", or length");
    EXPECT_EQ(
        top_edge_from_value(Value::from_int(1)).error().message(),
        "expected \"ascender\", \"cap-height\", \"x-height\", \"baseline\", \"bounds\", or length, found "
        "integer");

    // The second element has the wrong type. The error describes that element, "found string", and
    // not the array around it.
    Array ints;
    ints.push_back(Value::from_int(1));
    ints.push_back(Value::from_str("2"));
    EXPECT_EQ(int_or_ints_from_value(Value::from_array(ints)).error().message(),
              "expected integer, found string");
    // A lone integer is wrapped into a list of one, so callers handle a single shape.
    EXPECT_EQ(int_or_ints_from_value(Value::from_int(7)).value(), std::vector<std::int64_t>{7});

    EXPECT_EQ(artifact_kind_from_value(Value::from_str("page-number")).value(), ArtifactKind::PageNumber);
    EXPECT_EQ(artifact_kind_from_value(Value::from_str("other")).value(), ArtifactKind::Other);
    EXPECT_TRUE(artifact_kind_from_value(Value::from_str("nope")).is_err());

    // The string comes back as the string alternative, not yet parsed to 12.
    EXPECT_TRUE(std::holds_alternative<Str>(int_from_any(Value::from_str("12")).value()));
    EXPECT_EQ(int_from_any(Value::none()).error().message(),
              "expected integer, boolean, float, decimal, or string, found none");
    EXPECT_TRUE(std::holds_alternative<Ratio>(float_from_any(Value::from_ratio(Ratio(0.5))).value()));
}

TEST(Cast, ContentAndChecks) {
    // `none` gives the shared empty content itself, checked by pointer and not merely by equality.
    EXPECT_TRUE(content_from_value(Value::none()).value().ptr_eq(content::Content::empty()));
    auto text = content_from_value(Value::from_str("hi"));
    ASSERT_TRUE(text.is_ok());
    EXPECT_TRUE(text->is<morla_library::text::TextElem>());
    EXPECT_EQ(content_from_value(Value::from_int(1)).error().message(), "expected content, found integer");

    // The `admits` checks answer with a plain bool. A value of the wrong type, such as the integer
    // below, yields false and not an error, and names are matched with their case: "bounds" is
    // admitted, "Bounds" is not.
    EXPECT_TRUE(export_format_admits(Value::from_str("html")));
    EXPECT_FALSE(export_format_admits(Value::from_str("jpg")));
    EXPECT_TRUE(raster_format_admits(Value::from_str("webp")));
    EXPECT_FALSE(raster_format_admits(Value::from_int(1)));
    EXPECT_TRUE(top_edge_metric_admits(Value::from_str("bounds")));
    EXPECT_FALSE(top_edge_metric_admits(Value::from_str("Bounds")));
}

}  // namespace
