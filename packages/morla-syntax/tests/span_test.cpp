/*
 * Checks how a 64-bit span packs a file id with a number, a byte range or a single offset, and how
 * whole trees get their spans. The tests build small trees by hand, run one pass over them
 * (numbering, synthesizing or mapping through an offset table) and read the spans back from the
 * nodes and their diagnostics. Numbering hands out intervals so that numbers rise in document
 * order, which lets a node be found by its number. Expected values are exact, so a change to the
 * bit layout or to the way an interval is divided shows up here.
 */
#include "morla_syntax/span.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "morla_syntax/node.hpp"
#include "morla_utils/panic.hpp"

namespace {

using namespace morla_syntax;
using namespace morla_syntax::node;
using namespace morla_syntax::span;
using path::PathId;

// The exclusive upper bound for node numbers: bit 47 is clear in a numbered span and set in range
// and offset spans.
constexpr std::uint64_t kP47 = std::uint64_t(1) << 47;

TEST(SpanTest, Encoding) {
    // Detached is the raw value 1, with a file id of zero. The numbering tests start at 2, so no
    // node can get the detached value.
    EXPECT_EQ(span_detached().raw(), 1u);
    EXPECT_EQ(Span().raw(), 1u);
    EXPECT_EQ(span_from_number(PathId(5), 1234).raw(), (std::uint64_t(5) << 48) | 1234);
    // Bits 47 and 46 are both set for a range, followed by 23 bits of start and 23 bits of end.
    // Here the start 10 is shifted by 23 and the end 20 fills the low bits.
    EXPECT_EQ(span_from_range(PathId(2), 10, 20).raw(),
              (std::uint64_t(2) << 48) | 0xC00000000000 | (std::uint64_t(10) << 23) | 20);
    // An offset span sets bit 47 and leaves bit 46 clear, which tells it from a range and leaves
    // 46 bits for the offset.
    EXPECT_EQ(span_from_offset(PathId(2), 77).raw(), (std::uint64_t(2) << 48) | 0x800000000000 | 77);

    // Saturation of each field.
    const Span r = span_from_range(PathId(1), 10000000, 9000000);
    // Both ends exceed 2^23 - 1 = 8388607, so each is clamped to it by itself instead of spilling
    // into the neighbouring field.
    EXPECT_EQ(r.range_start(), 8388607u);
    EXPECT_EQ(r.range_end(), 8388607u);
    EXPECT_EQ(span_from_offset(PathId(1), ~std::uint64_t(0)).offset(), (std::uint64_t(1) << 46) - 1);
    // Clamping at 2^46 - 1 keeps bit 46 clear; one more would turn the offset into a range.
    EXPECT_TRUE(span_from_offset(PathId(1), ~std::uint64_t(0)).is_offset());
    // Sub-range ends are clamped to 32 bits.
    EXPECT_EQ(SubRange::from(5, std::uint64_t(1) << 40).end, 4294967295u);

    EXPECT_FALSE(span_id(span_detached()).has_value());
    EXPECT_EQ(span_id(span_from_number(PathId(9), 2))->raw(), 9);
    EXPECT_EQ(span_number(span_from_number(PathId(9), kP47 - 1)), kP47 - 1);
    EXPECT_TRUE(span_from_number(PathId(9), kP47 - 1).is_numbered());
    EXPECT_TRUE(r.is_range());
}

TEST(SpanTest, DirectResolution) {
    const Span r = span_from_range(PathId(1), 100, 120);
    EXPECT_EQ(span_direct_range(PreciseSpan(r)), (ByteRange{100, 120}));
    // A sub-range counts from the start of the span: 100 + 2 and 100 + 5 give 102 to 105.
    EXPECT_EQ(span_direct_range(PreciseSpan(r, SubRange{2, 5})), (ByteRange{102, 105}));
    EXPECT_EQ(span_direct_range(PreciseSpan(span_from_offset(PathId(1), 7), std::uint64_t(11))),
              (ByteRange{7, 11}));
    // No file: none, also for detached and for ranges without a file.
    EXPECT_FALSE(span_direct_range(PreciseSpan(span_detached())).has_value());
    EXPECT_FALSE(span_direct_range(PreciseSpan(span_from_range(PathId(0), 1, 2))).has_value());
    // Numbered spans need the source.
    EXPECT_FALSE(span_direct_range(PreciseSpan(span_from_number(PathId(1), 50))).has_value());
}

SyntaxNode leaf(const char* t) { return node_leaf(SyntaxKind::Text, t); }

TEST(SpanNumberingTest, ExactNumbersOfAFlatTree) {
    SyntaxNode root = node_inner(SyntaxKind::Markup, {leaf("a"), leaf("b"), leaf("c")});
    ASSERT_TRUE(node_numberize(root, PathId(4), 2, kP47));
    // The root and three leaves make four nodes, and the interval is cut into twice as many
    // strides. With 2^47 - 2 numbers a stride is 17592186044415, and the root gets the middle of
    // the first one, 8796093022209.
    const std::uint64_t stride = (kP47 - 2) / 8;
    std::vector<std::uint64_t> want = {(2 + 2 + stride) / 2};
    std::uint64_t lo = 2 + stride;
    // Each leaf takes the middle of its own stride, beginning right after the root's.
    for (int i = 0; i < 3; ++i, lo += stride) want.push_back((lo + lo + stride) / 2);
    EXPECT_EQ(node_span(root), span_from_number(PathId(4), want[0]));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(node_span(node_children(root)[i]).number(), want[i + 1]);
    for (int i = 0; i < 3; ++i) EXPECT_LT(want[i], want[i + 1]);
    EXPECT_EQ(node_span(root).id_raw(), 4);
}

TEST(SpanNumberingTest, NonInnerRootTakesTheMiddle) {
    SyntaxNode root = node_error("bad", "x");
    node_warn(root, "w");
    ASSERT_TRUE(node_numberize(root, PathId(7), 2, kP47));
    // With no children to leave room for, the node takes the middle of the whole interval: (2 +
    // 2^47) / 2 = 2^46 + 1. The warning around it changes nothing.
    EXPECT_EQ(node_span(root).raw(), (std::uint64_t(7) << 48) | 0x400000000001);
}

// Collects (number, subtree end number) in preorder.
void preorder(const SyntaxNode& n, std::vector<std::uint64_t>& out) {
    // A node goes in before its children, so rising output also proves that a parent's number is
    // below those of its descendants.
    out.push_back(node_span(n).number());
    for (const SyntaxNode& c : node_children(n)) preorder(c, out);
}

TEST(SpanNumberingTest, PreorderNumbersIncreaseAndTightIntervalsWork) {
    auto build = [] {
        SyntaxNode w = node_inner(SyntaxKind::Strong, {leaf("*"), leaf("x"), leaf("*")});
        node_warn(w, "wrapped inner");
        return node_inner(SyntaxKind::Markup,
                          {leaf("a"), node_inner(SyntaxKind::Emph, {leaf("_"), w, leaf("_")}), leaf("b")});
    };
    // Ten nodes get a roomy interval, one with exactly ten numbers (2 to 11) and one with 25, too
    // few for two strides of 2 per node.
    for (std::uint64_t hi : {kP47, std::uint64_t(2 + 10), std::uint64_t(2 + 25)}) {
        SyntaxNode root = build();
        // The count includes the root itself but not the warning wrapped around the inner node.
        ASSERT_EQ(node_descendants(root), 10u);
        ASSERT_TRUE(node_numberize(root, PathId(1), 2, hi)) << hi;
        std::vector<std::uint64_t> nums;
        preorder(root, nums);
        ASSERT_EQ(nums.size(), 10u);
        for (std::size_t i = 0; i + 1 < nums.size(); ++i) EXPECT_LT(nums[i], nums[i + 1]) << hi;
        EXPECT_GE(nums.front(), 2u);
        EXPECT_LT(nums.back(), hi);
    }
    SyntaxNode root = build();
    // Nine numbers cannot serve ten nodes, so numbering reports an error instead of repeating a
    // number.
    EXPECT_TRUE(node_numberize(root, PathId(1), 2, 2 + 9).is_err());
}

TEST(SpanNumberingTest, SynthesizeDropsSubRanges) {
    SyntaxNode e = node_error("m", "abc");
    node_hint_at(e, 0, 2, "h");
    node_warn_at(e, 1, 3, "w");
    SyntaxNode root = node_inner(SyntaxKind::Code, {e, leaf("d")});
    // This copy shares its nodes with the root, so synthesizing must write to nodes of its own.
    SyntaxNode keep = root;
    const Span s = span_from_number(PathId(2), 99);
    node_synthesize(root, s);
    auto got = node_errors(root);
    ASSERT_EQ(got.errors.size(), 1u);
    EXPECT_EQ(got.errors[0].span, PreciseSpan(s));
    // A hint with its own sub-range ends up detached, while the error and the warning take the new
    // span.
    EXPECT_EQ(got.errors[0].hints[0].span, PreciseSpan(span_detached()));
    EXPECT_EQ(got.warnings.at(0).span, PreciseSpan(s));
    EXPECT_EQ(node_span(node_children(root)[1]), s);
    // The shared original keeps its sub-ranges.
    EXPECT_EQ(node_errors(keep).warnings.at(0).span.sub_range(), (SubRange{1, 3}));
}

TEST(SpanMappingTest, MapsNodesAndSubRangesIntoTheFile) {
    // Text "ab" + "cd" where "cd" sits one byte further on in the file
    // (an escape in a string literal, say).
    OffsetMapper m{PathId(3), {{0, 10}, {2, 13}}, 4};
    SyntaxNode e = node_error("m", "cd");
    node_hint_at(e, 0, 2, "h");
    SyntaxNode w = leaf("ab");
    node_warn_at(w, 1, 2, "w");
    SyntaxNode root = node_inner(SyntaxKind::Code, {w, e, node_inner(SyntaxKind::Code, {})});
    ASSERT_TRUE(node_map_spans(root, m));
    // The start 0 maps to 10 and the end 4 to 13 + (4 - 2) = 15, so the root covers five file
    // bytes for four bytes of text.
    EXPECT_EQ(node_span(root), span_from_range(PathId(3), 10, 15));
    // The end 2 is mapped from the pair below it, 10 + 2 = 12. Using the pair that starts at 2
    // would give 13 and take in the skipped byte.
    EXPECT_EQ(node_span(node_children(root)[0]), span_from_range(PathId(3), 10, 12));
    EXPECT_EQ(node_span(node_children(root)[1]), span_from_range(PathId(3), 13, 15));
    // The empty node at the end maps through the last pair below its end.
    EXPECT_EQ(node_span(node_children(root)[2]), span_from_range(PathId(3), 15, 15));
    auto got = node_errors(root);
    // Sub-ranges are relative to their node and stay as they were; only the node's span moves.
    EXPECT_EQ(got.warnings.at(0).span.sub_range(), (SubRange{1, 2}));
    EXPECT_EQ(got.errors.at(0).hints[0].span.sub_range(), (SubRange{0, 2}));

    SyntaxNode empty = node_inner(SyntaxKind::Code, {});
    ASSERT_TRUE(node_map_spans(empty, m));
    EXPECT_EQ(node_span(empty), span_from_range(PathId(3), 10, 10));
}

TEST(SpanMappingTest, TextLongerThanTheMapperFails) {
    OffsetMapper m{PathId(1), {{0, 0}}, 3};
    // Four bytes of text against a mapper for three: the result is an error naming both lengths.
    SyntaxNode root = node_inner(SyntaxKind::Code, {leaf("abcd")});
    auto r = node_map_spans(root, m);
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error(), "text length (4) is greater than mapper length (3)");
}

}  // namespace
