// The bytes constructor, indexing, slicing and length.
#include "morla_library/foundations/collections/bytes_methods.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "morla_library/foundations/collections/index.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::foundations::bytes {

namespace {

using args::Args;
using cast::AcceptedTypes;
using context::Context;
using diag::SourceResult;
using engine::Engine;
using morla_utils::err;

constexpr std::string_view kSource = "foundations/bytes";

// Wraps the message in the form that `resolve_slice` expects from its error callback.
diag::HintedString out_of_bounds(std::int64_t index, std::size_t len) {
    return diag::HintedString(diag::bytes_out_of_bounds(index, len));
}

}  // namespace

// Text-backed bytes return their string without a check, as it was text to begin with. Other
// storage is validated in full, and an error carries the offset of the first invalid byte: for 61
// 62 FF two bytes are valid out of three, giving `Utf8Error{2}`. Empty bytes give an empty string.
morla_utils::Result<Str, Utf8Error> bytes_to_str(const Bytes& bytes) {
    if (const Str* s = bytes.as_str_form()) return *s;
    const auto data = bytes.as_slice();
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    const std::size_t valid = morla_utils::utf8::valid_up_to(text);
    if (valid != text.size()) return err(Utf8Error{valid});
    return Str(text);
}

// Takes the value by value so that a string or bytes payload can be moved out instead of copied.
// Strings and symbols keep their text form, which lets `bytes_to_str` return it later without
// validation.
HintedResult<Bytes> bytes_from_value(Value value) {
    switch (value.kind()) {
        case ValueKind::Str:
            return Bytes::from_str(std::move(value.as_str()));
        case ValueKind::Symbol:
            return Bytes::from_str(symbol::symbol_get(value.as_symbol()));
        case ValueKind::Bytes:
            return std::move(value.as_bytes());
        case ValueKind::Array: {
            const Array& items = value.as_array();
            std::vector<std::uint8_t> out;
            out.reserve(items.size());
            for (const Value& item : items) {
                // The first unsuitable item fails the whole conversion, so no partial result gets
                // out. An empty array gives empty bytes.
                if (!item.is(ValueKind::Int)) return err(cast::expected_found_type(ty::kIntType, item));
                const std::int64_t i = item.as_int();
                // Checked before the narrowing cast, which would otherwise wrap silently: 256
                // would become 0 and -1 would become 255.
                if (i < 0 || i > 255) return err(diag::HintedString("number must be between 0 and 255"));
                out.push_back(static_cast<std::uint8_t>(i));
            }
            return Bytes(std::move(out));
        }
        default:
            return err(cast::expected_found_error(
                cast::accepted_types_of({&ty::kStrType, &ty::kArrayType, &ty::kBytesType}), value));
    }
}

// The byte is returned as an integer. The fallback matters only when the index does not resolve,
// and a fallback of `none` still counts as given, since the test is on the optional and not on the
// value inside.
HintedResult<Value> bytes_at(const Bytes& self, std::int64_t index, std::optional<Value> fallback) {
    const auto data = self.as_slice();
    if (auto i = index::resolve_index(index, data.size(), false)) return Value::from_int(data[*i]);
    if (fallback) return std::move(*fallback);
    return err(diag::HintedString(diag::bytes_out_of_bounds_no_default(index, data.size())));
}

// Copies the selected range into new vector storage, so the result does not depend on the source.
// The text form is dropped even for text-backed input, because a cut may fall inside a character:
// the first byte of a two-byte UTF-8 character is not valid text by itself.
HintedResult<Bytes> bytes_slice(const Bytes& self, std::int64_t start, std::optional<std::int64_t> end,
                                std::optional<std::int64_t> count) {
    const auto data = self.as_slice();
    MORLA_TRY_ASSIGN(index::SliceRange r,
                     index::resolve_slice(start, end, count, data.size(), &out_of_bounds));
    return Bytes(std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(r.from),
                                           data.begin() + static_cast<std::ptrdiff_t>(r.to)));
}

// ---- call wrappers --------------------------------------------------------------

namespace {

// Accepts bytes alone and converts nothing, so a method's self argument cannot be a string that
// merely could be converted.
struct BytesCast {
    using Output = Bytes;
    static HintedResult<Bytes> cast(Value&& v) {
        if (v.is(ValueKind::Bytes)) return std::move(v.as_bytes());
        return err(cast::expected_found_type(ty::kBytesType, v));
    }
};

// The converting counterpart, used by the constructor; it accepts whatever `bytes_from_value`
// does.
struct BytesFromValueCast {
    using Output = Bytes;
    static HintedResult<Bytes> cast(Value&& v) { return bytes_from_value(std::move(v)); }
};

SourceResult<Bytes> read_self(Args& args) { return args::expect_positional<BytesCast>(args, "self"); }

// The cast reports an absent argument as an empty optional, and this turns that into an error that
// names the parameter.
SourceResult<std::int64_t> read_required_int(Args& args, std::string_view name) {
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> v, args::cast_positional_arg_integer(args));
    if (!v) return err(args::detail::missing_argument_list(args, name));
    return *v;
}

// Conversion happens while the argument is being read, so nothing remains to be done after
// `finish`.
SourceResult<Value> construct_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Bytes value, args::expect_positional<BytesFromValueCast>(args, "value"));
    MORLA_TRY(args.finish());
    return Value::from_bytes(std::move(value));
}

// Self and index are both positional and are taken in the order read, so these two reads must not
// be swapped.
SourceResult<Value> at_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Bytes self, read_self(args));
    MORLA_TRY_ASSIGN(std::int64_t index, read_required_int(args, "index"));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    return diag::hinted_at_span(bytes_at(self, index, std::move(fallback)), args.span);
}

// `end` may be omitted or given as `none`, while `count` is named. Both are passed on as read, and
// `resolve_slice` settles how they combine.
SourceResult<Value> slice_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Bytes self, read_self(args));
    MORLA_TRY_ASSIGN(std::int64_t start, read_required_int(args, "start"));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> end, args::cast_positional_arg_integer_or_none(args));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> count, args::cast_named_arg_integer(args, "count"));
    MORLA_TRY(args.finish());
    return cast::bytes_result_at(bytes_slice(self, start, end, count), args.span);
}

SourceResult<Value> len_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Bytes self, read_self(args));
    MORLA_TRY(args.finish());
    return Value::from_int(static_cast<std::int64_t>(self.size()));
}

// ---- parameter lists ------------------------------------------------------------

AcceptedTypes int_t() { return AcceptedTypes::of_type(ty::kIntType); }
// A named function so that its address can serve as a parameter's default value.
Value none_value() { return Value::none(); }
AcceptedTypes returns_bytes() { return AcceptedTypes::of_type(ty::kBytesType); }

native::ParamInfo self_p(std::string_view qualified) {
    return native::param_self(AcceptedTypes::of_type(ty::kBytesType), qualified);
}

// Lists the same three types that `bytes_from_value` names in its error for an unsupported value.
std::vector<native::ParamInfo> construct_params() {
    return {native::param_positional(
        "value", cast::accepted_types_of({&ty::kStrType, &ty::kArrayType, &ty::kBytesType}),
        "The value that should be converted to bytes.", "Bytes::construct::value")};
}
std::vector<native::ParamInfo> at_params() {
    return {self_p("Bytes::at::self_"),
            native::param_positional("index", int_t(), "The index at which to retrieve the byte.",
                                     "Bytes::at::index"),
            native::param_named("default", AcceptedTypes::any(),
                                "A default value to return if the index is out of bounds.", nullptr,
                                "Bytes::at::default")};
}
// `end` accepts `none` as well as an integer, matching the cast in `slice_call`, and is shown with
// `none` as its default.
std::vector<native::ParamInfo> slice_params() {
    native::ParamInfo end = native::param_positional(
        "end", cast::accepted_types_of({&ty::kIntType, &ty::kNoneType}),
        "The end index (exclusive). If omitted, the whole slice until the end\nis extracted.",
        "Bytes::slice::end");
    end.required = false;
    end.default_value = &none_value;
    return {self_p("Bytes::slice::self_"),
            native::param_positional("start", int_t(), "The start index (inclusive).", "Bytes::slice::start"),
            std::move(end),
            native::param_named("count", int_t(),
                                "The number of items to extract. This is equivalent to passing\n`start + "
                                "count` as the `end` position. Mutually exclusive with\n`end`.",
                                nullptr, "Bytes::slice::count")};
}
std::vector<native::ParamInfo> len_params() { return {self_p("Bytes::len::self_")}; }

}  // namespace

const NativeFuncRecord kBytesConstruct = {
    .call = &construct_call,
    .name = "bytes",
    .title = "Construct",
    .docs =
        "Converts a value to bytes.\n\nA string or a symbol gives the UTF-8 bytes of its text, an array one "
        "byte "
        "per item (each an integer from 0 to 255); bytes stay as they are.",
    .source_path = kSource,
    .qualified_name = "Bytes::construct",
    .params = &construct_params,
    .returns = &returns_bytes,
};
const NativeFuncRecord kBytesAt = {
    .call = &at_call,
    .name = "at",
    .title = "At",
    .docs =
        "Returns the byte at the specified index. Returns the default value if\nthe index is out of bounds "
        "or "
        "fails with an error if no default value\nwas specified.",
    .source_path = kSource,
    .qualified_name = "Bytes::at",
    .params = &at_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kBytesSlice = {
    .call = &slice_call,
    .name = "slice",
    .title = "Slice",
    .docs =
        "Extracts a subslice of the bytes. Fails with an error if the start or\nend index is out of bounds.",
    .source_path = kSource,
    .qualified_name = "Bytes::slice",
    .params = &slice_params,
    .returns = &returns_bytes,
};
const NativeFuncRecord kBytesLen = {
    .call = &len_call,
    .name = "len",
    .title = "Length",
    .docs = "The length in bytes.",
    .source_path = kSource,
    .qualified_name = "Bytes::len",
    .params = &len_params,
    .returns = &native::returns_int,
};

// The constructor is handed out separately and is not part of `bytes_scope`, because it makes
// bytes from other values instead of acting on existing ones.
const NativeFuncRecord* constructor_record() { return &kBytesConstruct; }

// In the order the methods are documented.
scope::Scope bytes_scope() {
    scope::Scope s;
    // A new method must be added to this list to be defined in the scope.
    for (const NativeFuncRecord* r : {&kBytesLen, &kBytesAt, &kBytesSlice}) s.define_native(*r);
    return s;
}

}  // namespace morla_library::foundations::bytes
