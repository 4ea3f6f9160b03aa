// Methods reached the way a method call finds them: through the scope of the
// receiver's type.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "collections_test_util.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/panic.hpp"

namespace {

using namespace collections_test;
namespace ty = morla_library::foundations::ty;
using morla_library::foundations::ValueKind;

// Keeps the order in which the scope yields its entries, so comparing the result checks the order
// of the methods as well as their names.
std::vector<std::string> method_names(const Value& receiver) {
    std::vector<std::string> out;
    for (const auto& e : ty::type_scope(ty::value_type(receiver)).entries())
        out.push_back(e.name.to_string());
    return out;
}

// Looks `method` up in the receiver's type scope and calls it with the
// receiver first; the result's repr or "error: …".
std::string call_method(const Value& receiver, std::string_view method, Call rest) {
    // A missing method and a binding that is no function come back as plain texts of this helper,
    // so a test can tell them from an error raised by the method, which starts with "error: ".
    const auto* binding = ty::type_scope(ty::value_type(receiver)).get(method);
    if (binding == nullptr) return "no method";
    if (binding->value.kind() != ValueKind::Func) return "not a function";
    Call call;
    call.pos(receiver);
    // The remaining items are appended whole behind the receiver, so named arguments keep their
    // names: `map` on (1, 2) with a function is called as map((1, 2), function).
    for (auto& item : rest.args.items) call.args.items.push_back(item);
    Engine engine;
    Context context;
    SourceResult<Value> r = binding->value.as_func().call(engine, context, call.args);
    if (r.is_ok()) return repr(r.value());
    // Reports the message of the first diagnostic only; hints and spans are dropped.
    return "error: " + r.error()[0].message.to_string();
}

TEST(TypeScopeTest, CollectionsListTheirMethodsInOrder) {
    const Value array = Arr({I(1)});
    const Value dict = Dict({{"a", I(1)}});
    const Value args = Call().pos(I(1)).value();
    EXPECT_EQ(method_names(array),
              (std::vector<std::string>{
                  "len",     "first",     "last",     "at",      "push",     "pop",         "insert",
                  "remove",  "slice",     "contains", "find",    "position", "range",       "filter",
                  "map",     "enumerate", "zip",      "fold",    "sum",      "product",     "any",
                  "all",     "flatten",   "rev",      "split",   "join",     "intersperse", "chunks",
                  "windows", "sorted",    "dedup",    "to-dict", "reduce"}));
    EXPECT_EQ(method_names(dict), (std::vector<std::string>{"at", "insert", "remove", "keys", "values",
                                                            "pairs", "len", "map", "filter"}));
    EXPECT_EQ(method_names(args), (std::vector<std::string>{"at", "len", "pos", "named", "map", "filter"}));
}

TEST(TypeScopeTest, MethodsFoundThroughTheTypeAreCalled) {
    const Value dict = Dict({{"a", I(0)}, {"b", I(3)}});
    EXPECT_EQ(call_method(Arr({I(1), I(2)}), "map", Call().pos(fn(kAddOne))), "(2, 3)");
    EXPECT_EQ(call_method(Arr({I(1), I(2)}), "rev", Call()), "(2, 1)");
    EXPECT_EQ(call_method(dict, "filter", Call().pos(fn(kGt0))), "(b: 3)");
    // The receiver is itself an arguments value, holding 4 and k: 5. It travels as the single
    // positional argument of the call, and `named` returns just the k: 5 inside it.
    EXPECT_EQ(call_method(Call().pos(I(4)).named("k", I(5)).value(), "named", Call()), "(k: 5)");
    EXPECT_EQ(call_method(Arr({}), "sum", Call()),
              "error: cannot calculate sum of empty array with no default");
    EXPECT_EQ(call_method(Arr({}), "shuffle", Call()), "no method");
}

// A record whose natives are installed from above: read before them, it
// panics naming install(); installed late, it panics rather than leave what
// was read without them; a record with natives of its own takes none.
std::string panic_message(const std::function<void()>& f) {
    // Only InternalError is turned into text; any other exception leaves the helper and fails the
    // test. "no panic" lets a missing panic show up as an ordinary mismatch.
    try {
        f();
    } catch (const morla_utils::InternalError& e) {
        return e.message();
    }
    return "no panic";
}

// Passed below by address, so installation is given a function that builds the scope rather than a
// finished scope.
morla_library::foundations::scope::Scope late_scope() {
    morla_library::foundations::scope::Scope s;
    s.define_value("answer", I(42));
    return s;
}

TEST(TypeScopeTest, LateNativesComeThroughInstallation) {
    // Static storage lets the captureless lambdas below name the record. The order of the three
    // checks matters: both reads panic, yet they already count as reading the type, which is why
    // the installation after them is refused.
    static const ty::TypeRecord kUnread = {.name = "unread", .long_name = "unread", .late = true};
    EXPECT_EQ(panic_message([] { (void)ty::type_scope(kUnread); }),
              "the natives of type unread are not installed: morla_library::install() must run first");
    EXPECT_EQ(panic_message([] { (void)ty::type_constructor_func(kUnread); }),
              "the natives of type unread are not installed: morla_library::install() must run first");
    EXPECT_EQ(panic_message([] { ty::install_natives(kUnread, &late_scope, nullptr); }),
              "the natives of type unread were installed after it was read");

    // A second record is needed because the first has been read and can no longer take natives.
    // Here installation comes first, and the lookup then finds the 42 that late_scope defines.
    static const ty::TypeRecord kInstalled = {.name = "installed", .long_name = "installed", .late = true};
    ty::install_natives(kInstalled, &late_scope, nullptr);
    const auto* answer = ty::type_scope(kInstalled).get("answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(repr(answer->value), "42");
    // Null was installed in place of a constructor. For an installed type that gives an ordinary
    // error result, unlike the panic for a type whose natives were not installed.
    ASSERT_TRUE(ty::type_constructor_func(kInstalled).is_err());
    EXPECT_EQ(ty::type_constructor_func(kInstalled).error().view(),
              "type installed does not have a constructor");

    // This record is not a late one, so it is turned down with a message different from the one
    // for installing after a read.
    EXPECT_EQ(panic_message([] { ty::install_natives(ty::kIntType, &late_scope, nullptr); }),
              "the natives of type int are its own");
}

}  // namespace
