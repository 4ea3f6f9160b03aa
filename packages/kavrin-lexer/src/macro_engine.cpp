/*
 * Records macro definitions and replaces their uses while a token stream is being refilled.
 * `expand` looks the name up and either hands the token on, lets `parse_definition` read a
 * declaration into the table, or gathers arguments and substitutes them into the stored body. The
 * result goes back in front of the unread input, so macros inside it are expanded when they are
 * read in turn. All the functions share the stream's lookahead: each expects it on the first token
 * it has to examine and leaves it on the first one it did not use. Two counters in the engine
 * bound the total work.
 */
#include "kavrin_lexer/macro_engine.hpp"

#include <array>
#include <utility>

#include "kavrin_lexer/stream.hpp"
#include "morla_utils/utf8.hpp"

namespace kavrin_lexer {

namespace {

using Kind = DeclareMacro::Kind;

// The static is built on the first call and shared from then on; `is_builtin` relies on getting
// this same object back each time.
const morla_utils::Arc<MacroTable::Map>& builtin_table() {
    static const morla_utils::Arc<MacroTable::Map> table = [] {
        struct Row {
            std::string_view name;
            DeclareMacro macro;
        };
        // A starred spelling is a key of its own, so it is found only when the star is part of the
        // name looked up. The renewing forms reuse the kind of the new ones and differ by the
        // `renew` flag.
        static constexpr std::array<Row, 20> rows = {{
            {"newcommand", {Kind::NewCommand, false, false}},
            {"newcommand*", {Kind::NewCommand, false, true}},
            {"renewcommand", {Kind::NewCommand, true, false}},
            {"renewcommand*", {Kind::NewCommand, true, true}},
            {"providecommand", {Kind::ProvideCommand, false, false}},
            {"providecommand*", {Kind::ProvideCommand, false, true}},
            {"DeclareRobustCommand", {Kind::DeclareRobustCommand, false, false}},
            {"DeclareRobustCommand*", {Kind::DeclareRobustCommand, false, true}},
            {"DeclareTextCommand", {Kind::DeclareTextCommand}},
            {"DeclareTextCommandDefault", {Kind::DeclareTextCommandDefault}},
            {"ProvideTextCommand", {Kind::ProvideTextCommand}},
            {"ProvideTextCommandDefault", {Kind::ProvideTextCommandDefault}},
            {"newenvironment", {Kind::NewEnvironment, false, false}},
            {"newenvironment*", {Kind::NewEnvironment, false, true}},
            {"renewenvironment", {Kind::NewEnvironment, true, false}},
            {"renewenvironment*", {Kind::NewEnvironment, true, true}},
            {"AtEndOfClass", {Kind::AtEndOfClass}},
            {"AtEndOfPackage", {Kind::AtEndOfPackage}},
            {"AtBeginDocument", {Kind::AtBeginDocument}},
            {"AtEndDocument", {Kind::AtEndDocument}},
        }};
        auto map = morla_utils::make_arc<MacroTable::Map>();
        for (const Row& row : rows) map->emplace(row.name, row.macro);
        return map;
    }();
    return table;
}

// An error token keeps only a view of its message, so these must be text that lives as long as the
// program.
constexpr std::string_view kArgumentsMissing = "invalid number of arguments";
constexpr std::string_view kUnmatchedEnvironment = "unmatched environment";
constexpr std::string_view kLimitReached = "macro expansion limit reached";

// Errors go into the batch like any other token, so the parser meets them in order with the output
// around them.
void report(TokenStream& stream, std::string_view text) {
    stream.emit(Tok{Token::simple(TokenKind::Error), text});
}

void skip_trivia(TokenStream& stream) {
    while (stream.lookahead() && stream.lookahead()->token.is_trivia()) stream.advance();
}

// Compares the payload as well as the kind, so a `[` is not taken for a `{`; false at the end of
// the input.
bool lookahead_is(const TokenStream& stream, const Token& token) {
    return stream.lookahead() && stream.lookahead()->token == token;
}

// A macro-argument count: an unsigned decimal 0 to 255, optionally with a leading `+`.
std::optional<unsigned> parse_count(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // At most three digits keeps the sum below 1000, so it cannot overflow; `0012` is refused for
    // its length.
    if (text.empty() || text.size() > 3) return std::nullopt;
    unsigned n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 255) return std::nullopt;
    return n;
}

// Counts one expansion against the limits; at the limit the input ends with an error.
bool count_expansion(TokenStream& stream) {
    MacroEngine& engine = stream.engine();
    // Counted before the comparison: with a limit of 10000 the 10000th expansion still runs and
    // the next one ends the input. A caller must return at once on false.
    if (++engine.expansions <= engine.limits.max_expansions) return true;
    report(stream, kLimitReached);
    stream.cut_off();
    return false;
}

// Expects the lookahead to be the first token after the macro call, and puts the expansion in
// front of it.
void push_back(TokenStream& stream, std::vector<Tok> expansion) {
    MacroEngine& engine = stream.engine();
    // The total is never lowered, so it bounds the whole input and not one expansion. An expansion
    // that crosses the limit is dropped entirely.
    engine.produced_tokens += expansion.size();
    if (engine.produced_tokens > engine.limits.max_produced_tokens) {
        report(stream, kLimitReached);
        stream.cut_off();
        return;
    }
    // Pending tokens are read last in, first out. For the expansion `a b` before a lookahead `c`,
    // the pushes are `c`, `b`, `a`, and the advance below makes `a` the lookahead. An empty
    // expansion just brings `c` back.
    if (stream.lookahead()) stream.push_pending(*stream.lookahead());
    for (auto it = expansion.rbegin(); it != expansion.rend(); ++it) stream.push_pending(*it);
    stream.advance();
}

// The two vectors must be distinct, since a vector cannot insert a range of itself.
void append(std::vector<Tok>& out, const std::vector<Tok>& tokens) {
    out.insert(out.end(), tokens.begin(), tokens.end());
}

// A clash is reported with the name as the error text, yet the new definition still takes effect;
// only Provide leaves an existing one alone. Built-in names count as bound too.
void enter_definition(TokenStream& stream, Definition def) {
    MacroTable& table = stream.engine().macros;
    const bool bound = table.get_macro(def.name).has_value();
    switch (def.mode) {
        case DefineMode::New:
            if (bound) report(stream, def.name);
            break;
        case DefineMode::Renew:
            if (!bound) report(stream, def.name);
            break;
        case DefineMode::Provide:
            if (bound) return;
            break;
    }
    table.define_macro(def.name, std::move(def.macro));
}

}  // namespace

MacroTable::MacroTable() : map_(builtin_table()) {}

// Returns a copy of the entry, so a caller can go on using the macro whatever later happens to the
// table.
std::optional<Macro> MacroTable::get_macro(std::string_view name) const {
    auto found = map_->find(name);
    if (found == map_->end()) return std::nullopt;
    return found->second;
}

void MacroTable::define_macro(std::string_view name, Macro macro) {
    // `make_mut` gives this table a map of its own before writing, which keeps the definitions of
    // one stream out of the shared built-in table.
    map_.make_mut()[name] = std::move(macro);
}

bool MacroTable::is_builtin() const noexcept { return map_.ptr_eq(builtin_table()); }

// The opening bracket must already be consumed. Closers inside curly braces are ordinary content:
// after `[`, the input `a{]}b]` yields `a{]}b`.
std::vector<Tok> read_group(TokenStream& stream, BraceKind kind) {
    std::vector<Tok> out;
    out.reserve(4);
    long depth = 0;
    while (stream.lookahead()) {
        const Tok& tok = *stream.lookahead();
        // Tested before the depth changes, so the `}` that ends a curly group is neither counted
        // nor stored.
        if (depth == 0 && tok.token.is_right(kind)) break;
        if (tok.token.is_left(BraceKind::Curly)) ++depth;
        if (tok.token.is_right(BraceKind::Curly)) --depth;
        // The copy has to precede the advance, because `tok` refers to the lookahead that the
        // advance replaces.
        out.push_back(tok);
        stream.advance();
    }
    // If the input ended first this does nothing, and the caller gets the tokens read so far.
    stream.eat(Token::right(kind));
    return out;
}

// Compacts in place: `out` never passes `i`, so no unread token is overwritten.
void mark_parameters(std::vector<Tok>& tokens) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Tok tok = tokens[i];
        if (tok.token.kind == TokenKind::Word && tok.text.empty()) continue;  // emptied by a parameter
        // Only the first digit belongs to the parameter: `#12` becomes argument 1 followed by the
        // word `2`. A hash before anything else, `#0` included, stays a plain hash.
        if (tok.token.kind == TokenKind::Hash && i + 1 < tokens.size() &&
            tokens[i + 1].token.kind == TokenKind::Word && !tokens[i + 1].text.empty() &&
            tokens[i + 1].text.front() >= '1' && tokens[i + 1].text.front() <= '9') {
            const auto n = static_cast<std::uint8_t>(tokens[i + 1].text.front() - '0');
            tok = Tok{Token::macro_arg(n), tok.text};
            // Shortens the word still to be visited; if nothing is left of it, the next round
            // drops it.
            tokens[i + 1].text.remove_prefix(1);
        }
        tokens[out++] = tok;
    }
    tokens.resize(out);
}

// Reads the name in braces, an optional count, an optional default and the body, plus a closing
// body for environments. Nothing read here is emitted, so a definition leaves no trace in the
// output.
std::optional<Definition> parse_definition(TokenStream& stream, DeclareMacro::Kind kind, bool renew) {
    stream.advance();
    skip_trivia(stream);
    if (!lookahead_is(stream, Token::left(BraceKind::Curly))) return std::nullopt;
    stream.advance();
    skip_trivia(stream);
    if (!stream.lookahead()) return std::nullopt;

    // Copied because the lookahead moves on before the name is judged.
    const Tok name_tok = *stream.lookahead();
    const bool environment = kind == Kind::NewEnvironment;
    bool name_ok;
    std::string_view name;
    if (environment) {
        name_ok = name_tok.token.kind == TokenKind::Word;
        name = name_tok.text;
    } else {
        // The backslash test keeps out environment clauses, whose text is the bare environment
        // name. The name is stored without its backslash, as the built-in ones are.
        name_ok = name_tok.token.kind == TokenKind::CommandName && !name_tok.text.empty() &&
                  name_tok.text.front() == '\\';
        if (name_ok) name = name_tok.text.substr(1);
    }
    stream.advance();
    skip_trivia(stream);
    // The closing brace is taken before a bad name is rejected, so that reading resumes behind it.
    stream.eat(Token::right(BraceKind::Curly));
    if (!name_ok) return std::nullopt;

    std::uint8_t num_args = 0;
    bool has_count = false;
    if (lookahead_is(stream, Token::left(BraceKind::Bracket))) {
        stream.advance();
        skip_trivia(stream);
        if (!stream.lookahead()) return std::nullopt;
        std::optional<unsigned> count;
        if (stream.lookahead()->token.kind == TokenKind::Word) count = parse_count(stream.lookahead()->text);
        stream.advance();
        skip_trivia(stream);
        stream.eat(Token::right(BraceKind::Bracket));
        // Parameters are written with one digit, so nine is the highest count a body could use.
        if (!count || *count >= 10) return std::nullopt;
        num_args = static_cast<std::uint8_t>(*count);
        has_count = true;
    }

    std::optional<std::vector<Tok>> default_arg;
    // A bracket is a default value only after a count; without one it is the start of the body.
    if (has_count && lookahead_is(stream, Token::left(BraceKind::Bracket))) {
        stream.advance();
        default_arg = read_group(stream, BraceKind::Bracket);
        if (!stream.lookahead()) return std::nullopt;
    }

    if (!stream.lookahead()) return std::nullopt;
    std::vector<Tok> body;
    if (lookahead_is(stream, Token::left(BraceKind::Curly))) {
        stream.advance();
        body = read_group(stream, BraceKind::Curly);
    } else {
        // An unbraced body is one whole token, so a word is taken entire here, whereas
        // `read_arguments` splits it.
        body.push_back(*stream.lookahead());
        stream.advance();
    }

    Definition def;
    def.name = name;
    // `renew` has a say only for commands and environments of the new kind; a robust declaration
    // falls through to New and so reports a name already bound.
    def.mode = (renew && (kind == Kind::NewCommand || environment)) ? DefineMode::Renew
               : kind == Kind::ProvideCommand                       ? DefineMode::Provide
                                                                    : DefineMode::New;
    mark_parameters(body);
    if (environment) {
        if (!lookahead_is(stream, Token::left(BraceKind::Curly))) return std::nullopt;
        stream.advance();
        std::vector<Tok> end = read_group(stream, BraceKind::Curly);
        mark_parameters(end);
        // The macro owns a copy of its name, which `expand` later compares with the closing
        // clause.
        def.macro = morla_utils::make_arc<const EnvMacro>(
            EnvMacro{std::string(name), std::move(body), std::move(end), std::move(default_arg), num_args});
    } else {
        def.macro = morla_utils::make_arc<const CmdMacro>(
            CmdMacro{std::string(name), std::move(body), std::move(default_arg), num_args});
    }
    return def;
}

std::optional<std::vector<std::vector<Tok>>> read_arguments(
    TokenStream& stream, std::uint8_t num_args, const std::optional<std::vector<Tok>>& default_arg) {
    std::vector<std::vector<Tok>> args;
    // Returns before any trivia is skipped, so the space after a macro without parameters
    // survives.
    if (num_args == 0) return args;
    args.reserve(num_args);
    while (args.size() < num_args) {
        skip_trivia(stream);
        if (!stream.lookahead()) {
            if (default_arg && args.size() + 1 == num_args) {
                args.push_back(*default_arg);
                break;
            }
            report(stream, kArgumentsMissing);
            return std::nullopt;
        }
        const Tok tok = *stream.lookahead();
        if (tok.token.is_left(BraceKind::Curly)) {
            stream.advance();
            // The outer braces are consumed and not stored, so an argument `{ab}` arrives as `ab`.
            args.push_back(read_group(stream, BraceKind::Curly));
        } else if (tok.token.kind == TokenKind::Word) {
            // Each character of a word is an argument of its own.
            std::string_view rest = tok.text;
            // For two arguments and the word `abc`, this takes `a` and `b` and leaves `c` as the
            // lookahead. Decoding gives the length of a character, so a multibyte one is not
            // split.
            while (args.size() < num_args && !rest.empty()) {
                std::size_t len = 0;
                morla_utils::utf8::decode(rest, 0, len);
                args.push_back({Tok{tok.token, rest.substr(0, len)}});
                rest.remove_prefix(len);
            }
            if (rest.empty()) {
                stream.advance();
            } else {
                stream.set_lookahead_text(rest);
            }
        } else {
            // `[` and `(` too: the single token, not the group.
            args.push_back({tok});
            stream.advance();
        }
    }
    return args;
}

// Arguments are copied in without being searched for parameters, so an argument's own tokens are
// never substituted again here.
std::vector<Tok> substitute(const std::vector<Tok>& body, const std::vector<std::vector<Tok>>& args) {
    std::vector<Tok> out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        const Tok& tok = body[i];
        if (tok.token.kind == TokenKind::MacroArg) {
            // A parameter beyond the arguments given vanishes: `#3` in a macro of two leaves
            // nothing behind.
            if (tok.token.arg >= 1 && tok.token.arg <= args.size()) append(out, args[tok.token.arg - 1]);
            continue;
        }
        if (!tok.token.is_command(CommandName::Ordinary) || tok.text != "\\kavrinrecurse") {
            out.push_back(tok);
            continue;
        }
        // Copied raw, parameters untouched: lets a macro define a macro of its own.
        long depth = 0;
        // Takes one argument of `\kavrinrecurse`, a braced group or a single token, and drops the
        // command and the outer braces: `{a{b}}` gives `a{b}`. Parameter tokens inside stay
        // marked, so an inner definition receives them as its own.
        for (++i; i < body.size(); ++i) {
            const Tok& raw = body[i];
            const Token& t = raw.token;
            if (t.is_left(BraceKind::Curly)) {
                if (depth > 0) out.push_back(raw);
                ++depth;
            } else if (t.is_right(BraceKind::Curly)) {
                if (--depth == 0) break;
                out.push_back(raw);
            } else if (t.kind == TokenKind::Left || t.kind == TokenKind::Right) {
                out.push_back(raw);
                if (depth == 0) break;
            } else if (t.is_trivia()) {
                // Space before the argument is skipped, space inside its braces is kept.
                if (depth != 0) out.push_back(raw);
            } else {
                out.push_back(raw);
                if (depth == 0) break;
            }
        }
    }
    return out;
}

// Whichever way it goes, `tok` is consumed or the stream is cut off; otherwise the refill would
// meet the same token again.
void expand(TokenStream& stream, const Tok& tok, std::string_view name, bool environment) {
    auto pass_on = [&] {
        // Emitted before the advance, since `tok` may refer to the lookahead itself.
        stream.emit(tok);
        stream.advance();
    };
    // This local copy keeps the definition alive while `m` below refers into it.
    std::optional<Macro> macro = stream.engine().macros.get_macro(name);
    if (!macro) return pass_on();

    if (const auto* declare = std::get_if<DeclareMacro>(&*macro)) {
        // Commands and environments share one table, so `\begin{newcommand}` finds a declaration;
        // it is not a use of it and passes through.
        if (environment) return pass_on();
        switch (declare->kind) {
            case Kind::NewCommand:
            case Kind::ProvideCommand:
            case Kind::DeclareRobustCommand:
            case Kind::NewEnvironment:
                break;
            // The remaining declarations are known by name but not interpreted; they reach the
            // parser as ordinary commands.
            default:
                return pass_on();
        }
        // A malformed definition adds nothing to the table and emits no error token.
        if (auto def = parse_definition(stream, declare->kind, declare->renew))
            enter_definition(stream, std::move(*def));
        return;
    }

    if (const auto* cmd = std::get_if<morla_utils::Arc<const CmdMacro>>(&*macro)) {
        if (environment) return pass_on();
        if (!count_expansion(stream)) return;
        const CmdMacro& m = **cmd;
        // Steps past the macro's name, so that the arguments start at the lookahead.
        stream.advance();
        auto args = read_arguments(stream, m.num_args, m.default_arg);
        if (!args) return;
        push_back(stream, substitute(m.body, *args));
        return;
    }

    const EnvMacro& m = *std::get<morla_utils::Arc<const EnvMacro>>(*macro);
    if (!environment) return pass_on();
    if (!count_expansion(stream)) return;
    stream.advance();
    auto args = read_arguments(stream, m.num_args, m.default_arg);
    if (!args) return;
    std::vector<Tok> content;
    // Counts nested environments of any name. In `\begin{x}\begin{y}\end{y}\end{x}`, `y` raises
    // the depth to 1 and lowers it again, and only the last clause is compared with the macro's
    // name.
    std::size_t depth = 0;
    while (true) {
        if (!stream.lookahead()) return;  // never closed: dropped without a word
        const Tok& t = *stream.lookahead();
        if (t.token.is_command(CommandName::BeginEnvironment)) {
            ++depth;
        } else if (t.token.is_command(CommandName::EndEnvironment)) {
            if (depth == 0) {
                if (t.text != m.name) {
                    report(stream, kUnmatchedEnvironment);
                    return;
                }
                stream.advance();
                break;
            }
            --depth;
        }
        // Content is collected unexpanded; macros and environments in it are handled once it is
        // read again after the push back.
        content.push_back(t);
        stream.advance();
    }
    // The arguments are available to both the opening and the closing body, while the content
    // between them is inserted as it was read.
    std::vector<Tok> expansion = substitute(m.begin, *args);
    append(expansion, content);
    append(expansion, substitute(m.end, *args));
    // The content counts as produced tokens as well, so deeply nested environments use up the
    // limit faster than their bodies alone would.
    push_back(stream, std::move(expansion));
}

}  // namespace kavrin_lexer
