/*
 * Joins several converted bodies into one document with a single prelude. Each item may first
 * change the heading offset and write a file mark, then its text, plain text, images, inputs and
 * warnings are added to the shared result. Marks carry positions in both the markup and the plain
 * text, so both must be shifted as the bodies are joined. folder_openings works out which folders
 * begin at each file, and file_mark_value writes such a list into a mark.
 */
#include "dorvex_emit/merge.hpp"

#include <limits>

#include "dorvex_emit/mrl/write.hpp"

namespace dorvex_emit {

using dorvex_core::SourceKind;
using namespace mrl;

// Each path is compared only with the one before it, so the input order matters. For a/b followed
// by a/c, the results are {a, b} and {c}, both with depth 2. A folder that is left and entered
// again is opened again.
std::vector<FolderOpening> folder_openings(const std::vector<std::vector<std::string>>& folders) {
    std::vector<FolderOpening> out;
    out.reserve(folders.size());
    static const std::vector<std::string> kNone;
    const std::vector<std::string>* prev = &kNone;
    for (const auto& f : folders) {
        std::size_t j = 0;
        while (j < f.size() && j < prev->size() && f[j] == (*prev)[j]) ++j;
        out.push_back(
            {std::vector<std::string>(f.begin() + static_cast<std::ptrdiff_t>(j), f.end()), f.size()});
        prev = &f;
    }
    return out;
}

// A top-level file that opens no folder is written as a plain string, anything else as a
// dictionary. The written level is one higher than the given one and is capped at the largest
// signed 64-bit value, so adding one cannot overflow.
Fragment file_mark_value(std::string_view name, const std::vector<std::string>& opens, std::uint64_t level) {
    if (level == 0 && opens.empty()) return literal_fragment(name);
    constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
    const std::int64_t shown =
        level >= kMax ? static_cast<std::int64_t>(kMax) : static_cast<std::int64_t>(level + 1);
    std::vector<Fragment> names;
    names.reserve(opens.size());
    for (const auto& o : opens) names.push_back(literal_fragment(o));
    DictEntry e[] = {{"name", literal_fragment(name)},
                     {"level", fragment_of(write_int(shown))},
                     {"opens", write_array(names)}};
    return write_dict(e);
}

void write_heading_offset(Fragment& out, std::uint64_t n) {
    out.text += "#set heading(offset: ";
    out.text += std::to_string(n);
    out.text += ")\n";
}

Document emit_merge(std::vector<MergeItem> items, const dorvex_core::options::ConvertOptions& options,
                    std::string_view title) {
    // The first body that is neither an image nor a PDF decides the kind for the prelude. If there
    // is none, it stays Image, or Markdown for an empty list.
    SourceKind kind = items.empty() ? SourceKind::Markdown : SourceKind::Image;
    for (const MergeItem& it : items) {
        if (it.body.kind != SourceKind::Image && it.body.kind != SourceKind::Pdf) {
            kind = it.body.kind;
            break;
        }
    }
    const auto lang = items.empty() ? dorvex_core::i18n::Lang::En : items.front().body.lang;

    Document doc;
    Fragment out;
    write_prelude(out, write_opts(options, kind, title, std::nullopt, lang));
    out.text += "#set heading(offset: 1)\n";
    // Mirrors the offset just written, so a new heading rule is added only when an item needs a
    // different one. An item at level 0 needs 1 and adds nothing.
    std::uint64_t offset = 1;
    bool any_pdf = false;
    std::optional<std::size_t> fallback_at;  // the first math_fallback warning
    for (MergeItem& it : items) {
        EmittedBody& b = it.body;
        const std::uint64_t n =
            it.level == std::numeric_limits<std::uint64_t>::max() ? it.level : it.level + 1;
        if (n != offset) {
            end_block(out);
            write_heading_offset(out, n);
            offset = n;
        }
        if (b.kind != SourceKind::Table && b.kind != SourceKind::Image && b.kind != SourceKind::Pdf) {
            const Fragment mark = file_mark_value(it.name, it.opens, it.level);
            const Arg args[] = {{"", &mark}};
            write_call(out, "dvx-file-start", args);
            end_block(out);
        }
        // Taken before the append, so that the loop below shifts this item's marks only; earlier
        // marks already have their final plain positions.
        const std::size_t first_mark = out.marks.size();
        append_fragment_owned(out, std::move(b.body));
        if (b.images) {
            if (doc.images) {
                doc.images->before += b.images->before;
                doc.images->after += b.images->after;
            } else {
                doc.images = b.images;
            }
        }
        for (InputFile& f : b.inputs) doc.inputs.push_back(std::move(f));
        if (!doc.plain.empty() && doc.plain.back() != '\n') doc.plain += '\n';
        // Measured after the separating newline is added, otherwise the plain ranges would be one
        // byte short.
        const std::uint64_t shift = doc.plain.size();
        for (std::size_t i = first_mark; i < out.marks.size(); ++i) {
            out.marks[i].plain.start += shift;
            out.marks[i].plain.end += shift;
        }
        doc.plain += b.plain;
        for (dorvex_core::Warning& w : b.warnings) {
            if (auto* mf = std::get_if<dorvex_core::Warning::MathFallback>(&w.value)) {
                // Math fallbacks from all items share one warning, at the place of the first:
                // counts of 2 and 3 become a single 5. An index is kept because push_back may move
                // the elements.
                if (fallback_at) {
                    std::get<dorvex_core::Warning::MathFallback>(doc.warnings[*fallback_at].value).count +=
                        mf->count;
                    continue;
                }
                fallback_at = doc.warnings.size();
            }
            doc.warnings.push_back(std::move(w));
        }
        any_pdf = any_pdf || b.kind == SourceKind::Pdf;
    }
    if (any_pdf) doc.warnings.push_back(dorvex_core::Warning::PdfExtrasDropped{});
    doc.title = std::string(title);
    doc.text = std::move(out.text);
    doc.marks = std::move(out.marks);
    return doc;
}

}  // namespace dorvex_emit
