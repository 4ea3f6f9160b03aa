#pragma once
// The dictionary's constructor and methods, and the map operations the rest
// of the engine builds on (lookups with the shared missing-key messages, the
// removal used by fixed-key casts, the place an assignment writes to).
//
// Bodies that fail with a plain message leave the placing to their call
// wrapper (the span of the call's argument list); errors of called functions
// pass through unchanged. A failed lookup or removal leaves the dictionary's
// contents as they were.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morla_library/foundations/collections/dict.hpp"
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

namespace morla_library::foundations::dict {

using context::Context;
using diag::HintedResult;
using diag::SourceResult;
using diag::StrResult;
using engine::Engine;
using native::NativeFuncRecord;

// The stored value, or "dictionary does not contain key {key}".
StrResult<const Value*> dict_get(const Dict& self, std::string_view key);
// The value taken out (the map made unique first), or the same message.
StrResult<Value> dict_remove(Dict& self, std::string_view key);
// The stored value for changing (the map made unique first); a missing key
// gives the message with the hint "use `insert` to add or update values".
HintedResult<Value*> dict_at_mut(Dict& self, std::string_view key);

// `at`: a clone of the stored value, else `fallback`, else "dictionary does
// not contain key {key} and no default value was specified".
HintedResult<Value> at_impl(const Dict& self, std::string_view key, std::optional<Value> fallback);
// `remove`: the value taken out, else `fallback`, else "dictionary does not
// contain key {key}". Also the evaluator's in-place removal.
HintedResult<Value> dict_remove_or_default(Dict& self, std::string_view key, std::optional<Value> fallback);
// The keys as strings sharing the keys' text, in entry order.
Array keys_impl(const Dict& self);
// Clones of the values, in entry order.
Array dict_values(const Dict& self);
// (key, value) arrays, in entry order.
Array pairs_impl(const Dict& self);
// The entries of a consumed dictionary, in order: moved out when the map has
// no other holder, copied otherwise.
std::vector<DictMap::Entry> dict_into_iter(Dict self);
// The same keys in the same order, each value replaced by `mapper`(value);
// the first failing call ends the walk with its errors.
SourceResult<Dict> map_impl(Dict self, const Func& mapper, Engine& engine, const Context& context);
// Every binding of a module's scope, in scope order.
Dict dict_from_module(const Module& module);

// The keys in double quotes (unescaped), joined as a list: `"a"`, `"a" and
// "b"`, `"a", "b", and "c"`.
Str valid_keys_list(std::span<const std::string_view> keys);

// The records (`Dict::at`, ...) and the constructor (`Dict::construct`).
// `Dict::filter` lives with the array methods that call functions.
extern const NativeFuncRecord kDictAt, kDictInsert, kDictRemove, kDictKeys, kDictValues, kDictPairs, kDictLen,
    kDictMap, kDictConstruct;

// The constructor, for the type record.
const NativeFuncRecord* constructor_record();
// The methods of the `dictionary` type, for its type record.
scope::Scope dictionary_scope();

}  // namespace morla_library::foundations::dict
