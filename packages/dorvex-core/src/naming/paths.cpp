/*
 * Takes paths apart and puts them together as text, for Windows or other systems depending on
 * `style`, without touching the disk. `prefix_len` finds the drive, share or verbatim prefix that
 * the other steps must leave intact. `split` works backwards from the end for the name and parent,
 * while `parse` lists the components for `canonical`. `long_form` and `without_verbatim` add and
 * remove the Windows `\\?\` prefix.
 */
#include "naming/paths.hpp"

#include <vector>

namespace dorvex_core::naming::paths {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char separator(Style style) { return style == Style::Windows ? '\\' : '/'; }

// Counts UTF-16 units without converting: continuation bytes add nothing, and a four-byte sequence
// adds 2 because it becomes a surrogate pair. Windows measures path lengths in these units.
std::size_t utf16_length(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
    }
    return n;
}

// Length of the prefix: "\\?\UNC\server\share", "\\?\X:", "\\?\name",
// "\\.\name", "\\server\share" or "X:"; none outside Windows.
std::size_t prefix_len(std::string_view p, Style style) {
    if (style != Style::Windows) return 0;
    const auto is_sep = [](char c) { return is_separator(c, Style::Windows); };
    auto up_to_sep = [&](std::size_t from) {
        while (from < p.size() && !is_sep(p[from])) ++from;
        return from;
    };
    // The verbatim and device forms must be tested before the plain share, since they also start
    // with two separators and "?" would pass for a server name.
    if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) {
        if (p.size() >= 4 && (p[2] == '?' || p[2] == '.') && is_sep(p[3])) {
            if (p[2] == '?' && p.substr(4, 4) == "UNC\\") {
                std::size_t server = up_to_sep(8);
                // Server and share both belong to the prefix: `\\srv\share\x` has one of 11
                // characters. If the share is missing, the prefix ends with the server.
                return server < p.size() ? up_to_sep(server + 1) : server;
            }
            if (p[2] == '?' && p.size() >= 6 && is_letter(p[4]) && p[5] == ':') return 6;
            return up_to_sep(4);
        }
        std::size_t server = up_to_sep(2);
        if (server == 2) return 0;  // "\\" alone or "\\\": just a root
        return server < p.size() ? up_to_sep(server + 1) : server;
    }
    if (p.size() >= 2 && is_letter(p[0]) && p[1] == ':') return 2;
    return 0;
}

struct Parsed {
    std::string_view prefix;
    bool root = false;
    // Components with their byte offsets, "." left out.
    std::vector<std::pair<std::size_t, std::string_view>> parts;
};

// The result holds views into `p` and must not outlive it. ".." is kept as an ordinary component,
// because resolving it as text could be wrong where links are involved.
Parsed parse(std::string_view p, Style style) {
    const auto is_sep = [style](char c) { return is_separator(c, style); };
    Parsed r;
    std::size_t i = prefix_len(p, style);
    r.prefix = p.substr(0, i);
    // A share or verbatim prefix implies the root.
    if (i < p.size() && is_sep(p[i])) r.root = true;
    // A drive is the one prefix that doesn't imply a root: "C:x" is relative to the current folder
    // on C.
    if (i > 2 || (i == 2 && p[1] != ':')) r.root = true;
    while (i < p.size()) {
        while (i < p.size() && is_sep(p[i])) ++i;
        std::size_t start = i;
        while (i < p.size() && !is_sep(p[i])) ++i;
        std::string_view part = p.substr(start, i - start);
        if (!part.empty() && part != ".") r.parts.emplace_back(start, part);
    }
    return r;
}

}  // namespace

// Trailing separators and "." are passed over: "a/b/./" has the name "b" and the parent "a". A
// path ending in ".." has a parent but no name. Both results are views into `path`.
Split split(std::string_view path, Style style) {
    // From the end, without taking the whole path apart: a batch splits
    // every source.
    const auto is_sep = [style](char c) { return is_separator(c, style); };
    const std::size_t first = prefix_len(path, style);
    // Finds the last real component that ends at or before `end`, as start and end offsets. It
    // stops at the prefix, so no part of a drive or share is taken for a name.
    auto part_before = [&](std::size_t end) -> std::optional<std::pair<std::size_t, std::size_t>> {
        while (true) {
            while (end > first && is_sep(path[end - 1])) --end;
            if (end <= first) return std::nullopt;
            std::size_t start = end;
            while (start > first && !is_sep(path[start - 1])) --start;
            if (path.substr(start, end - start) != ".") return std::pair{start, end};
            end = start;
        }
    };
    Split s;
    const auto last = part_before(path.size());
    // Nothing but a prefix, a root or dots: neither name nor parent is set.
    if (!last) return s;
    const std::string_view name = path.substr(last->first, last->second - last->first);
    if (name != "..") s.name = name;
    if (const auto prev = part_before(last->first)) {
        s.parent = path.substr(0, prev->second);
    } else {
        // Keep the prefix and root: "C:\x" has the parent "C:\".
        const bool root = parse(path.substr(0, last->first), style).root;
        // For a single relative name such as "x" the parent is an empty string, which differs from
        // having no parent.
        s.parent = path.substr(0, root ? last->first : first);
    }
    return s;
}

std::optional<std::string_view> last_component(std::string_view path, Style style) {
    return split(path, style).name;
}

std::optional<std::string_view> parent(std::string_view path, Style style) {
    return split(path, style).parent;
}

// No separator is added after a bare drive, since "C:" and "x" joined as `C:\x` would point to the
// root instead of the drive's current folder. An empty folder gives the name alone.
std::string join(std::string_view folder, std::string_view name, Style style) {
    std::string out(folder);
    const bool drive_only = style == Style::Windows && out.size() == 2 && out[1] == ':';
    if (!out.empty() && !is_separator(out.back(), style) && !drive_only) out += separator(style);
    out += name;
    return out;
}

// Gives equivalent spellings one form for comparison: "a//b/./" becomes "a/b". Letter case and
// ".." are left alone.
std::string canonical(std::string_view path, Style style) {
    Parsed p = parse(path, style);
    const char sep = separator(style);
    std::string out;
    for (char c : p.prefix) out += is_separator(c, style) ? sep : c;
    if (p.root) out += sep;
    for (std::size_t k = 0; k < p.parts.size(); ++k) {
        if (k) out += sep;
        out += p.parts[k].second;
    }
    return out;
}

std::string long_form(std::string_view path, Style style) {
    if (style != Style::Windows || utf16_length(path) <= 258 || path.starts_with("\\\\?\\") ||
        path.starts_with("\\\\.\\"))
        return std::string(path);
    // Verbatim paths aren't normalised by Windows, so forward slashes must become backslashes
    // before the prefix is added.
    std::string p(path);
    for (char& c : p)
        if (c == '/') c = '\\';
    // A share gives up its two leading backslashes: `\\srv\share` becomes `\\?\UNC\srv\share`.
    if (p.starts_with("\\\\")) return "\\\\?\\UNC\\" + p.substr(2);
    const bool drive = p.size() >= 3 && is_letter(p[0]) && p[1] == ':' && p[2] == '\\';
    // The prefix needs an absolute path, so a relative one comes back with only its slashes
    // changed.
    return drive ? "\\\\?\\" + p : p;
}

std::string without_verbatim(std::string_view path, Style style) {
    if (style == Style::Windows) {
        // The UNC form must be tested first, because it also starts with the shorter prefix and
        // would otherwise come out as `UNC\srv\share`.
        if (path.starts_with("\\\\?\\UNC\\")) return "\\\\" + std::string(path.substr(8));
        if (path.starts_with("\\\\?\\")) return std::string(path.substr(4));
    }
    return std::string(path);
}

}  // namespace dorvex_core::naming::paths
