// Colours, scope selectors, the style of a scope stack, theme files and the
// syntax lookup.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform_highlight/scope.hpp"
#include "platform_highlight/style.hpp"
#include "platform_highlight/syntax.hpp"
#include "platform_highlight/theme.hpp"

namespace {

using namespace platform_highlight;

TEST(Highlight, HexColors) {
    struct Case {
        std::string_view text;
        std::optional<Color> color;
    };
    // Short forms double each digit, so `#fa08` becomes ff, aa, 00 with alpha 88. Without alpha
    // digits the colour is opaque. A missing `#`, another digit count or a digit that is not
    // hexadecimal gives no colour.
    const Case cases[] = {
        {"#d73948", Color{0xd7, 0x39, 0x48, 255}},
        {"#D73948", Color{0xd7, 0x39, 0x48, 255}},
        {"#d7394880", Color{0xd7, 0x39, 0x48, 0x80}},
        {"#fa0", Color{0xff, 0xaa, 0x00, 255}},
        {"#fa08", Color{0xff, 0xaa, 0x00, 0x88}},
        {"d73948", std::nullopt},
        {"#d7394", std::nullopt},
        {"#gg0000", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(color_from_hex(c.text), c.color) << c.text;
}

// A selector that fails to parse is reported here and then counts as no match, so the caller's
// loop can go on to its other cases.
std::optional<MatchPower> match(std::string_view selector, std::vector<std::string_view> stack) {
    auto s = ScopeSelectors::parse(selector);
    EXPECT_TRUE(s.is_ok()) << selector;
    return s.is_ok() ? s.value().match(stack) : std::nullopt;
}

TEST(Highlight, SelectorsMatchStacks) {
    struct Case {
        std::string_view selector;
        std::vector<std::string_view> stack;
        bool matches;
    };
    // A selector matches whole atoms from the front of a scope, so `keyword` takes `keyword.morla`
    // but not `keywords`. Levels must appear in order, though others may stand between them. A `-`
    // after a space excludes, with or without a space behind it, while the one inside `to-file`
    // belongs to the atom.
    const Case cases[] = {
        {"keyword", {"keyword.morla"}, true},
        {"keyword", {"keyword"}, true},
        {"keyword", {"keywords"}, false},
        {"keyword.morla", {"keyword"}, false},
        {"string", {"source", "string.quoted", "punctuation"}, true},
        {"meta.tag string", {"meta.tag.html", "x", "string.quoted"}, true},
        {"meta.tag string", {"string.quoted", "meta.tag.html"}, false},
        {"comment, string", {"string.quoted"}, true},
        {"source - comment", {"source.rust", "comment.line"}, false},
        {"source - comment", {"source.rust", "string"}, true},
        {"source -comment", {"source.rust", "comment.line"}, false},
        {"meta.diff.header.to-file", {"meta.diff.header.to-file"}, true},
        {"", {"anything"}, true},
        {"keyword", {}, false},
    };
    for (const Case& c : cases) {
        // Only whether there is a match counts here; the strength of a match is compared in the
        // next test.
        EXPECT_EQ(match(c.selector, c.stack).has_value(), c.matches) << c.selector;
    }
}

// Each comparison dereferences the result of `match`, so every selector used here must match the
// stack. In the first one, two atoms at the second level beat three atoms at the first.
TEST(Highlight, DeeperAndLongerMatchesAreStronger) {
    const std::vector<std::string_view> stack{"markup.heading.morla", "markup.bold.morla"};
    // A match at the deeper level beats one further out, whatever the atoms.
    EXPECT_LT(*match("markup.heading.morla", stack), *match("markup.bold", stack));
    // At one level, more atoms are stronger.
    EXPECT_LT(*match("markup.bold", stack), *match("markup.bold.morla", stack));
    // A second matched level makes a match stronger still.
    EXPECT_LT(*match("markup.bold", stack), *match("markup.heading markup.bold", stack));
    // Anything beats the blank selector.
    EXPECT_LT(*match("", stack), *match("markup", stack));
}

TEST(Highlight, SelectorErrors) {
    EXPECT_TRUE(ScopeSelectors::parse("(a | b)").is_err());
    EXPECT_TRUE(ScopeSelectors::parse("a & b").is_err());
    EXPECT_TRUE(ScopeSelectors::parse("source -").is_err());
    // An empty part between commas is accepted, whereas a `-` with nothing after it is an error.
    EXPECT_TRUE(ScopeSelectors::parse("a,, b").is_ok());
}

// Keeps the rules in the order given, which decides between equally strong matches. Selectors must
// parse, since `value()` is taken unchecked.
Theme theme_of(std::vector<std::pair<std::string_view, StyleModifier>> rules) {
    Theme t;
    for (auto& [sel, style] : rules) t.scopes.push_back(ThemeItem{ScopeSelectors::parse(sel).value(), style});
    return t;
}

TEST(Highlight, StyleForStack) {
    const Color red{255, 0, 0, 255};
    const Color blue{0, 0, 255, 255};
    // A field left as `nullopt` does not touch what a weaker rule or the base has set. For
    // `keyword.operator.morla`, `keyword` gives blue and bold, then the longer `keyword.operator`
    // changes only the colour to red.
    const Theme t = theme_of({
        {"keyword.operator", StyleModifier{red, std::nullopt, std::nullopt}},
        {"keyword", StyleModifier{blue, std::nullopt, kBold}},
        {"markup", StyleModifier{std::nullopt, std::nullopt, kItalic}},
        {"markup", StyleModifier{std::nullopt, std::nullopt, kUnderline}},
    });
    const std::vector<std::string_view> op{"keyword.operator.morla"};
    // The stronger rule wins although it comes first; the weaker one still
    // sets what the stronger leaves alone.
    const Style s = style_for_stack(t, op, Style{});
    EXPECT_EQ(s.foreground, red);
    EXPECT_EQ(s.font_style, kBold);
    // No rule sets a background, so this is the one from the default `Style`.
    EXPECT_EQ(s.background, kWhite);
    // Equal matches: the later rule has the last word.
    const std::vector<std::string_view> m{"markup.raw"};
    // The later font style replaces the earlier one instead of adding to it: underline alone,
    // without italic.
    EXPECT_EQ(style_for_stack(t, m, Style{}).font_style, kUnderline);
    // Nothing matches: the base stays.
    const Style base{blue, red, kItalic};
    EXPECT_EQ(style_for_stack(t, std::vector<std::string_view>{"string"}, base), base);
}

// The literal opens directly with the XML declaration, because XML allows nothing before it, not
// even a line break.
constexpr std::string_view kThemeFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>name</key><string>Paper</string>
  <key>author</key><string>Someone</string>
  <key>uuid</key><string>x</string>
  <key>settings</key>
  <array>
    <dict>
      <key>settings</key>
      <dict>
        <key>foreground</key><string>#333333</string>
        <key>background</key><string>#fafafa</string>
        <key>caret</key><string>#000000</string>
      </dict>
    </dict>
    <dict><key>name</key><string>Section</string></dict>
    <dict>
      <key>name</key><string>Comments</string>
      <key>scope</key><string>comment, punctuation.definition.comment</string>
      <key>settings</key>
      <dict>
        <key>foreground</key><string>#999988</string>
        <key>fontStyle</key><string>italic  underline strikethrough</string>
      </dict>
    </dict>
    <dict>
      <key>scope</key><string>string</string>
      <key>settings</key><dict><key>fontStyle</key><string></string></dict>
    </dict>
  </array>
</dict>
</plist>
)";

TEST(Highlight, ThemeFromFile) {
    auto r = theme_from_plist(kThemeFile);
    ASSERT_TRUE(r.is_ok()) << r.error().message;
    const Theme& t = r.value();
    EXPECT_EQ(t.name, "Paper");
    EXPECT_EQ(t.author, "Someone");
    EXPECT_EQ(t.settings.foreground, (Color{0x33, 0x33, 0x33, 255}));
    EXPECT_EQ(t.settings.background, (Color{0xfa, 0xfa, 0xfa, 255}));
    // Of the four entries in the array, the one without a scope fills the theme's own settings and
    // the one with only a name adds no rule, which leaves two.
    ASSERT_EQ(t.scopes.size(), 2u);
    const Style c = style_for_stack(t, std::vector<std::string_view>{"comment.line"}, theme_default_style(t));
    EXPECT_EQ(c.foreground, (Color{0x99, 0x99, 0x88, 255}));
    // The comment rule sets no background, so the theme's default shows through.
    EXPECT_EQ(c.background, (Color{0xfa, 0xfa, 0xfa, 255}));
    // The double space between the words does no harm, and `strikethrough` adds no bit.
    EXPECT_EQ(c.font_style, kItalic | kUnderline);
    // An empty font style is set, to nothing.
    EXPECT_EQ(t.scopes[1].style.font_style, std::optional<std::uint8_t>(0));
}

// `positioned` tells whether the error carries an offset into the file. Broken XML, a wrong root
// and a value without its key have one; a bad colour, a bad selector or missing settings do not.
TEST(Highlight, ThemeFileErrors) {
    struct Case {
        std::string_view name;
        std::string xml;
        std::string_view message;
        bool positioned;
    };
    // Stops inside an open scope string, so each case that uses it supplies the selector and then
    // closes all the open elements itself.
    const std::string settings_head = "<plist><dict><key>settings</key><array><dict><key>scope</key><string>";
    const Case cases[] = {
        {"not XML", "not a theme", "syntax error", true},
        {"unclosed", "<plist><dict>", "no element found", true},
        {"another root", "<html/>", "expected a `plist` root element", true},
        {"not a dictionary", "<plist><array/></plist>", "expected a dictionary at the top", false},
        {"no settings", "<plist><dict><key>name</key><string>x</string></dict></plist>",
         "expected an array for `settings`", false},
        {"value without key", "<plist><dict><string>x</string></dict></plist>",
         "expected a `key` before the value", true},
        {"bad colour",
         settings_head + "x</string><key>settings</key><dict><key>foreground</key><string>red</string>" +
             "</dict></dict></array></dict></plist>",
         "invalid color `red` for `foreground`", false},
        {"bad selector",
         settings_head + "a | b</string><key>settings</key><dict/></dict></array></dict></plist>",
         "invalid scope selector `a | b`: grouping and the operators `|` and `&` are not supported", false},
        {"external entity",
         "<!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><plist><string>&e;</string></plist>",
         "external entities are not allowed", true},
        {"too deep",
         std::string("<plist>") +
             [] {
                 std::string s;
                 // The arrays are never closed, so the depth limit has to stop the reading before
                 // the mismatched end tag does, or another message would come back.
                 for (int i = 0; i < 200; ++i) s += "<array>";
                 return s;
             }() +
             "</plist>",
         "the property list nests too deeply", true},
    };
    for (const Case& c : cases) {
        auto r = theme_from_plist(c.xml);
        // Ends the whole test at the first case that parses, since `error()` below needs a failed
        // result.
        ASSERT_TRUE(r.is_err()) << c.name;
        EXPECT_EQ(r.error().message, c.message) << c.name;
        EXPECT_EQ(r.error().offset.has_value(), c.positioned) << c.name;
    }
    // An offset of zero is a real position, the first byte, and differs from having no offset.
    EXPECT_EQ(theme_from_plist("not a theme").error().offset, std::optional<std::size_t>(0));
}

// A definition that only names a language.
SyntaxDefinition named_syntax(std::string name, std::string extension, std::string scope) {
    // No patterns are set, so a line highlighted with it carries no scope but the definition's
    // own.
    SyntaxDefinition d;
    d.name = std::move(name);
    d.file_extensions = {std::move(extension)};
    d.scope = std::move(scope);
    return d;
}

TEST(Highlight, SyntaxLookup) {
    SyntaxSet set;
    // The token "rs" fits three ways: the extension of the first, the name of the second and the
    // extension of the third. The third wins, as an extension added later.
    set.add(named_syntax("Rust", "rs", "source.rust"));
    set.add(named_syntax("RS", "rsx", "source.rs"));
    set.add(named_syntax("Other Rust", "RS", "source.other"));
    // Extensions come before names; later definitions first; ASCII case does
    // not count.
    EXPECT_EQ(set.find_by_token("rs")->scope, "source.other");
    // No extension is "rust", so names are tried, and "Other Rust" does not match on a part of its
    // name.
    EXPECT_EQ(set.find_by_token("rust")->scope, "source.rust");
    EXPECT_EQ(set.find_by_token("RSX")->scope, "source.rs");
    EXPECT_EQ(set.find_by_token("other rust")->scope, "source.other");
    // An unknown token gives a null pointer, so a caller must check before dereferencing, which
    // the lines above skip because their tokens are known.
    EXPECT_EQ(set.find_by_token("python"), nullptr);

    // A line in the definition's own scope.
    Theme t = theme_of({{"source.rust", StyleModifier{Color{1, 2, 3, 255}, std::nullopt, std::nullopt}}});
    LineHighlighter h(*set.find_by_token("rust"), t);
    auto pieces = h.highlight_line("fn main");
    ASSERT_TRUE(pieces.is_ok());
    // With no pattern to split it, the whole line comes back as a single piece.
    ASSERT_EQ(pieces.value().size(), 1u);
    EXPECT_EQ(pieces.value()[0].text, "fn main");
    EXPECT_EQ(pieces.value()[0].style.foreground, (Color{1, 2, 3, 255}));
    // An empty line succeeds with no pieces, rather than one empty piece.
    EXPECT_TRUE(h.highlight_line("").value().empty());
}

}  // namespace
