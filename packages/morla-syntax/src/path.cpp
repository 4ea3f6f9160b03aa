/*
 * Normalises virtual paths and gives rooted paths small numeric ids. Text comes in through
 * vpath_join, which folds one segment at a time into an already normalised base by way of
 * push_unchecked, so no empty, "." or ".." segment is ever stored. Functions that derive a path
 * copy their input and change the copy. Ids come from one process-wide table, guarded by a shared
 * mutex, that leads from path to id and back.
 */
#include "morla_syntax/path.hpp"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "morla_utils/panic.hpp"

namespace morla_syntax::path {

// Opens the private text for writing; whoever uses it must leave the text normalised.
struct VirtualPathAccess {
    static CompactStr& text(VirtualPath& p) noexcept { return p.text_; }
};

namespace {

bool is_plain_name(std::string_view segment) noexcept { return !check_path_component(segment).has_value(); }

// Applies a component whose name is known to be plain.
PushResult push_unchecked(CompactStr& text, PathComponent component) {
    switch (component.kind) {
        case PathComponent::Kind::Root:
            text = CompactStr("/");
            return PushResult::Continue;
        case PathComponent::Kind::Current:
            return PushResult::Continue;
        case PathComponent::Kind::Parent: {
            // Size 1 means the text is just "/", which has no parent. It is left as it was.
            if (text.size() == 1) return PushResult::Escaped;
            std::size_t slash = text.view().rfind('/');
            // For "/a/b" the last slash is at 2, leaving "/a". For "/a" it is at 0, and one byte
            // is kept so that the root slash survives.
            text.truncate(slash == 0 ? 1 : slash);
            return PushResult::Continue;
        }
        case PathComponent::Kind::Name:
            // The root already ends in a slash, so a second one would give "//a".
            if (text.size() != 1) text.push('/');
            text.append(component.name);
            return PushResult::Continue;
    }
    return PushResult::Continue;
}

// The segments after the leading slash; the root has none.
template <class F>
void for_each_segment(std::string_view path, F&& f) {
    std::string_view rest = path.substr(1);
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        f(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
}

// Without a slash, npos + 1 wraps to 0 and the whole text is returned.
std::string_view last_segment(std::string_view path) noexcept { return path.substr(path.rfind('/') + 1); }

}  // namespace

// Returns the part that disqualifies the segment, as a view into the argument, or nothing for a
// plain name: "a/b" gives "/", while ".." gives itself.
std::optional<std::string_view> check_path_component(std::string_view segment) noexcept {
    if (segment.empty() || segment == "." || segment == "..") return segment;
    std::size_t bad = segment.find_first_of("/\\");
    if (bad != std::string_view::npos) return segment.substr(bad, 1);
    return std::nullopt;
}

PushResult vpath_push_component(VirtualPath& path, PathComponent component) {
    // A name holding a slash would be stored as several segments, so it is stopped before the path
    // is touched.
    if (component.kind == PathComponent::Kind::Name && !is_plain_name(component.name)) {
        morla_utils::panic("path component is not a plain name");
    }
    return push_unchecked(VirtualPathAccess::text(path), component);
}

morla_utils::Result<VirtualPath, PathError> vpath_join(const VirtualPath& base, std::string_view text) {
    // Every segment is classified before any is applied, so a backslash is
    // reported even where an earlier ".." would escape. Only names can hold one.
    if (text.find('\\') != std::string_view::npos) return morla_utils::err(PathError::Backslash);
    // The base is already normalised, so it is the starting point as it is.
    VirtualPath out = base;
    CompactStr& s = VirtualPathAccess::text(out);
    bool first = true;
    std::string_view rest = text;
    while (true) {
        std::size_t slash = rest.find('/');
        std::string_view seg = rest.substr(0, slash);
        PathComponent c = PathComponent::current();
        if (seg.empty()) {
            // A leading slash shows up as an empty first segment, so "/x" restarts from the root.
            // Empty text also has an empty first segment but must keep the base. Later empty
            // segments, as in "a//b", are skipped.
            if (first && !text.empty()) c = PathComponent::root();
        } else if (seg == ".") {
        } else if (seg == "..") {
            c = PathComponent::parent();
        } else {
            c = PathComponent::named(seg);
        }
        // Joining "../../x" to "/a" first pops to "/" and then fails here. The base is unharmed,
        // as only the copy was changed.
        if (push_unchecked(s, c) == PushResult::Escaped) return morla_utils::err(PathError::Escapes);
        first = false;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return out;
}

morla_utils::Result<VirtualPath, PathError> vpath_new(std::string_view text) {
    return vpath_join(VirtualPath(), text);
}

std::optional<VirtualPath> vpath_parent(const VirtualPath& path) {
    if (path.is_root()) return std::nullopt;
    VirtualPath out = path;
    // The root was ruled out above, so this step cannot escape.
    push_unchecked(VirtualPathAccess::text(out), PathComponent::parent());
    return out;
}

std::optional<std::string_view> vpath_file_stem(const VirtualPath& path) noexcept {
    if (path.is_root()) return std::nullopt;
    std::string_view seg = last_segment(path.view());
    std::size_t dot = seg.rfind('.');
    // A dot at 0 belongs to the name, so ".hidden" is all stem. "a.tar.gz" splits at its last dot
    // into "a.tar".
    if (dot == std::string_view::npos || dot == 0) return seg;
    return seg.substr(0, dot);
}

std::optional<std::string_view> vpath_extension(const VirtualPath& path) noexcept {
    if (path.is_root()) return std::nullopt;
    std::string_view seg = last_segment(path.view());
    std::size_t dot = seg.rfind('.');
    // Same split as in vpath_file_stem. "a." has an empty extension, which differs from having
    // none.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return seg.substr(dot + 1);
}

VirtualPath vpath_with_extension(const VirtualPath& path, std::string_view extension) {
    std::optional<std::string_view> stem = vpath_file_stem(path);
    if (!stem) return path;
    std::string segment;
    segment.reserve(stem->size() + 1 + extension.size());
    segment.append(*stem).append(".").append(extension);
    // The joined segment is checked, not just the extension: for "/..x" the stem is ".", and an
    // empty extension would make "..".
    if (!is_plain_name(segment)) morla_utils::panic("extension is invalid");
    VirtualPath out = path;
    CompactStr& s = VirtualPathAccess::text(out);
    push_unchecked(s, PathComponent::parent());
    push_unchecked(s, PathComponent::named(segment));
    return out;
}

// Drops the leading segments both paths share, then writes one ".." per base segment left and the
// rest of the path. "/a/d/e" seen from "/a/b/c" gives "../../d/e"; equal paths give an empty text.
CompactStr vpath_relative_to(const VirtualPath& path, const VirtualPath& base) {
    std::string_view p = vpath_without_slash(path);
    std::string_view b = vpath_without_slash(base);
    CompactStr out;
    auto add = [&](std::string_view part) {
        if (!out.empty()) out.push('/');
        out.append(part);
    };
    // Pops the next segment off a remaining text; false when none is left.
    auto next = [](std::string_view& rest, std::string_view& seg) {
        if (rest.empty()) return false;
        std::size_t slash = rest.find('/');
        seg = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        return true;
    };
    std::string_view ps, bs;
    while (true) {
        bool hp = next(p, ps);
        bool hb = next(b, bs);
        if (!hp && !hb) break;
        // The base is a prefix of the path here, so the remainder is the answer.
        if (hp && !hb) {
            add(ps);
            if (!p.empty()) add(p);
            break;
        }
        // Once the path has run out it stays so, and the loop adds one ".." per base segment until
        // both are used up.
        if (!hp) {
            add("..");
            continue;
        }
        if (out.empty() && ps == bs) continue;
        add("..");
        while (next(b, bs)) add("..");
        add(ps);
        if (!p.empty()) add(p);
        break;
    }
    return out;
}

std::string_view vpath_without_slash(const VirtualPath& path) noexcept {
    std::string_view v = path.view();
    if (v.empty() || v[0] != '/') morla_utils::panic("expected path to start with slash");
    return v.substr(1);
}

// No separator is added, since the path brings its own leading slash.
CompactStr rooted_path_display(const RootedPath& path) {
    if (!path.root.package) return path.path.as_str();
    CompactStr out = package::package_spec_display(*path.root.package);
    out.append(path.path.view());
    return out;
}

// ---- File identifiers ----

namespace {

// The path at index i has id i + 1 in the map. Both containers change only under the exclusive
// lock, so readers see them in step.
struct Interner {
    std::shared_mutex lock;
    std::unordered_map<RootedPath, uint16_t> ids;
    // A deque never moves its items, so resolved references stay valid.
    std::deque<RootedPath> paths;
    std::size_t limit = kMaxPathIds;
};

Interner& interner() {
    // Never destroyed: resolved references must outlive every static.
    static Interner* i = new Interner();
    return *i;
}

}  // namespace

morla_utils::Result<PathId, CompactStr> path_id_intern(RootedPath path) {
    Interner& in = interner();
    {
        // Paths met before are found under the read lock.
        std::shared_lock guard(in.lock);
        if (auto it = in.ids.find(path); it != in.ids.end()) return PathId(it->second);
    }
    // Lookup and insertion under one write lock: equal paths interned at
    // once by two threads get one id.
    std::unique_lock guard(in.lock);
    if (auto it = in.ids.find(path); it != in.ids.end()) return PathId(it->second);
    std::size_t n = in.paths.size();
    // A full table refuses new paths only; known ones were answered above.
    if (n >= in.limit) return morla_utils::err(CompactStr("out of file ids"));
    uint16_t id = static_cast<uint16_t>(n + 1);
    in.paths.push_back(std::move(path));
    // If the map insertion throws, the path must leave the deque again, or its id would count as
    // issued while the map lacks it.
    try {
        in.ids.emplace(in.paths.back(), id);
    } catch (...) {
        in.paths.pop_back();
        throw;
    }
    return PathId(id);
}

const RootedPath& path_id_resolve(PathId id) {
    Interner& in = interner();
    // Needed even though items stay put, because a concurrent push_back may change the deque's own
    // bookkeeping.
    std::shared_lock guard(in.lock);
    std::size_t index = std::size_t(id.raw()) - 1;
    if (id.raw() == 0 || index >= in.paths.size()) morla_utils::panic("file id was never issued");
    return in.paths[index];
}

// Returns the old limit so that a test can restore it. Lowering it below the current count removes
// nothing.
std::size_t set_path_id_limit_for_testing(std::size_t limit) noexcept {
    Interner& in = interner();
    std::unique_lock guard(in.lock);
    std::size_t old = in.limit;
    in.limit = limit < kMaxPathIds ? limit : kMaxPathIds;
    return old;
}

std::size_t path_id_count() noexcept {
    Interner& in = interner();
    std::shared_lock guard(in.lock);
    return in.paths.size();
}

}  // namespace morla_syntax::path

std::size_t std::hash<morla_syntax::path::RootedPath>::operator()(
    const morla_syntax::path::RootedPath& p) const noexcept {
    std::size_t h = std::hash<morla_syntax::path::VirtualPath>{}(p.path);
    // The same file in two packages should hash differently; without a package the path's hash is
    // used as it is.
    if (p.root.package) {
        std::size_t s = std::hash<morla_syntax::package::PackageSpec>{}(*p.root.package);
        h ^= s + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return h;
}
