// Deeply nested input ends in a depth error, never in a stack overflow.
// The inputs are generated; each runs on a thread with an 8 MiB stack, the
// size of a default main thread (scaled in instrumented builds).
#include <initializer_list>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "eval_test_support.hpp"
#include "morla_utils/stack.hpp"

namespace {

// The parts one after the other (appending keeps GCC's -Wrestrict quiet).
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out.append(p);
    return out;
}

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string outcome_of(std::string text, bool file = false) {
    std::string out;
    morla_utils::run_with_main_stack(
        [&] { out = eval_test::render(file ? eval_test::run_file(text) : eval_test::run_code(text)); });
    return out;
}

TEST(Deep, NestingAcrossCallsMeetsTheEvaluationDepth) {
    // Every call level nests 200 parentheses around the next call: 80 levels
    // of that are far beyond what the evaluator lets nest.
    const std::string out = outcome_of(cat(
        {"let f(n) = ", repeat("(", 200), "if n == 0 { 0 } else { f(n - 1) }", repeat(")", 200), "\nf(80)"}));
    EXPECT_NE(out.find("maximum evaluation depth exceeded"), std::string::npos) << out.substr(0, 200);
}

TEST(Deep, ACachedCallMadeDeeperStillMeetsTheEvaluationDepth) {
    // f(8) fits from the top and is cached there; from within g(6), which
    // nests as deep per level, the same call goes past the limit.
    const std::string nest = repeat("(", 200);
    const std::string close = repeat(")", 200);
    const std::string defs = cat({"let f(n) = ", nest, "if n == 0 { 0 } else { f(n - 1) }", close, "\n",
                                  "let g(n) = ", nest, "if n == 0 { f(8) } else { g(n - 1) }", close, "\n"});
    EXPECT_EQ(outcome_of(cat({defs, "(f(8), g(2))"})), "(0, 0)");
    const std::string out = outcome_of(cat({defs, "(f(8), g(6))"}));
    EXPECT_NE(out.find("maximum evaluation depth exceeded"), std::string::npos) << out.substr(0, 200);
}

TEST(Deep, ShallowNestingAcrossCallsStillWorks) {
    EXPECT_EQ(outcome_of(cat({"let f(n) = ", repeat("(", 20), "if n == 0 { 0 } else { 1 + f(n - 1) }",
                              repeat(")", 20), "\nf(60)"})),
              "60");
}

TEST(Deep, ParserLimitsNestingWithinOneTree) {
    for (const std::string& text :
         {cat({repeat("(", 5000), "1", repeat(")", 5000)}), cat({repeat("{", 5000), repeat("}", 5000)}),
          cat({repeat("(x) => ", 5000), "1"}),
          cat({"let f(x) = x\n", repeat("f(", 5000), "1", repeat(")", 5000)})}) {
        const std::string out = outcome_of(text);
        EXPECT_EQ(out.rfind("error ", 0), 0u) << out.substr(0, 200);
    }
}

// Operators, calls and field accesses one after the other are no nesting:
// a long chain parses, evaluates, assigns and is dropped without a depth
// error and without overflowing the stack.
TEST(Deep, LongChainsEvaluate) {
    constexpr int kLinks = 100000;
    EXPECT_EQ(outcome_of(cat({"1", repeat(" + 1", 299)})), "300");
    EXPECT_EQ(outcome_of(cat({"1", repeat(" + 1", kLinks)})), "100001");
    EXPECT_EQ(outcome_of(cat({"let x = 2\n1", repeat(" * x - x + 1", kLinks)})), "1");
    EXPECT_EQ(outcome_of(cat({"false", repeat(" or false", kLinks), " or true"})), "true");
    // Method calls and field accesses.
    EXPECT_EQ(outcome_of(cat({"\"abc\"", repeat(".rev()", kLinks)})), "\"abc\"");
    EXPECT_EQ(outcome_of(cat({"let f(x) = x\nf", repeat("(f)", kLinks), "(7)"})), "7");
    EXPECT_EQ(outcome_of(cat({"let d = (a: none)\nd.a", repeat(".b", kLinks)})).rfind("error ", 0), 0u);
    // Places: a chain that ends in an assignment or a mutating method.
    EXPECT_EQ(outcome_of(cat({"let x = (1,)\n", repeat("x = (x,)\n", 1500), "x", repeat(".at(0)", 1501),
                              " = 5\nx", repeat(".first()", 1500), ".push(6)\nx", repeat(".last()", 1501)})),
              "6");
    EXPECT_EQ(outcome_of(cat({"let d = (a: 1)\nd", repeat(".a", kLinks), " = 2"})).rfind("error ", 0), 0u);
    // Math: fractions and factorials.
    EXPECT_EQ(outcome_of(cat({"let y = $x", repeat("/x", kLinks), "$\nlet z = $x", repeat("!", kLinks),
                              "$\n(y.body.func(), z.body.func())"})),
              "(frac, sequence)");
    // In a closure body, whose captured names are found before it runs.
    EXPECT_EQ(outcome_of(cat({"let y = 1\nlet f() = y", repeat(" + y", kLinks), "\nf()"})), "100001");
    EXPECT_EQ(outcome_of(cat({"let s = \"ab\"\nlet g() = s", repeat(".rev()", kLinks), "\ng()"})), "\"ab\"");
    // The same in markup, where the chain follows a hash.
    const std::string file =
        outcome_of(cat({"#(1", repeat(" + 1", kLinks), ") #\"a\"", repeat(".rev()", kLinks)}), true);
    EXPECT_NE(file.find("[100001]"), std::string::npos) << file.substr(0, 200);
}

// A string that evaluates itself, directly or through markup, meets the
// evaluation depth instead of overflowing the stack: each nested evaluation
// counts as many levels. A few dozen nestings are fine.
TEST(Deep, StringsThatEvaluateThemselvesMeetTheEvaluationDepth) {
    for (const char* text : {R"m(let s = "eval(s, scope: (s: s))"
eval(s, scope: (s: s)))m",
                             R"m(let s = "#eval(s, mode: \"markup\", scope: (s: s))"
eval(s, mode: "markup", scope: (s: s)))m",
                             R"m(let s = "#eval(s, mode: \"math\", scope: (s: s))"
eval(s, mode: "math", scope: (s: s)))m"}) {
        const std::string out = outcome_of(text);
        EXPECT_EQ(out, "error 2:6 maximum evaluation depth exceeded") << text;
    }
    const std::string counted =
        "let s = \"if n > 0 { eval(s, scope: (s: s, n: n - 1)) } else { n }\"\n"
        "(eval(s, scope: (s: s, n: 40)), eval(s, scope: (s: s, n: 200)))";
    EXPECT_NE(outcome_of(counted).find("maximum evaluation depth exceeded"), std::string::npos);
    EXPECT_EQ(outcome_of("let s = \"if n > 0 { eval(s, scope: (s: s, n: n - 1)) } else { n }\"\n"
                         "eval(s, scope: (s: s, n: 40))"),
              "0");
}

TEST(Deep, NestingJustBelowTheParserLimitEvaluates) {
    EXPECT_EQ(outcome_of(cat({repeat("(", 200), "1", repeat(")", 200)})), "1");
    EXPECT_EQ(outcome_of(cat({repeat("{", 200), "2", repeat("}", 200)})), "2");
    EXPECT_EQ(outcome_of(cat({repeat("[#", 100), "[a]", repeat("]", 100)})), "[a]");
    EXPECT_EQ(outcome_of(cat({"let f(x) = x\n", repeat("f(", 100), "3", repeat(")", 100)})), "3");
}

TEST(Deep, NestedClosuresAreCalledThroughEveryLevel) {
    // Each closure returns the next one; the innermost adds up the captures.
    std::string text = "let a0 = 0\n";
    std::string expr = "a0";
    for (int i = 1; i <= 100; ++i) expr.append(" + a").append(std::to_string(i));
    for (int i = 100; i >= 1; --i) expr = cat({"(a", std::to_string(i), ") => ", expr});
    text.append("let f = ").append(expr).append("\nlet g = f\n");
    for (int i = 1; i <= 100; ++i) text += "g = g(1)\n";
    text += "g";
    EXPECT_EQ(outcome_of(text), "100");
}

// Values nest as deep as a loop makes them. The walks over them either go
// without the stack (ordering) or stop with an error at the expression that
// asked for them; a closure call still runs, without its cache.
TEST(Deep, DeeplyNestedValuesAreWalkedOrRefusedAtTheirPlace) {
    const std::string arrays = "let a = 1\nlet b = 1\nfor i in range(80000) { a = (a,); b = (b,) }\n";
    const std::string contents =
        "let a = [x]\nlet b = [x]\nfor i in range(100000) { a = [_#a _]; b = [_#b _] }\n";
    const std::string sequences = "let a = [x]\nfor i in range(100000) { a = [#a y] }\n";
    const std::string dicts = "let a = (:)\nlet b = (:)\nfor i in range(100000) { a = (k: a); b = (k: b) }\n";
    const std::string too_deep = "a value is nested too deeply to be processed";
    struct Case {
        std::string text;
        std::string outcome;
    };
    for (const Case& c : std::initializer_list<Case>{
             {arrays + "(a < b, a <= b, a > b)", "(false, true, false)"},
             {arrays + "((a, b).sorted().len(), calc.max(a, b).len(), calc.min(a, b).len())", "(2, 1, 1)"},
             {arrays + "a == b", "error 4:1 " + too_deep},
             {arrays + "(a, b).dedup()", "error 4:1 " + too_deep},
             {arrays + "repr(a)", "error 4:1 " + too_deep},
             {arrays + "[#a]", "error 4:3 " + too_deep},
             {arrays + "let f(x) = x.len()\nf(a)", "1"},
             {contents + "a == b", "error 4:1 " + too_deep},
             {contents + "repr(a)", "error 4:1 " + too_deep},
             {contents + "let f(x) = 1\nf(a)", "1"},
             {sequences + "repr(a)", "error 3:1 " + too_deep},
             {sequences + "(a == a, a.children.len())", "(true, 3)"},
             {dicts + "a == b", "error 4:1 " + too_deep},
             {dicts + "let f(x) = x.len()\nf(a)", "1"},
         }) {
        EXPECT_EQ(outcome_of(c.text), c.outcome) << c.text.substr(c.text.rfind('\n') + 1);
    }
}

TEST(Deep, LongSequencesAreNoNesting) {
    std::string file;
    for (int i = 0; i < 20000; ++i)
        file.append(cat({"#let x", std::to_string(i), " = ", std::to_string(i), "\n"}));
    file += "#x19999";
    const std::string out = outcome_of(file, true);
    EXPECT_NE(out.find("[19999]"), std::string::npos) << out.substr(out.size() > 200 ? out.size() - 200 : 0);
}

// Set rules in a row nest the rest of the file once each; the room the
// nested sequences hold (each a word, then the styled rest) grows with the
// number of rules, not its square.
TEST(Deep, SetRulesInARowHoldRoomInProportion) {
    const int rules = 300;
    std::optional<eval_test::Outcome> run;
    morla_utils::run_with_main_stack([&] {
        run = eval_test::run_file(cat({repeat("a #set text(size: 10pt)\n", rules), "x"}));
    });
    const eval_test::Outcome& o = *run;
    ASSERT_TRUE(o.value && o.value->is(morla_library::foundations::ValueKind::Module))
        << eval_test::render(o);
    namespace fc = morla_library::foundations::content;
    std::size_t room = 0;
    int levels = 0;
    fc::Content c = o.value->as_module().content();
    while (true) {
        if (c.is<fc::StyledElem>()) {
            c = c.as<fc::StyledElem>().child;
        } else if (c.is<fc::SequenceElem>() && !c.as<fc::SequenceElem>().children.empty()) {
            const auto& children = c.as<fc::SequenceElem>().children;
            room += children.capacity();
            ++levels;
            c = children[children.size() - 1];
        } else {
            break;
        }
    }
    EXPECT_GE(levels, rules);
    EXPECT_LT(room, std::size_t{100} * rules);
}

}  // namespace
