// Emoji presentation in fallback: which face each character or sequence of
// a line lands in.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "inline_test_support.hpp"
#include "morla_layout/inline/shaping.hpp"
#include "morla_library/text/records.hpp"

namespace inline_test {
namespace {

namespace il = morla_layout::inline_layout;
namespace el = ml::foundations::element;
using ml::text::TextElem;

constexpr const char* kEmoji = "Noto Color Emoji";
constexpr const char* kText = "Linux Libertine O";

// The families of the glyphs of `inner` shaped between two letters, one
// entry per glyph; "tofu" for a glyph no face had.
std::vector<std::string> faces_of(const StyleChain& chain, const std::string& inner) {
    TestEngine te;
    const std::string text = "x" + inner + "x";
    const il::ShapedText run =
        il::shape_text(te.engine, 0, text, chain, ml::layout::Dir::Ltr, ml::text::lang::Lang(), std::nullopt);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < run.len(); ++i) {
        const il::ShapedGlyph& g = run.data()[i];
        if (g.range_start < 1 || g.range_start >= 1 + inner.size()) continue;
        out.push_back(g.glyph_id == 0 ? "tofu" : run.font_of(g).info().family);
    }
    return out;
}

struct Case {
    const char* name;
    const char* text;
    const char* family;
};

// With no font set: the default family and its fallback.
TEST(EmojiPresentation, EachSequenceLandsInItsFace) {
    Styled s(10, "libertinus serif");
    const Case cases[] = {
        {"digit", "1", kText},
        {"keycap", "1\uFE0F\u20E3", kEmoji},
        {"keycap without selector", "1\u20E3", kEmoji},
        {"number sign", "#", kText},
        {"asterisk", "*", kText},
        {"copyright", "\u00A9", kText},
        {"copyright as emoji", "\u00A9\uFE0F", kEmoji},
        {"smiley of text presentation", "\u263A", kText},
        {"smiley of text presentation, as emoji", "\u263A\uFE0F", kEmoji},
        {"emoji", "\U0001F600", kEmoji},
        {"emoji asked as text", "\U0001F600\uFE0E", kEmoji},  // no text face has it
        {"modifier sequence", "\U0001F44D\U0001F3FD", kEmoji},
        {"flag", "\U0001F1E9\U0001F1EA", kEmoji},
        {"ZWJ sequence", "\U0001F469\u200D\U0001F4BB", kEmoji},
        {"space", " ", kText},
        {"no-break space", "\u00A0", kText},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> faces = faces_of(s.chain, c.text);
        ASSERT_FALSE(faces.empty()) << c.name;
        for (const std::string& f : faces) EXPECT_EQ(f, c.family) << c.name;
    }
}

// A colour face asked for first keeps only the emoji; the text goes to the
// text faces after it, unless there is none to take it.
TEST(EmojiPresentation, ColourFaceAskedForFirstKeepsOnlyEmoji) {
    Styled s(10, "noto color emoji");
    EXPECT_EQ(faces_of(s.chain, " 12 "), std::vector<std::string>(4, kText));
    EXPECT_EQ(faces_of(s.chain, "\U0001F600"), std::vector<std::string>{kEmoji});

    Styled alone(10, "noto color emoji");
    alone.push(el::property<TextElem, TextElem::kFallback>(false));
    EXPECT_EQ(faces_of(alone.chain, "12"), std::vector<std::string>(2, kEmoji));
}

// Code: the monospace face keeps its spaces and digits; the emoji goes to
// the colour face, and an emoji of text presentation that the face has
// stays.
TEST(EmojiPresentation, CodeKeepsItsSpaces) {
    Styled s(10, "dejavu sans mono");
    const std::string mono = "DejaVu Sans Mono";
    EXPECT_EQ(faces_of(s.chain, "= 1 + 2"), std::vector<std::string>(7, mono));
    EXPECT_EQ(faces_of(s.chain, " \U0001F600 "), (std::vector<std::string>{mono, kEmoji, mono}));
    EXPECT_EQ(faces_of(s.chain, "\u263A"), std::vector<std::string>{mono});
}

}  // namespace
}  // namespace inline_test
