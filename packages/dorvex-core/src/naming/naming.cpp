/*
 * Derives names for output files and folders from source paths, shortens paths for display and
 * compares names the way people count. Paths are taken apart by `naming::paths`, file names go
 * through `sanitize_name`, and wording comes from the `Texts` callback. For a merge,
 * `merge_output_name` tries the common folder's name first and falls back to `merge_name`, built
 * on the first source's stem.
 */
#include "dorvex_core/naming.hpp"

#include "dorvex_core/naming/sanitize.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "morla_utils/utf8.hpp"
#include "naming/paths.hpp"

namespace dorvex_core::naming {
namespace {

using sanitize::sanitize_name;

// The name without its last extension; "name", ".gitignore" and ".." stay whole.
std::string_view drop_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") return name;
    return name.substr(0, dot);
}

}  // namespace

// "docs/report.md" gives "report", or "report.md" with `keep_extension`. A path without a name,
// such as a bare root, gets the fallback name.
std::string output_stem(std::string_view source, bool keep_extension) {
    const std::optional<std::string_view> name = paths::last_component(source);
    if (!name) return std::string(sanitize::FALLBACK_NAME);
    return sanitize_name(keep_extension ? *name : drop_extension(*name));
}

// A `parent` passed in wins over the folder's own. Without a name or a parent there is no result.
// Unlike the file names here, the folder's name is used as it is, without `sanitize_name`.
std::optional<std::string> mirror_folder_name(std::string_view folder, std::optional<std::string_view> parent,
                                              const Texts& texts) {
    const std::optional<std::string_view> name = paths::last_component(folder);
    if (!name) return std::nullopt;
    if (!parent) parent = paths::parent(folder);
    if (!parent) return std::nullopt;
    std::string pattern = texts("naming.mirror_folder", {});
    // The text is requested without variables and the placeholder filled in here, first occurrence
    // only. A pattern that lacks it would give the same name for different folders, so a fixed
    // form replaces it.
    const std::size_t at = pattern.find("{name}");
    if (at != std::string::npos)
        pattern.replace(at, 6, *name);
    else
        pattern = std::string(*name) + " (PDF)";
    return paths::join(*parent, pattern);
}

// `count` is the number of sources besides the first; at 0 the first name stands alone.
std::string merge_name(std::string_view first, std::size_t count, const Texts& texts) {
    if (count == 0) return sanitize_name(first);
    const std::string n = std::to_string(count);
    const TextVar vars[] = {{"first", first}, {"n", n}};
    return sanitize_name(texts("naming.merge_default", vars));
}

// "/a/x.md" and "/a/y.md" merge into "a". "/a/x.md" and "/b/y.md" have different parents, so the
// name is built from "x" and a count of 1.
std::string merge_output_name(std::span<const std::string> paths, const Texts& texts) {
    if (paths.empty()) return std::string(sanitize::FALLBACK_NAME);
    const std::optional<std::string_view> parent = paths::parent(paths[0]);
    bool same_parent = parent.has_value();
    // Comparing canonical forms lets "/a//b" and "/a/b" count as one folder. Letter case still
    // makes a difference.
    const std::string key = parent ? paths::canonical(*parent) : std::string();
    for (std::size_t i = 1; same_parent && i < paths.size(); ++i) {
        const std::optional<std::string_view> p = paths::parent(paths[i]);
        same_parent = p && paths::canonical(*p) == key;
    }
    // A shared parent may have no name, as with sources directly in the root; the name then comes
    // from the first source.
    if (same_parent)
        if (const std::optional<std::string_view> folder = paths::last_component(*parent))
            return sanitize_name(*folder);
    return merge_name(output_stem(paths[0], false), paths.size() - 1, texts);
}

// `without_verbatim` can only shorten a path, so an equal size means that nothing was removed.
std::string display_path(std::string_view path, std::optional<std::string_view> home) {
    // A verbatim path is shown in its classic form, without the home folder.
    if (std::string shown = paths::without_verbatim(path); shown.size() != path.size()) return shown;
    if (home) {
        std::string_view h = *home;
        while (h.size() > 1 && paths::is_separator(h.back())) h.remove_suffix(1);
        // The home folder must end at a separator: with "/home/u", the path "/home/u/x" becomes
        // "~/x", but "/home/u2/x" stays whole.
        if (!h.empty() && path.starts_with(h)) {
            const std::string_view rest = path.substr(h.size());
            if (rest.empty()) return "~";
            if (paths::is_separator(rest.front())) return "~" + std::string(rest);
        }
    }
    return std::string(path);
}

std::string display_folder_name(std::string_view path, std::optional<std::string_view> home) {
    if (const std::optional<std::string_view> name = paths::last_component(path)) return std::string(*name);
    return display_path(path, home);
}

std::string long_path(std::string_view path) { return paths::long_form(path); }

// Runs of digits compare by value and other characters by code point in lower case, so "a2" comes
// before "A10".
std::strong_ordering natural_cmp(std::string_view a, std::string_view b) {
    const std::string la = unicode_text::lower(a), lb = unicode_text::lower(b);
    const std::string_view x = la, y = lb;
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (is_digit(x[i]) && is_digit(y[j])) {
            std::size_t ei = i, ej = j;
            while (ei < x.size() && is_digit(x[ei])) ++ei;
            while (ej < y.size() && is_digit(y[ej])) ++ej;
            std::string_view rx = x.substr(i, ei - i), ry = y.substr(j, ej - j);
            while (!rx.empty() && rx[0] == '0') rx.remove_prefix(1);
            while (!ry.empty() && ry[0] == '0') ry.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare like text. Nothing is converted, so long runs can't overflow.
            if (rx.size() != ry.size()) return rx.size() <=> ry.size();
            if (const int c = rx.compare(ry); c != 0) return c <=> 0;
            i = ei;
            j = ej;
            continue;
        }
        std::size_t li, lj;
        const char32_t cx = morla_utils::utf8::decode(x, i, li), cy = morla_utils::utf8::decode(y, j, lj);
        if (cx != cy) return cx <=> cy;
        i += li;
        j += lj;
    }
    // If one name is the start of the other, the shorter comes first.
    if (i < x.size()) return std::strong_ordering::greater;
    if (j < y.size()) return std::strong_ordering::less;
    // Names that differ only in case or leading zeros, such as "a7" and "a07", are told apart by
    // their original bytes. Only identical names compare equal, which keeps a sort's result
    // independent of the input order.
    const int c = a.compare(b);
    return c <=> 0;
}

}  // namespace dorvex_core::naming
