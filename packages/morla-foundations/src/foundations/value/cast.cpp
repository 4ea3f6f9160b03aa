// Descriptions of accepted types, the cast error message and the casts of
// primitive and choice types.
#include "morla_library/foundations/value/cast.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/runtime/upcalls.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::cast {

namespace {

using morla_utils::err;

// For values of the right kind but outside the allowed range, where naming the expected type would
// not help.
HintedString range_error(std::string_view msg) { return diag::hinted_from_str(msg); }

// Linear search with the operator== defined below, used to keep unions free of duplicates.
bool contains(const std::vector<AcceptedTypes>& items, const AcceptedTypes& x) {
    return std::find(items.begin(), items.end(), x) != items.end();
}

// Flattens nested unions into one list of texts, in order. The flag is only ever set, never
// cleared, so the caller has to start it as false.
void collect_texts(const AcceptedTypes& d, const ty::TypeRecord& found, std::vector<std::string>& texts,
                   bool& matching) {
    switch (d.kind()) {
        case AcceptedTypes::Kind::Any:
            texts.emplace_back("anything");
            return;
        case AcceptedTypes::Kind::Type:
            texts.emplace_back(d.type_record().long_name);
            return;
        case AcceptedTypes::Kind::Value:
            texts.push_back(repr::value_repr(d.value()).to_string());
            // Type records are compared by address, so each type must have exactly one record. The
            // flag says that a listed literal has the same type as the value found.
            if (&value_type(d.value()) == &found) matching = true;
            return;
        case AcceptedTypes::Kind::Union:
            for (const AcceptedTypes& item : d.items()) collect_texts(item, found, texts, matching);
            return;
    }
}

bool has_text(const std::vector<std::string>& texts, std::string_view t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// A finite double beyond the float range becomes an infinity (converting it
// directly is undefined).
float to_f32(double x) noexcept {
    // Infinities and NaN skip this branch and go through the plain cast, which can represent them.
    // A value such as 1e39 takes it and becomes positive infinity.
    if (std::isfinite(x) && std::fabs(x) > static_cast<double>(FLT_MAX)) {
        return x < 0 ? -HUGE_VALF : HUGE_VALF;
    }
    return static_cast<float>(x);
}

}  // namespace

// Types match by the identity of their record. Literal values must also agree in their docs, so
// the same literal with two descriptions counts as two alternatives. Unions compare item by item,
// so order matters.
bool operator==(const AcceptedTypes& a, const AcceptedTypes& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case AcceptedTypes::Kind::Any:
            return true;
        case AcceptedTypes::Kind::Type:
            return &a.type_record() == &b.type_record();
        case AcceptedTypes::Kind::Value:
            return a.docs() == b.docs() && values_equal(a.value(), b.value());
        case AcceptedTypes::Kind::Union:
            return a.items() == b.items();
    }
    return false;
}

// Joins two descriptions into one flat union, with the alternatives of a before those of b. The
// order is visible to users, since the error message lists them in it.
AcceptedTypes accepted_types_union(AcceptedTypes a, AcceptedTypes b) {
    if (a.is_union() && b.is_union()) {
        // Each new item is moved out of b, which is discarded afterwards. The check runs against
        // the growing list, so a repeat within b is dropped too.
        for (AcceptedTypes& item : b.items_mut()) {
            if (!contains(a.items(), item)) a.items_mut().push_back(std::move(item));
        }
        return a;
    }
    if (a.is_union()) {
        if (!contains(a.items(), b)) a.items_mut().push_back(std::move(b));
        return a;
    }
    if (b.is_union()) {
        // Inserted at the front so that a still comes before the alternatives of b.
        if (!contains(b.items(), a)) b.items_mut().insert(b.items_mut().begin(), std::move(a));
        return b;
    }
    // The items are pushed one by one because an initializer list would copy them instead of
    // moving them.
    std::vector<AcceptedTypes> items;
    items.reserve(2);
    items.push_back(std::move(a));
    items.push_back(std::move(b));
    return AcceptedTypes::union_of(std::move(items));
}

// The pointers must not be null, as each one is dereferenced. Repeated types are kept once, at
// their first position.
AcceptedTypes accepted_types_of(std::initializer_list<const ty::TypeRecord*> types) {
    std::vector<AcceptedTypes> items;
    items.reserve(types.size());
    for (const ty::TypeRecord* t : types) {
        AcceptedTypes item = AcceptedTypes::of_type(*t);
        if (!contains(items, item)) items.push_back(std::move(item));
    }
    return AcceptedTypes::union_of(std::move(items));
}

// Builds the message in three steps: the accepted alternatives, then the type found, then a hint
// for a few common mix-ups. Callers must pass the value before moving out of it, since its kind
// and contents are read here.
HintedString expected_found_error(const AcceptedTypes& accepted, const Value& found) {
    const ty::TypeRecord& found_type = value_type(found);
    std::vector<std::string> texts;
    bool matching = false;
    collect_texts(accepted, found_type, texts, matching);

    std::string msg = "expected ";
    if (texts.empty()) msg += "nothing";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            // Two texts read "A or B", while three read "A, B, or C".
            if (texts.size() == 2) {
                msg += " or ";
            } else {
                msg += i + 1 == texts.size() ? ", or " : ", ";
            }
        }
        msg += texts[i];
    }
    // When a listed literal has the type of the value found, naming that type would explain
    // nothing, for example when one string was given where two other strings are allowed. The
    // message then ends without the found part and without hints.
    if (matching) return diag::hinted_from_str(msg);
    msg += ", found ";
    msg += found_type.long_name;
    HintedString out = diag::hinted_from_str(msg);

    // The hints look for the type's long name among the collected texts, so renaming a type's long
    // name silently turns its hint off. The integer 12 leads to the suggestion 12pt.
    if (found.is(ValueKind::Int) && has_text(texts, "length")) {
        out.push_hint(Str("a length needs a unit - did you mean " + std::to_string(found.as_int()) + "pt?"));
    } else if (found.is(ValueKind::Str) && has_text(texts, "label")) {
        std::string_view s = found.as_str().view();
        std::string quoted = repr::string_repr(s);
        // The angle bracket form is offered only for text that can be written that way; other
        // strings get the label call alone, with the text quoted by string_repr.
        if (repr::is_label_literal(s)) {
            out.push_hint(Str("use `<" + std::string(s) + ">` or `label(" + quoted + ")` to create a label"));
        } else {
            out.push_hint(Str("use `label(" + quoted + ")` to create a label"));
        }
    } else if (found.is(ValueKind::Decimal) && has_text(texts, "float")) {
        out.push_hint(
            Str("if loss of precision is acceptable, explicitly cast the decimal to a float with "
                "`float(value)`"));
    }
    return out;
}

HintedString expected_found_type(const ty::TypeRecord& accepted, const Value& found) {
    return expected_found_error(AcceptedTypes::of_type(accepted), found);
}

// ---- primitive casts ----------------------------------------------------------

HintedResult<std::int64_t> i64_from_value(Value v) {
    // Only integers pass: a float or boolean is refused, not converted.
    if (v.is(ValueKind::Int)) return v.as_int();
    return err(expected_found_type(ty::kIntType, v));
}

HintedResult<std::int32_t> i32_from_value(Value v) {
    if (!v.is(ValueKind::Int)) return err(expected_found_type(ty::kIntType, v));
    std::int64_t i = v.as_int();
    // The range is tested on the 64-bit value, because after narrowing an overflow could no longer
    // be seen.
    if (i < INT32_MIN || i > INT32_MAX) return err(range_error("number too large"));
    return static_cast<std::int32_t>(i);
}

// No upper limit is needed, since every non-negative 64-bit signed integer fits the unsigned type.
HintedResult<std::uint64_t> uint_from_value(Value v) {
    if (!v.is(ValueKind::Int)) return err(expected_found_type(ty::kIntType, v));
    std::int64_t i = v.as_int();
    if (i < 0) return err(range_error("number must be at least zero"));
    return static_cast<std::uint64_t>(i);
}

// The comparison with UINT32_MAX happens in 64 bits, so 4,294,967,295 passes and 4,294,967,296 is
// too large.
HintedResult<std::uint32_t> u32_from_value(Value v) {
    if (!v.is(ValueKind::Int)) return err(expected_found_type(ty::kIntType, v));
    std::int64_t i = v.as_int();
    if (i < 0) return err(range_error("number must be at least zero"));
    if (i > UINT32_MAX) return err(range_error("number too large"));
    return static_cast<std::uint32_t>(i);
}

// Accepts 0 to 255, with separate messages for the two ends.
HintedResult<std::uint8_t> bounded_int_from_value(Value v) {
    if (!v.is(ValueKind::Int)) return err(expected_found_type(ty::kIntType, v));
    std::int64_t i = v.as_int();
    if (i < 0) return err(range_error("number must be at least zero"));
    if (i > 255) return err(range_error("number too large"));
    return static_cast<std::uint8_t>(i);
}

// Like u32_from_value but starting at 1, so zero gets the message about positive numbers.
HintedResult<std::uint32_t> positive_int_from_value(Value v) {
    if (!v.is(ValueKind::Int)) return err(expected_found_type(ty::kIntType, v));
    std::int64_t i = v.as_int();
    if (i < 1) return err(range_error("number must be positive"));
    if (i > UINT32_MAX) return err(range_error("number too large"));
    return static_cast<std::uint32_t>(i);
}

// Refuses negative numbers as well as zero, so the result is 1 or more.
HintedResult<std::int64_t> nonzero_int_from_value(Value v) {
    if (!v.is(ValueKind::Int)) return err(expected_found_type(ty::kIntType, v));
    if (v.as_int() < 1) return err(range_error("number must be positive"));
    return v.as_int();
}

HintedResult<double> f64_from_value(Value v) {
    if (v.is(ValueKind::Float)) return v.as_float();
    // Integers beyond 2^53 in size may be rounded to the nearest double.
    if (v.is(ValueKind::Int)) return static_cast<double>(v.as_int());
    return err(expected_found_type(ty::kFloatType, v));
}

HintedResult<double> positive_f64_from_value(Value v) {
    MORLA_TRY_ASSIGN(double x, f64_from_value(std::move(v)));
    // Written as a negated comparison so that NaN is refused too; x <= 0.0 would let it through.
    // Positive infinity is accepted.
    if (!(x > 0.0)) return err(range_error("number must be positive"));
    return x;
}

// ---- choice casts -------------------------------------------------------------

bool is_content_castable(const Value& v) noexcept {
    // This mask and the switch in to_content belong together: a kind added here without a case
    // there would silently become empty content.
    return v.in_mask(kind_bit(ValueKind::None) | kind_bit(ValueKind::Symbol) | kind_bit(ValueKind::Str) |
                     kind_bit(ValueKind::Content));
}

namespace {
// The content of a value known to be content-castable.
content::Content to_content(Value& v) {
    // Strings and content are moved out of v, so the caller must not read them from it afterwards.
    // None has no case of its own and becomes empty content through the default.
    switch (v.kind()) {
        case ValueKind::Symbol:
            return symbol::symbol_elem_from_str(symbol::symbol_get(v.as_symbol()));
        case ValueKind::Str:
            return upcalls::text(std::move(v.as_str()));
        case ValueKind::Content:
            return std::move(v.as_content());
        default:
            return content::Content::empty();
    }
}
}  // namespace

// The kind is tested before anything is moved, so the error can still describe the original value.
HintedResult<content::Content> content_from_value(Value v) {
    if (is_content_castable(v)) return to_content(v);
    return err(expected_found_type(ty::kContentType, v));
}

// Symbols could become content as well, but they are sent to the string side here. None goes to
// the content side and gives empty content.
HintedResult<StrOrContent> str_or_content_from_value(Value v) {
    if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
        MORLA_TRY_ASSIGN(Str s, str::str_from_value(std::move(v)));
        return StrOrContent(std::move(s));
    }
    if (v.is_none() || v.is(ValueKind::Content)) {
        MORLA_TRY_ASSIGN(content::Content c, content_from_value(std::move(v)));
        return StrOrContent(std::move(c));
    }
    return err(expected_found_error(accepted_types_of({&ty::kStrType, &ty::kContentType}), v));
}

// A boolean becomes 1 or 0. An integer goes through u32_from_value, so a negative or too large one
// fails with that function's range message.
HintedResult<std::uint32_t> alternates_from_value(Value v) {
    if (v.is(ValueKind::Bool)) return v.as_bool() ? 1u : 0u;
    if (v.is(ValueKind::Int)) return u32_from_value(std::move(v));
    return err(expected_found_error(accepted_types_of({&ty::kBoolType, &ty::kIntType}), v));
}

// Numbers are taken as they are, while a ratio is scaled so that 100% means 0.4; 50% therefore
// gives 0.2. No range is enforced, and values beyond the float range become infinite.
HintedResult<float> chroma_from_value(Value v) {
    if (v.is(ValueKind::Int)) return to_f32(static_cast<double>(v.as_int()));
    if (v.is(ValueKind::Float)) return to_f32(v.as_float());
    if (v.is(ValueKind::Ratio)) return to_f32(v.as_ratio().get() * 0.4);
    return err(expected_found_error(accepted_types_of({&ty::kFloatType, &ty::kRatioType}), v));
}

// Keeps an integer as an integer instead of widening it, so the receiver can tell 1 from 1.0.
HintedResult<IntFloatOrAngle> int_float_or_angle_from_value(Value v) {
    if (v.is(ValueKind::Int)) return IntFloatOrAngle(v.as_int());
    if (v.is(ValueKind::Float)) return IntFloatOrAngle(v.as_float());
    if (v.is(ValueKind::Angle)) return IntFloatOrAngle(v.as_angle());
    return err(expected_found_error(accepted_types_of({&ty::kIntType, &ty::kFloatType, &ty::kAngleType}), v));
}

// Each alternative keeps its own numeric type, so a decimal is not rounded to a double on the way.
HintedResult<Num> number_from_value(Value v) {
    if (v.is(ValueKind::Int)) return Num(v.as_int());
    if (v.is(ValueKind::Float)) return Num(v.as_float());
    if (v.is(ValueKind::Decimal)) return Num(v.as_decimal());
    return err(
        expected_found_error(accepted_types_of({&ty::kIntType, &ty::kFloatType, &ty::kDecimalType}), v));
}

HintedResult<IntOrFloat> int_or_float_from_value(Value v) {
    if (v.is(ValueKind::Int)) return IntOrFloat(v.as_int());
    if (v.is(ValueKind::Float)) return IntOrFloat(v.as_float());
    return err(expected_found_error(accepted_types_of({&ty::kIntType, &ty::kFloatType}), v));
}

// Here and in the other smart casts, an empty optional means auto and counts as success. A failure
// is reported by the outer result, so callers have to check both layers.
HintedResult<std::optional<layout::Length>> smart_length_from_value(Value v) {
    if (v.is_auto()) return std::optional<layout::Length>();
    if (v.is(ValueKind::Length)) return std::optional<layout::Length>(v.as_length());
    return err(expected_found_error(accepted_types_of({&ty::kLengthType, &ty::kAutoType}), v));
}

HintedResult<std::optional<std::uint64_t>> smart_int_from_value(Value v) {
    if (v.is_auto()) return std::optional<std::uint64_t>();
    if (v.is(ValueKind::Int)) {
        // Goes through uint_from_value, so a negative integer is an error and not treated as auto.
        MORLA_TRY_ASSIGN(std::uint64_t n, uint_from_value(std::move(v)));
        return std::optional<std::uint64_t>(n);
    }
    return err(expected_found_error(accepted_types_of({&ty::kIntType, &ty::kAutoType}), v));
}

// None and auto differ here: auto gives an empty optional, none gives an optional that holds empty
// content.
HintedResult<std::optional<content::Content>> smart_content_from_value(Value v) {
    if (v.is_auto()) return std::optional<content::Content>();
    if (is_content_castable(v)) return std::optional<content::Content>(to_content(v));
    return err(expected_found_error(accepted_types_of({&ty::kContentType, &ty::kAutoType}), v));
}

// A single ratio or length is wrapped in a Scale; other values are refused, apart from auto.
HintedResult<std::optional<Scale>> smart_scale_from_value(Value v) {
    if (v.is_auto()) return std::optional<Scale>();
    if (v.is(ValueKind::Ratio)) return std::optional<Scale>(Scale(v.as_ratio()));
    if (v.is(ValueKind::Length)) return std::optional<Scale>(Scale(v.as_length()));
    return err(
        expected_found_error(accepted_types_of({&ty::kRatioType, &ty::kLengthType, &ty::kAutoType}), v));
}

// A lone integer becomes a list of one, so callers handle a single shape. An empty array gives an
// empty list.
HintedResult<std::vector<std::int64_t>> int_or_ints_from_value(Value v) {
    if (v.is(ValueKind::Int)) return std::vector<std::int64_t>{v.as_int()};
    if (v.is(ValueKind::Array)) {
        std::vector<std::int64_t> out;
        out.reserve(v.as_array().size());
        for (const Value& item : v.as_array()) {
            // The first item that is not an integer fails the whole cast, and the error describes
            // that item, not the array.
            MORLA_TRY_ASSIGN(std::int64_t i, i64_from_value(item));
            out.push_back(i);
        }
        return out;
    }
    return err(expected_found_error(accepted_types_of({&ty::kIntType, &ty::kArrayType}), v));
}

HintedResult<content::Content> block_body_from_value(Value v) { return content_from_value(std::move(v)); }

HintedResult<ArtifactKind> artifact_kind_from_value(Value v) {
    return enums::enum_from_value<ArtifactKind>(std::move(v));
}

// Only sorts the value into its alternative; nothing is parsed, rounded or range-checked here. A
// string such as "12" is passed on as text, so the receiver has to handle invalid content. The
// type list in the error has to be kept in step with the cases.
HintedResult<IntFromAny> int_from_any(Value v) {
    switch (v.kind()) {
        case ValueKind::Bool:
            return IntFromAny(v.as_bool());
        case ValueKind::Int:
            return IntFromAny(v.as_int());
        case ValueKind::Float:
            return IntFromAny(v.as_float());
        case ValueKind::Decimal:
            return IntFromAny(v.as_decimal());
        case ValueKind::Str:
            return IntFromAny(std::move(v.as_str()));
        default:
            return err(expected_found_error(accepted_types_of({&ty::kIntType, &ty::kBoolType, &ty::kFloatType,
                                                               &ty::kDecimalType, &ty::kStrType}),
                                            v));
    }
}

// Works like int_from_any but takes ratios as well. Integers stay integers in the result, so any
// rounding to a double is left to the receiver.
HintedResult<FloatFromAny> float_from_any(Value v) {
    switch (v.kind()) {
        case ValueKind::Float:
            return FloatFromAny(v.as_float());
        case ValueKind::Bool:
            return FloatFromAny(v.as_bool());
        case ValueKind::Int:
            return FloatFromAny(v.as_int());
        case ValueKind::Decimal:
            return FloatFromAny(v.as_decimal());
        case ValueKind::Ratio:
            return FloatFromAny(v.as_ratio());
        case ValueKind::Str:
            return FloatFromAny(std::move(v.as_str()));
        default:
            return err(
                expected_found_error(accepted_types_of({&ty::kFloatType, &ty::kBoolType, &ty::kIntType,
                                                        &ty::kDecimalType, &ty::kRatioType, &ty::kStrType}),
                                     v));
    }
}

// Floats are handed over unchanged, so the receiver decides what to do with values a decimal
// cannot hold. Ratios are refused, unlike in float_from_any.
HintedResult<DecimalFromAny> decimal_from_any(Value v) {
    switch (v.kind()) {
        case ValueKind::Decimal:
            return DecimalFromAny(v.as_decimal());
        case ValueKind::Int:
            return DecimalFromAny(v.as_int());
        case ValueKind::Bool:
            return DecimalFromAny(v.as_bool());
        case ValueKind::Float:
            return DecimalFromAny(v.as_float());
        case ValueKind::Str:
            return DecimalFromAny(std::move(v.as_str()));
        default:
            return err(
                expected_found_error(accepted_types_of({&ty::kDecimalType, &ty::kIntType, &ty::kBoolType,
                                                        &ty::kFloatType, &ty::kStrType}),
                                     v));
    }
}

// ---- results of native bodies ---------------------------------------------

namespace {

// One place for the three: the value on success, else the message at `span`.
template <class T>
diag::SourceResult<Value> result_at(HintedResult<T> result, morla_syntax::Span span, Value (*make)(T)) {
    // The result is consumed either way: the error is moved into a diagnostic tied to the span, or
    // the value is moved into make.
    if (result.is_err()) return err(diag::error_at_span_list_lib(span, std::move(result).error()));
    return make(std::move(result).value());
}

}  // namespace

diag::SourceResult<Value> string_result_at(HintedResult<Str> result, morla_syntax::Span span) {
    // T is spelled out because it cannot be deduced from a lambda. The lambda must not capture
    // anything, or it would not convert to the plain function pointer that result_at takes.
    return result_at<Str>(std::move(result), span, [](Str s) { return Value::from_str(std::move(s)); });
}

diag::SourceResult<Value> array_result_at(HintedResult<Array> result, morla_syntax::Span span) {
    return result_at<Array>(std::move(result), span, [](Array a) { return Value::from_array(std::move(a)); });
}

diag::SourceResult<Value> bytes_result_at(HintedResult<bytes::Bytes> result, morla_syntax::Span span) {
    return result_at<bytes::Bytes>(std::move(result), span,
                                   [](bytes::Bytes b) { return Value::from_bytes(std::move(b)); });
}

}  // namespace morla_library::foundations::cast
