// Family and fallback selection in the font book.
#include <gtest/gtest.h>

#include "morla_library/text/font/book.hpp"

namespace {

using namespace morla_library::text::font;

FontInfo face(std::string family, FontStyle style, std::uint16_t weight, std::vector<FontAxis> axes = {},
              std::uint32_t flags = 0, std::vector<std::uint32_t> codes = {'a', 'b'}) {
    FontInfo info;
    info.family = std::move(family);
    info.variant = {style, FontWeight::from_number(weight), FontStretch()};
    info.axes = std::move(axes);
    // Marks a face as variable whenever it has axes, so the flag and the axis list cannot disagree
    // in these tests.
    info.flags.bits = flags | (info.axes.empty() ? 0 : FontFlags::kVariable);
    info.coverage = Coverage::from_codepoints(std::move(codes));
    return info;
}

// Stretch is given per mille: 1000 is the normal width and 875 is 87.5 %.
FontVariant variant(FontStyle style, std::uint16_t weight, std::uint16_t stretch = 1000) {
    return {style, FontWeight::from_number(weight), FontStretch::from_per_mille(stretch)};
}

// The numbers are the axis minimum, maximum and default.
const FontAxis kWght{font_tag("wght"), 100, 900, 400};

TEST(FontBook, PushFilesByLowercaseFamily) {
    FontBook book;
    book.push(face("Libertinus Serif", FontStyle::Normal, 400));
    book.push(face("libertinus serif", FontStyle::Italic, 400));
    book.push(face("Ünïcode", FontStyle::Normal, 400));
    // Two spellings that differ only in case share one key, and their indices stay in push order.
    EXPECT_EQ(book.families().at("libertinus serif"), (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(book.families().count("ünïcode"));
    // Selection takes the lowercase key as it is and does not fold case itself, so the family's
    // display spelling finds nothing.
    EXPECT_EQ(font_book_select_family(book, "Libertinus Serif", variant(FontStyle::Normal, 400)),
              std::nullopt);
    EXPECT_EQ(font_book_select_family(book, "libertinus serif", variant(FontStyle::Italic, 400)), 1u);
    EXPECT_EQ(font_book_select_family(book, "nothing", variant(FontStyle::Normal, 400)), std::nullopt);

    // The hash must be stable while the book is unchanged and must move when a face is added,
    // because tracked_book records it as the answer for the whole book.
    const auto before = book.hash();
    EXPECT_EQ(book.hash(), before);
    book.push(face("More", FontStyle::Normal, 400));
    EXPECT_NE(book.hash(), before);
}

TEST(FontBook, FamilySelection) {
    struct Case {
        const char* what;
        std::vector<FontInfo> faces;
        FontVariant want;
        std::size_t best;
    };
    // The distances behind some expectations: for 600, weight 400 is 200 away and 700 only 100.
    // For 550 both are 150 away, so the first pushed wins. For 650 the static 600 is 50 away,
    // while an axis of 100 to 900 contains it. For oblique, a static italic is at style distance
    // 1, and the slnt axis beats it. The width 875 lies inside 75 to 125 %, that is 750 to 1250
    // per mille.
    const Case cases[] = {
        {"bold is closer to 600",
         {face("F", FontStyle::Normal, 400), face("F", FontStyle::Normal, 700)},
         variant(FontStyle::Normal, 600),
         1},
        {"a tie keeps the first pushed",
         {face("F", FontStyle::Normal, 400), face("F", FontStyle::Normal, 700)},
         variant(FontStyle::Normal, 550),
         0},
        {"variable beats static on a tie",
         {face("F", FontStyle::Normal, 400), face("F", FontStyle::Normal, 400, {kWght})},
         variant(FontStyle::Normal, 400),
         1},
        {"a weight inside the axis range is distance 0",
         {face("F", FontStyle::Normal, 600), face("F", FontStyle::Normal, 400, {kWght})},
         variant(FontStyle::Normal, 650),
         1},
        {"an ital axis makes an upright face italic",
         {face("F", FontStyle::Normal, 400),
          face("F", FontStyle::Normal, 400, {{font_tag("ital"), 0, 1, 0}})},
         variant(FontStyle::Italic, 400),
         1},
        {"style outranks weight",
         {face("F", FontStyle::Normal, 400), face("F", FontStyle::Italic, 900)},
         variant(FontStyle::Italic, 400),
         1},
        {"a slnt axis serves oblique",
         {face("F", FontStyle::Italic, 400),
          face("F", FontStyle::Normal, 400, {{font_tag("slnt"), -12, 0, 0}})},
         variant(FontStyle::Oblique, 400),
         1},
        {"a wdth axis covers condensed",
         {face("F", FontStyle::Normal, 400),
          face("F", FontStyle::Normal, 400, {{font_tag("wdth"), 75, 125, 100}})},
         variant(FontStyle::Normal, 400, 875),
         1},
    };
    for (const Case& c : cases) {
        FontBook book;
        for (const FontInfo& f : c.faces) book.push(f);
        // The faces are named "F", and the lookup uses the folded key "f".
        EXPECT_EQ(font_book_select_family(book, "f", c.want), c.best) << c.what;
    }
}

TEST(FontBook, VariantDistance) {
    const FontInfo slanted = face("F", FontStyle::Normal, 400, {{font_tag("slnt"), -12, 0, 0}});
    // A slnt axis brings an upright face to distance 1 from italic, where a static upright face
    // would be at 2. The ital axis below does the same for oblique.
    EXPECT_EQ(font_variant_distance(slanted, variant(FontStyle::Italic, 400)).style, 1);
    const FontInfo italic_axis = face("F", FontStyle::Normal, 400, {{font_tag("ital"), 0, 1, 0}});
    EXPECT_EQ(font_variant_distance(italic_axis, variant(FontStyle::Oblique, 400)).style, 1);
    // A wdth axis 75..125 % is 750..1250 per mille.
    const FontInfo wide = face("F", FontStyle::Normal, 400, {{font_tag("wdth"), 75, 125, 100}});
    // 1500 lies 250 per mille above the upper bound of 1250, and 500 lies 250 below the lower
    // bound of 750, so both distances are 0.25 as a ratio.
    EXPECT_DOUBLE_EQ(font_variant_distance(wide, variant(FontStyle::Normal, 400, 1500)).stretch, 0.25);
    EXPECT_DOUBLE_EQ(font_variant_distance(wide, variant(FontStyle::Normal, 400, 500)).stretch, 0.25);
    // Weight axis bounds clamp to 100..900.
    const FontInfo heavy = face("F", FontStyle::Normal, 400, {{font_tag("wght"), 1, 2000, 400}});
    EXPECT_EQ(font_variant_distance(heavy, variant(FontStyle::Normal, 900)).weight, 0);
    // Without a weight axis the distance is the plain difference, 900 - 300.
    EXPECT_EQ(
        font_variant_distance(face("F", FontStyle::Normal, 300), variant(FontStyle::Normal, 900)).weight,
        600);
}

TEST(FontBook, FallbackSkipsSpacesAndIgnorables) {
    FontBook book;
    // Latin covers the space and Other covers two ignorable characters, so counting any of these
    // would change the answers below.
    book.push(face("Latin", FontStyle::Normal, 400, {}, 0, {' ', 'x'}));
    book.push(face("Other", FontStyle::Normal, 400, {}, 0, {0x200D, 0xFE0F, 'y'}));
    const FontVariant v = variant(FontStyle::Normal, 400);
    // Each character here is skipped, so no face is chosen even though the faces cover some of
    // them.
    EXPECT_EQ(font_book_select_fallback(book, nullptr, v, " \t\n\u200D\uFE0F"), std::nullopt);
    // The space and the zero width space are passed over and 'y' decides. Had the space counted,
    // face 0 would have won.
    EXPECT_EQ(font_book_select_fallback(book, nullptr, v, " \u200By"), 1u);
    EXPECT_EQ(font_book_select_fallback(book, nullptr, v, "x"), 0u);
    EXPECT_EQ(font_book_select_fallback(book, nullptr, v, "z"), std::nullopt);
    EXPECT_EQ(font_book_select_fallback(book, nullptr, v, ""), std::nullopt);
}

// The coverage index is made on the first question: a face filed after it
// is found, and a copy (made before or after) answers as the book does.
TEST(FontBook, FallbackFindsFacesFiledAfterTheFirstQuestion) {
    const FontVariant v = variant(FontStyle::Normal, 400);
    FontBook book;
    const FontBook empty_copy = book;
    // This question goes to a copy of the empty book, and must not affect what the original finds
    // after the push.
    EXPECT_EQ(font_book_select_fallback(empty_copy, nullptr, v, "x"), std::nullopt);
    book.push(face("Latin", FontStyle::Normal, 400, {}, 0, {'x', 0x4E16}));
    EXPECT_EQ(font_book_select_fallback(book, nullptr, v, "x"), 0u);
    // A miss asked before the second push: the answer must not be remembered, as the same question
    // has to find face 1 later.
    EXPECT_EQ(font_book_select_fallback(book, nullptr, v, "\u00E9"), std::nullopt);
    EXPECT_FALSE(font_book_covers(book, 0x1F600, false));
    // Copied after the questions above, so it must keep answering for one face while the original
    // gains another.
    const FontBook before = book;
    book.push(face("Accents", FontStyle::Normal, 400, {}, 0, {0xE9, 0x1F600}));
    EXPECT_EQ(font_book_select_fallback(book, nullptr, v, "\u00E9"), 1u);
    EXPECT_TRUE(font_book_covers(book, 0x1F600, false));
    EXPECT_EQ(font_book_select_fallback(book, nullptr, v, "\u4E16"), 0u);
    const FontBook after = book;
    EXPECT_EQ(font_book_select_fallback(after, nullptr, v, "\u00E9"), 1u);
    // The earlier copy must not see the face pushed into the original afterwards, yet it still
    // finds its own.
    EXPECT_EQ(font_book_select_fallback(before, nullptr, v, "\u00E9"), std::nullopt);
    EXPECT_EQ(font_book_select_fallback(before, nullptr, v, "\u4E16"), 0u);
}

TEST(FontBook, FallbackPrefersFacesLikeTheOneFallenFrom) {
    const FontInfo like = face("Code Mono Sans", FontStyle::Normal, 400, {}, FontFlags::kMonospace);
    const FontVariant v = variant(FontStyle::Normal, 400);
    {
        FontBook book;
        book.push(face("Exact Proportional", FontStyle::Normal, 400));
        book.push(face("Some Mono", FontStyle::Italic, 900, {}, FontFlags::kMonospace));
        // Being monospaced like the face fallen from outweighs the exact style and weight of the
        // proportional face.
        EXPECT_EQ(font_book_select_fallback(book, &like, v, "a"), 1u);
    }
    {
        FontBook book;
        // Shares only "Code" with the wanted family, so it loses to the two faces below, which
        // also share "Mono".
        book.push(face("Code Other", FontStyle::Normal, 400, {}, FontFlags::kMonospace));
        book.push(face("Code Mono Serif", FontStyle::Normal, 400, {}, FontFlags::kMonospace));
        book.push(face("Code Mono", FontStyle::Normal, 700, {}, FontFlags::kMonospace));
        // Two shared words each for 1 and 2: the shorter family wins over the variant.
        EXPECT_EQ(font_book_select_fallback(book, &like, v, "a"), 2u);
    }
    {
        FontBook book;
        book.push(face("Serif Thing", FontStyle::Normal, 400, {}, FontFlags::kMonospace | FontFlags::kSerif));
        book.push(face("Sans Thing Longer", FontStyle::Normal, 400, {}, FontFlags::kMonospace));
        // The winner has the longer name, so length must rank below at least one of its two
        // likenesses: it lacks kSerif as the wanted face does, and it shares the word "Sans".
        EXPECT_EQ(font_book_select_fallback(book, &like, v, "a"), 1u);
    }
}

// Colour faces take emoji, text faces the rest, before any likeness; the
// other kind still serves a character only it covers.
TEST(FontBook, FallbackByPresentation) {
    // 0x2603 is left out of the text face on purpose, to test the case where only the colour face
    // can serve.
    const std::vector<std::uint32_t> emoji_codes = {' ', '1', 0xA9, 0x1F600, 0x2603};
    FontBook book;
    book.push(
        face("Emoji", FontStyle::Normal, 400, {}, FontFlags::kColor | FontFlags::kMonospace, emoji_codes));
    book.push(face("Text", FontStyle::Normal, 400, {}, 0, {' ', '1', 0xA9, 0x1F600}));
    // Resembles the colour face in name and flags. Each case runs with and without it and expects
    // the same face, which shows that presentation is settled before likeness.
    const FontInfo like =
        face("Emoji Too", FontStyle::Normal, 400, {}, FontFlags::kColor | FontFlags::kMonospace);
    const FontVariant v = variant(FontStyle::Normal, 400);
    struct Case {
        const char* text;
        std::size_t face;
    };
    // The selector U+FE0F asks for the colour face and U+FE0E for the text face. Neither face
    // covers U+20E3 or the selectors, so the keycap case also shows that coverage is judged by the
    // base character.
    const Case cases[] = {
        {"1", 1},
        {" 1", 1},
        {"1\uFE0F\u20E3", 0},
        {"\u00A9", 1},
        {"\u00A9\uFE0F", 0},
        {"\U0001F600", 0},
        {"\U0001F600\uFE0E", 1},
        {"\u2603", 0},  // only the colour face has it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font_book_select_fallback(book, nullptr, v, c.text), c.face) << c.text;
        EXPECT_EQ(font_book_select_fallback(book, &like, v, c.text), c.face) << c.text;
    }
    // 0x2603 is only in the colour face, so its answer turns on the last argument; '1' is in both
    // faces and 'z' in neither.
    EXPECT_TRUE(font_book_covers(book, 0x2603, true));
    EXPECT_FALSE(font_book_covers(book, 0x2603, false));
    EXPECT_TRUE(font_book_covers(book, '1', false));
    EXPECT_FALSE(font_book_covers(book, 'z', true));
}

// A face answers for the family it stands in for while the book has no face
// of that family's own.
TEST(FontBook, StandIns) {
    FontBook book;
    book.push(face("Linux Libertine O", FontStyle::Normal, 400));
    book.push(face("Linux Libertine O", FontStyle::Italic, 400));
    const auto before = book.hash();
    book.answer_for(0, "Libertinus Serif");
    book.answer_for(1, "Libertinus Serif");
    book.answer_for(1, "Libertinus Serif");
    // The book has only two faces, so index 7 must be ignored and its name must stay unknown.
    book.answer_for(7, "Out Of Range");
    EXPECT_NE(book.hash(), before);
    EXPECT_TRUE(book.knows_family("libertinus serif"));
    EXPECT_FALSE(book.knows_family("out of range"));
    EXPECT_EQ(book.answers_for(1), std::vector<std::string>{"Libertinus Serif"});
    EXPECT_TRUE(book.answers_for(2).empty());
    EXPECT_EQ(font_book_select_family(book, "libertinus serif", variant(FontStyle::Italic, 400)), 1u);
    EXPECT_FALSE(book.families().count("libertinus serif"));

    book.push(face("Libertinus Serif", FontStyle::Normal, 700));
    EXPECT_EQ(font_book_select_family(book, "libertinus serif", variant(FontStyle::Italic, 400)), 2u);
    // Standing in for another family does not take a face out of its own.
    EXPECT_EQ(font_book_select_family(book, "linux libertine o", variant(FontStyle::Italic, 400)), 1u);
}

TEST(FontBook, FamilyWords) {
    // Each word comes as a start and a length in the family string. Hyphens and runs of spaces
    // separate words and yield none of their own, while a lone digit is a word.
    const auto words = font_family_words("Noto Sans-CJK  JP 2");
    std::vector<std::string> texts;
    const std::string family = "Noto Sans-CJK  JP 2";
    for (auto [start, len] : words) texts.push_back(family.substr(start, len));
    EXPECT_EQ(texts, (std::vector<std::string>{"Noto", "Sans", "CJK", "JP", "2"}));
}

// Families of ASCII letters, digits, spaces and hyphens are split without
// the word breaker: each gives what the breaker gives, as a family that
// ends in a word the breaker must read shows.
TEST(FontBook, PlainFamiliesHaveTheWordsOfWordBreaking) {
    const auto texts = [](const std::string& family) {
        std::vector<std::string> out;
        for (auto [start, len] : font_family_words(family)) out.push_back(family.substr(start, len));
        return out;
    };
    for (const std::string family :
         {"Noto Sans", "DejaVu Sans Mono", "Source Sans 3", "Font2Go 10pt", "a-b--c", "  lead trail  ", "-",
          "X", "123 456", "ab12cd 3e4", "Noto Sans-CJK  JP 2"}) {
        SCOPED_TRACE(family);
        // The accented ending makes the name non-ASCII, which sends the whole of it through the
        // word breaker. Once that last word is checked and removed, the rest must equal what the
        // plain split gives.
        std::vector<std::string> broken = texts(family + " \u00E9t\u00E9");
        // Must stop the test here, since back() on an empty vector is undefined.
        ASSERT_FALSE(broken.empty());
        EXPECT_EQ(broken.back(), "\u00E9t\u00E9");
        broken.pop_back();
        EXPECT_EQ(texts(family), broken);
    }
}

// Words are interned by their spelling: faces of one family share them, a
// family spelt otherwise under the same key has its own.
TEST(FontBook, FacesOfAFamilyShareItsWords) {
    FontBook book;
    for (const char* family : {"Noto Sans", "Noto Sans", "noto sans", "Noto Sans", "Noto Serif"})
        book.push(face(family, FontStyle::Normal, 400));
    const auto ids = [&](std::size_t i) { return book.family_word_ids(i); };
    // The size is asserted before the ids are indexed below.
    ASSERT_EQ(ids(0).size(), 2u);
    EXPECT_EQ(ids(1), ids(0));
    ASSERT_EQ(ids(2).size(), 2u);
    // The lowercase spelling files under the same family key but gets ids of its own, so sharing
    // depends on exact spelling.
    EXPECT_NE(ids(2)[0], ids(0)[0]);
    EXPECT_NE(ids(2)[1], ids(0)[1]);
    EXPECT_EQ(ids(3), ids(0));
    ASSERT_EQ(ids(4).size(), 2u);
    // Sharing works word by word: "Noto Serif" reuses the id of "Noto" and differs only in its
    // second word.
    EXPECT_EQ(ids(4)[0], ids(0)[0]);
    EXPECT_NE(ids(4)[1], ids(0)[1]);
}

}  // namespace
