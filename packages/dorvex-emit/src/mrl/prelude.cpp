/*
 * Puts the theme import and a show rule carrying the options in front of an emitted body, and
 * packs the result as a Document. assemble_document has write_opts turn the options, source kind,
 * title and language into one dictionary, write_prelude places that dictionary in the show rule,
 * and the body text follows. Author, watermark, header, footer, skip-first and date become entries
 * only when they apply; the other entries are written on each call. The body's title is read for
 * the dictionary before it is moved into the Document, so that order must stay.
 */
#include <algorithm>

#include "dorvex_core/texts.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/mrl/hf.hpp"
#include "dorvex_emit/mrl/write.hpp"

namespace dorvex_emit {

using dorvex_core::SourceKind;
using dorvex_core::i18n::Lang;
using dorvex_core::options::ConvertOptions;
using namespace mrl;

namespace {

constexpr std::string_view kImport = "#import \"/dorvex/theme.mrl\": *\n";

struct LabelKey {
    std::string_view key;
    std::string_view catalogue;
};
// Pairs a key of the "labels" dictionary with the catalogue entry that supplies its text in the
// chosen language. A key renamed here changes what the template receives.
constexpr LabelKey kLabels[] = {
    {"note", "pdf.callout.note"},
    {"tip", "pdf.callout.tip"},
    {"important", "pdf.callout.important"},
    {"warning", "pdf.callout.warning"},
    {"caution", "pdf.callout.caution"},
    {"notes", "pdf.notes"},
    {"empty", "pdf.empty"},
    {"mermaid", "pdf.diagram.mermaid"},
    {"plantuml", "pdf.diagram.plantuml"},
    {"graphviz", "pdf.diagram.graphviz"},
    {"d2", "pdf.diagram.d2"},
};

Fragment length(double pt) { return fragment_of(write_length(pt)); }

bool blank(std::string_view s) { return dorvex_core::unicode_text::trim(s).empty(); }

// One filled slot is enough. Slots that hold nothing but white space count as empty, so such a
// header or footer gets no entry.
bool any_slot(const dorvex_core::options::HeaderFooter& hf) {
    return !blank(hf.left) || !blank(hf.center) || !blank(hf.right);
}

}  // namespace

Fragment write_opts(const ConvertOptions& options, SourceKind kind, std::string_view title,
                    std::optional<std::string_view> file_name, Lang lang) {
    using dorvex_core::options::AutoToggle;
    using dorvex_core::options::BodyFont;
    using dorvex_core::options::CodeTheme;
    using dorvex_core::page::Orientation;

    const auto dims = dorvex_core::page::dimensions(options.page_size);
    // Sorting the two sides first makes the result independent of how the page size states them:
    // 842 by 595 becomes w = 595, h = 842, and only Landscape swaps them back. Any other
    // orientation, Auto included, starts from the upright page.
    double w = std::min(dims.w, dims.h), h = std::max(dims.w, dims.h);
    if (options.orientation == Orientation::Landscape) std::swap(w, h);
    const auto sides = options.margins.sides();

    std::vector<DictEntry> entries;
    // Nine entries are written on each call and up to six more depend on the options, hence 15.
    entries.reserve(15);
    entries.push_back({"page-w", length(w)});
    entries.push_back({"page-h", length(h)});
    {
        DictEntry m[] = {{"top", length(sides.top)},
                         {"right", length(sides.right)},
                         {"bottom", length(sides.bottom)},
                         {"left", length(sides.left)}};
        entries.push_back({"margin", write_dict(m)});
    }
    const std::string_view font = options.body_font == BodyFont::Serif  ? "serif"
                                  : options.body_font == BodyFont::Mono ? "mono"
                                                                        : "sans";
    entries.push_back({"body-font", literal_fragment(font)});
    entries.push_back({"body-size", length(options.body_size_pt)});
    // Auto numbers the pages of every source kind but images; On numbers those too.
    const bool numbering = options.page_numbers == AutoToggle::On ||
                           (options.page_numbers == AutoToggle::Auto && kind != SourceKind::Image);
    entries.push_back({"numbering", fragment_of(numbering ? "true" : "false")});
    const std::string_view theme = options.code_theme == CodeTheme::Grayscale ? "grayscale"
                                   : options.code_theme == CodeTheme::None    ? "none"
                                                                              : "color";
    entries.push_back({"code-theme", literal_fragment(theme)});

    // A title from the options wins over the one passed in, unless it is blank. Both are held as
    // views, so the options and the argument must outlive this call's use of them.
    std::string_view shown_title = title;
    if (options.title && !blank(*options.title))
        shown_title = dorvex_core::unicode_text::trim(*options.title);
    entries.push_back({"title", literal_fragment(shown_title)});
    {
        std::vector<DictEntry> labels;
        labels.reserve(std::size(kLabels));
        for (const LabelKey& l : kLabels) {
            labels.push_back({l.key, literal_fragment(dorvex_core::i18n::t(lang, l.catalogue))});
        }
        entries.push_back({"labels", write_dict(labels)});
    }

    // Stays empty when the author is missing or blank: the dictionary then has no "author" entry,
    // while the header and footer context still gets the empty value.
    std::string_view author;
    if (options.author && !blank(*options.author)) {
        author = dorvex_core::unicode_text::trim(*options.author);
        entries.push_back({"author", literal_fragment(author)});
    }
    if (auto mark = options.watermark.text(dorvex_core::catalogue_texts(lang))) {
        entries.push_back({"watermark", literal_fragment(*mark)});
    }
    // Header and footer slots see the same title and author as the dictionary, so the context can
    // only be built once both are settled.
    const SlotContext context{shown_title, author, file_name};
    if (any_slot(options.header)) entries.push_back({"header", write_hf_slots(options.header, context)});
    if (any_slot(options.footer)) entries.push_back({"footer", write_hf_slots(options.footer, context)});
    if (options.skip_first_page_hf) entries.push_back({"skip-first", fragment_of("true")});
    const std::string_view slots[] = {options.header.left, options.header.center, options.header.right,
                                      options.footer.left, options.footer.center, options.footer.right};
    // The long date is written only if one of the six slots uses the "date" token.
    if (options.date_style == dorvex_core::options::DateStyle::Long && hf_uses_token(slots, "date")) {
        entries.push_back({"date", write_long_date(lang)});
    }
    return write_dict(entries);
}

void write_prelude(Fragment& out, const Fragment& opts) {
    out.text += kImport;
    out.text += "#show: dvx-doc.with(opts: ";
    append_fragment(out, opts);
    out.text += ")\n";
}

Document assemble_document(EmittedBody body, const ConvertOptions& options,
                           std::optional<std::string_view> file_name) {
    Fragment out;
    const Fragment opts = write_opts(options, body.kind, body.title, file_name, body.lang);
    // The 64 spare bytes cover the 59 bytes of fixed text that write_prelude puts around the
    // options.
    out.text.reserve(opts.text.size() + body.body.text.size() + 64);
    write_prelude(out, opts);
    append_fragment_owned(out, std::move(body.body));
    // The marks come from the assembled fragment, since the body's own fragment has already been
    // given up to it.
    return Document{body.images,           std::move(out.text),   std::move(body.inputs),
                    std::move(body.plain), std::move(body.title), std::move(body.warnings),
                    std::move(out.marks)};
}

}  // namespace dorvex_emit
