#pragma once
// Engine: what every evaluation, call and layout step receives: the world,
// the introspector of the previous pass, the routines into higher packages,
// the sink and the route.
//
// The world, the introspector, the sink and the route are tracked handles
// (platform_memo): outside memoised work they behave like the pointers they
// hold; inside, every question asked through them is recorded with the hash
// of its answer and every push into the sink is recorded for replay. They
// keep the pointer syntax (`engine.world->source(id)`, `engine.sink = &sink`)
// so that callers write the same code either way; `->` reaches the tracked
// operations, never the raw value.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_syntax/path.hpp"
#include "morla_utils/arc.hpp"
#include "platform_memo/memo.hpp"

namespace morla_syntax {
class Source;
}
namespace morla_library::world {
class World;
struct FileError;
}  // namespace morla_library::world
namespace morla_library::foundations {
class Datetime;
struct Duration;
}  // namespace morla_library::foundations
namespace morla_library::foundations::bytes {
class Bytes;
}
namespace morla_library::foundations::module {
class Module;
}
namespace morla_library::foundations::scope {
class Scope;
}
namespace morla_library::introspection::introspector {
class Introspector;
class ContentList;
struct PagedPosition;
}  // namespace morla_library::introspection::introspector
namespace morla_library::foundations::selector {
class Selector;
}
namespace morla_library::model::numbering {
class Numbering;
}
namespace morla_library::introspection::locator {
class Locator;
class SiblingLocator;
}  // namespace morla_library::introspection::locator
namespace morla_library::native_rules {
class NativeRuleMap;
}
namespace morla_library::layout {
struct Size;
}
namespace morla_library::visualize {
class Color;
}
namespace morla_library::layout::frame {
class Frame;
}
namespace morla_library::realize {
struct RealizeMode;
struct StyledPiece;
class RealizeArenas;
}  // namespace morla_library::realize

namespace morla_library::engine {

class Engine;
struct Route;
using foundations::context::Context;
using morla_syntax::path::PathId;

// ---- tracked handles ------------------------------------------------------

// The world through a tracked handle. Only the operations the World has so
// far are surfaced; each is recorded with the hash of its answer (a failure
// hashes as a failure). Its fonts are read through `text::font::tracked_book`
// and `tracked_font`.
class TrackedWorld : public platform_memo::Tracked<world::World> {
public:
    TrackedWorld() noexcept = default;
    TrackedWorld(const world::World* world) noexcept;
    TrackedWorld(const world::World& world) noexcept : Tracked(world) {}

    explicit operator bool() const noexcept { return has_value(); }
    const TrackedWorld* operator->() const noexcept { return this; }

    morla_utils::Result<morla_syntax::Source, world::FileError> source(PathId id) const;
    morla_utils::Result<foundations::bytes::Bytes, world::FileError> file(PathId id) const;
    std::optional<foundations::Datetime> today(std::optional<foundations::Duration> offset) const;
};

// The introspector through a tracked handle; its questions are asked through
// `introspection::ask` (introspection/tracked.hpp), each recorded with the
// hash of its answer.
class TrackedIntrospector : public platform_memo::Tracked<introspection::introspector::Introspector> {
public:
    TrackedIntrospector() noexcept = default;
    TrackedIntrospector(const introspection::introspector::Introspector* introspector) noexcept;
    TrackedIntrospector(const introspection::introspector::Introspector& introspector) noexcept
        : Tracked(introspector) {}

    explicit operator bool() const noexcept { return has_value(); }
};

// The sink through a tracked mutable handle: inside memoised work every push
// is applied and recorded, and a reused result replays the pushes into the
// caller's sink in the order they were made.
class TrackedSink : public platform_memo::TrackedMut<diag::Sink> {
public:
    TrackedSink() noexcept = default;
    TrackedSink(diag::Sink* sink) noexcept;
    TrackedSink(diag::Sink& sink) noexcept : TrackedMut(sink) {}

    explicit operator bool() const noexcept { return has_value(); }
    const TrackedSink* operator->() const noexcept { return this; }

    // The de-duplicating warning push (`push_warning_once`).
    void warn(diag::Diagnostic warning) const;
    void delay(diag::DiagnosticList errors) const;
    void push_value(diag::TracedValue value) const;
    void push_introspection(morla_utils::Arc<diag::Introspection> introspection) const;
    // Everything of `other`, item by item through the pushes above:
    // introspections, delayed errors, warnings, traced values.
    void extend(diag::Sink&& other) const;
    // The same, copying: `other` stays as it is.
    void extend(const diag::Sink& other) const;
};

// A route segment through a tracked handle. An empty handle is no route.
class TrackedRoute : public platform_memo::Tracked<Route> {
public:
    TrackedRoute() noexcept = default;
    TrackedRoute(const Route* route) noexcept;
    TrackedRoute(const Route& route) noexcept : Tracked(route) {}

    explicit operator bool() const noexcept { return has_value(); }
    const TrackedRoute* operator->() const noexcept { return this; }

    // Recorded as contains(id) with the answer, whichever way it was found.
    bool contains(PathId id) const;
    // Recorded as within(depth) with the answer. Answered in place where
    // nothing records it: from the depth where no segment out to the root
    // records either, or from the bound of the nearest that does (every
    // call of a recursion asks it).
    bool within(std::size_t depth) const;

private:
    bool within_asked(std::size_t depth) const;
};

// ---- the route ------------------------------------------------------------

// One segment of the chain of evaluations from the outermost file to the
// current call: file evaluation opens {caller's route, the file, len 1}, a
// closure call {caller's route, no file, len 1}. Segments live on the stack
// of whoever opened them.
struct Route {
    // Nested closure calls before "maximum function call depth exceeded".
    static constexpr std::size_t kMaxCallDepth = 80;
    // Nested show-rule applications.
    static constexpr std::size_t kMaxShowRuleDepth = 64;
    // Nested layouts.
    static constexpr std::size_t kMaxLayoutDepth = 72;

    TrackedRoute outer;        // none for the outermost segment
    std::optional<PathId> id;  // the file this segment evaluates
    std::size_t len = 0;       // the nesting levels this segment adds
    // A bound learnt for the depth below this segment (the largest value:
    // nothing known yet). Only ever lowered, by compare-and-exchange.
    mutable std::atomic<std::size_t> upper{std::numeric_limits<std::size_t>::max()};
    // The depth of the route, and the nearest segment (this one or one
    // further out) whose outer handle records, with the lens of the
    // segments before it. Every call of a recursion asks a question
    // stricter than the last: where no handle records it is answered from
    // the depth, and segments whose handles do not record are passed over.
    std::size_t depth = 0;
    const Route* hop = nullptr;
    std::size_t hop_skip = 0;

    // The outermost segment: no outer, no file.
    Route() noexcept = default;
    Route(TrackedRoute outer_, std::optional<PathId> id_, std::size_t len_) noexcept
        : outer(outer_), id(id_), len(len_) {
        if (!outer_) return;
        const Route& out = outer_.untracked();
        depth = len_ + out.depth;
        if (outer_.recording()) {
            hop = this;
        } else if (out.hop) {
            hop = out.hop;
            hop_skip = len_ + out.hop_skip;
        }
    }
    Route(const Route&) = delete;
    Route& operator=(const Route&) = delete;

    // Whether this segment or any outer one evaluates the file.
    bool contains(PathId file) const;
    // Whether the depth of the route (the lens of all segments that have an
    // outer) stays within `depth`.
    bool within(std::size_t depth) const;

    // Whether the bound learnt below this segment shows the depth of the
    // route from here stays within `depth` (false: not known).
    bool within_bound(std::size_t depth) const noexcept {
        constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
        // Relaxed is enough: the bound is a hint about this segment alone,
        // and the answer never depends on which thread lowered it.
        const std::size_t known = upper.load(std::memory_order_relaxed);
        return (known > kMax - len ? kMax : known + len) <= depth;
    }

private:
    // `within` of a segment whose outer handle records.
    bool within_recorded(std::size_t depth) const;
};

inline bool TrackedRoute::within(std::size_t depth) const {
    if (!has_value()) return true;
    if (!recording()) {
        const Route& route = untracked();
        if (!route.hop) return route.depth <= depth;
        if (depth >= route.hop_skip && route.hop->within_bound(depth - route.hop_skip)) return true;
    }
    return within_asked(depth);
}

bool route_within(const Route& route, std::size_t depth);
// Through the handle: recorded when it carries a recorder.
bool route_contains_file(const TrackedRoute& route, PathId id);

// The limits with their messages; each asks `route_within` through the
// handle and only describes the failure, the caller places it.
// "maximum function call depth exceeded" past 80.
diag::HintedResult<void> call_depth_check(const TrackedRoute& route);
// "maximum show rule depth exceeded" past 64, with its two hints.
diag::HintedResult<void> show_rule_depth_check(const TrackedRoute& route);
// "maximum layout depth exceeded" past 72, with its hint.
diag::HintedResult<void> layout_depth_check(const TrackedRoute& route);
// "cyclic import" when the file is the route's own or one of its chain.
diag::HintedResult<void> import_cycle_check(const TrackedRoute& route, PathId file);

// ---- the routines ---------------------------------------------------------

// What memo keys take a routines record by, as its address differs between
// runs: a number from a counter, given when a record is made and again when
// one is copied (a copy gets changed before use). Records are made in the
// same order in every run, so they get the same numbers.
class RoutinesIdentity {
public:
    RoutinesIdentity() noexcept : value_(next()) {}
    RoutinesIdentity(const RoutinesIdentity&) noexcept : value_(next()) {}
    RoutinesIdentity& operator=(const RoutinesIdentity&) noexcept { return *this; }
    std::uint64_t value() const noexcept { return value_; }

private:
    static std::uint64_t next() noexcept;
    std::uint64_t value_;
};

// The entry points into higher packages, which the library must not depend
// on. One process-wide record, filled in by whoever assembles the system and
// never changed afterwards; a slot left empty is a broken invariant when
// used.
struct Routines {
    // 0: builds the native show rules of every element and target.
    native_rules::NativeRuleMap (*native_rules)() = nullptr;
    // 1: evaluates a text in a syntax mode with a scope of extra names; the
    // evaluation's diagnostics point into the text through `span`.
    diag::SourceResult<foundations::Value> (*eval_string)(Engine& engine, const Context& context,
                                                          std::string_view text, morla_syntax::Span span,
                                                          morla_syntax::lexer::LexMode mode,
                                                          const foundations::scope::Scope& scope) = nullptr;
    // 2: calls a closure with its arguments (binding, defaults and leftovers
    // are the evaluator's business).
    diag::SourceResult<foundations::Value> (*call_closure)(const foundations::func::Func& func,
                                                           Engine& engine, const Context& context,
                                                           foundations::args::Args& args) = nullptr;
    // 2b: the same with positional values alone (moved from), as if pushed at
    // the function's span; unset: through `call_closure`.
    diag::SourceResult<foundations::Value> (*call_closure_values)(
        const foundations::func::Func& func, Engine& engine, const Context& context,
        std::span<foundations::Value> values) = nullptr;
    // 3: realises content through show rules into layoutable pieces, which
    // point into the content and into the caller's arenas.
    diag::SourceResult<std::vector<realize::StyledPiece>> (*realize)(
        realize::RealizeMode mode, Engine& engine, introspection::locator::SiblingLocator& locator,
        realize::RealizeArenas& arenas, const foundations::content::Content& content,
        foundations::styles::StyleChain styles) = nullptr;
    // 4: lays content out into one region of the given size, expanding along
    // the axes asked for; an error unless that gives exactly one frame.
    diag::SourceResult<layout::frame::Frame> (*layout_frame)(Engine& engine,
                                                             const foundations::content::Content& content,
                                                             const introspection::locator::Locator& locator,
                                                             const foundations::styles::StyleChain& styles,
                                                             const layout::Size& region, bool expand_x,
                                                             bool expand_y) = nullptr;
    // 5: builds the `html` module.
    foundations::module::Module (*html_module)() = nullptr;
    // 6: for an HTML element of one of a fixed set of tags, the field the
    // HTML target asks for, set on the element or taken from the chain.
    std::optional<foundations::Value> (*html_elem_field)(const foundations::content::Content& content,
                                                         const foundations::styles::StyleChain& styles) =
        nullptr;
    // 7: builds an HTML element from its arguments.
    diag::SourceResult<foundations::content::Content> (*html_elem)(Engine& engine,
                                                                   foundations::args::Args& args) = nullptr;
    // 8: wraps content in an HTML element that carries a colour (highlighted
    // raw text on the HTML target).
    foundations::content::Content (*color_wrap)(const foundations::content::Content& content,
                                                visualize::Color color) = nullptr;
    // 9: runs `main` on the calling thread while up to `helpers` calls of
    // `helper` run beside it on the layout pool; returns when all have.
    // `over` is set once `main` has returned. The second tells how many
    // helpers the pool can lend (none when it runs sequentially). Unset: no
    // helpers.
    void (*run_alongside)(std::size_t helpers,
                          const std::function<void(const std::atomic<bool>& over)>& helper,
                          const std::function<void()>& main) = nullptr;
    std::size_t (*helper_threads)() noexcept = nullptr;
    RoutinesIdentity identity;
};

// The record's identity for a memo key; 0 for none.
inline std::uint64_t routines_identity(const Routines* routines) noexcept {
    return routines ? routines->identity.value() : 0;
}

// ---- the engine -----------------------------------------------------------

class Engine {
public:
    const Routines* routines = nullptr;
    TrackedWorld world;
    TrackedIntrospector introspector;
    TrackedSink sink;
    TrackedRoute route;

    const Routines& routines_ref() const;
    // The sink itself, for reading; pushes go through `sink`.
    diag::Sink& sink_ref() const;
};

// Pushes a warning once into the engine's sink (recorded when tracked).
void engine_push_warning(Engine& engine, diag::Diagnostic warning);

// The sink operations through the tracked handle.
void sink_push_introspection(const TrackedSink& sink, morla_utils::Arc<diag::Introspection> introspection);
void sink_extend(const TrackedSink& sink, diag::Sink&& other);

}  // namespace morla_library::engine

namespace morla_library::diag {

struct TracedValue {
    foundations::Value value;
    // The styles active at the traced span, when the evaluator knew them.
    std::optional<foundations::styles::Styles> styles;
};

}  // namespace morla_library::diag
