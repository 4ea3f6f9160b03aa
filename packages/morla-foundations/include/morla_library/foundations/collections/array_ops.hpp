#pragma once
// The array methods that call a function or fold the items with an operator
// (`all`, `any`, `map`, `position`, `dedup`, `sum`, `join`), three that build
// or reorder arrays (`rev`, `range`, `enumerate`), and the dictionary's
// `filter`.
//
// Bodies take their receiver by value and consume it: unshared items are
// moved out, shared ones cloned as they are reached, the rest released at
// the end (also on an error). Errors from a called function pass through
// unchanged; a body that fails with a plain message leaves the placing to its
// call wrapper, which uses the span of the call's argument list.
#include <cstdint>
#include <optional>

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

namespace morla_library::foundations::array {

using context::Context;
using diag::HintedResult;
using diag::SourceResult;
using engine::Engine;
using native::NativeFuncRecord;

// Whether `test` holds for every item (true for no items); stops at the
// first false.
SourceResult<bool> all_impl(Array self, const Func& test, Engine& engine, const Context& context);
// Whether `test` holds for some item (false for no items); stops at the
// first true.
SourceResult<bool> any_impl(Array self, const Func& test, Engine& engine, const Context& context);
// `mapper` applied to each item, in order.
SourceResult<Array> map_impl(Array self, const Func& mapper, Engine& engine, const Context& context);
// The index of the first item for which `searcher` holds. Borrows.
SourceResult<std::optional<std::int64_t>> position_impl(const Array& self, const Func& searcher,
                                                        Engine& engine, const Context& context);
// The first item of each group of equal items (or of equal keys), in order.
// The key of an already kept item is computed again for every comparison.
SourceResult<Array> dedup_impl(Array self, const std::optional<Func>& key, Engine& engine,
                               const Context& context);
// The items added up from the first; `fallback` (the `default`) only for an
// empty array ("cannot calculate sum of empty array with no default").
HintedResult<Value> sum_impl(Array self, std::optional<Value> fallback);
// The items joined, with `separator` between them and `last` (when given)
// between the final two; `fallback` (the `default`) for an empty array.
HintedResult<Value> join_impl(Array self, Value separator, std::optional<Value> last,
                              std::optional<Value> fallback);
// The items in reverse order.
Array rev_impl(Array self);
// start, start + step, ... while before `end` (or up to it when inclusive);
// ends early without an error where the next step would overflow. `step`
// must not be zero. More than kMaxBuiltItems integers fail with "cannot
// create a range of {count} integers".
HintedResult<Array> range_impl(std::int64_t start, std::int64_t end, std::int64_t step, bool inclusive);
// (start + i, item) pairs ("array index is too large" past the 64-bit range).
HintedResult<Array> enumerate_impl(Array self, std::int64_t start);

// The records (`Array::all`, ...). `range` is also bound globally.
extern const NativeFuncRecord kArrayAll, kArrayAny, kArrayMap, kArrayPosition, kArrayDedup, kArraySum,
    kArrayJoin, kArrayRev, kArrayRange, kArrayEnumerate;

// The methods of the `array` type, for its type record.
scope::Scope array_scope();

}  // namespace morla_library::foundations::array

namespace morla_library::foundations::dict {

// The entries whose value passes `test` (called with the value only), in
// their order.
diag::SourceResult<Dict> filter_impl(Dict self, const Func& test, engine::Engine& engine,
                                     const context::Context& context);

// `Dict::filter`.
extern const native::NativeFuncRecord kDictFilter;

}  // namespace morla_library::foundations::dict
