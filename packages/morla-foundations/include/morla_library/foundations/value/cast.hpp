#pragma once
// Casting: turning one Value into typed data, or into the message that says
// what was expected and what was found. A cast takes its value by value (the
// payload moves into the result) and never places the error: the caller
// knows the span.
//
// The casts that produce functions live in cast_func.hpp (they need the
// function layer, which itself casts with these).
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::foundations::cast {

using diag::HintedResult;
using diag::HintedString;

// What a cast accepts; for error messages and documentation only.
class AcceptedTypes {
public:
    enum class Kind : std::uint8_t { Value, Any, Type, Union };

    static AcceptedTypes any() { return AcceptedTypes(Kind::Any); }
    static AcceptedTypes of_type(const ty::TypeRecord& record) {
        AcceptedTypes a(Kind::Type);
        a.type_ = &record;
        return a;
    }
    // A specific value (the accepted strings of an enumeration) with its
    // documentation.
    static AcceptedTypes of_value(Value value, std::string_view docs = {}) {
        AcceptedTypes a(Kind::Value);
        a.value_ = std::move(value);
        a.docs_ = docs;
        return a;
    }
    static AcceptedTypes union_of(std::vector<AcceptedTypes> items) {
        AcceptedTypes a(Kind::Union);
        a.items_ = std::move(items);
        return a;
    }
    // The empty union: accepts nothing.
    static AcceptedTypes nothing() { return union_of({}); }

    Kind kind() const noexcept { return kind_; }
    bool is_union() const noexcept { return kind_ == Kind::Union; }
    const ty::TypeRecord& type_record() const noexcept { return *type_; }
    const Value& value() const noexcept { return value_; }
    std::string_view docs() const noexcept { return docs_; }
    const std::vector<AcceptedTypes>& items() const noexcept { return items_; }
    std::vector<AcceptedTypes>& items_mut() noexcept { return items_; }

    // Structural: any equals any; types by record; values by the language's
    // equality and identical docs; unions item by item.
    friend bool operator==(const AcceptedTypes& a, const AcceptedTypes& b);

private:
    explicit AcceptedTypes(Kind k) noexcept : kind_(k) {}

    Kind kind_;
    const ty::TypeRecord* type_ = nullptr;
    Value value_;
    std::string_view docs_;
    std::vector<AcceptedTypes> items_;
};

// The union of two descriptions (always a union); items already present are
// not added again, except when neither side is a union.
AcceptedTypes accepted_types_union(AcceptedTypes a, AcceptedTypes b);
// A union of several descriptions, joined left to right.
AcceptedTypes accepted_types_of(std::initializer_list<const ty::TypeRecord*> types);

// "expected integer, float, or angle, found string", with at most one hint.
HintedString expected_found_error(const AcceptedTypes& accepted, const Value& found);
// The same for a single accepted type.
HintedString expected_found_type(const ty::TypeRecord& accepted, const Value& found);

// ---- primitive casts ------------------------------------------------------

HintedResult<std::int64_t> i64_from_value(Value v);
HintedResult<std::int32_t> i32_from_value(Value v);
HintedResult<std::uint64_t> uint_from_value(Value v);
HintedResult<std::uint32_t> u32_from_value(Value v);
HintedResult<std::uint8_t> bounded_int_from_value(Value v);
// 1 to 4294967295.
HintedResult<std::uint32_t> positive_int_from_value(Value v);
// At least 1.
HintedResult<std::int64_t> nonzero_int_from_value(Value v);
HintedResult<double> f64_from_value(Value v);
HintedResult<double> positive_f64_from_value(Value v);

// ---- choice casts ---------------------------------------------------------

// The content cast: none gives the empty content, a symbol its symbol
// element, a string a text element, content itself.
HintedResult<content::Content> content_from_value(Value v);
// Whether the content cast would accept the value.
bool is_content_castable(const Value& v) noexcept;

// The text of a string or symbol, or the content of none or content; the
// error names `str` and `content`.
using StrOrContent = std::variant<Str, content::Content>;
HintedResult<StrOrContent> str_or_content_from_value(Value v);

// Boolean gives 0 or 1, an integer goes through u32_from_value.
HintedResult<std::uint32_t> alternates_from_value(Value v);
// Integer or float as a 32-bit float; a ratio r as r * 0.4.
HintedResult<float> chroma_from_value(Value v);

using IntOrFloat = std::variant<std::int64_t, double>;
using IntFloatOrAngle = std::variant<std::int64_t, double, layout::Angle>;
using Num = std::variant<std::int64_t, double, Decimal>;

HintedResult<IntFloatOrAngle> int_float_or_angle_from_value(Value v);
HintedResult<Num> number_from_value(Value v);
HintedResult<IntOrFloat> int_or_float_from_value(Value v);

// `auto` is the empty optional.
HintedResult<std::optional<layout::Length>> smart_length_from_value(Value v);
HintedResult<std::optional<std::uint64_t>> smart_int_from_value(Value v);
HintedResult<std::optional<content::Content>> smart_content_from_value(Value v);
using Scale = std::variant<layout::Ratio, layout::Length>;
HintedResult<std::optional<Scale>> smart_scale_from_value(Value v);

// The text top-edge metrics, in the order of their names.
enum class TopEdgeMetric : std::uint8_t { Ascender, CapHeight, XHeight, Baseline, Bounds };
using TopEdge = std::variant<TopEdgeMetric, layout::Length>;
HintedResult<TopEdge> top_edge_from_value(Value v);
bool top_edge_metric_admits(const Value& v) noexcept;

// An integer as a one-item list, or an array of integers.
HintedResult<std::vector<std::int64_t>> int_or_ints_from_value(Value v);
HintedResult<content::Content> block_body_from_value(Value v);

// The PDF artifact kinds; their codes are their positions.
enum class ArtifactKind : std::uint8_t {
    Header = 0,
    Footer = 1,
    Watermark = 2,
    PageNumber = 3,
    LineNumber = 4,
    Redaction = 5,
    Bates = 6,
    Page = 7,
    PaginationOther = 8,
    Layout = 9,
    Background = 10,
    Other = 11,
};
HintedResult<ArtifactKind> artifact_kind_from_value(Value v);

// The accepted values of the constructors of int, float and decimal, kept
// apart; the constructors convert them.
using IntFromAny = std::variant<bool, std::int64_t, double, Decimal, Str>;
using FloatFromAny = std::variant<double, bool, std::int64_t, Decimal, layout::Ratio, Str>;
using DecimalFromAny = std::variant<Decimal, std::int64_t, bool, double, Str>;
HintedResult<IntFromAny> int_from_any(Value v);
HintedResult<FloatFromAny> float_from_any(Value v);
HintedResult<DecimalFromAny> decimal_from_any(Value v);

// ---- results of native bodies ---------------------------------------------
// A body's string, array or bytes becomes a value of that type; its failure
// one error at `span`.

diag::SourceResult<Value> string_result_at(HintedResult<Str> result, morla_syntax::Span span);
diag::SourceResult<Value> array_result_at(HintedResult<Array> result, morla_syntax::Span span);
diag::SourceResult<Value> bytes_result_at(HintedResult<bytes::Bytes> result, morla_syntax::Span span);

// ---- acceptance checks ----------------------------------------------------
// True only for a string value that is exactly one of the names.

// "pdf", "png", "svg", "html"
bool export_format_admits(const Value& v) noexcept;
// "png", "jpg", "gif", "webp"
bool raster_format_admits(const Value& v) noexcept;

}  // namespace morla_library::foundations::cast
