// Array methods that call functions or fold, and the dictionary's filter.
#include "morla_library/foundations/collections/array_ops.hpp"

#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/array_methods.hpp"
#include "morla_library/foundations/collections/callbacks.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/numbers/int.hpp"
#include "morla_library/foundations/ops/ops.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::array {

namespace {

using args::Args;
using callbacks::Drain;
using callbacks::test_result;
using cast::AcceptedTypes;
using func::call_func_with_value;
using morla_utils::err;

// Shared by the array records below as their source path. The dictionary record at the end gives
// its own path instead, because it belongs to a different group of methods.
constexpr std::string_view kSource = "foundations/array";

// Stops at the first item whose test gives `stop_on`; true when one did.
SourceResult<bool> find_test(Array self, const Func& test, bool stop_on, Engine& engine,
                             const Context& context) {
    // The array arrives by value, so each item can be given up to the test call. No item is read
    // again after its turn, which is why nothing is kept here.
    Drain<Value> items(std::move(self));
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A failing call ends the search at once with its error, and later items are not tested.
        MORLA_TRY_ASSIGN(Value r, call_func_with_value(test, engine, context, items.take(i)));
        MORLA_TRY_ASSIGN(bool ok, test_result(std::move(r), test));
        // With `stop_on` false and test results true, false, true, the second item returns from
        // here and the third is never passed to the test.
        if (ok == stop_on) return true;
    }
    // Also the result for an empty array, since the loop body does not run. `all_impl` and
    // `any_impl` both build their empty case on this.
    return false;
}

// The number of items of a range, without building it.
std::uint64_t range_len(std::int64_t start, std::int64_t end, std::int64_t step, bool inclusive) noexcept {
    using I = __int128;
    // Measured in the direction of travel, so a reachable end gives a distance of zero or more for
    // both signs of step. The subtraction is done in 128 bits because the distance between two
    // 64-bit integers can exceed what 64 bits signed can hold.
    I dist = step > 0 ? I(end) - I(start) : I(start) - I(end);
    // Negated after widening, since the smallest 64-bit integer has no positive counterpart in 64
    // bits.
    const I mag = step > 0 ? I(step) : -I(step);
    // Leaving out the end is the same as ending one unit earlier. From 0 to 4 by 2 the distance
    // becomes 3, so 4 is not counted; from 0 to 5 by 2 it becomes 4, and 4 still is.
    if (!inclusive) dist -= 1;
    // The end lies behind the start, or equals it in an exclusive range. With start and end both
    // 3, the exclusive distance is -1 and gives no items, while the inclusive distance is 0 and
    // gives one.
    if (dist < 0) return 0;
    // The division counts the whole steps that fit, and the 1 adds the start itself. From 5 down
    // to 0 by -2, exclusive, the distance is 4, so 4 / 2 + 1 = 3 items: 5, 3 and 1.
    return static_cast<std::uint64_t>(dist / mag + 1);
}

}  // namespace

// Looks for a counterexample: `find_test` stops at the first false, and the answer is the opposite
// of whether one was found. An empty array has no counterexample, so the result is true.
SourceResult<bool> all_impl(Array self, const Func& test, Engine& engine, const Context& context) {
    MORLA_TRY_ASSIGN(bool failed, find_test(std::move(self), test, false, engine, context));
    return !failed;
}

// Stops at the first true result. An empty array gives false, as no item can pass.
SourceResult<bool> any_impl(Array self, const Func& test, Engine& engine, const Context& context) {
    return find_test(std::move(self), test, true, engine, context);
}

// Calls the mapper once per item in array order and collects the results in that order. The first
// call that fails ends the loop, and the results gathered so far are dropped with `out`.
SourceResult<Array> map_impl(Array self, const Func& mapper, Engine& engine, const Context& context) {
    Drain<Value> items(std::move(self));
    Array out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        MORLA_TRY_ASSIGN(Value r, call_func_with_value(mapper, engine, context, items.take(i)));
        out.push_back(std::move(r));
    }
    return out;
}

// Reads the array by reference, since the answer is an index and no item has to be given away.
// Searching stops at the first match, so with several matching items the lowest index is returned.
SourceResult<std::optional<std::int64_t>> position_impl(const Array& self, const Func& searcher,
                                                        Engine& engine, const Context& context) {
    for (std::size_t i = 0; i < self.size(); ++i) {
        MORLA_TRY_ASSIGN(Value r, call_func_with_value(searcher, engine, context, self[i]));
        MORLA_TRY_ASSIGN(bool ok, test_result(std::move(r), searcher));
        if (ok) return std::optional<std::int64_t>(static_cast<std::int64_t>(i));
    }
    // An empty optional means no item matched, which includes the empty array. `position_call`
    // turns it into `none`.
    return std::optional<std::int64_t>();
}

namespace {

// Strings equal only strings, byte for byte, and arrays of strings only
// such arrays, so lists of them (a table column's words, thousands, or its
// (word, style) pairs) are deduplicated through a set of their bytes in
// place of comparing each item with every one kept.
bool string_key(const Value& v, std::string& key) {
    // The buffer is the caller's and is filled in place. When this function returns false it may
    // hold part of a key, so its content counts only after a true result.
    key.clear();
    if (v.is(ValueKind::Str)) {
        // The leading letter keeps the two kinds apart: without it, a string whose bytes matched
        // an array's encoded key would count as a duplicate of that array. After it a string needs
        // no length, because its text runs to the end of the key.
        key.push_back('s');
        key.append(v.as_str().view());
        return true;
    }
    if (!v.is(ValueKind::Array)) return false;
    key.push_back('a');
    for (const Value& x : v.as_array()) {
        // One item that is not a string rules out the whole array, nested arrays of strings
        // included, because a byte key is built for flat lists alone.
        if (!x.is(ValueKind::Str)) return false;
        const std::string_view t = x.as_str().view();
        const std::uint64_t n = t.size();
        // The length goes before the text so that item boundaries are part of the key. The pairs
        // ("ab", "c") and ("a", "bc") both join to "abc", but their lengths 2, 1 and 1, 2 keep the
        // keys different. The number is stored in the machine's own byte order, which is enough as
        // keys are compared within one run of `dedup_strings`.
        key.append(reinterpret_cast<const char*>(&n), sizeof n);
        key.append(t);
    }
    return true;
}

// Returns an empty optional as soon as one item has no byte key, so that `dedup_impl` falls back
// to comparing values. Otherwise it makes one pass over the keys, with an expected cost that grows
// with the total text instead of with the square of the item count.
std::optional<Array> dedup_strings(const Array& self) {
    // Sized once up front and not resized later. The set below holds views into these strings, and
    // moving a short string could move its characters too and leave such a view dangling.
    std::vector<std::string> keys(self.size());
    for (std::size_t i = 0; i < self.size(); ++i)
        if (!string_key(self[i], keys[i])) return std::nullopt;
    // Declared after `keys`, so it is destroyed first and its views do not outlive the text they
    // point to.
    std::unordered_set<std::string_view> seen;
    seen.reserve(keys.size());
    Array out;
    for (std::size_t i = 0; i < self.size(); ++i)
        if (seen.insert(keys[i]).second) out.push_back(self[i]);
    return out;
}

}  // namespace

// Keeps the first item of each group of equals, in the original order. Without a key function the
// byte key route is tried first; with one, or when some item has no byte key, each item is
// compared with those already kept, which takes quadratic time if few are duplicates.
SourceResult<Array> dedup_impl(Array self, const std::optional<Func>& key, Engine& engine,
                               const Context& context) {
    if (!key) {
        // `dedup_strings` only reads the array, so if it gives up, `self` is still whole for the
        // loop below. The shortcut is not used with a key function, because equality then depends
        // on the function's results and not on the items.
        if (auto strings = dedup_strings(self)) return std::move(*strings);
    }
    Drain<Value> items(std::move(self));
    Array out;
    // Room for the case without duplicates; the result cannot hold more than the input.
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Value item = items.take(i);
        Value item_key;
        if (key) {
            // The item is passed without being moved, since it may still have to be stored in
            // `out` after the call.
            MORLA_TRY_ASSIGN(item_key, call_func_with_value(*key, engine, context, item));
        }
        bool duplicate = false;
        for (const Value& kept : out) {
            if (key) {
                // The key of a kept item is worked out again for each comparison, so the key
                // function can run many more times than there are items. With keys 1, 0, 1 for
                // three items, the third matches the first kept one and is dropped. An error from
                // any of these calls ends the whole operation.
                MORLA_TRY_ASSIGN(Value kept_key, call_func_with_value(*key, engine, context, kept));
                duplicate = values_equal(item_key, kept_key);
            } else {
                duplicate = values_equal(item, kept);
            }
            // One match settles it; going on would let the next comparison overwrite `duplicate`.
            if (duplicate) break;
        }
        if (!duplicate) out.push_back(std::move(item));
    }
    return out;
}

// Folds from the left with `ops::add`, starting from the first item instead of a zero, so the
// items need not be numbers and their order is respected. The fallback is used for an empty array
// alone and is not added to a sum.
HintedResult<Value> sum_impl(Array self, std::optional<Value> fallback) {
    if (self.empty()) {
        if (fallback) return std::move(*fallback);
        return err(diag::hinted_from_str("cannot calculate sum of empty array with no default"));
    }
    Drain<Value> items(std::move(self));
    // The empty case has returned above, so index 0 exists. An array of one item comes back as
    // that item, with no addition made.
    Value acc = items.take(0);
    for (std::size_t i = 1; i < items.size(); ++i) {
        // The running value is moved into the addition and replaced by its result, so for a, b, c
        // this computes (a + b) + c. Items that cannot be added give an error here.
        MORLA_TRY_ASSIGN(acc, ops::add(std::move(acc), items.take(i)));
    }
    return acc;
}

// Joins from the left, putting a separator before each item but the first. An empty array gives
// the fallback if there is one, and otherwise the untouched starting value of `acc`.
HintedResult<Value> join_impl(Array self, Value separator, std::optional<Value> last,
                              std::optional<Value> fallback) {
    if (fallback && self.empty()) return std::move(*fallback);
    Drain<Value> items(std::move(self));
    const std::size_t n = items.size();
    Value acc;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            // `last` takes the place of the final separator. For three items, i = 1 uses
            // `separator` and i = 2 uses `last`; for two items `last` is the one separator used;
            // for a single item neither is. Moving out of `last` is fine because the condition
            // holds for one index at most, while `separator` is copied as it may be needed again.
            Value sep = (i + 1 == n && last) ? std::move(*last) : separator;
            MORLA_TRY_ASSIGN(acc, ops::join_values(std::move(acc), std::move(sep)));
        }
        // The first item is joined onto the starting value too, so it goes through the same
        // `join_values` step as the rest.
        MORLA_TRY_ASSIGN(acc, ops::join_values(std::move(acc), items.take(i)));
    }
    return acc;
}

Array rev_impl(Array self) {
    Drain<Value> items(std::move(self));
    Array out;
    out.reserve(items.size());
    // The test compares before it decrements, so the body sees size - 1 down to 0. The index is
    // unsigned, and a plain `i >= 0` condition would never become false. An empty array skips the
    // body.
    for (std::size_t i = items.size(); i-- > 0;) out.push_back(items.take(i));
    return out;
}

// Works out the length first and then fills the array, so an oversized request is refused before
// memory is reserved for it. An end that lies against the direction of the step gives an empty
// array, not an error.
HintedResult<Array> range_impl(std::int64_t start, std::int64_t end, std::int64_t step, bool inclusive) {
    // A zero step must be ruled out by the caller, because `range_len` divides by its size.
    // `range_call` reads the step through `NonZeroIntCast` and uses 1 when it is absent.
    if (step == 0) morla_utils::panic("range step of zero");
    Array out;
    const std::uint64_t len = range_len(start, end, step, inclusive);
    if (len == 0) return out;
    // Checked ahead of `reserve`, so two distant bounds cannot trigger a huge allocation.
    if (len > array::kMaxBuiltItems) {
        return err(diag::hinted_from_str("cannot create a range of " + std::to_string(len) + " integers"));
    }
    out.reserve(static_cast<std::size_t>(len));
    std::int64_t x = start;
    for (std::uint64_t k = 0; k < len; ++k) {
        out.push_back(Value::from_int(x));
        // The step after the last item may leave the 64-bit range, as when an inclusive range ends
        // at the largest integer. Signed overflow would be undefined, so the checked addition is
        // used and the loop ends; the item itself has already been stored.
        if (__builtin_add_overflow(x, step, &x)) break;
    }
    return out;
}

// Produces one (index, item) pair per item, counting up from `start`, which may be negative. An
// index that does not fit in 64 bits turns the whole call into an error, and the pairs already
// built are dropped.
HintedResult<Array> enumerate_impl(Array self, std::int64_t start) {
    Drain<Value> items(std::move(self));
    Array out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::int64_t index = 0;
        // The position is checked before it is cast to a signed number, and the sum is checked
        // after. With `start` at the largest 64-bit integer, the first item still gets its index,
        // and the second fails.
        if (i > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
            __builtin_add_overflow(start, static_cast<std::int64_t>(i), &index)) {
            return err(diag::hinted_from_str("array index is too large"));
        }
        Array pair;
        pair.reserve(2);
        pair.push_back(Value::from_int(index));
        pair.push_back(items.take(i));
        out.push_back(Value::from_array(std::move(pair)));
    }
    return out;
}

// ---- call wrappers ------------------------------------------------------------

namespace {

using args::I64Cast;

using NonZeroIntCast = args::FnCast<std::int64_t, &int_::nonzero_step_from_value>;

// Pattern shared by the wrappers: take the arguments, call `finish`, then run the implementation.
// Since `finish` comes first, bad arguments are reported before the user's function is called even
// once.
SourceResult<Value> all_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Func test, args::cast_required_arg_function(args, "test"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(bool r, all_impl(std::move(self), test, engine, context));
    return Value::from_bool(r);
}

SourceResult<Value> any_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Func test, args::cast_required_arg_function(args, "test"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(bool r, any_impl(std::move(self), test, engine, context));
    return Value::from_bool(r);
}

SourceResult<Value> map_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Func mapper, args::cast_required_arg_function(args, "mapper"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Array r, map_impl(std::move(self), mapper, engine, context));
    return Value::from_array(std::move(r));
}

// `position_impl` takes the array by reference, so unlike in the neighbouring wrappers it is not
// moved.
SourceResult<Value> position_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Func searcher, args::cast_required_arg_function(args, "searcher"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> r, position_impl(self, searcher, engine, context));
    return r ? Value::from_int(*r) : Value::none();
}

// An absent key stays an empty optional, which makes `dedup_impl` compare the items themselves.
SourceResult<Value> dedup_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::optional<Func> key, args::cast_named_arg_function(args, "key"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Array r, dedup_impl(std::move(self), key, engine, context));
    return Value::from_array(std::move(r));
}

// `sum_impl` knows nothing of source positions. `hinted_at_span` attaches the span of the call to
// its error, so both the empty-array error and a failed addition point at the call.
SourceResult<Value> sum_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    return diag::hinted_at_span(sum_impl(std::move(self), std::move(fallback)), args.span);
}

// A missing separator becomes `none`, so `join_impl` can treat the separator as present in every
// case. `last` stays optional, as its absence means that the ordinary separator is used
// throughout.
SourceResult<Value> join_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::optional<Value> separator, args::cast_positional_arg_value(args));
    MORLA_TRY_ASSIGN(std::optional<Value> last, args::cast_named_arg_value(args, "last"));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    // A `none` default counts as not given; a `none` last is kept.
    if (fallback && fallback->is_none()) fallback.reset();
    Value sep = separator ? std::move(*separator) : Value::none();
    return diag::hinted_at_span(
        join_impl(std::move(self), std::move(sep), std::move(last), std::move(fallback)), args.span);
}

SourceResult<Value> rev_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY(args.finish());
    return Value::from_array(rev_impl(std::move(self)));
}

// The meaning of the first number depends on whether a second follows, so both are read before
// either is given a role.
SourceResult<Value> range_call(Engine&, const Context&, Args& args) {
    // Requested under the name "end" because a lone argument is the end of the range.
    MORLA_TRY_ASSIGN(std::int64_t first, args::expect_positional<I64Cast>(args, "end"));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> second, args::take_first_positional<I64Cast>(args));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> step, args::take_named<NonZeroIntCast>(args, "step"));
    MORLA_TRY_ASSIGN(std::optional<bool> inclusive, args::cast_named_arg_boolean(args, "inclusive"));
    MORLA_TRY(args.finish());
    // With the arguments (5), `second` is empty and the range runs from 0 to 5. With (2, 5), the
    // first number becomes the start and the range runs from 2 to 5.
    const std::int64_t start = second ? first : 0;
    const std::int64_t end = second ? *second : first;
    MORLA_TRY_ASSIGN(
        Array r,
        diag::hinted_at_span(range_impl(start, end, step.value_or(1), inclusive.value_or(false)), args.span));
    return Value::from_array(std::move(r));
}

// The index starts at 0 when `start` is not given; `enumerate_params` states the same default and
// has to change along with it.
SourceResult<Value> enumerate_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> start, args::cast_named_arg_integer(args, "start"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Array r,
                     diag::hinted_at_span(enumerate_impl(std::move(self), start.value_or(0)), args.span));
    return Value::from_array(std::move(r));
}

// ---- parameter lists ----------------------------------------------------------

AcceptedTypes array_t() { return AcceptedTypes::of_type(ty::kArrayType); }
AcceptedTypes func_t() { return AcceptedTypes::of_type(ty::kFuncType); }
AcceptedTypes int_t() { return AcceptedTypes::of_type(ty::kIntType); }

std::vector<native::ParamInfo> all_params() {
    return {native::param_self(array_t(), "Array::all::self_"),
            native::param_positional("test", func_t(),
                                     "The function to apply to each item. Must return a boolean.",
                                     "Array::all::test")};
}
std::vector<native::ParamInfo> any_params() {
    return {native::param_self(array_t(), "Array::any::self_"),
            native::param_positional("test", func_t(),
                                     "The function to apply to each item. Must return a boolean.",
                                     "Array::any::test")};
}
std::vector<native::ParamInfo> map_params() {
    return {native::param_self(array_t(), "Array::map::self_"),
            native::param_positional("mapper", func_t(), "The function to apply to each item.",
                                     "Array::map::mapper")};
}
std::vector<native::ParamInfo> position_params() {
    return {native::param_self(array_t(), "Array::position::self_"),
            native::param_positional("searcher", func_t(),
                                     "The function to apply to each item. Must return a boolean.",
                                     "Array::position::searcher")};
}
// The key has no default to show, since leaving it out selects comparison of the items themselves
// and not some standard function.
std::vector<native::ParamInfo> dedup_params() {
    return {
        native::param_self(array_t(), "Array::dedup::self_"),
        native::param_named("key", func_t(),
                            "If given, applied to each item to get the value it is compared by; items count "
                            "as duplicates when these values are equal.",
                            nullptr, "Array::dedup::key")};
}
// No default is listed for `default`: leaving it out is what makes `sum_impl` fail on an empty
// array.
std::vector<native::ParamInfo> sum_params() {
    return {
        native::param_self(array_t(), "Array::sum::self_"),
        native::param_named("default", AcceptedTypes::any(),
                            "What to return if the array is empty. Must be set if the array can be empty.",
                            nullptr, "Array::sum::default")};
}
std::vector<native::ParamInfo> join_params() {
    native::ParamInfo separator = native::param_positional(
        "separator", AcceptedTypes::any(), "A value to insert between each item of the array.",
        "Array::join::separator");
    // Has to be cleared by hand, as `join_call` accepts a call without a separator and uses `none`
    // in its place.
    separator.required = false;
    return {native::param_self(array_t(), "Array::join::self_"), std::move(separator),
            native::param_named("last", AcceptedTypes::any(),
                                "An alternative separator between the last two items.", nullptr,
                                "Array::join::last"),
            native::param_named("default", AcceptedTypes::any(), "What to return if the array is empty.",
                                nullptr, "Array::join::default")};
}
std::vector<native::ParamInfo> rev_params() { return {native::param_self(array_t(), "Array::rev::self_")}; }
// The defaults given here, 0, 1 and false, describe what `range_call` does on its own; the call
// does not read them from this list, so both places must agree.
std::vector<native::ParamInfo> range_params() {
    native::ParamInfo start = native::param_positional(
        "start", int_t(), "The start of the range (inclusive).", "Array::range::start");
    // `start` is listed before `end` yet is the optional one, which matches how `range_call`
    // treats a lone number as the end.
    start.required = false;
    start.default_value = [] { return Value::from_int(0); };
    return {
        std::move(start),
        native::param_positional("end", int_t(), "The end of the range (exclusive).", "Array::range::end"),
        native::param_named(
            "step", int_t(), "The distance between the generated numbers.", [] { return Value::from_int(1); },
            "Array::range::step"),
        native::param_named(
            "inclusive", AcceptedTypes::of_type(ty::kBoolType), "Whether the end of the range belongs to it.",
            [] { return Value::from_bool(false); }, "Array::range::inclusive")};
}
std::vector<native::ParamInfo> enumerate_params() {
    return {native::param_self(array_t(), "Array::enumerate::self_"),
            native::param_named(
                "start", int_t(), "The index the first pair starts with.", [] { return Value::from_int(0); },
                "Array::enumerate::start")};
}

// `position_call` gives an integer on a match and `none` otherwise, so both types are declared.
AcceptedTypes returns_int_or_none() { return cast::accepted_types_of({&ty::kNoneType, &ty::kIntType}); }

}  // namespace

// Ties the wrapper to its name, documentation and signature. Parameters and return type are given
// as functions, so these lists are built when asked for and not while this constant is
// initialised.
const NativeFuncRecord kArrayAll = {
    .call = &all_call,
    .name = "all",
    .title = "All",
    .docs = "Whether the given function returns `true` for all items in the array.",
    .source_path = kSource,
    .qualified_name = "Array::all",
    .params = &all_params,
    .returns = &native::returns_bool,
};
const NativeFuncRecord kArrayAny = {
    .call = &any_call,
    .name = "any",
    .title = "Any",
    .docs = "Whether the given function returns `true` for any item in the array.",
    .source_path = kSource,
    .qualified_name = "Array::any",
    .params = &any_params,
    .returns = &native::returns_bool,
};
const NativeFuncRecord kArrayMap = {
    .call = &map_call,
    .name = "map",
    .title = "Map",
    .docs = "Produces a new array in which each item is transformed with the given function.",
    .source_path = kSource,
    .qualified_name = "Array::map",
    .params = &map_params,
    .returns = &native::returns_array,
};
// The return type is a function from this file, because the result can be one of two types.
const NativeFuncRecord kArrayPosition = {
    .call = &position_call,
    .name = "position",
    .title = "Find Index",
    .docs =
        "Searches for an item for which the given function returns `true` and returns its index, or `none` "
        "if there is none.",
    .source_path = kSource,
    .qualified_name = "Array::position",
    .params = &position_params,
    .returns = &returns_int_or_none,
};
const NativeFuncRecord kArrayDedup = {
    .call = &dedup_call,
    .name = "dedup",
    .title = "Deduplicate",
    .docs = "Removes duplicate items, keeping the first of each and the order of the rest.",
    .source_path = kSource,
    .qualified_name = "Array::dedup",
    .params = &dedup_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kArraySum = {
    .call = &sum_call,
    .name = "sum",
    .title = "Sum",
    .docs = "Sums all items (they must be addable).",
    .source_path = kSource,
    .qualified_name = "Array::sum",
    .params = &sum_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kArrayJoin = {
    .call = &join_call,
    .name = "join",
    .title = "Join",
    .docs = "Combines all items in the array into one.",
    .source_path = kSource,
    .qualified_name = "Array::join",
    .params = &join_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kArrayRev = {
    .call = &rev_call,
    .name = "rev",
    .title = "Reverse",
    .docs = "Returns a new array with the same items, but in reverse order.",
    .source_path = kSource,
    .qualified_name = "Array::rev",
    .params = &rev_params,
    .returns = &native::returns_array,
};
// `range_call` takes no array argument, and its parameter list accordingly has no self entry,
// unlike those of the other array methods defined here.
const NativeFuncRecord kArrayRange = {
    .call = &range_call,
    .name = "range",
    .title = "Range",
    .docs = "Creates an array consisting of consecutive integers.",
    .source_path = kSource,
    .qualified_name = "Array::range",
    .params = &range_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kArrayEnumerate = {
    .call = &enumerate_call,
    .name = "enumerate",
    .title = "Enumerate",
    .docs = "Returns a new array with the index of each item paired with the item.",
    .source_path = kSource,
    .qualified_name = "Array::enumerate",
    .params = &enumerate_params,
    .returns = &native::returns_array,
};

// In the order the methods are documented.
scope::Scope array_scope() {
    scope::Scope s;
    // A record has to be listed here to be defined in the scope; creating the constant alone is
    // not enough. The list holds pointers, so the records are not copied to build it.
    for (const NativeFuncRecord* r :
         {&kArrayLen,       &kArrayFirst,       &kArrayLast,    &kArrayAt,      &kArrayPush,
          &kArrayPop,       &kArrayInsert,      &kArrayRemove,  &kArraySlice,   &kArrayContains,
          &kArrayFind,      &kArrayPosition,    &kArrayRange,   &kArrayFilter,  &kArrayMap,
          &kArrayEnumerate, &kArrayZip,         &kArrayFold,    &kArraySum,     &kArrayProduct,
          &kArrayAny,       &kArrayAll,         &kArrayFlatten, &kArrayRev,     &kArraySplit,
          &kArrayJoin,      &kArrayIntersperse, &kArrayChunks,  &kArrayWindows, &kArraySorted,
          &kArrayDedup,     &kArrayToDict,      &kArrayReduce}) {
        s.define_native(*r);
    }
    return s;
}

}  // namespace morla_library::foundations::array

namespace morla_library::foundations::dict {

namespace {

using args::Args;
using callbacks::test_result;
using cast::AcceptedTypes;

// The dictionary is moved on to `filter_impl`, so this wrapper does not hold on to a second handle
// that could stand in the way of reusing its entries.
diag::SourceResult<Value> filter_call(engine::Engine& engine, const context::Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Dict self, args::cast_self_arg_dictionary(args));
    MORLA_TRY_ASSIGN(Func test, args::cast_required_arg_function(args, "test"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Dict r, filter_impl(std::move(self), test, engine, context));
    return Value::from_dict(std::move(r));
}

std::vector<native::ParamInfo> filter_params() {
    return {native::param_self(AcceptedTypes::of_type(ty::kDictType), "Dict::filter::self_"),
            native::param_positional("test", AcceptedTypes::of_type(ty::kFuncType),
                                     "The function to apply to each value. Must return a boolean.",
                                     "Dict::filter::test")};
}

}  // namespace

// Tests each value and rebuilds a map from the entries that pass, in the order they are visited.
// The key is not shown to the test. If a call fails, the partly filled map is dropped and the
// error returned.
diag::SourceResult<Dict> filter_impl(Dict self, const Func& test, engine::Engine& engine,
                                     const context::Context& context) {
    DictMap out;
    // Takes key and value by value so that one body serves both branches below: one moves its
    // entries in, the other copies them.
    auto visit = [&](Str key, Value value) -> diag::SourceResult<void> {
        // The value is passed without a move because it is still needed for the insertion if the
        // test passes.
        MORLA_TRY_ASSIGN(Value r, func::call_func_with_value(test, engine, context, value));
        MORLA_TRY_ASSIGN(bool keep, test_result(std::move(r), test));
        if (keep) out.insert(std::move(key), std::move(value));
        return morla_utils::ok;
    };
    // Entries may be moved out only when no other handle shares the map; otherwise the other
    // holders would see it emptied. An empty dictionary has nothing to take and goes straight to
    // the empty result.
    if (self.is_unique()) {
        if (!self.empty()) {
            for (DictMap::Entry& e : self.map_mut().take_entries()) {
                MORLA_TRY(visit(std::move(e.first), std::move(e.second)));
            }
        }
    } else {
        // The map is shared here, so its entries are left as they are and copies go to `visit`.
        for (const DictMap::Entry& e : self) MORLA_TRY(visit(e.first, e.second));
    }
    return Dict(std::move(out));
}

const native::NativeFuncRecord kDictFilter = {
    .call = &filter_call,
    .name = "filter",
    .title = "Filter",
    .docs = "Produces a new dictionary with only the entries whose value passes the test.",
    .source_path = "foundations/dict",
    .qualified_name = "Dict::filter",
    .params = &filter_params,
    .returns = &native::returns_dict,
};

}  // namespace morla_library::foundations::dict
