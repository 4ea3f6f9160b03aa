// The large-file question.
#include "dorvex_engine/large.hpp"

#include <algorithm>
#include <limits>

#include "dorvex_core/limits.hpp"

namespace dorvex_engine::large {

using dorvex_core::SourceKind;

namespace {

std::uint32_t cap32(std::uint64_t n) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Tests before adding, because the sum itself would wrap: the maximum less 5, plus 10, gives the
// maximum and not 4.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

bool is_data_file(const source::LoadedSource& s) {
    if (s.kind != SourceKind::Code || !s.path()) return false;
    const std::optional<std::string> ext = source::lower_extension(*s.path());
    return ext && dorvex_core::code_langs::data_format(*ext);
}

}  // namespace

// A last line without a line break still counts: "a\nb" and "a\nb\n" are both 2 lines, and empty
// text is 0.
std::uint64_t text_lines(std::string_view text) noexcept {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) +
           (text.empty() || text.back() == '\n' ? 0 : 1);
}

// Takes the larger of lines and values: a single line holding 300,000 values counts as 300,000
// rows. Without a value count the lines decide.
std::uint64_t readable_rows(const source::LoadedSource& s) noexcept {
    return std::max(text_lines(s.text), s.data_values.value_or(0));
}

// Adds up size and pages over the held files, or gives nothing when none are held. Each file is
// estimated by the first branch that fits it, so a notebook or book is never measured as plain
// text.
std::optional<LargeQuestion> large_question(const Job& job) {
    if (job.held.empty()) return std::nullopt;
    const dorvex_core::options::ConvertOptions& o = job.options;
    std::uint64_t size = 0, pages = 0;
    std::optional<std::uint64_t> rows;
    for (const ids::FileId id : job.held) {
        const files::JobFile* f = job.file(id);
        const source::LoadedSource* s = f ? f->loaded() : nullptr;
        if (!s) continue;
        if (s->decoded) size = sat_add(size, s->text.size());
        std::uint64_t p = 0;
        if (s->notebook) {
            // The printable text under the job's own notebook options.
            const std::uint64_t chars = dorvex_emit::formats::notebook::estimate_size(
                *s->notebook, {o.nb_output_max_lines, o.nb_code == dorvex_core::options::NbCode::Show,
                               o.nb_outputs == dorvex_core::options::NbOutputs::Show});
            size = sat_add(size, chars);
            // The last argument is the monospace flag, as in the plain-text branch: true for
            // notebooks, false for books.
            p = dorvex_core::limits::estimate_text_pages(chars, o, true);
        } else if (s->book) {
            const std::uint64_t chars = s->book->text_size();
            size = sat_add(size, chars);
            p = dorvex_core::limits::estimate_text_pages(chars, o, false);
        } else if (s->rows) {
            // Overwritten by each file that has rows; the total isn't needed because the value is
            // used just for a single held file.
            rows = *s->rows;
            p = dorvex_core::limits::estimate_line_pages_tall(*s->rows, o);
        } else if (o.data_view == dorvex_core::options::DataView::Readable && is_data_file(*s)) {
            p = dorvex_core::limits::estimate_line_pages(readable_rows(*s), o);
        } else {
            const std::optional<std::string> ext =
                s->path() ? source::lower_extension(*s->path()) : std::nullopt;
            // Code is set in monospace whatever the options say. Other text asks the options by
            // extension, with none given for a source without a path.
            const bool mono =
                s->kind == SourceKind::Code ||
                o.effective_text_style(ext ? std::optional<std::string_view>(*ext) : std::nullopt) ==
                    dorvex_core::options::TextStyle::Monospace;
            p = dorvex_core::limits::estimate_text_pages(s->text.size(), o, mono);
        }
        pages = sat_add(pages, p);
    }
    LargeQuestion q;
    // Counts every held id, including those skipped above for having no loaded source.
    q.files = cap32(job.held.size());
    q.pages = cap32(pages);
    q.size = events::format_megabytes(job.lang, size);
    if (job.held.size() == 1 && rows) q.rows = cap32(*rows);
    return q;
}

}  // namespace dorvex_engine::large
