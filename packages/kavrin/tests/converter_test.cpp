/*
 * Pins the exact text tex_to_math produces for small TeX inputs, and the exact error text when it
 * fails. Tables of input and expected output go through expect_all, which calls convert to fold
 * success and failure into one string, so both kinds of case share a table. The deep-nesting tests
 * build their input by repetition and run the conversion through run_with_stack, with 32 MiB
 * multiplied by stack_scale(). Spaces in the expected strings count, because the comparison is
 * exact.
 */
#include "kavrin/converter.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_utils/stack.hpp"

namespace {

using kavrin::converter::tex_to_math;

// The converted text, or the error text.
std::string convert(std::string_view tex) {
    // Success and failure come back as the same type, so a case tells them apart by the expected
    // text alone, which starts with "error: " for a failure.
    auto result = tex_to_math(tex);
    return result.is_ok() ? result.value() : result.error();
}

struct Case {
    const char* tex;
    const char* out;
};

// EXPECT_EQ does not stop at a mismatch, so one run reports each failing row, labelled with its
// TeX input.
void expect_all(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(convert(c.tex), c.out) << c.tex;
}

// Ordinary characters come out followed by a space, while the escaped parentheses and comma do
// not. An empty group still yields zws, and a line break inside braces disappears: {a\\b} gives "a
// b ", but a\\b keeps its backslash.
TEST(Converter, Elements) {
    expect_all({
        {"", ""},
        {"x", "x "},
        {"ab", "a b "},
        {"12", "1 2 "},
        {"α", "α "},
        {" x", " x "},
        {"a~b", "a space.nobreak b "},
        {"{}", "zws "},
        {"{ }", " zws "},
        {"x'", "x '"},
        {"(a,b)", "\\(a \\,b \\)"},
        {"a\\\\b", "a \\ b "},
        {"{a\\\\b}", "a b "},
        {"a\n   b", "a \nb "},
        {"a&b", "a &b "},
    });
}

// A script without a base gets zws to attach to, so ^2 becomes "zws^(2 )".
TEST(Converter, Attachments) {
    expect_all({
        {"x^{2}", "x ^(2 )"},
        {"^2", "zws^(2 )"},
        {"_i", "zws_(i )"},
        {"x^2_3", "x ^(2 )_(3 )"},
    });
}

// Unbraced arguments take one character each, so \frac12 is 1 over 2. A label vanishes in plain
// math but becomes <x> inside \text, with its spaces trimmed. For images, width is kept with
// \textwidth written as 100%, scale is dropped, and a quote in the path is escaped.
TEST(Converter, Commands) {
    expect_all({
        {"\\frac12", "frac(1 ,2 )"},
        {"\\frac{a}{b}", "frac(a ,b )"},
        {"\\alpha", "alpha "},
        {"\\centering", " "},
        {"\\text{a b}", "#textmath[a b];"},
        {"\\text{\\textit{x}}", "#textmath[#emph[x];];"},
        {"\\text{\\textbf{x}}", "#textmath[#strong[x];];"},
        {"\\text{a~b}", "#textmath[a\\~b];"},
        {"\\substack{a \\\\ b}", "substack(a  \\  b )"},
        {"\\label{eq:1}", ""},
        {"\\text{\\label{ x }}", "#textmath[<x>];"},
        {"\\includegraphics[scale=2]{a.png}", "#image(\"a.png\")"},
        {"\\includegraphics[width=0.5\\textwidth]{fig.png}", "#image(width: 0.5 * 100%, \"fig.png\")"},
        {"\\includegraphics[width=\\textwidth\\textwidth]{a\"b}", "#image(width:  * 100%, \"a\\\"b\")"},
    });
}

// Inside \text, $x$ becomes an explicit inline equation and \[x\] a spaced display formula; at top
// level the dollar signs simply disappear.
TEST(Converter, DelimitersAndFormulas) {
    expect_all({
        {"\\left\\{ x \\right\\}", "lr(\\{  x  \\} )"},
        {"\\left( x \\right)", "lr(\\(  x  \\) )"},
        {"\\text{$x$}", "#textmath[#math.equation(block: false, $x $);];"},
        {"\\text{\\[x\\]}", "#textmath[$ x  $];"},
        {"$x$", "x "},
    });
}

// A failure replaces the whole result: "x \foo" returns the error alone, without the "x "
// converted before it.
TEST(Converter, Errors) {
    expect_all({
        {"\\foo", "error: unknown command: \\foo"},
        {"\\(x\\]", "error: formula is not valid"},
        {"x \\foo", "error: unknown command: \\foo"},
        {"\\item", "error: item command outside of itemize or enumerate"},
        {"\\label", "error: \\label command must have one argument"},
        {"\\includegraphics[width=3cm]", "error: \\includegraphics command must have one argument"},
        {"\\left\\nosuch x \\right.", "error: unknown command: \\nosuch"},
        {"}", "error: error unexpected: }"},
    });
}

TEST(Converter, DeepGroupsOnAWorkersStack) {
    const std::size_t depth = 8191;
    std::string tex(depth, '{');
    tex += 'x';
    tex.append(depth, '}');
    std::string out;
    // The lambda fills out by reference, and the check follows once run_with_stack has returned.
    // The 8191 brace pairs add nothing to the output.
    morla_utils::run_with_stack((std::size_t{32} << 20) * morla_utils::stack_scale(),
                                [&] { out = convert(tex); });
    EXPECT_EQ(out, "x ");
}

}  // namespace

namespace {

// The cell separator depends on the environment: pmatrix writes "zws ," between cells and ";"
// between rows, while cases writes "&quad " and ",". A label inside aligned survives within \text,
// placed after the formula, and is dropped in plain math.
TEST(Converter, Environments) {
    expect_all({
        {"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}", "pmatrix(a zws ,b zws ;c zws ,d )"},
        {"\\begin{cases}a&b\\\\c\\end{cases}", "cases(a &quad b ,c )"},
        {"\\begin{alignedat}{2}x\\end{alignedat}", "alignedat(arg0: 2 ,x )"},
        {"\\text{\\begin{pmatrix}a\\end{pmatrix}}", "#textmath[$ pmatrix(a ) $];"},
        {"\\text{\\begin{quote}hi\\end{quote}}", "#textmath[#quote(block: true)[hi];];"},
        {"\\text{\\begin{aligned}x\\label{x}\\end{aligned}}", "#textmath[$ aligned(x ) $<x>];"},
        {"\\begin{aligned}x\\label{x}\\end{aligned}", "aligned(x )"},
        {"\\begin{foo}x\\end{foo}", "error: unknown environment: \\foo"},
    });
}

// A nested list is indented by two more spaces. When a figure has two captions the later one wins,
// so B is kept and A is lost.
TEST(Converter, ListsAndFigures) {
    expect_all({
        {"\\text{\\begin{itemize}\\item a\\begin{itemize}\\item b\\end{itemize}\\item c\\end{itemize}}",
         "#textmath[\n-  a\n  -  b\n-  c];"},
        {"\\text{\\begin{enumerate}\\item a\\end{enumerate}}", "#textmath[\n+  a];"},
        {"\\text{\\begin{figure}\\centering x\\caption{A}\\caption{B}\\end{figure}}",
         "#textmath[#figure(caption: [B],)[ x];];"},
        {"\\text{\\begin{figure}x\\caption\\end{figure}}", "error: \\caption command must have one argument"},
    });
}

TEST(Converter, Tables) {
    expect_all({
        {"\\text{\\begin{tabular}{|l|r|}a&b\\\\\\hline c&d\\\\\\end{tabular}}",
         "#textmath[#table(stroke: none,\n"
         "columns: 2,\n"
         "align: (left, right, ),\n"
         "table.vline(stroke: .5pt, x: 0), table.vline(stroke: .5pt, x: 1), "
         "table.vline(stroke: .5pt, x: 2), \n"
         "[a], [b],\n"
         "table.hline(stroke: .5pt),\n"
         "[c], [d],\n"
         ");];"},
        {"\\text{\\begin{tabular}{c}&&x\\end{tabular}}",
         "#textmath[#table(stroke: none,\ncolumns: 1,\nalign: (center, ),\n\n[], [], [x],\n);];"},
        {"\\begin{tabular}{p{3cm}}x\\end{tabular}", "error: unknown alignment: p"},
        {"\\begin{tabular}{c c}x\\end{tabular}", "error: unknown alignment:  "},
    });
}

}  // namespace

namespace {

// Repeats open, then x, then close, so a closing piece can carry further arguments: "\frac{" and
// "}{y}" at depth 2 give \frac{\frac{x}{y}}{y}.
std::string nested(std::string_view open, std::string_view close, std::size_t depth) {
    std::string tex;
    for (std::size_t i = 0; i < depth; ++i) tex += open;
    tex += 'x';
    for (std::size_t i = 0; i < depth; ++i) tex += close;
    return tex;
}

// The parser's deepest trees, of every nesting construct, convert without
// running out of a worker's stack; past its limit the error comes back.
TEST(Converter, DeepestTreesFitAWorkersStack) {
    const std::vector<std::pair<std::string, std::string>> shapes = {
        {"{", "}"},
        {"\\frac{", "}{y}"},
        {"x^{", "}"},
        {"\\text{", "}"},
        {"\\left(", "\\right)"},
        {"\\begin{aligned}", "\\end{aligned}"},
        {"\\text{\\begin{itemize}\\item ", "\\end{itemize}}"},
        {"\\sqrt[", "]{y}"},
    };
    for (std::size_t depth : {std::size_t{8191}, std::size_t{20000}}) {
        for (const auto& [open, close] : shapes) {
            const std::string tex = nested(open, close, depth);
            std::string out;
            morla_utils::run_with_stack((std::size_t{32} << 20) * morla_utils::stack_scale(),
                                        [&] { out = convert(tex); });
            // Either converted text or an error text passes here; the main point is that the call
            // returns at both depths for each shape.
            EXPECT_FALSE(out.empty()) << open << " " << depth;
        }
    }
}

}  // namespace

namespace {

// A self-referring macro ends in the expansion-limit error whether it keeps its size or doubles.
// The \é row checks that a command name of more than one byte is reported whole. \over takes what
// stands before it as the numerator and the rest as the denominator.
TEST(Converter, MacrosAndTheirBounds) {
    expect_all({
        {"\\newcommand{\\b}[1]{#1^2}\\b{x}", "x ^(2 )"},
        {"\\newcommand{\\a}{\\a}\\a", "error: error unexpected: macro expansion limit reached"},
        {"\\newcommand{\\a}{\\a\\a}\\a", "error: error unexpected: macro expansion limit reached"},
        {"\\é", "error: unknown command: \\é"},
        {"\\operatorname*{max}_x", "operatornamewithlimits(m a x )_(x )"},
        {"a+b \\over c+d", "frac(a + b  , c + d )"},
    });
}

TEST(Converter, NestingPastTheParsersLimitFails) {
    const std::size_t depth = 20000;
    std::string tex(depth, '{');
    tex += 'x';
    tex.append(depth, '}');
    std::string out;
    morla_utils::run_with_stack((std::size_t{32} << 20) * morla_utils::stack_scale(),
                                [&] { out = convert(tex); });
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the message open. The failure output is cut to 80 characters.
    EXPECT_EQ(out.rfind("error: error unexpected: ", 0), 0u) << out.substr(0, 80);
}

}  // namespace
