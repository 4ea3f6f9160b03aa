// The syntax engine: reading sublime-syntax files (and their errors), the
// line machine on small definitions, the PowerShell definition, limits,
// and the built-in set.
#include "platform_highlight/syntax.hpp"

#include <algorithm>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "alternations.hpp"
#include "builtin.hpp"
#include "highlight_scopes.hpp"
#include "literals.hpp"
#include "regex.hpp"
#include "rules.hpp"
#include "starts.hpp"
#include "syntax_file.hpp"
#include "yaml_tree.hpp"

namespace {

using namespace platform_highlight;
using detail::ScopedPiece;

// On a parse error the test is marked as failed with the message and goes on with an empty
// definition, so the caller needs no check of its own.
SyntaxDefinition read(std::string_view yaml) {
    auto r = syntax_from_yaml(yaml);
    EXPECT_TRUE(r.is_ok()) << (r.is_err() ? r.error().message : "");
    return r.is_ok() ? std::move(r).value() : SyntaxDefinition{};
}

// Each line as "text|scopes" pieces, or "error: …".
std::vector<std::vector<std::string>> scopes(const SyntaxDefinition& def,
                                             std::vector<std::string_view> lines) {
    // An error comes before the line's pieces. An empty line gives an empty inner list, not a
    // missing one, so that the outer index stays the line number.
    std::vector<std::vector<std::string>> out;
    for (const detail::ScopedLine& l : detail::highlight_scopes(def, lines)) {
        std::vector<std::string> line;
        if (!l.error.empty()) line.push_back("error: " + l.error);
        for (const ScopedPiece& p : l.pieces) line.push_back(p.text + "|" + p.scopes);
        out.push_back(std::move(line));
    }
    return out;
}

using Lines = std::vector<std::vector<std::string>>;

// The state left by one line is the state the next begins in, so "b" on the second line is still
// inside the parenthesis opened on the first. `meta_scope` covers the text of the matches that
// enter and leave a context; `meta_content_scope` covers only what lies between them.
TEST(Syntax, PushPopAndSetCarryAcrossLines) {
    const SyntaxDefinition def = read(R"(
name: T
scope: source.t
contexts:
  main:
    - match: '\('
      scope: punctuation.open
      push: paren
    - match: '\['
      push: [[{meta_scope: first}], [{meta_scope: second}, {match: '\]', pop: 2}]]
  paren:
    - meta_scope: meta.paren
    - meta_content_scope: meta.inner
    - match: '\)'
      scope: punctuation.close
      pop: true
    - match: '='
      scope: keyword.set
      set: value
    - match: '\w+'
      scope: word
  value:
    - meta_scope: meta.value
    - match: '\d+'
      scope: number
      pop: true
)");
    // In "(=1)" the `=` swaps `paren` for `value`, so the stack does not grow. The digit then pops
    // `value` and lands in `main`, where no rule takes the ")", which is why it has only the
    // top-level scope.
    EXPECT_EQ(scopes(def, {"f(a", "b)x", "(=1)", "[x]y"}),
              (Lines{{"f|source.t", "(|source.t meta.paren punctuation.open",
                      "a|source.t meta.paren meta.inner word"},
                     {"b|source.t meta.paren meta.inner word", ")|source.t meta.paren punctuation.close",
                      "x|source.t"},
                     // `set` replaces the context: its text takes the new
                     // meta scope, not the old ones.
                     {"(|source.t meta.paren punctuation.open", "=|source.t meta.value keyword.set",
                      "1|source.t meta.value number", ")|source.t"},
                     // Two contexts pushed at once, both popped.
                     {"[x]|source.t first second", "y|source.t"}}));
}

// The third line begins inside the string that the second left open. "</xs>" is no escape, because
// `\1` stands for "js" there; the quote then closes the string and "</js>" ends the embedding.
// Pieces with equal scopes are joined, so "</xs>" and the quote come out as one.
TEST(Syntax, EmbedAndEscape) {
    const SyntaxDefinition def = read(R"(
scope: text.t
contexts:
  main:
    - match: '<(js)>'
      captures:
        1: tag.name
      embed: code
      embed_scope: source.embedded
      escape: '</(\1)>'
      escape_captures:
        0: tag.end
        1: tag.name
  code:
    - match: '"'
      push: str
    - match: '\w+'
      scope: ident
  str:
    - meta_scope: string
    - match: '"'
      pop: true
)");
    // The escape ends the embedded text even inside its string, and its
    // back-reference takes the text of the opening tag.
    EXPECT_EQ(scopes(def, {"<js>a \"x</js> b", "<js>\"", "</xs>\"</js>"}),
              (Lines{{"<|text.t", "js|text.t tag.name", ">|text.t", "a|text.t source.embedded ident",
                      " |text.t source.embedded", "\"x|text.t source.embedded string", "</|text.t tag.end",
                      "js|text.t tag.end tag.name", ">|text.t tag.end", " b|text.t"},
                     {"<|text.t", "js|text.t tag.name", ">|text.t", "\"|text.t source.embedded string"},
                     {"</xs>\"|text.t source.embedded string", "</|text.t tag.end",
                      "js|text.t tag.end tag.name", ">|text.t tag.end"}}));
}

// Capture scopes nest as their groups do: group 2 lies inside group 1, so "ab" carries `lhs` and
// then `name`. A group that took no part in the match adds nothing, as group 4 in "c=".
TEST(Syntax, CapturesAndBackReferences) {
    const SyntaxDefinition def = read(R"(
scope: source.t
contexts:
  main:
    - match: '((\w+)(=))(\d+)?'
      scope: assign
      captures:
        1: lhs
        2: name
        3: op
        4: value
    - match: '<<(\S+)'
      scope: heredoc.start
      push: heredoc
  heredoc:
    - meta_content_scope: string.heredoc
    - match: '^\1$'
      scope: heredoc.end
      pop: true
)");
    // The heredoc context is entered with "a.b" as the text of group 1. Read as a pattern, its dot
    // would let "axb" close the heredoc one line early; the second and third expected lines tell
    // the two readings apart.
    EXPECT_EQ(scopes(def, {"ab=12 c=", "<<a.b", "axb", "a.b", "x=1"}),
              (Lines{{"ab|source.t assign lhs name", "=|source.t assign lhs op", "12|source.t assign value",
                      " |source.t", "c|source.t assign lhs name", "=|source.t assign lhs op"},
                     {"<<a.b|source.t heredoc.start"},
                     // The pushing match's text is taken literally.
                     {"axb|source.t string.heredoc"},
                     {"a.b|source.t heredoc.end"},
                     {"x|source.t assign lhs name", "=|source.t assign lhs op", "1|source.t assign value"}}));
}

// The prototype's comment rule joins every context that does not opt out. `str` does with
// `meta_include_prototype: false`, so "# c" between quotes stays string text, while the "# d"
// after the closing quote is a comment again.
TEST(Syntax, PrototypeAndWithPrototype) {
    const SyntaxDefinition def = read(R"(
scope: source.t
contexts:
  prototype:
    - match: '#.*'
      scope: comment
  main:
    - match: '"'
      push: str
    - match: '\('
      push: group
      with_prototype:
        - match: '(?=\))'
          pop: true
  str:
    - meta_include_prototype: false
    - meta_scope: string
    - match: '"'
      pop: true
  group:
    - meta_scope: group
    - match: '\['
      push: inner
  inner:
    - meta_scope: inner
)");
    // At the ")" of the last line the added look-ahead pops `inner`, then `group`, taking no text
    // either time. The ")" is then plain text of `main` and joins the "y" after it.
    EXPECT_EQ(scopes(def, {"a # b", "\"# c\" # d", "([x)y"}),
              (Lines{{"a |source.t", "# b|source.t comment"},
                     {"\"# c\"|source.t string", " |source.t", "# d|source.t comment"},
                     // The pop that with_prototype adds works in every context
                     // pushed from there, one at a time.
                     {"(|source.t group", "[x|source.t group inner", ")y|source.t"}}));
}

// `clear_scopes: 1` takes away one scope from those below, here `outer`; `true` takes away all of
// them, the top-level scope included. The clearing lasts only as long as its context is on the
// stack.
TEST(Syntax, ClearScopes) {
    const SyntaxDefinition def = read(R"(
scope: source.t
contexts:
  main:
    - match: 'a'
      push: outer
  outer:
    - meta_scope: outer
    - match: 'b'
      push: cleared
    - match: 'd'
      push: all
  cleared:
    - clear_scopes: 1
    - meta_scope: cleared
    - match: 'c'
      scope: cee
      pop: true
  all:
    - clear_scopes: true
    - match: 'e'
      pop: true
)");
    // "b" already loses `outer`, because the text of a pushing match belongs to the context it
    // enters. After "c" pops, "x" has `outer` back. "dye" has no scope at all, and "z" shows that
    // the cleared scopes return.
    EXPECT_EQ(scopes(def, {"abcxdyez"}),
              (Lines{{"a|source.t outer", "b|source.t cleared", "c|source.t cleared cee", "x|source.t outer",
                      "dye|", "z|source.t outer"}}));
}

// `call` holds `{{ident}}` itself, so substitution has to go on inside the replaced text. Both
// rules match at "f"; the one written first wins. At "x" no parenthesis follows, so `ident` takes
// it.
TEST(Syntax, VariablesAreSubstitutedRecursively) {
    const SyntaxDefinition def = read(R"(
scope: source.t
variables:
  ident: '[a-z]+'
  call: '{{ident}}(?=\()'
contexts:
  main:
    - match: '{{call}}'
      scope: call
    - match: '{{ident}}'
      scope: word
)");
    // The "{{" at the end is text of the listing, not of the definition: substitution happens in
    // patterns only, and the braces come out as plain text.
    EXPECT_EQ(scopes(def, {"f(x) {{"}),
              (Lines{{"f|source.t call", "(|source.t", "x|source.t word", ") {{|source.t"}}));
}

// Lines are handed over without their break, yet patterns may ask for one. Of the two x in "ax x"
// only the last stands before the break and matches. The break itself never appears in a piece.
TEST(Syntax, LineBreakIsSeenAtTheEndOfALine) {
    const SyntaxDefinition def = read(R"(
scope: source.t
contexts:
  main:
    - match: '//'
      push: comment
    - match: 'x\n'
      scope: x.last
  comment:
    - meta_scope: comment
    - match: '$\n?'
      pop: true
)");
    // The comment ends on its own line by taking the break. Were the break not seen, the context
    // would have to end otherwise, and the "x" of the third line shows that `main` is back by
    // then.
    EXPECT_EQ(
        scopes(def, {"ax x", "// c", "x"}),
        (Lines{{"ax |source.t", "x|source.t x.last"}, {"// c|source.t comment"}, {"x|source.t x.last"}}));
}

// Rules that take no text could keep the machine at one place forever. The definition has both
// kinds: a look-ahead that changes nothing, and a push and pop that undo each other.
TEST(Syntax, MatchesThatTakeNothing) {
    const SyntaxDefinition def = read(R"(
scope: source.t
contexts:
  main:
    - match: '(?=x)'
      scope: nothing
    - match: '(?=y)'
      push: y
    - match: 'x'
      scope: ex
  y:
    - match: '(?=y)'
      pop: true
)");
    // An empty match without a stack operation gives way to the next rule;
    // an empty push and pop that would come back to the same context steps
    // over one character instead.
    EXPECT_EQ(scopes(def, {"axyb", "yé"}),
              (Lines{{"a|source.t", "x|source.t ex", "yb|source.t"}, {"yé|source.t"}}));
}

// The first rule can match nothing before the end of a line, so it gives no hint of where to look
// for it. Order must still decide at equal places: at "ab" both `pair` and `letter` match, and
// `pair` stands first.
TEST(Syntax, PatternsThatTryEveryPlaceKeepTheirOrder) {
    // Nothing tells where the first pattern may match (it may take
    // nothing): it is searched after the later ones, and still wins a tie
    // with them.
    const SyntaxDefinition def = read(R"(
scope: source.t
contexts:
  main:
    - match: '(?!z)(?:ab|(?=\s*$))'
      scope: pair
    - match: 'a'
      scope: letter
    - match: 'c+'
      scope: cs
)");
    // In "xxxxa ab" the first "a" is followed by a space, so only `letter` matches there; the
    // second starts "ab" and goes to `pair`. In the line of x alone, the first rule matches
    // nothing at the end, which splits no piece.
    EXPECT_EQ(scopes(def, {"xxxxab", "xxxxa ab", "ccab", "ab", "xxxxxxxxxx"}),
              (Lines{{"xxxx|source.t", "ab|source.t pair"},
                     {"xxxx|source.t", "a|source.t letter", " |source.t", "ab|source.t pair"},
                     {"cc|source.t cs", "ab|source.t pair"},
                     {"ab|source.t pair"},
                     {"xxxxxxxxxx|source.t"}}));
}

// One line enters `inner` several times, so a result kept from an earlier visit can be out of
// date. `\G` is the sharpest case, since its answer depends on where the search goes on: in "(yx)"
// the x follows a match of `y` and still counts as first.
TEST(Syntax, ContextsEnteredAgainOnALineSeeItAfresh) {
    const SyntaxDefinition def = read(R"(
scope: source.t
contexts:
  main:
    - match: '\('
      push: inner
  inner:
    - meta_scope: meta.inner
    - match: '\Gx'
      scope: first
    - match: '\bwhile\b'
      scope: keyword
    - match: 'y'
      scope: why
    - match: '\)'
      pop: true
)");
    // What a pattern found or missed on the way through one visit of a
    // context holds on the next visit only where it still can; a line that
    // lacked a pattern's text says nothing of the next line.
    EXPECT_EQ(scopes(def, {"(xy)(yx)(x)", "while (a while y)"}),
              (Lines{{"(|source.t meta.inner", "x|source.t meta.inner first", "y|source.t meta.inner why",
                      ")(|source.t meta.inner", "y|source.t meta.inner why", "x|source.t meta.inner first",
                      ")(|source.t meta.inner", "x|source.t meta.inner first", ")|source.t meta.inner"},
                     {"while |source.t", "(a |source.t meta.inner", "while|source.t meta.inner keyword",
                      " |source.t meta.inner", "y|source.t meta.inner why", ")|source.t meta.inner"}}));
}

// Both limits are reached on the first line of a listing, and the second line must come out as if
// nothing had happened.
TEST(Syntax, LimitsEndOnlyTheirLine) {
    const SyntaxDefinition deep = read(R"(
scope: source.t
contexts:
  main:
    - match: 'a'
      push: main
    - match: 'b'
      scope: bee
)");
    // Each "a" pushes `main` once more, so this line asks for 600 levels, past what the engine
    // allows. The pieces found up to then are dropped along with the line.
    const std::string many(600, 'a');
    const auto deep_lines = detail::highlight_scopes(deep, std::vector<std::string_view>{many, "b"});
    EXPECT_EQ(deep_lines[0].error, "contexts nest too deeply");
    EXPECT_TRUE(deep_lines[0].pieces.empty());
    ASSERT_EQ(deep_lines[1].pieces.size(), 1u);
    EXPECT_EQ(deep_lines[1].pieces[0].scopes, "source.t bee");

    // Nested repeats let a run of word characters be divided in exponentially many ways. The "!"
    // after the 40 letters makes `$` fail for each division, so the search from the first letter
    // runs into its limit; "ok" matches at once.
    const SyntaxDefinition slow = read(R"(
scope: source.t
contexts:
  main:
    - match: '(\w+\s?)*$'
      scope: slow
)");
    const std::string words = std::string(40, 'a') + "!";
    const auto slow_lines = detail::highlight_scopes(slow, std::vector<std::string_view>{words, "ok"});
    EXPECT_EQ(slow_lines[0].error, "a pattern search took too long");
    EXPECT_EQ(slow_lines[1].error, "");
}

// Positions count lines and columns from 0. An unsupported key is reported where the key stands, a
// bad value where the value stands, and a conflict between keys, such as `push` with `pop`, at the
// start of the rule.
TEST(Syntax, ParseErrorsSayWhere) {
    struct Case {
        std::string_view yaml;
        std::string_view message;
        std::uint32_t line, column;
    };
    const Case cases[] = {
        {"scope: s\ncontexts:\n  main: []\nextends: x\n", "unsupported key `extends`", 3, 0},
        {"scope: s\ncontexts:\n  main:\n    - match: a\n      branch_point: b\n",
         "unsupported key `branch_point`", 4, 6},
        {"scope: s\ncontexts:\n  main:\n    - include: a\n      apply_prototype: true\n",
         "unsupported key `apply_prototype`", 4, 6},
        {"scope: s\ncontexts:\n  other: []\n", "the definition has no context `main`", 2, 2},
        {"scope: s\ncontexts:\n  main:\n    - match: '(a'\n",
         "invalid pattern: end pattern with unmatched parenthesis", 3, 13},
        {"scope: s\ncontexts:\n  main:\n    - match: a\n      push: nowhere\n", "no context `nowhere`", 4,
         12},
        {"scope: s\nvariables:\n  a: '{{b}}'\n  b: 'x{{a}}'\ncontexts:\n  main:\n    - match: '{{a}}'\n",
         "the variable `a` refers to itself", 2, 5},
        {"scope: s\ncontexts:\n  main:\n    - match: '{{nope}}'\n", "no variable `nope`", 3, 13},
        {"scope: s\ncontexts:\n  main:\n    - match: a\n      embed: main\n", "`embed` needs `escape`", 3, 6},
        {"scope: s\ncontexts:\n  main:\n    - match: a\n      push: main\n      pop: true\n",
         "only one of `push`, `set`, `pop` and `embed` may be given", 3, 6},
        {"scope: s\ncontexts:\n  main:\n    - match: a\n      pop: maybe\n", "`pop` must be true or false", 4,
         11},
        {"scope: s\ncontexts:\n  main: [\n", "end of sequence flow not found", 3, 0},
        {"name: x\ncontexts:\n  main: []\n", "the definition has no `scope`", 0, 0},
    };
    for (const Case& c : cases) {
        auto r = syntax_from_yaml(c.yaml);
        ASSERT_TRUE(r.is_err()) << c.yaml;
        EXPECT_EQ(r.error().message, c.message) << c.yaml;
        // The position is optional in an error, so it is asserted before it is read; all of these
        // errors must have one.
        ASSERT_TRUE(r.error().position.has_value()) << c.yaml;
        EXPECT_EQ(r.error().position->line, c.line) << c.yaml;
        EXPECT_EQ(r.error().position->column, c.column) << c.yaml;
    }
    auto bad = syntax_from_yaml("scope: s\ncontexts:\n  main: []\n# \xff\n");
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error().message, "the file is not valid UTF-8");
    EXPECT_EQ(bad.error().position->line, 3u);
    EXPECT_EQ(bad.error().position->column, 2u);
}

// The file opens with a %YAML directive and has a `version`, both of which must be accepted. It
// has no `name`, so the default takes its place.
TEST(Syntax, DefinitionFields) {
    const SyntaxDefinition def = read(R"(%YAML 1.2
---
file_extensions: [a, b]
hidden_file_extensions: [c]
first_line_match: '^#!'
hidden: true
version: 2
scope: source.t
contexts:
  main: []
)");
    EXPECT_EQ(def.name, "Unnamed");
    // The hidden extensions follow the listed ones in the same vector, so a lookup by extension
    // needs only one list.
    EXPECT_EQ(def.file_extensions, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(def.hidden);
    EXPECT_EQ(def.first_line_match, "^#!");
    EXPECT_EQ(scopes(def, {"", "x"}), (Lines{{}, {"x|source.t"}}));
}

// Takes a name relative to the test data. A file that cannot be read gives an empty string, and
// the loops that read samples line by line then add nothing for it.
std::string file(const std::string& name) {
    std::ifstream in(std::string(DORVEX_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The definition is read from the source tree and not from a copy among the test data, so a change
// to the shipped file is tested directly.
TEST(Syntax, PowerShell) {
    // The program's one copy, built in with the document templates.
    std::ifstream in(std::string(DORVEX_SOURCE_DIR) +
                         "/packages/dorvex-render/templates/code-syntaxes/powershell.sublime-syntax",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const SyntaxDefinition def = read(text.str());
    EXPECT_EQ(def.name, "PowerShell");
    EXPECT_EQ(def.scope, "source.powershell");
    EXPECT_EQ(def.file_extensions, (std::vector<std::string>{"ps1", "psm1", "psd1", "powershell"}));
    // The prefix ends in a space, so it is joined straight to an inner scope. Text with the
    // top-level scope alone is written out in full instead, as it has no space after it.
    const std::string p = "source.powershell ";
    EXPECT_EQ(
        scopes(def, {"Get-ChildItem -Path $env:HOME", "$a -eq $true -notmatch $_", "@\"", "x \"@ `n $v",
                     "\"@", "<# c", "#> 0x1F 2.5kb [string[]]"}),
        (Lines{{"Get-ChildItem|" + p + "support.function.powershell", " |source.powershell",
                "-Path|" + p + "entity.other.attribute-name.parameter.powershell", " |source.powershell",
                "$env:HOME|" + p + "variable.other.readwrite.powershell"},
               {"$a|" + p + "variable.other.readwrite.powershell", " |source.powershell",
                "-eq|" + p + "keyword.operator.powershell", " |source.powershell",
                "$true|" + p + "constant.language.powershell", " |source.powershell",
                "-notmatch|" + p + "keyword.operator.powershell", " |source.powershell",
                "$_|" + p + "variable.language.powershell"},
               {"@\"|" + p +
                "string.quoted.double.heredoc.powershell punctuation.definition.string.begin.powershell"},
               // Only a line that starts with the closing quote ends it.
               {"x \"@ |" + p + "string.quoted.double.heredoc.powershell",
                "`n|" + p + "string.quoted.double.heredoc.powershell constant.character.escape.powershell",
                " |" + p + "string.quoted.double.heredoc.powershell",
                "$v|" + p + "string.quoted.double.heredoc.powershell variable.other.readwrite.powershell"},
               {"\"@|" + p + "string.quoted.double.heredoc.powershell"},
               {"<#|" + p + "comment.block.powershell punctuation.definition.comment.begin.powershell",
                " c|" + p + "comment.block.powershell"},
               {"#>|" + p + "comment.block.powershell", " |source.powershell",
                "0x1F|" + p + "constant.numeric.powershell", " |source.powershell",
                "2.5kb|" + p + "constant.numeric.powershell", " |source.powershell",
                "[string[]]|" + p + "storage.type.powershell"}}));
}

// The patterns of a built-in definition.
const std::deque<detail::Pattern>& builtin_patterns(std::string_view token) {
    // Static, so that the reference returned on failure stays valid. An empty deque lets the
    // caller's loop run zero times while the failure is already recorded.
    static const std::deque<detail::Pattern> kNone;
    const SyntaxDefinition* def = builtin_syntax_set().find_by_token(token);
    if (!def || !def->rules) {
        ADD_FAILURE() << "no built-in definition " << token;
        return kNone;
    }
    // The cast is needed because `all_patterns()` is called on rules that can be changed, while
    // `ready()` gives them as const.
    return const_cast<detail::SyntaxRules&>(def->rules->ready()).all_patterns();
}

// The result is a list of conditions that must all hold, each met by any one of its strings.
// `(?:struct|class)\s+(\w+)` gives one set of two words; `\(\s*\)` gives two sets, so a line needs
// both parentheses. An empty result means that nothing can be ruled out.
TEST(Syntax, RequiredLiterals) {
    // Every set holds a string each match needs; the most narrowing first.
    using Sets = std::vector<std::vector<std::string>>;
    struct Case {
        std::string_view pattern;
        Sets need;
    };
    // A string is cut wherever the text may vary: "ab?c" needs "a" and "c" but never "ac", as a
    // "b" may stand between them. In "a+bc" the longer "bc" comes first. One alternative without a
    // fixed string spoils the whole choice, as `\w` does in `a|\w`, and a group repeated zero
    // times needs nothing.
    const Case cases[] = {
        {"abc", {{"abc"}}},
        {"\\bif\\b|\\belse\\b", {{"if", "else"}}},
        {"(?:struct|class)\\s+(\\w+)", {{"struct", "class"}}},
        {"ab?c", {{"a"}, {"c"}}},
        {"a+bc", {{"bc"}, {"a"}}},
        {"x{0,1}yz", {{"yz"}}},
        // {1,0} is {0,1}, possessive.
        {"x{1,0}yz", {{"yz"}}},
        {"\\s+{0,1}(->)", {{"->"}}},
        // "{n}?" makes the count optional; "{n,m}+" repeats it.
        {"x{2}?yz", {{"yz"}}},
        {"\\(\\s*\\)", {{"("}, {")"}}},
        {"é?x", {{"x"}}},
        {"(?=foo)\\w+", {{"foo"}}},
        {"(?!foo)\\w+", {}},
        {"[abc]+", {{"a", "b", "c"}}},
        {"(?=\\s*[({])", {{"(", "{"}}},
        {"::\\s*~\\w+", {{"::"}, {"~"}}},
        {"[^abc]|[a-z]|[\\w]", {}},
        {"a|\\w", {}},
        {"(?i)abc", {}},
        {"(?x) a b", {}},
        {"(abc)*", {}},
        {"\\x{41}BC", {{"BC"}}},
        // Arguments of escapes and comments as the regex engine reads them;
        // anything else is not followed.
        {"\\x{zz}|ab", {}},
        {"\\xE9BC|\\uE9e9BC", {{"BC"}}},
        {"(?#a\\)|b)xy", {{"xy"}}},
        // A quantifier after a comment repeats the atom before it.
        {"a(?#)*b", {}},
        {"[[:alpha:]]_(\\])", {{"_"}, {"]"}}},
        // "[:" that opens no named set is a bracket itself.
        {"[[:a[:digit:]]xy", {{"xy"}}},
        {"", {}},
    };
    // Equality covers the order of the sets as well as their contents, because a search may profit
    // from trying the most narrowing one first.
    for (const Case& c : cases) EXPECT_EQ(detail::required_literals(c.pattern), c.need) << c.pattern;

    // Every match the built-in patterns find has one of each set they need.
    std::vector<std::string> samples = {
        "template <class T> auto f(T t) -> int { return R\"x(a)x\" + 0x1F; } // c\n",
        "def f(x: int = 1) -> list[str]: return [f\"{x!r}\", 'a', b'c']  # c\n",
        "{\"a\": [1, -2.5e3, true, null], \"b\": {\"c\": \"\\u00e9\"}}\n",
        "<div class=\"a\">&amp; <script>let x = `a${b}`;</script></div>\n",
        "# Title **bold** _it_ [link](http://x) `code`\n",
        "SELECT a.b, COUNT(*) FROM t WHERE c = 'd' -- e\n"};
    for (const char* name : {"sample.cpp", "sample.py", "sample.json", "sample.html", "sample.md",
                             "sample.sql", "sample.ts", "sample.rs", "sample.css"}) {
        std::stringstream text(file(std::string("pinned/") + name));
        // getline drops the line break and it is put back, since patterns can ask for it and the
        // highlighter also shows them one.
        for (std::string l; std::getline(text, l);) samples.push_back(l + "\n");
    }
    std::size_t checked = 0;
    detail::Searcher searcher;
    detail::Region region;
    for (std::string_view token :
         {"cpp", "python", "json", "html", "markdown", "sql", "js", "rust", "c", "css"}) {
        for (const detail::Pattern& p : builtin_patterns(token)) {
            const auto& need = p.regex.required();
            // Patterns without a required string make no claim to test. Those with back-references
            // are left out as their text depends on the match that entered their context, and
            // those without a compiled regex cannot be searched.
            if (need.empty() || p.backrefs || !p.regex.get()) continue;
            for (const std::string& line : samples) {
                for (std::size_t at = 0; at < line.size(); ++at) {
                    if (searcher.search(p.regex.get(), line, at, region) != detail::SearchOutcome::Found)
                        break;
                    // The strings are looked for in the whole line and not within the match: a
                    // look-around can need text that the match itself does not take, as `(?=foo)`
                    // does.
                    for (const std::vector<std::string>& set : need) {
                        const bool has = std::any_of(set.begin(), set.end(), [&](const std::string& s) {
                            return line.find(s) != std::string::npos;
                        });
                        ASSERT_TRUE(has) << token << ": " << p.regex.source() << " on " << line;
                    }
                    ++checked;
                    // The loop's own increment then moves one byte past the start of this match,
                    // so matches that overlap it are found too.
                    at = static_cast<std::size_t>(region.begin(0));
                }
            }
        }
    }
    // A lower bound on the matches checked. Without it the loops above would also pass if no
    // definition or sample had been read.
    EXPECT_GT(checked, 500u);
}

// Plain text is a pattern that matches exactly one string, and the result is that string without
// its escapes: `\(\)` gives "()". A quantifier, a dot or a class such as `\s` makes the answer
// nullopt.
TEST(Syntax, PlainTextAndSingleClasses) {
    EXPECT_EQ(detail::plain_text("\\{\\s"), std::nullopt);
    EXPECT_EQ(detail::plain_text("->"), std::optional<std::string>("->"));
    EXPECT_EQ(detail::plain_text("\\(\\)"), std::optional<std::string>("()"));
    EXPECT_EQ(detail::plain_text("}\\)]"), std::optional<std::string>("})]"));
    EXPECT_EQ(detail::plain_text("ab?"), std::nullopt);
    EXPECT_EQ(detail::plain_text("a.b"), std::nullopt);
    using Beyond = detail::CharClass::Beyond;
    // Membership is known exactly for ASCII characters through a table. For the rest there is one
    // answer for all of them: `Never`, `Always`, or `Maybe` where the engine has to be asked.
    struct Case {
        std::string_view pattern;
        std::string_view in, out;  // ASCII characters in and out of the class
        Beyond beyond;
    };
    // `[^a-z]` excludes ASCII letters only, so each character past ASCII is in it. `[^,\s]`
    // excludes white space, which also exists past ASCII, so the answer there is `Maybe`. A "]"
    // directly after the opening bracket or its "^" is a member, not the end.
    const Case cases[] = {
        {"[-%*+/]", "-%*+/", "a,=", Beyond::Never},   {"[^,\\s]", "a}x-", ", \t\n", Beyond::Maybe},
        {"[^]\\s]", "a}", "] ", Beyond::Maybe},       {"[a-cx\\-]", "abcx-", "d_", Beyond::Never},
        {"[^a-z]", "A,9", "az", Beyond::Always},      {"[\\h_]", "09afAF_", "g-", Beyond::Never},
        {"[\\H]", "g-", "0a", Beyond::Always},        {"[]a]", "]a", "b", Beyond::Never},
        {"[[:alpha:]_]", "aZ_", "0-", Beyond::Maybe}, {"[^[:^digit:]]", "09", "a ", Beyond::Maybe},
    };
    for (const Case& c : cases) {
        // The whole pattern must be one class: `[a]+` and `x[a]` are refused further down, as are
        // classes with parts that are not followed, such as intersections and `\p`.
        const auto cls = detail::single_class(c.pattern);
        ASSERT_TRUE(cls) << c.pattern;
        for (char x : c.in) EXPECT_TRUE(cls->ascii[static_cast<unsigned char>(x)]) << c.pattern << " " << x;
        for (char x : c.out) EXPECT_FALSE(cls->ascii[static_cast<unsigned char>(x)]) << c.pattern << " " << x;
        EXPECT_EQ(cls->beyond, c.beyond) << c.pattern;
    }
    for (std::string_view p : {"[[:Alpha:]]", "[[:l:]]", "[a&&b]", "[é]", "[a]+", "[\\p{L}]", "x[a]",
                               "[\\x41]", "[^\\&-)]", "[w-\\|]"})
        EXPECT_EQ(detail::single_class(p), std::nullopt) << p;
}

// A mark means that a match may start there, not that one does. Missing a real start would lose a
// match, whereas a mark too many only costs an attempt.
TEST(Syntax, MatchStarts) {
    // The places each pattern may start a match at ('^' marks them) in a
    // line; "" where nothing is known.
    struct Case {
        std::string_view pattern, line, starts;
    };
    // For `\bclass\b` on "a class,xclass" only index 2 is marked. The "c" at index 9 follows the
    // word character "x", so the boundary before it cannot hold.
    const Case cases[] = {
        {"(?:\\s++|(?<=\\W)|(?=\\W)|^|\\n?$|\\A|\\Z)((?<!\\w)(?:if|do)(?!\\w))", "  if(double)x=do;",
         "^^^  ^        ^"},
        {"\\bclass\\b", "a class,xclass", "  ^      "},
        {"(?:^|(?<=[;}]))\\s*+(\\w+)", "a b;c", "^^^ ^"},
        {"(?<!\\w)\\.?\\d", "a1 .2(3", "   ^^ ^"},
        {"x?(?=y)y|\\[", "axy[yb", " ^^^^ "},
        {"(?<=\\W)(a|\\b\\.)", "a.a .", "^ ^ ^"},
        {"(?:ab|\\Aa)", "aab", "^^ "},
        {"\\<a", "a<a", "^^^"},
        {"x{1,0}y|z{2}", "axyzb", " ^^^ "},
        // A match may be empty, or start anywhere; what is not followed.
        {"a?", "", ""},
        {"(?=a)", "", ""},
        {"a|", "", ""},
        {"(?:a|b)*c*", "", ""},
        {"[^x]|x", "", ""},
        {"(?i)a", "", ""},
        {"a\\Kb", "", ""},
        {"\\1a|b", "", ""},
        {"(?(1)a|b)", "", ""},
        {"(a", "", ""},
        {" (?#)*b", "", ""},
    };
    for (const Case& c : cases) {
        const auto starts = detail::match_starts(c.pattern);
        // Empty marks stand for "nothing known" and not for "no place": the function must then
        // give no result at all. That is the case for each pattern that can match nothing, since
        // such a match can start anywhere.
        if (c.starts.empty()) {
            EXPECT_FALSE(starts) << c.pattern;
            continue;
        }
        ASSERT_TRUE(starts) << c.pattern;
        std::string got;
        for (std::size_t i = 0; i < c.line.size(); ++i) got += starts->may_start(c.line, i) ? '^' : ' ';
        // Marks may end early and are filled up with spaces to the length of the line. They must
        // not be longer than the line, as the subtraction is unsigned.
        EXPECT_EQ(got, std::string(c.starts) + std::string(c.line.size() - c.starts.size(), ' '))
            << c.pattern;
    }

    // Every match the built-in patterns find, from every place a search
    // starts at, starts where they say it may.
    std::vector<std::string> lines;
    for (const char* name : {"sample.cpp", "sample.py", "sample.rb", "sample.rs", "sample.ts", "sample.sh",
                             "sample.sql", "sample.go", "sample.css", "sample.html", "sample.md"}) {
        std::stringstream text(file(std::string("pinned/") + name));
        for (std::string l; std::getline(text, l);) lines.push_back(l + "\n");
    }
    // Puts a letter and several spaces from past ASCII right beside keywords. There a word
    // boundary or `\s` depends on a character of several bytes, which a look at one byte before
    // the match does not settle.
    lines.push_back("x\u00e9if \u2003do\u00a0for\u3000/* c */ while\n");
    detail::Searcher searcher;
    detail::Region region;
    std::size_t known = 0;
    for (std::string_view token :
         {"cpp", "python", "ruby", "rust", "ts", "bash", "sql", "go", "css", "html", "markdown"}) {
        for (const detail::Pattern& p : builtin_patterns(token)) {
            const auto& starts = p.regex.starts();
            if (!starts || !p.regex.get()) continue;
            // Counts patterns whose starts are known, whether or not any line matches them.
            ++known;
            for (const std::string& line : lines) {
                for (std::size_t at = 0; at < line.size(); ++at) {
                    // Skips the second and later bytes of a UTF-8 character, which have the form
                    // 10xxxxxx; a search begins only at the first byte. Of "é", stored as C3 A9,
                    // the A9 is passed over.
                    if ((static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) continue;
                    if (searcher.search(p.regex.get(), line, at, region) != detail::SearchOutcome::Found)
                        break;
                    const auto begin = static_cast<std::size_t>(region.begin(0));
                    // Known starts imply a match that takes at least one byte. An empty match here
                    // would mean that a pattern was wrongly judged unable to match nothing.
                    ASSERT_LT(begin, static_cast<std::size_t>(region.end(0))) << p.regex.source();
                    ASSERT_TRUE(starts->may_start(line, begin))
                        << token << ": " << p.regex.source() << " on " << line << " at " << begin;
                    at = begin;
                }
            }
        }
    }
    EXPECT_GT(known, 1000u);
}

// Folding merges words that begin alike, so the engine reads their common beginning once. It must
// keep the order of the alternatives, because the first that matches wins even when a later one is
// longer.
TEST(Syntax, FoldedAndGuardedPatternsMatchAsWritten) {
    using Folded = std::optional<std::string>;
    struct Case {
        std::string_view pattern;
        Folded folded;
    };
    // On "ac", `ab|a|ac` takes just "a", as that word comes before "ac". The folded `a(?:b||c)`
    // does the same: "b" fails, then the empty alternative matches before "c" is tried. A repeated
    // word can be dropped, as in `(if|in|if|is)`, since it cannot match where its first copy
    // failed.
    const Case cases[] = {
        {"\\b(?:static|struct|switch)\\b", Folded("\\b(?:s(?:t(?:atic|ruct)|witch))\\b")},
        // A word that begins another keeps its place among them.
        {"ab|a|ac", Folded("a(?:b||c)")},
        {"abx|a|aby", Folded("a(?:bx||by)")},
        {"(if|in|if|is)", Folded("(i(?:f|n|s))")},
        {"(?<!\\.)(\\.foo|\\.bar|\\.baz)", Folded("(?<!\\.)(\\.(?:foo|ba(?:r|z)))")},
        {"(?<!(?:\\W|^)(?:and|as|asm))x", Folded("(?<!(?:\\W|^)(?:a(?:nd|s(?:|m))))x")},
        {"(?:ab|ac|ad)+|(?:x|y|z)", Folded("(?:a(?:b|c|d))+|(?:x|y|z)")},
        {"(?#a\\)|(?:b)(?:ab|ac|ad)", Folded("(?#a\\)|(?:b)(?:a(?:b|c|d))")},
        {"\\x{(?:ab|ac|ad)}", std::nullopt},
        // Not words, or nothing shared.
        {"(?:ab?|ac|ad)", std::nullopt},
        {"(?:a|b|c)", std::nullopt},
        {"[(?:ab|ac|ad)]", std::nullopt},
        {"(?:a.|ab|ac)", std::nullopt},
        // Case-insensitive and extended parts are not followed.
        {"(?i)(?:ab|ac|ad)", std::nullopt},
        {"(?x: ab | ac | ad )", std::nullopt},
    };
    // A nullopt says that nothing was folded. A pattern with some groups that fold and some that
    // do not, such as `(?:x|y|z)`, still gives a result in which the latter are unchanged.
    for (const Case& c : cases) EXPECT_EQ(detail::fold_word_alternations(c.pattern), c.folded) << c.pattern;

    // The built-in patterns, folded and guarded where they start, and as
    // written find the same matches with the same groups from every place
    // where a search starts.
    std::vector<std::string> lines;
    for (const char* name : {"sample.cpp", "sample.py", "sample.rb", "sample.rs", "sample.ts", "sample.sh",
                             "sample.sql", "sample.go", "sample.css", "sample.html"}) {
        std::stringstream text(file(std::string("pinned/") + name));
        for (std::string l; std::getline(text, l);) lines.push_back(l + "\n");
    }
    detail::Searcher searcher;
    detail::Region a, b;
    std::size_t folded = 0;
    for (std::string_view token :
         {"cpp", "python", "ruby", "rust", "ts", "bash", "sql", "go", "css", "html"}) {
        for (const detail::Pattern& p : builtin_patterns(token)) {
            // Without a fold and without known starts there is nothing that could make the two
            // forms differ, so such patterns are skipped.
            if (!detail::fold_word_alternations(p.regex.source()) && !p.regex.starts()) continue;
            // The second argument asks for the pattern just as written, which makes this the
            // reference for the one the definition uses.
            const detail::Regex written(p.regex.source(), false);
            if (!p.regex.get() || !written.get()) continue;
            ++folded;
            for (const std::string& line : lines) {
                // The end of the line is included, unlike in the loops of the earlier tests,
                // because these patterns may also match nothing there. The step forward is made at
                // the bottom of the loop, one past the start of the match.
                for (std::size_t at = 0; at <= line.size();) {
                    const auto x = searcher.search(p.regex.get(), line, at, a);
                    // The outcomes are compared before they are looked at, so the two forms must
                    // also agree where nothing is found.
                    ASSERT_EQ(x, searcher.search(written.get(), line, at, b))
                        << p.regex.source() << " on " << line;
                    if (x != detail::SearchOutcome::Found) break;
                    // Folding may add only groups that do not capture. One more capturing group
                    // would shift the numbers that capture scopes and back-references go by.
                    ASSERT_EQ(a.groups(), b.groups());
                    for (int g = 0; g < a.groups(); ++g) {
                        ASSERT_EQ(a.begin(g), b.begin(g)) << p.regex.source() << " on " << line;
                        ASSERT_EQ(a.end(g), b.end(g)) << p.regex.source() << " on " << line;
                    }
                    at = static_cast<std::size_t>(a.begin(0)) + 1;
                }
            }
        }
    }
    EXPECT_GT(folded, 1000u);
}

// ---- the built-in set ---------------------------------------------------------

TEST(BuiltinSyntaxes, AnswerTheTokensOfCodeListings) {
    // `token` is the name a listing is marked with, `scope` the top-level scope of the definition
    // it must lead to, and `sample` a short text in that language.
    struct Case {
        std::string_view token, scope, sample;
    };
    const Case cases[] = {
        {"python", "source.python", "def f(x): return 'a'  # c"},
        {"js", "source.js", "const x = `a${b}` // c"},
        {"ts", "source.ts", "let x: number = 1;"},
        {"tsx", "source.tsx", "const a = <div className=\"x\">{b}</div>;"},
        {"json", "source.json", "{\"a\": [1, true, null]}"},
        {"yaml", "source.yaml", "key: [1, 'two'] # c"},
        {"xml", "text.xml", "<a href=\"x\">&amp;</a>"},
        {"sql", "source.sql", "SELECT a FROM t WHERE b = 'c';"},
        {"cs", "source.cs", "public class A { int x = 1; }"},
        {"java", "source.java", "public static void main(String[] a) {}"},
        {"c", "source.c", "#include <stdio.h>\nint main(void) { return 0; }"},
        {"cpp", "source.cpp", "template <class T> auto f(T t) -> int { return 0; }"},
        {"go", "source.go", "func main() { fmt.Println(\"hi\") }"},
        {"rust", "source.rust", "fn main() { let x = 1; }"},
        {"ruby", "source.ruby", "def f; puts \"a#{b}\"; end"},
        {"php", "source.php", "<?php echo $a; ?>"},
        {"bash", "source.shell", "if [ -f x ]; then echo \"$a\"; fi"},
        {"bat", "source.batchfile", "@echo off\nset A=1"},
        {"ini", "source.ini", "[section]\nkey = value"},
        {"toml", "source.toml", "[a]\nb = \"c\""},
        {"css", "source.css", "a { color: red; }"},
        {"scss", "source.css.scss", "$x: 1px; a { b: $x; }"},
        {"kotlin", "source.kotlin", "fun main() { val x = 1 }"},
        {"swift", "source.swift", "func f() -> Int { return 1 }"},
        {"r", "source.r", "x <- function(a) a + 1"},
        {"lua", "source.lua", "local function f() return 1 end"},
        {"perl", "source.perl", "my $x = 1; print \"$x\\n\";"},
        {"txt", "text.plain", "plain"},
        {"RUST", "source.rust", "fn f() {}"},
    };
    for (const Case& c : cases) {
        // Tokens are found without regard to case: "RUST" leads to the same definition as "rust".
        const SyntaxDefinition* def = builtin_syntax_set().find_by_token(c.token);
        ASSERT_NE(def, nullptr) << c.token;
        EXPECT_EQ(def->scope, c.scope) << c.token;
        std::vector<std::string_view> lines;
        // Splits the sample at its line breaks. A break at the very end would not add an empty
        // line, since the loop stops once nothing is left.
        for (std::string_view rest = c.sample; !rest.empty();) {
            const std::size_t nl = rest.find('\n');
            lines.push_back(rest.substr(0, nl));
            rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        }
        std::vector<std::string> seen;
        for (const detail::ScopedLine& l : detail::highlight_scopes(*def, lines)) {
            EXPECT_EQ(l.error, "") << c.token;
            for (const ScopedPiece& p : l.pieces) {
                // Keeps each distinct scope string once, over all lines of the sample.
                if (std::find(seen.begin(), seen.end(), p.scopes) == seen.end()) seen.push_back(p.scopes);
            }
        }
        // Real rules at work: more than the one top-level scope.
        if (c.token != "txt") {
            // A definition whose rules never matched would give one string only, the top-level
            // scope. Asking for at least three shows that several rules took part.
            EXPECT_GT(seen.size(), 2u) << c.token;
        }
    }
    // PowerShell has its definition among the document templates and must not be answered by this
    // set as well.
    EXPECT_EQ(builtin_syntax_set().find_by_token("powershell"), nullptr);
}

TEST(BuiltinSyntaxes, RustKeywords) {
    const SyntaxDefinition* rust = builtin_syntax_set().find_by_token("rust");
    ASSERT_NE(rust, nullptr);
    const auto lines = detail::highlight_scopes(*rust, std::vector<std::string_view>{"fn main() {}"});
    ASSERT_FALSE(lines[0].pieces.empty());
    EXPECT_EQ(lines[0].pieces[0].text, "fn");
    // Looks for the word anywhere in the scopes, so the test does not depend on the exact name of
    // the keyword scope.
    EXPECT_NE(lines[0].pieces[0].scopes.find("keyword"), std::string::npos) << lines[0].pieces[0].scopes;
}

// The scopes of the piece `text` on line `line` (from 0).
std::string scopes_at(std::string_view token, std::vector<std::string_view> lines, std::size_t line,
                      std::string_view text) {
    // Failures come back as text in parentheses that contains no scope name. A check that expects
    // a scope then fails and shows the reason.
    const SyntaxDefinition* def = builtin_syntax_set().find_by_token(token);
    if (!def) return "(no definition)";
    const std::vector<detail::ScopedLine> scoped = detail::highlight_scopes(*def, lines);
    // `at` throws for a line past the end instead of reading beyond the vector. The text must
    // equal a whole piece, and the first such piece on the line counts.
    for (const ScopedPiece& p : scoped.at(line).pieces) {
        if (p.text == text) return p.scopes;
    }
    return "(no such piece)";
}

TEST(BuiltinSyntaxes, ContextsEnteredWhereTheirStartEnded) {
    // `\G` of the converted grammars holds only where the match that entered
    // a context ended: the start tag of a style element ends at its `>`, and
    // what follows is the embedded language.
    EXPECT_NE(scopes_at("html", {"<style>", "a { color: red; }", "</style>"}, 1, "color").find("source.css"),
              std::string::npos);
    // The script element has to behave as the style element does: from the line after the start
    // tag on, the text belongs to the embedded language.
    EXPECT_NE(scopes_at("html", {"<script>", "let x = 1;", "</script>"}, 1, "let").find("source.js"),
              std::string::npos);
    // A fence that takes its line's break still opens the fenced language.
    EXPECT_NE(scopes_at("markdown", {"```rust", "fn main() {}", "```"}, 1, "fn").find("keyword"),
              std::string::npos);
    // A command's name ends at its end: its arguments are not names.
    const std::string option = scopes_at("bash", {"set -e x"}, 0, "e");
    // This alone would also hold for the text that `scopes_at` returns on failure; the check after
    // it requires that a real piece was found.
    EXPECT_EQ(option.find("entity.name.command"), std::string::npos) << option;
    EXPECT_NE(option.find("constant.other.option"), std::string::npos) << option;
}

// Reads each definition directly from its stored tree into fresh rules. A broken definition is
// thus reported here by its scope, even if no other test uses it.
TEST(BuiltinSyntaxes, EveryDefinitionReadsAndItsPatternsCompile) {
    std::size_t count = 0;
    for (const SyntaxDefinition& def : builtin_syntax_set().syntaxes()) {
        auto tree = detail::builtin_syntax_tree(def.scope);
        ASSERT_TRUE(tree.is_ok()) << def.scope << ": " << tree.error().message;
        detail::SyntaxRules rules;
        // Set before the tree is read, so that references by scope from one built-in definition to
        // another have something to be resolved with.
        rules.resolver = detail::builtin_rules_by_scope;
        auto r = detail::read_syntax_tree(tree.value(), true, rules);
        EXPECT_TRUE(r.is_ok()) << def.scope << ": " << (r.is_err() ? r.error().message : "") << " at line "
                               << (r.is_err() && r.error().position ? r.error().position->line + 1 : 0);
        ++count;
    }
    // Keeps the loop from passing on an empty or cut-down set, where it would have checked little
    // or nothing.
    EXPECT_GT(count, 200u);
    const std::string notices = builtin_syntax_notices();
    EXPECT_NE(notices.find("MIT License"), std::string::npos);
    EXPECT_NE(notices.find("THIRD-PARTY SOFTWARE NOTICES"), std::string::npos);
}

TEST(BuiltinSyntaxes, EmbeddedSyntaxesAreReachedByScope) {
    // The embedded definition is named by its scope and is not part of this file, so it has to
    // come from the built-in set even though this definition does not.
    const SyntaxDefinition def = read(R"(
scope: text.t
contexts:
  main:
    - match: '<json>'
      embed: scope:source.json
      escape: '</json>'
)");
    const auto lines = detail::highlight_scopes(def, std::vector<std::string_view>{"<json>[true]</json>"});
    // Starts as false and is set only by a piece whose text is "true", so the test also fails if
    // the JSON rules do not split that word off.
    bool json = false;
    for (const ScopedPiece& p : lines[0].pieces) {
        if (p.text == "true") json = p.scopes.find("constant.language.json") != std::string::npos;
    }
    EXPECT_TRUE(json);
}

}  // namespace

namespace {

// Writes a number seven bits at a time, lowest first, with the top bit set on each byte but the
// last. 300 becomes AC 02: the low seven bits are 2C, marked to AC, and 2 remains. Numbers below
// 128 take one byte.
void put32(std::string& out, std::uint32_t v) {
    for (; v >= 0x80; v >>= 7) out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    out.push_back(static_cast<char>(v));
}

// A node as the stored tree writes it: kind, plain, its position (here the
// same as the node before), then its text or how far back each node it
// holds stands.
std::string tree_node(std::uint8_t kind, std::string_view text, std::vector<std::uint32_t> back = {}) {
    // The first five bytes are fixed: kind, plain and three zeros for the position. Some cases
    // below cut a node after them with `substr(0, 5)` and put their own length or count there.
    std::string n;
    n.push_back(static_cast<char>(kind));
    n.push_back(0);
    n.append(3, '\0');
    if (kind == 1) {
        put32(n, static_cast<std::uint32_t>(text.size()));
        n += text;
    } else if (kind >= 2) {
        // A mapping counts its pairs and not its nodes: each pair has two references, the key and
        // then the value.
        put32(n, static_cast<std::uint32_t>(kind == 3 ? back.size() / 2 : back.size()));
        for (std::uint32_t k : back) put32(n, k);
    }
    return n;
}

// Count and root are written as given, without regard to `nodes`, so that a test can state numbers
// that do not fit. The header takes seven bytes.
std::string tree_of(std::uint32_t count, std::uint32_t root, std::string_view nodes) {
    std::string t = "DVXYT1\n";
    put32(t, count);
    put32(t, root);
    t += nodes;
    return t;
}

}  // namespace

// The listing has each kind of node the format must keep: quoted and plain scalars, an empty
// value, a list, a mapping inside a list, and an alias.
TEST(YamlTree, ReadsBackWhatWasWritten) {
    const char* yaml = R"(name: "C"
plain: true
empty:
list: [a, 'b c', "dé"]
base: &b
  - match: x
    scope: s
again: *b
)";
    auto doc = detail::YamlDocument::parse(yaml);
    ASSERT_TRUE(doc.is_ok());
    auto back = detail::YamlDocument::load(doc.value().serialize());
    ASSERT_TRUE(back.is_ok()) << back.error().message;
    EXPECT_TRUE(detail::same_tree(*back.value().root(), *doc.value().root()));
    // An alias still shares its anchor's node, and plain scalars stay plain.
    const detail::YamlNode& root = *back.value().root();
    // `get` gives pointers, so this asks for the very same node and not merely an equal one.
    EXPECT_EQ(root.get("base"), root.get("again"));
    // The flag has to survive because a plain `true` and a quoted "true" have the same text and
    // only the flag tells them apart.
    EXPECT_TRUE(root.get("plain")->plain);
    EXPECT_FALSE(root.get("name")->plain);
    EXPECT_EQ(root.get("empty")->kind, detail::YamlNode::Kind::Null);
    EXPECT_EQ(root.get("list")->items[2]->text, "dé");
    // Positions are kept as well, which lets errors in a stored definition still name a place. The
    // list stands on the fourth line, which is 3 when counted from 0.
    EXPECT_EQ(root.get("list")->items[1]->at.line, 3u);
    // A different tree is told apart.
    auto other = detail::YamlDocument::parse(std::string(yaml) + "more: 1\n");
    ASSERT_TRUE(other.is_ok());
    // Shows that `same_tree` can say no; without this, the comparison above would prove little.
    EXPECT_FALSE(detail::same_tree(*back.value().root(), *other.value().root()));
}

TEST(YamlTree, RefusesBytesThatAreNoTree) {
    auto doc = detail::YamlDocument::parse("a: [1, 2, {b: c}]\nd: e\n");
    ASSERT_TRUE(doc.is_ok());
    const std::string good = doc.value().serialize();
    ASSERT_TRUE(detail::YamlDocument::load(good).is_ok());
    // Cut short anywhere, or with a byte more.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_TRUE(detail::YamlDocument::load(good.substr(0, n)).is_err()) << n;
    // The nodes must use up the bytes exactly, so a single one left over is refused like a missing
    // one.
    EXPECT_TRUE(detail::YamlDocument::load(good + "x").is_err());

    std::string deep;
    // Builds a chain: node 0 is a scalar, and each later node is a list whose only item is the
    // node just before it. With node 299 as the root, the tree nests 300 deep.
    for (std::uint32_t i = 0; i < 300; ++i) deep += i == 0 ? tree_node(1, "x") : tree_node(2, "", {1});
    // References count backwards from the node that holds them, so only nodes already read can be
    // reached and no cycle can form. From node 1, a distance of 0 is the node itself and 2 lies
    // before node 0; both must be refused.
    const struct {
        const char* what;
        // Traced sizes: the mapping node takes eight bytes, five fixed ones, the count and two
        // references, so cutting it to seven loses the value. The bytes FF FF FF 7F claim
        // 268435455 items with nothing after them. In FF FF FF FF 1F the fifth byte brings bits
        // from 28 up, and 1F needs five of them, one more than 32 bits leave.
        std::string bytes;
    } cases[] = {
        {"another header", "DVXYT2\n" + good.substr(7)},
        {"no node", tree_of(0, 0, "")},
        {"a root past the nodes", tree_of(1, 1, tree_node(1, "x"))},
        {"a reference to itself", tree_of(2, 1, tree_node(1, "x") + tree_node(2, "", {0}))},
        {"a reference before the first node", tree_of(2, 1, tree_node(1, "x") + tree_node(2, "", {2}))},
        {"an unknown kind", tree_of(1, 0, tree_node(7, ""))},
        {"text that is not UTF-8", tree_of(1, 0, tree_node(1, "\xff"))},
        {"a mapping's key without its value", tree_of(2, 1, tree_node(1, "k") + tree_node(3, "", {1, 1}).substr(0, 7))},
        {"more items than bytes", tree_of(1, 0, tree_node(2, "").substr(0, 5) + "\xff\xff\xff\x7f")},
        {"a number past 32 bits", tree_of(1, 0, tree_node(1, "").substr(0, 5) + "\xff\xff\xff\xff\x1f")},
        {"nesting past the parser's bound", tree_of(300, 299, deep)},
    };
    for (const auto& c : cases) EXPECT_TRUE(detail::YamlDocument::load(c.bytes).is_err()) << c.what;
    // The same chain within the bound reads.
    std::string shallow;
    for (std::uint32_t i = 0; i < 200; ++i) shallow += i == 0 ? tree_node(1, "x") : tree_node(2, "", {1});
    // Together with the chain of 300 above, this holds the bound on nesting between the two: deep
    // but ordinary trees must go on loading.
    EXPECT_TRUE(detail::YamlDocument::load(tree_of(200, 199, shallow)).is_ok());
}
