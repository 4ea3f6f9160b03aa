// Libraries opened on first use: a missing library or function is an error
// to report, never a null function called.
#include "system_library.hpp"

#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace dorvex_emit::system_library;

TEST(SystemLibrary, AMissingLibraryOrFunctionIsAnErrorToReport) {
    Opened none = open("libdorvex-no-such-library.so.0");
    EXPECT_EQ(none.handle, nullptr);
    EXPECT_NE(none.error.find("libdorvex-no-such-library.so.0"), std::string::npos) << none.error;
    EXPECT_EQ(bind<int (*)()>(none, "anything"), nullptr);

    Opened c = open("libc.so.6");
    ASSERT_NE(c.handle, nullptr) << c.error;
    auto* length = bind<decltype(&std::strlen)>(c, "strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("four"), 4u);
    EXPECT_TRUE(c.error.empty());
    EXPECT_EQ(bind<int (*)()>(c, "dorvex_no_such_function"), nullptr);
    EXPECT_EQ(c.error, "dorvex_no_such_function is missing");
}

}  // namespace
