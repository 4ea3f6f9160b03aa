// Where a link to a location points in HTML output.
#include "common.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/introspection/introspector.hpp"

namespace morla_html::rules {

// From "/a/b/c.html" to "/a/d/e.html" the shared part is "/a/", one folder of `from` remains, and
// the result is "../d/e.html".
std::optional<CompactStr> relative_href(std::string_view from, std::string_view to) {
    if (from.empty() || from[0] != '/' || to.empty() || to[0] != '/') return std::nullopt;
    // The folders both paths share, counted up to the last slash of `from`.
    const std::size_t from_dir = from.rfind('/');
    std::size_t common = 0;
    // The count moves on only at a slash, so "/ab/x" and "/ac/y" share just "/" and not the letter
    // of a half-equal folder name.
    for (std::size_t i = 0; i <= from_dir && i < to.size() && from[i] == to[i]; ++i)
        if (from[i] == '/') common = i + 1;
    std::string rel;
    // Each slash left in `from` after the shared part is one folder to climb out of.
    for (std::size_t i = common; i <= from_dir; ++i)
        if (from[i] == '/') rel += "../";
    rel += to.substr(common);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(rel.size());
    for (const char ch : rel) {
        // char may be signed, and a negative value would give a wrong index into the hex digits.
        // Bytes are encoded singly: a space becomes "%20", and a two-byte UTF-8 letter becomes two
        // such groups.
        const auto b = static_cast<unsigned char>(ch);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                           b == '-' || b == '.' || b == '/' || b == '_' || b == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return CompactStr(out);
}

SourceResult<CompactStr> link_target_href(engine::Engine& engine, Location here, Location target,
                                          morla_syntax::Span span) {
    const auto fail = [&](const char* message) -> SourceResult<CompactStr> {
        return morla_utils::err(diag::error_at_span_list(span, CompactStr(message)));
    };
    const std::optional<CompactStr> anchor = morla_library::introspection::ask(engine.introspector).anchor(target);
    if (!anchor) return fail("failed to determine link anchor");
    const std::optional<CompactStr> link_doc = morla_library::introspection::ask(engine.introspector).document_path(here);
    const std::optional<CompactStr> target_doc = morla_library::introspection::ask(engine.introspector).document_path(target);
    // After these two tests either both ends have a document or neither has, which the comparison
    // below relies on when it dereferences both paths.
    if (link_doc && !target_doc) return fail("link destination is not within a document");
    if (!link_doc && target_doc) return fail("failed to resolve cross-link");
    if (!link_doc || link_doc->view() == target_doc->view()) {
        CompactStr href("#");
        href.append(anchor->view());
        return href;
    }
    std::optional<CompactStr> path = relative_href(link_doc->view(), target_doc->view());
    if (!path) return fail("containing document has invalid path");
    // An empty anchor means the target document as a whole, so no "#" is added. From "/index.html"
    // to "/ch/two.html" with anchor "x" the link is "ch/two.html#x".
    if (!anchor->empty()) {
        path->push('#');
        path->append(anchor->view());
    }
    return std::move(*path);
}

}  // namespace morla_html::rules
