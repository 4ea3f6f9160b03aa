#pragma once
// Conversions between language values and the forms particular elements
// keep: enumeration and list items, link positions, raw pixel formats,
// the value form of dash patterns and grid children, a symbol's text, and
// the coverage pattern of the "latin-in-cjk" font setting.
//
// Each cast returns the converted value or a message that its caller places
// at the argument's span; only the first problem is reported.
#include <cstdint>
#include <optional>
#include <string>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/visualize/gradient.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::visualize {
struct DashPattern;
}
namespace morla_library::foundations::symbol {
class Symbol;
}
namespace morla_library::foundations::str {
class Regex;
}

namespace morla_library::foundations::args {
using GradientCast = KindCast<ValueKind::Gradient, ty::kGradientType, visualize::Gradient,
                              [](auto& v) { return visualize::as_gradient(v); }>;
}  // namespace morla_library::foundations::args

namespace morla_library::foundations::elem_casts {

using content::Content;
using diag::HintedResult;

// ---- enumeration items -----------------------------------------------------------

// An array of exactly two entries (the number: auto or a non-negative
// integer; the body: content) makes a new item; content that already is an
// item stays as it is, other content becomes the body of an item numbered
// `auto`; else the cast error naming array and content.
HintedResult<Content> enum_item_from_value(Value v);

// A bullet-list item: content that already is one stays as it is, other
// content becomes the body of a new item; else the content cast error.
HintedResult<Content> list_item_from_value(Value v);

// A term item: one that already is one stays as it is; an array of exactly
// two entries becomes a new item of term and description; other content
// fails with "expected term item or array".
HintedResult<Content> term_item_from_value(Value v);

// Warns, at each positional argument that is an array, that arrays as
// children of `elem` ("enum", "terms") are deprecated; `use` is the hint
// naming the item function to call instead.
void warn_array_children(engine::Engine& engine, const args::Args& args, std::string_view elem,
                         std::string_view use);

// ---- positions -----------------------------------------------------------------

// A place on a page: the page number (from 1) and a point on it.
struct Position {
    std::uint64_t page = 1;
    layout::Point point;
    friend bool operator==(const Position&, const Position&) = default;
};

// A dictionary of exactly `page` (a positive integer), `x` and `y` (lengths,
// of which only the absolute parts count).
HintedResult<Position> position_from_value(Value v);

// ---- raw pixel formats --------------------------------------------------------------

// How raw pixel data is laid out: its encoding and its size in pixels.
struct PixelFormat {
    enums::PixelEncoding encoding = enums::PixelEncoding::Rgb8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

// "Rgb8", "Rgba8", "Luma8", "Lumaa8".
std::string_view pixel_encoding_debug(enums::PixelEncoding encoding) noexcept;

// A dictionary of exactly `encoding`, `width` and `height`.
HintedResult<PixelFormat> pixel_format_from_dict(Value v);

// ---- value forms ------------------------------------------------------------------

// {array: a length per dash, the string "dot" for a dot; phase: a length}.
Value dash_pattern_to_value(const visualize::DashPattern& pattern);

// Every child (a header, footer or cell element of a grid or table) as a
// content value, in order.
Value grid_children_to_array(morla_utils::CowVec<Content> children);

// Appends the symbol's current text (the variant its modifiers choose).
void symbol_display(const symbol::Symbol& symbol, std::string& out);

// The characters a font family marked "latin-in-cjk" covers: all but the
// punctuation Latin and CJK fonts share (U+00B7, U+2013, U+2014, U+2018,
// U+2019, U+201C, U+201D, U+2025 to U+2027, U+2E3A). Built once.
const str::Regex& latin_in_cjk_pattern();

}  // namespace morla_library::foundations::elem_casts
