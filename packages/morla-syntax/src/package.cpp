/*
 * Turns text such as `@ns/name:1.2.3` into a package specification, reads exact versions and
 * minimum version bounds, and writes all of these back as text. Input is cut into string views and
 * checked from left to right, and the first problem found becomes the returned message. The
 * specification reader hands whatever follows the colon to the version reader, which shares its
 * splitting step with the bound reader. The manifest check compares name, version and the optional
 * compiler bound with what was asked for. A hash for specifications closes the code, so they can
 * serve as keys in hashed containers.
 */
#include "morla_syntax/package.hpp"

#include <charconv>
#include <string>

#include "morla_syntax/lexer.hpp"
#include "morla_utils/version.hpp"

namespace morla_syntax::package {

namespace {

// Indexed by component position, so the order has to match the order in which split_components
// yields the pieces.
constexpr const char* kKinds[3] = {"major", "minor", "patch"};

// Sums the lengths first so that one reserve covers all the appends. The views need to stay valid
// just for the call, which is why callers can pass views of temporaries made in the same
// expression.
CompactStr concat(std::initializer_list<std::string_view> parts) {
    CompactStr out;
    std::size_t n = 0;
    for (std::string_view p : parts) n += p.size();
    out.reserve(n);
    for (std::string_view p : parts) out.append(p);
    return out;
}

// A decimal u32 with an optional leading "+".
std::optional<uint32_t> parse_u32(std::string_view s) noexcept {
    // Drops one sign at most. from_chars takes no sign for an unsigned type, so "+7" gives 7 while
    // "++7" and "-7" fail.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops without an error at the first non-digit, so the end check is what rejects
    // "12a". A value such as 4294967296 does not fit and comes back with an error code.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Splits at "." the way the version readers need it: the pieces in order,
// and whether more remain after the third.
struct Components {
    std::string_view parts[4];
    std::size_t count = 0;  // at most 4; a fourth means "too many"
};

Components split_components(std::string_view text) noexcept {
    Components c;
    std::string_view rest = text;
    // "1.2.3.4.5" gives the parts 1, 2, 3 and 4 and then stops. Empty text still gives one empty
    // part, and "1." gives "1" and an empty one.
    while (c.count < 4) {
        std::size_t dot = rest.find('.');
        c.parts[c.count++] = rest.substr(0, dot);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return c;
}

void append_u32(CompactStr& out, uint32_t v) {
    // The largest u32 has ten digits, so to_chars cannot run out of room here.
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

}  // namespace

morla_utils::Result<PackageSpec, CompactStr> parse_package_spec(std::string_view text) {
    if (text.empty() || text[0] != '@') {
        return morla_utils::err(CompactStr("package specification must start with '@'"));
    }
    std::string_view rest = text.substr(1);

    std::size_t slash = rest.find('/');
    // Without a slash the position is npos and the whole rest counts as the namespace, so "@foo"
    // gets past this step and is reported as missing its name.
    std::string_view ns = rest.substr(0, slash);
    if (ns.empty()) return morla_utils::err(CompactStr("package specification is missing namespace"));
    if (!lexer::is_ident(ns))
        return morla_utils::err(concat({"`", ns, "` is not a valid package namespace"}));

    // The npos case needs its own branch: npos + 1 wraps to 0, and the namespace would be read a
    // second time as the name.
    std::string_view after = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    std::size_t colon = after.find(':');
    std::string_view name = after.substr(0, colon);
    if (name.empty()) return morla_utils::err(CompactStr("package specification is missing name"));
    if (!lexer::is_ident(name)) return morla_utils::err(concat({"`", name, "` is not a valid package name"}));

    // The second test catches a trailing colon. Without it "@a/b:" would be reported as lacking a
    // major version instead of a version.
    if (colon == std::string_view::npos || colon + 1 == after.size()) {
        return morla_utils::err(CompactStr("package specification is missing version"));
    }
    MORLA_TRY_ASSIGN(PackageVersion version, parse_package_version(after.substr(colon + 1)));
    return PackageSpec{CompactStr(ns), CompactStr(name), version};
}

morla_utils::Result<PackageVersion, CompactStr> parse_package_version(std::string_view text) {
    Components c = split_components(text);
    uint32_t values[3];
    for (std::size_t i = 0; i < 3; ++i) {
        // "1.2" fails here at index 2 for want of a patch, and "1..3" at index 1 because the
        // middle piece is empty.
        if (i >= c.count || c.parts[i].empty()) {
            return morla_utils::err(concat({"version number is missing ", kKinds[i], " version"}));
        }
        std::optional<uint32_t> v = parse_u32(c.parts[i]);
        if (!v)
            return morla_utils::err(concat({"`", c.parts[i], "` is not a valid ", kKinds[i], " version"}));
        values[i] = *v;
    }
    // Tested last, so "1.x.3.4" is reported for its bad minor and not for the extra component.
    if (c.count > 3) {
        return morla_utils::err(
            concat({"version number has unexpected fourth component: `", c.parts[3], "`"}));
    }
    return PackageVersion{values[0], values[1], values[2]};
}

morla_utils::Result<VersionBound, CompactStr> parse_version_bound(std::string_view text) {
    Components c = split_components(text);
    std::optional<uint32_t> values[3];
    // Missing trailing components stay nullopt, so "1.2" is a valid bound. An empty piece is not
    // the same as a missing one: "1." fails on its minor.
    for (std::size_t i = 0; i < 3 && i < c.count; ++i) {
        values[i] = parse_u32(c.parts[i]);
        if (!values[i]) {
            return morla_utils::err(
                concat({"`", c.parts[i], "` is not a valid ", kKinds[i], " version bound"}));
        }
    }
    if (c.count > 3) {
        return morla_utils::err(
            concat({"version bound has unexpected fourth component: `", c.parts[3], "`"}));
    }
    // The split always yields a first component, so the major is present.
    return VersionBound{*values[0], values[1], values[2]};
}

// The first component that differs decides, and components absent from the bound are not compared.
// A bound of 1.2 accepts 1.2.0 and 1.3.0 but refuses 1.1.9, while a bound of 1 accepts 1.0.0.
bool version_matches_ge(const PackageVersion& version, const VersionBound& bound) noexcept {
    if (version.major != bound.major) return version.major > bound.major;
    if (bound.minor) {
        if (version.minor != *bound.minor) return version.minor > *bound.minor;
        if (bound.patch && version.patch != *bound.patch) return version.patch > *bound.patch;
    } else if (bound.patch && version.patch != *bound.patch) {
        // A bound read from text never has a patch without a minor.
        return version.patch > *bound.patch;
    }
    return true;
}

morla_utils::Result<void, CompactStr> check_package_manifest(const PackageManifest& manifest,
                                                             const PackageSpec& spec) {
    const PackageInfo& info = manifest.package;
    if (info.name != spec.name) {
        return morla_utils::err(
            concat({"package manifest contains mismatched name `", info.name.view(), "`"}));
    }
    if (info.version != spec.version) {
        return morla_utils::err(concat(
            {"package manifest contains mismatched version ", package_version_display(info.version).view()}));
    }
    if (info.compiler) {
        morla_utils::version::EngineVersion engine = morla_utils::version::engine_version();
        PackageVersion current{engine.major, engine.minor, engine.patch};
        if (!version_matches_ge(current, *info.compiler)) {
            return morla_utils::err(
                concat({"package requires Morla ", version_bound_display(*info.compiler).view(),
                        " or newer (current version is ", engine.text, ")"}));
        }
    }
    return morla_utils::ok;
}

CompactStr package_spec_display(const PackageSpec& spec) {
    CompactStr out = concat({"@", spec.namespace_.view(), "/", spec.name.view(), ":"});
    out.append(package_version_display(spec.version).view());
    return out;
}

// Writes all three components even when they are zero, so parse_package_version can read the
// result back.
CompactStr package_version_display(const PackageVersion& version) {
    CompactStr out;
    append_u32(out, version.major);
    out.push('.');
    append_u32(out, version.minor);
    out.push('.');
    append_u32(out, version.patch);
    return out;
}

// Leaves out what the bound leaves out: major 0 and minor 12 without a patch gives "0.12".
CompactStr version_bound_display(const VersionBound& bound) {
    CompactStr out;
    append_u32(out, bound.major);
    if (bound.minor) {
        out.push('.');
        append_u32(out, *bound.minor);
    }
    if (bound.patch) {
        out.push('.');
        append_u32(out, *bound.patch);
    }
    return out;
}

}  // namespace morla_syntax::package

std::size_t std::hash<morla_syntax::package::PackageSpec>::operator()(
    const morla_syntax::package::PackageSpec& s) const noexcept {
    std::size_t h = std::hash<morla_utils::CompactStr>{}(s.namespace_);
    // Each step depends on the bits already in h, so equal namespace and name do not cancel each
    // other out as they would under a plain XOR.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(std::hash<morla_utils::CompactStr>{}(s.name));
    // Minor starts at bit 20 and major at bit 40. Larger patch or minor values overlap the next
    // field, which can cause a collision but never makes equal specifications hash differently.
    mix((std::size_t(s.version.major) << 40) ^ (std::size_t(s.version.minor) << 20) ^ s.version.patch);
    return h;
}
