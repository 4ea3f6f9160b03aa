// Resolving context references and expanding the includes of a context.
#include "rules.hpp"

#include <unordered_set>

namespace platform_highlight::detail {

// Both key and value of the map are views of the copy kept in `strings_`. A deque does not move
// its elements when it grows at the end, so a returned view stays good as long as the rules do.
std::string_view SyntaxRules::intern(std::string_view s) {
    if (auto it = interned_.find(s); it != interned_.end()) return it->second;
    const std::string& kept = strings_.emplace_back(s);
    interned_.emplace(kept, kept);
    return kept;
}

Pattern& SyntaxRules::new_pattern(std::string source) {
    auto it = regex_of_source_.find(source);
    if (it == regex_of_source_.end()) {
        const Regex& r = regexes_.emplace_back(std::move(source));
        // Keyed by the regex's own source, since `source` has been moved from by now and a view of
        // it would dangle.
        it = regex_of_source_.emplace(r.source(), &r).first;
    }
    return patterns_.emplace_back(*it->second);
}

const Context* ContextRef::resolve() const {
    if (kind != Kind::ByScope) return local;
    if (const Context* c = resolved_.load(std::memory_order_acquire)) return c;
    // A failed lookup is remembered too, so a reference to an unknown syntax does not go to the
    // resolver again.
    if (missing_.load(std::memory_order_relaxed)) return nullptr;
    const SyntaxRules* rules = !owner                  ? nullptr
                               : scope == owner->scope ? owner
                               : owner->resolver       ? owner->resolver(scope)
                                                       : nullptr;
    const Context* c = rules ? rules->find(name) : nullptr;
    if (!c) {
        missing_.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    resolved_.store(c, std::memory_order_release);
    return c;
}

const std::vector<const Pattern*>& Context::patterns() const {
    std::call_once(once_, [this] {
        // A context is entered once, which ends include cycles and keeps a context included twice
        // at its first place.
        std::unordered_set<const Context*> seen;
        // Depth first on an explicit stack: include chains come from the
        // file and may be long.
        struct Step {
            const Context* context;
            std::size_t next;
        };
        std::vector<Step> stack;
        auto enter = [&](const Context* c) {
            if (c && seen.insert(c).second) stack.push_back({c, 0});
        };
        const Context* proto = owner ? owner->prototype : nullptr;
        if (include_prototype && proto && proto != this) enter(proto);
        // The prototype's patterns come first, then this context's.
        auto run = [&] {
            while (!stack.empty()) {
                Step& s = stack.back();
                if (s.next == s.context->items.size()) {
                    stack.pop_back();
                    continue;
                }
                // `next` moves on before `enter` runs: its push may reallocate the stack and leave
                // `s` dangling.
                const Item& item = s.context->items[s.next++];
                if (item.pattern) {
                    flat_.push_back(item.pattern);
                    backrefs_ = backrefs_ || item.pattern->backrefs;
                } else if (item.include) {
                    enter(item.include->resolve());
                }
            }
        };
        run();
        // Does nothing when the prototype already included this context; its patterns then stand
        // where that include put them.
        enter(this);
        run();
    });
    return flat_;
}

}  // namespace platform_highlight::detail
