// Path values, their resolution and the bundle path check.
#include "morla_library/foundations/runtime/path.hpp"

#include <string>

#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/span.hpp"

namespace morla_library::foundations::dynamic {

const ty::TypeRecord& DynamicTraits<morla_syntax::path::RootedPath>::type() { return ty::kPathType; }

morla_utils::CompactStr DynamicTraits<morla_syntax::path::RootedPath>::repr(
    const morla_syntax::path::RootedPath& p) {
    return path::path_repr(p);
}

}  // namespace morla_library::foundations::dynamic

namespace morla_library::foundations::path {

namespace {

using cast::AcceptedTypes;
using diag::HintedString;
using morla_syntax::path::PathError;
using morla_syntax::path::RootKind;
using morla_utils::CompactStr;
using morla_utils::err;

constexpr std::string_view kSource = "foundations/path";

std::string_view root_name(RootKind kind) { return kind == RootKind::Project ? "project" : "package"; }

// The first hint of a backslash failure: the text with forward slashes.
std::string forward_slash_hint(std::string_view text) {
    // Works on a copy, so the caller's text stays as written for other messages. For example,
    // `img\a.png` is suggested as `img/a.png`.
    std::string fixed(text);
    for (char& c : fixed) {
        if (c == '\\') c = '/';
    }
    return "use forward slashes instead: `" + repr::string_repr(fixed) + "`";
}

AcceptedTypes path_accepted() { return AcceptedTypes::of_type(ty::kPathType); }

// Lists path and string as accepted types, in line with the two alternatives of `PathOrStr` that
// `construct` reads.
std::vector<native::ParamInfo> construct_params() {
    return {native::param_positional(
        "path", cast::accepted_types_of({&ty::kPathType, &ty::kStrType}),
        "A string or path to convert to a path. A string is resolved relative to the "
        "file where the function is called (absolute strings relative to that file's "
        "root); a path is returned unchanged.",
        "RootedPath::construct::path")};
}

AcceptedTypes returns_path() { return path_accepted(); }

}  // namespace

Value path_value(RootedPath p) { return value_from_dynamic(std::move(p)); }

// Returns null both for a value that is not dynamic and for a dynamic value holding another type.
// The pointer refers to storage owned by `v`, so it must not be used after `v` is gone or moved
// from.
const RootedPath* value_as_path(const Value& v) noexcept {
    if (!v.is(ValueKind::Dyn)) return nullptr;
    return v.as_dynamic().downcast<RootedPath>();
}

HintedResult<RootedPath> rooted_path_from_value(Value v) {
    // The path is copied out because `p` points into the by-value parameter, which ends with this
    // call.
    if (const RootedPath* p = value_as_path(v)) return *p;
    return err(cast::expected_found_error(path_accepted(), v));
}

HintedResult<PathOrStr> path_or_str_from_value(Value v) {
    if (const RootedPath* p = value_as_path(v)) return PathOrStr(*p);
    // The kind is tested before the move, so `v` is still intact when the last line describes it
    // in the error. Symbols are let through and become strings, though the error names only path
    // and string.
    if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
        MORLA_TRY_ASSIGN(Str s, str::str_from_value(std::move(v)));
        return PathOrStr(std::move(s));
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kPathType, &ty::kStrType}), v));
}

// Turns either alternative into a rooted path. A path that is already rooted is returned as it is
// and `id` plays no part; a string is resolved against the file that `id` stands for.
HintedResult<RootedPath> resolve_path(const PathOrStr& p, PathId id) {
    if (const RootedPath* rooted = std::get_if<RootedPath>(&p)) return *rooted;
    const std::string_view text = std::get<Str>(p).view();
    const RootedPath& file = morla_syntax::path::path_id_resolve(id);
    // A string is relative to the directory of the file, not to the file itself: `b.png` written
    // in `/ch/a` becomes `/ch/b.png`. A file path without a parent is used as the base itself.
    const std::optional<VirtualPath> parent = morla_syntax::path::vpath_parent(file.path);
    auto joined = morla_syntax::path::vpath_join(parent ? *parent : file.path, text);
    // The result keeps the root of the calling file, so a string written inside a package resolves
    // within that package and not in the project.
    if (joined.is_ok()) return RootedPath{file.root, std::move(joined).value()};

    // Backslashes get their own message with a corrected spelling. Whatever other error the join
    // gives is reported below as an escape from the root, so a new kind of `PathError` would need
    // its own branch here.
    if (joined.error() == PathError::Backslash) {
        return err(
            HintedString(CompactStr("path must not contain a backslash"),
                         {forward_slash_hint(text),
                          "in earlier Morla versions, backslashes indicated path separators on Windows",
                          "this behavior is no longer supported as it is not portable"}));
    }
    const RootKind kind = file.root.kind();
    const std::string_view root = root_name(kind);
    HintedString out(
        CompactStr("path `" + repr::string_repr(text) + "` would escape the " + std::string(root) + " root"));
    out.push_hint(CompactStr("cannot access files outside of the " + std::string(root) + " sandbox"));
    // The `--root` hint is added for the project root alone; for a package root the sandbox hint
    // is the last one.
    if (kind == RootKind::Project)
        out.push_hint(CompactStr("you can adjust the project root with the `--root` argument"));
    return err(std::move(out));
}

HintedResult<RootedPath> resolve_path_from_span(const PathOrStr& p, Span span) {
    // The file is looked up before `p` is examined, so a span without a file gives an error even
    // when `p` is already rooted and would not need one.
    std::optional<PathId> id = morla_syntax::span::span_id(span);
    if (!id) return err(diag::hinted_from_str("cannot access file system from here"));
    return resolve_path(p, *id);
}

CompactStr path_repr(const RootedPath& p) {
    return CompactStr("path(" + repr::string_repr(p.path.view()) + ")");
}

// Reads an output path for the bundle. Only strings and symbols are accepted, so a path value is
// rejected here, unlike in `path_or_str_from_value`. The result has no root attached, and the text
// is parsed on its own instead of being joined to a calling file.
HintedResult<VirtualPath> bundle_path_from_value(Value v) {
    Str text;
    if (v.is(ValueKind::Str)) {
        // Moves the text out of `v`, which is not read again on this branch; the type error below
        // uses `v` untouched.
        text = std::move(v.as_str());
    } else if (v.is(ValueKind::Symbol)) {
        text = symbol::symbol_get(v.as_symbol());
    } else {
        return err(cast::expected_found_type(ty::kStrType, v));
    }
    auto joined = morla_syntax::path::vpath_new(text.view());
    if (joined.is_err()) {
        if (joined.error() == PathError::Backslash) {
            return err(HintedString(CompactStr("path must not contain a backslash"),
                                    {forward_slash_hint(text.view())}));
        }
        return err(diag::hinted_from_str("path `" + repr::string_repr(text.view()) +
                                         "` would escape the bundle root"));
    }
    // Parsing alone would let the bare root through, so the component check follows it. Its plain
    // message is wrapped to fit the hinted result.
    auto checked = bundle_path_component_check(std::move(joined).value());
    if (checked.is_err()) return err(diag::hinted_from_message(std::move(checked).error()));
    return std::move(checked).value();
}

// Rejects a path that is only the root, since it names no file inside the bundle; other paths are
// passed through unchanged.
StrResult<VirtualPath> bundle_path_component_check(VirtualPath p) {
    if (p.is_root()) return err(CompactStr("path must have at least one component"));
    return p;
}

SourceResult<Value> construct(native::Engine&, const native::Context&, args::Args& args) {
    // The argument keeps its span, which serves twice: it tells which file a string is relative
    // to, and it places a resolution error on the argument instead of on the whole call.
    MORLA_TRY_ASSIGN(auto p, args::expect_positional<args::WithSpan<args::PathOrStrCast>>(args, "path"));
    // Runs before the path is resolved, so an error about the argument list is reported ahead of
    // one about the path.
    MORLA_TRY(args.finish());
    HintedResult<RootedPath> resolved = resolve_path_from_span(p.v, p.span);
    if (resolved.is_err()) return err(diag::error_at_span_list_lib(p.span, std::move(resolved).error()));
    return path_value(std::move(resolved).value());
}

const native::NativeFuncRecord kConstruct = {
    .call = &construct,
    .name = "path",
    .title = "Construct",
    .docs =
        "Creates a path from a string. A relative path may start with `./` and is resolved from the "
        "directory "
        "of the file where the function is called; an absolute path starts with a slash and is resolved from "
        "the root of the project or package. A path value is returned unchanged.",
    .source_path = kSource,
    .qualified_name = "RootedPath::construct",
    .params = &construct_params,
    .returns = &returns_path,
};

const native::NativeFuncRecord* constructor_record() { return &kConstruct; }

}  // namespace morla_library::foundations::path
