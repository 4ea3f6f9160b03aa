// Long paragraphs shaped and broken in pieces, against the same paragraphs
// laid out whole.
#include <gtest/gtest.h>

#include "inline/pieces.hpp"
#include "inline_test_support.hpp"
#include "morla_layout/dump.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/text/linebreak.hpp"

namespace inline_test {
namespace {

namespace il = morla_layout::inline_layout;
namespace pieces = morla_layout::inline_layout::pieces;
using ml::foundations::content::content_new;

// Pieces of `bytes` for the scope.
struct PieceBytes {
    explicit PieceBytes(std::size_t bytes) { pieces::set_piece_bytes(bytes); }
    ~PieceBytes() { pieces::set_piece_bytes(0); }
    PieceBytes(const PieceBytes&) = delete;
};

// Pieces of at most `segments` segments for the scope.
struct PieceSegments {
    explicit PieceSegments(std::size_t segments) { pieces::set_piece_segments(segments); }
    ~PieceSegments() { pieces::set_piece_segments(0); }
    PieceSegments(const PieceSegments&) = delete;
};

// Every line as its dump with each text item's glyphs (id, advance, offset,
// cluster), which the dump leaves out.
std::vector<std::string> lines_of(const ml::layout::Fragment& lines) {
    std::vector<std::string> out;
    for (const auto& f : lines) {
        std::string s = morla_layout::dump_frame(f) + "size " + std::to_string(f.width().to_raw()) + "x" +
                        std::to_string(f.height().to_raw()) + "\n";
        for (const auto* t : text_items(f)) {
            for (const auto& g : t->glyphs)
                s += std::to_string(g.id) + ":" + std::to_string(g.x_advance.get()) + ":" +
                     std::to_string(g.x_offset.get()) + ":" + std::to_string(g.range.first) + " ";
            s += "\n";
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::string all_text(const ml::layout::Fragment& lines) {
    std::string out;
    for (const auto& f : lines) out += frame_text(f);
    return out;
}

TEST(InlinePieces, CutBeforeASpaceAfterALineBreakElseAtAClusterBoundary) {
    const auto repeat = [](std::string_view s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += s;
        return out;
    };
    // "e" and a combining acute: one cluster of three bytes.
    const std::string accented = repeat("e\u0301", 5);
    // One cluster of 4001 bytes, longer than the search reaches back.
    const std::string marks = "a" + repeat("\u0301", 2000) + "b";
    struct Case {
        std::string text;
        std::size_t start, bytes, end;
    };
    const Case cases[] = {
        {"short", 0, 64, 5},           {"aaaa bbbb cccc", 0, 8, 4},  // before the space
        {"aaaa bbbb cccc", 4, 8, 9},                                 // not at the piece's own start
        {"aaaa bbbbbbbbb", 5, 6, 11},                                // a word longer than the piece
        {"aa\nbbbbbbbbbb", 0, 8, 3},                                 // after the line break
        {"aaaa\nbb bbbbbb", 0, 10, 7},                               // the later of the two
        {accented, 0, 7, 6},        // byte 7 starts a mark of the cluster at 6
        {"日本語日本語", 0, 7, 6},  // three bytes a character
        {marks, 0, 100, 99},        // inside one cluster: a character boundary
        {"abcdefgh", 0, 1, 4},      // room for a character at least
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieces::piece_end(c.text, c.start, c.bytes), c.end)
            << c.text.substr(0, 20) << " " << c.start;
}

// A paragraph of words in two styles, with spacing, boxes, a line break and
// tags of located elements between its words (some just before a space,
// where a piece may end; some just after, where a line may start).
struct Mixed {
    Styled serif{10};
    Styled sans{10, "source sans 3"};
    Children c;
    std::size_t tags = 0;
    explicit Mixed(std::size_t words) {
        namespace tag = ml::introspection::tag;
        static constexpr std::string_view kWords[] = {
            "lorem", "ipsum", "dolor", "sit", "amet", "\u05e9\u05dc\u05d5\u05dd", "consectetur", "do"};
        std::string run;
        const auto tag_pair = [&](std::size_t i) {
            Content e = ml::text::text_elem_from_str(ml::foundations::Str("x"));
            const ml::introspection::location::Location loc(morla_utils::Hash128{i + 1, 7});
            e.set_location(loc);
            c.push(content_new(tag::TagElem{tag::Tag::start_of(e, {})}), serif.chain);
            c.push(content_new(tag::TagElem{tag::Tag::end_at(loc, {}, {})}), serif.chain);
            tags += 2;
        };
        for (std::size_t i = 0; i < words; ++i) {
            run += kWords[(i * 5 + i / 7) % 8];
            if (i % 13 == 0) {
                c.text(run, i % 2 ? serif.chain : sans.chain);
                run.clear();
                tag_pair(i);
            }
            if (i % 29 == 0) {
                c.text(run, serif.chain);
                run.clear();
                ml::layout::container::BoxElem box;
                box.width = ml::layout::Sizing::rel(
                    ml::layout::Rel::from_length(ml::layout::Length::from_abs(Abs::pt(6))));
                c.push(content_new(box), serif.chain);
            } else if (i % 31 == 0) {
                c.text(run, serif.chain);
                run.clear();
                c.push(content_new(ml::layout::spacing::HElem{
                           ml::layout::Spacing::rel(
                               ml::layout::Rel::from_length(ml::layout::Length::from_abs(Abs::pt(4)))),
                           std::nullopt}),
                       serif.chain);
            } else if (i % 211 == 0) {
                c.text(run, serif.chain);
                run.clear();
                c.push(content_new(ml::text::LinebreakElem{}), serif.chain);
            }
            run += ' ';
            if (i % 3 == 0) {
                c.text(run, i % 2 ? serif.chain : sans.chain);
                run.clear();
                tag_pair(words + i);
            }
        }
        c.text(run, serif.chain);
    }
};

std::size_t tags_in(const ml::layout::Fragment& lines) {
    std::size_t n = 0;
    for (const auto& f : lines)
        for (const auto& e : f.entries()) n += e.item.get_if<ml::introspection::tag::Tag>() != nullptr;
    return n;
}

// Broken first-fit, lines come out as the whole paragraph's, glyph for
// glyph: each piece's last line goes to the next, and a piece ends before a
// space, so its end breaks as the space would. Tags at a cut are kept once.
TEST(InlinePieces, FirstFitLinesAreTheWholeParagraphs) {
    TestEngine te;
    const Mixed m(3000);
    for (const double width : {120.0, 400.0}) {
        for (const bool expand : {false, true}) {
            const auto lay = [&] {
                auto r = il::layout_inline(te.engine, m.c.pieces, {}, m.serif.chain, Abs::pt(width),
                                           Abs::pt(1000), expand, il::ParSituation::Other, {});
                EXPECT_TRUE(r.is_ok());
                return r.is_ok() ? std::move(r).value() : ml::layout::Fragment();
            };
            const auto whole = lay();
            ASSERT_GT(whole.size(), 20u);
            EXPECT_EQ(tags_in(whole), m.tags);
            for (const std::size_t bytes : {300, 1000, 4096}) {
                const PieceBytes scope(bytes);
                const auto cut = lay();
                EXPECT_EQ(lines_of(cut), lines_of(whole)) << width << " " << expand << " " << bytes;
            }
            // Pieces cut by their count of segments, far within their bytes
            // (at the default bytes, the paragraph is short but for them).
            for (const std::size_t bytes : {std::size_t{4096}, std::size_t{0}}) {
                for (const std::size_t segments : {1, 7, 60}) {
                    const PieceBytes bytes_scope(bytes);
                    const PieceSegments scope(segments);
                    const auto cut = lay();
                    EXPECT_EQ(lines_of(cut), lines_of(whole))
                        << width << " " << expand << " " << bytes << " " << segments;
                }
            }
        }
    }
}

// Justified, the breaker near a cut sees the paragraph end there: lines may
// break otherwise, but every word is kept once, in order, and every line
// fits.
TEST(InlinePieces, JustifiedLinesKeepTheTextAndFit) {
    TestEngine te;
    const Mixed m(3000);
    il::ParBase justified;
    justified.justify = true;
    const auto whole = lay_out(te, m.c, m.serif.chain, 200, justified);
    const PieceBytes scope(700);
    const auto cut = lay_out(te, m.c, m.serif.chain, 200, justified);
    const auto words = [](const ml::layout::Fragment& lines) {
        std::string s = all_text(lines), out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Hyphens at breaks and the spaces between words go.
            if (s.compare(i, 2, "\u00AD") == 0) {
                ++i;
                continue;
            }
            if (s[i] != ' ') out += s[i];
        }
        return out;
    };
    EXPECT_EQ(words(cut), words(whole));
    EXPECT_EQ(tags_in(cut), m.tags);
    EXPECT_NEAR(static_cast<double>(cut.size()), static_cast<double>(whole.size()), whole.size() / 20.0);
    for (const auto& f : cut) EXPECT_LE(f.width().to_pt(), 200.0001);
}

// A line that goes on past its piece (a word longer than the piece, a line
// of an unbounded width) is laid out from a longer piece: it stays one line.
// Pieces of a character each still end.
TEST(InlinePieces, ALineLongerThanAPieceStaysWhole) {
    TestEngine te;
    Styled s(10);
    Children c;
    c.text("start " + std::string(3000, 'a') + " end " + std::string(500, 'b'), s.chain);
    for (const Abs width : {Abs::pt(100), Abs::inf()}) {
        const auto lay = [&] {
            auto r = il::layout_paragraph(te.engine, c.pieces, {}, s.chain, width, Abs::inf(), false);
            EXPECT_TRUE(r.is_ok());
            return r.is_ok() ? std::move(r).value() : ml::layout::Fragment();
        };
        const auto whole = lay();
        EXPECT_EQ(whole.size(), width.is_finite() ? 4u : 1u);
        const PieceBytes scope(1000);
        EXPECT_EQ(lines_of(lay()), lines_of(whole));
    }
    const Mixed m(200);
    const auto whole = lay_out(te, m.c, m.serif.chain, 150);
    const PieceBytes scope(4);
    EXPECT_EQ(lines_of(lay_out(te, m.c, m.serif.chain, 150)), lines_of(whole));
}

}  // namespace
}  // namespace inline_test
