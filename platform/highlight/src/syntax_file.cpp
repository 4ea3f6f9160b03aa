// The sublime-syntax reader: YAML into contexts, patterns and references,
// variables substituted, local references linked, patterns checked.
#include "syntax_file.hpp"

#include <cctype>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "builtin.hpp"
#include "morla_utils/utf8.hpp"
#include "rules.hpp"
#include "yaml_tree.hpp"

namespace platform_highlight::detail {

namespace {

using morla_utils::err;

// Bounds on what one file may make: items read (aliases count each time
// they are read) and the length of a pattern once variables are put in.
constexpr std::size_t kMaxItems = 1'000'000;
// 1,048,576 bytes; a pattern of just that length is still accepted.
constexpr std::size_t kMaxPatternBytes = 1 << 20;
constexpr std::uint32_t kMaxPop = 1u << 16;

// Wraps a key or name in backquotes for error messages.
std::string quoted(std::string_view key) {
    std::string s;
    s.reserve(key.size() + 2);
    s += '`';
    s += key;
    s += '`';
    return s;
}

// Walks the tree of one definition and fills `rules_` on the way. The reading methods return
// false, or null where they give a pointer, once `error` is set, and callers pass that straight
// up, so reading stops at the first fault. An instance serves for one definition, since its
// variables, counters and pending references are not reset.
class Reader {
public:
    // `rules` is held by reference and must outlive the reader.
    Reader(SyntaxRules& rules, bool check) : rules_(rules), check_(check) {}

    // Set whenever `read` returns false; `read_syntax_tree` relies on this when it takes the value
    // out.
    std::optional<SyntaxError> error;

    bool read(const YamlNode& root, SyntaxDefinition& out);

private:
    // Keeps the first error, and returns false so that callers can write `return fail(...)`.
    bool fail(const YamlNode& at, std::string message) {
        if (!error) error = SyntaxError{std::move(message), at.at};
        return false;
    }
    // Counts nodes as they are read, not as they are stored, so a small file whose aliases repeat
    // a large list many times still reaches the limit.
    bool spend(const YamlNode& at) {
        if (++items_ > kMaxItems) return fail(at, "the definition is too large");
        return true;
    }

    bool string(const YamlNode& n, std::string_view what, std::string& out) {
        if (!n.is_scalar()) return fail(n, quoted(what) + " must be a string");
        out = n.text;
        return true;
    }
    // Takes just these spellings, and only from a plain scalar; `yes` and `on` are not booleans
    // here.
    static std::optional<bool> as_bool(const YamlNode& n) {
        if (!n.is_scalar() || !n.plain) return std::nullopt;
        const std::string& t = n.text;
        if (t == "true" || t == "True" || t == "TRUE") return true;
        if (t == "false" || t == "False" || t == "FALSE") return false;
        return std::nullopt;
    }
    bool boolean(const YamlNode& n, std::string_view what, bool& out) {
        std::optional<bool> b = as_bool(n);
        if (!b) return fail(n, quoted(what) + " must be true or false");
        out = *b;
        return true;
    }
    // Reports no error itself, because `pop` and `clear_scopes` try a number first and then a
    // boolean. The whole text must be digits that fit 32 bits: "-1", "12a" and "4294967296" fail.
    // After a failure `out` may still have been changed ("12a" leaves 12), so it counts only when
    // this returns true.
    bool number(const YamlNode& n, std::uint32_t& out) const {
        if (!n.is_scalar() || !n.plain || n.text.empty()) return false;
        const char* b = n.text.data();
        const char* e = b + n.text.size();
        auto [p, ec] = std::from_chars(b, e, out);
        return ec == std::errc() && p == e;
    }
    // Appends to `out`, which is how `file_extensions` and `hidden_file_extensions` end up in one
    // list.
    bool strings(const YamlNode& n, std::string_view what, std::vector<std::string>& out) {
        if (n.kind != YamlNode::Kind::Sequence) return fail(n, quoted(what) + " must be a list of strings");
        for (const YamlNode* item : n.items) {
            if (!spend(*item)) return false;
            std::string s;
            if (!string(*item, what, s)) return false;
            out.push_back(std::move(s));
        }
        return true;
    }

    // Splits a string at blanks and appends its scopes to `out`. A null value adds none and is no
    // error.
    bool scopes(const YamlNode& n, std::string_view what, Scopes& out) {
        std::string text;
        if (n.kind == YamlNode::Kind::Null) return true;
        if (!string(n, what, text)) return false;
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
            std::size_t j = i;
            while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\n') ++j;
            // Interned because `Scopes` holds views, and `text` is gone when this returns.
            if (j > i) out.push_back(rules_.intern(std::string_view(text).substr(i, j - i)));
            i = j;
        }
        return true;
    }

    bool variables(const YamlNode& n);
    bool expand(const YamlNode& at, std::string_view text, std::string& out, int depth);
    bool variable(const YamlNode& at, const std::string& name, const std::string** out, int depth);
    // A pattern's text with its variables put in; the depth starts at 0 here and grows in
    // `variable`.
    bool pattern_source(const YamlNode& n, std::string_view what, std::string& out) {
        std::string raw;
        if (!string(n, what, raw)) return false;
        return expand(n, raw, out, 0);
    }
    bool check_pattern(const YamlNode& at, const Pattern& p);

    bool captures(const YamlNode& n, std::string_view what, std::vector<Capture>& out);
    const ContextRef* reference(const YamlNode& n, std::string_view what);
    bool targets(const YamlNode& n, std::string_view what, std::vector<const ContextRef*>& out);
    const Context* anonymous(const YamlNode& n);
    bool context_body(const YamlNode& n, Context& c);
    bool item(const YamlNode& n, Context& c);
    bool match(const YamlNode& n, Context& c);

    SyntaxRules& rules_;
    // When false, patterns are taken without being compiled, and an invalid one goes unreported
    // here.
    bool check_;
    std::size_t items_ = 0;
    // Variables as written, expanded when first referred to. The nodes belong to the document,
    // which must live until reading ends.
    std::unordered_map<std::string, const YamlNode*> variable_nodes_;
    // Values already expanded. `variable` hands out pointers to them, which stay good as the map
    // grows because rehashing does not move an unordered_map's elements.
    std::unordered_map<std::string, std::string> variable_values_;
    // Names whose expansion is under way, by which a cycle is noticed.
    std::unordered_set<std::string> expanding_;
    // References by name that `read` links at its end, each with the node to blame if no such
    // context exists.
    std::vector<std::pair<ContextRef*, const YamlNode*>> locals_;
};

// ---- variables --------------------------------------------------------------

bool Reader::variables(const YamlNode& n) {
    if (n.kind != YamlNode::Kind::Mapping) return fail(n, "`variables` must be a mapping");
    for (const auto& [k, v] : n.entries) {
        if (!spend(*k)) return false;
        if (!k->is_scalar()) return fail(*k, "a variable's name must be a string");
        if (!v->is_scalar()) return fail(*v, "the variable " + quoted(k->text) + " must be a string");
        // Stored unexpanded, so that a variable may refer to one written further down.
        variable_nodes_[k->text] = v;
    }
    return true;
}

// Gives a variable's value, expanding it on first use. It calls `expand`, which calls it again for
// the variables inside the value.
bool Reader::variable(const YamlNode& at, const std::string& name, const std::string** out, int depth) {
    if (auto it = variable_values_.find(name); it != variable_values_.end()) {
        *out = &it->second;
        return true;
    }
    auto node = variable_nodes_.find(name);
    if (node == variable_nodes_.end()) return fail(at, "no variable " + quoted(name));
    // If `a` uses `b` and `b` uses `a`, expanding `a` comes back to `a` while its name is still in
    // the set, and fails here.
    if (!expanding_.insert(name).second) {
        return fail(*node->second, "the variable " + quoted(name) + " refers to itself");
    }
    std::string value;
    if (!expand(*node->second, node->second->text, value, depth + 1)) return false;
    // Taken out once done, so that using the variable again elsewhere is not mistaken for a cycle.
    expanding_.erase(name);
    *out = &(variable_values_[name] = std::move(value));
    return true;
}

// `{{name}}` replaced by the variable's value, itself expanded first.
bool Reader::expand(const YamlNode& at, std::string_view text, std::string& out, int depth) {
    // Bounds the recursion for long chains without a cycle, which `expanding_` does not catch.
    if (depth > 64) return fail(at, "variables nest too deeply");
    out.clear();
    std::size_t i = 0;
    // For "a{{b}}c" with `b` being "x": `open` is 1 and `j` stops at 4, so "a" and then "x" are
    // appended; `i` becomes 6 and the tail "c" completes "axc".
    while (i < text.size()) {
        const std::size_t open = text.find("{{", i);
        if (open == std::string_view::npos) break;
        std::size_t j = open + 2;
        while (j < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' || text[j] == '-'))
            ++j;
        // Braces around no name, or around something else as in "{{2,3}}", are ordinary pattern
        // text. The two opening braces are copied and the search goes on after them.
        if (j == open + 2 || text.substr(j, 2) != "}}") {
            out.append(text.substr(i, open + 2 - i));
            i = open + 2;
            continue;
        }
        out.append(text.substr(i, open - i));
        const std::string* value = nullptr;
        if (!variable(at, std::string(text.substr(open + 2, j - open - 2)), &value, depth)) return false;
        out += *value;
        // Checked after each insertion, since variables that use one another twice grow fast: from
        // one byte, 20 doublings reach the limit exactly and the 21st fails here instead of using
        // up memory.
        if (out.size() > kMaxPatternBytes)
            return fail(at, "a pattern is too long once its variables are put in");
        i = j + 2;
    }
    out.append(text.substr(i));
    if (out.size() > kMaxPatternBytes) return fail(at, "a pattern is too long once its variables are put in");
    return true;
}

// ---- patterns -----------------------------------------------------------------

bool Reader::check_pattern(const YamlNode& at, const Pattern& p) {
    // Reads `p.backrefs` to choose what to compile, so `match` sets that flag before it calls
    // this.
    if (!check_) return true;
    if (!p.backrefs) {
        if (std::optional<std::string> e = p.regex.check()) return fail(at, "invalid pattern: " + *e);
        return true;
    }
    // Compiled anew for each pushing match; checked here with empty groups.
    const Regex probe(substitute_backreferences(p.regex.source(), {}));
    if (std::optional<std::string> e = probe.check()) return fail(at, "invalid pattern: " + *e);
    return true;
}

// Reads a mapping of group numbers to scopes, appending in the order of the file.
bool Reader::captures(const YamlNode& n, std::string_view what, std::vector<Capture>& out) {
    if (n.kind != YamlNode::Kind::Mapping) return fail(n, quoted(what) + " must be a mapping");
    for (const auto& [k, v] : n.entries) {
        if (!spend(*k)) return false;
        std::uint32_t group = 0;
        if (!number(*k, group) || group > 999) return fail(*k, "capture groups are numbers from 0 to 999");
        Capture c{static_cast<int>(group), {}};
        if (!scopes(*v, what, c.scopes)) return false;
        // A group without scopes has nothing to give its text and is left out.
        if (!c.scopes.empty()) out.push_back(std::move(c));
    }
    return true;
}

// Turns a context's name into a reference owned by the rules, or returns null with `error` set.
// "scope:source.css#rules" gives the scope "source.css" and the context "rules"; without "#" the
// context is "main". Whether another syntax or its context exists is not asked here, but when the
// reference is first resolved.
const ContextRef* Reader::reference(const YamlNode& n, std::string_view what) {
    std::string text;
    if (!string(n, what, text)) return nullptr;
    ContextRef& r = rules_.new_ref();
    r.owner = &rules_;
    if (text.starts_with("scope:")) {
        r.kind = ContextRef::Kind::ByScope;
        const std::string_view rest = std::string_view(text).substr(6);
        const std::size_t hash = rest.find('#');
        // Without a "#", `hash` is npos and the whole rest is the scope.
        r.scope = std::string(rest.substr(0, hash));
        r.name = hash == std::string_view::npos ? "main" : std::string(rest.substr(hash + 1));
        if (r.scope.empty() || r.name.empty()) {
            fail(n, "a reference `scope:X` or `scope:X#context` needs a scope and a context");
            return nullptr;
        }
        return &r;
    }
    if (text.ends_with(".sublime-syntax")) {
        fail(n, "references to syntax files are not supported: use `scope:` with the syntax's scope");
        return nullptr;
    }
    if (text.empty()) {
        fail(n, quoted(what) + " names no context");
        return nullptr;
    }
    r.kind = ContextRef::Kind::Local;
    r.name = std::move(text);
    // The address of `r` may be kept because the rules store references in a deque, where later
    // ones do not move it.
    locals_.emplace_back(&r, &n);
    return &r;
}

// Reads a list of patterns as a context without a name. Its entries may hold such lists again, so
// this recurses through `context_body`, `item`, `match` and `targets` as deep as the file nests
// them.
const Context* Reader::anonymous(const YamlNode& n) {
    Context& c = rules_.new_context();
    c.owner = &rules_;
    if (!context_body(n, c)) return nullptr;
    return &c;
}

// A context name, an anonymous context (a list of patterns), or a list of
// either, pushed in order.
bool Reader::targets(const YamlNode& n, std::string_view what, std::vector<const ContextRef*>& out) {
    // Wraps a nameless context in a reference that is linked already, so it does not go into
    // `locals_`.
    auto inline_ref = [&](const YamlNode& body) -> bool {
        const Context* c = anonymous(body);
        if (!c) return false;
        ContextRef& r = rules_.new_ref();
        r.owner = &rules_;
        r.kind = ContextRef::Kind::Inline;
        r.local = c;
        out.push_back(&r);
        return true;
    };
    if (n.is_scalar()) {
        const ContextRef* r = reference(n, what);
        if (!r) return false;
        out.push_back(r);
        return true;
    }
    if (n.kind != YamlNode::Kind::Sequence || n.items.empty()) {
        return fail(n, quoted(what) + " must name a context or give one");
    }
    // The first entry decides: a mapping makes the whole list the body of one context. Otherwise
    // it lists targets, so that a name, a list of patterns and another name give three, in that
    // order.
    if (n.items.front()->kind == YamlNode::Kind::Mapping) return inline_ref(n);
    for (const YamlNode* t : n.items) {
        if (!spend(*t)) return false;
        if (t->is_scalar()) {
            const ContextRef* r = reference(*t, what);
            if (!r) return false;
            out.push_back(r);
        } else if (t->kind == YamlNode::Kind::Sequence) {
            if (!inline_ref(*t)) return false;
        } else {
            return fail(*t, quoted(what) + " must list contexts by name or as lists of patterns");
        }
    }
    return true;
}

// Reads one `match` entry in two steps: its keys are first sorted into slots, then the pattern is
// built from the slots. The order of keys in the file therefore does not matter.
bool Reader::match(const YamlNode& n, Context& c) {
    const YamlNode *push = nullptr, *set = nullptr, *pop = nullptr, *embed = nullptr, *escape = nullptr,
                   *embed_scope = nullptr, *escape_captures = nullptr, *with_prototype = nullptr,
                   *scope = nullptr, *caps = nullptr, *source = nullptr;
    for (const auto& [k, v] : n.entries) {
        const std::string& key = k->is_scalar() ? k->text : std::string();
        const YamlNode** slot = key == "match"             ? &source
                                : key == "scope"           ? &scope
                                : key == "captures"        ? &caps
                                : key == "push"            ? &push
                                : key == "set"             ? &set
                                : key == "pop"             ? &pop
                                : key == "embed"           ? &embed
                                : key == "escape"          ? &escape
                                : key == "embed_scope"     ? &embed_scope
                                : key == "escape_captures" ? &escape_captures
                                : key == "with_prototype"  ? &with_prototype
                                                           : nullptr;
        // An unknown key is an error, not skipped; a key that is not a scalar reads as an empty
        // name and ends here too.
        if (!slot) return fail(*k, "unsupported key " + quoted(key));
        *slot = v;
    }
    std::string src;
    // `source` is set, because `item` comes here only after finding a `match` key.
    if (!pattern_source(*source, "match", src)) return false;
    // The reference stays good while nested contexts add more patterns below, since the rules keep
    // patterns in a deque.
    Pattern& p = rules_.new_pattern(std::move(src));
    if (scope && !scopes(*scope, "scope", p.scope)) return false;
    if (caps && !captures(*caps, "captures", p.captures)) return false;

    bool pops = false;
    if (pop) {
        std::uint32_t count = 0;
        // `pop: 2` leaves two contexts and `pop: true` one. `pop: 0` and `pop: false` do not count
        // as an operation, so they may stand beside `push`.
        if (number(*pop, count)) {
            if (count > kMaxPop) return fail(*pop, "`pop` is too large");
            pops = count > 0;
        } else {
            if (!boolean(*pop, "pop", pops)) return false;
            count = pops ? 1 : 0;
        }
        p.pop_count = count;
    }
    const int ops = (push ? 1 : 0) + (set ? 1 : 0) + (pops ? 1 : 0) + (embed ? 1 : 0);
    if (ops > 1) return fail(n, "only one of `push`, `set`, `pop` and `embed` may be given");
    if (push) {
        p.op = Pattern::Op::Push;
        if (!targets(*push, "push", p.targets)) return false;
    } else if (set) {
        p.op = Pattern::Op::Set;
        if (!targets(*set, "set", p.targets)) return false;
    } else if (pops) {
        p.op = Pattern::Op::Pop;
    } else if (embed) {
        p.op = Pattern::Op::Embed;
        // An embedded context is given by name, unlike the targets of `push` and `set`, which may
        // be written in place.
        const ContextRef* r = reference(*embed, "embed");
        if (!r) return false;
        p.targets.push_back(r);
        if (!escape) return fail(n, "`embed` needs `escape`");
        std::string esc;
        if (!pattern_source(*escape, "escape", esc)) return false;
        Pattern& e = rules_.new_pattern(std::move(esc));
        // Must come before `check_pattern`, which would otherwise compile references to the
        // embedding match's groups as the escape's own.
        e.backrefs = has_backreferences(e.regex.source());
        if (escape_captures && !captures(*escape_captures, "escape_captures", e.captures)) return false;
        if (!check_pattern(*escape, e)) return false;
        p.escape = &e;
        if (embed_scope && !scopes(*embed_scope, "embed_scope", p.embed_scope)) return false;
    }
    if (!embed && (escape || embed_scope || escape_captures)) {
        // Points the error at the first of the three that is present.
        const YamlNode& at = escape ? *escape : embed_scope ? *embed_scope : *escape_captures;
        return fail(at, "`escape`, `embed_scope` and `escape_captures` belong with `embed`");
    }
    if (with_prototype) {
        // The extra patterns go to contexts being pushed, and a `pop` or a plain match pushes
        // none.
        if (!push && !set && !embed)
            return fail(*with_prototype, "`with_prototype` needs `push`, `set` or `embed`");
        p.with_prototype = anonymous(*with_prototype);
        if (!p.with_prototype) return false;
    }
    // Only in a pop does a reference such as \1 mean a group of the match that pushed the context:
    // after a push on `<<(\w+)`, a pop on `^\1$` waits for that same word. In other patterns it
    // means the pattern's own group and is left to the regex engine.
    p.backrefs = p.op == Pattern::Op::Pop && has_backreferences(p.regex.source());
    if (!check_pattern(*source, p)) return false;
    // Added last, so the context lists patterns that were read whole, in the order of the file.
    c.items.push_back(Context::Item{&p, nullptr});
    return true;
}

// One entry of a context: a pattern, an include, or settings of the context itself.
bool Reader::item(const YamlNode& n, Context& c) {
    if (!spend(n)) return false;
    if (n.kind != YamlNode::Kind::Mapping) return fail(n, "a context's entries must be mappings");
    // Tested first, so an entry with both `match` and `include` goes to `match`, which rejects
    // `include` as an unsupported key.
    if (n.get("match")) return match(n, c);
    if (const YamlNode* inc = n.get("include")) {
        // An include stands alone in its entry; another key beside it is an error.
        for (const auto& [k, v] : n.entries) {
            if (!k->is_scalar() || k->text != "include") {
                return fail(*k, "unsupported key " + quoted(k->is_scalar() ? k->text : std::string()));
            }
        }
        const ContextRef* r = reference(*inc, "include");
        if (!r) return false;
        c.items.push_back(Context::Item{nullptr, r});
        return true;
    }
    bool any = false;
    for (const auto& [k, v] : n.entries) {
        const std::string key = k->is_scalar() ? k->text : std::string();
        if (key == "meta_scope") {
            // Scopes add up when the key appears in several entries of a context, while for
            // `meta_include_prototype` and `clear_scopes` the last one holds.
            if (!scopes(*v, key, c.meta_scope)) return false;
        } else if (key == "meta_content_scope") {
            if (!scopes(*v, key, c.meta_content_scope)) return false;
        } else if (key == "meta_include_prototype") {
            if (!boolean(*v, key, c.include_prototype)) return false;
        } else if (key == "clear_scopes") {
            std::uint32_t count = 0;
            if (number(*v, count)) {
                c.clear_scopes = count;
            } else if (std::optional<bool> all = as_bool(*v)) {
                // `true` hides whatever lies below, by the largest 32-bit value; `false` is the
                // same as 0.
                c.clear_scopes = *all ? kClearAll : 0;
            } else {
                return fail(*v, "`clear_scopes` must be a number or true");
            }
        } else {
            return fail(*k, "unsupported key " + quoted(key));
        }
        any = true;
    }
    // Reached with an empty mapping, as an unknown key has already failed above.
    if (!any) return fail(n, "an entry needs `match`, `include` or a meta key");
    return true;
}

// Entries are added to what `c` already holds, and their order decides the order in which patterns
// are listed.
bool Reader::context_body(const YamlNode& n, Context& c) {
    if (n.kind != YamlNode::Kind::Sequence) return fail(n, "a context must be a list");
    for (const YamlNode* i : n.items) {
        if (!item(*i, c)) return false;
    }
    return true;
}

// Works in stages that must keep their order: the top-level keys, the names of the contexts, their
// bodies, then the links between them. On failure both `out` and the rules may be partly filled.
bool Reader::read(const YamlNode& root, SyntaxDefinition& out) {
    if (root.kind != YamlNode::Kind::Mapping) return fail(root, "a syntax definition must be a mapping");
    const YamlNode* contexts = nullptr;
    const YamlNode* scope = nullptr;
    for (const auto& [k, v] : root.entries) {
        const std::string key = k->is_scalar() ? k->text : std::string();
        if (key == "name") {
            if (!string(*v, key, out.name)) return false;
        } else if (key == "file_extensions" || key == "hidden_file_extensions") {
            if (!strings(*v, key, out.file_extensions)) return false;
        } else if (key == "first_line_match") {
            if (!pattern_source(*v, key, out.first_line_match)) return false;
        } else if (key == "scope") {
            scope = v;
        } else if (key == "hidden") {
            if (!boolean(*v, key, out.hidden)) return false;
        } else if (key == "version") {
            std::uint32_t version = 0;
            if (!number(*v, version) || version < 1 || version > 2)
                return fail(*v, "`version` must be 1 or 2");
        } else if (key == "variables") {
            if (!variables(*v)) return false;
        } else if (key == "contexts") {
            // Only noted here, since the bodies need the variables, which may be written after
            // them.
            contexts = v;
        } else {
            return fail(*k, "unsupported key " + quoted(key));
        }
    }
    // A missing or empty name is allowed, unlike a missing `scope` or `contexts`.
    if (out.name.empty()) out.name = "Unnamed";
    if (!scope) return fail(root, "the definition has no `scope`");
    if (!string(*scope, "scope", out.scope)) return false;
    if (!contexts) return fail(root, "the definition has no `contexts`");
    if (contexts->kind != YamlNode::Kind::Mapping) return fail(*contexts, "`contexts` must be a mapping");
    if (!out.first_line_match.empty() && check_) {
        if (std::optional<std::string> e = Regex(out.first_line_match).check()) {
            return fail(*root.get("first_line_match"), "invalid pattern: " + *e);
        }
    }
    rules_.scope = out.scope;

    // Every name first, so that references can point anywhere.
    std::vector<std::pair<Context*, const YamlNode*>> bodies;
    for (const auto& [k, v] : contexts->entries) {
        if (!k->is_scalar() || k->text.empty()) return fail(*k, "a context's name must be a string");
        // Finds names registered by earlier turns of this loop, so a repeated name is caught
        // before its body is read.
        if (rules_.find(k->text)) return fail(*k, "the context " + quoted(k->text) + " is given twice");
        Context& c = rules_.new_context();
        c.owner = &rules_;
        c.name = k->text;
        // The address may be registered now although more contexts follow, because the deque
        // holding them does not move it.
        rules_.name_context(c.name, &c);
        bodies.emplace_back(&c, v);
    }
    for (auto& [c, body] : bodies) {
        if (!context_body(*body, *c)) return false;
    }
    // The cast is sound because the contexts were created non-const in `new_context`; `find` just
    // hands them out as const.
    Context* main = const_cast<Context*>(rules_.find("main"));
    if (!main) return fail(*contexts, "the definition has no context `main`");
    // Text of the syntax carries its top-level scope inside everything else.
    if (!out.scope.empty()) {
        Scopes top;
        if (!scopes(*scope, "scope", top)) return false;
        // Put in front because scopes run from the outermost inwards: with the scope "source.js"
        // and a `meta_content_scope` of "meta.x" the result is "source.js", "meta.x". This waits
        // until the bodies are read, as their entries append to the same list.
        main->meta_content_scope.insert(main->meta_content_scope.begin(), top.begin(), top.end());
    }
    rules_.main = main;
    // Null when the definition has no such context; `Context::patterns` then adds none in front.
    rules_.prototype = rules_.find("prototype");
    // Links references by name, including those from nested contexts. One that names no context
    // fails the whole definition, whereas an unresolved `scope:` reference merely resolves to null
    // later.
    for (auto& [r, at] : locals_) {
        r->local = rules_.find(r->name);
        if (!r->local) return fail(*at, "no context " + quoted(r->name));
    }
    return true;
}

}  // namespace

// Reads a definition from text into rules of its own, which the returned definition shares. If
// reading fails the rules are dropped along with the error.
morla_utils::Result<SyntaxDefinition, SyntaxError> read_syntax(std::string_view text, bool check_patterns) {
    if (!morla_utils::utf8::is_valid(text)) {
        const std::size_t at = morla_utils::utf8::valid_up_to(text);
        TextPosition p{at, 0, 0};
        // Finds the line and column of the first bad byte, both counted from 0.
        for (std::size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++p.line;
                p.column = 0;
            } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                ++p.column;
            }
        }
        return err(SyntaxError{"the file is not valid UTF-8", p});
    }
    auto rules = std::make_shared<SyntaxRules>();
    // Reading does not call this; `ContextRef::resolve` does, when a `scope:` reference to another
    // syntax is first followed.
    rules->resolver = builtin_rules_by_scope;
    auto def = read_syntax_into(text, check_patterns, *rules);
    if (def.is_ok()) def.value().rules = std::move(rules);
    return def;
}

// Fills rules the caller owns, and leaves their `resolver` as it is. The document lives just for
// this call, which is enough: the rules keep interned or copied strings and no pointers to its
// nodes.
morla_utils::Result<SyntaxDefinition, SyntaxError> read_syntax_into(std::string_view text,
                                                                    bool check_patterns, SyntaxRules& rules) {
    auto doc = YamlDocument::parse(text);
    if (doc.is_err()) return err(std::move(doc).error());
    return read_syntax_tree(doc.value(), check_patterns, rules);
}

// For a document already parsed. When this fails, `rules` may hold contexts and references that
// were not linked, so the caller should discard them.
morla_utils::Result<SyntaxDefinition, SyntaxError> read_syntax_tree(const YamlDocument& doc,
                                                                    bool check_patterns, SyntaxRules& rules) {
    SyntaxDefinition def;
    Reader reader(rules, check_patterns);
    if (!reader.read(*doc.root(), def)) return err(std::move(*reader.error));
    return def;
}

}  // namespace platform_highlight::detail
