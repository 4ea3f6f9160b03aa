// Costly native rules applied ahead: while the walk goes through a long
// sequence in order, threads of the layout pool apply the rules of the
// elements further on into the memo, each element prepared as the walk
// will prepare it. The walk's own call then finds the outcome there, its
// reads checked and its diagnostics replayed as on any hit; an element
// the threads prepared otherwise than the walk (a location not foreseen)
// is simply not found, and the walk applies its rule itself.
#include <atomic>
#include <memory>
#include <mutex>

#include "platform_memo/memo.hpp"
#include "state.hpp"

namespace morla_realize::detail {

namespace fnd = lib::foundations;
using lib::introspection::location::Location;

// A sequence shorter than this, or with fewer costly elements, is walked
// as it is.
constexpr std::size_t kMinAhead = 16;

struct RulesAhead {
    std::span<const Content> children;
    // Per child: 0 untouched, 1 being applied ahead, 2 applied or taken by
    // the walk.
    std::unique_ptr<std::atomic<std::uint8_t>[]> states;

    bool holds(const Content* c) const noexcept {
        return c >= children.data() && c < children.data() + children.size();
    }
};

namespace {

SourceResult<Content> remembered_rule(const lib::native_rules::NativeShowRule& rule, const Content& elem,
                                      const StyleChain& styled, Engine& engine) {
    static platform_memo::Memo<SourceResult<Content>>& memo =
        *new platform_memo::Memo<SourceResult<Content>>("morla_realize::native_rule");
    // The element's hash holds its location.
    const morla_utils::Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(reinterpret_cast<std::uintptr_t>(rule.rule));
        h.write_u64(reinterpret_cast<std::uintptr_t>(engine.routines));
        fnd::content::content_hash(elem, h);
        fnd::styles::style_chain_hash(h, styled);
    });
    return memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) {
            Engine inner{engine.routines, w, i, s, r};
            return rule.rule(elem, inner, styled);
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

bool worth_ahead(RealizeState& s, std::span<const Content> children, const StyleChain& chain,
                 std::vector<bool>& costly) {
    if (children.size() < kMinAhead || !platform_memo::enabled()) return false;
    const lib::engine::Routines* routines = s.engine.routines;
    if (!routines || !routines->run_alongside || !routines->helper_threads || routines->helper_threads() == 0)
        return false;
    costly.assign(children.size(), false);
    std::size_t n = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (applied_ahead(s, children[i], chain)) {
            costly[i] = true;
            ++n;
        }
    }
    return n >= kMinAhead;
}

}  // namespace

Status realize_children(RealizeState& s, std::span<const Content> children, const StyleChain& chain) {
    std::vector<bool> costly;
    if (!worth_ahead(s, children, chain, costly)) {
        for (const Content& child : children) MORLA_TRY(realize_node(s, child, chain));
        return {};
    }
    RulesAhead ahead{children, std::unique_ptr<std::atomic<std::uint8_t>[]>(
                                   new std::atomic<std::uint8_t>[children.size()])};
    for (std::size_t i = 0; i < children.size(); ++i) ahead.states[i].store(0, std::memory_order_relaxed);

    // The locations the walk will give, foreseen in order on a copy of its
    // locator: children with one key each get theirs exactly.
    std::mutex foresee;
    lib::introspection::locator::SiblingLocator locator = s.locator;
    std::vector<std::optional<Location>> locations(children.size());
    std::size_t foreseen = 0;
    lib::diag::Sink foresee_sink;

    std::atomic<std::size_t> next{0};
    const lib::engine::TrackedWorld world(s.engine.world.untracked());
    const lib::engine::TrackedIntrospector introspector(s.engine.introspector.untracked());
    // The walk raises its engine's route while it realises outcomes.
    const lib::engine::TrackedRoute route = s.engine.route;
    const auto helper = [&](const std::atomic<bool>& over) {
        lib::diag::Sink sink;
        Engine e{s.engine.routines, world, introspector, lib::engine::TrackedSink(sink), route};
        lib::introspection::locator::SiblingLocator unused{lib::introspection::locator::Locator()};
        RealizeArenas arenas;
        RealizeState scratch(s.mode, e, unused, arenas);
        scratch.native = s.native;
        scratch.rules = s.rules;
        for (std::size_t i;
             !over.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < children.size();) {
            if (!costly[i]) continue;
            std::uint8_t untouched = 0;
            if (!ahead.states[i].compare_exchange_strong(untouched, 1)) continue;
            try {
                std::optional<Location> at;
                {
                    std::lock_guard lock(foresee);
                    Engine fe{s.engine.routines, world, introspector, lib::engine::TrackedSink(foresee_sink),
                              route};
                    for (; foreseen <= i; ++foreseen) {
                        const Content& c = children[foreseen];
                        if (needs_location(c))
                            locations[foreseen] = locator.next_location(fe, location_key(c), c.span());
                    }
                    at = locations[i];
                }
                if (std::optional<AheadCall> call = plan_ahead(scratch, children[i], chain, at)) {
                    const StyleChain styled = call->map.empty() ? chain : StyleChain(call->map, &chain);
                    (void)remembered_rule(*call->rule, call->elem, styled, e);
                }
            } catch (...) {
                // The walk applies the rule itself and meets the fault.
            }
            ahead.states[i].store(2);
            ahead.states[i].notify_all();
        }
    };
    Status out;
    // A sequence inside one whose rules are applied ahead (the entries an
    // outline among headings makes) has its own; the outer one's comes back
    // after it.
    struct Installed {
        RealizeState& s;
        RulesAhead* outer;
        ~Installed() { s.ahead = outer; }
    } installed{s, s.ahead};
    s.ahead = &ahead;
    s.engine.routines->run_alongside(children.size(), helper, [&] {
        for (const Content& child : children) {
            out = realize_node(s, child, chain);
            if (out.is_err()) return;
        }
    });
    return out;
}

SourceResult<Content> apply_native_rule(RealizeState& s, const lib::native_rules::NativeShowRule& rule,
                                        const Content& original, const Content& elem,
                                        const StyleChain& styled) {
    if (!s.ahead || !rule.ahead || !s.ahead->holds(&original)) return rule.rule(elem, s.engine, styled);
    std::atomic<std::uint8_t>& state = s.ahead->states[&original - s.ahead->children.data()];
    // Being applied ahead right now: wait for it rather than do it twice.
    std::uint8_t untouched = 0;
    if (!state.compare_exchange_strong(untouched, 2) && untouched == 1) state.wait(1);
    return remembered_rule(rule, elem, styled, s.engine);
}

}  // namespace morla_realize::detail
