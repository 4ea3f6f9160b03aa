// Package manifests and package imports through a world that holds packages.
#include "morla_library/loading/manifest.hpp"

#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "eval_test_support.hpp"
#include "morla_utils/version.hpp"

namespace {

using morla_library::loading::manifest::read_manifest;
namespace spath = morla_syntax::path;

// Checks package manifests in two stages: first the reader alone, from TOML text to fields or an
// error message, then whole imports of `@ns/foo:1.0.0` from a main file. For the second stage an
// in-memory world holds the main file under the project root and the package's files under the
// package root, and the evaluator fetches both from it. Reader tests reduce a result to the string
// `ok` or its message, and import tests to the rendered outcome, so success and failure are
// compared alike.
std::string read_error(std::string_view text) {
    auto r = read_manifest(text);
    return r.is_err() ? std::string(r.error().view()) : std::string("ok");
}

TEST(ManifestRead, FullManifestKeepsEveryKey) {
    // `zeta` has to stand before the first header, since a TOML key after `[package]` would belong
    // to that table.
    auto r = read_manifest(R"(
zeta = 1
[package]
name = "foo"
version = "1.2.3"
entrypoint = "lib.mrl"
authors = ["A", "B"]
compiler = "0.12"
custom = { a = 1 }
[template]
path = "t"
entrypoint = "main.mrl"
[tool.mine]
x = true
)");
    ASSERT_TRUE(r.is_ok()) << r.error().view();
    const auto& m = r.value();
    EXPECT_EQ(m.manifest.package.name.view(), "foo");
    EXPECT_EQ(m.manifest.package.version, (morla_syntax::package::PackageVersion{1, 2, 3}));
    ASSERT_EQ(m.manifest.package.authors.size(), 2u);
    ASSERT_TRUE(m.manifest.package.compiler);
    // A compiler bound may be partial: `0.12` sets the minor part to 12 and leaves the patch
    // unset, which is not the same as zero.
    EXPECT_EQ(m.manifest.package.compiler->minor, std::optional<uint32_t>(12));
    EXPECT_FALSE(m.manifest.package.compiler->patch);
    ASSERT_TRUE(m.manifest.template_);
    EXPECT_EQ(m.manifest.template_->entrypoint.view(), "main.mrl");
    // Unknown keys are kept apart by where they stood: `custom` inside `[package]`, `zeta` at the
    // top level, and `mine` as a section under `tool`.
    EXPECT_TRUE(m.package_extra_keys.count("custom"));
    EXPECT_TRUE(m.extra_keys.count("zeta"));
    EXPECT_TRUE(m.tool_sections.count("mine"));
}

TEST(ManifestRead, InlineAndDottedTablesReadAlike) {
    EXPECT_EQ(read_error("package = { name = \"a\", version = \"1.0.0\", entrypoint = \"x\" }"), "ok");
    EXPECT_EQ(read_error("package.name = \"a\"\npackage.version = \"1.0.0\"\npackage.entrypoint = \"x\""),
              "ok");
}

TEST(ManifestRead, Errors) {
    // From the third case on, each manifest has a single flaw, so the message can only come from
    // that flaw. `template` and `tool` are written before `[package]` to stay top-level keys. The
    // two `tool` cases fail at different depths: `tool = 1` is no table at all, while in `{ a = 1
    // }` the section `a` is not a map.
    const std::pair<const char*, const char*> cases[] = {
        {"", "missing field `package`"},
        {"package = \"x\"", "invalid type: string \"x\", expected struct PackageInfo"},
        {"[package]\nversion = \"1.0.0\"\nentrypoint = \"x\"", "missing field `name`"},
        {"[package]\nname = \"a\"\nentrypoint = \"x\"", "missing field `version`"},
        {"[package]\nname = \"a\"\nversion = \"1.0.0\"", "missing field `entrypoint`"},
        {"[package]\nname = 5\nversion = \"1.0.0\"\nentrypoint = \"x\"",
         "invalid type: integer `5`, expected a string"},
        {"[package]\nname = \"a\"\nversion = \"1.0.0.1\"\nentrypoint = \"x\"",
         "version number has unexpected fourth component: `1`"},
        {"[package]\nname = \"a\"\nversion = \"1.0.0\"\nentrypoint = \"x\"\nauthors = \"me\"",
         "invalid type: string \"me\", expected a sequence"},
        {"[package]\nname = \"a\"\nversion = \"1.0.0\"\nentrypoint = \"x\"\nkeywords = [1]",
         "invalid type: integer `1`, expected a string"},
        {"[package]\nname = \"a\"\nversion = \"1.0.0\"\nentrypoint = \"x\"\n[template]\npath = \"p\"",
         "missing field `entrypoint`"},
        {"template = 1\n[package]\nname = \"a\"\nversion = \"1.0.0\"\nentrypoint = \"x\"",
         "invalid type: integer `1`, expected struct TemplateInfo"},
        {"tool = 1\n[package]\nname = \"a\"\nversion = \"1.0.0\"\nentrypoint = \"x\"",
         "invalid type: integer `1`, expected struct ToolInfo"},
        {"tool = { a = 1 }\n[package]\nname = \"a\"\nversion = \"1.0.0\"\nentrypoint = \"x\"",
         "invalid type: integer `1`, expected a map"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(read_error(text), message) << text;
    // Broken TOML syntax must fail, but the wording of the message is left open.
    EXPECT_NE(read_error("[package"), "ok");
}

// Serves project sources and the files of packages, by rooted path.
class PackageWorld final : public morla_library::world::World {
public:
    // Adding a path again replaces its text. The path must be one that can be interned, as the
    // result is unwrapped without a check.
    void add(spath::RootedPath path, std::string text) {
        files_[spath::path_id_intern(path).value().raw()] = text;
    }
    morla_utils::Result<morla_syntax::Source, morla_library::world::FileError> source(
        spath::PathId id) const override {
        auto it = files_.find(id.raw());
        if (it == files_.end()) return morla_utils::err(not_found(id));
        return morla_syntax::source::source_new(id, it->second);
    }
    // Hands out the stored bytes without checking them, so a test can store text that is not valid
    // UTF-8.
    morla_utils::Result<morla_library::foundations::bytes::Bytes, morla_library::world::FileError> file(
        spath::PathId id) const override {
        auto it = files_.find(id.raw());
        if (it == files_.end()) return morla_utils::err(not_found(id));
        return morla_library::foundations::bytes::Bytes(
            std::vector<std::uint8_t>(it->second.begin(), it->second.end()));
    }
    std::optional<morla_library::foundations::Datetime> today(
        std::optional<morla_library::foundations::Duration>) const override {
        return std::nullopt;
    }

private:
    // Carries the path within its root only; the error does not name the package.
    static morla_library::world::FileError not_found(spath::PathId id) {
        return {morla_library::world::FileError::Kind::NotFound,
                morla_utils::CompactStr(spath::path_id_resolve(id).path.view())};
    }
    // Keyed by the raw interned id, which stands for root and path together, so a package file and
    // a project file of the same path do not collide.
    std::map<std::uint16_t, std::string> files_;
};

// Both results are unwrapped, so `vpath` must be a valid virtual path.
spath::RootedPath in_package(std::string_view vpath) {
    auto package = morla_syntax::package::parse_package_spec("@ns/foo:1.0.0").value();
    return {spath::PathRoot::of_package(package), spath::vpath_new(vpath).value()};
}

// `extra` lands after the keys of `[package]`, so a bare key in it, such as `compiler`, belongs to
// that table; a new table needs its own header.
std::string manifest(std::string_view extra) {
    return "[package]\nname = \"foo\"\nversion = \"1.0.0\"\nentrypoint = \"lib.mrl\"\n" + std::string(extra);
}

// Imports `@ns/foo:1.0.0` from a main file; the package holds `files`.
std::string run(std::string main, std::vector<std::pair<std::string, std::string>> files) {
    PackageWorld world;
    for (auto& [path, text] : files) world.add(in_package(path), std::move(text));
    const spath::PathId main_id = eval_test::intern("/main.mrl");
    // Stores a copy of `main`. The source below is built from that copy, so moving `main` in the
    // same call cannot empty it, whatever order the arguments are evaluated in.
    world.add(spath::path_id_resolve(main_id), main);
    return eval_test::render(eval_test::eval_source(world, world.source(main_id).value(), std::move(main)));
}

TEST(PackageImport, ImportsTheEntrypointUnderThePackageName) {
    // The entrypoint is `lib.mrl`, yet the module is bound as `foo`: a package import does not
    // take the file stem.
    EXPECT_EQ(
        run("#import \"@ns/foo:1.0.0\"\n#foo.x", {{"/morla.toml", manifest("")}, {"/lib.mrl", "#let x = 7"}}),
        "sequence([], [7])");
    // An entrypoint with a leading slash is resolved from the package root, not the project root.
    EXPECT_EQ(
        run("#import \"@ns/foo:1.0.0\": x\n#x",
            {{"/morla.toml", "[package]\nname = \"foo\"\nversion = \"1.0.0\"\nentrypoint = \"/src/l.mrl\""},
             {"/src/l.mrl", "#let x = 8"}}),
        "sequence([], [8])");
}

TEST(PackageImport, Failures) {
    const std::string imp = "#import \"@ns/foo:1.0.0\"";
    // With no manifest to be found, the whole package is reported missing, not the file
    // `/morla.toml`.
    EXPECT_EQ(run(imp, {}), "error 1:9 package not found (searched for @ns/foo:1.0.0)");
    EXPECT_EQ(run(imp, {{"/morla.toml", "\xff"}}), "error 1:9 file is not valid UTF-8");
    // `entrypoint` is missing as well, but only the first missing field is reported.
    EXPECT_EQ(run(imp, {{"/morla.toml", "[package]\nname = \"foo\""}}),
              "error 1:9 package manifest is malformed (missing field `version`)");
    // The entrypoint `x` does not exist in the world. That the name mismatch is reported instead
    // shows that the manifest is checked before the entrypoint is loaded; the version case below
    // relies on the same order.
    EXPECT_EQ(
        run(imp, {{"/morla.toml", "[package]\nname = \"bar\"\nversion = \"1.0.0\"\nentrypoint = \"x\""}}),
        "error 1:9 package manifest contains mismatched name `bar`");
    EXPECT_EQ(
        run(imp, {{"/morla.toml", "[package]\nname = \"foo\"\nversion = \"1.0.1\"\nentrypoint = \"x\""}}),
        "error 1:9 package manifest contains mismatched version 1.0.1");
    const auto engine = morla_utils::version::engine_version();
    // Derived from the running engine so that the bound is newer at any version: an engine at
    // 3.4.5 would get the bound `4`.
    const std::string bound = std::to_string(engine.major + 1);
    EXPECT_EQ(run(imp, {{"/morla.toml", manifest("compiler = \"" + bound + "\"")}, {"/lib.mrl", ""}}),
              "error 1:9 package requires Morla " + bound + " or newer (current version is " +
                  std::to_string(engine.major) + "." + std::to_string(engine.minor) + "." +
                  std::to_string(engine.patch) + ")");
    // A bound of just the current major version is met by any minor and patch, so the import
    // succeeds and the text after it is rendered.
    EXPECT_EQ(
        run(imp + "\nok", {{"/morla.toml", manifest("compiler = \"" + std::to_string(engine.major) + "\"")},
                           {"/lib.mrl", ""}}),
        "sequence([], [ok])");
    // `../x.mrl` would leave the package root. Only the position of the error is fixed here; the
    // full outcome is printed if it is absent.
    const std::string escape = run(
        imp, {{"/morla.toml", "[package]\nname = \"foo\"\nversion = \"1.0.0\"\nentrypoint = \"../x.mrl\""}});
    EXPECT_NE(escape.find("error 1:9"), std::string::npos) << escape;
    // The specification already fails to parse, so no package is looked up and the empty world
    // does not matter.
    EXPECT_EQ(run("#import \"@a/b\"", {}), "error 1:9 package specification is missing version");
}

}  // namespace
