#include "platform_memo/memo.hpp"

#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "morla_utils/panic.hpp"

namespace {

using memo_test::Log;
using memo_test::Store;
using memo_test::TrackedLog;
using memo_test::TrackedStore;
using platform_memo::hash_key;
using platform_memo::Memo;

class MemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform_memo::set_enabled(true);
        platform_memo::evict(0);
    }
    void TearDown() override {
        platform_memo::set_enabled(true);
        platform_memo::set_single_compile(false);
    }
};

// Sums the first n values of the store and logs the sum.
int sum_first(TrackedStore store, TrackedLog log, std::size_t n, int& runs) {
    static Memo<int> memo("test sum_first");
    return memo.call(
        hash_key(n),
        [&](TrackedStore store, TrackedLog log) {
            ++runs;
            int s = 0;
            for (std::size_t i = 0; i < n; ++i) s += store.get(i);
            log.push("sum " + std::to_string(s));
            return s;
        },
        store, log);
}

TEST_F(MemoTest, ReusesWhileTrackedAnswersAreTheSame) {
    Store a({1, 2, 3, 100});
    Log log;
    int runs = 0;
    EXPECT_EQ(sum_first(TrackedStore(a), TrackedLog(log), 3, runs), 6);
    EXPECT_EQ(sum_first(TrackedStore(a), TrackedLog(log), 3, runs), 6);
    EXPECT_EQ(runs, 1);

    // Another store that answers the recorded reads alike: value 3 was never read.
    Store b({1, 2, 3, -7});
    EXPECT_EQ(sum_first(TrackedStore(b), TrackedLog(log), 3, runs), 6);
    EXPECT_EQ(runs, 1);

    // A different key runs the body.
    EXPECT_EQ(sum_first(TrackedStore(a), TrackedLog(log), 4, runs), 106);
    EXPECT_EQ(runs, 2);
}

TEST_F(MemoTest, RecomputesWhenARecordedAnswerDiffers) {
    Store a({1, 2, 3});
    Store changed({1, 5, 3});
    Log log;
    int runs = 0;
    EXPECT_EQ(sum_first(TrackedStore(a), TrackedLog(log), 3, runs), 6);
    EXPECT_EQ(sum_first(TrackedStore(changed), TrackedLog(log), 3, runs), 9);
    EXPECT_EQ(runs, 2);
    // Both entries stay under the key; each is found again.
    EXPECT_EQ(sum_first(TrackedStore(a), TrackedLog(log), 3, runs), 6);
    EXPECT_EQ(sum_first(TrackedStore(changed), TrackedLog(log), 3, runs), 9);
    EXPECT_EQ(runs, 2);
}

// Reads of several kinds: free functions, boxed arguments, custom answer hashes.
int mixed_reads(TrackedStore store, int& runs) {
    static Memo<int> memo("test mixed_reads");
    return memo.call(
        hash_key(0),
        [&](TrackedStore store) {
            ++runs;
            int r = store.sum_of({0, 2});
            if (store.contains(42)) r += 1000;
            return r + static_cast<int>(store.len());
        },
        store);
}

int parity_read(TrackedStore store, int& runs, bool hash_given) {
    static Memo<int> memo("test parity_read");
    return memo.call(
        hash_key(hash_given),
        [&](TrackedStore store) {
            ++runs;
            return (hash_given ? store.get_parity_hash(0) : store.get_parity(0)) % 2;
        },
        store);
}

TEST_F(MemoTest, OperationKindsAndAnswerHashes) {
    int runs = 0;
    Store a({1, 2, 3});
    EXPECT_EQ(mixed_reads(TrackedStore(a), runs), 4 + 3);
    Store same_reads({1, 9, 3});  // sum_of({0, 2}), contains(42) and len() answer alike
    EXPECT_EQ(mixed_reads(TrackedStore(same_reads), runs), 7);
    EXPECT_EQ(runs, 1);
    Store longer({1, 2, 3, 4});
    EXPECT_EQ(mixed_reads(TrackedStore(longer), runs), 8);
    Store with42({1, 2, 3, 42});
    EXPECT_EQ(mixed_reads(TrackedStore(with42), runs), 1008);
    EXPECT_EQ(runs, 3);

    // The custom hash sees only the parity: 3 then 5 is the same answer, 4 is
    // not; alike whether it feeds the hasher or gives the hash.
    for (bool hash_given : {false, true}) {
        int pruns = 0;
        Store p3({3});
        Store p5({5});
        Store p4({4});
        EXPECT_EQ(parity_read(TrackedStore(p3), pruns, hash_given), 1);
        EXPECT_EQ(parity_read(TrackedStore(p5), pruns, hash_given), 1);
        EXPECT_EQ(pruns, 1);
        EXPECT_EQ(parity_read(TrackedStore(p4), pruns, hash_given), 0);
        EXPECT_EQ(parity_read(TrackedStore(p3), pruns, hash_given), 1);
        EXPECT_EQ(pruns, 2) << hash_given;
    }
}

// Reads by one small count and yes-or-no answers take their hashes from
// tables: the same hashes as made afresh, inside and past the table.
TEST(MemoHashes, KnownCountsAndAnswersHashAsAfresh) {
    using namespace platform_memo::detail;
    for (std::size_t n :
         {std::size_t{0}, std::size_t{1}, kKnownCounts - 1, kKnownCounts, std::size_t{100000}}) {
        const std::tuple<std::size_t> tup(n);
        EXPECT_EQ(call_hash_of<&memo_test::Store::get>(tup), hash_call<&memo_test::Store::get>(tup)) << n;
    }
    EXPECT_NE(call_hash_of<&memo_test::Store::get>(std::tuple<std::size_t>(3)),
              call_hash_of<&memo_test::Store::len>(std::tuple<>()));
    // A read without arguments, kept once, per operation.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(call_hash_of<&memo_test::Store::len>(std::tuple<>()),
                  hash_call<&memo_test::Store::len>(std::tuple<>()));
    }
    EXPECT_NE(call_hash_of<&memo_test::Store::len>(std::tuple<>()),
              call_hash_of<&memo_test::Store::half>(std::tuple<>()));
    for (bool b : {false, true}) EXPECT_EQ(answer_hash_of<nullptr>(b), hash_answer<nullptr>(b)) << b;
    EXPECT_NE(answer_hash_of<nullptr>(false), answer_hash_of<nullptr>(true));
}

// Reads the same value many times: validation asks it once.
int repeated_reads(TrackedStore store, int& runs) {
    static Memo<int> memo("test repeated_reads");
    return memo.call(
        hash_key(0),
        [&](TrackedStore store) {
            ++runs;
            int s = 0;
            for (int k = 0; k < 100; ++k) s += store.get(static_cast<std::size_t>(k % 20));
            return s;
        },
        store);
}

TEST_F(MemoTest, RepeatedReadsAreRecordedOnce) {
    Store a(std::vector<int>(20, 1));
    int runs = 0;
    EXPECT_EQ(repeated_reads(TrackedStore(a), runs), 100);
    EXPECT_EQ(a.reads.load(), 100);
    EXPECT_EQ(repeated_reads(TrackedStore(a), runs), 100);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(a.reads.load(), 120);  // 20 distinct reads replayed
}

// A question the recorder holds already is answered alike (its value does
// not change under the body): its answer is not hashed again nor its
// arguments copied, in a short list of reads or an indexed one, and the
// one record kept still tells a changed answer.
int asked_again(TrackedStore store, std::size_t distinct, int& runs) {
    static Memo<int> memo("test asked_again");
    return memo.call(
        hash_key(distinct),
        [&](TrackedStore store) {
            ++runs;
            int s = 0;
            for (std::size_t k = 0; k < 4 * distinct; ++k) s += store.get_counted(k % distinct);
            for (int k = 0; k < 3; ++k) s += store.sum_of({0, distinct - 1});
            return s;
        },
        store);
}

TEST_F(MemoTest, AQuestionAskedAgainIsHashedOnce) {
    for (std::size_t distinct : {std::size_t{5}, std::size_t{40}}) {
        Store a(std::vector<int>(distinct, 1));
        int runs = 0;
        memo_test::g_answers_hashed = 0;
        const int expected = static_cast<int>(4 * distinct + 6);
        EXPECT_EQ(asked_again(TrackedStore(a), distinct, runs), expected);
        EXPECT_EQ(memo_test::g_answers_hashed.load(), static_cast<int>(distinct)) << distinct;
        // A hit replays each question once.
        EXPECT_EQ(asked_again(TrackedStore(a), distinct, runs), expected);
        EXPECT_EQ(memo_test::g_answers_hashed.load(), static_cast<int>(2 * distinct)) << distinct;
        EXPECT_EQ(runs, 1);
        // The last value changed: both its read and the boxed sum miss.
        Store b(std::vector<int>(distinct, 1));
        b.values.back() = 2;
        EXPECT_EQ(asked_again(TrackedStore(b), distinct, runs), expected + 4 + 3);
        EXPECT_EQ(runs, 2) << distinct;
    }
}

// Past a few reads the recorder indexes them; the index grows and, in a
// recorder used again, starts empty.
int spread_reads(TrackedStore store, std::size_t distinct, int& runs) {
    static Memo<int> memo("test spread_reads");
    return memo.call(
        hash_key(distinct),
        [&](TrackedStore store) {
            ++runs;
            int s = 0;
            for (std::size_t k = 0; k < 3 * distinct; ++k) s += store.get((k * 7) % distinct);
            return s;
        },
        store);
}

TEST_F(MemoTest, ManyDistinctReadsAreRecordedOnceEach) {
    Store a(std::vector<int>(1500, 2));
    int runs = 0;
    // Past a block of records, none, a few, either side of the index, in
    // turn: a recorder used again keeps nothing of its last run.
    const std::size_t cases[] = {1500, 0, 5, 15, 16, 17, 300, 1000};
    for (std::size_t distinct : cases) {
        const int before = a.reads.load();
        EXPECT_EQ(spread_reads(TrackedStore(a), distinct, runs), static_cast<int>(6 * distinct));
        EXPECT_EQ(spread_reads(TrackedStore(a), distinct, runs), static_cast<int>(6 * distinct));
        EXPECT_EQ(a.reads.load() - before, static_cast<int>(4 * distinct)) << distinct;
    }
    EXPECT_EQ(runs, static_cast<int>(std::size(cases)));
    // A changed answer among many, or among a few, is still found.
    Store b(std::vector<int>(1000, 2));
    b.values[999] = 3;
    EXPECT_EQ(spread_reads(TrackedStore(b), 1000, runs), 6003);
    b.values[4] = 3;
    EXPECT_EQ(spread_reads(TrackedStore(b), 5, runs), 33);
    EXPECT_EQ(runs, static_cast<int>(std::size(cases)) + 2);
}

// A loader has no tracked arguments: the key alone decides.
std::string load(const std::string& bytes, int& runs) {
    static Memo<std::string> memo("test load");
    return memo.call(platform_memo::hash_key(bytes), [&] {
        ++runs;
        return "decoded " + bytes;
    });
}

TEST_F(MemoTest, WithoutTrackedArgumentsTheKeyDecides) {
    int runs = 0;
    EXPECT_EQ(load("png", runs), "decoded png");
    EXPECT_EQ(load("png", runs), "decoded png");
    EXPECT_EQ(load("jpg", runs), "decoded jpg");
    EXPECT_EQ(runs, 2);
}

// Like a header closure laid out on every page: one key, an entry per page,
// each asking first which page it is on.
int on_page(TrackedStore store, int& runs) {
    static Memo<int> memo("test on_page");
    return memo.call(
        hash_key(0),
        [&](TrackedStore store) {
            ++runs;
            int page = store.get(0);
            return page * 10 + store.get(static_cast<std::size_t>(page));
        },
        store);
}

TEST_F(MemoTest, ManyEntriesUnderOneKeyAskEachQuestionOnce) {
    int runs = 0;
    for (int page = 1; page <= 8; ++page) {
        std::vector<int> values(9, 0);
        values[0] = page;
        values[static_cast<std::size_t>(page)] = 1;
        Store s(values);
        EXPECT_EQ(on_page(TrackedStore(s), runs), page * 10 + 1);
    }
    EXPECT_EQ(runs, 8);
    // The last page's entry is found after the seven others were rejected,
    // with value 0 asked once and value 8 once.
    std::vector<int> values(9, 0);
    values[0] = 8;
    values[8] = 1;
    Store last(values);
    EXPECT_EQ(on_page(TrackedStore(last), runs), 81);
    EXPECT_EQ(runs, 8);
    EXPECT_EQ(last.reads.load(), 2);
}

// Like a closure shown at many places of a document: one key, an entry per
// place, each asking its context where it is and then the introspector a
// question about that place, whose record comes first.
int at_place(TrackedStore introspector, TrackedStore context, int& runs) {
    static Memo<int> memo("test at_place");
    return memo.call(
        hash_key(0),
        [&](TrackedStore introspector, TrackedStore context) {
            ++runs;
            const int place = context.get(0);
            return place * 10 + introspector.get(static_cast<std::size_t>(place));
        },
        introspector, context);
}

TEST_F(MemoTest, ALookUpAmongManyPlacesAsksOnlyOfTheEntriesOfItsPlace) {
    constexpr int kPlaces = 2000;
    Store introspector(std::vector<int>(kPlaces, 1));
    int runs = 0;
    for (int place = 0; place < kPlaces; ++place) {
        Store context({place});
        EXPECT_EQ(at_place(TrackedStore(introspector), TrackedStore(context), runs), place * 10 + 1);
    }
    EXPECT_EQ(runs, kPlaces);
    EXPECT_EQ(platform_memo::total_entries(), std::size_t(kPlaces));
    // Every place hits its own entry, asking its question once: checking
    // the entries one by one asked every earlier place's question too.
    introspector.reads = 0;
    for (int place = kPlaces - 1; place >= 0; place -= 7) {
        Store context({place});
        EXPECT_EQ(at_place(TrackedStore(introspector), TrackedStore(context), runs), place * 10 + 1);
        EXPECT_EQ(context.reads.load(), 1);
    }
    EXPECT_EQ(runs, kPlaces);
    EXPECT_EQ(introspector.reads.load(), (kPlaces + 6) / 7);
    // An answer that differs still misses.
    introspector.values[5] = 2;
    Store five({5});
    EXPECT_EQ(at_place(TrackedStore(introspector), TrackedStore(five), runs), 52);
    EXPECT_EQ(runs, kPlaces + 1);
}

// Entries under one key that ask different questions: the first ones tell
// each other apart by one value, later ones by another, which they all ask
// but the first ones answer alike.
int by_mode(TrackedStore store, int& runs) {
    static Memo<int> memo("test by_mode");
    return memo.call(
        hash_key(0),
        [&](TrackedStore store) {
            ++runs;
            const int mode = store.get(0);
            if (mode == 0) return 1000 + store.get(1);
            return mode * 10 + store.get(2);
        },
        store);
}

TEST_F(MemoTest, EntriesToldApartByDifferentQuestionsAreAllFoundAndDroppedAlone) {
    int runs = 0;
    auto store_of = [](int mode, int one) { return Store({mode, one, 7}); };
    auto ask = [&](int mode, int one) {
        Store s = store_of(mode, one);
        return by_mode(TrackedStore(s), runs);
    };
    for (int one = 0; one < 12; ++one) EXPECT_EQ(ask(0, one), 1000 + one);
    for (int mode = 1; mode <= 300; ++mode) EXPECT_EQ(ask(mode, 0), mode * 10 + 7);
    EXPECT_EQ(runs, 312);
    for (int one = 11; one >= 0; --one) EXPECT_EQ(ask(0, one), 1000 + one);
    for (int mode = 300; mode >= 1; --mode) EXPECT_EQ(ask(mode, 0), mode * 10 + 7);
    EXPECT_EQ(ask(0, 50), 1050);
    EXPECT_EQ(runs, 313);
    EXPECT_EQ(platform_memo::total_entries(), 313u);

    // Only the entries used since go; the others stay reachable.
    platform_memo::evict(1);
    for (int mode = 2; mode <= 300; mode += 2) ask(mode, 0);
    ask(0, 3);
    platform_memo::evict(1);
    EXPECT_EQ(platform_memo::total_entries(), 151u);
    for (int mode = 2; mode <= 300; mode += 2) EXPECT_EQ(ask(mode, 0), mode * 10 + 7);
    EXPECT_EQ(ask(0, 3), 1003);
    EXPECT_EQ(runs, 313);
    EXPECT_EQ(ask(1, 0), 17);
    EXPECT_EQ(ask(0, 4), 1004);
    EXPECT_EQ(runs, 315);
}

// Entries that the question chosen first does not tell apart: a few told
// apart by their mode, then many of one mode, each at a place of its own
// and asking a question of it first.
int mode_or_place(TrackedStore introspector, TrackedStore context, int& runs) {
    static Memo<int> memo("test mode_or_place");
    return memo.call(
        hash_key(0),
        [&](TrackedStore introspector, TrackedStore context) {
            ++runs;
            const int mode = context.get(0);
            if (mode != 0) return mode * 100 + context.get(2);
            const int place = context.get(1);
            return place * 10 + introspector.get(static_cast<std::size_t>(place));
        },
        introspector, context);
}

TEST_F(MemoTest, EntriesThatAnswerTheIndexAlikeAreToldApartByAnother) {
    constexpr int kModes = 12, kPlaces = 300;
    Store introspector(std::vector<int>(kPlaces, 1));
    int runs = 0;
    for (int mode = 1; mode <= kModes; ++mode) {
        Store context({mode, -1, 5});
        EXPECT_EQ(mode_or_place(TrackedStore(introspector), TrackedStore(context), runs), mode * 100 + 5);
    }
    for (int place = 0; place < kPlaces; ++place) {
        Store context({0, place, 5});
        EXPECT_EQ(mode_or_place(TrackedStore(introspector), TrackedStore(context), runs), place * 10 + 1);
    }
    EXPECT_EQ(runs, kModes + kPlaces);
    introspector.reads = 0;
    for (int place = kPlaces - 1; place >= 0; place -= 3) {
        Store context({0, place, 5});
        EXPECT_EQ(mode_or_place(TrackedStore(introspector), TrackedStore(context), runs), place * 10 + 1);
    }
    for (int mode = 1; mode <= kModes; ++mode) {
        Store context({mode, -1, 5});
        EXPECT_EQ(mode_or_place(TrackedStore(introspector), TrackedStore(context), runs), mode * 100 + 5);
    }
    EXPECT_EQ(runs, kModes + kPlaces);
    EXPECT_EQ(introspector.reads.load(), kPlaces / 3);
}

// --- Nesting -------------------------------------------------------------

int inner(TrackedStore store, TrackedLog log, int& runs) {
    static Memo<int> memo("test inner");
    return memo.call(
        hash_key(0),
        [&](TrackedStore store, TrackedLog log) {
            ++runs;
            log.push("i1");
            log.push("i2");
            return store.get(5);
        },
        store, log);
}

int outer(TrackedStore store, TrackedLog log, int& outer_runs, int& inner_runs) {
    static Memo<int> memo("test outer");
    return memo.call(
        hash_key(0),
        [&](TrackedStore store, TrackedLog log) {
            ++outer_runs;
            log.push("o1");
            int r = store.get(0) + inner(store, log, inner_runs);
            log.push("o2");
            return r;
        },
        store, log);
}

TEST_F(MemoTest, NestedCallsPassTheirConstraintsOutward) {
    Store a({1, 0, 0, 0, 0, 10});
    Log log;
    int o = 0, i = 0;
    EXPECT_EQ(outer(TrackedStore(a), TrackedLog(log), o, i), 11);
    EXPECT_EQ(outer(TrackedStore(a), TrackedLog(log), o, i), 11);
    EXPECT_EQ(o, 1);
    EXPECT_EQ(i, 1);

    // Only the inner call read value 5; the outer one depends on it all the same.
    Store b({1, 0, 0, 0, 0, 20});
    EXPECT_EQ(outer(TrackedStore(b), TrackedLog(log), o, i), 21);
    EXPECT_EQ(o, 2);
    EXPECT_EQ(i, 2);

    // A change that neither read reuses both.
    Store c({1, 7, 7, 7, 7, 20});
    EXPECT_EQ(outer(TrackedStore(c), TrackedLog(log), o, i), 21);
    EXPECT_EQ(o, 2);
}

TEST_F(MemoTest, AReusedInnerCallStillConstrainsTheOuterOne) {
    Store a({1, 0, 0, 0, 0, 10});
    Log log;
    int o = 0, i = 0;
    // The inner call is cached first, so the outer run reuses it.
    EXPECT_EQ(inner(TrackedStore(a), TrackedLog(log), i), 10);
    EXPECT_EQ(outer(TrackedStore(a), TrackedLog(log), o, i), 11);
    EXPECT_EQ(i, 1);
    Store b({1, 0, 0, 0, 0, 30});
    EXPECT_EQ(outer(TrackedStore(b), TrackedLog(log), o, i), 31);
    EXPECT_EQ(o, 2);
    EXPECT_EQ(i, 2);
    // And the replayed inner pushes were recorded for the outer call.
    Log fresh;
    EXPECT_EQ(outer(TrackedStore(a), TrackedLog(fresh), o, i), 11);
    EXPECT_EQ(o, 2);
    EXPECT_EQ(fresh.lines, (std::vector<std::string>{"o1", "i1", "i2", "o2"}));
}

// An inner call whose result is kept only when `keep` says so.
int inner_if(TrackedStore store, TrackedLog log, bool keep, int& runs) {
    static Memo<int> memo("test inner_if");
    return memo.call_if(
        hash_key(0), [keep](const int&) { return keep; },
        [&](TrackedStore store, TrackedLog log) {
            ++runs;
            log.push("i");
            return store.get(5);
        },
        store, log);
}

int outer_of_unkept(TrackedStore store, TrackedLog log, int& outer_runs, int& inner_runs) {
    static Memo<int> memo("test outer_of_unkept");
    return memo.call(
        hash_key(0),
        [&](TrackedStore store, TrackedLog log) {
            ++outer_runs;
            return store.get(0) + inner_if(store, log, false, inner_runs);
        },
        store, log);
}

TEST_F(MemoTest, AResultNotKeptRunsAgainAndStillConstrainsTheOuterCall) {
    Store a({1, 0, 0, 0, 0, 10});
    Log log;
    int o = 0, i = 0;
    EXPECT_EQ(inner_if(TrackedStore(a), TrackedLog(log), false, i), 10);
    EXPECT_EQ(inner_if(TrackedStore(a), TrackedLog(log), false, i), 10);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(log.lines.size(), 2u);

    // The outer call is kept with the inner call's read and push.
    Log first;
    EXPECT_EQ(outer_of_unkept(TrackedStore(a), TrackedLog(first), o, i), 11);
    Log again;
    EXPECT_EQ(outer_of_unkept(TrackedStore(a), TrackedLog(again), o, i), 11);
    EXPECT_EQ(o, 1);
    EXPECT_EQ(again.lines, (std::vector<std::string>{"i"}));
    Store b({1, 0, 0, 0, 0, 20});
    EXPECT_EQ(outer_of_unkept(TrackedStore(b), TrackedLog(log), o, i), 21);
    EXPECT_EQ(o, 2);

    // Kept, it is reused.
    EXPECT_EQ(inner_if(TrackedStore(a), TrackedLog(log), true, i), 10);
    EXPECT_EQ(inner_if(TrackedStore(a), TrackedLog(log), true, i), 10);
    EXPECT_EQ(i, 5);
}

// --- Mutable tracked arguments ------------------------------------------

TEST_F(MemoTest, ReplaysPushesInOrderOnReuse) {
    Store a({1, 0, 0, 0, 0, 10});
    int o = 0, i = 0;
    Log first;
    first.push("before");
    outer(TrackedStore(a), TrackedLog(first), o, i);
    first.push("after");

    Log second;
    second.push("before");
    outer(TrackedStore(a), TrackedLog(second), o, i);
    second.push("after");
    EXPECT_EQ(o, 1);
    EXPECT_EQ(first.lines, (std::vector<std::string>{"before", "o1", "i1", "i2", "o2", "after"}));
    EXPECT_EQ(second.lines, first.lines);
}

std::string push_pairs(TrackedLog log, int n, int& runs) {
    static Memo<std::string> memo("test push_pairs");
    return memo.call(
        hash_key(n),
        [&](TrackedLog log) {
            ++runs;
            for (int k = 0; k < n; ++k) log.push_pair(k, n);
            return std::string("done");
        },
        log);
}

TEST_F(MemoTest, MutationsWithoutReadsReplayEveryCall) {
    int runs = 0;
    Log a, b;
    EXPECT_EQ(push_pairs(TrackedLog(a), 3, runs), "done");
    EXPECT_EQ(push_pairs(TrackedLog(b), 3, runs), "done");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(b.lines, (std::vector<std::string>{"0:3", "1:3", "2:3"}));
    EXPECT_EQ(a.lines, b.lines);
}

// Each level asks the one below twice, as a layout that moves a block and
// lays it out again does; the bottom notes one shared object.
int noting_level(TrackedLog log, int level, const morla_utils::Arc<memo_test::Noted>& note) {
    static Memo<int> memo("test noting_level");
    return memo.call(
        hash_key(level),
        [&](TrackedLog log) {
            if (level == 0) {
                log.note(note);
                return 0;
            }
            noting_level(log, level - 1, note);
            noting_level(log, level - 1, note);  // a hit, which replays the note
            return level;
        },
        log);
}

TEST_F(MemoTest, AOnceMutationReplayedAgainIsRecordedOnce) {
    // Recorded twice at every level, the top entry would hold 2^20 notes.
    const auto note = morla_utils::make_arc<memo_test::Noted>();
    Log first;
    EXPECT_EQ(noting_level(TrackedLog(first), 20, note), 20);
    // The note reaches the log once at the bottom and once from each
    // level's hit.
    EXPECT_EQ(first.noted.size(), 21u);
    Log again;
    EXPECT_EQ(noting_level(TrackedLog(again), 20, note), 20);
    EXPECT_EQ(again.noted, std::vector<const memo_test::Noted*>{note.get()});
}

// Records copy plain arguments as bytes; a handle must be copied and
// released as a handle, or its count goes wrong.
static_assert(platform_memo::detail::kArgsPlain<std::tuple<std::size_t, int, double>>);
static_assert(!platform_memo::detail::kArgsPlain<std::tuple<morla_utils::Arc<memo_test::Noted>>>);
static_assert(!platform_memo::detail::kArgsPlain<std::tuple<int, std::string>>);
static_assert(!platform_memo::detail::kArgsPlain<std::tuple<std::vector<std::size_t>>>);  // boxed

TEST_F(MemoTest, RecordsHoldTheirHandleArgumentsCountedUntilEvicted) {
    const auto note = morla_utils::make_arc<memo_test::Noted>();
    Log log;
    EXPECT_EQ(noting_level(TrackedLog(log), 6, note), 6);
    EXPECT_GT(note.use_count(), 1u);  // the entries' records share it
    platform_memo::evict(0);
    EXPECT_EQ(note.use_count(), 1u);
}

// Notes many shared objects, each twice and between plain mutations, as
// a pass's page body leaves every read in the sink: the record keeps each
// note once, in the order first made, however many the body makes.
int noting_many(TrackedLog log, const std::vector<morla_utils::Arc<memo_test::Noted>>& notes, int& runs) {
    static Memo<int> memo("test noting_many");
    return memo.call(
        hash_key(notes.size()),
        [&](TrackedLog log) {
            ++runs;
            for (std::size_t i = 0; i < notes.size(); ++i) {
                log.note(notes[i]);
                if (i % 1000 == 0) log.push(std::to_string(i));
                log.note(notes[i / 2]);
            }
            return static_cast<int>(notes.size());
        },
        log);
}

TEST_F(MemoTest, ManyOnceMutationsAreRecordedOnceEachInTheirOrder) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{9}, std::size_t{5000}}) {
        SCOPED_TRACE(n);
        std::vector<morla_utils::Arc<memo_test::Noted>> notes;
        std::vector<const memo_test::Noted*> expected;
        for (std::size_t i = 0; i < n; ++i) {
            notes.push_back(morla_utils::make_arc<memo_test::Noted>());
            expected.push_back(notes.back().get());
        }
        int runs = 0;
        Log first;
        EXPECT_EQ(noting_many(TrackedLog(first), notes, runs), static_cast<int>(n));
        EXPECT_EQ(first.noted.size(), 2 * n);  // the body's own notes all reach its log
        // A hit replays each note once, in the order of its first making,
        // and the plain mutations all.
        Log again;
        EXPECT_EQ(noting_many(TrackedLog(again), notes, runs), static_cast<int>(n));
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(again.noted, expected);
        EXPECT_EQ(again.lines, first.lines);
    }
}

// A chain of entries, each made from the one before, as a layout's state
// is from the state before it: link 0 reads many values, each later link
// a few of its own after asking for the one before, and notes each value
// it reads (a mutation needed once).
constexpr std::size_t kFirstReads = 80;
constexpr std::size_t kOwnReads = 3;
constexpr std::size_t kLinks = 40;
constexpr std::size_t kChainReads = kFirstReads + kLinks * kOwnReads;

const std::vector<morla_utils::Arc<memo_test::Noted>>& chain_notes() {
    static const auto notes = [] {
        std::vector<morla_utils::Arc<memo_test::Noted>> v;
        for (std::size_t i = 0; i < kChainReads; ++i) v.push_back(morla_utils::make_arc<memo_test::Noted>());
        return v;
    }();
    return notes;
}

int chain_link(TrackedStore store, TrackedLog log, std::size_t k, int& runs) {
    static Memo<int> memo("test chain_link");
    return memo.call(
        hash_key(k),
        [&](TrackedStore store, TrackedLog log) {
            ++runs;
            int sum = k == 0 ? 0 : chain_link(store, log, k - 1, runs);
            const std::size_t from = k == 0 ? 0 : kFirstReads + (k - 1) * kOwnReads;
            const std::size_t to = k == 0 ? kFirstReads : from + kOwnReads;
            for (std::size_t i = from; i < to; ++i) {
                sum += store.get(i);
                log.note(chain_notes()[i]);
            }
            return sum;
        },
        store, log);
}

// Asks for every link in turn, as a flow asks for a table's states page
// by page.
int chain_walk(TrackedStore store, TrackedLog log, int& runs) {
    static Memo<int> memo("test chain_walk");
    return memo.call(
        hash_key(0),
        [&](TrackedStore store, TrackedLog log) {
            int last = 0;
            for (std::size_t k = 0; k <= kLinks; ++k) last = chain_link(store, log, k, runs);
            return last;
        },
        store, log);
}

std::vector<int> chain_values() {
    std::vector<int> v(kChainReads);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int>(i);
    return v;
}

TEST_F(MemoTest, AChainOfEntriesHoldsEachReadOnceAndMissesOnAChangeInAnyLink) {
    struct Case {
        const char* what;
        std::size_t changed;  // the value that differs in the later pass
        int runs;             // the links that pass makes again
    };
    const Case cases[] = {
        {"none", kChainReads, 0},
        {"one of the first link's", 7, static_cast<int>(kLinks) + 1},
        {"one of link 3's, deep in the chain", kFirstReads + 2 * kOwnReads + 1, static_cast<int>(kLinks) - 2},
        {"one of the last link's", kChainReads - 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform_memo::evict(0);
        const Store first(chain_values());
        std::vector<int> later_values = chain_values();
        if (c.changed < later_values.size()) later_values[c.changed] += 1000;
        const Store later(later_values);
        Log log;
        int runs = 0;
        platform_memo::Passes passes;
        passes.begin(first);
        platform_memo::Recorder<Store> pass;
        const int sum = chain_link(pass.attach(TrackedStore(first)), TrackedLog(log), kLinks, runs);
        EXPECT_EQ(runs, static_cast<int>(kLinks) + 1);
        // Each link holds its own reads and the one before it by reference.
        EXPECT_EQ(platform_memo::total_reads(), kChainReads);
        EXPECT_EQ(pass.validate(later), c.changed == kChainReads);
        passes.end();

        // The later pass asks for every link in turn: each read is asked
        // again a few times at most (the links made again read theirs
        // anew), not once for every link after it (some 5,700 times).
        passes.begin(later);
        runs = 0;
        later.reads.store(0);
        for (std::size_t k = 0; k <= kLinks; ++k) chain_link(TrackedStore(later), TrackedLog(log), k, runs);
        EXPECT_EQ(runs, c.runs);
        EXPECT_LE(later.reads.load(), static_cast<int>(5 * kChainReads));
        EXPECT_EQ(chain_link(TrackedStore(later), TrackedLog(log), kLinks, runs),
                  sum + (c.changed < kChainReads ? 1000 : 0));
        passes.end();
    }
}

TEST_F(MemoTest, LinksOfAChainAskedInTurnNoteEachValueOnce) {
    const Store store(chain_values());
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "from the cache" : "computed");
        Log log;
        int runs = 0;
        platform_memo::Passes passes;
        passes.begin(store);
        chain_walk(TrackedStore(store), TrackedLog(log), runs);
        passes.end();
        EXPECT_EQ(runs, cached ? 0 : static_cast<int>(kLinks) + 1);
        // Each link notes its values once, not again for every link made
        // from it.
        EXPECT_EQ(log.noted.size(), kChainReads);
    }
}

// Reads the first two values of the store under a key of its own.
int tagged_pair(TrackedStore store, int tag, int& runs) {
    static Memo<int> memo("test tagged_pair");
    return memo.call(
        hash_key(tag),
        [&](TrackedStore store) {
            ++runs;
            return tag + store.get(0) + store.get(1);
        },
        store);
}

TEST_F(MemoTest, EntriesThatReadAlikeShareOneListOfReads) {
    Store a({1, 2, 3});
    Store other({1, 5, 3});
    int runs = 0;
    for (int tag = 0; tag < 10; ++tag) EXPECT_EQ(tagged_pair(TrackedStore(a), tag, runs), tag + 3);
    EXPECT_EQ(platform_memo::total_entries(), 10u);
    EXPECT_EQ(platform_memo::total_read_lists(), 1u);

    // Another answer makes another list; each entry still checks its own.
    for (int tag = 0; tag < 10; ++tag) EXPECT_EQ(tagged_pair(TrackedStore(other), tag, runs), tag + 6);
    EXPECT_EQ(runs, 20);
    EXPECT_EQ(platform_memo::total_read_lists(), 2u);
    for (int tag = 0; tag < 10; ++tag) {
        EXPECT_EQ(tagged_pair(TrackedStore(a), tag, runs), tag + 3);
        EXPECT_EQ(tagged_pair(TrackedStore(other), tag, runs), tag + 6);
    }
    EXPECT_EQ(runs, 20);

    // A list goes with the last entry that holds it, and only then.
    platform_memo::evict(1);
    for (int tag = 0; tag < 10; ++tag) tagged_pair(TrackedStore(a), tag, runs);
    platform_memo::evict(1);
    EXPECT_EQ(platform_memo::total_entries(), 10u);
    EXPECT_EQ(platform_memo::total_read_lists(), 1u);
    for (int tag = 0; tag < 10; ++tag) EXPECT_EQ(tagged_pair(TrackedStore(a), tag, runs), tag + 3);
    EXPECT_EQ(runs, 20);
    platform_memo::evict(0);
    EXPECT_EQ(platform_memo::total_read_lists(), 0u);
}

// Reads value `i` of the store, keyed by `tag`: entries of every tag share
// one list of reads per `i`.
int tagged_get(TrackedStore store, int tag, std::size_t i, int& runs) {
    static Memo<int> memo("test tagged_get");
    return memo.call(
        hash_key(tag, i),
        [&](TrackedStore store) {
            ++runs;
            return store.get(i);
        },
        store);
}

// Reads value 0 of `a` and value 1 of `b`.
int read_of_two(TrackedStore a, TrackedStore b, int& runs) {
    static Memo<int> memo("test read_of_two");
    return memo.call(
        hash_key(0),
        [&](TrackedStore a, TrackedStore b) {
            ++runs;
            return a.get(0) + b.get(1);
        },
        a, b);
}

// Sums `tagged_get` of value `i` over ten tags, then of value 2, then of
// `i` again: the inner entries hand their shared lists in turn.
int sum_tagged(TrackedStore store, std::size_t i, int& outer_runs, int& inner_runs) {
    static Memo<int> memo("test sum_tagged");
    return memo.call(
        hash_key(i),
        [&](TrackedStore store) {
            ++outer_runs;
            int s = 0;
            for (int tag = 0; tag < 10; ++tag) s += tagged_get(store, tag, i, inner_runs);
            s += tagged_get(store, 0, 2, inner_runs);
            for (int tag = 0; tag < 10; ++tag) s += tagged_get(store, tag, i, inner_runs);
            return s;
        },
        store);
}

// A recorder is handed the same list of reads by entry after entry; it
// holds the list's reads however the lists come, one list of slots
// handed to one recorder as two, a list made where a gone one lay, and at
// every level of nested calls.
TEST_F(MemoTest, ListsOfReadsHandedAgainStillConstrainEveryEnclosingCall) {
    Store a({1, 2, 3, 4});
    int runs = 0;
    {
        // Entries that share one list, then another, then the first again.
        platform_memo::Recorder<Store> pass;
        const TrackedStore store = pass.attach(TrackedStore(a));
        for (int round = 0; round < 2; ++round) {
            for (int tag = 0; tag < 5; ++tag) EXPECT_EQ(tagged_get(store, tag, 0, runs), 1);
            for (int tag = 0; tag < 5; ++tag) EXPECT_EQ(tagged_get(store, tag, 1, runs), 2);
        }
        EXPECT_EQ(runs, 10);
        EXPECT_EQ(pass.size(), 2u);
        EXPECT_FALSE(pass.validate(Store({9, 2, 3, 4})));
        EXPECT_FALSE(pass.validate(Store({1, 9, 3, 4})));
        EXPECT_TRUE(pass.validate(Store({1, 2, 9, 9})));
    }
    {
        // One recorder behind both tracked arguments: each slot's reads count.
        platform_memo::Recorder<Store> pass;
        const TrackedStore store = pass.attach(TrackedStore(a));
        int two = 0;
        EXPECT_EQ(read_of_two(store, store, two), 3);
        EXPECT_EQ(read_of_two(store, store, two), 3);
        EXPECT_EQ(two, 1);
        EXPECT_EQ(pass.size(), 2u);
        EXPECT_FALSE(pass.validate(Store({1, 9, 3, 4})));
    }
    {
        // The list handed last goes with its entry; the next one made, at
        // whatever address (in some rounds the same), is handed in full.
        int missed = 0;
        for (int round = 0; round < 3000; ++round) {
            platform_memo::Recorder<Store> pass;
            const TrackedStore store = pass.attach(TrackedStore(a));
            tagged_get(store, round, 0, runs);
            platform_memo::evict(0);
            tagged_get(store, round, 1 + round % 3, runs);
            if (pass.size() != 2) ++missed;
        }
        EXPECT_EQ(missed, 0);
    }
    {
        // Nested: the outer entry depends on what its inner hits read, and
        // so does a recorder around it, computed or hit.
        int outer_runs = 0, inner_runs = 0;
        for (int round = 0; round < 2; ++round) {
            platform_memo::Recorder<Store> pass;
            const TrackedStore store = pass.attach(TrackedStore(a));
            EXPECT_EQ(sum_tagged(store, 1, outer_runs, inner_runs), 2 * 10 * 2 + 3);
            EXPECT_EQ(pass.size(), 2u);
            EXPECT_FALSE(pass.validate(Store({1, 9, 3, 4})));
            EXPECT_FALSE(pass.validate(Store({1, 2, 9, 4})));
        }
        EXPECT_EQ(outer_runs, 1);
        Store b({1, 5, 3, 4});
        EXPECT_EQ(sum_tagged(TrackedStore(b), 1, outer_runs, inner_runs), 2 * 10 * 5 + 3);
        Store c({1, 5, 7, 4});
        EXPECT_EQ(sum_tagged(TrackedStore(c), 1, outer_runs, inner_runs), 2 * 10 * 5 + 7);
        EXPECT_EQ(outer_runs, 3);
    }
}

// --- Eviction and pass-through --------------------------------------------

TEST_F(MemoTest, EvictsEntriesUnusedForMaxAgeCompiles) {
    Store a({1, 2, 3});
    Log log;
    int runs = 0;
    sum_first(TrackedStore(a), TrackedLog(log), 1, runs);  // used once, then left
    sum_first(TrackedStore(a), TrackedLog(log), 2, runs);  // used every compile
    EXPECT_EQ(platform_memo::total_entries(), 2u);
    for (int compile = 0; compile < 3; ++compile) {
        platform_memo::evict(2);
        sum_first(TrackedStore(a), TrackedLog(log), 2, runs);
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(platform_memo::total_entries(), 1u);
    sum_first(TrackedStore(a), TrackedLog(log), 1, runs);
    EXPECT_EQ(runs, 3);

    // An entry survives exactly max_age evictions without use.
    platform_memo::evict(0);
    sum_first(TrackedStore(a), TrackedLog(log), 1, runs);
    platform_memo::evict(2);
    platform_memo::evict(2);
    EXPECT_EQ(platform_memo::total_entries(), 1u);
    platform_memo::evict(2);
    EXPECT_EQ(platform_memo::total_entries(), 0u);
}

// Keys that fall in one shard and on a few home slots of its table, so that
// they make long runs of probes: drops from the middle of those runs must
// leave every other key reachable.
platform_memo::Hash128 crowded_key(std::size_t i) {
    const std::uint64_t hi = 16 * (i + 1);
    return platform_memo::Hash128{(hi * 0x9E3779B97F4A7C15ull) ^ (i % 3), hi};
}

int read_by_parity(TrackedStore store, std::size_t i, int& runs) {
    static Memo<int> memo("test read_by_parity");
    return memo.call(
        crowded_key(i),
        [&](TrackedStore store) {
            ++runs;
            return store.get(i % 2) + static_cast<int>(i);
        },
        store);
}

TEST_F(MemoTest, CrowdedKeysStayReachableAsOthersAreDropped) {
    constexpr std::size_t kKeys = 300;
    Store a({1, 2});
    int runs = 0;
    for (std::size_t i = 0; i < kKeys; ++i)
        EXPECT_EQ(read_by_parity(TrackedStore(a), i, runs), 1 + int(i % 2) + int(i));
    EXPECT_EQ(runs, int(kKeys));

    // Eviction drops the odd keys, which the even ones sit among.
    platform_memo::evict(1);
    for (std::size_t i = 0; i < kKeys; i += 2) read_by_parity(TrackedStore(a), i, runs);
    platform_memo::evict(1);
    EXPECT_EQ(platform_memo::total_entries(), kKeys / 2);
    for (std::size_t i = 0; i < kKeys; ++i) read_by_parity(TrackedStore(a), i, runs);
    EXPECT_EQ(runs, int(kKeys + kKeys / 2));

    // A lookup that finds the previous pass's only entry stale drops it
    // alone, from the back and from the middle of the runs.
    platform_memo::set_single_compile(true);
    Store b({1, 5});
    platform_memo::Passes passes;
    passes.begin();
    for (std::size_t i = 0; i < kKeys; ++i) read_by_parity(TrackedStore(a), i, runs);
    passes.end();
    EXPECT_EQ(runs, int(kKeys + kKeys / 2));
    passes.begin();
    for (std::size_t i = kKeys - 1; i < kKeys; i -= 4) {
        EXPECT_EQ(read_by_parity(TrackedStore(b), i, runs), 5 + int(i));
    }
    for (std::size_t i = 1; i < kKeys; i += 4) {
        EXPECT_EQ(read_by_parity(TrackedStore(b), i, runs), 5 + int(i));
    }
    EXPECT_EQ(runs, int(2 * kKeys));
    for (std::size_t i = 0; i < kKeys; ++i) {
        EXPECT_EQ(read_by_parity(TrackedStore(b), i, runs), (i % 2 == 0 ? 1 : 5) + int(i));
    }
    EXPECT_EQ(runs, int(2 * kKeys));
    passes.end();
    EXPECT_EQ(platform_memo::total_entries(), kKeys);
}

TEST_F(MemoTest, PassThroughRunsEveryCall) {
    Store a({1, 2, 3});
    int runs = 0;
    platform_memo::set_enabled(false);
    Log log;
    EXPECT_EQ(sum_first(TrackedStore(a), TrackedLog(log), 3, runs), 6);
    EXPECT_EQ(sum_first(TrackedStore(a), TrackedLog(log), 3, runs), 6);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(platform_memo::total_entries(), 0u);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"sum 6", "sum 6"}));
    platform_memo::set_enabled(true);
    sum_first(TrackedStore(a), TrackedLog(log), 3, runs);
    sum_first(TrackedStore(a), TrackedLog(log), 3, runs);
    EXPECT_EQ(runs, 3);
}

// A bypass covers the levels it was given on its thread: the outer call runs
// every time while the inner one, a level below, is cached; a scope of no
// levels caches everything again.
TEST_F(MemoTest, BypassCoversOnlyTheLevelsGiven) {
    Store a({1, 0, 0, 0, 0, 10});
    Log log;
    int o = 0, i = 0;
    {
        const platform_memo::BypassScope bypass(1);
        EXPECT_EQ(outer(TrackedStore(a), TrackedLog(log), o, i), 11);
        EXPECT_EQ(outer(TrackedStore(a), TrackedLog(log), o, i), 11);
        EXPECT_EQ(o, 2);
        EXPECT_EQ(i, 1);
        {
            const platform_memo::BypassScope cached(0);
            EXPECT_EQ(outer(TrackedStore(a), TrackedLog(log), o, i), 11);
            EXPECT_EQ(o, 3);
        }
        EXPECT_EQ(outer(TrackedStore(a), TrackedLog(log), o, i), 11);
        EXPECT_EQ(o, 4);
    }
    EXPECT_EQ(outer(TrackedStore(a), TrackedLog(log), o, i), 11);
    EXPECT_EQ(o, 4);
    EXPECT_EQ(i, 1);
    // Two levels: the inner call passes through as well.
    Store b({1, 0, 0, 0, 0, 20});
    const platform_memo::BypassScope bypass(2);
    EXPECT_EQ(outer(TrackedStore(b), TrackedLog(log), o, i), 21);
    EXPECT_EQ(outer(TrackedStore(b), TrackedLog(log), o, i), 21);
    EXPECT_EQ(o, 6);
    EXPECT_EQ(i, 3);
}

// --- Failures ------------------------------------------------------------

int failing(TrackedStore store, bool fail, int& runs) {
    static Memo<int> memo("test failing");
    return memo.call(
        hash_key(0),
        [&](TrackedStore store) {
            ++runs;
            int v = store.get(0);
            if (fail) morla_utils::panic("broken invariant in a memoised body");
            return v;
        },
        store);
}

TEST_F(MemoTest, ABodyThatPanicsCachesNothing) {
    Store a({4});
    int runs = 0;
    EXPECT_THROW(failing(TrackedStore(a), true, runs), morla_utils::InternalError);
    EXPECT_EQ(platform_memo::total_entries(), 0u);
    EXPECT_EQ(failing(TrackedStore(a), false, runs), 4);
    EXPECT_EQ(failing(TrackedStore(a), false, runs), 4);
    EXPECT_EQ(runs, 2);
}

TEST_F(MemoTest, HandlesOutsideMemoisedWorkDoNotRecord) {
    Store a({4});
    TrackedStore h(a);
    EXPECT_FALSE(h.recording());
    EXPECT_EQ(h.get(0), 4);
    bool seen_recording = false;
    static Memo<int> memo("test recording flag");
    memo.call(
        hash_key(0),
        [&](TrackedStore s) {
            seen_recording = s.recording();
            return 0;
        },
        h);
    EXPECT_TRUE(seen_recording);
}

// --- Concurrency ---------------------------------------------------------

// Like a page run: reads a few values, pushes a line.
int run_page(TrackedStore store, TrackedLog log, std::size_t page, int& runs_unused) {
    static Memo<int> memo("test run_page");
    return memo.call(
        hash_key(page),
        [&](TrackedStore store, TrackedLog log) {
            (void)runs_unused;
            int s = store.get(page % store.len()) + store.get((page + 1) % store.len());
            log.push("page " + std::to_string(page));
            return s;
        },
        store, log);
}

// Like document layout: lays out its runs on several threads, each with its
// own log, and merges the logs afterwards. The store handle (with its
// recorder) is shared by all threads.
int run_document(TrackedStore store, TrackedLog log, std::size_t pages, int& runs) {
    static Memo<int> memo("test run_document");
    return memo.call(
        hash_key(pages),
        [&](TrackedStore store, TrackedLog log) {
            ++runs;
            std::vector<int> results(pages);
            std::vector<Log> logs(pages);
            std::vector<std::thread> threads;
            for (std::size_t p = 0; p < pages; ++p) {
                threads.emplace_back([&, p] {
                    int unused = 0;
                    results[p] = run_page(store, TrackedLog(logs[p]), p, unused);
                });
            }
            for (auto& t : threads) t.join();
            int total = 0;
            for (std::size_t p = 0; p < pages; ++p) {
                total += results[p];
                for (const std::string& line : logs[p].lines) log.push(line);
            }
            return total;
        },
        store, log);
}

// Runs `body(t)` on `threads` threads at once while another evicts without
// pause; answers how many times a body reported a wrong answer.
template <class Body>
int failures_beside_an_evictor(int threads, const Body& body) {
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread evictor([&] {
        while (!stop.load()) {
            platform_memo::evict(1);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] { failures.fetch_add(body(t)); });
    }
    for (auto& r : running) r.join();
    stop.store(true);
    evictor.join();
    return failures.load();
}

TEST_F(MemoTest, ConcurrentUseFromManyThreads) {
    const Store a({1, 2, 3, 4, 5, 6, 7});
    const Store b({1, 2, 3, 4, 5, 6, 8});
    constexpr int kThreads = 12;
    constexpr int kIterations = 300;
    EXPECT_EQ(
        failures_beside_an_evictor(
            kThreads,
            [&](int t) {
                int failures = 0;
                for (int k = 0; k < kIterations; ++k) {
                    const Store& s = (k + t) % 3 == 0 ? b : a;
                    std::size_t page = static_cast<std::size_t>((k * 7 + t) % 9);
                    Log log;
                    int unused = 0;
                    int got = run_page(TrackedStore(s), TrackedLog(log), page, unused);
                    int want = s.values[page % 7] + s.values[(page + 1) % 7];
                    if (got != want || log.lines != std::vector<std::string>{"page " + std::to_string(page)})
                        ++failures;
                }
                return failures;
            }),
        0);
}

TEST_F(MemoTest, ManyPlacesUnderOneKeyFromManyThreads) {
    constexpr int kPlaces = 200;
    constexpr int kThreads = 8;
    const Store introspector(std::vector<int>(kPlaces, 3));
    EXPECT_EQ(
        failures_beside_an_evictor(kThreads,
                                   [&](int t) {
                                       int failures = 0;
                                       for (int k = 0; k < 4 * kPlaces; ++k) {
                                           const int place = (k * 13 + t * 29) % kPlaces;
                                           Store context({place});
                                           int unused = 0;
                                           if (at_place(TrackedStore(introspector), TrackedStore(context),
                                                        unused) != place * 10 + 3)
                                               ++failures;
                                       }
                                       return failures;
                                   }),
        0);
}

// Threads hand the shared lists of the entries they hit into one recorder
// (the page runs of one recorded layout) while another thread's passes
// use and drop the same entries: the recorder ends up with every read.
TEST_F(MemoTest, ThreadsHandingSharedListsIntoOneRecorderBesidePasses) {
    platform_memo::set_single_compile(true);
    const Store a({1, 2, 3, 4});
    constexpr int kThreads = 8;
    platform_memo::Recorder<Store> pass;
    const TrackedStore store = pass.attach(TrackedStore(a));
    std::atomic<bool> stop{false};
    std::thread passer([&] {
        platform_memo::Passes passes;
        int unused = 0;
        for (int round = 0; !stop.load(); ++round) {
            passes.begin();
            for (int tag = round % 2; tag < 40; tag += 2)
                tagged_get(TrackedStore(a), tag, static_cast<std::size_t>(tag % 4), unused);
            passes.end();
        }
    });
    std::atomic<int> failures{0};
    std::vector<std::thread> running;
    for (int t = 0; t < kThreads; ++t) {
        running.emplace_back([&, t] {
            int unused = 0;
            for (int k = 0; k < 400; ++k) {
                const std::size_t i = static_cast<std::size_t>((k / 20 + t) % 3);
                if (tagged_get(store, k % 40, i, unused) != a.values[i]) failures.fetch_add(1);
            }
        });
    }
    for (auto& r : running) r.join();
    stop.store(true);
    passer.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(pass.size(), 3u);
    EXPECT_TRUE(pass.validate(Store({1, 2, 3, 9})));
    for (std::size_t i = 0; i < 3; ++i) {
        Store changed({1, 2, 3, 4});
        changed.values[i] = 9;
        EXPECT_FALSE(pass.validate(changed)) << i;
    }
}

TEST_F(MemoTest, ParallelRunsInsideARecordedComputation) {
    Store a({1, 2, 3, 4, 5, 6, 7});
    int runs = 0;
    Log first;
    int total = run_document(TrackedStore(a), TrackedLog(first), 6, runs);
    EXPECT_EQ(total, 3 + 5 + 7 + 9 + 11 + 13);
    Log second;
    EXPECT_EQ(run_document(TrackedStore(a), TrackedLog(second), 6, runs), total);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(second.lines.front(), "page 0");

    // Only page 5 read value 6, on a thread of its own.
    Store b({1, 2, 3, 4, 5, 6, 70});
    EXPECT_EQ(run_document(TrackedStore(b), TrackedLog(second), 6, runs), total - 7 + 70);
    EXPECT_EQ(runs, 2);
}

}  // namespace

namespace {

TEST_F(MemoTest, ARecorderHoldsEveryReadOfAPassHitsIncluded) {
    Store a({1, 2, 3, 100});
    Log log;
    int runs = 0;
    // Warm the cache outside any recorder.
    EXPECT_EQ(sum_first(TrackedStore(a), TrackedLog(log), 2, runs), 3);

    platform_memo::Recorder<Store> pass;
    const TrackedStore store = pass.attach(TrackedStore(a));
    // A hit hands the entry's reads outward; a direct read is recorded too.
    EXPECT_EQ(sum_first(store, TrackedLog(log), 2, runs), 3);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(store.get(3), 100);
    EXPECT_EQ(pass.size(), 3u);

    EXPECT_TRUE(pass.validate(a));
    EXPECT_TRUE(pass.validate(Store({1, 2, -5, 100})));  // value 2 was never read
    EXPECT_FALSE(pass.validate(Store({1, 9, 3, 100})));  // read by the memoised call
    EXPECT_FALSE(pass.validate(Store({1, 2, 3, 101})));  // read directly

    // An unattached handle records nothing.
    platform_memo::Recorder<Store> empty;
    EXPECT_EQ(TrackedStore(a).get(0), 1);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_TRUE(empty.validate(Store({})));
}

// Reads every value and logs each: thousands of records in one run, as a
// whole pass's page body makes.
int read_and_log_each(TrackedStore store, TrackedLog log, std::size_t n, int& runs) {
    static Memo<int> memo("test read_and_log_each");
    return memo.call(
        hash_key(n),
        [&](TrackedStore store, TrackedLog log) {
            ++runs;
            int s = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const int v = store.get(i);
                s += v;
                log.push_pair(static_cast<int>(i), v);
            }
            return s;
        },
        store, log);
}

// A run's records past the first of their blocks are all kept, in order:
// a hit replays every push, an enclosing recorder holds every read, and a
// change to the last read is found.
TEST_F(MemoTest, ThousandsOfRecordsOfOneRunAreKeptInOrder) {
    constexpr std::size_t kMany = 3000;  // records span several blocks
    Store a(std::vector<int>(kMany, 1));
    int runs = 0;
    Log first;
    EXPECT_EQ(read_and_log_each(TrackedStore(a), TrackedLog(first), kMany, runs), 3000);
    ASSERT_EQ(first.lines.size(), kMany);
    EXPECT_EQ(first.lines[1500], "1500:1");
    EXPECT_EQ(first.lines.back(), "2999:1");

    platform_memo::Recorder<Store> pass;
    Log second;
    EXPECT_EQ(read_and_log_each(pass.attach(TrackedStore(a)), TrackedLog(second), kMany, runs), 3000);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(pass.size(), kMany);
    EXPECT_TRUE(pass.validate(a));

    Store b(std::vector<int>(kMany, 1));
    b.values.back() = 2;
    EXPECT_FALSE(pass.validate(b));
    Log third;
    EXPECT_EQ(read_and_log_each(TrackedStore(b), TrackedLog(third), kMany, runs), 3001);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(third.lines.back(), "2999:2");
    // A run after a long one (its recorder pooled and cleared) starts empty.
    Log fourth;
    EXPECT_EQ(read_and_log_each(TrackedStore(b), TrackedLog(fourth), 3, runs), 3);
    EXPECT_EQ(fourth.lines, (std::vector<std::string>{"0:1", "1:1", "2:1"}));
}

// An entry made on one side (untracked, as work done ahead) is taken up on
// the other without a look-up: its reads go to the recorder and its pushes
// are replayed; another key or an empty hand-over is not taken up.
TEST_F(MemoTest, AnEntryMadeElsewhereIsAdoptedWithItsRecords) {
    static Memo<int> memo("test adopt");
    Store a({4, 5, 6});
    Log ahead_log;
    Log log;
    int runs = 0;
    const auto body = [&](TrackedStore store, TrackedLog out) {
        ++runs;
        out.push("made");
        return store.get(0) + store.get(2);
    };
    Memo<int>::Made made;
    EXPECT_EQ(memo.call_made(hash_key(1), made, body, TrackedStore(a), TrackedLog(ahead_log)), 10);
    ASSERT_TRUE(made.entry);

    platform_memo::Recorder<Store> pass;
    const TrackedStore store = pass.attach(TrackedStore(a));
    EXPECT_FALSE(memo.adopt(made, hash_key(2), store, TrackedLog(log)).has_value());
    EXPECT_FALSE(memo.adopt(Memo<int>::Made{}, hash_key(1), store, TrackedLog(log)).has_value());
    EXPECT_EQ(pass.size(), 0u);
    const std::optional<int> adopted = memo.adopt(made, hash_key(1), store, TrackedLog(log));
    ASSERT_TRUE(adopted.has_value());
    EXPECT_EQ(*adopted, 10);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"made"});
    EXPECT_EQ(pass.size(), 2u);
    EXPECT_FALSE(pass.validate(Store({4, 5, 7})));  // read by the adopted entry
    EXPECT_TRUE(pass.validate(Store({4, 9, 6})));

    // A hit hands its entry over too.
    Memo<int>::Made hit;
    EXPECT_EQ(memo.call_made(hash_key(1), hit, body, TrackedStore(a), TrackedLog(log)), 10);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(hit.entry);
}

// An entry handed over without being cached: it is adopted with its records
// as a cached one is, a later call runs the body again, and a cached entry
// under the key is still found and handed over.
TEST_F(MemoTest, AnUncachedEntryIsHandedOverWithItsRecords) {
    static Memo<int> memo("test hand");
    Store a({4, 5, 6});
    Log ahead_log;
    Log log;
    int runs = 0;
    const auto body = [&](TrackedStore store, TrackedLog out) {
        ++runs;
        out.push("made");
        return store.get(0) + store.get(2);
    };
    Memo<int>::Made made;
    EXPECT_EQ(memo.call_made_if(hash_key(1), made, false, body, TrackedStore(a), TrackedLog(ahead_log)), 10);
    ASSERT_TRUE(made.entry);
    EXPECT_EQ(memo.size(), 0u);
    EXPECT_EQ(platform_memo::total_read_lists(), 0u);

    platform_memo::Recorder<Store> pass;
    const TrackedStore store = pass.attach(TrackedStore(a));
    const std::optional<int> adopted = memo.adopt(made, hash_key(1), store, TrackedLog(log));
    ASSERT_TRUE(adopted.has_value());
    EXPECT_EQ(*adopted, 10);
    EXPECT_EQ(log.lines, std::vector<std::string>{"made"});
    EXPECT_EQ(pass.size(), 2u);
    EXPECT_FALSE(pass.validate(Store({4, 5, 7})));
    EXPECT_TRUE(pass.validate(Store({4, 9, 6})));

    Memo<int>::Made again;
    EXPECT_EQ(memo.call_made_if(hash_key(1), again, false, body, TrackedStore(a), TrackedLog(log)), 10);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(memo.call_made_if(hash_key(1), again, true, body, TrackedStore(a), TrackedLog(log)), 10);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(memo.size(), 1u);
    Memo<int>::Made hit;
    EXPECT_EQ(memo.call_made_if(hash_key(1), hit, false, body, TrackedStore(a), TrackedLog(log)), 10);
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(hit.entry);
}

}  // namespace

namespace {

TEST_F(MemoTest, PassesDropWhatTheNextPassLeftUnused) {
    platform_memo::set_single_compile(true);
    Store a({1, 2, 3});
    Store b({1, 5, 3});
    Log log;
    int runs = 0;
    sum_first(TrackedStore(a), TrackedLog(log), 3, runs);  // made outside any pass
    {
        platform_memo::Passes passes;
        passes.begin();
        sum_first(TrackedStore(a), TrackedLog(log), 1, runs);  // left by the next pass
        sum_first(TrackedStore(a), TrackedLog(log), 2, runs);  // replaced in the next pass
        sum_first(TrackedStore(a), TrackedLog(log), 3, runs);  // used by both
        passes.end();
        EXPECT_EQ(platform_memo::total_entries(), 3u);

        passes.begin();
        sum_first(TrackedStore(b), TrackedLog(log), 2, runs);
        EXPECT_EQ(platform_memo::total_entries(), 3u);  // the one replaced went at once
        sum_first(TrackedStore(a), TrackedLog(log), 3, runs);
        passes.end();
        EXPECT_EQ(platform_memo::total_entries(), 2u);
        EXPECT_EQ(runs, 4);
    }
    // What the last pass used stays for the next compilation.
    sum_first(TrackedStore(b), TrackedLog(log), 2, runs);
    sum_first(TrackedStore(a), TrackedLog(log), 3, runs);
    EXPECT_EQ(runs, 4);

    // A compilation's passes leave the entries of another one alone.
    platform_memo::Passes mine;
    mine.begin();
    sum_first(TrackedStore(a), TrackedLog(log), 1, runs);
    mine.end();
    std::thread([&] {
        platform_memo::Passes other;
        other.begin();
        int unused = 0;
        Log other_log;
        sum_first(TrackedStore(b), TrackedLog(other_log), 2, unused);
        other.end();
        other.begin();
        other.end();
    }).join();
    mine.begin();
    sum_first(TrackedStore(a), TrackedLog(log), 1, runs);
    EXPECT_EQ(runs, 5);
    mine.end();
}

// Each pass uses its own mix of thousands of keys; its end drops those
// that only the pass before used, from tables that keep their room for the
// next pass: every entry left is still found where its lines were closed
// up, and only those gone are made again.
TEST_F(MemoTest, EntriesAPassLeavesAreFoundThroughManyPasses) {
    platform_memo::set_single_compile(true);
    Store a({1, 2});
    int runs = 0;
    int expected_runs = 0;
    std::set<int> held;
    platform_memo::Passes passes;
    for (std::uint64_t pass = 0; pass < 6; ++pass) {
        passes.begin();
        std::set<int> used;
        for (int tag = 0; tag < 4000; ++tag) {
            const std::uint64_t mixed = (std::uint64_t(tag) * 0x9E3779B97F4A7C15ull) >> (pass * 7 + 3);
            if (pass != 0 && mixed % 3 == 0) continue;
            used.insert(tag);
            if (held.count(tag) == 0) ++expected_runs;
            EXPECT_EQ(tagged_get(TrackedStore(a), tag, 1, runs), 2);
        }
        passes.end();
        EXPECT_EQ(runs, expected_runs) << pass;
        EXPECT_EQ(platform_memo::total_entries(), used.size()) << pass;
        held = std::move(used);
    }
}

// A layout of `content` at `place` through `memo`, keyed by both.
int lay_through(Memo<int>& memo, std::uint64_t place, std::uint64_t content, int& runs) {
    return memo.call(morla_utils::Hash128{content, place}, [&] {
        ++runs;
        return static_cast<int>(place * 100 + content);
    });
}

// The same with its place as its lineage.
int lay_at(std::uint64_t place, std::uint64_t content, int& runs) {
    static Memo<int> memo("test lay_at");
    memo.succeed(morla_utils::Hash128{0, place}, morla_utils::Hash128{content, place});
    return lay_through(memo, place, content, runs);
}

TEST_F(MemoTest, ASuccessorDropsItsLineagesPreviousEntry) {
    int runs = 0;
    // Outside single-compile mode every entry stays.
    {
        platform_memo::Passes passes;
        passes.begin();
        lay_at(1, 1, runs);
        passes.end();
        passes.begin();
        lay_at(1, 2, runs);
        EXPECT_EQ(platform_memo::total_entries(), 2u);
        passes.end();
    }
    platform_memo::evict(0);
    platform_memo::set_single_compile(true);
    platform_memo::Passes passes;
    passes.begin();
    lay_at(1, 1, runs);  // changed in the next pass
    lay_at(2, 1, runs);  // the same in the next pass
    lay_at(3, 1, runs);  // two contents in this pass...
    lay_at(3, 2, runs);
    lay_at(4, 1, runs);  // left by the next pass
    passes.end();
    EXPECT_EQ(platform_memo::total_entries(), 5u);
    runs = 0;

    passes.begin();
    EXPECT_EQ(lay_at(1, 2, runs), 102);
    EXPECT_EQ(platform_memo::total_entries(), 5u);  // the one it succeeds went at once
    EXPECT_EQ(lay_at(2, 1, runs), 201);
    EXPECT_EQ(lay_at(3, 3, runs), 303);  // ...so neither is taken for its predecessor
    EXPECT_EQ(platform_memo::total_entries(), 6u);
    EXPECT_EQ(lay_at(3, 2, runs), 302);
    // Within a pass a lineage's entries all stay.
    EXPECT_EQ(lay_at(1, 3, runs), 103);
    EXPECT_EQ(lay_at(1, 2, runs), 102);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(platform_memo::total_entries(), 7u);
    passes.end();
    EXPECT_EQ(platform_memo::total_entries(), 5u);

    // The next pass drops only what this one used last: one of two keys of
    // place 1 is asked again, and the other stays until the pass ends.
    passes.begin();
    EXPECT_EQ(lay_at(1, 3, runs), 103);
    EXPECT_EQ(lay_at(1, 4, runs), 104);
    EXPECT_EQ(platform_memo::total_entries(), 6u);
    passes.end();
    EXPECT_EQ(platform_memo::total_entries(), 2u);
}

// A layout of `content` at `place` whose caller lets the previous pass's
// layouts go before it makes what it takes its keys of.
Memo<int>& relaid_memo() {
    static Memo<int> memo("test relaid_at");
    return memo;
}

int relaid_at(std::uint64_t place, std::uint64_t content, int& runs) {
    return lay_through(relaid_memo(), place, content, runs);
}

TEST_F(MemoTest, APassLetsTheEntriesOfTheLastGoBeforeItAsks) {
    int runs = 0;
    // Outside single-compile mode every entry stays.
    {
        platform_memo::Passes passes;
        passes.begin();
        relaid_at(1, 1, runs);
        passes.end();
        passes.begin();
        relaid_memo().drop_previous_pass();
        EXPECT_EQ(platform_memo::total_entries(), 1u);
        passes.end();
    }
    platform_memo::evict(0);
    platform_memo::set_single_compile(true);
    platform_memo::Passes passes;
    passes.begin();
    relaid_at(1, 1, runs);
    relaid_at(2, 1, runs);
    lay_at(1, 1, runs);  // another function's entry
    passes.end();
    EXPECT_EQ(platform_memo::total_entries(), 3u);

    passes.begin();
    EXPECT_EQ(relaid_at(2, 1, runs), 201);  // asked before the drop: it stays
    relaid_memo().drop_previous_pass();
    EXPECT_EQ(platform_memo::total_entries(), 2u);
    runs = 0;
    // What went is made again as it was; what stayed is found.
    EXPECT_EQ(relaid_at(1, 1, runs), 101);
    EXPECT_EQ(relaid_at(2, 1, runs), 201);
    EXPECT_EQ(lay_at(1, 1, runs), 101);
    EXPECT_EQ(runs, 1);
    passes.end();
    EXPECT_EQ(platform_memo::total_entries(), 3u);

    // Dropped while other threads of the pass fill the cache: each of them
    // finds or makes its own entries, and what they made this pass stays.
    passes.begin();
    const platform_memo::ThreadContext context = platform_memo::thread_context();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (std::uint64_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            platform_memo::ContextScope scope(context);
            int mine = 0;
            for (std::uint64_t c = 0; c < 200; ++c) {
                if (relaid_at(10 + t, c, mine) != static_cast<int>((10 + t) * 100 + c)) ++wrong;
                if (c % 50 == 0) relaid_memo().drop_previous_pass();
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(relaid_memo().size(), 800u);
    passes.end();
}

TEST_F(MemoTest, AStaleEntryDroppedByALookupTakesItsUnsharedReads) {
    platform_memo::set_single_compile(true);
    Store a({1, 2, 3});
    Store b({1, 5, 3});
    Store c({1, 7, 3});
    int runs = 0;
    platform_memo::Passes passes;
    passes.begin();
    tagged_pair(TrackedStore(a), 0, runs);
    tagged_pair(TrackedStore(a), 1, runs);
    tagged_pair(TrackedStore(c), 2, runs);
    passes.end();
    EXPECT_EQ(platform_memo::total_read_lists(), 2u);

    passes.begin();
    // The entry under 2 goes with its list; then the one under 0, whose
    // list the entry under 1 still holds.
    tagged_pair(TrackedStore(b), 2, runs);
    EXPECT_EQ(platform_memo::total_read_lists(), 2u);
    tagged_pair(TrackedStore(b), 0, runs);
    EXPECT_EQ(platform_memo::total_read_lists(), 2u);
    EXPECT_EQ(runs, 5);
    passes.end();
    EXPECT_EQ(platform_memo::total_entries(), 2u);
    EXPECT_EQ(platform_memo::total_read_lists(), 1u);
}

// Entries under many keys that all ask the value a pass started with one
// question (a counter's elements, say).
int asks_first(TrackedStore store, std::size_t key, int& runs) {
    static Memo<int> memo("test asks_first");
    return memo.call(
        hash_key(key),
        [&](TrackedStore store) {
            ++runs;
            return store.get(0) + static_cast<int>(key);
        },
        store);
}

// That value answers alike all through the pass: the entries' checks ask it
// once a pass, and only of it. A new pass asks again, of its own value.
TEST_F(MemoTest, AQuestionOfThePassValueIsAskedOnceAPass) {
    constexpr std::size_t kKeys = 50;
    Store a({7});
    Store same({7});
    Store changed({8});
    int runs = 0;
    {
        platform_memo::Passes passes;
        passes.begin(a);
        for (std::size_t k = 0; k < kKeys; ++k) EXPECT_EQ(asks_first(TrackedStore(a), k, runs), 7 + int(k));
        passes.end();
        EXPECT_EQ(a.reads.load(), int(kKeys));  // every body read it
        // The next pass starts with a value that answers alike: one replay.
        passes.begin(same);
        for (int round = 0; round < 2; ++round) {
            for (std::size_t k = 0; k < kKeys; ++k)
                EXPECT_EQ(asks_first(TrackedStore(same), k, runs), 7 + int(k));
        }
        EXPECT_EQ(same.reads.load(), 1);
        // Another value within the pass is asked for each entry.
        Store other({7});
        for (std::size_t k = 0; k < kKeys; ++k) asks_first(TrackedStore(other), k, runs);
        EXPECT_EQ(other.reads.load(), int(kKeys));
        passes.end();
        EXPECT_EQ(runs, int(kKeys));
        // A pass whose value answers differently misses under every key.
        passes.begin(changed);
        for (std::size_t k = 0; k < kKeys; ++k)
            EXPECT_EQ(asks_first(TrackedStore(changed), k, runs), 8 + int(k));
        passes.end();
        EXPECT_EQ(runs, int(2 * kKeys));
    }
    // Outside the passes each check asks.
    const int before = changed.reads.load();
    for (std::size_t k = 0; k < kKeys; ++k) asks_first(TrackedStore(changed), k, runs);
    EXPECT_EQ(changed.reads.load(), before + int(kKeys));
    EXPECT_EQ(runs, int(2 * kKeys));
}

TEST_F(MemoTest, APassStartingWithANewValueDropsWhatCannotHitIt) {
    Store a({1, 2, 3});
    Store b({1, 5, 3});
    Log log;
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "single compile" : "compiles again");
        platform_memo::evict(0);
        platform_memo::set_single_compile(single);
        int runs = 0;
        platform_memo::Passes passes;
        passes.begin(a);
        sum_first(TrackedStore(a), TrackedLog(log), 1, runs);  // reads still hold under b
        sum_first(TrackedStore(a), TrackedLog(log), 2, runs);  // reads answer differently of b
        passes.end();
        passes.begin(b);
        EXPECT_EQ(platform_memo::total_entries(), single ? 1u : 2u);
        EXPECT_EQ(sum_first(TrackedStore(b), TrackedLog(log), 1, runs), 1);
        EXPECT_EQ(runs, 2);  // the one kept hits
        EXPECT_EQ(sum_first(TrackedStore(b), TrackedLog(log), 2, runs), 6);
        EXPECT_EQ(runs, 3);
        passes.end();
    }
}

// Where a call is made: a value of each call's own, like the context.
struct Place {
    std::size_t index;
    std::size_t at() const noexcept { return index; }
};
class TrackedPlace : public platform_memo::Tracked<Place> {
public:
    using Tracked::Tracked;
    std::size_t at() const { return call<&Place::at>(); }
};

// One function shown at several places under one key, as a closure is:
// the place is asked of the call's own value, then what the pass's value
// (like the introspector) says of that place.
int shown_at(TrackedStore pass_value, TrackedPlace place, int& runs, Memo<int>::Made* made = nullptr) {
    static Memo<int> memo("test shown_at");
    const auto body = [&](TrackedStore pass_value, TrackedPlace place) {
        ++runs;
        return 10 * pass_value.get(place.at()) + static_cast<int>(place.at());
    };
    if (made) return memo.call_made(hash_key(0), *made, body, pass_value, place);
    return memo.call(hash_key(0), body, pass_value, place);
}

TEST_F(MemoTest, AnEntryThatAPassCannotHitGoesWithItsReadsAsThePassStarts) {
    // Under the second pass's value the first place answers anew, the
    // second as before: the first place's entry goes as the pass starts,
    // the second's is kept and hits, both under one key. The reads of the
    // one that went go with it at once, whoever held it when it went.
    const Store first({1, 2});
    const Store second({3, 2});
    const Place place0{0};
    const Place place1{1};
    struct Case {
        const char* name;
        bool made;  // a caller's `Made` holds the dropped entry until the pass has begun
    };
    for (const Case& c : {Case{"held by the caches alone", false}, Case{"held by a caller as well", true}}) {
        SCOPED_TRACE(c.name);
        platform_memo::evict(0);
        platform_memo::set_single_compile(true);
        int runs = 0;
        std::optional<Memo<int>::Made> made(std::in_place);
        platform_memo::Passes passes;
        passes.begin(first);
        EXPECT_EQ(shown_at(TrackedStore(first), TrackedPlace(place0), runs, c.made ? &*made : nullptr), 10);
        EXPECT_EQ(shown_at(TrackedStore(first), TrackedPlace(place1), runs), 21);
        passes.end();
        EXPECT_EQ(platform_memo::total_entries(), 2u);
        EXPECT_EQ(platform_memo::total_read_lists(), 2u);

        passes.begin(second);
        EXPECT_EQ(platform_memo::total_entries(), 1u);
        made.reset();
        EXPECT_EQ(platform_memo::total_read_lists(), 1u);
        EXPECT_EQ(shown_at(TrackedStore(second), TrackedPlace(place1), runs), 21);
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(shown_at(TrackedStore(second), TrackedPlace(place0), runs), 30);
        EXPECT_EQ(runs, 3);
        passes.end();
        EXPECT_EQ(platform_memo::total_read_lists(), 2u);
    }
}

TEST_F(MemoTest, ThreadsShowingOneFunctionAtManyPlacesFindWhatAFreshRunMakes) {
    // Enough places under the one key for an index; the second pass's
    // value answers anew at every third place, so its start drops those
    // entries while the others hit. Each thread asks every place, from its
    // own starting point.
    constexpr std::size_t kPlaces = 40;
    std::vector<int> before(kPlaces);
    std::vector<int> after(kPlaces);
    for (std::size_t p = 0; p < kPlaces; ++p) {
        before[p] = static_cast<int>(p % 7);
        after[p] = p % 3 == 0 ? before[p] + 1 : before[p];
    }
    const Store first(before);
    const Store second(after);
    std::vector<Place> places;
    for (std::size_t p = 0; p < kPlaces; ++p) places.push_back(Place{p});
    platform_memo::set_single_compile(true);
    platform_memo::Passes passes;
    for (const Store* value : {&first, &second, &second}) {
        passes.begin(*value);
        const platform_memo::ThreadContext context = platform_memo::thread_context();
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                platform_memo::ContextScope scope(context);
                int runs = 0;
                for (std::size_t k = 0; k < kPlaces; ++k) {
                    const std::size_t p = (k + 11 * t) % kPlaces;
                    const int got = shown_at(TrackedStore(*value), TrackedPlace(places[p]), runs);
                    if (got != 10 * value->values[p] + static_cast<int>(p)) ++wrong;
                }
            });
        }
        for (std::thread& th : threads) th.join();
        EXPECT_EQ(wrong.load(), 0);
        passes.end();
        // One list a place, held by its entry alone: none is left behind.
        EXPECT_EQ(platform_memo::total_entries(), kPlaces);
        EXPECT_EQ(platform_memo::total_read_lists(), kPlaces);
    }
}

TEST_F(MemoTest, AProcessThatCompilesAgainKeepsEveryPass) {
    Store a({1, 2, 3});
    Store b({1, 5, 3});
    Log log;
    int runs = 0;
    for (int compile = 0; compile < 2; ++compile) {
        platform_memo::Passes passes;
        passes.begin();
        sum_first(TrackedStore(a), TrackedLog(log), 2, runs);
        passes.end();
        passes.begin();
        sum_first(TrackedStore(b), TrackedLog(log), 2, runs);
        passes.end();
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(platform_memo::total_entries(), 2u);
}

// The outer call hands its inner one to another thread, as layout hands
// page runs to its pool.
int outer_elsewhere(TrackedStore store, TrackedLog log, int& outer_runs, int& inner_runs) {
    static Memo<int> memo("test outer_elsewhere");
    return memo.call(
        hash_key(0),
        [&](TrackedStore store, TrackedLog log) {
            ++outer_runs;
            const platform_memo::ThreadContext context = platform_memo::thread_context();
            int r = 0;
            std::thread([&] {
                const platform_memo::ContextScope scope(context);
                r = inner(store, log, inner_runs);
            }).join();
            return store.get(0) + r;
        },
        store, log);
}

TEST_F(MemoTest, UsingAnEntryUsesWhatItWasBuiltFrom) {
    Store a({1, 0, 0, 0, 0, 10});
    Log log;
    int o = 0, i = 0;

    // Ages: the inner entry lives as long as the outer one is hit.
    outer(TrackedStore(a), TrackedLog(log), o, i);
    for (int compile = 0; compile < 3; ++compile) {
        platform_memo::evict(1);
        outer(TrackedStore(a), TrackedLog(log), o, i);
    }
    platform_memo::evict(1);
    EXPECT_EQ(platform_memo::total_entries(), 2u);
    inner(TrackedStore(a), TrackedLog(log), i);
    EXPECT_EQ(i, 1);

    // Passes of a process that compiles once, with the inner call made on
    // another thread: the inner entry belongs to the pass that made it, and
    // goes after the next pass, which asked only for the outer one.
    platform_memo::set_single_compile(true);
    platform_memo::evict(0);
    o = i = 0;
    platform_memo::Passes passes;
    passes.begin();
    outer_elsewhere(TrackedStore(a), TrackedLog(log), o, i);
    passes.end();
    EXPECT_EQ(platform_memo::total_entries(), 2u);
    for (int pass = 0; pass < 2; ++pass) {
        passes.begin();
        outer_elsewhere(TrackedStore(a), TrackedLog(log), o, i);
        passes.end();
        EXPECT_EQ(platform_memo::total_entries(), 1u);
    }
    EXPECT_EQ(o, 1);
    // A pass that asks for neither drops the outer one after it.
    passes.begin();
    passes.end();
    EXPECT_EQ(platform_memo::total_entries(), 0u);
}

}  // namespace

namespace {

// What each pass starts with, like the introspector: the type whose reads
// may answer differently in a later pass.
struct Counts {
    std::vector<int> values;
    int at(std::size_t i) const { return values.at(i); }
};

class TrackedCounts : public platform_memo::Tracked<Counts> {
public:
    using Tracked::Tracked;
    int at(std::size_t i) const { return call<&Counts::at>(i); }
};

// The store's value at `key` through `memo`, counting the runs.
int stored_through(Memo<int>& memo, TrackedStore store, std::size_t key, int& runs) {
    return memo.call(
        hash_key(key),
        [&](TrackedStore store) {
            ++runs;
            return store.get(key);
        },
        store);
}

int inner_of(TrackedStore store, std::size_t key, int& runs) {
    static Memo<int> memo("test inner_of");
    return stored_through(memo, store, key, runs);
}

// An outer call around `inner_of`, made on another thread when `elsewhere`,
// that reads the pass's value when `reads_counts`.
int around(TrackedStore store, TrackedCounts counts, std::size_t key, bool reads_counts, bool elsewhere,
           int& outer_runs, int& inner_runs) {
    static Memo<int> memo("test around");
    return memo.call(
        hash_key(key),
        [&](TrackedStore store, TrackedCounts counts) {
            ++outer_runs;
            int r = 0;
            if (elsewhere) {
                const platform_memo::ThreadContext context = platform_memo::thread_context();
                std::thread([&] {
                    const platform_memo::ContextScope scope(context);
                    r = inner_of(store, key, inner_runs);
                }).join();
            } else {
                r = inner_of(store, key, inner_runs);
            }
            return reads_counts ? r + counts.at(0) : r;
        },
        store, counts);
}

// Another outer call around `inner_of` that reads nothing of the pass's value.
int beside(TrackedStore store, TrackedCounts counts, std::size_t key, int& runs) {
    static Memo<int> memo("test beside");
    return memo.call(
        hash_key(key),
        [&](TrackedStore store, TrackedCounts) {
            ++runs;
            return inner_of(store, key, runs);
        },
        store, counts);
}

// An outer call around `inner_of` keyed by a value the caller took of the
// pass (`version`), reading nothing of it itself.
int keyed_by_pass(TrackedStore store, TrackedCounts counts, std::size_t key, int version, int& runs) {
    static Memo<int>& memo = []() -> Memo<int>& {
        auto* m = new Memo<int>("test keyed by pass");
        m->keys_follow_passes();
        return *m;
    }();
    return memo.call(
        hash_key(key * 1000 + static_cast<std::size_t>(version)),
        [&](TrackedStore store, TrackedCounts) { return inner_of(store, key, runs) + version; }, store,
        counts);
}

TEST_F(MemoTest, WhatACallKeyedByThePassUsedStaysForTheNextPass) {
    Store store({1, 2, 3});
    const Counts first{{0}};
    const Counts second{{10}};
    platform_memo::evict(0);
    platform_memo::set_single_compile(true);
    int inner_runs = 0;
    platform_memo::Passes passes;
    passes.begin(first);
    EXPECT_EQ(keyed_by_pass(TrackedStore(store), TrackedCounts(first), 1, first.values[0], inner_runs), 2);
    EXPECT_EQ(platform_memo::total_entries(), 2u);
    platform_memo::drop_spent_entries();
    EXPECT_EQ(platform_memo::total_entries(), 2u);
    passes.end();

    // The caller asks another key of the next pass: the inner entry is found.
    passes.begin(second);
    EXPECT_EQ(keyed_by_pass(TrackedStore(store), TrackedCounts(second), 1, second.values[0], inner_runs), 12);
    EXPECT_EQ(inner_runs, 1);
    passes.end();
}

// `inner_of` from a cache whose entries stay for the next pass.
int kept_inner_of(TrackedStore store, std::size_t key, int& runs) {
    static Memo<int>& memo = *[] {
        auto* m = new Memo<int>("test kept inner_of");
        m->kept_for_next_pass();
        return m;
    }();
    return stored_through(memo, store, key, runs);
}

// An outer call keyed by a value the caller took of the pass (`version`)
// that reads nothing of the pass's value, around `inner_of` or, when
// `kept`, `kept_inner_of`.
int titled(TrackedStore store, TrackedCounts counts, std::size_t key, int version, bool kept, int& runs) {
    static Memo<int> memo("test titled");
    return memo.call(
        hash_key(key * 1000 + static_cast<std::size_t>(version) * 2 + (kept ? 1 : 0)),
        [&](TrackedStore store, TrackedCounts) {
            return (kept ? kept_inner_of(store, key, runs) : inner_of(store, key, runs)) + version;
        },
        store, counts);
}

TEST_F(MemoTest, AnEntryKeptForTheNextPassServesItUnderACallerOfAnotherKey) {
    Store store({1, 2, 3});
    const Counts first{{0}};
    const Counts second{{10}};
    const Counts third{{20}};
    platform_memo::set_single_compile(true);
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept for the next pass" : "not kept");
        platform_memo::evict(0);
        int runs = 0;
        platform_memo::Passes passes;
        passes.begin(first);
        EXPECT_EQ(titled(TrackedStore(store), TrackedCounts(first), 1, first.values[0], kept, runs), 2);
        platform_memo::drop_spent_entries();
        EXPECT_EQ(platform_memo::total_entries(), kept ? 2u : 1u);
        passes.end();

        // The caller asks another key of the next pass: the inner entry is
        // found where it was kept, made again where not.
        passes.begin(second);
        EXPECT_EQ(titled(TrackedStore(store), TrackedCounts(second), 1, second.values[0], kept, runs), 12);
        EXPECT_EQ(runs, kept ? 1 : 2);
        passes.end();

        // A pass that uses neither lets both go.
        passes.begin(third);
        platform_memo::drop_spent_entries();
        EXPECT_EQ(platform_memo::total_entries(), 0u);
        passes.end();
    }
}

TEST_F(MemoTest, WhatOnlyEntriesThatCannotMissUsedGoesOnceThePassIsDone) {
    Store store({1, 2, 3});
    const Counts first{{0}};
    const Counts second{{10}};
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "single compile" : "compiles again");
        platform_memo::evict(0);
        platform_memo::set_single_compile(single);
        int outer_runs = 0, inner_runs = 0, beside_runs = 0;
        platform_memo::Passes passes;
        passes.begin(first);
        // 0: the outer call reads nothing of the pass's value, its inner
        // one is made on another thread; 1: the outer call reads it; 2: as
        // 0, and the inner entry is asked for again outside any call; 3: as
        // 0, and found again by another call that reads nothing of it.
        EXPECT_EQ(around(TrackedStore(store), TrackedCounts(first), 0, false, true, outer_runs, inner_runs),
                  1);
        EXPECT_EQ(around(TrackedStore(store), TrackedCounts(first), 1, true, false, outer_runs, inner_runs),
                  2);
        EXPECT_EQ(around(TrackedStore(store), TrackedCounts(first), 2, false, false, outer_runs, inner_runs),
                  3);
        EXPECT_EQ(inner_of(TrackedStore(store), 2, inner_runs), 3);
        const Store longer({1, 2, 3, 4});
        EXPECT_EQ(around(TrackedStore(longer), TrackedCounts(first), 3, false, false, outer_runs, inner_runs),
                  4);
        EXPECT_EQ(beside(TrackedStore(longer), TrackedCounts(first), 3, beside_runs), 4);
        EXPECT_EQ(inner_runs, 4);
        EXPECT_EQ(beside_runs, 1);
        EXPECT_EQ(platform_memo::total_entries(), 9u);
        platform_memo::drop_spent_entries();
        EXPECT_EQ(platform_memo::total_entries(), single ? 7u : 9u);
        passes.end();

        // The next pass finds the outer entries that read nothing of its
        // value, and the inner one whose outer entry no longer holds.
        passes.begin(second);
        EXPECT_EQ(around(TrackedStore(store), TrackedCounts(second), 0, false, true, outer_runs, inner_runs),
                  1);
        EXPECT_EQ(around(TrackedStore(store), TrackedCounts(second), 1, true, false, outer_runs, inner_runs),
                  12);
        EXPECT_EQ(around(TrackedStore(store), TrackedCounts(second), 2, false, false, outer_runs, inner_runs),
                  3);
        EXPECT_EQ(
            around(TrackedStore(longer), TrackedCounts(second), 3, false, false, outer_runs, inner_runs), 4);
        EXPECT_EQ(beside(TrackedStore(longer), TrackedCounts(second), 3, beside_runs), 4);
        EXPECT_EQ(outer_runs, 5);
        EXPECT_EQ(inner_runs, 4);
        EXPECT_EQ(beside_runs, 1);
        passes.end();
    }
}

}  // namespace
