#pragma once
// Settings that take one of a fixed set of names written as strings, and the
// casts that read them. Every enumeration lists its names in declaration
// order (the order of the error message); a variant is its position there.
//
//   HintedResult<Linebreaks> r = enum_from_value<Linebreaks>(std::move(v));
//
// The element layers that use these settings come later; until then the
// enumerations live here. Those already declared with their owner (the top
// edge in cast.hpp, the line join in stroke.hpp) get their names here.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_syntax {
enum class MathClass : std::uint8_t;
}
namespace morla_library::visualize {
enum class LineJoin : std::uint8_t;
}
namespace morla_library::foundations::int_ {
enum class Endianness : std::uint8_t;
}
namespace morla_library::model::table {
enum class TableHeaderScope : std::uint8_t;
}

namespace morla_library::foundations::enums {

using diag::HintedResult;

// One accepted name with its one-line meaning (the documentation of the
// accepted-values description; no message prints it).
struct EnumEntry {
    std::string_view name;
    std::string_view docs;
};

// The names of an enumeration, in declaration order; specialised below for
// every enumeration of the family.
template <class E>
std::span<const EnumEntry> enum_entries() noexcept;

// ---- the generic cast -------------------------------------------------------

// Every entry as a specific string value with its docs, joined in order.
cast::AcceptedTypes enum_accepted(std::span<const EnumEntry> entries);
// The position of the name a string value spells exactly (case-sensitive);
// none for any other value, symbols included.
std::optional<std::uint8_t> enum_index_of(const Value& v, std::span<const EnumEntry> entries) noexcept;
// The position, or the cast error listing the quoted names (without the found
// part for a string, which only named nothing).
HintedResult<std::uint8_t> enum_index_from_value(Value v, std::span<const EnumEntry> entries);

template <class E>
cast::AcceptedTypes enum_accepted() {
    return enum_accepted(enum_entries<E>());
}
template <class E>
bool enum_admits(const Value& v) noexcept {
    return enum_index_of(v, enum_entries<E>()).has_value();
}
template <class E>
HintedResult<E> enum_from_value(Value v) {
    MORLA_TRY_ASSIGN(std::uint8_t i, enum_index_from_value(std::move(v), enum_entries<E>()));
    return static_cast<E>(i);
}
// The name of a variant.
template <class E>
std::string_view enum_name(E e) noexcept {
    return enum_entries<E>()[static_cast<std::size_t>(e)].name;
}

// ---- the enumerations -------------------------------------------------------

// `par`: `linebreaks`.
enum class Linebreaks : std::uint8_t { Simple, Optimized };
// `text`: `bottom-edge` (the top edge's metric is cast::TopEdgeMetric).
enum class BottomEdgeMetric : std::uint8_t { Baseline, Descender, Bounds };
// `text`: `number-width`.
enum class NumberWidth : std::uint8_t { Proportional, Tabular };
// `text`: `number-type`.
enum class NumberType : std::uint8_t { Lining, OldStyle };
// `image`: `scaling`.
enum class ImageScaling : std::uint8_t { Smooth, Pixelated };
// The `encoding` of a raw-pixel description.
enum class PixelEncoding : std::uint8_t { Rgb8, Rgba8, Luma8, Lumaa8 };
// Raster image data formats (`image`: `format`).
enum class ExchangeFormat : std::uint8_t { Png, Jpg, Gif, Webp };
// Vector image data formats (`image`: `format`).
enum class VectorFormat : std::uint8_t { Svg, Pdf };
// The paged formats of `document`: `format`.
enum class PagedFormat : std::uint8_t { Pdf, Png, Svg };
// `curve.close`: `mode`.
enum class CurveCloseMode : std::uint8_t { Smooth, Straight };
// `pagebreak`: `to`.
enum class PageParity : std::uint8_t { Even, Odd };
// `relative` of gradients and tilings.
enum class RelativeTo : std::uint8_t { Self, Parent };
// The PDF `attach` element: `relationship`.
enum class AttachmentRelationship : std::uint8_t { Source, Data, Alternative, Supplement };
// `frac`: `style`.
enum class FracStyle : std::uint8_t { Vertical, Skewed, Horizontal };
// `target` of the target element.
using target::Target;
// `cite`: `form`.
enum class CiteForm : std::uint8_t { Normal, Prose, Full, Author, Year };
// `place` and `figure`: `scope`.
enum class PlacementScope : std::uint8_t { Column, Parent };
// `ref`: `form`.
enum class RefForm : std::uint8_t { Normal, Page };
// `fill-rule` of curves and polygons.
enum class FillRule : std::uint8_t { NonZero, EvenOdd };

template <>
std::span<const EnumEntry> enum_entries<Linebreaks>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<cast::TopEdgeMetric>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<BottomEdgeMetric>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<NumberWidth>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<NumberType>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<ImageScaling>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<PixelEncoding>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<ExchangeFormat>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<VectorFormat>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<PagedFormat>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<CurveCloseMode>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<PageParity>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<visualize::LineJoin>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<RelativeTo>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<AttachmentRelationship>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<FracStyle>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<Target>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<CiteForm>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<PlacementScope>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<RefForm>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<FillRule>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<cast::ArtifactKind>() noexcept;
template <>
std::span<const EnumEntry> enum_entries<int_::Endianness>() noexcept;
// `pdf.header-cell`: `scope`.
template <>
std::span<const EnumEntry> enum_entries<model::table::TableHeaderScope>() noexcept;

// ---- math classes ------------------------------------------------------------

// A math class as a language value. Ten of the fifteen classes are accepted
// as input; the others come only from the Unicode data and from the engine.
// The error lists the ten names with their documentation.
HintedResult<morla_syntax::MathClass> math_class_from_value(Value v);
bool math_class_admits(const Value& v) noexcept;
cast::AcceptedTypes math_class_accepted();
// Every class reads back as its name ("glyph-part" with a hyphen).
std::string_view math_class_name(morla_syntax::MathClass c) noexcept;

// ---- combined casts ---------------------------------------------------------

// `text`: `bottom-edge`: a metric name or a length.
using BottomEdge = std::variant<BottomEdgeMetric, layout::Length>;
HintedResult<BottomEdge> bottom_edge_from_value(Value v);

// `document`: `format`: a paged format, or HTML.
struct ExportFormat {
    // None for HTML.
    std::optional<PagedFormat> paged;

    static ExportFormat html() noexcept { return ExportFormat{}; }
    bool is_html() const noexcept { return !paged.has_value(); }
    friend bool operator==(const ExportFormat&, const ExportFormat&) = default;
};
// "html" itself, the paged names through the paged cast; the error lists
// "pdf", "png", "svg", "html".
HintedResult<ExportFormat> export_format_from_value(Value v);
// "pdf", "png", "svg", "html", with their documentation.
cast::AcceptedTypes export_format_accepted();

// ---- codes --------------------------------------------------------------------

// `text`: `script`: an ISO 15924 code (or "math"), lower case, padded with
// spaces to four bytes.
struct WritingScript {
    std::array<char, 4> code{' ', ' ', ' ', ' '};
    std::uint8_t len = 0;  // 3 or 4

    std::string_view as_str() const noexcept { return std::string_view(code.data(), len); }
    friend bool operator==(const WritingScript&, const WritingScript&) = default;
};
// A string or a symbol of three or four ASCII characters; anything else
// fails ("expected three or four letter script code (ISO 15924 or 'math')").
HintedResult<WritingScript> writing_script_from_value(Value v);

// `text`: `region`: an ISO 3166-1 alpha-2 code, upper case.
struct Region {
    std::array<char, 2> code{};

    std::string_view as_str() const noexcept { return std::string_view(code.data(), 2); }
    friend bool operator==(const Region&, const Region&) = default;
};
// A string or a symbol of two ASCII characters; anything else fails
// ("expected two letter region code (ISO 3166-1 alpha-2)").
HintedResult<Region> region_from_value(Value v);

}  // namespace morla_library::foundations::enums
