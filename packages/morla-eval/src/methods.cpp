// The mutating methods of arrays and dictionaries.
#include "morla_eval/methods.hpp"

#include "key_cast.hpp"
#include "morla_library/foundations/collections/array_methods.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace morla_eval::methods {

using morla_library::diag::concat;
using morla_library::diag::error_at_span_list;
using morla_library::diag::error_at_span_list_lib;
using morla_library::foundations::Array;
using morla_library::foundations::Str;
using morla_library::foundations::ValueKind;
using morla_library::foundations::args::AnyValueCast;
using morla_library::foundations::args::expect_positional;
using morla_library::foundations::args::I64Cast;
using morla_library::foundations::args::take_named;
using morla_library::foundations::dict::Dict;
using morla_utils::err;
namespace array = morla_library::foundations::array;

namespace {

// Lets expect_positional convert a dictionary key through detail::key_from_value, so the
// conversion rule stays in that one helper and its hinted error passes through unchanged.
struct KeyCast {
    using Output = Str;
    static morla_library::diag::HintedResult<Str> cast(Value&& v) {
        return detail::key_from_value(std::move(v));
    }
};

// Relies on call_method_mut having checked is_place_method first. Only push, pop and insert are
// tested by name; whatever else arrives runs as remove, so a name added to is_place_method needs
// its own branch here.
SourceResult<Value> array_method(Array& self, std::string_view method, Args& args, Span span) {
    if (method == "push") {
        MORLA_TRY_ASSIGN(Value value, expect_positional<AnyValueCast>(args, "value"));
        self.push_back(std::move(value));
        return Value::none();
    }
    if (method == "pop") {
        // back() needs at least one element, so the empty case has to leave first.
        if (self.empty()) return err(error_at_span_list(span, "array is empty"));
        // The element is moved out while its slot still exists; pop_back then drops the emptied
        // slot. The other order would lose the value.
        Value last = std::move(self.make_mut().back());
        self.pop_back();
        return last;
    }
    if (method == "insert") {
        // Positional arguments are taken in call order, so `insert(0, "a")` reads 0 as the index
        // and "a" as the value.
        MORLA_TRY_ASSIGN(std::int64_t index, expect_positional<I64Cast>(args, "index"));
        MORLA_TRY_ASSIGN(Value value, expect_positional<AnyValueCast>(args, "value"));
        auto done = array::array_insert(self, index, std::move(value));
        if (done.is_err()) return err(error_at_span_list_lib(span, std::move(done).error()));
        return Value::none();
    }
    MORLA_TRY_ASSIGN(std::int64_t index, expect_positional<I64Cast>(args, "index"));
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, take_named<AnyValueCast>(args, "default"));
    return morla_library::diag::hinted_at_span(array::array_remove(self, index, std::move(fallback)), span);
}

// Both methods start with a key, so it is taken before the name is looked at. Anything other than
// insert runs as remove.
SourceResult<Value> dict_method(Dict& self, std::string_view method, Args& args, Span span) {
    MORLA_TRY_ASSIGN(Str key, expect_positional<KeyCast>(args, "key"));
    if (method == "insert") {
        MORLA_TRY_ASSIGN(Value value, expect_positional<AnyValueCast>(args, "value"));
        self.insert(std::move(key), std::move(value));
        return Value::none();
    }
    MORLA_TRY_ASSIGN(std::optional<Value> fallback, take_named<AnyValueCast>(args, "default"));
    // A stored value wins over the default. With only `a` set to 1, `remove("a", default: 9)`
    // gives 1, `remove("b", default: 9)` gives 9, and `remove("b")` is an error.
    if (std::optional<Value> removed = self.remove(key.view())) return std::move(*removed);
    if (fallback) return std::move(*fallback);
    return err(error_at_span_list(span, morla_library::diag::dict_missing_key(key.view())));
}

}  // namespace

// Changes `place` directly and owns `args`, which the helpers consume by reference. Arrays are
// gated by the wider name test and dictionaries by the narrower one, so `push` on a dictionary
// ends in missing_method.
SourceResult<Value> call_method_mut(Value& place, std::string_view method, Args args, Span span) {
    SourceResult<Value> result = Value::none();
    if (place.is(ValueKind::Array) && is_place_method(method)) {
        result = array_method(place.as_array(), method, args, span);
    } else if (place.is(ValueKind::Dict) && is_mutating_method(method)) {
        result = dict_method(place.as_dict(), method, args, span);
    } else {
        return err(missing_method(morla_library::foundations::value_type(place), method, span));
    }
    // The method's own error goes first, so leftover arguments cannot hide it. finish comes last
    // because only then has the method taken what it needs; `place` has already been changed by
    // that point.
    if (result.is_err()) return result;
    MORLA_TRY(args.finish());
    return result;
}

bool is_mutating_method(std::string_view name) noexcept { return name == "insert" || name == "remove"; }

bool is_place_method(std::string_view name) noexcept {
    return name == "push" || name == "pop" || is_mutating_method(name);
}

DiagnosticList missing_method(const morla_library::foundations::ty::TypeRecord& type, std::string_view method,
                              Span span) {
    return error_at_span_list(span, concat({"type ", type.long_name, " has no method `", method, "`"}));
}

}  // namespace morla_eval::methods
