/*
 * Checks how definitions are read, how calls expand and where expansion stops. Most tests run a
 * text through read_stream() and compare the served tokens, written as strings such as `Word(a)`,
 * with a list. The rest look at the macro table of a stream or call mark_parameters() on raw
 * tokens.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "support.hpp"

namespace {

using namespace kavrin_lexer::testing;
using namespace kavrin_lexer;

struct Case {
    std::string input;
    Strings tokens;
};

// A mismatch does not end the loop, so one run reports every failing case with its input.
void check_all(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(read_stream(c->input), c->tokens) << c->input;
}

TEST(Macros, Definitions) {
    // A name counts as defined only if it is a macro. `\alpha` is a known command but no macro, so
    // `\newcommand` takes it silently, whereas `\renewcommand{\beta}` reports an error.
    // `\newcommand` itself is a macro, hence its error. The count in brackets may carry a sign, as
    // `[+2]` shows, but 10 is refused.
    const Case cases[] = {
        {"\\newcommand{\\R}{\\mathbb{R}}\\R^2",
         {"Cmd(\\mathbb)", "Left{", "Word(R)", "Right}", "Caret(^)", "Word(2)"}},
        // Name not in braces: the declaration is dropped, the rest read as usual.
        {"\\newcommand\\R{x}", {"Cmd(\\R)", "Left{", "Word(x)", "Right}"}},
        {"\\newcommand{\\f}[2]{#1/#2}\\f ab", {"Word(a)", "Slash(/)", "Word(b)"}},
        // A failed definition drops what it read; the rest is read as usual.
        {"\\newcommand{\\f}[10]{#1}\\f a", {"Left{", "Hash(#)", "Word(1)", "Right}", "Cmd(\\f)", "Word(a)"}},
        {"\\newcommand{\\f}[x]{#1}\\f a", {"Left{", "Hash(#)", "Word(1)", "Right}", "Cmd(\\f)", "Word(a)"}},
        {"\\newcommand{\\f}[+2]{#2#1}\\f ab", {"Word(b)", "Word(a)"}},
        {"\\newcommand{\\f}[1][0]{#1}\\f", {"Word(0)"}},
        {"\\newcommand{\\x}{a#}\\x", {"Word(a)", "Hash(#)"}},
        {"\\newcommand{\\x} {y}\\x", {"Left{", "Word(y)", "Right}"}},
        {"\\newcommand{\\begin{x}}{y}", {"Left{", "Word(y)", "Right}"}},
        // Redefinitions: reported with the name, and still made.
        {"\\newcommand{\\alpha}{a}\\alpha", {"Word(a)"}},
        {"\\newcommand{\\x}{a}\\newcommand{\\x}{b}\\x", {"Error(x)", "Word(b)"}},
        {"\\newcommand{\\newcommand}{a}", {"Error(newcommand)"}},
        {"\\renewcommand{\\beta}{b}\\beta", {"Error(beta)", "Word(b)"}},
        {"\\newcommand{\\x}{a}\\renewcommand{\\x}{b}\\x", {"Word(b)"}},
        {"\\newcommand{\\x}{a}\\providecommand{\\x}{b}\\x", {"Word(a)"}},
        {"\\providecommand{\\x}{b}\\x", {"Word(b)"}},
        {"\\DeclareRobustCommand{\\x}{c}\\x", {"Word(c)"}},
        {"\\newcommand*{\\x}{s}\\x", {"Word(s)"}},
        {"\\newenvironment{pm}{\\begin{pmatrix}}{\\end{pmatrix}}\\begin{pm}x\\end{pm}",
         {"Begin(pmatrix)", "Word(x)", "End(pmatrix)"}},
        {"\\newenvironment{pm}{(}\\begin{pm}x\\end{pm}", {"Begin(pm)", "Word(x)", "End(pm)"}},
        {"\\DeclareTextCommand{\\x}{y}",
         {"Cmd(\\DeclareTextCommand)", "Left{", "Cmd(\\x)", "Right}", "Left{", "Word(y)", "Right}"}},
        {"\\begin{newcommand}x\\end{newcommand}", {"Begin(newcommand)", "Word(x)", "End(newcommand)"}},
        {"\\newcommand{\\x}", {}},
    };
    check_all(std::begin(cases), std::end(cases));
}

TEST(Macros, Expansion) {
    // An unbraced argument is one character of a word, even if it takes two bytes: `\f abc` uses
    // `a` and `b` and leaves `c`. A braced argument loses its braces. Given arguments fill from
    // `#1` on, and the default stands in for a missing one, so `[2][0]` with `\f a` gives `a+0`.
    // Commands and environments have separate names: defining `\e` leaves `\begin{e}` alone, and
    // the reverse.
    const Case cases[] = {
        {"\\newcommand{\\f}[2]{#1+#2}\\f ab", {"Word(a)", "Word(+)", "Word(b)"}},
        {"\\newcommand{\\f}[2]{#1+#2}\\f a b", {"Word(a)", "Word(+)", "Word(b)"}},
        {"\\newcommand{\\f}[2]{#1+#2}\\f {x}y", {"Word(x)", "Word(+)", "Word(y)"}},
        {"\\newcommand{\\f}[2]{#1+#2}\\f abc", {"Word(a)", "Word(+)", "Word(b)", "Word(c)"}},
        {"\\newcommand{\\f}[2]{#1+#2}\\f \xce\xb1\xce\xb2", {"Word(\xce\xb1)", "Word(+)", "Word(\xce\xb2)"}},
        {"\\newcommand{\\f}[2]{#1+#2}\\f a", {"Error(invalid number of arguments)"}},
        {"\\newcommand{\\f}[2][0]{#1+#2}\\f a", {"Word(a)", "Word(+)", "Word(0)"}},
        {"\\newcommand{\\f}[1]{#1#1}\\f{xy}", {"Word(xy)", "Word(xy)"}},
        {"\\newcommand{\\f}[1]{{#3}}\\f{x}", {"Left{", "Right}"}},
        {"\\newcommand{\\f}[1]{#1}\\f[x]", {"Left[", "Word(x)", "Right]"}},
        {"\\newcommand{\\f}[1]{#1}\\f\\alpha", {"Cmd(\\alpha)"}},
        {"\\newcommand{\\a}{x}\\newcommand{\\b}{\\a\\a}\\b", {"Word(x)", "Word(x)"}},
        {"\\newcommand{\\a}{\\newcommand{\\b}{y}}\\a\\b", {"Word(y)"}},
        {"\\newcommand{\\a}{\\kavrinrecurse{\\newcommand{\\g}[1]{#1!}}}\\a\\g z", {"Word(z)", "Word(!)"}},
        {"\\newenvironment{b}{[}{]}\\begin{b}x\\end{b}", {"Left[", "Word(x)", "Right]"}},
        {"\\newenvironment{b}{[}{]}\\begin{b}\\begin{b}x\\end{b}\\end{b}",
         {"Left[", "Left[", "Word(x)", "Right]", "Right]"}},
        {"\\newenvironment{b}{[}{]}\\begin{b}x\\end{c}", {"Error(unmatched environment)", "End(c)"}},
        {"\\newenvironment{b}{[}{]}\\begin{b}x", {}},
        {"\\newenvironment{b}[1]{<#1|}{|#1>}\\begin{b}{q}x\\end{b}",
         {"Word(<)", "Word(q)", "Word(|)", "Word(x)", "Word(|)", "Word(q)", "Word(>)"}},
        {"\\newcommand{\\e}{x}\\begin{e}y\\end{e}", {"Begin(e)", "Word(y)", "End(e)"}},
        {"\\newenvironment{e}{x}{y}\\e", {"Cmd(\\e)"}},
    };
    check_all(std::begin(cases), std::end(cases));
}

TEST(Macros, TableSharesBuiltinsUntilFirstDefinition) {
    TokenStream plain("x", kavrin_commands::default_commands());
    EXPECT_TRUE(plain.engine().macros.is_builtin());
    // No bump() is needed: the constructor already reads the first batch, and that makes the
    // definition.
    TokenStream defining("\\newcommand{\\x}{y}", kavrin_commands::default_commands());
    EXPECT_FALSE(defining.engine().macros.is_builtin());
    EXPECT_TRUE(MacroTable().is_builtin());
    // A definition made in one stream must not show up in a new table.
    EXPECT_FALSE(MacroTable().get_macro("x"));
}

// Macros that use themselves end at the expansion limit with an error token.
TEST(Macros, SelfReferenceEndsAtTheLimit) {
    // The inputs loop in different ways: with no output, by doubling, with an `x` served each
    // round, through an environment, and by ninefold growth.
    for (const char* input :
         {"\\newcommand{\\a}{\\a}\\a", "\\newcommand{\\a}{\\a\\a}\\a", "\\newcommand{\\a}{x\\a}\\a",
          "\\newenvironment{e}{\\begin{e}}{\\end{e}}\\begin{e}\\end{e}",
          "\\newcommand{\\a}{\\a\\a\\a\\a\\a\\a\\a\\a\\a}\\a"}) {
        const auto start = std::chrono::steady_clock::now();
        Strings tokens = read_stream(input);
        // ASSERT stops the test here, because back() on an empty list is undefined.
        ASSERT_FALSE(tokens.empty()) << input;
        EXPECT_EQ(tokens.back(), "Error(macro expansion limit reached)") << input;
        // Generous for slow machines, yet it still catches growth that the limit fails to hold.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << input;
    }
    // Produced tokens are bounded too: nine copies of a long body a few levels deep.
    std::string input = "\\newcommand{\\a}{" + std::string(300, 'x') + "}";
    // Without a limit `\c` would give 9 * 9 = 81 words.
    input +=
        "\\newcommand{\\b}{\\a\\a\\a\\a\\a\\a\\a\\a\\a}\\newcommand{\\c}{\\b\\b\\b\\b\\b\\b\\b\\b\\b}\\c";
    // Full expansion takes 1 + 9 + 81 = 91 steps, far below 10'000, so it has to be the bound of
    // 50 that ends this run.
    ExpansionLimits limits{10'000, 50};
    Strings tokens = read_stream(input, false, limits);
    EXPECT_EQ(tokens.back(), "Error(macro expansion limit reached)");
    // Leaves some room above 50, for the error token among others.
    EXPECT_LE(tokens.size(), 60u);
}

TEST(Macros, ExpansionsWithinTheLimitStayWhole) {
    std::string input = "\\newcommand{\\a}{x}";
    // These calls stand side by side and do not nest, but together they must still fit within the
    // default limits.
    for (int i = 0; i < 5000; ++i) input += "\\a";
    Strings tokens = read_stream(input);
    EXPECT_EQ(tokens.size(), 5000u);
    // Had a limit been hit, the last token would be the error.
    EXPECT_EQ(tokens.back(), "Word(x)");
}

TEST(Macros, MarkParameters) {
    auto commands = kavrin_commands::default_commands();
    TokenLexer lexer("#1+#2#0#x#12#", commands);
    std::vector<Tok> toks;
    while (auto t = lexer.next_token()) toks.push_back(*t);
    // Works on the list in place and may split a word: the lexer reads `#1+` as `#` and `1+`,
    // which become Arg1 and `+`.
    mark_parameters(toks);
    Strings got;
    for (const Tok& t : toks) got.push_back(describe(t));
    // Just one digit from 1 up is taken, so `#12` is Arg1 followed by `2`. `#0`, `#x` and a `#` at
    // the end stay as they were.
    EXPECT_EQ(got, (Strings{"Arg1", "Word(+)", "Arg2", "Hash(#)", "Word(0)", "Hash(#)", "Word(x)", "Arg1",
                            "Word(2)", "Hash(#)"}));
}

}  // namespace
