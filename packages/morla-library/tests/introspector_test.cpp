// The introspector's sixteen questions on a hand-built document, the empty
// introspector, and the tracked handle's record of a pass.
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "introspector_support.hpp"
#include "morla_library/foundations/content/label.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/text/text.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace intro = morla_library::introspection::introspector;
using fnd::content::Content;
using fnd::selector::Selector;
using intro_test::loc;
using morla_library::introspection::location::Location;

fnd::Label lbl(std::string_view name) { return fnd::label::label_from_str(name); }

Content text(std::string_view s) { return morla_library::text::text_elem_from_str(fnd::Str(s)); }

// Id 0: not located.
Content heading(std::uint64_t id, std::string_view body, std::optional<std::string_view> label = {}) {
    morla_library::model::heading::HeadingElem h;
    h.body = text(body);
    Content c = fnd::content::content_new(std::move(h));
    if (label) c.set_label(lbl(*label));
    return id ? intro_test::located(c, id) : c;
}

Content strong(std::uint64_t id, std::optional<std::string_view> label = {}) {
    Content c = fnd::content::content_new(morla_library::model::strong::StrongElem{std::nullopt, text("s")});
    if (label) c.set_label(lbl(*label));
    return id ? intro_test::located(c, id) : c;
}

Selector headings() {
    return Selector::elem(fnd::content::element_of<morla_library::model::heading::HeadingElem>());
}
Selector strongs() {
    return Selector::elem(fnd::content::element_of<morla_library::model::strong::StrongElem>());
}

morla_library::model::numbering::Numbering pattern(std::string_view p) {
    return morla_library::model::numbering::Numbering(
        morla_library::model::numbering::numbering_pattern_parse(p).value());
}

// In document order:
//   0 strong <a> (loc 1) enclosing 1..3   page 1
//   1   heading "one" <b> (loc 2)         page 1 at (72.4pt, 10pt)
//   2   strong (loc 3) enclosing 3        page 2
//   3     heading "two" <a> (loc 4)       page 2
//   4 heading "three" (loc 5)             page 3
//   (loc 1 again, a repeated header: dropped)
// `Placed`: the elements do not carry their locations, which are given
// beside them, as layout gives those it shares with the place they came
// from; `Apart`: so given, each field in a list of its own (as layout gives
// its pages' elements); every answer must be the same.
enum class Form { Carried, Placed, Apart };
constexpr Form kForms[] = {Form::Carried, Form::Placed, Form::Apart};
std::ostream& operator<<(std::ostream& os, Form f) {
    return os << (f == Form::Carried ? "carried" : f == Form::Placed ? "placed" : "apart");
}
struct Doc {
    std::unique_ptr<intro::PagedIntrospector> i;
    explicit Doc(Form form = Form::Carried) {
        const bool placed = form != Form::Carried;
        intro_test::DocBuilder b;
        const auto id = [&](std::uint64_t n) { return placed ? 0 : n; };
        const auto at = [&](std::uint64_t n) {
            if (placed) b.input().elements.back().location = loc(n);
        };
        b.add(strong(id(1), "a"), 1).enclosing(3).key({7, 7});
        at(1);
        b.add(heading(id(2), "one", "b"), 1, 72.4, 10).key({9, 9});
        at(2);
        b.add(strong(id(3)), 2).enclosing(1).key({7, 7});
        at(3);
        b.add(heading(id(4), "two", "a"), 2).key({9, 9});
        at(4);
        b.add(heading(id(5), "three"), 3).key({9, 9});
        at(5);
        b.add(strong(id(1), "a"), 3);
        at(1);
        b.pages(3);
        b.input().page_numberings = {pattern("1"), std::nullopt, pattern("i")};
        b.input().page_supplements = {text("p1"), text("p2")};
        i = std::make_unique<intro::PagedIntrospector>(form == Form::Apart ? intro_test::given_apart(b.take())
                                                                           : b.take());
    }
};

// The locations of a list, by their ids.
std::vector<std::uint64_t> ids(const intro::ContentList& list) {
    std::vector<std::uint64_t> out;
    for (const Content& c : list) out.push_back(c.location()->hash().lo);
    return out;
}
using Ids = std::vector<std::uint64_t>;

Selector or_of(std::vector<Selector> v) {
    morla_utils::CowVec<Selector> m;
    for (Selector& s : v) m.push_back(std::move(s));
    return Selector::or_of(std::move(m)).value();
}
Selector and_of(std::vector<Selector> v) {
    morla_utils::CowVec<Selector> m;
    for (Selector& s : v) m.push_back(std::move(s));
    return Selector::and_of(std::move(m)).value();
}

TEST(PagedIntrospector, QueriesEverySelectorKind) {
    for (const Form placed : kForms) {
        const Doc d(placed);
        const intro::Introspector& i = *d.i;
        EXPECT_EQ(d.i->element_count(), 5u);
        struct Case {
            const char* what;
            Selector selector;
            Ids expected;
        };
        const std::vector<Case> cases = {
            {"elements", headings(), {2, 4, 5}},
            {"location", Selector::location(loc(3)), {3}},
            {"unknown location", Selector::location(loc(99)), {}},
            {"label", Selector::label(lbl("a")), {1, 4}},
            {"unknown label", Selector::label(lbl("zz")), {}},
            {"regex", Selector::regex(fnd::str::Regex::compile("one").value()), {}},
            {"capability", Selector::can(&fnd::content::Locatable::kTag), {}},
            // A heading labelled <a> is matched twice and listed once.
            {"or", or_of({Selector::label(lbl("a")), headings()}), {1, 2, 4, 5}},
            {"and", and_of({headings(), Selector::label(lbl("a"))}), {4}},
            {"empty and", and_of({}), {}},
            {"empty or", or_of({}), {}},
            {"before, end a match",
             Selector::before(headings(), Selector::location(loc(4)), false).value(),
             {2}},
            {"before inclusive",
             Selector::before(headings(), Selector::location(loc(4)), true).value(),
             {2, 4}},
            {"before, end not a match",
             Selector::before(headings(), Selector::location(loc(3)), true).value(),
             {2}},
            {"before nothing",
             Selector::before(headings(), Selector::label(lbl("zz")), false).value(),
             {2, 4, 5}},
            {"after, start a match",
             Selector::after(headings(), Selector::location(loc(4)), false).value(),
             {5}},
            {"after inclusive",
             Selector::after(headings(), Selector::location(loc(4)), true).value(),
             {4, 5}},
            {"after, start not a match",
             Selector::after(headings(), Selector::location(loc(3)), false).value(),
             {4, 5}},
            {"after nothing",
             Selector::after(headings(), Selector::label(lbl("zz")), true).value(),
             {2, 4, 5}},
            // Two nested ancestors: each inner heading once.
            {"within nested", Selector::within(headings(), strongs()).value(), {2, 4}},
            {"within one", Selector::within(headings(), Selector::location(loc(3))).value(), {4}},
            {"within itself", Selector::within(strongs(), Selector::location(loc(3))).value(), {}},
        };
        for (const Case& c : cases) EXPECT_EQ(ids(i.query(c.selector)), c.expected) << c.what << placed;
    }
}

TEST(PagedIntrospector, CachesAnswersAndShares) {
    const Doc d;
    const intro::ContentList a = d.i->query(headings());
    const intro::ContentList b = d.i->query(headings());
    EXPECT_EQ(a.begin(), b.begin());  // one run, not a copy
    // Narrowed answers share the run they narrow.
    const intro::ContentList before =
        d.i->query(Selector::before(headings(), Selector::location(loc(5)), false).value());
    EXPECT_EQ(before.begin(), a.begin());
    EXPECT_EQ(before.size(), 2u);
    EXPECT_EQ(a.hash128(), d.i->query(headings()).hash128());
    EXPECT_NE(a.hash128(), before.hash128());

    // Many threads asking at once agree.
    std::vector<std::thread> threads;
    std::vector<std::size_t> sizes(8);
    for (std::size_t t = 0; t < sizes.size(); ++t) {
        threads.emplace_back([&, t] {
            std::size_t n = 0;
            for (int k = 0; k < 200; ++k)
                n += d.i->query(Selector::within(headings(), Selector::location(loc(1 + k % 3))).value())
                         .size();
            sizes[t] = n;
        });
    }
    for (std::thread& th : threads) th.join();
    for (std::size_t n : sizes) EXPECT_EQ(n, sizes[0]);
}

// Threads that ask a new introspector the same question at once (the
// outline entries of a pass, each for every heading) get one answer, made
// and hashed once: each used to make and hash its own list of them all.
TEST(PagedIntrospector, ThreadsAskingAtOnceShareOneAnswer) {
    intro_test::DocBuilder b;
    for (std::uint64_t n = 1; n <= 100000; ++n) b.add(heading(n, "h"), n / 40 + 1);
    const intro::PagedIntrospector i(b.take());
    std::vector<const Content*> runs(8);
    std::vector<morla_utils::Hash128> hashes(runs.size());
    std::atomic<std::size_t> waiting{runs.size()};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < runs.size(); ++t) {
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() != 0) std::this_thread::yield();
            const intro::ContentList all = i.query(headings());
            runs[t] = all.begin();
            hashes[t] = all.hash128();
        });
    }
    for (std::thread& th : threads) th.join();
    for (std::size_t t = 0; t < runs.size(); ++t) {
        EXPECT_EQ(runs[t], runs[0]) << t;
        EXPECT_EQ(hashes[t], hashes[0]) << t;
    }
    EXPECT_EQ(i.query(headings()).size(), 100000u);
}

TEST(PagedIntrospector, SingleAnswersAndTheirFailures) {
    for (const Form placed : kForms) {
        SCOPED_TRACE(placed);
        const Doc d(placed);
        const intro::Introspector& i = *d.i;
        EXPECT_EQ(i.query_first(Selector::location(loc(4)))->location(), loc(4));
        EXPECT_EQ(i.query_first(Selector::label(lbl("a")))->location(), loc(1));
        EXPECT_EQ(i.query_first(headings())->location(), loc(2));
        EXPECT_FALSE(i.query_first(Selector::location(loc(99))));

        EXPECT_EQ(i.query_unique(Selector::location(loc(5))).value().location(), loc(5));
        EXPECT_EQ(i.query_unique(Selector::location(loc(99))).error().view(),
                  "element does not exist in the document");
        EXPECT_EQ(i.query_unique(Selector::label(lbl("b"))).value().location(), loc(2));
        EXPECT_EQ(i.query_unique(Selector::label(lbl("a"))).error().view(),
                  "label `<a>` occurs multiple times in the document");
        EXPECT_EQ(i.query_unique(headings()).error().view(), "selector matches multiple elements");
        EXPECT_EQ(i.query_unique(and_of({headings(), strongs()})).error().view(),
                  "selector does not match any element");
        EXPECT_EQ(i.query_unique(Selector::within(headings(), Selector::location(loc(3))).value())
                      .value()
                      .location(),
                  loc(4));
        EXPECT_EQ(i.query_label(lbl("zz")).error().view(), "label `<zz>` does not exist in the document");
        EXPECT_EQ(i.query_label(lbl("b")).value().location(), loc(2));

        EXPECT_EQ(ids(i.all()), (Ids{1, 2, 4}));
        EXPECT_EQ(i.label_count(lbl("a")), 2u);
        EXPECT_EQ(i.label_count(lbl("zz")), 0u);

        // Counting before a place counts a match at it; an unknown place counts all.
        EXPECT_EQ(i.query_count_before(headings(), loc(1)), 0u);
        EXPECT_EQ(i.query_count_before(headings(), loc(2)), 1u);
        EXPECT_EQ(i.query_count_before(headings(), loc(3)), 1u);
        EXPECT_EQ(i.query_count_before(headings(), loc(5)), 3u);
        EXPECT_EQ(i.query_count_before(headings(), loc(99)), 3u);
        // A located copy keeps the element's fields and label.
        const Content two = i.query_first(Selector::location(loc(4))).value();
        EXPECT_EQ(two.label(), lbl("a"));
        EXPECT_TRUE(fnd::content::content_equals(two.as<morla_library::model::heading::HeadingElem>().body,
                                                 text("two")));
    }
}

TEST(PagedIntrospector, LocatorPrefersTheFirstAtOrAfterTheBase) {
    for (const Form form : kForms) {
        SCOPED_TRACE(form);
        const Doc d(form);
        const intro::Introspector& i = *d.i;
        EXPECT_EQ(i.locator({9, 9}, loc(3)), loc(4));
        EXPECT_EQ(i.locator({9, 9}, loc(2)), loc(2));
        // All candidates before the base: the earliest; an unknown base too.
        EXPECT_EQ(i.locator({7, 7}, loc(5)), loc(1));
        EXPECT_EQ(i.locator({9, 9}, loc(99)), loc(2));
        EXPECT_FALSE(i.locator({1, 2}, loc(1)));
        EXPECT_FALSE(i.locator({~std::uint64_t{9}, 9}, loc(1))) << "a replaced key is not kept";
    }
}

TEST(PagedIntrospector, PagesPositionsAndTheirNumbering) {
    for (const Form form : kForms) {
        SCOPED_TRACE(form);
        const Doc d(form);
        const intro::Introspector& i = *d.i;
        EXPECT_EQ(i.pages(loc(99)), 3u);
        EXPECT_EQ(i.page(loc(4)), 2u);
        EXPECT_EQ(i.page(loc(1)), 1u);  // where it first appeared
        EXPECT_FALSE(i.page(loc(99)));
        const auto pos = i.position(loc(2));
        ASSERT_TRUE(pos);
        EXPECT_EQ(pos->page, 1u);
        EXPECT_DOUBLE_EQ(pos->point.x.to_pt(), 72.4);
        EXPECT_FALSE(i.position(loc(99)));

        ASSERT_NE(i.page_numbering(loc(2)), nullptr);
        EXPECT_EQ(
            morla_library::model::numbering::numbering_to_value(*i.page_numbering(loc(5))).as_str().view(),
            "i");
        EXPECT_EQ(i.page_numbering(loc(4)), nullptr);  // page 2 has none
        EXPECT_EQ(i.page_numbering(loc(99)), nullptr);
        ASSERT_NE(i.page_supplement(loc(3)), nullptr);
        EXPECT_EQ(i.page_supplement(loc(5)), nullptr);  // past the list
        EXPECT_FALSE(i.anchor(loc(2)));
        EXPECT_FALSE(i.document(loc(2)));
        EXPECT_FALSE(i.document_path(loc(2)));
    }
}

TEST(PagedIntrospector, DeepNestingAndOddSpans) {
    // 20,000 nested ancestors around one heading: each inner match once,
    // without walking the inner list again for every ancestor.
    constexpr std::size_t kDepth = 20000;
    intro_test::DocBuilder b;
    for (std::size_t i = 0; i < kDepth; ++i) b.add(strong(1000 + i)).enclosing(kDepth - i);
    b.add(heading(5, "deep"));
    // An end past the list, and a repeated location inside a span.
    b.add(strong(7)).enclosing(100);
    b.add(strong(1000));
    const intro::PagedIntrospector doc(b.take());
    EXPECT_EQ(doc.element_count(), kDepth + 2);
    EXPECT_EQ(ids(doc.query(Selector::within(headings(), strongs()).value())), (Ids{5}));
    EXPECT_EQ(doc.query(Selector::within(strongs(), Selector::location(loc(1000))).value()).size(),
              kDepth - 1);
    EXPECT_TRUE(doc.query(Selector::within(strongs(), Selector::location(loc(7))).value()).empty());
}

TEST(PagedIntrospector, ManyElementsAnswerAsAWalkOverTheirList) {
    // Enough elements for long probe runs, locations given again (kept
    // where they first appear), and pairs of locations whose hashes mix to
    // the same table slot and check bits: each answer is the one a plain
    // walk over the given list finds.
    constexpr std::size_t kCount = 60000;
    auto twin = [](morla_utils::Hash128 h) {
        const std::uint64_t hi = h.hi + 0x1234567;
        return morla_utils::Hash128{h.lo ^ (h.hi * 0x9E3779B97F4A7C15ull) ^ (hi * 0x9E3779B97F4A7C15ull), hi};
    };
    struct Given {
        morla_utils::Hash128 location;
        std::uint64_t page;
        std::optional<morla_utils::Hash128> key;
    };
    std::vector<Given> given;
    for (std::size_t n = 0; n < kCount; ++n) {
        const morla_utils::Hash128 h{n * 0x2545F4914F6CDD1Dull + 3, n ^ 0xABCDEFull};
        morla_utils::Hash128 at = h;
        if (n % 3 == 1) at = twin(given.back().location);
        if (n % 11 == 5) at = given[n / 2].location;
        std::optional<morla_utils::Hash128> key;
        if (n % 4 != 0) key = morla_utils::Hash128{n % 13, 1};
        given.push_back({at, n % 17 + 1, key});
    }
    // Runs of strong text with headings among them, and one heading alone
    // at the end: a scan by kind finds each where the walk does.
    const auto is_heading = [&](std::size_t n) { return n % 7 == 3 || n % 7 == 4 || n + 1 == kCount; };
    intro_test::DocBuilder b;
    for (std::size_t n = 0; n < kCount; ++n) {
        const Given& g = given[n];
        Content c = is_heading(n) ? fnd::content::content_new(morla_library::model::heading::HeadingElem{})
                                  : fnd::content::content_new(
                                        morla_library::model::strong::StrongElem{std::nullopt, text("s")});
        c.set_location(Location(g.location));
        b.add(std::move(c), g.page).input().elements.back().key = g.key;
    }
    const intro::PagedIntrospector whole(b.input());
    const intro::PagedIntrospector apart(intro_test::given_apart(b.take()));

    // The walk: first appearances in order, their pages, and the kept
    // elements under each locator key.
    std::vector<morla_utils::Hash128> kept;
    std::unordered_map<morla_utils::Hash128, std::size_t> index;
    std::unordered_map<morla_utils::Hash128, std::uint64_t> page;
    std::map<std::uint64_t, std::vector<std::size_t>> under_key;
    Ids heading_ids, strong_ids;
    for (std::size_t n = 0; n < kCount; ++n) {
        const Given& g = given[n];
        if (!index.emplace(g.location, kept.size()).second) continue;
        (is_heading(n) ? heading_ids : strong_ids).push_back(g.location.lo);
        page[g.location] = g.page;
        if (g.key) under_key[g.key->lo].push_back(kept.size());
        kept.push_back(g.location);
    }
    for (const intro::PagedIntrospector* given_as : {&whole, &apart}) {
        const intro::PagedIntrospector& doc = *given_as;
        SCOPED_TRACE(given_as == &apart ? "apart" : "whole");
        ASSERT_EQ(doc.element_count(), kept.size());
        for (const morla_utils::Hash128& h : kept) {
            const Location l(h);
            ASSERT_EQ(doc.page(l), page[h]);
            ASSERT_EQ(doc.query_first(Selector::location(l))->location(), l);
            ASSERT_EQ(ids(doc.query(Selector::location(l))), (Ids{h.lo}));
            // A twin never given is not found, though it mixes alike.
            const morla_utils::Hash128 other = twin(twin(h));
            if (!index.count(other)) {
                ASSERT_FALSE(doc.position(Location(other)));
            }
        }
        for (const auto& [k, at] : under_key) {
            for (std::size_t base :
                 {std::size_t(0), kept.size() / 3, kept.size() - 1, at.back(), at.front()}) {
                auto next = std::lower_bound(at.begin(), at.end(), base);
                const std::size_t want = next == at.end() ? at.front() : *next;
                EXPECT_EQ(doc.locator({k, 1}, Location(kept[base])), Location(kept[want]))
                    << k << " " << base;
            }
            EXPECT_EQ(doc.locator({k, 1}, Location(morla_utils::Hash128{7, 7})), Location(kept[at.front()]));
        }
        EXPECT_FALSE(doc.locator({99, 1}, Location(kept[0])));
        EXPECT_EQ(ids(doc.query(headings())), heading_ids);
        EXPECT_EQ(ids(doc.query(strongs())), strong_ids);
        EXPECT_TRUE(
            doc.query(Selector::elem(fnd::content::element_of<morla_library::model::emph::EmphElem>()))
                .empty());
    }
}

// Keys as realisation makes them, uniform hashes, many elements under each:
// the locator finds the first of a key's elements at or after the base,
// given whole or apart.
TEST(PagedIntrospector, LocatorFindsEachOfManyKeysInDocumentOrder) {
    constexpr std::uint64_t kCount = 5000, kKeys = 700;
    const auto mixed = [](std::uint64_t v) {
        v = (v ^ (v >> 31)) * 0x7FB5D329728EA185ull;
        return v ^ (v >> 27);
    };
    const auto key_of = [&](std::uint64_t n) {
        const std::uint64_t k = mixed(n * 7 % kKeys + 1);
        return morla_utils::Hash128{mixed(k), k};
    };
    intro_test::DocBuilder b;
    std::map<morla_utils::Hash128, std::vector<std::uint64_t>> under;
    for (std::uint64_t n = 1; n <= kCount; ++n) {
        b.add(strong(n)).key(key_of(n));
        under[key_of(n)].push_back(n);
    }
    const intro::PagedIntrospector whole(b.input());
    const intro::PagedIntrospector apart(intro_test::given_apart(b.take()));
    for (const intro::PagedIntrospector* doc : {&whole, &apart}) {
        for (const auto& [key, at] : under) {
            for (const std::uint64_t base : {std::uint64_t{1}, at.front(), at.back(), kCount / 2, kCount}) {
                const auto next = std::lower_bound(at.begin(), at.end(), base);
                ASSERT_EQ(doc->locator(key, loc(base)), loc(next == at.end() ? at.front() : *next))
                    << (doc == &apart) << " " << base;
            }
        }
        EXPECT_FALSE(doc->locator(morla_utils::Hash128{1, 2}, loc(1)));
    }
}

// The element kept at a location is the one placed there (not a copy), the
// first of a repeated header's; unknown locations and the empty
// introspector give none.
TEST(PagedIntrospector, ElementAtGivesTheKeptElement) {
    for (const Form placed : kForms) {
        Doc d(placed);
        const Content* two = d.i->element_at(loc(4));
        ASSERT_NE(two, nullptr) << placed;
        EXPECT_TRUE(two->is<morla_library::model::heading::HeadingElem>());
        EXPECT_EQ(two->label(), lbl("a"));
        EXPECT_EQ(two, d.i->element_at(loc(4))) << "kept, not made for the asker";
        EXPECT_EQ(two->location().has_value(), placed == Form::Carried);
        ASSERT_NE(d.i->element_at(loc(1)), nullptr);
        EXPECT_TRUE(d.i->element_at(loc(1))->is<morla_library::model::strong::StrongElem>());
        EXPECT_EQ(d.i->element_at(loc(99)), nullptr);
    }
    EXPECT_EQ(intro::empty_introspector().element_at(loc(1)), nullptr);
}

TEST(EmptyIntrospector, KnowsNothing) {
    const intro::EmptyIntrospector& i = intro::empty_introspector();
    EXPECT_TRUE(i.query(headings()).empty());
    EXPECT_TRUE(i.all().empty());
    EXPECT_FALSE(i.query_first(headings()));
    EXPECT_EQ(i.query_unique(Selector::label(lbl("a"))).error().view(),
              "selector does not match any element");
    EXPECT_EQ(i.query_label(lbl("a")).error().view(), "label `<a>` does not exist in the document");
    EXPECT_EQ(i.query_count_before(headings(), loc(1)), 0u);
    EXPECT_EQ(i.label_count(lbl("a")), 0u);
    EXPECT_EQ(i.pages(loc(1)), 0u);
    EXPECT_FALSE(i.page(loc(1)));
    EXPECT_FALSE(i.position(loc(1)));
    EXPECT_FALSE(i.locator({1, 1}, loc(1)));
    EXPECT_EQ(i.page_numbering(loc(1)), nullptr);
    EXPECT_EQ(i.page_supplement(loc(1)), nullptr);
}

TEST(TrackedIntrospector, APassRecordValidatesAgainstTheNextIntrospector) {
    const Doc d;
    platform_memo::Recorder<intro::Introspector> pass;
    const morla_library::engine::TrackedIntrospector tracked =
        pass.attach(morla_library::engine::TrackedIntrospector(*d.i));
    EXPECT_EQ(morla_library::introspection::ask(tracked).query(headings()).size(), 3u);
    EXPECT_EQ(morla_library::introspection::ask(tracked).page(loc(4)), 2u);
    EXPECT_EQ(morla_library::introspection::ask(tracked).query_count_before(headings(), loc(4)), 2u);
    EXPECT_EQ(pass.size(), 3u);
    EXPECT_TRUE(pass.validate(*d.i));

    // The same document again answers alike.
    const Doc again;
    EXPECT_TRUE(pass.validate(*again.i));
    // A heading that moved to another page does not.
    intro_test::DocBuilder b;
    b.add(strong(1, "a"), 1).enclosing(3);
    b.add(heading(2, "one", "b"), 1, 72.4, 10);
    b.add(strong(3), 2).enclosing(1);
    b.add(heading(4, "two", "a"), 3);
    b.add(heading(5, "three"), 3);
    EXPECT_FALSE(pass.validate(intro::PagedIntrospector(b.take())));
    EXPECT_FALSE(pass.validate(intro::empty_introspector()));
}

// Questions by selector are recorded by the selector's location, or by a copy
// the thread's recent questions share: each record must still ask its own
// selector again, however many selectors came between.
TEST(TrackedIntrospector, QuestionsBySelectorValidateByTheirOwnAnswers) {
    const Doc d;
    // The heading at loc 4 reads differently, and a heading comes first.
    intro_test::DocBuilder b;
    b.add(heading(6, "zero"), 1);
    b.add(strong(1, "a"), 1).enclosing(3);
    b.add(heading(2, "one", "b"), 1, 72.4, 10);
    b.add(strong(3), 2).enclosing(1);
    b.add(heading(4, "two!", "a"), 2);
    b.add(heading(5, "three"), 3);
    b.pages(3);
    const intro::PagedIntrospector moved(b.take());

    using Ask = std::function<void(const morla_library::introspection::IntrospectorQuestions&)>;
    const struct {
        const char* name;
        Ask ask;
        bool holds_when_moved;
    } cases[] = {
        {"query of headings", [](const auto& q) { (void)q.query(headings()); }, false},
        {"query of strongs", [](const auto& q) { (void)q.query(strongs()); }, true},
        {"counted query", [](const auto& q) { (void)q.query_counted(headings()); }, false},
        {"first at a moved heading", [](const auto& q) { (void)q.query_first(Selector::location(loc(4))); }, false},
        {"first at a kept heading", [](const auto& q) { (void)q.query_first(Selector::location(loc(5))); }, true},
        {"unique at a kept heading", [](const auto& q) { (void)q.query_unique(Selector::location(loc(2))); }, true},
        {"count of headings before", [](const auto& q) { (void)q.query_count_before(headings(), loc(4)); }, false},
        {"count of strongs before", [](const auto& q) { (void)q.query_count_before(strongs(), loc(4)); }, true},
        {"count before a location",
         [](const auto& q) { (void)q.query_count_before(Selector::location(loc(2)), loc(5)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform_memo::Recorder<intro::Introspector> pass;
        const morla_library::engine::TrackedIntrospector tracked =
            pass.attach(morla_library::engine::TrackedIntrospector(*d.i));
        c.ask(morla_library::introspection::ask(tracked));
        EXPECT_EQ(pass.size(), 1u);
        EXPECT_TRUE(pass.validate(*d.i));
        EXPECT_TRUE(pass.validate(*Doc(Form::Apart).i));
        EXPECT_EQ(pass.validate(moved), c.holds_when_moved);
    }

    // More selectors in a row than the thread keeps copies of, each asked
    // twice: one record each, and the one that moved still tells.
    const std::vector<Selector> selectors = {strongs(), Selector::label(lbl("a")),
                                             Selector::label(lbl("b")), or_of({strongs(), Selector::label(lbl("b"))}),
                                             and_of({strongs(), Selector::label(lbl("a"))}), headings()};
    platform_memo::Recorder<intro::Introspector> pass;
    const morla_library::engine::TrackedIntrospector tracked =
        pass.attach(morla_library::engine::TrackedIntrospector(*d.i));
    for (int round = 0; round < 2; ++round)
        for (const Selector& s : selectors)
            (void)morla_library::introspection::ask(tracked).query_count_before(s, loc(4));
    EXPECT_EQ(pass.size(), selectors.size());
    EXPECT_TRUE(pass.validate(*d.i));
    EXPECT_FALSE(pass.validate(moved));
}

}  // namespace
