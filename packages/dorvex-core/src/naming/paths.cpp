#include "naming/paths.hpp"

#include <vector>

namespace dorvex_core::naming::paths {
namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the prefix: "\\?\UNC\server\share", "\\?\X:", "\\?\name",
// "\\.\name", "\\server\share" or "X:".
std::size_t prefix_len(std::string_view p) {
    auto up_to_sep = [&](std::size_t from) {
        while (from < p.size() && !is_sep(p[from])) ++from;
        return from;
    };
    if (p.size() >= 2 && is_sep(p[0]) && is_sep(p[1])) {
        if (p.size() >= 4 && (p[2] == '?' || p[2] == '.') && is_sep(p[3])) {
            if (p[2] == '?' && p.substr(4, 4) == "UNC\\") {
                std::size_t server = up_to_sep(8);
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

Parsed parse(std::string_view p) {
    Parsed r;
    std::size_t i = prefix_len(p);
    r.prefix = p.substr(0, i);
    // A share or verbatim prefix implies the root.
    if (i < p.size() && is_sep(p[i])) r.root = true;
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

std::optional<std::string_view> last_component(std::string_view path) {
    Parsed p = parse(path);
    if (p.parts.empty() || p.parts.back().second == "..") return std::nullopt;
    return p.parts.back().second;
}

std::optional<std::string_view> parent(std::string_view path) {
    Parsed p = parse(path);
    if (p.parts.empty()) return std::nullopt;
    if (p.parts.size() == 1) {
        // Keep the prefix and root: "C:\x" has the parent "C:\".
        std::size_t end = p.parts[0].first;
        if (!p.root) end = p.prefix.size();
        return path.substr(0, end);
    }
    const auto& prev = p.parts[p.parts.size() - 2];
    return path.substr(0, prev.first + prev.second.size());
}

std::string join(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && !is_sep(out.back()) && !(out.size() == 2 && out[1] == ':')) out += '\\';
    out += name;
    return out;
}

std::string canonical(std::string_view path) {
    Parsed p = parse(path);
    std::string out;
    for (char c : p.prefix) out += is_sep(c) ? '\\' : c;
    if (p.root) out += '\\';
    for (std::size_t k = 0; k < p.parts.size(); ++k) {
        if (k) out += '\\';
        out += p.parts[k].second;
    }
    return out;
}

}  // namespace dorvex_core::naming::paths
