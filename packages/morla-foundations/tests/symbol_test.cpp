// Symbols: variant choice, applying modifiers, the constructor, the
// representation, symbols as functions and the catalogue.
#include "morla_library/foundations/symbols/symbol.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/symbols/symbol_catalogue.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_utils/utf8.hpp"
#include "native_test_support.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace symbols = morla_library::symbols;
using fnd::Value;
using fnd::ValueKind;
using fnd::symbol::Symbol;
using fnd::symbol::SymbolRepr;
using fnd::symbol::SymbolVariant;
using native_test::ArgsBuilder;
using native_test::Arr;
using native_test::I;
using native_test::S;
using native_test::sp;

// ---- helpers ------------------------------------------------------------------

// Applies each dot-separated modifier in turn; the error text on failure.
std::string apply(Symbol s, std::string_view path) {
    std::size_t i = 0;
    // An empty path runs no round and gives the symbol's current text. For "r.double" the rounds
    // apply "r" and then "double". An empty name between or before dots is passed on as a
    // modifier, but a dot at the very end adds no round.
    while (i < path.size()) {
        std::size_t dot = path.find('.', i);
        // Treating the end of the path as the last dot lets the final name be cut out by the same
        // expression as the others.
        if (dot == std::string_view::npos) dot = path.size();
        auto r = fnd::symbol::symbol_apply_modifier(std::move(s), path.substr(i, dot - i));
        // Stops at the first modifier that fails. The "error: " prefix is what the catalogue test
        // looks for to tell failures from symbol texts.
        if (r.is_err()) return "error: " + std::string(r.error().view());
        // The symbol is moved in and back out each round, so this helper adds no second owner of
        // its record between rounds.
        s = std::move(r.value().symbol);
        // After the last name this is one past the path's size, which the loop condition also
        // treats as finished.
        i = dot + 1;
    }
    return std::string(fnd::symbol::symbol_text(s));
}

// A run-time symbol from (modifiers, value) pairs, which must be valid.
Symbol runtime(std::vector<std::pair<std::string_view, std::string_view>> variants) {
    // Goes straight to construct_impl, past the casting of arguments. All variants share span 1
    // because these callers expect no errors, so the place of an error does not matter.
    std::vector<fnd::symbol::VariantArg> args;
    for (auto [m, v] : variants)
        args.push_back({morla_utils::CompactStr(m), morla_utils::CompactStr(v), sp(1)});
    auto r = fnd::symbol::construct_impl(sp(1000), std::move(args));
    EXPECT_TRUE(r.is_ok());
    return std::move(r).value();
}

// Calls the `symbol` constructor record.
morla_library::diag::SourceResult<Value> construct(ArgsBuilder b) {
    // Runs the constructor through its native record, so casts and the final check for leftover
    // arguments take part, unlike in runtime(), which skips both.
    fnd::args::Args args = b.build();
    return native_test::call_native(*fnd::symbol::constructor_record(), args);
}

// "message | hint @span" for each diagnostic.
std::vector<std::string> errors_of(const morla_library::diag::SourceResult<Value>& r) {
    // Success gives an empty list, so one comparison covers valid and invalid input. The order of
    // the diagnostics is kept and is part of what the tests check.
    std::vector<std::string> out;
    if (r.is_ok()) return out;
    for (const auto& d : r.error()) {
        std::string line(d.message.view());
        for (const auto& h : d.hints) line += " | " + std::string(h.text.view());
        line += " @" + std::to_string(d.span.span.number());
        out.push_back(line);
    }
    return out;
}

// The value bound at a dotted path of the catalogue, with modifiers applied
// to the symbol found: its text, or an error text.
std::string resolve(std::span<const symbols::CatalogueEntry> table, std::string_view path) {
    // Walks the path one name at a time while it passes through modules and hands the remainder to
    // apply() at the first symbol. For "control.zwj" the first round finds the module and moves
    // `i` to 8, and the second round looks up "zwj" in the module's children.
    std::size_t i = 0;
    while (true) {
        std::size_t dot = path.find('.', i);
        if (dot == std::string_view::npos) dot = path.size();
        const std::string_view name = path.substr(i, dot - i);
        const symbols::CatalogueEntry* found = nullptr;
        // The scan does not stop at a hit, so the last entry of a name would be used.
        // TablesAreWellFormed checks that names are unique within a table, so there is at most
        // one.
        for (const auto& e : table) {
            if (e.name == name) found = &e;
        }
        if (!found) return "error: no entry " + std::string(name);
        // Everything after the current name, still with its dots. It is empty when the path ends
        // here.
        const std::string_view rest = dot < path.size() ? path.substr(dot + 1) : std::string_view();
        switch (found->kind) {
            case symbols::CatalogueKind::Module:
                // A path may not end on a module, since a module has no text. This check also
                // ensures that a further name exists before the walk goes down.
                if (rest.empty()) return "error: a module";
                table = found->children();
                i = dot + 1;
                // Continues the outer loop, not the switch, with the child table and the next
                // name. The symbol cases below return instead, so modules are the single way to
                // another round.
                continue;
            case symbols::CatalogueKind::Text:
                // A text entry becomes a symbol without variants, so any remaining modifier is an
                // error. That is how "alpha.alt" fails, while plain "alpha" passes an empty
                // remainder and gives its text.
                return apply(Symbol::plain(found->text()), rest);
            case symbols::CatalogueKind::Variants:
                // For "arrow.r.double" the entry is "arrow" and the remainder "r.double", which
                // picks the variant; with no remainder the default choice applies.
                return apply(Symbol::from_static(found->variants()), rest);
        }
    }
}

std::string resolve_sym(std::string_view path) { return resolve(symbols::sym_table(), path); }

// ---- variant choice ---------------------------------------------------------

constexpr SymbolVariant kArrow[] = {
    {"", "x", {}},       {"r", "y", {}},      {"r.double", "z", {}},
    {"l.long", "w", {}}, {"long.r", "v", {}}, {"long.r.bar", "u", {}},
};

// A variant is a candidate only if it holds all applied modifiers, in any order. Among candidates
// the one with the fewest modifiers in total wins, and the earlier one on a tie. For "long" these
// are "l.long" and "long.r" with two each and "long.r.bar" with three, so "l.long" wins by its
// place in the list.
TEST(SymbolVariants, ChoiceFollowsMatchedThenFewestThenFirst) {
    const Symbol s = Symbol::from_static(kArrow);
    // With nothing applied every variant is a candidate, and the one without modifiers has the
    // fewest.
    EXPECT_EQ(fnd::symbol::symbol_text(s), "x");
    struct Case {
        std::string_view applied, expected;
    } cases[] = {
        {"r", "y"},         // fewest other modifiers
        {"double", "z"},    // the only candidate
        {"r.double", "z"},  // both matched
        {"double.r", "z"},  // order does not matter
        {"long", "w"},      // equal matched and total: the earlier variant
        {"r.long", "v"},    // long.r (total 2) beats long.r.bar (total 3)
        {"long.r", "v"},    //
        {"bar", "u"},       //
        {"l.r", "error: unknown symbol modifier"},
        {"up", "error: unknown symbol modifier"},
    };
    // Each row starts from the same unmodified symbol, which apply() takes by value, so no row
    // affects the next.
    for (const Case& c : cases) EXPECT_EQ(apply(s, c.applied), c.expected) << c.applied;
}

TEST(SymbolVariants, StaticListWithoutDefaultShowsTheFirstOfTheFewest) {
    static constexpr SymbolVariant kFloor[] = {{"l", "⌊", {}}, {"r", "⌋", {}}, {"", "?", {}}};
    // The span of length 2 leaves out the default variant. Both remaining variants have one
    // modifier, so the first is shown.
    EXPECT_EQ(fnd::symbol::symbol_text(Symbol::from_static(std::span(kFloor, 2))), "⌊");
    // The default has no modifiers at all and wins although it stands last: the count is compared
    // before the position.
    EXPECT_EQ(fnd::symbol::symbol_text(Symbol::from_static(kFloor)), "?");
    // Once a modifier is applied the default no longer qualifies.
    EXPECT_EQ(apply(Symbol::from_static(kFloor), "r"), "⌋");
}

// Modifier lists are dotted strings that are compared name by name, not as substrings, so "doub"
// is not found in "r.double".
TEST(SymbolVariants, ModifierListsAreScannedByName) {
    using fnd::symbol::modifiers_contain;
    EXPECT_TRUE(modifiers_contain("r.double", "double"));
    EXPECT_FALSE(modifiers_contain("r.double", "doub"));
    // An empty list has no names at all, rather than one empty name. The default variant depends
    // on this reading.
    EXPECT_FALSE(modifiers_contain("", ""));
    // Asking for no modifiers is satisfied by any list, which is why all variants are candidates
    // before a modifier is applied.
    EXPECT_TRUE(fnd::symbol::modifiers_contain_all("a.b.c", ""));
    EXPECT_TRUE(fnd::symbol::modifiers_contain_all("a.b.c", "c.a"));
    EXPECT_FALSE(fnd::symbol::modifiers_contain_all("a.b", "a.d"));
    std::vector<std::string> rest;
    // Leaves out the names given and keeps the others in their order. The representation needs
    // this to show a variant without the modifiers already applied.
    for (std::string_view n : fnd::symbol::remaining_modifiers("long.r.bar", "r")) rest.emplace_back(n);
    EXPECT_EQ(rest, (std::vector<std::string>{"long", "bar"}));
    rest.clear();
    // When every name is applied the range is empty, as for a variant that has become the default.
    for (std::string_view n : fnd::symbol::remaining_modifiers("r", "r")) rest.emplace_back(n);
    EXPECT_TRUE(rest.empty());
}

// ---- applying modifiers -------------------------------------------------------

TEST(SymbolModifiers, PlainSymbolsTakeNone) {
    // Neither the one-character form nor the plain text form has a variant list, so there is
    // nothing a modifier could choose.
    EXPECT_EQ(apply(Symbol::single(U'a'), "r"), "error: unknown symbol modifier");
    EXPECT_EQ(apply(Symbol::plain("∞"), "r"), "error: unknown symbol modifier");
}

// Symbols share their record when copied, so applying a modifier must not show through in other
// holders. Both sides are tested: a shared record is copied first, and one with a single owner
// keeps its address.
TEST(SymbolModifiers, SharedRecordsAreCopiedBeforeAChange) {
    const Symbol base = runtime({{"", "x"}, {"r", "y"}, {"r.double", "z"}});
    Symbol copy = base;
    // Passed as an lvalue, so `copy` and `base` both still hold the record during the call and it
    // may not be changed in place.
    auto r = fnd::symbol::symbol_apply_modifier(copy, "r");
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(fnd::symbol::symbol_text(r.value().symbol), "y");
    EXPECT_EQ(fnd::symbol::symbol_text(base), "x");
    EXPECT_EQ(fnd::symbol::symbol_text(copy), "x");
    // A unique record is changed in place.
    Symbol unique = std::move(r.value().symbol);
    // The address is taken before the second modifier so that it can be compared afterwards. It is
    // used for the comparison only and not read through.
    const fnd::symbol::ModifiedSymbol* before = &unique.modified_record();
    // The move is essential: a copy would add a second owner and force a new record, and the
    // address check below would fail.
    auto again = fnd::symbol::symbol_apply_modifier(std::move(unique), "double");
    ASSERT_TRUE(again.is_ok());
    EXPECT_EQ(&again.value().symbol.modified_record(), before);
    // Modifiers add up in the order they were applied, so "double" is appended to the earlier "r".
    EXPECT_EQ(again.value().symbol.modified_record().modifiers, "r.double");
}

// The warning is tied to a flag of the record, not to the variant list, so using the same
// deprecated variant again through a copy stays quiet.
TEST(SymbolModifiers, ADeprecatedVariantWarnsOncePerRecord) {
    static constexpr SymbolVariant kList[] = {{"", "a", {}}, {"old", "b", "`x.old` is deprecated"}};
    auto first = fnd::symbol::symbol_apply_modifier(Symbol::from_static(kList), "old");
    ASSERT_TRUE(first.is_ok());
    // The optional must hold a value before the next check reads it, so a missing warning ends the
    // test here.
    ASSERT_TRUE(first.value().warning.has_value());
    EXPECT_EQ(*first.value().warning, "`x.old` is deprecated");
    // Copies share the flag, and so do symbols made from them.
    const Symbol shared = first.value().symbol;
    // Applying "old" once more still chooses the deprecated variant, as the text "b" shows below,
    // so the missing warning comes from the flag and not from another choice.
    auto second = fnd::symbol::symbol_apply_modifier(shared, "old");
    ASSERT_TRUE(second.is_ok());
    EXPECT_FALSE(second.value().warning.has_value());
    EXPECT_EQ(fnd::symbol::symbol_text(second.value().symbol), "b");
}

// ---- constructor --------------------------------------------------------------

TEST(SymbolConstructor, RecordAndTypeConstructor) {
    // The record is compared by pointer with the type's constructor further down, so both must be
    // the same object and not merely describe the same function.
    const auto* record = fnd::symbol::constructor_record();
    EXPECT_EQ(record->name, "symbol");
    EXPECT_EQ(record->title, "Construct");
    EXPECT_EQ(record->qualified_name, "Symbol::construct");
    EXPECT_TRUE(record->docs.starts_with("Create a custom symbol with modifiers."));
    EXPECT_EQ(fnd::ty::kSymbolType.constructor(), record);
    auto params = fnd::native::native_params(*record);
    // The count is asserted first because the next checks index the first parameter.
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].name, "variants");
    // Variadic and required together: the constructor takes any number of variants but not zero,
    // and the empty call is tested below.
    EXPECT_TRUE(params[0].positional && params[0].variadic && params[0].required);
}

// A single string is the default variant, so the representation shows it bare, while a variant
// with modifiers is shown as a pair.
TEST(SymbolConstructor, OneCharacterGivesThatSymbol) {
    auto r = construct(ArgsBuilder().pos(S("a")));
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(fnd::symbol::symbol_text(r.value().as_symbol()), "a");
    EXPECT_EQ(native_test::repr(r.value()), R"(symbol("a"))");
    // A symbol argument gives its current text.
    auto from_symbol = construct(ArgsBuilder().pos(Arr({S("r"), native_test::Sym(U'→')})));
    ASSERT_TRUE(from_symbol.is_ok());
    EXPECT_EQ(native_test::repr(from_symbol.value()), R"(symbol(("r", "→")))");
}

// Casting goes on after a bad argument and collects every error, so a user sees all of them at
// once.
TEST(SymbolConstructor, CastErrorsAreAllReportedAtTheirValues) {
    // The four arguments have spans 10, 20, 30 and 40. The first two are valid, so errors are
    // expected for the integer at 30 and the one-entry array at 40, in this order.
    auto r = construct(ArgsBuilder().pos(S("a")).pos(Arr({S("b"), S("c")})).pos(I(5)).pos(Arr({S("x")})));
    EXPECT_EQ(errors_of(r), (std::vector<std::string>{"expected string or array, found integer @30",
                                                      "variant array must contain exactly two entries @40"}));
    // An error about an entry inside the array is reported at the span of the whole argument, here
    // the first one.
    auto item = construct(ArgsBuilder().pos(Arr({I(1), S("c")})));
    EXPECT_EQ(errors_of(item), (std::vector<std::string>{"expected string, found integer @10"}));
    // With no variant there is no argument to point at, so the error takes the span of the call,
    // 1000.
    auto none = construct(ArgsBuilder());
    EXPECT_EQ(errors_of(none), (std::vector<std::string>{"expected at least one variant @1000"}));
    // Named arguments are left for the final check.
    auto named = construct(ArgsBuilder().pos(S("a")).named("b", S("c")));
    ASSERT_EQ(errors_of(named).size(), 1u);
    EXPECT_TRUE(errors_of(named)[0].starts_with("unexpected argument"));
}

// Each variant is checked for its value first and then its modifiers, and the checks go on with
// the next variant after an error. One call can therefore report several errors, in the order of
// the variants.
TEST(SymbolConstructor, ValidatesEveryVariant) {
    // These are the hint texts, joined to the messages by " | " just as errors_of() does it.
    const std::string kCluster = "variant value must be exactly one grapheme cluster";
    const std::string kOrder = "modifiers are not ordered, so each one may appear only once";
    const std::string kSame = "variants with the same modifiers are identical, regardless of their order";
    // An empty error list means that the variants must be accepted. In a row with two or more
    // variants, the first is at span 10, the second at 20 and so on, and a duplicate is reported
    // at the later of the two.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string_view, std::string_view>> variants;
        std::vector<std::string> errors;
    } cases[] = {
        {"two letters", {{"", "ab"}}, {R"(invalid variant value: "ab" | )" + kCluster + " @10"}},
        {"empty value", {{"", ""}}, {R"(invalid variant value: "" | )" + kCluster + " @10"}},
        {"emoji with skin tone", {{"", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"}}, {}},
        {"two dots", {{"a..b", "x"}}, {R"(invalid symbol modifier: "" @10)"}},
        {"leading dot", {{".a", "x"}}, {R"(invalid symbol modifier: "" @10)"}},
        {"trailing dot", {{"a.", "x"}}, {R"(invalid symbol modifier: "" @10)"}},
        {"digit first", {{"1a", "x"}}, {R"(invalid symbol modifier: "1a" @10)"}},
        {"hyphen and underscore", {{"a-b._a", "x"}}, {}},
        {"repeated modifier",
         {{"a.a", "x"}},
         {R"(duplicate modifier within variant: "a" | )" + kOrder + " @10"}},
        {"same order", {{"a.b", "x"}, {"a.b", "y"}}, {R"(duplicate variant: "a.b" @20)"}},
        {"other order", {{"a.b", "x"}, {"b.a", "y"}}, {R"(duplicate variant: "b.a" | )" + kSame + " @20"}},
        {"two defaults", {{"", "x"}, {"", "y"}}, {"duplicate default variant @20"}},
        {"value and modifier both bad",
         {{"..", "xy"}},
         {R"(invalid variant value: "xy" | )" + kCluster + " @10", R"(invalid symbol modifier: "" @10)"}},
        {"three bad variants",
         {{"", "xy"}, {"1", "x"}, {"q.q", "x"}},
         {R"(invalid variant value: "xy" | )" + kCluster + " @10", R"(invalid symbol modifier: "1" @20)",
          R"(duplicate modifier within variant: "q" | )" + kOrder + " @30"}},
    };
    // "..", with three empty names, gives a single modifier error, so checking of one variant's
    // modifiers ends at the first bad one. A duplicate in another order gets the extra hint, since
    // the two spellings look different.
    for (const Case& c : cases) {
        ArgsBuilder b;
        // A variant without modifiers is passed as a bare string, the others as pairs. Either way
        // it is one argument, which keeps the spans in step with the rows.
        for (auto [m, v] : c.variants) b.pos(m.empty() ? S(v) : Arr({S(m), S(v)}));
        auto r = construct(std::move(b));
        EXPECT_EQ(errors_of(r), c.errors) << c.what;
        // Also checks the status itself, since errors_of() would give an empty list for a failure
        // without diagnostics.
        EXPECT_EQ(r.is_ok(), c.errors.empty()) << c.what;
    }
}

// ---- representation and equality --------------------------------------------------

TEST(SymbolRepr, ListsTheVariantsThatHoldTheAppliedModifiers) {
    // The default variant is printed as a bare string and the others as pairs of modifiers and
    // value.
    EXPECT_EQ(native_test::repr(Value::from_symbol(runtime({{"", "x"}, {"a", "y"}}))),
              R"(symbol("x", ("a", "y")))");
    EXPECT_EQ(native_test::repr(Value::from_symbol(Symbol::plain("∞"))), R"(symbol("∞"))");
    EXPECT_EQ(native_test::repr(Value::from_symbol(Symbol::single(U'a'))), R"(symbol("a"))");
    const Symbol s = runtime({{"", "x"}, {"r", "y"}, {"r.double", "z"}});
    auto r = fnd::symbol::symbol_apply_modifier(s, "r");
    ASSERT_TRUE(r.is_ok());
    // After "r" the variant "x" is dropped because it lacks "r". The variant "r" has nothing left
    // and prints bare as "y", and "r.double" prints with the remaining "double".
    EXPECT_EQ(native_test::repr(Value::from_symbol(r.value().symbol)), R"(symbol("y", ("double", "z")))");
    // The list layout breaks long lists over lines.
    const std::string longer = native_test::repr(
        Value::from_symbol(runtime({{"", "x"}, {"first", "y"}, {"second", "z"}, {"third", "w"}})));
    // Four variants are laid out one to a line with a trailing comma, whereas the shorter lists
    // above stay on one line.
    EXPECT_EQ(longer,
              "symbol(\n  \"x\",\n  (\"first\", \"y\"),\n  (\"second\", \"z\"),\n  (\"third\", \"w\"),\n)");
}

// A one-character symbol and a run-time symbol with that single default variant are stored
// differently but count as equal, so their hashes must agree too. A lookup by hash would miss one
// of them otherwise.
TEST(SymbolEquality, TheCharacterFormEqualsTheOneVariantSymbol) {
    const Value a = Value::from_symbol(Symbol::single(U'x'));
    const Value b = Value::from_symbol(runtime({{"", "x"}}));
    EXPECT_TRUE(fnd::symbol::symbol_eq(a.as_symbol(), b.as_symbol()));
    // Each value is hashed into a fresh hasher, so the two results depend on the values alone.
    morla_utils::Hasher ha, hb;
    fnd::value_hash(a, ha);
    fnd::value_hash(b, hb);
    EXPECT_EQ(ha.finish128(), hb.finish128());
    // Equal text is not enough: the plain form is a kind of its own and differs from the
    // one-character form.
    EXPECT_FALSE(fnd::symbol::symbol_eq(Symbol::plain("x"), Symbol::single(U'x')));
    EXPECT_FALSE(fnd::symbol::symbol_eq(a.as_symbol(), runtime({{"", "y"}})));
    // Applied modifiers take part.
    const Symbol s = runtime({{"", "x"}, {"r", "y"}});
    // Passes `s` as an lvalue, so it stays unmodified and can be compared with the result.
    auto r = fnd::symbol::symbol_apply_modifier(s, "r");
    ASSERT_TRUE(r.is_ok());
    // Both symbols have the same variant list and differ only in the applied modifier.
    EXPECT_FALSE(fnd::symbol::symbol_eq(s, r.value().symbol));
}

// The four rows need one, two, three and four bytes in UTF-8, so each encoded length is covered.
TEST(SymbolFromChar, EncodesTheScalarValue) {
    struct Case {
        char32_t c;
        std::string_view utf8;
    } cases[] = {{U'a', "a"},
                 {U'\u00A0', "\xC2\xA0"},
                 {U'\u2212', "\xE2\x88\x92"},
                 {U'\U0001F600', "\xF0\x9F\x98\x80"}};
    for (const Case& c : cases) {
        const Value v = fnd::symbol::symbol_from_char(c.c);
        // The kind is asserted first because the lines below read the value as a symbol.
        ASSERT_TRUE(v.is(ValueKind::Symbol));
        EXPECT_EQ(fnd::symbol::symbol_text(v.as_symbol()), c.utf8);
        EXPECT_EQ(fnd::symbol::symbol_get(v.as_symbol()), c.utf8);
    }
}

// ---- symbols as functions ---------------------------------------------------------

morla_library::diag::SourceResult<Value> unused_call(morla_library::engine::Engine&,
                                                     const fnd::context::Context&, fnd::args::Args&) {
    // Gives the records below something to put in their `call` field. The test compares names and
    // does not call the functions, so the result has no meaning.
    return Value::none();
}
// The lookup test tells these records apart by name alone, which is enough to see which table
// entry or callback supplied the function.
const fnd::native::NativeFuncRecord kFakeCeil = {.call = &unused_call, .name = "ceil"};
const fnd::native::NativeFuncRecord kFakeFloor = {.call = &unused_call, .name = "floor"};
const fnd::native::NativeFuncRecord kFakeLr = {.call = &unused_call, .name = "lr"};
const fnd::native::NativeFuncRecord kFakeAccent = {.call = &unused_call, .name = "accent"};

// Calling a symbol depends on a table installed at run time. This test installs its own, checks
// the order in which accent and delimiter are consulted, and removes the table again.
TEST(SymbolCall, MathCallablesAreLookedUpAccentFirst) {
    // Static, since set_math_callables is given a pointer and the table must stay alive while it
    // is installed.
    static const fnd::symbol::MathCallables kMath{
        .accent = [](std::string_view t) -> std::optional<fnd::func::Func> {
            // The right arrow is known to this callback and to the delimiter one below. That
            // overlap is deliberate for the test: without it the order of the two lookups could
            // not be seen.
            if (t == "→" || t == "^") return fnd::func::Func::native(kFakeAccent);
            return std::nullopt;
        },
        .delimiter = [](char32_t c) -> std::optional<fnd::func::Func> {
            // Takes one character, so a symbol whose text is longer cannot be found as a
            // delimiter.
            if (c == U'(' || c == U'→') return fnd::func::Func::native(kFakeLr);
            return std::nullopt;
        },
        .ceil = &kFakeCeil,
        .floor = &kFakeFloor,
    };
    fnd::symbol::set_math_callables(&kMath);
    // Turns the symbol into a function the way a call would and gives the record's name, or the
    // message if it cannot be called, so both outcomes compare as plain strings.
    auto name_of = [](Symbol s) -> std::string {
        auto f = fnd::func::func_from_value(Value::from_symbol(std::move(s)));
        if (f.is_err()) return std::string(f.error().message().view());
        return std::string(f.value().native_record().name);
    };
    EXPECT_EQ(name_of(Symbol::single(U'⌈')), "ceil");
    EXPECT_EQ(name_of(Symbol::single(U'⌊')), "floor");
    EXPECT_EQ(name_of(Symbol::single(U'(')), "lr");
    EXPECT_EQ(name_of(Symbol::single(U'→')), "accent");  // the accent wins over the delimiter
    EXPECT_EQ(name_of(Symbol::single(U'x')), "symbol x is not callable");
    // Two characters: the accent callback does not know this text and no delimiter can have it, so
    // the message quotes the whole text.
    EXPECT_EQ(name_of(Symbol::plain("((")), "symbol (( is not callable");
    // The text of the chosen variant counts.
    static constexpr SymbolVariant kCeil[] = {{"l", "⌈", {}}, {"r", "⌉", {}}};
    // The list has no default, so the first of its two one-modifier variants is shown, the left
    // ceiling bracket, and its text decides the function.
    EXPECT_EQ(name_of(Symbol::from_static(kCeil)), "ceil");
    // The table is installed globally, so it has to be removed before other tests run. The next
    // line also shows that even the ceiling bracket cannot be called without a table.
    fnd::symbol::set_math_callables(nullptr);
    EXPECT_EQ(name_of(Symbol::single(U'⌈')), "symbol ⌈ is not callable");
}

// ---- the catalogue ----------------------------------------------------------------

TEST(SymbolCatalogue, NamesOtherPartsUseResolve) {
    // Names the TeX converter writes (after the math guard's renames, and the
    // older names it renames), the accents, the delimiters and common names.
    const char* names[] = {
        "AA",
        "CC",
        "NN",
        "QQ",
        "RR",
        "ZZ",
        "Im",
        "Re",
        "acute",
        "acute.double",
        "aleph",
        "alpha",
        "Alpha",
        "amp",
        "and",
        "and.big",
        "and.curly",
        "angle",
        "angle.arc",
        "angle.l",
        "angle.r",
        "angle.spheric",
        "approx",
        "approx.eq",
        "arrow",
        "arrow.b",
        "arrow.b.double",
        "arrow.bl",
        "arrow.br",
        "arrow.ccw",
        "arrow.ccw.half",
        "arrow.cw",
        "arrow.cw.half",
        "arrow.l",
        "arrow.l.dash",
        "arrow.l.dashed",
        "arrow.l.double",
        "arrow.l.double.not",
        "arrow.l.hook",
        "arrow.l.loop",
        "arrow.l.not",
        "arrow.l.r",
        "arrow.l.r.double.long",
        "arrow.l.r.double.not",
        "arrow.l.r.not",
        "arrow.l.r.wave",
        "arrow.l.tail",
        "arrow.l.triple",
        "arrow.l.twohead",
        "arrow.r",
        "arrow.r.dash",
        "arrow.r.dashed",
        "arrow.r.double",
        "arrow.r.double.not",
        "arrow.r.hook",
        "arrow.r.long",
        "arrow.r.long.bar",
        "arrow.r.loop",
        "arrow.r.not",
        "arrow.r.squiggly",
        "arrow.r.tail",
        "arrow.r.triple",
        "arrow.r.twohead",
        "arrow.t",
        "arrow.t.b",
        "arrow.t.b.double",
        "arrow.t.double",
        "arrow.tl",
        "arrow.tr",
        "arrows.bb",
        "arrows.ll",
        "arrows.lr",
        "arrows.rl",
        "arrows.rr",
        "arrows.tt",
        "ast",
        "ast.circle",
        "ast.op.o",
        "backslash",
        "ballot",
        "because",
        "beta",
        "beta.alt",
        "beth",
        "bot",
        "bowtie.big",
        "bracket.l",
        "bracket.l.double",
        "bracket.l.stroked",
        "bracket.r",
        "bracket.r.double",
        "bracket.r.stroked",
        "breve",
        "bullet",
        "caron",
        "ceil.l",
        "ceil.r",
        "checkmark",
        "chevron.l",
        "chevron.r",
        "circle",
        "circle.nested",
        "circle.stroked.big",
        "colon",
        "complement",
        "compose",
        "compose.o",
        "copyright",
        "dagger",
        "dagger.double",
        "dash",
        "dash.circle",
        "dash.colon",
        "dash.o",
        "degree",
        "delta",
        "Delta",
        "diaer",
        "diamond.stroked",
        "diamond.stroked.small",
        "diff",
        "div",
        "divides",
        "divides.not",
        "dollar",
        "dot",
        "dot.c",
        "dot.circle",
        "dot.circle.big",
        "dot.double",
        "dot.o",
        "dot.o.big",
        "dot.op",
        "dot.quad",
        "dot.square",
        "dot.triple",
        "dotless.i",
        "dotless.j",
        "dots.down",
        "dots.h",
        "dots.h.c",
        "dots.v",
        "ell",
        "epsilon",
        "epsilon.alt",
        "eq.delta",
        "eq.prec",
        "eq.succ",
        "equiv",
        "eta",
        "exists",
        "exists.not",
        "floor.l",
        "floor.r",
        "forall",
        "gamma",
        "Gamma",
        "gimel",
        "grave",
        "gt",
        "gt.dot",
        "gt.double",
        "gt.eq.lt",
        "gt.eq.not",
        "gt.eq.slant",
        "gt.equiv",
        "gt.lt",
        "gt.nequiv",
        "gt.not",
        "gt.ntilde",
        "gt.tilde",
        "gt.tri",
        "gt.tri.eq",
        "gt.tri.eq.not",
        "gt.tri.not",
        "gt.triple",
        "harpoon",
        "harpoon.bl",
        "harpoon.br",
        "harpoon.lb",
        "harpoon.lt",
        "harpoon.rb",
        "harpoon.rt",
        "harpoon.tl",
        "harpoon.tr",
        "harpoons.ltrb",
        "harpoons.rtlb",
        "hash",
        "hat",
        "in",
        "in.not",
        "in.rev",
        "in.rev.not",
        "in.rev.small",
        "infinity",
        "integral",
        "integral.cont",
        "integral.double",
        "integral.surf",
        "integral.triple",
        "integral.vol",
        "inter",
        "inter.big",
        "inter.double",
        "inter.sq",
        "iota",
        "kappa",
        "kappa.alt",
        "lambda",
        "Lambda",
        "lozenge.filled",
        "lozenge.stroked",
        "lt",
        "lt.dot",
        "lt.double",
        "lt.eq.gt",
        "lt.eq.not",
        "lt.eq.slant",
        "lt.equiv",
        "lt.gt",
        "lt.nequiv",
        "lt.not",
        "lt.ntilde",
        "lt.tilde",
        "lt.tri",
        "lt.tri.eq",
        "lt.tri.eq.not",
        "lt.tri.not",
        "lt.triple",
        "macron",
        "maltese",
        "minus.circle",
        "minus.o",
        "minus.plus",
        "minus.square",
        "minus.tilde",
        "models",
        "mu",
        "multimap",
        "nabla",
        "not",
        "nothing",
        "nu",
        "ohm.inv",
        "Omega",
        "Omega.inv",
        "omega",
        "oo",
        "or",
        "or.big",
        "or.curly",
        "parallel",
        "parallel.not",
        "paren.l",
        "paren.r",
        "partial",
        "perp",
        "phi",
        "phi.alt",
        "Phi",
        "pi",
        "pi.alt",
        "Pi",
        "pilcrow",
        "planck",
        "planck.reduce",
        "plus.circle",
        "plus.circle.big",
        "plus.dot",
        "plus.minus",
        "plus.o",
        "plus.o.big",
        "plus.square",
        "pound",
        "prec",
        "prec.approx",
        "prec.eq",
        "prec.eq.not",
        "prec.napprox",
        "prec.nequiv",
        "prec.not",
        "prec.ntilde",
        "prec.tilde",
        "prime",
        "prime.rev",
        "product",
        "product.co",
        "prop",
        "psi",
        "Psi",
        "qed",
        "quote.l.double",
        "quote.l.single",
        "quote.r.double",
        "quote.r.single",
        "rho",
        "rho.alt",
        "sect",
        "sect.big",
        "sect.double",
        "sect.sq",
        "section",
        "sigma",
        "sigma.alt",
        "Sigma",
        "space.nobreak",
        "square.stroked",
        "star",
        "star.stroked",
        "subset",
        "subset.double",
        "subset.eq",
        "subset.eq.not",
        "subset.eq.sq",
        "subset.neq",
        "subset.sq",
        "succ",
        "succ.approx",
        "succ.eq",
        "succ.eq.not",
        "succ.napprox",
        "succ.nequiv",
        "succ.not",
        "succ.ntilde",
        "succ.tilde",
        "suit.club",
        "suit.spade",
        "sum",
        "supset",
        "supset.double",
        "supset.eq",
        "supset.eq.not",
        "supset.eq.sq",
        "supset.neq",
        "supset.sq",
        "tack.l",
        "tack.r",
        "tack.r.double",
        "tack.r.double.not",
        "tack.r.not",
        "tau",
        "therefore",
        "theta",
        "theta.alt",
        "Theta",
        "tilde",
        "tilde.eq",
        "tilde.eq.rev",
        "tilde.equiv",
        "tilde.equiv.not",
        "tilde.not",
        "tilde.op",
        "tilde.rev",
        "times",
        "times.circle",
        "times.circle.big",
        "times.div",
        "times.l",
        "times.o",
        "times.o.big",
        "times.r",
        "times.square",
        "times.three.l",
        "times.three.r",
        "top",
        "triangle.filled.b",
        "triangle.filled.l",
        "triangle.filled.r",
        "triangle.filled.t",
        "triangle.stroked.b",
        "triangle.stroked.l",
        "triangle.stroked.r",
        "triangle.stroked.small.b",
        "triangle.stroked.small.l",
        "triangle.stroked.small.r",
        "triangle.stroked.small.t",
        "triangle.stroked.t",
        "union",
        "union.big",
        "union.double",
        "union.plus",
        "union.plus.big",
        "union.sq",
        "union.sq.big",
        "upsilon",
        "without",
        "wreath",
        "xi",
        "yen",
        "zeta",
        "zws",
        "join",
        "control.zwj",
        "gender.female",
    };
    // Checks just that each name leads to a symbol, not which character it gives; the next test
    // does that for a selection.
    for (const char* name : names) {
        const std::string text = resolve_sym(name);
        // Failures from resolve() and from apply() both begin with "error", so one prefix test
        // covers unknown entries, paths that end on a module and unknown modifiers. The loop goes
        // on, so one run lists every name that is missing.
        EXPECT_FALSE(text.starts_with("error")) << name << ": " << text;
    }
}

// Fixes the outcome where the order of a variant list matters, since reordering can change a
// default without breaking any name. "arrow" must stay the right arrow, and "arrow.long" must
// choose the right one although "arrow.l.long" exists too.
TEST(SymbolCatalogue, ChosenTextsOfTellingNames) {
    struct Case {
        std::string_view path, text;
    } cases[] = {
        {"arrow", "→"},
        {"arrow.r.double", "⇒"},
        {"arrow.l.long", "⟵"},
        {"arrow.long", "⟶"},
        {"eq.not", "≠"},
        {"lt.eq", "≤"},
        {"gt.eq", "≥"},
        {"phi", "φ"},
        {"phi.alt", "ϕ"},
        {"floor", "⌊"},
        {"ceil", "⌈"},
        {"floor.r", "⌋"},
        {"ceil.r", "⌉"},
        {"join", "⨝"},
        {"bowtie.big", "⨝"},
        {"harpoon", "⇀"},
        {"dot", "⋅"},
        {"circle", "○"},
        {"tilde", "∼"},
        {"dash", "–"},
        {"dot.triple", "\u20DB"},
        {"chevron.l", "⟨"},
        {"planck", "ℏ"},
        {"space.nobreak", "\u00A0"},
        {"floor.x", "error: unknown symbol modifier"},
        {"alpha.alt", "error: unknown symbol modifier"},
    };
    // The last two rows fail for different reasons: "floor" has variants but none with "x", while
    // "alpha" has no variants at all. The message is the same.
    for (const Case& c : cases) EXPECT_EQ(resolve_sym(c.path), c.text) << c.path;
}

// Looks for each character anywhere in the `sym` tree, as a plain text or as the value of some
// variant. It does not matter under which name it is found.
TEST(SymbolCatalogue, ShorthandCharactersHaveNames) {
    // The characters of the markup and math shorthands.
    const char32_t shorthands[] = {
        U'\u2026', U'\u00A0', U'\u2212', U'\u2013', U'\u2014', U'\u00AD', U'\u2217', U'\u223C', U'\u2260',
        U'\u2254', U'\u2A74', U'\u2255', U'\u226A', U'\u22D8', U'\u226B', U'\u22D9', U'\u2264', U'\u2265',
        U'\u2192', U'\u27F6', U'\u21A6', U'\u21A3', U'\u21A0', U'\u2190', U'\u27F5', U'\u21A2', U'\u219E',
        U'\u2194', U'\u27F7', U'\u21DD', U'\u27FF', U'\u21DC', U'\u2B33', U'\u21D2', U'\u2907', U'\u27F9',
        U'\u27F8', U'\u21D4', U'\u27FA', U'\u27E6', U'\u27E7', U'\u2016',
    };
    std::set<std::string> texts;
    // A lambda cannot name itself, so it is passed to itself as `self`. The written return type is
    // needed because the recursive call comes before a type could be deduced.
    auto collect = [&](auto&& self, std::span<const symbols::CatalogueEntry> table) -> void {
        for (const auto& e : table) {
            if (e.kind == symbols::CatalogueKind::Module) self(self, e.children());
            if (e.kind == symbols::CatalogueKind::Text) texts.emplace(e.text());
            if (e.kind == symbols::CatalogueKind::Variants) {
                // All variants are collected, not just the one shown by default, since many of
                // these characters can be reached only with modifiers.
                for (const auto& v : e.variants()) texts.emplace(v.value);
            }
        }
    };
    collect(collect, symbols::sym_table());
    for (char32_t c : shorthands) {
        std::string utf8;
        // The table stores UTF-8 text, so the code point is encoded before the lookup. On failure
        // the code point is printed in hexadecimal.
        morla_utils::utf8::append(utf8, c);
        EXPECT_TRUE(texts.count(utf8)) << std::hex << static_cast<std::uint32_t>(c);
    }
}

// Checks the raw tables by the rules that scopes and the symbol constructor rely on, so that a bad
// entry is caught here by name and not when it is first used.
TEST(SymbolCatalogue, TablesAreWellFormed) {
    // Names that a top-level `sym` entry must not have, because those entries are also defined
    // directly in the math scope, where an equal name would clash.
    const std::set<std::string_view> math_names = {
        "equation", "text", "lr",    "mid",   "attach", "stretch", "scripts", "limits", "accent",
        "cancel",   "frac", "binom", "vec",   "mat",    "cases",   "root",    "class",  "op",
        "primes",   "abs",  "norm",  "round", "sqrt",   "upright", "bold",    "italic", "serif",
        "sans",     "scr",  "cal",   "frak",  "mono",   "bb",      "display", "inline", "script",
        "sscript",  "thin", "med",   "thick", "quad",   "wide",    "sin",     "lim",    "inf",
        "im",       "id",   "mod",   "max",   "dif",    "rect",
    };
    // Counts over both tables and all nested modules, so it is declared outside the recursive
    // lambda.
    std::size_t deprecated_entries = 0;
    auto check = [&](auto&& self, std::span<const symbols::CatalogueEntry> table, bool top) -> void {
        // A new set for each table: a name must be unique among its siblings but may occur again
        // in another module.
        std::set<std::string_view> names;
        for (const auto& e : table) {
            EXPECT_TRUE(names.insert(e.name).second) << e.name;
            // Names are reached as fields in a dotted path, so each one has to be a valid
            // identifier.
            EXPECT_TRUE(morla_syntax::lexer::is_ident(e.name)) << e.name;
            // Entries inside a module such as `control` are reached through that module and do not
            // enter the math scope by themselves, so only the outermost `sym` table is compared.
            if (top) {
                EXPECT_FALSE(math_names.count(e.name)) << e.name;
            }
            // Counts deprecated entries, not deprecated variants within an entry's list.
            if (e.deprecation) ++deprecated_entries;
            if (e.kind == symbols::CatalogueKind::Module) {
                self(self, e.children(), false);
                continue;
            }
            if (e.kind == symbols::CatalogueKind::Text) {
                EXPECT_FALSE(e.text().empty()) << e.name;
                continue;
            }
            // Variant lists pass the constructor's own checks.
            std::vector<fnd::symbol::VariantArg> args;
            // Static lists reach a symbol through from_static, without these checks. Running them
            // here finds values of more than one grapheme cluster, malformed modifiers and
            // duplicate variants.
            for (const auto& v : e.variants()) {
                args.push_back(
                    {morla_utils::CompactStr(v.modifiers), morla_utils::CompactStr(v.value), sp(1)});
            }
            auto r = fnd::symbol::construct_impl(sp(1), std::move(args));
            EXPECT_TRUE(r.is_ok()) << e.name;
        }
    };
    check(check, symbols::sym_table(), true);
    // The emoji table stays in a module of its own, so its names may match math names.
    check(check, symbols::emoji_table(), false);
    // The one deprecated entry is `join`, whose message the next test compares. Deprecating
    // another entry means raising this number.
    EXPECT_EQ(deprecated_entries, 1u);
}

// Builds scopes from the tables in both supported ways: as two modules in a global scope, and with
// the `sym` entries placed straight into a scope.
TEST(SymbolCatalogue, DefinesTheModulesWithDeprecations) {
    fnd::scope::Scope global(fnd::scope::Category::Symbols);
    symbols::define_symbol_tree(global);
    // Asserted because the next lines index both entries. Their order is checked as well, with
    // emoji before sym.
    ASSERT_EQ(global.size(), 2u);
    EXPECT_EQ(global.entries()[0].name, "emoji");
    EXPECT_EQ(global.entries()[1].name, "sym");
    const fnd::scope::Binding* sym = global.get("sym");
    // The lookup gives a null pointer for an unknown name, so this must hold before the binding is
    // read.
    ASSERT_TRUE(sym && sym->value.is(ValueKind::Module));
    EXPECT_EQ(sym->category, fnd::scope::Category::Symbols);
    EXPECT_EQ(sym->value.as_module().name(), morla_utils::CompactStr("sym"));
    const fnd::scope::Scope& sym_scope = sym->value.as_module().scope();
    // One binding for each entry: had two entries shared a name, one would have replaced the other
    // and the sizes would differ.
    EXPECT_EQ(sym_scope.size(), symbols::sym_table().size());
    for (const char* group : {"control", "gender"}) {
        const fnd::scope::Binding* b = sym_scope.get(group);
        ASSERT_TRUE(b && b->value.is(ValueKind::Module)) << group;
        // The global scope's category is given to the modules bound in it, while the bindings
        // inside a nested module have none.
        EXPECT_EQ(b->value.as_module().scope().entries()[0].binding.category, fnd::scope::Category::None);
    }
    const fnd::scope::Binding* join = sym_scope.get("join");
    // A deprecation in the table must arrive on the binding, so that using the name can give the
    // message. `arrow` below shows the usual case of a null pointer.
    ASSERT_TRUE(join && join->deprecation);
    EXPECT_EQ(join->deprecation->message, "`join` is deprecated, use `bowtie.big` instead");
    const fnd::scope::Binding* arrow = sym_scope.get("arrow");
    ASSERT_TRUE(arrow && arrow->value.is(ValueKind::Symbol));
    // An entry with a variant list becomes a static symbol, and `alpha`, which has a single text,
    // becomes a plain one. The two forms decide whether modifiers can apply.
    EXPECT_EQ(arrow->value.as_symbol().kind(), SymbolRepr::Static);
    EXPECT_EQ(sym_scope.get("alpha")->value.as_symbol().kind(), SymbolRepr::Plain);
    EXPECT_EQ(arrow->deprecation, nullptr);
    // The math scope takes the `sym` entries directly.
    fnd::scope::Scope math(fnd::scope::Category::Math);
    // This overload takes the table itself and adds no module around it, so `floor` is found
    // directly in the scope.
    symbols::define_symbol_tree(math, symbols::sym_table());
    EXPECT_EQ(math.size(), symbols::sym_table().size());
    ASSERT_TRUE(math.get("floor"));
    // The bindings take the category of the scope they are defined in, so the same entry is
    // Symbols in one place and Math in another.
    EXPECT_EQ(math.get("floor")->category, fnd::scope::Category::Math);
    EXPECT_TRUE(math.get("join")->deprecation);
    const fnd::scope::Binding* emoji = global.get("emoji");
    ASSERT_TRUE(emoji);
    // A lower bound and not an exact count, so adding emoji does not break the test.
    EXPECT_GT(emoji->value.as_module().scope().size(), 500u);
    EXPECT_TRUE(emoji->value.as_module().scope().get("rocket"));
}

// The paths mix hyphens and dots: a hyphen belongs to a name, as in "tears-of-joy", while a dot
// starts the next name or modifier.
TEST(SymbolCatalogue, EmojiNamesFollowTheCharacterNames) {
    struct Case {
        std::string_view path, text;
    } cases[] = {
        {"face.grinning", "\U0001F600"},
        {"face.tears-of-joy", "\U0001F602"},
        {"face.smiling.open-mouth.smiling-eyes", "\U0001F604"},
        {"rocket", "\U0001F680"},
        {"pile-of-poo", "\U0001F4A9"},
        {"apple.red", "\U0001F34E"},
    };
    // Calls resolve() with the emoji table, since resolve_sym() looks only in `sym`.
    for (const Case& c : cases) EXPECT_EQ(resolve(symbols::emoji_table(), c.path), c.text) << c.path;
}

}  // namespace
