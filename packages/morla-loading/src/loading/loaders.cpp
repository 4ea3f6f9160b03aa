// The loaders' shared parts: the source cast, UTF-8 failures, the value
// builder, and the call wrappers and records of the six data functions.
#include "morla_library/loading/loaders.hpp"

#include <string>
#include <utility>

#include "loaders_internal.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/str/str_methods.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/loading/encode.hpp"
#include "morla_library/loading/read.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::loading {

namespace ty = foundations::ty;
namespace cast = foundations::cast;
using foundations::ValueKind;
using morla_utils::err;

// ---- data sources ---------------------------------------------------------------

cast::AcceptedTypes data_source_accepted() {
    // The same three types the cast below takes, used both for its error text and for the
    // parameter lists, so the documented types and the refused ones stay in step.
    return cast::accepted_types_of({&ty::kPathType, &ty::kStrType, &ty::kBytesType});
}

// Text, bytes and paths each become the matching alternative of DataInput. Text stays text here:
// no file is looked up and no path is resolved, which is left to whoever loads the source.
diag::HintedResult<DataInput> data_source_from_value(Value value) {
    switch (value.kind()) {
        case ValueKind::Str:
        case ValueKind::Symbol: {
            MORLA_TRY_ASSIGN(foundations::Str text, foundations::str::str_from_value(std::move(value)));
            return DataInput(std::move(text));
        }
        case ValueKind::Bytes:
            return DataInput(std::move(value.as_bytes()));
        default:
            break;
    }
    // Paths are tested after the switch because they are recognised through value_as_path rather
    // than by a ValueKind case. The cases that move out of `value` have all returned by now, so it
    // is still whole for this test and for the error text.
    if (const RootedPath* path = foundations::path::value_as_path(value)) return DataInput(*path);
    return err(cast::expected_found_error(data_source_accepted(), value));
}

// Accepts one source or an array of them, and gives a list in either case. An empty array gives an
// empty list. The first item that fails ends the conversion with that item's error, and `span`
// covers the argument as a whole, not the single items.
diag::HintedResult<DataSources> data_sources_from_value(Value value, Span span) {
    if (!value.is(ValueKind::Array)) {
        // Tested ahead of the conversion only for the sake of the message: data_source_from_value
        // would refuse a number too, but its list of expected types leaves out the array that is
        // allowed at this level.
        const bool is_source = value.is(ValueKind::Str) || value.is(ValueKind::Symbol) ||
                               value.is(ValueKind::Bytes) || foundations::path::value_as_path(value);
        if (!is_source) {
            return err(cast::expected_found_error(
                cast::accepted_types_of({&ty::kPathType, &ty::kStrType, &ty::kBytesType, &ty::kArrayType}),
                value));
        }
        MORLA_TRY_ASSIGN(DataInput one, data_source_from_value(std::move(value)));
        DataSources out{{}, span};
        out.sources.push_back(std::move(one));
        return out;
    }
    DataSources out{{}, span};
    out.sources.reserve(value.as_array().size());
    for (const Value& item : value.as_array()) {
        // Items go through the single-source cast, which does not take arrays, so an array inside
        // the array is an error and is not flattened.
        MORLA_TRY_ASSIGN(DataInput one, data_source_from_value(item));
        out.sources.push_back(std::move(one));
    }
    return out;
}

// Sources of different alternatives are unequal even if they would load the same data: the text
// "a.csv" does not equal a path to that file. The index test also guarantees that each std::get on
// `b` below matches what was found in `a`.
bool data_source_eq(const DataInput& a, const DataInput& b) {
    if (a.index() != b.index()) return false;
    if (const auto* s = std::get_if<foundations::Str>(&a))
        return s->view() == std::get<foundations::Str>(b).view();
    if (const auto* p = std::get_if<RootedPath>(&a)) return *p == std::get<RootedPath>(b);
    // Text and paths have been handled, so both sides hold Bytes here; std::get would throw for
    // another alternative.
    return foundations::bytes::lazy_hash_dyn_eq(std::get<Bytes>(a), std::get<Bytes>(b));
}

// ---- UTF-8 failures -------------------------------------------------------------

Utf8Failure utf8_failure_at(std::span<const std::uint8_t> data, std::uint64_t valid_up_to) {
    // Works out how many bytes the invalid sequence at `valid_up_to` spans, which must be the
    // length of the longest valid prefix. The length is 1 to 3, or absent if the data ends in the
    // middle of a character. For E2 82 41 the lead announces three bytes, 82 fits and 41 does not,
    // so the length is 2; for E2 82 at the end of the data it is absent.
    Utf8Failure f{valid_up_to, std::uint32_t{1}};
    // An offset at or past the end has no byte to inspect, so the default length of 1 is returned
    // before data is indexed.
    if (valid_up_to >= data.size()) return f;
    const std::uint8_t lead = data[valid_up_to];
    // The width the lead byte announces and the range its second byte must
    // lie in (the narrower ranges exclude overlong forms and surrogates).
    std::size_t width = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    // The ranges leave out C0 and C1, which could only start overlong forms, 80 to BF, which are
    // continuation bytes, and F5 upwards, which would lie past the last code point. These reach
    // the final branch and count as one bad byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        width = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        width = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        width = 4;
        if (lead == 0xF0) lo = 0x90;
        // F4 8F BF BF is U+10FFFF, the last code point, so a second byte of 90 or more would
        // encode a number above it.
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return f;  // a byte that starts no sequence
    }
    for (std::size_t k = 1; k < width; ++k) {
        const std::uint64_t at = valid_up_to + k;
        if (at >= data.size()) {
            f.length.reset();  // cut off by the end of the data
            return f;
        }
        const std::uint8_t b = data[at];
        // Only the second byte has the narrowed range; later ones may be any continuation byte.
        // With F0 80 the lower bound is 90, so the check fails at k = 1 and the length is 1.
        const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        if (!ok) {
            // At this point k counts the lead and the continuation bytes that fitted. The
            // offending byte is left out because it may itself start a valid character.
            f.length = static_cast<std::uint32_t>(k);
            return f;
        }
    }
    return f;  // not reached for data that stops being valid here
}

// No value means the data is valid as a whole, which includes empty data. Otherwise the prefix
// length is passed on as the offset of the failure.
std::optional<Utf8Failure> utf8_check(std::span<const std::uint8_t> data) {
    const std::size_t valid = morla_utils::utf8::valid_up_to(detail::as_text(data));
    if (valid == data.size()) return std::nullopt;
    return utf8_failure_at(data, valid);
}

// Turns a byte failure into a diagnostic on the loaded data. Offsets are 64 bits wide here but
// positions hold 32, so both ends are clamped to UINT32_MAX instead of being cut to their low
// bits.
diag::Diagnostic utf8_error_to_load_error(Utf8Failure failure, const LoadedData& loaded) {
    const auto sat = [](std::uint64_t v) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX));
    };
    const std::uint32_t start = sat(failure.offset);
    // The sum is formed in 64 bits before clamping, so the end cannot wrap below the start. Offset
    // 10 with length 2 gives 10 to 12; a sequence cut off by the end of the data has no length and
    // gives the empty range 10 to 10.
    const std::uint32_t end = sat(failure.offset + failure.length.value_or(0));
    return load_error_at_position(loaded, ErrorPosition::range(start, end),
                                  CompactStr("failed to convert to string (file is not valid UTF-8)"));
}

// ---- the value builder ----------------------------------------------------------

namespace detail {

// A reason of "too many values" for the format "x" reads "failed to parse x (too many values)".
// The position is attached unchanged.
DataError parse_failure(std::string_view format, std::string_view reason, ErrorPosition position) {
    std::string out = "failed to parse ";
    out.append(format).append(" (").append(reason).append(")");
    return DataError{CompactStr(out), position};
}

// Charges `weight` values against the item limit. items_ changes only here and stays at or below
// kMaxDataItems, so the subtraction cannot wrap, while items_ + weight could for a huge weight.
// With 3 items left, a weight of 3 passes and 4 is refused, which leaves items_ as it was and
// records the reason.
bool ValueBuilder::count(std::uint64_t weight) {
    if (weight > kMaxDataItems - items_) {
        limit_ = kTooMany;
        return false;
    }
    items_ += weight;
    return true;
}

// Both bounds are tested before a frame is pushed, so a refused container leaves the stack
// unchanged. The container itself counts as one value.
bool ValueBuilder::open(bool is_dict, std::optional<std::uint64_t> len) {
    if (frames_.size() >= kMaxDataDepth) {
        limit_ = kTooDeep;
        return false;
    }
    // Read before count(1) so that the weight computed in close() includes the container. If
    // items_ is 5 here, it is 6 once the container is open and 8 after two scalars, and closing
    // gives 8 - 5 = 3.
    const std::uint64_t at_open = items_;
    if (!count(1)) return false;
    Frame& f = frames_.emplace_back();
    f.is_dict = is_dict;
    f.items_at_open = at_open;
    if (len) {
        // The announced length only sizes the reservation; nothing here compares it with the items
        // that follow. An announced length of a billion with a reserve cap of 100 makes room for
        // at most 100 entries.
        const auto room = static_cast<std::size_t>(std::min({*len, reserve_cap_, kMaxDataItems}));
        if (is_dict) {
            f.map.reserve(room);
        } else {
            f.array.reserve(room);
        }
    }
    return true;
}

// A true result must be matched by one close(); after false nothing was opened, and a close()
// would take the enclosing container instead.
bool ValueBuilder::begin_array(std::optional<std::uint64_t> len) { return open(false, len); }
bool ValueBuilder::begin_dict(std::optional<std::uint64_t> len) { return open(true, len); }

// Counts first, so a value past the limit is not stored. A container that has been closed is added
// with weight 0, because it and its contents were charged when they arrived. With no container
// open the value becomes the root and replaces an earlier one.
bool ValueBuilder::add(Value value, std::uint64_t weight) {
    if (!count(weight)) return false;
    if (frames_.empty()) {
        root_ = std::move(value);
        return true;
    }
    Frame& f = frames_.back();
    if (f.is_dict) {
        // key() must have been called for this entry: the value is stored under whatever key the
        // frame holds.
        f.map.insert(std::move(f.key), std::move(value));
        // The key was moved into the map, so a fresh one takes its place and the frame does not
        // carry a moved-from string to the next entry.
        f.key = Str();
    } else {
        f.array.push_back(std::move(value));
    }
    return true;
}

// Needs an open container, since back() on an empty stack is undefined. The values stay charged in
// items_ after closing: the limit holds for the whole decode and not for each container.
ValueBuilder::Closed ValueBuilder::close() {
    Frame& f = frames_.back();
    Closed out;
    out.weight = items_ - f.items_at_open;
    out.value = f.is_dict ? Value::from_dict(foundations::dict::Dict(std::move(f.map)))
                          : Value::from_array(std::move(f.array));
    // `f` refers into the stack, so the weight and the contents have to be taken out before this
    // line destroys the frame.
    frames_.pop_back();
    return out;
}

}  // namespace detail

// ---- call wrappers --------------------------------------------------------------

namespace {

namespace args = foundations::args;
namespace native = foundations::native;
using args::Args;
using args::Spanned;
using diag::SourceResult;
using engine::Engine;
using foundations::context::Context;

// Shared by the loaders whose only parameter is `source`. An error from finish() returns before
// load_source_bytes, so a call with faulty arguments does not get as far as loading its data.
SourceResult<LoadedData> load_source_arg(Engine& engine, Args& args) {
    MORLA_TRY_ASSIGN(Spanned<DataInput> source,
                     args::expect_positional<args::WithSpan<args::DataSourceCast>>(args, "source"));
    MORLA_TRY(args.finish());
    return load_source_bytes(source.v, source.span, engine.world);
}

// Adapts a decoder to the signature a function record calls. The decoder is a template argument
// and not a captured value, so each instantiation is a plain function whose address fits the
// `.call` field.
template <SourceResult<Value> (*Load)(const LoadedData&)>
SourceResult<Value> loader_call(Engine& engine, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(LoadedData loaded, load_source_arg(engine, args));
    return Load(loaded);
}

// `delimiter`: one character, and an ASCII one.
struct DelimiterCast {
    using Output = char;
    // The range test runs on the full code point, before narrowing: `;` is 0x3B and passes, while
    // U+00A7 is refused instead of becoming a byte with the high bit set. A value that is not one
    // character fails earlier, with the error of char_from_value.
    static diag::HintedResult<char> cast(Value&& v) {
        MORLA_TRY_ASSIGN(char32_t c, foundations::str::char_from_value(std::move(v)));
        if (c > 0x7F) return err(diag::hinted_from_str("delimiter must be an ASCII character"));
        return static_cast<char>(c);
    }
};

// `row-type`: the type `array` or the type `dictionary`.
struct RowTypeCast {
    using Output = CsvRowType;
    // Expects the type itself as the value, not a string with its name.
    static diag::HintedResult<CsvRowType> cast(Value&& v) {
        if (!v.is(ValueKind::Type)) return err(cast::expected_found_type(ty::kTypeType, v));
        const ty::TypeRecord& record = v.as_type_record();
        // Types are told apart by the address of their record, so this holds as long as values
        // refer to the shared records; a copy of a record would not match.
        if (&record == &ty::kArrayType) return CsvRowType::Array;
        if (&record == &ty::kDictType) return CsvRowType::Dict;
        return err(diag::hinted_from_str("expected `array` or `dictionary`"));
    }
};

// Does the steps of load_source_arg by hand, because both named arguments have to be taken out of
// `args` before finish() looks at what is left.
SourceResult<Value> csv_call(Engine& engine, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Spanned<DataInput> source,
                     args::expect_positional<args::WithSpan<args::DataSourceCast>>(args, "source"));
    MORLA_TRY_ASSIGN(std::optional<char> delimiter, args::take_named<DelimiterCast>(args, "delimiter"));
    MORLA_TRY_ASSIGN(std::optional<CsvRowType> row_type, args::take_named<RowTypeCast>(args, "row-type"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(LoadedData loaded, load_source_bytes(source.v, source.span, engine.world));
    // These fallbacks repeat the defaults stated in csv_params, a comma and `array`. The two
    // places are not linked, so a changed default has to be changed in both.
    return load_csv(loaded, delimiter.value_or(','), row_type.value_or(CsvRowType::Array));
}

// ---- parameter lists ----------------------------------------------------------

native::ParamInfo source_param(std::string_view docs, std::string_view qualified_name) {
    return native::param_positional("source", data_source_accepted(), docs, qualified_name);
}

// The `row-type` entry accepts two particular type values rather than any type, matching what
// RowTypeCast lets through.
std::vector<native::ParamInfo> csv_params() {
    return {
        source_param("A path to a CSV file or raw CSV bytes.", "csv::source"),
        native::param_named(
            "delimiter", cast::AcceptedTypes::of_type(ty::kStrType),
            "The delimiter that separates columns in the CSV file.\nMust be a single ASCII "
            "character.",
            [] { return Value::from_str(","); }, "csv::delimiter"),
        native::param_named(
            "row-type",
            cast::accepted_types_union(cast::AcceptedTypes::of_value(Value::from_type_record(ty::kArrayType)),
                                       cast::AcceptedTypes::of_value(Value::from_type_record(ty::kDictType))),
            "How to represent the file's rows.\n\n- If set to `array`, each row is represented "
            "as a plain array of strings.\n- If set to `dictionary`, each row is represented as "
            "a dictionary mapping from header keys to strings. This option only makes sense "
            "when a header row is present in the CSV file.",
            [] { return Value::from_type_record(ty::kArrayType); }, "csv::row-type"),
    };
}
// This list and the next four hold `source` alone, which is what allows their records to use
// loader_call: it takes no other argument.
std::vector<native::ParamInfo> json_params() {
    return {source_param("A path to a JSON file or raw JSON bytes.", "json::source")};
}
std::vector<native::ParamInfo> toml_params() {
    return {source_param("A path to a TOML file or raw TOML bytes.", "toml::source")};
}
std::vector<native::ParamInfo> yaml_params() {
    return {source_param("A path to a YAML file or raw YAML bytes.", "yaml::source")};
}
std::vector<native::ParamInfo> cbor_params() {
    return {source_param("A path to a CBOR file or raw CBOR bytes.", "cbor::source")};
}
std::vector<native::ParamInfo> xml_params() {
    return {source_param("A path to an XML file or raw XML bytes.", "xml::source")};
}

// The record is a reference template argument, so each encoder gets its own plain function to put
// in a `.scope` field. The CSV and XML records set no such scope.
template <const native::NativeFuncRecord& Encode>
foundations::scope::Scope encode_scope() {
    foundations::scope::Scope s(foundations::scope::Category::DataLoading);
    s.define_native(Encode);
    return s;
}

}  // namespace

// Uses its own wrapper because it is the one loader here with named options.
const native::NativeFuncRecord kCsv = {
    .call = &csv_call,
    .name = "csv",
    .title = "CSV",
    .docs =
        "Reads structured data from a CSV file.\n\nThe CSV file will be read and parsed into a 2-dimensional "
        "array of strings: each row in the CSV file will be represented as an array of strings, and all "
        "rows will be collected into a single array. Header rows will not be stripped.",
    .source_path = "loading/csv",
    .qualified_name = "csv",
    .params = &csv_params,
    .returns = &native::returns_array,
};
// The result type is open because a JSON document may be a bare scalar as well as an object or
// array.
const native::NativeFuncRecord kJson = {
    .call = &loader_call<&load_json>,
    .name = "json",
    .title = "JSON",
    .docs =
        "Reads structured data from a JSON file.\n\nThe file must contain a valid JSON value, such as an "
        "object or array. JSON objects become dictionaries, arrays become arrays, strings, numbers, "
        "booleans and null become the matching values.",
    .source_path = "loading/json",
    .qualified_name = "json",
    .scope = &encode_scope<encode::kJsonEncode>,
    .params = &json_params,
    .returns = &native::returns_any,
};
// Declares a dictionary as its result, since the root of a TOML document is a table.
const native::NativeFuncRecord kToml = {
    .call = &loader_call<&load_toml>,
    .name = "toml",
    .title = "TOML",
    .docs =
        "Reads structured data from a TOML file.\n\nThe file must contain a valid TOML table. Tables become "
        "dictionaries, arrays become arrays, strings, numbers and booleans become the matching values, "
        "and date-times become datetime values where they fit one.",
    .source_path = "loading/toml",
    .qualified_name = "toml",
    .scope = &encode_scope<encode::kTomlEncode>,
    .params = &toml_params,
    .returns = &native::returns_dict,
};
const native::NativeFuncRecord kYaml = {
    .call = &loader_call<&load_yaml>,
    .name = "yaml",
    .title = "YAML",
    .docs =
        "Reads structured data from a YAML file.\n\nThe file must contain a single YAML document. Mappings "
        "become dictionaries, sequences become arrays, and scalars become strings, numbers, booleans or "
        "none. Custom tags are ignored, though the loaded value will still be present.",
    .source_path = "loading/yaml",
    .qualified_name = "yaml",
    .scope = &encode_scope<encode::kYamlEncode>,
    .params = &yaml_params,
    .returns = &native::returns_any,
};
const native::NativeFuncRecord kCbor = {
    .call = &loader_call<&load_cbor>,
    .name = "cbor",
    .title = "CBOR",
    .docs =
        "Reads structured data from a CBOR file.\n\nThe file must contain a single CBOR item. Maps become "
        "dictionaries, arrays become arrays, text strings become strings and byte strings become bytes. "
        "Tags are not supported.",
    .source_path = "loading/cbor",
    .qualified_name = "cbor",
    .scope = &encode_scope<encode::kCborEncode>,
    .params = &cbor_params,
    .returns = &native::returns_any,
};
const native::NativeFuncRecord kXml = {
    .call = &loader_call<&load_xml>,
    .name = "xml",
    .title = "XML",
    .docs =
        "Reads structured data from an XML file.\n\nThe XML file is parsed into an array of dictionaries "
        "and strings. XML nodes can be elements or strings. Elements are represented as dictionaries "
        "with the following keys: `namespace`, `tag`, `attrs` and `children`. Comments and processing "
        "instructions become elements with an empty tag.",
    .source_path = "loading/xml",
    .qualified_name = "xml",
    .params = &xml_params,
    .returns = &native::returns_array,
};

// Adds the seven functions under the data loading category. The scope belongs to the caller, so
// its earlier category is put back at the end; otherwise later definitions would be filed under
// data loading too.
void define_loaders(foundations::scope::Scope& scope) {
    const foundations::scope::Category before = scope.category();
    scope.set_category(foundations::scope::Category::DataLoading);
    for (const native::NativeFuncRecord* r : {&read::kRead, &kCsv, &kJson, &kToml, &kYaml, &kCbor, &kXml}) {
        scope.define_native(*r);
    }
    scope.set_category(before);
}

}  // namespace morla_library::loading
