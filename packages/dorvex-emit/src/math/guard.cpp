/*
 * Turns a TeX formula into math source text and accepts it only if its parsed tree consists of
 * listed syntax and listed names. math_guard_with runs the stages in order, from the size limit
 * and the macro scan through conversion and renaming to the check, and the first one that fails
 * gives the verdict its reason. The checkers call each other as math, text calls, markup and
 * inline equations nest, and an empty result means no problem. Verdicts are shared through one
 * cache behind a mutex, which later stages can also write to.
 */
#include "dorvex_emit/math/guard.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "dorvex_emit/math/renames.hpp"
#include "kavrin/converter.hpp"
#include "kavrin_commands/command_table.hpp"
#include "morla_syntax/kind.hpp"
#include "morla_syntax/parser.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::math {

namespace {

using morla_syntax::SyntaxKind;
using morla_syntax::SyntaxNode;
namespace node = morla_syntax::node;

// Counted in bytes; a formula of exactly this size still passes. The message in math_guard_with
// spells the number out, so the two must change together.
constexpr std::size_t kMaxTexBytes = 16384;
// insert_locked empties the whole cache once it holds this many verdicts.
constexpr std::size_t kMaxCached = 4096;

// Commands that define or expand macros: a formula naming one is refused
// before conversion, so Markdown never reaches the macro engine.
constexpr std::array<std::string_view, 14> kDefinitionCommands{"def",
                                                               "let",
                                                               "gdef",
                                                               "edef",
                                                               "xdef",
                                                               "csname",
                                                               "futurelet",
                                                               "newcommand",
                                                               "expandafter",
                                                               "renewcommand",
                                                               "providecommand",
                                                               "newenvironment",
                                                               "renewenvironment",
                                                               "DeclareRobustCommand"};

// Names the command table yields that converted math must never call: they
// read files, import, evaluate code, or place page-level elements.
constexpr std::array<std::string_view, 50> kDeniedNames{
    "itemize",     "enumerate",  "figure",   "table",   "toprule",      "midrule", "bottomrule", "textwidth",
    "read",        "eval",       "image",    "plugin",  "include",      "import",  "json",       "csv",
    "xml",         "yaml",       "toml",     "cbor",    "bibliography", "cite",    "ref",        "label",
    "query",       "locate",     "state",    "counter", "metadata",     "link",    "footnote",   "heading",
    "page",        "pagebreak",  "document", "place",   "context",      "panic",   "assert",     "sys",
    "here",        "measure",    "layout",   "outline", "raw",          "quote",   "kavrincite", "kavrinref",
    "kavrinimage", "kavrinlabel"};

// Names the converter writes that are not in the command table.
constexpr std::array<std::string_view, 5> kAddedNames{"lr", "zws", "space.nobreak", "argmax", "argmin"};

// The functions math may call after "#": the text commands, and "strong",
// which the converter writes for \textbf inside text (as "emph" for \textit).
constexpr std::array<std::string_view, 11> kTextFunctions{"emph",   "strong",   "textmd",    "textbf",
                                                          "textit", "textrm",   "textup",    "textsf",
                                                          "texttt", "textmath", "textnormal"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

SharedVerdict verdict(MathVerdict::Kind kind, std::string text) {
    return morla_utils::make_arc<const MathVerdict>(kind, std::move(text));
}

// --- the definition scan -------------------------------------------------

bool is_run_char(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@'; }

// The first macro-definition command named in the text.
std::optional<std::string_view> defined_macro(std::string_view tex) {
    // Each run of letters and "@" after a backslash is compared as a whole, so "\define" doesn't
    // match "def", while "\def1" does because the digit ends the run. In "\\def" the first
    // backslash escapes the second, and "def" is plain text.
    std::size_t i = 0;
    while ((i = tex.find('\\', i)) != std::string_view::npos) {
        std::size_t start = ++i;
        while (i < tex.size() && is_run_char(tex[i])) ++i;
        if (i == start) {
            ++i;  // an escaped character, a backslash among them, starts no command
            continue;
        }
        // A view into `tex`, so the result is valid only as long as the caller's text.
        std::string_view run = tex.substr(start, i - start);
        if (one_of(kDefinitionCommands, run)) return run;
    }
    return std::nullopt;
}

// --- the allow-list --------------------------------------------------------

bool is_name(std::string_view s) {
    // An empty string is no name. Dots are accepted because dotted names such as "space.nobreak"
    // are listed and looked up as one string.
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        char32_t c = morla_utils::utf8::decode(s, i, len);
        if (c != '.' && !is_letter_or_digit(c)) return false;
        i += len;
    }
    return true;
}

// Builds the set in an order that matters: table names first, then the converter's own, and the
// denied names are erased last. A denied name therefore stays out even if the table, a rename or
// the added list brings it in.
AllowedNames build_allowed_names() {
    AllowedNames names;
    kavrin_commands::default_commands().for_each(
        [&](const std::string& name, const kavrin_commands::TableItem& item) {
            // The explicit reference type binds `alias` to the table's own string without a copy;
            // `n` then views that string.
            const std::optional<std::string>& alias = std::visit(
                [](const auto& form) -> const std::optional<std::string>& { return form.alias; }, item);
            // An alias stands in for the command's name, since it is what the converted text
            // contains.
            std::string_view n = alias ? std::string_view(*alias) : std::string_view(name);
            // Skips this one entry, such as an alias that is a longer expression, and the loop
            // over the table goes on.
            if (!is_name(n)) return;
            // The check runs after the renames have been applied to the formula, so the set has to
            // hold the new names.
            if (auto renamed = renamed_symbol(n)) n = *renamed;
            names.emplace(n);
        });
    for (std::string_view n : kAddedNames) names.emplace(n);
    for (std::string_view n : kDeniedNames) names.erase(std::string(n));
    return names;
}

// --- the check ---------------------------------------------------------------

using Problem = std::optional<std::string>;

std::string_view kind_name(const SyntaxNode& n) { return morla_syntax::kind::debug_name(node::node_kind(n)); }

// Builds the reason from the node's kind and the start of its text.
Problem not_allowed(const SyntaxNode& n) {
    auto text = node::node_full_text(n);
    std::string_view t = text.view();
    std::size_t cut = 0;
    // Cuts after at most 40 characters, stepping by decoded length so that no character is split:
    // fifty two-byte letters are cut at 80 bytes.
    for (int chars = 0; cut < t.size() && chars < 40; ++chars) {
        std::size_t len = 1;
        morla_utils::utf8::decode(t, cut, len);
        cut += len;
    }
    std::string out(kind_name(n));
    out += " is not allowed: ";
    out += t.substr(0, cut);
    return out;
}

// Looks up the node's full text, so a field access is judged as one dotted name. An allowed first
// part doesn't make its fields allowed.
Problem check_name(const SyntaxNode& n) {
    auto text = node::node_full_text(n);
    if (math_allowed_names().contains(text.view())) return std::nullopt;
    return "the name " + text.to_string() + " is not allowed";
}

// Declared ahead because the checkers are mutually recursive: math can hold a text call, its
// markup can hold an inline equation, and that holds math again.
Problem check_hash_call(const SyntaxNode& n);
Problem check_markup(const SyntaxNode& n);

Problem check_math(const SyntaxNode& n);

// The children of a math container, with "#" and the call after it.
Problem check_math_children(std::span<const SyntaxNode> children) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (node::node_kind(children[i]) == SyntaxKind::Hash) {
            if (i + 1 == children.size()) return "a lone #";
            // The "#" and the node after it are taken as a pair, and the increment steps over the
            // call. Passed to check_math instead, the call would be refused as an unlisted kind.
            if (Problem p = check_hash_call(children[++i])) return p;
            continue;
        }
        if (Problem p = check_math(children[i])) return p;
    }
    return std::nullopt;
}

// Unlike check_math_children, this doesn't pair a "#" with a call, so a "#" directly among these
// children is refused by check_math. One inside a nested `MathArgs` is still handled there.
Problem check_each(std::span<const SyntaxNode> children) {
    for (const SyntaxNode& c : children)
        if (Problem p = check_math(c)) return p;
    return std::nullopt;
}

// At least one digit has to follow "arg": "arg1" and "arg12" pass, while "arg" and "arg1a" don't.
bool is_arg_name(std::string_view s) {
    if (s.size() < 4 || s.substr(0, 3) != "arg") return false;
    return std::all_of(s.begin() + 3, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An allow-list by syntax kind: leaves pass, containers are searched, names are looked up, and the
// default refuses the rest. A kind that the parser gains later stays refused until it is added
// here.
Problem check_math(const SyntaxNode& n) {
    switch (node::node_kind(n)) {
        case SyntaxKind::Space:
        case SyntaxKind::Linebreak:
        case SyntaxKind::Escape:
        case SyntaxKind::Shorthand:
        case SyntaxKind::MathText:
        case SyntaxKind::MathShorthand:
        case SyntaxKind::MathAlignPoint:
        case SyntaxKind::LeftParen:
        case SyntaxKind::RightParen:
        case SyntaxKind::Comma:
        case SyntaxKind::Semicolon:
        case SyntaxKind::Colon:
        case SyntaxKind::Underscore:
        case SyntaxKind::Slash:
        case SyntaxKind::Hat:
        case SyntaxKind::Dot:
        case SyntaxKind::Root:
        case SyntaxKind::Bang:
        case SyntaxKind::Str:
            return std::nullopt;
        case SyntaxKind::Math:
        case SyntaxKind::MathArgs:
        case SyntaxKind::MathDelimited:
        case SyntaxKind::MathAttach:
        case SyntaxKind::MathPrimes:
        case SyntaxKind::MathFrac:
        case SyntaxKind::MathRoot:
            return check_math_children(node::node_children(n));
        case SyntaxKind::MathIdent:
        case SyntaxKind::MathFieldAccess:
            return check_name(n);
        case SyntaxKind::MathCall: {
            auto children = node::node_children(n);
            if (children.empty()) return "empty call";
            // The callee has to be a plain or dotted name, so that check_name can judge it; a call
            // on any other expression is refused before its arguments are looked at.
            SyntaxKind first = node::node_kind(children[0]);
            if (first != SyntaxKind::MathIdent && first != SyntaxKind::MathFieldAccess)
                return not_allowed(children[0]);
            if (Problem p = check_name(children[0])) return p;
            return check_each(children.subspan(1));
        }
        case SyntaxKind::Named: {
            auto children = node::node_children(n);
            if (children.empty()) return "empty named argument";
            // Only the numbered argument names are accepted. Other named arguments are refused
            // whatever their value.
            if (node::node_kind(children[0]) != SyntaxKind::Ident ||
                !is_arg_name(node::node_text(children[0]).view()))
                return not_allowed(children[0]);
            return check_each(children.subspan(1));
        }
        default:
            return not_allowed(n);
    }
}

// The single `Args` after a callee, or null for any other shape.
const SyntaxNode* sole_args(std::span<const SyntaxNode> children) {
    if (children.size() == 2 && node::node_kind(children[1]) == SyntaxKind::Args) return &children[1];
    return nullptr;
}

// Markup between its markers: a content block's brackets, or the stars and
// underscores of strong and emphasised text.
Problem check_delimited_markup(const SyntaxNode& n, SyntaxKind open, SyntaxKind close) {
    for (const SyntaxNode& c : node::node_children(n)) {
        SyntaxKind k = node::node_kind(c);
        // Either marker is accepted at any place, which lets one call serve both strong and
        // emphasised text: check_markup passes the star and the underscore together, and each kind
        // of node has its own.
        if (k == open || k == close) continue;
        if (k != SyntaxKind::Markup) return not_allowed(c);
        if (Problem p = check_markup(c)) return p;
    }
    return std::nullopt;
}

// Accepts a listed text function called with content blocks alone, such as `#textbf[...]`.
Problem check_hash_call(const SyntaxNode& n) {
    if (node::node_kind(n) != SyntaxKind::FuncCall) return not_allowed(n);
    auto children = node::node_children(n);
    if (children.empty()) return "empty call";
    const SyntaxNode& callee = children[0];
    if (node::node_kind(callee) != SyntaxKind::Ident ||
        !one_of(kTextFunctions, node::node_text(callee).view()))
        return not_allowed(callee);
    // Has to come before the shape test, since the refusal below reads `children[1]`.
    if (children.size() == 1) return "no arguments";
    const SyntaxNode* args = sole_args(children);
    if (!args) return not_allowed(children[1]);
    for (const SyntaxNode& arg : node::node_children(*args)) {
        // Parentheses are children of the arguments too, so a call written with them is refused
        // here, whatever they hold.
        if (node::node_kind(arg) != SyntaxKind::ContentBlock) return not_allowed(arg);
        if (Problem p = check_delimited_markup(arg, SyntaxKind::LeftBracket, SyntaxKind::RightBracket))
            return p;
    }
    return std::nullopt;
}

// `math.equation(block: false, $...$)` after "#" in markup.
Problem check_inline_equation(const SyntaxNode& call) {
    auto children = node::node_children(call);
    // Tested before the kind, so a node without children after "#" is reported as an empty call.
    if (children.empty()) return "empty call";
    if (node::node_kind(call) != SyntaxKind::FuncCall) return not_allowed(call);
    // Compares the callee's full text, so a spelling with spaces around the dot is refused as
    // well.
    if (node::node_full_text(children[0]).view() != "math.equation") return not_allowed(call);
    if (children.size() == 1) return "no arguments";
    const SyntaxNode* args = sole_args(children);
    if (!args) return not_allowed(children[1]);
    for (const SyntaxNode& arg : node::node_children(*args)) {
        switch (node::node_kind(arg)) {
            case SyntaxKind::Equation:
                for (const SyntaxNode& c : node::node_children(arg)) {
                    SyntaxKind k = node::node_kind(c);
                    if (k == SyntaxKind::Math) {
                        // The recursion closes here: math inside text inside math goes through the
                        // same rules as the outer formula.
                        if (Problem p = check_math(c)) return p;
                    } else if (k != SyntaxKind::Space && k != SyntaxKind::Dollar) {
                        return not_allowed(c);
                    }
                }
                break;
            case SyntaxKind::Named: {
                auto text = node::node_full_text(arg);
                // Whitespace is removed before the comparison, so "block: false" and "block:false"
                // both pass. Any other named argument, "block: true" among them, is refused.
                std::string squeezed;
                for (char c : text.view())
                    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') squeezed += c;
                if (squeezed != "block:false") return not_allowed(arg);
                break;
            }
            case SyntaxKind::Space:
            case SyntaxKind::LeftParen:
            case SyntaxKind::RightParen:
            case SyntaxKind::Comma:
                break;
            default:
                return not_allowed(arg);
        }
    }
    return std::nullopt;
}

Problem check_markup(const SyntaxNode& markup) {
    auto children = node::node_children(markup);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const SyntaxNode& c = children[i];
        switch (node::node_kind(c)) {
            case SyntaxKind::Text:
            case SyntaxKind::Space:
            case SyntaxKind::Linebreak:
            case SyntaxKind::Parbreak:
            case SyntaxKind::Escape:
            case SyntaxKind::Shorthand:
            case SyntaxKind::SmartQuote:
            case SyntaxKind::Semicolon:
                break;
            case SyntaxKind::Strong:
            case SyntaxKind::Emph:
                if (Problem p = check_delimited_markup(c, SyntaxKind::Star, SyntaxKind::Underscore)) return p;
                break;
            case SyntaxKind::Hash: {
                if (i + 1 == children.size()) return "a lone #";
                // Taken together with its "#", as in check_math_children.
                const SyntaxNode& next = children[++i];
                auto inner = node::node_children(next);
                // Text functions are called by a bare identifier, whereas `math.equation` is a
                // field access, so the first child tells the two apart. A node with no children
                // goes to check_inline_equation, which reports it.
                Problem p = !inner.empty() && node::node_kind(inner[0]) == SyntaxKind::Ident
                                ? check_hash_call(next)
                                : check_inline_equation(next);
                if (p) return p;
                break;
            }
            default:
                return not_allowed(c);
        }
    }
    return std::nullopt;
}

// --- the cache -----------------------------------------------------------------

struct VerdictCache {
    std::mutex lock;
    // With the transparent comparison, lookups can use a string view, so a hit needs no string to
    // be built.
    std::unordered_map<std::string, SharedVerdict, NameHash, std::equal_to<>> map;
};

VerdictCache& cache() {
    // Created on first use, with initialisation that is safe across threads, and then shared by
    // the whole process.
    static VerdictCache c;
    return c;
}

// Under the cache's lock.
void insert_locked(VerdictCache& c, std::string_view tex, SharedVerdict v) {
    // Emptying the map at the limit keeps it at 4096 entries or fewer without tracking their age.
    // The lookup must come after this, because clearing invalidates iterators.
    if (c.map.size() >= kMaxCached) c.map.clear();
    auto it = c.map.find(tex);
    if (it != c.map.end()) {
        // A newer verdict replaces the old one; cache_math_verdict depends on this to turn an
        // accepted formula into a failed one.
        it->second = std::move(v);
    } else {
        c.map.emplace(std::string(tex), std::move(v));
    }
}

morla_utils::Result<std::string, std::string> default_convert(std::string_view tex) {
    return kavrin::converter::tex_to_math(tex);
}

}  // namespace

// Hashes through a string view, so a stored string and a view of the same bytes get the same hash,
// which mixed lookups in the map need.
std::size_t NameHash::operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
}

const AllowedNames& math_allowed_names() {
    // Built on the first call and never changed afterwards, so the reference can be read from
    // several threads without a lock.
    static const AllowedNames names = build_allowed_names();
    return names;
}

std::optional<std::string> check_math_node(const SyntaxNode& n) { return check_math(n); }

// The converter is a parameter, so the same stages can run around a different one. The size and
// macro tests come first, so a formula they refuse never reaches it.
SharedVerdict math_guard_with(std::string_view tex, MathConverter convert) {
    using Kind = MathVerdict::Kind;
    if (tex.size() > kMaxTexBytes) return verdict(Kind::ConvertFailed, "longer than 16384 bytes");
    if (auto name = defined_macro(tex))
        return verdict(Kind::ConvertFailed, "defines a macro (\\" + std::string(*name) + ")");

    // Declared outside the block so that the result outlives the try and the scope object. It is
    // always filled after the block, since the handler returns.
    std::optional<morla_utils::Result<std::string, std::string>> converted;
    {
        morla_utils::CaughtPanicScope caught;
        try {
            converted.emplace(convert(tex));
        } catch (const morla_utils::InternalError&) {
            return verdict(Kind::ConvertFailed, "the converter stopped");
        }
    }
    if (converted->is_err()) return verdict(Kind::ConvertFailed, std::move(converted->error()));
    std::string math = std::move(converted->value());
    // The math parser takes only valid UTF-8; the converter keeps to it, and a
    // slip there must not end the render.
    if (!morla_utils::utf8::is_valid(math)) return verdict(Kind::ConvertFailed, "the converter stopped");

    SyntaxNode first = morla_syntax::parser::parse_math(math);
    std::vector<TextEdit> edits;
    // The edits are positions in `math` as it was parsed here, so they have to be applied to that
    // same text.
    collect_renames(first, 0, edits);
    if (!edits.empty()) {
        math = apply_edits(math, edits);
    }
    // The check has to see the tree of the final text. Without edits the first tree already is
    // that tree, and the second parse is saved.
    SyntaxNode second = edits.empty() ? std::move(first) : morla_syntax::parser::parse_math(math);
    if (Problem p = check_math(second)) return verdict(Kind::CheckFailed, std::move(*p));
    // An accepted verdict carries the math text to be written; the failed ones above carry a
    // reason in the same place.
    return verdict(Kind::Accepted, std::move(math));
}

SharedVerdict math_guard(std::string_view tex) { return math_guard_with(tex, default_convert); }

// The lock is not held during the conversion, so a slow formula doesn't block other threads. Two
// threads that miss on the same formula both convert it, and the later insert replaces the earlier
// one.
SharedVerdict math_guard_cached(std::string_view tex) {
    VerdictCache& c = cache();
    {
        std::lock_guard guard(c.lock);
        auto it = c.map.find(tex);
        // Copies the shared verdict while the lock is held, so the caller's copy doesn't depend on
        // the map entry.
        if (it != c.map.end()) return it->second;
    }
    SharedVerdict v = math_guard(tex);
    std::lock_guard guard(c.lock);
    insert_locked(c, tex, v);
    return v;
}

// Overwrites whatever the cache holds for this TeX, without running any check;
// remember_failed_formula uses it to record a failure found after the guard had finished.
void cache_math_verdict(std::string_view tex, SharedVerdict verdict) {
    VerdictCache& c = cache();
    std::lock_guard guard(c.lock);
    insert_locked(c, tex, std::move(verdict));
}

std::size_t math_guard_cache_size() {
    VerdictCache& c = cache();
    std::lock_guard guard(c.lock);
    return c.map.size();
}

// Drops remembered typesetting failures along with the guard's own verdicts, so every formula is
// judged afresh.
void clear_math_guard_cache() {
    VerdictCache& c = cache();
    std::lock_guard guard(c.lock);
    c.map.clear();
}

}  // namespace dorvex_emit::math
