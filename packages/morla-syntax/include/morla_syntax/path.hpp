#pragma once
// Virtual paths (absolute slash-separated paths inside a root), rooted paths
// (a project or package root plus a virtual path) and the process-wide
// interner that gives every rooted path a 16-bit file identifier.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "morla_syntax/package.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"

namespace morla_syntax::path {

using morla_syntax::package::PackageSpec;
using morla_utils::CompactStr;

// A path that starts with "/", whose segments are separated by single
// slashes and are never empty, "." or "..", and never hold a backslash.
// Only the root "/" ends with a slash. Made by vpath_new and vpath_join.
class VirtualPath {
public:
    // The root "/".
    VirtualPath() : text_("/") {}

    std::string_view view() const noexcept { return text_.view(); }
    const CompactStr& as_str() const noexcept { return text_; }
    bool is_root() const noexcept { return text_.size() == 1; }

    friend bool operator==(const VirtualPath& a, const VirtualPath& b) noexcept { return a.text_ == b.text_; }
    friend std::strong_ordering operator<=>(const VirtualPath& a, const VirtualPath& b) noexcept {
        return a.text_ <=> b.text_;
    }

    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        h.write_str(text_.view());
    }

private:
    friend struct VirtualPathAccess;
    CompactStr text_;
};

enum class PathError : uint8_t { Escapes, Backslash };

// A segment of a path text split at "/".
struct PathComponent {
    enum class Kind : uint8_t { Root, Current, Parent, Name };
    Kind kind;
    std::string_view name;  // for Name only

    static constexpr PathComponent root() noexcept { return {Kind::Root, {}}; }
    static constexpr PathComponent current() noexcept { return {Kind::Current, {}}; }
    static constexpr PathComponent parent() noexcept { return {Kind::Parent, {}}; }
    static constexpr PathComponent named(std::string_view n) noexcept { return {Kind::Name, n}; }
};

enum class PushResult : uint8_t { Continue, Escaped };

// None for a plain name; the segment itself when it is empty, "." or "..";
// otherwise the first slash or backslash in it (a view into `segment`).
std::optional<std::string_view> check_path_component(std::string_view segment) noexcept;

// Applies one component. A name must be a plain name (a programming error
// otherwise); a parent at the root reports Escaped and leaves the path.
PushResult vpath_push_component(VirtualPath& path, PathComponent component);

// `text` resolved against `base`: a leading slash restarts at the root,
// empty segments and "." change nothing, ".." goes up.
morla_utils::Result<VirtualPath, PathError> vpath_join(const VirtualPath& base, std::string_view text);
morla_utils::Result<VirtualPath, PathError> vpath_new(std::string_view text);

std::optional<VirtualPath> vpath_parent(const VirtualPath& path);
// Views into `path`.
std::optional<std::string_view> vpath_file_stem(const VirtualPath& path) noexcept;
std::optional<std::string_view> vpath_extension(const VirtualPath& path) noexcept;
// The last segment replaced by stem + "." + extension; the root is returned
// unchanged. An extension that makes the segment no plain name is a
// programming error.
VirtualPath vpath_with_extension(const VirtualPath& path, std::string_view extension);
// The relative path from `base` to `path`; empty when they are equal.
CompactStr vpath_relative_to(const VirtualPath& path, const VirtualPath& base);
// The text after the leading slash.
std::string_view vpath_without_slash(const VirtualPath& path) noexcept;

enum class RootKind : uint8_t { Project = 0, Package = 1 };

// The project, or one package.
struct PathRoot {
    std::optional<PackageSpec> package;  // none: the project

    static PathRoot project() { return {}; }
    static PathRoot of_package(PackageSpec package) { return {std::move(package)}; }
    RootKind kind() const noexcept { return package ? RootKind::Package : RootKind::Project; }

    friend bool operator==(const PathRoot&, const PathRoot&) = default;

    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        h.write_variant(static_cast<std::size_t>(kind()));
        if (package) package->hash_into(h);
    }
};

struct RootedPath {
    PathRoot root;
    VirtualPath path;

    friend bool operator==(const RootedPath&, const RootedPath&) = default;

    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        root.hash_into(h);
        path.hash_into(h);
    }
};

// The path for a project root; the package specification followed by the path for a package.
CompactStr rooted_path_display(const RootedPath& path);

// The identifier of an interned rooted path: 1 to kMaxPathIds, in order of
// first interning. 0 is never issued (in a span it means "no file").
class PathId {
public:
    constexpr explicit PathId(uint16_t raw) noexcept : raw_(raw) {}
    constexpr uint16_t raw() const noexcept { return raw_; }

    friend constexpr bool operator==(PathId, PathId) = default;
    friend constexpr auto operator<=>(PathId, PathId) = default;

private:
    uint16_t raw_;
};

inline constexpr std::size_t kMaxPathIds = 65534;

// The id of an equal path interned before, else the next id. Fails with
// "out of file ids" once every id is taken.
morla_utils::Result<PathId, CompactStr> path_id_intern(RootedPath path);
// The interned path, valid for the life of the process. An id never issued
// is a programming error.
const RootedPath& path_id_resolve(PathId id);

// For tests: lowers the number of usable ids (never above kMaxPathIds) so
// that exhaustion can be reached; returns the previous limit.
std::size_t set_path_id_limit_for_testing(std::size_t limit) noexcept;
// The number of ids issued so far.
std::size_t path_id_count() noexcept;

}  // namespace morla_syntax::path

template <>
struct std::hash<morla_syntax::path::VirtualPath> {
    std::size_t operator()(const morla_syntax::path::VirtualPath& p) const noexcept {
        return std::hash<morla_utils::CompactStr>{}(p.as_str());
    }
};

template <>
struct std::hash<morla_syntax::path::RootedPath> {
    std::size_t operator()(const morla_syntax::path::RootedPath& p) const noexcept;
};

template <>
struct std::hash<morla_syntax::path::PathId> {
    std::size_t operator()(morla_syntax::path::PathId id) const noexcept { return id.raw(); }
};
