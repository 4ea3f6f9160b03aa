// Closures made while the document is evaluated and called only while it is
// laid out (context bodies, show rules): they still reach the standard
// library, and their errors fail the compile with a diagnostic.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"

namespace {

using namespace compile_test;

struct Case {
    const char* source;
    const char* message;  // of the one error; none: the compile succeeds
};

TEST(LayoutClosures, ReachTheLibraryAndReportTheirErrors) {
    const std::vector<Case> cases = {
        {"#context foo", "unknown variable: foo"},
        {"#show heading: it => foo\n= A", "unknown variable: foo"},
        {"#context [#text.size]", nullptr},
        {"#show heading: it => text(fill: red, it.body)\n= A", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome o = compile_source(c.source);
        if (!c.message) {
            EXPECT_TRUE(o.doc.is_ok()) << o.doc.error().front().message.to_string();
            continue;
        }
        ASSERT_TRUE(o.doc.is_err());
        ASSERT_EQ(o.doc.error().size(), 1u);
        EXPECT_EQ(o.doc.error().front().message.to_string(), c.message);
        EXPECT_FALSE(o.doc.error().front().span.span.is_detached());
    }
}

}  // namespace
