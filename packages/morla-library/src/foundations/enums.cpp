// The names of the enumeration settings and their casts.
#include "morla_library/foundations/enums.hpp"

#include <string>

#include "morla_library/foundations/symbol.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::foundations::enums {

namespace {

using morla_utils::err;

// In this and the following tables a row's position is its meaning: enum_index_of returns the
// index of the matching name, so the rows must stay in the declared order of the enumeration.
// Swapping two rows would silently give a name the other one's setting.
constexpr EnumEntry kLinebreaks[] = {
    {"simple", "First-fit line breaking."},
    {"optimized", "Line breaks optimised over the whole paragraph, for evenly filled lines."},
};
// metric_or_length casts the row index straight to the metric, so "ascender" at row 0 and "bounds"
// at row 4 have to line up with the enumerators of those names.
constexpr EnumEntry kTopEdgeMetric[] = {
    {"ascender", "The font's ascender, which typically exceeds the height of all glyphs."},
    {"cap-height", "The approximate height of uppercase letters."},
    {"x-height", "The approximate height of non-ascending lowercase letters."},
    {"baseline", "The baseline on which the letters rest."},
    {"bounds", "The top edge of the glyph's bounding box."},
};
// "baseline" is row 0 here but row 3 in the table for top edges, so an index means something only
// together with its own table.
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
    {"smooth", "Scale with smoothing, such as bilinear interpolation."},
    {"pixelated", "Scale with nearest neighbour or similar, keeping the pixelated look."},
};
constexpr EnumEntry kPixelEncoding[] = {
    {"rgb8", "Three 8-bit channels: red, green, blue."},
    {"rgba8", "Four 8-bit channels: red, green, blue, alpha."},
    {"luma8", "One 8-bit channel of brightness."},
    {"lumaa8", "Two 8-bit channels: brightness and alpha."},
};
constexpr EnumEntry kExchangeFormat[] = {
    {"png", "Raster format for illustrations and transparent graphics."},
    {"jpg", "Lossy raster format for photos."},
    {"gif", "Raster format for short animated clips (loaded as a still image)."},
    {"webp", "Raster format with lossy and lossless compression."},
};
constexpr EnumEntry kVectorFormat[] = {
    {"svg", "The vector graphics format of the web."},
    {"pdf", "High-fidelity document and graphics format for exact reproduction in print."},
};
// kExportFormat copies these rows by index, so a row added here must be added there as well.
constexpr EnumEntry kPagedFormat[] = {
    {"pdf", "High-fidelity document and graphics format for exact reproduction in print."},
    {"png", "Raster format for illustrations and transparent graphics."},
    {"svg", "The vector graphics format of the web."},
};
// Unlike the other tables this one backs no plain enumeration. It serves the error message of
// export_format_from_value and the test in export_format_admits, while the cast itself treats
// "html" apart from the paged formats.
constexpr EnumEntry kExportFormat[] = {
    kPagedFormat[0],
    kPagedFormat[1],
    kPagedFormat[2],
    {"html", "The document format of the web."},
};
constexpr EnumEntry kCurveCloseMode[] = {
    {"smooth", "Close with a smooth segment that takes the control point opposite the start into account."},
    {"straight", "Close with a straight line."},
};
constexpr EnumEntry kPageParity[] = {
    {"even", "The next page will be an even page."},
    {"odd", "The next page will be an odd page."},
};
constexpr EnumEntry kLineJoin[] = {
    {"miter", "Sharp edges; bends beyond the miter limit are bevelled."},
    {"round", "Circular corners."},
    {"bevel", "A straight edge connecting the butts of the joined segments."},
};
constexpr EnumEntry kRelativeTo[] = {
    {"self", "Relative to its own bounding box."},
    {"parent", "Relative to the parent's bounding box."},
};
constexpr EnumEntry kAttachmentRelationship[] = {
    {"source", "The PDF was created from the file."},
    {"data", "The file was used to derive a visual presentation in the PDF."},
    {"alternative", "An alternative representation of the document."},
    {"supplement", "Additional resources for the document."},
};
constexpr EnumEntry kFracStyle[] = {
    {"vertical", "Numerator over denominator with a bar."},
    {"skewed", "Numerator and denominator separated by a slash."},
    {"horizontal", "Inline; parentheses are not absorbed."},
};
constexpr EnumEntry kTarget[] = {
    {"paged", "Paged, fully laid-out content."},
    {"html", "HTML export."},
    {"bundle", "Bundle export, which can produce several documents."},
};
constexpr EnumEntry kCitationForm[] = {
    {"normal", "The standard form of the active style."},
    {"prose", "A citation that fits into a sentence."},
    {"full", "Like a bibliography entry."},
    {"author", "Only the cited work's author(s)."},
    {"year", "Only the year."},
};
constexpr EnumEntry kPlacementScope[] = {
    {"column", "Place into the current column."},
    {"parent", "Place relative to the parent, spanning all columns."},
};
constexpr EnumEntry kRefForm[] = {
    {"normal", "A textual reference to a label."},
    {"page", "A page reference to a label."},
};
constexpr EnumEntry kFillRule[] = {
    {"non-zero", "Inside is decided by a non-zero sum of signed edge crossings."},
    {"even-odd", "Inside is decided by an odd number of edge crossings."},
};

// The text of a string, or of a symbol; else the string cast error.
HintedResult<Str> code_text(Value v) {
    // v is this function's own copy, so its text can be moved out rather than duplicated.
    if (v.is(ValueKind::Str)) return std::move(v.as_str());
    // A symbol stands for the text of its currently selected variant.
    if (v.is(ValueKind::Symbol)) return symbol::symbol_get(v.as_symbol());
    return err(cast::expected_found_type(ty::kStrType, v));
}

// The cast to unsigned char matters where char is signed: the byte 0xC3 would be negative there
// and pass for ASCII. An empty string counts as ASCII.
bool all_ascii(std::string_view s) noexcept {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

// Each use specialises enum_entries for one type, which lets templates such as metric_or_length
// find the names from the type alone. The tables have static storage, so the returned spans stay
// valid.
#define MORLA_ENUM_ENTRIES(Type, table)                        \
    template <>                                                \
    std::span<const EnumEntry> enum_entries<Type>() noexcept { \
        return table;                                          \
    }
// ExportFormat has no line here, since its values are built from a PagedFormat or by
// ExportFormat::html() and not from a row index.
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
MORLA_ENUM_ENTRIES(visualize::LineJoin, kLineJoin)
MORLA_ENUM_ENTRIES(RelativeTo, kRelativeTo)
MORLA_ENUM_ENTRIES(AttachmentRelationship, kAttachmentRelationship)
MORLA_ENUM_ENTRIES(FracStyle, kFracStyle)
MORLA_ENUM_ENTRIES(Target, kTarget)
MORLA_ENUM_ENTRIES(CitationForm, kCitationForm)
MORLA_ENUM_ENTRIES(PlacementScope, kPlacementScope)
MORLA_ENUM_ENTRIES(RefForm, kRefForm)
MORLA_ENUM_ENTRIES(FillRule, kFillRule)
#undef MORLA_ENUM_ENTRIES

// The declared orders of the enumerations owned elsewhere must match ours.
static_assert(static_cast<int>(visualize::LineJoin::Miter) == 0 &&
              static_cast<int>(visualize::LineJoin::Round) == 1 &&
              static_cast<int>(visualize::LineJoin::Bevel) == 2);
// Checking the first and last of the five rows notices a metric added or removed between them; the
// order of the three middle rows has to be kept by hand.
static_assert(static_cast<int>(cast::TopEdgeMetric::Ascender) == 0 &&
              static_cast<int>(cast::TopEdgeMetric::Bounds) == 4);

// Gives one accepted string value per row, in table order and with the row's description, so the
// choices in an error follow the order of the table.
cast::AcceptedTypes enum_accepted(std::span<const EnumEntry> entries) {
    std::vector<cast::AcceptedTypes> items;
    items.reserve(entries.size());
    for (const EnumEntry& e : entries)
        items.push_back(cast::AcceptedTypes::of_value(Value::from_str(e.name), e.docs));
    return cast::AcceptedTypes::union_of(std::move(items));
}

// The comparison is exact and case-sensitive: with kTopEdgeMetric, "x-height" gives 2 and
// "X-Height" gives nothing. Values of other kinds give nothing too, symbols included.
std::optional<std::uint8_t> enum_index_of(const Value& v, std::span<const EnumEntry> entries) noexcept {
    if (!v.is(ValueKind::Str)) return std::nullopt;
    const std::string_view s = v.as_str().view();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The narrowing is lossless because no table here has more than five rows; beyond 256 rows
        // the index would wrap.
        if (entries[i].name == s) return static_cast<std::uint8_t>(i);
    }
    return std::nullopt;
}

// The list of accepted names is built only after the lookup has failed, so a successful cast
// doesn't pay for it.
HintedResult<std::uint8_t> enum_index_from_value(Value v, std::span<const EnumEntry> entries) {
    if (std::optional<std::uint8_t> i = enum_index_of(v, entries)) return *i;
    return err(cast::expected_found_error(enum_accepted(entries), v));
}

namespace {

// A metric name of `E`, or a length: the text edges.
template <class E>
HintedResult<std::variant<E, layout::Length>> metric_or_length(Value v) {
    using Edge = std::variant<E, layout::Length>;
    // A name must be a string and a length has its own kind, so the two tests can't both apply. An
    // unknown name such as "middle" falls through to the error, which offers the metric names and
    // the length type together.
    if (std::optional<std::uint8_t> i = enum_index_of(v, enum_entries<E>())) return Edge(static_cast<E>(*i));
    if (v.is(ValueKind::Length)) return Edge(v.as_length());
    return err(cast::expected_found_error(
        cast::accepted_types_union(enum_accepted<E>(), cast::AcceptedTypes::of_type(ty::kLengthType)), v));
}

}  // namespace

// The metric type alone picks the table, so "descender" is accepted here but refused by
// top_edge_from_value, and "ascender" the other way round.
HintedResult<BottomEdge> bottom_edge_from_value(Value v) {
    return metric_or_length<BottomEdgeMetric>(std::move(v));
}

HintedResult<ExportFormat> export_format_from_value(Value v) {
    // "html" has to be caught first, because it is no PagedFormat and the test below would not
    // find it.
    if (v.is(ValueKind::Str) && v.as_str().view() == "html") return ExportFormat::html();
    if (enum_admits<PagedFormat>(v)) {
        MORLA_TRY_ASSIGN(PagedFormat paged, enum_from_value<PagedFormat>(std::move(v)));
        return ExportFormat{paged};
    }
    // The four-row table is used here so that "html" appears among the names offered.
    return err(cast::expected_found_error(enum_accepted(kExportFormat), v));
}

// Takes a string or a symbol and stores the code in lower case: "Latn" becomes "latn" with length
// 4. The length is counted in bytes, which equals the number of characters only because the same
// condition refuses anything outside ASCII.
HintedResult<WritingScript> writing_script_from_value(Value v) {
    MORLA_TRY_ASSIGN(Str text, code_text(std::move(v)));
    // The view borrows from text, which therefore has to stay alive and unchanged until the bytes
    // are copied.
    const std::string_view s = text.view();
    if ((s.size() != 3 && s.size() != 4) || !all_ascii(s)) {
        return err(diag::hinted_from_str("expected three or four letter script code (ISO 15924 or 'math')"));
    }
    WritingScript out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Plain arithmetic on the byte keeps the locale out of it: 'L' is 76 and becomes 108, 'l'.
        // Other characters are kept as they are.
        out.code[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // The length tells a three-letter code from a four-letter one, as both share the same buffer.
    out.len = static_cast<std::uint8_t>(s.size());
    return out;
}

// The counterpart of writing_script_from_value with upper case as the stored form: "de" becomes
// "DE". The size is fixed at two, so no length is kept.
HintedResult<Region> region_from_value(Value v) {
    MORLA_TRY_ASSIGN(Str text, code_text(std::move(v)));
    const std::string_view s = text.view();
    if (s.size() != 2 || !all_ascii(s)) {
        return err(diag::hinted_from_str("expected two letter region code (ISO 3166-1 alpha-2)"));
    }
    Region out;
    for (std::size_t i = 0; i < 2; ++i) {
        const char c = s[i];
        out.code[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return out;
}

}  // namespace morla_library::foundations::enums

// The casts declared with their owner in cast.hpp read the names of the
// tables above.
namespace morla_library::foundations::cast {

// metric_or_length sits in an unnamed namespace of enums, so this cast has to be defined in the
// same source file.
HintedResult<TopEdge> top_edge_from_value(Value v) {
    return enums::metric_or_length<TopEdgeMetric>(std::move(v));
}
bool top_edge_metric_admits(const Value& v) noexcept { return enums::enum_admits<TopEdgeMetric>(v); }
// Looks in the four-row export table, so "html" is admitted here although it is missing from
// kPagedFormat.
bool export_format_admits(const Value& v) noexcept {
    return enums::enum_index_of(v, enums::kExportFormat).has_value();
}
// Goes by the rows of kExchangeFormat, where "png" is listed but "svg" and "pdf" are not.
bool raster_format_admits(const Value& v) noexcept { return enums::enum_admits<enums::ExchangeFormat>(v); }

}  // namespace morla_library::foundations::cast
