#pragma once
// The rules of one syntax definition as the line machine runs them:
// contexts of match patterns and includes, the stack operations of each
// pattern, and the scopes they give text. Read once, immutable afterwards
// (except for caches filled on first use, safe from any thread).
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "regex.hpp"

namespace platform_highlight::detail {

class SyntaxRules;
struct Context;

// Scope names, outermost first; views of strings the rules own.
using Scopes = std::vector<std::string_view>;

// clear_scopes: how many scopes below a context it hides.
inline constexpr std::uint32_t kClearAll = UINT32_MAX;

struct Capture {
    int group;
    Scopes scopes;
};

// A context a pattern pushes, sets, embeds or includes.
struct ContextRef {
    enum class Kind : std::uint8_t { Local, Inline, ByScope };
    Kind kind = Kind::Local;
    std::string name;                    // Local: the context; ByScope: the context in that syntax
    std::string scope;                   // ByScope: the top-level scope of the syntax
    const Context* local = nullptr;      // Local (once linked) and Inline
    const SyntaxRules* owner = nullptr;  // the rules it is written in

    // The context, or null when it names a syntax or context that does not
    // exist. Resolved on first use.
    const Context* resolve() const;

private:
    mutable std::atomic<const Context*> resolved_{nullptr};
    mutable std::atomic<bool> missing_{false};
};

struct Pattern {
    enum class Op : std::uint8_t { None, Push, Set, Pop, Embed };

    explicit Pattern(const Regex& r) : regex(r) {}

    // Shared by every pattern of the definition written alike, so that it
    // is compiled once and searched once a line.
    const Regex& regex;
    // A pop or escape pattern that names groups of the match that pushed
    // its context: compiled for each such match.
    bool backrefs = false;
    Scopes scope;
    std::vector<Capture> captures;
    Op op = Op::None;
    std::uint32_t pop_count = 0;
    std::vector<const ContextRef*> targets;   // Push, Set: in order; Embed: one
    const Context* with_prototype = nullptr;  // patterns for every context pushed
    const Pattern* escape = nullptr;          // Embed: its escape and escape captures
    Scopes embed_scope;
};

struct Context {
    struct Item {
        const Pattern* pattern = nullptr;     // a match
        const ContextRef* include = nullptr;  // or an include
    };

    const SyntaxRules* owner = nullptr;
    std::string name;  // empty for an anonymous one
    Scopes meta_scope;
    Scopes meta_content_scope;
    bool include_prototype = true;
    std::uint32_t clear_scopes = 0;
    std::vector<Item> items;

    // The patterns to try in this context, includes expanded and the
    // prototype first; built on first use.
    const std::vector<const Pattern*>& patterns() const;
    // Whether any of them names groups of the match that pushed it.
    bool uses_backrefs() const {
        (void)patterns();
        return backrefs_;
    }

private:
    mutable std::once_flag once_;
    mutable std::vector<const Pattern*> flat_;
    mutable bool backrefs_ = false;
};

class SyntaxRules {
public:
    // Finds the rules of another syntax by its top-level scope, for
    // `scope:` references; null when none is known.
    using ScopeResolver = std::function<const SyntaxRules*(std::string_view scope)>;

    std::string scope;  // the definition's top-level scope
    // `\G` holds only where the match that entered the current context
    // ended, as the grammars the built-in set is converted from mean it;
    // otherwise it holds wherever a search starts.
    bool begin_anchors = false;
    const Context* main = nullptr;
    const Context* prototype = nullptr;
    ScopeResolver resolver;

    // Rules read on first use: `load` fills them the first time they are
    // made ready.
    void defer(std::function<void(SyntaxRules&)> load) { loader_ = std::move(load); }
    const SyntaxRules& ready() const {
        if (loader_) std::call_once(load_once_, [this] { loader_(const_cast<SyntaxRules&>(*this)); });
        return *this;
    }

    const Context* find(std::string_view name) const noexcept {
        auto it = named_.find(std::string(name));
        return it == named_.end() ? nullptr : it->second;
    }

    // Storage with stable addresses.
    Context& new_context() { return contexts_.emplace_back(); }
    Pattern& new_pattern(std::string source);
    ContextRef& new_ref() { return refs_.emplace_back(); }
    std::string_view intern(std::string_view s);
    void name_context(const std::string& name, const Context* c) { named_[name] = c; }
    std::deque<Pattern>& all_patterns() noexcept { return patterns_; }

private:
    std::function<void(SyntaxRules&)> loader_;
    mutable std::once_flag load_once_;
    std::deque<Context> contexts_;
    std::deque<Pattern> patterns_;
    std::deque<Regex> regexes_;
    std::unordered_map<std::string_view, const Regex*> regex_of_source_;
    std::deque<ContextRef> refs_;
    std::deque<std::string> strings_;
    std::unordered_map<std::string_view, std::string_view> interned_;
    std::unordered_map<std::string, const Context*> named_;
};

}  // namespace platform_highlight::detail
