// Content handles, element and field records, structural operations and
// the content fields, casts and methods.
#include "morla_library/foundations/content/content.hpp"

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/content_fields.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"
#include "test_elements.hpp"

namespace {

namespace fnd = morla_library::foundations;
using namespace fnd::content;
using fnd::Str;
using fnd::Value;
using fnd::styles::Property;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using morla_library::text::text_elem_from_str;
using morla_library::text::TextElem;
using native_test::ArgsBuilder;
using native_test::I;
using native_test::S;
using test_elements::Corners;
using test_elements::ProbeElem;

Content text(const char* s) { return text_elem_from_str(Str(s)); }

// Keeps the children exactly as given, so one child still makes a sequence. That differs from
// content_sequence, which hands a single child back unwrapped.
Content seq(std::initializer_list<Content> children) {
    return sequence_new(morla_utils::CowVec<Content>(children));
}

// The texts of a sequence's children, "|"-joined; a lone text as itself.
std::string shape(const Content& c) {
    // Whatever is not text is read as a sequence below, so callers may pass just text and
    // sequences, nested to any depth. A probe or symbol does not fit here.
    if (const auto* t = c.to_packed<TextElem>()) return t->text.to_string();
    std::string out = "[";
    for (const Content& child : c.as<SequenceElem>().children) {
        // A length of 1 means only the opening bracket is there. For a and b the string grows "[",
        // "[a", "[a|", "[a|b", "[a|b]". A first child with empty text would leave the length at 1
        // and get no bar after it.
        if (out.size() > 1) out += '|';
        out += shape(child);
    }
    return out + "]";
}

// Leaving out the level keeps the field unset, which is not the same as any set value: equality,
// field access and repr all tell the two apart. The default body is the shared empty sequence.
Content probe(std::optional<std::int64_t> level = std::nullopt, Content body = Content::empty()) {
    ProbeElem e;
    e.level = level;
    e.body = std::move(body);
    return content_new(std::move(e));
}

Styles one(Property p) { return fnd::styles::styles_from_one(std::move(p)); }

TEST(ContentHandle, EmptyIsOneSharedSequence) {
    Content a = Content::empty();
    Content b = Content::empty();
    // Pointer equality shows that both calls return the same allocation, not just equal content.
    // Code that changes an empty content therefore has to copy it first.
    EXPECT_TRUE(a.ptr_eq(b));
    EXPECT_TRUE(a.is<SequenceElem>());
    EXPECT_EQ(content_repr(a), "[]");
    EXPECT_TRUE(a.span().is_detached());
}

TEST(ContentHandle, CopyOnWriteLeavesOtherHandlesAlone) {
    Content a = probe(3);
    Content b = a;
    // Both handles share one allocation here, so as_mut has to give b its own before it returns a
    // writable reference. Otherwise the level seen through a would change too.
    b.as_mut<ProbeElem>().level = 4;
    EXPECT_FALSE(a.ptr_eq(b));
    EXPECT_EQ(*a.as<ProbeElem>().level, 3);
    EXPECT_EQ(*b.as<ProbeElem>().level, 4);
    // A unique handle is changed in place.
    const ContentHeader* before = &b.header();
    b.as_mut<ProbeElem>().level = 5;
    EXPECT_EQ(&b.header(), before);
}

TEST(ContentHandle, HashIsCachedAndClearedByFieldChangesOnly) {
    Content a = probe(3);
    // The hash is computed lazily: new content has none, and the first call to content_field_hash
    // computes it and stores it in the header.
    EXPECT_FALSE(a.header().hash.get().has_value());
    morla_utils::Hash128 h = content_field_hash(a);
    EXPECT_EQ(*a.header().hash.get(), h);
    // The cached hash covers the fields alone, so a label cannot make it stale.
    a.set_label(fnd::label::label_from_str("x"));
    EXPECT_TRUE(a.header().hash.get().has_value());  // header changes keep it
    // Taking a mutable reference drops the cached hash, since the fields may change through it.
    // Keeping it would make later hashes describe the old level.
    a.as_mut<ProbeElem>().level = 4;
    EXPECT_FALSE(a.header().hash.get().has_value());
    EXPECT_NE(content_field_hash(a), h);
    // A copy carries the header, cached hash included.
    Content b = a;
    // b shares a's allocation, so the mark forces a copy. Fields are equal in both, which is why
    // the cached hash may come along, while the mark stays with b.
    b.mark_rule_applied(70);
    EXPECT_TRUE(b.is_rule_applied(70));
    EXPECT_FALSE(a.is_rule_applied(70));
    EXPECT_EQ(b.header().hash.get(), a.header().hash.get());
}

// Two contents compare alike part by part exactly where their whole hashes
// agree: each part the hash takes (kind, label, location, applied rules
// near and far, fields, span) told apart alone.
TEST(ContentHandle, HashEqualityAgreesWithTheWholeHash) {
    using morla_library::introspection::location::Location;
    const auto whole = [](const Content& c) {
        morla_utils::Hasher h;
        content_hash(c, h);
        return h.finish128();
    };
    const Content base = probe(3, text("body"));
    std::vector<std::pair<std::string, Content>> cases;
    // Each case starts as another handle to base and then has one change applied, which copies
    // where needed. A mismatch in the loop below thus points to a single part.
    const auto variant = [&](std::string name, const std::function<void(Content&)>& change) {
        Content c = base;
        change(c);
        cases.emplace_back(std::move(name), std::move(c));
    };
    variant("same", [](Content&) {});
    // Writing the same level forces a separate allocation with equal fields and no cached hash, so
    // equality here cannot come from comparing pointers.
    variant("copied fields", [](Content& c) { c.as_mut<ProbeElem>().level = 3; });
    variant("field", [](Content& c) { c.as_mut<ProbeElem>().level = 4; });
    variant("nested field", [](Content& c) { c.as_mut<ProbeElem>().body = text("other"); });
    variant("label", [](Content& c) { c.set_label(fnd::label::label_from_str("x")); });
    variant("location", [](Content& c) { c.set_location(Location(morla_utils::Hash128{1, 2})); });
    variant("applied", [](Content& c) { c.mark_rule_applied(1); });
    // Rule 1 lies in the first 64-bit word of the applied set and rule 200 in the fourth, since
    // 200 / 64 is 3. The two are tested apart because a comparison could miss the later words.
    variant("applied far", [](Content& c) { c.mark_rule_applied(200); });
    variant("span", [](Content& c) { c.set_span(morla_syntax::Span(77)); });
    variant("kind", [](Content& c) { c = text("body"); });
    // All 100 ordered pairs of the ten cases are compared, each case with itself included. The
    // second check asks for the same answer with the arguments swapped.
    for (const auto& [na, a] : cases) {
        for (const auto& [nb, b] : cases) {
            EXPECT_EQ(content_hash_eq(a, b), whole(a) == whole(b)) << na << " / " << nb;
            EXPECT_EQ(content_hash_eq(a, b), content_hash_eq(b, a)) << na << " / " << nb;
        }
    }
    // The loop compares two answers with each other, so these two lines pin what the answers are:
    // copied fields are equal to the original, and a changed level is not.
    EXPECT_TRUE(content_hash_eq(cases[0].second, cases[1].second));
    EXPECT_FALSE(content_hash_eq(cases[0].second, cases[2].second));
}

// The whole hash streams its parts as words in a fixed order (kind, label,
// location, applied rules, field hash, span): memo keys and locations are
// made of it, so every mix of parts, after any number of pending bytes,
// must stream what the parts' own words do.
TEST(ContentHandle, WholeHashStreamsItsPartsInOrder) {
    using morla_library::introspection::location::Location;
    // Spells out the expected stream one write at a time. content_hash must feed the hasher the
    // same bytes, so a change to the order or width of a part there has to be matched here, and it
    // changes the hashes of existing content.
    const auto parts = [](const Content& c, morla_utils::Hasher& h) {
        h.write_u64(c.elem().key);
        // A word of 1 or 0 precedes each optional part, so a missing label cannot be confused with
        // the parts that follow it.
        h.write_u64(c.label() ? 1 : 0);
        if (c.label()) fnd::label::label_hash(*c.label(), h);
        h.write_u64(c.location() ? 1 : 0);
        if (c.location()) h.write_hash(c.location()->hash());
        const auto words = c.header().applied.words_view();
        // The word count goes in before the words, which marks where the rule set ends and the
        // field hash begins.
        h.write_u64(words.size());
        for (std::uint64_t w : words) h.write(&w, 8);
        // The fields enter as their finished 128-bit hash, not as raw values, so a cached field
        // hash can be used directly.
        h.write_hash(content_field_hash(c));
        h.write_u64(c.span().raw());
    };
    std::vector<std::pair<std::string, Content>> cases;
    cases.emplace_back("plain", probe(3, text("body")));
    // One content collects parts step by step. The handles stored in cases share its allocation,
    // and each later change copies, so the earlier cases keep their state.
    Content c = probe(3, text("body"));
    c.set_label(fnd::label::label_from_str("a label"));
    cases.emplace_back("label", c);
    c.set_location(Location(morla_utils::Hash128{11, 12}));
    cases.emplace_back("located", c);
    c.mark_rule_applied(1);
    cases.emplace_back("one word of rules", c);
    // The names count 64-bit words up to the highest marked rule: 70 / 64 is 1, so two words are
    // needed, and 200 / 64 is 3, so four.
    c.mark_rule_applied(70);
    cases.emplace_back("two words", c);
    c.mark_rule_applied(200);
    cases.emplace_back("four words", c);
    c.set_span(morla_syntax::Span(77));
    cases.emplace_back("span", c);
    Content unlabelled = probe(1);
    // Rule 130 falls in word 2, which gives three words, and rule 450 below falls in word 7, which
    // gives eight. Neither case has a label or location, so both presence words are 0.
    unlabelled.mark_rule_applied(130);
    cases.emplace_back("three words, no label", unlabelled);
    unlabelled.mark_rule_applied(450);
    cases.emplace_back("eight words", unlabelled);
    for (const auto& [name, content] : cases) {
        // Leads of 0 to 7 bytes cover each offset within an 8-byte word, so writing the parts in
        // bulk must agree with writing them singly even when they do not start on a word boundary.
        for (std::size_t lead = 0; lead < 8; ++lead) {
            morla_utils::Hasher got, want;
            for (std::size_t i = 0; i < lead; ++i) {
                got.write_u8(static_cast<std::uint8_t>(i));
                want.write_u8(static_cast<std::uint8_t>(i));
            }
            content_hash(content, got);
            parts(content, want);
            EXPECT_EQ(got.finish128(), want.finish128()) << name << ", " << lead << " bytes before";
        }
    }
}

// A hash cell keeps a hash whole or not at all: one whose high word is zero
// is not kept (it is computed again), a copy carries the cell's state.
TEST(ContentHandle, HashCellKeepsWholeHashesOnly) {
    HashCell cell;
    EXPECT_FALSE(cell.get().has_value());
    // The second number is the high word. It is zero here, so the cell still reads as empty and
    // the caller simply computes the hash again.
    cell.set(morla_utils::Hash128{5, 0});
    EXPECT_FALSE(cell.get().has_value());
    // A zero low word does not matter: the high word 7 marks the cell as filled.
    cell.set(morla_utils::Hash128{0, 7});
    EXPECT_EQ(cell.get(), (morla_utils::Hash128{0, 7}));
    HashCell copy = cell;
    EXPECT_EQ(copy.get(), (morla_utils::Hash128{0, 7}));
    cell.reset();
    EXPECT_FALSE(cell.get().has_value());
    // Assigning an empty cell over a filled one must clear it. A hash left behind would belong to
    // other fields.
    copy = cell;
    EXPECT_FALSE(copy.get().has_value());
}

// A maybe-content without a value copies, moves and is assigned over as a
// std::optional does; one with a value shares the handle's allocation.
TEST(ContentHandle, MaybeContentActsAsAnOptional) {
    MaybeContent none;
    EXPECT_FALSE(none);
    MaybeContent copied = none;
    // Moving from a maybe-content without a value has no handle to take over, and both sides must
    // read as empty afterwards.
    MaybeContent moved = std::move(copied);
    EXPECT_FALSE(copied.has_value());
    EXPECT_FALSE(moved.has_value());
    MaybeContent from_nullopt = std::nullopt;
    EXPECT_FALSE(from_nullopt);

    const Content a = probe(3);
    MaybeContent held = a;
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->ptr_eq(a));
    MaybeContent other = held;
    EXPECT_TRUE((*other).ptr_eq(a));
    // Assigning none gives up this holder's share of the allocation and nothing more: held and a
    // still refer to it, as the check on held shows.
    other = none;  // a value assigned away
    EXPECT_FALSE(other);
    EXPECT_TRUE(held->ptr_eq(a));
    other = held;  // and back
    // Emptying held after other was assigned from it shows that other owns a share of its own. Its
    // level is still readable below.
    held = MaybeContent();
    EXPECT_FALSE(held);
    ASSERT_TRUE(other);
    EXPECT_EQ(*other->as<ProbeElem>().level, 3);
    // Written through, the held content is copied first.
    MaybeContent changed = a;
    changed->as_mut<ProbeElem>().level = 4;
    EXPECT_EQ(*a.as<ProbeElem>().level, 3);
    EXPECT_EQ(*changed->as<ProbeElem>().level, 4);
}

// A location of any value, the zero one too, is told from none, and the
// element's kind stays readable beside it, through copies and changes.
TEST(ContentHandle, LocationIsToldFromNone) {
    Content a = probe(3);
    EXPECT_FALSE(a.location().has_value());
    const Content unlocated = a;
    // A default location equals the zero one, so absence cannot be encoded as a zero value. It has
    // to be recorded separately.
    a.set_location(fnd::content::Location());
    ASSERT_TRUE(a.location().has_value());
    EXPECT_EQ(*a.location(), fnd::content::Location());
    EXPECT_FALSE(unlocated.location().has_value());
    EXPECT_TRUE(a.is<ProbeElem>() && unlocated.is<ProbeElem>());
    morla_utils::Hasher hl, hu;
    content_hash(a, hl);
    content_hash(unlocated, hu);
    // The hashes differ although the location is zero, because the stream holds the presence word
    // 1 followed by the location, against a plain 0 for none.
    EXPECT_NE(hl.finish128(), hu.finish128());
    Content b = a;
    b.as_mut<ProbeElem>().level = 4;  // a copy keeps the location
    EXPECT_EQ(b.location(), fnd::content::Location());
    // The kind is compared by the address of its element record, which a located content and its
    // copy share.
    EXPECT_EQ(&b.elem(), &a.elem());
    EXPECT_EQ(*b.as<ProbeElem>().level, 4);
}

// Only a located element's allocation holds its location. Locating the one
// handle of an element moves it into an allocation with that room: its
// fields come along, not copied, with its label, marks and cached hash; once
// it has the room, it is located again in place, and its copies keep room
// and location. A shared one is copied and the others stay unlocated.
TEST(ContentHandle, LocatingMovesAnElementIntoRoomOnce) {
    using Loc = fnd::content::Location;
    const Loc here(morla_utils::Hash128{1, 2});
    const Loc there(morla_utils::Hash128{3, 4});
    const auto lab = fnd::label::label_from_str("x");
    Content body = seq({text("a"), text("b")});
    Content a = probe(3, body);
    a.set_label(lab);
    a.mark_rule_applied(0);
    a.mark_rule_applied(70);
    // Hashing before the element is located fills the cache, so the checks below can tell whether
    // the move carried the hash along.
    const Hash128 hash = content_field_hash(a);
    EXPECT_FALSE(a.header().has_room());
    a.set_location(here);
    ASSERT_TRUE(a.header().has_room());
    EXPECT_EQ(a.location(), here);
    // Pointer equality on the body shows that the new allocation holds the same handle and that
    // the nested content was not rebuilt.
    EXPECT_TRUE(a.as<ProbeElem>().body.ptr_eq(body));
    EXPECT_EQ(*a.as<ProbeElem>().level, 3);
    EXPECT_EQ(a.label()->raw(), lab.raw());
    EXPECT_TRUE(a.is_rule_applied(0) && a.is_rule_applied(70) && !a.is_rule_applied(1));
    EXPECT_EQ(a.header().hash.get(), hash);
    EXPECT_EQ(content_field_hash(a), hash);

    // a is still the sole handle and has room by now, so a second location must be written without
    // a new allocation. The header's address would give one away.
    const ContentHeader* placed = &a.header();
    a.set_location(there);
    EXPECT_EQ(&a.header(), placed);
    EXPECT_EQ(a.location(), there);

    Content b = a;
    // The write copies because a and b share the allocation. The copy is made with room, since it
    // has a location to carry.
    b.as_mut<ProbeElem>().level = 4;
    EXPECT_FALSE(b.ptr_eq(a));
    EXPECT_TRUE(b.header().has_room());
    EXPECT_EQ(b.location(), there);
    EXPECT_EQ(a.location(), there);

    const Content shared = probe(5, body);
    Content c = shared;
    // The old allocation cannot be moved from while another handle uses it, so c gets a copy with
    // room and shared stays as it was, without room or location.
    c.set_location(here);
    EXPECT_FALSE(c.ptr_eq(shared));
    EXPECT_EQ(c.location(), here);
    EXPECT_FALSE(shared.location().has_value());
    EXPECT_FALSE(shared.header().has_room());
    EXPECT_TRUE(c.as<ProbeElem>().body.ptr_eq(shared.as<ProbeElem>().body));
    Content d = shared;
    d.as_mut<ProbeElem>().level = 6;  // an unlocated copy takes no room
    EXPECT_FALSE(d.header().has_room());
    EXPECT_FALSE(d.location().has_value());
}

// A header change to what the header already holds keeps a shared handle
// shared; a real change copies and leaves the other handles alone.
TEST(ContentHandle, HeaderChangesCopyOnlyWhatChanges) {
    using Loc = fnd::content::Location;
    const Loc here(morla_utils::Hash128{1, 2});
    const Loc there(morla_utils::Hash128{3, 4});
    const auto lab = fnd::label::label_from_str("x");
    const auto other = fnd::label::label_from_str("y");
    // For one header part, "same" repeats the value that the loop below has already set and
    // "change" gives a new one.
    struct Case {
        const char* what;
        std::function<void(Content&)> same;
        std::function<void(Content&)> change;
    };
    const Case cases[] = {
        {"location", [&](Content& c) { c.set_location(here); }, [&](Content& c) { c.set_location(there); }},
        {"label", [&](Content& c) { c.set_label(lab); }, [&](Content& c) { c.set_label(other); }},
        {"rule 0", [](Content& c) { c.mark_rule_applied(0); }, [](Content& c) { c.mark_rule_applied(1); }},
        {"rule 70", [](Content& c) { c.mark_rule_applied(70); }, [](Content& c) { c.mark_rule_applied(71); }},
    };
    for (const Case& k : cases) {
        Content a = probe(3);
        a.set_location(here);
        a.set_label(lab);
        a.mark_rule_applied(0);
        a.mark_rule_applied(70);
        // The whole hash covers all header parts and the fields, so comparing it before and after
        // catches any change that leaks into a.
        morla_utils::Hasher ha;
        content_hash(a, ha);
        const morla_utils::Hash128 before = ha.finish128();
        Content b = a;
        // Setting a value the header already holds must be noticed before the copy is made.
        // Copying first would lose the sharing for nothing.
        k.same(b);
        EXPECT_TRUE(b.ptr_eq(a)) << k.what;
        k.change(b);
        EXPECT_FALSE(b.ptr_eq(a)) << k.what;
        morla_utils::Hasher h2;
        content_hash(a, h2);
        EXPECT_EQ(h2.finish128(), before) << k.what;
        EXPECT_EQ(a.location(), here) << k.what;
        EXPECT_EQ(a.label()->raw(), lab.raw()) << k.what;
        EXPECT_FALSE(a.is_rule_applied(1) || a.is_rule_applied(71)) << k.what;
        morla_utils::Hasher hb;
        content_hash(b, hb);
        EXPECT_NE(hb.finish128(), before) << k.what;
    }
}
// Eight threads hash one shared content whose cache starts empty, so several may compute and store
// the hash at once. They must all return the same value, for the nested children too.
TEST(ContentHandle, ConcurrentHashingAgrees) {
    Content c = seq({text("a"), text("b"), probe(2)});
    // Each thread writes to its own slot and the slots are read after the joins, so the results
    // need no lock. The index is captured by value because the loop goes on changing it.
    std::vector<morla_utils::Hash128> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] { seen[i] = content_field_hash(c); });
    }
    for (auto& t : threads) t.join();
    for (const auto& h : seen) EXPECT_EQ(h, seen[0]);
}

TEST(ContentStructure, SequenceOfNoneOneAndMany) {
    EXPECT_TRUE(content_sequence({}).ptr_eq(Content::empty()));
    Content a = text("a");
    // The span lets the check below show that a single child comes back as it is, without a
    // wrapping sequence or a new span.
    a.set_span(native_test::sp(7));
    Content same = content_sequence(morla_utils::CowVec<Content>{a});
    EXPECT_TRUE(same.ptr_eq(a));
    EXPECT_EQ(same.span(), a.span());
    EXPECT_EQ(shape(content_sequence(morla_utils::CowVec<Content>{text("a"), text("b")})), "[a|b]");
    EXPECT_EQ(shape(content_sequence_of_three(text("a"), text("b"), text("c"))), "[a|b|c]");
}

// Each side that is a sequence gives its children to the result, and any other side becomes one
// child. The last case shows the limit: the inner [a] is a child of the left side and stays
// nested.
TEST(ContentStructure, ConcatFlattensOneLevel) {
    EXPECT_EQ(shape(content_concat(seq({text("a")}), seq({text("b"), text("c")}))), "[a|b|c]");
    EXPECT_EQ(shape(content_concat(seq({text("a")}), text("b"))), "[a|b]");
    EXPECT_EQ(shape(content_concat(text("a"), seq({text("b"), text("c")}))), "[a|b|c]");
    EXPECT_EQ(shape(content_concat(text("a"), text("b"))), "[a|b]");
    EXPECT_EQ(shape(content_concat(seq({seq({text("a")})}), text("b"))), "[[a]|b]");

    // Repeated += grows one flat sequence.
    Content doc = Content::empty();
    // The first addition starts from the shared empty sequence, so it must not append in place. If
    // it did, the text would turn up in every empty content, which the last check rules out.
    for (int i = 0; i < 5; ++i) content_add_assign(doc, text("x"));
    EXPECT_EQ(shape(doc), "[x|x|x|x|x]");
    EXPECT_EQ(shape(Content::empty()), "[]");  // the shared empty one is untouched
}

TEST(ContentStructure, ConcatCopiesSharedSequences) {
    Content left = seq({text("a")});
    const ContentHeader* allocation = &left.header();
    // Moving the only handle in lets the right side be appended to the existing allocation, which
    // keeps repeated joining cheap.
    Content joined = content_concat(std::move(left), text("b"));
    EXPECT_EQ(&joined.header(), allocation);

    Content shared = seq({text("a")});
    // With further handles alive, the join has to copy the children before it appends. kept must
    // still show one child.
    Content kept = shared;
    EXPECT_EQ(shape(content_concat(shared, text("b"))), "[a|b]");
    EXPECT_EQ(shape(kept), "[a]");

    Content right = seq({text("b")});
    // The same holds for a shared right side: the text before it must not be inserted into the
    // children that right_kept sees.
    Content right_kept = right;
    EXPECT_EQ(shape(content_concat(text("a"), right)), "[a|b]");
    EXPECT_EQ(shape(right_kept), "[b]");
}

TEST(ContentStructure, Repeat) {
    Content a = text("a");
    // Zero repeats give the shared empty content and one gives the same handle back, so neither
    // allocates a sequence.
    EXPECT_TRUE(content_repeat(a, 0).value().ptr_eq(Content::empty()));
    EXPECT_TRUE(content_repeat(a, 1).value().ptr_eq(a));
    Content three = content_repeat(a, 3).value();
    EXPECT_EQ(shape(three), "[a|a|a]");
    // The children are handles to one allocation, so three repeats cost three handles and not
    // three copies of the text.
    EXPECT_TRUE(three.as<SequenceElem>().children[1].ptr_eq(a));
    // The count is the largest 64-bit value. It has to be refused with an error before any storage
    // is sized from it, where the arithmetic could overflow.
    auto huge = content_repeat(a, UINT64_MAX);
    ASSERT_TRUE(huge.is_err());
    EXPECT_EQ(huge.error().message(), "cannot repeat this content 18446744073709551615 times");
}

TEST(ContentEquality, FieldsDecideAndHeadersDoNot) {
    EXPECT_TRUE(content_equals(probe(2, text("a")), probe(2, text("a"))));
    EXPECT_FALSE(content_equals(probe(2, text("a")), probe(3, text("a"))));
    EXPECT_FALSE(content_equals(probe(2), probe()));  // set vs not set
    // Both hold the text "a", but one is a text element and the other a symbol, and a difference
    // in kind is enough to make them unequal.
    EXPECT_FALSE(content_equals(text("a"), fnd::symbol::symbol_elem_from_str(Str("a"))));

    Content labelled = probe(2);
    labelled.set_label(fnd::label::label_from_str("l"));
    labelled.set_location(Location(morla_utils::Hash128{1, 2}));
    EXPECT_TRUE(content_equals(labelled, probe(2)));
    morla_utils::Hasher h1, h2;
    content_hash(labelled, h1);
    content_hash(probe(2), h2);
    // Equal contents can have different whole hashes, because label and location go into the hash
    // and not into content_equals. Where both must agree, content_hash_eq is the matching
    // comparison.
    EXPECT_NE(h1.finish128(), h2.finish128());

    // Synthesized fields never take part.
    Content a = probe(2);
    a.as_mut<ProbeElem>().note = Str("x");
    EXPECT_TRUE(content_equals(a, probe(2)));

    // Styled content compares its children only.
    Content s1 =
        fnd::styles::content_styled_with_map(text("a"), one(fnd::element::property<ProbeElem, 0>(1)));
    Content s2 =
        fnd::styles::content_styled_with_map(text("a"), one(fnd::element::property<ProbeElem, 0>(9)));
    EXPECT_TRUE(content_equals(s1, s2));
}

TEST(ContentTraverse, CollectsTextDepthFirstButNotFromDictionaries) {
    Content styled =
        fnd::styles::content_styled_with_map(text("c"), one(fnd::element::property<ProbeElem, 0>(1)));
    Content p = probe(1, text("d"));
    fnd::dict::Dict d;
    d.insert(Str("k"), Value::from_content(text("hidden")));
    // The dictionary sits in a field of the probe, and its text must not be collected even though
    // the probe's body is.
    p.as_mut<ProbeElem>().data = Value::from_dict(d);
    Content c = seq({text("a"), fnd::symbol::symbol_elem_from_char(U'β'), styled, p});
    std::string out;
    content_traverse(c, out);
    // The order follows the tree: a, the symbol's character, the text inside the styled content,
    // then the probe's body.
    EXPECT_EQ(out, "aβcd");

    // Deep nesting is walked without recursion.
    Content deep = text("x");
    // A walk with one call per level would need 100000 nested calls here and could exhaust the
    // stack. Releasing the chain at the end of the test goes just as deep.
    for (int i = 0; i < 100000; ++i) deep = probe(std::nullopt, deep);
    out.clear();
    content_traverse(deep, out);
    EXPECT_EQ(out, "x");
}

TEST(ContentTraverse, SharedContentIsWalkedOnceAndItsTextRepeated) {
    Content shared = seq({text("a"), text("b")});
    Content c = seq({shared, probe(1, shared), shared});
    std::string out = "> ";
    content_traverse(c, out);
    // The traversal appends to the string it is given, so the prefix stays. The shared "ab"
    // appears three times, once of them through the probe's body.
    EXPECT_EQ(out, "> ababab");

    // `a = [#a #a]` sixty times: empty at once, or too large at once.
    Content empty = seq({});
    Content big = text("x");
    // Each round doubles the text but adds one node, so big stands for 2^60 copies of "x" in 61
    // distinct nodes. The empty tree has as many paths and no text at all, so a walk that followed
    // each path would not finish in practice.
    for (int i = 0; i < 60; ++i) {
        empty = seq({empty, empty});
        big = seq({big, big});
    }
    EXPECT_EQ(content_plain_text(empty), "");
    // The total length must be found out of bounds before the string is built, and the limit is
    // reported as an exception here, not as an error result.
    EXPECT_THROW(content_plain_text(big), fnd::ValueLimitError);
}

// The table is built from the element's declarations, and a field's position in it is the index
// used by properties, set rules and field_index. Moving a declaration therefore moves these
// numbers.
TEST(ElementRecords, FieldTableFromDeclarations) {
    const ElementRecord& r = element_of<ProbeElem>();
    EXPECT_EQ(r.name, "probe");
    ASSERT_EQ(r.fields.size(), 7u);
    EXPECT_EQ(r.fields[0].qualified_name, "ProbeElem::level");
    EXPECT_TRUE(r.fields[0].settable);
    // The settable level has a default to fall back on. The required body below has none, as
    // leaving it out is an error.
    EXPECT_NE(r.fields[0].default_value, nullptr);
    EXPECT_TRUE(r.fields[6].required && r.fields[6].positional);
    EXPECT_EQ(r.fields[6].default_value, nullptr);
    EXPECT_TRUE(r.fields[4].synthesized);
    EXPECT_EQ(r.field_index("level"), std::optional<std::uint8_t>(0));
    EXPECT_EQ(r.field_index("body"), std::optional<std::uint8_t>(6));
    EXPECT_EQ(r.field_index("x"), std::nullopt);  // not stored: not a field
    // A prefix of a field name must not match, so the lookup has to compare whole names.
    EXPECT_EQ(r.field_index("lev"), std::nullopt);

    const ElementRecord& seq_r = element_of<SequenceElem>();
    EXPECT_EQ(seq_r.field_index("children"), std::optional<std::uint8_t>(0));
    EXPECT_EQ(element_of<StyledElem>().field_index("styles"), std::optional<std::uint8_t>(1));
    EXPECT_EQ(element_of<TargetElem>().field_index("target"), std::optional<std::uint8_t>(0));
}

TEST(ElementRecords, ConstructReadsFieldsInOrder) {
    morla_library::engine::Engine engine;
    {
        // The positional string is cast to content and becomes the body. An unset radius stays
        // empty instead of being filled with its default, and the arguments used are removed from
        // the list.
        auto args = ArgsBuilder().named("level", I(3)).pos(S("hi")).build();
        auto c = element_of<ProbeElem>().construct(engine, args);
        ASSERT_TRUE(c.is_ok());
        EXPECT_EQ(*c.value().as<ProbeElem>().level, 3);
        EXPECT_EQ(shape(c.value().as<ProbeElem>().body), "hi");
        EXPECT_FALSE(c.value().as<ProbeElem>().radius.has_value());
        EXPECT_TRUE(args.items.empty());
    }
    {
        auto args = ArgsBuilder().named("level", I(3)).build();
        auto c = element_of<ProbeElem>().construct(engine, args);
        ASSERT_TRUE(c.is_err());
        EXPECT_EQ(c.error()[0].message, "missing argument: body");
    }
    {
        auto args = ArgsBuilder().named("level", S("no")).pos(S("hi")).build();
        auto c = element_of<ProbeElem>().construct(engine, args);
        ASSERT_TRUE(c.is_err());
        EXPECT_EQ(c.error()[0].message, "expected integer, found string");
        // The cast error carries the span of the offending argument, so the message points at the
        // value and not at the whole call.
        EXPECT_EQ(c.error()[0].span, native_test::sp(10));
    }
    {
        auto args = ArgsBuilder().build();
        // This element refuses construction from arguments outright, so the message is not one
        // about a missing argument.
        auto c = element_of<ContextElem>().construct(engine, args);
        ASSERT_TRUE(c.is_err());
        EXPECT_EQ(c.error()[0].message, "cannot be constructed manually");
    }
    {
        // The string is accepted for the first field, and the integer then fails the cast for the
        // second, which shows that positional arguments are taken in field order.
        auto args = ArgsBuilder().pos(S("a")).pos(I(1)).build();
        auto c = element_of<StyledElem>().construct(engine, args);
        ASSERT_TRUE(c.is_err());
        EXPECT_EQ(c.error()[0].message, "expected styles, found integer");
    }
}

TEST(ElementRecords, SetRuleReadsSettableFieldsOnly) {
    morla_library::engine::Engine engine;
    // Size comes before level here, while the resulting styles list level (field 0) before size
    // (field 2), because the rule goes through the fields and looks up an argument for each.
    auto args = ArgsBuilder().named("size", I(12)).named("level", I(2)).build();
    auto s = element_of<ProbeElem>().set_rule(engine, args);
    ASSERT_TRUE(s.is_ok());
    ASSERT_EQ(s.value().size(), 2u);
    // Field order, not argument order.
    EXPECT_EQ(s.value().entries()[0].property()->field, 0);
    EXPECT_EQ(s.value().entries()[1].property()->field, 2);
    EXPECT_EQ(fnd::styles::styles_debug(s.value()), "[Set(probe.level: 2), Set(probe.size: 12)]");

    auto targets = ArgsBuilder().named("target", S("html")).build();
    auto t = element_of<TargetElem>().set_rule(engine, targets);
    ASSERT_TRUE(t.is_ok());
    StyleChain chain(t.value(), nullptr);
    // With the set rule in the chain the field resolves to "html". An empty chain falls back to
    // the field's default, "paged".
    EXPECT_EQ(native_test::repr(*element_of<TargetElem>().fields[0].from_styles(chain)), "\"html\"");
    EXPECT_EQ(native_test::repr(*element_of<TargetElem>().fields[0].from_styles(StyleChain())), "\"paged\"");
}

TEST(ContentFields, DictionaryAccessAndMessages) {
    Content c = probe(2, text("b"));
    c.set_label(fnd::label::label_from_str("intro"));
    // Fields that are set appear in declaration order and the label comes last. Unset fields such
    // as radius are left out, not shown with their defaults.
    EXPECT_EQ(native_test::repr(Value::from_dict(content_fields_to_dict(c))),
              "(level: 2, body: [b], label: <intro>)");
    EXPECT_TRUE(content_has_field(c, "label"));
    EXPECT_TRUE(content_has_field(c, "level"));
    // The radius is a declared field without a value here, and it reads as absent just as an
    // unknown name does.
    EXPECT_FALSE(content_has_field(c, "radius"));
    EXPECT_FALSE(content_has_field(c, "nope"));

    Content plain = probe();
    EXPECT_FALSE(content_has_field(plain, "label"));
    // Three kinds of absence are told apart by message: a declared field without a value is "not
    // known at this point", while an unknown name and a missing label both count as fields the
    // element does not have.
    EXPECT_EQ(content_at_field(plain, "level", std::nullopt).error().message(),
              "field \"level\" in probe is not known at this point and no default was specified");
    EXPECT_EQ(content_at_field(plain, "nope", std::nullopt).error().message(),
              "probe does not have field \"nope\" and no default was specified");
    EXPECT_EQ(content_at_field(plain, "label", std::nullopt).error().message(),
              "probe does not have field \"label\" and no default was specified");
    // The given default replaces the error for an unset field, and it is ignored where the field
    // has a value, as the next line shows.
    EXPECT_EQ(native_test::repr(content_at_field(plain, "level", I(7)).value()), "7");
    EXPECT_EQ(native_test::repr(content_at_field(c, "level", I(7)).value()), "2");
}

TEST(ContentFields, Repr) {
    EXPECT_EQ(content_repr(probe(2, text("b"))), "probe(level: 2, body: [b])");
    EXPECT_EQ(content_repr(seq({text("a"), text("b")})), "sequence([a], [b])");
    Content styled =
        fnd::styles::content_styled_with_map(text("a"), one(fnd::element::property<ProbeElem, 0>(1)));
    // The styles are shortened to "..", so two styled contents with different styles can have the
    // same repr.
    EXPECT_EQ(content_repr(styled), "styled(child: [a], ..)");
    Content long_one = probe(2, text("a rather long body text that needs its own line"));
    // Once the fields no longer fit on one line, each gets its own, indented by two spaces and
    // with a trailing comma.
    EXPECT_EQ(content_repr(long_one),
              "probe(\n  level: 2,\n  body: [a rather long body text that needs its own line],\n)");
}

TEST(ContentFields, Methods) {
    Content c = probe(2, text("b"));
    // Calls a method record the way a native function is called: the content itself is the first
    // positional argument, and the method's own arguments follow.
    auto call = [&](const fnd::native::NativeFuncRecord& r, ArgsBuilder b) {
        auto args = b.build();
        return native_test::call_native(r, args);
    };
    EXPECT_EQ(native_test::repr(
                  call(kContentHas, ArgsBuilder().pos(Value::from_content(c)).pos(S("level"))).value()),
              "true");
    EXPECT_EQ(
        native_test::repr(
            call(kContentAt, ArgsBuilder().pos(Value::from_content(c)).pos(S("x")).named("default", I(1)))
                .value()),
        "1");
    auto missing = call(kContentAt, ArgsBuilder().pos(Value::from_content(c)));
    ASSERT_TRUE(missing.is_err());
    EXPECT_EQ(missing.error()[0].message, "missing argument: field");
    Value f = call(kContentFunc, ArgsBuilder().pos(Value::from_content(c))).value();
    // The method returns the element's function as a value, which compares equal to one made from
    // the same element record.
    EXPECT_TRUE(fnd::values_equal(f, Value::from_func(fnd::func::Func::element(element_of<ProbeElem>()))));
    // Content that was not given a location yields none and not an error.
    EXPECT_EQ(native_test::repr(call(kContentLocation, ArgsBuilder().pos(Value::from_content(c))).value()),
              "none");
}

TEST(ContentFields, Casts) {
    // The outer value() unwraps the cast's result and has_value() asks about the content inside:
    // none is a successful cast that holds nothing, a string becomes a text element, and an
    // integer fails.
    EXPECT_FALSE(optional_content_from_value(Value::none()).value().has_value());
    EXPECT_TRUE(optional_content_from_value(S("a")).value()->is<TextElem>());
    EXPECT_EQ(optional_content_from_value(I(1)).error().message(), "expected content or none, found integer");
}

}  // namespace
