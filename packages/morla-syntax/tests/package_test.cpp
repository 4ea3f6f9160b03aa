/*
 * Checks parsing, printing and comparison of package specs, exact versions and version bounds, and
 * then the check of a manifest against a spec. Text goes into a parse function that returns a
 * result: either a value, which is compared and often printed back, or an error whose message is
 * compared word for word. The table tests stream the input text into their assertions, so a
 * failing row can be told from its neighbours. Tests share no state, but the manifest test changes
 * one manifest step by step, so the order of its steps matters.
 */
#include "morla_syntax/package.hpp"

#include <gtest/gtest.h>

using namespace morla_syntax::package;

namespace {

TEST(PackageSpec, ParsesAndPrints) {
    auto r = parse_package_spec("@preview/my-pkg_2:1.20.3");
    // Needs ASSERT rather than EXPECT, because the next lines read the value through r. The error
    // text is only fetched when the assertion fails, so r.error() is not called on a good result.
    ASSERT_TRUE(r.is_ok()) << r.error().view();
    EXPECT_EQ(r->namespace_.view(), "preview");
    EXPECT_EQ(r->name.view(), "my-pkg_2");
    EXPECT_EQ(r->version, (PackageVersion{1, 20, 3}));
    EXPECT_EQ(package_spec_display(*r).view(), "@preview/my-pkg_2:1.20.3");
    // Covers the edges of what is accepted: a namespace that starts with an underscore, a name
    // with a non-ASCII letter, and a version of zeros only.
    EXPECT_TRUE(parse_package_spec("@_ns/paquete-ñ:0.0.0").is_ok());
}

// The spec is read from left to right and the first problem is the one reported: "@" lacks
// namespace, name and version, yet the message speaks of the namespace alone.
TEST(PackageSpec, Errors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The namespace runs to the first slash and the name to the next colon, which is why `a:b` and
    // `a/b` appear whole in their messages. What follows that colon goes to the version parser, so
    // "1.0.0:" gives `0:` as the patch. An empty remainder, as in "@ns/pkg:", counts as a missing
    // version of the spec and not as a missing major version.
    const Case cases[] = {
        {"ns/pkg:1.0.0", "package specification must start with '@'"},
        {"", "package specification must start with '@'"},
        {"@", "package specification is missing namespace"},
        {"@/pkg:1.0.0", "package specification is missing namespace"},
        {"@a:b/pkg:1.0.0", "`a:b` is not a valid package namespace"},
        {"@1ns/pkg:1.0.0", "`1ns` is not a valid package namespace"},
        {"@ns", "package specification is missing name"},
        {"@ns/", "package specification is missing name"},
        {"@ns/:1.0.0", "package specification is missing name"},
        {"@ns/p.kg:1.0.0", "`p.kg` is not a valid package name"},
        {"@ns/a/b:1.0.0", "`a/b` is not a valid package name"},
        {"@ns/pkg", "package specification is missing version"},
        {"@ns/pkg:", "package specification is missing version"},
        {"@ns/pkg:1.2", "version number is missing patch version"},
        {"@ns/pkg:1.0.0:", "`0:` is not a valid patch version"},
    };
    for (const Case& c : cases) {
        auto r = parse_package_spec(c.text);
        ASSERT_TRUE(r.is_err()) << c.text;
        EXPECT_EQ(r.error().view(), c.message) << c.text;
    }
}

TEST(PackageVersion, Parse) {
    struct Case {
        const char* text;
        // An empty optional marks a row that must fail; only then is the message compared.
        std::optional<PackageVersion> want;
        const char* message;
    };
    // A component may have leading zeros and one plus sign, and must fit 32 bits: 4294967295
    // passes and 4294967296 does not. An empty component counts as missing, except after a third
    // dot, where it is reported as an unexpected fourth one. For "1.2.3.4.5" the message quotes
    // just `4`, not the rest of the text.
    const Case cases[] = {
        {"1.2.3", PackageVersion{1, 2, 3}, ""},
        {"+1.2.3", PackageVersion{1, 2, 3}, ""},
        {"01.002.0", PackageVersion{1, 2, 0}, ""},
        {"4294967295.0.0", PackageVersion{4294967295u, 0, 0}, ""},
        {"", std::nullopt, "version number is missing major version"},
        {"1", std::nullopt, "version number is missing minor version"},
        {"1.2", std::nullopt, "version number is missing patch version"},
        {"1..3", std::nullopt, "version number is missing minor version"},
        {"1.2.", std::nullopt, "version number is missing patch version"},
        {"1.2.3.4.5", std::nullopt, "version number has unexpected fourth component: `4`"},
        {"1.2.3.", std::nullopt, "version number has unexpected fourth component: ``"},
        {"4294967296.0.0", std::nullopt, "`4294967296` is not a valid major version"},
        {"1.+.0", std::nullopt, "`+` is not a valid minor version"},
        {"1.-1.0", std::nullopt, "`-1` is not a valid minor version"},
        {"1.2.x", std::nullopt, "`x` is not a valid patch version"},
        {"1.2. 3", std::nullopt, "` 3` is not a valid patch version"},
        {"1.2.++3", std::nullopt, "`++3` is not a valid patch version"},
    };
    for (const Case& c : cases) {
        auto r = parse_package_version(c.text);
        if (c.want) {
            ASSERT_TRUE(r.is_ok()) << c.text << ": " << r.error().view();
            EXPECT_EQ(*r, *c.want) << c.text;
        } else {
            ASSERT_TRUE(r.is_err()) << c.text;
            EXPECT_EQ(r.error().view(), c.message) << c.text;
        }
    }
    EXPECT_EQ(package_version_display({0, 15, 1}).view(), "0.15.1");
    // Components compare as numbers: 2 is below 10, although "10" sorts before "2" as text.
    EXPECT_LT((PackageVersion{1, 2, 3}), (PackageVersion{1, 10, 0}));
}

TEST(VersionBound, ParseAndPrint) {
    auto two = parse_version_bound("2");
    ASSERT_TRUE(two.is_ok());
    // A part the bound leaves out is stored as absent, not as zero. That keeps "2" apart from
    // "2.0.0" and lets it print as "2" again.
    EXPECT_EQ(*two, (VersionBound{2, std::nullopt, std::nullopt}));
    auto two_one = parse_version_bound("2.1");
    ASSERT_TRUE(two_one.is_ok());
    EXPECT_EQ(*two_one, (VersionBound{2, 1, std::nullopt}));
    auto full = parse_version_bound("+2.1.0");
    ASSERT_TRUE(full.is_ok());
    EXPECT_EQ(*full, (VersionBound{2, 1, 0}));

    EXPECT_EQ(version_bound_display(*two).view(), "2");
    EXPECT_EQ(version_bound_display(*two_one).view(), "2.1");
    EXPECT_EQ(version_bound_display(*full).view(), "2.1.0");

    struct Case {
        const char* text;
        const char* message;
    };
    // Minor and patch are optional, but a dot promises another component. So "2" is fine while
    // "2." fails with an empty minor, and the wording differs from the "missing" messages of exact
    // versions.
    const Case errors[] = {
        {"", "`` is not a valid major version bound"},
        {"2.", "`` is not a valid minor version bound"},
        {"2.1.", "`` is not a valid patch version bound"},
        {"x.1", "`x` is not a valid major version bound"},
        {"1.2.3.4", "version bound has unexpected fourth component: `4`"},
    };
    for (const Case& c : errors) {
        auto r = parse_version_bound(c.text);
        ASSERT_TRUE(r.is_err()) << c.text;
        EXPECT_EQ(r.error().view(), c.message) << c.text;
    }
}

TEST(VersionBound, MatchesGreaterOrEqual) {
    const PackageVersion v{0, 15, 1};
    // The first differing component decides. For 0.14.9 the minor settles it, 15 over 14, and the
    // lower patch 1 against 9 no longer counts; 0.9 passes because 15 is more than 9.
    for (const char* bound : {"0.15", "0.14.9", "0", "0.15.1", "0.15.0", "0.9"}) {
        EXPECT_TRUE(version_matches_ge(v, parse_version_bound(bound).value())) << bound;
    }
    for (const char* bound : {"0.16", "1", "0.15.2", "0.16.0"}) {
        EXPECT_FALSE(version_matches_ge(v, parse_version_bound(bound).value())) << bound;
    }
    // Components the bound leaves out are ignored.
    EXPECT_TRUE(version_matches_ge({1, 0, 0}, VersionBound{1, std::nullopt, std::nullopt}));
    EXPECT_TRUE(version_matches_ge({1, 99, 99}, VersionBound{1, std::nullopt, std::nullopt}));
    // A bound is a lower limit only, so a higher major version still matches.
    EXPECT_TRUE(version_matches_ge({2, 0, 0}, VersionBound{1, std::nullopt, std::nullopt}));
    EXPECT_FALSE(version_matches_ge({0, 99, 99}, VersionBound{1, std::nullopt, std::nullopt}));
}

TEST(PackageManifest, CheckedAgainstSpec) {
    PackageSpec spec = parse_package_spec("@preview/pkg:1.2.3").value();
    PackageManifest m;
    m.package.name = "pkg";
    m.package.version = {1, 2, 3};
    // No compiler bound has been set yet, so matching name and version are enough.
    EXPECT_TRUE(check_package_manifest(m, spec).is_ok());

    m.package.compiler = VersionBound{0, 15, std::nullopt};
    EXPECT_TRUE(check_package_manifest(m, spec).is_ok());

    // The bound is compared with the running version, which the expected message spells out as
    // 0.15.1. A change of that version affects this text and both bounds used here.
    m.package.compiler = VersionBound{0, 16, std::nullopt};
    auto too_new = check_package_manifest(m, spec);
    ASSERT_TRUE(too_new.is_err());
    EXPECT_EQ(too_new.error().view(), "package requires Morla 0.16 or newer (current version is 0.15.1)");

    // The failing compiler bound from the step above is still in place. Getting the version
    // message therefore shows that the version is checked before the compiler bound.
    m.package.version = {1, 2, 4};
    auto version = check_package_manifest(m, spec);
    ASSERT_TRUE(version.is_err());
    EXPECT_EQ(version.error().view(), "package manifest contains mismatched version 1.2.4");

    // Version and compiler bound are both still wrong here, so this shows that the name is checked
    // first of the three.
    m.package.name = "other";
    auto name = check_package_manifest(m, spec);
    ASSERT_TRUE(name.is_err());
    EXPECT_EQ(name.error().view(), "package manifest contains mismatched name `other`");
}

}  // namespace
