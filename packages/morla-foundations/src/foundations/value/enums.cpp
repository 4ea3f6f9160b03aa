// The names of the enumeration settings and their casts.
#include "morla_library/foundations/value/enums.hpp"

#include <string>

#include "morla_library/foundations/numbers/int.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/math_class.hpp"

namespace morla_library::foundations::enums {

namespace {

using morla_utils::err;

// In this and the following enum tables, the position of an entry is the numeric value of its
// enumerator: enum_index_of returns the index and the casts turn it straight into the enum. Moving
// or inserting a row therefore changes what a name means, even though everything may still
// compile.
constexpr EnumEntry kLinebreaks[] = {
    {"simple", "Determine the line breaks in a simple first-fit style."},
    {"optimized",
     "Optimize the line breaks for the whole paragraph.\n\nMorla will try to produce more evenly filled "
     "lines "
     "of text by\nconsidering the whole paragraph when calculating line breaks."},
};
// Here "baseline" is index 3 and "bounds" is index 4, while the bottom edge table has them at 0
// and 2. An index is only meaningful together with the table it was found in.
constexpr EnumEntry kTopEdgeMetric[] = {
    {"ascender", "The font's ascender, which typically exceeds the height of all glyphs."},
    {"cap-height", "The approximate height of uppercase letters."},
    {"x-height", "The approximate height of non-ascending lowercase letters."},
    {"baseline", "The baseline on which the letters rest."},
    {"bounds", "The top edge of the glyph's bounding box."},
};
constexpr EnumEntry kBottomEdgeMetric[] = {
    {"baseline", "The baseline on which the letters rest."},
    {"descender", "The font's descender, which typically exceeds the depth of all glyphs."},
    {"bounds", "The bottom edge of the glyph's bounding box."},
};
constexpr EnumEntry kNumberWidth[] = {
    {"proportional", "Numbers with glyph-specific widths (the OpenType `pnum` font feature)."},
    {"tabular", "Numbers of equal width (the OpenType `tnum` font feature)."},
};
constexpr EnumEntry kNumberType[] = {
    {"lining", "Numbers that fit well with capital text (the OpenType `lnum`\nfont feature)."},
    {"old-style",
     "Numbers that fit well into a flow of upper- and lowercase text (the\nOpenType `onum` font feature)."},
};
constexpr EnumEntry kImageScaling[] = {
    {"smooth", "Scale with a smoothing algorithm such as bilinear interpolation."},
    {"pixelated",
     "Scale with nearest neighbor or a similar algorithm to preserve the\npixelated look of the image."},
};
constexpr EnumEntry kPixelEncoding[] = {
    {"rgb8", "Three 8-bit channels: red, green, blue."},
    {"rgba8", "Four 8-bit channels: red, green, blue, alpha."},
    {"luma8", "One 8-bit channel of brightness."},
    {"lumaa8", "Two 8-bit channels: brightness and alpha."},
};
// The descriptions of pdf, png and svg are held once, because several format tables list the same
// formats and should describe them alike in their errors.
constexpr std::string_view kPdfDocs =
    "High-fidelity document and graphics format, with focus on exact\nreproduction in print.";
constexpr std::string_view kPngDocs = "Raster format for illustrations and transparent graphics.";
constexpr std::string_view kSvgDocs = "The vector graphics format of the web.";
constexpr EnumEntry kExchangeFormat[] = {
    {"png", kPngDocs},
    {"jpg", "Lossy raster format suitable for photos."},
    {"gif",
     "Raster format that is typically used for short animated clips. Morla can\nload GIFs, but they will "
     "become static."},
    {"webp", "Raster format that supports both lossy and lossless compression."},
};
constexpr EnumEntry kVectorFormat[] = {
    {"svg", kSvgDocs},
    {"pdf", kPdfDocs},
};
// The order differs from kVectorFormat, where svg comes before pdf. An index found in one format
// table can't be cast to the enum of another.
constexpr EnumEntry kPagedFormat[] = {
    {"pdf", kPdfDocs},
    {"png", kPngDocs},
    {"svg", kSvgDocs},
};
// The first three rows are copies of the paged formats, so their names and descriptions can't
// drift apart. Row 3, "html", has no place in kPagedFormat, which is why this table gets no
// enum_entries and export_format_from_value treats that name on its own.
constexpr EnumEntry kExportFormat[] = {
    kPagedFormat[0],
    kPagedFormat[1],
    kPagedFormat[2],
    {"html", "The document format of the web."},
};
constexpr EnumEntry kCurveCloseMode[] = {
    {"smooth",
     "Closes the curve with a smooth segment that takes into account the\ncontrol point opposite the start "
     "point."},
    {"straight", "Closes the curve with a straight line."},
};
constexpr EnumEntry kPageParity[] = {
    {"even", "Next page will be an even page."},
    {"odd", "Next page will be an odd page."},
};
constexpr EnumEntry kRelativeTo[] = {
    {"self", "Relative to itself (its own bounding box)."},
    {"parent", "Relative to its parent (the parent's bounding box)."},
};
constexpr EnumEntry kAttachmentRelationship[] = {
    {"source", "The PDF document was created from the source file."},
    {"data", "The file was used to derive a visual presentation in the PDF."},
    {"alternative", "An alternative representation of the document."},
    {"supplement", "Additional resources for the document."},
};
constexpr EnumEntry kFracStyle[] = {
    {"vertical", "Stacked numerator and denominator with a bar."},
    {"skewed", "Numerator and denominator separated by a slash."},
    {"horizontal", "Numerator and denominator placed inline and parentheses are not\nabsorbed."},
};
// "paged" must stay at 0 and "bundle" at 2; the assertion below the tables pins both numbers on
// the enum's side, but not the order of these rows.
constexpr EnumEntry kTarget[] = {
    {"paged", "The target that is used for paged, fully laid-out content."},
    {"html", "The target that is used for HTML export."},
    {"bundle",
     "The target for _bundle_ export. This export target can produce multiple\n[documents]($document) and "
     "[assets]($asset) from a single Morla project."},
};
constexpr EnumEntry kCiteForm[] = {
    {"normal", "Display in the standard way for the active style."},
    {"prose", "Produces a citation that is suitable for inclusion in a sentence."},
    {"full", "Mimics a bibliography entry, with full information about the cited work."},
    {"author", "Shows only the cited work's author(s)."},
    {"year", "Shows only the cited work's year."},
};
constexpr EnumEntry kPlacementScope[] = {
    {"column", "Place into the current column."},
    {"parent", "Place relative to the parent, letting the content span over all columns."},
};
constexpr EnumEntry kRefForm[] = {
    {"normal", "Produces a textual reference to a label."},
    {"page", "Produces a page reference to a label."},
};
// With twelve rows this is the longest of the enum tables, still far within the std::uint8_t that
// carries an index.
constexpr EnumEntry kArtifactKind[] = {
    {"header", "Repeats on the top of each page."},
    {"footer", "Repeats at the bottom of each page."},
    {"watermark", "Text or graphics in the back- or foreground of all pages."},
    {"page-number", "Page numbers."},
    {"line-number", "Line or paragraph numbers."},
    {"redaction",
     "Placeholders for areas in which there was content in another rendition\nof the document which has "
     "since been removed."},
    {"bates", "Bates numbering."},
    {"page",
     "Not part of the document, but rather the page it is printed on. An\nexample would be cut marks or "
     "color "
     "bars."},
    {"pagination-other",
     "Artifacts arising from paginating the document not covered by other\nartifact types. This category "
     "generally applies if this artifact would\nnot appear in your document if it was a website instead. If "
     "your\nartifact is covered by other categories, prefer them over this."},
    {"layout",
     "Purely cosmetric content or typographical flourishes not contributing to\nthe document's content."},
    {"background",
     "Background of a page or a graphical element. This artifact kind was\nadded in PDF 1.7. However, due to "
     "requirements in the PDF 1.7\nspecification that later specifications lifted, Morla only uses "
     "this\nartifact type in PDF 2.0. If you use it in a PDF 1.7 or earlier, Morla\nwill use the "
     "`{\"other\"}` type instead."},
    {"other", "Other artifacts."},
};
constexpr EnumEntry kEndianness[] = {
    {"big", "Big-endian byte order: The highest-value byte is at the beginning of the\nbytes."},
    {"little", "Little-endian byte order: The lowest-value byte is at the beginning of\nthe bytes."},
};
constexpr EnumEntry kFillRule[] = {
    {"non-zero", "Specifies that \"inside\" is computed by a non-zero sum of signed edge crossings."},
    {"even-odd", "Specifies that \"inside\" is computed by an odd number of edge crossings."},
};

// The text of a string, or of a symbol; else the string cast error.
HintedResult<Str> code_text(Value v) {
    // The value is taken by value, so a string can be moved out instead of copied. A symbol gives
    // its text, which lets a caller accept either kind and go on with one Str.
    if (v.is(ValueKind::Str)) return std::move(v.as_str());
    if (v.is(ValueKind::Symbol)) return symbol::symbol_get(v.as_symbol());
    // The error names only the string type, although symbols are accepted as well.
    return err(cast::expected_found_type(ty::kStrType, v));
}

bool all_ascii(std::string_view s) noexcept {
    for (char c : s) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // pass as smaller than 0x80.
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

// Each use defines the explicit specialization of enum_entries for one type. The array converts to
// a span that takes its length from the array, so a new row needs no count to be updated. The
// generic casts find their table through this function alone.
#define MORLA_ENUM_ENTRIES(Type, table)                        \
    template <>                                                \
    std::span<const EnumEntry> enum_entries<Type>() noexcept { \
        return table;                                          \
    }
MORLA_ENUM_ENTRIES(Linebreaks, kLinebreaks)
MORLA_ENUM_ENTRIES(cast::TopEdgeMetric, kTopEdgeMetric)
MORLA_ENUM_ENTRIES(BottomEdgeMetric, kBottomEdgeMetric)
MORLA_ENUM_ENTRIES(NumberWidth, kNumberWidth)
MORLA_ENUM_ENTRIES(NumberType, kNumberType)
MORLA_ENUM_ENTRIES(ImageScaling, kImageScaling)
MORLA_ENUM_ENTRIES(PixelEncoding, kPixelEncoding)
MORLA_ENUM_ENTRIES(ExchangeFormat, kExchangeFormat)
MORLA_ENUM_ENTRIES(VectorFormat, kVectorFormat)
MORLA_ENUM_ENTRIES(PagedFormat, kPagedFormat)
MORLA_ENUM_ENTRIES(CurveCloseMode, kCurveCloseMode)
MORLA_ENUM_ENTRIES(PageParity, kPageParity)
MORLA_ENUM_ENTRIES(RelativeTo, kRelativeTo)
MORLA_ENUM_ENTRIES(AttachmentRelationship, kAttachmentRelationship)
MORLA_ENUM_ENTRIES(FracStyle, kFracStyle)
MORLA_ENUM_ENTRIES(Target, kTarget)
MORLA_ENUM_ENTRIES(CiteForm, kCiteForm)
MORLA_ENUM_ENTRIES(PlacementScope, kPlacementScope)
MORLA_ENUM_ENTRIES(RefForm, kRefForm)
MORLA_ENUM_ENTRIES(FillRule, kFillRule)
MORLA_ENUM_ENTRIES(cast::ArtifactKind, kArtifactKind)
MORLA_ENUM_ENTRIES(int_::Endianness, kEndianness)
#undef MORLA_ENUM_ENTRIES

// The declared orders of the enumerations owned elsewhere must match ours.
static_assert(static_cast<int>(int_::Endianness::Big) == 0 &&
              static_cast<int>(int_::Endianness::Little) == 1);
// These checks pin the first and last enumerators to the ends of the tables: 0 to 2 for the three
// targets, 0 to 4 for the five top edge metrics.
static_assert(static_cast<int>(target::Target::Paged) == 0 && static_cast<int>(target::Target::Bundle) == 2);
static_assert(static_cast<int>(cast::TopEdgeMetric::Ascender) == 0 &&
              static_cast<int>(cast::TopEdgeMetric::Bounds) == 4);

// Builds the list of accepted values for an error: each name becomes a string value with its
// description, in table order, and the union joins them.
cast::AcceptedTypes enum_accepted(std::span<const EnumEntry> entries) {
    std::vector<cast::AcceptedTypes> items;
    items.reserve(entries.size());
    for (const EnumEntry& e : entries)
        items.push_back(cast::AcceptedTypes::of_value(Value::from_str(e.name), e.docs));
    return cast::AcceptedTypes::union_of(std::move(items));
}

// Finds the row whose name equals the string exactly, so case counts: "gif" gives 2 in the
// exchange formats, "GIF" gives nothing. A value that isn't a string gives nothing either, not an
// error, which lets callers try another kind next.
std::optional<std::uint8_t> enum_index_of(const Value& v, std::span<const EnumEntry> entries) noexcept {
    if (!v.is(ValueKind::Str)) return std::nullopt;
    const std::string_view s = v.as_str().view();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name == s) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

HintedResult<std::uint8_t> enum_index_from_value(Value v, std::span<const EnumEntry> entries) {
    // The accepted list is built only after the lookup has failed, so a successful cast doesn't
    // pay for allocating it. The lookup only reads v, which leaves it whole for the error.
    if (std::optional<std::uint8_t> i = enum_index_of(v, entries)) return *i;
    return err(cast::expected_found_error(enum_accepted(entries), v));
}

namespace {

// A metric name of `E`, or a length: the text edges.
template <class E>
HintedResult<std::variant<E, layout::Length>> metric_or_length(Value v) {
    using Edge = std::variant<E, layout::Length>;
    // A name is tried before a length. The cast to E relies on the index coming from E's own
    // table: "baseline" becomes 3 for a top edge and 0 for a bottom edge.
    if (std::optional<std::uint8_t> i = enum_index_of(v, enum_entries<E>())) return Edge(static_cast<E>(*i));
    if (v.is(ValueKind::Length)) return Edge(v.as_length());
    // The error joins the metric names with the length type, so that it lists everything the two
    // tests above would have taken.
    return err(cast::expected_found_error(
        cast::accepted_types_union(enum_accepted<E>(), cast::AcceptedTypes::of_type(ty::kLengthType)), v));
}

}  // namespace

HintedResult<BottomEdge> bottom_edge_from_value(Value v) {
    return metric_or_length<BottomEdgeMetric>(std::move(v));
}

// Lists all four names, "html" included, unlike the accepted values of PagedFormat.
cast::AcceptedTypes export_format_accepted() { return enum_accepted(kExportFormat); }

HintedResult<ExportFormat> export_format_from_value(Value v) {
    // "html" has to be caught first, since the paged table doesn't know it.
    if (v.is(ValueKind::Str) && v.as_str().view() == "html") return ExportFormat::html();
    // Asking before casting keeps the cast's own error out of the way. That error would list only
    // the three paged formats, whereas a wrong name should be answered with all four, as at the
    // end of this function.
    if (enum_admits<PagedFormat>(v)) {
        MORLA_TRY_ASSIGN(PagedFormat paged, enum_from_value<PagedFormat>(std::move(v)));
        return ExportFormat{paged};
    }
    return err(cast::expected_found_error(enum_accepted(kExportFormat), v));
}

HintedResult<WritingScript> writing_script_from_value(Value v) {
    // The text is kept in a local because s below only views it. A value that is neither string
    // nor symbol returns here with the cast error.
    MORLA_TRY_ASSIGN(Str text, code_text(std::move(v)));
    const std::string_view s = text.view();
    // The size counts bytes. Requiring ASCII makes bytes and characters the same, so that a
    // two-character text with accents can't pass as four letters.
    if ((s.size() != 3 && s.size() != 4) || !all_ascii(s)) {
        return err(diag::hinted_from_str("expected three or four letter script code (ISO 15924 or 'math')"));
    }
    WritingScript out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Codes are stored in lower case, so "Latn" and "latn" give the same script: 'L' is 76,
        // and 76 - 65 + 97 is 108, 'l'. The explicit ranges keep the result independent of the
        // locale, and other characters stay as they are.
        out.code[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // The length is stored because a code may fill three or four places, and a reader must know
    // how many count.
    out.len = static_cast<std::uint8_t>(s.size());
    return out;
}

HintedResult<Region> region_from_value(Value v) {
    MORLA_TRY_ASSIGN(Str text, code_text(std::move(v)));
    const std::string_view s = text.view();
    // The ASCII test is needed beside the size: a single "é" takes two bytes in UTF-8 and would
    // otherwise count as two letters.
    if (s.size() != 2 || !all_ascii(s)) {
        return err(diag::hinted_from_str("expected two letter region code (ISO 3166-1 alpha-2)"));
    }
    Region out;
    for (std::size_t i = 0; i < 2; ++i) {
        const char c = s[i];
        // Regions are folded the other way from scripts, to upper case: "de" and "DE" both become
        // "DE".
        out.code[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

// ---- math classes ------------------------------------------------------------

namespace {

using morla_syntax::MathClass;

// Pairs a name with its class explicitly. The inputs are ten of the fifteen classes in an order of
// their own, so a row's index can't stand for the class as it does in the enum tables above.
struct MathClassInput {
    EnumEntry entry;
    MathClass cls;
};
// In the order the error lists them.
constexpr MathClassInput kMathClassInputs[] = {
    {{"normal", "The default class for non-special things."}, MathClass::Normal},
    {{"punctuation", "Punctuation, e.g. a comma."}, MathClass::Punctuation},
    {{"opening", "An opening delimiter, e.g. `(`."}, MathClass::Opening},
    {{"closing", "A closing delimiter, e.g. `)`."}, MathClass::Closing},
    {{"fence", "A delimiter that is the same on both sides, e.g. `|`."}, MathClass::Fence},
    {{"large",
      "A large operator like `sum`.\n\nIf the body is a single glyph, this class centres it "
      "vertically on the math axis and stretches it vertically in display style."},
     MathClass::Large},
    {{"relation", "A relation like `=` or `prec`."}, MathClass::Relation},
    {{"unary", "A unary operator like `not`."}, MathClass::Unary},
    {{"binary", "A binary operator like `times`."}, MathClass::Binary},
    {{"vary", "An operator that can be both unary or binary like `+`."}, MathClass::Vary},
};

// The names in the class's own order.
constexpr std::string_view kMathClassNames[] = {"normal",   "alphabetic", "binary", "closing", "diacritic",
                                                "fence",    "glyph-part", "large",  "opening", "punctuation",
                                                "relation", "space",      "unary",  "vary",    "special"};
// Special is the last class, so its value plus one is the count: 14 + 1 matches the fifteen names.
// A class added before it without a name stops the build, but a swapped pair of names does not.
static_assert(std::size(kMathClassNames) == static_cast<std::size_t>(MathClass::Special) + 1);

// The one lookup behind both math_class_admits and math_class_from_value, so the two can't
// disagree. It returns a row of the constant table, or null for a value that isn't a string or a
// name not offered: "alphabetic" has a name below but is refused as input.
const MathClassInput* math_class_input(const Value& v) noexcept {
    if (!v.is(ValueKind::Str)) return nullptr;
    const std::string_view s = v.as_str().view();
    for (const MathClassInput& in : kMathClassInputs) {
        if (in.entry.name == s) return &in;
    }
    return nullptr;
}

}  // namespace

// Works like enum_accepted, but over rows that wrap the entry together with a class; the order of
// the table is the order in the error.
cast::AcceptedTypes math_class_accepted() {
    std::vector<cast::AcceptedTypes> items;
    items.reserve(std::size(kMathClassInputs));
    for (const MathClassInput& in : kMathClassInputs)
        items.push_back(cast::AcceptedTypes::of_value(Value::from_str(in.entry.name), in.entry.docs));
    return cast::AcceptedTypes::union_of(std::move(items));
}

bool math_class_admits(const Value& v) noexcept { return math_class_input(v) != nullptr; }

HintedResult<MathClass> math_class_from_value(Value v) {
    // The class is read from the row found, never derived from its position: "opening" is row 2
    // here but its name has index 8 in kMathClassNames.
    if (const MathClassInput* in = math_class_input(v)) return in->cls;
    return err(cast::expected_found_error(math_class_accepted(), v));
}

// The reverse direction covers all fifteen classes, also those that can't be given as input. A
// value beyond the table gives an empty name instead of reading past its end.
std::string_view math_class_name(MathClass c) noexcept {
    const auto i = static_cast<std::size_t>(c);
    return i < std::size(kMathClassNames) ? kMathClassNames[i] : std::string_view();
}

}  // namespace morla_library::foundations::enums

// The casts declared with their owner in cast.hpp read the names of the
// tables above.
namespace morla_library::foundations::cast {

// metric_or_length and the name tables live in unnamed namespaces of this source file, so these
// casts have to be defined here although they belong to another namespace.
HintedResult<TopEdge> top_edge_from_value(Value v) {
    return enums::metric_or_length<TopEdgeMetric>(std::move(v));
}
bool top_edge_metric_admits(const Value& v) noexcept { return enums::enum_admits<TopEdgeMetric>(v); }
// Searches the export table directly, so "html" is admitted along with "pdf", "png" and "svg".
bool export_format_admits(const Value& v) noexcept {
    return enums::enum_index_of(v, enums::kExportFormat).has_value();
}
// Goes by the exchange formats: "png" and "webp" are admitted, "svg" and "pdf" are not.
bool raster_format_admits(const Value& v) noexcept { return enums::enum_admits<enums::ExchangeFormat>(v); }

}  // namespace morla_library::foundations::cast
