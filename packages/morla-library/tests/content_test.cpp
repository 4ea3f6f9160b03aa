// Joining and repeating content.
#include "morla_library/foundations/content.hpp"

#include <string>

#include <gtest/gtest.h>

#include "morla_library/diag.hpp"

namespace {

using namespace morla_library::foundations::content;
using morla_utils::CompactStr;

Content text(const char* s) { return text_elem_from_str(CompactStr(s)); }

Content seq(std::initializer_list<Content> children) {
    return Content::adopt(new SequenceElem(morla_utils::CowVec<Content>(children)));
}

bool is_sequence(const Content& c) { return &c.elem() == &kSequenceRecord; }

// The texts of a sequence's children, "|"-joined; a lone text as itself.
std::string shape(const Content& c) {
    if (!is_sequence(c)) return static_cast<const TextLikeElem&>(c.inner()).text.to_string();
    std::string out = "[";
    for (const Content& child : static_cast<const SequenceElem&>(c.inner()).children) {
        if (out.size() > 1) out += '|';
        out += shape(child);
    }
    return out + "]";
}

TEST(ContentConcat, FlattensSequencesOnEitherSide) {
    EXPECT_EQ(shape(content_concat(seq({text("a")}), seq({text("b"), text("c")}))), "[a|b|c]");
    EXPECT_EQ(shape(content_concat(seq({text("a")}), text("b"))), "[a|b]");
    EXPECT_EQ(shape(content_concat(text("a"), seq({text("b"), text("c")}))), "[a|b|c]");
    EXPECT_EQ(shape(content_concat(text("a"), text("b"))), "[a|b]");
    // Only one level is flattened: a nested sequence stays a child.
    EXPECT_EQ(shape(content_concat(seq({seq({text("a")})}), text("b"))), "[[a]|b]");
}

TEST(ContentConcat, ReusesAnUnsharedLeftSequenceAndCopiesASharedOne) {
    Content left = seq({text("a")});
    const ContentInner* allocation = &left.inner();
    Content joined = content_concat(std::move(left), text("b"));
    EXPECT_EQ(&joined.inner(), allocation);
    EXPECT_EQ(shape(joined), "[a|b]");

    Content shared = seq({text("a")});
    Content kept = shared;
    Content copy = content_concat(shared, text("b"));
    EXPECT_FALSE(copy.ptr_eq(kept));
    EXPECT_EQ(shape(kept), "[a]");
    EXPECT_EQ(shape(copy), "[a|b]");

    // The same for a shared right sequence taking the left one in front.
    Content right = seq({text("b")});
    Content right_kept = right;
    EXPECT_EQ(shape(content_concat(text("a"), right)), "[a|b]");
    EXPECT_EQ(shape(right_kept), "[b]");
}

TEST(ContentRepeat, SharesTheContentCountTimes) {
    auto none = content_repeat(text("a"), 0);
    ASSERT_TRUE(none.is_ok());
    EXPECT_TRUE(none.value().ptr_eq(content_empty()));

    Content a = text("a");
    auto three = content_repeat(a, 3);
    ASSERT_TRUE(three.is_ok());
    EXPECT_EQ(shape(three.value()), "[a|a|a]");
    EXPECT_TRUE(static_cast<const SequenceElem&>(three.value().inner()).children[1].ptr_eq(a));

    auto huge = content_repeat(a, UINT64_MAX);
    ASSERT_TRUE(huge.is_err());
    EXPECT_EQ(huge.error().message(), "cannot repeat this content 18446744073709551615 times");
}

}  // namespace
