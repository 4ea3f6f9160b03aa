// A text/html output shown from its HTML, when the walk could show all of it.
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/html.hpp"
#include "dorvex_emit/markdown/image.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "formats/notebook/writer.hpp"
#include "morla_utils/hash.hpp"

namespace dorvex_emit::formats::notebook {
namespace {

// Images of the output go into the document's registry; headings keep
// their levels.
class NotebookHost final : public html::HtmlHost {
public:
    explicit NotebookHost(NbWriter& w) : w_(w) {}

    // The key hashes only what follows the first comma, so the same data under two different
    // headers shares one entry. A URI without a comma, or data the resolver rejects, gives no
    // image.
    std::optional<html::RegisteredImage> register_data_image(std::string_view data_uri) override {
        const std::size_t comma = data_uri.find(',');
        if (comma == std::string_view::npos) return std::nullopt;
        const std::string_view data = data_uri.substr(comma + 1);
        const morla_utils::Hash128 h = morla_utils::hash128_bytes(data.data(), data.size());
        // Two 64-bit halves of 16 hex digits each, plus the terminating zero. The zero padding
        // keeps each half at full width, so different pairs can't run together into the same key.
        char hex[33];
        std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(h.hi),
                      static_cast<unsigned long long>(h.lo));
        auto resolved = markdown::image::resolve_image(w_.state.images, std::string("nb-html:") + hex, data,
                                                       std::nullopt);
        if (resolved.is_err()) return std::nullopt;
        const markdown::image::ResolvedImage& img = resolved.value();
        html::RegisteredImage out{img.path, std::nullopt};
        if (img.size_known) out.px = std::pair(img.width, img.height);
        return out;
    }
    std::uint64_t heading_depth(std::uint8_t level) override { return level; }

private:
    NbWriter& w_;
};

// Line breaks alone show nothing, so "#linebreak() #linebreak()" counts as blank.
bool blank_without_linebreaks(std::string_view s) {
    std::string rest;
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 12, "#linebreak()") == 0) {
            i += 12;
            continue;
        }
        rest += s[i++];
    }
    return dorvex_core::unicode_text::trim(rest).empty();
}

}  // namespace

// Returns false before touching body, the plain text or the counters, so that write_rich_output
// can go on to the next form of the output.
bool write_html_output(NbWriter& w, std::string_view html, std::optional<std::string_view> label,
                       mrl::Fragment& body) {
    html::HtmlOutput parsed = html::html_output_blocks(html);
    if (parsed.simplified) return false;
    NotebookHost host(w);
    html::HtmlContext context;
    context.options = &w.options;
    context.host = &host;
    context.lang = w.ui_lang;
    // The prompt stays with a table that opens the output.
    if (label && w.widest)
        context.lead = mrl::write_nb_label(mrl::literal_fragment(*label), mrl::literal_fragment(*w.widest));
    html::HtmlWalk walk = html::walk_html(parsed.blocks, context, parsed.simplified);
    // The walk can find content it has to simplify even when the parse didn't, and a result
    // without visible text is refused as well.
    if (!walk.simplified.empty() || blank_without_linebreaks(walk.fragment.text)) return false;
    w.control_chars += parsed.control_chars;
    // When a table has taken the prompt as its lead, writing the label again would show it twice.
    if (!walk.lead_taken) write_label_block(w, label, body);
    mrl::end_block(body);
    mrl::append_fragment_owned(body, std::move(walk.fragment));
    mrl::end_block(body);
    w.state.plain += dorvex_core::unicode_text::trim_end(walk.plain_text);
    markdown::end_line(w.state.plain);
    w.emitted = true;
    return true;
}

}  // namespace dorvex_emit::formats::notebook
