#pragma once
// Package specifications (@namespace/name:version), package versions and
// version bounds, and the check of a package manifest against the
// specification that requested it and against the engine's own version.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"

namespace morla_syntax::package {

using morla_utils::CompactStr;

struct PackageVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;

    friend constexpr bool operator==(const PackageVersion&, const PackageVersion&) = default;
    friend constexpr auto operator<=>(const PackageVersion&, const PackageVersion&) = default;

    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        h.write_u32(major);
        h.write_u32(minor);
        h.write_u32(patch);
    }
};

// A lower bound on a version; components it leaves out are not compared.
struct VersionBound {
    uint32_t major = 0;
    std::optional<uint32_t> minor;
    std::optional<uint32_t> patch;

    friend bool operator==(const VersionBound&, const VersionBound&) = default;
};

struct PackageSpec {
    CompactStr namespace_;  // `namespace` is a keyword
    CompactStr name;
    PackageVersion version;

    friend bool operator==(const PackageSpec&, const PackageSpec&) = default;

    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        h.write_str(namespace_.view());
        h.write_str(name.view());
        version.hash_into(h);
    }
};

// The `package` table of a package's `morla.toml`.
struct PackageInfo {
    CompactStr name;
    PackageVersion version;
    CompactStr entrypoint;
    std::vector<CompactStr> authors;
    std::optional<CompactStr> license;
    std::optional<CompactStr> description;
    std::optional<CompactStr> homepage;
    std::optional<CompactStr> repository;
    std::vector<CompactStr> keywords;
    std::vector<CompactStr> categories;
    std::vector<CompactStr> disciplines;
    std::optional<VersionBound> compiler;
    std::vector<CompactStr> exclude;
};

// The `template` table of a package's `morla.toml`.
struct TemplateInfo {
    CompactStr path;
    CompactStr entrypoint;
    std::optional<CompactStr> thumbnail;
};

// A package manifest as read by the manifest reader. The free-form `tool`
// table is the reader's business and is not kept here.
struct PackageManifest {
    PackageInfo package;
    std::optional<TemplateInfo> template_;  // `template` is a keyword
};

morla_utils::Result<PackageSpec, CompactStr> parse_package_spec(std::string_view text);
morla_utils::Result<PackageVersion, CompactStr> parse_package_version(std::string_view text);
morla_utils::Result<VersionBound, CompactStr> parse_version_bound(std::string_view text);

// Whether `version` is at least `bound`, comparing only the components the
// bound gives: the bound 1 matches every 1.x.y and everything from 2.0.0 on.
bool version_matches_ge(const PackageVersion& version, const VersionBound& bound) noexcept;

// Checks name, version and required engine version, in that order.
morla_utils::Result<void, CompactStr> check_package_manifest(const PackageManifest& manifest,
                                                             const PackageSpec& spec);

CompactStr package_spec_display(const PackageSpec& spec);
CompactStr package_version_display(const PackageVersion& version);
CompactStr version_bound_display(const VersionBound& bound);

}  // namespace morla_syntax::package

template <>
struct std::hash<morla_syntax::package::PackageSpec> {
    std::size_t operator()(const morla_syntax::package::PackageSpec& s) const noexcept;
};
