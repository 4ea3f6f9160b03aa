// Diagnostics, hinted messages, shared messages and the sink.
#include "morla_library/foundations/runtime/diag.hpp"

#include <string>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::diag {

namespace {

// Hints made here have no place of their own in a source. diagnostic_push_spanned_hint is the
// variant for those that do.
Hint detached_hint(CompactStr text) {
    return Hint{WideSpan(morla_syntax::span::span_detached(), 0), std::move(text)};
}

std::string num(std::int64_t v) { return std::to_string(v); }
std::string num(std::uint64_t v) { return std::to_string(v); }

CompactStr index_message(std::string_view head, std::int64_t index, std::uint64_t len,
                         std::string_view tail) {
    // The strings made by num are temporaries that live until the whole expression ends, so the
    // views on them hold while concat copies. Index 5 in an array of 3 gives "array index out of
    // bounds (index: 5, len: 3)".
    return concat({head, " (index: ", num(index), ", len: ", num(len), ")", tail});
}

// Moves the strings after the message into detached hints (sharing them
// when the list is shared).
void append_hints_from(Diagnostic& d, const CowVec<CompactStr>& strings, std::size_t first) {
    // Also guards the subtraction below, which is unsigned and would wrap if there were fewer
    // strings than first.
    if (strings.size() <= first) return;
    d.hints.reserve(strings.size() - first);
    for (std::size_t i = first; i < strings.size(); ++i) d.hints.push_back(detached_hint(strings[i]));
}

}  // namespace

Diagnostic Diagnostic::error(Span span, CompactStr message) {
    Diagnostic d;
    d.span = WideSpan(span, 0);
    d.message = std::move(message);
    d.severity = DiagnosticLevel::Error;
    return d;
}

Diagnostic Diagnostic::warning(Span span, CompactStr message) {
    // Built as an error and then downgraded, so both kinds share the same setup.
    Diagnostic d = error(span, std::move(message));
    d.severity = DiagnosticLevel::Warning;
    return d;
}

// The list must hold at least one string: the first is the message and the rest are hints. The
// functions that split it rely on that order.
HintedString HintedString::from_strings(CowVec<CompactStr> strings) {
    if (strings.empty()) morla_utils::panic("hinted string without a message");
    HintedString h;
    h.strings_ = std::move(strings);
    return h;
}

const CompactStr& HintedString::message() const {
    if (strings_.empty()) morla_utils::panic("hinted string without a message");
    return strings_[0];
}

HintedString hinted_from_message(CompactStr message) { return HintedString(std::move(message)); }

HintedString hinted_from_str(std::string_view text) { return HintedString(CompactStr(text)); }

// Takes the string by value and hands it back, so that calls can be chained on a temporary.
HintedString push_new_string(HintedString hinted, std::string_view text) {
    hinted.push_hint(CompactStr(text));
    return hinted;
}

// Turns the flat list into a diagnostic: of the strings a, b and c, a becomes the message and b
// and c its hints. The reference taken below stays valid because hinted is a parameter that lives
// until the return.
DiagnosticList error_at_span_list_lib(Span span, HintedString hinted) {
    const CowVec<CompactStr>& strings = hinted.strings();
    if (strings.empty()) morla_utils::panic("hinted string without a message");
    Diagnostic d = Diagnostic::error(span, strings[0]);
    append_hints_from(d, strings, 1);
    return diagnostic_list_of(std::move(d));
}

DiagnosticList error_at_span_list(Span span, CompactStr message) {
    return diagnostic_list_of(Diagnostic::error(span, std::move(message)));
}

DiagnosticList diagnostic_list_of(Diagnostic diagnostic) {
    DiagnosticList list;
    list.reserve(1);
    list.push_back(std::move(diagnostic));
    return list;
}

// Here all the strings become hints, the first included, in contrast to error_at_span_list_lib.
// They are added after the hints already present.
Diagnostic diagnostic_with_hints(Diagnostic diagnostic, CowVec<CompactStr> strings) {
    if (strings.empty()) return diagnostic;
    diagnostic.hints.reserve(strings.size());
    // Only a list with no other owner may have its strings moved out. A shared one is copied, so
    // that the other holders keep theirs.
    if (strings.is_unique()) {
        for (CompactStr& s : strings.make_mut()) diagnostic.hints.push_back(detached_hint(std::move(s)));
    } else {
        for (const CompactStr& s : strings) diagnostic.hints.push_back(detached_hint(s));
    }
    return diagnostic;
}

Diagnostic diagnostic_with_hint(Diagnostic diagnostic, std::string_view text) {
    diagnostic.hints.push_back(detached_hint(CompactStr(text)));
    return diagnostic;
}

void diagnostic_push_hint(Diagnostic& diagnostic, CompactStr text) {
    diagnostic.hints.push_back(detached_hint(std::move(text)));
}

void diagnostic_push_spanned_hint(Diagnostic& diagnostic, Span span, CompactStr text) {
    diagnostic.hints.push_back(Hint{WideSpan(span, 0), std::move(text)});
}

// Notes on each error the construct it passed through, unless the error already lies inside that
// construct. Positions are looked up through the callback, which gets the world pointer handed
// through unread. Entries are appended, so their order is the order of the calls.
DiagnosticList diagnostics_with_trace(DiagnosticList errors, TraceKind kind, CompactStr name, Span construct,
                                      SpanRangeFn range, const void* world) {
    // Without a position for the construct there is nothing to point to or compare with, so the
    // errors go back unchanged.
    if (construct.id_raw() == 0) return errors;
    std::optional<SpanRange> outer = range(world, WideSpan(construct, 0));
    if (!outer) return errors;
    for (Diagnostic& d : errors.make_mut()) {
        // Positions are compared only when both spans have the same nonzero id. An error at 12 to
        // 15 in a construct at 10 to 20 gets no entry, and equal bounds count as inside. An error
        // at 5 to 8, or one whose range cannot be found, does get one.
        if (d.span.span.id_raw() == construct.id_raw() && d.span.span.id_raw() != 0) {
            std::optional<SpanRange> inner = range(world, d.span);
            if (inner && inner->start >= outer->start && inner->end <= outer->end) continue;
        }
        // The name is copied and not moved, as later errors in the list may need it too.
        d.trace.push_back(TraceEntry{kind, name, construct});
    }
    return errors;
}

// Collects the parts in one string before converting it, so the views need to stay valid only for
// the duration of the call.
CompactStr concat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts) s += p;
    return CompactStr(s);
}

CompactStr string_out_of_bounds(std::int64_t index, std::uint64_t len) {
    return index_message("string index out of bounds", index, len, "");
}
CompactStr string_not_char_boundary(std::int64_t index) {
    return concat({"string index ", num(index), " is not a character boundary"});
}
CompactStr string_out_of_bounds_no_default(std::int64_t index, std::uint64_t len) {
    return index_message("no default value was specified and string index out of bounds", index, len, "");
}
CompactStr array_out_of_bounds(std::int64_t index, std::uint64_t len) {
    return index_message("array index out of bounds", index, len, "");
}
CompactStr array_out_of_bounds_no_default(std::int64_t index, std::uint64_t len) {
    return index_message("array index out of bounds", index, len, " and no default value was specified");
}
CompactStr bytes_out_of_bounds(std::int64_t index, std::uint64_t len) {
    return index_message("byte index out of bounds", index, len, "");
}
CompactStr bytes_out_of_bounds_no_default(std::int64_t index, std::uint64_t len) {
    return index_message("byte index out of bounds", index, len, " and no default value was specified");
}
CompactStr dict_missing_key(std::string_view key) {
    return concat({"dictionary does not contain key ", foundations::repr::string_repr(key)});
}
CompactStr dict_missing_key_no_default(std::string_view key) {
    return concat({"dictionary does not contain key ", foundations::repr::string_repr(key),
                   " and no default value was specified"});
}

HintedString decimal_float_mismatch() {
    return HintedString(
        CompactStr("cannot apply this operation to a decimal and a float"),
        {"if loss of precision is acceptable, explicitly cast the decimal to a float with `float(value)`"});
}

// The base matters only for the wording on invalid digits, and a missing one counts as 10. Base 16
// yields "string contains invalid digits for a base 16 integer".
HintedString int_parse_error(IntParseFailure failure, std::optional<std::uint32_t> base) {
    const std::uint32_t b = base.value_or(10);
    switch (failure) {
        case IntParseFailure::Empty:
            return HintedString("string must not be empty");
        case IntParseFailure::InvalidDigit:
            if (b == 10) return HintedString("string contains invalid digits");
            return HintedString(
                concat({"string contains invalid digits for a base ", num(std::uint64_t(b)), " integer"}));
        case IntParseFailure::PosOverflow:
            return HintedString(
                CompactStr("integer value is too large"),
                {"value does not fit into a signed 64-bit integer", "try using a floating point number"});
        case IntParseFailure::NegOverflow:
            return HintedString(
                CompactStr("integer value is too small"),
                {"value does not fit into a signed 64-bit integer", "try using a floating point number"});
        case IntParseFailure::Zero:
            // Treated as a broken assumption and not as a user error, since zero is a valid signed
            // integer.
            morla_utils::panic("signed integer parsing reported a zero failure");
        case IntParseFailure::Other:
            break;
    }
    return HintedString("invalid integer");
}

// ---- sink -----------------------------------------------------------------

Introspection::~Introspection() = default;

Sink::Sink() = default;
Sink::~Sink() = default;
Sink::Sink(Sink&&) noexcept = default;
Sink& Sink::operator=(Sink&&) noexcept = default;

std::size_t Sink::traced_value_count() const noexcept { return values_.size(); }
const TracedValue& Sink::traced_value(std::size_t i) const {
    if (i >= values_.size()) morla_utils::panic("traced value index out of range");
    return values_[i];
}

// The identity used for merging, made of both parts of the span and the message. Severity, hints
// and trace are left out. push_warning_once and deduplicate_diagnostics both depend on it, so a
// change here alters what each of them drops.
morla_utils::Hash128 warning_key(const Diagnostic& diagnostic) {
    morla_utils::Hasher h;
    h.write_u64(diagnostic.span.span.raw());
    h.write_u64(diagnostic.span.companion);
    h.write_str(diagnostic.message.view());
    return h.finish128();
}

bool push_warning_once(Sink& sink, Diagnostic diagnostic) {
    // The insertion tests and records in one step. The key has to be taken before the diagnostic
    // is moved into the list.
    if (!sink.warnings_seen_.insert(warning_key(diagnostic)).second) return false;
    sink.warnings_.push_back(std::move(diagnostic));
    return true;
}

// An empty list takes over the incoming one whole; otherwise the errors are appended in order.
// Duplicates are not removed here.
void sink_delay(Sink& sink, DiagnosticList errors) {
    if (sink.delayed_.empty()) {
        sink.delayed_ = std::move(errors);
        return;
    }
    sink.delayed_.append(errors);
}

void sink_push_value(Sink& sink, TracedValue value) {
    // Once the limit is reached further values are dropped silently, so the earliest ones are
    // kept.
    if (sink.values_.size() >= Sink::kMaxTracedValues) return;
    sink.values_.push_back(std::move(value));
}

void sink_push_introspection(Sink& sink, morla_utils::Arc<Introspection> introspection) {
    sink.introspections_.push_back(std::move(introspection));
}

// Merges by way of the single push functions, so that their rules hold across both sinks: a
// warning already seen by the target is dropped, and values count towards the target's limit.
void sink_extend(Sink& sink, Sink&& other) {
    for (auto& i : other.introspections_) sink.introspections_.push_back(std::move(i));
    sink_delay(sink, std::move(other.delayed_));
    for (const Diagnostic& w : other.warnings_) push_warning_once(sink, w);
    for (TracedValue& v : other.values_) sink_push_value(sink, std::move(v));
    // Takes over whatever is left in the other sink and destroys it on return, so the caller does
    // not keep a half-emptied one.
    Sink drained = std::move(other);
}

// Leaves an empty list behind, so errors delayed afterwards start a new batch and are not returned
// twice.
DiagnosticList sink_take_delayed(Sink& sink) { return std::exchange(sink.delayed_, DiagnosticList()); }

SinkDiagnostics sink_into_diagnostics(Sink&& sink) {
    // The local takes ownership, so the traced values and introspections that are not returned are
    // destroyed with it.
    Sink s = std::move(sink);
    return SinkDiagnostics{std::move(s.delayed_), std::move(s.warnings_)};
}

DiagnosticList sink_into_warnings(Sink&& sink) {
    Sink s = std::move(sink);
    // Only warnings are returned, so delayed errors still present would be lost without notice.
    // Callers have to fetch them with sink_take_delayed first.
    if (!s.delayed_.empty()) morla_utils::panic("sink drained with delayed errors left in it");
    return std::move(s.warnings_);
}

void warn_with_hints(engine::Engine& engine, Span span, HintedString hinted) {
    const CowVec<CompactStr>& strings = hinted.strings();
    if (strings.empty()) morla_utils::panic("hinted string without a message");
    Diagnostic d = Diagnostic::warning(span, strings[0]);
    append_hints_from(d, strings, 1);
    // Goes through the engine and not straight to a sink, so the warning is recorded by the
    // tracked handle and merged with an equal earlier one.
    engine::engine_push_warning(engine, std::move(d));
}

}  // namespace morla_library::diag
