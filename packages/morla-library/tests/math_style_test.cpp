// The alphabet and size functions of math: the properties they put on their
// body, their records and their argument errors.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/math/style.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace style = morla_library::math::style;
using fnd::native::NativeFuncRecord;
using native_test::ArgsBuilder;
using native_test::B;
using native_test::S;

// The styles of the call's result, or its first error.
std::string styles_of(const NativeFuncRecord& f, ArgsBuilder b) {
    // The builder is taken by value, so a call site can hand over a whole chained expression such
    // as ArgsBuilder().pos(S("x")).
    fnd::args::Args args = b.build();
    auto r = native_test::call_native(f, args);
    // Only the first diagnostic is reported. The prefix keeps a failure apart from a list of
    // styles, so one string comparison can serve tests of success and of failure.
    if (r.is_err()) return "error: " + r.error()[0].message.to_string();
    const fnd::content::Content& c = r.value().as_content();
    // The cast yields null when the result is some other element, so a function that returned its
    // body without styles shows up as "(not styled)".
    const auto* styled = c.to_packed<fnd::content::StyledElem>();
    return styled ? fnd::styles::styles_debug(styled->styles) : "(not styled)";
}

TEST(MathStyle, EachFunctionSetsItsProperties) {
    // The styles column holds the debug text of the whole list, so it pins down the number and
    // order of the properties as well as their values.
    struct Case {
        const NativeFuncRecord* f;
        std::string_view name, title, styles;
    };
    // The debug text gives the element and the value but not which field is set. Italic and bold
    // therefore expect the same text, and a mix-up between two boolean fields would not show here.
    const std::vector<Case> cases{
        {&style::kUpright, "upright", "Upright", "[Set(equation.internal: false)]"},
        {&style::kItalic, "italic", "Italic", "[Set(equation.internal: true)]"},
        {&style::kBold, "bold", "Bold", "[Set(equation.internal: true)]"},
        {&style::kSerif, "serif", "Serif", "[Set(equation.internal: serif)]"},
        {&style::kSans, "sans", "Sans Serif", "[Set(equation.internal: sans)]"},
        {&style::kScr, "scr", "Script Style", "[Set(equation.internal: scr)]"},
        {&style::kCal, "cal", "Calligraphic", "[Set(equation.internal: cal)]"},
        {&style::kFrak, "frak", "Fraktur", "[Set(equation.internal: frak)]"},
        {&style::kMono, "mono", "Monospace", "[Set(equation.internal: mono)]"},
        {&style::kBb, "bb", "Blackboard Bold", "[Set(equation.internal: bb)]"},
        // The size, then the cramped flag in front of it.
        {&style::kDisplay, "display", "Display Size",
         "[Set(equation.internal: false), Set(equation.internal: display)]"},
        {&style::kInline, "inline", "Inline Size",
         "[Set(equation.internal: false), Set(equation.internal: text)]"},
        {&style::kScript, "script", "Script Size",
         "[Set(equation.internal: true), Set(equation.internal: script)]"},
        {&style::kSscript, "sscript", "Script-Script Size",
         "[Set(equation.internal: true), Set(equation.internal: script-script)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.f->name, c.name);
        EXPECT_EQ(c.f->title, c.title);
        EXPECT_EQ(c.f->source_path, "math/style");
        EXPECT_EQ(styles_of(*c.f, ArgsBuilder().pos(S("x"))), c.styles);
        const auto params = fnd::native::native_params(*c.f);
        // Stops the test on an empty list, because params[0] is read next.
        ASSERT_FALSE(params.empty());
        EXPECT_EQ(params[0].name, "body");
        EXPECT_EQ(params[0].qualified_name, std::string(c.name) + "::body");
    }
    EXPECT_EQ(std::vector<std::string_view>(style::kScr.keywords.begin(), style::kScr.keywords.end()),
              (std::vector<std::string_view>{"mathscr", "roundhand"}));
    // A size function takes a second parameter besides its body, while an alphabet function such
    // as bold takes the body alone.
    EXPECT_EQ(fnd::native::native_params(style::kSscript).size(), 2u);
    EXPECT_EQ(fnd::native::native_params(style::kBold).size(), 1u);
}

TEST(MathStyle, CrampedIsABooleanAndItsLastOccurrenceCounts) {
    // The table above shows script setting the flag to true without an argument, so false here
    // proves that the argument replaces the default and leaves the size alone.
    EXPECT_EQ(styles_of(style::kScript, ArgsBuilder().pos(S("x")).named("cramped", B(false))),
              "[Set(equation.internal: false), Set(equation.internal: script)]");
    // Display defaults to false and the first occurrence is false too, so a result of true can
    // only come from the second one.
    EXPECT_EQ(styles_of(style::kDisplay,
                        ArgsBuilder().pos(S("x")).named("cramped", B(false)).named("cramped", B(true))),
              "[Set(equation.internal: true), Set(equation.internal: display)]");
    // A string is not converted to a boolean, and the call fails instead of falling back to the
    // default.
    EXPECT_EQ(styles_of(style::kInline, ArgsBuilder().pos(S("x")).named("cramped", S("yes"))),
              "error: expected boolean, found string");
}

TEST(MathStyle, ArgumentErrors) {
    EXPECT_EQ(styles_of(style::kBold, ArgsBuilder()), "error: missing argument: body");
    // A body passed by name gets its own message rather than the "missing argument" of the empty
    // call.
    EXPECT_EQ(styles_of(style::kBold, ArgsBuilder().named("body", S("x"))),
              "error: the argument `body` is positional");
    // A surplus positional argument has no name to report, whereas the surplus named one below is
    // reported with its name.
    EXPECT_EQ(styles_of(style::kBold, ArgsBuilder().pos(S("x")).pos(S("y"))), "error: unexpected argument");
    EXPECT_EQ(styles_of(style::kScript, ArgsBuilder().pos(S("x")).named("size", S("y"))),
              "error: unexpected argument: size");
}

}  // namespace
