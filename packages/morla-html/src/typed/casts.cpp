// Casts of typed attribute values into attribute text.
#include <cmath>
#include <cstdio>

#include "morla_html/css/encode.hpp"
#include "morla_html/typed/attr_type.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/time/datetime.hpp"
#include "morla_library/foundations/time/duration.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_utils/utf8.hpp"
#include "typed/tables.hpp"

namespace morla_html::typed {

namespace fnd = morla_library::foundations;
namespace ty = fnd::ty;
namespace cast = fnd::cast;
using fnd::ValueKind;

// The arrays are declared without a bound, so each of these views pairs an array with its
// separately stored count.
std::span<const AttrType> attr_types() noexcept { return {detail::kAttrTypes, detail::kAttrTypeCount}; }
std::span<const std::uint8_t> union_members() noexcept {
    return {detail::kUnionMembers, detail::kUnionMemberCount};
}
std::span<const Keyword> keywords() noexcept { return {detail::kKeywords, detail::kKeywordCount}; }
std::span<const CatalogueAttr> catalogue() noexcept { return {detail::kCatalogue, detail::kCatalogueCount}; }
std::size_t global_attr_count() noexcept { return detail::kGlobalAttrCount; }
std::span<const TypedElementRow> typed_elements() noexcept {
    return {detail::kTypedElements, detail::kTypedElementCount};
}

namespace {

// Resolves two index steps: `u.a` is where the union's run starts in `kUnionMembers`, and the
// entry found there is an index into `kAttrTypes`. With `a` = 4 and `i` = 2, entry 6 names the
// type. The caller must keep `i` below `u.b`, the length of the run, as nothing is checked here.
const AttrType& member(const AttrType& u, std::size_t i) noexcept {
    return detail::kAttrTypes[detail::kUnionMembers[u.a + i]];
}

// Gives the type to name in error messages and parameter descriptions. Several kinds share one
// type because they differ only in the text they produce or the range they allow: `YesNo` and
// `OnOff` are both booleans to the user. A union has no single type, so `cast_attr` and
// `describe_attr` deal with it before they would come here.
const ty::TypeRecord& kind_type(AttrKind k) noexcept {
    switch (k) {
        case AttrKind::NoneToken:
        case AttrKind::NoneEmpty:
        case AttrKind::NoneUndefined:
            return ty::kNoneType;
        case AttrKind::Auto:
            return ty::kAutoType;
        case AttrKind::Bool:
        case AttrKind::TrueFalse:
        case AttrKind::YesNo:
        case AttrKind::OnOff:
            return ty::kBoolType;
        case AttrKind::HorizontalDir:
            return ty::kDirectionType;
        case AttrKind::Str:
        case AttrKind::Char:
        case AttrKind::Keywords:
            return ty::kStrType;
        case AttrKind::Int:
        case AttrKind::NonNegativeInt:
        case AttrKind::PositiveInt:
            return ty::kIntType;
        case AttrKind::Float:
        case AttrKind::PositiveFloat:
            return ty::kFloatType;
        case AttrKind::Datetime:
            return ty::kDatetimeType;
        case AttrKind::Duration:
            return ty::kDurationType;
        case AttrKind::Color:
            return ty::kColorType;
        case AttrKind::IconSize:
        case AttrKind::List:
            return ty::kArrayType;
        case AttrKind::ImageCandidate:
        case AttrKind::SourceSize:
            return ty::kDictType;
        case AttrKind::Union:
            break;
    }
    return ty::kNoneType;
}

bool is_text(const Value& v) noexcept { return v.is(ValueKind::Str) || v.is(ValueKind::Symbol); }

// Call this only after `is_text` has accepted the value, since whatever is not a string is read as
// a symbol. A string is moved out, so `v` must not be used for its text afterwards.
CompactStr text_of(Value& v) {
    if (v.is(ValueKind::Str)) return std::move(v.as_str());
    return CompactStr(fnd::symbol::symbol_text(v.as_symbol()));
}

// Looks at the kind of value alone, not at its range or content: -3 passes for `PositiveInt` and
// is turned down later by `cast_value_kind`. Both functions have to agree, because the second
// reads the value on the strength of this test.
bool check_kind(AttrKind k, const Value& v) noexcept {
    switch (k) {
        case AttrKind::NoneToken:
        case AttrKind::NoneEmpty:
        case AttrKind::NoneUndefined:
            return v.is_none();
        case AttrKind::Auto:
            return v.is_auto();
        case AttrKind::Bool:
        case AttrKind::TrueFalse:
        case AttrKind::YesNo:
        case AttrKind::OnOff:
            return v.is(ValueKind::Bool);
        case AttrKind::HorizontalDir:
            return morla_library::layout::value_as_dir(v) != nullptr;
        case AttrKind::Str:
        case AttrKind::Char:
            return is_text(v);
        case AttrKind::Keywords:
            return v.is(ValueKind::Str);
        case AttrKind::Int:
        case AttrKind::NonNegativeInt:
        case AttrKind::PositiveInt:
            return v.is(ValueKind::Int);
        case AttrKind::Float:
        case AttrKind::PositiveFloat:
            // Integers are welcome where a float is expected; `cast_value_kind` converts them
            // before writing.
            return v.is(ValueKind::Int) || v.is(ValueKind::Float);
        case AttrKind::Datetime:
            return v.is(ValueKind::Datetime);
        case AttrKind::Duration:
            return v.is(ValueKind::Duration);
        case AttrKind::Color:
            return v.is(ValueKind::Color);
        case AttrKind::IconSize:
            return v.is(ValueKind::Array);
        case AttrKind::ImageCandidate:
        case AttrKind::SourceSize:
            return v.is(ValueKind::Dict);
        case AttrKind::Union:
        case AttrKind::List:
            // Unions and lists need their table entry and not just the kind, so `check_attr` and
            // `cast_attr` handle them without coming here.
            break;
    }
    return false;
}

void write_int(CompactStr& out, std::int64_t i) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters plus the terminator, so
    // the output is never cut short and `n` is the true length.
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(i));
    out.append(buf, static_cast<std::size_t>(n));
}

void write_float(CompactStr& out, double v) {
    // NaN and the infinities are written out by name first, so `write_decimal` is given finite
    // numbers only.
    if (std::isnan(v)) return out.append("NaN");
    if (std::isinf(v)) return out.append(v < 0 ? "-inf" : "inf");
    css::write_decimal(out, v);
}

// Writes exactly two digits, padding with a zero: 7 becomes `07`. The second remainder keeps each
// character a digit, at the price of dropping hundreds, so callers pass values below 100.
void write_two(CompactStr& out, unsigned v) {
    out.push(static_cast<char>('0' + v / 10 % 10));
    out.push(static_cast<char>('0' + v % 10));
}

// Writes a date, a time or both, depending on which parts the value has. 7 March 2024 at 09:05
// becomes `2024-03-07T09:05`; the `T` appears only between the two halves.
void write_datetime(CompactStr& out, const fnd::Datetime& d) {
    if (d.has_date()) {
        char buf[16];
        // Pads short years with zeros to four digits, so the year 33 becomes `0033`.
        const int n = std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(*d.year()));
        out.append(buf, static_cast<std::size_t>(n));
        out.push('-');
        write_two(out, *d.month());
        out.push('-');
        write_two(out, *d.day());
    }
    if (d.has_time()) {
        if (d.has_date()) out.push('T');
        write_two(out, *d.hour());
        out.push(':');
        write_two(out, *d.minute());
        // Seconds are left out when they are zero: `09:05`, but `09:05:30`.
        if (*d.second() != 0) {
            out.push(':');
            write_two(out, *d.second());
        }
    }
}

// Splits the seconds greedily from weeks down to seconds and skips units that come out as zero.
// For 93784 seconds there are no weeks, one day leaves 7384, two hours leave 184 and three minutes
// leave 4, which gives `1d 2h 3m 4s`.
void write_duration(CompactStr& out, const fnd::Duration& d) {
    std::int64_t s = d.seconds;
    const std::int64_t units[] = {604800, 86400, 3600, 60, 1};
    const char letters[] = {'w', 'd', 'h', 'm', 's'};
    bool any = false;
    for (int i = 0; i < 5; ++i) {
        const std::int64_t part = s / units[i];
        s %= units[i];
        if (part > 0) {
            if (any) out.push(' ');
            write_int(out, part);
            out.push(letters[i]);
            any = true;
        } else if (i == 4 && !any) {
            // A zero duration gets to the last unit with nothing written, and becomes `0s` instead
            // of an empty text.
            write_int(out, part);
            out.push('s');
        }
    }
}

// Builds the message from the full description of the type, for keywords and unions, where naming
// one type would not tell the user what is accepted.
HintedString expected(const AttrType& t, const Value& v) {
    return cast::expected_found_error(describe_attr(t), v);
}

using Outcome = CastOutcome;

// The alternatives of the outcome are told apart by index: 2 holds an error and 1 the attribute
// text. The remaining one, `Omitted`, says that the attribute is not to be written at all.
Outcome fail(HintedString h) { return Outcome(std::in_place_index<2>, std::move(h)); }
Outcome text(CompactStr s) { return Outcome(std::in_place_index<1>, std::move(s)); }

template <class T>
Outcome failed(morla_utils::Result<T, HintedString>& r) {
    return fail(std::move(r).error());
}

// Joins two whole numbers with an `x`, the X axis first: the array (16, 32) becomes `16x32`. An
// array of another length is refused before its items are looked at.
Outcome cast_icon_size(Value v) {
    if (!v.is(ValueKind::Array)) return fail(cast::expected_found_type(ty::kArrayType, v));
    auto& items = v.as_array();
    if (items.size() != 2)
        return fail(HintedString(CompactStr("array must contain exactly two items"),
                                 {"the first item determines the value for the X axis and the second item "
                                  "the value for the Y axis"}));
    CompactStr out;
    for (std::size_t i = 0; i < 2; ++i) {
        auto n = cast::uint_from_value(items[i]);
        if (n.is_err()) return failed(n);
        if (i) out.push('x');
        write_int(out, static_cast<std::int64_t>(n.value()));
    }
    return text(std::move(out));
}

// Turns a dictionary into a URL with at most one descriptor after it: `src` = `a.png` with `width`
// = 480 becomes `a.png 480w`, while a density ends in `x`. With neither of them the URL stands
// alone.
Outcome cast_image_candidate(Value v) {
    if (!v.is(ValueKind::Dict)) return fail(cast::expected_found_type(ty::kDictType, v));
    fnd::dict::Dict& d = v.as_dict();
    std::optional<Value> src = d.map_mut().remove("src");
    if (!src) return fail(HintedString(morla_library::diag::dict_missing_key("src")));
    if (!is_text(*src)) return fail(cast::expected_found_type(ty::kStrType, *src));
    CompactStr s = text_of(*src);
    std::optional<std::int64_t> width;
    if (std::optional<Value> w = d.map_mut().remove("width")) {
        auto n = cast::nonzero_int_from_value(std::move(*w));
        if (n.is_err()) return failed(n);
        width = n.value();
    }
    std::optional<double> density;
    if (std::optional<Value> x = d.map_mut().remove("density")) {
        auto n = cast::positive_f64_from_value(std::move(*x));
        if (n.is_err()) return failed(n);
        density = n.value();
    }
    static constexpr std::string_view kKeys[] = {"src", "width", "density"};
    // The known keys were removed one by one above, so whatever is left in the dictionary now is
    // unexpected. The checks on the content of `src` come after this, so a stray key is reported
    // ahead of an empty URL.
    auto left = fnd::dict::finish(d, kKeys);
    if (left.is_err()) return fail(std::move(left).error());
    // This view points into `s`, so it must not be read any more once the descriptor is appended
    // below.
    const std::string_view sv = s.view();
    if (sv.empty()) return fail("`src` must not be empty");
    // Commas separate the candidates in a `srcset` value, so one at either edge of the URL would
    // be read as a separator and not as part of it.
    if (sv.front() == ',' || sv.back() == ',') return fail("`src` must not start or end with a comma");
    if (width && density) return fail("cannot specify both `width` and `density`");
    if (width) {
        s.push(' ');
        write_int(s, *width);
        s.push('w');
    } else if (density) {
        s.push(' ');
        write_float(s, *density);
        s.push('x');
    }
    return text(std::move(s));
}

// Writes a media condition followed by a length. The parentheses are added here, so the condition
// is given without them: `min-width: 600px` becomes `(min-width: 600px)`, then a space and the
// size. Both keys are required.
Outcome cast_source_size(Value v) {
    if (!v.is(ValueKind::Dict)) return fail(cast::expected_found_type(ty::kDictType, v));
    fnd::dict::Dict& d = v.as_dict();
    std::optional<Value> condition = d.map_mut().remove("condition");
    if (!condition) return fail(HintedString(morla_library::diag::dict_missing_key("condition")));
    if (!is_text(*condition)) return fail(cast::expected_found_type(ty::kStrType, *condition));
    std::optional<Value> size = d.map_mut().remove("size");
    if (!size) return fail(HintedString(morla_library::diag::dict_missing_key("size")));
    // A size must be a length value, so a CSS expression given as a string ends up here; the hints
    // point the user to the raw attribute instead.
    if (!size->is(ValueKind::Length)) {
        HintedString h = cast::expected_found_type(ty::kLengthType, *size);
        h.push_hint(
            CompactStr("CSS lengths that are not expressible as Morla lengths are not yet supported"));
        h.push_hint(CompactStr("you can use `html.elem` to create a raw attribute"));
        return fail(std::move(h));
    }
    CompactStr out("(");
    out.append(text_of(*condition).view());
    out.append(") ");
    out.append(css::write_length(size->as_length()).view());
    return text(std::move(out));
}

// Kinds 1 to 21: the value's kind is already known to match.
Outcome cast_value_kind(AttrKind k, Value v) {
    switch (k) {
        case AttrKind::NoneToken:
            return text(CompactStr("none"));
        case AttrKind::NoneEmpty:
            // Empty text still means that the attribute is written, with an empty value, unlike
            // `Omitted`, which leaves it out.
            return text(CompactStr());
        case AttrKind::NoneUndefined:
            return text(CompactStr("undefined"));
        case AttrKind::Auto:
            return text(CompactStr("auto"));
        case AttrKind::TrueFalse:
            return text(CompactStr(v.as_bool() ? "true" : "false"));
        case AttrKind::YesNo:
            return text(CompactStr(v.as_bool() ? "yes" : "no"));
        case AttrKind::OnOff:
            return text(CompactStr(v.as_bool() ? "on" : "off"));
        case AttrKind::HorizontalDir: {
            // The pointer can be followed without a test because `check_kind` has already found
            // the same lookup to be non-null.
            const auto d = *morla_library::layout::value_as_dir(v);
            if (!morla_library::layout::dir_is_horizontal(d)) return fail("direction must be horizontal");
            return text(CompactStr(morla_library::layout::dir_name(d)));
        }
        case AttrKind::Str:
            return text(text_of(v));
        case AttrKind::Char: {
            CompactStr s = text_of(v);
            const std::string_view sv = s.view();
            std::size_t len = 0;
            // Decodes the first character and takes its length in bytes; the text is a single
            // character only if that covers all of it. An `é` stored as two bytes passes with 2 of
            // 2, `ab` fails with 1 of 2. Empty text is kept away from the decoder and refused.
            if (!sv.empty()) morla_utils::utf8::decode(sv, 0, len);
            const bool one = !sv.empty() && len == sv.size();
            if (!one) return fail("expected exactly one character");
            return text(std::move(s));
        }
        case AttrKind::Int:
        case AttrKind::NonNegativeInt:
        case AttrKind::PositiveInt: {
            const std::int64_t i = v.as_int();
            // The three integer kinds share one path and differ in the lower bound: 0 is fine for
            // `NonNegativeInt` but not for `PositiveInt`.
            if (k == AttrKind::NonNegativeInt && i < 0) return fail("number must be at least zero");
            if (k == AttrKind::PositiveInt && i < 1) return fail("number must be positive");
            CompactStr out;
            write_int(out, i);
            return text(std::move(out));
        }
        case AttrKind::Float:
        case AttrKind::PositiveFloat: {
            const double x = v.is(ValueKind::Int) ? static_cast<double>(v.as_int()) : v.as_float();
            // The negated comparison also catches NaN, which `x <= 0.0` would let through.
            if (k == AttrKind::PositiveFloat && !(x > 0.0)) return fail("number must be positive");
            CompactStr out;
            write_float(out, x);
            return text(std::move(out));
        }
        case AttrKind::Datetime: {
            CompactStr out;
            write_datetime(out, v.as_datetime());
            return text(std::move(out));
        }
        case AttrKind::Duration: {
            CompactStr out;
            write_duration(out, v.as_duration());
            return text(std::move(out));
        }
        case AttrKind::Color: {
            CompactStr out;
            css::write_color(out, v.as_color());
            return text(std::move(out));
        }
        case AttrKind::IconSize:
            return cast_icon_size(std::move(v));
        case AttrKind::ImageCandidate:
            return cast_image_candidate(std::move(v));
        case AttrKind::SourceSize:
            return cast_source_size(std::move(v));
        default:
            break;
    }
    // `Bool`, `Keywords`, `Union` and `List` would end here. `cast_attr` treats these four itself,
    // so this is reached only if a kind is added without a case above or a caller skips that
    // function.
    morla_utils::panic("not a value kind");
}

// For a list, `t.a` is the index of the item type and `t.b` the character code of the separator.
// The items `a` and `b` become `a, b` with a comma and `a b` with a space; an empty array gives
// empty text.
Outcome cast_list(const AttrType& t, Value v) {
    const AttrType& elem = detail::kAttrTypes[t.a];
    const char sep = static_cast<char>(t.b);
    const std::string_view word = sep == ',' ? "comma" : "space";
    auto item_text = [&](Value item, CompactStr& out, bool first) -> std::optional<HintedString> {
        Outcome o = cast_attr(elem, std::move(item));
        if (o.index() == 2) return std::get<2>(std::move(o));
        // An item that casts to `Omitted` counts as empty text, and its separator is still
        // written.
        const CompactStr s = o.index() == 1 ? std::get<1>(std::move(o)) : CompactStr();
        // An item that contains the separator would be read back as two, so it is refused instead
        // of escaped. In a space-separated list that rules out the item `a b`, which is fine
        // between commas.
        if (s.view().find(sep) != std::string_view::npos) {
            HintedString h(CompactStr(std::string("array item may not contain a ").append(word)));
            h.push_hint(CompactStr(std::string("the array attribute will be encoded as a ")
                                       .append(word)
                                       .append("-separated string")));
            return h;
        }
        if (!first) {
            out.push(sep);
            if (sep == ',') out.push(' ');
        }
        out.append(s.view());
        return std::nullopt;
    };
    CompactStr out;
    if (!v.is(ValueKind::Array)) {
        // With `single` set, a value that is not an array is treated as a list of one. It runs
        // through the same item code, so the separator rule holds for it as well.
        if (!t.single) return fail(cast::expected_found_type(ty::kArrayType, v));
        if (auto e = item_text(std::move(v), out, true)) return fail(std::move(*e));
        return text(std::move(out));
    }
    auto& items = v.as_array();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (auto e = item_text(std::move(items.make_mut()[i]), out, i == 0)) return fail(std::move(*e));
    }
    return text(std::move(out));
}

}  // namespace

// Tells whether a type would take on a value, without converting it; `cast_attr` uses this to pick
// a union member. An array satisfies any list type whatever its items are, so a bad item shows up
// only later, as an error from `cast_list`.
bool check_attr(const AttrType& t, const Value& v) noexcept {
    if (t.kind == AttrKind::Union) {
        for (std::size_t i = 0; i < t.b; ++i)
            if (check_attr(member(t, i), v)) return true;
        return false;
    }
    if (t.kind == AttrKind::List)
        return v.is(ValueKind::Array) || (t.single && check_attr(attr_types()[t.a], v));
    return check_kind(t.kind, v);
}

CastOutcome cast_attr(const AttrType& t, Value v) {
    switch (t.kind) {
        case AttrKind::Bool:
            if (!v.is(ValueKind::Bool)) return fail(cast::expected_found_type(ty::kBoolType, v));
            // HTML boolean attributes count by being present: true writes the attribute with an
            // empty value, and false leaves it out, since even the text `false` would switch it
            // on.
            if (v.as_bool()) return text(CompactStr());
            return Outcome(Omitted{});
        case AttrKind::Keywords: {
            if (v.is(ValueKind::Str)) {
                const std::string_view s = v.as_str().view();
                // For keywords, `t.a` and `t.b` are the start and the end of a half-open range,
                // whereas for a union `t.b` is a count. The comparison is exact, so case matters.
                for (std::size_t i = t.a; i < t.b; ++i)
                    if (detail::kKeywords[i].text == s) return text(std::move(v.as_str()));
            }
            return fail(expected(t, v));
        }
        case AttrKind::Union:
            // The first member that accepts the value decides, and there is no second try if its
            // cast then fails. With `PositiveInt` ahead of `Float`, a 0 would be refused as not
            // positive although the float would take it, so the order of the members matters.
            for (std::size_t i = 0; i < t.b; ++i) {
                const AttrType& m = member(t, i);
                if (check_attr(m, v)) return cast_attr(m, std::move(v));
            }
            return fail(expected(t, v));
        case AttrKind::List:
            return cast_list(t, std::move(v));
        default:
            // This test is what `cast_value_kind` relies on, so it has to come before the value is
            // passed on.
            if (!check_kind(t.kind, v)) return fail(cast::expected_found_type(kind_type(t.kind), v));
            return cast_value_kind(t.kind, std::move(v));
    }
}

// Lists each keyword as a value of its own together with its docs, instead of plain string. `end`
// must not be below `start`, since the unsigned subtraction would wrap round to a huge
// reservation.
AcceptedTypes keyword_range_description(std::size_t start, std::size_t end) {
    std::vector<AcceptedTypes> items;
    items.reserve(end - start);
    for (std::size_t i = start; i < end; ++i)
        items.push_back(
            AcceptedTypes::of_value(Value::from_str(detail::kKeywords[i].text), detail::kKeywords[i].docs));
    return AcceptedTypes::union_of(std::move(items));
}

std::vector<AcceptedTypes> union_description(const AttrType& t) {
    std::vector<AcceptedTypes> items;
    items.reserve(t.b);
    for (std::size_t i = 0; i < t.b; ++i) items.push_back(describe_attr(member(t, i)));
    return items;
}

// Describes what `cast_attr` takes, for parameter lists and error messages, so a change to one
// calls for a look at the other. It follows table indices recursively through unions and lists; an
// entry that led back to itself would never finish.
AcceptedTypes describe_attr(const AttrType& t) {
    switch (t.kind) {
        case AttrKind::Keywords:
            return keyword_range_description(t.a, t.b);
        case AttrKind::Union:
            return AcceptedTypes::union_of(union_description(t));
        case AttrKind::List:
            // A list that also takes a bare value is described as an array or whatever its item
            // type accepts.
            if (!t.single) return AcceptedTypes::of_type(ty::kArrayType);
            return AcceptedTypes::union_of(
                {AcceptedTypes::of_type(ty::kArrayType), describe_attr(detail::kAttrTypes[t.a])});
        default:
            return AcceptedTypes::of_type(kind_type(t.kind));
    }
}

}  // namespace morla_html::typed
