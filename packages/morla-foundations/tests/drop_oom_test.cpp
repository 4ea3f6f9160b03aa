// Dropping values while memory runs out: a drop runs while an out-of-memory
// error unwinds, so it must finish, free everything and never throw.
// This binary's operator new counts what is live and refuses every request
// once this thread's budget is spent (unlimited by default: nothing else
// changes).
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "native_test_support.hpp"

namespace {

std::atomic<std::int64_t> g_live{0};
thread_local int t_budget = -1;  // requests still granted; -1: all

void* allocate(std::size_t n, std::size_t align) {
    if (t_budget == 0) throw std::bad_alloc();
    if (t_budget > 0) --t_budget;
    void* p = nullptr;
    if (align <= alignof(std::max_align_t)) {
        p = std::malloc(n ? n : 1);
    } else if (posix_memalign(&p, align, n ? n : 1) != 0) {
        p = nullptr;
    }
    if (!p) throw std::bad_alloc();
    g_live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void release(void* p) noexcept {
    if (!p) return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

void* allocate_nothrow(std::size_t n, std::size_t align) noexcept {
    try {
        return allocate(n, align);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t n) { return allocate(n, kPlain); }
void* operator new[](std::size_t n) { return allocate(n, kPlain); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate_nothrow(n, kPlain); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate_nothrow(n, kPlain); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_nothrow(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_nothrow(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

namespace {

using morla_library::foundations::Array;
using morla_library::foundations::Value;
using morla_library::foundations::content::Content;
using native_test::Arr;
using native_test::Dict;
using native_test::I;
using native_test::S;

// Enough values in one drop that its queue outgrows the frame many times
// over, of every kind that nests, a few levels deep.
Value wide_tree() {
    Array rows;
    for (int r = 0; r < 3000; ++r) {
        Array cells;
        for (int c = 0; c < 4; ++c) {
            cells.push_back(
                Dict({{"v", I(r * 4 + c)}, {"s", S("a string too long to fit inline")}, {"a", Arr({I(c)})}}));
        }
        morla_utils::CowVec<Content> children;
        for (int c = 0; c < 3; ++c)
            children.push_back(morla_library::foundations::content::content_sequence({}));
        cells.push_back(
            Value::from_content(morla_library::foundations::content::content_sequence(std::move(children))));
        rows.push_back(Value::from_array(std::move(cells)));
    }
    return Value::from_array(std::move(rows));
}

// Content alone: a sequence of many sequences, each holding more.
Content wide_content() {
    morla_utils::CowVec<Content> outer;
    for (int i = 0; i < 3000; ++i) {
        morla_utils::CowVec<Content> inner;
        inner.push_back(morla_library::foundations::content::content_sequence({}));
        inner.push_back(morla_library::foundations::content::content_sequence({}));
        outer.push_back(morla_library::foundations::content::content_sequence(std::move(inner)));
    }
    return morla_library::foundations::content::content_sequence(std::move(outer));
}

// Builds a tree, drops it with `granted` allocations allowed and every one
// after refused, and says whether all it held was freed. Run in a child:
// where a drop throws, the process ends there.
template <class Make>
bool drops_whole_while_refused(Make make, int granted) {
    { auto warm = make(); }  // what the first build makes for good (interned keys)
    const std::int64_t before = g_live.load();
    {
        auto tree = make();
        t_budget = granted;
    }
    t_budget = -1;
    return g_live.load() == before;
}

class DropWhileMemoryRunsOut : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(DropWhileMemoryRunsOut, ValuesOfEveryNestingKindAreDroppedAndFreed) {
    EXPECT_EXIT(std::_Exit(drops_whole_while_refused(wide_tree, GetParam()) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST_P(DropWhileMemoryRunsOut, ContentIsDestroyedAndFreed) {
    EXPECT_EXIT(std::_Exit(drops_whole_while_refused(wide_content, GetParam()) ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

// None granted, or a few: the queue has grown and then cannot grow more.
INSTANTIATE_TEST_SUITE_P(Granted, DropWhileMemoryRunsOut, ::testing::Values(0, 3));

}  // namespace
