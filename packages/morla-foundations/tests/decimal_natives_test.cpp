// The decimal constructor, its conversions and its float-literal warning.
#include "morla_library/foundations/numbers/decimal_natives.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_syntax/kind.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/path.hpp"
#include "value_natives_support.hpp"

namespace {

using namespace value_natives_test;
namespace dec = morla_library::foundations::decimal;
namespace sx = morla_syntax;

// Flattens success and failure into text, so a conversion that fails unexpectedly shows its
// diagnostic in the mismatch instead of unwrapping an error.
std::string text_of(const SourceResult<Value>& r) {
    if (r.is_err()) return error_text(r.error());
    return r->as_decimal().plain_text();
}

TEST(DecimalNatives, Conversions) {
    struct Case {
        Value value;
        const char* text;
    };
    const Case cases[] = {
        {S("2.718281828"), "2.718281828"},
        {S("\u22121.5"), "-1.5"},
        {S("0.10"), "0.10"},
        {I(-7), "-7"},
        {B(true), "1"},
        {B(false), "0"},
        {F(1.5), "1.5"},
        {F(-0.0), "-0"},
        {Value::from_decimal(*Decimal::parse("3.250")), "3.250"},
    };
    for (const Case& c : cases) {
        Harness h;
        EXPECT_EQ(text_of(h.call(dec::kConstruct, {c.value}, {})), c.text);
    }
    // The representation keeps the scale's trailing zeros.
    Harness h;
    auto r = h.call(dec::kConstruct, {S("0.10")}, {});
    ASSERT_TRUE(r.is_ok());
    // The text is quoted because the string form of the constructor keeps the scale, as the case
    // "0.10" above shows.
    EXPECT_EQ(repr::value_repr(*r).view(), "decimal(\"0.10\")");
    // A string argument is exact, so it draws no warning.
    EXPECT_TRUE(h.sink.warnings().empty());
}

TEST(DecimalNatives, ConversionErrorsSitAtTheValue) {
    struct Case {
        Value value;
        std::string message;
    };
    // Messages quote the text as given, with U+2212 left in place. 1e30 is finite but lies above
    // the largest 96-bit integer, about 7.9e28, so it is refused like infinity and NaN.
    const Case cases[] = {
        {S("1.2.3"), "invalid decimal: 1.2.3"},
        {S("\u22121.2.3"), "invalid decimal: \u22121.2.3"},
        // More significant digits than 96 bits hold: refused, not rounded.
        {S("1.00000000000000000000000000001"), "invalid decimal: 1.00000000000000000000000000001"},
        {F(std::numeric_limits<double>::infinity()), "float is not a valid decimal: float.inf"},
        {F(std::nan("")), "float is not a valid decimal: float.nan"},
        {F(1e30), "float is not a valid decimal: 1e30"},
        {Value::auto_(), "expected decimal, integer, boolean, float, or string, found auto"},
    };
    for (const Case& c : cases) {
        Harness h;
        Failure f = failure(h.call(dec::kConstruct, {c.value}, {}));
        EXPECT_EQ(f.message, c.message);
        // The error must point at the offending value, not at the call as a whole.
        EXPECT_EQ(f.span, h.value_span(1)) << c.message;
    }
    Harness h;
    EXPECT_EQ(failure(h.call(dec::kConstruct, {}, {})).message, "missing argument: value");
    EXPECT_EQ(failure(h.call(dec::kConstruct, {I(1), I(2)}, {})).message, "unexpected argument");
}

// A parsed file "#decimal(1.5) #decimal(x)" served by the test world.
class DecimalWarning : public ::testing::Test {
protected:
    // The tests below rely on these byte offsets: "#decimal(" fills bytes 0 to 8, so the literal
    // starts at 9. It is also the only float in the text, which makes the search by kind
    // unambiguous.
    static constexpr std::string_view kText = "#decimal(1.5) #decimal(x)";

    // The path is interned first, because the source is parsed under that id and the world's map
    // is keyed by its raw value.
    void SetUp() override {
        sx::path::RootedPath rp{sx::path::PathRoot::project(), *sx::path::vpath_new("/decimal-warning.mrl")};
        id = *sx::path::path_id_intern(rp);
        h.world.sources.emplace(id.raw(), sx::source::source_new(id, std::string(kText)));
        h.file = id.raw();
    }

    // The span of the first node of `kind` in the file.
    Span span_of(sx::SyntaxKind kind) const {
        const sx::Source& src = h.world.sources.at(id.raw());
        std::vector<const sx::SyntaxNode*> stack{&sx::source::source_root(src)};
        while (!stack.empty()) {
            const sx::SyntaxNode* n = stack.back();
            stack.pop_back();
            if (sx::node::node_kind(*n) == kind) return sx::node::node_span(*n);
            auto kids = sx::node::node_children(*n);
            // Children go on the stack in reverse, so the leftmost is popped first and the walk
            // follows document order. The pointers are used after kids is gone, so they rely on
            // node_children exposing the tree's own nodes.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&*it);
        }
        // Records a failure without stopping the test, so a default span still has to be returned.
        ADD_FAILURE() << "no node of that kind";
        return Span();
    }

    // Builds the argument by hand so that a test can choose the value's span independently of the
    // value. The warning depends on what that span points at.
    SourceResult<Value> call_at(Span value_span, Value v) {
        args::Args a(h.call_span());
        a.items.push_back(args::Arg{std::nullopt, std::move(v), value_span, value_span});
        return h.call_args(dec::kConstruct, a);
    }

    // Shared by the calls within one test, while GoogleTest builds a new fixture for the next, so
    // warnings add up inside a test but start empty.
    Harness h;
    sx::path::PathId id{0};
};

TEST_F(DecimalWarning, FloatLiteralWarnsOnceWithItsText) {
    const Span literal = span_of(sx::SyntaxKind::Float);
    ASSERT_EQ(text_of(call_at(literal, F(1.5))), "1.5");
    // Converting the same literal again, as a loop would, must succeed and add no second warning.
    ASSERT_EQ(text_of(call_at(literal, F(1.5))), "1.5");
    const DiagnosticList& warnings = h.sink.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "creating a decimal using imprecise float literal");
    EXPECT_EQ(warnings[0].span.span, literal);
    EXPECT_FALSE(warnings[0].is_error());
    ASSERT_EQ(warnings[0].hints.size(), 1u);
    EXPECT_EQ(warnings[0].hints[0].text,
              "use a string in the decimal constructor to avoid loss of precision: `decimal(\"1.5\")`");
}

TEST_F(DecimalWarning, RangeSpansAreLookedUpByTheirBytes) {
    // "1.5" is bytes 9..12 of the text.
    ASSERT_EQ(kText.substr(9, 3), "1.5");
    // The range is half-open and covers the literal exactly, so it leads to the same float node as
    // a node span would.
    ASSERT_EQ(text_of(call_at(sx::span::span_from_range(id, 9, 12), F(1.5))), "1.5");
    EXPECT_EQ(h.sink.warnings().size(), 1u);
}

TEST_F(DecimalWarning, OtherExpressionsAndMissingSourcesDoNotWarn) {
    // A variable.
    ASSERT_EQ(text_of(call_at(span_of(sx::SyntaxKind::Ident), F(2.5))), "2.5");
    // A range that is no node's.
    ASSERT_EQ(text_of(call_at(sx::span::span_from_range(id, 8, 12), F(1.5))), "1.5");
    // A file the world does not have.
    sx::path::RootedPath other{sx::path::PathRoot::project(), *sx::path::vpath_new("/not-served.mrl")};
    // The path is interned, so the id is valid, but no source is stored under it. The failed
    // lookup must not disturb the conversion.
    sx::path::PathId missing = *sx::path::path_id_intern(other);
    ASSERT_EQ(text_of(call_at(sx::span::span_from_number(missing, 2), F(1.5))), "1.5");
    // No file at all.
    ASSERT_EQ(text_of(call_at(Span(), F(1.5))), "1.5");
    // One check covers the four calls above, since they share the fixture's sink.
    EXPECT_TRUE(h.sink.warnings().empty());
}

}  // namespace
