// Raw text: the children of the Raw node, dedenting, and the warnings about
// language tags.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_syntax/lexer.hpp"

namespace {

using morla_syntax::Lexer;
using morla_syntax::LexMode;
using morla_syntax::SyntaxKind;
using morla_syntax::SyntaxNode;
namespace nd = morla_syntax::node;
namespace kd = morla_syntax::kind;

// Lexes just the first token. The node is returned after the temporary lexer is gone, so it has to
// stand on its own. EXPECT is used because the ASSERT macros return without a value and do not
// compile in a function that returns one.
SyntaxNode lex_raw(std::string_view text, LexMode mode = LexMode::Markup) {
    auto [kind, node] = Lexer(text, mode).next();
    EXPECT_EQ(kind, nd::node_kind(node));
    return node;
}

// Lists the direct children as "Kind:text", using the debug name of the kind. An empty Text still
// shows up, as "Text:", which is how blank lines inside raw text can be checked.
std::vector<std::string> children(const SyntaxNode& node) {
    std::vector<std::string> out;
    for (const SyntaxNode& c : nd::node_children(node)) {
        out.push_back(std::string(kd::debug_name(nd::node_kind(c))) + ":" + nd::node_text(c).to_string());
    }
    return out;
}

struct Case {
    std::string input;
    std::vector<std::string> expected;
};

TEST(LexerRaw, Children) {
    // With one or two backticks newlines are trimmed but spaces are kept, and there is no language
    // tag. From three on, one space after the opening is trimmed: two spaces before `x` leave
    // "Text: x". The space before the closing backticks is trimmed in the cases where the text
    // ends in a backtick, which lets such text be written at all.
    const std::vector<Case> cases = {
        {"``", {"RawDelim:`", "RawDelim:`"}},
        {"`a`", {"RawDelim:`", "Text:a", "RawDelim:`"}},
        {"`a\nb`", {"RawDelim:`", "Text:a", "RawTrimmed:\n", "Text:b", "RawDelim:`"}},
        {"`a\r\n\nb`",
         {"RawDelim:`", "Text:a", "RawTrimmed:\r\n", "Text:", "RawTrimmed:\n", "Text:b", "RawDelim:`"}},
        {"`  `", {"RawDelim:`", "Text:  ", "RawDelim:`"}},
        {"```abc x```", {"RawDelim:```", "RawLang:abc", "RawTrimmed: ", "Text:x", "RawDelim:```"}},
        {"``` x```", {"RawDelim:```", "RawTrimmed: ", "Text:x", "RawDelim:```"}},
        {"```  x```", {"RawDelim:```", "RawTrimmed: ", "Text: x", "RawDelim:```"}},
        // Tag line, body indented by four like the closing backticks.
        {"```rust\n    fn f() {\n        x\n    }\n    ```",
         {"RawDelim:```", "RawLang:rust", "RawTrimmed:\n    ", "Text:fn f() {", "RawTrimmed:\n    ",
          "Text:    x", "RawTrimmed:\n    ", "Text:}", "RawTrimmed:\n    ", "RawDelim:```"}},
        // Closing backticks at the start of their line: nothing is dedented.
        {"```\n  a\n    b\n```",
         {"RawDelim:```", "RawTrimmed:\n", "Text:  a", "RawTrimmed:\n", "Text:    b", "RawTrimmed:\n",
          "RawDelim:```"}},
        // Blank lines inside do not count for the dedent and keep a Text.
        {"```\n    a\n\n  \n    b\n    ```",
         {"RawDelim:```", "RawTrimmed:\n    ", "Text:a", "RawTrimmed:\n", "Text:", "RawTrimmed:\n  ",
          "Text:", "RawTrimmed:\n    ", "Text:b", "RawTrimmed:\n    ", "RawDelim:```"}},
        {"``` x ` ```", {"RawDelim:```", "RawTrimmed: ", "Text:x `", "RawTrimmed: ", "RawDelim:```"}},
        {"```\r\nx\r\n```", {"RawDelim:```", "RawTrimmed:\r\n", "Text:x", "RawTrimmed:\r\n", "RawDelim:```"}},
        {"```` ``` ````", {"RawDelim:````", "RawTrimmed: ", "Text:```", "RawTrimmed: ", "RawDelim:````"}},
        // Dedent counts characters: a wide space is one.
        {"```\n\u3000\u3000a\n\u3000```",
         {"RawDelim:```", "RawTrimmed:\n\u3000", "Text:\u3000a", "RawTrimmed:\n\u3000", "RawDelim:```"}},
        {"```\u00e9t\u00e9 x```",
         {"RawDelim:```", "RawLang:\u00e9t\u00e9", "RawTrimmed: ", "Text:x", "RawDelim:```"}},
    };
    for (const Case& c : cases) {
        SyntaxNode node = lex_raw(c.input);
        // A wrong kind ends the whole test here, because comparing children would then say nothing
        // useful. The checks below let the remaining cases run.
        ASSERT_EQ(nd::node_kind(node), SyntaxKind::Raw) << c.input;
        EXPECT_EQ(children(node), c.expected) << c.input;
        // Lossless: the children give back the source.
        EXPECT_EQ(nd::node_full_text(node).view(), c.input) << c.input;
        // Lengths are in bytes, not characters: the case tagged `été` has 11 characters but 13
        // bytes, as both accented letters take two.
        EXPECT_EQ(nd::node_len(node), c.input.size()) << c.input;
    }
}

TEST(LexerRaw, InCodeNotInMath) {
    EXPECT_EQ(nd::node_kind(lex_raw("`x`", LexMode::Code)), SyntaxKind::Raw);
    // In math a backtick does not open raw text; it comes out as a one-character MathText.
    EXPECT_EQ(Lexer("`x`", LexMode::Math).next().first, SyntaxKind::MathText);
}

// Two backticks do not close a block opened by three, so the search runs to the end and the error
// takes all 8 bytes. The next token is then End, not a second attempt at the same text.
TEST(LexerRaw, Unclosed) {
    Lexer lexer("```a`` b", LexMode::Markup);
    auto [kind, node] = lexer.next();
    EXPECT_EQ(kind, SyntaxKind::Error);
    EXPECT_EQ(nd::node_text(node), "```a`` b");
    auto errs = nd::node_errors(node);
    ASSERT_EQ(errs.errors.size(), 1u);
    EXPECT_EQ(errs.errors[0].message, "unclosed raw text");
    EXPECT_EQ(lexer.next().first, SyntaxKind::End);

    // Four closing backticks: the block closes after three; the fourth opens anew.
    Lexer four("```a```` b", LexMode::Markup);
    EXPECT_EQ(four.next().first, SyntaxKind::Raw);
    // Three opening backticks, one letter and three closing ones make 7.
    EXPECT_EQ(four.cursor(), 7u);
    // What is left is one backtick, a space and `b`, which is an unclosed raw text of its own.
    EXPECT_EQ(four.next().first, SyntaxKind::Error);
}

// Start and end are byte offsets within the node, end exclusive. A hint written with just its text
// keeps 0 and 0 and so expects no sub-range.
struct Hint {
    std::string text;
    std::uint32_t start = 0, end = 0;  // end 0: no sub-range
};

// Plain copy of a lexer warning for comparing with literals. The expected values are written in
// braces, so the order of the fields matters.
struct Warning {
    std::string message;
    std::uint32_t start = 0, end = 0;
    std::vector<Hint> hints;
};

// Flattens the warnings of a node, in the order the node gives them, with texts copied into
// strings and spans reduced to their sub-ranges.
std::vector<Warning> warnings(const SyntaxNode& node) {
    std::vector<Warning> out;
    for (const auto& w : nd::node_errors(node).warnings) {
        Warning x{w.message.to_string(), w.span.sub_range().start, w.span.sub_range().end, {}};
        for (const auto& h : w.hints)
            x.hints.push_back({h.text.to_string(), h.span.sub_range().start, h.span.sub_range().end});
        out.push_back(std::move(x));
    }
    return out;
}

// Order counts for both warnings and hints, as they are compared by index. A failed ASSERT leaves
// this helper but not the calling test, so later inputs are still checked.
void expect_warnings(const std::string& input, const std::vector<Warning>& expected) {
    SyntaxNode node = lex_raw(input);
    ASSERT_EQ(nd::node_kind(node), SyntaxKind::Raw) << input;
    // Warnings alone must not mark the node as erroneous.
    EXPECT_FALSE(nd::node_erroneous(node)) << input;
    auto got = warnings(node);
    // The sizes must agree before the loop, which indexes the expected list by positions of the
    // actual one.
    ASSERT_EQ(got.size(), expected.size()) << input;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].message) << input;
        EXPECT_EQ(got[i].start, expected[i].start) << input;
        EXPECT_EQ(got[i].end, expected[i].end) << input;
        ASSERT_EQ(got[i].hints.size(), expected[i].hints.size()) << input;
        for (std::size_t j = 0; j < got[i].hints.size(); ++j) {
            EXPECT_EQ(got[i].hints[j].text, expected[i].hints[j].text) << input;
            EXPECT_EQ(got[i].hints[j].start, expected[i].hints[j].start) << input;
            EXPECT_EQ(got[i].hints[j].end, expected[i].hints[j].end) << input;
        }
    }
}

TEST(LexerRaw, Warnings) {
    expect_warnings("```abc```",
                    {{"empty raw text",
                      0,
                      0,
                      {{"Morla is treating `abc` as the language tag"},
                       {"to treat this as text, add a space after the initial backticks", 3, 6}}}});
    // The warning covers bytes 3 to 9, that is `abc{x}`, while the hints about the tag cover bytes
    // 3 to 6, just `abc`.
    expect_warnings(
        "```abc{x}```",
        {{"no whitespace between language tag and raw text",
          3,
          9,
          {{"currently, Morla is treating `abc` as the language tag"},
           {"in the next version of Morla, this will change and we will treat all text until the first "
            "whitespace as the language tag"},
           {"if the current behavior is correct, please add a space after `abc`", 3, 6},
           {"otherwise, add a space or newline after the initial backticks", 3, 6}}}});
    expect_warnings(
        "```{x}```",
        {{"no whitespace before raw text",
          3,
          6,
          {{"in the next version of Morla, this text will be treated as the language tag for this "
            "element"},
           {"to avoid this, add a space after the initial backticks"}}}});
    // Four backticks move the start to 4, and the range ends at 7, before the newline: the text up
    // to the first whitespace is meant, not the whole body.
    expect_warnings("````{x}\ny````", {{"no whitespace before raw text",
                                        4,
                                        7,
                                        {{"in the next version of Morla, "
                                          "this text will be treated as "
                                          "the language tag for this "
                                          "element"},
                                         {"to avoid this, add a space "
                                          "after the initial backticks"}}}});
    // None of these may warn: whitespace follows the backticks or the tag, even when nothing comes
    // after it as in the last case with three backticks, or a single backtick leaves no room for a
    // tag.
    expect_warnings("``` {x}```", {});
    expect_warnings("```abc x```", {});
    expect_warnings("```abc\nx```", {});
    expect_warnings("```abc ```", {});
    expect_warnings("`abc`", {});
    expect_warnings("`{x}`", {});
}

}  // namespace
