// The dictionary's constructor, methods and shared map operations.
#include "morla_library/foundations/collections/dict_methods.hpp"

#include <string>
#include <utility>

#include "morla_library/foundations/collections/array_ops.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_library::foundations::dict {

namespace {

using args::Args;
using cast::AcceptedTypes;
using morla_utils::err;

// Shared by the function records below, so they all report the same source.
constexpr std::string_view kSource = "foundations/dict";

}  // namespace

// ---- map operations -------------------------------------------------------------

StrResult<const Value*> dict_get(const Dict& self, std::string_view key) {
    // The pointer leads into the dictionary's own entry and is valid only until that entry is
    // moved, removed or destroyed.
    if (const Value* v = self.get(key)) return v;
    return err(diag::dict_missing_key(key));
}

StrResult<Value> dict_remove(Dict& self, std::string_view key) {
    // Dict::remove leaves the dictionary untouched when the key is missing, so the error path
    // changes nothing.
    if (std::optional<Value> v = self.remove(key)) return std::move(*v);
    return err(diag::dict_missing_key(key));
}

HintedResult<Value*> dict_at_mut(Dict& self, std::string_view key) {
    // A missing key must not cost a copy of a shared map.
    if (!self.contains(key)) {
        return err(diag::HintedString(diag::dict_missing_key(key), {"use `insert` to add or update values"}));
    }
    // The key was found above, so get_mut does not return null here. map_mut gives this Dict a map
    // of its own first, so a write through the pointer does not reach other holders. A later
    // insertion or removal can invalidate the pointer.
    return self.map_mut().get_mut(key);
}

// ---- bodies ---------------------------------------------------------------------

HintedResult<Value> at_impl(const Dict& self, std::string_view key, std::optional<Value> fallback) {
    // A stored value wins over the fallback, even if it is none. The fallback is an optional
    // around a Value, so a none given as the default still counts as a default and suppresses the
    // error.
    if (const Value* v = self.get(key)) return *v;
    if (fallback) return std::move(*fallback);
    return err(diag::HintedString(diag::dict_missing_key_no_default(key)));
}

// Works like at_impl but takes the entry out, and its error does not mention a missing default.
// The fallback is returned without being inserted.
HintedResult<Value> dict_remove_or_default(Dict& self, std::string_view key, std::optional<Value> fallback) {
    if (std::optional<Value> v = self.remove(key)) return std::move(*v);
    if (fallback) return std::move(*fallback);
    return err(diag::HintedString(diag::dict_missing_key(key)));
}

Array keys_impl(const Dict& self) {
    Array out;
    out.reserve(self.size());
    // The entries are stored in insertion order, so walking them directly gives the keys in that
    // order; the index plays no part. dict_values and pairs_impl walk the same way, so item i of
    // each result belongs to the same entry.
    for (const auto& entry : self) out.push_back(Value::from_str(entry.first));
    return out;
}

Array dict_values(const Dict& self) {
    Array out;
    out.reserve(self.size());
    for (const auto& entry : self) out.push_back(entry.second);
    return out;
}

Array pairs_impl(const Dict& self) {
    Array out;
    out.reserve(self.size());
    // Each entry becomes an inner array of exactly two items, key first: (a: 1, b: 2) gives (("a",
    // 1), ("b", 2)).
    for (const auto& [key, value] : self)
        out.push_back(Value::from_array(Array({Value::from_str(key), value})));
    return out;
}

// Hands out the entries as a plain vector. The Dict is taken by value, so a caller that moves its
// last reference in gets the entries moved out, while a map that others still hold is copied and
// stays intact for them.
std::vector<DictMap::Entry> dict_into_iter(Dict self) {
    if (self.empty()) return {};
    if (self.is_unique()) return self.map_mut().take_entries();
    return self.map().entries();
}

// Applies the mapper to the values in insertion order. An empty dictionary returns at once without
// calling it, and the first failing call ends the walk with its error, dropping the results so
// far.
SourceResult<Dict> map_impl(Dict self, const Func& mapper, Engine& engine, const Context& context) {
    if (self.empty()) return Dict();
    DictMap out;
    // The size has to be read before the loop moves self away.
    out.reserve(self.size());
    for (auto& [key, value] : dict_into_iter(std::move(self))) {
        MORLA_TRY_ASSIGN(Value r, func::call_func_with_value(mapper, engine, context, std::move(value)));
        // The keys come from a map and are therefore unique, so each insert appends and the order
        // carries over.
        out.insert(std::move(key), std::move(r));
    }
    return Dict(std::move(out));
}

Dict dict_from_module(const Module& module) {
    const auto entries = module.scope().entries();
    if (entries.empty()) return Dict();
    DictMap map;
    map.reserve(entries.size());
    // insert overwrites on a repeated name, so the last binding would give the value and the first
    // one the position.
    for (const scope::Scope::Entry& e : entries) map.insert(e.name, e.binding.value);
    return Dict(std::move(map));
}

// Joins quoted keys for an error message: one key gives "a", two give "a" and "b", three give "a",
// "b", and "c". No keys give an empty text. The keys go between the quotes as they are, without
// escaping.
Str valid_keys_list(std::span<const std::string_view> keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) {
            if (keys.size() == 2) {
                out += " and ";
            } else {
                // Only lists of three or more get here, and i + 1 equal to the size marks the last
                // key, which takes the comma together with the "and".
                out += i + 1 == keys.size() ? ", and " : ", ";
            }
        }
        out += '"';
        out += keys[i];
        out += '"';
    }
    return Str(out);
}

// ---- call wrappers --------------------------------------------------------------

namespace {

// Accepts nothing but a module, so the dictionary constructor refuses other values, dictionaries
// included. The value is moved from only once its kind is known; the error branch still needs it
// whole to report what was found.
struct ModuleCast {
    using Output = Module;
    static HintedResult<Module> cast(Value&& v) {
        if (v.is(ValueKind::Module)) return std::move(v.as_module());
        return err(cast::expected_found_type(ty::kModuleType, v));
    }
};

SourceResult<Value> construct_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Module module, args::expect_positional<ModuleCast>(args, "value"));
    // Each wrapper first takes the arguments it knows and then calls finish, before any work is
    // done. An argument added later has to be read above this call.
    MORLA_TRY(args.finish());
    return Value::from_dict(dict_from_module(module));
}

SourceResult<Value> at_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Dict self, args::cast_self_arg_dictionary(args));
    MORLA_TRY_ASSIGN(Str key, args::cast_required_arg_string(args, "key"));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    // The operation itself knows nothing of the source, so its hinted error gets the span of the
    // whole argument list here.
    return diag::hinted_at_span(at_impl(self, key.view(), std::move(fallback)), args.span);
}

// The arguments are read and checked in full even when the insertion below is skipped, so a wrong
// call fails the same way for shared and unshared dictionaries.
SourceResult<Value> insert_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Dict self, args::cast_self_arg_dictionary(args));
    MORLA_TRY_ASSIGN(Str key, args::cast_required_arg_string(args, "key"));
    MORLA_TRY_ASSIGN(args::Spanned<Value> value, args::cast_required_arg_value(args, "value"));
    MORLA_TRY(args.finish());
    // The receiver is this call's own copy and goes away with it (a method
    // call on a variable changes the variable in the evaluator), so a shared
    // map is not copied for a change nobody can see.
    if (self.is_unique()) self.insert(std::move(key), std::move(value.v));
    return Value::none();
}

SourceResult<Value> remove_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Dict self, args::cast_self_arg_dictionary(args));
    MORLA_TRY_ASSIGN(Str key, args::cast_required_arg_string(args, "key"));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, args::cast_named_arg_value(args, "default"));
    MORLA_TRY(args.finish());
    // As for `insert`: a shared map would be copied only to be dropped.
    if (!self.is_unique()) {
        // Returns a copy of the value and leaves the map alone. When the key is missing, control
        // falls through to the common path, where Dict::remove also looks before it copies, and
        // the default or the error is produced in one place.
        if (const Value* v = self.get(key.view())) return *v;
    }
    return diag::hinted_at_span(dict_remove_or_default(self, key.view(), std::move(fallback)), args.span);
}

SourceResult<Value> keys_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Dict self, args::cast_self_arg_dictionary(args));
    MORLA_TRY(args.finish());
    return Value::from_array(keys_impl(self));
}

SourceResult<Value> values_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Dict self, args::cast_self_arg_dictionary(args));
    MORLA_TRY(args.finish());
    return Value::from_array(dict_values(self));
}

SourceResult<Value> pairs_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Dict self, args::cast_self_arg_dictionary(args));
    MORLA_TRY(args.finish());
    return Value::from_array(pairs_impl(self));
}

SourceResult<Value> len_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Dict self, args::cast_self_arg_dictionary(args));
    MORLA_TRY(args.finish());
    // The size is unsigned while integers of the language are 64-bit signed, hence the cast.
    return Value::from_int(static_cast<std::int64_t>(self.size()));
}

SourceResult<Value> map_call(Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Dict self, args::cast_self_arg_dictionary(args));
    MORLA_TRY_ASSIGN(Func mapper, args::cast_required_arg_function(args, "mapper"));
    MORLA_TRY(args.finish());
    // Moving self in gives up this call's reference, which lets dict_into_iter take the entries
    // without a copy when no one else holds the map.
    MORLA_TRY_ASSIGN(Dict r, map_impl(std::move(self), mapper, engine, context));
    return Value::from_dict(std::move(r));
}

// ---- parameter lists ------------------------------------------------------------

AcceptedTypes dict_t() { return AcceptedTypes::of_type(ty::kDictType); }
AcceptedTypes str_t() { return AcceptedTypes::of_type(ty::kStrType); }

// These helpers build the parameters that several methods have in common. The receiver has to be a
// dictionary and the key a string, while the default may be of any type and is passed by name.
native::ParamInfo self_p(std::string_view qualified) { return native::param_self(dict_t(), qualified); }
native::ParamInfo key_p(std::string_view docs, std::string_view qualified) {
    return native::param_positional("key", str_t(), docs, qualified);
}
native::ParamInfo default_p(std::string_view docs, std::string_view qualified) {
    return native::param_named("default", AcceptedTypes::any(), docs, nullptr, qualified);
}

std::vector<native::ParamInfo> construct_params() {
    return {native::param_positional("value", AcceptedTypes::of_type(ty::kModuleType),
                                     "The value that should be converted to a dictionary.",
                                     "Dict::construct::value")};
}
// The names and kinds listed here repeat what at_call reads: a positional "key" and a named
// "default". The list only describes the call, so a change to either side has to be made in both.
// The same holds for the other lists and their wrappers.
std::vector<native::ParamInfo> at_params() {
    return {self_p("Dict::at::self_"), key_p("The key at which to retrieve the item.", "Dict::at::key"),
            default_p("A default value to return if the key is not part of the dictionary.",
                      "Dict::at::default")};
}
std::vector<native::ParamInfo> insert_params() {
    return {
        self_p("Dict::insert::self_"),
        key_p("The key of the pair that should be inserted.", "Dict::insert::key"),
        native::param_positional("value", AcceptedTypes::any(),
                                 "The value of the pair that should be inserted.", "Dict::insert::value")};
}
std::vector<native::ParamInfo> remove_params() {
    return {self_p("Dict::remove::self_"), key_p("The key of the pair to remove.", "Dict::remove::key"),
            default_p("A default value to return if the key does not exist.", "Dict::remove::default")};
}
std::vector<native::ParamInfo> keys_params() { return {self_p("Dict::keys::self_")}; }
std::vector<native::ParamInfo> values_params() { return {self_p("Dict::values::self_")}; }
std::vector<native::ParamInfo> pairs_params() { return {self_p("Dict::pairs::self_")}; }
std::vector<native::ParamInfo> len_params() { return {self_p("Dict::len::self_")}; }
std::vector<native::ParamInfo> map_params() {
    return {self_p("Dict::map::self_"),
            native::param_positional("mapper", AcceptedTypes::of_type(ty::kFuncType),
                                     "The function to apply to each value.", "Dict::map::mapper")};
}

}  // namespace

// Ties the wrapper to its name, documentation, parameters and result type. It is reached through
// constructor_record and is not among the methods that dictionary_scope defines.
const NativeFuncRecord kDictConstruct = {
    .call = &construct_call,
    .name = "dictionary",
    .title = "Construct",
    .docs =
        "Converts a value into a dictionary.\n\nThis converts a dictionary-like value, such as a module, "
        "into a "
        "dictionary of its bindings. It is not meant to build a dictionary from pairs: write `(key: value)` "
        "or "
        "use the `to-dict` method of arrays instead.",
    .source_path = kSource,
    .qualified_name = "Dict::construct",
    .params = &construct_params,
    .returns = &native::returns_dict,
};
const NativeFuncRecord kDictAt = {
    .call = &at_call,
    .name = "at",
    .title = "At",
    .docs =
        "Returns the value stored under the given key. Returns the default value when the key is missing, or "
        "fails with an error when no default value was specified.\n\nWhen the key is present, a call of `at` "
        "may stand on the left-hand side of an assignment. To read a value without a default, field syntax "
        "(`dict.key`) does the same.",
    .source_path = kSource,
    .qualified_name = "Dict::at",
    .params = &at_params,
    .returns = &native::returns_any,
};
// The result type is none, in line with insert_call, which returns none whether or not it
// performed the insertion.
const NativeFuncRecord kDictInsert = {
    .call = &insert_call,
    .name = "insert",
    .title = "Insert",
    .docs =
        "Inserts a new pair into the dictionary. An existing key keeps its position and takes the new value.",
    .source_path = kSource,
    .qualified_name = "Dict::insert",
    .params = &insert_params,
    .returns = &native::returns_none,
};
// The result type is any because the removed value, or the default in its place, can be of
// whatever type the caller stored or passed.
const NativeFuncRecord kDictRemove = {
    .call = &remove_call,
    .name = "remove",
    .title = "Remove",
    .docs =
        "Removes a pair from the dictionary by key and returns its value. Returns the default value when the "
        "key does not exist, or fails with an error when no default value was specified.",
    .source_path = kSource,
    .qualified_name = "Dict::remove",
    .params = &remove_params,
    .returns = &native::returns_any,
};
const NativeFuncRecord kDictKeys = {
    .call = &keys_call,
    .name = "keys",
    .title = "Keys",
    .docs = "Returns the keys of the dictionary as an array, in insertion order.",
    .source_path = kSource,
    .qualified_name = "Dict::keys",
    .params = &keys_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kDictValues = {
    .call = &values_call,
    .name = "values",
    .title = "Values",
    .docs = "Returns the values of the dictionary as an array, in insertion order.",
    .source_path = kSource,
    .qualified_name = "Dict::values",
    .params = &values_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kDictPairs = {
    .call = &pairs_call,
    .name = "pairs",
    .title = "Pairs",
    .docs =
        "Returns the keys and values of the dictionary as an array of pairs. Each pair is an array of two "
        "items, the key and the value.",
    .source_path = kSource,
    .qualified_name = "Dict::pairs",
    .params = &pairs_params,
    .returns = &native::returns_array,
};
const NativeFuncRecord kDictLen = {
    .call = &len_call,
    .name = "len",
    .title = "Length",
    .docs = "The number of pairs in the dictionary.",
    .source_path = kSource,
    .qualified_name = "Dict::len",
    .params = &len_params,
    .returns = &native::returns_int,
};
// map_impl passes only the value to the function, so the mapper does not see the key.
const NativeFuncRecord kDictMap = {
    .call = &map_call,
    .name = "map",
    .title = "Map",
    .docs =
        "Produces a new dictionary with the same keys in the same order, in which each value is transformed "
        "with the given function.",
    .source_path = kSource,
    .qualified_name = "Dict::map",
    .params = &map_params,
    .returns = &native::returns_dict,
};

const NativeFuncRecord* constructor_record() { return &kDictConstruct; }

// In the order the methods are documented.
scope::Scope dictionary_scope() {
    // A method becomes part of the type's scope only by being listed here; defining a record alone
    // does not add it.
    scope::Scope s;
    for (const NativeFuncRecord* r : {&kDictAt, &kDictInsert, &kDictRemove, &kDictKeys, &kDictValues,
                                      &kDictPairs, &kDictLen, &kDictMap, &kDictFilter}) {
        s.define_native(*r);
    }
    return s;
}

}  // namespace morla_library::foundations::dict
