// The engine's handles, the route and its limits.
#include "morla_library/foundations/runtime/engine.hpp"

#include <array>

#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::engine {

// fetch_add returns the old value, so the results run 1, 2, 3 and the initial 0 is not handed out.
// Relaxed order is enough, because only the uniqueness of the number matters and no other data is
// published with it.
std::uint64_t RoutinesIdentity::next() noexcept {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

using morla_utils::Hasher;

// ---- world operations, as the recorder stores them ---------------------------

// File ids travel as their raw number: that is what a record hashes.
morla_utils::Result<morla_syntax::Source, world::FileError> world_source(const world::World& w,
                                                                         std::uint16_t raw) {
    return w.source(PathId(raw));
}

morla_utils::Result<foundations::bytes::Bytes, world::FileError> world_file(const world::World& w,
                                                                            std::uint16_t raw) {
    return w.file(PathId(raw));
}

// Wraps the optional offset so that it can be hashed as an argument. The presence flag goes first,
// which keeps no offset apart from an offset of zero: the former writes false, the latter true, 0,
// 0.
struct OffsetArg {
    std::optional<foundations::Duration> offset;

    void hash_into(Hasher& h) const {
        h.write_bool(offset.has_value());
        if (offset) {
            h.write_i64(offset->seconds);
            h.write_i64(offset->nanoseconds);
        }
    }
};

std::optional<foundations::Datetime> world_today(const world::World& w, OffsetArg arg) {
    return w.today(arg.offset);
}

// Both the kind and the detail count, so a failure that changes its detail is a different answer.
void hash_file_error(Hasher& h, const world::FileError& e) {
    h.write_variant(static_cast<std::size_t>(e.kind));
    h.write_str(e.detail.view());
}

// A source answers with what it holds; a failure hashes as a failure.
void hash_source_answer(Hasher& h, const morla_utils::Result<morla_syntax::Source, world::FileError>& r) {
    // The leading tag keeps a success and a failure apart even if the data after it should be
    // alike.
    h.write_variant(r.is_ok() ? 0 : 1);
    if (r.is_ok()) {
        // The whole text is part of the answer, so any edit to the source changes the hash, as
        // does another id.
        h.write_u16(morla_syntax::source::source_id(r.value()).raw());
        h.write_str(morla_syntax::source::source_text(r.value()));
    } else {
        hash_file_error(h, r.error());
    }
}

void hash_file_answer(Hasher& h, const morla_utils::Result<foundations::bytes::Bytes, world::FileError>& r) {
    h.write_variant(r.is_ok() ? 0 : 1);
    if (r.is_ok()) {
        foundations::bytes::bytes_hash(r.value(), h);
    } else {
        hash_file_error(h, r.error());
    }
}

void hash_today_answer(Hasher& h, const std::optional<foundations::Datetime>& d) {
    h.write_bool(d.has_value());
    if (!d) return;
    // The kind separates a date, a time and a full datetime. The fields are optionals, so they are
    // read only after has_date or has_time has confirmed them.
    h.write_variant(static_cast<std::size_t>(d->kind()));
    if (d->has_date()) {
        h.write_i64(*d->year());
        h.write_u8(*d->month());
        h.write_u8(*d->day());
    }
    if (d->has_time()) {
        h.write_u8(*d->hour());
        h.write_u8(*d->minute());
        h.write_u8(*d->second());
        h.write_u32(*d->nanosecond());
    }
}

// ---- route operations -----------------------------------------------------------

bool route_contains_raw(const Route& r, std::uint16_t raw) { return r.contains(PathId(raw)); }

// ---- sink mutations ---------------------------------------------------------------

void op_warn(diag::Sink& s, diag::Diagnostic warning) { diag::push_warning_once(s, std::move(warning)); }
// These wrappers give each change to a sink a function that TrackedSink can name as a template
// argument. The rules on duplicates and limits stay in the diag functions they call.
void op_delay(diag::Sink& s, diag::DiagnosticList errors) { diag::sink_delay(s, std::move(errors)); }
void op_value(diag::Sink& s, diag::TracedValue value) { diag::sink_push_value(s, std::move(value)); }
void op_introspection(diag::Sink& s, morla_utils::Arc<diag::Introspection> i) {
    diag::sink_push_introspection(s, std::move(i));
}

diag::HintedResult<void> limit_error(diag::HintedString message) {
    return morla_utils::err(std::move(message));
}

}  // namespace

// ---- handles ------------------------------------------------------------------------

TrackedWorld::TrackedWorld(const world::World* world) noexcept {
    // A null pointer leaves the handle empty. Building it is harmless then, and the panic comes
    // only when a method needs the world.
    if (world) *this = TrackedWorld(*world);
}

morla_utils::Result<morla_syntax::Source, world::FileError> TrackedWorld::source(PathId id) const {
    if (!has_value()) morla_utils::panic("engine without a world");
    // The raw id is the argument to be recorded, and the second function says how the answer is
    // hashed.
    return call<&world_source, &hash_source_answer>(id.raw());
}

morla_utils::Result<foundations::bytes::Bytes, world::FileError> TrackedWorld::file(PathId id) const {
    if (!has_value()) morla_utils::panic("engine without a world");
    return call<&world_file, &hash_file_answer>(id.raw());
}

std::optional<foundations::Datetime> TrackedWorld::today(std::optional<foundations::Duration> offset) const {
    if (!has_value()) morla_utils::panic("engine without a world");
    return call<&world_today, &hash_today_answer>(OffsetArg{offset});
}

TrackedIntrospector::TrackedIntrospector(
    const introspection::introspector::Introspector* introspector) noexcept {
    if (introspector) *this = TrackedIntrospector(*introspector);
}

TrackedSink::TrackedSink(diag::Sink* sink) noexcept {
    if (sink) *this = TrackedSink(*sink);
}

void TrackedSink::warn(diag::Diagnostic warning) const {
    if (!has_value()) morla_utils::panic("engine without a sink");
    // Warnings go out once each: a replayed one is recorded once.
    mutate_once<&op_warn>(std::move(warning));
}

void TrackedSink::delay(diag::DiagnosticList errors) const {
    if (!has_value()) morla_utils::panic("engine without a sink");
    // A replayed list is the same list: kept once, so that errors of a
    // block laid out again do not double at every level around it.
    mutate_once<&op_delay>(std::move(errors));
}

void TrackedSink::push_value(diag::TracedValue value) const {
    if (!has_value()) morla_utils::panic("engine without a sink");
    // Uses mutate and not mutate_once as the other three do, so a traced value is not held to one
    // occurrence. The sink itself limits how many are kept.
    mutate<&op_value>(std::move(value));
}

void TrackedSink::push_introspection(morla_utils::Arc<diag::Introspection> introspection) const {
    if (!has_value()) morla_utils::panic("engine without a sink");
    // A read's record checks the same the second time: kept once.
    mutate_once<&op_introspection>(std::move(introspection));
}

void TrackedSink::extend(diag::Sink&& other) const {
    // Moving into a local empties the caller's sink. The local is a named object, so the call
    // below picks the overload for a constant reference and not this one again.
    const diag::Sink drained = std::move(other);
    extend(drained);
}

// Each item goes through the method of this handle, so it is recorded and merged as if it had been
// reported here directly. The other sink is only read, and its items are copied.
void TrackedSink::extend(const diag::Sink& other) const {
    for (const auto& i : other.introspections()) push_introspection(i);
    // An empty list is skipped, as it would record a change that changes nothing.
    if (!other.delayed().empty()) delay(other.delayed());
    for (const diag::Diagnostic& w : other.warnings()) warn(w);
    for (std::size_t i = 0; i < other.traced_value_count(); ++i) push_value(other.traced_value(i));
}

TrackedRoute::TrackedRoute(const Route* route) noexcept {
    if (route) *this = TrackedRoute(*route);
}

bool TrackedRoute::contains(PathId id) const {
    // A missing route is normal, unlike a missing world or sink: it marks the outermost end, which
    // contains no file. Route::contains relies on this to stop.
    if (!has_value()) return false;
    return call<&route_contains_raw>(id.raw());
}

bool TrackedRoute::within_asked(std::size_t depth) const { return call<&route_within>(depth); }

// ---- route ----------------------------------------------------------------------------

bool Route::contains(PathId file) const {
    // Searches from the innermost segment outwards. A segment without a file of its own simply
    // passes the question on.
    if (id && *id == file) return true;
    return outer.contains(file);
}

bool Route::within(std::size_t depth) const {
    // Without a hop the segment's own depth answers directly. The limit is inclusive, so a depth
    // equal to it still fits.
    if (!hop) return this->depth <= depth;
    // The segments up to the hop add their lens, as asking each would.
    if (depth < hop_skip) return false;
    // The test above keeps this unsigned subtraction from wrapping. With a limit of 80 and a
    // hop_skip of 5, the hop is asked whether it fits within 75.
    return hop->within_recorded(depth - hop_skip);
}

// Answers by asking the outer segment for what remains after this segment's len, and remembers a
// yes as an upper bound on the depth.
bool Route::within_recorded(std::size_t depth) const {
    // A bound learnt earlier can settle the question without asking the outer segment, so no
    // further question is recorded.
    if (within_bound(depth)) return true;
    // Read before the outer segment is asked, so the exchange at the end succeeds only if no other
    // thread has changed the bound since.
    std::size_t known = upper.load(std::memory_order_relaxed);
    if (!outer) return true;
    if (depth < len) return false;
    // A recursion asks one level stricter each call, and each question is
    // recorded. Where the outer segment's depth shows the answer is yes all
    // the same, a question a few levels stricter is asked instead, so that
    // the next few are answered from the bound. Its yes implies the one
    // asked for, wherever the record is checked again.
    constexpr std::size_t kAskStep = 8;
    const std::size_t below = depth - len;
    // Rounds down to a multiple of 8. With a depth of 80 and a len of 1, below is 79 and ask is
    // 72; a yes then gives a bound of 73, which also answers later questions from 73 to 79.
    std::size_t ask = below - below % kAskStep;
    // The untracked read only chooses which question to put; the answer still comes from the
    // recorded call. If the outer depth were 75, asking for 72 would be refused, so 79 is asked
    // directly.
    if (ask < outer.untracked().depth) ask = below;
    bool fits = outer.within(ask);
    // A no to the stricter question says nothing about the one really asked, so that one is put
    // before giving up.
    if (!fits && ask != below) {
        ask = below;
        fits = outer.within(ask);
    }
    // Adding len turns the limit that the outer segment met back into one for this segment. It
    // uses whichever question was asked last.
    const std::size_t learnt = ask + len;
    if (fits && learnt < known) {
        // A lost race leaves the other thread's bound; never raise it.
        upper.compare_exchange_strong(known, learnt, std::memory_order_relaxed, std::memory_order_relaxed);
    }
    return fits;
}

bool route_within(const Route& route, std::size_t depth) { return route.within(depth); }

bool route_contains_file(const TrackedRoute& route, PathId id) { return route.contains(id); }

diag::HintedResult<void> call_depth_check(const TrackedRoute& route) {
    // The check passes at exactly kMaxCallDepth and fails one level beyond it. The show rule and
    // layout checks put the same question to the route with limits of their own.
    if (route.within(Route::kMaxCallDepth)) return {};
    return limit_error(diag::HintedString("maximum function call depth exceeded"));
}

diag::HintedResult<void> show_rule_depth_check(const TrackedRoute& route) {
    if (route.within(Route::kMaxShowRuleDepth)) return {};
    return limit_error(diag::HintedString(
        morla_utils::CompactStr("maximum show rule depth exceeded"),
        {"maybe a show rule matches its own output", "maybe there are too deeply nested elements"}));
}

diag::HintedResult<void> layout_depth_check(const TrackedRoute& route) {
    if (route.within(Route::kMaxLayoutDepth)) return {};
    return limit_error(diag::HintedString(morla_utils::CompactStr("maximum layout depth exceeded"),
                                          {"try to reduce the amount of nesting in your layout"}));
}

diag::HintedResult<void> import_cycle_check(const TrackedRoute& route, PathId file) {
    // Only the chain of segments leading here is searched. A file imported twice in sequence is no
    // cycle; one that is still on the route when it is imported again is.
    if (!route.contains(file)) return {};
    return limit_error(diag::HintedString("cyclic import"));
}

// ---- engine ----------------------------------------------------------------------------

const Routines& Engine::routines_ref() const {
    if (!routines) morla_utils::panic("engine without routines");
    return *routines;
}

diag::Sink& Engine::sink_ref() const {
    if (!sink) morla_utils::panic("engine without a sink");
    // Writes through this reference bypass the recording of the tracked handle. Changes that have
    // to be recorded must go through the methods of TrackedSink.
    return sink.untracked();
}

void engine_push_warning(Engine& engine, diag::Diagnostic warning) { engine.sink.warn(std::move(warning)); }

void sink_push_introspection(const TrackedSink& sink, morla_utils::Arc<diag::Introspection> introspection) {
    sink.push_introspection(std::move(introspection));
}

// Leads to the overload that empties the given sink, so the caller must not expect its contents
// afterwards.
void sink_extend(const TrackedSink& sink, diag::Sink&& other) { sink.extend(std::move(other)); }

}  // namespace morla_library::engine
