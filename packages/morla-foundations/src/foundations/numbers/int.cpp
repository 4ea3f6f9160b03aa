// The int type's constructor, constants and bit and byte methods.
#include "morla_library/foundations/numbers/int.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "number_casts.hpp"

namespace morla_library::foundations::int_ {

namespace {

using cast::AcceptedTypes;
using morla_utils::err;
using numbers_detail::at_call;
using numbers_detail::I64Cast;
using numbers_detail::U32Cast;

// Shared by the ten records at the end of the file as their source_path. The view points at a
// string literal, so it stays valid for the whole run of the program.
constexpr std::string_view kSource = "foundations/int";
using IntFromAnyCast = args::FnCast<cast::IntFromAny, &cast::int_from_any>;

}  // namespace

// Sits between two anonymous namespaces because it needs external linkage, unlike the helpers
// around it. The parameter lists of from_bytes and to_bytes both call it.
AcceptedTypes endian_accepted() { return enums::enum_accepted<Endianness>(); }

namespace {

AcceptedTypes int_accepted() { return AcceptedTypes::of_type(ty::kIntType); }

// Converts the accepted non-string values; a string is handed back.
HintedResult<std::variant<std::int64_t, Str>> int_or_text(cast::IntFromAny any) {
    using R = std::variant<std::int64_t, Str>;
    // The case numbers are positions in the IntFromAny variant: bool, integer, float, decimal,
    // then string. Reordering its alternatives means renumbering these cases. An integer passes
    // through as it is, while true becomes 1 and false becomes 0.
    switch (any.index()) {
        case 0:
            return R(std::int64_t(std::get<0>(any) ? 1 : 0));
        case 1:
            return R(std::get<1>(any));
        case 2: {
            const double f = std::get<2>(any);
            // NaN has to be caught before the range test. It compares false with everything, so
            // the negated test below would report it as too large instead of giving 0.
            if (std::isnan(f)) return R(std::int64_t(0));
            // 2^63 and beyond (and the infinities) do not fit.
            if (!(std::fabs(f) < 9223372036854775808.0))
                return err(diag::hinted_from_str("number too large"));
            // Truncation drops the fraction toward zero, so 2.7 gives 2 and -2.7 gives -2. The
            // range check must stay in front of the cast, because converting a double that does
            // not fit an int64 is undefined behaviour.
            return R(static_cast<std::int64_t>(std::trunc(f)));
        }
        case 3: {
            std::optional<std::int64_t> i = std::get<3>(any).to_i64();
            if (!i) return err(diag::hinted_from_str("number too large"));
            return R(*i);
        }
        // Index 4 is the string. It is moved out unparsed, since only construct knows the base;
        // construct tells the two outcomes apart by the index of the returned variant.
        default:
            return R(std::move(std::get<4>(any)));
    }
}

// Maps an ASCII digit or letter to its value in bases up to 36: '7' gives 7, and both 'f' and 'F'
// give 15. Every other byte gives 99, which is above the largest base construct lets through, so
// the comparison in parse_magnitude rejects it without a separate error path.
int digit_value(unsigned char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// The magnitude of an optional "+" and digits.
morla_utils::Result<std::uint64_t, IntParseFailure> parse_magnitude(std::string_view s,
                                                                    std::uint32_t base) noexcept {
    // Empty text and a lone "+" fail differently: "" reports Empty, while "+" reports
    // InvalidDigit. As parse_int strips its minus sign first, a lone "-" arrives here as empty
    // text and reports Empty.
    if (s.empty()) return err(IntParseFailure::Empty);
    if (s[0] == '+') {
        s.remove_prefix(1);
        if (s.empty()) return err(IntParseFailure::InvalidDigit);
    }
    std::uint64_t acc = 0;
    // Digits are folded in from the left. For "ff" in base 16, acc goes 0, 15, then 15 * 16 + 15 =
    // 255. The loop stops at the first problem, so a bad digit after the point of overflow is not
    // the one reported.
    for (unsigned char c : s) {
        const int d = digit_value(c);
        if (d >= static_cast<int>(base)) return err(IntParseFailure::InvalidDigit);
        // The short circuit matters: the digit is added only if the multiplication fitted in 64
        // bits. This guards just the unsigned range; parse_int applies the tighter signed limits
        // afterwards.
        if (__builtin_mul_overflow(acc, std::uint64_t(base), &acc) ||
            __builtin_add_overflow(acc, std::uint64_t(d), &acc)) {
            return err(IntParseFailure::PosOverflow);
        }
    }
    return acc;
}

// These defaults are handed to the parameter lists as function pointers. The native bodies do not
// read them but repeat the same values as their own fallbacks (base 10, size 8, little endian,
// signed, not logical), so a changed default has to be changed in both places.
Value default_endian() { return Value::from_str("little"); }
Value default_true() { return Value::from_bool(true); }
Value default_false() { return Value::from_bool(false); }
Value default_size() { return Value::from_int(8); }
Value default_base() { return Value::from_int(10); }

AcceptedTypes returns_int() { return int_accepted(); }
AcceptedTypes returns_bytes() { return AcceptedTypes::of_type(ty::kBytesType); }

// The methods read their receiver through this before any other positional argument, so the
// receiver is expected first and operands such as "rhs" or "shift" follow it.
SourceResult<std::int64_t> take_self(Args& args) { return args::expect_positional<I64Cast>(args, "self"); }

// ---- parameter lists ----

std::vector<native::ParamInfo> construct_params() {
    // The five accepted types match the five alternatives that int_or_text handles. Accepting a
    // further type here also needs a case there.
    return {
        native::param_positional("value",
                                 cast::accepted_types_of({&ty::kIntType, &ty::kBoolType, &ty::kFloatType,
                                                          &ty::kDecimalType, &ty::kStrType}),
                                 "The value that should be converted to an integer.",
                                 "i64::construct::value"),
        native::param_named("base", int_accepted(),
                            "The base (radix) for parsing a string; only allowed for strings.", &default_base,
                            "i64::construct::base"),
    };
}
std::vector<native::ParamInfo> signum_params() {
    return {native::param_self(int_accepted(), "i64::signum::self_")};
}
std::vector<native::ParamInfo> bit_not_params() {
    return {native::param_self(int_accepted(), "i64::bit_not::self_")};
}

// Builds the parameter list of a two-operand method. The name is both pasted and stringised, so
// bit_and yields the function bit_and_params and the identifiers "i64::bit_and::self_" and
// "i64::bit_and::rhs". It must therefore equal the method name used in the record.
#define MORLA_INT_BINARY_PARAMS(fn, docs)                                                    \
    std::vector<native::ParamInfo> fn##_params() {                                           \
        return {native::param_self(int_accepted(), "i64::" #fn "::self_"),                   \
                native::param_positional("rhs", int_accepted(), docs, "i64::" #fn "::rhs")}; \
    }
MORLA_INT_BINARY_PARAMS(bit_and, "The right-hand operand of the bitwise AND.")
MORLA_INT_BINARY_PARAMS(bit_or, "The right-hand operand of the bitwise OR.")
MORLA_INT_BINARY_PARAMS(bit_xor, "The right-hand operand of the bitwise XOR.")
#undef MORLA_INT_BINARY_PARAMS

std::vector<native::ParamInfo> bit_lshift_params() {
    return {native::param_self(int_accepted(), "i64::bit_lshift::self_"),
            native::param_positional("shift", int_accepted(),
                                     "The amount of bits to shift. Must not be negative.",
                                     "i64::bit_lshift::shift")};
}
std::vector<native::ParamInfo> bit_rshift_params() {
    return {
        native::param_self(int_accepted(), "i64::bit_rshift::self_"),
        native::param_positional("shift", int_accepted(),
                                 "The amount of bits to shift. Must not be negative.",
                                 "i64::bit_rshift::shift"),
        native::param_named("logical", AcceptedTypes::of_type(ty::kBoolType),
                            "Toggles whether a logical (unsigned) right shift should be performed instead of "
                            "an arithmetic right shift.",
                            &default_false, "i64::bit_rshift::logical")};
}
std::vector<native::ParamInfo> from_bytes_params() {
    return {native::param_positional(
                "bytes", AcceptedTypes::of_type(ty::kBytesType),
                "The bytes that should be converted to an integer. Must be of length at most 8.",
                "i64::from_bytes::bytes"),
            native::param_named("endian", endian_accepted(), "The endianness of the conversion.",
                                &default_endian, "i64::from_bytes::endian"),
            native::param_named("signed", AcceptedTypes::of_type(ty::kBoolType),
                                "Whether the bytes should be treated as a signed integer.", &default_true,
                                "i64::from_bytes::signed")};
}
std::vector<native::ParamInfo> to_bytes_params() {
    return {native::param_self(int_accepted(), "i64::to_bytes::self_"),
            native::param_named("endian", endian_accepted(), "The endianness of the conversion.",
                                &default_endian, "i64::to_bytes::endian"),
            native::param_named("size", int_accepted(), "The size in bytes of the resulting bytes.",
                                &default_size, "i64::to_bytes::size")};
}

// Fills a new scope on each call with the two limits and the nine methods. A new native needs an
// entry in this list besides its record. kConstruct is left out because it is handed over
// separately by constructor_record.
scope::Scope build_scope() {
    scope::Scope s;
    s.define_value("max", Value::from_int(std::numeric_limits<std::int64_t>::max()));
    s.define_value("min", Value::from_int(std::numeric_limits<std::int64_t>::min()));
    for (const NativeFuncRecord* r : {&kSignum, &kBitNot, &kBitAnd, &kBitOr, &kBitXor, &kBitLshift,
                                      &kBitRshift, &kFromBytes, &kToBytes}) {
        s.define_native(*r);
    }
    return s;
}

}  // namespace

// ---- cores ------------------------------------------------------------------

HintedResult<Endianness> endianness_from_value(Value v) {
    return enums::enum_from_value<Endianness>(std::move(v));
}

// Takes integers only and converts nothing: 2.0 or true fails with the expected-type error. Zero
// is refused, while negative steps such as -1 pass.
HintedResult<std::int64_t> nonzero_step_from_value(Value v) {
    if (!v.is(ValueKind::Int)) return err(cast::expected_found_type(ty::kIntType, v));
    if (v.as_int() == 0) return err(diag::hinted_from_str("number must not be zero"));
    return v.as_int();
}

// Strips a leading ASCII or Unicode minus, parses the rest as an unsigned magnitude and then
// applies the sign. The base is not checked here; construct makes sure it lies between 2 and 36
// before calling.
morla_utils::Result<std::int64_t, IntParseFailure> parse_int(std::string_view text,
                                                             std::uint32_t base) noexcept {
    constexpr std::string_view kMinusSign = "\u2212";
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    } else if (text.starts_with(kMinusSign)) {
        negative = true;
        // U+2212 takes three bytes in UTF-8, so the whole length of the sign is removed rather
        // than a single character.
        text.remove_prefix(kMinusSign.size());
    }
    auto magnitude = parse_magnitude(text, base);
    if (magnitude.is_err()) return err(magnitude.error());
    const std::uint64_t m = magnitude.value();
    // The two signs have different limits: a magnitude of exactly 2^63 is valid with a minus and
    // too large without one. That is why the negative test uses > and the positive one >=.
    constexpr std::uint64_t kLimit = std::uint64_t(1) << 63;
    if (negative) {
        if (m > kLimit) return err(IntParseFailure::NegOverflow);
        // Negating in unsigned arithmetic avoids signed overflow. For m = 5, ~m + 1 is 2^64 - 5,
        // which converts to -5; for m = 0 it wraps back to 0.
        return static_cast<std::int64_t>(~m + 1);  // exactly 2^63 wraps to the minimum
    }
    if (m >= kLimit) return err(IntParseFailure::PosOverflow);
    return static_cast<std::int64_t>(m);
}

StrResult<std::int64_t> int_from_bytes(std::span<const std::uint8_t> bytes, Endianness endian,
                                       bool is_signed) {
    const std::size_t n = bytes.size();
    // No bytes means 0. The early return also protects the sign test below, where 8 * n - 1 would
    // wrap around for n = 0 and give an invalid shift count.
    if (n == 0) return std::int64_t(0);
    if (n > 8) return err(CompactStr("too many bytes to convert to a 64 bit number"));
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Bytes are consumed from most to least significant, so little-endian input is read from
        // its end. For FF 01 in little endian, bits becomes 0x01 and then 0x01FF, which is 511; in
        // big endian the same bytes give 0xFF01.
        const std::uint8_t b = endian == Endianness::Big ? bytes[i] : bytes[n - 1 - i];
        bits = (bits << 8) | b;
    }
    // Looks at the highest bit of the input, not of the 64-bit word: bit 7 for one byte, bit 15
    // for two.
    const bool top_set = (bits >> (8 * n - 1)) & 1;
    if (top_set) {
        if (is_signed) {
            // Sign extension fills the bits above the input with ones: a single FF becomes all
            // ones, which is -1, while unsigned it stays 255. Eight bytes fill the word already,
            // and shifting by 64 would be undefined, hence the test on n.
            if (n < 8) bits |= ~std::uint64_t(0) << (8 * n);
        } else if (n == 8) {
            // An unsigned value of 2^63 or more has no signed 64-bit form.
            return err(CompactStr("the result is too large"));
        }
    }
    return static_cast<std::int64_t>(bits);
}

// Writes the low bytes of the two's complement form into exactly size bytes. Excess room is filled
// with the sign, so -2 in ten bytes is FE and nine FF in little endian. A smaller size drops the
// high bytes without an error: 258 in one byte is 02.
std::vector<std::uint8_t> int_to_bytes(std::int64_t value, Endianness endian, std::size_t size) {
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    const std::uint8_t pad = value < 0 ? 0xFF : 0x00;
    std::vector<std::uint8_t> out(size, pad);
    // At most eight bytes carry data, which also keeps the shift count below 64. Positions past
    // those keep the padding the vector was created with.
    const std::size_t kept = size < 8 ? size : 8;
    for (std::size_t i = 0; i < kept; ++i) {
        const std::uint8_t b = static_cast<std::uint8_t>(bits >> (8 * i));
        if (endian == Endianness::Little) {
            out[i] = b;
        } else {
            // The least significant byte goes last, so the padding ends up in front: 1 in two
            // bytes gives 00 01.
            out[size - 1 - i] = b;
        }
    }
    return out;
}

// ---- natives ----------------------------------------------------------------

SourceResult<Value> construct(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto value, args::expect_positional<args::WithSpan<IntFromAnyCast>>(args, "value"));
    MORLA_TRY_ASSIGN(std::optional<args::Spanned<std::int64_t>> base,
                     args::cast_named_arg_base_integer(args));
    // All arguments are read before finish is called, and conversion starts only after it
    // succeeds. Argument errors are thus reported ahead of errors about the value itself.
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(auto converted, diag::hinted_at_span(int_or_text(std::move(value.v)), value.span));
    if (converted.index() == 0) {
        // Reached for values that were numeric or boolean from the start. Even an explicit base of
        // 10 is refused here, with the error placed on the base argument.
        if (base) return err(diag::error_at_span_list(base->span, "base is only supported for strings"));
        return Value::from_int(std::get<0>(converted));
    }
    std::uint32_t radix = 10;
    if (base) {
        // The range is tested on the 64-bit value, before narrowing. Cast first, a base of 2^32 +
        // 10 would turn into 10 and be accepted.
        if (base->v < 2 || base->v > 36) {
            return err(diag::error_at_span_list(base->span, "base must be between 2 and 36"));
        }
        radix = static_cast<std::uint32_t>(base->v);
    }
    auto parsed = parse_int(std::get<1>(converted).view(), radix);
    if (parsed.is_err()) {
        // The base is passed to the error builder only if the caller gave one, so it can tell an
        // explicit base from the implied 10.
        std::optional<std::uint32_t> named;
        if (base) named = radix;
        return err(diag::error_at_span_list_lib(value.span, diag::int_parse_error(parsed.error(), named)));
    }
    return Value::from_int(parsed.value());
}

SourceResult<Value> signum(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t self, take_self(args));
    MORLA_TRY(args.finish());
    return Value::from_int(self > 0 ? 1 : (self < 0 ? -1 : 0));
}

SourceResult<Value> bit_not(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t self, take_self(args));
    MORLA_TRY(args.finish());
    // In two's complement this equals -self - 1, so 5 gives -6 and -1 gives 0. It cannot overflow.
    return Value::from_int(~self);
}

namespace {

// Common body of the three binary bit methods: it reads both operands, finishes the arguments and
// applies op. The operations work on the two's complement bits, so negative operands need no
// special case; for instance -1 AND 10 is 10.
template <class Op>
SourceResult<Value> bitwise(Args& args, Op op) {
    MORLA_TRY_ASSIGN(std::int64_t self, take_self(args));
    MORLA_TRY_ASSIGN(std::int64_t rhs, args::expect_positional<I64Cast>(args, "rhs"));
    MORLA_TRY(args.finish());
    return Value::from_int(op(self, rhs));
}

}  // namespace

SourceResult<Value> bit_and(Engine&, const Context&, Args& args) {
    return bitwise(args, [](std::int64_t a, std::int64_t b) { return a & b; });
}
SourceResult<Value> bit_or(Engine&, const Context&, Args& args) {
    return bitwise(args, [](std::int64_t a, std::int64_t b) { return a | b; });
}
SourceResult<Value> bit_xor(Engine&, const Context&, Args& args) {
    return bitwise(args, [](std::int64_t a, std::int64_t b) { return a ^ b; });
}

SourceResult<Value> bit_lshift(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t self, take_self(args));
    MORLA_TRY_ASSIGN(std::uint32_t shift, args::expect_positional<U32Cast>(args, "shift"));
    MORLA_TRY(args.finish());
    // Shifting a 64-bit value by 64 or more is undefined in C++, so it is refused. The count is
    // already unsigned, which leaves only the upper bound to test.
    if (shift >= 64) return err(at_call(args, "the result is too large"));
    // The shift runs on the unsigned form and the bits are then read as signed again. Bits pushed
    // past the top are lost without an error, and the sign can change: 1 shifted by 63 is the
    // minimum integer.
    return Value::from_int(static_cast<std::int64_t>(static_cast<std::uint64_t>(self) << shift));
}

SourceResult<Value> bit_rshift(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t self, take_self(args));
    MORLA_TRY_ASSIGN(std::uint32_t shift, args::expect_positional<U32Cast>(args, "shift"));
    MORLA_TRY_ASSIGN(std::optional<bool> logical, args::cast_named_arg_boolean(args, "logical"));
    MORLA_TRY(args.finish());
    // A logical shift brings in zeros, so -1 shifted by 60 gives 15. From 64 on no original bit
    // would remain, and the result is given as 0 directly because the C++ shift would be
    // undefined.
    if (logical.value_or(false)) {
        if (shift >= 64) return Value::from_int(0);
        return Value::from_int(static_cast<std::int64_t>(static_cast<std::uint64_t>(self) >> shift));
    }
    // An arithmetic shift brings in copies of the sign bit. Clamping the count to 63 gives the
    // same result as any larger count while staying defined: -8 shifted by 100 is -1, and 5
    // shifted by 100 is 0.
    return Value::from_int(self >> (shift > 63 ? 63 : shift));
}

SourceResult<Value> from_bytes(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::optional<Bytes> bytes, args::cast_positional_arg_bytes(args));
    // This cast yields an empty optional when the argument is absent, unlike expect_positional in
    // the other methods, so the missing-argument error is raised by hand.
    if (!bytes) return err(diag::diagnostic_list_of(args.missing_argument("bytes")));
    MORLA_TRY_ASSIGN(std::optional<Endianness> endian, args::cast_named_arg_endian(args));
    MORLA_TRY_ASSIGN(std::optional<bool> is_signed, args::cast_named_arg_boolean(args, "signed"));
    MORLA_TRY(args.finish());
    StrResult<std::int64_t> r =
        int_from_bytes(bytes->as_slice(), endian.value_or(Endianness::Little), is_signed.value_or(true));
    // int_from_bytes knows nothing of source positions and returns a plain message. The span of
    // the whole argument list is attached here.
    MORLA_TRY_ASSIGN(std::int64_t value, diag::message_result_at(std::move(r), args.span));
    return Value::from_int(value);
}

SourceResult<Value> to_bytes(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::int64_t self, take_self(args));
    MORLA_TRY_ASSIGN(std::optional<Endianness> endian, args::cast_named_arg_endian(args));
    MORLA_TRY_ASSIGN(std::optional<std::uint64_t> size,
                     args::cast_named_arg_nonnegative_integer(args, "size"));
    MORLA_TRY(args.finish());
    const std::uint64_t n = size.value_or(8);
    // The limit is checked before int_to_bytes allocates the buffer and before the 64-bit size is
    // narrowed to size_t. A size of 0 passes and gives empty bytes.
    if (n > kMaxToBytesSize) return err(at_call(args, "size is too large"));
    return Value::from_bytes(
        Bytes(int_to_bytes(self, endian.value_or(Endianness::Little), static_cast<std::size_t>(n))));
}

// ---- records ----------------------------------------------------------------

const NativeFuncRecord kConstruct = {
    .call = &construct,
    .name = "int",
    .title = "Construct",
    .docs =
        "Converts a value to an integer. Raises an error if there is an attempt to produce an integer larger "
        "than the maximum 64-bit signed integer or smaller than the minimum 64-bit signed integer.",
    .source_path = kSource,
    .qualified_name = "i64::construct",
    .params = &construct_params,
    .returns = &returns_int,
};
const NativeFuncRecord kSignum = {
    .call = &signum,
    .name = "signum",
    .title = "Signum",
    .docs = "Calculates the sign of an integer: 1 if positive, -1 if negative, 0 if zero.",
    .source_path = kSource,
    .qualified_name = "i64::signum",
    .params = &signum_params,
    .returns = &returns_int,
};
// The name has a hyphen while qualified_name has an underscore. The identifiers in the parameter
// lists are built on the qualified form, so the two have to be renamed together.
const NativeFuncRecord kBitNot = {
    .call = &bit_not,
    .name = "bit-not",
    .title = "Bitwise NOT",
    .docs = "Calculates the bitwise NOT of an integer.",
    .source_path = kSource,
    .qualified_name = "i64::bit_not",
    .params = &bit_not_params,
    .returns = &returns_int,
};
const NativeFuncRecord kBitAnd = {
    .call = &bit_and,
    .name = "bit-and",
    .title = "Bitwise AND",
    .docs = "Calculates the bitwise AND between two integers.",
    .source_path = kSource,
    .qualified_name = "i64::bit_and",
    .params = &bit_and_params,
    .returns = &returns_int,
};
const NativeFuncRecord kBitOr = {
    .call = &bit_or,
    .name = "bit-or",
    .title = "Bitwise OR",
    .docs = "Calculates the bitwise OR between two integers.",
    .source_path = kSource,
    .qualified_name = "i64::bit_or",
    .params = &bit_or_params,
    .returns = &returns_int,
};
const NativeFuncRecord kBitXor = {
    .call = &bit_xor,
    .name = "bit-xor",
    .title = "Bitwise XOR",
    .docs = "Calculates the bitwise XOR between two integers.",
    .source_path = kSource,
    .qualified_name = "i64::bit_xor",
    .params = &bit_xor_params,
    .returns = &returns_int,
};
const NativeFuncRecord kBitLshift = {
    .call = &bit_lshift,
    .name = "bit-lshift",
    .title = "Bitwise Left Shift",
    .docs = "Shifts the operand's bits to the left by the specified amount.",
    .source_path = kSource,
    .qualified_name = "i64::bit_lshift",
    .params = &bit_lshift_params,
    .returns = &returns_int,
};
const NativeFuncRecord kBitRshift = {
    .call = &bit_rshift,
    .name = "bit-rshift",
    .title = "Bitwise Right Shift",
    .docs =
        "Shifts the operand's bits to the right by the specified amount. Performs an arithmetic shift by "
        "default (extends the sign bit to the left, such that negative numbers stay negative), but that can "
        "be changed by the `logical` parameter.",
    .source_path = kSource,
    .qualified_name = "i64::bit_rshift",
    .params = &bit_rshift_params,
    .returns = &returns_int,
};
const NativeFuncRecord kFromBytes = {
    .call = &from_bytes,
    .name = "from-bytes",
    .title = "From Bytes",
    .docs = "Converts bytes to an integer.",
    .source_path = kSource,
    .qualified_name = "i64::from_bytes",
    .params = &from_bytes_params,
    .returns = &returns_int,
};
// The one record here whose result is declared as bytes rather than an integer.
const NativeFuncRecord kToBytes = {
    .call = &to_bytes,
    .name = "to-bytes",
    .title = "To Bytes",
    .docs = "Converts an integer to bytes.",
    .source_path = kSource,
    .qualified_name = "i64::to_bytes",
    .params = &to_bytes_params,
    .returns = &returns_bytes,
};

const NativeFuncRecord* constructor_record() { return &kConstruct; }
scope::Scope int_scope() { return build_scope(); }

}  // namespace morla_library::foundations::int_
