// Conversion by kind, typesetting and the sizes shown for reduced images.
#include "dorvex_engine/convert.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>
#include <new>
#include <variant>

#include "dorvex_core/encodings.hpp"
#include "dorvex_core/i18n/number.hpp"
#include "dorvex_core/naming/paste.hpp"
#include "dorvex_core/texts.hpp"
#include "dorvex_emit/csv.hpp"
#include "dorvex_emit/formats/data.hpp"
#include "dorvex_emit/formats/lyrics.hpp"
#include "dorvex_emit/formats/notebook.hpp"
#include "dorvex_emit/image/document.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/math/formulas.hpp"
#include "dorvex_emit/text.hpp"
#include "dorvex_engine/math_fallback.hpp"
#include "dorvex_engine/paste.hpp"
#include "dorvex_render/diagnose.hpp"
#include "dorvex_render/export.hpp"
#include "dorvex_text/markdown_score.hpp"
#include "morla_utils/ascii.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_memo/memo.hpp"

namespace dorvex_engine::source {

// A loaded file goes by its own name. Pasted input has no path, so a picture tries its paste name
// and anything left, including a picture without one, gets the translated generic text; the caller
// can therefore use the result in a message without checking for a missing name.
std::string source_display_name(const LoadedSource& source, dorvex_core::i18n::Lang lang) {
    if (const std::string* path = source.path()) return lossy_text(file_name(*path));
    // A pasted picture goes by its paste name: it is not text.
    if (source.kind == SourceKind::Image)
        if (auto name = paste::pasted_default_name(source, lang)) return *name;
    return dorvex_core::i18n::t(lang, "paste.file_name");
}

// For a file this is the stem, so "/home/a/notes.md" gives "notes". Pasted input without a default
// name gives an empty title, not the generic text that source_display_name falls back on.
std::string source_title(const LoadedSource& source, dorvex_core::i18n::Lang lang) {
    if (const std::string* path = source.path()) return lossy_text(file_stem(*path));
    return paste::pasted_default_name(source, lang).value_or("");
}

// Differs from source_title for files only, where the extension stays. The result can be empty for
// pasted input, and convert_document hands it to assemble_document as it is.
std::string source_file_name(const LoadedSource& source, dorvex_core::i18n::Lang lang) {
    if (const std::string* path = source.path()) return lossy_text(file_name(*path));
    return paste::pasted_default_name(source, lang).value_or("");
}

}  // namespace dorvex_engine::source

namespace dorvex_engine::images {

// The key is the image's id with the wanted width and height, so one picture shown at two sizes
// takes two entries. The work in make is reached only through the callback given to the cache. A
// make that fails passes an empty value through the cache, and the caller sees that as nullopt.
std::optional<dorvex_emit::image::ReducedCopy> CachedReducer::reduce(
    const dorvex_emit::image::ReduceRequest& r,
    const std::function<std::optional<dorvex_emit::image::ReducedCopy>()>& make) {
    const ScaledValue v = cache_.get_or_make({r.id, r.width, r.height}, [&]() -> ScaledValue {
        auto copy = make();
        if (!copy) return std::nullopt;
        // The format is stored as a plain byte and cast back below, so both casts have to name the
        // same enum and its values must fit in eight bits.
        return ScaledImage{std::move(copy->bytes), static_cast<std::uint8_t>(copy->format)};
    });
    if (!v) return std::nullopt;
    return dorvex_emit::image::ReducedCopy{v->bytes,
                                           static_cast<dorvex_emit::image::ImageFileFormat>(v->format)};
}

}  // namespace dorvex_engine::images

namespace dorvex_engine::convert {

namespace {

using dorvex_core::Warning;
using dorvex_core::options::ConvertOptions;
using dorvex_core::options::ReadAs;
using dorvex_core::options::TextStyle;
using source::SourceKind;

// One reading of a source's text with the counts its warnings need. When the stored text is used,
// the view borrows from the LoadedSource, which has to outlive it.
struct TextRead {
    std::string_view text;  // the stored text, or `decoded`
    std::string decoded;
    std::uint64_t removed = 0;
    std::uint64_t colour = 0;
};

// Characters that failed to decode are reported with their count; an
// encoding the detector guessed is named even when nothing failed (a count
// of 0), since a wrong guess decodes without failing and only the user can
// tell.
void add_encoding_warning(std::string_view encoding, std::uint64_t replaced, bool guessed,
                          std::vector<Warning>& warnings) {
    if (replaced > 0 || guessed) warnings.push_back(Warning::Encoding{std::string(encoding), replaced});
}

// The text to convert: the stored one unless the job's encoding choice, or a
// change between plain text and the other kinds, asks for a new decoding.
TextRead read_text(const source::LoadedSource& src, SourceKind as, const ConvertOptions& options,
                   std::vector<Warning>& warnings) {
    // Without a decoding record there is nothing to compare the encoding choice with, so the
    // stored text is used whatever the options say, and no encoding warning is added.
    if (!src.decoded) return {src.text, {}, src.removed_controls, src.colour_codes.value_or(0)};
    const source::DecodedFile& d = *src.decoded;
    const bool automatic = options.encoding.kind == dorvex_core::options::EncodingChoice::Auto;
    const bool same_encoding = automatic || options.encoding.label == d.encoding;
    // A value in colour_codes marks a text that was decoded as plain text. The stored text is
    // reused when both sides agree: a Markdown file now read as Text has no value there while the
    // left side is true, so it is decoded again and its colour codes are stripped.
    if (same_encoding && (as == SourceKind::Text) == src.colour_codes.has_value()) {
        // An encoding the user named is no guess, even when it equals the detected one, so the
        // guess counts only under the automatic choice. Failed characters are reported either way.
        add_encoding_warning(d.encoding, d.replaced,
                             automatic && d.found_by == dorvex_text::DecodeMethod::Detected, warnings);
        return {src.text, {}, src.removed_controls, src.colour_codes.value_or(0)};
    }
    // Left empty under the automatic choice, which leaves the decoder to find the encoding by
    // itself.
    std::optional<std::string_view> label;
    if (!automatic) label = options.encoding.label;
    // Colour codes are stripped for plain text only.
    TextRead out;
    // Decoding starts from the file's bytes, not from the stored text, since characters already
    // replaced or stripped there could not be brought back.
    dorvex_text::DecodedText again = dorvex_text::decode_text(
        std::string(src.file_bytes()), label, as == SourceKind::Text ? source::strip_colour_codes : nullptr);
    add_encoding_warning(again.encoding, again.replaced, again.method == dorvex_text::DecodeMethod::Detected,
                         warnings);
    out.decoded = std::move(again.text);
    out.text = out.decoded;
    out.removed = again.removed;
    out.colour = again.escapes;
    return out;
}

// A table: sniffed, then written with its mark in a merged document; the
// facts say how it was read.
ConvertResult convert_table(const source::LoadedSource& src, std::string_view text,
                            const std::optional<std::string>& ext, const ConvertOptions& options,
                            const ConvertContext& context, const std::optional<MergeEntry>& entry,
                            Converted out) {
    // The extension goes in as one more input beside the text and the user's delimiter and header
    // choices; a paste or a name without an extension passes an empty one.
    const dorvex_text::table::SniffedTable table =
        dorvex_text::table::sniff_table(text, ext.value_or(""), options.csv_delimiter, options.table_header);
    std::optional<dorvex_emit::FileMark> mark;
    if (entry) mark = dorvex_emit::FileMark{entry->name, entry->opens, entry->depth};
    auto emitted =
        dorvex_emit::emit_csv(table, source::source_title(src, context.lang), options, mark, context.lang);
    // On failure `out` is dropped with the warnings gathered so far, so the caller gets the error
    // alone.
    if (emitted.is_err()) return morla_utils::err(EngineError::from_limit(std::move(emitted).error()));
    out.output = std::move(emitted).value();
    // Taken from the sniffed table rather than from the options, so the facts tell what was used
    // even where the user left the choice open.
    out.facts.table_delimiter = std::string(1, table.delimiter);
    out.facts.table_header = table.header.has_value();
    if (table.quotes_ignored)
        out.warnings.push_back(Warning::CsvQuotesIgnored{source::source_display_name(src, context.lang)});
    return out;
}

// An added PDF's bytes as the typesetter's bytes, without a copy.
class BlobBytes final : public morla_library::foundations::bytes::BytesSource {
public:
    explicit BlobBytes(morla_utils::Arc<platform_pdf::Blob> blob) : blob_(std::move(blob)) {}
    // The span points into the blob, which the shared pointer below keeps alive for as long as
    // this object exists.
    std::span<const std::uint8_t> as_slice() const noexcept override { return blob_->bytes(); }
    morla_utils::Hash128 type_id() const noexcept override {
        // Computed once and then shared by each instance. The 9 is the length of the literal, so a
        // changed name needs a changed count.
        static const morla_utils::Hash128 id = morla_utils::hash128_bytes("BlobBytes", 9);
        return id;
    }

private:
    morla_utils::Arc<platform_pdf::Blob> blob_;
};

// Without a merge entry the document stands alone and gets no mark. Inside a merge the mark
// carries the entry's name, what it opens and its depth.
std::optional<dorvex_emit::FileMark> file_mark(const std::optional<MergeEntry>& entry) {
    if (!entry) return std::nullopt;
    return dorvex_emit::FileMark{entry->name, entry->opens, entry->depth};
}

// Needs src.image to be set, which convert_source checks first. The emitter takes a list of files,
// and a single source is a list of one.
ConvertResult convert_images(const source::LoadedSource& src, const ConvertOptions& options,
                             const ConvertContext& context, const std::optional<MergeEntry>& entry,
                             images::ImageCacheHandle& images) {
    Converted out;
    out.facts.kind = SourceKind::Image;
    // Declared before the state that is built with it, so it is destroyed after that state.
    images::CachedReducer reducer(images);
    dorvex_emit::image::ImageDocState state(options, reducer, context.lang, context.first_input);
    const std::string name = source::source_display_name(src, context.lang);
    dorvex_emit::image::emit_images(
        state, {dorvex_emit::image::ImageFileInput{name, src.image->probe, file_mark(entry)}});
    // finish_images takes the state by move, so whatever is to appear in the document has to be
    // emitted before this call.
    out.output = dorvex_emit::image::finish_images(std::move(state), source::source_title(src, context.lang));
    return out;
}

// Needs src.pdf and its bytes to be set, which convert_source checks first. Page sizes are copied
// into the list the emitter expects, while the file's data is shared through BlobBytes.
ConvertResult convert_pdf(const source::LoadedSource& src, const ConvertOptions& options,
                          const ConvertContext& context, const std::optional<MergeEntry>& entry) {
    Converted out;
    out.facts.kind = SourceKind::Pdf;
    dorvex_emit::image::AddedPdf pdf;
    pdf.page_sizes.reserve(src.pdf->pages.size());
    for (const dorvex_render::PageSize& p : src.pdf->pages) pdf.page_sizes.emplace_back(p.width, p.height);
    pdf.data = source::Bytes(morla_utils::make_arc<BlobBytes>(src.pdf->bytes));
    const dorvex_emit::EmitContext emit{context.first_input, context.file_number, context.lang};
    out.output = dorvex_emit::image::emit_pdf_pages(source::source_display_name(src, context.lang), pdf,
                                                    source::source_title(src, context.lang), options, emit,
                                                    file_mark(entry));
    return out;
}

// "/home/a/b.md" gives "/home/a", "b.md" gives "." and "/b.md" gives "/". The root is handled
// apart because cutting at position 0 would leave an empty string.
std::string folder_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos || slash == 0) return slash == 0 ? "/" : ".";
    return std::string(path.substr(0, slash));
}

}  // namespace

// Works in two stages. Kinds with their own loaded form (PDF, image, notebook, book) return from
// the first switch; the others settle how they are to be read, get their text from read_text and
// go through the second switch. An entry is present only for a document in a merge, and it decides
// whether a PDF is accepted at all.
ConvertResult convert_source(const source::LoadedSource& src, const ConvertOptions& options,
                             const ConvertContext& context, const std::optional<MergeEntry>& entry,
                             images::ImageCacheHandle& images) {
    const std::string* path = src.path();
    const std::optional<std::string> ext = path ? source::lower_extension(*path) : std::nullopt;
    // The error names the extension, or "txt" for a paste or a file without one. The kind is taken
    // but has no influence on it.
    auto unbuilt = [&](SourceKind kind) {
        (void)kind;
        return morla_utils::err(EngineError::not_yet_supported(ext && !ext->empty() ? *ext : "txt"));
    };
    switch (src.kind) {
        case SourceKind::Pdf:
            // A PDF on its own has nothing to be converted to, so it is refused before its data is
            // looked at; a damaged one outside a merge is still reported as already being a PDF.
            if (!entry) return morla_utils::err(EngineError::already_pdf());
            if (!src.pdf || !src.pdf->bytes) return morla_utils::err(EngineError::pdf_damaged());
            return convert_pdf(src, options, context, entry);
        case SourceKind::Image:
            if (!src.image) return morla_utils::err(EngineError::image_unreadable("no image"));
            return convert_images(src, options, context, entry, images);
        case SourceKind::Notebook: {
            if (!src.notebook)
                return morla_utils::err(EngineError::from_limit(dorvex_emit::ReadError::with_text(
                    dorvex_emit::ReadError::NotebookDamaged, "the notebook wasn't read")));
            dorvex_emit::markdown::MarkdownSource md;
            // A paste has neither a name nor a folder, so both fields keep their defaults.
            if (path) {
                md.name = source::lossy_text(source::file_stem(*path));
                md.folder = folder_of(*path);
            }
            Converted out;
            out.facts.kind = SourceKind::Notebook;
            out.output = dorvex_emit::formats::notebook::emit_notebook(
                *src.notebook, md, options,
                dorvex_emit::EmitContext{context.first_input, context.file_number, context.lang});
            return out;
        }
        case SourceKind::Ebook: {
            // The kind alone doesn't prove that a parsed book is there. Without this check the
            // dereference below would have no object to read.
            if (!src.book)
                return morla_utils::err(EngineError::from_limit(dorvex_emit::ReadError::with_text(
                    dorvex_emit::ReadError::EbookDamaged, "the book wasn't read")));
            Converted out;
            out.facts.kind = SourceKind::Ebook;
            out.output = dorvex_emit::formats::epub::emit_epub(
                *src.book, path ? source::lossy_text(source::file_stem(*path)) : std::string(), options,
                dorvex_emit::EmitContext{context.first_input, context.file_number, context.lang});
            return out;
        }
        default:
            break;
    }

    // read_as can only swap Markdown and plain text. A code, table or lyrics file keeps its kind
    // whatever that option says, so a .csv file stays a table even when Text is chosen.
    SourceKind as = src.kind;
    if (as == SourceKind::Markdown || as == SourceKind::Text) {
        if (options.read_as == ReadAs::Text) as = SourceKind::Text;
        if (options.read_as == ReadAs::Markdown) as = SourceKind::Markdown;
    }
    Converted out;
    // The kind must be settled before this call, because it decides whether colour codes are
    // stripped. The call may also add an encoding warning, which then stands ahead of those added
    // below.
    TextRead text = read_text(src, as, options, out.warnings);
    if (text.removed > 0) out.warnings.push_back(Warning::ControlCharsRemoved{text.removed, text.colour});
    // A hint for text whose kind was not chosen by the user: a paste, or a file named .txt or
    // .text. A .log file gets no hint, and neither does a text for which the user picked Text.
    if (as == SourceKind::Text && options.read_as == ReadAs::Auto) {
        const bool plain_ext = ext && (*ext == "txt" || *ext == "text");
        if ((!path || plain_ext) && dorvex_text::markdown_score::looks_like_markdown(text.text))
            out.warnings.push_back(Warning::LooksLikeMarkdown{});
    }
    out.facts.kind = as;
    // Names the encoding of the stored decoding, also when the options had the bytes decoded again
    // under another one.
    if (src.decoded)
        out.facts.detected_encoding =
            dorvex_core::encoding_display(dorvex_core::catalogue_texts(context.lang), src.decoded->encoding);
    const dorvex_emit::EmitContext emit{context.first_input, context.file_number, context.lang};
    // Markdown is the one case that leaves this switch by break; the rest return from inside it.
    switch (as) {
        case SourceKind::Markdown:
            break;
        case SourceKind::Text: {
            // The extension takes part in the choice, so two files with the same text can get
            // different styles under the same options.
            const TextStyle style =
                options.effective_text_style(ext ? std::optional<std::string_view>(*ext) : std::nullopt);
            out.facts.text_style = style;
            out.output = dorvex_emit::text::emit_text(text.text, source::source_title(src, context.lang),
                                                      options.tab_width, style, emit);
            return out;
        }
        case SourceKind::Code: {
            // The extension keeps its case here, unlike `ext`, which is why the JSON test below
            // ignores case. Bytes that aren't valid UTF-8 count as no extension, so none reach the
            // emitters.
            const std::optional<std::string_view> raw = path ? source::file_extension(*path) : std::nullopt;
            const std::string_view code_ext = raw && morla_utils::utf8::is_valid(*raw) ? *raw : "";
            const std::string name = source::source_display_name(src, context.lang);
            // A data file: its Readable view when asked for and readable,
            // else the listing, with what stopped the view in its facts.
            const auto format = path ? dorvex_core::code_langs::data_format(code_ext) : std::nullopt;
            namespace data = dorvex_emit::formats::data;
            // Stays empty when the source is no data file. Otherwise one of the two branches below
            // sets it, unless the Readable view succeeds and returns first.
            std::optional<data::DataProblem> problem;
            if (format) {
                readable::DataFacts facts;
                facts.format = *format;
                if (options.data_view == dorvex_core::options::DataView::Readable) {
                    auto shown = data::emit_data(
                        text.text, data::DataSource{name, code_ext, options, *format}, context.lang);
                    if (shown.is_ok()) {
                        out.output = std::move(shown).value();
                        facts.readable = true;
                        facts.view = readable::DataFacts::View::Readable;
                        out.facts.data = facts;
                        return out;
                    }
                    problem = shown.error();
                } else {
                    // The view wasn't asked for, but the file is still checked, so the facts can
                    // say whether the Readable view would be possible.
                    problem = data::data_problem(*format, text.text);
                }
                facts.readable = problem->code == data::kNoProblem;
                // For codes up to kJsonSyntax the value is a line number. It is capped to fit 32
                // bits, so 5,000,000,000 becomes 4,294,967,295 instead of wrapping round to a
                // small line that looks real.
                if (problem->code <= data::kJsonSyntax)
                    facts.error_line = static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(problem->value, std::numeric_limits<std::uint32_t>::max()));
                out.facts.data = facts;
            }
            // Filled in by emit_code and passed on for JSON and the XML family only; for other
            // languages both facts stay unset.
            bool reindented = false;
            out.output = dorvex_emit::text::emit_code(text.text, name, code_ext, options, emit, &reindented);
            if (morla_utils::ascii_iequals(code_ext, "json")) out.facts.pretty_json = reindented;
            if (dorvex_core::code_langs::is_xml_family(code_ext)) out.facts.pretty_xml = reindented;
            // A successful Readable view has returned already, so reaching this point with that
            // option means there was no view; `problem` then tells a failed one from a file that
            // isn't data.
            const bool failed_view = options.data_view == dorvex_core::options::DataView::Readable;
            if (failed_view && problem && problem->code == data::kJsonSyntax) {
                // The listing may have reported the same thing when it tried to indent the JSON. A
                // second warning is added only if none of that type is there, so the user is told
                // once.
                const bool told =
                    std::any_of(out.output.warnings.begin(), out.output.warnings.end(), [](const Warning& w) {
                        return std::holds_alternative<Warning::JsonNotFormatted>(w.value);
                    });
                if (!told) out.output.warnings.push_back(Warning::JsonNotFormatted{name, problem->value});
            }
            return out;
        }
        case SourceKind::Table:
            // `out` moves along with the kind, the encoding and the warnings collected so far;
            // convert_table adds to it and returns it.
            return convert_table(src, text.text, ext, options, context, entry, std::move(out));
        case SourceKind::Lyrics:
            out.output = dorvex_emit::formats::lyrics::emit_lyrics(
                text.text, source::source_title(src, context.lang), options.lrc_stanza_gap_s,
                options.lrc_timestamps, options.lrc_order, emit);
            return out;
        default:
            return unbuilt(as);
    }

    dorvex_emit::markdown::MarkdownSource md;
    if (path) {
        md.name = source::lossy_text(source::file_stem(*path));
        md.folder = folder_of(*path);
    }
    out.output = dorvex_emit::markdown::emit_markdown(text.text, md, options, emit);
    // Replaces whatever title emit_markdown chose. Without a default name a pasted document ends
    // up with an empty title.
    if (!path) out.output.title = paste::pasted_default_name(src, context.lang).value_or("");
    return out;
}

// The path for a single source: it passes no merge entry, so a PDF comes back as an error. The
// result holds all that typeset_document needs besides its settings.
morla_utils::Result<TypesetInput, EngineError> convert_document(const source::LoadedSource& src,
                                                                const ConvertOptions& options, Lang lang,
                                                                images::ImageCacheHandle& images) {
    auto converted = convert_source(src, options, ConvertContext{0, 0, lang}, std::nullopt, images);
    if (converted.is_err()) return morla_utils::err(std::move(converted).error());
    Converted c = std::move(converted).value();
    TypesetInput in;
    in.warnings = std::move(c.warnings);
    // Conversion warnings come first, then the emitter's. They have to be copied out here, since
    // assemble_document takes c.output by move two steps later.
    in.warnings.insert(in.warnings.end(), c.output.warnings.begin(), c.output.warnings.end());
    const std::string file_name = source::source_file_name(src, lang);
    in.document = dorvex_emit::assemble_document(std::move(c.output), options, file_name);
    // Read before the facts are moved away on the next line.
    in.kind = c.facts.kind;
    in.facts = std::move(c.facts);
    in.pdf_a = options.pdf_a;
    in.pdf_ua = options.pdf_ua;
    in.lang = lang;
    return in;
}

namespace {

constexpr dorvex_render::diagnose::CheckLimits TEMPLATE_LIMITS{0.5, 7.0, 4.5};

// The evaluator's error when memory runs out.
constexpr std::string_view kEvaluatorRanOut = "out of memory";

// Memory ran out: the caches may hold what a computation made of that (an
// evaluation kept with its "out of memory" error), which every later
// document would meet again, and the room they take is wanted. They go.
void forget_after_running_out() noexcept {
    try {
        platform_memo::evict(0);
    } catch (...) {
        // Left to the renders' own eviction.
    }
}

// Compiles, checks the pages, then exports, in that order because the export consumes the compiled
// document. Expected failures come back as errors, while exceptions pass through to
// typeset_document, which turns them into one.
morla_utils::Result<RenderedDoc, EngineError> typeset_guarded(TypesetInput input,
                                                              const TypesetSettings& settings) {
    const dorvex_render::RenderSettings render{settings.fixed_date, settings.system_fonts,
                                               settings.deterministic};
    auto files = math_fallback::world_files(input.document);
    if (files.is_err()) return morla_utils::err(EngineError::render(std::move(files).error()));
    const std::vector<dorvex_render::world::InputFile> inputs = std::move(files).value();
    // The callback compiles the document it is handed, not input.document, so that the fallback
    // decides which text is tried. The files and settings are captured by reference and stay the
    // same for each attempt.
    auto compiled = compile_with_math_fallback(input.document, [&](const dorvex_emit::Document& doc) {
        return dorvex_render::compile_with_world(doc.text, inputs, render);
    });
    if (compiled.is_err()) {
        if (compiled.error().message == kEvaluatorRanOut) forget_after_running_out();
        return morla_utils::err(EngineError::from_render_failure(compiled.error()));
    }
    dorvex_emit::math::take_formula_slot(input.warnings,
                                         dorvex_emit::math::formula_slot_count(input.document.warnings));

    // Must run while the compiled document still exists. Its page sizes and warnings are kept
    // apart in `check` and outlive the export.
    dorvex_render::diagnose::DocumentCheck check =
        dorvex_render::diagnose::collect_template_warnings(compiled.value().document, TEMPLATE_LIMITS);
    // Only the pages' sizes and the warnings are read below: the record of
    // every run goes, and the document is given up to the export, each
    // page's frames going once written.
    // A new list, not `= {}`, which would keep the old one's room.
    check.texts = std::vector<dorvex_render::diagnose::TextFinding>();
    const dorvex_render::ExportSwitches switches{settings.deterministic, input.pdf_a, input.pdf_ua};
    auto pdf = dorvex_render::export_pdf(std::move(compiled).value(), switches);
    if (pdf.is_err()) return morla_utils::err(EngineError::from_render_failure(pdf.error()));
    RenderedDoc out;
    out.pages.reserve(check.page_sizes.size());
    for (const auto& [w, h] : check.page_sizes) out.pages.push_back(PageInfo{w, h});
    out.warnings = std::move(input.warnings);
    // The reader sees the warnings from conversion before those about the finished pages.
    out.warnings.insert(out.warnings.end(), check.warnings.begin(), check.warnings.end());
    out.title = std::move(input.document.title);
    out.facts = std::move(input.facts);
    // Left empty when the document has no record of reduced images; otherwise both sizes are
    // written in the document's language.
    if (input.document.images)
        out.images = ImagesReduced{format_size(input.document.images->before, input.lang),
                                   format_size(input.document.images->after, input.lang)};
    out.pdf = platform_pdf::make_blob(std::move(pdf).value());
    return out;
}

}  // namespace

// The outer guard round typeset_guarded: whatever is thrown there becomes the one error made
// ahead.
morla_utils::Result<RenderedDoc, EngineError> typeset_document(TypesetInput input,
                                                               const TypesetSettings& settings) {
    // Held for the whole run. The crash hook asks caught_panic_depth() and, above 0, logs a
    // warning instead of leaving a crash record.
    morla_utils::CaughtPanicScope caught;
    // Made first: once memory has run out, there may be none to make it in.
    EngineError stopped = EngineError::render(std::string(TYPESETTER_STOPPED));
    // A panic, or memory running out, fails this document, not the process.
    try {
        return typeset_guarded(std::move(input), settings);
    } catch (const std::bad_alloc&) {
        // Only running out of memory clears the caches; another exception leaves them as they are.
        forget_after_running_out();
        return morla_utils::err(std::move(stopped));
    } catch (...) {
        return morla_utils::err(std::move(stopped));
    }
}

// Picks the unit by size, with 1,024 bytes to a KB and 1,048,576 to a MB: whole KB below one MB,
// one decimal below ten MB, whole MB from there on.
std::string format_size(std::uint64_t b, Lang lang) {
    using dorvex_core::i18n::number::format_integer;
    if (b < 1'048'576) {
        // Rounds up, so 1,025 bytes show as 2 KB. Zero bytes would give 0 and are shown as 1 KB.
        // The largest value here, 1,048,575, gives 1,024 KB.
        const std::uint64_t kib = (b + 1023) / 1024;
        return format_integer(lang, kib == 0 ? 1 : kib) + " KB";
    }
    if (b < 10'485'760) {
        char buf[32];
        // std::to_chars ignores the process's locale and writes a point, which the replacement
        // below relies on. 1,572,864 bytes give "1.5"; just under ten MB rounds to "10.0".
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(b) / 1'048'576.0,
                                     std::chars_format::fixed, 1);
        std::string text(buf, r.ptr);
        if (const std::optional<std::string> dec = dorvex_core::i18n::lookup_text(lang, "number.decimal")) {
            // Built as a new string because the language's decimal mark may be longer than one
            // byte. With a comma, "1.5" becomes "1,5"; a language without an entry keeps the
            // point.
            std::string out;
            for (char c : text) c == '.' ? out += * dec : out += c;
            text = std::move(out);
        }
        return text + " MB";
    }
    // Adding half a MB first rounds to the nearest: 10,485,760 bytes give 10 MB, and 11,010,048,
    // exactly ten and a half, give 11 MB.
    return format_integer(lang, (b + 524'288) / 1'048'576) + " MB";
}

}  // namespace dorvex_engine::convert
