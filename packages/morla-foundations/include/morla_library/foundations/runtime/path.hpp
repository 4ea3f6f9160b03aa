#pragma once
// Path values: a file named by a string is resolved against the file the
// call stands in and kept as a rooted path (project or package root plus a
// virtual path), so that it means the same file wherever it is handed on.
// A path never leaves its root. Also the separate check of the paths of a
// bundle export, which are relative to the bundle's own root.
#include <string_view>
#include <variant>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_syntax/path.hpp"

namespace morla_library::foundations::dynamic {

template <>
struct DynamicTraits<morla_syntax::path::RootedPath> {
    static constexpr std::string_view kTypeName = "morla_syntax::path::RootedPath";
    static const ty::TypeRecord& type();
    static morla_utils::CompactStr repr(const morla_syntax::path::RootedPath& p);
};

}  // namespace morla_library::foundations::dynamic

namespace morla_library::foundations::path {

using diag::HintedResult;
using diag::SourceResult;
using diag::StrResult;
using morla_syntax::Span;
using morla_syntax::path::PathId;
using morla_syntax::path::RootedPath;
using morla_syntax::path::VirtualPath;

// `PathOrStr`, what a path parameter takes, is declared with the argument
// casts (args.hpp).

// A path value boxed into a Value; the path inside one, or null.
Value path_value(RootedPath p);
const RootedPath* value_as_path(const Value& v) noexcept;

// The path of a path value (a new share); the cast error naming path else.
HintedResult<RootedPath> rooted_path_from_value(Value v);
// A path value or a string; the cast error naming path and string else.
HintedResult<PathOrStr> path_or_str_from_value(Value v);

// A path value unchanged; a string resolved against the parent folder of
// the file `id` (from that file's root when it starts with "/"), keeping the
// file's root. Fails for a backslash and for a ".." above the root.
HintedResult<RootedPath> resolve_path(const PathOrStr& p, PathId id);
// The same against the file of `span`; a span of no file fails with
// "cannot access file system from here".
HintedResult<RootedPath> resolve_path_from_span(const PathOrStr& p, Span span);

// path("/data.json"): the virtual path quoted; the root is not shown.
morla_utils::CompactStr path_repr(const RootedPath& p);

// A path inside a bundle, from a string: the same place with or without a
// leading "/"; a backslash, a ".." above the bundle root and the root itself
// fail.
HintedResult<VirtualPath> bundle_path_from_value(Value v);
// The root alone fails with "path must have at least one component".
StrResult<VirtualPath> bundle_path_component_check(VirtualPath p);

// The native `path(..)` (`RootedPath::construct`).
SourceResult<Value> construct(native::Engine& engine, const native::Context& context, args::Args& args);
extern const native::NativeFuncRecord kConstruct;
// For the type record.
const native::NativeFuncRecord* constructor_record();

}  // namespace morla_library::foundations::path
