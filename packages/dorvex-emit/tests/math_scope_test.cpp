// Converted math against the converter's scope: every name the guard admits
// is known when evaluated in math mode with `kavrin-scope`, and accepted
// formulas of every kind evaluate without error.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_emit/math/guard.hpp"
#include "dorvex_render/world.hpp"
#include "morla_eval/foundations_library.hpp"
#include "morla_eval/lib.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/repr.hpp"

namespace {

namespace guard = dorvex_emit::math;

// The first error of evaluating a document that evaluates `math` in math
// mode with the scope, or "" when there is none.
std::string eval_in_scope(const std::string& math, const std::string& file = "/dorvex/kavrin/mod.mrl",
                          const std::string& scope = "kavrin-scope") {
    // For the math x and the default scope this gives two lines: an import of kavrin-scope from
    // the module file, then #eval("x", mode: "math", scope: kavrin-scope). The math goes through
    // string_repr because quotes and backslashes in it would otherwise end or change the string
    // literal.
    const std::string text = "#import \"" + file + "\": " + scope + "\n#eval(" +
                             morla_library::foundations::repr::string_repr(math) +
                             ", mode: \"math\", scope: " + scope + ")\n";
    // Each call builds its own world, so one formula's document cannot affect the next.
    const dorvex_render::world::RenderWorld world(text, {}, dorvex_render::RenderSettings{},
                                                  morla_kit::fonts::embedded_font_set());
    // Required by eval but not read afterwards: only the result of the evaluation decides what is
    // returned.
    morla_library::diag::Sink sink;
    const morla_library::engine::Route route;
    auto module = morla_eval::eval(world, morla_eval::foundations_library(), morla_eval::Traced(), sink,
                                   route, world.main_source());
    if (module.is_ok()) return "";
    // An evaluation that fails without any message returns "failed", because an empty string would
    // be taken for success. With several errors only the first is reported.
    return module.error().empty() ? "failed" : std::string(module.error()[0].message.view());
}

// Unknown names are gathered over the whole list instead of failing one by one, so a mismatch
// shows the full set. A name that fails for another reason is reported at once, with its error.
TEST(MathScope, EveryAllowedNameIsKnownButTheTwoTheThemeAdds) {
    std::set<std::string> unknown;
    for (const std::string& name : guard::math_allowed_names()) {
        const std::string error = eval_in_scope(name);
        // Looks for the phrase anywhere in the message, so the test does not depend on how the
        // rest of it is worded.
        if (error.find("unknown variable") != std::string::npos) {
            unknown.insert(name);
        } else {
            EXPECT_EQ(error, "") << name;
        }
    }
    // Compares the exact set, so it fails in both directions: when another allowed name is missing
    // from the scope, and when argmax or argmin becomes known there.
    EXPECT_EQ(unknown, (std::set<std::string>{"argmax", "argmin"}));
}

// The scope the theme hands converted math adds those two: nothing the
// guard admits is unknown there.
TEST(MathScope, EveryAllowedNameIsKnownToTheThemesScope) {
    // No exceptions are made here: argmax and argmin must evaluate too, which is what sets this
    // scope apart from kavrin-scope.
    for (const std::string& name : guard::math_allowed_names())
        EXPECT_EQ(eval_in_scope(name, "/dorvex/math.mrl", "dvx-kavrin-scope"), "") << name;
}

// The guard checks names and syntax but does not run anything, so a converted formula could pass
// it and still call a function with arguments it rejects. Evaluating the accepted text covers that
// gap. A new kind of converter output should get a formula in this list.
TEST(MathScope, AcceptedFormulasEvaluate) {
    const std::vector<std::string> formulas = {
        "\\frac{a+b}{c} + \\dfrac12 + \\tfrac{1}{2} + \\cfrac{1}{1+\\cfrac{1}{x}}",
        "\\sqrt{x} + \\sqrt[3]{x^2} + \\binom{n}{k} + \\dbinom nk + \\tbinom nk",
        "\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix} \\begin{bmatrix}1\\end{bmatrix} "
        "\\begin{Bmatrix}x&y\\end{Bmatrix}",
        "\\begin{vmatrix}a\\end{vmatrix} \\begin{Vmatrix}x\\end{Vmatrix} \\begin{matrix}a\\end{matrix}",
        "\\begin{smallmatrix}a&b\\\\c&d\\end{smallmatrix} \\begin{array}{c|cl}a&b&c\\\\d&e&f\\end{array}",
        "\\begin{cases}0 & x<0\\\\1 & x\\ge 0\\end{cases} \\begin{rcases}a & b\\end{rcases}",
        "\\begin{aligned}a &= b\\\\ d &= e\\end{aligned} \\begin{alignedat}{2}a&=b&c&=d\\end{alignedat}",
        "\\left( \\frac{a}{b} \\right) + \\left\\{ x \\middle| y \\right\\} + \\left. x \\right|_{0}",
        "\\text{if } x \\textbf{b} \\textit{i} \\textrm{r} \\textsf{s} \\texttt{t} \\textup{u} \\textmd{m} "
        "\\textnormal{n} \\emph{e} \\text{a $y$ b}",
        "\\hat{x} \\tilde{y} \\bar{z} \\vec{v} \\ddot{b} \\mathring{A} \\overleftharpoon{a} "
        "\\overlinesegment{b}",
        "\\overbrace{a+b}^{n} + \\underbrace{c}_{m} + \\overbracket{d} + \\underbracket{e} + \\overgroup{f}",
        "\\overset{!}{=} \\underset{x}{\\lim} \\stackrel{def}{=} a \\atop b \\quad a \\brack b",
        "\\xrightarrow{f} \\xleftarrow{h} \\xlongequal{x} \\xmapsto{m} \\xRightarrow{r} \\xtofrom{t}",
        "\\mathbb{R} \\mathcal{A} \\mathfrak{g} \\mathbf{v} \\mathrm{d}x \\mathsf{S} \\mathtt{t}",
        "\\operatorname{sn}(x) + \\operatorname*{lim}_x f + \\mathop{X}_a + \\mathbin{+} \\mathrel{=}",
        "\\Big( x \\Big) \\bigl[ y \\bigr] \\Bigg\\{ z \\Bigg\\} \\biggl. w",
        "\\boxed{E = mc^2} \\fbox{box} \\colorbox{yellow}{hi} \\hbox{a b}",
        "\\color{red} x + \\textcolor{blue}{y} + \\color{#00ff00} z + \\color{red!30!blue} w",
        "\\hspace{1em} a \\hspace{-2.5pt} b \\enspace c \\negmedspace d \\vspace{1pt} \\raisebox{2pt}{x}",
        "\\phantom{x} \\hphantom{y} \\vphantom{z} \\mathclap{w} \\vspace{2ex} \\vspace{-1pt}",
        "\\begin{aligned}\\end{aligned} \\begin{alignedat}{}\\end{alignedat} \\begin{pmatrix}\\end{pmatrix}",
        "\\cancel{x} \\bcancel{y} \\xcancel{z} \\sout{w}",
        "\\sum_{\\substack{0<i<m\\\\0<j<n}} P(i,j)",
        "\\bra{\\psi} \\ket{\\phi} \\braket{a} \\Bra{x} \\Ket{y} \\Braket{x|y} \\set{x} \\Set{x | y}",
        "a \\pmod{p} \\pod{q} \\TeX \\LaTeX \\KaTeX",
        "\\varGamma \\varOmega \\thickapprox \\thicksim \\smallint \\injlim \\plim \\arctg x \\ch x",
        "\\bf x y \\rm z \\it w \\sf s \\tt t \\cal C \\frak f \\displaystyle \\sum \\textstyle \\sum "
        "\\scriptstyle x \\scriptscriptstyle y",
        "\\int_0^\\infty e^{-x^2} dx = \\frac{\\sqrt{\\pi}}{2} \\lim_{n\\to\\infty} (1+\\frac1n)^n",
        "| x | + \\| y \\| + \\Cap + \\partial f + \\angle A",
    };
    for (const std::string& tex : formulas) {
        auto verdict = guard::math_guard(tex);
        // An ASSERT, because the text of a refused verdict is a reason and not math, and
        // evaluating it would only give a misleading second error.
        ASSERT_TRUE(verdict->accepted()) << tex << ": " << verdict->text;
        EXPECT_EQ(eval_in_scope(verdict->text), "") << tex << "\n" << verdict->text;
    }
}

// TeX's own errors stay errors, so the formula is shown as its source.
TEST(MathScope, WhatTeXRefusesFailsToEvaluate) {
    // The error is a part of the expected message, not all of it.
    struct Case {
        const char* tex;
        const char* error;
    };
    // The space in "3 apples" is gone from the message, so the length is quoted as it stands after
    // conversion and not as it was typed.
    for (const Case& c : std::vector<Case>{{"\\hspace{3 apples}", "not a TeX length: 3apples"},
                                           {"\\color{nocolour} x", "unknown colour: nocolour"},
                                           {"\\color{red!300} x", "not a colour mix: red!300"}}) {
        auto verdict = guard::math_guard(c.tex);
        // The guard must accept these formulas: a bad length or colour is an argument to an
        // allowed name, and is found only when the math is evaluated.
        ASSERT_TRUE(verdict->accepted()) << c.tex;
        EXPECT_NE(eval_in_scope(verdict->text).find(c.error), std::string::npos) << c.tex;
    }
}

}  // namespace
