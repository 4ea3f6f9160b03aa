#pragma once
// The array methods that index, slice, search, combine and sort arrays, the
// constructor of the `array` type, and the array accessors the evaluator
// uses. The function-calling and folding methods live in array_ops.hpp.
//
// Bodies that fail with a plain message leave the placing to their call
// wrapper (the span of the call's argument list); errors of called functions
// pass through unchanged. A failing body never changes its receiver.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::foundations::args {
class Args;
}

namespace morla_library::foundations::array {

using context::Context;
using diag::HintedResult;
using diag::SourceResult;
using engine::Engine;
using native::NativeFuncRecord;

// Unique, mutable storage: copied item by item when shared.
inline std::span<Value> array_make_mut(Array& a) { return a.make_mut(); }

// The item at `index` (negative from the back); out of range: `fallback`,
// else "array index out of bounds (index: …, len: …) and no default value
// was specified".
HintedResult<Value> array_at(const Array& self, std::int64_t index, std::optional<Value> fallback);
// The item for an assignment; the storage is made unique first.
HintedResult<Value*> array_at_checked(Array& self, std::int64_t index);
// `value` stored at `index` (0 to len, negative from the back).
HintedResult<void> array_insert(Array& self, std::int64_t index, Value value);
// The item at `index` taken out; out of range: `fallback`.
HintedResult<Value> array_remove(Array& self, std::int64_t index, std::optional<Value> fallback);
// Items from `start` to `end`, or `count` items from `start`.
HintedResult<Array> array_slice(const Array& self, std::int64_t start, std::optional<std::int64_t> end,
                                std::optional<std::int64_t> count);
// The runs between items equal to `at` (n matches: n + 1 runs).
Array array_split(const Array& self, const Value& at);
// Non-overlapping chunks of `size` (> 0) items; `exact` drops a short rest.
HintedResult<Array> array_chunks(const Array& self, std::int64_t size, bool exact);
// All windows of `size` (> 0) consecutive items.
HintedResult<Array> array_windows(const Array& self, std::int64_t size);
// A copy of `separator` between each two neighbours.
HintedResult<Array> array_intersperse(Array self, Value separator);
// The receiver zipped with the remaining positional arguments of `args`.
SourceResult<Array> array_zip(Array self, args::Args& args, bool exact);
// The first item for which `searcher` holds, or none.
SourceResult<Value> array_find(const Array& self, const Func& searcher, Engine& engine,
                               const Context& context);
// The items for which `test` holds.
SourceResult<Array> array_filter(const Array& self, const Func& test, Engine& engine, const Context& context);
// `folder`(acc, item) for each item, from `init`.
SourceResult<Value> array_fold(Array self, Value init, const Func& folder, Engine& engine,
                               const Context& context);
// As fold, starting from the first item; none for no items.
SourceResult<Value> array_reduce(Array self, const Func& reducer, Engine& engine, const Context& context);
// A stable sort by the value ordering, by `key` results, or by `by`.
SourceResult<Array> array_sorted(Array self, const std::optional<Func>& key, const std::optional<Func>& by,
                                 Engine& engine, const Context& context, morla_syntax::Span span);
// Nested arrays (to any depth) combined into one; more than kMaxBuiltItems
// items fail with "cannot flatten: the resulting array would be too large".
HintedResult<Array> array_flatten(const Array& self);
// The items multiplied from the first; `fallback` for no items.
HintedResult<Value> array_product(Array self, std::optional<Value> fallback);
// A dictionary of (string, value) pairs; a later key takes the value.
HintedResult<Dict> array_to_dict(const Array& self);
// The constructor's conversion: arrays as they are, bytes and versions as
// arrays of integers.
HintedResult<Array> array_from_value(Value value);
// Content values, in order.
Array contents_to_array(std::vector<content::Content> contents);

// The records (`Array::len`, ...) and the constructor (`Array::construct`).
extern const NativeFuncRecord kArrayLen, kArrayFirst, kArrayLast, kArrayAt, kArrayPush, kArrayPop,
    kArrayInsert, kArrayRemove, kArraySlice, kArrayContains, kArrayFind, kArrayFilter, kArrayZip, kArrayFold,
    kArrayProduct, kArrayFlatten, kArraySplit, kArrayIntersperse, kArrayChunks, kArrayWindows, kArraySorted,
    kArrayToDict, kArrayReduce, kArrayConstruct;

// The constructor, for the type record.
const NativeFuncRecord* constructor_record();

}  // namespace morla_library::foundations::array
