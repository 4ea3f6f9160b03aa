// The value model: copying and ownership, field access, types and payload
// equality.
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/array.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"

namespace {

using namespace morla_library::foundations;
using morla_library::layout::Abs;
using morla_library::layout::Alignment;
using morla_library::layout::Em;
using morla_library::layout::HAlignment;
using morla_library::layout::Length;
using morla_library::layout::Ratio;
using morla_library::layout::Rel;
using morla_library::layout::VAlignment;
using morla_library::visualize::Color;
using morla_library::visualize::ColorSpace;
using morla_library::visualize::LineCap;
using morla_library::visualize::Stroke;

// The number of components is free and trailing zeros are kept as given, which the equality and
// hash tests rely on.
Version version_of(std::initializer_list<std::uint32_t> c) {
    return Version(morla_utils::CowVec<std::uint32_t>(c));
}

// The numbers are fixed by hand, so inserting or moving a kind fails here. Code that casts between
// index and kind, like the loop in the RecordsAndNames test, depends on this order.
TEST(ValueModel, KindsKeepTheirFixedIndices) {
    EXPECT_EQ(kind_index(ValueKind::None), 0);
    EXPECT_EQ(kind_index(ValueKind::Color), 10);
    EXPECT_EQ(kind_index(ValueKind::Str), 15);
    EXPECT_EQ(kind_index(ValueKind::Content), 21);
    EXPECT_EQ(kind_index(ValueKind::Module), 28);
    EXPECT_EQ(kind_index(ValueKind::Dyn), 29);
    // Values are stored in bulk in arrays and dictionaries, so a payload that makes every Value
    // larger should not slip in unnoticed.
    EXPECT_EQ(sizeof(Value), 24u);
}

TEST(ValueModel, ClonesOfCheapPayloadsTouchNoCount) {
    // An inline string, an empty array and an empty version have no count.
    Value s = Value::from_str("fifteen bytes!!");
    // The text has exactly 15 bytes, the longest that is expected to fit inline. The assertion
    // guards the premise of the test: on the heap, the copy below would raise a count.
    ASSERT_TRUE(s.as_str().is_inline());
    Value s2 = s;
    EXPECT_TRUE(s.as_str().is_inline());
    EXPECT_EQ(s2.as_str(), "fifteen bytes!!");

    Value a = Value::from_array(Array());
    Value a2 = a;
    // Still unique although a2 is a copy, because an empty array has no buffer that the two could
    // share.
    EXPECT_TRUE(a.as_array().is_unique());

    Value v = Value::from_version(Version());
    Value v2 = v;
    EXPECT_TRUE(v.as_version().components().is_unique());
}

TEST(ValueModel, ClonesShareAndDropsReleaseHeapPayloads) {
    // Too long for the inline form, so the text lives in a counted heap buffer.
    Value s = Value::from_str("a string longer than fifteen bytes");
    {
        Value copy = s;
        // The inner scope keeps a second owner alive. Once it ends, the original must be the only
        // owner again.
        EXPECT_FALSE(s.as_str().is_unique());
        EXPECT_TRUE(copy.as_str().ptr_eq(s.as_str()));
    }
    EXPECT_TRUE(s.as_str().is_unique());

    Array items;
    items.push_back(Value::from_int(1));
    Value a = Value::from_array(items);
    // Releases the local's share of the buffer. Otherwise it would still count as an owner and the
    // uniqueness check further down would fail.
    items = Array();
    Value b = a;
    EXPECT_FALSE(a.as_array().is_unique());
    // Assigning over b must drop its old payload, which is what makes a the only owner again.
    b = Value::none();
    EXPECT_TRUE(a.as_array().is_unique());

    Value moved = std::move(a);
    // A moved-from Value is guaranteed to be none, so reading it here is allowed, and its
    // destructor has nothing left to release.
    EXPECT_TRUE(a.is_none());
    EXPECT_EQ(moved.as_array()[0].as_int(), 1);
}

TEST(ValueModel, DeeplyNestedValuesDropWithoutRecursion) {
    // 200,000 levels of arrays in dictionaries: a recursive drop would
    // run out of stack long before the end.
    Value v = Value::from_int(1);
    for (int i = 0; i < 200'000; ++i) {
        morla_library::foundations::dict::Dict d;
        // Each round wraps the value in an array and that array in a dictionary, so the finished
        // value nests two containers per round.
        d.insert(morla_library::foundations::Str("a"), Value::from_array(Array({std::move(v)})));
        v = Value::from_dict(std::move(d));
    }
    // The assignment drops the whole nest at this point, inside the test body, and not at the end
    // of the scope.
    v = Value::none();
    EXPECT_TRUE(v.is_none());
}

// Hashing, comparing and printing recurse, unlike the drop. They must therefore stop at a depth
// limit with an error that can be caught, before the stack runs out.
TEST(ValueModel, WalksOfTooDeepValuesStopWithAValueLimitError) {
    auto deep = [] {
        Value v = Value::from_int(1);
        for (int i = 0; i < 100'000; ++i) v = Value::from_array(Array({std::move(v)}));
        return v;
    };
    // On a stack of the size of a default main thread.
    morla_utils::run_with_main_stack([&] {
        // Two values built separately share no buffer, so values_equal can't answer early from
        // equal pointers and has to descend.
        Value v = deep();
        Value w = deep();
        morla_utils::Hasher h;
        // The same hasher is used again after a walk that broke off. That is fine here, since its
        // result is never read.
        EXPECT_THROW(value_hash(v, h), ValueLimitError);
        EXPECT_THROW(value_identity_hash(v, h), ValueLimitError);
        EXPECT_THROW(values_equal(v, w), ValueLimitError);
        EXPECT_THROW(morla_library::foundations::repr::value_repr(v), ValueLimitError);
        // The guard unwinds: shallow values work afterwards.
        EXPECT_TRUE(values_equal(Value::from_int(1), Value::from_int(1)));
    });
}

TEST(ValueModel, ValuesHeldByStaticsDropAtExit) {
    // Dropped after the thread's own storage is gone; must not touch it.
    static Value held = [] {
        Value v = Value::from_int(1);
        // Both slots hold the same buffer, so three rounds give a nest with shared parts at every
        // level. The drop at exit must handle counts as well as depth.
        for (int i = 0; i < 3; ++i) v = Value::from_array(Array({v, v}));
        return v;
    }();
    // Only confirms that the value was built. The real check is that the process ends without a
    // crash after the tests.
    EXPECT_EQ(held.as_array().size(), 2u);
}

TEST(ValueModel, RelativeColorsAndDynamicsRoundTrip) {
    Rel r{Ratio(0.5), Length::from_abs(Abs::pt(1))};
    Value rv = Value::from_rel(r);
    // Reads back from a copy and not from the original, so the payload has to survive copying as
    // well as storing.
    Value rc = rv;
    EXPECT_EQ(rc.as_rel(), r);

    Color c = Color::in_space(ColorSpace::Srgb, {1.0f, 0.5f, 0.25f, 1.0f});
    Value cv = Value::from_color(c);
    EXPECT_TRUE(morla_library::visualize::color_eq(cv.as_color(), c));

    auto* colorant = new morla_library::visualize::SpotColorant();
    colorant->name = "Pantone 123";
    // The colour takes a count of its own on the colorant. Only then may the creator give up the
    // one it got from new.
    Color spot = Color::spot(*colorant, Ratio(0.3));
    colorant->arc_release();  // the colour holds the only count now
    Value sv = Value::from_color(spot);
    Value sv2 = sv;
    Color back = sv2.as_color();
    EXPECT_EQ(back.kind(), morla_library::visualize::ColorKind::Spot);
    // The local pointer has given up its count, so the name can be read only because the colours
    // and values still hold theirs.
    EXPECT_EQ(back.colorant()->name, "Pantone 123");
    EXPECT_EQ(back.tint(), Ratio(0.3));
}

TEST(ValueModel, FieldAccess) {
    Value len = Value::from_length(Length{Abs::pt(2), Em(1.5)});
    // The "abs" part is again a length, with its em part set to zero. The "em" part is a plain
    // number, so 1.5em reads as the float 1.5.
    auto abs = value_field(len, "abs");
    ASSERT_TRUE(abs.is_ok());
    EXPECT_EQ(abs->as_length(), Length::from_abs(Abs::pt(2)));
    auto em = value_field(len, "em");
    ASSERT_TRUE(em.is_ok());
    EXPECT_EQ(em->as_float(), 1.5);

    Value rel = Value::from_rel(Rel{Ratio(0.5), Length::from_abs(Abs::pt(1))});
    EXPECT_EQ(value_field(rel, "ratio")->as_ratio(), Ratio(0.5));
    EXPECT_EQ(value_field(rel, "length")->as_length(), Length::from_abs(Abs::pt(1)));

    Value ver = Value::from_version(version_of({1, 2}));
    EXPECT_EQ(value_field(ver, "minor")->as_int(), 2);
    // A component that was not given is an error and does not read as 0, although 1.2 and 1.2.0
    // compare as equal.
    EXPECT_EQ(value_field(ver, "patch").error().message(), "unknown version component");

    // A type without any fields and a type that lacks this one field give different messages. Both
    // use the long type name, "integer" and not "int".
    EXPECT_EQ(value_field(Value::from_int(5), "foo").error().message(),
              "cannot access fields on type integer");
    EXPECT_EQ(value_field(len, "foo").error().message(), "length does not contain field \"foo\"");
}

TEST(ValueModel, StrokeAndAlignmentFields) {
    Stroke s;
    s.thickness = Length::from_abs(Abs::pt(2));
    Value sv = value_from_dynamic(s);
    // A stroke field that was never set reads as auto, so a script can tell it from one set to a
    // value.
    EXPECT_TRUE(value_field(sv, "cap")->is_auto());
    EXPECT_TRUE(value_field(sv, "paint")->is_auto());
    EXPECT_EQ(value_field(sv, "thickness")->as_length(), Length::from_abs(Abs::pt(2)));
    s.cap = LineCap::Round;
    // The dash has two levels: unset, which reads as auto, and set to an empty optional, which
    // means "no dash" and reads as none.
    s.dash = std::optional<morla_library::visualize::DashPattern>();
    Value sv2 = value_from_dynamic(s);
    EXPECT_EQ(value_field(sv2, "cap")->as_str(), "round");
    EXPECT_TRUE(value_field(sv2, "dash")->is_none());
    EXPECT_EQ(value_field(sv2, "foo").error().message(), "stroke does not contain field \"foo\"");

    Value al = value_from_dynamic(Alignment::horizontal(HAlignment::Left));
    // An alignment with one axis gives none for the other and no error.
    EXPECT_TRUE(value_field(al, "y")->is_none());
    Value x = *value_field(al, "x");
    // The "x" part is itself an alignment and not a string. The assertion comes first because
    // as_dynamic() needs a value of this kind.
    ASSERT_TRUE(x.is(ValueKind::Dyn));
    EXPECT_EQ(*x.as_dynamic().downcast<Alignment>(), Alignment::horizontal(HAlignment::Left));
    Value both = value_from_dynamic(Alignment::both(HAlignment::Right, VAlignment::Bottom));
    EXPECT_EQ(*value_field(both, "y")->as_dynamic().downcast<Alignment>(),
              Alignment::vertical(VAlignment::Bottom));
}

TEST(ValueModel, DynamicIdentityAndCopyOnWrite) {
    Value al = value_from_dynamic(Alignment::horizontal(HAlignment::Left));
    Value st = value_from_dynamic(Stroke{});
    const dynamic::Dynamic& a = al.as_dynamic();
    EXPECT_TRUE(a.is<Alignment>());
    EXPECT_FALSE(a.is<Stroke>());
    // Asking for the wrong type gives a null pointer and does not throw, so callers must check
    // before they dereference.
    EXPECT_EQ(a.downcast<Stroke>(), nullptr);
    // Different payload types are unequal, and so is a value that is not dynamic. Neither case is
    // an error.
    EXPECT_FALSE(dynamic::dynamic_equals(a, st));
    EXPECT_FALSE(dynamic::dynamic_equals(a, Value::from_int(1)));
    EXPECT_TRUE(dynamic::dynamic_equals(a, value_from_dynamic(Alignment::horizontal(HAlignment::Left))));
    EXPECT_FALSE(dynamic::dynamic_equals(a, value_from_dynamic(Alignment::horizontal(HAlignment::Right))));
    // Records are compared by address, as each type has a single record object. A dynamic value
    // reports the type of its payload.
    EXPECT_EQ(&value_type(al), &ty::kAlignmentType);
    EXPECT_EQ(&value_type(st), &ty::kStrokeType);

    Value copy = al;
    // The copy shares its payload with the original until here. downcast_mut must separate the two
    // before it hands out a writable pointer, or the write below would change both.
    Alignment* m = copy.as_dynamic().downcast_mut<Alignment>();
    *m = Alignment::horizontal(HAlignment::Center);
    EXPECT_EQ(*al.as_dynamic().downcast<Alignment>(), Alignment::horizontal(HAlignment::Left));
    EXPECT_EQ(*copy.as_dynamic().downcast<Alignment>(), Alignment::horizontal(HAlignment::Center));
}

TEST(ValueModel, PayloadEqualities) {
    // Missing components count as zero, so any number of trailing zeros makes no difference, while
    // a third component of 1 does.
    EXPECT_TRUE(version::version_eq(version_of({1, 2}), version_of({1, 2, 0, 0})));
    EXPECT_FALSE(version::version_eq(version_of({1, 2}), version_of({1, 2, 1})));

    bytes::Bytes b1(std::vector<std::uint8_t>{1, 2, 3});
    bytes::Bytes b2(std::vector<std::uint8_t>{1, 2, 3});
    // The buffers are separate, so equality has to come from the bytes and not from the address.
    EXPECT_TRUE(bytes::lazy_hash_dyn_eq(b1, b2));
    // b1 is passed as a copy and stays in use, so its buffer has two owners. The join must write
    // to a new buffer.
    bytes::Bytes joined = bytes::bytes_join(b1, b2);
    EXPECT_EQ(joined.size(), 6u);
    EXPECT_EQ(b1.size(), 3u);  // shared: not changed in place

    using symbol::Symbol;
    using symbol::SymbolVariant;
    static constexpr SymbolVariant kList[] = {{"", "→", {}}, {"double", "⇒", {}}};
    static constexpr SymbolVariant kCopy[] = {{"", "→", {}}, {"double", "⇒", {}}};
    // Two arrays at different addresses: symbols are equal when their variants are, wherever the
    // lists are stored.
    EXPECT_TRUE(symbol::symbol_eq(Symbol::from_static(kList), Symbol::from_static(kCopy)));
    // The symbols look the same by default, but one has a further variant and the other none, so
    // they are not interchangeable.
    EXPECT_FALSE(symbol::symbol_eq(Symbol::from_static(kList), Symbol::single(U'→')));
    EXPECT_EQ(symbol::symbol_get(Symbol::from_static(kList)), "→");
}

TEST(ValueModel, Joins) {
    // An unshared plain byte vector grows in place.
    bytes::Bytes left(std::vector<std::uint8_t>{1});
    // The move passes on the only share of the buffer, which is the condition for appending
    // without a copy.
    bytes::Bytes grown = bytes::bytes_join(std::move(left), bytes::Bytes(std::vector<std::uint8_t>{2, 3}));
    EXPECT_EQ(grown.size(), 3u);
    EXPECT_EQ(grown.as_slice()[2], 3);
    bytes::Bytes empty;
    // With nothing on the left, the right side comes back as it is, with the same buffer and no
    // copy.
    EXPECT_TRUE(bytes::bytes_join(empty, grown).ptr_eq(grown));

    Array a{Value::from_int(1)};
    Array b{Value::from_str("a string that lives on the heap")};
    // A second owner of b's buffer. The join may then only copy items out of it: moving them would
    // leave none in the array kept here.
    Array keep = b;
    Array ab = array::array_join(a, b);
    ASSERT_EQ(ab.size(), 2u);
    EXPECT_EQ(keep.size(), 1u);
    EXPECT_EQ(keep[0].as_str(), "a string that lives on the heap");

    dict::Dict x, y;
    x.insert("a", Value::from_int(1));
    x.insert("b", Value::from_int(2));
    y.insert("c", Value::from_int(3));
    y.insert("a", Value::from_int(10));
    dict::Dict xy = dict::dict_join(x, y);
    // Three keys and not four, since "a" is in both.
    ASSERT_EQ(xy.size(), 3u);
    // On a clash the right side's value wins, 10 over 1, but the key keeps the place it had on the
    // left.
    EXPECT_EQ(xy.map().entries()[0].first, "a");
    EXPECT_EQ(xy.get("a")->as_int(), 10);
    EXPECT_EQ(x.get("a")->as_int(), 1);

    EXPECT_EQ(str::str_join("ab", "cd"), "abcd");
}

// Forty keys, inserted in rising order, so the key "k" plus i is expected at position i.
TEST(ValueModel, DictionaryKeepsOrderAndFindsKeys) {
    dict::Dict d;
    for (int i = 0; i < 40; ++i)
        d.insert(Str(std::string("k").append(std::to_string(i))), Value::from_int(i));
    d.insert("k3", Value::from_int(300));  // keeps its position
    ASSERT_EQ(d.size(), 40u);
    EXPECT_EQ(d.map().entries()[3].first, "k3");
    EXPECT_EQ(d.get("k3")->as_int(), 300);
    EXPECT_EQ(d.get("k39")->as_int(), 39);
    EXPECT_EQ(d.get("nope"), nullptr);

    // Shares the entries with d. The removal below must detach first, or d would lose the key too.
    dict::Dict shared = d;
    auto removed = shared.remove("k0");
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->as_int(), 0);
    EXPECT_EQ(shared.size(), 39u);
    EXPECT_EQ(d.size(), 40u);  // copy-on-write
    // Removing the first entry moves "k39" from position 39 to 38. The lookup must follow the
    // shift, and the remaining keys keep their order.
    EXPECT_EQ(shared.get("k39")->as_int(), 39);
    EXPECT_EQ(shared.map().entries()[0].first, "k1");
}

// Shared buffers are hashed once per walk; the hash must not tell whether a
// buffer was shared.
TEST(ValueModel, HashesDoNotDependOnSharing) {
    // Runs both kinds of hash with fresh hashers, so that one comparison covers the two walks.
    auto hashes = [](const Value& v) {
        morla_utils::Hasher structural;
        value_hash(v, structural);
        morla_utils::Hasher identity;
        value_identity_hash(v, identity);
        return std::pair(structural.finish128(), identity.finish128());
    };
    auto pair = [](Value a, Value b) { return Value::from_array(Array({std::move(a), std::move(b)})); };
    // Each call builds new buffers with equal content, while copying one result shares its
    // buffers. This difference is what the test is about.
    auto leaf = [] {
        dict::Dict d;
        d.insert(Str("k"), Value::from_array(Array({Value::from_int(1), Value::from_str("two")})));
        return Value::from_dict(std::move(d));
    };
    const Value shared = leaf();
    const Value with_shared = pair(pair(shared, shared), shared);
    const Value unshared = pair(pair(leaf(), leaf()), leaf());
    EXPECT_EQ(hashes(with_shared), hashes(unshared));
    // And twice in a row: nothing of one walk is left for the next.
    EXPECT_EQ(hashes(with_shared), hashes(unshared));
    // Guards against hashes that match by ignoring content: with one part replaced, the result
    // must change.
    EXPECT_NE(hashes(with_shared), hashes(pair(pair(shared, shared), Value::from_int(1))));

    // Long texts held by many items: the same, past the memory's threshold.
    const Value text = Value::from_str(Str(std::string(5000, 't')));
    Array many, copies;
    for (int i = 0; i < 200; ++i) {
        many.push_back(text);
        // A new string in each round, so the 200 texts of 5,000 bytes are 200 buffers here and a
        // single one in the other array.
        copies.push_back(Value::from_str(Str(std::string(5000, 't'))));
    }
    EXPECT_EQ(hashes(Value::from_array(many)), hashes(Value::from_array(copies)));
    EXPECT_TRUE(values_equal(Value::from_array(many), Value::from_array(copies)));

    // `a = (a, a)` sixty times: hashed and compared at once.
    Value a = Value::from_int(1);
    Value b = Value::from_int(1);
    // Sixty doublings make 2^60 leaves, about 10^18, from only sixty small arrays. A walk that
    // visits shared buffers again each time would never finish.
    for (int i = 0; i < 60; ++i) {
        a = pair(a, a);
        // b has its own buffers, so the comparison can't stop at equal addresses. It has to
        // remember which pairs it has already compared.
        b = pair(b, b);
    }
    EXPECT_EQ(hashes(a), hashes(b));
    EXPECT_TRUE(values_equal(a, b));
}

TEST(ValueModel, HashesFollowEquality) {
    auto hash = [](const Value& v) {
        morla_utils::Hasher h;
        value_hash(v, h);
        return h.finish128();
    };
    // These versions are equal, so their hashes must be equal too: trailing zeros may not enter
    // the hash.
    EXPECT_EQ(hash(Value::from_version(version_of({1, 2}))),
              hash(Value::from_version(version_of({1, 2, 0}))));
    EXPECT_EQ(hash(Value::from_str("abc")), hash(Value::from_str(std::string_view("abc"))));
    // The kind is part of the hash, so the integer 1 and the float 1.0 differ.
    EXPECT_NE(hash(Value::from_int(1)), hash(Value::from_float(1.0)));

    dict::Dict ab, ba;
    ab.insert("a", Value::from_int(1));
    ab.insert("b", Value::from_int(2));
    ba.insert("b", Value::from_int(2));
    ba.insert("a", Value::from_int(1));
    // The entries are the same but were inserted in another order. The hash must not depend on
    // that order, though the dictionary remembers it.
    EXPECT_EQ(hash(Value::from_dict(ab)), hash(Value::from_dict(ba)));
}

TEST(ValueModel, ElementFunctionsThatShareANameHashApart) {
    // Three elements named "item": as functions and in selectors they are
    // told apart, though their hashes are made from names, not addresses.
    namespace model = morla_library::model;
    const content::ElementRecord* items[] = {&content::element_of<model::list::ListItem>(),
                                             &content::element_of<model::enum_::EnumItem>(),
                                             &content::element_of<model::terms::TermItem>()};
    std::vector<morla_utils::Hash128> seen;
    for (const content::ElementRecord* item : items) {
        // Guards the premise: if one of the elements had another name, distinct hashes would prove
        // nothing.
        ASSERT_EQ(item->name, "item");
        const Value f = Value::from_func(func::Func::element(*item));
        morla_utils::Hasher structural, identity, selector;
        value_hash(f, structural);
        value_identity_hash(f, identity);
        selector::selector_hash(selector::Selector::elem(*item), selector);
        seen.push_back(structural.finish128());
        seen.push_back(identity.finish128());
        seen.push_back(selector.finish128());
    }
    // Compares all 36 pairs of the nine hashes. That covers the three elements as well as the
    // three ways of hashing one element, which must not collide either.
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

TEST(Types, RecordsAndNames) {
    struct Case {
        Value value;
        std::string_view name;
        std::string_view long_name;
    };
    Case cases[] = {
        {Value::from_int(1), "int", "integer"},
        {Value::from_str("a"), "str", "string"},
        {Value::from_rel(Rel{}), "relative", "relative length"},
        {Value::none(), "none", "none"},
        {Value::from_type_record(ty::kIntType), "type", "type"},
        {Value::from_dict(dict::Dict()), "dictionary", "dictionary"},
        {value_from_dynamic(Stroke{}), "stroke", "stroke"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(value_type(c.value).name, c.name);
        EXPECT_EQ(value_type(c.value).long_name, c.long_name);
    }
    // The variant records follow the variant order.
    for (std::size_t i = 0; i + 1 < kValueKindCount; ++i) {
        EXPECT_EQ(ty::all_type_records()[i], &ty::type_of_kind(static_cast<ValueKind>(i)));
    }
    // More records than kinds, because types held as dynamic payloads have records of their own.
    EXPECT_EQ(ty::all_type_records().size(), 39u);
    EXPECT_EQ(ty::kTilingType.keywords.size(), 1u);
    // The names "none" and "auto" alone would read as the values, so these two types are printed
    // in the form type(...). Other names, like "int", stand for themselves.
    EXPECT_EQ(ty::type_repr(ty::kNoneType), "type(none)");
    EXPECT_EQ(ty::type_repr(ty::kAutoType), "type(auto)");
    EXPECT_EQ(ty::type_repr(ty::kIntType), "int");
}

}  // namespace
