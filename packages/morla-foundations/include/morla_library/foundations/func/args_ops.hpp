#pragma once
// The `arguments` type: its constructor and the methods of captured
// argument lists (`at`, `len`, `pos`, `named`, `map`, `filter`).
#include <optional>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::foundations::scope {
class Scope;
}

namespace morla_library::foundations::args {

// The key of `at`: an integer, or a string or symbol (by its text); else the
// cast error naming integer and string.
HintedResult<ArgsKey> args_key_from_value(Value v);

// The positional item at an index (negative from the back) or the last named
// item of a name, cloned; `fallback` (the `default`) when there is none, else
// "no positional argument at index {i} and no default value was specified" /
// "no named argument {key} and no default value was specified".
StrResult<Value> at_impl(const Args& self, const ArgsKey& key, std::optional<Value> fallback);
// The positional values, in order.
Array to_pos_impl(const Args& self);
// The named values; a repeated name keeps its first position and last value.
Dict to_named_impl(const Args& self);
// The items whose value passes `test`, names and spans kept; the list gets
// the detached span.
SourceResult<Args> filter_impl(Args self, const Func& test, engine::Engine& engine,
                               const context::Context& context);
// Every item's value passed through `mapper`, names and spans kept; the list
// gets the detached span.
SourceResult<Args> map_impl(Args self, const Func& mapper, engine::Engine& engine,
                            const context::Context& context);

// The records `Args::construct`, `Args::at`, `Args::len`, `Args::to_pos`,
// `Args::to_named`, `Args::map`, `Args::filter` (language names `arguments`,
// `at`, `len`, `pos`, `named`, `map`, `filter`).
extern const native::NativeFuncRecord kArgsConstruct, kArgsAt, kArgsLen, kArgsPos, kArgsNamed, kArgsMap,
    kArgsFilter;

// The constructor and the methods of the `arguments` type, for its type
// record.
const native::NativeFuncRecord* constructor_record();
scope::Scope args_scope();

}  // namespace morla_library::foundations::args
