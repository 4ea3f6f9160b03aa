/*
 * Checks path handling in three layers: normalised absolute paths, the same paths tied to a
 * project or package root, and small integer ids interned for those rooted paths. The path cases
 * work on text alone and touch no file system. The id tests share one table for the whole process,
 * so they measure against the current count instead of assuming fixed numbers. A test that lowers
 * the table's limit has to put it back before it can return.
 */
#include "morla_syntax/path.hpp"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_utils/panic.hpp"

using namespace morla_syntax::path;
using morla_syntax::package::PackageSpec;
using morla_syntax::package::PackageVersion;
using morla_utils::InternalError;

namespace {

// Builds a path for a test case. On an error it records a failure and hands back the root path, so
// value() is not called on an error and the caller can carry on.
VirtualPath vp(std::string_view text) {
    auto r = vpath_new(text);
    EXPECT_TRUE(r.is_ok()) << text;
    return r.is_ok() ? r.value() : VirtualPath();
}

// A leading slash in the text drops the base, empty and `.` segments vanish, and `..` removes the
// last segment. Joining `./x/./y/..` to `/a/b` goes through `/a/b/x` and `/a/b/x/y` back to
// `/a/b/x`. A segment of three dots is an ordinary name.
TEST(VirtualPath, Join) {
    struct Case {
        const char* base;
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"/a/b", "../c", "/a/c"},
        {"/a/b", "/x", "/x"},
        {"/a/b", "x//y/", "/a/b/x/y"},
        {"/a/b", "", "/a/b"},
        {"/a/b", "./x/./y/..", "/a/b/x"},
        {"/a/b", "..", "/a"},
        {"/a", "..", "/"},
        {"/", "/", "/"},
        {"/", "a/b/../../c", "/c"},
        {"/", "//x", "/x"},
        {"/a", ".hidden/...", "/a/.hidden/..."},
        {"/", "very-long-segment-name/another-long-one", "/very-long-segment-name/another-long-one"},
    };
    for (const Case& c : cases) {
        auto r = vpath_join(vp(c.base), c.text);
        // Fatal, because the next line reads the value of the result.
        ASSERT_TRUE(r.is_ok()) << c.base << " + " << c.text;
        EXPECT_EQ(r->view(), c.want) << c.base << " + " << c.text;
    }
    EXPECT_EQ(vp("a/b").view(), "/a/b");
    EXPECT_TRUE(VirtualPath().is_root());
}

TEST(VirtualPath, JoinErrors) {
    struct Case {
        const char* base;
        const char* text;
        PathError want;
    };
    // `/..` fails even from `/a`, since the leading slash resets to the root before `..` is
    // applied. The last row would also escape; getting Backslash shows which check comes first.
    const Case cases[] = {
        {"/", "..", PathError::Escapes},
        {"/a", "../../x", PathError::Escapes},
        {"/a", "/..", PathError::Escapes},
        {"/a", "a\\b", PathError::Backslash},
        {"/a", "\\", PathError::Backslash},
        // Every segment is checked before any is applied.
        {"/", "../a\\b", PathError::Backslash},
    };
    for (const Case& c : cases) {
        auto r = vpath_join(vp(c.base), c.text);
        ASSERT_TRUE(r.is_err()) << c.base << " + " << c.text;
        EXPECT_EQ(r.error(), c.want) << c.base << " + " << c.text;
    }
}

TEST(VirtualPath, Components) {
    EXPECT_EQ(check_path_component("name.txt"), std::nullopt);
    EXPECT_EQ(check_path_component(""), "");
    EXPECT_EQ(check_path_component("."), ".");
    EXPECT_EQ(check_path_component(".."), "..");
    EXPECT_EQ(check_path_component("..."), std::nullopt);
    // The result is the offending part itself, and with both separators present it is the one that
    // comes first in the text.
    EXPECT_EQ(check_path_component("a\\b/c"), "\\");
    EXPECT_EQ(check_path_component("a/b\\c"), "/");

    VirtualPath p;
    // A refused step leaves the path as it was, still at the root.
    EXPECT_EQ(vpath_push_component(p, PathComponent::parent()), PushResult::Escaped);
    EXPECT_EQ(p.view(), "/");
    EXPECT_EQ(vpath_push_component(p, PathComponent::named("a")), PushResult::Continue);
    EXPECT_EQ(vpath_push_component(p, PathComponent::named("b")), PushResult::Continue);
    EXPECT_EQ(vpath_push_component(p, PathComponent::current()), PushResult::Continue);
    EXPECT_EQ(p.view(), "/a/b");
    EXPECT_EQ(vpath_push_component(p, PathComponent::parent()), PushResult::Continue);
    EXPECT_EQ(p.view(), "/a");
    EXPECT_EQ(vpath_push_component(p, PathComponent::root()), PushResult::Continue);
    EXPECT_EQ(p.view(), "/");
    // A bad name is reported by an exception and not by a PushResult. Going up takes parent(); the
    // name `..` is refused.
    EXPECT_THROW(vpath_push_component(p, PathComponent::named("x/y")), InternalError);
    EXPECT_THROW(vpath_push_component(p, PathComponent::named("..")), InternalError);
}

TEST(VirtualPath, ParentStemExtension) {
    EXPECT_EQ(vpath_parent(vp("/a/b"))->view(), "/a");
    EXPECT_EQ(vpath_parent(vp("/a"))->view(), "/");
    EXPECT_EQ(vpath_parent(vp("/")), std::nullopt);

    struct Case {
        const char* path;
        std::optional<std::string_view> stem;
        std::optional<std::string_view> ext;
    };
    // The last dot splits the name unless it is the leading one. A trailing dot gives an empty
    // extension, which differs from having none: `name.` yields an empty string, `plain` yields
    // nullopt.
    const Case cases[] = {
        {"/dir/archive.tar.gz", "archive.tar", "gz"}, {"/dir/.hidden", ".hidden", std::nullopt},
        {"/dir/.hidden.txt", ".hidden", "txt"},       {"/dir/name.", "name", ""},
        {"/dir/plain", "plain", std::nullopt},        {"/", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        VirtualPath p = vp(c.path);
        EXPECT_EQ(vpath_file_stem(p), c.stem) << c.path;
        EXPECT_EQ(vpath_extension(p), c.ext) << c.path;
    }

    EXPECT_EQ(vpath_with_extension(vp("/dir/page.mrl"), "pdf").view(), "/dir/page.pdf");
    EXPECT_EQ(vpath_with_extension(vp("/page"), "pdf").view(), "/page.pdf");
    // The leading dot starts no extension, so the new one is appended instead of replacing
    // `hidden`.
    EXPECT_EQ(vpath_with_extension(vp("/a/.hidden"), "x").view(), "/a/.hidden.x");
    EXPECT_EQ(vpath_with_extension(vp("/"), "pdf").view(), "/");
    EXPECT_THROW(vpath_with_extension(vp("/a/b.txt"), "x/y"), InternalError);
    EXPECT_THROW(vpath_with_extension(vp("/a/b.txt"), "x\\y"), InternalError);
}

TEST(VirtualPath, RelativeTo) {
    struct Case {
        const char* path;
        const char* base;
        const char* want;
    };
    // The base counts as a directory. Shared leading segments are dropped, each remaining base
    // segment becomes `..`, and the rest of the path follows. From `/a/d` to `/a/b/c.mrl`, `/a` is
    // shared, `d` gives one `..`, and `b/c.mrl` is added.
    const Case cases[] = {
        {"/a/b/c.mrl", "/a/d", "../b/c.mrl"},
        {"/a/b/c.mrl", "/a/b/c.mrl", ""},
        {"/a", "/a/b/c", "../.."},
        {"/a/b/c", "/a", "b/c"},
        {"/a/b", "/", "a/b"},
        {"/", "/a/b", "../.."},
        {"/x/y", "/a/b", "../../x/y"},
        {"/", "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vpath_relative_to(vp(c.path), vp(c.base)).view(), c.want) << c.path << " from " << c.base;
    }
    EXPECT_EQ(vpath_without_slash(vp("/a/b")), "a/b");
    EXPECT_EQ(vpath_without_slash(vp("/")), "");
}

PackageSpec spec(const char* ns, const char* name, uint32_t major, uint32_t minor, uint32_t patch) {
    return PackageSpec{ns, name, PackageVersion{major, minor, patch}};
}

TEST(RootedPath, EqualityAndDisplay) {
    RootedPath project{PathRoot::project(), vp("/lib.mrl")};
    RootedPath package{PathRoot::of_package(spec("preview", "pkg", 1, 2, 3)), vp("/lib.mrl")};
    RootedPath other{PathRoot::of_package(spec("preview", "pkg", 1, 2, 4)), vp("/lib.mrl")};
    EXPECT_NE(project, package);
    EXPECT_NE(package, other);
    // The extra parentheses keep the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ(package, (RootedPath{PathRoot::of_package(spec("preview", "pkg", 1, 2, 3)), vp("/lib.mrl")}));
    EXPECT_EQ(project.root.kind(), RootKind::Project);
    EXPECT_EQ(package.root.kind(), RootKind::Package);
    EXPECT_EQ(rooted_path_display(project).view(), "/lib.mrl");
    EXPECT_EQ(rooted_path_display(package).view(), "@preview/pkg:1.2.3/lib.mrl");

    auto h = [](const RootedPath& p) {
        return morla_utils::hash128_with([&](morla_utils::Hasher& hs) { p.hash_into(hs); });
    };
    // The virtual paths are equal, so the hashes can differ only through the root, in the second
    // check through the patch number alone.
    EXPECT_NE(h(project), h(package));
    EXPECT_NE(h(package), h(other));
}

TEST(PathId, InternAndResolve) {
    RootedPath project{PathRoot::project(), vp("/intern/main.mrl")};
    RootedPath package{PathRoot::of_package(spec("preview", "intern", 0, 1, 0)), vp("/intern/main.mrl")};
    auto a = path_id_intern(project);
    auto b = path_id_intern(package);
    auto again = path_id_intern(project);
    ASSERT_TRUE(a.is_ok() && b.is_ok() && again.is_ok());
    EXPECT_EQ(*a, *again);
    EXPECT_NE(*a, *b);
    EXPECT_GE(a->raw(), 1u);
    EXPECT_EQ(path_id_resolve(*a), project);
    EXPECT_EQ(path_id_resolve(*b), package);
    // The resolved reference is stable while more paths are interned.
    const RootedPath* where = &path_id_resolve(*a);
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(path_id_intern({PathRoot::project(), vp("/stable/" + std::to_string(i))}).is_ok());
    }
    // Compares addresses, since a path moved to new storage would still be equal by value.
    EXPECT_EQ(&path_id_resolve(*a), where);

    EXPECT_THROW(path_id_resolve(PathId(0)), InternalError);
    EXPECT_THROW(path_id_resolve(PathId(65535)), InternalError);
}

// With 10 ids issued the limit becomes 12: the first two paths get 11 and 12, the third is
// refused, and after the reset it gets 13. The three paths must be new to the table for these
// numbers to hold.
TEST(PathId, ExhaustionIsAnError) {
    std::size_t issued = path_id_count();
    std::size_t old = set_path_id_limit_for_testing(issued + 2);
    EXPECT_EQ(old, kMaxPathIds);
    auto first = path_id_intern({PathRoot::project(), vp("/exhaust/1")});
    auto second = path_id_intern({PathRoot::project(), vp("/exhaust/2")});
    auto third = path_id_intern({PathRoot::project(), vp("/exhaust/3")});
    auto known = path_id_intern({PathRoot::project(), vp("/exhaust/1")});
    // The limit is restored before the first ASSERT, because a failing ASSERT returns from the
    // test and would leave the low limit to later tests.
    set_path_id_limit_for_testing(old);
    ASSERT_TRUE(first.is_ok());
    ASSERT_TRUE(second.is_ok());
    EXPECT_EQ(second->raw(), first->raw() + 1);
    EXPECT_EQ(second->raw(), issued + 2);
    ASSERT_TRUE(third.is_err());
    EXPECT_EQ(third.error().view(), "out of file ids");
    // A path interned before still has its id.
    ASSERT_TRUE(known.is_ok());
    EXPECT_EQ(*known, *first);
    // Nothing was kept of the refused path; with room again it gets the next id.
    auto retry = path_id_intern({PathRoot::project(), vp("/exhaust/3")});
    ASSERT_TRUE(retry.is_ok());
    EXPECT_EQ(retry->raw(), issued + 3);
}

TEST(PathId, ConcurrentInterningAgrees) {
    constexpr int kThreads = 8;
    constexpr int kPaths = 300;
    std::vector<std::vector<uint16_t>> ids(kThreads, std::vector<uint16_t>(kPaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < kPaths; ++i) {
                // 11 and 300 share no factor, so each thread visits every path once, in an order
                // shifted by its number: thread 0 starts 0, 11, 22 and thread 1 starts 37, 48, 59.
                // Threads thus race to intern the same paths.
                int k = (i * 11 + t * 37) % kPaths;
                RootedPath p{PathRoot::project(), vpath_new("/concurrent/file-" + std::to_string(k)).value()};
                auto id = path_id_intern(p);
                if (id.is_err() || path_id_resolve(*id) != p) std::abort();
                // Needs no lock: the rows are sized beforehand and each thread writes just its
                // own.
                ids[t][k] = id->raw();
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(ids[t], ids[0]);
    // Equal rows alone would not show that different paths got different ids; 300 distinct values
    // do.
    EXPECT_EQ(std::set<uint16_t>(ids[0].begin(), ids[0].end()).size(), std::size_t(kPaths));
}

}  // namespace
