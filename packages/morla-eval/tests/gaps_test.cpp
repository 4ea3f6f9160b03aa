// Imports and includes made from inside function bodies and context bodies.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "eval_test_support.hpp"

namespace {

// Evaluates small in-memory projects whose imports and includes run only when a function is
// called, and checks that their paths still resolve. Each case passes a main text and a list of
// files to the shared test support. Most compare the rendered outcome as one string, while the
// trace test keeps the unrendered outcome to look inside its errors.
eval_test::Outcome evaluate(std::string main, std::vector<std::pair<std::string, std::string>> files) {
    return eval_test::run_project(std::move(main), std::move(files));
}

std::string run_project(std::string main, std::vector<std::pair<std::string, std::string>> files) {
    return eval_test::render(evaluate(std::move(main), std::move(files)));
}

const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"/lib.mrl", "#let v = 7\n#let twice(x) = { import \"inner.mrl\": k; 2 * x + k }"},
    {"/inner.mrl", "#let k = 100"},
    {"/body.mrl", "B"},
};

TEST(ClosureLibrary, FileImportsInFunctionBodies) {
    // The leading `[]` is the line break after the `#let`.
    EXPECT_EQ(run_project("#let g() = { import \"lib.mrl\": v; v }\n#g()", kFiles), "sequence([], [7])");
    // A function made in an imported file imports relative to its own file.
    EXPECT_EQ(run_project("#import \"lib.mrl\": twice\n#twice(1)", kFiles), "sequence([], [102])");
    EXPECT_EQ(run_project("#let f() = include \"body.mrl\"\n#f()", kFiles), "sequence([], [B])");
    EXPECT_EQ(run_project("#let f() = { import \"nope.mrl\" }\n#f()", kFiles),
              "error 1:21 file not found (searched at /nope.mrl)");
}

TEST(ClosureLibrary, NestedClosuresKeepTheLibrary) {
    // `inner` is made while `outer` runs, so file access has to pass through two closures.
    EXPECT_EQ(run_project("#let outer() = { let inner() = { import \"lib.mrl\": v; v }; inner() }\n#outer()",
                          kFiles),
              "sequence([], [7])");
}

TEST(IncludeTrace, ErrorsInsideAnIncludedFileTraceAsIncludes) {
    using morla_library::diag::TraceKind;
    // The included text parses but fails when evaluated, so the error arises inside the other file
    // and crosses one file boundary, giving one trace entry.
    const std::vector<std::pair<std::string, std::string>> files = {{"/bad.mrl", "#(1 + \"a\")"}};
    const eval_test::Outcome inc = evaluate("#include \"bad.mrl\"", files);
    ASSERT_EQ(inc.errors.size(), 1u);
    ASSERT_EQ(inc.errors[0].trace.size(), 1u);
    EXPECT_EQ(inc.errors[0].trace[0].kind, TraceKind::Include);
    EXPECT_EQ(inc.errors[0].trace[0].name.view(), "bad.mrl");
    // The same failing file, now imported: only the kind of the trace entry differs.
    const eval_test::Outcome imp = evaluate("#import \"bad.mrl\"", files);
    ASSERT_EQ(imp.errors.size(), 1u);
    ASSERT_EQ(imp.errors[0].trace.size(), 1u);
    EXPECT_EQ(imp.errors[0].trace[0].kind, TraceKind::ModuleImport);
}

}  // namespace
