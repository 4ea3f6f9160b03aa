// String bodies that index, slice, segment, convert and normalise; the casts
// of the constructor and of `to-unicode` and `normalize`.
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/bytes_methods.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/str/str_methods.hpp"
#include "morla_library/foundations/str/str_unicode.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "morla_utils/pico.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::foundations::str {

namespace {

using diag::HintedString;
using morla_utils::err;

HintedString out_of_bounds(std::int64_t index, std::size_t len) {
    return diag::hinted_from_str("string index out of bounds (index: " + std::to_string(index) +
                                 ", len: " + std::to_string(len) + ")");
}
HintedString not_a_boundary(std::int64_t index) {
    return diag::hinted_from_str("string index " + std::to_string(index) + " is not a character boundary");
}

// The bytes [from, to) as a string: the receiver itself when that is all of
// it, otherwise a copy (inline up to 15 bytes).
Str substr(const Str& s, std::size_t from, std::size_t to) {
    if (from == 0 && to == s.size()) return s;
    return Str(s.view().substr(from, to - from));
}

// The order is part of the contract: the index of an entry is cast to `NormalizationForm`, and
// that number selects the normaliser in `unicode::normalize`. New entries or a new order must be
// matched in both places.
constexpr enums::EnumEntry kForms[] = {
    {"nfc", "Canonical composition where e.g. accented letters are turned into a\nsingle Unicode codepoint."},
    {"nfd",
     "Canonical decomposition where e.g. accented letters are split into a\nseparate base and diacritic."},
    {"nfkc", "Like NFC, but using the Unicode compatibility decompositions."},
    {"nfkd", "Like NFD, but using the Unicode compatibility decompositions."},
};

}  // namespace

// ---- casts --------------------------------------------------------------------

HintedResult<char32_t> char_from_value(Value value) {
    MORLA_TRY_ASSIGN(Str text, str_from_value(std::move(value)));
    const std::string_view s = text.view();
    if (!s.empty()) {
        std::size_t len = 0;
        const char32_t c = morla_utils::utf8::decode(s, 0, len);
        // The first character must use up all bytes. A precomposed "é" passes with 2 of 2; "e"
        // followed by a combining accent fails with 1 of 3, so this asks for one codepoint, not
        // one cluster.
        if (len == s.size()) return c;
    }
    return err(diag::hinted_from_str("expected exactly one character"));
}

// Names the types in the error of `to_str_from_value`, so it has to be kept in step with the cases
// of that switch.
cast::AcceptedTypes to_str_accepted_types() {
    return cast::accepted_types_of({&ty::kIntType, &ty::kFloatType, &ty::kDecimalType, &ty::kVersionType,
                                    &ty::kBytesType, &ty::kLabelType, &ty::kTypeType, &ty::kStrType});
}

HintedResult<ToStrValue> to_str_from_value(Value value) {
    switch (value.kind()) {
        case ValueKind::Int:
            // Integers stay numbers because `construct_impl` still has to apply the base; every
            // other kind becomes text here.
            return ToStrValue(value.as_int());
        case ValueKind::Float:
            return ToStrValue(Str(repr::float_display_text(value.as_float())));
        case ValueKind::Version:
            return ToStrValue(version::version_display(value.as_version()));
        case ValueKind::Bytes: {
            auto text = bytes::bytes_to_str(value.as_bytes());
            if (text.is_err()) return err(diag::hinted_from_str("bytes are not valid UTF-8"));
            return ToStrValue(std::move(text).value());
        }
        case ValueKind::Label:
            return ToStrValue(Str(morla_utils::pico::pico_resolve(value.as_label()).view()));
        case ValueKind::Decimal:
            return ToStrValue(Str(value.as_decimal().display_text()));
        case ValueKind::Type:
            return ToStrValue(Str(value.as_type_record().long_name));
        case ValueKind::Str:
        case ValueKind::Symbol: {
            MORLA_TRY_ASSIGN(Str text, str_from_value(std::move(value)));
            return ToStrValue(std::move(text));
        }
        default:
            // No case above that moves `value` falls through to this one, so the error can still
            // describe it.
            return err(cast::expected_found_error(to_str_accepted_types(), value));
    }
}

cast::AcceptedTypes normalization_form_accepted() { return enums::enum_accepted(kForms); }

HintedResult<NormalizationForm> normalization_form_from_value(Value value) {
    MORLA_TRY_ASSIGN(std::uint8_t i, enums::enum_index_from_value(std::move(value), kForms));
    return static_cast<NormalizationForm>(i);
}

// ---- bodies -------------------------------------------------------------------

HintedResult<std::size_t> resolve_string_index(std::string_view s, std::int64_t index) {
    // Turns a signed index into a byte offset. Negative values count from the end: in "abc", -1
    // gives 2, while -4 gives -1 and is rejected.
    const auto n = static_cast<std::int64_t>(s.size());  // strings stay far below 2^63 bytes
    std::int64_t r = index;
    // The builtin stores the sum in `r` before `r < 0` reads it, so the order of the two tests
    // matters. Messages use the index as given, not the resolved one.
    if (index < 0 && (__builtin_add_overflow(index, n, &r) || r < 0))
        return err(out_of_bounds(index, s.size()));
    // An index equal to the length is accepted, since a slice may begin or end there.
    if (r > n) return err(out_of_bounds(index, s.size()));
    const auto at = static_cast<std::size_t>(r);
    // In "é", index 1 lies within the two-byte character and is refused; cutting there would leave
    // invalid UTF-8.
    if (!unicode::is_char_boundary(s, at)) return err(not_a_boundary(index));
    return at;
}

HintedResult<Str> first_impl(const Str& self, std::optional<Str> fallback) {
    if (self.empty()) {
        // The fallback counts only for an empty string; otherwise it is ignored.
        if (fallback) return std::move(*fallback);
        return err(diag::hinted_from_str("string is empty"));
    }
    // Takes a whole grapheme cluster, so "\r\n" or a letter with its combining marks comes back in
    // one piece.
    return substr(self, 0, unicode::first_grapheme_end(self.view()));
}

HintedResult<Str> last_impl(const Str& self, std::optional<Str> fallback) {
    if (self.empty()) {
        if (fallback) return std::move(*fallback);
        return err(diag::hinted_from_str("string is empty"));
    }
    return substr(self, unicode::last_grapheme_start(self.view()), self.size());
}

HintedResult<Value> at_impl(const Str& self, std::int64_t index, std::optional<Value> fallback) {
    const std::string_view s = self.view();
    const auto n = static_cast<std::int64_t>(s.size());
    std::int64_t r = index;
    bool in_range = true;
    // Resolves the index like `resolve_string_index`, but only notes that it is out of range,
    // because that case may still be answered by the fallback.
    if (index < 0 && (__builtin_add_overflow(index, n, &r) || r < 0)) in_range = false;
    if (r > n) in_range = false;
    if (in_range) {
        const auto at = static_cast<std::size_t>(r);
        // Inside a character is an error of its own, default or not.
        if (!unicode::is_char_boundary(s, at)) return err(not_a_boundary(index));
        // The length itself passes the range test but has no character after it, so it goes on to
        // the fallback or the error.
        if (at < s.size()) {
            // The cluster end is measured from the start of the remaining text, so `at` is added
            // to get an offset into the whole string.
            const std::size_t end = at + unicode::first_grapheme_end(s.substr(at));
            return Value::from_str(substr(self, at, end));
        }
    }
    if (fallback) return std::move(*fallback);
    return err(diag::hinted_from_str(
        "no default value was specified and string index out of bounds (index: " + std::to_string(index) +
        ", len: " + std::to_string(s.size()) + ")"));
}

HintedResult<Str> slice_impl(const Str& self, std::int64_t start, std::optional<std::int64_t> end,
                             std::optional<std::int64_t> count) {
    if (end && count) return err(diag::hinted_from_str("`end` and `count` are mutually exclusive"));
    const std::string_view s = self.view();
    // The start is resolved first: a bad start is reported before a bad end, and the count needs
    // the resolved offset.
    MORLA_TRY_ASSIGN(std::size_t from, resolve_string_index(s, start));
    std::int64_t end_index = static_cast<std::int64_t>(s.size());
    if (end) {
        end_index = *end;
    } else if (count) {
        // The resolved start plus the count; past the integers is past the end.
        if (__builtin_add_overflow(static_cast<std::int64_t>(from), *count, &end_index)) {
            return err(out_of_bounds(std::numeric_limits<std::int64_t>::max(), s.size()));
        }
    }
    // An explicit end may be negative as well, and it meets the same range and boundary checks as
    // the start.
    MORLA_TRY_ASSIGN(std::size_t to, resolve_string_index(s, end_index));
    // An end before the start gives an empty string, not an error: on "hello", start 3 and end 1
    // become [3, 3).
    return substr(self, from, std::max(from, to));
}

Array clusters_impl(const Str& self) {
    Array out;
    if (self.empty()) return out;
    out.reserve(1);
    const std::string_view s = self.view();
    // The callback's return value says whether to go on; true visits every cluster.
    unicode::each_grapheme(s, [&](std::size_t a, std::size_t b) {
        out.push_back(Value::from_str(substr(self, a, b)));
        return true;
    });
    return out;
}

Array codepoints_impl(const Str& self) {
    const std::string_view s = self.view();
    Array out;
    // A character takes at most 4 bytes, so this is the smallest number of entries possible: 5
    // bytes hold at least 2 characters. The array may still grow.
    out.reserve((s.size() + 3) / 4);
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = unicode::char_len(s, i);
        out.push_back(Value::from_str(s.substr(i, len)));
        i += len;
    }
    return out;
}

Str rev_impl(const Str& self) {
    const std::string_view s = self.view();
    const std::size_t n = s.size();
    // Zero or one byte reads the same both ways, so the receiver is returned without a copy.
    if (n <= 1) return self;
    // Each cluster [a, b) lands at [n - b, n - a) of a buffer of equal size.
    Str out(s);
    char* dst = out.make_mut();
    const char* src = s.data();
    unicode::each_grapheme(s, [&](std::size_t a, std::size_t b) {
        // Clusters cover the text without gaps, so every byte of the buffer is overwritten. For
        // "ab\r\n", "a" goes to 3, "b" to 2 and the line break as a unit to 0, giving "\r\nba".
        std::memcpy(dst + (n - b), src + a, b - a);
        return true;
    });
    return out;
}

HintedResult<Str> from_unicode_impl(std::uint32_t value) {
    // Surrogates and values above 0x10FFFF are not Unicode scalar values and have no valid UTF-8
    // form.
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        // A 32-bit value needs at most 8 hexadecimal digits, so the buffer always has room and the
        // error code can be dropped.
        std::array<char, 16> hex{};
        auto [end, ec] = std::to_chars(hex.data(), hex.data() + hex.size(), value, 16);
        (void)ec;
        return err(diag::hinted_from_str("0x" + std::string(hex.data(), end) + " is not a valid codepoint"));
    }
    char buf[4];
    return Str(std::string_view(buf, morla_utils::utf8::encode(char32_t(value), buf)));
}

Str normalize_impl(const Str& self, NormalizationForm form) {
    bool unchanged = false;
    std::string out = unicode::normalize(self.view(), static_cast<int>(form), unchanged);
    // The flag decides, not the text: when nothing changed, `out` is empty and the receiver is the
    // result.
    if (unchanged) return self;
    return Str(out);
}

SourceResult<Str> construct_impl(ToStrValue value, std::optional<args::Spanned<std::int64_t>> base) {
    if (const std::int64_t* v = std::get_if<std::int64_t>(&value)) {
        std::int64_t b = 10;
        if (base) {
            b = base->v;
            // Base 1 gets its hint only for positive numbers, where repeating "1" gives the unary
            // form. Zero and negative numbers go on to the plain range error.
            if (b == 1 && *v > 0) {
                HintedString e("base must be between 2 and 36");
                e.push_hint(
                    CompactStr("generate a unary representation with `\"1\" * " + std::to_string(*v) + "`"));
                return err(diag::error_at_span_list_lib(base->span, std::move(e)));
            }
            if (b < 2 || b > 36) {
                return err(diag::error_at_span_list(base->span, CompactStr("base must be between 2 and 36")));
            }
        }
        return Str(repr::int_base_text(*v, static_cast<std::uint32_t>(b)));
    }
    // A base next to anything but an integer is an error even if it is 10, and the message points
    // at the base argument.
    if (base) {
        return err(diag::error_at_span_list(base->span, CompactStr("base is only supported for integers")));
    }
    return std::move(std::get<Str>(value));
}

}  // namespace morla_library::foundations::str
