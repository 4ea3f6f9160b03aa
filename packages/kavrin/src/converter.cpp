/*
 * Turns TeX math source into Morla math by walking the parsed tree once and appending to a single
 * string. tex_to_math parses and starts the walk; convert_element switches on the kind of an
 * element and either writes its text or hands it to a converter that calls back into
 * convert_element for the children. One ConvertState goes along by reference: its mode decides
 * what `&` and `\\` become, and its math flag how words and arguments are written. Converters that
 * change mode or math put them back when they succeed. The first failure travels up through the
 * callers, and tex_to_math then returns only its message.
 */
#include "kavrin/converter.hpp"

#include <vector>

#include "kavrin_parser/parser.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace kavrin::converter {

using kavrin_parser::SyntaxNode;
using K = kavrin_parser::TexSyntaxKind;
using kavrin_commands::CommandTable;

namespace {

Step fail(std::string message) { return morla_utils::err(ConvertError{std::move(message)}); }

// Returns from the enclosing function on failure, so code after it is skipped. Where a state field
// must be put back even on failure, the functions below keep the Step in a variable instead. The
// do/while shell makes the macro one statement, usable under an unbraced `if` or `for`.
#define KAVRIN_TRY(expr)                  \
    do {                                  \
        Step step_ = (expr);              \
        if (step_.is_err()) return step_; \
    } while (0)

// The code points with the Unicode White_Space property. Zero width space (0x200B) does not have
// it and is therefore kept by trim.
bool is_white(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// `text` without Unicode white space at either end.
std::string_view trim(std::string_view text) {
    // Both ends move by whole decoded characters. A bytewise test would go wrong on text such as
    // "à", whose second UTF-8 byte is 0xA0, the value of the no-break space.
    std::size_t b = 0, e = text.size();
    while (b < e) {
        std::size_t len = 0;
        if (!is_white(morla_utils::utf8::decode(text, b, len))) break;
        b += len;
    }
    while (e > b) {
        std::size_t p = morla_utils::utf8::prev_boundary(text, e), len = 0;
        if (!is_white(morla_utils::utf8::decode(text, p, len))) break;
        e = p;
    }
    return text.substr(b, e - b);
}

// The text between a clause's delimiters; a clause shorter than two
// characters has none.
std::string inner_text(SyntaxNode clause) {
    std::string text = clause.full_text();
    if (text.empty()) return {};
    std::size_t first = 0;
    morla_utils::utf8::decode(text, 0, first);
    std::size_t last = morla_utils::utf8::prev_boundary(text, text.size());
    // `first` is the end of the first character and `last` the start of the final one. "{a b }"
    // gives 1 and 5, so "a b " is cut out and trimmed to "a b"; a lone "{" gives 1 and 0 and stops
    // here, before the subtraction could wrap.
    if (last < first) return {};
    return std::string(trim(std::string_view(text).substr(first, last - first)));
}

// A command's name: its `CommandSym` text without the backslash.
std::string_view command_name(SyntaxNode node) {
    auto item = kavrin_parser::CommandItem::cast(node);
    if (!item) morla_utils::panic("a command item was expected");
    auto sym = item->name_token();
    if (!sym) morla_utils::panic("a command item without its name");
    return sym->text().substr(1);
}

// Whoever changed the mode puts it back so; leaving a list also lowers the
// indentation it raised.
void restore_mode(ConvertState& state, EnvMode old) {
    // The test looks at the mode being left, not at `old`. A math group inside a list item leaves
    // MathGroup and so keeps the indentation, while the list itself takes back its 2. The lower
    // bound keeps the unsigned value from wrapping.
    if ((state.mode == EnvMode::Itemize || state.mode == EnvMode::Enumerate) && state.indent >= 2)
        state.indent -= 2;
    state.mode = old;
}

// Kept out of `convert_element`, whose frame is paid once per tree level.
[[gnu::noinline]] Step fail_unexpected(SyntaxNode element) {
    return fail("error unexpected: " +
                (element.is_token() ? std::string(element.text()) : element.full_text()));
}

Step convert_children(ConvertState& state, std::string& out, SyntaxNode node, const CommandTable& commands) {
    for (SyntaxNode child : node.children()) KAVRIN_TRY(convert_element(state, out, child, commands));
    return {};
}

// Text is copied as it stands. In math a space follows every character, so "ab" becomes "a b " and
// the letters stay separate symbols instead of joining into one name.
[[gnu::noinline]] void write_word(const ConvertState& state, std::string& out, std::string_view text) {
    if (!state.math) {
        out += text;
        return;
    }
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        morla_utils::utf8::decode(text, i, len);
        // A zero length from the decoder would leave `i` where it is and loop forever, so at least
        // one byte is consumed.
        if (len == 0) len = 1;
        out.append(text, i, len);
        out += ' ';
        i += len;
    }
}

[[gnu::noinline]] Step convert_group(ConvertState& state, std::string& out, SyntaxNode node,
                                     const CommandTable& commands) {
    const EnvMode old = state.mode;
    // Inside `\substack` the mode is left alone, because `\\` must still come out as a line break
    // there; under MathGroup it writes nothing. In text the group does not touch the mode either.
    const bool owns = state.mode != EnvMode::Substack && state.math;
    if (owns) state.mode = EnvMode::MathGroup;
    bool content = false;
    for (SyntaxNode child : node.children()) {
        K k = child.kind();
        // Braces write nothing and blanks do not count as content, so `{}` in math comes out as
        // "zws ", which gives a surrounding call or attachment something to hold.
        if (k != K::LineBreak && k != K::Whitespace && k != K::LeftCurly && k != K::RightCurly)
            content = true;
        KAVRIN_TRY(convert_element(state, out, child, commands));
    }
    if (state.math) {
        if (!content) out += "zws ";
        if (owns) restore_mode(state, old);
    }
    return {};
}

// In math the first underscore or caret opens a parenthesis that closes after the last child:
// `x_i` becomes "x _(i )". Without a base before the mark, "zws" stands in for it. In text the
// children are converted in order and the mark comes out escaped.
[[gnu::noinline]] Step convert_attach(ConvertState& state, std::string& out, SyntaxNode node,
                                      const CommandTable& commands) {
    if (!state.math) return convert_children(state, out, node, commands);
    bool pending = true, content = false, written = false;
    for (SyntaxNode child : node.children()) {
        if (pending) {
            K k = child.kind();
            if (child.is_token() && (k == K::Underscore || k == K::Caret)) {
                if (!content) out += "zws";
                out += child.text();
                out += '(';
                // From here on children are converted without further checks; a second mark
                // directly in this node would go through convert_element and be escaped.
                pending = false;
                written = true;
                continue;
            }
            if (child.is_node() || k != K::Whitespace) content = true;
        }
        KAVRIN_TRY(convert_element(state, out, child, commands));
    }
    if (written) out += ')';
    return {};
}

// The text must hold at least the leading backslash, since substr(1) throws on an empty view. The
// rest is looked up like a command, and its alias wins over the name.
[[gnu::noinline]] Step write_delimiter(std::string& out, std::string_view text, const CommandTable& commands) {
    std::string_view name = text.substr(1);
    const kavrin_commands::CmdForm* cmd = commands.command(name);
    if (!cmd) return fail("unknown command: \\" + std::string(name));
    out += cmd->alias ? std::string_view(*cmd->alias) : name;
    return {};
}

[[gnu::noinline]] Step convert_left_right(ConvertState& state, std::string& out, SyntaxNode node,
                                          const CommandTable& commands) {
    if (node.child_count() == 0) return {};
    // Child 0 is the `\left` or `\right` token itself, so the loop below starts at 1. The min
    // keeps substr in range when its text is empty.
    std::string_view name =
        node.child(0).text().substr(std::min<std::size_t>(1, node.child(0).text().size()));
    if (name == "left") out += "lr(";
    for (std::size_t i = 1; i < node.child_count(); ++i) {
        SyntaxNode child = node.child(i);
        // A "." is TeX's invisible delimiter: nothing is written for it except the separating
        // space.
        if (!(child.kind() == K::Word && child.text() == "."))
            KAVRIN_TRY(convert_element(state, out, child, commands));
        out += ' ';
    }
    if (name == "right") out += ')';
    return {};
}

[[gnu::noinline]] Step convert_formula(ConvertState& state, std::string& out, SyntaxNode node,
                                       const CommandTable& commands) {
    auto formula = kavrin_parser::FormulaItem::cast(node);
    if (!formula || !formula->is_valid()) return fail("formula is not valid");
    const bool was_math = state.math;
    const bool inline_ = formula->is_inline();
    // Only a formula met in text gets delimiters, so `$x$` becomes "#math.equation(block: false,
    // $x $);" there. Within math its content is written bare, since the surrounding math is
    // already open.
    if (!was_math) out += inline_ ? "#math.equation(block: false, $" : "$ ";
    state.math = true;
    // The result is held back so that the math flag is restored on failure too.
    Step step = convert_children(state, out, node, commands);
    state.math = was_math;
    if (step.is_err()) return step;
    if (!was_math) out += inline_ ? "$);" : " $";
    return {};
}

// The arguments proper and trivia of a command: every child but its name.
std::vector<SyntaxNode> argument_elements(SyntaxNode node) {
    // Blanks between the arguments stay in the list, which is why write_arguments checks for
    // ArgumentClause before it writes a comma or a bracket.
    std::vector<SyntaxNode> args;
    for (SyntaxNode child : node.children())
        if (!(child.is_token() && child.kind() == K::CommandSym)) args.push_back(child);
    return args;
}

Step convert_text_clause(ConvertState& state, std::string& out, SyntaxNode clause, const CommandTable& commands) {
    const bool was_math = state.math;
    state.math = false;
    Step step = convert_element(state, out, clause, commands);
    state.math = was_math;
    return step;
}

// Writes what follows the command name, in one of four shapes: a single space for a symbol, a
// parenthesis around the content of a greedy clause, a parenthesized list in math, or bracketed
// text blocks. The order of the tests matters, as the first two apply whether or not math is on.
Step write_arguments(ConvertState& state, std::string& out, const kavrin_commands::CmdForm& form,
                     std::string_view written, SyntaxNode node, const CommandTable& commands) {
    using Pattern = kavrin_commands::TermPattern::Kind;
    const bool right = form.args.kind == kavrin_commands::ArgForm::Kind::Right;
    // The space ends the symbol's name, so that the next word cannot run into it.
    if (right && form.args.pattern.kind == Pattern::None) {
        out += ' ';
        return {};
    }
    std::vector<SyntaxNode> args = argument_elements(node);
    if (right && form.args.pattern.kind == Pattern::Greedy) {
        out += '(';
        if (!args.empty()) {
            SyntaxNode clause = args.front();
            const std::size_t n = clause.child_count();
            for (std::size_t i = 0; i < n; ++i) {
                SyntaxNode child = clause.child(i);
                KAVRIN_TRY(convert_element(state, out, child, commands));
                // A comma separates a curly group from whatever follows it; after the last child
                // none is written.
                if (child.kind() == K::CurlyGroup && i + 1 < n) out += ',';
            }
        }
        out += ')';
        return {};
    }
    // A name starting with '#' is a code call that takes content blocks, even in math. Other names
    // take math arguments: `\frac{a}{b}` without an alias becomes "frac(a ,b )".
    if (state.math && !(written.size() > 0 && written.front() == '#')) {
        out += '(';
        for (std::size_t i = 0; i < args.size(); ++i) {
            KAVRIN_TRY(convert_element(state, out, args[i], commands));
            if (args[i].kind() == K::ArgumentClause && i + 1 < args.size()) out += ',';
        }
        out += ')';
        return {};
    }
    // Only the clauses count here, blanks between them are dropped, and each is converted with
    // math off. The semicolon ends the call, so following text is not taken as part of it:
    // `\textbf{a b}` in text gives "#strong[a b];".
    for (SyntaxNode arg : args) {
        if (arg.kind() != K::ArgumentClause) continue;
        out += '[';
        KAVRIN_TRY(convert_text_clause(state, out, arg, commands));
        out += ']';
    }
    out += ';';
    return {};
}

Step convert_command(ConvertState& state, std::string& out, SyntaxNode node, const CommandTable& commands) {
    std::string_view name = command_name(node);
    const kavrin_commands::CmdForm* form = commands.command(name);
    if (!form) return fail("unknown command: \\" + std::string(name));
    std::string_view written = form->alias ? std::string_view(*form->alias) : name;
    // These replacements come before write_arguments because their '#' is what selects the
    // bracketed form there.
    if (!state.math && name == "textbf") written = "#strong";
    if (!state.math && name == "textit") written = "#emph";
    out += written;
    // Compares the name as written, so a command aliased to "substack" is treated the same way as
    // one called that.
    if (written != "substack") return write_arguments(state, out, *form, written, node, commands);
    const EnvMode old = state.mode;
    state.mode = EnvMode::Substack;
    // Kept in a variable instead of returned at once, since the mode has to be restored first, on
    // failure as well.
    Step step = write_arguments(state, out, *form, written, node, commands);
    restore_mode(state, old);
    return step;
}

// The marker sits 2 columns left of the current indentation. In an outer list the indent is 2 and
// the marker starts at column 0; one level deeper it is 4 and the marker starts at 2. Continuation
// lines use the full indent and so line up with the text after "- ".
Step convert_item(std::string& out, std::uint32_t indent, EnvMode mode) {
    if (mode != EnvMode::Itemize && mode != EnvMode::Enumerate)
        return fail("item command outside of itemize or enumerate");
    out += '\n';
    out.append(indent >= 2 ? indent - 2 : 0, ' ');
    out += mode == EnvMode::Itemize ? "- " : "+ ";
    return {};
}

[[gnu::noinline]] Step convert_label(ConvertState& state, std::string& out, SyntaxNode node) {
    auto clause = node.first_child(K::ArgumentClause);
    if (!clause) return fail("\\label command must have one argument");
    std::string name = inner_text(*clause);
    // In plain text and lists the label is written in place. Elsewhere it waits in pending_label
    // until label_tail runs after the enclosing environment has been closed; a later label
    // replaces one that is still waiting.
    if (state.mode == EnvMode::Plain || state.mode == EnvMode::Itemize || state.mode == EnvMode::Enumerate) {
        if (!state.math) out += "<" + name + ">";
        return {};
    }
    state.pending_label = std::move(name);
    return {};
}

// The first argument clause whose first child node is of `kind`.
std::optional<SyntaxNode> clause_opened_by(SyntaxNode node, K kind) {
    for (SyntaxNode child : node.children()) {
        if (child.kind() != K::ArgumentClause) continue;
        for (SyntaxNode inner : child.children()) {
            if (!inner.is_node()) continue;
            if (inner.kind() == kind) return child;
            // Only the first child node decides, tokens before it being skipped; this tells a
            // `[...]` clause from a `{...}` one.
            break;
        }
    }
    return std::nullopt;
}

// Returns one part more than there are separators, empty parts included: "a,b," gives "a", "b" and
// "". The result is never empty, so callers may read element 0 without a check.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// Turns a share of the page size into a percentage: "0.5\textwidth" becomes "0.5 * 100%". A value
// without one of the two units at its end, such as "5cm", is copied unchanged.
void write_size(std::string& out, std::string_view value) {
    for (std::string_view unit : {std::string_view("\\textwidth"), std::string_view("\\textheight")}) {
        if (value.size() < unit.size() || value.substr(value.size() - unit.size()) != unit) continue;
        while (value.size() >= unit.size() && value.substr(value.size() - unit.size()) == unit)
            value.remove_suffix(unit.size());
        out += value;
        out += " * 100%";
        return;
    }
    out += value;
}

// Carries over width and height and drops other options: `\includegraphics[width=0.5\textwidth,
// angle=90]{a.png}` becomes `#image(width: 0.5 * 100%, "a.png")`. The path is looked up before
// anything is written, so a missing one fails with the output untouched.
[[gnu::noinline]] Step convert_includegraphics(std::string& out, SyntaxNode node) {
    auto options = clause_opened_by(node, K::BracketGroup);
    auto path_clause = clause_opened_by(node, K::CurlyGroup);
    if (!path_clause) return fail("\\includegraphics command must have one argument");
    std::string path = inner_text(*path_clause);
    out += "#image(";
    if (options) {
        std::string text = options->full_text();
        std::string_view inner;
        // Takes one byte off each end, the brackets; the length test keeps the subtraction from
        // wrapping.
        if (text.size() >= 2) inner = std::string_view(text).substr(1, text.size() - 2);
        for (std::string_view piece : split(inner, ',')) {
            std::vector<std::string_view> kv = split(piece, '=');
            std::string_view key = trim(kv[0]);
            std::string_view value = kv.size() == 2 ? trim(kv[1]) : std::string_view();
            if (key != "width" && key != "height") continue;
            out += key;
            out += ": ";
            write_size(out, value);
            out += ", ";
        }
    }
    out += '"';
    // Backslashes and quotes are escaped so that the path cannot end the string literal early.
    for (char c : path) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += "\")";
    return {};
}

[[gnu::noinline]] Step convert_command_item(ConvertState& state, std::string& out, SyntaxNode node,
                                            const CommandTable& commands) {
    std::string_view name = command_name(node);
    // These three names are caught before convert_command looks into the table, so an alias given
    // to them there has no effect on the output.
    if (name == "item") return convert_item(out, state.indent, state.mode);
    if (name == "label") return convert_label(state, out, node);
    if (name == "includegraphics") return convert_includegraphics(out, node);
    return convert_command(state, out, node, commands);
}

}  // namespace

// Declared ahead because convert_element and the environment converters call each other.
Step convert_environment(ConvertState& state, std::string& out, SyntaxNode node, const CommandTable& commands);

Step convert_element(ConvertState& state, std::string& out, SyntaxNode element, const CommandTable& commands) {
    const K kind = element.kind();
    // Drops a blank that is the very next element after a line break: the break has already
    // written the indentation that replaces it. The flag is cleared by whatever element comes
    // next, so a later blank is kept.
    if (kind == K::Whitespace && element.is_token() && state.skip_space) {
        state.skip_space = false;
        return {};
    }
    state.skip_space = false;
    switch (kind) {
        // The converter itself writes bare parentheses, commas and semicolons to build calls, so
        // those from the source are escaped to stay literal: "(a,b)" in math becomes "\(a \,b \)".
        case K::LeftBracket:
            out += "\\[";
            return {};
        case K::RightBracket:
            out += "\\]";
            return {};
        case K::LeftParen:
            out += "\\(";
            return {};
        case K::RightParen:
            out += "\\)";
            return {};
        case K::Comma:
            out += "\\,";
            return {};
        case K::Slash:
            out += "\\/";
            return {};
        case K::Hash:
            out += "\\#";
            return {};
        case K::Asterisk:
            out += "\\*";
            return {};
        case K::AtSign:
            out += "\\@";
            return {};
        case K::Underscore:
            out += "\\_";
            return {};
        case K::Caret:
            out += "\\^";
            return {};
        case K::Apostrophe:
            out += "'";
            return {};
        case K::Ditto:
            out += "\\\"";
            return {};
        case K::Semicolon:
            out += "\\;";
            return {};
        // These write nothing. Math delimiters in particular are produced by convert_formula,
        // which knows whether math was already on.
        case K::LineComment:
        case K::LeftCurly:
        case K::RightCurly:
        case K::Dollar:
        case K::BeginMath:
        case K::EndMath:
        case K::DisabledBlock:
            return {};
        case K::ArgumentClause:
        case K::TextRun:
        case K::BracketGroup:
        case K::ParenGroup:
        case K::LeftRightItem:
        case K::Root:
            return convert_children(state, out, element, commands);
        case K::Error:
            return fail_unexpected(element);
        case K::LineBreak:
            out += element.text();
            out.append(state.indent, ' ');
            state.skip_space = true;
            return {};
        case K::Whitespace:
            out += element.text();
            return {};
        case K::Tilde:
            out += state.math ? "space.nobreak " : "\\~";
            return {};
        case K::Word:
            write_word(state, out, element.text());
            return {};
        case K::Ampersand:
            // A cases column starts a quad after the branch, as TeX sets it;
            // a bare alignment point would run "-x" into "x < 0".
            switch (state.mode) {
                // In a matrix the comma separates cells and the semicolon below separates rows.
                // The "zws" before them gives an empty cell some content.
                case EnvMode::Matrix:
                    out += "zws ,";
                    break;
                case EnvMode::Cases:
                    out += "&quad ";
                    break;
                default:
                    out += '&';
                    break;
            }
            return {};
        case K::NewLine:
            switch (state.mode) {
                case EnvMode::Matrix:
                    out += "zws ;";
                    break;
                // Branches are arguments of the cases call, so a comma ends one.
                case EnvMode::Cases:
                    out += ',';
                    break;
                case EnvMode::MathGroup:
                    break;
                default:
                    out += "\\ ";
                    break;
            }
            return {};
        case K::ClauseName:
            return write_delimiter(out, element.text(), commands);
        // Parents consume these name and clause tokens themselves: argument_elements filters out
        // CommandSym, and the environment converters skip the begin and end clauses. One that
        // arrives here stands outside its construct and is reported as an error.
        case K::CommandSym:
            return fail("command name outside of command");
        case K::BeginClause:
        case K::EndClause:
            return fail("clauses outside of environment");
        case K::MorlaBlock:
            out += element.full_text();
            return {};
        case K::EnvironmentItem:
            return convert_environment(state, out, element, commands);
        case K::CommandItem:
            return convert_command_item(state, out, element, commands);
        case K::CurlyGroup:
            return convert_group(state, out, element, commands);
        case K::AttachItem:
            return convert_attach(state, out, element, commands);
        case K::LeftRightClause:
            return convert_left_right(state, out, element, commands);
        case K::FormulaItem:
            return convert_formula(state, out, element, commands);
    }
    // The switch has no default, which lets compilers warn when a kind is added without a case; a
    // value outside the cases ends here.
    morla_utils::panic("a syntax element of no known kind");
}

namespace {

// After an environment: a label waiting for it is written once in text.
void label_tail(ConvertState& state, std::string& out) {
    // While math is on the label keeps waiting, so with nested environments the outermost one in
    // text writes it, after its closing "$".
    if (state.math || !state.pending_label) return;
    out += '<';
    out += *state.pending_label;
    out += '>';
    state.pending_label.reset();
}

bool is_clause(SyntaxNode n) { return n.kind() == K::BeginClause || n.kind() == K::EndClause; }

bool is_command_named(SyntaxNode n, std::string_view name) {
    return n.kind() == K::CommandItem && command_name(n) == name;
}

Step convert_body(ConvertState& state, std::string& out, SyntaxNode node, const CommandTable& commands) {
    for (SyntaxNode child : node.children())
        if (!is_clause(child)) KAVRIN_TRY(convert_element(state, out, child, commands));
    return {};
}

// Collects the arguments that follow the name in `\begin{...}`; without a begin clause the list is
// empty.
std::vector<SyntaxNode> begin_clause_arguments(SyntaxNode node) {
    std::vector<SyntaxNode> args;
    if (auto begin = node.first_child(K::BeginClause))
        for (SyntaxNode child : begin->children())
            if (child.kind() == K::ArgumentClause) args.push_back(child);
    return args;
}

[[gnu::noinline]] Step convert_plain(ConvertState& state, std::string& out, SyntaxNode node,
                                     std::string_view written, const CommandTable& commands) {
    // Labels directly in the body are written in place under Plain, even if this environment sits
    // in a figure or a table.
    const EnvMode old = state.mode;
    state.mode = EnvMode::Plain;
    out += '#';
    out += written;
    out += '[';
    KAVRIN_TRY(convert_body(state, out, node, commands));
    out += "];";
    restore_mode(state, old);
    label_tail(state, out);
    return {};
}

// Writes the environment as one math call. With Matrix mode, `a&b\\c` becomes "a zws ,b zws ;c "
// between the parentheses. Mode and math are set before the arguments are converted, because they
// are written as math too.
[[gnu::noinline]] Step convert_math_env(ConvertState& state, std::string& out, SyntaxNode node,
                                        std::string_view written, EnvMode mode, const CommandTable& commands) {
    const bool was_math = state.math;
    const EnvMode old = state.mode;
    state.mode = mode;
    state.math = true;
    if (!was_math) out += "$ ";
    out += written;
    out += '(';
    std::vector<SyntaxNode> args = begin_clause_arguments(node);
    // Arguments become named parameters numbered from 0, so they cannot be mistaken for cells: a
    // first argument `{lr}` gives "arg0: l r ,".
    for (std::size_t i = 0; i < args.size(); ++i) {
        out += "arg";
        out += std::to_string(i);
        out += ": ";
        KAVRIN_TRY(convert_element(state, out, args[i], commands));
        out += ',';
    }
    KAVRIN_TRY(convert_body(state, out, node, commands));
    out += ')';
    restore_mode(state, old);
    // Math must be off again before label_tail runs, or the label would stay pending.
    if (!was_math) {
        out += " $";
        state.math = false;
    }
    label_tail(state, out);
    return {};
}

[[gnu::noinline]] Step convert_figure(ConvertState& state, std::string& out, SyntaxNode node,
                                      std::string_view written, const CommandTable& commands) {
    std::optional<SyntaxNode> caption;
    // The caption goes into the parentheses ahead of the body, so it is searched for in a first
    // pass over the direct children. With several captions the last one is used.
    for (SyntaxNode child : node.children()) {
        if (!is_command_named(child, "caption")) continue;
        caption = child.first_child(K::ArgumentClause);
        if (!caption) return fail("\\caption command must have one argument");
    }
    const EnvMode old = state.mode;
    state.mode = EnvMode::Figure;
    out += '#';
    out += written;
    out += '(';
    if (caption) {
        out += "caption: [";
        KAVRIN_TRY(convert_element(state, out, *caption, commands));
        out += "],";
    }
    out += ")[";
    for (SyntaxNode child : node.children()) {
        // The caption has already been written above, and centering has no counterpart in the
        // output.
        if (is_clause(child) || is_command_named(child, "centering") || is_command_named(child, "caption"))
            continue;
        KAVRIN_TRY(convert_element(state, out, child, commands));
    }
    out += "];";
    restore_mode(state, old);
    label_tail(state, out);
    return {};
}

[[gnu::noinline]] Step convert_list(ConvertState& state, std::string& out, SyntaxNode node, EnvMode mode,
                                    const CommandTable& commands) {
    const EnvMode old = state.mode;
    state.mode = mode;
    // restore_mode takes these 2 back, which works because the mode at that point is again the
    // list's own. No call is written around the body; the markers come from its `\item` commands.
    state.indent += 2;
    KAVRIN_TRY(convert_body(state, out, node, commands));
    restore_mode(state, old);
    return {};
}

// Reads the column specification first, then writes the rows as bracketed cells. Column errors are
// found before anything is written.
[[gnu::noinline]] Step convert_table(ConvertState& state, std::string& out, SyntaxNode node,
                                     std::string_view written, const CommandTable& commands) {
    std::vector<SyntaxNode> args = begin_clause_arguments(node);
    if (args.empty()) return fail("tabular environment must have one argument");
    const std::string columns = inner_text(args.front());
    std::string align;
    std::vector<std::size_t> rules;
    std::size_t count = 0;
    for (std::size_t i = 0; i < columns.size();) {
        std::size_t len = 0;
        morla_utils::utf8::decode(columns, i, len);
        if (len == 0) len = 1;
        const char c = columns[i];
        if (len == 1 && (c == 'c' || c == 'l' || c == 'r')) {
            align += c == 'l' ? "left, " : c == 'c' ? "center, " : "right, ";
            ++count;
        } else if (len == 1 && c == '|') {
            // A rule is stored as the number of columns to its left. "|l|c|" gives the rules 0, 1
            // and 2, a count of 2 and the alignment "left, center, ". Characters other than c, l,
            // r and | fail, a space between columns included.
            rules.push_back(count);
        } else {
            return fail("unknown alignment: " + columns.substr(i, len));
        }
        i += len;
    }
    const EnvMode old = state.mode;
    state.mode = EnvMode::Table;
    out += '#';
    out += written;
    out += "(stroke: none,\ncolumns: ";
    out += std::to_string(count);
    out += ",\nalign: (";
    out += align;
    out += "),\n";
    for (std::size_t p : rules) {
        out += "table.vline(stroke: .5pt, x: ";
        out += std::to_string(p);
        out += "), ";
    }
    out += '\n';
    // Tells whether a "[" is open. A cell opens at its first element that is not a blank and
    // closes at `&` or `\\`, so in text `a & b \\` gives "[a ], [b ]," on one line.
    bool in_cell = false;
    for (SyntaxNode child : node.children()) {
        if (is_clause(child)) continue;
        const K k = child.kind();
        if (!in_cell) {
            if (k == K::LineBreak || k == K::Whitespace) continue;
            // A separator with no cell open stands for an empty cell, which is still written so
            // that later cells keep their columns.
            if (k == K::Ampersand) {
                out += "[], ";
                continue;
            }
            if (k == K::NewLine) {
                out += "[],\n";
                continue;
            }
            // Rules are recognized only where no cell is open, since they have to be written
            // between cells; the book-style outer rules below get the thicker stroke.
            if (is_command_named(child, "hline") || is_command_named(child, "midrule")) {
                out += "table.hline(stroke: .5pt),\n";
                continue;
            }
            if (is_command_named(child, "toprule") || is_command_named(child, "bottomrule")) {
                out += "table.hline(stroke: 1pt),\n";
                continue;
            }
            out += '[';
            in_cell = true;
        }
        if (k == K::Ampersand) {
            out += "], ";
            in_cell = false;
        } else if (k == K::NewLine) {
            out += "],\n";
            in_cell = false;
        } else {
            KAVRIN_TRY(convert_element(state, out, child, commands));
        }
    }
    // The last row may lack a closing `\\`, so its open cell is finished here.
    if (in_cell) out += "],\n";
    out += ");";
    restore_mode(state, old);
    label_tail(state, out);
    return {};
}

}  // namespace

// Looks the name up and lets the entry's context choose the converter. The alias, if there is one,
// replaces the name in the output; the two list kinds write no name at all.
Step convert_environment(ConvertState& state, std::string& out, SyntaxNode node, const CommandTable& commands) {
    auto env = kavrin_parser::EnvironmentItem::cast(node);
    std::optional<SyntaxNode> name_token = env ? env->name_token() : std::nullopt;
    if (!name_token) return fail("environment name must be non-empty");
    const std::string_view name = trim(name_token->text());
    const kavrin_commands::EnvForm* form = commands.environment(name);
    if (!form) return fail("unknown environment: \\" + std::string(name));
    const std::string_view written = form->alias ? std::string_view(*form->alias) : name;
    using Ctx = kavrin_commands::EnvContext;
    switch (form->ctx_feature) {
        case Ctx::None:
            return convert_plain(state, out, node, written, commands);
        case Ctx::IsMath:
            return convert_math_env(state, out, node, written, EnvMode::MathEnv, commands);
        case Ctx::IsMatrix:
            return convert_math_env(state, out, node, written, EnvMode::Matrix, commands);
        case Ctx::IsCases:
            return convert_math_env(state, out, node, written, EnvMode::Cases, commands);
        case Ctx::IsFigure:
            return convert_figure(state, out, node, written, commands);
        case Ctx::IsTable:
            return convert_table(state, out, node, written, commands);
        case Ctx::IsItemize:
            return convert_list(state, out, node, EnvMode::Itemize, commands);
        case Ctx::IsEnumerate:
            return convert_list(state, out, node, EnvMode::Enumerate, commands);
    }
    morla_utils::panic("an environment of no known context");
}

morla_utils::Result<std::string, std::string> tex_to_math(std::string_view text, const CommandTable* commands) {
    // Built on the first call, with thread-safe initialization, and never deleted, so it stays
    // usable while other static objects are being destroyed. It is built even when the caller
    // passes a table.
    static const CommandTable* const fallback = new CommandTable(kavrin_commands::default_commands());
    const CommandTable& used = commands ? *commands : *fallback;
    // Parsing and conversion must use the same table, as both depend on it for the commands in the
    // text.
    kavrin_parser::SyntaxTree tree = kavrin_parser::parse(text, used);
    std::string out;
    ConvertState state;
    Step step = convert_element(state, out, tree.root(), used);
    // The partial output is discarded together with the state, so converters need not undo their
    // changes when they fail.
    if (step.is_err()) return morla_utils::err("error: " + std::move(step).error().message);
    return out;
}

}  // namespace kavrin::converter
