// The route: depth limits with their messages, the cycle check, the cached
// bound, and what memoised work records through route handles.
#include <atomic>
#include <limits>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/runtime/engine.hpp"
#include "platform_memo/memo.hpp"

namespace {

using morla_library::engine::Route;
using morla_library::engine::TrackedRoute;
using morla_syntax::path::PathId;
namespace engine = morla_library::engine;

constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

// A root and `depth` segments of len 1 on top of it; the route's depth is
// `depth` (the root's own len never counts). `recorded`: the top segment
// sits on a handle that records (as the body of a memoised call does), so
// that it asks its outer one and learns bounds.
class Chain {
public:
    explicit Chain(std::size_t depth, std::size_t root_len = 1, bool recorded = false) {
        segments_.push_back(std::make_unique<Route>(TrackedRoute(), std::nullopt, root_len));
        for (std::size_t i = 0; i < depth; ++i) {
            TrackedRoute outer(*segments_.back());
            if (recorded && i + 1 == depth) outer = recorder_.attach(outer);
            segments_.push_back(std::make_unique<Route>(outer, std::nullopt, 1));
        }
    }
    const Route& top() const { return *segments_.back(); }
    const Route& at(std::size_t i) const { return *segments_[i]; }

private:
    platform_memo::Recorder<Route> recorder_;
    std::vector<std::unique_ptr<Route>> segments_;
};

TEST(RouteWithin, DepthIsTheSumOfLensBelowTheRoot) {
    for (std::size_t depth : {0u, 1u, 5u, 30u}) {
        Chain chain(depth);
        EXPECT_TRUE(engine::route_within(chain.top(), depth)) << depth;
        if (depth > 0) {
            EXPECT_FALSE(engine::route_within(Chain(depth).top(), depth - 1)) << depth;
        }
    }
}

TEST(RouteWithin, OutermostSegmentIsAlwaysWithin) {
    const Route root(TrackedRoute(), std::nullopt, 1);
    EXPECT_TRUE(root.within(0));
    const Route wide(TrackedRoute(), std::nullopt, 1000);
    EXPECT_TRUE(wide.within(3));
}

TEST(RouteWithin, UnrecordedRoutesAnswerFromTheirDepth) {
    // No segment needs to ask its outer one, so none learns a bound.
    Chain chain(60);
    for (std::size_t d = 70; d-- > 0;) EXPECT_EQ(chain.top().within(d), d >= 60) << d;
    for (std::size_t i = 0; i <= 60; ++i) EXPECT_EQ(chain.at(i).upper.load(), kUnknown) << i;
}

TEST(RouteWithin, SegmentsBetweenRecordingHandlesArePassedOver) {
    // A recording handle under 30 segments whose handles do not record:
    // every question reaches the recorder, asked for the depth left there,
    // and what it records tells a deeper route apart.
    Chain below(5);
    platform_memo::Recorder<Route> recorder;
    std::vector<std::unique_ptr<Route>> above;
    above.push_back(std::make_unique<Route>(recorder.attach(TrackedRoute(below.top())), std::nullopt, 1));
    for (int i = 1; i < 30; ++i)
        above.push_back(std::make_unique<Route>(TrackedRoute(*above.back()), std::nullopt, 1));
    for (std::size_t d = 40; d-- > 0;) EXPECT_EQ(above.back()->within(d), d >= 35) << d;
    EXPECT_GT(recorder.size(), 0u);
    EXPECT_TRUE(recorder.validate(below.top()));
    EXPECT_FALSE(recorder.validate(Chain(7).top()));
}

TEST(RouteWithin, HandlesAnswerAsTheirRoutes) {
    // Through a handle that does not record, the question is answered in
    // place where it can be: from the depth when no segment records, from
    // the bound the nearest recording segment learnt otherwise. Answered
    // the same as the route answers it, asked deep to shallow (each a
    // stricter question) and back, with segments that do not record on top.
    for (const bool recorded : {false, true}) {
        Chain below(6, 1, recorded);
        std::vector<std::unique_ptr<Route>> above;
        above.push_back(std::make_unique<Route>(TrackedRoute(below.top()), std::nullopt, 1));
        for (int i = 1; i < 10; ++i)
            above.push_back(std::make_unique<Route>(TrackedRoute(*above.back()), std::nullopt, 1));
        const TrackedRoute handle(*above.back());
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < 40; ++i) {
                const std::size_t d = round == 0 ? 39 - i : i;
                EXPECT_EQ(handle.within(d), d >= 16) << d << (recorded ? " recorded" : "");
                EXPECT_EQ(handle.within(d), engine::route_within(*above.back(), d)) << d;
            }
        }
        // Where nothing records, nothing learns a bound.
        if (!recorded) EXPECT_EQ(below.top().upper.load(), kUnknown);
    }
    EXPECT_TRUE(TrackedRoute().within(0));
    // A handle that records asks through the recorder, whatever is known.
    Chain chain(4);
    platform_memo::Recorder<Route> recorder;
    const TrackedRoute recording = recorder.attach(TrackedRoute(chain.top()));
    EXPECT_TRUE(recording.within(4));
    EXPECT_FALSE(recording.within(3));
    EXPECT_EQ(recorder.size(), 2u);
    EXPECT_TRUE(recorder.validate(Chain(4).top()));
    EXPECT_FALSE(recorder.validate(Chain(3).top()));
}

TEST(RouteWithin, DepthBelowLenAnswersWithoutAskingTheOuter) {
    Chain chain(3, 1, true);
    const Route deep(TrackedRoute(chain.top()), std::nullopt, 5);
    EXPECT_FALSE(deep.within(4));
    // Asking the outer segment would have taught it a bound.
    EXPECT_EQ(chain.top().upper.load(), kUnknown);
    EXPECT_TRUE(deep.within(8));
    EXPECT_EQ(chain.top().upper.load(), 3u);
}

TEST(RouteWithin, LearntBoundIsLoweredNeverRaised) {
    Chain chain(4, 1, true);
    const Route& top = chain.top();
    // Asked within 50, the segment asks its outer one within 48 (the
    // multiple of 8 below 49, still at least its depth 3) and learns 49.
    EXPECT_TRUE(top.within(50));
    EXPECT_EQ(top.upper.load(), 49u);
    EXPECT_TRUE(top.within(70));  // answered from the bound: 49 + 1 <= 70
    EXPECT_EQ(top.upper.load(), 49u);
    EXPECT_TRUE(top.within(10));
    EXPECT_EQ(top.upper.load(), 9u);
    EXPECT_FALSE(top.within(3));  // a "no" never touches the bound
    EXPECT_EQ(top.upper.load(), 9u);
    EXPECT_TRUE(top.within(4));
    EXPECT_EQ(top.upper.load(), 4u);
}

TEST(RouteWithin, ConcurrentQuestionsAgreeAndKeepTheLowestBound) {
    constexpr std::size_t kDepth = 12;
    Chain chain(kDepth, 1, true);
    const Route& top = chain.top();
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t round = 0; round < 2000; ++round) {
                const std::size_t d = (round * 7 + static_cast<std::size_t>(t) * 13) % 40;
                if (top.within(d) != (d >= kDepth)) wrong.fetch_add(1);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    // Every fitting depth was asked, the smallest is exactly the depth.
    EXPECT_EQ(top.upper.load(), kDepth);
    // Segments further down learnt their bounds as well, all consistent.
    for (std::size_t i = 1; i <= kDepth; ++i) EXPECT_GE(chain.at(i).upper.load(), i);
}

TEST(RouteLimits, MessagesAtTheLimitAndOnePast) {
    using Check = morla_library::diag::HintedResult<void> (*)(const TrackedRoute&);
    struct Case {
        Check check;
        std::size_t limit;
        std::vector<std::string_view> strings;  // message, then hints
    };
    const std::vector<Case> cases = {
        {&engine::call_depth_check, 80, {"maximum function call depth exceeded"}},
        {&engine::show_rule_depth_check,
         64,
         {"maximum show rule depth exceeded", "maybe a show rule matches its own output",
          "maybe there are too deeply nested elements"}},
        {&engine::layout_depth_check,
         72,
         {"maximum layout depth exceeded", "try to reduce the amount of nesting in your layout"}},
    };
    for (const Case& c : cases) {
        Chain at(c.limit);
        EXPECT_TRUE(c.check(at.top()).is_ok()) << c.strings[0];
        Chain past(c.limit + 1);
        auto r = c.check(past.top());
        ASSERT_TRUE(r.is_err()) << c.strings[0];
        const auto& strings = r.error().strings();
        ASSERT_EQ(strings.size(), c.strings.size());
        for (std::size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(strings[i].view(), c.strings[i]);
    }
    // No route at all is within every limit.
    EXPECT_TRUE(engine::call_depth_check(TrackedRoute()).is_ok());
}

PathId file_id(std::uint16_t raw) { return PathId(raw); }

TEST(RouteContains, FindsTheFileAnywhereOnTheChain) {
    const Route root;
    const Route a(TrackedRoute(root), file_id(1), 1);
    const Route call(TrackedRoute(a), std::nullopt, 1);
    const Route b(TrackedRoute(call), file_id(2), 1);
    EXPECT_TRUE(engine::route_contains_file(b, file_id(2)));
    EXPECT_TRUE(engine::route_contains_file(b, file_id(1)));
    EXPECT_FALSE(engine::route_contains_file(b, file_id(3)));
    EXPECT_FALSE(engine::route_contains_file(a, file_id(2)));
    EXPECT_FALSE(engine::route_contains_file(TrackedRoute(), file_id(1)));
}

TEST(RouteContains, ImportOfAFileOnTheRouteIsACycle) {
    const Route root;
    const Route main(TrackedRoute(root), file_id(7), 1);
    const Route lib(TrackedRoute(main), file_id(8), 1);
    // Directly (the file being evaluated) and through the chain.
    for (PathId again : {file_id(8), file_id(7)}) {
        auto r = engine::import_cycle_check(lib, again);
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(r.error().message().view(), "cyclic import");
        EXPECT_EQ(r.error().hint_count(), 0u);
    }
    EXPECT_TRUE(engine::import_cycle_check(lib, file_id(9)).is_ok());
}

// ---- recording through route handles -----------------------------------------

// A memoised closure call in miniature: opens a segment of len 1 on the
// caller's route and checks a limit.
struct Probe {
    int runs = 0;
    bool call(const Route& caller, std::size_t limit) {
        static platform_memo::Memo<bool> memo("route-test-probe");
        return memo.call(
            platform_memo::hash_key(limit),
            [this, limit](const TrackedRoute& route) {
                ++runs;
                const Route segment(route, std::nullopt, 1);
                return segment.within(limit);
            },
            TrackedRoute(caller));
    }
};

TEST(RouteTracking, ReuseFollowsTheAnswersNotTheDepth) {
    platform_memo::evict(0);
    Probe probe;
    EXPECT_TRUE(probe.call(Chain(3).top(), 10));
    EXPECT_EQ(probe.runs, 1);
    // Another route whose answer to within(9) is the same: reused.
    EXPECT_TRUE(probe.call(Chain(6).top(), 10));
    EXPECT_EQ(probe.runs, 1);
    // Too deep: the recorded question answers differently.
    EXPECT_FALSE(probe.call(Chain(10).top(), 10));
    EXPECT_EQ(probe.runs, 2);
    EXPECT_FALSE(probe.call(Chain(12).top(), 10));
    EXPECT_EQ(probe.runs, 2);
}

TEST(RouteTracking, AStricterQuestionNeverChangesTheAnswer) {
    // Shallow, the segment asks within 16 for within 19: deeper routes
    // that still fit 19 run again rather than reuse, and answer yes.
    platform_memo::evict(0);
    Probe probe;
    EXPECT_TRUE(probe.call(Chain(3).top(), 20));
    EXPECT_TRUE(probe.call(Chain(16).top(), 20));
    EXPECT_EQ(probe.runs, 1);
    EXPECT_TRUE(probe.call(Chain(19).top(), 20));
    EXPECT_EQ(probe.runs, 2);
    EXPECT_TRUE(probe.call(Chain(18).top(), 20));
    EXPECT_EQ(probe.runs, 2);
    EXPECT_FALSE(probe.call(Chain(20).top(), 20));
    EXPECT_EQ(probe.runs, 3);
}

TEST(RouteTracking, ContainsIsRecordedWithItsAnswer) {
    platform_memo::evict(0);
    static platform_memo::Memo<bool> memo("route-test-contains");
    int runs = 0;
    auto ask = [&](const Route& caller) {
        return memo.call(
            platform_memo::hash_key(std::uint16_t{5}),
            [&runs](const TrackedRoute& route) {
                ++runs;
                return route.contains(file_id(5));
            },
            TrackedRoute(caller));
    };
    const Route root;
    const Route with5(TrackedRoute(root), file_id(5), 1);
    const Route with6(TrackedRoute(root), file_id(6), 1);
    const Route other6(TrackedRoute(with6), std::nullopt, 1);
    EXPECT_FALSE(ask(with6));
    EXPECT_FALSE(ask(other6));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ask(with5));
    EXPECT_EQ(runs, 2);
}

}  // namespace
