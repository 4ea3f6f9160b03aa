// Scopes, the scope stack and modules.
#include "morla_library/foundations/scope/scope.hpp"

#include <gtest/gtest.h>

#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/panic.hpp"

namespace {

using namespace morla_library::foundations;
using namespace morla_library::foundations::scope;

// Lists the names in the sequence of entries(), so one comparison checks both which names a scope
// holds and their order.
std::vector<std::string> names(const Scope& s) {
    std::vector<std::string> out;
    for (const Scope::Entry& e : s.entries()) out.push_back(e.name.to_string());
    return out;
}

// Copies the hints out by index, so a single EXPECT_EQ on the vectors checks their number, wording
// and order.
std::vector<std::string> hints(const HintedString& h) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < h.hint_count(); ++i) out.push_back(h.hint(i).to_string());
    return out;
}

TEST(ScopeTest, RebindingKeepsTheFirstPosition) {
    Scope s(Category::Math);
    s.define_value("a", Value::from_int(1));
    s.define_value("b", Value::from_int(2));
    // The second "a" overwrites the value in its old slot: 1 becomes 3, while the order stays a, b
    // instead of turning into b, a or gaining a third entry.
    s.define_value("a", Value::from_int(3));
    EXPECT_EQ(names(s), (std::vector<std::string>{"a", "b"}));
    ASSERT_NE(s.get("a"), nullptr);
    EXPECT_EQ(s.get("a")->value.as_int(), 3);
    // A binding takes its category from the scope it is defined in, and define_value called
    // without a span leaves a detached one.
    EXPECT_EQ(s.get("a")->category, Category::Math);
    EXPECT_TRUE(s.get("a")->span.is_detached());
    EXPECT_EQ(s.get("c"), nullptr);
}

TEST(ScopeTest, LargeScopesKeepOrderAndLookups) {
    Scope s;
    for (int i = 0; i < 300; ++i) s.define_value("name" + std::to_string(i), Value::from_int(i));
    // Rebinds 0, 7, 14 and so on up to 294 to the negated number, so name7 goes from 7 to -7. The
    // size must stay 300, because these are overwrites.
    for (int i = 0; i < 300; i += 7) s.define_value("name" + std::to_string(i), Value::from_int(-i));
    ASSERT_EQ(s.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        const Binding* b = s.get("name" + std::to_string(i));
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->value.as_int(), i % 7 == 0 ? -i : i);
        EXPECT_EQ(s.entries()[i].name, "name" + std::to_string(i));
    }
    EXPECT_EQ(s.get("name300"), nullptr);
    // A copied scope must answer lookups by name too, not merely carry the entries over.
    Scope copy = s;
    EXPECT_EQ(copy.get("name299")->value.as_int(), 299);
}

TEST(ScopeTest, DefineTypeBindsATypeValue) {
    Scope s(Category::Foundations);
    s.define_type("int", ty::kIntType);
    const Binding* b = s.get("int");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->value.is(ValueKind::Type));
    // Compares addresses: the value must refer to the type's own record, and an equal copy would
    // fail here.
    EXPECT_EQ(&b->value.as_type_record(), &ty::kIntType);
    EXPECT_EQ(b->category, Category::Foundations);
}

// Gives each source its own numbers, 100 and 101 for global, 200 for math and 999 for std, so the
// value found tells which one answered. library is built from the addresses of its sibling
// members, which must therefore live as long as it is used.
struct ScopesTest : ::testing::Test {
    Scope global;
    Scope math;
    Binding std_binding;
    LibraryScopes library;

    ScopesTest() {
        global.define_value("text", Value::from_int(100));
        global.define_value("emph", Value::from_int(101));
        math.define_value("sum", Value::from_int(200));
        std_binding = Binding(Value::from_int(999), morla_syntax::span::span_detached());
        library = LibraryScopes{&global, &math, &std_binding};
    }
};

TEST_F(ScopesTest, LookupOrderInnermostFirstThenLibrary) {
    Scopes s(&library);
    s.top.define_value("x", Value::from_int(1));
    s.enter();
    s.top.define_value("x", Value::from_int(2));
    // This innermost scope is empty, so the search has to go outwards, where it meets 2 before the
    // outer 1, and turns to the library after that.
    s.enter();
    EXPECT_EQ((*s.get("x"))->value.as_int(), 2);
    EXPECT_EQ((*s.get("text"))->value.as_int(), 100);
    EXPECT_EQ((*s.get("std"))->value.as_int(), 999);
    s.top.define_value("text", Value::from_int(3));
    EXPECT_EQ((*s.get("text"))->value.as_int(), 3);
    // lookup answers for the innermost scope alone: text was just defined there, emph is in the
    // library, and x is bound in the two outer scopes, which does not count.
    EXPECT_TRUE(s.lookup("text"));
    EXPECT_FALSE(s.lookup("emph"));
    EXPECT_FALSE(s.lookup("x"));
    s.exit();
    s.exit();
    EXPECT_EQ((*s.get("x"))->value.as_int(), 1);
    // The two exits above undo the two enters and uncover the first x again. With no entered scope
    // left, a third must throw.
    EXPECT_THROW(s.exit(), morla_utils::InternalError);

    // A local `std` shadows the library's.
    s.top.define_value("std", Value::from_int(5));
    EXPECT_EQ((*s.get("std"))->value.as_int(), 5);
}

TEST_F(ScopesTest, UnknownNamesInCode) {
    Scopes s(&library);
    // The hyphenated name is looked up whole, and the hint respells it with spaces. One hyphen
    // gives "minus sign", two give "minus signs", and a name without a hyphen gets no hint.
    auto one = s.get("x-y");
    ASSERT_TRUE(one.is_err());
    EXPECT_EQ(one.error().message(), "unknown variable: x-y");
    EXPECT_EQ(hints(one.error()),
              std::vector<std::string>{
                  "if you meant to use subtraction, try adding spaces around the minus sign: `x - y`"});
    auto two = s.get("a-b-c");
    EXPECT_EQ(hints(two.error()),
              std::vector<std::string>{
                  "if you meant to use subtraction, try adding spaces around the minus signs: `a - b - c`"});
    EXPECT_TRUE(hints(s.get("plain").error()).empty());

    // Without a library there is nothing to fall back on, so even std is unknown.
    Scopes bare;
    EXPECT_TRUE(bare.get("text").is_err());
    EXPECT_TRUE(bare.get("std").is_err());
}

TEST_F(ScopesTest, UnknownNamesInMath) {
    Scopes s(&library);
    EXPECT_EQ((*s.get_in_math("sum"))->value.as_int(), 200);
    // Math lookup falls back to the math scope and not to the global one, so text is an error here
    // although get finds it.
    EXPECT_TRUE(s.get_in_math("text").is_err());

    // none has several letters, yet it gets the literal hint alone and not the advice about spaces
    // and quotes that abc gets below.
    auto lit = s.get_in_math("none");
    EXPECT_EQ(hints(lit.error()), std::vector<std::string>{
                                      "if you meant to use a literal, try adding a hash before it: `#none`"});

    auto global_name = s.get_in_math("emph");
    EXPECT_EQ(
        hints(global_name.error()),
        (std::vector<std::string>{"`emph` is not available directly in math, but is in the standard library",
                                  "to access `emph` in code mode you can add a hash: `#emph`",
                                  "or access `emph` in math mode by using the `std` module: `std.emph`"}));

    auto letters = s.get_in_math("abc");
    EXPECT_EQ(letters.error().message(), "unknown variable: abc");
    EXPECT_EQ(
        hints(letters.error()),
        (std::vector<std::string>{
            "if you meant to display multiple letters as is, try adding spaces between each letter: `a b c`",
            "or if you meant to display this as text, try placing it in quotes: `\"abc\"`"}));
}

TEST_F(ScopesTest, AssignmentToConstants) {
    Scopes s(&library);
    s.top.define_value("x", Value::from_int(1));
    // get_mut hands out a pointer to the stored binding, so a write through it shows up in later
    // lookups.
    auto ok = s.get_mut("x");
    ASSERT_TRUE(ok.is_ok());
    (*ok)->value = Value::from_int(7);
    EXPECT_EQ((*s.get("x"))->value.as_int(), 7);

    EXPECT_EQ(s.get_mut("text").error().message(), "cannot mutate a constant: text");
    EXPECT_EQ(s.get_mut("std").error().message(), "cannot mutate a constant: std");
    Scopes bare;
    // Assigning to std is refused as a constant even with no library, whereas get reports it as
    // unknown in that case.
    EXPECT_EQ(bare.get_mut("std").error().message(), "cannot mutate a constant: std");
    auto unknown = s.get_mut("a-b");
    EXPECT_EQ(unknown.error().message(), "unknown variable: a-b");
    EXPECT_EQ(unknown.error().hint_count(), 1u);
}

TEST(ScopeTest, MessagesAboutFields) {
    EXPECT_EQ(missing_field(ty::kDictType, "x"), "dictionary does not contain field \"x\"");
    EXPECT_EQ(no_fields_on_type(ty::kIntType), "cannot access fields on type integer");
    Deprecation d{"`foo` is deprecated", "0.15.0"};
    // The deprecation text becomes the message unchanged, while the version is worked into a
    // separate hint.
    HintedString h = binding_deprecation_messages(d);
    EXPECT_EQ(h.message(), "`foo` is deprecated");
    EXPECT_EQ(hints(h), std::vector<std::string>{"it will be removed in Morla 0.15.0"});
}

TEST(ModuleTest, NamedAndAnonymousModulesShareTheirScope) {
    Scope s;
    s.define_value("pi", Value::from_float(3.14));
    module::Module m = module::module_from_scope("calc", s);
    ASSERT_TRUE(m.name().has_value());
    EXPECT_EQ(*m.name(), "calc");
    EXPECT_EQ(m.scope().get("pi")->value.as_float(), 3.14);
    module::Module copy = m;
    // Copying a module shares its record, which ptr_eq detects by identity and not by equal
    // content.
    EXPECT_TRUE(copy.ptr_eq(m));
    module::Module anon = module::module_without_name(Scope());
    EXPECT_FALSE(anon.name().has_value());
    EXPECT_FALSE(anon.file().has_value());
    Value v = Value::from_module(m);
    EXPECT_TRUE(v.is(ValueKind::Module));
}

morla_utils::Hash128 identity(const module::Module& m) {
    // A fresh hasher for each call keeps the results comparable, since nothing hashed earlier can
    // flow into them.
    morla_utils::Hasher h;
    value_identity_hash(Value::from_module(m), h);
    return h.finish128();
}

// A module's hash is kept with its record: copies share it, a change made
// through scope_mut forgets it, and modules made alike hash alike whether
// theirs was kept or not.
TEST(ModuleTest, TheIdentityHashFollowsTheScope) {
    Scope s;
    s.define_value("pi", Value::from_float(3.14));
    const module::Module m = module::module_from_scope("calc", s);
    const morla_utils::Hash128 first = identity(m);
    EXPECT_EQ(identity(m), first);
    EXPECT_EQ(identity(module::module_from_scope("calc", s)), first);
    // The name is part of the identity: another name, or none at all, changes the hash although
    // the scope is the same.
    EXPECT_NE(identity(module::module_from_scope("calc2", s)), first);
    EXPECT_NE(identity(module::module_without_name(s)), first);

    module::Module shared = m;  // the same record, its hash kept
    shared.scope_mut().define_value("e", Value::from_float(2.72));
    // shared and m had one record until scope_mut was called. The change must show in shared and
    // leave m untouched, so the two have to part before the write.
    EXPECT_NE(identity(shared), first);
    EXPECT_EQ(identity(m), first);
    // Builds the same content from scratch, pi first and then e. A hash left over from before the
    // change would not match this new module's.
    Scope both = s;
    both.define_value("e", Value::from_float(2.72));
    EXPECT_EQ(identity(shared), identity(module::module_from_scope("calc", both)));

    module::Module alone = module::module_from_scope("calc", s);  // its own record
    (void)identity(alone);
    // No other module holds this record, so the hash taken just above must be forgotten even
    // without a parting of copies. Rebinding pi keeps the names alike, which shows that values
    // count as well.
    alone.scope_mut().define_value("pi", Value::from_float(3.0));
    EXPECT_NE(identity(alone), first);
    Scope changed;
    changed.define_value("pi", Value::from_float(3.0));
    EXPECT_EQ(identity(alone), identity(module::module_from_scope("calc", changed)));
}

}  // namespace
