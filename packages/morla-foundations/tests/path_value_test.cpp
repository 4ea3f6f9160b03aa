// Path values: resolution against the current file, the constructor, the
// casts and the bundle path check.
#include <gtest/gtest.h>

#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "value_natives_support.hpp"

namespace {

using namespace value_natives_test;
using morla_library::diag::HintedString;
namespace fp = morla_library::foundations::path;
namespace sx = morla_syntax::path;

// Each call builds the root anew. The tests rely on two such roots comparing equal and on both
// differing from the project root.
sx::PathRoot demo_package() {
    return sx::PathRoot::of_package({CompactStr("preview"), CompactStr("demo"), {0, 1, 0}});
}

// Both steps are dereferenced directly, so path must be a valid virtual path. The id stands for
// root and path together: the same path under another root is another file.
sx::PathId file_id(sx::PathRoot root, std::string_view path) {
    return *sx::path_id_intern(sx::RootedPath{std::move(root), *sx::vpath_new(path)});
}

// The message comes first and the hints follow in order, which is the layout the expected lists
// below use. The strings are copied, so the list does not depend on h staying alive.
std::vector<std::string> strings_of(const HintedString& h) {
    std::vector<std::string> out;
    for (const CompactStr& s : h.strings()) out.push_back(s.to_string());
    return out;
}

// The resolved virtual path, or the message and hints.
std::vector<std::string> resolve(std::string_view text, sx::PathId in) {
    // Only the path of a success is returned and its root is dropped, so tests that care about the
    // root call resolve_path themselves.
    auto r = fp::resolve_path(fp::PathOrStr(Str(text)), in);
    if (r.is_err()) return strings_of(r.error());
    return {std::string(r->path.view())};
}

TEST(PathValue, ResolvesAgainstTheFolderOfTheCurrentFile) {
    const sx::PathId one = file_id(sx::PathRoot::project(), "/chapters/one.mrl");
    struct Case {
        std::string_view text;
        std::string_view path;
    };
    // The base is the current file without its last component, here /chapters. A leading slash
    // starts at the root instead, ".." removes one folder, and empty or "." components vanish.
    // Empty text adds nothing and so gives the folder itself.
    const Case cases[] = {
        {"images/a.png", "/chapters/images/a.png"},
        {"./a.png", "/chapters/a.png"},
        {"/a.png", "/a.png"},
        {"../a.png", "/a.png"},
        {"a//b/./c", "/chapters/a/b/c"},
        {"", "/chapters"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolve(c.text, one), std::vector<std::string>{std::string(c.path)});

    auto r = fp::resolve_path(fp::PathOrStr(Str("x.json")), one);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r->root, sx::PathRoot::project());
}

TEST(PathValue, EscapesAndBackslashes) {
    const sx::PathId main = file_id(sx::PathRoot::project(), "/main.mrl");
    // The file lies directly in the root, so a single ".." already leaves it. The hint about
    // `--root` belongs to project files only; the package case below has one hint fewer.
    EXPECT_EQ(resolve("../secret.txt", main),
              (std::vector<std::string>{"path `\"../secret.txt\"` would escape the project root",
                                        "cannot access files outside of the project sandbox",
                                        "you can adjust the project root with the `--root` argument"}));
    EXPECT_EQ(resolve("a\\b.png", main),
              (std::vector<std::string>{
                  "path must not contain a backslash", "use forward slashes instead: `\"a/b.png\"`",
                  "in earlier Morla versions, backslashes indicated path separators on Windows",
                  "this behavior is no longer supported as it is not portable"}));

    const sx::PathId in_package = file_id(demo_package(), "/src/lib.mrl");
    // The folder is /src, so the first ".." reaches the package root and the second one leaves it.
    EXPECT_EQ(resolve("../../x", in_package),
              (std::vector<std::string>{"path `\"../../x\"` would escape the package root",
                                        "cannot access files outside of the package sandbox"}));
    // A leading slash means the root of the file that asks: from inside a package the result keeps
    // the package root and does not switch to the project.
    auto r = fp::resolve_path(fp::PathOrStr(Str("/logo.svg")), in_package);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r->root, demo_package());
    EXPECT_EQ(r->path.view(), "/logo.svg");
}

TEST(PathValue, ConstructorResolvesAtTheCallsFile) {
    Harness h;
    // The harness takes the raw id. Relative text given to the constructor is resolved against
    // this file, so "data.json" lands in /chapters.
    h.file = file_id(sx::PathRoot::project(), "/chapters/two.mrl").raw();
    auto r = h.call(fp::kConstruct, {S("data.json")}, {});
    ASSERT_TRUE(r.is_ok()) << failure(r).message;
    const sx::RootedPath* p = fp::value_as_path(*r);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->path.view(), "/chapters/data.json");
    // Types are compared by address, so the value must refer to the one kPathType object.
    EXPECT_EQ(&ty::value_type(*r), &ty::kPathType);
    EXPECT_EQ(repr::value_repr(*r).view(), "path(\"/chapters/data.json\")");

    // A path value comes back unchanged, also from another package's file.
    Harness other;
    other.file = file_id(demo_package(), "/lib.mrl").raw();
    // Resolving again from this file would put the path under the package root. Equality with p,
    // which includes the root, shows that the project root was kept.
    auto same = other.call(fp::kConstruct, {*r}, {});
    ASSERT_TRUE(same.is_ok());
    EXPECT_EQ(*fp::value_as_path(*same), *p);
    EXPECT_TRUE(values_equal(*same, *r));

    Failure f = failure(h.call(fp::kConstruct, {S("../../x")}, {}));
    EXPECT_EQ(f.message, "path `\"../../x\"` would escape the project root");
    // Here the message is held apart from the hints, so the three strings of the same failure
    // above count as two hints.
    EXPECT_EQ(f.hints.size(), 2u);
    EXPECT_EQ(f.span, h.value_span(1));  // failures point at the argument
}

TEST(PathValue, ConstructorErrors) {
    Harness nowhere;  // spans of no file
    // Without a file there is no folder or root to resolve against, so even a plain relative name
    // fails, and the error still points at the argument.
    Failure f = failure(nowhere.call(fp::kConstruct, {S("a.txt")}, {}));
    EXPECT_EQ(f.message, "cannot access file system from here");
    EXPECT_EQ(f.span, nowhere.value_span(1));

    Harness h;
    h.file = file_id(sx::PathRoot::project(), "/main.mrl").raw();
    f = failure(h.call(fp::kConstruct, {I(1)}, {}));
    EXPECT_EQ(f.message, "expected path or string, found integer");
    EXPECT_EQ(f.span, h.value_span(1));
    // The argument count is checked at both ends: none at all is a missing argument, and a second
    // one is refused rather than ignored.
    EXPECT_EQ(failure(h.call(fp::kConstruct, {}, {})).message, "missing argument: path");
    EXPECT_EQ(failure(h.call(fp::kConstruct, {S("a"), S("b")}, {})).message, "unexpected argument");
}

TEST(PathValue, CastsAndEquality) {
    const sx::RootedPath a{sx::PathRoot::project(), *sx::vpath_new("/a.txt")};
    const sx::RootedPath b{demo_package(), *sx::vpath_new("/a.txt")};
    EXPECT_TRUE(fp::rooted_path_from_value(fp::path_value(a)).is_ok());
    // The cast takes path values only. Unlike the constructor it has no current file, so a string
    // is an error even when it is absolute.
    EXPECT_EQ(fp::rooted_path_from_value(S("/a.txt")).error().message(), "expected path, found string");
    // Same virtual path, different roots: not equal, though shown alike.
    EXPECT_FALSE(values_equal(fp::path_value(a), fp::path_value(b)));
    EXPECT_TRUE(values_equal(fp::path_value(a), fp::path_value(a)));
    EXPECT_EQ(fp::path_repr(b).view(), "path(\"/a.txt\")");
    // For a value of another type the lookup answers null instead of an error, so callers test the
    // pointer before using it.
    EXPECT_EQ(fp::value_as_path(S("x")), nullptr);
}

TEST(PathValue, BundlePaths) {
    struct Case {
        Value value;
        std::vector<std::string> expected;  // the path, or message and hints
    };
    // Bundle paths are resolved without a current file, so relative text starts at the root. A
    // ".." is fine while something is left to remove: "a/../b.html" gives /b.html, but "../x"
    // escapes. "a/.." reduces to the bare root and fails just as "/" does. The backslash error
    // carries a single hint here, against three in resolve_path.
    const Case cases[] = {
        {S("a/../b.html"), {"/b.html"}},
        {S("/docs/x.html"), {"/docs/x.html"}},
        {S("docs//./x.html"), {"/docs/x.html"}},
        {S("/"), {"path must have at least one component"}},
        {S("a/.."), {"path must have at least one component"}},
        {S("../x"), {"path `\"../x\"` would escape the bundle root"}},
        {S("a\\b"), {"path must not contain a backslash", "use forward slashes instead: `\"a/b\"`"}},
        {I(3), {"expected string, found integer"}},
    };
    for (const Case& c : cases) {
        auto r = fp::bundle_path_from_value(c.value);
        // Success and failure are both turned into a list of strings, so one comparison covers
        // either outcome.
        std::vector<std::string> got =
            r.is_ok() ? std::vector<std::string>{std::string(r->view())} : strings_of(r.error());
        EXPECT_EQ(got, c.expected);
    }

    Harness h;
    args::Args list = h.make_args({S("/")});
    // The same check made through an argument list. The failure now comes as a list of errors with
    // spans, and the first one must point at the argument that held the path.
    auto r = args::cast_required_arg_path_string(list);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error()[0].message, "path must have at least one component");
    EXPECT_EQ(r.error()[0].span.span, h.value_span(1));
}

}  // namespace
