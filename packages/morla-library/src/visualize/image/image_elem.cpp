// The image element: construction (the files are read at once), set rules,
// field forms, and decoding into an Image for layout and the HTML target.
#include "morla_library/visualize/image_elem.hpp"

#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/translations.hpp"

// Turns the arguments of an image call into an element and, later, that element into a decoded
// Image. construct reads the source and any named ICC profile at once, so layout works on bytes
// already held by the element; set_rule reads the same settings but emits them as style
// properties. image_elem_decode then resolves each setting against the styles, picks a format,
// runs the raster, SVG or PDF path and passes the result to Image::create. The field_value
// functions give the stored types their value form, equality and hash.
MORLA_DEFINE_ELEMENT(morla_library::visualize::image::ImageElem)

namespace morla_library::foundations::field_value {

namespace vi = visualize::image;

// Vector and exchange formats become short strings, while a raw pixel format becomes a dictionary:
// Rgba8 at 2 by 3 gives encoding "rgba8", width 2 and height 3.
Value FieldValue<vi::ImageFormat>::into_value(const vi::ImageFormat& f) {
    if (const vi::VectorFormat* v = f.vector()) {
        return Value::from_str(*v == vi::VectorFormat::Svg ? "svg" : "pdf");
    }
    // The dereference relies on the test above: a format that isn't a vector format is a raster
    // one.
    const vi::RasterFormat& r = *f.raster();
    if (const auto* e = std::get_if<vi::ExchangeFormat>(&r.v)) {
        // Indexed by the enum's numeric value, so the names must stay in the order of
        // ExchangeFormat. The encoding table below depends on PixelEncoding in the same way.
        static constexpr std::string_view kNames[] = {"png", "jpg", "gif", "webp"};
        return Value::from_str(kNames[static_cast<std::size_t>(*e)]);
    }
    const vi::PixelFormat& p = std::get<vi::PixelFormat>(r.v);
    static constexpr std::string_view kEncodings[] = {"rgb8", "rgba8", "luma8", "lumaa8"};
    dict::Dict d;
    d.insert(Str("encoding"), Value::from_str(kEncodings[static_cast<std::size_t>(p.encoding)]));
    d.insert(Str("width"), Value::from_int(p.width));
    d.insert(Str("height"), Value::from_int(p.height));
    return Value::from_dict(std::move(d));
}

namespace {

void data_input_hash(const loading::DataInput& input, morla_utils::Hasher& h) {
    // The index goes in first, so a string and a byte buffer with the same content hash
    // differently.
    h.write_variant(input.index());
    if (const auto* s = std::get_if<Str>(&input)) {
        h.write_str(s->view());
    } else if (const auto* p = std::get_if<morla_syntax::path::RootedPath>(&input)) {
        p->hash_into(h);
    } else {
        // Reached for whatever is neither a string nor a path; std::get throws if that isn't
        // Bytes, so a new alternative of DataInput needs its own branch.
        bytes::bytes_hash(std::get<Bytes>(input), h);
    }
}

}  // namespace

Value FieldValue<vi::ImageSource>::into_value(const vi::ImageSource& s) {
    return text::raw::data_input_to_value(s.source);
}
// Compares the loaded bytes as well as the source, so two elements naming the same path differ
// when the file's content changed between the reads.
bool FieldValue<vi::ImageSource>::equals(const vi::ImageSource& a, const vi::ImageSource& b) {
    return loading::data_source_eq(a.source, b.source) && a.loaded.source_span == b.loaded.source_span &&
           a.loaded.file == b.loaded.file && bytes::lazy_hash_dyn_eq(a.loaded.data, b.loaded.data);
}
// Covers the same four parts that equals compares, so equal sources get equal hashes. A part added
// to one must be added to the other.
void FieldValue<vi::ImageSource>::hash(const vi::ImageSource& s, morla_utils::Hasher& h) {
    data_input_hash(s.source, h);
    h.write_u64(s.loaded.source_span.raw());
    h.write_u16(s.loaded.file ? s.loaded.file->raw() : 0);
    bytes::bytes_hash(s.loaded.data, h);
}

Value FieldValue<vi::IccSource>::into_value(const vi::IccSource& s) {
    return text::raw::data_input_to_value(s.source);
}
// Both the way the profile was given and its bytes count; hash below covers the same two.
bool FieldValue<vi::IccSource>::equals(const vi::IccSource& a, const vi::IccSource& b) {
    return loading::data_source_eq(a.source, b.source) && bytes::lazy_hash_dyn_eq(a.data, b.data);
}
void FieldValue<vi::IccSource>::hash(const vi::IccSource& s, morla_utils::Hasher& h) {
    data_input_hash(s.source, h);
    bytes::bytes_hash(s.data, h);
}

}  // namespace morla_library::foundations::field_value

namespace morla_library::visualize::image {

namespace fnd = foundations;
using fnd::content::Content;
using morla_utils::CompactStr;
using morla_utils::err;

namespace {

template <std::size_t I, class C>
diag::SourceResult<std::optional<typename C::Output>> named(fnd::args::Args& args) {
    return fnd::args::take_named<C>(args, std::get<I>(ImageElem::kFields).name);
}

// The settings of a call or a set rule, in field order; a profile named by
// a path or bytes is read at once.
diag::SourceResult<void> read_settings(engine::Engine& engine, fnd::args::Args& args, ImageElem& e) {
    // The index, the cast and the member on each of these lines must belong together, and set_rule
    // uses the same indices again. A cast that fails returns at once, so later settings aren't
    // looked at.
    MORLA_TRY_ASSIGN(e.format, (named<1, fnd::args::SmartImageFormatCast>(args)));
    MORLA_TRY_ASSIGN(e.width, (named<2, fnd::args::SmartRelCast>(args)));
    MORLA_TRY_ASSIGN(e.height, (named<3, fnd::args::SizingCast>(args)));
    MORLA_TRY_ASSIGN(e.alt, (named<4, fnd::args::OptionalStrCast>(args)));
    MORLA_TRY_ASSIGN(e.page, (named<5, fnd::args::PositiveIntCast>(args)));
    MORLA_TRY_ASSIGN(e.fit, (named<6, fnd::args::ImageFitCast>(args)));
    MORLA_TRY_ASSIGN(e.scaling, (named<7, fnd::args::SmartImageScalingCast>(args)));
    MORLA_TRY_ASSIGN(auto icc, (named<8, fnd::args::IccCast>(args)));
    // Three cases are kept apart: no argument leaves e.icc unset, an explicit auto is stored as
    // auto, and anything else is loaded. In a set rule the explicit auto is thus emitted as a
    // property, while a missing argument emits none.
    if (icc) {
        if (icc->is_auto()) {
            e.icc = Smart<IccSource>::auto_();
        } else {
            auto& given = icc->get();
            MORLA_TRY_ASSIGN(loading::LoadedData loaded,
                             loading::load_source_bytes(given.v, given.span, engine.world));
            // The source may only be moved now, since the load above still needed it.
            e.icc = Smart<IccSource>::custom(IccSource{std::move(given.v), std::move(loaded.data)});
        }
    }
    return {};
}

template <std::size_t I, class T>
void push_if(fnd::styles::Styles& out, std::optional<T>& v) {
    // Emits a property just for a setting that was given, so a set rule leaves the other settings
    // to the styles around it.
    if (v) out.push(el::property<ImageElem, I>(std::move(*v)));
}

diag::SourceResult<void> image_synthesize(Content& elem, engine::Engine&,
                                          const fnd::styles::StyleChain& chain) {
    // Stores the locale of the surrounding styles in the element itself, where hash_internal picks
    // it up.
    elem.as_mut<ImageElem>().locale = text::locale_from_styles(chain);
    return {};
}

}  // namespace

// The source is the one required argument. It is loaded here, so an unreadable file fails the call
// itself, whereas an unknown format or broken image data only shows up in image_elem_decode.
diag::SourceResult<Content> ImageElem::construct(engine::Engine& engine, fnd::args::Args& args) {
    ImageElem e;
    MORLA_TRY_ASSIGN(
        auto source,
        (fnd::args::expect_positional<fnd::args::WithSpan<fnd::args::DataSourceCast>>(args, "source")));
    MORLA_TRY_ASSIGN(loading::LoadedData loaded,
                     loading::load_source_bytes(source.v, source.span, engine.world));
    // Moving the source is fine only after the load above, which reads it. The element keeps both
    // the source as written and what was loaded from it.
    e.source = ImageSource{std::move(source.v), std::move(loaded)};
    MORLA_TRY(read_settings(engine, args, e));
    return fnd::content::content_new(std::move(e));
}

diag::SourceResult<fnd::styles::Styles> ImageElem::set_rule(engine::Engine& engine, fnd::args::Args& args) {
    // A scratch element that collects the settings. Its source stays unset, and index 0 is never
    // pushed, so a set rule can't supply a source.
    ImageElem e;
    MORLA_TRY(read_settings(engine, args, e));
    fnd::styles::Styles out;
    push_if<1>(out, e.format);
    push_if<2>(out, e.width);
    push_if<3>(out, e.height);
    push_if<4>(out, e.alt);
    push_if<5>(out, e.page);
    push_if<6>(out, e.fit);
    push_if<7>(out, e.scaling);
    push_if<8>(out, e.icc);
    return out;
}

// An image is named with the localized term for a figure.
std::optional<CompactStr> ImageElem::local_name(std::string_view lang, std::string_view region) {
    return text::local_name_term(lang, region, "figure");
}

const void* ImageElem::capability(fnd::content::CapabilityId id) {
    // Static, because the caller gets a bare pointer to it that must outlive this call.
    static const fnd::content::Synthesizable kSynthesizable{&image_synthesize};
    // Capabilities are told apart by the address of their tag. Synthesizable carries a function
    // and needs a real object; the three below are answered by the marker helper.
    if (id == &fnd::content::Synthesizable::kTag) return &kSynthesizable;
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::content::Taggable,
                                           fnd::content::FigureBodyKind>(id);
}

void ImageElem::hash_internal(morla_utils::Hasher& h) const {
    // Adds the locale set by image_synthesize, with a flag byte first, so an element without a
    // locale differs from one that has it.
    h.write_u8(locale ? 1 : 0);
    if (locale) h.write_str(text::locale_tag_text(*locale).view());
}

// ---- decoding -------------------------------------------------------------------

namespace {

using diag::Diagnostic;
using diag::DiagnosticList;

DiagnosticList one_error(Diagnostic d) { return DiagnosticList{std::move(d)}; }

Diagnostic with_hints(Diagnostic d, std::initializer_list<std::string_view> hints) {
    // Each call takes the diagnostic and hands back an extended one, so the hints keep the order
    // of the list.
    for (std::string_view h : hints) d = diag::diagnostic_with_hint(std::move(d), h);
    return d;
}

// The extension of the file decides when it names a format; else the bytes.
std::optional<ImageFormat> settle_format(const ImageSource& source) {
    // Raw bytes have no file name to go by, so they go straight to the sniffing below. A file
    // named a.png is settled as PNG without a look at its content, while one with an unlisted
    // extension is sniffed.
    if (!std::holds_alternative<Bytes>(source.source) && source.loaded.file) {
        const auto& path = morla_syntax::path::path_id_resolve(*source.loaded.file);
        if (auto f = image_format_from_extension(path.path)) return f;
    }
    return image_format_sniff(source.loaded.data.as_slice());
}

// Views the bytes as characters without copying; the explicit length lets the search pass over
// zero bytes.
bool contains(std::span<const std::uint8_t> data, std::string_view needle) {
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    return text.find(needle) != std::string_view::npos;
}

diag::SourceResult<ImageKind> decode_svg(const ImageElem& e, morla_syntax::Span span, engine::Engine& engine,
                                         const fnd::styles::StyleChain& styles) {
    const loading::LoadedData& loaded = e.source.loaded;
    // A search through the bytes as loaded, done before parsing. A match only warns, and loading
    // goes on.
    if (contains(loaded.data.as_slice(), "<foreignObject")) {
        diag::warn_with_hints(
            engine, span,
            diag::HintedString(CompactStr("image contains foreign object"),
                               {"SVG images with foreign objects might render incorrectly in "
                                "Morla",
                                "see https://dorvex.app/issues/svg-foreign-objects for more "
                                "information"}));
    }
    // Links resolve against the SVG's own file, or the calling file for
    // bytes.
    std::optional<morla_syntax::path::PathId> svg_file = loaded.file;
    if (std::holds_alternative<Bytes>(e.source.source)) {
        // Bytes have no file of their own, so the file the element's span lies in takes its place.
        svg_file = morla_syntax::span::span_id(span);
    }
    std::vector<Str> families;
    // Keeps the fallback order of the styles, since the loader gets the families as a plain list
    // of names.
    for (const text::font::FontFamily& f : text::text_fallback_from_styles(styles))
        families.emplace_back(f.name);
    auto svg = SvgImage::load(loaded.data, engine.world, std::move(families), svg_file);
    if (svg.is_ok()) return ImageKind(std::move(svg).value());
    loading::DataError& failure = svg.error();
    // An error without a position is reported for the file as a whole; one with a position points
    // into the SVG.
    if (failure.position.kind() == loading::ErrorPosition::Kind::Nowhere)
        return err(
            one_error(loading::load_error_in_file(loaded, failure.position, std::move(failure.message))));
    return err(
        one_error(loading::load_error_at_position(loaded, failure.position, std::move(failure.message))));
}

// Opens the document, then picks one page. Each failure to open becomes a single error on the PDF
// file; optional content only causes a warning on the element's span.
diag::SourceResult<ImageKind> decode_pdf(const ImageElem& e, morla_syntax::Span span, engine::Engine& engine,
                                         const fnd::styles::StyleChain& styles) {
    const loading::LoadedData& loaded = e.source.loaded;
    auto doc = PdfDocument::load(loaded.data);
    // Must come before the general error branch, which takes every error other than Invalid for an
    // encrypted document.
    if (doc.is_err() && doc.error() == PdfLoadError::ReaderUnavailable) {
        return err(one_error(loading::load_error_in_file(
            loaded, loading::ErrorPosition::nowhere(),
            CompactStr("failed to load PDF (" + platform_pdf::reader::unavailable_reason() + ")"))));
    }
    if (doc.is_err()) {
        const bool invalid = doc.error() == PdfLoadError::Invalid;
        Diagnostic d = loading::load_error_in_file(
            loaded, loading::ErrorPosition::nowhere(),
            CompactStr(invalid ? "failed to load PDF (the PDF could not be loaded)"
                               : "failed to load PDF (the PDF is encrypted or password-protected)"));
        if (invalid) return err(one_error(with_hints(std::move(d), {"perhaps the PDF file is malformed"})));
        return err(one_error(with_hints(std::move(d), {"such PDFs are currently not supported",
                                                       "preprocess the PDF to remove the encryption"})));
    }
    const PdfDocument document = std::move(doc).value();
    if (document.has_optional_content()) {
        diag::warn_with_hints(engine, span,
                              diag::HintedString(CompactStr("PDF contains optional content groups"),
                                                 {"the image might display incorrectly in PDF export",
                                                  "preprocess the PDF to flatten or remove optional content "
                                                  "groups"}));
    }
    // Pages are counted from 1 in the setting and from 0 in PdfImage. Page 3 asks for index 2; in
    // a document of two pages create returns nothing, and the error names page 3 with the hint
    // that there are only 2 pages.
    const std::int64_t page = el::get_resolved<&ImageElem::page>(e, styles);
    auto image = PdfImage::create(document, static_cast<std::size_t>(page - 1));
    if (image) return ImageKind(std::move(*image));
    const std::size_t count = document.page_count();
    Diagnostic d = loading::load_error_in_file(
        loaded, loading::ErrorPosition::nowhere(),
        CompactStr("failed to load PDF (page " + std::to_string(page) + " does not exist)"));
    const std::string hint =
        "the document only has " + std::to_string(count) + " page" + (count == 1 ? "" : "s");
    return err(one_error(diag::diagnostic_with_hint(std::move(d), hint)));
}

}  // namespace

// Relies on the element's source being loaded already, so it does no file access for the image or
// its profile. The warnings raised on the way don't stop the result.
diag::SourceResult<Image> image_elem_decode(const Content& elem, engine::Engine& engine,
                                            const fnd::styles::StyleChain& styles) {
    const ImageElem& e = elem.as<ImageElem>();
    const morla_syntax::Span span = elem.span();
    Smart<ImageFormat> given = el::get_resolved<&ImageElem::format>(e, styles);
    // A format given by the element or the styles wins; only auto leads to the extension or the
    // bytes.
    std::optional<ImageFormat> format =
        given.is_custom() ? std::optional(given.get()) : settle_format(e.source);
    if (!format) return err(one_error(Diagnostic::error(span, CompactStr("unknown image format"))));

    diag::SourceResult<ImageKind> kind = err(DiagnosticList{});  // set below
    if (const RasterFormat* raster = format->raster()) {
        // The profile is resolved for rasters only, so an `icc` setting has no effect on an SVG or
        // a PDF.
        const Smart<IccSource> icc = el::get_resolved<&ImageElem::icc>(e, styles);
        std::optional<Bytes> profile;
        if (icc.is_custom()) profile = icc.get().data;
        auto loaded = RasterImage::load(e.source.loaded.data, *raster, std::move(profile));
        // Raster errors are plain text and are placed on the element's span, unlike SVG and PDF
        // errors, which refer to the loaded file.
        if (loaded.is_err()) return err(one_error(Diagnostic::error(span, CompactStr(loaded.error()))));
        // Damage is stored in the raster image rather than reported by the loader, so the warning
        // also appears when the image comes from the memo.
        if (const auto& damage = loaded.value().damage()) {
            diag::warn_with_hints(engine, span,
                                  diag::HintedString(CompactStr("image data is damaged (" + *damage + ")"),
                                                     {"the image is shown as far as it could be decoded",
                                                      "save the image again to repair it"}));
        }
        kind = ImageKind(std::move(loaded).value());
    } else if (*format->vector() == VectorFormat::Svg) {
        kind = decode_svg(e, span, engine, styles);
    } else {
        kind = decode_pdf(e, span, engine, styles);
    }
    if (kind.is_err()) return err(std::move(kind).error());
    // Equal kind, alt text and scaling lead to the same memo entry, so an image used repeatedly is
    // built once.
    return Image::create(std::move(kind).value(), el::get_resolved<&ImageElem::alt>(e, styles),
                         el::get_resolved<&ImageElem::scaling>(e, styles));
}

}  // namespace morla_library::visualize::image
