/*
 * Checks that the guard turns TeX into a verdict: a kind plus a text that is either the converted
 * math or the reason for refusal. Input passes a byte limit and a scan for macro definitions, then
 * the converter, then an allow-list check of the parsed result, and the tests probe these stages
 * both through the whole guard and one by one. Verdicts can also come from a cache shared by the
 * whole process, so the cache tests clear it before they count entries. The last tests swap in
 * converters that fail on purpose, to show which failures become verdicts and which pass through
 * to the caller.
 */
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_emit/math/guard.hpp"
#include "dorvex_emit/math/renames.hpp"
#include "morla_syntax/parser.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"

namespace {

using dorvex_emit::math::MathVerdict;
using Kind = MathVerdict::Kind;
namespace guard = dorvex_emit::math;

// The text field depends on the kind: converted math for Accepted, the reason for refusal
// otherwise. Both are compared in full, so even the space that the converter leaves after a token
// counts.
struct Case {
    std::string tex;
    Kind kind;
    std::string text;
};

// Uses EXPECT rather than ASSERT so that one bad row does not hide the rows after it. A wrong kind
// also prints the verdict's text, which usually tells which stage refused the formula.
void expect_verdicts(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        auto v = guard::math_guard(c.tex);
        EXPECT_EQ(v->kind, c.kind) << c.tex << " gave " << v->text;
        EXPECT_EQ(v->text, c.text) << c.tex;
    }
}

// The scan must match whole command names: \def is refused, while \definecolor and \@def get past
// it and fail later as unknown commands. In the row with two backslashes the TeX is a line break
// followed by the letters d, e, f, so a plain search for "\def" would refuse it wrongly.
TEST(MathGuard, Verdicts) {
    expect_verdicts({
        {"\\frac12", Kind::Accepted, "frac(1 ,2 )"},
        {"x^{2}", Kind::Accepted, "x ^(2 )"},
        {"", Kind::Accepted, ""},
        // Renamed symbols, and an alias that the allow-list knows renamed.
        {"\\Cap", Kind::Accepted, "inter.double "},
        {"\\partial", Kind::Accepted, "partial "},
        // Spaces beside bars go; between two bars they stay.
        {"| x |", Kind::Accepted, "|x| "},
        {"\\| x \\|", Kind::Accepted, "||x|| "},
        {"| |", Kind::Accepted, "|  | "},
        {"\\text{a $y$}", Kind::Accepted, "#textmath[a #math.equation(block: false, $y $);];"},
        // Bold and italic text inside text.
        {"\\text{a \\textbf{b} c}", Kind::Accepted, "#textmath[a #strong[b]; c];"},
        {"\\text{\\textit{i} \\textbf{\\textit{bi}}}", Kind::Accepted,
         "#textmath[#emph[i]; #strong[#emph[bi];];];"},
        // Refused before conversion: the definition scan.
        {"\\def\\x{1}", Kind::ConvertFailed, "defines a macro (\\def)"},
        {"a+\\let", Kind::ConvertFailed, "defines a macro (\\let)"},
        {"\\newcommand*{\\a}{b}\\a", Kind::ConvertFailed, "defines a macro (\\newcommand)"},
        {"x \\DeclareRobustCommand", Kind::ConvertFailed, "defines a macro (\\DeclareRobustCommand)"},
        {"\\\\def", Kind::Accepted, "\\ d e f "},
        {"\\@def", Kind::ConvertFailed, "error: unknown command: \\@def"},
        {"\\definecolor{a}{rgb}{1,0,0}", Kind::ConvertFailed, "error: unknown command: \\definecolor"},
        // Failed conversions carry the converter's text.
        {"\\foo", Kind::ConvertFailed, "error: unknown command: \\foo"},
        {"\\(x\\]", Kind::ConvertFailed, "error: formula is not valid"},
        // Text that is not UTF-8 never reaches the math parser.
        {"a\xc3", Kind::ConvertFailed, "the converter stopped"},
        // Converted, then refused by the allow-list.
        {"\\includegraphics{a.png}", Kind::CheckFailed, "Ident is not allowed: image"},
    });
}

TEST(MathGuard, LengthLimitIsInBytes) {
    // The limit is inclusive: 16,384 bytes pass, and one more byte is refused with a message that
    // names the limit.
    std::string at_limit(16384, 'x');
    EXPECT_EQ(guard::math_guard(at_limit)->kind, Kind::Accepted);
    std::string over = at_limit + "x";
    auto v = guard::math_guard(over);
    EXPECT_EQ(v->kind, Kind::ConvertFailed);
    EXPECT_EQ(v->text, "longer than 16384 bytes");
    // Characters are counted as bytes: 8,193 two-byte letters are too long.
    std::string alphas;
    // Comes to 16,386 bytes in only 8,193 characters, so a guard that counted characters would let
    // it through and this line would fail.
    for (int i = 0; i < 8193; ++i) alphas += "α";
    EXPECT_EQ(guard::math_guard(alphas)->text, "longer than 16384 bytes");
}

TEST(MathGuard, DeepFormulasOnAWorkersStack) {
    // Asks for 32 MiB (32 shifted left by 20 bits), multiplied by the build's stack scale, because
    // the formulas below nest thousands of levels deep. The shift is done in std::size_t, as is
    // the product.
    morla_utils::run_with_stack((std::size_t{32} << 20) * morla_utils::stack_scale(), [] {
        // Adds up to 8191 + 1 + 8191 = 16,383 bytes, one below the length limit, so this is about
        // the deepest nesting that the length check lets through. The braces only group, and
        // nothing of them is left in the converted text.
        std::string groups = std::string(8191, '{') + "x" + std::string(8191, '}');
        auto v = guard::math_guard(groups);
        EXPECT_EQ(v->kind, Kind::Accepted);
        EXPECT_EQ(v->text, "x ");
        // Math nested past the math parser's depth is refused, not walked.
        std::string roots;
        // Six bytes per opening and one per closing brace give 2,101 bytes in all, far below the
        // length limit. The refusal therefore comes from the depth and not the size, and its kind
        // is CheckFailed because the conversion itself succeeded.
        for (int i = 0; i < 300; ++i) roots += "\\sqrt{";
        roots += "x" + std::string(300, '}');
        v = guard::math_guard(roots);
        EXPECT_EQ(v->kind, Kind::CheckFailed);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test. What follows the prefix is left open.
        EXPECT_EQ(v->text.rfind("Error is not allowed: ", 0), 0u) << v->text;
    });
}

// The first problem of a Morla math text, or "" when it passes.
std::string check(std::string_view math) {
    // Goes straight to the math parser and the allow-list check, without the TeX converter, so the
    // rows below can hold any Morla code, whether or not a conversion would produce it.
    auto p = guard::check_math_node(morla_syntax::parser::parse_math(math));
    return p ? *p : "";
}

TEST(MathGuard, CheckOfConvertedMath) {
    struct Check {
        const char* math;
        const char* problem;
    };
    // A bare word in math is refused as "the name ... is not allowed", while a name called after a
    // hash is refused as an Ident. An embedded equation passes only with block: false, whatever
    // the spacing around it, and its body is checked too. Named arguments of cases must be arg
    // followed by digits, so arg12 passes but arg and argx do not. In the last row "let " uses
    // four of the 40 characters, which leaves 36 letters; a cut at 40 bytes would leave 18.
    const std::vector<Check> checks = {
        {"frac(1, 2) + kavrinsqrt(x) ^ 2 _ 3 'a' \"str\" x! 1/2 a &= b \\ c", ""},
        {"#textbf[x #math.equation(block: false, $y$)]", ""},
        {"#textbf[x #math.equation( block : false , $ y $)]", ""},
        {"#emph[*strong _and emph_* \\# -- 'q']", ""},
        {"#textbf[x #math.equation(block: false, $foo$)]", "the name foo is not allowed"},
        {"#textbf[x #math.equation(block: true, $y$)]", "Named is not allowed: block: true"},
        {"#textbf[x #math.equation($y$, numbering: \"1\")]", "Named is not allowed: numbering: \"1\""},
        {"#textbf[x #math.equation(block: false, $#image(\"a\")$)]", "Ident is not allowed: image"},
        {"#textbf[#image(\"a.png\")]", "Ident is not allowed: image"},
        {"#textbf[#(1 + 2)]", "Parenthesized is not allowed: (1 + 2)"},
        {"#textbf[#math.equation(block:\n  false, $y$)]", ""},
        {"#textbf[#read(\"a\")]", "Ident is not allowed: read"},
        {"#textbf[= heading]", "Heading is not allowed: = heading"},
        {"#textbf(\"x\")", "LeftParen is not allowed: ("},
        {"#textbf[a][b]", ""},
        {"#eval(\"1\")", "Ident is not allowed: eval"},
        {"#image(\"a.png\")", "Ident is not allowed: image"},
        {"#textbf.with(x)[a]", "FieldAccess is not allowed: textbf.with"},
        {"#let x = 1", "LetBinding is not allowed: let x = 1"},
        {"x #", "Error is not allowed: "},
        {"#textbf[x #]", "Error is not allowed: ["},
        {"foo", "the name foo is not allowed"},
        {"ab.cd", "the name ab.cd is not allowed"},
        {"x.y", ""},  // single letters are text
        {"sect.double", "the name sect.double is not allowed"},
        {"inter.double", ""},
        {"foo(x)", "the name foo is not allowed"},
        {"frac(image, 2)", "the name image is not allowed"},
        {"cases(arg0: a, arg12: b)", ""},
        {"cases(argx: a)", "Ident is not allowed: argx"},
        {"cases(arg: a)", "Ident is not allowed: arg"},
        {"cases(arg1: #image(\"a\"))", "Hash is not allowed: #"},
        {"frac(1,", "Error is not allowed: ("},
        // The text in a problem is cut at 40 characters.
        {"#eval(\"αααααααααααααααααααααααααααααααααααααααααααααααααα\")", "Ident is not allowed: eval"},
        {"#let αααααααααααααααααααααααααααααααααααααααααααααααααα = 1",
         "LetBinding is not allowed: let αααααααααααααααααααααααααααααααααααα"},
    };
    for (const Check& c : checks) EXPECT_EQ(check(c.math), c.problem) << c.math;
}

TEST(MathGuard, AllowList) {
    const auto& names = guard::math_allowed_names();
    // Dotted names are entries of their own. The list holds the new names of renamed symbols, so
    // inter.double is found here and sect.double is not.
    for (const char* n : {"frac", "inter.double", "chevron.l", "partial", "lr", "zws", "space.nobreak",
                          "argmax", "argmin", "cases", "bb", "kavrinsqrt", "operatorname"})
        EXPECT_TRUE(names.contains(std::string_view(n))) << n;
    // Old names of the renames, denied names and names that are no names.
    for (const char* n : {"sect.double", "angle.l", "diff", "image", "eval", "table", "figure", "kavrinlabel",
                          "heading", "", "#textbf", "->", "textbf"})
        EXPECT_FALSE(names.contains(std::string_view(n))) << n;
    // An allowed name must be a plain word, with dots at most. One that held a hash, quote,
    // bracket or colon could open code, a string or a call once it is written into math.
    for (const std::string& n : names) {
        EXPECT_FALSE(n.empty());
        EXPECT_EQ(n.find_first_of("#()[]{}\"' :,-"), std::string::npos) << n;
    }
}

TEST(MathGuard, Renames) {
    // Pins the size of the table, so adding or removing a rename means changing this number as
    // well.
    EXPECT_EQ(guard::symbol_renames().size(), 23u);
    EXPECT_EQ(guard::renamed_symbol("sect"), "inter");
    EXPECT_EQ(guard::renamed_symbol("times.circle.big"), "times.o.big");
    // A new name is not itself renamed, so text that already says inter stays as it is.
    EXPECT_EQ(guard::renamed_symbol("inter"), std::nullopt);
    // Collects the edits from the parsed tree first and applies them afterwards to the same string
    // that was parsed. The edits refer to positions in that string, so applying them to any other
    // text would put them in the wrong place.
    auto renamed = [](std::string_view math) {
        auto root = morla_syntax::parser::parse_math(math);
        std::vector<guard::TextEdit> edits;
        guard::collect_renames(root, 0, edits);
        return guard::apply_edits(math, edits);
    };
    EXPECT_EQ(renamed("sect.double + diff x"), "inter.double + partial x");
    EXPECT_EQ(renamed("sect.foo"), "inter.foo");  // the field access is not renamed, its object is
    EXPECT_EQ(renamed("f(sect, angle.l)"), "f(inter, chevron.l)");
    // Removing spaces beside bars is part of the same pass. In these rows a space goes when a
    // letter or digit is on its other side, and stays between two bars or next to a parenthesis.
    EXPECT_EQ(renamed("a | b || 2 | α"), "a|b||2|α");
    EXPECT_EQ(renamed("| | ||"), "| | ||");
    EXPECT_EQ(renamed("| (x) |"), "| (x) |");
}

TEST(MathGuardCache, SharesVerdictsAndEmptiesAtItsBound) {
    // Entries left by an earlier test would upset the exact sizes expected below.
    guard::clear_math_guard_cache();
    auto a = guard::math_guard_cached("\\frac12");
    auto b = guard::math_guard_cached("\\frac12");
    // Compares identity, not content: the second lookup must hand back the stored verdict rather
    // than compute an equal one.
    EXPECT_TRUE(a.ptr_eq(b));
    EXPECT_TRUE(a->accepted());
    EXPECT_EQ(guard::math_guard_cache_size(), 1u);

    // A stored verdict replaces the computed one for the same text.
    auto failed = morla_utils::make_arc<const MathVerdict>(Kind::TypesetFailed, std::string());
    // The key exists already, so the Accepted verdict is replaced in place and the size stays at
    // 1.
    guard::cache_math_verdict("\\frac12", failed);
    EXPECT_TRUE(guard::math_guard_cached("\\frac12").ptr_eq(failed));
    EXPECT_EQ(guard::math_guard_cache_size(), 1u);

    // Starts with one entry and adds x_1 to x_4095. The loop ends only when the size reaches 4096,
    // so if the cache's bound is ever lowered, this number and the two checks below must change
    // with it, or the loop keeps refilling a cache that empties too early.
    for (int i = 1; guard::math_guard_cache_size() < 4096; ++i)
        guard::cache_math_verdict("x_" + std::to_string(i), failed);
    EXPECT_EQ(guard::math_guard_cache_size(), 4096u);
    // A new key arriving at a full cache drops all 4,096 entries and is then stored alone, which
    // is why the size falls to 1 instead of staying at the bound.
    auto fresh = guard::math_guard_cached("y^2");
    EXPECT_TRUE(fresh->accepted());
    EXPECT_EQ(guard::math_guard_cache_size(), 1u);
    EXPECT_TRUE(guard::math_guard_cached("y^2").ptr_eq(fresh));
    guard::clear_math_guard_cache();
    EXPECT_EQ(guard::math_guard_cache_size(), 0u);
}

TEST(MathGuardCache, ThreadsAgreeOnEveryFormula) {
    guard::clear_math_guard_cache();
    std::vector<std::string> formulas, expected;
    for (int i = 0; i < 200; ++i) {
        formulas.push_back("\\sqrt{x_{" + std::to_string(i) + "}}");
        // The expected texts come from the uncached guard, so the threads' results are compared
        // with something the cache had no part in.
        expected.push_back(guard::math_guard(formulas.back())->text);
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // All eight threads walk the same list in the same order, which makes them likely to ask for
    // the same missing key at once.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // The threads only read the two vectors, and they count mismatches in an atomic so
            // that the result can be checked once, after the join.
            for (std::size_t i = 0; i < formulas.size(); ++i)
                if (guard::math_guard_cached(formulas[i])->text != expected[i]) ++wrong;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(expected[12], "kavrinsqrt(x _(1 2 ))");
    // 1,600 lookups of 200 different formulas must leave 200 entries, so threads that compute the
    // same formula at once end up sharing one key.
    EXPECT_EQ(guard::math_guard_cache_size(), 200u);
    guard::clear_math_guard_cache();
}

// A global, so that a free function used as the converter can report to the test what it saw while
// it ran.
std::uint32_t g_depth_in_converter = 0;

// Records the depth before it panics, because nothing after the panic runs; that is also why there
// is no return statement.
morla_utils::Result<std::string, std::string> panicking_converter(std::string_view) {
    g_depth_in_converter = morla_utils::caught_panic_depth();
    morla_utils::panic("the converter broke");
}

// Throws an ordinary exception, which the guard must pass on instead of turning it into a verdict.
morla_utils::Result<std::string, std::string> throwing_converter(std::string_view) {
    throw std::runtime_error("not a panic");
}

TEST(MathGuard, OnlyAPanicOfTheConverterIsCaught) {
    // The depths below are absolute numbers, so a scope left open by earlier code would make them
    // all wrong.
    ASSERT_EQ(morla_utils::caught_panic_depth(), 0u);
    auto v = guard::math_guard_with("x", panicking_converter);
    EXPECT_EQ(v->kind, Kind::ConvertFailed);
    EXPECT_EQ(v->text, "the converter stopped");
    EXPECT_EQ(g_depth_in_converter, 1u);
    EXPECT_EQ(morla_utils::caught_panic_depth(), 0u);
    {
        // Inside a step that catches panics already, the depth nests.
        morla_utils::CaughtPanicScope outer;
        // The outer scope accounts for a depth of 1 and the guard's own for 2. Afterwards the
        // depth must be back at 1, not 0: the guard undoes only its own step.
        guard::math_guard_with("x", panicking_converter);
        EXPECT_EQ(g_depth_in_converter, 2u);
        EXPECT_EQ(morla_utils::caught_panic_depth(), 1u);
    }
    EXPECT_THROW(guard::math_guard_with("x", throwing_converter), std::runtime_error);
    // The depth must also drop when an exception leaves the guard, not just on a normal return.
    EXPECT_EQ(morla_utils::caught_panic_depth(), 0u);
    // The scan refuses a definition before any converter runs.
    g_depth_in_converter = 7;
    EXPECT_EQ(guard::math_guard_with("\\def", panicking_converter)->text, "defines a macro (\\def)");
    // A converter that ran would have overwritten the 7 with 1.
    EXPECT_EQ(g_depth_in_converter, 7u);
}

}  // namespace
