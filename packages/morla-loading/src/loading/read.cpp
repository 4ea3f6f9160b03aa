// `read`: the file's text, or its bytes untouched.
#include "morla_library/loading/read.hpp"

#include <optional>
#include <utility>

#include "morla_library/foundations/collections/bytes_methods.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/loading/data_source.hpp"
#include "morla_library/loading/loaders.hpp"

namespace morla_library::loading::read {

namespace {

namespace args = foundations::args;
namespace cast = foundations::cast;
namespace native = foundations::native;
namespace ty = foundations::ty;
using args::Spanned;
using foundations::path::PathOrStr;
using morla_utils::err;

constexpr std::string_view kUtf8Docs = "The Unicode UTF-8 encoding.";

// Shared by the argument's accepted types and by the error of `encoding_from_value`, so both
// describe "utf8" alike.
cast::AcceptedTypes utf8_accepted() {
    return cast::AcceptedTypes::of_value(Value::from_str("utf8"), kUtf8Docs);
}

// What the `encoding` argument takes: "utf8", or none for raw bytes.
cast::AcceptedTypes encoding_arg_accepted() {
    return cast::accepted_types_union(utf8_accepted(), cast::AcceptedTypes::of_type(ty::kNoneType));
}

// The kind is tested before `as_str` is called. The match is exact, so "UTF-8" or "UTF8" is
// refused.
bool is_utf8_name(const Value& v) noexcept {
    return v.is(foundations::ValueKind::Str) && v.as_str().view() == "utf8";
}

// None is the empty optional.
struct EncodingArgCast {
    using Output = std::optional<Encoding>;
    // Succeeds with an empty optional for none, which is a valid request for raw bytes and must
    // not be confused with a failed cast; other unmatched values become an error naming both
    // accepted forms.
    static diag::HintedResult<Output> cast(Value&& v) {
        if (v.is_none()) return Output();
        if (is_utf8_name(v)) return Output(Encoding::Utf8);
        return err(cast::expected_found_error(encoding_arg_accepted(), v));
    }
};

using PathArgCast = args::FnCast<PathOrStr, &foundations::path::path_or_str_from_value>;

}  // namespace

// Stricter than `EncodingArgCast`: none is an error here, since the result has no way to express
// raw bytes.
diag::HintedResult<Encoding> encoding_from_value(Value value) {
    if (is_utf8_name(value)) return Encoding::Utf8;
    return err(cast::expected_found_error(utf8_accepted(), value));
}

// Loads the bytes once, then returns them as they are or as text, according to `decode`. The
// alternative held by the result tells `read` which kind of value to build.
diag::SourceResult<ReadOutput> read_impl(engine::Engine& engine, const Spanned<PathOrStr>& path,
                                         bool decode) {
    // Either alternative of the path converts to a `DataInput`; the span travels separately into
    // the load call.
    const DataInput input = std::visit([](const auto& p) { return DataInput(p); }, path.v);
    MORLA_TRY_ASSIGN(LoadedData loaded, load_source_bytes(input, path.span, engine.world));
    // Leaves before any decoding, so a file that is not valid UTF-8 can still be read as bytes.
    if (!decode) return ReadOutput(std::move(loaded.data));
    auto text = foundations::bytes::bytes_to_str(loaded.data);
    if (text.is_ok()) return ReadOutput(std::move(text).value());
    // `loaded` has to be intact here: its bytes are examined again from where the valid prefix
    // ends, and the error is then built from it as well.
    const Utf8Failure failure = utf8_failure_at(loaded.data.as_slice(), text.error().valid_up_to);
    return err(diag::diagnostic_list_of(utf8_error_to_load_error(failure, loaded)));
}

diag::SourceResult<Value> read(engine::Engine& engine, const foundations::context::Context&,
                               foundations::args::Args& args) {
    MORLA_TRY_ASSIGN(Spanned<PathOrStr> path,
                     args::expect_positional<args::WithSpan<PathArgCast>>(args, "path"));
    // The outer optional says whether the argument was given, the inner one whether it named an
    // encoding. Flattening them would make an omitted argument look the same as an explicit none.
    MORLA_TRY_ASSIGN(std::optional<std::optional<Encoding>> encoding,
                     args::take_named<EncodingArgCast>(args, "encoding"));
    // Runs after both arguments have been taken and before the file is loaded, so an argument
    // error returns without touching the file.
    MORLA_TRY(args.finish());
    // Omitted gives true, "utf8" gives true, and none gives false because the outer optional is
    // set while the inner one is empty.
    const bool decode = !encoding || encoding->has_value();
    MORLA_TRY_ASSIGN(ReadOutput out, read_impl(engine, path, decode));
    if (auto* text = std::get_if<Str>(&out)) return Value::from_str(std::move(*text));
    return Value::from_bytes(std::move(std::get<Bytes>(out)));
}

namespace {

// The default declared for `encoding` has to agree with how `read` treats an omitted argument,
// which it works out itself without calling this default.
std::vector<native::ParamInfo> read_params() {
    return {
        native::param_positional("path", cast::accepted_types_of({&ty::kPathType, &ty::kStrType}),
                                 "Path to a file.", "read::path"),
        native::param_named(
            "encoding", encoding_arg_accepted(),
            "The encoding to read the file with.\n\nIf set to `{none}`, this function returns raw "
            "bytes.",
            [] { return Value::from_str("utf8"); }, "read::encoding"),
    };
}

// Mirrors the two alternatives of `ReadOutput` that `read` turns into values.
cast::AcceptedTypes read_returns() { return cast::accepted_types_of({&ty::kStrType, &ty::kBytesType}); }

}  // namespace

const native::NativeFuncRecord kRead = {
    .call = &read,
    .name = "read",
    .title = "Read",
    .docs =
        "Reads plain text or data from a file.\n\nBy default, the file will be read as UTF-8 and returned as "
        "a string.\n\nIf you specify `{encoding: none}`, this returns raw bytes instead.",
    .source_path = "loading/read",
    .qualified_name = "read",
    .params = &read_params,
    .returns = &read_returns,
};

}  // namespace morla_library::loading::read
