#pragma once
// Temporary files of a test.
#include <string>

#include <gtest/gtest.h>

namespace test_temp {

// A file name in the test's temporary folder that no other test uses, as
// ctest runs tests side by side.
inline std::string temp_path(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "/" +
           (info ? std::string(info->test_suite_name()) + "." + info->name() : "") + "-" + name;
}

}  // namespace test_temp
