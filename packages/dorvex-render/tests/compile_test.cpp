// The compile: results, failures with their ranges in the main source, and
// the warnings of a compile that succeeded.
#include "dorvex_render/compile.hpp"

#include <gtest/gtest.h>

#include "morla_syntax/span.hpp"

namespace {

using namespace dorvex_render;
namespace diag = morla_library::diag;
namespace span = morla_syntax::span;

// No fixed date and no system fonts, so that what a compile here gives does not hang on the fonts
// installed on the machine.
const RenderSettings kBuiltinFonts{std::nullopt, false, false};

// Builds the world without compiling, so that a test can make diagnostics by hand, with spans in
// this main source, and pass them to render_failure.
world::RenderWorld make_world(std::string_view text) {
    return world::RenderWorld(text, {}, kBuiltinFonts, morla_kit::fonts::embedded_font_set());
}

TEST(Compile, AnErrorInAFormulaGivesItsRangeAndMessage) {
    const std::string text = "Text $ a + #(1 + \"a\") $ end";
    auto r = compile_with_world(text, {}, kBuiltinFonts);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().message, "cannot add integer and string");
    // The range is half open, in bytes of the main source: the sum starts at byte 13 and is 7
    // bytes long, so 13 to 20. It takes in neither the parentheses nor the rest of the formula.
    const std::uint64_t at = text.find("1 + \"a\"");
    ASSERT_FALSE(r.error().error_ranges.empty());
    EXPECT_EQ(r.error().error_ranges.front(), (ByteRange{at, at + 7}));
    // The failure comes from the compile, before any export, so it carries no export issue.
    EXPECT_FALSE(r.error().export_issue.has_value());
}

// A reference to a missing label does not stop evaluation where it stands; the error is put aside
// in the sink, and the compile must still come back as a failure. The range 4 to 9 covers `@nope`
// without the full stop.
TEST(Compile, ErrorsDelayedIntoTheSinkFailTheCompile) {
    auto r = compile_with_world("See @nope.", {}, kBuiltinFonts);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().message, "label `<nope>` does not exist in the document");
    ASSERT_EQ(r.error().error_ranges.size(), 1u);
    EXPECT_EQ(r.error().error_ranges[0], (ByteRange{4, 9}));
}

TEST(Compile, RepeatedErrorsAndRangesAreReportedOnce) {
    const world::RenderWorld w = make_world("abcdefghijklmnop");
    const auto main = w.main();
    // An error over bytes s to e of the main source.
    auto at = [&](std::uint64_t s, std::uint64_t e, const char* msg) {
        return diag::Diagnostic::error(span::span_from_range(main, s, e), morla_utils::CompactStr(msg));
    };
    diag::DiagnosticList list;
    list.push_back(at(5, 8, "second"));
    list.push_back(at(1, 3, "first"));
    list.push_back(at(1, 3, "first"));
    // The same range under another message: ranges are compared by themselves, so this one adds
    // none.
    list.push_back(at(1, 3, "another message, same place"));
    list.push_back(
        diag::Diagnostic::warning(span::span_from_range(main, 9, 10), morla_utils::CompactStr("w")));
    const RenderFailure f = render_failure(list, w);
    // The message follows the order of the list, where "second" was pushed first, while the ranges
    // are sorted by position: 1–3 comes before 5–8. The warning at 9–10 gives no range, since the
    // ranges are those of errors.
    EXPECT_EQ(f.message, "second");
    EXPECT_EQ(f.error_ranges, (std::vector<ByteRange>{{1, 3}, {5, 8}}));
}

TEST(Compile, AnErrorInATemplateKeepsOnlyTheMainSourcesTraceRanges) {
    const world::RenderWorld w = make_world("#dvx-theme[body] and more");
    // The error itself lies in the theme, whose offsets mean nothing in the user's text. Its range
    // 10–20 must not turn up as one of the main source.
    const auto theme = world::virtual_path("/dorvex/theme.mrl");
    diag::Diagnostic d = diag::Diagnostic::error(span::span_from_range(theme, 10, 20),
                                                 morla_utils::CompactStr("in the template"));
    d.trace.push_back({diag::TraceKind::FunctionCall, morla_utils::CompactStr("inner"),
                       span::span_from_range(theme, 30, 40)});
    // The call in the main source, the one trace point that is kept: bytes 1 to 16 are
    // `dvx-theme[body]` without the hash.
    d.trace.push_back({diag::TraceKind::FunctionCall, morla_utils::CompactStr("dvx-theme"),
                       span::span_from_range(w.main(), 1, 16)});
    // A default span belongs to no file, so this point has to be passed over.
    d.trace.push_back({diag::TraceKind::FunctionCall, morla_utils::CompactStr("x"), morla_syntax::Span()});
    diag::diagnostic_push_hint(d, morla_utils::CompactStr("one"));
    diag::diagnostic_push_hint(d, morla_utils::CompactStr("two"));
    const RenderFailure f = render_failure(diag::diagnostic_list_of(d), w);
    EXPECT_EQ(f.message, "in the template");
    // Hints are joined by a newline in the order they were pushed.
    EXPECT_EQ(f.hint, std::optional<std::string>("one\ntwo"));
    EXPECT_EQ(f.error_ranges, (std::vector<ByteRange>{{1, 16}}));
}

TEST(Compile, SourceThatIsNotUtf8FailsClearly) {
    // The bytes 0xFF and 0xFE occur nowhere in UTF-8, so the source is refused before it can be
    // parsed.
    auto r = compile_with_world("ok \xff\xfe", {}, kBuiltinFonts);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().message, "file is not valid UTF-8");
}

TEST(Compile, FirstErrorMessage) {
    // Without a diagnostic there is still a message to show, and the second of the pair stays
    // empty. With warnings but no error, the first warning's text stands in.
    EXPECT_EQ(first_error_message({}).first, "compilation failed without a diagnostic");
    EXPECT_FALSE(first_error_message({}).second.has_value());
    diag::DiagnosticList warnings_only;
    warnings_only.push_back(diag::Diagnostic::warning(morla_syntax::Span(), morla_utils::CompactStr("w1")));
    warnings_only.push_back(diag::Diagnostic::warning(morla_syntax::Span(), morla_utils::CompactStr("w2")));
    EXPECT_EQ(first_error_message(warnings_only).first, "w1");
}

// Each pass sets the state to one more than its final value of the pass before, so no two passes
// agree. The compile gives up after five attempts, yet returns a document with a warning, not a
// failure.
TEST(Compile, AnUnsettledDocumentCompilesWithTheConvergenceWarning) {
    auto r = compile_with_world(
        "#let s = state(\"x\", 0)\n#context s.update(s.final() + 1)\n#context s.get()", {}, kBuiltinFonts);
    ASSERT_TRUE(r.is_ok());
    ASSERT_FALSE(r.value().warnings.empty());
    EXPECT_EQ(r.value().warnings.front(), "document did not converge within five attempts");
}

TEST(Compile, WarningsAreTheirTexts) {
    auto r = compile_with_world("#set text(font: \"Nope\")\nHi", {}, kBuiltinFonts);
    ASSERT_TRUE(r.is_ok());
    // The family is named in lower case in the warning, though the source writes "Nope". The text
    // is still set, on one page.
    EXPECT_EQ(r.value().warnings, (std::vector<std::string>{"unknown font family: nope"}));
    EXPECT_EQ(r.value().document.pages.size(), 1u);
}

TEST(Compile, TheThemesFamiliesAreAllKnown) {
    const char* text =
        "#import \"/dorvex/theme.mrl\": *\n"
        "#for families in dvx-families.values() {\n"
        "  text(font: families)[Hello ✓ 😀]\n"
        "}\n";
    // Both with and without system fonts, as the theme's lists must hold known names in either
    // case. Other warnings are let through; the tick and the emoji make the text reach beyond
    // plain letters.
    for (bool system : {false, true}) {
        auto r = compile_with_world(text, {}, {std::nullopt, system, false});
        ASSERT_TRUE(r.is_ok()) << r.error().message;
        for (const std::string& w : r.value().warnings)
            EXPECT_EQ(w.find("unknown font family"), std::string::npos) << w;
    }
}

TEST(Compile, TheBookFollowsTheSystemFontsSwitch) {
    const auto& embedded = morla_kit::fonts::embedded_font_set();
    const auto& full = morla_kit::fonts::full_font_set();
    const world::RenderWorld a("", {}, kBuiltinFonts, embedded);
    const world::RenderWorld b("", {}, {}, full);
    EXPECT_EQ(a.fonts()->book().size(), embedded->size());
    EXPECT_EQ(b.fonts()->book().size(), full->size());
    // At least as many, not more: a machine without system fonts must pass too.
    EXPECT_GE(b.fonts()->book().size(), a.fonts()->book().size());
}

}  // namespace
