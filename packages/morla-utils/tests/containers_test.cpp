#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash_table.hpp"
#include "morla_utils/index_table.hpp"
#include "morla_utils/stable_list.hpp"
#include "morla_utils/str_slice.hpp"

using morla_utils::Arc;
using morla_utils::CompactStr;
using morla_utils::CowVec;
using morla_utils::make_arc;
using morla_utils::RefCounted;

namespace {

TEST(CompactStr, InlineUpTo15Bytes) {
    CompactStr empty;
    EXPECT_TRUE(empty.is_inline());
    EXPECT_EQ(empty.size(), 0u);

    CompactStr fifteen("abcdefghijklmno");
    EXPECT_TRUE(fifteen.is_inline());
    EXPECT_EQ(fifteen.view(), "abcdefghijklmno");

    CompactStr sixteen("abcdefghijklmnop");
    EXPECT_FALSE(sixteen.is_inline());
    EXPECT_EQ(sixteen.view(), "abcdefghijklmnop");
}

TEST(CompactStr, EveryShortLengthKeepsItsBytes) {
    // Slices from the middle of a larger text: the inline copy must take
    // exactly the slice, whatever its length.
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (std::size_t n = 0; n <= 17; ++n) {
        for (std::size_t at : {std::size_t(0), std::size_t(3), text.size() - n}) {
            const std::string_view slice = std::string_view(text).substr(at, n);
            CompactStr s(slice);
            EXPECT_EQ(s.view(), slice) << n << " at " << at;
            EXPECT_EQ(s.is_inline(), n <= CompactStr::kInlineCap);
            CompactStr built;
            for (char c : slice) built.push(c);
            EXPECT_EQ(s, built);
            // Appending continues after the inline bytes.
            s.append("!");
            EXPECT_EQ(s.view(), std::string(slice) + "!");
        }
    }
}

TEST(CompactStr, CopiesShareAndWritesDetach) {
    CompactStr a(std::string(40, 'x'));
    CompactStr b = a;
    EXPECT_TRUE(a.ptr_eq(b));
    EXPECT_FALSE(a.is_unique());
    b.push('y');
    EXPECT_FALSE(a.ptr_eq(b));
    EXPECT_EQ(a.view(), std::string(40, 'x'));
    EXPECT_EQ(b.view(), std::string(40, 'x') + "y");
    EXPECT_TRUE(a.is_unique());
}

TEST(CompactStr, AppendGrowsFromInlineToHeapAndAppendsItself) {
    CompactStr s;
    std::string expect;
    for (int i = 0; i < 100; ++i) {
        s.append("ab");
        expect += "ab";
        ASSERT_EQ(s.view(), expect);
    }
    s.append(s.view());  // aliasing source
    expect += expect;
    EXPECT_EQ(s.view(), expect);

    s.truncate(3);
    EXPECT_EQ(s.view(), "aba");
    EXPECT_LT(CompactStr("a"), CompactStr("b"));
    EXPECT_EQ(CompactStr("same text, long enough"), std::string_view("same text, long enough"));
}

// Growing a value that something else still holds copies it: the copy is
// sized from the length, so `x = x + y` in a loop stays linear in memory,
// while growing an own buffer still doubles.
TEST(CompactStr, GrowingASharedStringSizesTheCopyFromItsLength) {
    CompactStr s;
    for (int i = 0; i < 200; ++i) {
        const CompactStr kept = s;
        s.push('x');
        ASSERT_LE(s.capacity(), std::max<std::size_t>(2 * s.size(), 32)) << i;
        CompactStr also = s;
        also.reserve(1);
        ASSERT_LE(also.capacity(), std::max<std::size_t>(2 * also.size() + 1, 32)) << i;
    }
    EXPECT_EQ(s.view(), std::string(200, 'x'));
    std::size_t reallocations = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::size_t before = s.capacity();
        s.push('y');
        reallocations += s.capacity() != before;
    }
    EXPECT_LE(reallocations, 8u);
}

// A slice of a heap string shares its buffer, at any depth of slicing; a
// piece that fits inline is a copy and keeps nothing alive. Offsets and
// lengths past the end are held to it.
TEST(StrSlice, PiecesShareTheirStringOrFitInline) {
    const std::string text = "a paragraph of one string, cut into the pieces of its lines";
    CompactStr whole(text);
    struct Case {
        std::size_t offset, len;
        bool shares;
    };
    for (const Case& c :
         {Case{0, text.size(), true}, Case{2, 30, true}, Case{10, 16, true}, Case{10, 15, false},
          Case{0, 0, false}, Case{50, 100, false}, Case{200, 5, false}, Case{text.size(), 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.len);
        const morla_utils::StrSlice s(whole, c.offset, c.len);
        const std::string expected = c.offset < text.size() ? text.substr(c.offset, c.len) : "";
        EXPECT_EQ(s.view(), expected);
        EXPECT_EQ(s.shares(whole), c.shares);
        EXPECT_EQ(s, morla_utils::StrSlice(std::string_view(expected)));
        const auto hash = [](const auto& str) {
            return morla_utils::hash128_with([&](morla_utils::Hasher& h) { str.hash_into(h); });
        };
        EXPECT_EQ(hash(s), hash(CompactStr(expected)));
        // A slice of the slice: the same bytes as one cut from the string.
        const morla_utils::StrSlice inner = s.slice(1, 20);
        EXPECT_EQ(inner.view(), expected.substr(std::min<std::size_t>(1, expected.size()), 20));
        EXPECT_EQ(inner.shares(whole), c.shares && inner.size() > CompactStr::kInlineCap);
    }
    // The buffer outlives the string it came from while a slice holds it,
    // and writing to the string then copies it first.
    morla_utils::StrSlice kept(whole, 2, 30);
    whole.make_mut()[2] = 'P';
    EXPECT_FALSE(kept.shares(whole));
    EXPECT_EQ(kept.view(), text.substr(2, 30));
    whole = CompactStr();
    EXPECT_EQ(kept.view(), text.substr(2, 30));
    EXPECT_TRUE(kept.buffer_unique());
    EXPECT_EQ(kept.buffer_bytes(), 8 + text.size());
    // Copies and slices of a slice hold the one buffer.
    {
        const morla_utils::StrSlice again = kept;
        const morla_utils::StrSlice inner = kept.slice(3, 20);
        EXPECT_FALSE(kept.buffer_unique());
        EXPECT_TRUE(inner.shares(kept));
        EXPECT_EQ(again.data(), kept.data());
        EXPECT_EQ(inner.data(), kept.data() + 3);
        EXPECT_EQ(inner.view(), text.substr(5, 20));
    }
    EXPECT_TRUE(kept.buffer_unique());
    // A whole heap string taken as a slice keeps its buffer; a moved-from
    // slice is empty.
    CompactStr long_text(text);
    const char* bytes = long_text.data();
    morla_utils::StrSlice all(std::move(long_text));
    EXPECT_EQ(all.data(), bytes);
    EXPECT_EQ(all.view(), text);
    morla_utils::StrSlice moved = std::move(all);
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(moved.data(), bytes);
    moved = kept;
    EXPECT_EQ(moved.view(), text.substr(2, 30));
    EXPECT_FALSE(kept.buffer_unique());
    EXPECT_EQ(morla_utils::StrSlice().buffer(), nullptr);
    EXPECT_EQ(morla_utils::StrSlice("short").buffer(), nullptr);
    // A copy's bytes are its own.
    const std::string source(40, 'x');
    const morla_utils::StrSlice copy{std::string_view(source)};
    EXPECT_NE(copy.data(), source.data());
    EXPECT_EQ(copy.view(), source);
}

TEST(CowVec, GrowingASharedVectorSizesTheCopyFromItsLength) {
    CowVec<int> v;
    for (int i = 0; i < 200; ++i) {
        const CowVec<int> kept = v;
        v.push_back(i);
        ASSERT_LE(v.capacity(), std::max<std::size_t>(2 * v.size(), 4)) << i;
        CowVec<int> joined = v;
        joined.reserve(1);
        joined.push_back(i);
        ASSERT_LE(joined.capacity(), std::max<std::size_t>(2 * joined.size(), 4)) << i;
        CowVec<int> changed = v;
        changed.mut_at(0) = -1;
        ASSERT_EQ(changed.capacity(), v.size()) << i;
    }
    EXPECT_EQ(v.size(), 200u);
    EXPECT_EQ(v[199], 199);
    std::size_t reallocations = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::size_t before = v.capacity();
        v.push_back(i);
        reallocations += v.capacity() != before;
    }
    EXPECT_LE(reallocations, 8u);
}

TEST(CowVec, EmptyAllocatesNothingAndCopiesShare) {
    CowVec<int> empty;
    EXPECT_EQ(empty.capacity(), 0u);
    EXPECT_EQ(empty.data(), nullptr);

    CowVec<std::string> a{"one", "two"};
    CowVec<std::string> b = a;
    EXPECT_TRUE(a.ptr_eq(b));
    b.push_back("three");
    EXPECT_FALSE(a.ptr_eq(b));
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2], "three");

    CowVec<std::string> c = a;
    c.mut_at(0) = "uno";
    EXPECT_EQ(a[0], "one");
    EXPECT_EQ(c[0], "uno");
}

TEST(CowVec, EditsKeepOrder) {
    CowVec<int> v;
    for (int i = 0; i < 10; ++i) v.push_back(i);
    v.insert(0, -1);
    v.erase(5);
    v.pop_back();
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{-1, 0, 1, 2, 3, 5, 6, 7, 8}));
    v.truncate(2);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{-1, 0}));
    v.append(v);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{-1, 0, -1, 0}));
    v.push_back(v[0]);  // aliasing push into a full block
    EXPECT_EQ(v.back(), -1);
}

TEST(CowVec, DestroysItemsOnce) {
    auto counter = make_arc<int>(7);
    {
        CowVec<Arc<int>> v;
        for (int i = 0; i < 20; ++i) v.push_back(counter);
        CowVec<Arc<int>> w = v;
        w.pop_back();
        EXPECT_EQ(counter.use_count(), 1u + 20u + 19u);
    }
    EXPECT_EQ(counter.use_count(), 1u);
}

struct Base : RefCounted {
    virtual ~Base() = default;
    virtual int id() const { return 1; }
};
struct Derived : Base {
    explicit Derived(int* dtor) : dtor(dtor) {}
    ~Derived() override { ++*dtor; }
    int id() const override { return 2; }
    int* dtor;
};

TEST(Arc, IntrusiveSharingAsBase) {
    int destroyed = 0;
    {
        Arc<Derived> d = make_arc<Derived>(&destroyed);
        Arc<Base> b = d;
        EXPECT_EQ(b->id(), 2);
        EXPECT_EQ(b.use_count(), 2u);
        d.reset();
        EXPECT_TRUE(b.is_unique());
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(Arc, MakeMutCopiesOnlyWhenShared) {
    auto a = make_arc<std::string>("text");
    std::string* before = a.get();
    a.make_mut() += "!";
    EXPECT_EQ(a.get(), before);  // unique: changed in place
    auto b = a;
    b.make_mut() += "?";
    EXPECT_EQ(*a, "text!");
    EXPECT_EQ(*b, "text!?");
}

// A small count shares its word with the fields that fit beside it.
struct Small : morla_utils::SmallRefCounted {
    std::uint32_t beside = 7;
    std::uint64_t value = 0;
};
static_assert(sizeof(Small) == 16);

template <class T>
void count_across_threads(Arc<T> shared) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([shared] {
            for (int i = 0; i < 10000; ++i) {
                Arc<T> copy = shared;
                (void)copy;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared.use_count(), 1u);
}

TEST(Arc, CountsStayRightAcrossThreads) {
    count_across_threads(make_arc<int>(1));
    count_across_threads(make_arc<Small>());
}

// Whichever thread lets go last destroys the value, once, after every
// other holder is done with it.
struct Watched : morla_utils::RefCounted {
    explicit Watched(std::atomic<int>* d) : destroyed(d) {}
    ~Watched() { destroyed->fetch_add(1); }
    std::atomic<int>* destroyed;
};

TEST(Arc, TheLastReleaseOnAnyThreadDestroysOnce) {
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> destroyed{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        {
            Arc<Watched> shared = make_arc<Watched>(&destroyed);
            for (int t = 0; t < 4; ++t) {
                threads.emplace_back([held = shared, &go]() mutable {
                    while (!go.load()) std::this_thread::yield();
                    Arc<Watched> empty;
                    for (int i = 0; i < 1000; ++i) {
                        Arc<Watched> copy = held;
                        empty.reset();  // releasing nothing is harmless
                    }
                    held.reset();
                    held.reset();
                });
            }
        }
        EXPECT_EQ(destroyed.load(), 0);  // the threads still hold it
        go.store(true);
        for (auto& t : threads) t.join();
        EXPECT_EQ(destroyed.load(), 1);
    }
}

// The handle is empty by the time its value's destructor runs, so a
// destructor reaching the handle never sees the value it is tearing down.
struct SeesItsHandle : morla_utils::RefCounted {
    ~SeesItsHandle();
};
Arc<SeesItsHandle> g_seen;
bool g_seen_empty = false;
SeesItsHandle::~SeesItsHandle() { g_seen_empty = !g_seen; }

TEST(Arc, ResetEmptiesTheHandleBeforeDestroying) {
    g_seen = make_arc<SeesItsHandle>();
    g_seen.reset();
    EXPECT_TRUE(g_seen_empty);
    EXPECT_FALSE(g_seen);
}

TEST(Arc, SmallCountCopiesOnWriteAndFreesOnce) {
    auto a = make_arc<Small>();
    Small* before = a.get();
    a.make_mut().value = 1;
    EXPECT_EQ(a.get(), before);
    auto b = a;
    EXPECT_EQ(b.use_count(), 2u);
    b.make_mut().value = 2;
    EXPECT_TRUE(a.is_unique() && b.is_unique());
    EXPECT_EQ(a->value, 1u);
    EXPECT_EQ(b->value, 2u);
    EXPECT_EQ(b->beside, 7u);
}

TEST(InlineStableList, RecordsStayPut) {
    morla_utils::InlineStableList<std::string, 2> list;
    std::vector<std::string*> at;
    for (int i = 0; i < 50; ++i) at.push_back(&list.emplace_back(std::to_string(i) + std::string(20, 'x')));
    list.pop_back();
    const std::string& again = list.emplace_back("again");
    for (std::size_t i = 0; i < 49; ++i) EXPECT_EQ(*at[i], std::to_string(i) + std::string(20, 'x'));
    EXPECT_EQ(again, "again");
    morla_utils::InlineStableList<std::string, 2> small;
    small.emplace_back("a");
    small.emplace_back("b");
    small.pop_back();
    EXPECT_EQ(small.emplace_back("c"), "c");
}

}  // namespace

// The hash table against a map of the same operations: keys that share
// their low bits (long lines of taken slots, lines that wrap around the
// end), erasing inside a line, dropping by `retain`, and growing and
// shrinking through it.
namespace {

struct Held {
    std::shared_ptr<int> v;
    explicit operator bool() const noexcept { return static_cast<bool>(v); }
};

}  // namespace

TEST(HashTable, AgreesWithAMapThroughInsertsErasesAndRetains) {
    using morla_utils::Hash128;
    morla_utils::HashTable<Held> table;
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> model;
    std::uint64_t state = 12345;
    const auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return state >> 17;
    };
    const auto key_of = [](std::uint64_t r) {
        // Low bits from a few values, so that homes collide, many near the
        // table's end: lines wrap.
        const std::uint64_t lows[] = {0, 1, 15, 14, 31, 1023, 1022};
        return Hash128{(r % 97) * 4096 + lows[r % 7], r % 13};
    };
    const auto check = [&] {
        ASSERT_EQ(table.size(), model.size());
        for (const auto& [k, v] : model) {
            Held* h = table.find(Hash128{k.first, k.second});
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(*h->v, v);
        }
        std::size_t seen = 0;
        table.for_each([&](const Hash128& k, const Held& h) {
            ++seen;
            auto it = model.find({k.lo, k.hi});
            ASSERT_NE(it, model.end());
            EXPECT_EQ(*h.v, it->second);
        });
        EXPECT_EQ(seen, model.size());
    };
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 300; ++i) {
            const std::uint64_t r = next();
            const Hash128 k = key_of(r);
            const std::pair<std::uint64_t, std::uint64_t> mk{k.lo, k.hi};
            const int op = static_cast<int>(r % 3);
            if (op < 2) {
                const int v = static_cast<int>(r % 1000);
                auto [at, fresh] = table.try_emplace(k, Held{std::make_shared<int>(v)});
                const bool was = model.count(mk) != 0;
                EXPECT_EQ(fresh, !was);
                if (!was) model[mk] = v;
                EXPECT_EQ(*at->v, model[mk]);
            } else if (Held* h = table.find(k)) {
                table.erase(h);
                model.erase(mk);
                EXPECT_EQ(table.find(k), nullptr);
            } else {
                EXPECT_EQ(model.count(mk), 0u);
            }
        }
        check();
        // Every few rounds most go, each asked once; the others change.
        if (round % 5 == 4) {
            std::map<std::pair<std::uint64_t, std::uint64_t>, int> asked;
            table.retain([&](const Hash128& k, Held& h) {
                ++asked[{k.lo, k.hi}];
                if (*h.v % 4 != 0) {
                    model.erase({k.lo, k.hi});
                    return false;
                }
                h.v = std::make_shared<int>(*h.v + 1);
                model[{k.lo, k.hi}] = *h.v;
                return true;
            });
            for (const auto& [k, n] : asked) EXPECT_EQ(n, 1) << k.first;
            check();
        }
    }
    table.retain([](const Hash128&, Held&) { return false; });
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(Hash128{0, 0}), nullptr);
}

// Growing, a table doubles its slots: from its first growth on, at least
// three eighths of them are taken; made again after a retain, it is no
// larger than its entries need.
TEST(HashTable, GrowsByDoublingAndShrinksToItsEntries) {
    using morla_utils::Hash128;
    morla_utils::HashTable<Held> table;
    std::size_t last = 0;
    for (std::uint64_t i = 0; i < 20000; ++i) {
        table.try_emplace(Hash128{i * 0x9E3779B97F4A7C15ull, i}, Held{std::make_shared<int>(1)});
        const std::size_t capacity = table.capacity();
        if (capacity != last && last != 0) EXPECT_EQ(capacity, 2 * last) << i;
        last = capacity;
        if (capacity > 16) EXPECT_GE(table.size() * 8, capacity * 3) << i;
        EXPECT_LE(table.size() * 4, capacity * 3) << i;
    }
    std::uint64_t n = 0;
    table.retain([&n](const Hash128&, Held&) { return n++ % 10 == 0; });
    EXPECT_EQ(table.size(), 2000u);
    EXPECT_EQ(table.capacity(), 4096u);
}

// Indices by their items' hashes, grown from nothing: every item found at
// its own index, a second item of a hash held answers the first's, and a
// hash not held answers none.
TEST(IndexTable, FindsEveryIndexThroughGrowth) {
    using morla_utils::Hash128;
    using morla_utils::IndexTable;
    std::vector<Hash128> keys;
    for (std::uint64_t i = 0; i < 5000; ++i) keys.push_back(Hash128{i * 0x9E3779B97F4A7C15ull, i % 7});
    const auto key_of = [&](std::uint32_t i) { return keys[i]; };
    IndexTable table;
    EXPECT_EQ(table.find(keys[0], key_of), IndexTable::kNone);
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(table.insert(keys[i], i, key_of), IndexTable::kNone);
        if (i % 97 == 0) EXPECT_EQ(table.insert(keys[i / 2], i, key_of), i / 2);
    }
    for (std::uint32_t i = 0; i < keys.size(); ++i) EXPECT_EQ(table.find(keys[i], key_of), i);
    EXPECT_EQ(table.find(Hash128{1, 99}, key_of), IndexTable::kNone);
    // Reserved up front, the same answers.
    IndexTable sized;
    sized.reserve(keys.size());
    for (std::uint32_t i = 0; i < keys.size(); ++i) sized.insert(keys[i], i, key_of);
    for (std::uint32_t i = 0; i < keys.size(); ++i) EXPECT_EQ(sized.find(keys[i], key_of), i);
}
