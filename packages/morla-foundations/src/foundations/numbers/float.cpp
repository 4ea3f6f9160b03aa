// The float type's constructor, constants and methods.
#include "morla_library/foundations/numbers/float.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <variant>

#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/numbers/decimal.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/ascii.hpp"
#include "number_casts.hpp"

namespace morla_library::foundations::float_ {

namespace {

using cast::AcceptedTypes;
using morla_utils::err;
using numbers_detail::at_call;
using numbers_detail::F64Cast;
using numbers_detail::U32Cast;

constexpr std::string_view kSource = "foundations/float";

// Wraps the free function cast::float_from_any in a type, so that construct can pass it as a
// template argument to args::WithSpan and get the span along with the result.
struct FloatFromAnyCast {
    using Output = cast::FloatFromAny;
    static diag::HintedResult<Output> cast(Value&& v) { return cast::float_from_any(std::move(v)); }
};

// A plain range test does not depend on the locale, and a negative char simply fails it.
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Digits with an optional fraction (at least one digit in all) and an
// optional exponent. from_chars accepts more (hex, "nan(...)"), so the
// grammar is checked first.
bool is_decimal_number(std::string_view s) noexcept {
    std::size_t i = 0, digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    // The count covers both sides of the point, so "5." and ".5" pass while "." and the empty text
    // fail.
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
        // An exponent mark needs digits after it: "1e" and "1e+" are rejected.
        if (exp_digits == 0) return false;
    }
    // Anything left over makes the text invalid, as in "1.5x" or "1 ".
    return i == s.size();
}

// Whether a decimal number text (already checked) is below 1 in magnitude by
// its decimal exponent: only asked for texts out of the float range.
bool below_one(std::string_view s) noexcept {
    const std::size_t e = s.find_first_of("eE");
    // Without an exponent mark, e is npos and substr keeps the whole text.
    const std::string_view mantissa = s.substr(0, e);
    std::int64_t exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        bool neg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
        for (; i < s.size(); ++i) {
            // Digits stop counting once the exponent reaches 1000000000. The largest value it can
            // take is 9999999999, so a very long exponent cannot overflow the integer yet still
            // outweighs a mantissa of ordinary length.
            if (exponent < 1000000000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (neg) exponent = -exponent;
    }
    const std::size_t point = mantissa.find('.');
    const std::size_t int_len = point == std::string_view::npos ? mantissa.size() : point;
    std::int64_t position = 0;  // decimal exponent of the first significant digit, plus one
    bool found = false;
    for (std::size_t i = 0; i < mantissa.size() && !found; ++i) {
        if (mantissa[i] == '.' || mantissa[i] == '0') continue;
        found = true;
        // With the point at int_len, "123.4" gives 3 - 0 = 3, "0.5" gives -(2 - 1 - 1) = 0 and
        // "0.05" gives -(3 - 1 - 1) = -1. A result of zero or less means that the mantissa is
        // below 1.
        position = i < int_len ? std::int64_t(int_len - i) : -std::int64_t(i - int_len - 1);
    }
    // The exponent shifts that position: "123e400" gives 3 + 400 = 403, so not below 1, while
    // "0.05e-400" gives -1 - 400 = -401, so below. A mantissa of zeros alone has no significant
    // digit and counts as below 1 whatever its exponent.
    return !found || position + exponent <= 0;
}

// Writes the low n bytes of bits and replaces whatever out held. Byte i counts from the least
// significant end, so it goes to index i for little endian and to the mirrored index for big. The
// float 1.0 in four bytes is 00 00 80 3F little and 3F 80 00 00 big.
void put_bits(std::vector<std::uint8_t>& out, std::uint64_t bits, std::size_t n, Endianness endian) {
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = static_cast<std::uint8_t>(bits >> (8 * i));
        out[endian == Endianness::Little ? i : n - 1 - i] = b;
    }
}

// The inverse of put_bits. It takes the most significant byte first, which is the last one in
// little endian, and shifts earlier bytes up. Four bytes leave the upper half zero. More than
// eight would push the first ones out, so callers check the length beforehand.
std::uint64_t get_bits(std::span<const std::uint8_t> bytes, Endianness endian) {
    std::uint64_t bits = 0;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        bits = (bits << 8) | (endian == Endianness::Big ? bytes[i] : bytes[n - 1 - i]);
    }
    return bits;
}

AcceptedTypes float_accepted() { return AcceptedTypes::of_type(ty::kFloatType); }
using int_::endian_accepted;
AcceptedTypes returns_float() { return float_accepted(); }
AcceptedTypes returns_bool() { return AcceptedTypes::of_type(ty::kBoolType); }
AcceptedTypes returns_bytes() { return AcceptedTypes::of_type(ty::kBytesType); }
// This default and the one for size only feed the parameter descriptions. The methods apply their
// own fallbacks with value_or, so a change here has to be repeated in from_bytes and to_bytes.
Value default_endian() { return Value::from_str("little"); }
Value default_size() { return Value::from_int(8); }

std::vector<native::ParamInfo> construct_params() {
    return {
        native::param_positional("value",
                                 cast::accepted_types_of({&ty::kFloatType, &ty::kBoolType, &ty::kIntType,
                                                          &ty::kDecimalType, &ty::kRatioType, &ty::kStrType}),
                                 "The value that should be converted to a float.", "f64::construct::value")};
}
std::vector<native::ParamInfo> is_nan_params() {
    return {native::param_self(float_accepted(), "f64::is_nan::self_")};
}
std::vector<native::ParamInfo> is_infinite_params() {
    return {native::param_self(float_accepted(), "f64::is_infinite::self_")};
}
std::vector<native::ParamInfo> signum_params() {
    return {native::param_self(float_accepted(), "f64::signum::self_")};
}
std::vector<native::ParamInfo> from_bytes_params() {
    return {native::param_positional(
                "bytes", AcceptedTypes::of_type(ty::kBytesType),
                "The bytes that should be converted to a float. Must have a length of either 4 "
                "or 8.",
                "f64::from_bytes::bytes"),
            native::param_named("endian", endian_accepted(), "The endianness of the conversion.",
                                &default_endian, "f64::from_bytes::endian")};
}
std::vector<native::ParamInfo> to_bytes_params() {
    return {native::param_self(float_accepted(), "f64::to_bytes::self_"),
            native::param_named("endian", endian_accepted(), "The endianness of the conversion.",
                                &default_endian, "f64::to_bytes::endian"),
            native::param_named("size", AcceptedTypes::of_type(ty::kIntType),
                                "The size of the resulting bytes. This must be either 4 or 8.", &default_size,
                                "f64::to_bytes::size")};
}

// Reads the receiver as the next positional argument, so a method has to call this before it takes
// any other positional one.
SourceResult<double> take_self(Args& args) { return args::expect_positional<F64Cast>(args, "self"); }

}  // namespace

// Built from a fixed bit pattern, so each call returns the same bits, which matters once a NaN is
// written out by float_to_bytes.
double quiet_nan() noexcept { return std::bit_cast<double>(std::uint64_t(0x7FF8000000000000)); }

// Returns nothing for text that is not a number. Spaces are not trimmed, so " 1" fails, and so
// does the empty text. The steps are: normalise the minus sign, strip one sign, try the special
// words, then check the grammar and convert.
std::optional<double> parse_float(std::string_view text) {
    // U+2212 reads as "-".
    std::string s;
    s.reserve(text.size());
    constexpr std::string_view kMinusSign = "\u2212";
    for (std::size_t i = 0; i < text.size();) {
        // The sign takes several bytes in UTF-8, so the index skips them together. It is replaced
        // wherever it stands, which also covers the exponent, as in 1e−3.
        if (text.substr(i).starts_with(kMinusSign)) {
            s.push_back('-');
            i += kMinusSign.size();
        } else {
            s.push_back(text[i++]);
        }
    }
    std::string_view body = s;
    bool negative = false;
    // The sign comes off here because from_chars does not accept a leading plus. Only one is
    // removed: "--1" leaves "-1", which the grammar check rejects.
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    double value;
    // The words have to be tried before the grammar check, which would reject them for having no
    // digits. Case does not matter, so "INF" works.
    if (morla_utils::ascii_iequals(body, "inf") || morla_utils::ascii_iequals(body, "infinity")) {
        value = std::numeric_limits<double>::infinity();
    } else if (morla_utils::ascii_iequals(body, "nan")) {
        value = quiet_nan();
    } else {
        if (!is_decimal_number(body)) return std::nullopt;
        // Out-of-range texts round to zero or infinity, as the nearest float.
        auto r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
        // An out-of-range result still reports the end of the matched text in ptr, so this test
        // can come before the one on ec.
        if (r.ptr != body.data() + body.size()) return std::nullopt;
        // "1e400" becomes infinity and "1e-400" becomes zero; neither is treated as an error.
        if (r.ec == std::errc::result_out_of_range) {
            // from_chars leaves the value unset here: decide by the magnitude.
            value = below_one(body) ? 0.0 : std::numeric_limits<double>::infinity();
        } else if (r.ec != std::errc()) {
            return std::nullopt;
        }
    }
    // Negating at the end covers every branch, and it keeps the sign of zero: "-0" and "-1e-400"
    // both give -0.0.
    return negative ? -value : value;
}

// The length alone selects the format: eight bytes are a double, four are a single-precision float
// that is then widened, which loses nothing for finite values. Other lengths, zero included, are
// an error.
StrResult<double> float_from_bytes(std::span<const std::uint8_t> bytes, Endianness endian) {
    if (bytes.size() == 8) return std::bit_cast<double>(get_bits(bytes, endian));
    if (bytes.size() == 4) {
        return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(get_bits(bytes, endian))));
    }
    return err(CompactStr("bytes must have a length of 4 or 8"));
}

StrResult<std::vector<std::uint8_t>> float_to_bytes(double value, Endianness endian, std::uint32_t size) {
    std::vector<std::uint8_t> out;
    if (size == 8) {
        put_bits(out, std::bit_cast<std::uint64_t>(value), 8, endian);
    } else if (size == 4) {
        // Narrowing to float rounds, so 0.1 written in four bytes does not read back as the same
        // double. The 32 bits are widened for put_bits, whose count of 4 leaves out the zero upper
        // half.
        put_bits(out, std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4, endian);
    } else {
        return err(CompactStr("size must be either 4 or 8"));
    }
    return out;
}

// The type of the value is settled while the argument is read, but text is parsed only after
// finish. A surplus argument is therefore reported ahead of an "invalid float" error.
SourceResult<Value> construct(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(auto value, args::expect_positional<args::WithSpan<FloatFromAnyCast>>(args, "value"));
    MORLA_TRY(args.finish());
    cast::FloatFromAny& any = value.v;
    // The cases follow the order of cast::FloatFromAny: float, boolean, integer, decimal, ratio,
    // text. Booleans come before integers here, unlike in the decimal constructor, so the two
    // switches cannot share case numbers.
    switch (any.index()) {
        case 0:
            return Value::from_float(std::get<0>(any));
        case 1:
            return Value::from_float(std::get<1>(any) ? 1.0 : 0.0);
        case 2:
            // Integers beyond 2^53 in magnitude may round to a neighbour: 9007199254740993 becomes
            // 9007199254740992.
            return Value::from_float(static_cast<double>(std::get<2>(any)));
        case 3:
            return Value::from_float(std::get<3>(any).to_f64());
        case 4:
            return Value::from_float(std::get<4>(any).get());
        default: {
            const Str& text = std::get<5>(any);
            std::optional<double> f = parse_float(text.view());
            if (!f) {
                CompactStr message("invalid float: ");
                message.append(text.view());
                return err(diag::error_at_span_list(value.span, std::move(message)));
            }
            return Value::from_float(*f);
        }
    }
}

SourceResult<Value> is_nan(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(double self, take_self(args));
    MORLA_TRY(args.finish());
    return Value::from_bool(std::isnan(self));
}

// Infinity of either sign counts; NaN does not.
SourceResult<Value> is_infinite(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(double self, take_self(args));
    MORLA_TRY(args.finish());
    return Value::from_bool(std::isinf(self));
}

SourceResult<Value> signum(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(double self, take_self(args));
    MORLA_TRY(args.finish());
    // NaN has a sign bit too, so without this test it would come out as 1.0 or -1.0.
    if (std::isnan(self)) return Value::from_float(quiet_nan());
    // Reading the sign bit rather than comparing with zero is what tells -0.0 from +0.0.
    return Value::from_float(std::signbit(self) ? -1.0 : 1.0);
}

SourceResult<Value> from_bytes(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(std::optional<Bytes> bytes, args::cast_positional_arg_bytes(args));
    // The cast gives an empty optional when the argument is absent, so the missing-argument error
    // is raised by hand here.
    if (!bytes) return err(diag::diagnostic_list_of(args.missing_argument("bytes")));
    MORLA_TRY_ASSIGN(std::optional<Endianness> endian, args::cast_named_arg_endian(args));
    MORLA_TRY(args.finish());
    // float_from_bytes knows nothing of the source and returns a bare message. It is attached to
    // the span of the whole call, not to that of the bytes argument.
    MORLA_TRY_ASSIGN(
        double value,
        diag::message_result_at(float_from_bytes(bytes->as_slice(), endian.value_or(Endianness::Little)),
                                args.span));
    return Value::from_float(value);
}

SourceResult<Value> to_bytes(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(double self, take_self(args));
    MORLA_TRY_ASSIGN(std::optional<Endianness> endian, args::cast_named_arg_endian(args));
    // The cast only settles that size is a 32-bit unsigned number. The limit to 4 or 8 is enforced
    // by float_to_bytes, after finish has run.
    MORLA_TRY_ASSIGN(std::optional<std::uint32_t> size, args::take_named<U32Cast>(args, "size"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(
        std::vector<std::uint8_t> out,
        diag::message_result_at(float_to_bytes(self, endian.value_or(Endianness::Little), size.value_or(8)),
                                args.span));
    return Value::from_bytes(Bytes(std::move(out)));
}

// This record is not part of float_scope; it is handed out through constructor_record.
const NativeFuncRecord kConstruct = {
    .call = &construct,
    .name = "float",
    .title = "Construct",
    .docs = "Converts a value to a float.",
    .source_path = kSource,
    .qualified_name = "f64::construct",
    .params = &construct_params,
    .returns = &returns_float,
};
const NativeFuncRecord kIsNan = {
    .call = &is_nan,
    .name = "is-nan",
    .title = "Is Nan",
    .docs = "Checks if a float is not a number.",
    .source_path = kSource,
    .qualified_name = "f64::is_nan",
    .params = &is_nan_params,
    .returns = &returns_bool,
};
const NativeFuncRecord kIsInfinite = {
    .call = &is_infinite,
    .name = "is-infinite",
    .title = "Is Infinite",
    .docs = "Checks if a float is infinite.",
    .source_path = kSource,
    .qualified_name = "f64::is_infinite",
    .params = &is_infinite_params,
    .returns = &returns_bool,
};
const NativeFuncRecord kSignum = {
    .call = &signum,
    .name = "signum",
    .title = "Signum",
    .docs =
        "Calculates the sign of a floating point number: 1.0 for positive numbers and +0.0, -1.0 for "
        "negative "
        "numbers and -0.0, NaN for NaN.",
    .source_path = kSource,
    .qualified_name = "f64::signum",
    .params = &signum_params,
    .returns = &returns_float,
};
const NativeFuncRecord kFromBytes = {
    .call = &from_bytes,
    .name = "from-bytes",
    .title = "From Bytes",
    .docs = "Interprets bytes as a float.",
    .source_path = kSource,
    .qualified_name = "f64::from_bytes",
    .params = &from_bytes_params,
    .returns = &returns_float,
};
const NativeFuncRecord kToBytes = {
    .call = &to_bytes,
    .name = "to-bytes",
    .title = "To Bytes",
    .docs = "Converts a float to bytes.",
    .source_path = kSource,
    .qualified_name = "f64::to_bytes",
    .params = &to_bytes_params,
    .returns = &returns_bytes,
};

const NativeFuncRecord* constructor_record() { return &kConstruct; }

// Builds a new scope on each call, with the two constants as plain values and the methods as
// native functions.
scope::Scope float_scope() {
    scope::Scope s;
    s.define_value("inf", Value::from_float(std::numeric_limits<double>::infinity()));
    s.define_value("nan", Value::from_float(quiet_nan()));
    // A record defined above is not reachable through the scope until its address is added to this
    // list.
    for (const NativeFuncRecord* r : {&kIsNan, &kIsInfinite, &kSignum, &kFromBytes, &kToBytes})
        s.define_native(*r);
    return s;
}

}  // namespace morla_library::foundations::float_
