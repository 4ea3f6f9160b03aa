/*
 * Small functions returning Result are chained through the propagation macros, and the tests check
 * what comes out at the top: the value, or the first error unchanged. Asking a Result for the side
 * it does not hold must throw InternalError, as panic does with its message. The later test
 * follows the per-thread depth of CaughtPanicScope objects, which a hook reads during a panic and
 * leaves in a global for the test to check.
 */
#include "morla_utils/result.hpp"
#include "morla_utils/panic.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

using morla_utils::err;
using morla_utils::InternalError;
using morla_utils::panic;
using morla_utils::Result;

namespace {

Result<int, std::string> parse_digit(char c) {
    if (c < '0' || c > '9') return err(std::string("not a digit"));
    return c - '0';
}

Result<int, std::string> sum_digits(const char* s) {
    int total = 0;
    for (; *s; ++s) {
        // A failed digit returns its error from sum_digits at once: "1x3" stops at the x, so the 1
        // already added is dropped and the 3 is not parsed.
        MORLA_TRY_ASSIGN(int d, parse_digit(*s));
        total += d;
    }
    return total;
}

Result<void, std::string> check(bool good) {
    if (!good) return err("bad");
    return {};
}

Result<void, std::string> check_twice(bool a, bool b) {
    MORLA_TRY(check(a));
    MORLA_TRY(check(b));
    return {};
}

TEST(Result, ValuesErrorsAndPropagation) {
    EXPECT_EQ(sum_digits("123").value(), 6);
    auto bad = sum_digits("1x3");
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error(), "not a digit");
    EXPECT_EQ(bad.value_or(-1), -1);

    EXPECT_TRUE(check_twice(true, true).is_ok());
    EXPECT_EQ(check_twice(true, false).error(), "bad");

    // Same type for value and error stays unambiguous.
    Result<std::string, std::string> same = err(std::string("e"));
    EXPECT_TRUE(same.is_err());
}

TEST(Result, MisuseIsAnInternalErrorNotACrash) {
    auto bad = parse_digit('x');
    EXPECT_THROW((void)bad.value(), InternalError);
    auto good = parse_digit('1');
    EXPECT_THROW((void)good.error(), InternalError);
    EXPECT_THROW(panic("broken invariant"), InternalError);
    try {
        panic("the message");
    } catch (const InternalError& e) {
        EXPECT_STREQ(e.what(), "the message");
    }
}

}  // namespace

namespace {

// Starts at a value no scope in the test reaches, so a hook that did not run cannot pass for a
// depth of 1.
std::uint32_t g_depth_seen = 99;
void note_depth(std::string_view, const morla_utils::SourceLocation&) noexcept {
    g_depth_seen = morla_utils::caught_panic_depth();
}

TEST(CaughtPanicDepth, RaisedByScopesPerThreadAndSeenByTheHook) {
    using morla_utils::CaughtPanicScope;
    using morla_utils::caught_panic_depth;
    EXPECT_EQ(caught_panic_depth(), 0u);
    {
        CaughtPanicScope outer;
        EXPECT_EQ(caught_panic_depth(), 1u);
        {
            CaughtPanicScope inner;
            EXPECT_EQ(caught_panic_depth(), 2u);
            std::uint32_t other = 99;
            // Joined before other is read; the new thread sees 0 although its creator is two
            // scopes deep.
            std::thread([&] { other = caught_panic_depth(); }).join();
            EXPECT_EQ(other, 0u);
        }
        EXPECT_EQ(caught_panic_depth(), 1u);
        // The hook runs before the throw, inside the scope that catches.
        morla_utils::set_panic_hook(note_depth);
        try {
            panic("caught");
        } catch (const InternalError&) {
        }
        morla_utils::set_panic_hook(nullptr);
        EXPECT_EQ(g_depth_seen, 1u);
    }
    EXPECT_EQ(caught_panic_depth(), 0u);
    // A scope left by a panic lowers the depth too.
    try {
        // Unwinding destroys the scope before the handler is entered, so the depth is back to 0 by
        // the check below.
        CaughtPanicScope scope;
        panic("unwinds");
    } catch (const InternalError&) {
    }
    EXPECT_EQ(caught_panic_depth(), 0u);
}

}  // namespace
