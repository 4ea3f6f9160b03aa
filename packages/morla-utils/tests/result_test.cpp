#include "morla_utils/result.hpp"

#include <gtest/gtest.h>

#include <string>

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
