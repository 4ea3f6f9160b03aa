// Casts and value forms of the text settings with rules of their own.
#include "morla_library/text/settings.hpp"

#include <array>
#include <string_view>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/text/font/cast.hpp"
#include "morla_library/text/shared_casts.hpp"

namespace morla_library::text {

namespace {

namespace fnd = foundations;
namespace ty = fnd::ty;
using fnd::Str;
using fnd::ValueKind;
using morla_utils::err;

// Converts between script values and the typed text settings: fonts, size, costs, spacing and
// number styles. The casts test the kind of a value before they read it, or hand it to the font
// and enumeration casts, and the input functions report which types a cast takes. Costs go through
// one key table whose order both directions share. At the end, the value and hash functions of the
// generic field interface cover the types that need their own form.
constexpr std::array<std::string_view, 4> kCostKeys{"hyphenation", "runt", "widow", "orphan"};

// Both the error of smart_enum_from_value and the input functions take their type list from here,
// so the message and the reported types agree.
template <class E>
AcceptedTypes smart_enum_accepted() {
    return fnd::cast::accepted_types_union(fnd::enums::enum_accepted<E>(),
                                           AcceptedTypes::of_type(ty::kAutoType));
}

}  // namespace

// ---- fonts ------------------------------------------------------------------------

HintedResult<FontList> font_list_from_value(Value v) {
    // A lone string, symbol or dictionary stands for a list of one family, so "A" and ("A",) give
    // the same list.
    if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Dict)) {
        if (v.is(ValueKind::Symbol)) {
            // A symbol is turned into a string first, so the family cast below sees just strings
            // and dictionaries on this path.
            MORLA_TRY_ASSIGN(Str name, fnd::args::StrCast::cast(std::move(v)));
            v = Value::from_str(std::move(name));
        }
        MORLA_TRY_ASSIGN(FontFamily f, font::font_family_from_value(std::move(v)));
        return FontList{std::move(f)};
    }
    if (v.is(ValueKind::Array)) {
        // The empty array is refused here, so a list made by this cast has at least one family to
        // try.
        if (v.as_array().empty()) return err(diag::hinted_from_str("font fallback list must not be empty"));
        return list_from_array<FontFamily>(std::move(v.as_array()), [](Value item) {
            return font::font_family_from_value(std::move(item));
        });
    }
    return err(fnd::cast::expected_found_error(
        fnd::cast::accepted_types_of({&ty::kStrType, &ty::kDictType, &ty::kArrayType}), v));
}

// A family without a coverage limit is written as its bare name. With one it becomes a dictionary,
// for example (name: "A", covers: "latin-in-cjk").
Value font_family_into_value(const FontFamily& family) {
    if (!family.covers) return Value::from_str(Str(family.name));
    fnd::Dict d;
    d.insert(Str("name"), Value::from_str(Str(family.name)));
    // The coverage is a variant, and what is not LatinInCjk is read as a regex. A further
    // alternative would need its own branch, since std::get throws on a mismatch.
    if (std::holds_alternative<font::LatinInCjk>(*family.covers)) {
        d.insert(Str("covers"), Value::from_str("latin-in-cjk"));
    } else {
        d.insert(Str("covers"), fnd::value_from_dynamic(std::get<fnd::str::Regex>(*family.covers)));
    }
    return Value::from_dict(std::move(d));
}

Value font_list_into_value(const FontList& list) {
    // A list of one collapses to the family itself, so ("A",) reads back as "A". Two or more
    // families give an array in fallback order.
    if (list.size() == 1) return font_family_into_value(list.front());
    fnd::Array items;
    items.reserve(list.size());
    for (const FontFamily& f : list) items.push_back(font_family_into_value(f));
    return Value::from_array(std::move(items));
}

// A list takes whatever a single family takes, plus an array of them, as in font_list_from_value.
AcceptedTypes FontListCast::input() {
    return fnd::cast::accepted_types_union(font::font_family_accepted(),
                                           AcceptedTypes::of_type(ty::kArrayType));
}

HintedResult<font::FontStyle> FontStyleCast::cast(Value&& v) {
    return font::font_style_from_value(std::move(v));
}
AcceptedTypes FontStyleCast::input() { return font::font_style_accepted(); }
HintedResult<font::FontWeight> FontWeightCast::cast(Value&& v) {
    return font::font_weight_from_value(std::move(v));
}
AcceptedTypes FontWeightCast::input() { return font::font_weight_accepted(); }

HintedResult<font::FontStretch> FontStretchCast::cast(Value&& v) {
    // The kind test has to come before as_ratio, which reads the value as a ratio without asking
    // again here.
    if (!v.is(ValueKind::Ratio)) return err(fnd::cast::expected_found_type(ty::kRatioType, v));
    return font::FontStretch::from_ratio(v.as_ratio().get());
}
AcceptedTypes FontStretchCast::input() { return AcceptedTypes::of_type(ty::kRatioType); }

// ---- size ------------------------------------------------------------------------------

HintedResult<TextSize> text_size_from_value(Value v) {
    if (!v.is(ValueKind::Length)) return err(fnd::cast::expected_found_type(ty::kLengthType, v));
    return v.as_length();
}
AcceptedTypes TextSizeCast::input() { return AcceptedTypes::of_type(ty::kLengthType); }

// ---- costs ------------------------------------------------------------------------------

HintedResult<Costs> costs_from_value(Value v) {
    if (!v.is(ValueKind::Dict)) return err(fnd::cast::expected_found_type(ty::kDictType, v));
    // The dictionary is moved out of the value so that known keys can be removed from it. What
    // remains after the loop are the keys this cast does not know.
    fnd::Dict d = std::move(v.as_dict());
    Costs out;
    // Slot i belongs to key i of kCostKeys: index 2 pairs "widow" with out.widow. A change of
    // order in the table must be repeated here and in costs_into_value, or costs land in the wrong
    // field without a compile error.
    std::optional<layout::Ratio>* slots[] = {&out.hyphenation, &out.runt, &out.widow, &out.orphan};
    for (std::size_t i = 0; i < kCostKeys.size(); ++i) {
        std::optional<Value> x = d.remove(kCostKeys[i]);
        // A missing key leaves its slot empty, so a partial dictionary records just the costs that
        // were given.
        if (!x) continue;
        // The first cost that is not a ratio ends the cast, and the message describes that entry,
        // not the whole dictionary.
        if (!x->is(ValueKind::Ratio)) return err(fnd::cast::expected_found_type(ty::kRatioType, *x));
        *slots[i] = x->as_ratio();
    }
    // This must follow the loop: before it, the known keys would still be in the dictionary and
    // count as left over.
    MORLA_TRY(fnd::dict::finish(d, kCostKeys));
    return out;
}

// Writes the four keys in table order whether or not they were set. Reading the result back
// therefore gives four set costs, even where the original had empty slots.
Value costs_into_value(const Costs& costs) {
    fnd::Dict d;
    const std::optional<layout::Ratio>* slots[] = {&costs.hyphenation, &costs.runt, &costs.widow,
                                                   &costs.orphan};
    for (std::size_t i = 0; i < kCostKeys.size(); ++i) {
        // An unset cost shows as one, that is 100%. With only widow set to 50%, the result has 50%
        // for widow and 100% for the other three.
        d.insert(Str(kCostKeys[i]), Value::from_ratio(slots[i]->value_or(layout::Ratio::one())));
    }
    return Value::from_dict(std::move(d));
}

AcceptedTypes CostsCast::input() { return AcceptedTypes::of_type(ty::kDictType); }

// ---- small settings ------------------------------------------------------------------------

HintedResult<CjkLatinSpacing> CjkLatinSpacingCast::cast(Value&& v) {
    // Auto and none are the two real states of this setting, so none is a choice here and not a
    // missing value.
    if (v.is_auto()) return CjkLatinSpacing::Auto;
    if (v.is_none()) return CjkLatinSpacing::None;
    return err(fnd::cast::expected_found_error(input(), v));
}
AcceptedTypes CjkLatinSpacingCast::input() {
    return fnd::cast::accepted_types_of({&ty::kNoneType, &ty::kAutoType});
}

HintedResult<NumberType> number_type_from_value(Value v) {
    return fnd::enums::enum_from_value<NumberType>(std::move(v));
}
HintedResult<NumberWidth> number_width_from_value(Value v) {
    return fnd::enums::enum_from_value<NumberWidth>(std::move(v));
}

namespace {

// An enumeration's name, or auto; other values name both.
template <class E>
HintedResult<Smart<E>> smart_enum_from_value(Value v) {
    // Auto is handled before the enumeration is asked, and becomes an automatic Smart with no
    // value inside.
    if (v.is_auto()) return Smart<E>();
    // Testing first lets the error list auto beside the names of the enumeration. The conversion
    // below works on E alone and has no part in the auto case.
    if (!fnd::enums::enum_admits<E>(v))
        return err(fnd::cast::expected_found_error(smart_enum_accepted<E>(), v));
    MORLA_TRY_ASSIGN(E e, fnd::enums::enum_from_value<E>(std::move(v)));
    return Smart<E>::custom(e);
}

}  // namespace

HintedResult<Smart<NumberType>> SmartNumberTypeCast::cast(Value&& v) {
    return smart_enum_from_value<NumberType>(std::move(v));
}
AcceptedTypes SmartNumberTypeCast::input() { return smart_enum_accepted<NumberType>(); }
HintedResult<Smart<NumberWidth>> SmartNumberWidthCast::cast(Value&& v) {
    return smart_enum_from_value<NumberWidth>(std::move(v));
}
AcceptedTypes SmartNumberWidthCast::input() { return smart_enum_accepted<NumberWidth>(); }

HintedResult<std::uint32_t> AlternatesCast::cast(Value&& v) {
    return fnd::cast::alternates_from_value(std::move(v));
}
AcceptedTypes AlternatesCast::input() {
    return fnd::cast::accepted_types_of({&ty::kBoolType, &ty::kIntType});
}

HintedResult<Smart<WritingScript>> SmartWritingScriptCast::cast(Value&& v) {
    // Auto is taken out first, and everything else goes to the script cast, which also supplies
    // the error for a bad script.
    if (v.is_auto()) return Smart<WritingScript>();
    MORLA_TRY_ASSIGN(WritingScript s, fnd::enums::writing_script_from_value(std::move(v)));
    return Smart<WritingScript>::custom(s);
}
AcceptedTypes SmartWritingScriptCast::input() {
    return fnd::cast::accepted_types_of({&ty::kStrType, &ty::kAutoType});
}

AcceptedTypes top_edge_metric_cast_info() { return foundations::args::TopEdgeCast::input(); }

}  // namespace morla_library::text

namespace morla_library::foundations::field_value {

Value FieldValue<text::font::FontStyle>::into_value(text::font::FontStyle s) {
    return Value::from_str(text::font::font_style_name(s));
}

Value FieldValue<text::font::FontWeight>::into_value(text::font::FontWeight w) {
    // A weight equal to an entry of the name table is written as that name, and any other as its
    // number. The table is searched in order, so the first name wins if two share a value.
    const std::uint16_t n = w.to_number();
    for (const text::font::NamedWeight& named : text::font::kNamedWeights) {
        if (named.value == n) return Value::from_str(named.name);
    }
    return Value::from_int(n);
}

void FieldValue<text::Costs>::hash(const text::Costs& c, morla_utils::Hasher& h) {
    // A presence flag goes in before each value, which keeps the slots apart: X in hyphenation
    // alone hashes as 1, X, 0, 0, 0 and X in runt alone as 0, 1, X, 0, 0. An unset cost also feeds
    // different input than an explicit 100%, although both have the same value form.
    for (const auto* slot : {&c.hyphenation, &c.runt, &c.widow, &c.orphan}) {
        h.write_usize(slot->has_value() ? 1 : 0);
        if (*slot) slot->value().hash_into(h);
    }
}

Value FieldValue<enums::NumberType>::into_value(enums::NumberType t) {
    return Value::from_str(enums::enum_name(t));
}
Value FieldValue<enums::NumberWidth>::into_value(enums::NumberWidth w) {
    return Value::from_str(enums::enum_name(w));
}

}  // namespace morla_library::foundations::field_value
