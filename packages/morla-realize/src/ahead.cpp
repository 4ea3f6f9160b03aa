// Costly native rules applied ahead: while the walk goes through a long
// sequence in order, threads of the layout pool apply the rules of the
// elements further on into the memo, each element prepared as the walk
// will prepare it. The walk then takes the entry made for the element
// over when its own key is the one it was made under: made in this pass
// with handles on the same world, introspector and route, its reads answer
// as they did, so they are only handed to the walk's recorders and its
// diagnostics replayed, with no look-up. An element the threads prepared
// otherwise than the walk (a location not foreseen) has another key, and
// the walk applies its rule itself, as it does where a thread is still at
// it after a short wait.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "morla_library/model/heading.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_utils/spin.hpp"
#include "platform_memo/memo.hpp"
#include "state.hpp"

namespace morla_realize::detail {

namespace fnd = lib::foundations;
using lib::introspection::location::Location;

// A sequence shorter than this, or with fewer costly elements, is walked
// as it is.
constexpr std::size_t kMinAhead = 16;
// Three threads applying rules keep ahead of the walk through a long
// outline; more only run further ahead while their locks, counts and the
// foresight they queue for make each rule dearer (on eight cores seven
// took a third to a half more processor time for the same rules, and the
// walk's own share stayed the same within noise).
constexpr std::size_t kHelpersAhead = 3;
// Foresight runs this many children ahead of the child a thread takes, so
// that the threads rarely wait for each other's: it is extended by the
// first thread to come within half of it.
constexpr std::size_t kForesightAhead = 64;
// The threads keep at most this many costly children ahead of the walk,
// and a thread that gets there sleeps until the walk is half as far: what
// they make is then still warm when the walk takes it, and not held long.
constexpr std::size_t kLeadAhead = 256;

using RuleMemo = platform_memo::Memo<SourceResult<PreparedRule>>;

// The frames of nested sequences applied ahead in one walk, innermost
// last. The walk is always in the innermost, so the threads of the outer
// ones help there first.
struct AheadBoard {
    std::atomic<RulesAhead*> innermost{nullptr};
    // Frames open, read first to skip the rest when none is nested.
    std::atomic<std::size_t> open{0};
    // Threads between reading `innermost` and entering that frame: a frame
    // that closes waits until none is left that may have seen it.
    std::atomic<std::size_t> looking{0};
};

struct RulesAhead {
    std::span<const Content> children;
    // Per child: whether its rule is applied ahead or taken by the walk.
    std::unique_ptr<morla_utils::AheadState[]> states;
    // Per child applied ahead: its outcome's entry, published with its
    // state.
    std::unique_ptr<RuleMemo::Made[]> made;
    // The children whose rules are applied ahead, in order.
    std::vector<std::uint32_t> costly;
    const StyleChain& chain;
    RealizeMode mode;
    const NativeIndex* native;
    std::span<const GroupRule* const> rules;
    const lib::engine::Routines* routines;
    lib::engine::TrackedWorld world;
    lib::engine::TrackedIntrospector introspector;
    // The walk raises its engine's route while it realises outcomes.
    lib::engine::TrackedRoute route;

    // The locations the walk will give, foreseen in order on a copy of its
    // locator by one thread, the first that wants one; the others read them
    // as they come. Children with one key each get theirs exactly.
    lib::introspection::locator::SiblingLocator locator;
    std::vector<std::optional<Location>> locations;
    // The location keys of the children given locations.
    std::vector<morla_utils::Hash128> keys;
    // The children below this have their locations foreseen; `foreseer`
    // is held by the thread foreseeing.
    std::atomic<std::size_t> foreseen{0};
    std::atomic<bool> foreseer{false};
    lib::diag::Sink foresee_sink;

    // The next of `costly` for a thread to take.
    std::atomic<std::size_t> next{0};
    // The walk's place in `costly`: the first it has not yet reached.
    std::atomic<std::size_t> walked{0};
    std::size_t walk_cursor = 0;
    // The place at which the walk wakes the threads sleeping ahead; none
    // sleeps while it is at its most.
    std::atomic<std::size_t> wake_at{SIZE_MAX};
    std::mutex sleep_mutex;
    std::condition_variable sleeping;
    // Set when the walk is past the sequence.
    std::atomic<bool> over{false};
    AheadBoard* board = nullptr;
    RulesAhead* outer = nullptr;
    std::size_t level = 0;
    // Threads of outer frames working in this one.
    std::atomic<std::size_t> guests{0};

    RulesAhead(RealizeState& s, std::span<const Content> kids, std::vector<std::uint32_t> costly_children,
               const StyleChain& c)
        : children(kids),
          states(new morla_utils::AheadState[kids.size()]),
          made(new RuleMemo::Made[kids.size()]),
          costly(std::move(costly_children)),
          chain(c),
          mode(s.mode),
          native(s.native),
          rules(s.rules),
          routines(s.engine.routines),
          world(s.engine.world ? &s.engine.world.untracked() : nullptr),
          introspector(s.engine.introspector ? &s.engine.introspector.untracked() : nullptr),
          route(s.engine.route),
          locator(s.locator),
          locations(kids.size()),
          keys(kids.size()) {}

    bool holds(const Content* c) const noexcept {
        return c >= children.data() && c < children.data() + children.size();
    }
    // The walk is at child `i`.
    void walk_at(std::size_t i) {
        while (walk_cursor < costly.size() && costly[walk_cursor] <= i) ++walk_cursor;
        walked.store(walk_cursor);
        if (walk_cursor >= wake_at.load()) wake();
    }
    void wake() {
        {
            const std::lock_guard<std::mutex> lock(sleep_mutex);
            wake_at.store(SIZE_MAX);
        }
        sleeping.notify_all();
    }
    // Sleeps while the next costly child is too far ahead of the walk and
    // no frame is open inside this one, where the walk then is.
    void keep_near() {
        const auto near = [&] {
            return over.load() || next.load(std::memory_order_relaxed) < walked.load() + kLeadAhead ||
                   board->open.load() > level + 1;
        };
        if (near()) return;
        std::unique_lock<std::mutex> lock(sleep_mutex);
        for (;;) {
            const std::size_t at = next.load(std::memory_order_relaxed);
            const std::size_t wanted = at > kLeadAhead / 2 ? at - kLeadAhead / 2 : 0;
            if (wanted < wake_at.load()) wake_at.store(wanted);
            if (near()) return;
            sleeping.wait(lock);
        }
    }
    bool has_work() const noexcept {
        return !over.load(std::memory_order_relaxed) && next.load(std::memory_order_relaxed) < costly.size();
    }
};

namespace {

bool shows_pass_numbers(const Content& c) noexcept {
    return c.is<lib::model::heading::HeadingElem>() || c.is<lib::model::outline::OutlineEntry>();
}

// Ahead, `keep` takes the entry made or found for the walk; in the walk,
// `found` is what a thread made ahead for the element, taken up without a
// look-up when its key is the walk's.
SourceResult<PreparedRule> remembered_rule(const lib::native_rules::NativeShowRule& rule,
                                           const Content& original, morla_utils::Hash128 element_key,
                                           std::optional<Location> given, const Styles& map,
                                           const StyleChain& chain, Engine& engine, RuleMemo::Made* keep,
                                           const RuleMemo::Made* found) {
    static RuleMemo& memo = *new RuleMemo("morla_realize::native_rule");
    // The element as it came, with the location it is given: its hash is
    // computed once and kept, where a prepared copy's would be new. The rule
    // is the one the routines' map gives for the element (in its hash) and
    // the target (in the styles), so it needs no part of its own: its
    // address would differ between runs.
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        h.write_hash(element_key);
        h.write_bool(given.has_value());
        if (given) h.write_hash(given->hash());
        fnd::styles::styles_hash(map, h);
        fnd::styles::style_chain_hash(h, chain);
    });
    const bool kept = !platform_memo::single_compile() || !shows_pass_numbers(original);
    if (found) {
        // An entry no cache holds is taken up outside the walk's run: the
        // run would otherwise note it as used and hold it, its reads and
        // its mutations with it, until the whole body it serves is laid out.
        std::optional<platform_memo::ContextScope> outside;
        if (!kept) {
            platform_memo::ThreadContext context = platform_memo::thread_context();
            context.run = nullptr;
            outside.emplace(context);
        }
        if (std::optional<SourceResult<PreparedRule>> out =
                memo.adopt(*found, key, engine.world, engine.introspector, engine.sink, engine.route))
            return std::move(*out);
    }
    const auto body = [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
                          const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) {
        Engine inner{engine.routines, w, i, s, r};
        SourceResult<PreparedRule> out = prepare_and_apply(inner, rule, original, chain, map, given);
        // Layout hashes the outcome's parts for its own keys; ahead, that is
        // done here, beside the walk (each part keeps its hash).
        if (keep && out.is_ok() && out.value().outcome.is_ok())
            (void)fnd::content::content_field_hash(out.value().outcome.value());
        return out;
    };
    if (keep)
        return memo.call_made_if(key, *keep, kept, body, engine.world, engine.introspector, engine.sink,
                                 engine.route);
    // A heading shows its number, an outline entry its heading's number and
    // page: in a single compile each pass reads them anew of the last
    // pass's introspection, which changes until the passes agree, and the
    // last pass's entries are never asked for (an entry could serve only a
    // pass after the numbers settle while pages still move). The walk's own
    // outcome is not kept for them; its reads still go to the recorders.
    if (kept) return memo.call(key, body, engine.world, engine.introspector, engine.sink, engine.route);
    // The next pass applies the rule again, so the entries it uses (the
    // number's shaping, say) are wanted then: its memoised calls count as
    // made outside any body, which marks them needed by this pass, rather
    // than as parts of this one, whose outcome goes and which would leave
    // them to the entries that keep theirs.
    const auto unkept_body = [&](const lib::engine::TrackedWorld& w,
                                 const lib::engine::TrackedIntrospector& i, const lib::engine::TrackedSink& s,
                                 const lib::engine::TrackedRoute& r) {
        platform_memo::ThreadContext context = platform_memo::thread_context();
        context.run = nullptr;
        const platform_memo::ContextScope outside(context);
        return body(w, i, s, r);
    };
    return memo.call_if(
        key, [](const SourceResult<PreparedRule>&) { return false; }, unkept_body, engine.world,
        engine.introspector, engine.sink, engine.route);
}

bool worth_ahead(RealizeState& s, std::span<const Content> children, const StyleChain& chain,
                 std::vector<std::uint32_t>& costly) {
    if (children.size() < kMinAhead || !platform_memo::enabled()) return false;
    const lib::engine::Routines* routines = s.engine.routines;
    if (!routines || !routines->run_alongside || !routines->helper_threads || routines->helper_threads() == 0)
        return false;
    if (children.size() > UINT32_MAX) return false;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (applied_ahead(s, children[i], chain)) costly.push_back(static_cast<std::uint32_t>(i));
    return costly.size() >= kMinAhead;
}

// What one thread applies a frame's rules with.
struct AheadThread {
    lib::diag::Sink sink;
    Engine engine;
    lib::introspection::locator::SiblingLocator unused{lib::introspection::locator::Locator()};
    RealizeArenas arenas;
    RealizeState scratch;

    explicit AheadThread(RulesAhead& a)
        : engine{a.routines, a.world, a.introspector, lib::engine::TrackedSink(sink), a.route},
          scratch(a.mode, engine, unused, arenas) {
        scratch.native = a.native;
        scratch.rules = a.rules;
    }
};

// Foresees the locations of the children from the first not yet foreseen
// up to `until`, by the thread holding the foresight. Where foresight
// fails, the children from there on keep none and their rules are left to
// the walk.
void foresee_until(RulesAhead& a, std::size_t until) {
    Engine fe{a.routines, a.world, a.introspector, lib::engine::TrackedSink(a.foresee_sink), a.route};
    try {
        for (std::size_t j = a.foreseen.load(std::memory_order_relaxed);
             j < until && !a.over.load(std::memory_order_relaxed); ++j) {
            const Content& c = a.children[j];
            if (needs_location(c)) {
                a.keys[j] = location_key(c);
                a.locations[j] = a.locator.next_location(fe, a.keys[j], c.span());
            }
            a.foreseen.store(j + 1, std::memory_order_release);
        }
    } catch (...) {
        a.foreseen.store(a.children.size() + 1, std::memory_order_release);
    }
}

// The location the walk will give child `i`, foreseen in order (one
// thread at a time). A thread that comes near the end of what is foreseen
// extends it well past its child, so that the next ones find theirs ready
// rather than wait behind it; only a thread whose child is not yet
// foreseen waits.
std::optional<Location> foresee(RulesAhead& a, std::size_t i) {
    morla_utils::SpinWait wait;
    for (;;) {
        const std::size_t seen = a.foreseen.load(std::memory_order_acquire);
        if (seen > i && (seen >= a.children.size() || seen - i > kForesightAhead / 2)) return a.locations[i];
        if (a.over.load(std::memory_order_relaxed)) return std::nullopt;
        bool free = false;
        if (a.foreseer.compare_exchange_strong(free, true, std::memory_order_acquire)) {
            foresee_until(a, std::min(a.children.size(), i + 1 + kForesightAhead));
            a.foreseer.store(false, std::memory_order_release);
            continue;
        }
        if (seen > i) return a.locations[i];
        wait.once();
    }
}

// Applies the rule of the frame's next costly child not yet taken; false
// when none is left.
bool apply_next(RulesAhead& a, AheadThread& t) {
    for (std::size_t k; !a.over.load(std::memory_order_relaxed) && (a.keep_near(), true) &&
                        (k = a.next.fetch_add(1)) < a.costly.size();) {
        const std::size_t i = a.costly[k];
        if (!a.states[i].untouched()) continue;
        // Foreseen before the child is taken: the walk never waits for a
        // child whose thread waits for foresight.
        std::optional<Location> at;
        try {
            if (needs_location(a.children[i])) at = foresee(a, i);
        } catch (...) {
        }
        if (!a.states[i].claim()) continue;
        try {
            const Content& c = a.children[i];
            const bool located = needs_location(c);
            std::optional<AheadCall> call;
            if (!located || at) call = plan_ahead(t.scratch, c, a.chain);
            if (call) {
                // The rule's memo keys the element by its content: a location key is
                // that hash for every element but a marker tag, whose key is its
                // kind's alone; marker tags are never applied ahead.
                const morla_utils::Hash128 key = located ? a.keys[i] : location_key(c);
                (void)remembered_rule(*call->rule, c, key, at, call->map, a.chain, t.engine, &a.made[i],
                                      nullptr);
            }
        } catch (...) {
            // The walk applies the rule itself and meets the fault.
        }
        a.states[i].done();
        return true;
    }
    return false;
}

// The children of a frame nested in `a`, if one is open with work left,
// while it has some: the walk waits there first.
bool help_inside(RulesAhead& a) {
    AheadBoard& board = *a.board;
    if (board.open.load(std::memory_order_relaxed) <= a.level + 1) return false;
    board.looking.fetch_add(1);
    RulesAhead* inner = board.innermost.load();
    if (inner && (inner->level <= a.level || !inner->has_work())) inner = nullptr;
    if (inner) inner->guests.fetch_add(1);
    board.looking.fetch_sub(1);
    if (!inner) return false;
    bool did = false;
    try {
        AheadThread t(*inner);
        while (apply_next(*inner, t)) did = true;
    } catch (...) {
    }
    // The frame may be gone right after this.
    inner->guests.fetch_sub(1);
    return did;
}

}  // namespace

Status realize_children(RealizeState& s, std::span<const Content> children, const StyleChain& chain) {
    std::vector<std::uint32_t> costly;
    if (!worth_ahead(s, children, chain, costly)) {
        for (const Content& child : children) MORLA_TRY(realize_node(s, child, chain));
        return {};
    }
    RulesAhead ahead(s, children, std::move(costly), chain);
    // A sequence inside one whose rules are applied ahead (the entries an
    // outline among headings makes) has its own frame; the outer one's
    // comes back after it.
    std::optional<AheadBoard> own_board;
    if (s.ahead) {
        ahead.board = s.ahead->board;
        ahead.outer = s.ahead;
        ahead.level = s.ahead->level + 1;
    } else {
        ahead.board = &own_board.emplace();
    }
    ahead.board->innermost.store(&ahead);
    ahead.board->open.fetch_add(1);
    // The threads of outer frames sleeping ahead come to help here.
    for (RulesAhead* o = ahead.outer; o; o = o->outer) o->wake();
    struct Installed {
        RealizeState& s;
        RulesAhead& ahead;
        RulesAhead* outer;
        ~Installed() {
            ahead.over.store(true);
            ahead.wake();
            s.ahead = outer;
            AheadBoard& board = *ahead.board;
            board.innermost.store(ahead.outer);
            board.open.fetch_sub(1);
            // Waits at most for one rule a guest is applying.
            morla_utils::SpinWait wait;
            while (board.looking.load() != 0 || ahead.guests.load() != 0) wait.once();
        }
    } installed{s, ahead, s.ahead};
    s.ahead = &ahead;

    const auto helper = [&](const std::atomic<bool>& over) {
        AheadThread t(ahead);
        while (!over.load(std::memory_order_relaxed)) {
            if (help_inside(ahead)) continue;
            if (!apply_next(ahead, t)) break;
        }
    };
    Status out;
    s.engine.routines->run_alongside(std::min(ahead.costly.size(), kHelpersAhead), helper, [&] {
        // Also when the walk throws: the runner waits for the threads
        // before the fault goes on, and a thread may sleep ahead.
        struct Over {
            RulesAhead& ahead;
            ~Over() {
                ahead.over.store(true);
                ahead.wake();
            }
        } over{ahead};
        for (const Content& child : ahead.children) {
            out = realize_node(s, child, chain);
            if (out.is_err()) break;
        }
    });
    return out;
}

bool applied_ahead_here(const RealizeState& s, const lib::native_rules::NativeShowRule& rule,
                        const Content& content) noexcept {
    return s.ahead && rule.ahead && s.ahead->holds(&content);
}

SourceResult<PreparedRule> apply_native_rule(RealizeState& s, const lib::native_rules::NativeShowRule& rule,
                                             const Content& original, morla_utils::Hash128 key,
                                             std::optional<Location> given, const StyleChain& chain,
                                             Styles map) {
    const std::size_t i = static_cast<std::size_t>(&original - s.ahead->children.data());
    // Being applied ahead right now: waited for briefly rather than done
    // twice; the memo keeps one of two equal outcomes.
    s.ahead->walk_at(i);
    const bool ahead = s.ahead->states[i].take();
    SourceResult<PreparedRule> out = remembered_rule(rule, original, key, given, map, chain, s.engine,
                                                     nullptr, ahead ? &s.ahead->made[i] : nullptr);
    // What the walk took of the entry made ahead, it holds itself: the entry
    // goes now rather than with the sequence, which may be a whole document.
    if (ahead) s.ahead->made[i] = RuleMemo::Made{};
    return out;
}

}  // namespace morla_realize::detail
