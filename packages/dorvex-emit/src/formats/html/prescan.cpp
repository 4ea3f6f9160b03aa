// A linear look at HTML before the HTML5 parser sees it. The parser cannot be
// stopped part way and its cost grows with the elements it holds open (every
// formatting element reopened, every error kept), so the bound comes first:
// a count of open elements that is never below the parser's own.
#include <algorithm>
#include <cstring>

#include "dorvex_emit/formats/html.hpp"

namespace dorvex_emit::formats::html {
namespace {

bool ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

enum : unsigned {
    kVoid = 1,
    kFormatting = 2,   // stays open until its own end tag: the parser reopens it
    kBoundary = 4,     // an end tag does not close past it
    kRawText = 8,      // its text holds no tags
    kClosesSame = 16,  // closes an open one of its kind right above
    kForeign = 32,     // svg and math, where "/>" closes
};

struct TagClass {
    std::string_view name;
    unsigned flags;
};

// Sorted by name, for a binary search.
constexpr TagClass kClasses[] = {
    {"a", kFormatting},
    {"applet", kBoundary},
    {"area", kVoid},
    {"b", kFormatting},
    {"base", kVoid},
    {"basefont", kVoid},
    {"bgsound", kVoid},
    {"big", kFormatting},
    {"br", kVoid},
    {"caption", kBoundary},
    {"code", kFormatting},
    {"col", kVoid},
    {"dd", kClosesSame},
    {"dt", kClosesSame},
    {"em", kFormatting},
    {"embed", kVoid},
    {"font", kFormatting},
    {"frame", kVoid},
    {"hr", kVoid},
    {"html", kBoundary},
    {"i", kFormatting},
    {"iframe", kRawText},
    {"image", kVoid},
    {"img", kVoid},
    {"input", kVoid},
    {"keygen", kVoid},
    {"li", kClosesSame},
    {"link", kVoid},
    {"marquee", kBoundary},
    {"math", kBoundary | kForeign},
    {"meta", kVoid},
    {"nobr", kFormatting},
    {"noembed", kRawText},
    {"noframes", kRawText},
    {"object", kBoundary},
    {"option", kClosesSame},
    {"p", kClosesSame},
    {"param", kVoid},
    {"s", kFormatting},
    {"script", kRawText},
    {"small", kFormatting},
    {"source", kVoid},
    {"strike", kFormatting},
    {"strong", kFormatting},
    {"style", kRawText},
    {"svg", kBoundary | kForeign},
    {"table", kBoundary},
    {"td", kBoundary | kClosesSame},
    {"template", kBoundary},
    {"textarea", kRawText},
    {"th", kBoundary | kClosesSame},
    {"title", kRawText},
    {"tr", kClosesSame},
    {"track", kVoid},
    {"tt", kFormatting},
    {"u", kFormatting},
    {"wbr", kVoid},
    {"xmp", kRawText},
};

unsigned tag_class(std::string_view name) {
    std::size_t lo = 0, hi = std::size(kClasses);
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const int c = kClasses[mid].name.compare(name);
        if (c == 0) return kClasses[mid].flags;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// The start of "</name" (ASCII case ignored) at or after `from`, else npos.
std::size_t find_end_tag(std::string_view html, std::size_t from, std::string_view name) {
    for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
        if (html.size() - at - 2 < name.size()) return std::string_view::npos;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) same = lower(html[at + 2 + i]) == name[i];
        if (same) return at;
    }
    return std::string_view::npos;
}

// From just past a tag's name to just past its '>' (or the end); whether it
// ended in "/>".
std::size_t skip_attributes(std::string_view html, std::size_t i, bool& self_closing) {
    self_closing = false;
    const std::size_t n = html.size();
    while (i < n) {
        const char c = html[i];
        if (html_space(c)) {
            ++i;
        } else if (c == '>') {
            return i + 1;
        } else if (c == '/') {
            ++i;
            if (i < n && html[i] == '>') {
                self_closing = true;
                return i + 1;
            }
        } else {
            // A name, then perhaps '=' and a value.
            while (i < n && !html_space(html[i]) && html[i] != '>' && html[i] != '/' && html[i] != '=') ++i;
            while (i < n && html_space(html[i])) ++i;
            if (i < n && html[i] == '=') {
                ++i;
                while (i < n && html_space(html[i])) ++i;
                if (i < n && (html[i] == '"' || html[i] == '\'')) {
                    const std::size_t close = html.find(html[i], i + 1);
                    i = close == std::string_view::npos ? n : close + 1;
                } else {
                    while (i < n && !html_space(html[i]) && html[i] != '>') ++i;
                }
            }
        }
    }
    return n;
}

}  // namespace

HtmlPrescan prescan_html(std::string_view html) {
    HtmlPrescan out;
    std::vector<std::string> open;
    std::size_t foreign = 0;  // open svg and math elements
    const std::size_t n = html.size();
    std::size_t i = 0;
    std::string name;
    while (i < n) {
        const void* lt = std::memchr(html.data() + i, '<', n - i);
        if (!lt) break;
        i = static_cast<std::size_t>(static_cast<const char*>(lt) - html.data()) + 1;
        if (i >= n) break;
        if (html.compare(i, 3, "!--") == 0) {
            const std::size_t end = html.find("-->", i + 3);
            i = end == std::string_view::npos ? n : end + 3;
            continue;
        }
        if (html.compare(i, 8, "![CDATA[") == 0 && foreign > 0) {
            const std::size_t end = html.find("]]>", i + 8);
            i = end == std::string_view::npos ? n : end + 3;
            continue;
        }
        if (html[i] == '!' || html[i] == '?') {
            const std::size_t end = html.find('>', i);
            i = end == std::string_view::npos ? n : end + 1;
            continue;
        }
        const bool end_tag = html[i] == '/';
        const std::size_t name_at = end_tag ? i + 1 : i;
        if (name_at >= n || !ascii_alpha(html[name_at])) continue;
        std::size_t j = name_at;
        name.clear();
        while (j < n && !html_space(html[j]) && html[j] != '/' && html[j] != '>') name += lower(html[j++]);
        bool self_closing = false;
        i = skip_attributes(html, j, self_closing);
        if (end_tag) {
            if ((tag_class(name) & kFormatting)) {
                // Only that element closes; what it held stays open.
                for (std::size_t k = open.size(); k-- > 0;)
                    if (open[k] == name) {
                        open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
                        break;
                    }
                continue;
            }
            std::size_t match = open.size();
            for (std::size_t k = open.size(); k-- > 0;) {
                if (open[k] == name) {
                    match = k;
                    break;
                }
                if ((tag_class(open[k]) & kBoundary)) break;
            }
            if (match == open.size()) continue;
            std::vector<std::string> kept;
            for (std::size_t k = match + 1; k < open.size(); ++k)
                if ((tag_class(open[k]) & kFormatting)) kept.push_back(std::move(open[k]));
            for (std::size_t k = match; k < open.size(); ++k)
                if (tag_class(open[k]) & kForeign) --foreign;
            open.resize(match);
            for (std::string& k : kept) open.push_back(std::move(k));
            continue;
        }
        if (++out.start_tags > HTML_MAX_START_TAGS) return out;
        const unsigned cls = tag_class(name);
        if (cls & kRawText) {
            const std::size_t end = find_end_tag(html, i, name);
            i = end == std::string_view::npos ? n : end;
            continue;
        }
        if ((cls & kVoid) || (self_closing && foreign > 0)) continue;
        if ((cls & kClosesSame) && !open.empty() && open.back() == name) open.pop_back();
        if (cls & kForeign) ++foreign;
        open.push_back(name);
        out.max_open = std::max<std::uint64_t>(out.max_open, open.size());
        if (out.max_open > HTML_MAX_OPEN) return out;
    }
    return out;
}

}  // namespace dorvex_emit::formats::html
