// The `arguments` type: its constructor and methods.
#include "morla_library/foundations/func/args_ops.hpp"

#include "morla_library/foundations/collections/callbacks.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::args {

namespace {

using callbacks::Drain;
using callbacks::test_result;
using cast::AcceptedTypes;
using morla_utils::err;

// Shared by the records at the end, so the path is written once. It views a string literal, which
// lives as long as the program.
constexpr std::string_view kSource = "foundations/args";

using KeyCast = FnCast<ArgsKey, &args_key_from_value>;

}  // namespace

// Turns the first argument of `at` into an index or a name. It is the conversion behind KeyCast,
// through which at_call reads the key. is_index tells which of the other two fields counts.
HintedResult<ArgsKey> args_key_from_value(Value v) {
    ArgsKey key;
    if (v.is(ValueKind::Int)) {
        key.is_index = true;
        key.index = v.as_int();
        return key;
    }
    if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
        key.is_index = false;
        // A string is moved out of v, which is a private copy here, while a symbol is replaced by
        // its text. From then on at_impl treats both as plain names.
        key.name = v.is(ValueKind::Str) ? std::move(v.as_str()) : symbol::symbol_get(v.as_symbol());
        return key;
    }
    // The error lists integer and string only, though symbols are taken as well.
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kIntType, &ty::kStrType}), v));
}

// Looks for the argument, then falls back to the default, then fails. An index and a name search
// differently: the index counts positional items from the front, the name scans from the back.
StrResult<Value> at_impl(const Args& self, const ArgsKey& key, std::optional<Value> fallback) {
    const Arg* found = nullptr;
    if (key.is_index) {
        // Positional items only; a negative index counts from the back.
        std::uint64_t count = 0;
        // Positional and named items share one list, so the size of the list is no use for bounds.
        // This first pass finds how many items an index can reach.
        for (const Arg& a : self.items) count += a.is_named() ? 0 : 1;
        // Stays empty when the index is out of range. The search is then skipped and the call ends
        // in the default or the error.
        std::optional<std::uint64_t> want;
        if (key.index >= 0) {
            // The sign has been checked, so the conversion to unsigned keeps the number and the
            // comparison with count is between unsigned values.
            if (static_cast<std::uint64_t>(key.index) < count) want = static_cast<std::uint64_t>(key.index);
        } else {
            // The distance from the end, so -1 gives 1. Negating the index directly would overflow
            // for the lowest 64-bit integer; adding 1 first keeps the negation in range, and the 1
            // is given back after the conversion to unsigned.
            const std::uint64_t back = static_cast<std::uint64_t>(-(key.index + 1)) + 1;
            // The test keeps the unsigned subtraction from wrapping. With three positional items,
            // -1 gives 2, -3 gives 0, and -4 leaves want empty.
            if (back <= count) want = count - back;
        }
        if (want) {
            std::uint64_t seen = 0;
            for (const Arg& a : self.items) {
                if (a.is_named()) continue;
                // seen counts only positional items because named ones are skipped above. For (1,
                // a: 2, 3) the index 1 finds the value 3, although that item is third in the list.
                if (seen++ == *want) {
                    found = &a;
                    break;
                }
            }
        }
    } else {
        // Runs backwards so that the last item wins when a name occurs more than once: for (a: 1,
        // a: 2) the name "a" gives 2. Testing before decrementing lets the unsigned counter reach
        // item 0 and makes an empty list end at once.
        for (std::size_t i = self.items.size(); i-- > 0;) {
            if (self.items[i].is_named(key.name.view())) {
                found = &self.items[i];
                break;
            }
        }
    }
    // A found argument wins over the default even if its value is none. The pointer leads into
    // self.items, which is not changed in between, and the value is copied out because self is
    // const.
    if (found) return found->value;
    if (fallback) return std::move(*fallback);
    return err(args_no_key_no_default(key));
}

// Keeps the order of the list, so item i of the array is the one that at_impl finds for the
// non-negative index i.
Array to_pos_impl(const Args& self) {
    Array out;
    for (const Arg& a : self.items) {
        if (!a.is_named()) out.push_back(a.value);
    }
    return out;
}

Dict to_named_impl(const Args& self) {
    dict::DictMap map;
    for (const Arg& a : self.items) {
        // name may be dereferenced only because is_named was checked first. Items are inserted in
        // list order, so what happens to a repeated name is up to DictMap::insert.
        if (a.is_named()) map.insert(*a.name, a.value);
    }
    return Dict(std::move(map));
}

// Takes the list by value so its items can be moved out one at a time. Whole items are carried
// over, so a named argument that passes keeps its name: (1, a: 2, 3) filtered by x => x > 1 gives
// (a: 2, 3). The test sees the value only, not the name. An error from the test ends the call and
// drops what was collected.
SourceResult<Args> filter_impl(Args self, const Func& test, engine::Engine& engine,
                               const context::Context& context) {
    Drain<Arg> items(std::move(self.items));
    // The result is put together here and does not stand anywhere in the source text, so it gets a
    // detached span.
    Args out(morla_syntax::span::span_detached());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Arg arg = items.take(i);
        // The value is passed without std::move because the whole item may still be appended to
        // the result below.
        MORLA_TRY_ASSIGN(Value r, func::call_func_with_value(test, engine, context, arg.value));
        // The result goes through test_result and is not read as a boolean directly, so a test
        // that returns something else can be reported as an error. The function is handed along
        // for that.
        MORLA_TRY_ASSIGN(bool keep, test_result(std::move(r), test));
        if (keep) out.items.push_back(std::move(arg));
    }
    return out;
}

// Replaces values and leaves the rest of each item as it is, so the number of items, their order
// and their names stay the same: (1, a: 2) mapped by x => x * 2 gives (2, a: 4).
SourceResult<Args> map_impl(Args self, const Func& mapper, engine::Engine& engine,
                            const context::Context& context) {
    Drain<Arg> items(std::move(self.items));
    Args out(morla_syntax::span::span_detached());
    // The final size is known, unlike in filter_impl, where items can drop out.
    out.items.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Arg arg = items.take(i);
        // Here the old value can be moved into the call, since the result takes its place. If the
        // call fails, the emptied item is dropped along with the partial list.
        MORLA_TRY_ASSIGN(arg.value,
                         func::call_func_with_value(mapper, engine, context, std::move(arg.value)));
        out.items.push_back(std::move(arg));
    }
    return out;
}

// ---- call wrappers ------------------------------------------------------------

namespace {

SourceResult<Value> at_call(engine::Engine&, const context::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Args self, cast_self_arg_arguments(args));
    MORLA_TRY_ASSIGN(ArgsKey key, expect_positional<KeyCast>(args, "key"));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, cast_named_arg_value(args, "default"));
    // Comes after each parameter has been taken, so that whatever is left counts as unexpected.
    // The lookup waits until the call itself is known to be well formed. The other methods that
    // take a receiver follow the same order.
    MORLA_TRY(args.finish());
    // at_impl only produces a message without a position, so the span of the call is attached
    // here.
    return diag::message_result_at(at_impl(self, key, std::move(fallback)), args.span);
}

SourceResult<Value> construct_call(engine::Engine&, const context::Context&, Args& args) {
    // The call's own list, every item as it was written.
    return Value::from_args(args.take());
}

SourceResult<Value> len_call(engine::Engine&, const context::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Args self, cast_self_arg_arguments(args));
    MORLA_TRY(args.finish());
    // Counts both kinds of argument, so (1, a: 2) has length 2 while only index 0 is valid for
    // `at`.
    return Value::from_int(static_cast<std::int64_t>(self.items.size()));
}

SourceResult<Value> pos_call(engine::Engine&, const context::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Args self, cast_self_arg_arguments(args));
    MORLA_TRY(args.finish());
    return Value::from_array(to_pos_impl(self));
}

SourceResult<Value> named_call(engine::Engine&, const context::Context&, Args& args) {
    MORLA_TRY_ASSIGN(Args self, cast_self_arg_arguments(args));
    MORLA_TRY(args.finish());
    return Value::from_dict(to_named_impl(self));
}

SourceResult<Value> filter_call(engine::Engine& engine, const context::Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Args self, cast_self_arg_arguments(args));
    // The name is repeated in filter_params, which is written separately. The two have to be
    // changed together.
    MORLA_TRY_ASSIGN(Func test, cast_required_arg_function(args, "test"));
    MORLA_TRY(args.finish());
    // The engine and context are passed on because filter_impl calls back into a user function.
    // self is moved as it is not needed afterwards.
    MORLA_TRY_ASSIGN(Args r, filter_impl(std::move(self), test, engine, context));
    return Value::from_args(std::move(r));
}

SourceResult<Value> map_call(engine::Engine& engine, const context::Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Args self, cast_self_arg_arguments(args));
    MORLA_TRY_ASSIGN(Func mapper, cast_required_arg_function(args, "mapper"));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Args r, map_impl(std::move(self), mapper, engine, context));
    return Value::from_args(std::move(r));
}

AcceptedTypes args_t() { return AcceptedTypes::of_type(ty::kArgsType); }
AcceptedTypes func_t() { return AcceptedTypes::of_type(ty::kFuncType); }

// Describes to the outside what at_call reads. Nothing ties the two together, so a change to a
// parameter has to be made in both places; the same holds for the other lists below.
std::vector<native::ParamInfo> at_params() {
    return {native::param_self(args_t(), "Args::at::self_"),
            native::param_positional(
                "key", cast::accepted_types_of({&ty::kIntType, &ty::kStrType}),
                "The index (among the positional arguments) or the name of the argument.", "Args::at::key"),
            native::param_named("default", AcceptedTypes::any(),
                                "A value to return when the key does not belong to any argument.", nullptr,
                                "Args::at::default")};
}
// One variadic parameter of any type mirrors construct_call, which keeps whatever it is given.
std::vector<native::ParamInfo> construct_params() {
    return {native::param_variadic("arguments", AcceptedTypes::any(), "The arguments to construct.",
                                   "Args::construct::arguments")};
}
std::vector<native::ParamInfo> len_params() { return {native::param_self(args_t(), "Args::len::self_")}; }
std::vector<native::ParamInfo> pos_params() { return {native::param_self(args_t(), "Args::to_pos::self_")}; }
std::vector<native::ParamInfo> named_params() {
    return {native::param_self(args_t(), "Args::to_named::self_")};
}
std::vector<native::ParamInfo> filter_params() {
    return {native::param_self(args_t(), "Args::filter::self_"),
            native::param_positional("test", func_t(),
                                     "The function to apply to each value. Must return a boolean.",
                                     "Args::filter::test")};
}
std::vector<native::ParamInfo> map_params() {
    return {native::param_self(args_t(), "Args::map::self_"),
            native::param_positional("mapper", func_t(), "The function to apply to each value.",
                                     "Args::map::mapper")};
}

}  // namespace

// call, params and returns are function pointers, so the parameter list is built when someone asks
// for it and not while the program starts.
const native::NativeFuncRecord kArgsConstruct = {
    .call = &construct_call,
    .name = "arguments",
    .title = "Arguments",
    .docs = "Captures the arguments it is called with, positional and named, as an argument list.",
    .source_path = kSource,
    .qualified_name = "Args::construct",
    .params = &construct_params,
    .returns = &native::returns_args,
};
const native::NativeFuncRecord kArgsLen = {
    .call = &len_call,
    .name = "len",
    .title = "Length",
    .docs = "The number of arguments, positional and named.",
    .source_path = kSource,
    .qualified_name = "Args::len",
    .params = &len_params,
    .returns = &native::returns_int,
};
// Declared as returning any type, because the result is a captured value or the caller's own
// default.
const native::NativeFuncRecord kArgsAt = {
    .call = &at_call,
    .name = "at",
    .title = "At",
    .docs = "Returns the positional argument at the given index, or the named argument with the given name.",
    .source_path = kSource,
    .qualified_name = "Args::at",
    .params = &at_params,
    .returns = &native::returns_any,
};
// name and qualified_name differ on purpose of use: the method is defined as `pos`, while the
// parameter paths in pos_params say to_pos. `named` below has the same split with to_named.
const native::NativeFuncRecord kArgsPos = {
    .call = &pos_call,
    .name = "pos",
    .title = "Positional",
    .docs = "Returns the captured positional arguments as an array.",
    .source_path = kSource,
    .qualified_name = "Args::to_pos",
    .params = &pos_params,
    .returns = &native::returns_array,
};
const native::NativeFuncRecord kArgsNamed = {
    .call = &named_call,
    .name = "named",
    .title = "Named",
    .docs = "Returns the captured named arguments as a dictionary.",
    .source_path = kSource,
    .qualified_name = "Args::to_named",
    .params = &named_params,
    .returns = &native::returns_dict,
};
const native::NativeFuncRecord kArgsFilter = {
    .call = &filter_call,
    .name = "filter",
    .title = "Filter",
    .docs = "Produces a new argument list with only the arguments whose value passes the test.",
    .source_path = kSource,
    .qualified_name = "Args::filter",
    .params = &filter_params,
    .returns = &native::returns_args,
};
const native::NativeFuncRecord kArgsMap = {
    .call = &map_call,
    .name = "map",
    .title = "Map",
    .docs = "Produces a new argument list in which each value is transformed with the given function.",
    .source_path = kSource,
    .qualified_name = "Args::map",
    .params = &map_params,
    .returns = &native::returns_args,
};

// The constructor is handed out on its own and does not appear in args_scope.
const native::NativeFuncRecord* constructor_record() { return &kArgsConstruct; }

scope::Scope args_scope() {
    scope::Scope s;
    // A method becomes part of the type only by being listed here; defining its record is not
    // enough. The records are constants at namespace scope, so the scope may refer to them for as
    // long as the program runs.
    for (const native::NativeFuncRecord* r :
         {&kArgsAt, &kArgsLen, &kArgsPos, &kArgsNamed, &kArgsMap, &kArgsFilter}) {
        s.define_native(*r);
    }
    return s;
}

}  // namespace morla_library::foundations::args
