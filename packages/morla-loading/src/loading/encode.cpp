// The value walk shared by the four encoders, and their call wrappers and
// records. The format writers live in encode_json.cpp (JSON and CBOR),
// encode_yaml.cpp and encode_toml.cpp.
#include "morla_library/loading/encode.hpp"

#include <optional>
#include <string>
#include <utility>

#include "encode_internal.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/content_fields.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::loading::encode {

namespace {

using foundations::Array;
using foundations::ValueKind;
using foundations::content::Content;

constexpr std::string_view kTooDeep = "maximum nesting depth exceeded";

// Declared ahead because the container writers and write_value call each other.
bool write_value(const Value& v, DataWriter& w, std::size_t depth);

// The first failure ends the walk, and nothing more is written after it. Values go one level
// deeper than the map that holds them; the `||` makes sure a value is not written once its key has
// failed.
bool write_entries(const Dict& d, DataWriter& w, std::size_t depth) {
    for (const auto& [key, item] : d) {
        if (!w.write_key(key.view()) || !write_value(item, w, depth + 1)) return false;
    }
    return true;
}

bool write_map(const Dict& d, DataWriter& w, std::size_t depth) {
    // The outermost container is at depth 0, so with a limit of 3, containers at depths 0, 1 and 2
    // are written and one at depth 3 fails. A plain value at depth 3 still passes, since only
    // containers test the depth.
    if (depth >= kMaxEncodeDepth) return w.fail(kTooDeep);
    return w.begin_map(d.size()) && write_entries(d, w, depth) && w.end_map();
}

// Content: a map of `func` (the element name), then the set fields in
// field order.
bool write_content(const Content& c, DataWriter& w, std::size_t depth) {
    // Tested before the fields are collected, so a value that is too deep costs no extra
    // dictionary.
    if (depth >= kMaxEncodeDepth) return w.fail(kTooDeep);
    const Dict fields = foundations::content::content_fields_to_dict(c);
    // The announced size includes the extra `func` entry: an element with two set fields begins a
    // map of 3. The fields are written at depth + 1, like the entries of a dictionary.
    return w.begin_map(1 + fields.size()) && w.write_key("func") && w.write_str(c.elem().name) &&
           write_entries(fields, w, depth) && w.end_map();
}

// The writer gets the length before the first item, and end_seq is reached only if all items were
// written.
bool write_seq(const Array& a, DataWriter& w, std::size_t depth) {
    if (depth >= kMaxEncodeDepth) return w.fail(kTooDeep);
    if (!w.begin_seq(a.size())) return false;
    for (const Value& item : a) {
        if (!write_value(item, w, depth + 1)) return false;
    }
    return w.end_seq();
}

// Recursion is bounded by kMaxEncodeDepth: every level is an array, a
// dictionary or a content value.
bool write_value(const Value& v, DataWriter& w, std::size_t depth) {
    // Containers are counted as well as their items, so an array of two integers counts as 3. The
    // element name that write_content writes does not pass through here and adds nothing to the
    // count.
    if (!w.count_item()) return false;
    switch (v.kind()) {
        case ValueKind::None:
            return w.write_null();
        case ValueKind::Bool:
            return w.write_bool(v.as_bool());
        case ValueKind::Int:
            return w.write_int(v.as_int());
        case ValueKind::Float:
            return w.write_float(v.as_float());
        case ValueKind::Str:
            return w.write_str(v.as_str().view());
        case ValueKind::Symbol:
            return w.write_str(foundations::symbol::symbol_get(v.as_symbol()).view());
        case ValueKind::Bytes: {
            const auto bytes = v.as_bytes().as_slice();
            // Binary formats get the bytes themselves. A text format gets just their number, such
            // as "bytes(3)" for three bytes, so the data cannot be read back from it.
            if (!w.is_text_format()) return w.write_bytes(bytes);
            return w.write_str("bytes(" + std::to_string(bytes.size()) + ")");
        }
        case ValueKind::Content:
            return write_content(v.as_content(), w, depth);
        case ValueKind::Array:
            return write_seq(v.as_array(), w, depth);
        case ValueKind::Dict:
            return write_map(v.as_dict(), w, depth);
        // A kind without a case above is written as a string holding its repr, so an unusual value
        // does not make the encoding fail by its kind.
        default:
            return w.write_str(foundations::repr::value_repr(v).view());
    }
}

}  // namespace

// The format "CBOR" and the message "maximum nesting depth exceeded" give "failed to encode value
// as CBOR (maximum nesting depth exceeded)".
Str detail::encode_failure(std::string_view format, std::string_view message) {
    std::string out = "failed to encode value as ";
    out.append(format).append(" (").append(message).append(")");
    return Str(out);
}

// The first message is kept, so a later failure on the way out cannot hide the cause. Returning
// false lets a caller fail and stop in one statement. An empty message would leave the error
// unset, so callers should pass a real one.
bool DataWriter::fail(std::string_view message) {
    if (error_.empty()) error_ = Str(message);
    return false;
}

// Depth starts at 0 here, and the limit counts from this value. On false the reason is in the
// writer, and the output may be incomplete.
bool value_serialization(const Value& value, DataWriter& writer) { return write_value(value, writer, 0); }

// ---- call wrappers ------------------------------------------------------------

namespace {

using diag::SourceResult;
using engine::Engine;
using foundations::args::Args;
using foundations::args::Spanned;
using foundations::context::Context;
using morla_utils::err;
namespace args = foundations::args;
namespace native = foundations::native;
namespace cast = foundations::cast;

// The `value` of `toml.encode`: a dictionary, else the standard cast error.
struct DictCast {
    using Output = Dict;
    // The kind is tested before anything is moved, so on a mismatch `v` is still intact for the
    // error to describe. No other kind is converted to a dictionary.
    static diag::HintedResult<Dict> cast(Value&& v) {
        if (v.is(ValueKind::Dict)) return std::move(v.as_dict());
        return err(foundations::cast::expected_found_type(foundations::ty::kDictType, v));
    }
};

// The encoders know nothing of source places, so their errors become diagnostics here, at the span
// of the `value` argument. This is why the wrappers read that argument together with its span.
template <class T>
SourceResult<T> placed(StrResult<T> r, morla_syntax::Span value_span) {
    if (r.is_err()) return err(diag::error_at_span_list(value_span, std::move(r).error()));
    return std::move(r).value();
}

// `pretty`: every occurrence taken, the last one counts; true when absent.
SourceResult<bool> read_pretty(Args& args) {
    MORLA_TRY_ASSIGN(std::optional<bool> pretty, args::cast_named_arg_boolean(args, "pretty"));
    // This default must agree with true_value, which the parameter lists show as the default.
    return pretty.value_or(true);
}

// The four wrappers keep one order: take the known arguments, call finish() on what is left, then
// encode. A problem with the arguments is therefore reported before any encoding work is done.
SourceResult<Value> cbor_encode_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Spanned<Value> value, args::cast_required_arg_value(args, "value"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Bytes out, placed(encode_cbor(value.v), value.span));
    return Value::from_bytes(std::move(out));
}

SourceResult<Value> json_encode_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Spanned<Value> value, args::cast_required_arg_value(args, "value"));
    // Must come before finish(), or a valid `pretty` would still be among the arguments left over.
    MORLA_TRY_ASSIGN(bool pretty, read_pretty(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Str out, placed(encode_json(value.v, pretty), value.span));
    return Value::from_str(std::move(out));
}

SourceResult<Value> toml_encode_call(Engine&, const Context&, Args& args) {
    // The dictionary check is part of reading the argument, so a wrong type is reported before
    // `pretty` is looked at, and encode_toml receives a Dict.
    MORLA_TRY_ASSIGN(Spanned<Dict> value, args::expect_positional<args::WithSpan<DictCast>>(args, "value"));
    MORLA_TRY_ASSIGN(bool pretty, read_pretty(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Str out, placed(encode_toml(value.v, pretty), value.span));
    return Value::from_str(std::move(out));
}

// Takes no `pretty`, so one that is passed is still among the arguments when finish() runs.
SourceResult<Value> yaml_encode_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Spanned<Value> value, args::cast_required_arg_value(args, "value"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Str out, placed(encode_yaml(value.v), value.span));
    return Value::from_str(std::move(out));
}

// ---- parameter lists ----------------------------------------------------------

constexpr std::string_view kValueDocs = "Value to be encoded.";

// A function and not a constant, because the parameter records store its address as the source of
// the default.
Value true_value() { return Value::from_bool(true); }
cast::AcceptedTypes bool_t() { return cast::AcceptedTypes::of_type(foundations::ty::kBoolType); }
cast::AcceptedTypes returns_bytes() { return cast::AcceptedTypes::of_type(foundations::ty::kBytesType); }

// These lists describe the parameters, while the wrappers above do the reading. A name, type or
// default changed in one place has to be changed in the other too.
std::vector<native::ParamInfo> cbor_params() {
    return {native::param_positional("value", cast::AcceptedTypes::any(), kValueDocs, "cbor::encode::value")};
}
std::vector<native::ParamInfo> json_params() {
    return {native::param_positional("value", cast::AcceptedTypes::any(), kValueDocs, "json::encode::value"),
            native::param_named("pretty", bool_t(),
                                "Whether to pretty print the JSON with newlines and indentation.",
                                &true_value, "json::encode::pretty")};
}
std::vector<native::ParamInfo> toml_params() {
    // The dictionary type stated here matches what DictCast accepts.
    return {native::param_positional("value", cast::AcceptedTypes::of_type(foundations::ty::kDictType),
                                     "Value to be encoded.\n\nTOML documents are tables. Therefore, only "
                                     "dictionaries are suitable.",
                                     "toml::encode::value"),
            native::param_named("pretty", bool_t(), "Whether to pretty-print the resulting TOML.",
                                &true_value, "toml::encode::pretty")};
}
std::vector<native::ParamInfo> yaml_params() {
    return {native::param_positional("value", cast::AcceptedTypes::any(), kValueDocs, "yaml::encode::value")};
}

}  // namespace

// The four records share the name "encode"; the qualified name and source path tell them apart.
// This one returns bytes, as its wrapper does, while the other three return strings.
const NativeFuncRecord kCborEncode = {
    .call = &cbor_encode_call,
    .name = "encode",
    .title = "Encode CBOR",
    .docs = "Encode structured data into CBOR bytes.",
    .source_path = "loading/cbor",
    .qualified_name = "cbor::encode",
    .params = &cbor_params,
    .returns = &returns_bytes,
};
const NativeFuncRecord kJsonEncode = {
    .call = &json_encode_call,
    .name = "encode",
    .title = "Encode JSON",
    .docs = "Encodes structured data into a JSON string.",
    .source_path = "loading/json",
    .qualified_name = "json::encode",
    .params = &json_params,
    .returns = &native::returns_str,
};
const NativeFuncRecord kTomlEncode = {
    .call = &toml_encode_call,
    .name = "encode",
    .title = "Encode TOML",
    .docs = "Encodes structured data into a TOML string.",
    .source_path = "loading/toml",
    .qualified_name = "toml::encode",
    .params = &toml_params,
    .returns = &native::returns_str,
};
const NativeFuncRecord kYamlEncode = {
    .call = &yaml_encode_call,
    .name = "encode",
    .title = "Encode YAML",
    .docs = "Encode structured data into a YAML string.",
    .source_path = "loading/yaml",
    .qualified_name = "yaml::encode",
    .params = &yaml_params,
    .returns = &native::returns_str,
};

}  // namespace morla_library::loading::encode
