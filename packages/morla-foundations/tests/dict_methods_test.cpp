// The dictionary's constructor, methods and shared map operations.
#include "morla_library/foundations/collections/dict_methods.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collections_test_util.hpp"
#include "morla_library/foundations/collections/array_ops.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"

namespace {

using namespace collections_test;
namespace dict = morla_library::foundations::dict;
namespace ty = morla_library::foundations::ty;
namespace module = morla_library::foundations::module;
namespace scope = morla_library::foundations::scope;
using morla_library::foundations::Str;
using morla_library::foundations::ValueKind;

// Puts the receiver in as the first positional argument, which is where the method records look
// for self. Call() without it therefore gives the missing self error.
Call on(Value self) {
    Call c;
    c.pos(std::move(self));
    return c;
}

// "k0", "k1", ... (appended, not concatenated: g++ 12 warns on `"k" + s`).
std::string numbered_key(int i) {
    std::string key = "k";
    key += std::to_string(i);
    return key;
}

// Builds a new dictionary each time, so a test that changes one cannot affect another. The keys go
// in as a, b, c, and the printed results rely on that order.
Value abc() { return Dict({{"a", I(1)}, {"b", I(2)}, {"c", I(3)}}); }
// Returned by value, so the result outlives the temporary Value it is read from.
dict::Dict abc_dict() { return abc().as_dict(); }

// Fails on the value 2; every call is counted.
SourceResult<Value> fail_on_two_call(Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Value v, take_one(args));
    // The kind is tested before as_int, so a value that is not an integer goes straight to the
    // return and comes back unchanged.
    if (v.is(ValueKind::Int) && v.as_int() == 2) {
        return morla_utils::err(morla_library::diag::error_at_span_list(kFailSpan, "two"));
    }
    return v;
}
const NativeFuncRecord kFailOnTwo = {.call = &fail_on_two_call, .name = "fail-on-two"};

// One row of a table: what is printed when the row fails, and expected is either the printed
// result or "error: message @span".
struct Case {
    const char* what;
    const NativeFuncRecord* record;
    Call call;
    std::string expected;
};

// Taken by value so that each row's call can be moved into run; a row can be run only once.
void run_cases(std::vector<Case> cases) {
    for (Case& c : cases) EXPECT_EQ(run(*c.record, std::move(c.call)), c.expected) << c.what;
}

// The number after @ shows where an error points: a wrong type in the first argument at 10 and in
// the second at 20, an unexpected second argument at 21, an unexpected third at 31, and a missing
// argument or key at 1000.
TEST(DictMethodsTest, Access) {
    // A default of none counts as given, so at returns none for a missing key instead of failing,
    // and of two defaults, 1 then 2, the last wins. Without a default, at adds the clause about it
    // to its error, while remove gives the shorter text. In the last row both the key and the
    // argument name are wrong, and the argument is the one reported.
    run_cases({
        {"at", &dict::kDictAt, on(abc()).pos(S("b")), "2"},
        {"at prefers the stored value to the default", &dict::kDictAt,
         on(abc()).pos(S("a")).named("default", I(9)), "1"},
        {"at a missing key with a none default", &dict::kDictAt,
         on(abc()).pos(S("z")).named("default", Value::none()), "none"},
        {"at the last of two defaults", &dict::kDictAt,
         on(abc()).pos(S("z")).named("default", I(1)).named("default", I(2)), "2"},
        {"at a missing key", &dict::kDictAt, on(abc()).pos(S("z")),
         "error: dictionary does not contain key \"z\" and no default value was specified @1000"},
        {"at a symbol key", &dict::kDictAt, on(abc()).pos(native_test::Sym(U'c')), "3"},
        {"at takes a string", &dict::kDictAt, on(abc()).pos(I(1)),
         "error: expected string, found integer @20"},
        {"at needs a key", &dict::kDictAt, on(abc()), "error: missing argument: key @1000"},
        {"at needs self", &dict::kDictAt, Call(), "error: missing argument: self @1000"},
        {"at takes a dictionary", &dict::kDictAt, on(I(1)).pos(S("a")),
         "error: expected dictionary, found integer @10"},
        {"len", &dict::kDictLen, on(abc()), "3"},
        {"len of nothing", &dict::kDictLen, on(Dict({})), "0"},
        {"len rejects an argument", &dict::kDictLen, on(abc()).pos(I(1)), "error: unexpected argument @21"},
        {"keys", &dict::kDictKeys, on(abc()), "(\"a\", \"b\", \"c\")"},
        {"values", &dict::kDictValues, on(abc()), "(1, 2, 3)"},
        {"pairs", &dict::kDictPairs, on(Dict({{"a", I(1)}, {"b", S("x")}})), "((\"a\", 1), (\"b\", \"x\"))"},
        {"keys of nothing", &dict::kDictKeys, on(Dict({})), "()"},
        {"values of nothing", &dict::kDictValues, on(Dict({})), "()"},
        {"pairs of nothing", &dict::kDictPairs, on(Dict({})), "()"},
        {"insert", &dict::kDictInsert, on(abc()).pos(S("d")).pos(I(4)), "none"},
        {"insert needs a value", &dict::kDictInsert, on(abc()).pos(S("d")),
         "error: missing argument: value @1000"},
        {"insert needs a key", &dict::kDictInsert, on(abc()), "error: missing argument: key @1000"},
        {"remove", &dict::kDictRemove, on(abc()).pos(S("b")), "2"},
        {"remove ignores the default of a present key", &dict::kDictRemove,
         on(abc()).pos(S("b")).named("default", I(0)), "2"},
        {"remove a missing key with a default", &dict::kDictRemove,
         on(abc()).pos(S("z")).named("default", I(0)), "0"},
        {"remove a missing key, escaped", &dict::kDictRemove, on(abc()).pos(S("q\"\n")),
         "error: dictionary does not contain key \"q\\\"\\n\" @1000"},
        {"leftovers are reported before any work", &dict::kDictRemove,
         on(abc()).pos(S("z")).named("fallback", I(0)), "error: unexpected argument: fallback @31"},
    });
}

// Insert sets a to 9 in the call's own dictionary, yet the next call still removes the value 1.
// Both calls start from the same var, so a write that reached the shared map would show up in the
// second result or in the final print.
TEST(DictMethodsTest, CallsChangeOnlyTheirOwnCopy) {
    const Value var = abc();
    EXPECT_EQ(run(dict::kDictInsert, on(var).pos(S("a")).pos(I(9))), "none");
    EXPECT_EQ(run(dict::kDictRemove, on(var).pos(S("a"))), "1");
    EXPECT_EQ(repr(var), "(a: 1, b: 2, c: 3)");
}

TEST(DictMethodsTest, RemoveKeepsTheOrderOfTheRest) {
    dict::Dict d = abc_dict();
    // This second holder is made before the removal, so d has to separate from the shared map
    // before it changes anything.
    const Value other = Value::from_dict(d);
    auto r = dict::dict_remove_or_default(d, "b", std::nullopt);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(repr(r.value()), "2");
    EXPECT_EQ(repr(Value::from_dict(d)), "(a: 1, c: 3)");
    EXPECT_EQ(repr(Value::from_array(dict::dict_values(d))), "(1, 3)");
    // The other holder of the map is untouched.
    EXPECT_EQ(repr(other), "(a: 1, b: 2, c: 3)");

    // The default is only handed back and never stored: d still prints as (a: 1, c: 3) afterwards.
    auto missing = dict::dict_remove_or_default(d, "z", I(0));
    ASSERT_TRUE(missing.is_ok());
    EXPECT_EQ(repr(missing.value()), "0");
    EXPECT_EQ(repr(Value::from_dict(d)), "(a: 1, c: 3)");
    auto failed = dict::dict_remove_or_default(d, "z", std::nullopt);
    ASSERT_TRUE(failed.is_err());
    EXPECT_EQ(failed.error().message().view(), "dictionary does not contain key \"z\"");

    // Past the size from which the map keeps a hash index.
    dict::Dict big;
    // Twenty entries, k0 to k19 in order, each with its number as the value.
    for (int i = 0; i < 20; ++i) big.insert(Str(numbered_key(i)), I(i));
    ASSERT_TRUE(dict::dict_remove_or_default(big, "k3", std::nullopt).is_ok());
    EXPECT_EQ(big.size(), 19u);
    // With k3 gone, k4 moves up from position 4 to 3. Filling the gap with the last entry would
    // put k19 here.
    EXPECT_EQ(repr(dict::keys_impl(big)[3]), "\"k4\"");
    // Entries after the gap have changed position, so this looks up each key again: k4 to k19 must
    // still be found, and only k3 may be missing.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(big.contains(numbered_key(i)), i != 3) << i;
}

TEST(DictMethodsTest, SharedOperations) {
    dict::Dict d = abc_dict();
    auto got = dict::dict_get(d, "c");
    ASSERT_TRUE(got.is_ok());
    EXPECT_EQ(repr(*got.value()), "3");
    auto not_got = dict::dict_get(d, "z");
    ASSERT_TRUE(not_got.is_err());
    EXPECT_EQ(not_got.error().view(), "dictionary does not contain key \"z\"");

    // Removal works on d itself, unlike the calls through run, so the steps below start from (b:
    // 2, c: 3).
    auto removed = dict::dict_remove(d, "a");
    ASSERT_TRUE(removed.is_ok());
    EXPECT_EQ(repr(removed.value()), "1");
    ASSERT_TRUE(dict::dict_remove(d, "a").is_err());
    EXPECT_EQ(dict::dict_remove(d, "a").error().view(), "dictionary does not contain key \"a\"");

    // An assignment through `dict_at_mut` leaves a copy alone.
    const Value copy = Value::from_dict(d);
    // The place handed out is written through directly, so the map must be separated from copy
    // before this returns. Otherwise the 20 would appear in copy as well.
    auto place = dict::dict_at_mut(d, "b");
    ASSERT_TRUE(place.is_ok());
    *place.value() = I(20);
    EXPECT_EQ(repr(Value::from_dict(d)), "(b: 20, c: 3)");
    EXPECT_EQ(repr(copy), "(b: 2, c: 3)");
    // A missing key is not created on access; the caller gets an error whose hint points to
    // insert.
    auto no_place = dict::dict_at_mut(d, "z");
    ASSERT_TRUE(no_place.is_err());
    EXPECT_EQ(no_place.error().message().view(), "dictionary does not contain key \"z\"");
    ASSERT_EQ(no_place.error().hint_count(), 1u);
    EXPECT_EQ(no_place.error().hint(0).view(), "use `insert` to add or update values");

    // An existing key keeps its position.
    d.insert(Str("b"), I(5));
    d.insert(Str("a"), I(6));
    EXPECT_EQ(repr(Value::from_dict(d)), "(b: 5, c: 3, a: 6)");
}

// The same call is made on a dictionary that someone else still holds and on a temporary that
// nobody else does. The first must leave the holder's values in place; both give the pairs in
// insertion order.
TEST(DictMethodsTest, IntoIterMovesOnlyWhatItOwns) {
    const Value shared = abc();
    auto copied = dict::dict_into_iter(shared.as_dict());
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_EQ(copied[2].first.view(), "c");
    EXPECT_EQ(repr(shared), "(a: 1, b: 2, c: 3)");
    auto moved = dict::dict_into_iter(abc_dict());
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(repr(moved[0].second), "1");
    EXPECT_TRUE(dict::dict_into_iter(dict::Dict()).empty());
}

TEST(DictMethodsTest, Map) {
    // g_calls is shared by the mapper functions and is not reset by run, so each count below
    // starts by clearing it.
    g_calls = 0;
    EXPECT_EQ(run(dict::kDictMap, on(abc()).pos(fn(kAddOne))), "(a: 2, b: 3, c: 4)");
    EXPECT_EQ(g_calls, 3);

    g_calls = 0;
    // The value 1 passes, 2 fails and 3 is never reached. The mapper's own error comes out with
    // its own span, 777, and no partial dictionary is returned.
    EXPECT_EQ(run(dict::kDictMap, on(abc()).pos(fn(kFailOnTwo))), "error: two @777");
    EXPECT_EQ(g_calls, 2) << "the walk stops at the failing call";

    g_calls = 0;
    // kFail is used as the mapper so that a stray call would also turn the result into an error.
    // An empty dictionary prints as (:), whereas an empty array prints as ().
    EXPECT_EQ(run(dict::kDictMap, on(Dict({})).pos(fn(kFail))), "(:)");
    EXPECT_EQ(g_calls, 0);

    const Value var = abc();
    EXPECT_EQ(run(dict::kDictMap, on(var).pos(fn(kFive))), "(a: 5, b: 5, c: 5)");
    EXPECT_EQ(repr(var), "(a: 1, b: 2, c: 3)");

    EXPECT_EQ(run(dict::kDictMap, on(abc())), "error: missing argument: mapper @1000");
    EXPECT_EQ(run(dict::kDictMap, on(abc()).pos(I(1))), "error: expected function, found integer @20");
}

// Definitions become entries in the order they were made. s is moved into the module and must not
// be used after that.
TEST(DictMethodsTest, ConstructFromAModule) {
    scope::Scope s;
    s.define_value("a", I(1));
    s.define_value("b", S("x"));
    const Value m = Value::from_module(module::module_from_scope("m", std::move(s)));
    EXPECT_EQ(run(dict::kDictConstruct, Call().pos(m)), "(a: 1, b: \"x\")");
    EXPECT_EQ(run(dict::kDictConstruct, Call().pos(Value::from_module(module::module_without_name({})))),
              "(:)");
    // Only a module is accepted, so a dictionary is not copied through but rejected at the
    // argument.
    EXPECT_EQ(run(dict::kDictConstruct, Call().pos(abc())), "error: expected module, found dictionary @10");
    EXPECT_EQ(run(dict::kDictConstruct, Call()), "error: missing argument: value @1000");
    EXPECT_EQ(run(dict::kDictConstruct, Call().pos(m).pos(m)), "error: unexpected argument @21");
}

// Two keys are joined by "and" without a comma; from three on there are commas, including one
// before "and". The key a"b shows that quotes inside a key are not escaped here, unlike in the
// missing key message.
TEST(DictMethodsTest, ValidKeysList) {
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
        {{}, ""},
        {{"left"}, "\"left\""},
        {{"left", "top"}, "\"left\" and \"top\""},
        {{"left", "top", "right"}, "\"left\", \"top\", and \"right\""},
        {{"a\"b", "c", "d", "e"}, "\"a\"b\", \"c\", \"d\", and \"e\""},
    };
    for (const auto& [keys, expected] : cases) EXPECT_EQ(dict::valid_keys_list(keys).view(), expected);
}

// The names are compared in the order the scope lists them, so adding, removing or reordering a
// method means updating this list.
TEST(DictMethodsTest, ReachedThroughTheType) {
    const Value d = abc();
    const scope::Scope& methods = ty::type_scope(ty::value_type(d));
    std::vector<std::string> names;
    for (const auto& e : methods.entries()) names.push_back(e.name.to_string());
    EXPECT_EQ(names, (std::vector<std::string>{"at", "insert", "remove", "keys", "values", "pairs", "len",
                                               "map", "filter"}));
    // The constructor is a function that returns the record, so it is checked for null before it
    // is called on the next line.
    ASSERT_NE(ty::kDictType.constructor, nullptr);
    EXPECT_EQ(ty::kDictType.constructor(), &dict::kDictConstruct);

    const auto* at = methods.get("at");
    ASSERT_NE(at, nullptr);
    // A function taken from the type's scope is not bound to a dictionary, so the receiver is
    // passed explicitly as the first argument, followed by the key.
    Call call = on(d);
    call.pos(S("c"));
    Engine engine;
    Context context;
    auto r = at->value.as_func().call(engine, context, call.args);
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(repr(r.value()), "3");
    // None of 1, 2 and 3 passes kGt15, and filter then returns an empty dictionary rather than
    // none.
    EXPECT_EQ(run(dict::kDictFilter, on(abc()).pos(fn(kGt15))), "(:)");
}

}  // namespace
