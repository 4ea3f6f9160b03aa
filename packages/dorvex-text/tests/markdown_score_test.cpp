/*
 * Checks the Markdown feature counts, the yes-or-no decision built on them, and the test for
 * minified text. Most cases are table rows of a short text and its expected result, with score()
 * packing the six counts for comparison. Longer texts are built in place where a size limit is
 * what matters.
 */
#include "dorvex_text/markdown_score.hpp"

#include <string>

#include <gtest/gtest.h>

#include "dorvex_text/minified.hpp"

using dorvex_text::markdown_score::looks_like_markdown;
using dorvex_text::markdown_score::markdown_score;
using dorvex_text::markdown_score::MarkdownScore;

namespace {

MarkdownScore score(std::uint32_t h, std::uint32_t l, std::uint32_t f, std::uint32_t t, std::uint32_t s,
                    std::uint32_t k) {
    // Filled by position: headings, list items, fences, table delimiter rows, strong pairs, links.
    // A change in the order of MarkdownScore's fields would silently shift every expected row.
    return {h, l, f, t, s, k};
}

}  // namespace

TEST(MarkdownScore, CountsFeaturesLineByLine) {
    struct Case {
        const char* text;
        MarkdownScore want;
    };
    // Many rows come in pairs on either side of a limit: six or seven # signs, three or four
    // spaces of indentation, nine or ten digits. Fence lines are counted singly, so a closed block
    // gives 2, and nothing inside it counts. Either marker closes a block: after ~~~ the ``` line
    // ends it, so only **out** is scored.
    const Case cases[] = {
        {"# Title", score(1, 0, 0, 0, 0, 0)},
        {"#Title", score(0, 0, 0, 0, 0, 0)},
        {"####### seven", score(0, 0, 0, 0, 0, 0)},
        {"###### six", score(1, 0, 0, 0, 0, 0)},
        {"#   ", score(0, 0, 0, 0, 0, 0)},
        {"    # indented four", score(0, 0, 0, 0, 0, 0)},
        {"   # indented three", score(1, 0, 0, 0, 0, 0)},
        {"\xE3\x80\x80# ideographic space counts as indent", score(1, 0, 0, 0, 0, 0)},
        {"- item\n  - two\n    * four\n+ plus", score(0, 4, 0, 0, 0, 0)},
        {"---", score(0, 0, 0, 0, 0, 0)},
        {"-  ", score(0, 0, 0, 0, 0, 0)},
        {"12. word", score(0, 1, 0, 0, 0, 0)},
        {"123456789) nine digits", score(0, 1, 0, 0, 0, 0)},
        {"1234567890. ten digits", score(0, 0, 0, 0, 0, 0)},
        {"1.word", score(0, 0, 0, 0, 0, 0)},
        {"```\n# inside\n- inside\n```", score(0, 0, 2, 0, 0, 0)},
        {"~~~\n**in**\n```\n**out**", score(0, 0, 2, 0, 1, 0)},
        {"    ```\nnot a fence", score(0, 0, 0, 0, 0, 0)},
        {"| --- | :---: |", score(0, 0, 0, 1, 0, 0)},
        {"|---|---|\r\n", score(0, 0, 0, 1, 0, 0)},
        {"| a | b |", score(0, 0, 0, 0, 0, 0)},
        {"|", score(0, 0, 0, 0, 0, 0)},
        {"| :: |", score(0, 0, 0, 0, 0, 0)},
        {"- | --- |", score(0, 1, 0, 0, 0, 0)},  // a list item is no delimiter row
        {"**bold** and **more**", score(0, 0, 0, 0, 2, 0)},
        {"** padded **", score(0, 0, 0, 0, 0, 0)},
        {"****", score(0, 0, 0, 0, 0, 0)},
        {"**open only", score(0, 0, 0, 0, 0, 0)},
        {"# **Bold** heading", score(1, 0, 0, 0, 1, 0)},
        {"[text](http://x)", score(0, 0, 0, 0, 0, 1)},
        {"[a](x) and [b](y)", score(0, 0, 0, 0, 0, 2)},
        {"[  ](x)", score(0, 0, 0, 0, 0, 0)},
        {"[t](a b)", score(0, 0, 0, 0, 0, 0)},
        {"[t]()", score(0, 0, 0, 0, 0, 0)},
        {"[t](x", score(0, 0, 0, 0, 0, 0)},
        {"t](x)", score(0, 0, 0, 0, 0, 0)},
        {"[a](x ](y)", score(0, 0, 0, 0, 0, 0)},  // the second "](" finds no "[" past the first
        {"[a](b) [c](d e) [f](g)", score(0, 0, 0, 0, 0, 2)},
        {"line\n\n", score(0, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(markdown_score(c.text), c.want) << c.text;
}

TEST(MarkdownScore, ReadsOnlyTheFirst64KiB) {
    // With 65,535 letters in front, the cut at 65,536 bytes falls between the two bytes of é, and
    // the heading lies wholly past it.
    std::string text(65535, 'x');
    text += "\xC3\xA9\n# Heading after the cut";  // é straddles the cut
    EXPECT_EQ(markdown_score(text), MarkdownScore{});
    // The heading starts at offset 65,531 and the text is 65,537 bytes long, so only its last
    // letter is cut off and it still counts.
    text = std::string(65530, 'x') + "\n# Head";
    EXPECT_EQ(markdown_score(text).headings, 1u);
}

TEST(MarkdownScore, DecidesMarkdown) {
    struct Case {
        const char* text;
        bool markdown;
    };
    // The score alone does not decide: a heading with a list item reaches 3 and is refused, while
    // a closed fence or a delimiter row reaches 3 by itself and is accepted.
    const Case cases[] = {
        {"# Title\n", false},                          // one signal, score 2
        {"# Title\n- item\n", false},                  // two signals, score 3
        {"# Title\n- item\n**strong** here\n", true},  // score 4
        {"```\ncode\n```\n", true},                    // one signal, score 3
        {"```\ncode\n", false},                        // unclosed
        {"| --- | :---: |\n", true},                   // score 3
        {"| a | b |\n", false},
        {"see [the site](http://x.org)\n", false},    // score 2
        {"[a](http://a) and [b](http://b)\n", true},  // score 4
        {"plain text\nwith lines\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(looks_like_markdown(c.text), c.markdown) << c.text;
}

TEST(LooksMinified, FewLongLines) {
    using dorvex_text::looks_minified;
    std::string five;
    for (int i = 0; i < 5; ++i) five += std::string(10000, 'x') + "\n";
    // Length is not enough: these 50,005 characters are spread over five lines, while the
    // four-line text below passes with 507.
    EXPECT_FALSE(looks_minified(five));
    // The newline tips the balance, as it makes 501 characters; the same 500 letters without it
    // are refused.
    EXPECT_TRUE(looks_minified(std::string(500, 'x') + "\n"));
    EXPECT_FALSE(looks_minified(std::string(500, 'x')));
    EXPECT_FALSE(looks_minified(""));
    EXPECT_TRUE(looks_minified("a\nb\nc\n" + std::string(501, 'y')));
    // Characters, not bytes: 300 two-byte letters are 300.
    std::string accents;
    // The text takes 600 bytes, so a count of bytes would put it past the 500 that the cases above
    // turn on.
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    EXPECT_FALSE(looks_minified(accents));
}
