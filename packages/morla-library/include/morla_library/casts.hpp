#pragma once
// The casts of element types: the argument traits (and receivers) whose
// types belong to the elements, beside the generic operations and the traits
// of the runtime's own types in foundations/args.hpp. A trait lives here
// unless its type is a foundations type. Their definitions are in src/casts/
// and beside their elements.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "morla_library/foundations/func/args.hpp"

// The element types the traits produce, declared here so that this header
// stays light; each trait's user includes the type's own header.
namespace morla_library::model::bibliography {
struct CslSource;
}
namespace morla_library::introspection::state {
struct State;
}
namespace morla_library::introspection::counter {
struct Counter;
}
namespace morla_library::layout {
enum class Dir : std::uint8_t;
enum class OuterHAlignment : std::uint8_t;
enum class OuterVAlignment : std::uint8_t;
struct NumberAlignment;
class SharedStroke;
class Sizing;
class Spacing;
struct BaselinePos;
class StackChild;
class TrackSizings;
template <class T>
struct Sides;
template <class T>
struct Corners;
template <class T>
struct Margin;
struct Paper;
enum class PageBinding : std::uint8_t;
}  // namespace morla_library::layout
namespace morla_library::layout::grid {
template <class T>
class PerCell;
}
namespace morla_library::visualize {
class Gradient;
class Tiling;
struct Stroke;
enum class ColorSpace : std::uint8_t;
class SpotOrProcessSpace;
struct SpotColorant;
inline namespace color {
struct WeightedColor;
}
inline namespace gradient {
struct SpannedStop;
}
}  // namespace morla_library::visualize
namespace morla_library::visualize::image {
enum class ImageFit : std::uint8_t;
struct ImageFormat;
}  // namespace morla_library::visualize::image
namespace morla_library::model::figure {
class FigureKind;
}
namespace morla_library::model::reference {
class Supplement;
}
namespace morla_library::model::list {
class ListMarker;
}
namespace morla_library::model::numbering {
class Numbering;
}
namespace morla_library::model::par {
struct FirstLineIndent;
struct JustificationLimits;
}  // namespace morla_library::model::par
namespace morla_library::model::link {
class LinkTarget;
}
namespace morla_library::text {
class RawTextValue;
}
namespace morla_library::text::lang {
class Lang;
}
namespace morla_library::text::smartquote {
struct SmartQuoteDict;
}
namespace morla_library::math::matrix {
struct Augment;
struct DelimiterPair;
}  // namespace morla_library::math::matrix

namespace morla_library::foundations::args {

// A number of columns: an integer from 1 ("number must be positive") to 65536
// ("number must be at most 65536"), the limit of grid tracks.
struct ColumnCountCast {
    using Output = std::int64_t;
    static HintedResult<std::int64_t> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // integer
};

struct DirCast {
    using Output = layout::Dir;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // direction
};
struct StateCast {
    using Output = introspection::state::State;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // state
};
struct CounterCast {
    using Output = introspection::counter::Counter;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // counter
};
// A bullet list's marker: content, a non-empty array of content or a
// function ("array must contain at least one marker").
struct ListMarkerCast {
    using Output = model::list::ListMarker;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // content, array, function
};
// A term item as it is, or an array of a term and a description.
struct TermItemCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // array, content
};
// A list item as it is; other content becomes the body of a new one.
struct ListItemCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // content
};
// An enum item as it is; an array of a number (auto or an integer) and a
// body; other content becomes the body of a new item.
struct EnumItemCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // array, content
};
// The children of a table or grid, and of their headers and footers: content
// classified as a header, footer, line, cell or plain content (which becomes
// a cell); the other family's elements are refused with a hint.
struct TableChildCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static cast::AcceptedTypes input();  // content
};
struct TableSectionChildCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static cast::AcceptedTypes input();  // content
};
struct GridChildCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static cast::AcceptedTypes input();  // content
};
struct GridSectionChildCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static cast::AcceptedTypes input();  // content
};
// A table cell as it is; other content becomes the body of a new one
// (`pdf.header-cell`, `pdf.data-cell`).
struct TableCellCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // content
};
// A table given as content ("expected table" for other content), as a new
// content of its fields: the label and location stay behind
// (`pdf.table-summary`).
struct TableContentCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static cast::AcceptedTypes input();  // content
};
// An outline entry given as content ("expected outline entry" for other
// content).
struct OutlineEntryCast {
    using Output = Content;
    static HintedResult<Content> cast(Value&& v);
    static cast::AcceptedTypes input();  // content
};
// A gradient stop: a colour, or an array of a colour and a ratio ("a color
// stop must contain exactly two entries"), with the span of its argument.
struct ColorStopCast {
    using Output = visualize::SpannedStop;
    static HintedResult<Output> cast(Value&& v, Span span);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // color, array
};
// A relative length or a fraction (`h`, `v`; the spacing of blocks and
// stacks).
struct SpacingCast {
    using Output = layout::Spacing;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // relative length, fraction
};
// Auto, none, content (strings and symbols as text) or a function (a type
// as its constructor): the supplement of references, headings, figures and
// equations.
struct SupplementCast {
    using Output = smart::Smart<std::optional<model::reference::Supplement>>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // content, function, none, auto
};
// A colour, gradient or tiling.
struct PaintCast {
    using Output =
        std::variant<visualize::Color, visualize::Gradient, visualize::Tiling>;  // visualize::Paint
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // color, gradient, tiling
};
// None or a paint (`fill`).
using OptionalPaintCast = OptionalCast<PaintCast>;
using SmartOptionalPaintCast = SmartCast<OptionalPaintCast>;
// A paint for text: a gradient or tiling relative to itself is refused
// (`fill` of text).
struct TextFillCast {
    using Output = PaintCast::Output;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept { return PaintCast::admits(v); }
    static cast::AcceptedTypes input() { return PaintCast::input(); }
};
// A stroke from a length (its thickness), a paint, a dictionary of stroke
// keys or a stroke value.
struct StrokeCast {
    using Output = visualize::Stroke;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // length, color, gradient, tiling, dictionary, stroke
};
using SmartStrokeCast = SmartCast<StrokeCast>;
// None or a stroke.
using OptionalStrokeCast = OptionalCast<StrokeCast>;
using SmartOptionalStrokeCast = SmartCast<OptionalStrokeCast>;
// None or a stroke held shared (the lines of grids and tables).
struct OptionalSharedStrokeCast {
    using Output = std::optional<layout::SharedStroke>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // length, color, gradient, tiling, dictionary, stroke, none
};
// Auto or a spacing (`spacing`, `above`, `below` of blocks).
using SmartSpacingCast = SmartCast<SpacingCast>;
// A figure's kind: a string (its name) or an element function ("expected
// element" for other functions).
struct FigureKindCast {
    using Output = model::figure::FigureKind;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // function, string
};
using SmartFigureKindCast = SmartCast<FigureKindCast>;
// Auto or a quote dictionary (dictionary, array, string).
struct QuotesCast {
    using Output = smart::Smart<text::smartquote::SmartQuoteDict>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // dictionary, array, string, auto
};
// The data format of an image: "png", "jpg", "gif", "webp", a dictionary of
// raw pixel data, "svg" or "pdf".
struct ImageFormatCast {
    using Output = visualize::image::ImageFormat;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // "png", "jpg", "gif", "webp", dictionary, "svg", "pdf"
};
using SmartImageFormatCast = SmartCast<ImageFormatCast>;
// The citation style of `cite` (auto, or a style name or file) and of
// `bibliography` (any value goes to the style conversion), with the span
// of the value (a deprecation warning goes there, a file is found from it).
struct CiteStyleCast {
    using Output = smart::Smart<Spanned<model::bibliography::CslSource>>;
    static HintedResult<Output> cast(Value&& v, Span s);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // path, string, bytes, auto
};
struct BibliographyStyleCast {
    using Output = Spanned<model::bibliography::CslSource>;
    static HintedResult<Output> cast(Value&& v, Span s);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // path, string, bytes
};
// None, or a caption: a caption element as it is, other content as the body
// of a new one.
struct CaptionCast {
    using Output = std::optional<Content>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // content, none
};
// "both", "column" or "row" (`scope` of `pdf.header-cell`).
using HeaderCellScopeCast = EnumCast<model::table::TableHeaderScope>;
// Augmentation lines of a matrix: an integer or a dictionary.
struct AugmentCast {
    using Output = math::matrix::Augment;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // integer, dictionary
};
using OptionalAugmentCast = OptionalCast<AugmentCast>;
// A numbering: a pattern (string or symbol) or a function (a type as its
// constructor).
struct NumberingCast {
    using Output = model::numbering::Numbering;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // string, function
};
using OptionalNumberingCast = OptionalCast<NumberingCast>;
// A child of a stack: spacing (a relative length or a fraction) or content
// (none, a symbol, a string or content).
struct StackChildCast {
    using Output = layout::StackChild;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // relative length, fraction, content
};
// None or a spacing (`spacing` of stacks).
using OptionalSpacingCast = OptionalCast<SpacingCast>;
// A per-cell property of grids and tables: one value for every cell, an
// array of values (cycled over the columns; an item's failure is reported
// at the whole array) or a function of the column and the row. `C` is the
// single-value member.
template <class C>
struct PerCellCast {
    using Output = layout::grid::PerCell<OutputOf<C>>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // C's description, array, function
};
// A paper name ("a4", "us-letter", …); the cast error lists every name.
struct PaperCast {
    using Output = layout::Paper;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // the paper names
};
// The page margin: auto, a relative length, or a dictionary of sides, each
// auto or a relative length.
struct MarginCast {
    using Output = smart::Smart<layout::Margin<std::optional<layout::Rel>>>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // relative length, auto, dictionary
};
// The page bleed: a relative length or a dictionary of sides.
struct BleedCast {
    using Output = layout::Margin<layout::Rel>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // relative length, dictionary
};
// The binding side of pages: auto, or the alignment `left` or `right`
// ("must be `left` or `right`").
struct PageBindingCast {
    using Output = smart::Smart<layout::PageBinding>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // alignment, auto
};
// The number alignment of pages: any horizontal part, a vertical part that
// is `top` or `bottom` ("expected `top` or `bottom`, found {alignment}").
struct PageNumberAlignCast {
    using Output = layout::NumberAlignment;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // alignment
};
// The number alignment of equations: a horizontal part that is not
// `center` ("expected `start`, `left`, `right`, or `end`, found
// {alignment}"), any vertical part.
struct EquationNumberAlignCast {
    using Output = layout::NumberAlignment;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // alignment
};
// "cover", "contain" or "stretch" (its names live with the images).
using ImageFitCast = EnumCast<visualize::image::ImageFit>;
// The direction of text: auto or a horizontal direction ("text direction
// must be horizontal").
struct TextDirCast {
    using Output = smart::Smart<layout::Dir>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // direction, auto
};
// A language code ("expected two or three letter language code (ISO
// 639-1/2/3)", with a hint for a language tag with a region).
struct LangCast {
    using Output = text::lang::Lang;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // string
};
// Font features, font variations, stylistic sets and the costs of text
// layout. Their conversions come with the fonts.
struct FontFeaturesCast {
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // array, dictionary
};
struct FontVariationsCast {
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // dictionary
};
struct StylisticSetCast {
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // none, integer, array
};
struct CostsCast {
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // dictionary
};
// The paragraph settings: a length or a dictionary of `amount` and `all`;
// a dictionary of `spacing` and `tracking` limits.
struct FirstLineIndentCast {
    using Output = model::par::FirstLineIndent;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // length, dictionary
};
struct JustificationLimitsCast {
    using Output = model::par::JustificationLimits;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // dictionary
};
// Auto, a relative length or a fraction (`width` of boxes, `height` of
// blocks and shapes).
struct SizingCast {
    using Output = layout::Sizing;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // auto, relative length, fraction
};
// Track sizes: one size, an array of sizes, or a count of auto tracks.
struct TrackSizingsCast {
    using Output = layout::TrackSizings;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // auto, relative length, fraction, integer, array
};
// Where a box's baseline sits: auto or an alignment, a shift, or a
// dictionary of both.
struct BaselinePosCast {
    using Output = layout::BaselinePos;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // alignment, auto, relative length, dictionary
};
// A pair of delimiters, or one opening delimiter ("expected 2 delimiters,
// found {n}").
struct DelimiterPairCast {
    using Output = math::matrix::DelimiterPair;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // array, none, symbol, string
};
// The destination of a link: a URL, a label, a location or a position.
struct LinkTargetCast {
    using Output = model::link::LinkTarget;
    static HintedResult<Output> cast(Value&& v);
    static cast::AcceptedTypes input();  // string, dictionary, location, label
};
// The text of raw: a string or a symbol.
struct RawTextCast {
    using Output = text::RawTextValue;
    static HintedResult<Output> cast(Value&& v);
    static cast::AcceptedTypes input();  // string
};
// Strokes per side, read from one value for every side or a dictionary of
// sides; the sides share their strokes (cells, boxes, blocks, highlights,
// rectangles).
struct StrokeSidesCast {
    using Output = layout::Sides<std::optional<std::optional<layout::SharedStroke>>>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // length, color, gradient, tiling, dictionary, stroke, none
};
using SmartStrokeSidesCast = SmartCast<StrokeSidesCast>;
// Relative lengths per side (`inset`, `outset`).
struct RelSidesCast {
    using Output = layout::Sides<std::optional<layout::Rel>>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // relative length, dictionary
};
using SmartRelSidesCast = SmartCast<RelSidesCast>;
// Relative lengths per corner (`radius`): one for every corner, or a
// dictionary of corners, sides and `rest`.
struct RadiusCast {
    using Output = layout::Corners<std::optional<layout::Rel>>;
    static HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static cast::AcceptedTypes input();  // relative length, dictionary
};
SourceResult<visualize::Gradient> cast_self_arg_gradient(Args& args);
SourceResult<layout::Dir> cast_self_arg_direction(Args& args);

}  // namespace morla_library::foundations::args
