// Markup: strong and emphasis, headings, lists, terms, references, content
// blocks and brackets as text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "parser_testing.hpp"

namespace {

using namespace parser_testing;

// Heading, list and term markers count only at the start of a line or of a content block: `a = b`
// and `x - y` are plain text, but `#[- a]` holds a list item. Indentation decides what belongs to
// an item. With `- a`, a next line indented by two spaces joins its body, while an unindented one
// ends the list.
TEST(ParserMarkup, TreeShapes) {
    // Text is split into several leaves at spaces around special characters and at line breaks,
    // hence the runs of Text. Balanced brackets are text as well, five leaves for `[[x]]`. A
    // bracket attaches to a reference only when it follows directly, so `@ref [sup]` has no
    // supplement. Mind the C++ escaping: "a\\\\\nb" is two backslashes and a newline, which gives
    // one Escape and no line break node.
    const std::vector<TreeCase> cases = {
        {Mode::Markup, "*hello*", "(Markup (Strong Star (Markup Text) Star))"},
        {Mode::Markup, "* a *", "(Markup (Strong Star (Markup Text) Star))"},
        {Mode::Markup, "_emph_", "(Markup (Emph Underscore (Markup Text) Underscore))"},
        {Mode::Markup, "*a _b_ c*",
         "(Markup (Strong Star (Markup Text (Emph Underscore (Markup Text) Underscore) Text) Star))"},
        {Mode::Markup, "*a\nb*", "(Markup (Strong Star (Markup Text Text) Star))"},
        {Mode::Markup, "**", "(Markup (Strong Star (Markup) Star))"},
        {Mode::Markup, "= Title <intro>", "(Markup (Heading HeadingMarker (Markup Text)) Label)"},
        {Mode::Markup, "== Sub *x*\ntext",
         "(Markup (Heading HeadingMarker (Markup Text (Strong Star (Markup Text) Star))) Text)"},
        {Mode::Markup, "a = b", "(Markup Text Text Text)"},
        {Mode::Markup, "- a\n  b", "(Markup (ListItem ListMarker (Markup Text Text)))"},
        {Mode::Markup, "- a\nb", "(Markup (ListItem ListMarker (Markup Text)) Text)"},
        {Mode::Markup, "- a\n- b",
         "(Markup (ListItem ListMarker (Markup Text)) (ListItem ListMarker (Markup Text)))"},
        {Mode::Markup, "- a\n  - b\n- c",
         "(Markup (ListItem ListMarker (Markup Text (ListItem ListMarker (Markup Text)))) (ListItem "
         "ListMarker (Markup Text)))"},
        {Mode::Markup, "+ a\n1. b",
         "(Markup (EnumItem EnumMarker (Markup Text)) (EnumItem EnumMarker (Markup Text)))"},
        {Mode::Markup, "x - y", "(Markup Text Text Text)"},
        {Mode::Markup, "/ Term: description",
         "(Markup (TermItem TermMarker (Markup Text) Colon (Markup Text)))"},
        {Mode::Markup, "/ Term\n  : desc",
         "(Markup (TermItem TermMarker (Markup Text) Colon (Markup Text)))"},
        {Mode::Markup, "a: b", "(Markup Text Text Text)"},
        {Mode::Markup, "a [b] c", "(Markup Text Text Text Text Text)"},
        {Mode::Markup, "[[x]]", "(Markup Text Text Text Text Text)"},
        {Mode::Markup, "@ref[sup]",
         "(Markup (Ref RefMarker (ContentBlock LeftBracket (Markup Text) RightBracket)))"},
        {Mode::Markup, "@ref [sup]", "(Markup (Ref RefMarker) Text Text Text)"},
        {Mode::Markup, "@ref", "(Markup (Ref RefMarker))"},
        {Mode::Markup, "#[= Title]",
         "(Markup Hash (ContentBlock LeftBracket (Markup (Heading HeadingMarker (Markup Text))) "
         "RightBracket))"},
        {Mode::Markup, "#[- a]",
         "(Markup Hash (ContentBlock LeftBracket (Markup (ListItem ListMarker (Markup Text))) "
         "RightBracket))"},
        {Mode::Markup, "#[*a*]b",
         "(Markup Hash (ContentBlock LeftBracket (Markup (Strong Star (Markup Text) Star)) RightBracket) "
         "Text)"},
        {Mode::Markup, "#[a [b] c]",
         "(Markup Hash (ContentBlock LeftBracket (Markup Text Text Text Text Text) RightBracket))"},
        {Mode::Markup, "\\*a\\* ~ -- ... 'q' \"q\"",
         "(Markup Escape Text Escape Shorthand Shorthand Shorthand SmartQuote Text SmartQuote SmartQuote "
         "Text SmartQuote)"},
        {Mode::Markup, "`raw` http://x.org <lbl>", "(Markup (Raw RawDelim Text RawDelim) Link Label)"},
        {Mode::Markup, "a\\\\\nb", "(Markup Text Escape Text)"},
        {Mode::Markup, "#h(1pt) text",
         "(Markup Hash (FuncCall Ident (Args LeftParen Numeric RightParen)) Text)"},
        {Mode::Markup, "#[a]#[b]",
         "(Markup Hash (ContentBlock LeftBracket (Markup Text) RightBracket) Hash (ContentBlock LeftBracket "
         "(Markup Text) RightBracket))"},
        {Mode::Markup, "*a [b] c*", "(Markup (Strong Star (Markup Text Text Text Text Text) Star))"},
        {Mode::Markup, "_a #f[x] b_",
         "(Markup (Emph Underscore (Markup Text Hash (FuncCall Ident (Args (ContentBlock LeftBracket (Markup "
         "Text) RightBracket))) Text) Underscore))"},
        {Mode::Markup, "a\n\nb", "(Markup Text Parbreak Text)"},
    };
    for (const TreeCase& c : cases) check_tree(c);
}

// Strong and emphasis cannot reach past a paragraph break or the closing bracket of the block
// around them. In both cases the opening mark is reported as unclosed, as for the star at 2 in
// `#[*a]`.
TEST(ParserMarkup, Errors) {
    // In `*a ] b*` the stray bracket ends the strong text. That makes three errors: the first star
    // is unclosed, the bracket at 3 is unexpected, and the star at 6 opens a new strong that is
    // never closed.
    const std::vector<ErrorCase> cases = {
        {Mode::Markup,
         "a ] c",
         {{2, 3, "unexpected closing bracket", {"try using a backslash escape: \\]"}}}},
        {Mode::Markup, "*a\n\nb", {{0, 1, "unclosed delimiter", {}}}},
        {Mode::Markup, "_a", {{0, 1, "unclosed delimiter", {}}}},
        {Mode::Markup, "#[a", {{1, 2, "unclosed delimiter", {}}}},
        {Mode::Markup,
         "*a ] b*",
         {{0, 1, "unclosed delimiter", {}},
          {3, 4, "unexpected closing bracket", {"try using a backslash escape: \\]"}},
          {6, 7, "unclosed delimiter", {}}}},
        {Mode::Markup, "/ Term", {{6, 6, "expected colon", {}}}},
        {Mode::Markup, "<a", {{0, 2, "unclosed label", {}}}},
        {Mode::Markup, "#[*a]", {{2, 3, "unclosed delimiter", {}}}},
    };
    for (const ErrorCase& c : cases) check_errors(c);
}

TEST(ParserMarkup, SpacesInsideDelimitersBelongToTheBody) {
    // The second argument makes the dump show spaces, which the tables above leave out. Without it
    // this test could not tell whether a space sits inside Markup or beside it.
    EXPECT_EQ(dump(parse_in(Mode::Markup, "* a *"), true),
              "(Markup (Strong Star (Markup Space Text Space) Star))");
    EXPECT_EQ(dump(parse_in(Mode::Markup, "#[ a ]"), true),
              "(Markup Hash (ContentBlock LeftBracket (Markup Space Text Space) RightBracket))");
    // A heading's label and the space before it follow the heading.
    EXPECT_EQ(dump(parse_in(Mode::Markup, "= Title <intro>"), true),
              "(Markup (Heading HeadingMarker Space (Markup Text)) Space Label)");
}

TEST(ParserMarkup, EmptyStrongAndEmphWarn) {
    auto warnings = warnings_of(parse_in(Mode::Markup, "**"));
    // The size must be asserted before warnings[0] is read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "no text within stars");
    EXPECT_EQ(warnings[0].hints, std::vector<std::string>{
                                     "using multiple consecutive stars (e.g. **) has no additional effect"});

    // The vector is replaced, so the warning about stars does not carry over into the count for
    // underscores.
    warnings = warnings_of(parse_in(Mode::Markup, "__"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "no text within underscores");
    EXPECT_EQ(warnings[0].hints,
              std::vector<std::string>{
                  "using multiple consecutive underscores (e.g. __) has no additional effect"});

    // Not empty, or not closed: no warning.
    EXPECT_TRUE(warnings_of(parse_in(Mode::Markup, "* *")).empty());
    EXPECT_TRUE(warnings_of(parse_in(Mode::Markup, "*")).empty());
}

}  // namespace
