#include "morla_syntax/source.hpp"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morla_syntax/lines.hpp"
#include "morla_syntax/linked.hpp"
#include "morla_utils/panic.hpp"

namespace {

using namespace morla_syntax;
using namespace morla_syntax::lines;
using LS = Lines::LineStart;
using path::PathId;

TEST(LinesTest, LineStarts) {
    const std::pair<std::string, std::vector<LS>> cases[] = {
        {"", {{0, 0}}},
        {"abc", {{0, 0}}},
        {"a\r\nb", {{0, 0}, {3, 3}}},
        {"\xF0\x9F\x98\x80\n", {{0, 0}, {5, 3}}},  // U+1F600: 4 bytes, 2 units
        {"a\xE2\x80\xA8"
         "b",
         {{0, 0}, {4, 2}}},                                 // U+2028
        {"a\rb\nc\r\n", {{0, 0}, {2, 2}, {4, 4}, {7, 7}}},  // lone CR, LF, CR LF at the end
        {"\r\r\n", {{0, 0}, {1, 1}, {3, 3}}},
        {"x\xC2\x85y\x0By\x0Cz\xE2\x80\xA9", {{0, 0}, {3, 2}, {5, 4}, {7, 6}, {11, 8}}},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(lines_new(text).starts(), want) << text;
    }
}

TEST(LinesTest, LineColumnToByte) {
    const Lines l = lines_new(
        "ab\r\n\xC3\xA4"
        "c\n");  // "ab", CR LF, "äc", LF, then an empty line
    EXPECT_EQ(lines_len_lines(l), 3u);
    EXPECT_EQ(lines_line_column_to_byte(l, 0, 0), 0u);
    EXPECT_EQ(lines_line_column_to_byte(l, 0, 2), 2u);
    // Columns count characters, so CR and LF are one step each; the count of
    // the line's characters lands on the next line's start.
    EXPECT_EQ(lines_line_column_to_byte(l, 0, 3), 3u);
    EXPECT_EQ(lines_line_column_to_byte(l, 0, 4), 4u);
    EXPECT_EQ(lines_line_column_to_byte(l, 0, 5), std::nullopt);
    EXPECT_EQ(lines_line_column_to_byte(l, 1, 1), 6u);  // after the two-byte "ä"
    EXPECT_EQ(lines_line_column_to_byte(l, 1, 3), 8u);
    EXPECT_EQ(lines_line_column_to_byte(l, 2, 0), 8u);
    EXPECT_EQ(lines_line_column_to_byte(l, 2, 1), std::nullopt);
    EXPECT_EQ(lines_line_column_to_byte(l, 3, 0), std::nullopt);  // index equal to the line count
}

TEST(LinesTest, ByteLineColumnAndUtf16) {
    // "a😀b" CR LF "çd"
    const Lines l = lines_new(
        "a\xF0\x9F\x98\x80"
        "b\r\n\xC3\xA7"
        "d");
    EXPECT_EQ(lines_len_bytes(l), 11u);
    EXPECT_EQ(lines_len_utf16(l), 8u);
    struct Case {
        std::uint64_t byte;
        std::optional<std::uint64_t> line, column, utf16;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 0, 1, 1},
        {5, 0, 2, 3},
        {6, 0, 3, 4},
        {8, 1, 0, 6},
        {10, 1, 1, 7},
        {11, 1, 2, 8},
        {3, 0, std::nullopt, std::nullopt},
        {9, 1, std::nullopt, std::nullopt},
        {12, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lines_byte_to_line(l, c.byte), c.line) << c.byte;
        EXPECT_EQ(lines_byte_to_column(l, c.byte), c.column) << c.byte;
        EXPECT_EQ(lines_byte_to_utf16(l, c.byte), c.utf16) << c.byte;
        if (c.utf16) {
            EXPECT_EQ(lines_utf16_to_byte(l, *c.utf16), c.byte) << c.byte;
        }
    }
    EXPECT_EQ(lines_utf16_to_byte(l, 2), std::nullopt);  // between the surrogate halves
    EXPECT_EQ(lines_utf16_to_byte(l, 9), std::nullopt);  // past the end
    EXPECT_EQ(lines_byte_to_line_column(l, 10), (std::pair<std::uint64_t, std::uint64_t>{1, 1}));
    EXPECT_EQ(lines_line_to_range(l, 0), (span::ByteRange{0, 8}));
    EXPECT_EQ(lines_line_to_range(l, 1), (span::ByteRange{8, 11}));
    EXPECT_EQ(lines_line_to_byte(l, 2), std::nullopt);
}

TEST(LinesTest, MalformedUtf8StillIndexes) {
    const Lines l = lines_new("\xFF\n\xC3");
    EXPECT_EQ(l.starts(), (std::vector<LS>{{0, 0}, {2, 2}}));
    EXPECT_EQ(lines_byte_to_utf16(l, 3), 3u);
}

// The index is made on first use: threads asking at once all read one
// index, the one a thread asking alone makes; a moved text keeps it.
TEST(LinesTest, ThreadsAskingAtOnceShareOneIndex) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
    const Lines alone = lines_new(text);
    const std::vector<LS> expected = alone.starts();
    const Lines l = lines_new(text);
    std::vector<const std::vector<LS>*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) threads.emplace_back([&, t] { seen[t] = &l.starts(); });
    for (std::thread& t : threads) t.join();
    for (const auto* s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(*seen[0], expected);
    EXPECT_EQ(lines_byte_to_line(l, text.size()), expected.size() - 1);
    Lines from = lines_new(text);
    const std::vector<LS>* index = &from.starts();
    const Lines moved(std::move(from));
    EXPECT_EQ(&moved.starts(), index);
    EXPECT_EQ(lines_line_to_byte(moved, 1999), expected[1999].byte);
}

// Columns and UTF-16 offsets far into long lines are counted from the
// nearest mark: they agree with a count from the line start, also where a
// mark falls on the LF of a CR LF or inside a multi-byte character.
TEST(LinesTest, LongLinesCountFromMarks) {
    const std::string fill(Lines::kMarkStride - 1, 'a');
    const std::string texts[] = {
        fill + "\r\n" + fill + "b",
        fill + "\xC3\xA7" + fill + "\xF0\x9F\x98\x80" + fill,
        "x\xE2\x80\xA8" + fill + fill + fill + "\r" + fill,
        std::string(3 * Lines::kMarkStride, 'c'),
    };
    for (const std::string& text : texts) {
        const Lines l = lines_new(text);
        std::uint64_t line = 0, column = 0, utf16 = 0;
        for (std::size_t b = 0;;) {
            ASSERT_EQ(lines_byte_to_line_column(l, b),
                      (std::pair<std::uint64_t, std::uint64_t>{line, column}))
                << b;
            ASSERT_EQ(lines_byte_to_utf16(l, b), utf16) << b;
            if (b == text.size()) break;
            const auto c = static_cast<unsigned char>(text[b]);
            const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            const bool crlf = c == '\r' && b + 1 < text.size() && text[b + 1] == '\n';
            const bool breaks = (c == '\n' || c == '\r') && !crlf;
            const bool wide_break = text.compare(b, 3, "\xE2\x80\xA8") == 0;
            utf16 += len == 4 ? 2 : 1;
            b += len;
            if (breaks || wide_break) {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
    }
}

std::string dump(const SyntaxNode& n) {
    std::string out =
        std::string(kind::debug_name(node::node_kind(n))) + "(" + node::node_text(n).to_string();
    for (const SyntaxNode& c : node::node_children(n)) out += " " + dump(c);
    return out + ")";
}

class SourceTest : public ::testing::Test {
protected:
    const PathId id{12};
};

TEST_F(SourceTest, ParsesNumbersAndIndexes) {
    const std::string text = "= Title\r\nSome *strong* text #f(1, 2)\n";
    const Source s = source::source_new(id, text);
    EXPECT_EQ(source::source_id(s), id);
    EXPECT_EQ(source::source_text(s), text);
    EXPECT_EQ(node::node_full_text(source::source_root(s)).view(), text);
    EXPECT_EQ(node::node_kind(source::source_root(s)), SyntaxKind::Markup);
    EXPECT_EQ(source::source_lines(s)->starts().size(), 3u);

    // Every node carries a span of this file by which its range is found again.
    std::vector<LinkedNode> all{node::linked_node_new(source::source_root(s))};
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const LinkedNode& c : node::linked_node_children(all[i])) all.push_back(c);
    }
    EXPECT_GT(all.size(), 10u);
    for (const LinkedNode& n : all) {
        const Span sp = node::node_span(n.get());
        ASSERT_EQ(sp.id_raw(), id.raw());
        ASSERT_TRUE(sp.is_numbered());
        EXPECT_EQ(source::source_span_range(s, sp.number(), SubRange::none()), n.range());
        EXPECT_EQ(source::source_precise_range(s, PreciseSpan(sp)), n.range());
    }

    Source copy = s;
    EXPECT_TRUE(copy.ptr_eq(s));
}

TEST_F(SourceTest, SpanRangesWithSubRanges) {
    const Source s = source::source_new(id, "x *hello*");
    const LinkedNode root = node::linked_node_new(source::source_root(s));
    const auto word = node::linked_node_find_range(root, 2, 9);
    ASSERT_TRUE(word) << dump(source::source_root(s));
    EXPECT_EQ(word->kind(), SyntaxKind::Strong);
    const std::uint64_t num = node::node_span(word->get()).number();
    // A sub-range may end exactly at the node's end, not beyond.
    EXPECT_EQ(source::source_span_range(s, num, SubRange{1, 7}), (span::ByteRange{3, 9}));
    EXPECT_THROW(source::source_span_range(s, num, SubRange{1, 8}), morla_utils::InternalError);
    EXPECT_EQ(source::source_span_range(s, 1, SubRange::none()), std::nullopt);

    // Raw-range and offset spans resolve without the tree; other files and
    // detached spans give none.
    EXPECT_EQ(source::source_precise_range(s, PreciseSpan(span::span_from_range(id, 2, 4), SubRange{1, 2})),
              (span::ByteRange{3, 4}));
    EXPECT_EQ(source::source_precise_range(s, PreciseSpan(span::span_from_offset(id, 3), std::uint64_t(5))),
              (span::ByteRange{3, 5}));
    EXPECT_EQ(source::source_precise_range(s, PreciseSpan(span::span_detached())), std::nullopt);
    EXPECT_EQ(source::source_precise_range(s, PreciseSpan(span::span_from_number(PathId(13), num))),
              std::nullopt);
}

// Random markup, code and math over a small alphabet with multi-byte and
// newline characters: the tree keeps the text, every node is found again by
// its number with its range, numbers grow in document order, and the line
// index agrees with itself.
TEST_F(SourceTest, RandomTextsRoundTrip) {
    // clang-format off
    const char* pieces[] = {
        "a", " ", "*", "_", "#", "(", ")", "[", "]", "{", "}", "$", "\\", "`", "\"", "=", "-", "+", "1",
        ".", ",", ":", "let", "if", "\n", "\r\n", "\r", "\xC3\xA4", "\xE2\x80\xA8", "\xF0\x9F\x98\x80",
        "/*", "*/", "//", "<a>", "@b"};
    // clang-format on
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto rnd = [&](std::uint64_t n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % n;
    };
    // The last rounds make long texts: wide nodes, whose children's offsets
    // are kept, and lines that pass the line index's marks.
    for (int round = 0; round < 304; ++round) {
        std::string text;
        const std::uint64_t len = round < 300 ? rnd(60) : 1500 + rnd(500);
        for (std::uint64_t k = 0; k < len; ++k) text += pieces[rnd(std::size(pieces))];
        const Source s = source::source_new(id, text);
        ASSERT_EQ(node::node_full_text(source::source_root(s)).view(), text);

        std::vector<LinkedNode> order;  // preorder
        std::vector<LinkedNode> stack{node::linked_node_new(source::source_root(s))};
        while (!stack.empty()) {
            LinkedNode n = stack.back();
            stack.pop_back();
            order.push_back(n);
            std::vector<LinkedNode> kids;
            for (const LinkedNode& c : node::linked_node_children(n)) kids.push_back(c);
            stack.insert(stack.end(), kids.rbegin(), kids.rend());
        }
        std::uint64_t last = 0;
        for (const LinkedNode& n : order) {
            const std::uint64_t num = node::node_span(n.get()).number();
            ASSERT_GT(num, last) << text;
            last = num;
            ASSERT_EQ(source::source_span_range(s, num, SubRange::none()), n.range()) << text;
        }

        const Lines& l = *source::source_lines(s);
        for (std::uint64_t b = 0; b <= text.size(); ++b) {
            const auto u = lines_byte_to_utf16(l, b);
            if (!u) continue;
            ASSERT_EQ(lines_utf16_to_byte(l, *u), b) << text;
            const auto lc = lines_byte_to_line_column(l, b);
            ASSERT_TRUE(lc);
            ASSERT_EQ(lines_line_column_to_byte(l, lc->first, lc->second), b) << text;
        }
        ASSERT_EQ(lines_utf16_to_byte(l, lines_len_utf16(l)), text.size());
    }
}

// Every error of a line of 80,000 stray brackets gets its line and column
// in time linear in their number: finding a node by its span descends
// through child offsets instead of summing its siblings, and a column is
// counted from the nearest mark of the line index.
TEST_F(SourceTest, ManyErrorsOnOneLineResolveQuickly) {
    constexpr std::size_t kCount = 80000;
    const Source s = source::source_new(id, std::string(kCount, ']'));
    const SyntaxErrors errors = node::node_errors(source::source_root(s));
    ASSERT_EQ(errors.errors.size(), kCount);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < kCount; ++i) {
        const auto range = source::source_precise_range(s, errors.errors[i].span);
        ASSERT_EQ(range, (span::ByteRange{i, i + 1}));
        ASSERT_EQ(lines_byte_to_line_column(*source::source_lines(s), range->start),
                  (std::pair<std::uint64_t, std::uint64_t>{0, i}));
    }
    const auto took = std::chrono::steady_clock::now() - start;
    // About 30 ms here; the walk over siblings took half a minute.
    EXPECT_LT(took, std::chrono::seconds(3));
}

// A tree whose wide node was changed through copy-on-write keeps finding
// its nodes.
TEST_F(SourceTest, WideNodesKeepTheirOffsetsWhenCopied) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "a *b* ";
    const Source s = source::source_new(id, text);
    SyntaxNode copy = source::source_root(s);
    ASSERT_GE(node::node_children(copy).size(), InnerData::kOffsetIndexMin);
    ASSERT_FALSE(node::node_children_mut(copy).empty());  // now a record of its own
    std::vector<LinkedNode> all{node::linked_node_new(copy)};
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const LinkedNode& c : node::linked_node_children(all[i])) all.push_back(c);
    }
    for (const LinkedNode& n : all) {
        const std::uint64_t num = node::node_span(n.get()).number();
        ASSERT_EQ(node::node_number_range(copy, num), n.range());
        ASSERT_EQ(node::linked_node_find(node::linked_node_new(copy), num)->range(), n.range());
    }
}

TEST_F(SourceTest, EmptyText) {
    const Source s = source::source_new(id, "");
    EXPECT_EQ(source::source_text(s), "");
    EXPECT_EQ(node::node_len(source::source_root(s)), 0u);
    EXPECT_EQ(node::node_span(source::source_root(s)).id_raw(), id.raw());
    EXPECT_EQ(source::source_lines(s)->starts(), (std::vector<LS>{{0, 0}}));
}

}  // namespace
