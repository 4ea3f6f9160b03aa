#pragma once
// Diagnostics: errors and warnings with a place, hints and a trace, the
// hinted messages that library code fails with, and the sink that collects
// warnings, delayed errors and traced values beside a result.
//
// Library code below the engine fails with a `HintedString` (message, then
// hints) and leaves the placing to its caller, which knows the span.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morla_syntax/span.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"

namespace morla_library {
namespace engine {
class Engine;
}
namespace introspection::introspector {
class Introspector;
}
namespace foundations {
class Value;
}
}  // namespace morla_library

namespace morla_library::diag {

using morla_syntax::Span;
using morla_utils::CompactStr;
using morla_utils::CowVec;

// The place of a diagnostic or hint: a span plus the companion word that
// narrows a node to an inner byte range or carries the end of an offset span.
using WideSpan = morla_syntax::PreciseSpan;

enum class DiagnosticLevel : std::uint8_t { Error = 0, Warning = 1 };

struct Hint {
    WideSpan span;  // detached for hints without a place of their own
    CompactStr text;
};

// The kind word of a trace entry.
enum class TraceKind : std::uint8_t {
    FunctionCallUnnamed = 0,
    FunctionCall = 1,
    ShowRule = 2,
    ModuleImport = 3,
    Include = 4,
};

struct TraceEntry {
    TraceKind kind = TraceKind::FunctionCallUnnamed;
    CompactStr name;
    Span span;
};

struct Diagnostic {
    WideSpan span;
    CowVec<TraceEntry> trace;  // innermost first
    CowVec<Hint> hints;
    CompactStr message;
    DiagnosticLevel severity = DiagnosticLevel::Error;

    static Diagnostic error(Span span, CompactStr message);
    static Diagnostic warning(Span span, CompactStr message);
    bool is_error() const noexcept { return severity == DiagnosticLevel::Error; }
};

// The error side of every engine result. Copy-on-write: `make_mut()` copies a
// shared list (each diagnostic shallowly) before a change.
using DiagnosticList = CowVec<Diagnostic>;

template <class T>
using SourceResult = morla_utils::Result<T, DiagnosticList>;

// A message followed by hints. Never empty: every constructor takes the
// message; code that finds an empty one treats it as a broken invariant.
class HintedString {
public:
    HintedString(CompactStr message) { strings_.push_back(std::move(message)); }
    HintedString(std::string_view message) : HintedString(CompactStr(message)) {}
    HintedString(const char* message) : HintedString(CompactStr(message)) {}
    HintedString(const std::string& message) : HintedString(CompactStr(message)) {}
    HintedString(CompactStr message, std::initializer_list<std::string_view> hints)
        : HintedString(std::move(message)) {
        for (std::string_view h : hints) strings_.push_back(CompactStr(h));
    }
    // Takes a ready list (message first); panics when it is empty.
    static HintedString from_strings(CowVec<CompactStr> strings);

    const CompactStr& message() const;
    std::size_t hint_count() const noexcept { return strings_.empty() ? 0 : strings_.size() - 1; }
    const CompactStr& hint(std::size_t i) const noexcept { return strings_[i + 1]; }
    const CowVec<CompactStr>& strings() const noexcept { return strings_; }
    CowVec<CompactStr>& strings_mut() noexcept { return strings_; }

    void push_hint(CompactStr hint) { strings_.push_back(std::move(hint)); }

    friend bool operator==(const HintedString& a, const HintedString& b) { return a.strings_ == b.strings_; }

private:
    HintedString() = default;
    CowVec<CompactStr> strings_;
};

template <class T>
using HintedResult = morla_utils::Result<T, HintedString>;
// Results of library code that fails with a plain message.
template <class T>
using StrResult = morla_utils::Result<T, CompactStr>;

// ---- constructing errors --------------------------------------------------

HintedString hinted_from_message(CompactStr message);
HintedString hinted_from_str(std::string_view text);
// The hinted string with `text` appended as its next hint.
HintedString push_new_string(HintedString hinted, std::string_view text);

// One error at `span`: the first string is the message, the rest detached
// hints in order.
DiagnosticList error_at_span_list_lib(Span span, HintedString hinted);
// One error at `span` with a plain message, no hints.
DiagnosticList error_at_span_list(Span span, CompactStr message);
DiagnosticList diagnostic_list_of(Diagnostic diagnostic);

// Places the error of a hinted result at `span`; a success passes through.
template <class T>
SourceResult<T> hinted_at_span(HintedResult<T> result, Span span) {
    if (result.is_ok()) return std::move(result).value();
    return morla_utils::err(error_at_span_list_lib(span, std::move(result).error()));
}
// Places a plain message at `span`; a success passes through.
template <class T>
SourceResult<T> message_result_at(StrResult<T> result, Span span) {
    if (result.is_ok()) return std::move(result).value();
    return morla_utils::err(error_at_span_list(span, std::move(result).error()));
}

// ---- adding hints ---------------------------------------------------------

// Appends the hints of `hinted` (all strings after the message) as detached
// hints. Strings move when the list is not shared.
Diagnostic diagnostic_with_hints(Diagnostic diagnostic, CowVec<CompactStr> strings);
Diagnostic diagnostic_with_hint(Diagnostic diagnostic, std::string_view text);
void diagnostic_push_hint(Diagnostic& diagnostic, CompactStr text);
void diagnostic_push_spanned_hint(Diagnostic& diagnostic, Span span, CompactStr text);

// ---- traces ---------------------------------------------------------------

// The byte range a place maps to in its file, or none (detached, or a file
// the world cannot provide). Supplied by whoever owns the world.
struct SpanRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};
using SpanRangeFn = std::optional<SpanRange> (*)(const void* world, WideSpan span);

// Adds a trace entry for a construct passed through (a call, a show rule, an
// import) to every diagnostic that does not already lie inside it.
DiagnosticList diagnostics_with_trace(DiagnosticList errors, TraceKind kind, CompactStr name, Span construct,
                                      SpanRangeFn range, const void* world);

// ---- shared messages ------------------------------------------------------

// The parts of a message written one after the other.
CompactStr concat(std::initializer_list<std::string_view> parts);

CompactStr string_out_of_bounds(std::int64_t index, std::uint64_t len);
CompactStr string_not_char_boundary(std::int64_t index);
CompactStr string_out_of_bounds_no_default(std::int64_t index, std::uint64_t len);
CompactStr array_out_of_bounds(std::int64_t index, std::uint64_t len);
CompactStr array_out_of_bounds_no_default(std::int64_t index, std::uint64_t len);
CompactStr bytes_out_of_bounds(std::int64_t index, std::uint64_t len);
CompactStr bytes_out_of_bounds_no_default(std::int64_t index, std::uint64_t len);
// The key is shown as a string literal (quoted and escaped).
CompactStr dict_missing_key(std::string_view key);
CompactStr dict_missing_key_no_default(std::string_view key);
HintedString decimal_float_mismatch();

enum class IntParseFailure : std::uint8_t { Empty, InvalidDigit, PosOverflow, NegOverflow, Zero, Other };
// `base` absent means 10. A `Zero` failure cannot come from signed parsing
// and is a broken invariant.
HintedString int_parse_error(IntParseFailure failure, std::optional<std::uint32_t> base);

// ---- the sink -------------------------------------------------------------

// A recorded question to the introspector, kept so that the convergence
// check can ask it again; its kinds (introspection/introspection.hpp) derive
// from this.
class Introspection : public morla_utils::RefCounted {
public:
    virtual ~Introspection();
    // The kind's name and its fields.
    virtual void debug(std::string& out) const = 0;
    // The kind's 128-bit identity.
    virtual morla_utils::Hash128 type_id() const = 0;
    // Asks again of each introspector of a compilation that did not converge
    // (five runs and the final one, in order) with an engine like `engine`;
    // a warning when the answer did not settle.
    virtual std::optional<Diagnostic> check(
        engine::Engine& engine,
        std::span<const introspection::introspector::Introspector* const> history) const = 0;
    // Same kind and all fields equal.
    virtual bool equals(const Introspection& other) const = 0;
    // The kind's identity, then every field in order.
    virtual morla_utils::Hash128 hash() const = 0;
};

// A value recorded for the traced span, with the styles active there
// (defined with the engine, which knows values and styles).
struct TracedValue;

struct SinkDiagnostics {
    DiagnosticList delayed;
    DiagnosticList warnings;
};

class Sink {
public:
    static constexpr std::size_t kMaxTracedValues = 10;

    Sink();
    ~Sink();
    Sink(Sink&&) noexcept;
    Sink& operator=(Sink&&) noexcept;
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    const std::vector<morla_utils::Arc<Introspection>>& introspections() const noexcept {
        return introspections_;
    }
    const DiagnosticList& delayed() const noexcept { return delayed_; }
    const DiagnosticList& warnings() const noexcept { return warnings_; }
    std::size_t traced_value_count() const noexcept;
    const TracedValue& traced_value(std::size_t i) const;

private:
    friend bool push_warning_once(Sink&, Diagnostic);
    friend void sink_delay(Sink&, DiagnosticList);
    friend void sink_push_value(Sink&, TracedValue);
    friend void sink_push_introspection(Sink&, morla_utils::Arc<Introspection>);
    friend void sink_extend(Sink&, Sink&&);
    friend DiagnosticList sink_take_delayed(Sink&);
    friend DiagnosticList sink_into_warnings(Sink&&);
    friend SinkDiagnostics sink_into_diagnostics(Sink&&);

    std::vector<morla_utils::Arc<Introspection>> introspections_;
    DiagnosticList delayed_;
    DiagnosticList warnings_;
    std::unordered_set<morla_utils::Hash128> warnings_seen_;
    std::vector<TracedValue> values_;
};

// The 128-bit key under which warnings are de-duplicated: place and message.
morla_utils::Hash128 warning_key(const Diagnostic& diagnostic);
// Appends the warning unless one with the same key was pushed before; true
// when it was kept.
bool push_warning_once(Sink& sink, Diagnostic diagnostic);
// Sets errors aside; they must reach the result of the compile.
void sink_delay(Sink& sink, DiagnosticList errors);
// Records a traced value; the eleventh and later ones are dropped.
void sink_push_value(Sink& sink, TracedValue value);
void sink_push_introspection(Sink& sink, morla_utils::Arc<Introspection> introspection);
// Moves everything of `other` into `sink` (warnings de-duplicated again).
void sink_extend(Sink& sink, Sink&& other);
// Hands out the delayed errors, leaving none behind.
DiagnosticList sink_take_delayed(Sink& sink);

// Drains the sink into its delayed errors and its warnings (push order).
SinkDiagnostics sink_into_diagnostics(Sink&& sink);
// Drains the sink into its warnings. Delayed errors would be lost here, so a
// sink that still holds any is a broken invariant: take them first with
// `sink_take_delayed` or drain with `sink_into_diagnostics`.
DiagnosticList sink_into_warnings(Sink&& sink);

// Builds a warning at `span` and pushes it once into the engine's sink.
void warn_with_hints(engine::Engine& engine, Span span, HintedString hinted);

}  // namespace morla_library::diag
