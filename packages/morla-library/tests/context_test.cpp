// The context: its checks and their error, recording through the tracked
// context, the context element's show, measurement extents and locators.
#include "morla_library/foundations/func/context.hpp"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/introspection/locator.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace ctx = morla_library::foundations::context;
namespace content = morla_library::foundations::content;
namespace styles = morla_library::foundations::styles;
namespace loc = morla_library::introspection::locator;
using ctx::Context;
using morla_library::foundations::Value;
using morla_library::introspection::location::Location;
using morla_library::layout::Abs;
using morla_library::layout::Em;
using morla_library::layout::Length;
using morla_utils::Hash128;

// Gives a small n two related halves, so location_of(4) is {4, 13} and different n yield different
// locations. The low half stays n itself, which LocationReader relies on when it returns `lo` as
// its answer.
Location location_of(std::uint64_t n) { return Location(Hash128{n, n * 3 + 1}); }

void expect_context_error(const morla_library::diag::HintedString& e) {
    // Must hold before hint(0) and hint(1) are indexed. A failing ASSERT leaves this helper but
    // not the calling test, and it requires the helper to return void.
    ASSERT_EQ(e.hint_count(), 2u);
    EXPECT_EQ(e.message().view(), "can only be used when context is known");
    EXPECT_EQ(e.hint(0).view(), "try wrapping this in a `context` expression");
    EXPECT_EQ(e.hint(1).view(),
              "the `context` expression should wrap everything that depends on this function");
}

TEST(ContextChecks, EachPartAnswersItsOwnQuestion) {
    const styles::StyleChain chain;
    const Context none;
    // `styled` has a chain but no location, `located` a location but a null chain, so the styles
    // and location checks each meet a context with their part and one without it.
    const Context styled(std::nullopt, &chain);
    const Context located(location_of(4), nullptr);

    // The plain and the tracked checks agree outside memoised work.
    for (bool tracked : {false, true}) {
        auto known = [&](const Context& c) {
            return tracked ? ctx::tracked_context_check(c) : ctx::context_require_known(c);
        };
        auto styles_of = [&](const Context& c) {
            return tracked ? ctx::tracked_context_styles(c) : ctx::context_require_styles(c);
        };
        auto location = [&](const Context& c) {
            return tracked ? ctx::tracked_context_location(c) : ctx::context_require_location(c);
        };

        expect_context_error(known(none).error());
        expect_context_error(styles_of(none).error());
        expect_context_error(location(none).error());

        // Either part is enough for the general check, while the specific checks still fail on the
        // part that is absent: having styles does not make a location known.
        EXPECT_TRUE(known(styled).is_ok());
        EXPECT_TRUE(styles_of(styled).is_ok());
        expect_context_error(location(styled).error());

        EXPECT_TRUE(known(located).is_ok());
        expect_context_error(styles_of(located).error());
        EXPECT_EQ(location(located).value(), location_of(4));
    }
}

TEST(ContextChecks, CopiesKeepBothParts) {
    const styles::StyleChain chain;
    Context a(location_of(9), &chain);
    // Copy construction and copy assignment are separate operations, so the value passes through
    // both, a to b to c, before c is inspected. The chain is compared by address, so a copy has to
    // point at the caller's chain and not at a clone.
    Context b = a;
    Context c;
    c = b;
    EXPECT_EQ(ctx::context_require_location(c).value(), location_of(9));
    EXPECT_EQ(c.styles_part(), &chain);
}

// A memoised step that reads only the location of its context.
struct LocationReader {
    // Counts executions of the memoised body; a call answered from the memo leaves it unchanged.
    int runs = 0;
    std::uint64_t read(const Context& context) {
        static platform_memo::Memo<std::uint64_t> memo("context-test-location");
        // The explicit key is the same constant on every call, which leaves the context as the one
        // input that can tell two calls apart. It is handed over as an argument, not captured, so
        // the body reads the context the memo gives it.
        return memo.call(
            platform_memo::hash_key(1),
            [this](const Context& c) -> std::uint64_t {
                ++runs;
                // A copy handed on keeps recording.
                const Context inner = c;
                auto l = ctx::tracked_context_location(inner);
                // An error becomes 0, which stays distinct from the locations used below because
                // their low halves are 1 and 2.
                return l.is_ok() ? l.value().hash().lo : 0;
            },
            context);
    }
};

TEST(ContextTracking, ReuseDependsOnlyOnWhatWasAsked) {
    // The memo in `read` is static and outlives any reader. Entries left by an earlier pass in the
    // same process, as with repeated test runs, would be reused and keep `runs` below the expected
    // counts.
    platform_memo::evict(0);
    const styles::StyleChain chain_a;
    const styles::StyleChain chain_b;
    LocationReader reader;
    EXPECT_EQ(reader.read(Context(location_of(1), &chain_a)), 1u);
    EXPECT_EQ(reader.runs, 1);
    // Other styles, same location: the styles were never asked.
    EXPECT_EQ(reader.read(Context(location_of(1), &chain_b)), 1u);
    EXPECT_EQ(reader.runs, 1);
    // Another location answers differently.
    EXPECT_EQ(reader.read(Context(location_of(2), &chain_a)), 2u);
    EXPECT_EQ(reader.runs, 2);
    // No location: the error is an answer too, and it is recorded.
    EXPECT_EQ(reader.read(Context()), 0u);
    EXPECT_EQ(reader.read(Context(std::nullopt, &chain_a)), 0u);
    // The two calls without a location share one run: the first stores 0 together with the error
    // it saw, and the second meets the same error even though it carries styles.
    EXPECT_EQ(reader.runs, 3);
}

// ---- the context element ------------------------------------------------------------

morla_library::diag::SourceResult<Value> report_context(morla_library::engine::Engine&,
                                                        const Context& context,
                                                        morla_library::foundations::args::Args& args) {
    auto l = ctx::tracked_context_location(context);
    // Folds every condition into one flag, because the returned string is all the test can
    // observe. The is_ok check has to come before value(), and short-circuiting keeps that order.
    const bool ok = args.items.empty() && l.is_ok() && l.value() == location_of(21) &&
                    ctx::tracked_context_styles(context).is_ok();
    return Value::from_str(ok ? "known" : "unknown");
}

const morla_library::foundations::native::NativeFuncRecord kReport = {.call = &report_context,
                                                                      .name = "report"};

TEST(ContextElemShow, CallsTheBodyWithTheElementsContext) {
    using morla_library::foundations::func::Func;
    content::Content elem = content::content_new(content::ContextElem{Func::native(kReport)});
    // report_context compares against this exact location, so the body answers "known" only if the
    // show step builds its context from the element's own location and the chain passed in.
    elem.set_location(location_of(21));
    morla_library::engine::Engine engine;
    const styles::StyleChain chain;
    auto shown = ctx::context_elem_show(elem, engine, chain);
    ASSERT_TRUE(shown.is_ok());
    const content::Content expected =
        morla_library::foundations::value::value_display(Value::from_str("known"));
    EXPECT_TRUE(content::content_equals(shown.value(), expected));
}

// ---- measurement extents ---------------------------------------------------------------

TEST(MeasureExtent, AutoIsInfiniteAndEmsFollowTheFontSize) {
    const Abs ten = Abs::pt(10);
    EXPECT_EQ(ctx::measure_extent(std::nullopt, ten), Abs::inf());
    EXPECT_EQ(ctx::measure_extent(Length::from_em(Em(2)), ten), Abs::pt(20));
    EXPECT_EQ(ctx::measure_extent(Length{Abs::pt(5), Em(1)}, ten), Abs::pt(15));
    // With an infinite font size, the zero em part gives 0 * inf, which is NaN in floating point.
    // It must not spoil the absolute 7pt.
    EXPECT_EQ(ctx::measure_extent(Length::from_abs(Abs::pt(7)), Abs::inf()), Abs::pt(7));
    // A non-finite product counts as nothing.
    EXPECT_EQ(ctx::measure_extent(Length{Abs::pt(3), Em(1)}, Abs::inf()), Abs::pt(3));
}

TEST(MeasureResult, WidthThenHeightAsLengths) {
    // The repr check below also pins the entry order, width before height, which a lookup by key
    // would not reveal.
    const morla_library::foundations::dict::Dict d = ctx::measure_result(Abs::pt(12), Abs::pt(3));
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(morla_library::foundations::repr::value_repr(Value::from_dict(d)).view(),
              "(width: 12pt, height: 3pt)");
}

// ---- locators ------------------------------------------------------------------------------

Hash128 hash_pair(Hash128 a, Hash128 b) {
    // Order matters: callers pass the local key first and the parent's resolved hash second, so
    // swapping the writes would change every expected location below.
    morla_utils::Hasher h;
    h.write_hash(a);
    h.write_hash(b);
    return h.finish128();
}

TEST(LocatorResolve, LocalKeysChainThroughTheirLinks) {
    const Hash128 k1{11, 12};
    const Hash128 k2{21, 22};
    const loc::Locator root(k1, nullptr);
    // Without an outer link the local key becomes the location as it is, with no hashing. std::get
    // throws if the resolution holds the other alternative, so it checks the kind as well.
    EXPECT_EQ(std::get<Location>(loc::locator_resolve(root)), Location(k1));

    const loc::LocatorLink link(root);
    const loc::Locator child(k2, &link);
    EXPECT_EQ(std::get<Location>(loc::locator_resolve(child)), Location(hash_pair(k2, k1)));

    const loc::LocatorLink deeper(child);
    // Reuses the root's key k1 on purpose: the result is H(k1, H(k2, k1)), so equal local keys at
    // different depths still resolve to different locations.
    const loc::Locator grandchild(k1, &deeper);
    EXPECT_EQ(std::get<Location>(loc::locator_resolve(grandchild)),
              Location(hash_pair(k1, hash_pair(k2, k1))));
}

TEST(LocatorResolve, MeasurementAnchorPassesThroughUnchanged) {
    const loc::MeasureAnchor anchor{morla_syntax::Span(), location_of(3)};
    const loc::LocatorLink measured(anchor);
    const loc::Locator inside(Hash128{1, 2}, &measured);
    const loc::LocatorLink below(inside);
    const loc::Locator deeper(Hash128{3, 4}, &below);
    // Neither local key, {1, 2} or {3, 4}, enters the result; the anchor comes back whole, through
    // one link or two.
    EXPECT_EQ(std::get<loc::MeasureAnchor>(loc::locator_resolve(inside)), anchor);
    EXPECT_EQ(std::get<loc::MeasureAnchor>(loc::locator_resolve(deeper)), anchor);
}

TEST(LocatorResolve, ConcurrentUsersShareOneResolution) {
    const loc::Locator root(Hash128{5, 6}, nullptr);
    const loc::LocatorLink link(root);
    std::vector<std::thread> threads;
    // Sized up front so that each thread writes its own slot and the vector does not reallocate
    // while threads run.
    std::vector<const loc::Resolution*> seen(8, nullptr);
    for (std::size_t t = 0; t < seen.size(); ++t) {
        // `t` is captured by value because the loop goes on changing it while the thread runs;
        // `seen` and `link` are shared by reference.
        threads.emplace_back([&, t] { seen[t] = &link.resolve(); });
    }
    // Joining comes before the reads, which makes the writes to `seen` visible here. Equal
    // addresses then show that all eight threads got the same stored object, not just equal
    // values.
    for (auto& th : threads) th.join();
    for (const loc::Resolution* r : seen) {
        EXPECT_EQ(r, seen[0]);
        EXPECT_EQ(std::get<Location>(*r), Location(Hash128{5, 6}));
    }
}

Hash128 hash_key_count_local(Hash128 key, std::uint64_t n, Hash128 local) {
    morla_utils::Hasher h;
    // Mirrors the order key, count, parent's local key. The count is written as 64 bits, so a
    // narrower write here could give a different hash.
    h.write_hash(key);
    h.write_u64(n);
    h.write_hash(local);
    return h.finish128();
}

TEST(SiblingLocator, CountsRepeatedKeysPerKey) {
    const Hash128 local{7, 8};
    const Hash128 key{1, 1};
    const Hash128 other{2, 2};
    const loc::Locator parent(local, nullptr);
    loc::SiblingLocator siblings(parent);
    EXPECT_EQ(siblings.next(key).local(), hash_key_count_local(key, 0, local));
    EXPECT_EQ(siblings.next(other).local(), hash_key_count_local(other, 0, local));
    // The call with `other` in between did not advance this key's counter: `key` gets 0, 1, 2
    // while `other` starts at its own 0.
    EXPECT_EQ(siblings.next(key).local(), hash_key_count_local(key, 1, local));
    EXPECT_EQ(siblings.next(key).local(), hash_key_count_local(key, 2, local));

    // A second sibling locator of the same parent hands out the same sequence.
    loc::SiblingLocator again(parent);
    EXPECT_EQ(again.next(key).local(), hash_key_count_local(key, 0, local));
}

TEST(SiblingLocator, MeasuredChildrenBorrowTheBaseAndAreRecorded) {
    const loc::MeasureAnchor anchor{morla_syntax::Span(), location_of(3)};
    const loc::LocatorLink measured(anchor);
    loc::SiblingLocator siblings(loc::Locator(Hash128{1, 2}, &measured));
    morla_library::diag::Sink sink;
    morla_library::engine::Engine engine;
    // Set before next_location runs, since the lookup of a measured child is recorded through the
    // engine's sink.
    engine.sink = &sink;
    // The result is the anchor's location 3, not one derived from the key {9, 9}.
    EXPECT_EQ(siblings.next_location(engine, Hash128{9, 9}, morla_syntax::Span()), location_of(3));
    EXPECT_EQ(sink.introspections().size(), 1u);
}

TEST(LocationVariant, DiffersFromItsLocationAndIsStable) {
    const Location l = location_of(5);
    EXPECT_NE(loc::location_variant(l, 1), l);
    // Two separate calls must agree, so the variant may depend on nothing but the location and the
    // number.
    EXPECT_EQ(loc::location_variant(l, 1), loc::location_variant(l, 1));
    EXPECT_NE(loc::location_variant(l, 1), loc::location_variant(l, 2));
}

}  // namespace
