// Selectors: conversion from values, the locatable and showable checks,
// matching, equality, hashing, representation, the first match in a tree,
// the `selector` type's natives and resolution to one location.
#include "morla_library/foundations/styles/selector.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "introspector_support.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/introspection.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/query.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"
#include "platform_memo/memo.hpp"
#include "test_elements.hpp"

// Located but not queryable, like a counter display.
struct MarkerElem {
    // The name is what selector messages and representations print, as in "marker is not
    // locatable".
    static constexpr morla_library::foundations::element::ElementInfo kInfo{.name = "marker",
                                                                            .title = "Marker",
                                                                            .docs = "A test marker.",
                                                                            .source_path = "tests/marker",
                                                                            .type_name = "MarkerElem"};
    static constexpr std::tuple<> kFields{};
    // Capabilities are looked up by the address of their tag. The returned objects are
    // function-local statics, so the pointers stay valid for the rest of the program, and null
    // means that the element lacks the capability. Offering both tags makes this element carry a
    // location while selector_check_locatable still refuses it.
    static const void* capability(morla_library::foundations::content::CapabilityId id) {
        static const morla_library::foundations::content::Locatable kLocatable{};
        static const morla_library::foundations::selector::NotQueryable kMarker{};
        if (id == &morla_library::foundations::content::Locatable::kTag) return &kLocatable;
        if (id == &morla_library::foundations::selector::NotQueryable::kTag) return &kMarker;
        return nullptr;
    }
};
MORLA_DECLARE_ELEMENT(MarkerElem)
MORLA_DEFINE_ELEMENT(MarkerElem)

namespace {

namespace fnd = morla_library::foundations;
namespace sel = morla_library::foundations::selector;
using fnd::Value;
using fnd::content::Content;
using fnd::content::element_of;
using fnd::func::Func;
using morla_library::introspection::location::Location;
using morla_utils::CowVec;
using morla_utils::Hash128;
using native_test::ArgsBuilder;
using native_test::I;
using native_test::S;
using native_test::sp;
using sel::Selector;
using test_elements::ProbeElem;

// The two elements play opposite parts in the tests below: probe is refused where a locatable
// element is required, while the context element is accepted.
const fnd::content::ElementRecord& probe() { return element_of<ProbeElem>(); }
const fnd::content::ElementRecord& context_elem() { return element_of<fnd::content::ContextElem>(); }

fnd::Label lbl(std::string_view name) { return fnd::label::label_from_str(name); }
// Different numbers give different locations in both halves of the hash: loc(1) is {1, 8} and
// loc(2) is {2, 9}.
Location loc(std::uint64_t n) { return Location(Hash128{n, n + 7}); }

Value func_value(const fnd::content::ElementRecord& e) { return Value::from_func(Func::element(e)); }
// Compiles the pattern and wraps it as a dynamic value. The pattern must be a valid one, as
// value() is taken without a check; an empty pattern is valid and is refused later, by the
// selector conversion.
Value regex_value(std::string_view pattern) {
    return fnd::value_from_dynamic(fnd::str::Regex::compile(pattern).value());
}

template <class T>
Selector ok(morla_library::diag::HintedResult<T> r) {
    // Gtest's fatal assertions need a function that returns void, so this one is not fatal. The
    // error text is streamed, which puts the reason for a refusal in the test output.
    EXPECT_TRUE(r.is_ok()) << (r.is_err() ? r.error().message().view() : "");
    return std::move(r).value();
}
template <class T>
std::string message(const morla_library::diag::HintedResult<T>& r) {
    // The fixed text for success turns an unexpected success into an ordinary mismatch, and the
    // error is not read when there is none.
    return r.is_err() ? std::string(r.error().message().view()) : "(no error)";
}

Selector elem(const fnd::content::ElementRecord& e) { return Selector::elem(e); }
// A filter pairs a field index with the wanted value. For the probe element, index 0 is level and
// 255 stands for the label, so {{0, I(2)}} reads as "level: 2".
Selector where(std::initializer_list<sel::FieldFilter> filters) {
    return Selector::elem_where(probe(), CowVec<sel::FieldFilter>(filters));
}
// Building a compound can fail, because nesting is limited, so the result goes through ok.
Selector any_of(std::initializer_list<Selector> s) { return ok(Selector::or_of(CowVec<Selector>(s))); }
Selector all_of(std::initializer_list<Selector> s) { return ok(Selector::and_of(CowVec<Selector>(s))); }
Selector text(std::string_view t) { return ok(sel::text_selector_new(t)); }

// Without an argument the level stays unset, which is not the same as having a value: filters tell
// the two apart, and a style chain can supply what is unset.
Content probe_content(std::optional<std::int64_t> level = std::nullopt, Content body = Content::empty()) {
    ProbeElem e;
    e.level = level;
    e.body = std::move(body);
    return fnd::content::content_new(std::move(e));
}
Content txt(std::string_view t) { return morla_library::text::text_elem_from_str(fnd::Str(t)); }

// ---- conversion --------------------------------------------------------------------

TEST(SelectorFromValue, EachAcceptedKind) {
    // An element function converts to a selector without filters, equal to one built directly from
    // the element record.
    EXPECT_EQ(ok(sel::selector_from_value(func_value(probe()))), elem(probe()));
    EXPECT_EQ(ok(sel::selector_from_value(Value::from_label(lbl("x")))), Selector::label(lbl("x")));
    EXPECT_EQ(ok(sel::selector_from_value(morla_library::introspection::location::location_value(loc(3)))),
              Selector::location(loc(3)));
    // For a string only the kind is checked here; that its characters are taken literally is
    // covered by TextMatchesLiterally.
    EXPECT_EQ(ok(sel::selector_from_value(S("a.b"))).kind(), sel::SelectorKind::Regex);
    // A symbol gives the same selector as a string holding its character.
    EXPECT_EQ(ok(sel::selector_from_value(native_test::Sym(U'→'))), text("→"));
    EXPECT_EQ(ok(sel::selector_from_value(regex_value("ab+"))),
              Selector::regex(fnd::str::Regex::compile("ab+").value()));
    // A selector value converts to an equal copy.
    const Selector w = where({{0, I(2)}});
    EXPECT_EQ(ok(sel::selector_from_value(sel::selector_value(w))), w);
}

// An empty regex and a regex that can match empty text are refused with different messages: "a*"
// is not empty itself, yet it matches zero characters. For functions, the native constructor of a
// type is refused, and so is a type value, with the same message.
TEST(SelectorFromValue, Refusals) {
    struct Case {
        Value value;
        std::string message;
    };
    const std::vector<Case> cases = {
        {S(""), "text selector is empty"},
        {regex_value(""), "regex selector is empty"},
        {regex_value("a*"), "regex matches empty text"},
        {Value::from_func(Func::native(fnd::ty::type_construct_record())),
         "only element functions can be used as selectors"},
        {Value::from_type_record(fnd::ty::kArrayType), "only element functions can be used as selectors"},
        {I(1), "expected string, function, label, regex, location, or selector, found integer"},
    };
    for (const Case& c : cases) {
        // The representation of the input names the failing row.
        EXPECT_EQ(message(sel::selector_from_value(c.value)), c.message) << native_test::repr(c.value);
    }
}

TEST(SelectorFromValue, TextMatchesLiterally) {
    // The samples hold regex operators, accented letters, a tab and a NUL. The last one gives its
    // length of five, since the NUL would otherwise end it after "nul".
    const std::string_view texts[] = {"a.b", "(x)+[y]{2}|^$\\?*", "é.ü", "tab\there",
                                      std::string_view("nul\0!", 5)};
    for (std::string_view t : texts) {
        const Selector s = text(t);
        const fnd::str::Regex& re = s.get_if<sel::RegexSelector>()->regex;
        EXPECT_TRUE(re.is_match(t)) << t;
        // The surrounding characters show that the pattern is not anchored: the text is found
        // inside a longer one too. Appending the view, not a C string, keeps the NUL.
        std::string wrapped = "<";
        wrapped.append(t);
        wrapped.push_back('>');
        EXPECT_TRUE(re.is_match(wrapped)) << t;
    }
    const Selector dot = text("a.b");
    // An unescaped dot would match the "x", so this fails if escaping is lost. The matches in the
    // loop above would not notice that for "a.b".
    EXPECT_FALSE(dot.get_if<sel::RegexSelector>()->regex.is_match("axb"));
}

// ---- checks --------------------------------------------------------------------------

TEST(SelectorChecks, Locatable) {
    auto check = [](const Selector& s) {
        // Success and failure are folded into one string, so the expectations below compare a
        // single value.
        auto r = sel::selector_check_locatable(s);
        return r.is_ok() ? std::string("ok") : std::string(r.error().view());
    };
    EXPECT_EQ(check(elem(context_elem())), "ok");
    EXPECT_EQ(check(Selector::label(lbl("x"))), "ok");
    EXPECT_EQ(check(Selector::location(loc(1))), "ok");
    EXPECT_EQ(check(elem(probe())), "probe is not locatable");
    // The marker element does have the locatable capability; its NotQueryable tag is what leads to
    // the refusal.
    EXPECT_EQ(check(elem(element_of<MarkerElem>())), "marker is not locatable");
    EXPECT_EQ(check(text("x")), "text is not locatable");
    EXPECT_EQ(check(Selector::can(&fnd::content::PlainText::kTag)), "capability is not locatable");
    // With no members there is nothing to refuse.
    EXPECT_EQ(check(any_of({})), "ok");
    // Members in order, the first failure reported.
    EXPECT_EQ(check(all_of({elem(context_elem()), elem(probe()), text("x")})), "probe is not locatable");
    // Both operands are checked, starting with the first: the text selector is reported although
    // the probe bound would fail as well.
    EXPECT_EQ(check(ok(Selector::before(text("x"), elem(probe()), true))), "text is not locatable");
    // The enclosing selector is checked too, even though the first operand passes.
    EXPECT_EQ(check(ok(Selector::within(elem(context_elem()), elem(probe())))), "probe is not locatable");
}

TEST(SelectorChecks, LocatableFromValue) {
    // Strings and regexes do convert, and are then refused for being text. A value of a wrong type
    // fails earlier, with a message that lists the kinds worth passing and therefore leaves
    // strings and regexes out.
    EXPECT_EQ(message(sel::locatable_selector_from_value(S("x"))), "text is not locatable");
    EXPECT_EQ(message(sel::locatable_selector_from_value(regex_value("x"))), "text is not locatable");
    EXPECT_EQ(message(sel::locatable_selector_from_value(func_value(element_of<MarkerElem>()))),
              "marker is not locatable");
    EXPECT_EQ(message(sel::locatable_selector_from_value(I(1))),
              "expected label, function, location, or selector, found integer");
    // A value that passes the check comes back as the same selector that the general conversion
    // gives.
    EXPECT_EQ(ok(sel::locatable_selector_from_value(Value::from_label(lbl("x")))), Selector::label(lbl("x")));
}

TEST(SelectorChecks, Showable) {
    // Hints are joined to the message with " | ", so a comparison with the bare message also
    // proves that no hint was given.
    auto check = [](const Selector& s) {
        auto r = sel::selector_check_showable(s, false);
        if (r.is_ok()) return std::string("ok");
        std::string out(r.error().message().view());
        for (std::size_t i = 0; i < r.error().hint_count(); ++i) out += " | " + r.error().hint(i).to_string();
        return out;
    };
    const std::string refused = "this selector cannot be used with show";
    EXPECT_EQ(check(elem(probe())), "ok");
    EXPECT_EQ(check(text("x")), "ok");
    // Alternatives may be elements and labels. Text is fine as the whole selector, in the case
    // before, but not as an alternative, in the case after.
    EXPECT_EQ(check(any_of({elem(probe()), Selector::label(lbl("x"))})), "ok");
    EXPECT_EQ(check(any_of({elem(probe()), text("x")})), refused);
    // A conjunction is refused as a whole, even when its one member could be shown alone.
    EXPECT_EQ(check(all_of({text("x")})), refused);
    EXPECT_EQ(check(Selector::location(loc(1))), refused);
    EXPECT_EQ(check(Selector::can(&fnd::content::PlainText::kTag)), refused);
    EXPECT_EQ(check(ok(Selector::after(elem(probe()), elem(context_elem()), true))), refused);
    // This kind has its own message and a hint, unlike the other refusals.
    EXPECT_EQ(
        check(ok(Selector::within(elem(probe()), elem(context_elem())))),
        "this selector cannot currently be used with show | support for this is planned for the future");

    EXPECT_EQ(message(sel::showable_selector_from_value(I(1))),
              "expected symbol, string, label, function, regex, or selector, found integer");
    // A location is not in the list of expected kinds, yet it converts to a selector first and so
    // gets the refusal of the check, not a type mismatch.
    EXPECT_EQ(message(sel::showable_selector_from_value(
                  morla_library::introspection::location::location_value(loc(1)))),
              refused);
    EXPECT_EQ(ok(sel::showable_selector_from_value(regex_value("x+"))).kind(), sel::SelectorKind::Regex);
}

// ---- matching ------------------------------------------------------------------------

TEST(SelectorMatches, ElementsAndFilters) {
    // The three contents differ in one respect each: no level, a level of 2, and the same level
    // plus a label.
    Content unset = probe_content();
    Content two = probe_content(2);
    Content labelled = probe_content(2);
    labelled.set_label(lbl("x"));

    EXPECT_TRUE(sel::selector_matches(elem(probe()), unset, nullptr));
    EXPECT_FALSE(sel::selector_matches(elem(context_elem()), unset, nullptr));
    // An empty filter list has no condition to fail, so it accepts any probe, as the plain element
    // selector does.
    EXPECT_TRUE(sel::selector_matches(where({}), unset, nullptr));
    EXPECT_TRUE(sel::selector_matches(where({{0, I(2)}}), two, nullptr));
    EXPECT_FALSE(sel::selector_matches(where({{0, I(3)}}), two, nullptr));
    EXPECT_FALSE(sel::selector_matches(where({{0, I(2)}}), unset, nullptr));  // not set, no chain

    // Label filters: unlabelled content never matches.
    EXPECT_TRUE(
        sel::selector_matches(where({{0, I(2)}, {255, Value::from_label(lbl("x"))}}), labelled, nullptr));
    EXPECT_FALSE(sel::selector_matches(where({{255, Value::from_label(lbl("x"))}}), two, nullptr));
    // Field indexes past the field table, and fields never stored, never match.
    EXPECT_FALSE(sel::selector_matches(where({{7, Value::none()}}), two, nullptr));
    // An index far outside the field table has to end in a plain mismatch, not in a read past the
    // table.
    EXPECT_FALSE(sel::selector_matches(where({{200, I(2)}}), two, nullptr));
    EXPECT_FALSE(sel::selector_matches(where({{5, I(0)}}), two, nullptr));
}

TEST(SelectorMatches, FiltersResolveThroughAChain) {
    using fnd::styles::StyleChain;
    fnd::styles::Styles set;
    // Sets level to 3 by style, in property form: the 0 is the field index, the same one the
    // filters use.
    set.push(fnd::styles::Style(fnd::element::property<ProbeElem, 0>(std::int64_t{3})));
    const StyleChain root;
    const StyleChain chain = root.chain(set);
    Content unset = probe_content();

    // Without a chain a filter sees just the fields stored in the element, so an unset level does
    // not match. With the chain the style supplies 3. An element that stores 4 keeps 4 and fails
    // the filter.
    EXPECT_FALSE(sel::selector_matches(where({{0, I(3)}}), unset, nullptr));
    EXPECT_TRUE(sel::selector_matches(where({{0, I(3)}}), unset, &chain));
    EXPECT_FALSE(sel::selector_matches(where({{0, I(3)}}), probe_content(4), &chain));  // own value wins
    // A style-only field has its default through any chain, nothing without one.
    EXPECT_TRUE(sel::selector_matches(where({{2, I(10)}}), unset, &root));
    // The root chain has no styles at all, yet passing it brings in the default of 10; passing
    // null leaves the field without a value.
    EXPECT_FALSE(sel::selector_matches(where({{2, I(10)}}), unset, nullptr));
}

TEST(SelectorMatches, OtherKinds) {
    // One content carries a label and a location, so the same node serves the cases below.
    Content c = probe_content();
    c.set_label(lbl("a"));
    c.set_location(loc(5));
    const Selector p = elem(probe());
    const Selector ctx = elem(context_elem());

    EXPECT_TRUE(sel::selector_matches(Selector::location(loc(5)), c, nullptr));
    EXPECT_FALSE(sel::selector_matches(Selector::location(loc(6)), c, nullptr));
    // Content without a location does not match a location selector, whichever location is asked
    // for.
    EXPECT_FALSE(sel::selector_matches(Selector::location(loc(5)), probe_content(), nullptr));
    EXPECT_TRUE(sel::selector_matches(Selector::label(lbl("a")), c, nullptr));
    EXPECT_FALSE(sel::selector_matches(Selector::label(lbl("b")), c, nullptr));
    EXPECT_TRUE(sel::selector_matches(Selector::can(&fnd::content::PlainText::kTag), txt("t"), nullptr));
    EXPECT_FALSE(sel::selector_matches(Selector::can(&fnd::content::PlainText::kTag), c, nullptr));

    // The empty cases follow the usual rule for "any" and "all": with no members, no alternative
    // matches, but no condition fails either.
    EXPECT_FALSE(sel::selector_matches(any_of({}), c, nullptr));
    EXPECT_TRUE(sel::selector_matches(all_of({}), c, nullptr));
    EXPECT_TRUE(sel::selector_matches(any_of({ctx, p}), c, nullptr));
    // The probe member matches and the context member does not, so one failing member decides a
    // conjunction. In the case before, the same mix was enough for an alternative, in spite of its
    // first member failing.
    EXPECT_FALSE(sel::selector_matches(all_of({p, ctx}), c, nullptr));
    EXPECT_TRUE(sel::selector_matches(all_of({p, Selector::label(lbl("a"))}), c, nullptr));

    // Text and ordering are their users' business.
    EXPECT_FALSE(sel::selector_matches(text("t"), txt("t"), nullptr));
    // The content does match p, so these results come from the selector kind and not from its
    // operands. Where a node lies relative to others cannot be told from the node alone.
    EXPECT_FALSE(sel::selector_matches(ok(Selector::before(p, p, true)), c, nullptr));
    EXPECT_FALSE(sel::selector_matches(ok(Selector::after(p, p, true)), c, nullptr));
    EXPECT_FALSE(sel::selector_matches(ok(Selector::within(p, p)), c, nullptr));
}

// ---- equality, hashing, representation -----------------------------------------------

TEST(SelectorIdentity, EqualityAndHash) {
    const Selector p = elem(probe());
    const Selector ctx = elem(context_elem());
    // The two sides are built separately, so equality has to come from their contents and not from
    // shared storage.
    const std::vector<std::pair<Selector, Selector>> equal = {
        {p, elem(probe())},
        {where({{0, I(1)}}), where({{0, I(1)}})},
        {text("a.b"), text("a.b")},
        {Selector::can(&fnd::content::PlainText::kTag), Selector::can(&fnd::content::PlainText::kTag)},
        {any_of({p, ctx}), any_of({p, ctx})},
        {ok(Selector::after(p, ctx, false)), ok(Selector::after(p, ctx, false))},
    };
    for (const auto& [a, b] : equal) {
        EXPECT_TRUE(sel::selector_eq(a, b)) << sel::selector_repr(a).view();
        // Equal selectors must hash alike, or a lookup by hash would miss an entry that is there.
        EXPECT_EQ(sel::selector_hash128(a), sel::selector_hash128(b)) << sel::selector_repr(a).view();
    }
    // Equality is structural and not logical. Swapped filters, swapped members and the patterns
    // "a|b" and "b|a" select the same things but are different selectors, and the inclusive flag
    // counts as well.
    const std::vector<std::pair<Selector, Selector>> unequal = {
        {p, ctx},
        {p, where({})},  // no filters is not an empty filter list
        {where({{0, I(1)}}), where({{0, I(2)}})},
        {where({{0, I(1)}, {3, I(2)}}), where({{3, I(2)}, {0, I(1)}})},
        {Selector::regex(fnd::str::Regex::compile("a|b").value()),
         Selector::regex(fnd::str::Regex::compile("b|a").value())},
        {any_of({p, ctx}), all_of({p, ctx})},
        {any_of({p, ctx}), any_of({ctx, p})},
        {ok(Selector::before(p, ctx, true)), ok(Selector::before(p, ctx, false))},
        {ok(Selector::before(p, ctx, true)), ok(Selector::after(p, ctx, true))},
        {Selector::location(loc(1)), Selector::location(loc(2))},
    };
    for (const auto& [a, b] : unequal) {
        EXPECT_FALSE(sel::selector_eq(a, b)) << sel::selector_repr(a).view();
        // Different selectors could share a hash in theory. With 128 bits that is unlikely enough
        // to demand a difference, which shows that each distinction in the table enters the hash.
        EXPECT_NE(sel::selector_hash128(a), sel::selector_hash128(b)) << sel::selector_repr(a).view();
    }
    // The value form compares and hashes the same way.
    EXPECT_TRUE(fnd::values_equal(sel::selector_value(any_of({p})), sel::selector_value(any_of({p}))));
    // Without this case, a comparison that accepts any two selector values would pass.
    EXPECT_FALSE(fnd::values_equal(sel::selector_value(p), sel::selector_value(ctx)));
}

// A hash once computed travels with copies; an assignment brings the new
// value's hash (or none), never keeps the old one.
TEST(SelectorIdentity, KeptHashFollowsTheValue) {
    // Feeds the selector to a new hasher, which gives a reference for what selector_hash128
    // returns.
    const auto fresh_of = [](const Selector& s) {
        morla_utils::Hasher h;
        sel::selector_hash(s, h);
        return h.finish128();
    };
    const Selector a = any_of({elem(probe()), where({{0, I(1)}})});
    // The hash is taken before the copies below are made, so that they start from a selector that
    // already has one.
    const Hash128 ha = sel::selector_hash128(a);
    EXPECT_EQ(ha, fresh_of(a));
    const Selector copy = a;
    EXPECT_EQ(sel::selector_hash128(copy), ha);

    const Selector b = where({{0, I(2)}});
    // The target starts as a copy of a, whose hash is already computed. If assignment replaced the
    // content but kept the hash, the next check would see ha instead of the hash of b.
    Selector target = a;
    target = b;  // b not hashed yet
    EXPECT_EQ(sel::selector_hash128(target), fresh_of(b));
    Selector moved = a;
    // The same check for assignment from a temporary, which can take a different path from the
    // copy assignment above.
    moved = Selector(b);
    EXPECT_EQ(sel::selector_hash128(moved), fresh_of(b));
    // Rules out that a and b share a hash, in which case a stale value would have gone unnoticed.
    EXPECT_NE(sel::selector_hash128(moved), ha);
}

TEST(SelectorIdentity, Representation) {
    const Selector p = elem(probe());
    const Selector ctx = elem(context_elem());
    // Strings are escaped twice: "a.b" becomes the pattern a\.b, and quoting that pattern doubles
    // the backslash. The inclusive flag is printed when it is false and left out when true, and an
    // empty filter list prints as "(:)", which sets it apart from having no filters.
    const std::vector<std::pair<Selector, std::string>> cases = {
        {p, "probe"},
        {where({{0, I(1)}, {255, Value::from_label(lbl("x"))}}), "probe.where(level: 1, label: <x>)"},
        {where({}), "probe.where(:)"},
        {Selector::location(loc(1)), "location(..)"},
        {Selector::label(lbl("intro")), "<intro>"},
        {text("a.b"), "regex(\"a\\\\.b\")"},
        {Selector::regex(fnd::str::Regex::compile("x+").value()), "regex(\"x+\")"},
        {Selector::can(&fnd::content::PlainText::kTag), "selector(..)"},
        {any_of({p}), "selector.or(probe)"},
        {all_of({p, Selector::label(lbl("x"))}), "selector.and(probe, <x>)"},
        {ok(Selector::after(p, ctx, false)), "probe.after(context, inclusive: false)"},
        {ok(Selector::after(p, ctx, true)), "probe.after(context)"},
        {ok(Selector::before(p, any_of({ctx}), true)), "probe.before(selector.or(context))"},
        {ok(Selector::within(p, Selector::label(lbl("x")))), "probe.within(<x>)"},
    };
    for (const auto& [s, want] : cases) {
        // The text is the same whether it is taken from the selector or from the value that wraps
        // it.
        EXPECT_EQ(sel::selector_repr(s).view(), want);
        EXPECT_EQ(native_test::repr(sel::selector_value(s)), want);
    }
}

TEST(SelectorIdentity, NestingIsBounded) {
    // A plain element selector has depth 1, so the loop starts at 2 and adds one compound per step
    // until the limit is reached.
    Selector s = elem(probe());
    for (std::size_t depth = 2; depth <= sel::kMaxSelectorDepth; ++depth) {
        s = ok(Selector::or_of(CowVec<Selector>({s})));
        // Stops at the first wrong depth, since the steps after it build on this one.
        ASSERT_EQ(s.depth(), depth);
    }
    // One more level is refused, by the other compound as well. In the next case the deep selector
    // is the second operand of within, so the depth of either operand counts.
    EXPECT_EQ(message(Selector::and_of(CowVec<Selector>({s}))), "maximum selector depth exceeded");
    EXPECT_EQ(message(Selector::within(elem(probe()), s)), "maximum selector depth exceeded");
    // A selector at the limit itself is still usable: the match goes through all its levels to the
    // probe element.
    EXPECT_TRUE(sel::selector_matches(s, probe_content(), nullptr));
}

// ---- the first match in a tree -----------------------------------------------------------

TEST(ContentQueryWalk, DepthFirstPreOrder) {
    using fnd::content::content_query_walk;
    // The tree is a probe of level 1 holding the text "a" and then a probe of level 2, which holds
    // the text "deep".
    Content inner = probe_content(2, txt("deep"));
    Content outer = probe_content(1, fnd::content::content_sequence_of_two(txt("a"), inner));

    // An element that matches comes before its children.
    std::optional<Content> first = content_query_walk(outer, elem(probe()));
    ASSERT_TRUE(first);
    // Pointer identity shows that the walk returns the node of the tree itself and not an equal
    // one.
    EXPECT_TRUE(first->ptr_eq(outer));
    std::optional<Content> nested = content_query_walk(outer, where({{0, I(2)}}));
    ASSERT_TRUE(nested);
    // The outer probe fails the level filter, and the walk goes on into its body instead of
    // stopping there.
    EXPECT_TRUE(nested->ptr_eq(inner));
    std::optional<Content> word = content_query_walk(outer, Selector::can(&fnd::content::PlainText::kTag));
    ASSERT_TRUE(word);
    // Both texts have the capability. "a" comes first in document order, although "deep" belongs
    // to a deeper node.
    EXPECT_EQ(fnd::content::content_repr(*word).view(), "[a]");
    // With no match in the whole tree the result is empty.
    EXPECT_FALSE(content_query_walk(outer, elem(context_elem())));

    // Content inside an array field is found, inside a dictionary it is not.
    ProbeElem holder;
    // The content sits in the array behind an integer, so the walk also has to pass over items
    // that are not content.
    holder.data = native_test::Arr({I(1), Value::from_content(probe_content(7))});
    EXPECT_TRUE(content_query_walk(fnd::content::content_new(holder), where({{0, I(7)}})));
    // The same content as before, now as a dictionary entry; the container is the one difference
    // between the two results.
    holder.data = native_test::Dict({{"c", Value::from_content(probe_content(7))}});
    EXPECT_FALSE(content_query_walk(fnd::content::content_new(holder), where({{0, I(7)}})));
}

// ---- the natives -------------------------------------------------------------------------------

std::string first_error(const native_test::SourceResult<Value>& r) {
    return r.is_err() ? std::string(r.error()[0].message.view()) : "(no error)";
}

TEST(SelectorNatives, ScopeAndConstructor) {
    const fnd::scope::Scope s = sel::selector_scope();
    std::vector<std::string> names;
    for (const auto& e : s.entries()) names.push_back(e.name.to_string());
    // The order is part of the expectation, not just the set of names.
    EXPECT_EQ(names, (std::vector<std::string>{"or", "and", "before", "after", "within"}));

    auto a = ArgsBuilder().pos(func_value(probe())).build();
    EXPECT_EQ(native_test::repr(native_test::call_native(sel::kSelectorConstruct, a).value()), "probe");
    auto bad = ArgsBuilder().pos(I(1)).build();
    auto r = native_test::call_native(sel::kSelectorConstruct, bad);
    EXPECT_EQ(first_error(r),
              "expected string, function, label, regex, location, or selector, found integer");
    // The builder gives the first positional argument the span sp(10), the second sp(20) and so
    // on, so this number says that the error points at the first argument. The checks below rely
    // on the same numbering.
    EXPECT_EQ(r.error()[0].span.span, sp(10));
    auto none = ArgsBuilder().build();
    EXPECT_EQ(first_error(native_test::call_native(sel::kSelectorConstruct, none)),
              "missing argument: target");
}

TEST(SelectorNatives, OrAndCollectTheirMembers) {
    auto one = ArgsBuilder().pos(func_value(probe())).build();
    EXPECT_EQ(native_test::repr(native_test::call_native(sel::kSelectorOr, one).value()),
              "selector.or(probe)");
    // The members are an element function, a label and a string, converted one by one with the
    // same rules as the constructor and kept in order.
    auto two = ArgsBuilder().pos(func_value(probe())).pos(Value::from_label(lbl("x"))).pos(S("t")).build();
    EXPECT_EQ(native_test::repr(native_test::call_native(sel::kSelectorAnd, two).value()),
              "selector.and(probe, <x>, regex(\"t\"))");
    // Nested compounds stay nested.
    auto nested =
        ArgsBuilder().pos(sel::selector_value(any_of({elem(probe())}))).pos(func_value(probe())).build();
    EXPECT_EQ(native_test::repr(native_test::call_native(sel::kSelectorOr, nested).value()),
              "selector.or(selector.or(probe), probe)");

    // Every failing member is reported, each at its own value.
    auto bad = ArgsBuilder().pos(func_value(probe())).pos(I(1)).pos(S("")).build();
    auto r = native_test::call_native(sel::kSelectorOr, bad);
    ASSERT_TRUE(r.is_err());
    // Two errors come back for three arguments: the element function is accepted, while the
    // integer at sp(20) and the empty string at sp(30) are reported in argument order.
    ASSERT_EQ(r.error().size(), 2u);
    EXPECT_EQ(r.error()[0].span.span, sp(20));
    EXPECT_EQ(r.error()[1].message.view(), "text selector is empty");
    EXPECT_EQ(r.error()[1].span.span, sp(30));

    auto extra = ArgsBuilder().pos(func_value(probe())).named("foo", I(1)).build();
    // The variadic members are positional, so a named argument is left over and refused by name.
    EXPECT_EQ(first_error(native_test::call_native(sel::kSelectorOr, extra)), "unexpected argument: foo");
}

TEST(SelectorNatives, OrderedSelectors) {
    const Value ctx = func_value(context_elem());
    auto after =
        ArgsBuilder().pos(func_value(probe())).pos(ctx).named("inclusive", native_test::B(false)).build();
    EXPECT_EQ(native_test::repr(native_test::call_native(sel::kSelectorAfter, after).value()),
              "probe.after(context, inclusive: false)");
    // Passing true explicitly gives the same text as leaving the argument out, because true is the
    // default.
    auto before =
        ArgsBuilder().pos(func_value(probe())).pos(ctx).named("inclusive", native_test::B(true)).build();
    EXPECT_EQ(native_test::repr(native_test::call_native(sel::kSelectorBefore, before).value()),
              "probe.before(context)");
    auto within = ArgsBuilder().pos(func_value(probe())).pos(Value::from_label(lbl("x"))).build();
    EXPECT_EQ(native_test::repr(native_test::call_native(sel::kSelectorWithin, within).value()),
              "probe.within(<x>)");

    // Each row gives the native to call and the bound passed as its second argument.
    struct Case {
        const morla_library::foundations::native::NativeFuncRecord* record;
        Value bound;
        std::string message;
    };
    const std::vector<Case> cases = {
        {&sel::kSelectorBefore, S("x"), "text is not locatable"},
        {&sel::kSelectorAfter, regex_value("x"), "text is not locatable"},
        {&sel::kSelectorWithin, func_value(element_of<MarkerElem>()), "marker is not locatable"},
        {&sel::kSelectorWithin, func_value(probe()), "probe is not locatable"},
        {&sel::kSelectorAfter, I(1), "expected label, function, location, or selector, found integer"},
    };
    for (const Case& c : cases) {
        // The first argument is a probe, which is not locatable itself. That is fine here, as the
        // bound is what must be locatable: the same probe is refused in the second position.
        auto a = ArgsBuilder().pos(func_value(probe())).pos(c.bound).build();
        auto r = native_test::call_native(*c.record, a);
        EXPECT_EQ(first_error(r), c.message);
        // The error is read only if there is one; a wrong success has already been reported by the
        // comparison above.
        if (r.is_err()) {
            EXPECT_EQ(r.error()[0].span.span, sp(20));
        }
    }
    auto missing = ArgsBuilder().pos(func_value(probe())).build();
    // The missing bound is named after the parameter, which is "start" for this native.
    EXPECT_EQ(first_error(native_test::call_native(sel::kSelectorAfter, missing)), "missing argument: start");
}

// ---- resolution to one location ----------------------------------------------------------------

Content located(Content c, Location l, std::string_view label) {
    // The content is taken by value, so the edits are made on the helper's own handle, which is
    // then returned.
    c.set_location(l);
    c.set_label(lbl(label));
    return c;
}

TEST(SelectorResolve, LocationsNeedNothing) {
    // A location selector already is the answer. The call succeeds with an empty context and
    // without an introspector, so neither may be required before this case is handled.
    morla_library::engine::Engine engine;  // no introspector, no sink
    const fnd::context::Context none;
    auto r = sel::locatable_selector_resolve_unique(engine, none, Selector::location(loc(4)), sp(50));
    EXPECT_EQ(r.value(), loc(4));
}

TEST(SelectorResolve, AsksTheIntrospectorInAKnownContext) {
    // One label per element gives unique matches, while two elements share level 2, for the
    // ambiguous case.
    const intro_test::DocIntrospector table({located(probe_content(1), loc(1), "a"),
                                             located(probe_content(2), loc(2), "b"),
                                             located(probe_content(2), loc(3), "c")});
    morla_library::diag::Sink sink;
    morla_library::engine::Engine engine;
    engine.introspector = &table;
    engine.sink = &sink;
    // The context has a location but no styles. The location is not in the table, so it does no
    // more than make the context known.
    const fnd::context::Context located_ctx(loc(9), nullptr);

    // Without context: the context error at the span, with both hints.
    auto unknown =
        sel::locatable_selector_resolve_unique(engine, fnd::context::Context(), elem(probe()), sp(50));
    ASSERT_TRUE(unknown.is_err());
    EXPECT_EQ(unknown.error()[0].message.view(), "can only be used when context is known");
    EXPECT_EQ(unknown.error()[0].hints.size(), 2u);
    EXPECT_EQ(unknown.error()[0].span.span, sp(50));
    // The context is checked before the introspector is asked, so a refused call leaves no
    // question behind in the sink.
    EXPECT_TRUE(sink.introspections().empty());

    EXPECT_EQ(sel::locatable_selector_resolve_unique(engine, located_ctx, Selector::label(lbl("b")), sp(51))
                  .value(),
              loc(2));
    // The filter matches the elements at loc(2) and loc(3). More than one match is an error at the
    // span of the call, and not a choice of the first.
    auto many = sel::locatable_selector_resolve_unique(engine, located_ctx, where({{0, I(2)}}), sp(52));
    EXPECT_EQ(many.error()[0].message.view(), "selector matches multiple elements");
    EXPECT_EQ(many.error()[0].span.span, sp(52));

    // Every question is recorded, answered or not.
    ASSERT_EQ(sink.introspections().size(), 2u);
    // static_cast checks nothing at run time. It is valid because resolving a selector records
    // this kind of question, which the type_id comparison confirms. Index 1 is the ambiguous
    // query, as index 0 belongs to the label query before it.
    const auto& rec = static_cast<const sel::QueryUniqueIntrospection&>(*sink.introspections()[1]);
    EXPECT_EQ(rec.type_id(), sel::QueryUniqueIntrospection::kind_id());
    EXPECT_EQ(rec.span, sp(52));
    EXPECT_EQ(rec.selector, where({{0, I(2)}}));
    // A record built separately from the same selector and span must be equal and hash alike, so
    // equality rests on the contents. The label query recorded first differs in both and must not
    // be equal.
    const sel::QueryUniqueIntrospection same(where({{0, I(2)}}), sp(52));
    EXPECT_TRUE(rec.equals(same));
    EXPECT_EQ(rec.hash(), same.hash());
    EXPECT_FALSE(rec.equals(*sink.introspections()[0]));
    std::string debug;
    // The text is written into the string passed in; it shows the selector in its usual
    // representation and the span as its raw number.
    rec.debug(debug);
    EXPECT_EQ(debug, "QueryUniqueIntrospection { selector: probe.where(level: 2), span: Span(" +
                         std::to_string(sp(52).raw()) + ") }");

    // The empty introspector finds nothing.
    const morla_library::introspection::introspector::EmptyIntrospector empty;
    engine.introspector = &empty;
    // This label was found in the table above, so the failure comes from the introspector that was
    // swapped in. No match is an error too: resolution succeeds for exactly one match.
    auto nothing =
        sel::locatable_selector_resolve_unique(engine, located_ctx, Selector::label(lbl("b")), sp(53));
    EXPECT_EQ(nothing.error()[0].message.view(), "selector does not match any element");
}

TEST(SelectorResolve, MemoisedResolutionDependsOnTheAnswer) {
    // Both documents answer the same query, but with different locations, so a result cached for
    // one is wrong for the other.
    const intro_test::DocIntrospector first({located(probe_content(1), loc(1), "a")});
    const intro_test::DocIntrospector second({located(probe_content(1), loc(2), "a")});
    // The memo is static and outlives a single run of the test. A new round number gives a new
    // key, so a repeated run finds no entries of the previous one and the count of runs below
    // still holds.
    static platform_memo::Memo<std::uint64_t> memo("selector-test-resolve");
    static std::uint64_t round = 0;  // a fresh key when the test is repeated
    const Hash128 key{42, ++round};
    int runs = 0;
    // The key is the same for both tables. What separates the two results is the answer that the
    // introspector gave during the run.
    auto resolve = [&](const intro_test::DocIntrospector& table) {
        morla_library::diag::Sink sink;
        const fnd::context::Context ctx(loc(9), nullptr);
        return memo.call(
            key,
            [&](const morla_library::engine::TrackedIntrospector& i,
                const morla_library::engine::TrackedSink& s, const fnd::context::Context& c) {
                // Counts the runs of the body; a result served from the memo leaves the number as
                // it is.
                ++runs;
                // The engine is built inside the body from the tracked arguments, so the questions
                // pass through them and become known to the memo. Using the captured table
                // directly would hide the dependency and let the result of one document be served
                // for the other.
                morla_library::engine::Engine engine;
                engine.introspector = i;
                engine.sink = s;
                // The memo holds a 64-bit number, so the low half of the location's hash stands
                // for the whole location.
                return sel::locatable_selector_resolve_unique(engine, c, Selector::label(lbl("a")), sp(60))
                    .value()
                    .hash()
                    .lo;
            },
            morla_library::engine::TrackedIntrospector(table), morla_library::engine::TrackedSink(sink), ctx);
    };
    EXPECT_EQ(resolve(first), loc(1).hash().lo);
    EXPECT_EQ(resolve(second), loc(2).hash().lo);  // a different answer: run again
    // The entry of the first document is still there after the second was added, so this call is
    // answered from the memo.
    EXPECT_EQ(resolve(first), loc(1).hash().lo);
    // Three calls but two runs: one for each document, and none for the return to the first.
    EXPECT_EQ(runs, 2);
}

}  // namespace
