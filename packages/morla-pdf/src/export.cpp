// The export entry: it owns the order of the whole export.
#include "morla_pdf/export.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unordered_set>

#include "attach.hpp"
#include "document_parts.hpp"
#include "frame.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_timing/timing.hpp"
#include "util.hpp"

namespace morla_pdf {

using morla_layout::pages::Page;
using morla_layout::pages::PagedDocument;
using morla_library::diag::Diagnostic;

namespace {

platform_pdf::Settings writer_settings(const PdfOptions& options) {
    platform_pdf::Settings s;
    // A cast by number: the option's version values have to agree with the writer's enumerators.
    s.version = static_cast<platform_pdf::PdfVersion>(options.standards.version);
    s.readable = options.readable;
    // Marked content with identifiers only pays off with a structure tree.
    s.tagged = options.tagged;
    s.device_independent_color = true;
    if (options.standards.pdfa != kNoPdfA) s.pdfa = options.standards.pdfa;
    s.ua1 = options.standards.ua1 != 0;
    return s;
}

// Numbers the selected pages without gaps. With five pages and the range 2 to 3, indices 1 and 2
// map to 0 and 1, and `skipped` ends at 3. Without ranges each page maps to itself; a list of
// ranges that is present but empty selects no page.
ExportedPageMap exported_pages(const PagedDocument& doc, const PdfOptions& options, std::size_t& skipped) {
    ExportedPageMap map;
    skipped = 0;
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        // Ranges count pages from 1, the map from 0.
        const std::uint64_t n = i + 1;
        bool selected =
            !options.page_ranges || std::any_of(options.page_ranges->begin(), options.page_ranges->end(),
                                                [&](const PageRange& r) { return r.contains(n); });
        // `skipped` holds the number of pages left out so far, so i - skipped is the next free
        // exported index.
        if (selected)
            map.emplace(i, static_cast<std::uint32_t>(i - skipped));
        else
            ++skipped;
    }
    return map;
}

// Labelled headings (and the extra names) get named destinations; the
// first of a name wins.
SourceResult<void> named_destinations(ExportContext& ctx, std::span<const ExtraDestination> extra) {
    std::unordered_set<std::string> used;
    auto add = [&](morla_library::introspection::location::Location loc,
                   std::string name) -> SourceResult<void> {
        // The name is taken before its destination is looked up, so it stays taken even when no
        // destination comes of it. This also keeps duplicates from reaching the writer, which is
        // why its refusal below counts as an internal error.
        if (!used.insert(name).second) return {};
        // A location the index does not know falls back to a default position.
        const Position pos = ctx.index.position(loc).value_or(Position{});
        auto dest = xyz_destination_for_position(ctx.page_map, pos);
        if (!dest) return {};
        auto r = ctx.writer.add_named_destination(name, *dest);
        if (r.is_err()) return morla_utils::err(MORLA_PDF_INTERNAL("duplicate named destination"));
        // Keyed by location: one that gets two names keeps the later one here, while the writer
        // has both.
        ctx.named_destinations.insert_or_assign(loc.hash(), std::move(name));
        return {};
    };
    // The extra names go first, so they win over a heading label of the same name.
    for (const auto& e : extra) {
        auto r = add(e.location, e.name);
        if (r.is_err()) return r;
    }
    for (const auto& h : ctx.index.query<morla_library::model::heading::HeadingElem>()) {
        auto label = h.label();
        if (!label || !h.location()) continue;
        auto r = add(*h.location(), std::string(morla_utils::pico::pico_resolve(*label).view()));
        if (r.is_err()) return r;
    }
    return {};
}

// A finite page too large for a float becomes the largest one, which the
// writer refuses clearly.
float page_extent(Abs frame, Abs before, Abs after) {
    // Raw lengths are 127 to the point. NaN counts as 0, and the result is at least 3 points, so
    // an empty frame without bleed gives a 3-point side. The finite clamp comes before the cast
    // because a double beyond float's range has no defined conversion. Positive infinity passes
    // through and is left for valid_extent to refuse.
    double sum = (frame.to_raw() + before.to_raw() + after.to_raw()) / 127.0;
    if (sum != sum) sum = 0;
    if (std::isfinite(sum)) sum = std::min(sum, double(std::numeric_limits<float>::max()));
    return std::max(static_cast<float>(sum), 3.0f);
}

// isnormal rules out zero, subnormals, infinity and NaN. For a value from page_extent, which is
// never below 3, only infinity can still fail.
bool valid_extent(float v) { return std::isnormal(v) && v > 0 && v <= std::numeric_limits<float>::max(); }

// The writer's errors at the finish, worded for the user.
DiagnosticList finish_errors(const ExportContext& ctx, std::vector<platform_pdf::Error> errors) {
    using platform_pdf::ErrorKind;
    // Gives one diagnostic for each writer error, in the writer's order.
    DiagnosticList out;
    for (auto& e : errors) {
        // Picks the source position: the location set on the writer when the error arose, or, for
        // an image that is on record, the span that first drew it. With neither, the span stays
        // detached.
        auto at = [&](std::string_view message) {
            morla_syntax::Span span;
            if (e.location) span = morla_syntax::Span(*e.location);
            if (e.image) {
                auto it = ctx.image_first_spans.find(e.image->identity());
                if (it != ctx.image_first_spans.end()) span = it->second;
            }
            return Diagnostic::error(span, morla_utils::CompactStr(message));
        };
        Diagnostic d;
        switch (e.kind) {
            case ErrorKind::FontFailed: {
                // Stays null when the error names no font or one that fonts_back does not hold;
                // the display name is then made from null.
                const morla_library::text::font::Font* font = nullptr;
                if (e.font) {
                    auto it = ctx.fonts_back.find(e.font->identity());
                    if (it != ctx.fonts_back.end()) font = &it->second;
                }
                d = at("failed to process " + font_display_name(font) + " (" + e.message + ")");
                morla_library::diag::diagnostic_push_hint(d, "make sure the font is valid");
                morla_library::diag::diagnostic_push_hint(d, "the used font might be unsupported by Morla");
                break;
            }
            case ErrorKind::ImageFailed:
                d = at("failed to process image (" + e.message + ")");
                break;
            case ErrorKind::NumberTooLarge:
                d = at("a PDF floating point number is larger than the allowed limit");
                morla_library::diag::diagnostic_push_hint(d, "set the PDF version to PDF 1.5 or later");
                break;
            case ErrorKind::ArrayTooLong:
                d = at("a PDF array is longer than 8191 elements");
                morla_library::diag::diagnostic_push_hint(d, "set the PDF version to PDF 1.5 or later");
                morla_library::diag::diagnostic_push_hint(
                    d, "this can happen if you have a very long text in a single line");
                break;
            case ErrorKind::DictTooLarge:
                d = at("a PDF dictionary has more than 4095 entries");
                morla_library::diag::diagnostic_push_hint(d, "set the PDF version to PDF 1.5 or later");
                morla_library::diag::diagnostic_push_hint(
                    d, "alternatively, try reducing the complexity of your document");
                break;
            case ErrorKind::DuplicateDestination:
                d = at("duplicate named destination");
                morla_library::diag::diagnostic_push_hint(d, "please report this as a bug");
                break;
            case ErrorKind::DuplicateAttachment:
                d = at(e.message);
                break;
            // These kinds carry wording meant for the user, so message and hints pass through
            // unchanged; the size limits above have fixed texts instead.
            case ErrorKind::Validation:
            case ErrorKind::PdfVersionTooHigh:
            case ErrorKind::Image16Bit:
            case ErrorKind::PageTooLarge:
            case ErrorKind::DuplicateTagId:
            case ErrorKind::UnknownTagId:
                d = at(e.message);
                for (const std::string& h : e.hints) morla_library::diag::diagnostic_push_hint(d, h);
                break;
            case ErrorKind::UnsupportedStandard: {
                std::string names =
                    standards_display_list(ctx.options.standards.ua1, ctx.options.standards.pdfa);
                d = at(names + " error: exporting to this standard is not supported yet");
                break;
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

// With `consumed` (the document itself, given up by its caller), each
// page's frame is dropped once the page is written.
SourceResult<std::string> export_pages(const PagedDocument& doc, const PdfOptions& options,
                                       std::span<const ExtraDestination> extra, PagedDocument* consumed);

// Both overloads of export_document come through here, so the tag tree's exceptions reach callers
// as an ordinary error result. A failed export that was given `consumed` may already have emptied
// the frames of the pages it wrote.
SourceResult<std::string> export_guarded(const PagedDocument& doc, const PdfOptions& options,
                                         std::span<const ExtraDestination> extra, PagedDocument* consumed) {
    MORLA_TIMING_SCOPE("convert document");
    try {
        return export_pages(doc, options, extra, consumed);
    } catch (const morla_utils::InternalError& e) {
        // A broken invariant of the tag tree ends this export, not the program.
        return morla_utils::err(MORLA_PDF_INTERNAL(e.message()));
    }
}

}  // namespace

SourceResult<std::string> export_document(const PagedDocument& doc, const PdfOptions& options,
                                          std::span<const ExtraDestination> extra) {
    return export_guarded(doc, options, extra, nullptr);
}

// Inside the function `doc` is an lvalue, so the export reads the document through the const
// reference and empties it through the pointer: both name the same object. The caller's document
// keeps its pages but loses the frames of those written.
SourceResult<std::string> export_document(PagedDocument&& doc, const PdfOptions& options,
                                          std::span<const ExtraDestination> extra) {
    return export_guarded(doc, options, extra, &doc);
}

namespace {

// The order matters: page map, named destinations, tag groups, the pages themselves, then the
// parts that cover the whole document, and the writer's finish last. Any error returns at once,
// with no output.
SourceResult<std::string> export_pages(const PagedDocument& doc, const PdfOptions& options,
                                       std::span<const ExtraDestination> extra, PagedDocument* consumed) {
    // Declared before the context, which holds a reference to it and must not outlive it.
    platform_pdf::Document writer(writer_settings(options));
    if (options.tagged && options.page_ranges)
        return morla_utils::err(error_detached("cannot enable tagged PDF and export a page range"));
    // The index is built inside the context's constructor, so the extra locations have to be
    // collected before it to be findable afterwards.
    std::vector<morla_library::introspection::location::Location> named;
    named.reserve(extra.size());
    for (const ExtraDestination& e : extra) named.push_back(e.location);
    ExportContext ctx(doc, options, writer, named);
    std::size_t skipped = 0;
    // Must be filled before the destinations below, which translate document pages to exported
    // ones through it.
    ctx.page_map = exported_pages(doc, options, skipped);
    if (auto r = named_destinations(ctx, extra); r.is_err()) return morla_utils::err(std::move(r).error());
    // The groups are built from all frames before anything is drawn. Taking every page is right
    // here, because tagging together with a page range was refused above.
    if (options.tagged) {
        for (const Page& page : doc.pages)
            if (auto r = tags::build_frame(ctx.tags, page.frame); r.is_err())
                return morla_utils::err(std::move(r).error());
        if (auto r = tags::finish_pass(ctx.tags); r.is_err()) return morla_utils::err(std::move(r).error());
    }

    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        auto mapped = ctx.page_map.find(i);
        if (mapped == ctx.page_map.end()) continue;
        const Page& page = doc.pages[i];
        const auto& frame = page.frame;
        platform_pdf::PageSettings ps;
        // The page includes the bleed on both sides, unlike the frame, so both extents are sums of
        // three lengths.
        ps.width = page_extent(frame.width(), page.bleed.left, page.bleed.right);
        ps.height = page_extent(frame.height(), page.bleed.top, page.bleed.bottom);
        if (!valid_extent(ps.width) || !valid_extent(ps.height))
            return morla_utils::err(MORLA_PDF_INTERNAL("invalid page size"));
        const bool bled = !page.bleed.left.is_zero() || !page.bleed.top.is_zero() ||
                          !page.bleed.right.is_zero() || !page.bleed.bottom.is_zero();
        // The crop box marks the frame inside the bleed. A frame of 100 by 200 points with 10
        // points of bleed all round gives a page of 120 by 220 and a crop from (10, 10) to (110,
        // 210).
        if (bled) {
            platform_pdf::Rect crop{to_pt(page.bleed.left), to_pt(page.bleed.top),
                                    to_pt(page.bleed.left + frame.width()),
                                    to_pt(page.bleed.top + frame.height())};
            const bool finite = std::isfinite(crop.x0) && std::isfinite(crop.y0) && std::isfinite(crop.x1) &&
                                std::isfinite(crop.y1);
            // A crop that is not finite, is inverted or is too wide for a float is left out, and
            // the page is written without one.
            if (finite && crop.x0 <= crop.x1 && crop.y0 <= crop.y1 &&
                crop.x1 - crop.x0 < std::numeric_limits<float>::max() &&
                crop.y1 - crop.y0 < std::numeric_limits<float>::max())
                ps.crop = crop;
        }
        // The document's own numbering comes first. Otherwise labels are needed only when pages
        // were left out: if the export starts at the third page, i is 2 and the label reads 3.
        // With all pages present the viewer's own count is right already.
        if (page.numbering) {
            ps.label = page_label(*page.numbering, page.number);
        } else if (skipped > 0) {
            // Viewers show the page's number in the whole document; a label
            // without a style would show nothing at all.
            const std::uint64_t n = i + 1;
            // A page number that does not fit 32 bits is left out of the label.
            ps.label =
                platform_pdf::PageLabel{platform_pdf::PageLabelStyle::Decimal, std::nullopt,
                                        n <= 0xFFFFFFFFull ? std::optional<std::uint32_t>(n) : std::nullopt};
        }
        platform_pdf::Surface surface = writer.start_page(ps);
        // Built with the exported page index, not the document's, and with the size including
        // bleed as the outermost container.
        FrameContext fc(mapped->second, Size{frame.width() + page.bleed.left + page.bleed.right,
                                             frame.height() + page.bleed.top + page.bleed.bottom});
        // Stays null both for an automatic fill and for a custom fill set to none, so the two look
        // alike to handle_frame.
        const morla_library::visualize::Paint* fill = nullptr;
        if (page.fill.is_custom() && page.fill.get()) fill = &*page.fill.get();
        // Opens the page's tagging before any content; tags_page_end must follow the content and
        // come before the surface is given up.
        tags::tags_page_start(ctx.tags, surface, platform_pdf::Rect{0, 0, ps.width, ps.height});
        auto converted = handle_frame(fc, frame, page.bleed, fill, surface, ctx);
        if (converted.is_err()) return morla_utils::err(std::move(converted).error());
        tags::tags_page_end(ctx.tags, surface);
        const std::uint32_t index = writer.finish_page(std::move(surface));
        // Links wait until the page is finished, because the writer attaches them by the index
        // that finish_page returns.
        for (auto& link : fc.link_annotations) {
            const platform_pdf::AnnotationId id = writer.add_link(index, std::move(link.annotation));
            if (!link.placeholder) continue;
            // The tag tree reserved this slot while its groups were built. Each slot takes exactly
            // one annotation, and all are filled in this loop, before finish_tags runs.
            auto& slot = ctx.tags.annotations.at(*link.placeholder);
            if (slot) return morla_utils::err(MORLA_PDF_INTERNAL("annotation placeholder filled twice"));
            slot = id;
        }
        // Lowers peak memory by freeing each frame as soon as its page is written. `page` and
        // `frame` refer into the same document, so neither may be read after this.
        if (consumed) consumed->pages.mut_at(i).frame = morla_library::layout::frame::Frame();
    }

    if (auto r = embed_attachments(ctx); r.is_err()) return morla_utils::err(std::move(r).error());
    // Runs for untagged exports too, since the metadata below takes its language from the result.
    auto finished_tags = tags::finish_tags(ctx.tags);
    if (finished_tags.is_err()) return morla_utils::err(std::move(finished_tags).error());
    // The writer's tree holds all that is left of the groups.
    tags::release_tree(ctx.tags);
    // Moves only the tree out; the language in the same result is still read two lines further on.
    if (options.tagged) writer.set_tag_tree(std::move(finished_tags.value().tree));
    writer.set_outline(document_outline(ctx));
    writer.set_metadata(document_metadata(doc.info, options, finished_tags.value().language));

    MORLA_TIMING_SCOPE("finish export");
    auto finished = writer.finish();
    // Problems the writer collected along the way surface here, all together, and need the
    // context's font and image records to be worded.
    if (finished.is_err()) return morla_utils::err(finish_errors(ctx, std::move(finished).error()));
    return std::move(finished).value();
}

}  // namespace

namespace {

// Writes beside the target and renames at the end: out.pdf is written as out.pdf.tmp, and an
// existing out.pdf stays as it was until the new file is complete. A failed export returns before
// any file is opened. A leftover file with the temporary name is overwritten.
SourceResult<void> write_bytes(SourceResult<std::string> bytes, std::string_view path) {
    if (bytes.is_err()) return morla_utils::err(std::move(bytes).error());
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.value().data(), static_cast<std::streamsize>(bytes.value().size()));
        // Closed by hand because the flush can fail, for instance on a full disk, and the
        // destructor would hide that. The test below also covers a file that could not be opened
        // and a write that failed.
        out.close();
        if (!out) {
            // The write error is the one to report, so a failed removal is ignored.
            std::error_code ignored;
            fs::remove(temp, ignored);
            return morla_utils::err(error_detached("failed to write PDF file " + target.string()));
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        // The removal reuses `ec`, which is no longer needed: the message does not depend on it.
        fs::remove(temp, ec);
        return morla_utils::err(error_detached("failed to write PDF file " + target.string()));
    }
    return {};
}

}  // namespace

// The whole PDF is built in memory before the file is touched. The document is left unchanged.
SourceResult<void> write_pdf_file(const PagedDocument& document, std::string_view path,
                                  const PdfOptions& options) {
    return write_bytes(export_document(document, options), path);
}

SourceResult<void> write_pdf_file(PagedDocument&& document, std::string_view path,
                                  const PdfOptions& options) {
    // The move selects the overload that frees frames page by page, so the caller's document is
    // spent afterwards, even if writing the file fails.
    return write_bytes(export_document(std::move(document), options), path);
}

}  // namespace morla_pdf
