// Array methods that index, slice, search, combine and sort; the constructor.
#include "morla_library/foundations/collections/array_methods.hpp"

#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "foundations/ops/ops_internal.hpp"
#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/callbacks.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/index.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/ops/ops.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/version/version.hpp"

namespace morla_library::foundations::array {

namespace {

using args::Args;
using callbacks::test_result;
using diag::HintedString;
using func::call_func_with_value;
using func::call_func_with_values;
using morla_utils::err;
// Messages name a value's type by its long name ("integer").
using ops::detail::type_name;

// Implements the array operations in two layers, plus the tables that describe them. The bodies,
// such as `array_at` or `array_sorted`, work on arrays and report failures as results. The `_call`
// wrappers read the receiver and arguments out of `Args`, then run a body or do a small job
// themselves, and place hinted errors at the call's span. Each `NativeFuncRecord` at the end ties
// one wrapper to its name, docs, parameter list and return type. Result sizes that can outgrow the
// input are checked before anything is reserved, and callbacks run in item order except in
// sorting, where the merge decides.
constexpr std::string_view kSource = "foundations/array";

// Results that clone items (windows, chunks, zip, ...) are refused beyond this
// many values in total, so that a huge request is an error and never a failed
// allocation.
constexpr std::uint64_t kMaxResultValues = (std::uint64_t(1) << 32) / sizeof(Value);

// The caller supplies the middle of the sentence with its counts, for example "9 windows of 2
// items", so the message tells which request was refused.
HintedString too_large(std::string_view what) {
    return diag::hinted_from_str("cannot build " + std::string(what) + ": the result would be too large");
}

// `a * b`, or nothing when it overflows or exceeds the result limit.
std::optional<std::uint64_t> checked_total(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    // The overflow test has to come first in this condition, because after a wrap `r` holds only
    // the low 64 bits. With 3 and 4, `r` is 12 and is returned; with 2^33 twice, the product would
    // wrap to 0 and pass the limit.
    if (__builtin_mul_overflow(a, b, &r) || r > kMaxResultValues) return std::nullopt;
    return r;
}

// Reports the index as it was given, so a negative one appears unresolved: -4 on three items reads
// "(index: -4, len: 3)". `array_slice` also passes this function by address to
// `index::resolve_slice`, so its signature has to keep fitting that call.
HintedString out_of_bounds(std::int64_t index, std::size_t len) {
    return diag::hinted_from_str("array index out of bounds (index: " + std::to_string(index) +
                                 ", len: " + std::to_string(len) + ")");
}
// For the two lookups that take a fallback, `array_at` and `array_remove`; the longer text tells
// the user that a default would have avoided the error.
HintedString out_of_bounds_no_default(std::int64_t index, std::size_t len) {
    return diag::hinted_from_str("array index out of bounds (index: " + std::to_string(index) +
                                 ", len: " + std::to_string(len) + ") and no default value was specified");
}

}  // namespace

// ---- bodies -------------------------------------------------------------------

HintedResult<Value> array_at(const Array& self, std::int64_t index, std::optional<Value> fallback) {
    // A valid index wins over the fallback, which is used only when resolving fails. The item is
    // copied out, since `self` is const, while the fallback can be moved because the optional is
    // this call's own parameter.
    if (auto i = index::resolve_index(index, self.size(), false)) return self[*i];
    if (fallback) return std::move(*fallback);
    return err(out_of_bounds_no_default(index, self.size()));
}

// Gives access to an item for writing. The index is resolved before `array_make_mut`, so a failed
// lookup leaves the storage alone. The pointer goes into the array's own storage, so a caller must
// not keep it once `self` is resized, reassigned or destroyed.
HintedResult<Value*> array_at_checked(Array& self, std::int64_t index) {
    auto i = index::resolve_index(index, self.size(), false);
    if (!i) return err(out_of_bounds(index, self.size()));
    return &array_make_mut(self)[*i];
}

HintedResult<void> array_insert(Array& self, std::int64_t index, Value value) {
    // Passes true where the lookups pass false, since there is one more place to insert than there
    // are items to read: an array of 3 has 4 such places. A failure here leaves `self` unchanged.
    auto i = index::resolve_index(index, self.size(), true);
    if (!i) return err(out_of_bounds(index, self.size()));
    self.insert(*i, std::move(value));
    return morla_utils::ok;
}

// Takes the item out of `self` and closes the gap. An index that does not resolve leaves the array
// as it was and gives the fallback, or the error if there is none.
HintedResult<Value> array_remove(Array& self, std::int64_t index, std::optional<Value> fallback) {
    auto i = index::resolve_index(index, self.size(), false);
    if (!i) {
        if (fallback) return std::move(*fallback);
        return err(out_of_bounds_no_default(index, self.size()));
    }
    // The item is moved out first and its emptied slot erased afterwards. In the other order, slot
    // `*i` would already hold the next item or lie past the end.
    Value item = std::move(array_make_mut(self)[*i]);
    self.erase(*i);
    return item;
}

// Copies the range [from, to) into a new array. `index::resolve_slice` turns start, end and count
// into that range and gets its bounds error from `out_of_bounds`. The reservation relies on from
// <= to, as the subtraction is unsigned.
HintedResult<Array> array_slice(const Array& self, std::int64_t start, std::optional<std::int64_t> end,
                                std::optional<std::int64_t> count) {
    MORLA_TRY_ASSIGN(index::SliceRange r,
                     index::resolve_slice(start, end, count, self.size(), &out_of_bounds));
    Array out;
    out.reserve(r.to - r.from);
    for (std::size_t i = r.from; i < r.to; ++i) out.push_back(self[i]);
    return out;
}

// Cuts at each item equal to `at` and drops that item, so k matches give k + 1 pieces. Splitting
// (1, 0, 2, 0) at 0 gives (1), (2) and an empty piece; an empty input gives one empty piece.
Array array_split(const Array& self, const Value& at) {
    Array out;
    Array piece;
    for (const Value& item : self) {
        if (values_equal(item, at)) {
            out.push_back(Value::from_array(std::move(piece)));
            // `piece` was just moved from, so it gets a fresh array before collecting goes on.
            piece = Array();
        } else {
            piece.push_back(item);
        }
    }
    // Runs whether or not the last item matched: what follows the final separator is a piece too,
    // even when it is empty.
    out.push_back(Value::from_array(std::move(piece)));
    return out;
}

// Cuts the array into runs of `size` items. At most as many items are copied as the input has, so
// unlike `array_windows` this needs no result limit. A size of zero or less panics; `chunks_call`
// keeps that out by reading a positive integer.
HintedResult<Array> array_chunks(const Array& self, std::int64_t size, bool exact) {
    if (size <= 0) morla_utils::panic("chunk size must be positive");
    const std::uint64_t n = self.size();
    const auto k = static_cast<std::uint64_t>(size);
    // With 7 items and size 3, n / k is 2 and n % k is 1. With `exact` there are 2 chunks and the
    // last item is left out; otherwise there are 3, and the last one runs from 6 to min(7, 9) = 7.
    // An empty array gives no chunks in either mode.
    const std::uint64_t chunks = exact ? n / k : n / k + (n % k != 0);
    Array out;
    out.reserve(static_cast<std::size_t>(chunks));
    for (std::uint64_t c = 0; c < chunks; ++c) {
        const std::uint64_t from = c * k;
        const std::uint64_t to = std::min(n, from + k);  // from < n, so no overflow past n + k
        Array chunk;
        chunk.reserve(static_cast<std::size_t>(to - from));
        for (std::uint64_t i = from; i < to; ++i) chunk.push_back(self[static_cast<std::size_t>(i)]);
        out.push_back(Value::from_array(std::move(chunk)));
    }
    return out;
}

// Gives each run of `size` neighbouring items as its own array: 5 items with size 3 make 5 - 3 + 1
// = 3 windows, starting at 0, 1 and 2. A size of zero or less panics, which the positive-integer
// reader in `windows_call` prevents.
HintedResult<Array> array_windows(const Array& self, std::int64_t size) {
    if (size <= 0) morla_utils::panic("window size must be positive");
    const std::uint64_t n = self.size();
    const auto k = static_cast<std::uint64_t>(size);
    // Must come before the unsigned subtraction below, which for n = 2 and k = 5 would wrap to a
    // huge count. A window longer than the array is no error, just an empty result.
    if (n < k) return Array();
    const std::uint64_t windows = n - k + 1;
    // Windows overlap, so the items copied can far exceed the input: 100000 items with size 50000
    // make 50001 windows and over 2.5 billion copies. The check therefore stands ahead of the
    // reservation and the loop.
    auto total = checked_total(windows, k);
    if (!total) {
        return err(too_large(std::to_string(windows) + " windows of " + std::to_string(k) + " items"));
    }
    Array out;
    out.reserve(static_cast<std::size_t>(windows));
    for (std::uint64_t j = 0; j < windows; ++j) {
        Array window;
        window.reserve(static_cast<std::size_t>(k));
        for (std::uint64_t i = j; i < j + k; ++i) window.push_back(self[static_cast<std::size_t>(i)]);
        out.push_back(Value::from_array(std::move(window)));
    }
    return out;
}

// Places `separator` between neighbours, not before the first or after the last item, so n items
// become 2n - 1: 3 items give 5. A single item comes back alone.
HintedResult<Array> array_intersperse(Array self, Value separator) {
    const std::uint64_t n = self.size();
    // Needed before the size arithmetic: 2 * n - 1 wraps for n = 0, and item 0 would be taken from
    // an empty array.
    if (n == 0) return Array();
    if (n > kMaxResultValues / 2)
        return err(too_large("an array of " + std::to_string(2 * n - 1) + " items"));
    callbacks::Drain<Value> items(std::move(self));
    Array out;
    out.reserve(static_cast<std::size_t>(2 * n - 1));
    // The first item goes in outside the loop, so that each later round can add a separator and
    // then its item. Each index is taken from the drain once, in order.
    out.push_back(items.take(0));
    for (std::size_t i = 1; i < n; ++i) {
        out.push_back(separator);
        out.push_back(items.take(i));
    }
    return out;
}

// Groups items by position, with the receiver's item first. The positional arguments are taken out
// of `args`, then their types are checked, then their lengths if `exact` is set, and the result is
// built only after that. Type and length errors point at the argument concerned, the size error at
// the whole call.
SourceResult<Array> array_zip(Array self, Args& args, bool exact) {
    // Every remaining positional argument is an other array.
    std::vector<args::Arg> others;
    {
        // Named arguments go back into `args.items` in their old order and only the positional
        // ones are taken away, so the caller still finds whatever named arguments are left over.
        morla_utils::CowVec<args::Arg> kept;
        for (args::Arg& a : args.items.make_mut()) {
            if (a.is_named()) {
                kept.push_back(std::move(a));
            } else {
                others.push_back(std::move(a));
            }
        }
        args.items = std::move(kept);
    }
    const std::size_t len = self.size();
    // With nothing to zip, the result still has the shape of a zip: (1, 2) gives ((1,), (2,)),
    // each item in an array of one. `exact` has nothing to compare here.
    if (others.empty()) {
        Array out;
        out.reserve(len);
        for (const Value& item : self) out.push_back(Value::from_array(Array({item})));
        return out;
    }
    std::vector<Array> arrays;
    arrays.reserve(others.size());
    diag::DiagnosticList errors;
    for (args::Arg& a : others) {
        if (a.value.is(ValueKind::Array)) {
            arrays.push_back(std::move(a.value.as_array()));
        } else {
            // Type errors are gathered over the arguments, so a call with several wrong ones
            // reports them together. With a single argument there is nothing more to gather, and
            // the function returns at once.
            for (const auto& d : args::detail::cast_error_at(
                     a.value_span, cast::expected_found_type(ty::kArrayType, a.value))) {
                errors.push_back(d);
            }
            if (others.size() == 1) return err(std::move(errors));
        }
    }
    // Returning here keeps `arrays` and `others` in step. Past this point no argument was skipped,
    // so arrays[j] came from others[j], and the length check below depends on that to find the
    // right span.
    if (!errors.empty()) return err(std::move(errors));
    if (exact) {
        for (std::size_t j = 0; j < arrays.size(); ++j) {
            if (arrays[j].size() == len) continue;
            const std::string what = others.size() == 1 ? "second array" : "array";
            errors.push_back(diag::error_at_span_list(
                others[j].value_span,
                CompactStr(what + " has different length (" + std::to_string(arrays[j].size()) +
                           ") from first array (" + std::to_string(len) + ")"))[0]);
        }
        if (!errors.empty()) return err(std::move(errors));
    }
    // Without `exact`, the surplus of longer arrays is dropped: (1, 2, 3) zipped with (4, 5) has
    // shortest 2 and width 2 and gives ((1, 4), (2, 5)). After a passed `exact` check, the lengths
    // all equal `len` already.
    std::size_t shortest = len;
    for (const Array& a : arrays) shortest = std::min(shortest, a.size());
    const std::uint64_t width = arrays.size() + 1;
    // Counts the values inside the tuples, 2 * 2 = 4 in that example, and not just the tuples. One
    // long array passed many times as an argument can share its storage, but here it is copied out
    // in full for each.
    auto total = checked_total(shortest, width);
    if (!total) {
        return err(diag::error_at_span_list_lib(
            args.span,
            too_large(std::to_string(shortest) + " tuples of " + std::to_string(width) + " items")));
    }
    Array out;
    out.reserve(shortest);
    for (std::size_t i = 0; i < shortest; ++i) {
        Array tuple;
        tuple.reserve(static_cast<std::size_t>(width));
        tuple.push_back(self[i]);
        for (const Array& a : arrays) tuple.push_back(a[i]);
        out.push_back(Value::from_array(std::move(tuple)));
    }
    return out;
}

// Calls `searcher` on the items in order and stops at the first true, so later items never reach
// it. A failing call, or a result that `test_result` rejects, ends the search with that error. No
// match gives none, and so does a matching item that is itself none; the result does not tell the
// two apart.
SourceResult<Value> array_find(const Array& self, const Func& searcher, Engine& engine,
                               const Context& context) {
    for (const Value& item : self) {
        MORLA_TRY_ASSIGN(Value r, call_func_with_value(searcher, engine, context, item));
        MORLA_TRY_ASSIGN(bool ok, test_result(std::move(r), searcher));
        if (ok) return item;
    }
    return Value::none();
}

// Calls `test` once per item, in order, and keeps the items it answers true for. The first error
// ends the run and drops what was collected. Nothing is reserved, as the number of items kept is
// not known beforehand.
SourceResult<Array> array_filter(const Array& self, const Func& test, Engine& engine,
                                 const Context& context) {
    Array out;
    for (const Value& item : self) {
        MORLA_TRY_ASSIGN(Value r, call_func_with_value(test, engine, context, item));
        MORLA_TRY_ASSIGN(bool ok, test_result(std::move(r), test));
        if (ok) out.push_back(item);
    }
    return out;
}

namespace {

// The loop behind both `array_fold` and `array_reduce`, starting at index `first`. Folding (1, 2,
// 3) by addition from 0 gives 1, 3, 6; the reduction enters with acc = 1 and first = 1 and gives
// 3, 6. With no items left to take, `acc` is returned untouched and `f` is not called.
SourceResult<Value> fold_from(callbacks::Drain<Value>& items, std::size_t first, Value acc, const Func& f,
                              Engine& engine, const Context& context) {
    for (std::size_t i = first; i < items.size(); ++i) {
        // The accumulator comes first and the item second, the order in which the parameter docs
        // present them. Moving `acc` leaves no second reference to it in this frame. The next line
        // assigns it again from the call's result, and on an error the function returns, so the
        // moved-from value is never read.
        Value pair[2] = {std::move(acc), items.take(i)};
        MORLA_TRY_ASSIGN(acc, call_func_with_values(f, engine, context, std::span<Value>(pair)));
    }
    return acc;
}

}  // namespace

// For an empty array the result is `init` itself, so an empty input is no error.
SourceResult<Value> array_fold(Array self, Value init, const Func& folder, Engine& engine,
                               const Context& context) {
    callbacks::Drain<Value> items(std::move(self));
    return fold_from(items, 0, std::move(init), folder, engine, context);
}

// Uses item 0 as the starting value, so `reducer` is called n - 1 times at most: not at all for a
// single item, which is returned as it is. An empty array gives none.
SourceResult<Value> array_reduce(Array self, const Func& reducer, Engine& engine, const Context& context) {
    if (self.empty()) return Value::none();
    callbacks::Drain<Value> items(std::move(self));
    Value first = items.take(0);
    // Starts at 1 because item 0 has already been taken out of the drain and now serves as the
    // accumulator.
    return fold_from(items, 1, std::move(first), reducer, engine, context);
}

namespace {

// An item with its index in the input. The index travels with the item through the merges, so the
// comparison can still tell the input order after items have changed places.
struct SortEntry {
    Value item;
    std::size_t pos;
};

// The comparison of the sort. It never fails: the first error is kept, and a
// failed comparison counts as "not before".
struct SortLess {
    // The references point at the parameters of `array_sorted`, so this object must not outlive
    // that call. `key` and `by` can both be set; `by` then receives the keys and not the items.
    const std::optional<Func>& key;
    const std::optional<Func>& by;
    Engine& engine;
    const Context& context;
    morla_syntax::Span span;
    // Empty as long as no comparison has failed. It has to be looked at after the sort, because
    // the order of the entries means nothing once it is set.
    std::optional<diag::DiagnosticList> error;

    // The sort goes on after a failure, so callbacks can fail again; those later errors are
    // dropped here.
    void record(diag::DiagnosticList e) {
        if (!error) error = std::move(e);
    }

    // The value an item is compared by: the item itself without `key`, otherwise the result of
    // calling it. Keys are not stored, so the function runs again in each comparison an item takes
    // part in, not once per item. An empty result means that the error has already been recorded.
    std::optional<Value> key_of(const Value& v) {
        if (!key) return v;
        auto r = call_func_with_value(*key, engine, context, v);
        if (r.is_err()) {
            record(std::move(r).error());
            return std::nullopt;
        }
        return std::move(r).value();
    }

    // by(a, b), with a before b in the input.
    std::optional<bool> call_by(const Value& a, const Value& b) {
        auto ka = key_of(a);
        if (!ka) return std::nullopt;
        auto kb = key_of(b);
        if (!kb) return std::nullopt;
        Value pair[2] = {std::move(*ka), std::move(*kb)};
        auto r = call_func_with_values(*by, engine, context, std::span<Value>(pair));
        if (r.is_err()) {
            record(std::move(r).error());
            return std::nullopt;
        }
        Value v = std::move(r).value();
        // Only a real boolean counts; no other value is converted to one. This error is placed at
        // the span of the sort, while an error raised by the callback itself is recorded as it
        // came.
        if (!v.is(ValueKind::Bool)) {
            record(diag::error_at_span_list(
                span, CompactStr("expected boolean from `by` function, got " + std::string(type_name(v)))));
            return std::nullopt;
        }
        return v.as_bool();
    }

    // Says whether `p` goes before `q`. `merge_sort` asks with the right-hand item as `p`, so a
    // false answer leaves the left-hand one in front. Each failure path here ends in false.
    bool operator()(const SortEntry& p, const SortEntry& q) {
        if (by) {
            // `by` is asked in input order, so the item with the smaller `pos` is its first
            // argument. With p at 1 and q at 0 the call is by(q, p): true keeps q in front and
            // gives false here, while false sends p ahead. A `by` that answers true for equal
            // items thus keeps their input order.
            if (p.pos < q.pos) return call_by(p.item, q.item).value_or(false);
            auto r = call_by(q.item, p.item);
            // An absent answer must not be read as a "no" from `by`, which would move `p` forward;
            // it gives false like the other failures.
            return r && !*r;
        }
        if (!key) return ordered(p.item, q.item);
        auto kp = key_of(p.item);
        if (!kp) return false;
        auto kq = key_of(q.item);
        if (!kq) return false;
        return ordered(*kp, *kq);
    }

    // a < b by the value ordering.
    bool ordered(const Value& a, const Value& b) {
        // Two integers are compared directly, without the detour through `ops::compare` and its
        // result type.
        if (a.is(ValueKind::Int) && b.is(ValueKind::Int)) return a.as_int() < b.as_int();
        auto r = ops::compare(a, b);
        if (r.is_err()) {
            HintedString e = std::move(r).error();
            // This function is reached only when `by` is not set, so both hints can suggest it.
            // What they say about `key` depends on whether one is already in use.
            e.push_hint(
                CompactStr(key ? "consider defining the comparison with `by` or choosing a different `key`"
                               : "consider choosing a `key` or defining the comparison with `by`"));
            record(diag::error_at_span_list_lib(span, std::move(e)));
            return false;
        }
        // Strictly less, so equal values give false and the left one stays ahead in the merge.
        // Accepting equality here would reverse ties and cost the sort its stability.
        return r.value() < 0;
    }
};

// A stable bottom-up merge sort: only `less(right, left)` lets a right item
// go first.
void merge_sort(std::vector<SortEntry>& v, SortLess& less) {
    const std::size_t n = v.size();
    // Zero or one item needs no comparison, so neither `key` nor `by` is called, and a lone value
    // without an ordering still sorts.
    if (n < 2) return;
    std::vector<SortEntry> buf(n);
    // Doubles the length of the sorted runs in each round: (3, 1, 2) becomes (1, 3), (2) at width
    // 1 and (1, 2, 3) at width 2. The loop bounds depend only on n, so a comparison that fails or
    // contradicts itself can spoil the order but cannot keep the loop running or push an index out
    // of range.
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Both ends are clamped to n. With n = 3 and width 1, the pair at lo = 2 gets mid = hi
            // = 3: its right run is empty and its left run is simply moved over.
            const std::size_t mid = std::min(n, lo + width);
            const std::size_t hi = std::min(n, lo + 2 * width);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if (less(v[j], v[i])) {
                    buf[k++] = std::move(v[j++]);
                } else {
                    buf[k++] = std::move(v[i++]);
                }
            }
            while (i < mid) buf[k++] = std::move(v[i++]);
            while (j < hi) buf[k++] = std::move(v[j++]);
        }
        // The round has moved all n entries into `buf`, so the swap makes them the input of the
        // next round and leaves the moved-from slots as the next buffer. The result therefore ends
        // up in `v` whatever the number of rounds.
        v.swap(buf);
    }
}

}  // namespace

// Pairs the items with their positions, sorts the pairs and unwraps them again. An error from
// `key`, `by` or the value ordering surfaces only after the whole sort has run, so the callbacks
// may be called further times after the first failure. The entries are then discarded and only the
// error is returned.
SourceResult<Array> array_sorted(Array self, const std::optional<Func>& key, const std::optional<Func>& by,
                                 Engine& engine, const Context& context, morla_syntax::Span span) {
    callbacks::Drain<Value> items(std::move(self));
    std::vector<SortEntry> entries;
    entries.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) entries.push_back(SortEntry{items.take(i), i});
    SortLess less{key, by, engine, context, span, std::nullopt};
    merge_sort(entries, less);
    if (less.error) return err(std::move(*less.error));
    Array out;
    out.reserve(entries.size());
    for (SortEntry& e : entries) out.push_back(std::move(e.item));
    return out;
}

namespace {

// The items `array_flatten` gives, counted with the same memory of shared
// arrays; past kMaxBuiltItems the count stops there.
std::uint64_t flattened_size(const Array& self) {
    // One array being walked, with the position of its next item. This walk and the one in
    // `array_flatten` must treat shared arrays by the same rules, or the size reserved there would
    // not fit what is written.
    struct Frame {
        const Array* arr;
        std::size_t next;
        std::uint64_t before;  // the count when it began
    };
    std::uint64_t count = 0;
    std::vector<Frame> stack{{&self, 0, 0}};
    // The flattened sizes of finished arrays, found by the address of their items. `self` keeps
    // the nested arrays alive during the walk, so an address does not pass to another array
    // meanwhile.
    std::unordered_map<const Value*, std::uint64_t> counted;
    // Testing the limit in the loop condition ends the walk soon after the count passes it. It
    // also bounds the additions: `count` and a stored size are both at most the limit when they
    // are added, and the sum is tested before anything more is added to it.
    while (!stack.empty() && count <= kMaxBuiltItems) {
        Frame& top = stack.back();
        if (top.next == top.arr->size()) {
            // An array with a single holder can recur only as part of a shared parent, whose
            // stored total already covers it, so unique arrays are not recorded. For b = (1, 2)
            // inside (b, b), b begins at count 0 and ends at 2, so 2 is stored; its second
            // appearance adds 2 and gives 4.
            if (!top.arr->is_unique()) counted.emplace(top.arr->data(), count - top.before);
            stack.pop_back();
            continue;
        }
        // `next` is advanced before a possible push, because pushing can move the frames in memory
        // and `top` must not be used after that.
        const Value& item = (*top.arr)[top.next++];
        if (!item.is(ValueKind::Array)) {
            ++count;
            continue;
        }
        const Array& inner = item.as_array();
        const auto done = inner.is_unique() ? counted.end() : counted.find(inner.data());
        if (done == counted.end()) {
            stack.push_back({&inner, 0, count});
        } else {
            count += done->second;
        }
    }
    return count;
}

}  // namespace

// Turns nested arrays of whatever depth into one flat array, in reading order. It makes two
// passes: the first only counts, so an input that would unfold too far is refused before memory is
// reserved, and the second copies the items.
HintedResult<Array> array_flatten(const Array& self) {
    const std::uint64_t size = flattened_size(self);
    if (size > kMaxBuiltItems) return err(ops::detail::array_too_large("flatten"));
    // An explicit stack: nesting depth comes from the input. The items of a
    // shared array are copied where it recurs: `a = (a, a)` sixty times is
    // small, its unfolding is not.
    struct Frame {
        const Array* arr;
        std::size_t next;
        std::size_t start;  // where its items begin in `out`
    };
    Array out;
    // The reservation is more than a matter of speed. The copy loop below hands `push_back` a
    // reference into `out` itself, and with room for the full size set aside, the storage does not
    // have to move while that reference is in use.
    out.reserve(static_cast<std::size_t>(size));
    std::vector<Frame> stack{{&self, 0, 0}};
    // Where each finished shared array lies in `out`, as a begin and an end index. `out` only
    // grows at its end, so these ranges stay right.
    std::unordered_map<const Value*, std::pair<std::size_t, std::size_t>> flattened;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.arr->size()) {
            if (!top.arr->is_unique()) flattened.emplace(top.arr->data(), std::pair(top.start, out.size()));
            stack.pop_back();
            continue;
        }
        const Value& item = (*top.arr)[top.next++];
        if (!item.is(ValueKind::Array)) {
            out.push_back(item);
            continue;
        }
        const Array& inner = item.as_array();
        // For a unique array the lookup is skipped, since such an array was never recorded.
        const auto done = inner.is_unique() ? flattened.end() : flattened.find(inner.data());
        if (done == flattened.end()) {
            stack.push_back({&inner, 0, out.size()});
            continue;
        }
        // Repeats an earlier stretch of the output. In (b, b) with b = (1, 2), b occupies 0 to 2
        // after its first visit, so out[0] and out[1] are appended and the result is (1, 2, 1, 2).
        // Arrays nested inside b need no second walk, because the stretch is already flat.
        for (std::size_t k = done->second.first; k < done->second.second; ++k) out.push_back(out[k]);
    }
    return out;
}

// Multiplies from the left, starting with the first item and not with 1: (2, 3, 4) goes 2, 6, 24.
// A single item is returned without any multiplication, so whether it could be multiplied is not
// tested. The fallback serves only the empty array and is not a factor otherwise.
HintedResult<Value> array_product(Array self, std::optional<Value> fallback) {
    if (self.empty()) {
        if (fallback) return std::move(*fallback);
        return err(diag::hinted_from_str("cannot calculate product of empty array with no default"));
    }
    callbacks::Drain<Value> items(std::move(self));
    Value acc = items.take(0);
    for (std::size_t i = 1; i < items.size(); ++i) {
        MORLA_TRY_ASSIGN(acc, ops::mul(std::move(acc), items.take(i)));
    }
    return acc;
}

// Checks each item in steps that rely on one another: it is an array, it has two items, and the
// first of them can be a key. Reading pair[0] and pair[1] depends on the length check. The first
// bad item ends the conversion, and the entries collected so far are dropped. An empty array gives
// an empty dictionary.
HintedResult<Dict> array_to_dict(const Array& self) {
    dict::DictMap map;
    map.reserve(self.size());
    for (const Value& item : self) {
        if (!item.is(ValueKind::Array)) {
            return err(
                diag::hinted_from_str("expected (str, any) pairs, found " + std::string(type_name(item))));
        }
        const Array& pair = item.as_array();
        if (pair.size() != 2) {
            return err(diag::hinted_from_str("expected pairs of length 2, found length " +
                                             std::to_string(pair.size())));
        }
        Str key;
        if (pair[0].is(ValueKind::Str)) {
            key = pair[0].as_str();
        } else if (pair[0].is(ValueKind::Symbol)) {
            // A symbol is accepted as a key by way of its text, so the dictionary's keys are
            // strings in either case.
            key = symbol::symbol_get(pair[0].as_symbol());
        } else {
            return err(
                diag::hinted_from_str("expected key of type str, found " + std::string(type_name(pair[0]))));
        }
        map.insert(std::move(key), pair[1]);
    }
    return Dict(std::move(map));
}

// Accepts three kinds of value. An array is moved through unchanged, bytes become one integer from
// 0 to 255 each, and a version gives its components. Any other kind gets an error that lists these
// types.
HintedResult<Array> array_from_value(Value value) {
    if (value.is(ValueKind::Array)) return std::move(value.as_array());
    if (value.is(ValueKind::Bytes)) {
        const auto bytes = value.as_bytes().as_slice();
        Array out;
        out.reserve(bytes.size());
        for (std::uint8_t b : bytes) out.push_back(Value::from_int(b));
        return out;
    }
    if (value.is(ValueKind::Version)) {
        // The stored components are read as they stand, trailing zeros included: 1.2 gives two
        // items and 1.2.0 gives three, although the two versions compare as equal.
        const auto& parts = value.as_version().components();
        Array out;
        out.reserve(parts.size());
        for (std::uint32_t c : parts) out.push_back(Value::from_int(c));
        return out;
    }
    return err(cast::expected_found_error(
        cast::accepted_types_of({&ty::kArrayType, &ty::kBytesType, &ty::kVersionType}), value));
}

// Wraps each piece of content as a value and keeps the order. The vector is taken by value so that
// the pieces can be moved out of it.
Array contents_to_array(std::vector<content::Content> contents) {
    Array out;
    out.reserve(contents.size());
    for (content::Content& c : contents) out.push_back(Value::from_content(std::move(c)));
    return out;
}

// ---- call wrappers ------------------------------------------------------------

namespace {

using cast::AcceptedTypes;

// A required positional parameter read with an optional reader.
template <class T>
SourceResult<T> required(SourceResult<std::optional<T>> read, const Args& args, std::string_view name) {
    // Two failures are told apart here: an argument that is present but does not cast returns its
    // own error, while an absent one gets the missing-argument error under `name`. `args` serves
    // only that message, as the reading was done when `read` was evaluated.
    MORLA_TRY_ASSIGN(std::optional<T> v, std::move(read));
    if (!v) return err(args::detail::missing_argument_list(args, name));
    return std::move(*v);
}

// A missing argument is reported as "index", the same name that `index_p` gives the parameter.
SourceResult<std::int64_t> read_index(Args& args) {
    return required(args::cast_positional_arg_integer(args), args, "index");
}
// Values of all types are wanted here, so `name` matters only for reporting a missing argument.
SourceResult<Value> read_value(Args& args, std::string_view name) {
    return required(args::cast_positional_arg_value(args), args, name);
}

// Shows the pattern that most wrappers follow: take the receiver, then the other arguments, call
// `finish` on the list, and only then do the work. Positional arguments must be read in their
// order in the call, since each read takes the next one. With `finish` ahead of the body, a bad
// argument list is reported before a callback has run.
SourceResult<Value> len_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY(args.finish());
    return Value::from_int(static_cast<std::int64_t>(self.size()));
}

// Serves both `first_call` and `last_call`, which differ only in `last`. The default is read in
// either case, so that it is off the list before `finish`, but it is returned only when the array
// is empty.
SourceResult<Value> end_item(Args& args, bool last) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    if (!self.empty()) return last ? self.back() : self.front();
    if (fallback) return std::move(*fallback);
    return err(diag::error_at_span_list(args.span, CompactStr("array is empty")));
}
SourceResult<Value> first_call(Engine&, const Context&, Args& args) { return end_item(args, false); }
SourceResult<Value> last_call(Engine&, const Context&, Args& args) { return end_item(args, true); }

// The index is handed on unresolved, negative values included. `array_at` resolves it, and the
// error it may return gets the call's span here.
SourceResult<Value> at_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::int64_t index, read_index(args));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    return diag::hinted_at_span(array_at(self, index, std::move(fallback)), args.span);
}

SourceResult<Value> push_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Value value, read_value(args, "value"));
    MORLA_TRY(args.finish());
    self.push_back(std::move(value));
    return Value::none();
}

SourceResult<Value> pop_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY(args.finish());
    if (self.empty()) return err(diag::error_at_span_list(args.span, CompactStr("array is empty")));
    // The receiver is the call's own copy: a shared one need not be copied
    // just to be shortened and released.
    if (!self.is_unique()) return self.back();
    // Reached only when nothing else shares the storage, so moving the item out takes it from
    // nobody. The emptied slot is then dropped.
    Value item = std::move(array_make_mut(self).back());
    self.pop_back();
    return item;
}

SourceResult<Value> insert_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::int64_t index, read_index(args));
    MORLA_TRY_ASSIGN(Value value, read_value(args, "value"));
    MORLA_TRY(args.finish());
    // Success carries no value to pass on, so the result is unpacked by hand: an error gets the
    // call's span, and otherwise the call answers none.
    HintedResult<void> r = array_insert(self, index, std::move(value));
    if (r.is_err()) return err(diag::error_at_span_list_lib(args.span, std::move(r).error()));
    return Value::none();
}

SourceResult<Value> remove_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::int64_t index, read_index(args));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    return diag::hinted_at_span(array_remove(self, index, std::move(fallback)), args.span);
}

SourceResult<Value> slice_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::int64_t start, required(args::cast_positional_arg_integer(args), args, "start"));
    // `end` is positional and so has to be read after `start`. It may be absent or none, while
    // `count` is given by name. All three go to `array_slice` as they are, which leaves combining
    // them to `index::resolve_slice`.
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> end, args::cast_positional_arg_integer_or_none(args));
    MORLA_TRY_ASSIGN(std::optional<std::int64_t> count, args::cast_named_arg_integer(args, "count"));
    MORLA_TRY(args.finish());
    return cast::array_result_at(array_slice(self, start, end, count), args.span);
}

// Uses `values_equal`, the same test as `array_split`, and stops at the first match. An empty
// array gives false.
SourceResult<Value> contains_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Value value, read_value(args, "value"));
    MORLA_TRY(args.finish());
    for (const Value& item : self) {
        if (values_equal(item, value)) return Value::from_bool(true);
    }
    return Value::from_bool(false);
}

SourceResult<Value> find_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Func searcher, args::cast_required_arg_function(args, "searcher"));
    MORLA_TRY(args.finish());
    return array_find(self, searcher, engine, context);
}

SourceResult<Value> filter_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Func test, args::cast_required_arg_function(args, "test"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Array r, array_filter(self, test, engine, context));
    return Value::from_array(std::move(r));
}

SourceResult<Value> zip_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    // Has to be known before the body runs, because `array_zip` decides with it whether unequal
    // lengths are an error. Left out, it counts as false.
    MORLA_TRY_ASSIGN(std::optional<bool> exact, args::cast_named_arg_boolean(args, "exact"));
    // The body reads `others`; the caller ends the list.
    MORLA_TRY_ASSIGN(Array r, array_zip(std::move(self), args, exact.value_or(false)));
    return Value::from_array(std::move(r));
}

// `init` is read before `folder`, which fixes their order in a call; `fold_params` lists them in
// the same order.
SourceResult<Value> fold_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Value init, read_value(args, "init"));
    MORLA_TRY_ASSIGN(Func folder, args::cast_required_arg_function(args, "folder"));
    MORLA_TRY(args.finish());
    return array_fold(std::move(self), std::move(init), folder, engine, context);
}

SourceResult<Value> product_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    return diag::hinted_at_span(array_product(std::move(self), std::move(fallback)), args.span);
}

SourceResult<Value> flatten_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY(args.finish());
    // `self` stays alive in this frame during the call, which `array_flatten` needs, as its stack
    // holds pointers into it.
    MORLA_TRY_ASSIGN(Array flat, diag::hinted_at_span(array_flatten(self), args.span));
    return Value::from_array(std::move(flat));
}

SourceResult<Value> split_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Value at, read_value(args, "at"));
    MORLA_TRY(args.finish());
    return Value::from_array(array_split(self, at));
}

SourceResult<Value> intersperse_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Value separator, read_value(args, "separator"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(
        Array r, diag::hinted_at_span(array_intersperse(std::move(self), std::move(separator)), args.span));
    return Value::from_array(std::move(r));
}

SourceResult<Value> chunks_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    // The positive-integer reader is what keeps `array_chunks` from panicking on a size of 0 or
    // below, so a plain integer reader would not do here. `windows_call` relies on the same
    // reader.
    MORLA_TRY_ASSIGN(std::int64_t size, args::cast_required_arg_positive_integer(args, "chunk-size"));
    MORLA_TRY_ASSIGN(std::optional<bool> exact, args::cast_named_arg_boolean(args, "exact"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Array r,
                     diag::hinted_at_span(array_chunks(self, size, exact.value_or(false)), args.span));
    return Value::from_array(std::move(r));
}

SourceResult<Value> windows_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::int64_t size, args::cast_required_arg_positive_integer(args, "window-size"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Array r, diag::hinted_at_span(array_windows(self, size), args.span));
    return Value::from_array(std::move(r));
}

// Both callbacks are optional and may be given together. The span goes along because the sort
// makes some errors itself: for values that cannot be ordered and for a `by` that does not return
// a boolean.
SourceResult<Value> sorted_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(std::optional<Func> key, args::cast_named_arg_function(args, "key"));
    MORLA_TRY_ASSIGN(std::optional<Func> by, args::cast_named_arg_function(args, "by"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Array r, array_sorted(std::move(self), key, by, engine, context, args.span));
    return Value::from_array(std::move(r));
}

SourceResult<Value> to_dict_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Dict r, diag::hinted_at_span(array_to_dict(self), args.span));
    return Value::from_dict(std::move(r));
}

SourceResult<Value> reduce_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Array self, args::cast_self_arg_array(args));
    MORLA_TRY_ASSIGN(Func reducer, args::cast_required_arg_function(args, "reducer"));
    MORLA_TRY(args.finish());
    return array_reduce(std::move(self), reducer, engine, context);
}

SourceResult<Value> construct_call(Engine&, const Context&, Args& args) {
    // Reads the argument together with its span, so that a value of the wrong type is reported at
    // the value and not at the whole call.
    MORLA_TRY_ASSIGN(std::optional<args::Spanned<Value>> value,
                     args::take_first_positional<args::SpannedValueCast>(args));
    if (!value) return err(args::detail::missing_argument_list(args, "value"));
    // Only `value->v` is moved from, so `value->span` can still be used for the error below. The
    // conversion comes before `finish`: a value that cannot be converted is reported ahead of a
    // problem with the rest of the list.
    HintedResult<Array> r = array_from_value(std::move(value->v));
    if (r.is_err()) return err(args::detail::cast_error_at(value->span, std::move(r).error()));
    MORLA_TRY(args.finish());
    return Value::from_array(std::move(r).value());
}

// ---- parameter lists ----------------------------------------------------------

AcceptedTypes array_t() { return AcceptedTypes::of_type(ty::kArrayType); }
AcceptedTypes func_t() { return AcceptedTypes::of_type(ty::kFuncType); }
AcceptedTypes int_t() { return AcceptedTypes::of_type(ty::kIntType); }
AcceptedTypes bool_t() { return AcceptedTypes::of_type(ty::kBoolType); }
// This is a function and not a constant because a parameter's default is given as a function
// pointer, as in `&false_value`; the same goes for `none_value`.
Value false_value() { return Value::from_bool(false); }
Value none_value() { return Value::none(); }

native::ParamInfo self_p(std::string_view qualified) { return native::param_self(array_t(), qualified); }
// The null pointer stands where other parameters name a default value: leaving this one out has an
// effect of its own, such as the error for an empty array. The name has to match the "default"
// that the wrappers read.
native::ParamInfo default_p(std::string_view docs, std::string_view qualified) {
    return native::param_named("default", AcceptedTypes::any(), docs, nullptr, qualified);
}
native::ParamInfo func_p(std::string_view name, std::string_view docs, std::string_view qualified) {
    return native::param_positional(name, func_t(), docs, qualified);
}
native::ParamInfo index_p(std::string_view docs, std::string_view qualified) {
    return native::param_positional("index", int_t(), docs, qualified);
}

// From here on, each function builds the parameter list of one record, with the receiver first
// except for the constructor, which has none. The names must agree with those the matching wrapper
// reads or reports. The two are written out separately, so a renamed parameter has to be changed
// in both places.
std::vector<native::ParamInfo> len_params() { return {self_p("Array::len::self_")}; }
std::vector<native::ParamInfo> first_params() {
    return {self_p("Array::first::self_"),
            default_p("A default value to return if the array is empty.", "Array::first::default")};
}
std::vector<native::ParamInfo> last_params() {
    return {self_p("Array::last::self_"),
            default_p("A default value to return if the array is empty.", "Array::last::default")};
}
std::vector<native::ParamInfo> at_params() {
    return {self_p("Array::at::self_"),
            index_p("The index at which to retrieve the item. If negative, indexes from the back.",
                    "Array::at::index"),
            default_p("A default value to return if the index is out of bounds.", "Array::at::default")};
}
std::vector<native::ParamInfo> push_params() {
    return {self_p("Array::push::self_"),
            native::param_positional("value", AcceptedTypes::any(),
                                     "The value to insert at the end of the array.", "Array::push::value")};
}
std::vector<native::ParamInfo> pop_params() { return {self_p("Array::pop::self_")}; }
std::vector<native::ParamInfo> insert_params() {
    return {self_p("Array::insert::self_"),
            index_p("The index at which to insert the item. If negative, indexes from the back.",
                    "Array::insert::index"),
            native::param_positional("value", AcceptedTypes::any(), "The value to insert into the array.",
                                     "Array::insert::value")};
}
std::vector<native::ParamInfo> remove_params() {
    return {self_p("Array::remove::self_"),
            index_p("The index at which to remove the item. If negative, indexes from the back.",
                    "Array::remove::index"),
            default_p("A default value to return if the index is out of bounds.", "Array::remove::default")};
}
std::vector<native::ParamInfo> slice_params() {
    native::ParamInfo end = native::param_positional(
        "end", cast::accepted_types_of({&ty::kIntType, &ty::kNoneType}),
        "The end index (exclusive). If omitted, the whole slice until the end of the array is extracted. If "
        "negative, indexes from the back.",
        "Array::slice::end");
    // `end` is built apart from the list so that it can be made optional, with none as its
    // default, before it is moved in. This matches `slice_call`, whose reader lets the argument be
    // an integer, none or absent.
    end.required = false;
    end.default_value = &none_value;
    return {
        self_p("Array::slice::self_"),
        native::param_positional("start", int_t(),
                                 "The start index (inclusive). If negative, indexes from "
                                 "the back.",
                                 "Array::slice::start"),
        std::move(end),
        native::param_named("count", int_t(),
                            "The number of items to extract. Equivalent to passing `start + count` as the "
                            "`end` position. Mutually exclusive with `end`.",
                            nullptr, "Array::slice::count")};
}
std::vector<native::ParamInfo> contains_params() {
    return {self_p("Array::contains::self_"),
            native::param_positional("value", AcceptedTypes::any(), "The value to search for.",
                                     "Array::contains::value")};
}
std::vector<native::ParamInfo> find_params() {
    return {self_p("Array::find::self_"),
            func_p("searcher", "The function to apply to each item. Must return a boolean.",
                   "Array::find::searcher")};
}
std::vector<native::ParamInfo> filter_params() {
    return {
        self_p("Array::filter::self_"),
        func_p("test", "The function to apply to each item. Must return a boolean.", "Array::filter::test")};
}
// The false default for `exact` is stated twice, here and as `value_or(false)` in `zip_call`, and
// the two have to agree. `others` is variadic and may be empty, in which case the result holds
// arrays of one item.
std::vector<native::ParamInfo> zip_params() {
    return {self_p("Array::zip::self_"),
            native::param_named("exact", bool_t(),
                                "Whether all arrays have to have the same length. For example, "
                                "`(1, 2).zip((1, 2, 3), exact: true)` produces an error.",
                                &false_value, "Array::zip::exact"),
            native::param_variadic("others", array_t(), "The arrays to zip with.", "Array::zip::others")};
}
std::vector<native::ParamInfo> fold_params() {
    return {
        self_p("Array::fold::self_"),
        native::param_positional("init", AcceptedTypes::any(), "The initial value to start with.",
                                 "Array::fold::init"),
        func_p("folder",
               "The folding function. Must have two parameters: one for the accumulated value and one for an "
               "item.",
               "Array::fold::folder")};
}
std::vector<native::ParamInfo> product_params() {
    return {self_p("Array::product::self_"),
            default_p("What to return if the array is empty. Must be set if the array can be empty.",
                      "Array::product::default")};
}
std::vector<native::ParamInfo> flatten_params() { return {self_p("Array::flatten::self_")}; }
std::vector<native::ParamInfo> split_params() {
    return {
        self_p("Array::split::self_"),
        native::param_positional("at", AcceptedTypes::any(), "The value to split at.", "Array::split::at")};
}
std::vector<native::ParamInfo> intersperse_params() {
    return {self_p("Array::intersperse::self_"),
            native::param_positional("separator", AcceptedTypes::any(),
                                     "The value that will be placed between "
                                     "each adjacent item.",
                                     "Array::intersperse::separator")};
}
// Users and error messages see `chunk-size`, while the qualified name spells it with an
// underscore. The type listed is a plain integer; the demand for a positive one is made by the
// reader in `chunks_call`.
std::vector<native::ParamInfo> chunks_params() {
    return {self_p("Array::chunks::self_"),
            native::param_positional("chunk-size", int_t(), "How many items each chunk should have.",
                                     "Array::chunks::chunk_size"),
            native::param_named("exact", bool_t(),
                                "Whether to keep the remainder if its size is less than `chunk-size`.",
                                &false_value, "Array::chunks::exact")};
}
std::vector<native::ParamInfo> windows_params() {
    return {self_p("Array::windows::self_"),
            native::param_positional("window-size", int_t(), "How many items each window should have.",
                                     "Array::windows::window_size")};
}
// No default value is listed for either function. With neither given, the items themselves are
// compared by the value ordering.
std::vector<native::ParamInfo> sorted_params() {
    return {self_p("Array::sorted::self_"),
            native::param_named("key", func_t(),
                                "If given, applied to each item to get the value the items are sorted by.",
                                nullptr, "Array::sorted::key"),
            native::param_named(
                "by", func_t(),
                "If given, decides whether its first argument goes before its second. Receives the "
                "keys when `key` is also given.",
                nullptr, "Array::sorted::by")};
}
std::vector<native::ParamInfo> to_dict_params() { return {self_p("Array::to_dict::self_")}; }
std::vector<native::ParamInfo> reduce_params() {
    return {
        self_p("Array::reduce::self_"),
        func_p(
            "reducer",
            "The reducing function. Must have two parameters: one for the accumulated value and one for an "
            "item.",
            "Array::reduce::reducer")};
}
// The accepted types repeat what `array_from_value` has in its branches and again in its error, so
// a new source type has to be added in all three places.
std::vector<native::ParamInfo> construct_params() {
    return {native::param_positional(
        "value", cast::accepted_types_of({&ty::kArrayType, &ty::kBytesType, &ty::kVersionType}),
        "The value that should be converted to an array.", "Array::construct::value")};
}

}  // namespace

// The fields appear in the order of the struct, which C++ requires of designated initialisers.
// `call` and `params` have to belong to the same operation. The compiler cannot check that, since
// the wrappers share one signature and the list functions another, so a mixed-up pair would still
// build.
const NativeFuncRecord kArrayLen = {
    .call = &len_call,
    .name = "len",
    .title = "Length",
    .docs = "The number of values in the array.",
    .source_path = kSource,
    .qualified_name = "Array::len",
    .params = &len_params,
    .returns = &native::returns_int,
};
// `returns_any` is used where the result is an item, a default or a value made by a callback, as
// its type is not known in advance.
const NativeFuncRecord kArrayFirst = {
    .call = &first_call,
    .name = "first",
    .title = "First",
    .docs =
        "Returns the first item in the array. May be used on the left-hand side of an assignment. Fails with "
        "an error if the array is empty.",
    .source_path = kSource,
    .qualified_name = "Array::first",
    .params = &first_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kArrayLast = {
    .call = &last_call,
    .name = "last",
    .title = "Last",
    .docs = "Returns the last item in the array. Fails with an error if the array is empty.",
    .source_path = kSource,
    .qualified_name = "Array::last",
    .params = &last_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kArrayAt = {
    .call = &at_call,
    .name = "at",
    .title = "At",
    .docs =
        "Returns the item at the specified index in the array. Fails with an error if the index is out of "
        "bounds and no default is given.",
    .source_path = kSource,
    .qualified_name = "Array::at",
    .params = &at_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kArrayPush = {
    .call = &push_call,
    .name = "push",
    .title = "Push",
    .docs = "Adds a value to the end of the array.",
    .source_path = kSource,
    .qualified_name = "Array::push",
    .params = &push_params,
    .returns = &native::returns_none,
};
const NativeFuncRecord kArrayPop = {
    .call = &pop_call,
    .name = "pop",
    .title = "Pop",
    .docs = "Removes the last item from the array and returns it. Fails with an error if the array is empty.",
    .source_path = kSource,
    .qualified_name = "Array::pop",
    .params = &pop_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kArrayInsert = {
    .call = &insert_call,
    .name = "insert",
    .title = "Insert",
    .docs =
        "Inserts a value into the array at the specified index, shifting the following items back. Fails "
        "with an error if the index is out of bounds.",
    .source_path = kSource,
    .qualified_name = "Array::insert",
    .params = &insert_params,
    .returns = &native::returns_none,
};
const NativeFuncRecord kArrayRemove = {
    .call = &remove_call,
    .name = "remove",
    .title = "Remove",
    .docs = "Removes the value at the specified index from the array and returns it.",
    .source_path = kSource,
    .qualified_name = "Array::remove",
    .params = &remove_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kArraySlice = {
    .call = &slice_call,
    .name = "slice",
    .title = "Slice",
    .docs =
        "Extracts a subslice of the array. Fails with an error if the start or end index is out of bounds.",
    .source_path = kSource,
    .qualified_name = "Array::slice",
    .params = &slice_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kArrayContains = {
    .call = &contains_call,
    .name = "contains",
    .title = "Contains",
    .docs = "Whether the array contains the specified value.",
    .source_path = kSource,
    .qualified_name = "Array::contains",
    .params = &contains_params,
    .returns = &native::returns_bool,
};
const NativeFuncRecord kArrayFind = {
    .call = &find_call,
    .name = "find",
    .title = "Find",
    .docs =
        "Searches for an item for which the given function returns `true` and returns the first match or "
        "`none` if there is no match.",
    .source_path = kSource,
    .qualified_name = "Array::find",
    .params = &find_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kArrayFilter = {
    .call = &filter_call,
    .name = "filter",
    .title = "Filter",
    .docs =
        "Produces a new array with only the items from the original one for which the given function returns "
        "`true`.",
    .source_path = kSource,
    .qualified_name = "Array::filter",
    .params = &filter_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kArrayZip = {
    .call = &zip_call,
    .name = "zip",
    .title = "Zip",
    .docs =
        "Zips the array with other arrays: the result holds, for each position, an array of the items of all "
        "arrays at that position.",
    .source_path = kSource,
    .qualified_name = "Array::zip",
    .params = &zip_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kArrayFold = {
    .call = &fold_call,
    .name = "fold",
    .title = "Fold",
    .docs = "Folds all items into a single value using an accumulator function.",
    .source_path = kSource,
    .qualified_name = "Array::fold",
    .params = &fold_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kArrayProduct = {
    .call = &product_call,
    .name = "product",
    .title = "Product",
    .docs = "Calculates the product of all items (they must be multipliable).",
    .source_path = kSource,
    .qualified_name = "Array::product",
    .params = &product_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kArrayFlatten = {
    .call = &flatten_call,
    .name = "flatten",
    .title = "Flatten",
    .docs = "Combines all nested arrays into a single flat one.",
    .source_path = kSource,
    .qualified_name = "Array::flatten",
    .params = &flatten_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kArraySplit = {
    .call = &split_call,
    .name = "split",
    .title = "Split",
    .docs = "Splits the array at occurrences of the specified value.",
    .source_path = kSource,
    .qualified_name = "Array::split",
    .params = &split_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kArrayIntersperse = {
    .call = &intersperse_call,
    .name = "intersperse",
    .title = "Intersperse",
    .docs = "Returns an array with a copy of the separator between adjacent items.",
    .source_path = kSource,
    .qualified_name = "Array::intersperse",
    .params = &intersperse_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kArrayChunks = {
    .call = &chunks_call,
    .name = "chunks",
    .title = "Chunks",
    .docs =
        "Splits the array into non-overlapping chunks, starting at the beginning, ending with a single "
        "remainder chunk.",
    .source_path = kSource,
    .qualified_name = "Array::chunks",
    .params = &chunks_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kArrayWindows = {
    .call = &windows_call,
    .name = "windows",
    .title = "Windows",
    .docs = "Returns sliding windows of `window-size` elements over the array.",
    .source_path = kSource,
    .qualified_name = "Array::windows",
    .params = &windows_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kArraySorted = {
    .call = &sorted_call,
    .name = "sorted",
    .title = "Sorted",
    .docs =
        "Returns a sorted version of this array, optionally by a given key function or comparison. The sort "
        "is stable.",
    .source_path = kSource,
    .qualified_name = "Array::sorted",
    .params = &sorted_params,
    .returns = &native::returns_array,
};
// Users write `to-dict`, while the qualified name and the C++ names have an underscore.
const NativeFuncRecord kArrayToDict = {
    .call = &to_dict_call,
    .name = "to-dict",
    .title = "To Dict",
    .docs =
        "Converts an array of pairs into a dictionary. The first value of each pair is the key, the second "
        "the value.",
    .source_path = kSource,
    .qualified_name = "Array::to_dict",
    .params = &to_dict_params,
    .returns = &native::returns_dict,
};
const NativeFuncRecord kArrayReduce = {
    .call = &reduce_call,
    .name = "reduce",
    .title = "Reduce",
    .docs = "Reduces the items to a single one, by repeatedly applying a reducing operation.",
    .source_path = kSource,
    .qualified_name = "Array::reduce",
    .params = &reduce_params,
    .returns = &native::returns_any,
};
// The name is that of the type, not of an operation, because this record is the array type's
// constructor.
const NativeFuncRecord kArrayConstruct = {
    .call = &construct_call,
    .name = "array",
    .title = "Construct",
    .docs = "Converts a value to an array.",
    .source_path = kSource,
    .qualified_name = "Array::construct",
    .params = &construct_params,
    .returns = &native::returns_array,
};

// Points to a record with static storage, so the result is never null and the caller must not free
// it.
const NativeFuncRecord* constructor_record() { return &kArrayConstruct; }

}  // namespace morla_library::foundations::array
