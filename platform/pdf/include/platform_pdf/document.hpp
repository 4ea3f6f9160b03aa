#pragma once
// A PDF document being written: pages as drawing surfaces, content streams
// for patterns, links and destinations, the outline, page labels, metadata
// and attached files; `finish` gives the bytes of the file or the writer's
// errors. The same calls give the same bytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morla_utils/arc.hpp"
#include "morla_utils/result.hpp"
#include "platform_pdf/blob.hpp"
#include "platform_pdf/font.hpp"
#include "platform_pdf/geometry.hpp"
#include "platform_pdf/image.hpp"
#include "platform_pdf/paint.hpp"
#include "platform_pdf/tags.hpp"

namespace platform_pdf {

enum class PdfVersion : uint8_t { Pdf14, Pdf15, Pdf16, Pdf17, Pdf20 };

struct Settings {
    PdfVersion version = PdfVersion::Pdf17;
    // For people: content streams uncompressed, binary streams in hex,
    // dictionaries one entry a line.
    bool readable = false;
    // Marked-content spans carry content identifiers for a structure tree.
    bool tagged = false;
    // ICC-based sRGB and grey in place of the device spaces.
    bool device_independent_color = true;
    // Conformance requests: the PDF/A kind as its display index (only
    // PDF/A-2b, 3, is written; `finish` refuses the others) and PDF/UA-1.
    // Either turns on device-independent colour and XMP identification;
    // PDF/UA-1 turns on tagging.
    std::optional<uint8_t> pdfa;
    bool ua1 = false;
    // Worker threads for compression and subsetting at `finish` (0: up to
    // four, as the machine has cores).
    unsigned threads = 0;
    // zlib level of compressed streams.
    int compression_level = 6;
};

// Kinds of the writer's errors; the export words each one.
enum class ErrorKind : uint8_t {
    FontFailed,            // a font could not be subset or embedded
    ImageFailed,           // an image's samples were not what it promised
    NumberTooLarge,        // a real beyond the limit of PDF 1.4
    ArrayTooLong,          // an array beyond the limit of PDF 1.4
    DictTooLarge,          // a dictionary beyond the limit of PDF 1.4
    DuplicateDestination,  // two named destinations with one name
    DuplicateAttachment,   // two attached files with one name
    UnsupportedStandard,   // a PDF/A kind other than PDF/A-2b asked for
    Validation,            // the document breaks a rule of a requested standard
    DuplicateTagId,        // two structure elements with one identifier
    UnknownTagId,          // a header cell named that no element has
    PageTooLarge,          // a page beyond what the version can hold
    PdfVersionTooHigh,     // a placed PDF file newer than the file's version
    Image16Bit,            // a 16-bit image where the standard cannot take one
};

// The rules of the standards that a document can break, in the order the
// export words them.
enum class ValidationKind : uint8_t {
    StringTooLong,
    NameTooLong,
    ArrayTooLong,
    DictTooLarge,
    RealTooLarge,
    TooManyObjects,
    NestingTooDeep,
    PostScript,
    MissingCmykProfile,
    SpotColorFallbacks,
    TextNotShown,
    MissingCodepoints,
    DisallowedCodepoint,
    PrivateCodepoint,
    RestrictedLicense,
    MissingLanguage,
    MissingTitle,
    MissingAltText,
    MissingHeadingTitle,
    MissingOutline,
    MissingAnnotationAlt,
    MissingDate,
    Transparency,
    SmoothScaling,
    EmbeddedFile,  // sub-kind 0: none allowed, 1: no date, 2: no description, 3: no MIME type
    MissingTags,
    EmbeddedPdf,
    NeedsHigherVersion,  // sub-kind 0: annotations, 1: headers and footers, 2: header cells
};

// One broken rule and the standards it concerns.
struct Validation {
    ValidationKind kind;
    bool ua1 = false;
    std::optional<uint8_t> pdfa;
    uint8_t sub_kind = 0;
};

struct Error {
    ErrorKind kind;
    // For a validation error: the standards' names, " error: " and the
    // rule's text, with hints on how to mend the document; worded with
    // hints too for a placed PDF file of too high a version and a 16-bit
    // image.
    std::string message;
    // The caller's source location current when the problem arose.
    std::optional<uint64_t> location;
    morla_utils::Arc<Font> font;
    morla_utils::Arc<Image> image;
    std::optional<Validation> validation = {};
    std::vector<std::string> hints = {};
};

// A view of a page at a point (points, y down from the page's top edge).
struct Destination {
    uint32_t page = 0;
    float x = 0;
    float y = 0;
};

struct UriTarget {
    std::string uri;
};
struct NamedTarget {
    std::string name;
};
using LinkTarget = std::variant<UriTarget, NamedTarget, Destination>;

struct LinkAnnotation {
    // One rectangle per piece of the link, in the page's points.
    std::vector<Rect> quads;
    LinkTarget target;
    std::optional<std::string> alt;
    std::optional<uint64_t> location;
};

// One bookmark of the outline, which is given flat in document order: an
// entry's children are the entries right after it that lie deeper. Depths
// start at 0; an entry more than one level deeper than the one before it
// counts as one level deeper. However deep it nests, the outline is written
// without recursion.
struct OutlineEntry {
    std::string title;
    Destination destination;
    uint32_t depth = 0;
};

enum class PageLabelStyle : uint8_t { Decimal, LowerRoman, UpperRoman, LowerAlpha, UpperAlpha };

struct PageLabel {
    std::optional<PageLabelStyle> style;
    std::optional<std::string> prefix;
    std::optional<uint32_t> start;  // non-zero
    friend bool operator==(const PageLabel&, const PageLabel&) = default;
};

struct PageSettings {
    float width = 595.276f;
    float height = 841.89f;
    std::optional<Rect> crop;  // in the page's points, y down
    std::optional<PageLabel> label;
};

struct PdfDate {
    uint16_t year = 2000;
    uint8_t month = 1;  // 1..12
    uint8_t day = 1;    // 1..31
    struct Time {
        uint8_t hour = 0, minute = 0, second = 0;
    };
    std::optional<Time> time;
    struct Offset {
        int8_t hours = 0;  // -23..23
        uint8_t minutes = 0;
    };
    std::optional<Offset> utc_offset;
};

enum class TextDirection : uint8_t { LeftToRight, RightToLeft };

struct Metadata {
    std::optional<std::string> title;
    std::optional<std::string> subject;
    std::vector<std::string> authors;
    std::vector<std::string> keywords;
    std::optional<std::string> language;  // a language tag
    std::optional<std::string> creator;
    std::optional<std::string> document_id;
    std::optional<PdfDate> date;
    TextDirection direction = TextDirection::LeftToRight;
};

struct MimeType {
    std::string type;
    std::string subtype;
    // A type and a subtype of token characters separated by a slash;
    // parameters after a semicolon are kept with the subtype.
    static std::optional<MimeType> parse(std::string_view text);
    std::string text() const { return type + "/" + subtype; }
};

enum class FileRelationship : uint8_t { Source, Data, Alternative, Supplement, Unspecified };

struct EmbeddedFile {
    std::string name;
    std::optional<MimeType> mime_type;
    std::optional<std::string> description;
    FileRelationship relationship = FileRelationship::Unspecified;
    morla_utils::Arc<Blob> data;
    bool compress = true;
    std::optional<PdfDate> date;
    std::optional<uint64_t> location;
};

// What a marked-content span says of the content it holds.
struct SpanProperties {
    std::optional<std::string> lang;
    std::optional<std::string> alt;
    std::optional<std::string> actual_text;
    std::optional<std::string> expansion;
};

enum class ArtifactType : uint8_t { Pagination, Layout, Page, Background };
enum class ArtifactSubtype : uint8_t { None, Header, Footer, Watermark, PageNum, Bates, LineNum, Redaction };

class Document;
struct SurfaceImpl;

// Where drawing happens: a page, or a content stream for a pattern. The
// coordinate system is the page's in points with y down, changed by the
// pushed transforms. Every push is undone by one `pop`, innermost first.
class Surface {
public:
    Surface(Surface&&) noexcept;
    Surface& operator=(Surface&&) noexcept;
    ~Surface();

    void push_transform(const Transform& t);
    void push_clip(const Path& path, FillRule rule);
    void pop();

    void set_fill(std::optional<Fill> fill);
    // The same as set_fill(Fill{paint, rule, opacity}), the paint copied
    // into the fill in place.
    void set_fill_paint(const Paint& paint, FillRule rule, float opacity);
    void set_stroke(std::optional<Stroke> stroke);
    // Whether the fill set now covers fully (opacity 1, opaque stops).
    bool fill_is_opaque() const;

    // Draws the path with the fill and stroke set.
    void draw_path(const Path& path);
    // A run of shaped glyphs starting at the origin, with the text it shows;
    // filled and/or stroked as set. `flat` tells that no glyph has an
    // offset or a vertical advance (zero, either sign), which the caller
    // mostly knows without looking: the run's pen then stays on its line
    // unchecked. A run that is not flat drawn as flat is misplaced.
    void draw_glyphs(const morla_utils::Arc<Font>& font, float size, std::span<const Glyph> glyphs,
                     std::string_view text, bool flat = false);
    // The same run under `t`: push_transform(t), draw_glyphs, pop.
    void draw_glyphs_at(const Transform& t, const morla_utils::Arc<Font>& font, float size,
                        std::span<const Glyph> glyphs, std::string_view text, bool flat = false);
    // The same run under each of `ts` in turn, as draw_glyphs_at for each
    // would write it (the dots of a row, written without a check each).
    void draw_glyphs_at_each(std::span<const Transform> ts, const morla_utils::Arc<Font>& font, float size,
                             std::span<const Glyph> glyphs, std::string_view text);
    // `count` copies of a run of one glyph (with the text it shows) under
    // `t`, the first where the run would be and each next `step` further
    // along its line: in a colour, unstroked, one string whose character
    // spacing makes the step; else each copy placed on its own.
    void draw_glyph_copies_at(const Transform& t, const morla_utils::Arc<Font>& font, float size,
                              const Glyph& glyph, std::string_view text, std::size_t count, double step);
    // One glyph's outline under `t` (font units to the current space),
    // filled and stroked as set.
    void draw_glyph_outline(const morla_utils::Arc<Font>& font, uint16_t glyph, const Transform& t);
    // The image filling the rectangle (0, 0, width, height).
    void draw_image(const morla_utils::Arc<Image>& image, float width, float height);

    ContentId begin_span(const SpanProperties& props);
    void begin_artifact(ArtifactType type, ArtifactSubtype subtype, std::optional<Rect> bbox);
    void end_marked();

    // The caller's location, attached to errors found in what is drawn next.
    void set_location(std::optional<uint64_t> location);

private:
    friend class Document;
    explicit Surface(std::unique_ptr<SurfaceImpl> impl);
    std::unique_ptr<SurfaceImpl> impl_;
};

struct DocumentImpl;

class Document {
public:
    explicit Document(Settings settings = {});
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    const Settings& settings() const;

    // Pages are numbered from 0 in the order they are started.
    Surface start_page(const PageSettings& page);
    uint32_t finish_page(Surface&& surface);
    // A content stream for a tiling pattern, drawn in its own coordinates.
    Surface start_stream();
    ContentStream finish_stream(Surface&& surface);

    // The link's identifier names it in the structure tree.
    AnnotationId add_link(uint32_t page, LinkAnnotation link);
    // Fails with a DuplicateDestination error when the name is taken.
    morla_utils::Result<void, Error> add_named_destination(std::string name, Destination dest);
    // Fails with a DuplicateAttachment error when the name is taken.
    morla_utils::Result<void, Error> embed_file(EmbeddedFile file);
    void set_outline(std::vector<OutlineEntry> outline);
    void set_metadata(Metadata metadata);
    // The structure tree of a tagged document (tagging on). Its content
    // identifiers are those the pages' spans returned, each used once.
    void set_tag_tree(TagTree tree);

    // The file, or every error found. The document is used up.
    morla_utils::Result<std::string, std::vector<Error>> finish();

private:
    std::unique_ptr<DocumentImpl> impl_;
};

}  // namespace platform_pdf
