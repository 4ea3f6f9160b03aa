/*
 * Checks the parser by comparing the indented dump of each parsed text with an expected tree, and
 * the tree classes by calling them directly. Most parser cases are input and dump pairs run
 * through one helper with the default command table. Together they fix how malformed input is
 * represented: the parser still returns a tree, with incomplete nodes or Error elements in it. The
 * last tests drive the builder by hand and parse very deep nesting on an enlarged stack.
 */
#include "kavrin_parser/parser.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"
#include "morla_utils/utf8.hpp"

namespace {

using namespace kavrin_parser;
using K = TexSyntaxKind;

SyntaxTree parse_default(std::string_view text) { return parse(text, kavrin_commands::default_commands()); }
// The dump is an owned string, built before the temporary tree behind the nodes is destroyed.
std::string tree(std::string_view text) { return dump(parse_default(text).root()); }

struct DumpCase {
    const char* input;
    // Compared in full, including the newline that ends every line of a dump.
    const char* dump;
};

// Uses EXPECT, so one failing case does not hide those after it; the input is printed to tell them
// apart.
void expect_dumps(const std::vector<DumpCase>& cases) {
    for (const DumpCase& c : cases) EXPECT_EQ(tree(c.input), c.dump) << c.input;
}

// An argument is a single character or a whole group, so `\frac12` splits the word into "1" and
// "2", while `\frac1{23}` takes "1" and the group. Characters left over return to the enclosing
// list: of three Greek letters the third becomes ordinary text. Missing arguments are not an
// error; the command just has fewer ArgumentClause children, so readers must not assume that a
// count is met.
TEST(Parser, ArgumentsByCountAndPattern) {
    // Parentheses do not form a group as an argument: `\hat(x)` takes only "(" and leaves the rest
    // outside. In `\sqrt{x` the CurlyGroup is kept without a RightCurly, so the last child of a
    // group need not be its closer. Empty input still yields a Root, with no children.
    expect_dumps({
        {"", "Root\n"},
        {R"~(\frac12)~", R"~(Root
  CommandItem
    CommandSym "\frac"
    ArgumentClause
      Word "1"
    ArgumentClause
      Word "2"
)~"},
        {R"~(\frac1{23})~", R"~(Root
  CommandItem
    CommandSym "\frac"
    ArgumentClause
      Word "1"
    ArgumentClause
      CurlyGroup
        LeftCurly "{"
        TextRun
          Word "23"
        RightCurly "}"
)~"},
        {R"~(\frac)~", R"~(Root
  CommandItem
    CommandSym "\frac"
)~"},
        // Characters, not bytes: each Greek letter is one argument.
        {"\\frac \xce\xb1\xce\xb2\xce\xb3",
         "Root\n  CommandItem\n    CommandSym \"\\frac\"\n    ArgumentClause\n"
         "      Word \"\xce\xb1\"\n    ArgumentClause\n      Word \"\xce\xb2\"\n"
         "  TextRun\n    Word \"\xce\xb3\"\n"},
        // Trivia before an accepted argument are dropped; after the last one they stay.
        {R"~(\frac {1} {2} x)~", R"~(Root
  CommandItem
    CommandSym "\frac"
    ArgumentClause
      CurlyGroup
        LeftCurly "{"
        TextRun
          Word "1"
        RightCurly "}"
    ArgumentClause
      CurlyGroup
        LeftCurly "{"
        TextRun
          Word "2"
        RightCurly "}"
  Whitespace " "
  TextRun
    Word "x"
)~"},
        {R"~(\sqrt[3]{x})~", R"~(Root
  CommandItem
    CommandSym "\sqrt"
    ArgumentClause
      BracketGroup
        LeftBracket "["
        TextRun
          Word "3"
        RightBracket "]"
    ArgumentClause
      CurlyGroup
        LeftCurly "{"
        TextRun
          Word "x"
        RightCurly "}"
)~"},
        // "tb" cannot begin a match of "{,b}t": the brackets are plain tokens.
        {R"~(\sqrt{x}[3])~", R"~(Root
  CommandItem
    CommandSym "\sqrt"
    ArgumentClause
      CurlyGroup
        LeftCurly "{"
        TextRun
          Word "x"
        RightCurly "}"
  LeftBracket "["
  TextRun
    Word "3"
  RightBracket "]"
)~"},
        {R"~(\hat(x))~", R"~(Root
  CommandItem
    CommandSym "\hat"
    ArgumentClause
      LeftParen "("
  TextRun
    Word "x"
  RightParen ")"
)~"},
        {"\\\xc3\xa9", "Root\n  CommandItem\n    CommandSym \"\\\xc3\xa9\"\n"},
        {R"~(\sqrt{x)~", R"~(Root
  CommandItem
    CommandSym "\sqrt"
    ArgumentClause
      CurlyGroup
        LeftCurly "{"
        TextRun
          Word "x"
)~"},
    });
}

// `\over` takes all earlier items of its list as the left argument and the rest as the right one.
// The name is therefore the second child, not the first. A second `\over` lands in the right
// argument, so `a \over b \over c` nests as a over (b over c). Braces limit the reach: in `{a
// \over b} c` the c stays outside. `\limits` wraps the `\sum` before it, and the script then takes
// that whole command as its base.
TEST(Parser, LeftAndInfixCommandsWrapEarlierItems) {
    // A space after a word joins its TextRun, while a space right after a command stands alone
    // before the next run. In the matrix case the left argument starts after the BeginClause and
    // the right one ends before the `&`, so `\over` stays within its cell.
    expect_dumps({
        {R"~(a+b \over c+d)~", R"~(Root
  CommandItem
    ArgumentClause
      TextRun
        Word "a+b"
        Whitespace " "
    CommandSym "\over"
    ArgumentClause
      Whitespace " "
      TextRun
        Word "c+d"
)~"},
        {R"~(a \over b \over c)~", R"~(Root
  CommandItem
    ArgumentClause
      TextRun
        Word "a"
        Whitespace " "
    CommandSym "\over"
    ArgumentClause
      CommandItem
        ArgumentClause
          Whitespace " "
          TextRun
            Word "b"
            Whitespace " "
        CommandSym "\over"
        ArgumentClause
          Whitespace " "
          TextRun
            Word "c"
)~"},
        {R"~({a \over b} c)~", R"~(Root
  CurlyGroup
    LeftCurly "{"
    CommandItem
      ArgumentClause
        TextRun
          Word "a"
          Whitespace " "
      CommandSym "\over"
      ArgumentClause
        Whitespace " "
        TextRun
          Word "b"
    RightCurly "}"
  Whitespace " "
  TextRun
    Word "c"
)~"},
        {R"~(\displaystyle a+b)~", R"~(Root
  CommandItem
    CommandSym "\displaystyle"
    ArgumentClause
      Whitespace " "
      TextRun
        Word "a+b"
)~"},
        {R"~(\sum\limits^n)~", R"~(Root
  AttachItem
    ArgumentClause
      CommandItem
        ArgumentClause
          CommandItem
            CommandSym "\sum"
        CommandSym "\limits"
    Caret "^"
    Word "n"
)~"},
        // The items an infix command wrapped are one node: an attachment after
        // the cell's end takes it as its base instead of a position past it.
        {R"~(\begin{matrix} a {c} {d} \over e & ^2 \end{matrix})~", R"~(Root
  EnvironmentItem
    BeginClause
      ClauseName "matrix"
    AttachItem
      ArgumentClause
        CommandItem
          ArgumentClause
            Whitespace " "
            TextRun
              Word "a"
              Whitespace " "
            CurlyGroup
              LeftCurly "{"
              TextRun
                Word "c"
              RightCurly "}"
            Whitespace " "
            CurlyGroup
              LeftCurly "{"
              TextRun
                Word "d"
              RightCurly "}"
            Whitespace " "
          CommandSym "\over"
          ArgumentClause
            Whitespace " "
            TextRun
              Word "e"
              Whitespace " "
        Ampersand "&"
        Whitespace " "
      Caret "^"
      Word "2"
    Whitespace " "
    EndClause
      ClauseName "matrix"
)~"},
    });
}

// A script takes one character or one group: `x^23` raises only "2", and "3" starts a new run.
// Scripts nest to the left, so in `x^2_3` the item for "_" has the item for "^" as its base, and a
// reader has to descend to find both.
TEST(Parser, Attachments) {
    // Without anything before it, `^2` gives an AttachItem that lacks its ArgumentClause, so the
    // base is optional. A lone apostrophe gives no AttachItem at all and stays a plain token under
    // the root.
    expect_dumps({
        {"x^2_3", R"~(Root
  AttachItem
    ArgumentClause
      AttachItem
        ArgumentClause
          TextRun
            Word "x"
        Caret "^"
        Word "2"
    Underscore "_"
    Word "3"
)~"},
        {"x^23", R"~(Root
  AttachItem
    ArgumentClause
      TextRun
        Word "x"
    Caret "^"
    Word "2"
  TextRun
    Word "3"
)~"},
        {"^2", R"~(Root
  AttachItem
    Caret "^"
    Word "2"
)~"},
        {"x'", R"~(Root
  AttachItem
    ArgumentClause
      TextRun
        Word "x"
    Apostrophe "'"
)~"},
        {"'", "Root\n  Apostrophe \"'\"\n"},
        {"x^{2", R"~(Root
  AttachItem
    ArgumentClause
      TextRun
        Word "x"
    Caret "^"
    CurlyGroup
      LeftCurly "{"
      TextRun
        Word "2"
)~"},
    });
}

// Two adjacent dollars are one token. In `$a$$b$` the "$$" therefore closes the first formula, "b"
// becomes plain text and the last "$" opens a formula that never ends. With a space between them
// the two formulas stay apart. Any EndMath closes a formula opened by BeginMath, so `\(x\]` is one
// FormulaItem, and the mismatch shows only through is_valid().
TEST(Parser, FormulasGroupsAndStrayClosers) {
    // A closer with no opener is wrapped in an Error node and parsing goes on. For a stray
    // `\end{x}` that node holds just the name.
    expect_dumps({
        {"$a$$b$", R"~(Root
  FormulaItem
    Dollar "$"
    TextRun
      Word "a"
    Dollar "$$"
  TextRun
    Word "b"
  FormulaItem
    Dollar "$"
)~"},
        {"$a$ $b$", R"~(Root
  FormulaItem
    Dollar "$"
    TextRun
      Word "a"
    Dollar "$"
  Whitespace " "
  FormulaItem
    Dollar "$"
    TextRun
      Word "b"
    Dollar "$"
)~"},
        {R"~(\(x\])~", R"~(Root
  FormulaItem
    BeginMath "\("
    TextRun
      Word "x"
    EndMath "\]"
)~"},
        {"{a}}", R"~(Root
  CurlyGroup
    LeftCurly "{"
    TextRun
      Word "a"
    RightCurly "}"
  Error
    RightCurly "}"
)~"},
        {R"~(\end{x}\))~", R"~(Root
  Error
    ClauseName "x"
  Error
    EndMath "\)"
)~"},
    });
}

// Cells and rows are not nodes: `&` and `\\` are siblings of the cell contents in one flat list.
// The clauses store the environment name without `\begin`, `\end` or the braces around it, so
// full_text() of an environment does not give back the source. `array` takes its column group into
// the BeginClause, after the name. A missing `\end` leaves out the EndClause.
TEST(Parser, EnvironmentsAndLeftRight) {
    // A delimiter after `\left` or `\right` is one token. A character keeps its own kind, such as
    // LeftParen, while a command such as `\langle` is stored as a ClauseName. In `\left.x` only
    // the "." is taken from the word. Without `\right` the item has a single LeftRightClause.
    expect_dumps({
        {R"~(\begin{pmatrix} a & b \\ c \end{pmatrix})~", R"~(Root
  EnvironmentItem
    BeginClause
      ClauseName "pmatrix"
    Whitespace " "
    TextRun
      Word "a"
      Whitespace " "
    Ampersand "&"
    Whitespace " "
    TextRun
      Word "b"
      Whitespace " "
    NewLine "\\"
    Whitespace " "
    TextRun
      Word "c"
      Whitespace " "
    EndClause
      ClauseName "pmatrix"
)~"},
        // Names are not compared.
        {R"~(\begin{x}a\end{y})~", R"~(Root
  EnvironmentItem
    BeginClause
      ClauseName "x"
    TextRun
      Word "a"
    EndClause
      ClauseName "y"
)~"},
        {R"~(\begin{array}{cc}a)~", R"~(Root
  EnvironmentItem
    BeginClause
      ClauseName "array"
      ArgumentClause
        CurlyGroup
          LeftCurly "{"
          TextRun
            Word "cc"
          RightCurly "}"
    TextRun
      Word "a"
)~"},
        // A `}` ends the body and is left to the enclosing list.
        {R"~(\begin{matrix}a}b)~", R"~(Root
  EnvironmentItem
    BeginClause
      ClauseName "matrix"
    TextRun
      Word "a"
  Error
    RightCurly "}"
  TextRun
    Word "b"
)~"},
        {R"~(\left( x \right))~", R"~(Root
  LeftRightItem
    LeftRightClause
      CommandSym "\left"
      LeftParen "("
    Whitespace " "
    TextRun
      Word "x"
      Whitespace " "
    LeftRightClause
      CommandSym "\right"
      RightParen ")"
)~"},
        {R"~(\left\langle x\right\rangle)~", R"~(Root
  LeftRightItem
    LeftRightClause
      CommandSym "\left"
      ClauseName "\langle"
    Whitespace " "
    TextRun
      Word "x"
    LeftRightClause
      CommandSym "\right"
      ClauseName "\rangle"
)~"},
        {R"~(\left.)~", R"~(Root
  LeftRightItem
    LeftRightClause
      CommandSym "\left"
      Word "."
)~"},
        {R"~(\left.x)~", R"~(Root
  LeftRightItem
    LeftRightClause
      CommandSym "\left"
      Word "."
    TextRun
      Word "x"
)~"},
    });
}

// The content of a conditional block is kept as flat tokens, not parsed into items. Conditionals
// inside are counted: in the first case the inner `\ifx` claims the first `\fi`, which stays in
// the block as a token, and the second `\fi` ends the block. The outer `\iffalse` and `\fi` leave
// no token behind.
TEST(Parser, ConditionalBlocksAndMacros) {
    // Macros are expanded before the tree is built. The definition leaves no node, and `\m{2}`
    // with the body `\frac#1#1` parses like `\frac22`, with "2" as both arguments.
    expect_dumps({
        {R"~(\iffalse a \ifx b \fi c \fi d)~", R"~(Root
  DisabledBlock
    Whitespace " "
    Word "a"
    Whitespace " "
    CommandSym "\ifx"
    Whitespace " "
    Word "b"
    Whitespace " "
    CommandSym "\fi"
    Whitespace " "
    Word "c"
    Whitespace " "
  Whitespace " "
  TextRun
    Word "d"
)~"},
        {R"~(\ifmorla #x\fi)~", R"~(Root
  MorlaBlock
    Whitespace " "
    Hash "#"
    Word "x"
)~"},
        {R"~(\newcommand{\m}[1]{\frac#1#1}\m{2})~", R"~(Root
  CommandItem
    CommandSym "\frac"
    ArgumentClause
      Word "2"
    ArgumentClause
      Word "2"
)~"},
    });
}

TEST(Syntax, Accessors) {
    struct Case {
        const char* input;
        bool valid, is_inline;
    };
    // The two flags are independent: `\(a\]` is not valid yet inline, since only the opener
    // decides the latter. The lone "$" covers a formula with a single child.
    for (const Case& c :
         {Case{"$a$", true, true}, Case{"$$a$$", true, false}, Case{R"~(\(a\))~", true, true},
          Case{R"~(\[a\])~", true, false}, Case{R"~(\(a\])~", false, true}, Case{R"~(\[a\))~", false, false},
          Case{"$a$$", false, true}, Case{"$", false, true}, Case{R"~(\[)~", false, false}}) {
        SyntaxTree t = parse_default(c.input);
        auto f = FormulaItem::cast(t.root().child(0));
        // ASSERT rather than EXPECT, because the next lines dereference the result.
        ASSERT_TRUE(f) << c.input;
        EXPECT_EQ(f->is_valid(), c.valid) << c.input;
        EXPECT_EQ(f->is_inline(), c.is_inline) << c.input;
    }

    SyntaxTree t = parse_default(R"~(a \over b \begin{cases}x\end{cases})~");
    SyntaxNode over = t.root().child(0);
    auto cmd = CommandItem::cast(over);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->name_token()->text(), "\\over");
    EXPECT_FALSE(FormulaItem::cast(over));
    EXPECT_FALSE(EnvironmentItem::cast(over));
    // Children of the infix command are the left argument, the name and the right argument, so
    // index 2 is the right one. The environment is its last child, behind a space and the run "b".
    SyntaxNode right = over.child(2);
    auto env = EnvironmentItem::cast(right.child(right.child_count() - 1));
    ASSERT_TRUE(env);
    EXPECT_EQ(env->begin_clause()->kind(), K::BeginClause);
    EXPECT_EQ(env->name_token()->text(), "cases");
    EXPECT_EQ(kind_name(K::Root), "Root");
    // 44 is the highest valid value and 45 the first one refused, so a kind added to the enum must
    // move both lines.
    EXPECT_EQ(kind_from_raw(44), K::Root);
    EXPECT_THROW(kind_from_raw(45), morla_utils::InternalError);
}

TEST(Syntax, BuilderRefusesBadCheckpointsAndShares) {
    {
        GreenBuilder b("ab");
        b.start_node(K::Root);
        // Nothing has been added yet, so even one step past the current position is beyond the
        // pending children.
        auto beyond = GreenBuilder::Checkpoint{b.checkpoint().pos + 1};
        EXPECT_THROW(b.start_node_at(beyond, K::TextRun), morla_utils::InternalError);
    }
    {
        GreenBuilder b("ab");
        b.start_node(K::Root);
        b.token(K::Word, "a");
        auto before = b.checkpoint();
        b.start_node(K::CurlyGroup);
        (void)before;
        // The CurlyGroup was opened after "a", at position 1. Position 0 would pull "a" out of the
        // root and into a node inside the group.
        EXPECT_THROW(b.start_node_at(GreenBuilder::Checkpoint{0}, K::TextRun), morla_utils::InternalError);
    }
    {
        GreenBuilder b("ab");
        b.token(K::Word, "a");
        b.token(K::Word, "b");
        // Two loose tokens and no enclosing node: finish() wants exactly one element, and it must
        // be a node.
        EXPECT_THROW(b.finish(), morla_utils::InternalError);
    }
    // Texts from outside the source are kept in the tree.
    GreenBuilder b("x");
    b.start_node(K::Root);
    // The temporary string is gone after this statement, so the test passes only if the builder
    // has copied it.
    b.token(K::CommandSym, std::string("\\fi"));
    b.finish_node();
    SyntaxTree own = b.finish();
    EXPECT_EQ(own.root().child(0).text(), "\\fi");
    // The source "x" does not appear, because full_text() joins tokens and no token covers it.
    EXPECT_EQ(own.root().full_text(), "\\fi");
}

// Depth of the deepest `CurlyGroup` chain from the root, walked without recursion.
std::size_t curly_depth(SyntaxNode n) {
    std::size_t depth = 0;
    while (n.child_count() > 0) {
        // Follows just the first CurlyGroup at each level. That is the whole chain for the inputs
        // used here, where a group holds at most one other group.
        auto g = n.first_child(K::CurlyGroup);
        if (!g) break;
        ++depth;
        n = *g;
    }
    return depth;
}

// Whether a token of `kind` with `text` lies anywhere below `n`.
bool has_token(SyntaxNode n, K kind, std::string_view text) {
    std::vector<SyntaxNode> stack{n};
    while (!stack.empty()) {
        SyntaxNode c = stack.back();
        stack.pop_back();
        if (c.is_token() && c.kind() == kind && c.text() == text) return true;
        // A token has an empty child range, so it adds nothing here and needs no separate branch.
        for (SyntaxNode g : c.children()) stack.push_back(g);
    }
    return false;
}

TEST(Parser, DeepNestingIsBounded) {
    // Parsing this deep needs more stack than a thread may have by default, so the test asks for
    // 32 MiB times the platform's scale.
    morla_utils::run_with_stack((std::size_t(32) << 20) * morla_utils::stack_scale(), [] {
        const std::string groups = std::string(8191, '{') + "x" + std::string(8191, '}');
        SyntaxTree t = parse_default(groups);
        EXPECT_EQ(curly_depth(t.root()), 8191u);
        // Equal text shows that each brace, including the closers, ended up in the tree exactly
        // once and in order.
        EXPECT_EQ(t.root().full_text(), groups);

        // Past the bound an opener is kept as an error token and nothing recurses further.
        const std::string deeper = std::string(kMaxNesting + 500, '{');
        SyntaxTree d = parse_default(deeper);
        // Of the kMaxNesting + 500 openers only the first kMaxNesting become groups. The full text
        // still matches, so the other 500 are kept as well.
        EXPECT_EQ(curly_depth(d.root()), kMaxNesting);
        EXPECT_EQ(d.root().full_text(), deeper);
        EXPECT_TRUE(has_token(d.root(), K::Error, "{"));

        // A macro that nests itself ends at the expansion bound, with the
        // stream's message kept although it is no slice of the text.
        SyntaxTree m = parse_default(R"~(\newcommand{\a}{\frac{\a}}\a)~");
        EXPECT_TRUE(has_token(m.root(), K::Error, "macro expansion limit reached"));
    });
}

}  // namespace
