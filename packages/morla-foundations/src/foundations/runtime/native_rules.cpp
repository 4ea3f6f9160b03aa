// The native show-rule map and the rules every target shares.
#include "morla_library/foundations/runtime/native_rules.hpp"

#include <string>

#include "morla_utils/panic.hpp"

namespace morla_library::native_rules {

// Hashes the address of the element record together with the target, so two records with the same
// contents are still different keys. A record must stay at its address for as long as the map is
// used.
std::size_t NativeRuleMap::KeyHash::operator()(const Key& k) const noexcept {
    morla_utils::Hasher h;
    h.write_u64(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k.elem)));
    h.write_u8(static_cast<std::uint8_t>(k.target));
    return static_cast<std::size_t>(h.finish64());
}

std::optional<NativeShowRule> NativeRuleMap::insert(const ElementRecord& elem, Target target,
                                                    NativeRuleFn rule, bool ahead) {
    const NativeShowRule next{&elem, rule, ahead};
    // The size before the push is the position the new entry will take: with two entries present,
    // a third pair is indexed as 2 and pushed to slot 2. When the key exists, `try_emplace` leaves
    // its index alone.
    auto [it, fresh] = index_.try_emplace(Key{&elem, target}, entries_.size());
    if (fresh) {
        entries_.push_back(Entry{&elem, target, next});
        return std::nullopt;
    }
    // A repeated pair is overwritten in its slot, so the other indices stay valid, and the earlier
    // rule is handed back for the caller to judge.
    NativeShowRule before = entries_[it->second].rule;
    entries_[it->second].rule = next;
    return before;
}

// The result points into the map's own entries. It is null for an unknown pair, and a later
// `insert` of the same pair changes the rule it points at.
const NativeShowRule* NativeRuleMap::get(const ElementRecord& elem, Target target) const noexcept {
    auto it = index_.find(Key{&elem, target});
    return it == index_.end() ? nullptr : &entries_[it->second].rule;
}

std::optional<NativeShowRule> native_rule_register(NativeRuleMap& map, const ElementRecord& elem,
                                                   Target target, NativeRuleFn rule) {
    // Unlike `native_rule_add`, this accepts a pair that already has a rule: the new one takes its
    // place and the old one is returned.
    return map.insert(elem, target, rule);
}

void native_rule_add(NativeRuleMap& map, const ElementRecord& elem, Target target, NativeRuleFn rule,
                     bool ahead) {
    // A returned earlier rule means the pair was taken. By then `insert` has already replaced it,
    // so the panic reports the clash rather than preventing the overwrite.
    if (map.insert(elem, target, rule, ahead)) {
        morla_utils::panic("duplicate native show rule for `" + std::string(elem.name) + "` on " +
                           std::string(foundations::target::target_name(target)) + " target");
    }
}

const NativeShowRule* native_rule_get(const NativeRuleMap& map, const ElementRecord& elem,
                                      Target target) noexcept {
    return map.get(elem, target);
}

diag::SourceResult<Content> empty_rule(const Content&, engine::Engine&,
                                       const foundations::styles::StyleChain&) {
    return Content::empty();
}

diag::SourceResult<Content> asset_rule(const Content& elem, engine::Engine&,
                                       const foundations::styles::StyleChain&) {
    return morla_utils::err(diag::error_at_span_list_lib(
        elem.span(),
        diag::HintedString(morla_utils::CompactStr("assets are only supported in the bundle target"),
                           {"try enabling the bundle target"})));
}

diag::SourceResult<Content> document_rule(const Content& elem, engine::Engine&,
                                          const foundations::styles::StyleChain&) {
    return morla_utils::err(diag::error_at_span_list_lib(
        elem.span(),
        diag::HintedString(
            morla_utils::CompactStr("constructing a document is only supported in the bundle target"),
            {"try enabling the bundle target", "or use a `set document(..)` rule to configure metadata"})));
}

namespace {

// Stops with a panic on a null element before it is turned into a reference; the overload below
// does the same for rule functions.
const ElementRecord& required(const ElementRecord* elem) {
    if (!elem) morla_utils::panic("native show rules built without one of the core elements");
    return *elem;
}

NativeRuleFn required(NativeRuleFn rule) {
    if (!rule) morla_utils::panic("native show rules built without one of the core rules");
    return rule;
}

}  // namespace

NativeRuleMap native_rules_build_from(const CoreRuleElements& core, RuleRegistrar paged, RuleRegistrar html) {
    NativeRuleMap map;
    // With distinct elements, six rules on three targets make 18 entries.
    for (Target target : {Target::Paged, Target::Html, Target::Bundle}) {
        native_rule_add(map, required(core.context), target, required(core.context_rule));
        native_rule_add(map, required(core.counter_display), target, required(core.counter_display_rule));
        native_rule_add(map, required(core.counter_update), target, &empty_rule);
        native_rule_add(map, required(core.state_update), target, &empty_rule);
        native_rule_add(map, required(core.metadata), target, &empty_rule);
        native_rule_add(map, required(core.prefix_info), target, &empty_rule);
    }
    // These two rules only report an error, and the bundle target is left out, so a lookup there
    // finds nothing unless a registrar adds a rule. They bring the count to 22.
    for (Target target : {Target::Paged, Target::Html}) {
        native_rule_add(map, required(core.asset), target, &asset_rule);
        native_rule_add(map, required(core.document), target, &document_rule);
    }
    // Registrars run after the shared rules and may be null. One that uses `native_rule_add` on a
    // pair filled above panics, while `native_rule_register` would replace that rule.
    if (paged) paged(map);
    if (html) html(map);
    return map;
}

}  // namespace morla_library::native_rules
