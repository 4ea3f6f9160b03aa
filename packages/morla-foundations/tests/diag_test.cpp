// Diagnostics, hinted messages, shared messages and the sink.
#include "morla_library/foundations/runtime/diag.hpp"

#include <gtest/gtest.h>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_utils/panic.hpp"

namespace {

using namespace morla_library::diag;
using morla_syntax::Span;
using morla_syntax::path::PathId;

// The file id goes into the top 16 bits and the node number into the low 48, so file_span(1, 5) is
// (1 << 48) | 5. The number must stay below 2^48, or its high bits would be OR-ed into the file
// id. The cast has to come before the shift, because a uint16_t promotes to int, which is too
// narrow to shift by 48.
Span file_span(std::uint16_t file, std::uint64_t number) {
    return Span((std::uint64_t(file) << 48) | number);
}

// Texts are kept in order and the hints' own spans are dropped, so a test that cares where a hint
// points must look at d.hints itself.
std::vector<std::string> hint_texts(const Diagnostic& d) {
    std::vector<std::string> out;
    for (const Hint& h : d.hints) out.push_back(h.text.to_string());
    return out;
}

TEST(DiagTest, HintedStringBecomesOneErrorWithDetachedHints) {
    HintedString h(CompactStr("expected integer, found string"), {"first hint", "second hint"});
    // h is moved into the call, so the result has to be assigned back before h is used again.
    h = push_new_string(std::move(h), "third hint");
    DiagnosticList list = error_at_span_list_lib(file_span(3, 10), h);
    ASSERT_EQ(list.size(), 1u);
    const Diagnostic& d = list[0];
    EXPECT_EQ(d.severity, DiagnosticLevel::Error);
    EXPECT_EQ(d.span, WideSpan(file_span(3, 10), 0));
    EXPECT_EQ(d.message, "expected integer, found string");
    EXPECT_EQ(hint_texts(d), (std::vector<std::string>{"first hint", "second hint", "third hint"}));
    for (const Hint& hint : d.hints) EXPECT_TRUE(hint.span.span.is_detached());
    EXPECT_TRUE(d.trace.empty());
}

TEST(DiagTest, HintedResultIsPlacedAtTheSpan) {
    HintedResult<int> ok_result(5);
    // Placing changes the error type: a HintedResult fails with one HintedString, the placed
    // result with a list of diagnostics, hence the [0] below. A good value passes through and the
    // span goes unused.
    auto placed = hinted_at_span(std::move(ok_result), file_span(1, 2));
    ASSERT_TRUE(placed.is_ok());
    EXPECT_EQ(*placed, 5);

    HintedResult<int> failed = morla_utils::err(HintedString("number too large"));
    auto placed_err = hinted_at_span(std::move(failed), file_span(1, 7));
    ASSERT_TRUE(placed_err.is_err());
    EXPECT_EQ(placed_err.error()[0].message, "number too large");
    EXPECT_EQ(placed_err.error()[0].span.span, file_span(1, 7));

    // A StrResult carries a bare message, so the diagnostic made from it has the same shape as
    // above but no hints.
    StrResult<int> plain = morla_utils::err(CompactStr("cannot divide by zero"));
    auto placed_plain = message_result_at(std::move(plain), file_span(2, 4));
    ASSERT_TRUE(placed_plain.is_err());
    EXPECT_EQ(placed_plain.error()[0].message, "cannot divide by zero");
    EXPECT_TRUE(placed_plain.error()[0].hints.empty());
}

// With no strings there is nothing to serve as the message, so building the value throws at once
// instead of yielding an error without text.
TEST(DiagTest, EmptyHintedStringIsABrokenInvariant) {
    EXPECT_THROW(HintedString::from_strings({}), morla_utils::InternalError);
}

// The push functions change d in place, while the with functions take it by value and hand it
// back. Both kinds are mixed here to show that they append to the same list in call order.
TEST(DiagTest, HintsAppendAfterExistingOnes) {
    Diagnostic d = Diagnostic::error(file_span(1, 5), "bad");
    diagnostic_push_hint(d, "one");
    d = diagnostic_with_hint(std::move(d), "two");
    CowVec<CompactStr> more{CompactStr("three"), CompactStr("four")};
    CowVec<CompactStr> shared = more;  // shared strings are copied, not moved out
    d = diagnostic_with_hints(std::move(d), more);
    // This hint brings its own span, which must survive next to hints that have none. It is the
    // fifth one pushed, so it is found at index 4 below.
    diagnostic_push_spanned_hint(d, file_span(1, 9), "five");
    EXPECT_EQ(hint_texts(d), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
    EXPECT_EQ(d.hints[4].span.span, file_span(1, 9));
    // Had the strings been moved out of the storage that both lists share, this holder would now
    // see a changed first entry.
    EXPECT_EQ(shared[0], "three");
}

// Exact wording is pinned, and a negative index is printed as the caller gave it, so -5 with
// length 3 is not turned into a position counted from the front.
TEST(DiagTest, SharedMessages) {
    EXPECT_EQ(array_out_of_bounds(-5, 3), "array index out of bounds (index: -5, len: 3)");
    EXPECT_EQ(array_out_of_bounds_no_default(7, 2),
              "array index out of bounds (index: 7, len: 2) and no default value was specified");
    EXPECT_EQ(string_out_of_bounds(-1, 0), "string index out of bounds (index: -1, len: 0)");
    // The string form puts the missing default first, while the array and byte forms put it last.
    // One common format string for all three would change this output.
    EXPECT_EQ(string_out_of_bounds_no_default(4, 3),
              "no default value was specified and string index out of bounds (index: 4, len: 3)");
    EXPECT_EQ(string_not_char_boundary(1), "string index 1 is not a character boundary");
    EXPECT_EQ(bytes_out_of_bounds_no_default(9, 1),
              "byte index out of bounds (index: 9, len: 1) and no default value was specified");
    // The raw key is a"b\c. The message wraps it in quotes and puts a backslash before the inner
    // quote and before the backslash; the other backslashes here belong to the C++ literal.
    EXPECT_EQ(dict_missing_key("a\"b\\c"), "dictionary does not contain key \"a\\\"b\\\\c\"");
    EXPECT_EQ(dict_missing_key_no_default("k"),
              "dictionary does not contain key \"k\" and no default value was specified");
    HintedString mismatch = decimal_float_mismatch();
    EXPECT_EQ(mismatch.message(), "cannot apply this operation to a decimal and a float");
    EXPECT_EQ(mismatch.hint_count(), 1u);
}

// A base is named only when it is given and is not 10: 16 appears in the text, while 10 and
// nullopt both give the short form. The empty string message ignores its base of 2.
TEST(DiagTest, IntParseErrors) {
    EXPECT_EQ(int_parse_error(IntParseFailure::InvalidDigit, 16).message(),
              "string contains invalid digits for a base 16 integer");
    EXPECT_EQ(int_parse_error(IntParseFailure::InvalidDigit, std::nullopt).message(),
              "string contains invalid digits");
    EXPECT_EQ(int_parse_error(IntParseFailure::InvalidDigit, 10).message(), "string contains invalid digits");
    EXPECT_EQ(int_parse_error(IntParseFailure::Empty, 2).message(), "string must not be empty");
    HintedString big = int_parse_error(IntParseFailure::PosOverflow, std::nullopt);
    EXPECT_EQ(big.message(), "integer value is too large");
    ASSERT_EQ(big.hint_count(), 2u);
    EXPECT_EQ(big.hint(0), "value does not fit into a signed 64-bit integer");
    EXPECT_EQ(big.hint(1), "try using a floating point number");
    EXPECT_EQ(int_parse_error(IntParseFailure::NegOverflow, std::nullopt).message(),
              "integer value is too small");
    EXPECT_EQ(int_parse_error(IntParseFailure::Other, std::nullopt).message(), "invalid integer");
    // Zero has no user-facing message; asking for one counts as an internal error and throws.
    EXPECT_THROW(int_parse_error(IntParseFailure::Zero, std::nullopt), morla_utils::InternalError);
}

// A world in which file f's node n covers bytes [n * 10, n * 10 + 10) and
// file 9 cannot be read.
std::optional<SpanRange> toy_range(const void*, WideSpan span) {
    const std::uint16_t file = span.span.id_raw();
    // An empty result means that the span cannot be placed, which diagnostics_with_trace has to
    // cope with.
    if (file == 0 || file == 9) return std::nullopt;
    const std::uint64_t n = span.span.number();
    // Numbers from 100 up get a five-byte range starting at n - 100, so 102 gives 2..7, inside
    // node 0's range of 0..10. Without this case 102 would land at 1020..1030 and no error could
    // lie inside the construct.
    if (n >= 100) return SpanRange{n - 100, n - 100 + 5};  // an inner range
    return SpanRange{n * 10, n * 10 + 10};
}

// The construct is node 0 of file 1, bytes 0..10. An error within those bytes needs no trace
// entry; one at node 5, bytes 50..60, gets one.
TEST(DiagTest, TraceEntriesAreAddedOnlyOutsideTheConstruct) {
    DiagnosticList errors;
    errors.push_back(Diagnostic::error(file_span(1, 102), "inside the call"));  // bytes 2..7
    errors.push_back(Diagnostic::error(file_span(1, 5), "elsewhere in the file"));
    // These are the same bytes 2..7 as in the first error but in file 2, so comparing byte ranges
    // without the file would wrongly leave out the entry.
    errors.push_back(Diagnostic::error(file_span(2, 102), "another file"));
    // A detached error has no place that could lie inside the construct, so it gets an entry too.
    errors.push_back(Diagnostic::error(morla_syntax::span::span_detached(), "detached"));
    DiagnosticList shared = errors;

    DiagnosticList traced =
        diagnostics_with_trace(errors, TraceKind::FunctionCall, "f", file_span(1, 0), &toy_range, nullptr);
    ASSERT_EQ(traced.size(), 4u);
    EXPECT_TRUE(traced[0].trace.empty());
    ASSERT_EQ(traced[1].trace.size(), 1u);
    EXPECT_EQ(traced[1].trace[0].kind, TraceKind::FunctionCall);
    EXPECT_EQ(traced[1].trace[0].name, "f");
    EXPECT_EQ(traced[1].trace[0].span, file_span(1, 0));
    EXPECT_EQ(traced[2].trace.size(), 1u);
    EXPECT_EQ(traced[3].trace.size(), 1u);
    // The list shared with another holder is left as it was.
    EXPECT_TRUE(shared[1].trace.empty());

    // No entry for a detached construct or one the world cannot place.
    DiagnosticList d1 = diagnostics_with_trace(errors, TraceKind::ShowRule, "heading",
                                               morla_syntax::span::span_detached(), &toy_range, nullptr);
    // Index 1 is checked because that error did receive an entry in the first call; index 0 was
    // empty there already and would prove nothing.
    EXPECT_TRUE(d1[1].trace.empty());
    // File 9 is refused by toy_range, so the construct's span is set but has no range, and the
    // list comes back without entries.
    DiagnosticList d2 = diagnostics_with_trace(errors, TraceKind::ModuleImport, "/a.mrl", file_span(9, 3),
                                               &toy_range, nullptr);
    EXPECT_TRUE(d2[1].trace.empty());
}

// Diagnostic::warning is given only the plain span, so the companion is written afterwards. Tests
// use it to make two warnings differ in nothing but the extension.
Diagnostic warning(Span span, std::string_view message, std::uint64_t ext = 0) {
    Diagnostic d = Diagnostic::warning(span, CompactStr(message));
    d.span.companion = ext;
    return d;
}

// The return value tells whether the warning was added. Span, companion and message decide that
// and hints do not, so of the five pushes only the second is refused and four remain.
TEST(SinkTest, WarningsAreDeduplicatedByPlaceAndMessage) {
    Sink sink;
    EXPECT_TRUE(
        push_warning_once(sink, diagnostic_with_hint(warning(file_span(1, 4), "unused"), "first hint")));
    EXPECT_FALSE(
        push_warning_once(sink, diagnostic_with_hint(warning(file_span(1, 4), "unused"), "second hint")));
    EXPECT_TRUE(push_warning_once(sink, warning(file_span(1, 5), "unused")));     // other span
    EXPECT_TRUE(push_warning_once(sink, warning(file_span(1, 4), "unused", 7)));  // other extension
    EXPECT_TRUE(push_warning_once(sink, warning(file_span(1, 4), "unused!")));    // other text
    ASSERT_EQ(sink.warnings().size(), 4u);
    // The first copy wins whole: the refused duplicate's hint is not merged into it.
    EXPECT_EQ(hint_texts(sink.warnings()[0]), std::vector<std::string>{"first hint"});

    DiagnosticList warnings = sink_into_warnings(std::move(sink));
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[0].span.span, file_span(1, 4));
    EXPECT_EQ(warnings[1].span.span, file_span(1, 5));
    EXPECT_EQ(warnings[2].span.companion, 7u);
    EXPECT_EQ(warnings[3].message, "unused!");
}

// The key is rebuilt by hand as raw span, extension, then message. Changing the order or the width
// of what is hashed in warning_key breaks this test.
TEST(SinkTest, WarningKeyFeedsSpanExtensionAndMessage) {
    morla_utils::Hasher h;
    h.write_u64(file_span(1, 4).raw());
    h.write_u64(3);
    h.write_str("text");
    EXPECT_EQ(warning_key(warning(file_span(1, 4), "text", 3)), h.finish128());
}

TEST(SinkTest, DelayedErrorsAreNotLostWhenTheSinkIsDrained) {
    Sink sink;
    sink_delay(sink, error_at_span_list(file_span(1, 3), "show rule failed"));
    sink_delay(sink, error_at_span_list(file_span(1, 4), "another one"));
    push_warning_once(sink, warning(file_span(1, 5), "a warning"));

    // Draining into warnings alone would drop the errors: refused.
    Sink copy_target;
    // The errors reach copy_target only through this call, so the throw on the next line also
    // shows that extending carries delayed errors over.
    sink_extend(copy_target, std::move(sink));
    EXPECT_THROW(sink_into_warnings(std::move(copy_target)), morla_utils::InternalError);

    Sink s2;
    sink_delay(s2, error_at_span_list(file_span(1, 3), "show rule failed"));
    push_warning_once(s2, warning(file_span(1, 5), "a warning"));
    SinkDiagnostics out = sink_into_diagnostics(std::move(s2));
    ASSERT_EQ(out.delayed.size(), 1u);
    EXPECT_EQ(out.delayed[0].message, "show rule failed");
    EXPECT_TRUE(out.delayed[0].is_error());
    ASSERT_EQ(out.warnings.size(), 1u);

    // Taking them first hands them out and leaves the sink drainable.
    Sink s3;
    sink_delay(s3, error_at_span_list(file_span(1, 3), "show rule failed"));
    // Taking empties the delayed list, so sink_into_warnings no longer throws. It returns an empty
    // list because s3 never received a warning.
    DiagnosticList taken = sink_take_delayed(s3);
    EXPECT_EQ(taken.size(), 1u);
    EXPECT_TRUE(s3.delayed().empty());
    EXPECT_TRUE(sink_into_warnings(std::move(s3)).empty());
}

// Both sinks hold the warning at (1, 1), so the merge has to check b's entries against a's: the
// result is 2 warnings, not 3. The delayed error comes along.
TEST(SinkTest, ExtendMergesAndDeduplicatesAgain) {
    Sink a;
    push_warning_once(a, warning(file_span(1, 1), "w"));
    Sink b;
    push_warning_once(b, warning(file_span(1, 1), "w"));
    push_warning_once(b, warning(file_span(1, 2), "w"));
    sink_delay(b, error_at_span_list(file_span(1, 3), "e"));
    sink_extend(a, std::move(b));
    EXPECT_EQ(a.warnings().size(), 2u);
    EXPECT_EQ(a.delayed().size(), 1u);
}

// Twelve values are pushed and the first ten stay. The last slot holding 9 shows that later values
// are dropped; evicting the oldest would leave 11 there.
TEST(SinkTest, AtMostTenTracedValues) {
    Sink sink;
    for (int i = 0; i < 12; ++i) {
        sink_push_value(sink, TracedValue{morla_library::foundations::Value::from_int(i), std::nullopt});
    }
    ASSERT_EQ(sink.traced_value_count(), Sink::kMaxTracedValues);
    EXPECT_EQ(sink.traced_value(9).value.as_int(), 9);
}

TEST(SinkTest, WarnWithHintsGoesIntoTheEngineSink) {
    Sink sink;
    morla_library::engine::Engine engine;
    // The engine gets only a pointer, so the sink must outlive it; declaring the sink first
    // ensures that.
    engine.sink = &sink;
    warn_with_hints(engine, file_span(1, 8), HintedString(CompactStr("deprecated"), {"use x instead"}));
    // Same place and same message, so this call adds nothing even though it has no hints, and the
    // earlier hint stays.
    warn_with_hints(engine, file_span(1, 8), HintedString("deprecated"));
    ASSERT_EQ(sink.warnings().size(), 1u);
    EXPECT_EQ(sink.warnings()[0].severity, DiagnosticLevel::Warning);
    EXPECT_EQ(hint_texts(sink.warnings()[0]), std::vector<std::string>{"use x instead"});
}

}  // namespace
