// The programs' `new` (cmake/allocator_options.cpp): memory refused is a
// std::bad_alloc, or a null pointer where one is asked for, never the end of
// the process.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

#include <gtest/gtest.h>

#include "morla_utils/sanitizers.hpp"

namespace {

using morla_utils::kSanitized;

TEST(Allocation, RefusedMemoryThrowsOrAnswersNull) {
    // The sanitizers' allocators end the process on a request this large.
    if (kSanitized) GTEST_SKIP() << "the sanitizers' allocator is in use";
    // More than any allocator hands out: refused at once, whatever the
    // machine has.
    volatile std::size_t huge = std::numeric_limits<std::size_t>::max() / 2 + 1;
    const std::align_val_t wide{64};
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
    EXPECT_THROW(::operator delete[](::operator new[](huge)), std::bad_alloc);
    EXPECT_THROW(::operator delete(::operator new(huge, wide), wide), std::bad_alloc);
    EXPECT_THROW(::operator delete[](::operator new[](huge, wide), wide), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new(huge, wide, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, wide, std::nothrow), nullptr);
    // A handler is called and may make room; one that makes none throws.
    static int calls = 0;
    calls = 0;
    const std::new_handler before = std::set_new_handler([] {
        if (++calls % 3 == 0) throw std::bad_alloc();
    });
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    std::set_new_handler(before);
    EXPECT_EQ(calls, 6);
    // What is handed out is aligned as asked.
    void* p = ::operator new(100, wide);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    ::operator delete(p, wide);
}

}  // namespace
