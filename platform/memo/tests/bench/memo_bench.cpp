// The cost of a cache hit for a call with a few tracked reads, beside the
// body it saves.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fixtures.hpp"
#include "platform_memo/memo.hpp"

namespace {

using memo_test::Log;
using memo_test::TrackedLog;
using platform_memo::hash_key;
using platform_memo::Memo;

// Like the test store, without the shared read counter that threads would
// contend on.
struct Store {
    std::vector<int> values;
    int get(std::size_t i) const { return values[i]; }
};

class TrackedStore : public platform_memo::Tracked<Store> {
public:
    using Tracked::Tracked;
    int get(std::size_t i) const { return call<&Store::get>(i); }
};

// A stand-in for a small piece of real work (a short evaluation or the
// layout of one paragraph is much more than this): three tracked reads and
// hashing a few kilobytes.
int body(TrackedStore store, TrackedLog log, std::uint64_t arg, const std::vector<std::uint64_t>& data) {
    int s = store.get(0) + store.get(1) + store.get(2);
    platform_memo::Hasher h;
    for (int round = 0; round < 4; ++round) {
        for (std::uint64_t v : data) h.write_u64(v ^ arg);
    }
    log.push("done");
    return s + static_cast<int>(h.finish128().lo & 0xff);
}

int memoised(TrackedStore store, TrackedLog log, std::uint64_t arg, const std::vector<std::uint64_t>& data) {
    static Memo<int> memo("bench memoised");
    return memo.call(
        hash_key(arg), [&](TrackedStore s, TrackedLog l) { return body(s, l, arg, data); }, store, log);
}

// Always misses (fresh key); its body makes one inner call that hits.
int outer(TrackedStore store, TrackedLog log, std::uint64_t key, const std::vector<std::uint64_t>& data) {
    static Memo<int> memo("bench outer");
    return memo.call(
        hash_key(key), [&](TrackedStore s, TrackedLog l) { return memoised(s, l, 7, data) + 1; }, store, log);
}

const std::vector<std::uint64_t>& data() {
    static const std::vector<std::uint64_t> d(512, 0x9E3779B97F4A7C15ull);
    return d;
}

void BM_Body(benchmark::State& state) {
    Store store{{1, 2, 3}};
    Log log;
    for (auto _ : state) {
        benchmark::DoNotOptimize(body(TrackedStore(store), TrackedLog(log), 7, data()));
        log.lines.clear();
    }
}
BENCHMARK(BM_Body);

// Hit: key hash, lookup, three reads replayed and compared, one push replayed.
void BM_Hit(benchmark::State& state) {
    Store store{{1, 2, 3}};
    Log log;
    memoised(TrackedStore(store), TrackedLog(log), 7, data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(memoised(TrackedStore(store), TrackedLog(log), 7, data()));
        log.lines.clear();
    }
}
BENCHMARK(BM_Hit);

// The fixed part of a hit: key hash, lookup, result copy; no tracked reads.
int bare(std::uint64_t arg) {
    static Memo<int> memo("bench bare");
    return memo.call(hash_key(arg), [&] { return static_cast<int>(arg); });
}

void BM_HitBare(benchmark::State& state) {
    bare(7);
    for (auto _ : state) benchmark::DoNotOptimize(bare(7));
}
BENCHMARK(BM_HitBare);

// An outer call that misses and records, around an inner call that hits: the
// inner records are also handed to the outer recorders.
void BM_OuterMissInnerHit(benchmark::State& state) {
    Store store{{1, 2, 3}};
    Log log;
    std::uint64_t key = 0;
    memoised(TrackedStore(store), TrackedLog(log), 7, data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(outer(TrackedStore(store), TrackedLog(log), ++key, data()));
        log.lines.clear();
        if (key % 4096 == 0) {
            state.PauseTiming();
            platform_memo::evict(0);
            memoised(TrackedStore(store), TrackedLog(log), 7, data());
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_OuterMissInnerHit);

// Miss: the body plus recording and storing.
void BM_Miss(benchmark::State& state) {
    Store store{{1, 2, 3}};
    Log log;
    std::uint64_t arg = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(memoised(TrackedStore(store), TrackedLog(log), ++arg, data()));
        log.lines.clear();
        if (arg % 4096 == 0) {
            state.PauseTiming();
            platform_memo::evict(0);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_Miss);

// Hits from several threads at once on one cache.
void BM_HitThreads(benchmark::State& state) {
    static Store store{{1, 2, 3}};
    Log log;
    memoised(TrackedStore(store), TrackedLog(log), 7, data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(memoised(TrackedStore(store), TrackedLog(log), 7, data()));
        log.lines.clear();
    }
}
BENCHMARK(BM_HitThreads)->Threads(1)->Threads(4)->Threads(8);

// Hits from several threads, each on a key of its own (like page runs).
void BM_HitThreadsOwnKeys(benchmark::State& state) {
    static const Store store{{1, 2, 3}};
    Log log;
    auto key = static_cast<std::uint64_t>(100 + state.thread_index());
    memoised(TrackedStore(store), TrackedLog(log), key, data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(memoised(TrackedStore(store), TrackedLog(log), key, data()));
        log.lines.clear();
    }
}
BENCHMARK(BM_HitThreadsOwnKeys)->Threads(4)->Threads(8);

// A hit among many entries under one key, each made at its own place (a
// closure shown at every copy of a table, say): the entry of the place
// asks it first of the context, and then a question of its own.
void BM_HitAmongPlaces(benchmark::State& state) {
    static Memo<int> memo("bench places");
    const auto places = static_cast<std::size_t>(state.range(0));
    const Store introspector{std::vector<int>(places, 1)};
    auto call = [&](std::size_t place) {
        const Store context{{static_cast<int>(place)}};
        return memo.call(
            hash_key(0),
            [](TrackedStore intro, TrackedStore ctx) {
                const int at = ctx.get(0);
                return at + intro.get(static_cast<std::size_t>(at));
            },
            TrackedStore(introspector), TrackedStore(context));
    };
    platform_memo::evict(0);
    for (std::size_t p = 0; p < places; ++p) call(p);
    std::size_t place = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(place));
        place = (place + 7) % places;
    }
}
BENCHMARK(BM_HitAmongPlaces)->Arg(8)->Arg(1000)->Arg(10000);

}  // namespace
