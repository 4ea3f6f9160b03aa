#pragma once
// Native show rules: the built-in rule of each element for each export
// target, built once per library and read by realisation before user show
// rules apply.
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/runtime/diag.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::styles {
struct StyleChain;
}

namespace morla_library::native_rules {

using foundations::content::Content;
using foundations::content::ElementRecord;
using foundations::target::Target;

// Maps an element instance, in the engine and under the style chain, to the
// content it shows as.
using NativeRuleFn = diag::SourceResult<Content> (*)(const Content& elem, engine::Engine& engine,
                                                     const foundations::styles::StyleChain& styles);

struct NativeShowRule {
    const ElementRecord* elem = nullptr;
    NativeRuleFn rule = nullptr;
    // Costly enough (it reads the introspector or lays content out) that
    // realisation applies it ahead, beside its walk, to the elements of a
    // long sequence.
    bool ahead = false;
};

// Insertion-ordered: entries keep the order in which their keys were first
// registered; replacing a rule keeps its place. A key is present once.
class NativeRuleMap {
public:
    struct Entry {
        const ElementRecord* elem;
        Target target;
        NativeShowRule rule;
    };

    // The rule the key held before, if any; the new rule replaces it.
    std::optional<NativeShowRule> insert(const ElementRecord& elem, Target target, NativeRuleFn rule,
                                         bool ahead = false);
    const NativeShowRule* get(const ElementRecord& elem, Target target) const noexcept;

    std::size_t size() const noexcept { return entries_.size(); }
    const std::vector<Entry>& entries() const noexcept { return entries_; }

private:
    struct Key {
        const ElementRecord* elem;
        Target target;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept;
    };

    std::vector<Entry> entries_;
    std::unordered_map<Key, std::size_t, KeyHash> index_;
};

// The rule the key held before, or none; the new rule replaces it.
std::optional<NativeShowRule> native_rule_register(NativeRuleMap& map, const ElementRecord& elem,
                                                   Target target, NativeRuleFn rule);
// What every registering routine uses: a second rule for one element and
// target is a broken rule table and stops with "duplicate native show rule
// for `{elem}` on {target} target".
void native_rule_add(NativeRuleMap& map, const ElementRecord& elem, Target target, NativeRuleFn rule,
                     bool ahead = false);
const NativeShowRule* native_rule_get(const NativeRuleMap& map, const ElementRecord& elem,
                                      Target target) noexcept;

// ---- the map of the library --------------------------------------------------

// The elements of the rules every target shares, and the two rule bodies that
// live with their elements (the context element's show and the counter
// display).
struct CoreRuleElements {
    const ElementRecord* context = nullptr;
    NativeRuleFn context_rule = nullptr;
    const ElementRecord* counter_display = nullptr;
    NativeRuleFn counter_display_rule = nullptr;
    // Shown as empty content on every target.
    const ElementRecord* counter_update = nullptr;
    const ElementRecord* state_update = nullptr;
    const ElementRecord* metadata = nullptr;
    const ElementRecord* prefix_info = nullptr;
    // Bundle-only elements: an error on the paged and HTML targets.
    const ElementRecord* asset = nullptr;
    const ElementRecord* document = nullptr;
};

// Registers the rules of one target's element set (paged, HTML).
using RuleRegistrar = void (*)(NativeRuleMap& map);

// The library's map: for each target Paged, Html, Bundle in turn the shared
// rules (context, counter display, then the four empty ones); for Paged and
// Html the asset and document errors; then the paged target's rules and the
// HTML target's rules (either registrar may be null while that target has
// none). Every element of `core` must be given.
NativeRuleMap native_rules_build_from(const CoreRuleElements& core, RuleRegistrar paged, RuleRegistrar html);

// The shared rule bodies.
diag::SourceResult<Content> empty_rule(const Content& elem, engine::Engine& engine,
                                       const foundations::styles::StyleChain& styles);
// "assets are only supported in the bundle target".
diag::SourceResult<Content> asset_rule(const Content& elem, engine::Engine& engine,
                                       const foundations::styles::StyleChain& styles);
// "constructing a document is only supported in the bundle target".
diag::SourceResult<Content> document_rule(const Content& elem, engine::Engine& engine,
                                          const foundations::styles::StyleChain& styles);

}  // namespace morla_library::native_rules
