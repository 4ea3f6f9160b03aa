// SVG images. Our own pre-pass reads the text with expat first: it inflates
// compressed files within a size cap, checks the limits, reports XML errors
// with their line and column, and finds the linked images, which are read
// through the world and inlined as data URLs. Only then does librsvg parse
// the text, with no base file, so it can reach nothing else. librsvg and
// cairo are called from a module of their own (svg_module.hpp), loaded here
// on the first SVG image.
#include "morla_library/visualize/svg.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>
#include <zlib.h>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/loading/xml_reader.hpp"
#include "morla_library/visualize/image_format.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/base64.hpp"
#include "morla_utils/module.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"
#include "platform_memo/memo.hpp"
#include "visualize/image/svg_module.hpp"

namespace morla_library::visualize::image {

namespace {

using loading::DataError;
using loading::ErrorPosition;
using loading::XmlParseError;
using morla_utils::CompactStr;
using morla_utils::err;
namespace xml_reader = loading::xml_reader;

// Turns an encoded SVG into a renderer handle plus a size, and later into PDF bytes.
// `SvgImage::load` looks in a memo and, on a miss, runs `load_svg`: `svg_scan` yields checked text
// with the byte range of each external image link, `resolve_link` supplies a replacement for each
// range, and the spliced text is opened through the function pointers of `svg_module::get()`. The
// handle then belongs to `SvgImageData`, whose destructor closes it, while `to_pdf` draws it once
// and keeps the bytes. Failures travel as `DataError` values; those raised directly here carry no
// position, while XML errors go through `xml_load_error`.
DataError parse_failure(std::string_view reason) {
    return DataError{CompactStr("failed to parse SVG (" + std::string(reason) + ")"),
                     ErrorPosition::nowhere()};
}

// ---- inflating ------------------------------------------------------------------

enum class Inflate : std::uint8_t { Ok, Broken, TooLarge };

// Appends the inflated text to `out`, which the caller passes in empty. After `Broken` or
// `TooLarge`, `out` may hold a partial text and must not be used.
Inflate gunzip(std::span<const std::uint8_t> in, std::string& out) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib accept the gzip wrapper only, which fits the
    // caller's check for the gzip signature.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return Inflate::Broken;
    z.next_in = const_cast<Bytef*>(in.data());
    std::size_t left = in.size();
    char buf[64 * 1024];
    Inflate result = Inflate::Broken;
    for (;;) {
        if (z.avail_in == 0 && left > 0) {
            // `avail_in` is a 32-bit count in zlib, so larger inputs go in by pieces: 2.5 GiB is
            // fed as 1, 1 and 0.5 GiB. `next_in` needs no reset, since `inflate` advances it
            // through the same buffer.
            const std::size_t take = std::min<std::size_t>(left, 1u << 30);
            z.avail_in = static_cast<uInt>(take);
            left -= take;
        }
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = sizeof buf - z.avail_out;
        // Checked before appending, so the text never grows past the cap, however strongly the
        // input is compressed; a text of exactly `kSvgMaxText` bytes still passes.
        if (out.size() + produced > kSvgMaxText) {
            result = Inflate::TooLarge;
            break;
        }
        out.append(buf, produced);
        if (rc == Z_STREAM_END) {
            result = Inflate::Ok;
            break;
        }
        // `Z_BUF_ERROR` only says that no progress was possible this round, so it isn't fatal by
        // itself. It ends the loop once no input remains, which would otherwise spin forever on a
        // file that stops before its end marker; `result` is still `Broken` then.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && left == 0) break;  // truncated
    }
    inflateEnd(&z);
    return result;
}

// ---- the pre-pass ---------------------------------------------------------------

constexpr std::string_view kXlinkHref = "http://www.w3.org/1999/xlink\x01href";

// Collects the links of `image` elements while expat walks the text. The stack of open element
// names serves both the depth limit and the wording of XML errors. Links are pushed in document
// order with offsets into the text, and the splicing in `load_svg` relies on that ascending order.
class Scanner {
public:
    // Expat keeps the raw `this` pointer, so the scanner must stay at its address, and the text
    // must stay alive, until `run` has returned.
    Scanner(XML_Parser parser, std::string_view text) : parser_(parser), text_(text) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Scanner::on_start, &Scanner::on_end);
        XML_SetExternalEntityRefHandler(parser, &Scanner::on_external_entity);
        // With triplets, a prefixed name arrives as namespace, local name and prefix joined by the
        // separator, so the prefix as written can be recovered for searching the raw tag.
        XML_SetReturnNSTriplet(parser, 1);
        xml_reader::configure(parser);
    }

    morla_utils::Result<std::vector<SvgLink>, DataError> run() {
        const bool ok = xml_reader::parse_all(parser_, text_);
        if (ok && !failure_) return std::move(links_);
        // A failure recorded by a handler goes first: stopping the parser also makes expat report
        // an error, but that one would only say that parsing was aborted.
        if (failure_) return err(std::move(*failure_));
        const XmlParseError e =
            xml_reader::reader_failure(parser_, text_, open_.empty() ? "" : open_.back(), seen_root_);
        return err(loading::xml_load_error("SVG", e));
    }

private:
    static Scanner& self(void* data) { return *static_cast<Scanner*>(data); }

    // Keeps the first failure only, since expat may still deliver a few callbacks after a stop,
    // such as the end of an empty element. `XML_FALSE` makes the stop final rather than a pause.
    void stop(DataError e) {
        if (!failure_) failure_ = std::move(e);
        XML_StopParser(parser_, XML_FALSE);
    }

    // The byte range of attribute `qname`'s value inside the start tag that
    // the reader is at.
    std::optional<std::pair<std::size_t, std::size_t>> value_range(std::string_view qname) const {
        const XML_Index at = XML_GetCurrentByteIndex(parser_);
        const int count = XML_GetCurrentByteCount(parser_);
        // Expat gives a byte count of 0 for an event inside an internal entity, where no matching
        // piece of the text exists. The bounds test keeps `substr` within the text.
        if (at < 0 || count <= 0 || static_cast<std::size_t>(at) + count > text_.size()) return std::nullopt;
        const std::string_view tag =
            text_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
        auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        std::size_t from = 0;
        while ((from = tag.find(qname, from)) != std::string_view::npos) {
            std::size_t i = from + qname.size();
            // Whitespace must come before the name, so a search for `href` skips the tail of
            // `xlink:href`, where a colon precedes it.
            const bool starts = from > 0 && space(tag[from - 1]);
            from = i;
            if (!starts) continue;
            while (i < tag.size() && space(tag[i])) ++i;
            if (i >= tag.size() || tag[i] != '=') continue;
            ++i;
            while (i < tag.size() && space(tag[i])) ++i;
            if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
            // The value ends at the same kind of quote that opened it, so the other kind may occur
            // inside.
            const std::size_t close = tag.find(tag[i], i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            // The range excludes both quotes. For `<image href="a.png"/>` starting at byte 100,
            // the opening quote is at offset 12 and the closing one at 18, giving 113 to 118, the
            // five bytes of `a.png`.
            return std::make_pair(static_cast<std::size_t>(at) + i + 1, static_cast<std::size_t>(at) + close);
        }
        return std::nullopt;
    }

    static void on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
        Scanner& s = self(data);
        s.seen_root_ = true;
        // The depth is tested before the push, so at most `kSvgMaxDepth` elements are ever open,
        // and the element count includes the one just met.
        if (++s.elements_ > kSvgMaxElements || s.open_.size() >= kSvgMaxDepth) {
            s.stop(parse_failure("file is too large"));
            return;
        }
        const xml_reader::Name n = xml_reader::split_name(name);
        s.open_.push_back(xml_reader::qualified(n));
        if (n.local != "image") return;
        // `href` wins over `xlink:href`, as the renderer reads them.
        const XML_Char* plain = nullptr;
        const XML_Char* xlink = nullptr;
        std::string xlink_name;
        for (std::size_t i = 0; attrs[i]; i += 2) {
            const std::string_view a(attrs[i]);
            if (a == "href") plain = attrs[i + 1];
            // The character after the match must be the separator or the end; otherwise a longer
            // local name that merely begins with `href` would count too.
            if (a.starts_with(kXlinkHref) &&
                (a.size() == kXlinkHref.size() || a[kXlinkHref.size()] == xml_reader::kSep)) {
                xlink = attrs[i + 1];
                // A document may bind any prefix to the xlink namespace, so the name is rebuilt
                // from this attribute for the search in the raw tag.
                xlink_name = xml_reader::qualified(xml_reader::split_name(a));
            }
        }
        const XML_Char* value = plain ? plain : xlink;
        if (!value) return;
        const std::string href(value);
        std::string_view trimmed = href;
        while (!trimmed.empty() &&
               (trimmed.front() == ' ' || trimmed.front() == '\t' || trimmed.front() == '\n'))
            trimmed.remove_prefix(1);
        // Images already embedded need no replacement. The scheme is compared without regard to
        // case and after leading blanks, so ` DATA:image/png...` is left alone as well.
        if (trimmed.size() >= 5 && strncasecmp(trimmed.data(), "data:", 5) == 0) return;
        auto range = s.value_range(plain ? std::string_view("href") : std::string_view(xlink_name));
        if (!range) {
            // Written through an entity: it cannot be replaced in place.
            s.stop(DataError{CompactStr("failed to load linked image " + href +
                                        " in SVG (unexpected error: "
                                        "the link is not written literally)"),
                             ErrorPosition::nowhere()});
            return;
        }
        // `href` is the value as expat decoded it, used for finding the file and in messages; the
        // range covers the raw bytes, which can differ in length when the value holds character
        // references.
        s.links_.push_back(SvgLink{href, range->first, range->second});
    }

    static void on_end(void* data, const XML_Char*) { self(data).open_.pop_back(); }

    // `XML_STATUS_ERROR` is zero, which makes expat fail the whole parse, so a reference to an
    // external entity is an error and is not skipped silently.
    static int on_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                  const XML_Char*) {
        return XML_STATUS_ERROR;
    }

    XML_Parser parser_;
    std::string_view text_;
    std::vector<std::string> open_;
    std::vector<SvgLink> links_;
    std::uint64_t elements_ = 0;
    bool seen_root_ = false;
    std::optional<DataError> failure_;
};

}  // namespace

// The offsets in `links` refer to `text` of the same result, so the two must be kept together and
// `text` left unchanged until the links have been replaced.
morla_utils::Result<SvgScan, DataError> svg_scan(std::span<const std::uint8_t> data) {
    SvgScan out;
    // The two bytes 1F 8B are the gzip signature; anything else is taken as plain text. Both ways
    // are held to the same size cap.
    if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
        switch (gunzip(data, out.text)) {
            case Inflate::Ok:
                break;
            case Inflate::Broken:
                return err(parse_failure("file is not compressed correctly"));
            case Inflate::TooLarge:
                return err(parse_failure("file is too large"));
        }
    } else {
        if (data.size() > kSvgMaxText) return err(parse_failure("file is too large"));
        out.text.assign(reinterpret_cast<const char*>(data.data()), data.size());
    }
    if (!morla_utils::utf8::is_valid(out.text)) return err(parse_failure("file is not valid UTF-8"));
    // Naming the encoding here overrides the one in the XML declaration, in line with the UTF-8
    // check just made. The parser is declared before the scanner that uses it and so is destroyed
    // after it.
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(
        XML_ParserCreateNS("UTF-8", xml_reader::kSep), &XML_ParserFree);
    if (!parser) morla_utils::panic("the XML reader could not be created");
    Scanner scanner(parser.get(), out.text);
    auto links = scanner.run();
    if (links.is_err()) return err(std::move(links).error());
    out.links = std::move(links).value();
    return out;
}

// ---- linked images --------------------------------------------------------------

namespace {

// Words the reason that `load_svg` puts in parentheses after the link; a missing file also names
// the path that was searched.
std::string link_reason(const world::FileError& e) {
    using K = world::FileError::Kind;
    switch (e.kind) {
        case K::NotFound:
            return "file not found, searched at " + std::string(e.detail.view());
        case K::AccessDenied:
            return "access denied";
        case K::IsDirectory:
            return "is a directory";
        case K::Other:
            return e.detail.empty() ? std::string("unspecified error") : std::string(e.detail.view());
        default:
            return "unexpected error: " + std::string(world::file_error_text(e).view());
    }
}

std::string_view mime_of(ExchangeFormat f) {
    switch (f) {
        case ExchangeFormat::Png:
            return "image/png";
        case ExchangeFormat::Jpg:
            return "image/jpeg";
        case ExchangeFormat::Gif:
            return "image/gif";
        case ExchangeFormat::Webp:
            return "image/webp";
    }
    return "application/octet-stream";
}

// The link as a data URL, or the reason it cannot be one.
morla_utils::Result<std::string, std::string> resolve_link(
    std::string_view link, const engine::TrackedWorld& world,
    std::optional<morla_syntax::path::PathId> svg_file) {
    std::string_view rest = link;
    if (rest.starts_with("file://")) rest.remove_prefix(7);
    if (rest.starts_with("/")) return err(std::string("absolute paths are not allowed"));
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        const bool url = std::all_of(rest.begin(), rest.begin() + scheme, [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
        if (url) return err(std::string("URLs are not allowed"));
    }
    // Relative links are resolved against the SVG's own file, so an SVG without one can't have
    // linked files.
    if (!svg_file) return err(std::string("cannot access file system from here"));
    auto resolved =
        foundations::path::resolve_path(foundations::path::PathOrStr(foundations::Str(rest)), *svg_file);
    if (resolved.is_err()) return err(std::string(resolved.error().message().view()));
    const morla_syntax::path::RootedPath path = resolved.value();
    auto id = morla_syntax::path::path_id_intern(path);
    if (id.is_err()) return err(std::string(id.error().view()));
    auto file = world.file(id.value());
    if (file.is_err()) return err(link_reason(file.error()));
    const Bytes bytes = std::move(file).value();
    // The extension decides first; the contents are examined only when it names no known format.
    std::optional<ImageFormat> format = image_format_from_extension(path.path);
    if (!format) format = image_format_sniff(bytes.as_slice());
    if (!format) return err(std::string("unknown image format"));
    if (const VectorFormat* v = format->vector()) {
        return err(std::string(*v == VectorFormat::Svg ? "SVG images are not supported yet"
                                                       : "PDF documents are not supported"));
    }
    const ExchangeFormat raster = std::get<ExchangeFormat>(format->raster()->v);
    std::string url = "data:" + std::string(mime_of(raster)) + ";base64,";
    // The encoding is appended straight after the header. Neither part holds a quote, `&` or `<`,
    // so the result can stand inside either kind of quotes without escaping.
    morla_utils::base64::encode_into(bytes.as_slice(), url);
    return url;
}

// ---- the renderer ---------------------------------------------------------------

}  // namespace

namespace svg_module {

// Returns either all three function pointers or an `error` text. The library handle isn't kept on
// success: the library stays mapped, so the pointers remain valid for the life of the process.
Module load_from(const std::vector<std::string>& folders) {
    Module m;
    const morla_utils::module::Opened opened =
        morla_utils::module::open_first(folders, kFileName, "SVG images");
    if (!opened.handle) {
        m.error = opened.error;
        return m;
    }
    void* lib = opened.handle;
    const auto version = reinterpret_cast<MorlaSvgVersionFn>(dlsym(lib, "morla_svg_module_version"));
    m.open = reinterpret_cast<MorlaSvgOpenFn>(dlsym(lib, "morla_svg_open"));
    m.render_pdf = reinterpret_cast<MorlaSvgRenderPdfFn>(dlsym(lib, "morla_svg_render_pdf"));
    m.close = reinterpret_cast<MorlaSvgCloseFn>(dlsym(lib, "morla_svg_close"));
    // The version is called only once its symbol is known to exist, and before any other function
    // of the module is used.
    if (!version || version() != MORLA_SVG_MODULE_VERSION || !m.open || !m.render_pdf || !m.close) {
        dlclose(lib);
        // Resetting drops pointers into the library just closed. The error must be set after this,
        // or the reset would wipe it.
        m = Module{};
        m.error = morla_utils::module::other_version("SVG images", opened.path);
    }
    return m;
}

namespace {

std::optional<std::vector<std::string>>& chosen_folders() {
    static std::optional<std::vector<std::string>> folders;
    return folders;
}

}  // namespace

// Has an effect only before the first `get`, which reads the folders once while initializing its
// static.
void use_folders(std::vector<std::string> folders) { chosen_folders() = std::move(folders); }

const Module& get() {
    // Never a folder named by the environment or a document: only our own.
    static const Module module = load_from(chosen_folders().value_or(
        std::vector<std::string>{morla_utils::module::executable_folder(), DORVEX_MODULE_DIR}));
    return module;
}

}  // namespace svg_module

namespace {

// The sinks append because the module may deliver one message or one PDF in several pieces.
void append_text(void* closure, const char* data, std::size_t size) {
    static_cast<std::string*>(closure)->append(data, size);
}

void append_bytes(void* closure, const char* data, std::size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + size);
}

using Loaded = morla_utils::Result<SvgImage, DataError>;

// Builds the final text, then opens it. An SVG without external links keeps its scanned text as it
// is, moved rather than copied.
Loaded load_svg(const Bytes& data, const engine::TrackedWorld& world,
                std::optional<morla_syntax::path::PathId> svg_file) {
    auto scan = svg_scan(data.as_slice());
    if (scan.is_err()) return err(std::move(scan).error());
    SvgScan s = std::move(scan).value();
    // The first link that fails is the error; links after it are not tried.
    std::string text;
    std::size_t copied = 0;
    for (const SvgLink& link : s.links) {
        auto url = resolve_link(link.href, world, svg_file);
        if (url.is_err()) {
            return err(DataError{
                CompactStr("failed to load linked image " + link.href + " in SVG (" + url.error() + ")"),
                ErrorPosition::nowhere()});
        }
        // Copies what lies between the previous link and this one. With a single link at 113 to
        // 118, bytes 0 to 113 are copied, the URL follows, and `copied` becomes 118, from where
        // the tail is added after the loop. The subtraction is unsigned, so links must be
        // ascending and must not overlap.
        text.append(s.text, copied, link.begin - copied);
        text += url.value();
        copied = link.end;
    }
    // A link's end lies inside a tag and so is above zero, which makes zero mean that there were
    // no links.
    if (copied > 0) {
        text.append(s.text, copied, std::string::npos);
    } else {
        text = std::move(s.text);
    }

    const svg_module::Module& renderer = svg_module::get();
    if (!renderer.open)
        return err(
            DataError{CompactStr("failed to load SVG (" + renderer.error + ")"), ErrorPosition::nowhere()});
    std::string failure;
    double w = 0, h = 0;
    void* handle = renderer.open(text.data(), text.size(), &w, &h, &append_text, &failure);
    if (!handle) return err(parse_failure(failure));
    auto out = morla_utils::make_arc<SvgImageData>();
    // Stored before the size check, so that an early return destroys `out` and its destructor
    // closes the document.
    out->handle = handle;
    // The size becomes the page size of the PDF, so zero, negative, infinite and NaN values are
    // refused here.
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0)
        return err(parse_failure("width, height, or viewbox is invalid"));
    out->width = w;
    out->height = h;
    out->data = data;
    out->text = std::move(text);
    // No font is handed out by us; the hash of none.
    out->font_hash = morla_utils::Hasher().finish128();
    return SvgImage(std::move(out));
}

}  // namespace

// A non-null handle came from the module that `get` returned, so `close` is set whenever it is
// called here.
SvgImageData::~SvgImageData() {
    if (handle) svg_module::get().close(handle);
}

// The original bytes alone don't settle the picture: when a linked file changes, only the spliced
// text differs, so both are hashed.
morla_utils::Hash128 SvgImage::identity() const {
    morla_utils::Hasher h;
    h.write_hash(p_->data.content_hash());
    h.write_hash(morla_utils::hash128_bytes(p_->text.data(), p_->text.size()));
    h.write_hash(p_->font_hash);
    return h.finish128();
}

// The lock is held through the drawing, which keeps one document from being drawn on two threads
// at once. A second caller waits and then receives the stored bytes.
Bytes SvgImage::to_pdf() const {
    std::lock_guard<std::mutex> guard(p_->mutex);
    if (p_->pdf) return *p_->pdf;
    std::vector<std::uint8_t> out;
    svg_module::get().render_pdf(p_->handle, p_->width, p_->height, &append_bytes, &out);
    p_->pdf = Bytes(std::move(out));
    return *p_->pdf;
}

morla_utils::Result<SvgImage, DataError> SvgImage::load(Bytes data, const engine::TrackedWorld& world,
                                                        std::vector<foundations::Str> families,
                                                        std::optional<morla_syntax::path::PathId> svg_file) {
    morla_timing::TimingScope scope("load svg");
    // Allocated and never freed, so the memo and the images it holds are not destroyed during
    // static destruction, when closing them would need the module's own static.
    static platform_memo::Memo<Loaded>& memo = *new platform_memo::Memo<Loaded>("load svg");
    // The key covers the SVG's bytes, the families and the SVG's file, but not the contents of
    // linked files. Those are read through the `w` that the memo hands to the lambda.
    morla_utils::Hasher h;
    h.write_hash(data.content_hash());
    h.write_usize(families.size());
    for (const foundations::Str& f : families) h.write_str(f.view());
    h.write_u16(svg_file ? svg_file->raw() : 0);
    return memo.call(
        h.finish128(), [&](const engine::TrackedWorld& w) { return load_svg(data, w, svg_file); }, world);
}

}  // namespace morla_library::visualize::image
