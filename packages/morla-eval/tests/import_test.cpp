// Imports and includes across the files of an in-memory project.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "eval_test_support.hpp"

namespace {

using eval_test::MemoryWorld;
using eval_test::Outcome;

using eval_test::run_project;

// Runs main texts against in-memory files and compares the rendered result, with its errors,
// warnings and hints, as one exact string. Tests that need traces or single diagnostics call the
// shared `run_project` and read the outcome directly. Positions are line and column in the text at
// fault; the path of a leading `#import` starts at column 9. Later tests evaluate nearly the same
// project twice to check what a cached module may and may not carry over.
std::string run(std::string main, std::vector<std::pair<std::string, std::string>> files = {}) {
    return eval_test::render(run_project(std::move(main), std::move(files)));
}

// `a.mrl` imports `sub/m.mrl` itself, so `m` is one of its names too. The stems `a-b` and `1a` are
// there to test which file names can become identifiers.
const std::vector<std::pair<std::string, std::string>> kLib = {
    {"/a.mrl", "#let x = 1\n#let y = (z: 2)\n#let w = 3\n#import \"sub/m.mrl\"\nA"},
    {"/a-b.mrl", "#let k = 4"},
    {"/1a.mrl", "#let k = 5"},
    {"/sub/m.mrl", "#let q = 6"},
};

TEST(Import, BindsTheModuleUnderItsFileStem) {
    EXPECT_EQ(run("#import \"a.mrl\"\n#a.x", kLib), "sequence([], [1])");
    // A hyphen is part of an identifier, so `a-b` is read as one name and not as a subtraction.
    EXPECT_EQ(run("#import \"a-b.mrl\"\n#a-b.k", kLib), "sequence([], [4])");
    // Only the last path component gives the name: `sub/m.mrl` binds `m`.
    EXPECT_EQ(run("#import \"sub/m.mrl\"\n#m.q", kLib), "sequence([], [6])");
    EXPECT_EQ(run("#import \"1a.mrl\"", kLib),
              "error 1:9 module name would not be a valid identifier\n"
              "hint: you can rename the import with `as`");
}

TEST(Import, NewNamesAndItems) {
    EXPECT_EQ(run("#import \"a.mrl\" as b\n#b.x", kLib), "sequence([], [1])");
    // The new name replaces the stem, so `a` stays unbound.
    EXPECT_EQ(run("#import \"a.mrl\" as b\n#a", kLib), "error 2:2 unknown variable: a");
    // A rename and an item list combine: the module is bound as `b` and its `x` directly.
    EXPECT_EQ(run("#import \"a.mrl\" as b: x\n#b.w#x", kLib), "sequence([], [3], [1])");
    EXPECT_EQ(run("#import \"a.mrl\": x, w as v\n#x#v", kLib), "sequence([], [1], [3])");
    // The wildcard also brings in `m`, which `a.mrl` got from an import of its own, hence the 6 at
    // the end.
    EXPECT_EQ(run("#import \"a.mrl\": *\n#x#w#y.z#m.q", kLib), "sequence([], [1], [3], [2], [6])");
    EXPECT_EQ(run("#import \"a.mrl\": x as x\n#x", kLib),
              "sequence([], [1])\nwarning 1:23 unnecessary import rename to same name");
}

TEST(Import, FailingItemsAreReportedTogether) {
    // Errors come in source order, and one bad item does not stop the rest. `m.q` is no error
    // because `m` is a module, while `y.z` fails although the dictionary has a key `z`: item paths
    // do not descend into dictionaries.
    EXPECT_EQ(run("#import \"a.mrl\": nope, m.q, y.z, gone", kLib),
              "error 1:18 unresolved import\n"
              "error 1:29 expected module, function, or type, found dictionary\n"
              "error 1:34 unresolved import");
    // The source itself is refused, so the error sits on `f` and the item `g` is not reported.
    EXPECT_EQ(run("#let f() = 1\n#import f: g", kLib), "error 2:9 cannot import from user-defined functions");
    EXPECT_EQ(run("#import \"a.mrl\": x.q", kLib),
              "error 1:18 expected module, function, or type, found integer");
}

TEST(Import, ValuesThatAreNotLoaded) {
    // `m` is already a module value, so importing it without a new name or items binds nothing
    // new.
    EXPECT_EQ(run("#import \"a.mrl\" as m\n#import m\n#m.x", kLib),
              "sequence([], [], [1])\nwarning 2:9 this import has no effect");
    EXPECT_EQ(run("#import \"a.mrl\" as m\n#import m as m", kLib),
              "sequence([], [])\nwarning 2:14 unnecessary import rename to same name");
    // The path comes from a variable, not a literal, so no name is derived from it even though it
    // holds a plain file name. The next case shows that `as` is enough to make it work.
    EXPECT_EQ(run("#let p = \"a.mrl\"\n#import p", kLib),
              "error 2:9 dynamic import requires an explicit name\nhint: you can name the import with `as`");
    EXPECT_EQ(run("#let p = \"a.mrl\"\n#import p as q\n#q.x", kLib), "sequence([], [], [1])");
    EXPECT_EQ(run("#import calc: abs\n#abs(-2)"), "sequence([], [2])");
    // The two messages list different kinds: an import also takes functions and types, an include
    // just a path or a module.
    EXPECT_EQ(run("#import 5"), "error 1:9 expected path, module, function, or type, found integer");
    EXPECT_EQ(run("#include 5"), "error 1:10 expected path or module, found integer");
}

TEST(Import, PathValues) {
    EXPECT_EQ(run("#import path(\"a.mrl\") as p\n#p.x", kLib), "sequence([], [1])");
    EXPECT_EQ(run("#import path(\"a.mrl\")", kLib),
              "error 1:9 dynamic import requires an explicit name\nhint: you can name the import with `as`");
    // A path value is traced by its resolved path, `/bad.mrl`, where a string literal is traced as
    // it was written, `bad.mrl`.
    const Outcome o = run_project("#include path(\"bad.mrl\")", {{"/bad.mrl", "#(1 + \"a\")"}});
    ASSERT_EQ(o.errors.size(), 1u);
    ASSERT_EQ(o.errors[0].trace.size(), 1u);
    EXPECT_EQ(o.errors[0].trace[0].name.view(), "/bad.mrl");
}

TEST(Import, IncludeYieldsTheContent) {
    // The four empty parts are the line breaks after the four statements of `a.mrl`.
    EXPECT_EQ(run("#include \"a.mrl\"", kLib), "sequence([], [], [], [], [A])");
}

TEST(Import, LoadErrors) {
    EXPECT_EQ(run("#import \"none.mrl\""), "error 1:9 file not found (searched at /none.mrl)");
    EXPECT_EQ(run("#import \"@ns/pkg:1.0.0\""), "error 1:9 package not found (searched for @ns/pkg:1.0.0)");
}

TEST(Import, CyclesAreFound) {
    // The main file counts as being loaded while it runs, so importing itself is already a cycle.
    EXPECT_EQ(run("#import \"main.mrl\""), "error 1:9 cyclic import");
    // The cycle is met in `c.mrl`, at its import of `b.mrl`. On the way out the error passes the
    // import in `b.mrl` and the one in the main file, which makes two trace entries.
    const Outcome o =
        run_project("#import \"b.mrl\"", {{"/b.mrl", "#import \"c.mrl\""}, {"/c.mrl", "#import \"b.mrl\""}});
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].message.view(), "cyclic import");
    // Traced through each import on the way out.
    EXPECT_EQ(o.errors[0].trace.size(), 2u);
}

TEST(Import, ErrorsInsideTheFileGetATrace) {
    const Outcome o = run_project("#import \"bad.mrl\"", {{"/bad.mrl", "#(1 + \"a\")"}});
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0].message.view(), "cannot add integer and string");
    ASSERT_EQ(o.errors[0].trace.size(), 1u);
    EXPECT_EQ(o.errors[0].trace[0].kind, morla_library::diag::TraceKind::ModuleImport);
    EXPECT_EQ(o.errors[0].trace[0].name.view(), "bad.mrl");
    // An error at the source expression itself gets none.
    const Outcome missing = run_project("#import \"none.mrl\"", {});
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_TRUE(missing.errors[0].trace.empty());
}

}  // namespace

namespace {

// A cached module is reused only while every file it read, however deeply
// imported, is unchanged.
TEST(Import, ReuseFollowsNestedImports) {
    // The main text and `b.mrl` are the same in both runs and only `c.mrl` changes. A check of the
    // directly imported file alone would reuse the old module and give 1 again.
    const std::string main = "#import \"b.mrl\": v\n#v";
    EXPECT_EQ(run(main, {{"/b.mrl", "#import \"c.mrl\": v"}, {"/c.mrl", "#let v = 1"}}), "sequence([], [1])");
    EXPECT_EQ(run(main, {{"/b.mrl", "#import \"c.mrl\": v"}, {"/c.mrl", "#let v = 2"}}), "sequence([], [2])");
}

// A reused module pushes the warnings of its imports again.
TEST(Import, ReuseReplaysWarnings) {
    const std::vector<std::pair<std::string, std::string>> files = {{"/b.mrl", "#import \"c.mrl\": v as v"},
                                                                    {"/c.mrl", "#let v = 1"}};
    // The second round has the same texts and so can reuse the module. Exactly one warning is
    // expected each time: none would mean it was lost on reuse, two that it was pushed twice.
    for (int i = 0; i < 2; ++i) {
        const Outcome o = run_project("#import \"b.mrl\": v\n#v", files);
        ASSERT_EQ(o.warnings.size(), 1u) << i;
        EXPECT_EQ(o.warnings[0].message.view(), "unnecessary import rename to same name");
    }
}

}  // namespace
