// The programs' `new` (cmake/allocator_options.cpp): memory refused is a
// std::bad_alloc, or a null pointer where one is asked for, never the end of
// the process. And the allocator's settings made there, which the
// environment overrides.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(DORVEX_ALLOCATOR_OPTIONS)
#include <mimalloc.h>
#endif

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

#if defined(DORVEX_ALLOCATOR_OPTIONS)
constexpr const char* kSettingsTest = "Allocation.TheAllocatorsSettingsAreOursUnlessTheEnvironmentSetsThem";

// This test again in a child process, under one more environment variable;
// its exit status.
int rerun_with(const char* name, const char* value) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(name, value, 1);
        const std::string filter = std::string("--gtest_filter=") + kSettingsTest;
        ::execl("/proc/self/exe", "allocation-test", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The environment's value of an option under either name, or ours.
long expected(const char* name, const char* former_name, long ours) {
    for (const char* n : {name, former_name}) {
        if (n == nullptr) continue;
        if (const char* value = std::getenv(n)) return std::stol(value);
    }
    return ours;
}
#endif

TEST(Allocation, TheAllocatorsSettingsAreOursUnlessTheEnvironmentSetsThem) {
#if !defined(DORVEX_ALLOCATOR_OPTIONS)
    GTEST_SKIP() << "this build does not use mimalloc";
#else
    EXPECT_EQ(mi_option_get(mi_option_decommit_delay),
              expected("MIMALLOC_DECOMMIT_DELAY", "MIMALLOC_RESET_DELAY", 5));
    EXPECT_EQ(mi_option_get(mi_option_decommit_extend_delay),
              expected("MIMALLOC_DECOMMIT_EXTEND_DELAY", nullptr, 0));
    EXPECT_EQ(mi_option_get(mi_option_large_os_pages), expected("MIMALLOC_LARGE_OS_PAGES", nullptr, 0));
    if (std::getenv("DORVEX_ALLOCATION_TEST_CHILD") != nullptr) return;
    ::setenv("DORVEX_ALLOCATION_TEST_CHILD", "1", 1);
    EXPECT_EQ(rerun_with("MIMALLOC_DECOMMIT_DELAY", "7"), 0);
    EXPECT_EQ(rerun_with("MIMALLOC_RESET_DELAY", "9"), 0);
    EXPECT_EQ(rerun_with("MIMALLOC_DECOMMIT_EXTEND_DELAY", "3"), 0);
    ::unsetenv("DORVEX_ALLOCATION_TEST_CHILD");
#endif
}

}  // namespace
