// The smart quote element and the casts of its custom quotes.
#include "morla_library/text/smartquote_elem.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/str/str_unicode.hpp"
#include "morla_library/foundations/value/ty.hpp"

// Handles the custom marks of the smart quote element, from script value to typed pair and back. A
// pair comes from an array of two items or from a string of two characters; one cast adds auto to
// that, and the dictionary cast uses it for its double and single entries. A bare pair in place of
// a dictionary sets the double quotes. Hashing and the value form keep automatic and custom pairs
// apart.
MORLA_DEFINE_ELEMENT(morla_library::text::smartquote::SmartQuoteElem)

namespace morla_library::text::smartquote {

namespace fnd = foundations;
namespace cast = fnd::cast;
namespace ty = fnd::ty;
using fnd::ValueKind;
using morla_utils::CompactStr;
using morla_utils::err;

namespace {

// Symbols count as text too, and the string cast used in the pair functions turns them into
// strings.
bool is_text(const Value& v) noexcept { return v.is(ValueKind::Str) || v.is(ValueKind::Symbol); }

// "expected 2 {noun}s, found {n} {noun}", with "s" from 2 on.
CompactStr count_error(std::string_view noun, std::size_t n) {
    std::string out = "expected 2 ";
    out += noun;
    out += "s, found ";
    out += std::to_string(n);
    out += ' ';
    out += noun;
    if (n >= 2) out += 's';
    return CompactStr(out);
}

HintedResult<SmartQuoteSet> set_from_array(fnd::Array items) {
    // The length is checked before the two items are accessed by index.
    if (items.size() != 2) return err(diag::HintedString(count_error("quote", items.size())));
    // Asks for mutable access to the items so that they can be moved into the casts. Each mark may
    // be a string of any length here, unlike in the text form.
    std::span<Value> both = items.make_mut();
    MORLA_TRY_ASSIGN(Str open, fnd::args::StrCast::cast(std::move(both[0])));
    MORLA_TRY_ASSIGN(Str close, fnd::args::StrCast::cast(std::move(both[1])));
    return SmartQuoteSet{std::move(open), std::move(close)};
}

// Splits by grapheme cluster and not by byte: "«»" has four bytes but two clusters, and gives «
// and ». A letter with combining accents stays whole.
HintedResult<SmartQuoteSet> set_from_text(Value v) {
    MORLA_TRY_ASSIGN(Str text, fnd::args::StrCast::cast(std::move(v)));
    const std::string_view s = text.view();
    // The end of the first cluster, and the number of clusters.
    std::size_t count = 0;
    std::size_t first_end = 0;
    fnd::str::unicode::each_grapheme(s, [&](std::size_t, std::size_t end) {
        // Just the end of the first cluster is kept, but the walk goes on to the end of the string
        // because the error message needs the full count.
        if (++count == 1) first_end = end;
        return true;
    });
    // With exactly two clusters, what follows first_end is the second one, so a single split
    // position is enough.
    if (count != 2) return err(diag::HintedString(count_error("character", count)));
    return SmartQuoteSet{Str(s.substr(0, first_end)), Str(s.substr(first_end))};
}

cast::AcceptedTypes set_accepted() { return cast::accepted_types_of({&ty::kArrayType, &ty::kStrType}); }

void hash_set(const Smart<SmartQuoteSet>& s, morla_utils::Hasher& h) {
    // The flag separates an automatic set from a custom one, even from a pair of empty strings.
    h.write_usize(s.is_custom() ? 1 : 0);
    if (s.is_custom()) {
        h.write_str(s.get().open.view());
        h.write_str(s.get().close.view());
    }
}

Value set_into_value(const Smart<SmartQuoteSet>& s) {
    if (s.is_auto()) return Value::auto_();
    // An array can carry marks of several characters, such as « with a space, which the
    // two-character text form would refuse on reading back.
    return Value::from_array(fnd::Array{Value::from_str(s.get().open), Value::from_str(s.get().close)});
}

void plain_text(const Content& c, std::string& out) {
    // The plain text uses straight ASCII quotes whatever the language, and an unset double_ counts
    // as double.
    out += c.as<SmartQuoteElem>().double_.value_or(true) ? '"' : '\'';
}

}  // namespace

HintedResult<SmartQuoteSet> smart_quote_set_from_value(Value v) {
    if (v.is(ValueKind::Array)) return set_from_array(std::move(v.as_array()));
    if (is_text(v)) return set_from_text(std::move(v));
    return err(cast::expected_found_error(set_accepted(), v));
}

HintedResult<Smart<SmartQuoteSet>> smart_quote_set_or_auto_from_value(Value v) {
    if (v.is_auto()) return Smart<SmartQuoteSet>::auto_();
    // The kinds are checked here, before the plain pair cast, so that the error can list auto as
    // well. For an array or text of the wrong length, the count error of the inner cast is passed
    // on.
    if (!v.is(ValueKind::Array) && !is_text(v)) {
        return err(cast::expected_found_error(
            cast::accepted_types_union(set_accepted(), cast::AcceptedTypes::of_type(ty::kAutoType)), v));
    }
    MORLA_TRY_ASSIGN(SmartQuoteSet set, smart_quote_set_from_value(std::move(v)));
    return Smart<SmartQuoteSet>::custom(std::move(set));
}

HintedResult<SmartQuoteDict> smart_quote_dict_from_value(Value v) {
    if (v.is(ValueKind::Dict)) {
        static constexpr std::array<std::string_view, 2> kKeys{"double", "single"};
        // The entries are removed from the dictionary as they are read, so that the final check
        // sees just the keys that are neither "double" nor "single".
        fnd::Dict d = std::move(v.as_dict());
        SmartQuoteDict out;
        if (std::optional<Value> x = d.remove("double")) {
            MORLA_TRY_ASSIGN(out.double_, smart_quote_set_or_auto_from_value(std::move(*x)));
        }
        if (std::optional<Value> x = d.remove("single")) {
            MORLA_TRY_ASSIGN(out.single, smart_quote_set_or_auto_from_value(std::move(*x)));
        }
        MORLA_TRY(fnd::dict::finish(d, kKeys));
        return out;
    }
    // A bare pair customises the double quotes alone. The single ones stay automatic and so follow
    // the language in quotes_for_language.
    if (v.is(ValueKind::Array) || is_text(v)) {
        MORLA_TRY_ASSIGN(SmartQuoteSet set, smart_quote_set_from_value(std::move(v)));
        return SmartQuoteDict{Smart<SmartQuoteSet>::custom(std::move(set)), Smart<SmartQuoteSet>::auto_()};
    }
    return err(cast::expected_found_error(
        cast::accepted_types_of({&ty::kDictType, &ty::kArrayType, &ty::kStrType}), v));
}

// Both keys are written, with auto for a set that was not customised, so
// smart_quote_dict_from_value can read the result back.
Value smartquote_dict_into_value(const SmartQuoteDict& d) {
    fnd::Dict out;
    out.insert(Str("double"), set_into_value(d.double_));
    out.insert(Str("single"), set_into_value(d.single));
    return Value::from_dict(std::move(out));
}

const void* SmartQuoteElem::capability(fnd::content::CapabilityId id) {
    // The caller gets a pointer to this object, so it is static and outlives the call. A
    // capability is recognised by the address of its tag.
    static const fnd::content::PlainText kPlainText{&plain_text};
    return id == &fnd::content::PlainText::kTag ? &kPlainText : nullptr;
}

}  // namespace morla_library::text::smartquote

namespace morla_library::foundations::field_value {
void FieldValue<text::smartquote::SmartQuoteDict>::hash(const text::smartquote::SmartQuoteDict& d,
                                                        morla_utils::Hasher& h) {
    text::smartquote::hash_set(d.double_, h);
    text::smartquote::hash_set(d.single, h);
}
}  // namespace morla_library::foundations::field_value
