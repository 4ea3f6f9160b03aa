/*
 * Reads tokens from the token stream and writes nodes straight into a green-tree builder.
 * `parse_list` repeats `parse_item` until the input or the current scope ends, and `item` picks a
 * routine by token; groups, formulas, environments and left-right pairs run lists of their own
 * through `parse_list_in`. A construct that belongs around earlier items, such as a script or an
 * infix command, is wrapped back from a checkpoint, so nothing is read twice. The shared `ls_`
 * holds these checkpoints for the innermost list, and a closer that is not a construct's own stays
 * in the stream for an enclosing one.
 */
#include "kavrin_parser/parser.hpp"

#include <optional>
#include <string>
#include <vector>

#include "kavrin_glob/glob.hpp"
#include "kavrin_lexer/stream.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace kavrin_parser {

namespace {

using kavrin_lexer::BraceKind;
using kavrin_lexer::CommandName;
using kavrin_lexer::IfCommandName;
using kavrin_lexer::Tok;
using kavrin_lexer::Token;
using kavrin_lexer::TokenKind;
using K = TexSyntaxKind;
using Pattern = kavrin_commands::TermPattern;

// What ends the list being parsed.
enum class ParseScope : std::uint8_t {
    Root,
    DollarFormula,
    CmdFormula,
    Environment,
    LeftRight,
    CurlyItem,
    BracketItem,
    ParenItem,
};

// Only looks at the token; the caller decides whether to eat it. A `}` ends every scope but the
// root, so an unclosed inner construct gives way to the group around it: in `{\left( x}` the
// left-right list stops at `}`, finds no `\right`, and the curly group then takes its closer. A
// curly group itself ends at nothing else, so a stray `\end` inside it is handled as an item.
bool is_scope_end(const Token& t, ParseScope scope) {
    const bool curly = t.is_right(BraceKind::Curly);
    const bool end = t.is_command(CommandName::EndEnvironment);
    const bool right = t.is_command(CommandName::Right);
    switch (scope) {
        case ParseScope::Root:
            return false;
        case ParseScope::DollarFormula:
            return curly || t.kind == TokenKind::Dollar || end || right;
        case ParseScope::CmdFormula:
            return curly || end || t.is_command(CommandName::EndMath) || right;
        case ParseScope::Environment:
            return curly || end;
        case ParseScope::LeftRight:
            return curly || end || right;
        case ParseScope::CurlyItem:
            return curly;
        case ParseScope::BracketItem:
            return curly || t.is_right(BraceKind::Bracket) || end || right;
        case ParseScope::ParenItem:
            return curly || t.is_right(BraceKind::Paren) || end || right;
    }
    return false;
}

K syntax_kind(const Token& t) {
    switch (t.kind) {
        case TokenKind::LineBreak:
            return K::LineBreak;
        case TokenKind::Whitespace:
            return K::Whitespace;
        case TokenKind::LineComment:
            return K::LineComment;
        case TokenKind::Left:
            // Left and right kinds alternate in `TexSyntaxKind`, so one brace step is two kinds:
            // `LeftCurly` is 4, and a parenthesis with brace value 2 gives 4 + 2 * 2 = 8,
            // `LeftParen`. Reordering either enum breaks this.
            return static_cast<K>(static_cast<int>(K::LeftCurly) + 2 * static_cast<int>(t.brace));
        case TokenKind::Right:
            return static_cast<K>(static_cast<int>(K::RightCurly) + 2 * static_cast<int>(t.brace));
        case TokenKind::Comma:
            return K::Comma;
        case TokenKind::Tilde:
            return K::Tilde;
        case TokenKind::Slash:
            return K::Slash;
        case TokenKind::Ampersand:
            return K::Ampersand;
        case TokenKind::Caret:
            return K::Caret;
        case TokenKind::Apostrophe:
            return K::Apostrophe;
        case TokenKind::Ditto:
            return K::Ditto;
        case TokenKind::Semicolon:
            return K::Semicolon;
        case TokenKind::Hash:
            return K::Hash;
        case TokenKind::Asterisk:
            return K::Asterisk;
        case TokenKind::AtSign:
            return K::AtSign;
        case TokenKind::Underscore:
            return K::Underscore;
        case TokenKind::Word:
            return K::Word;
        case TokenKind::Dollar:
            return K::Dollar;
        case TokenKind::NewLine:
            return K::NewLine;
        case TokenKind::Error:
            return K::Error;
        case TokenKind::MacroArg:
            // The token itself is a word; `item` puts an `Error` node around it.
            return K::Word;
        case TokenKind::CommandName:
            switch (t.command) {
                case CommandName::BeginEnvironment:
                case CommandName::EndEnvironment:
                    return K::ClauseName;
                case CommandName::BeginMath:
                    return K::BeginMath;
                case CommandName::EndMath:
                    return K::EndMath;
                case CommandName::ErrorBeginEnvironment:
                case CommandName::ErrorEndEnvironment:
                    return K::Error;
                default:
                    return K::CommandSym;
            }
    }
    return K::Error;
}

// How many and which arguments are still wanted.
struct ArgMatcher {
    enum class Kind : std::uint8_t { None, AtMostTerm, Greedy, Glob } kind = Kind::None;
    std::size_t max = 0;
    std::size_t counter = 0;
    std::string_view glob;
    // The shapes offered so far, one letter each, as the glob is matched against the whole
    // sequence and not letter by letter.
    std::string prefix;

    // Fixed and ranged lengths both become an upper limit, so missing arguments are accepted
    // without an error. A limit of zero stays `None`.
    static ArgMatcher from(const Pattern& p) {
        ArgMatcher m;
        switch (p.kind) {
            case Pattern::Kind::None:
                break;
            case Pattern::Kind::FixedLen:
            case Pattern::Kind::RangeLen: {
                std::size_t n = p.kind == Pattern::Kind::FixedLen ? p.len : p.max;
                if (n > 0) {
                    m.kind = Kind::AtMostTerm;
                    m.max = n;
                }
                break;
            }
            case Pattern::Kind::Greedy:
                m.kind = Kind::Greedy;
                break;
            case Pattern::Kind::Glob:
                m.kind = Kind::Glob;
                m.glob = *p.glob;
                break;
        }
        return m;
    }

    // Offers one argument of shape `letter` ('t', 'b' or 'p').
    bool offer(char letter) {
        // With `max` 2 the counter is 0 and 1 for the two accepted offers and 2 for the refused
        // third.
        if (kind == Kind::AtMostTerm) return counter++ < max;
        // The letter stays in `prefix` even when refused, so callers must stop at the first
        // refusal.
        prefix += letter;
        return kavrin_glob::glob_match(glob, prefix, true);
    }
};

// A right-hand pattern that can take no argument at all.
bool takes_nothing(const Pattern& p) {
    return p.kind == Pattern::Kind::None || (p.kind == Pattern::Kind::FixedLen && p.len == 0) ||
           (p.kind == Pattern::Kind::RangeLen && p.max == 0);
}

// `List` gathers a word and what follows into a text run; `Term` takes only its first character,
// so in `x^23` the script is `2` and the `3` goes back to the list.
enum class Mode : std::uint8_t { List, Term };

// Good for one text only, since `run` uses up the stream and finishes the builder. `ls_` describes
// just the innermost list, so a construct that changes it does so through `SavedList`.
class Parser {
public:
    Parser(std::string_view text, const kavrin_commands::CommandTable& commands, kavrin_lexer::ExpansionLimits limits)
        : stream_(text, commands, limits), commands_(commands), b_(text) {}

    SyntaxTree run() {
        b_.start_node(K::Root);
        // The checkpoint is taken after `Root` is opened, so an infix command at top level wraps
        // items inside the root and not the root itself.
        ls_ = {cp(), std::nullopt, ParseScope::Root};
        parse_list();
        b_.finish_node();
        return b_.finish();
    }

private:
    using Cp = GreenBuilder::Checkpoint;
    struct ListState {
        // Where an infix command's left argument begins; empty in argument lists and once an infix
        // command has used it.
        std::optional<Cp> start;
        // Where the latest operand begins: the base for scripts, primes and commands that take the
        // item on their left.
        std::optional<Cp> last_item;
        ParseScope scope = ParseScope::Root;
    };

    // Restores the list state when a construct's list ends.
    struct SavedList {
        Parser& p;
        ListState saved;
        // The caller builds `next` before the old state is replaced, so it may still read the
        // enclosing `ls_.scope`.
        SavedList(Parser& parser, ListState next) : p(parser), saved(parser.ls_) { p.ls_ = next; }
        ~SavedList() { p.ls_ = saved; }
    };

    Cp cp() const { return b_.checkpoint(); }
    const Tok* peek() const { return stream_.peek(); }
    bool at(TokenKind k) const { return peek() && peek()->token.kind == k; }

    // Needs a current token; callers check `peek` first or come from code that did.
    void eat() { eat_as(syntax_kind(peek()->token)); }
    void eat_as(K kind) {
        // The text has to reach the builder before `bump` moves the stream on.
        b_.token(kind, peek()->text);
        stream_.bump();
    }
    void eat_trivia() {
        while (peek() && peek()->token.is_trivia()) eat();
    }
    // Writes the trivia that `match_arguments` held back. Callers close the command or begin
    // clause first, so that it lands after that node.
    void flush_trivia() {
        for (const Tok& t : trivia_) b_.token(syntax_kind(t.token), t.text);
        trivia_.clear();
    }
    // The current word's first character as a `Word` token of its own.
    [[gnu::noinline]] void eat_first_char() {
        std::string_view text = peek()->text;
        std::size_t len = 1;
        morla_utils::utf8::decode(text, 0, len);
        // Falls back to the whole word when decoding gives no usable length, as a length of zero
        // would leave the stream where it is and the caller looping.
        if (len == 0 || len > text.size()) len = text.size();
        b_.token(K::Word, text.substr(0, len));
        stream_.shorten_peeked(len);
    }
    [[gnu::noinline]] void error_node() {
        b_.start_node(K::Error);
        eat();
        b_.finish_node();
    }

    // Items until the input or the scope ends.
    void parse_list() {
        while (const Tok* tok = peek()) {
            if (is_scope_end(tok->token, ls_.scope)) break;
            Cp at = cp();
            // `at` is used only for operands: an item that returns false may have wrapped earlier
            // children, after which `at` no longer marks its start. The update also has to follow
            // the call, because the item reads the old `last_item` as its base.
            if (parse_item(Mode::List)) ls_.last_item = at;
        }
    }

    // A construct's own list, starting here; the enclosing list's state comes back after.
    void parse_list_in(ParseScope scope) {
        SavedList list(*this, {cp(), std::nullopt, scope});
        parse_list();
    }

    // One item; whether it counts as an operand.
    bool parse_item(Mode mode) {
        // One token is consumed even at the limit, so the calling list still moves forward.
        if (depth_ >= kMaxNesting) {
            eat_as(K::Error);
            return true;
        }
        ++depth_;
        bool operand = item(mode);
        --depth_;
        return operand;
    }

    bool item(Mode mode) {
        const Token t = peek()->token;
        switch (t.kind) {
            case TokenKind::LineBreak:
            case TokenKind::Whitespace:
            case TokenKind::LineComment:
            case TokenKind::Ampersand:
            case TokenKind::Hash:
            case TokenKind::Asterisk:
            case TokenKind::AtSign:
            case TokenKind::NewLine:
            case TokenKind::Error:
                // Returning false keeps `last_item`, so in `{x} ^2` the script still finds the
                // group across the space.
                eat();
                return false;
            case TokenKind::Tilde:
            case TokenKind::Slash:
            case TokenKind::Ditto:
            case TokenKind::Semicolon:
                eat();
                return true;
            case TokenKind::Left:
                // Only a curly brace opens a group here; `[` and `(` become groups only as
                // arguments, in `match_arguments`.
                if (t.brace == BraceKind::Curly)
                    parse_group(K::CurlyGroup, ParseScope::CurlyItem, BraceKind::Curly);
                else
                    eat();
                return true;
            case TokenKind::Right:
                if (t.brace == BraceKind::Curly)
                    error_node();
                else
                    eat();
                return true;
            case TokenKind::MacroArg:
                error_node();
                return true;
            case TokenKind::Comma:
                text_run();
                return true;
            case TokenKind::Word:
                if (mode == Mode::List)
                    text_run();
                else
                    eat_first_char();
                return true;
            case TokenKind::Dollar:
                dollar_formula();
                // Not counted as an operand, so a script after the formula does not take it as its
                // base.
                return false;
            case TokenKind::Caret:
            case TokenKind::Underscore:
                attachment(false);
                // `last_item` needs no update: its position now holds the new `AttachItem`.
                return false;
            case TokenKind::Apostrophe:
                // A prime without a base stays a plain token, whereas `^` and `_` get an
                // `AttachItem` even then.
                if (ls_.last_item)
                    attachment(true);
                else
                    eat();
                return false;
            case TokenKind::CommandName:
                break;
        }
        switch (t.command) {
            case CommandName::Ordinary:
            case CommandName::Else:
            case CommandName::EndIf:
            case CommandName::Right:
                // `\right` comes here only when the current scope does not end at it; it is then
                // looked up like other commands.
                return parse_command();
            case CommandName::If:
                if (t.if_name == IfCommandName::IfMorla) {
                    conditional_block(K::MorlaBlock);
                    return true;
                }
                if (t.if_name == IfCommandName::IfFalse) {
                    conditional_block(K::DisabledBlock);
                    return true;
                }
                return parse_command();
            case CommandName::BeginEnvironment:
                environment();
                return true;
            case CommandName::EndEnvironment:
            case CommandName::EndMath:
                // Reached when the closer does not end the current scope, such as `\)` inside a
                // dollar formula.
                error_node();
                return true;
            case CommandName::BeginMath:
                parse_group(K::FormulaItem, ParseScope::CmdFormula, std::nullopt);
                return false;
            case CommandName::ErrorBeginEnvironment:
            case CommandName::ErrorEndEnvironment:
                eat();
                return true;
            case CommandName::Left:
                left_right();
                return true;
        }
        return true;
    }

    // Words, commas and the trivia between and after them form one node, and that node is one
    // operand: for `ab^2` the whole run `ab` goes into the attachment's base.
    [[gnu::noinline]] void text_run() {
        b_.start_node(K::TextRun);
        eat();
        while (const Tok* tok = peek()) {
            TokenKind k = tok->token.kind;
            if (k != TokenKind::Word && k != TokenKind::Comma && !tok->token.is_trivia()) break;
            eat();
        }
        b_.finish_node();
    }

    // A group whose list ends with its scope; the closer is eaten only when it
    // is the group's own (`brace`, or for a formula group `\)` or `\]`).
    void parse_group(K kind, ParseScope scope, std::optional<BraceKind> brace) {
        b_.start_node(kind);
        eat();
        parse_list_in(scope);
        if (const Tok* tok = peek()) {
            // Either math closer is accepted for a formula group, so `\(x\]` ends here;
            // `FormulaItem::is_valid` is what compares the pair.
            bool own = brace ? tok->token.is_right(*brace) : tok->token.is_command(CommandName::EndMath);
            if (own) eat();
        }
        b_.finish_node();
    }

    [[gnu::noinline]] void dollar_formula() {
        b_.start_node(K::FormulaItem);
        eat();
        parse_list_in(ParseScope::DollarFormula);
        if (at(TokenKind::Dollar)) eat();
        b_.finish_node();
    }

    [[gnu::noinline]] bool parse_command() {
        std::string_view name = peek()->text.substr(1);
        const kavrin_commands::CmdForm* form = commands_.command(name);
        using AK = kavrin_commands::ArgForm::Kind;
        // An unknown command, or one that takes nothing on its right, stands alone and leaves the
        // following tokens to the list.
        if (!form || (form->args.kind == AK::Right && takes_nothing(form->args.pattern))) {
            b_.start_node(K::CommandItem);
            eat();
            b_.finish_node();
            return true;
        }
        if (form->args.kind == AK::Left1) {
            // Without an operand before it, the command takes everything since the list's start.
            // If that is gone too, it gets no left argument clause.
            std::optional<Cp> at = ls_.last_item ? ls_.last_item : ls_.start;
            wrap_left(at, K::CommandItem);
            eat();
            b_.finish_node();
            // The wrapped node sits where the operand was, so `last_item` is still right and a
            // later script takes the whole command as its base.
            return false;
        }
        if (form->args.kind == AK::Infix) {
            // If `\over` is such a command, `{a \over b}` becomes a `CommandItem` holding a clause
            // with `a`, the command token and a clause with `b`.
            wrap_left(ls_.start, K::CommandItem);
            // The items since the start are one node now: a later attachment
            // takes it as its base.
            if (ls_.last_item) ls_.last_item = ls_.start;
            // Cleared after the line above has read it. If the right argument stops at `&`, a
            // further infix command in this list then opens without a left clause instead of
            // wrapping the cell before.
            ls_.start.reset();
            greedy_argument();
            return false;
        }
        // Greedy patterns have to branch off here, since `match_arguments` panics on them.
        if (form->args.pattern.kind == Pattern::Kind::Greedy) {
            b_.start_node(K::CommandItem);
            greedy_argument();
            return false;
        }
        b_.start_node(K::CommandItem);
        eat();
        {
            // No checkpoints, so nothing inside the arguments can wrap items from before the
            // command. The scope is kept, so matching stops where the enclosing list would.
            SavedList list(*this, {std::nullopt, std::nullopt, ls_.scope});
            ArgMatcher m = ArgMatcher::from(form->args.pattern);
            match_arguments(m);
        }
        // Closed before the flush: trivia read while looking for an argument that did not come
        // belongs after the command, not in it.
        b_.finish_node();
        flush_trivia();
        return true;
    }

    // Starts `kind` at `at` with the children since in an `ArgumentClause`,
    // or here when there is no checkpoint.
    void wrap_left(std::optional<Cp> at, K kind) {
        if (!at) {
            b_.start_node(kind);
            return;
        }
        b_.start_node_at(*at, kind);
        // The second start at the same checkpoint moves the children one level further down, into
        // the clause. Only the clause is closed here; the caller must finish `kind`.
        b_.start_node_at(*at, K::ArgumentClause);
        b_.finish_node();
    }

    // The command token and one argument running to the end of the enclosing
    // group, formula or cell; closes the open `CommandItem`.
    void greedy_argument() {
        eat();
        b_.start_node(K::ArgumentClause);
        {
            // A list of its own lets scripts and infix commands inside the argument find their
            // bases there.
            SavedList list(*this, {cp(), std::nullopt, ls_.scope});
            while (const Tok* tok = peek()) {
                const Token& t = tok->token;
                if (t.is_trivia()) {
                    eat();
                    continue;
                }
                // `&` ends the argument in any scope, but `\\` only directly in an environment;
                // elsewhere it becomes part of the argument.
                if (t.kind == TokenKind::Ampersand) break;
                if (t.kind == TokenKind::NewLine && ls_.scope == ParseScope::Environment) break;
                Cp at = cp();
                if (t.is_left(BraceKind::Curly)) {
                    nested_group(K::CurlyGroup, ParseScope::CurlyItem, BraceKind::Curly);
                    ls_.last_item = at;
                    continue;
                }
                if (t.kind == TokenKind::Left) {
                    eat();
                    ls_.last_item = at;
                    continue;
                }
                if (is_scope_end(t, ls_.scope)) break;
                if (parse_item(Mode::List)) ls_.last_item = at;
            }
        }
        // Closes the argument clause, then the `CommandItem` that the caller opened.
        b_.finish_node();
        b_.finish_node();
    }

    // A group read as an argument, one nesting level deeper.
    void nested_group(K kind, ParseScope scope, BraceKind brace) {
        // These groups do not pass through `parse_item`, so the nesting limit has to be checked
        // and counted here as well.
        if (depth_ >= kMaxNesting) {
            eat_as(K::Error);
            return;
        }
        ++depth_;
        parse_group(kind, scope, brace);
        --depth_;
    }

    void match_arguments(ArgMatcher& m) {
        // `parse_command` diverts greedy patterns before calling; an environment's pattern must
        // not be greedy.
        if (m.kind == ArgMatcher::Kind::Greedy) morla_utils::panic("GREEDY mismatched");
        if (m.kind == ArgMatcher::Kind::None) return;
        while (const Tok* tok = peek()) {
            const Token t = tok->token;
            if (t.is_trivia()) {
                // Held back until the next token decides: an accepted argument drops this trivia
                // from the tree, otherwise the caller writes it after the node.
                trivia_.push_back(*tok);
                stream_.bump();
                continue;
            }
            // Scripts and `&` are never arguments. In `\sqrt^2` the command closes without one and
            // the list then attaches the script to it.
            if (t.kind == TokenKind::Ampersand || t.kind == TokenKind::Caret ||
                t.kind == TokenKind::Underscore)
                return;
            if (t.kind == TokenKind::Left) {
                // Indexed by brace value: curly gives 't', bracket 'b' and parenthesis 'p'.
                const char letter = "tbp"[static_cast<int>(t.brace)];
                if (!m.offer(letter)) return;
                // Emptied before the argument is parsed, because a command nested in it collects
                // into the same `trivia_`.
                trivia_.clear();
                b_.start_node(K::ArgumentClause);
                if (t.brace == BraceKind::Curly)
                    nested_group(K::CurlyGroup, ParseScope::CurlyItem, BraceKind::Curly);
                else if (m.kind == ArgMatcher::Kind::AtMostTerm)
                    eat();
                else if (t.brace == BraceKind::Bracket)
                    nested_group(K::BracketGroup, ParseScope::BracketItem, BraceKind::Bracket);
                else
                    nested_group(K::ParenGroup, ParseScope::ParenItem, BraceKind::Paren);
                b_.finish_node();
                continue;
            }
            if (t.kind == TokenKind::Word) {
                // Every character is an argument of its own.
                while (peek() && peek()->token.kind == TokenKind::Word) {
                    // Offered before anything is eaten, so a refused character stays in the
                    // stream: a two-argument command before `123` takes `1` and `2`, and `3`
                    // starts the next item.
                    if (!m.offer('t')) return;
                    trivia_.clear();
                    b_.start_node(K::ArgumentClause);
                    eat_first_char();
                    b_.finish_node();
                }
                continue;
            }
            // Checked before the offer, so that a closer is neither counted as an argument nor
            // eaten.
            if (is_scope_end(t, ls_.scope)) return;
            if (!m.offer('t')) return;
            trivia_.clear();
            b_.start_node(K::ArgumentClause);
            // A command read here collects its own arguments first, all within this one clause.
            parse_item(Mode::List);
            b_.finish_node();
        }
    }

    [[gnu::noinline]] void environment() {
        b_.start_node(K::EnvironmentItem);
        b_.start_node(K::BeginClause);
        // The token's text is the bare name, without `\begin` or braces, so it can be looked up as
        // it stands. It is read before `eat` moves the stream on.
        std::string_view name = peek()->text;
        eat();
        if (const kavrin_commands::EnvForm* env = commands_.environment(name)) {
            SavedList list(*this, {std::nullopt, std::nullopt, ls_.scope});
            ArgMatcher m = ArgMatcher::from(env->args);
            match_arguments(m);
        }
        // The begin clause holds the name and arguments; trivia left over after them is flushed
        // into the environment's body.
        b_.finish_node();
        flush_trivia();
        parse_list_in(ParseScope::Environment);
        // A `}` also ends the body, and then the environment has no end clause. The names of the
        // two clauses are not compared here.
        if (peek() && peek()->token.is_command(CommandName::EndEnvironment)) {
            b_.start_node(K::EndClause);
            eat();
            b_.finish_node();
        }
        b_.finish_node();
    }

    [[gnu::noinline]] void left_right() {
        b_.start_node(K::LeftRightItem);
        left_right_clause();
        parse_list_in(ParseScope::LeftRight);
        // Without a `\right` the item simply keeps its single clause.
        if (peek() && peek()->token.is_command(CommandName::Right)) left_right_clause();
        b_.finish_node();
    }

    void left_right_clause() {
        b_.start_node(K::LeftRightClause);
        eat();
        eat_trivia();
        if (const Tok* tok = peek()) {
            const Token& t = tok->token;
            // Only the first character is the delimiter: `\left.x` takes `.` and leaves `x` to the
            // list. A dollar is left in the stream, since it may close the formula around; so are
            // commands other than ordinary ones.
            if (t.kind == TokenKind::Word)
                eat_first_char();
            else if (t.kind == TokenKind::Dollar)
                ;
            else if (t.is_command(CommandName::Ordinary))
                eat_as(K::ClauseName);
            else if (t.kind != TokenKind::CommandName)
                eat();
        }
        b_.finish_node();
    }

    // `\ifmorla` or `\iffalse` up to its `\fi`; neither command is kept.
    [[gnu::noinline]] void conditional_block(K kind) {
        b_.start_node(kind);
        // Bumped without eating, which keeps the command out of the tree.
        stream_.bump();
        // Counts conditionals opened inside the block. In `\iffalse \ifx a\fi b\fi` the first
        // `\fi` takes it from 1 to 0 and is kept as a token; the second finds 0 and ends the
        // block.
        std::size_t depth = 0;
        while (const Tok* tok = peek()) {
            if (tok->token.is_command(CommandName::If)) {
                ++depth;
            } else if (tok->token.is_command(CommandName::EndIf)) {
                if (depth == 0) {
                    stream_.bump();
                    break;
                }
                --depth;
            }
            // The contents are stored as flat tokens: braces open no groups and no enclosing scope
            // is respected, so without its `\fi` the block runs to the end of the input.
            eat();
        }
        b_.finish_node();
    }

    // `^`, `_` or a prime, around the last item when there is one.
    [[gnu::noinline]] void attachment(bool prime) {
        if (ls_.last_item) {
            // In `x^2_3` the second script finds the first `AttachItem` at `last_item` and wraps
            // it, so attachments nest to the left.
            wrap_left(ls_.last_item, K::AttachItem);
        } else {
            b_.start_node(K::AttachItem);
        }
        eat();
        if (!prime) {
            eat_trivia();
            // A script sign at the end of the input keeps its node, without a script.
            if (peek()) {
                // The enclosing checkpoints lie before the node opened above. They are hidden here
                // so that a sign read as the script, as in `x^_2`, starts a fresh attachment
                // instead of wrapping back across it.
                SavedList list(*this, {std::nullopt, std::nullopt, ls_.scope});
                parse_item(Mode::Term);
            }
        }
        b_.finish_node();
    }

    kavrin_lexer::TokenStream stream_;
    // Held by reference, so the table must outlive the parser.
    const kavrin_commands::CommandTable& commands_;
    GreenBuilder b_;
    ListState ls_;
    // Trivia between a command and a possible next argument; empty again once the argument is
    // accepted or the caller has flushed it.
    std::vector<Tok> trivia_;
    // Open calls of `parse_item` and `nested_group`, kept at or below `kMaxNesting`.
    std::size_t depth_ = 0;
};

}  // namespace

SyntaxTree parse(std::string_view text, const kavrin_commands::CommandTable& commands,
                 kavrin_lexer::ExpansionLimits limits) {
    Parser parser(text, commands, limits);
    return parser.run();
}

}  // namespace kavrin_parser
