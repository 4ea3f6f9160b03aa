#pragma once
// Conversions between language values and the forms particular elements
// keep: argument casts several elements share (auto-or-value, positive
// integers, lengths), enumeration items, link positions, raw pixel formats,
// the value form of dash patterns and grid children, a symbol's text, and
// the coverage pattern of the "latin-in-cjk" font setting.
//
// Each cast returns the converted value or a message that its caller places
// at the argument's span; only the first problem is reported.
#include <cstdint>
#include <optional>
#include <string>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/cast.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/enums.hpp"
#include "morla_library/foundations/smart.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/foundations/value.hpp"
#include "morla_library/layout/geometry.hpp"
#include "morla_library/layout/units.hpp"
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

namespace morla_library::foundations::elem_casts {

using content::Content;
using diag::HintedResult;

// ---- shared argument casts ---------------------------------------------------

// `auto`, or what `C` accepts. A cast that tells which values it admits
// gets the message naming auto for the others.
template <args::ArgCast C>
struct SmartCast {
    using Output = smart::Smart<typename C::Output>;
    static HintedResult<Output> cast(Value&& v) {
        if (v.is_auto()) return Output::auto_();
        // A value of another type names auto among the accepted types.
        if constexpr (args::AdmittingArgCast<C>) {
            if (!C::admits(v)) return morla_utils::err(cast::expected_found_error(input(), v));
        }
        auto r = C::cast(std::move(v));
        if (r.is_err()) return morla_utils::err(std::move(r).error());
        return Output::custom(std::move(r).value());
    }
    static cast::AcceptedTypes input() {
        cast::AcceptedTypes inner = [] {
            if constexpr (requires { C::input(); }) {
                return C::input();
            } else {
                return cast::AcceptedTypes::any();
            }
        }();
        return cast::accepted_types_union(std::move(inner), cast::AcceptedTypes::of_type(ty::kAutoType));
    }
};

// An integer of at least 1 ("number must be positive").
struct PositiveIntCast {
    using Output = std::int64_t;
    static HintedResult<std::int64_t> cast(Value&& v) { return cast::nonzero_int_from_value(std::move(v)); }
    static bool admits(const Value& v) noexcept { return v.is(ValueKind::Int); }
    static cast::AcceptedTypes input() { return cast::AcceptedTypes::of_type(ty::kIntType); }
};

// An integer of at least 0 ("number must be at least zero").
struct NonNegativeIntCast {
    using Output = std::uint64_t;
    static HintedResult<std::uint64_t> cast(Value&& v) { return cast::uint_from_value(std::move(v)); }
    static bool admits(const Value& v) noexcept { return v.is(ValueKind::Int); }
    static cast::AcceptedTypes input() { return cast::AcceptedTypes::of_type(ty::kIntType); }
};

// None, or a string (a symbol as its text).
struct OptionalStrCast {
    using Output = std::optional<Str>;
    static HintedResult<std::optional<Str>> cast(Value&& v);
    static cast::AcceptedTypes input();
};

using LengthCast = args::KindCast<ValueKind::Length, ty::kLengthType, layout::Length,
                                  [](Value& v) { return v.as_length(); }>;

// ---- enumeration items -----------------------------------------------------------

// An array of exactly two entries (the number: auto or a non-negative
// integer; the body: content) makes a new item; content that already is an
// item stays as it is, other content becomes the body of an item numbered
// `auto`; else the cast error naming array and content.
HintedResult<Content> enum_item_from_value(Value v);

// A bullet-list item: content that already is one stays as it is, other
// content becomes the body of a new item; else the content cast error.
HintedResult<Content> list_item_from_value(Value v);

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
