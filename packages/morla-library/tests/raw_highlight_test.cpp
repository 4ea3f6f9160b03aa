// Raw highlighting: working lines and tab expansion, the typesetting
// language's own source under the default theme, unhighlighted lines,
// styled pieces, syntax lookup, loaded themes and the synthesis of `lines`.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "morla_library/foundations/color/color.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/text.hpp"
#include "native_test_support.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace fnd = morla_library::foundations;
namespace fc = fnd::content;
namespace text = morla_library::text;
namespace raw = morla_library::text::raw;
namespace ph = platform_highlight;
using fc::Content;
using fc::element_of;
using fnd::Value;
using fnd::styles::StyleChain;
using fnd::styles::Styles;
using morla_syntax::Span;
using morla_utils::CowVec;
using native_test::ArgsBuilder;
using native_test::I;
using native_test::S;
using native_test::sp;

// Colour components are floats, so a byte such as 215 may come back from the scaling as 214.99.
// Rounding restores it, where a cast alone would print d6 instead of d7. Alpha is left out of the
// result.
std::string hex(const morla_library::visualize::Color& c) {
    // Holds seven characters and the terminating null.
    char buf[8];
    auto ch = [&](int i) { return static_cast<int>(std::lround(c.components()[i] * 255.0f)); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", ch(0), ch(1), ch(2));
    return buf;
}

// A compact form of a piece: [text], fill(#rrggbb ...), off(n ...),
// strong(...), emph(...), underline(...); a sequence as its items.
std::string bracketed(std::string_view s) {
    std::string out(1, '[');
    out += s;
    out += ']';
    return out;
}

// Tests the packed element type and recurses into wrappers, printing the outermost first, so the
// expected strings in the tests also pin the nesting order of the wrappers.
std::string describe(const Content& c) {
    if (const auto* t = c.to_packed<text::TextElem>()) return bracketed(t->text.view());
    if (const auto* s = c.to_packed<fc::SequenceElem>()) {
        // The separator goes in once something has been written, so a sequence without children
        // describes as an empty string. The blank line in the syntax lookup test relies on that.
        std::string out;
        for (const Content& child : s->children) {
            if (!out.empty()) out += ' ';
            out += describe(child);
        }
        return out;
    }
    if (const auto* s = c.to_packed<fc::StyledElem>()) {
        std::string out;
        for (const auto& entry : s->styles.view()) {
            const auto* p = entry.property();
            // Entries that are not properties, or that belong to another element, are skipped. A
            // styled element holding nothing else therefore reads exactly like its bare child.
            if (!p || p->elem != &element_of<text::TextElem>()) continue;
            if (p->field == text::TextElem::kFill) {
                // The fill has to be a plain colour here, since std::get throws on a different
                // kind of paint.
                out += "fill(" +
                       hex(std::get<morla_library::visualize::Color>(
                           *p->value.get_if<morla_library::visualize::Paint>())) +
                       " ";
            } else if (p->field == text::TextElem::kSourceOffset) {
                out += "off(" + std::to_string(*p->value.get_if<std::uint64_t>()) + " ";
            }
        }
        // One closing bracket per opened one: "fill(#d73948 off(6 " holds two, so "))" follows the
        // child. The count is taken before the child is described, so brackets in the highlighted
        // text do not disturb it.
        std::string close(std::count(out.begin(), out.end(), '('), ')');
        return out + describe(s->child) + close;
    }
    if (const auto* s = c.to_packed<morla_library::model::strong::StrongElem>()) {
        return "strong(" + describe(s->body) + ")";
    }
    if (const auto* e = c.to_packed<morla_library::model::emph::EmphElem>()) {
        return "emph(" + describe(e->body) + ")";
    }
    if (const auto* u = c.to_packed<text::deco::UnderlineElem>())
        return "underline(" + describe(u->body) + ")";
    // An element of another kind shows up by its name, so an unexpected wrapper makes a comparison
    // fail visibly instead of vanishing.
    return "<" + std::string(c.elem().name) + ">";
}

// The spans of the texts in a piece or sequence, wrappers looked through.
std::vector<Span> text_spans(const Content& c) {
    // Recursion ends at a text, which gives its own span. Sequences join the results of their
    // children in order, the four wrappers pass on to their body, and an element of another kind
    // contributes nothing.
    if (c.to_packed<text::TextElem>()) return {c.span()};
    const Content* inner = nullptr;
    if (const auto* s = c.to_packed<fc::SequenceElem>()) {
        std::vector<Span> out;
        for (const Content& child : s->children) {
            const std::vector<Span> more = text_spans(child);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    if (const auto* s = c.to_packed<fc::StyledElem>()) inner = &s->child;
    if (const auto* s = c.to_packed<morla_library::model::strong::StrongElem>()) inner = &s->body;
    if (const auto* e = c.to_packed<morla_library::model::emph::EmphElem>()) inner = &e->body;
    if (const auto* u = c.to_packed<text::deco::UnderlineElem>()) inner = &u->body;
    return inner ? text_spans(*inner) : std::vector<Span>{};
}

// Result of one highlighting run. The accessors take zero-based indices and expect the content
// there to be a RawLine, so the tests assert the line count before they index.
struct Lines {
    CowVec<Content> lines;
    const text::RawLine& at(std::size_t i) const { return lines[i].as<text::RawLine>(); }
    std::string body(std::size_t i) const { return describe(at(i).body); }
};

// Builds the element directly, without going through its argument parsing. Fields other than text
// and language keep their defaults, among them the theme, tab size and syntaxes that tests then
// set by hand.
text::RawElem elem_of(std::string_view s, std::optional<std::string_view> lang = std::nullopt) {
    text::RawElem e;
    e.text = text::RawTextValue(fnd::Str(s));
    if (lang) e.lang = std::optional<fnd::Str>(fnd::Str(*lang));
    return e;
}

// Calls the highlighter directly, without synthesis or an engine. The default span sp(9) differs
// from the sp(1) and sp(2) that tests give to single lines, so a result shows whether its span
// came from the element or from the line.
Lines highlight(const text::RawElem& e, const StyleChain& chain = StyleChain(), const Span span = sp(9),
                const morla_library::engine::Routines* routines = nullptr) {
    return Lines{raw::highlight_raw(routines, chain, e, span)};
}

TEST(RawHighlight, PlainLanguagesGiveTextLines) {
    // Single letters take no colour in Rust either, so the three cases agree. The mixed line
    // endings check that "\r\n" is one break: the text makes three lines, and the second is "b"
    // without a carriage return.
    for (std::optional<std::string_view> lang : {std::optional<std::string_view>(), {"txt"}, {"rust"}}) {
        const Lines l = highlight(elem_of("a\nb\r\nc", lang));
        ASSERT_EQ(l.lines.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            // Line numbers start at 1 while the index starts at 0; the count is the total and is
            // the same on the three lines.
            EXPECT_EQ(l.at(i).number, static_cast<std::int64_t>(i + 1));
            EXPECT_EQ(l.at(i).count, 3);
            EXPECT_EQ(l.lines[i].span(), sp(9));
            EXPECT_EQ(l.at(i).body.span(), sp(9));
        }
        EXPECT_EQ(l.body(0), "[a]");
        EXPECT_EQ(l.body(2), "[c]");
        EXPECT_EQ(l.at(1).text.view(), "b");
    }
}

TEST(RawHighlight, ThemeNoneLeavesEvenMorlaUnhighlighted) {
    text::RawElem e = elem_of("let x = 1", "mrlc");
    // An explicit absence of a theme is not the same as the unset field, which brings in the
    // default theme. Here the line stays one piece instead of being split by token.
    e.theme = raw::RawTheming::custom(std::nullopt);
    EXPECT_EQ(highlight(e).body(0), "[let x = 1]");
}

TEST(RawHighlight, MorlaCodeUnderTheDefaultTheme) {
    // Keywords #d73948, strings #198810, comments #74747c; a piece in the
    // theme's default foreground gets no fill. A piece that does not start
    // its line carries its byte offset.
    const Lines l = highlight(elem_of("let x = \"s\" // c\nlet", "mrlc"));
    ASSERT_EQ(l.lines.size(), 2u);
    // The line break is a leaf of its own: its two empty parts end one line
    // and start the next. The incomplete `let` ends in an empty error node.
    EXPECT_EQ(l.body(0),
              "fill(#d73948 [let]) off(3 [ ]) off(4 [x]) off(5 [ ]) fill(#d73948 off(6 [=])) off(7 [ ]) "
              "fill(#198810 off(8 [\"s\"])) off(11 [ ]) fill(#74747c off(12 [// c])) off(16 [])");
    EXPECT_EQ(l.at(0).text.view(), "let x = \"s\" // c");
    // Offsets start again at zero on a new line. The empty piece and `let` both stand at 0 and
    // carry none, and the empty error node follows the three bytes of `let` at 3.
    EXPECT_EQ(l.body(1), "[] fill(#d73948 [let]) off(3 [])");
    EXPECT_EQ(l.at(1).number, 2);
    EXPECT_EQ(l.at(1).count, 2);
}

TEST(RawHighlight, MorlaMarkupStylesNest) {
    // A heading is bold and underlined; strong and emph in markup take the
    // theme's font styles.
    const Lines l = highlight(elem_of("= A\n*b* _c_", "mrl"));
    ASSERT_EQ(l.lines.size(), 2u);
    // The styles wrap single pieces, not the heading as a whole, so "=", the space and "A" repeat
    // them. The unstyled piece at 3 is the empty half of the line break.
    EXPECT_EQ(l.body(0),
              "underline(strong([=])) underline(strong(off(1 [ ]))) underline(strong(off(2 [A]))) off(3 [])");
    EXPECT_EQ(l.body(1),
              "[] strong([*]) strong(off(1 [b])) strong(off(2 [*])) off(3 [ ]) emph(off(4 [_])) "
              "emph(off(5 [c])) emph(off(6 [_]))");
    // Lines keep the spans of the text given as lines.
    text::RawElem e;
    // Text given as lines brings a span for each line, here sp(1) and sp(2), in place of one
    // string whose lines share the element's span.
    e.text = text::RawTextValue(CowVec<text::RawLineText>{{fnd::Str("#x"), sp(1)}, {fnd::Str("y"), sp(2)}});
    e.lang = std::optional<fnd::Str>(fnd::Str("morla"));
    const Lines given = highlight(e);
    ASSERT_EQ(given.lines.size(), 2u);
    EXPECT_EQ(given.lines[0].span(), sp(1));
    EXPECT_EQ(given.lines[1].span(), sp(2));
    const auto* pieces = given.at(1).body.to_packed<fc::SequenceElem>();
    ASSERT_NE(pieces, nullptr);
    // The pieces within a line also take that line's span, not the sp(9) that was passed for the
    // element.
    for (const Content& p : pieces->children) EXPECT_EQ(p.span(), sp(2));
}

TEST(RawHighlight, LongFieldChainsTakeLinearTime) {
    // Each link takes the class of the one before its dot: there are no
    // climbs of the chain per link (a quadratic walk takes most of a minute).
    std::string src = "#a";
    // Builds "#a.b.b..." with 100,000 links. Each piece is one byte long, so a piece's index in
    // the line equals its byte offset.
    for (int i = 0; i < 100'000; ++i) src += ".b";
    const auto start = std::chrono::steady_clock::now();
    const Lines l = highlight(elem_of(src, "mrl"));
    // The bound is far above what a linear walk needs, so a slow machine passes, yet below the
    // time of a quadratic one. The steady clock keeps adjustments of the system time out of the
    // measurement.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    ASSERT_EQ(l.lines.size(), 1u);
    const auto* pieces = l.at(0).body.to_packed<fc::SequenceElem>();
    ASSERT_NE(pieces, nullptr);
    // "#" and "a" make two pieces and each link adds two, a dot and a name: 2 + 2 * 100,000 =
    // 200,002. The last `b` is therefore at index 200,001. The comparison leaves room for an empty
    // piece at the end.
    ASSERT_GE(pieces->children.size(), 200'002u);
    EXPECT_EQ(describe(pieces->children[1]), "fill(#8b41b1 off(1 [a]))");
    EXPECT_EQ(describe(pieces->children[2]), "off(2 [.])");
    EXPECT_EQ(describe(pieces->children[200'001]), "fill(#8b41b1 off(200001 [b]))");
}

TEST(RawHighlight, TabExpansion) {
    struct Case {
        std::string_view text;
        std::optional<std::uint64_t> tab_size;
        std::vector<std::string_view> lines;
    };
    // A tab fills up to the next multiple of the tab size. With size 4, "ab" ends at column 2 and
    // gets two spaces, while "abcd" ends on a stop and gets a full four. Columns restart on a new
    // line, and size 0 drops the tabs.
    const Case cases[] = {
        {"a\tb", std::nullopt, {"a b"}},
        {"ab\tc", 4, {"ab  c"}},
        {"abcd\t", 4, {"abcd    "}},
        {"a\tb\n\tc", 4, {"a   b", "    c"}},
        // A grapheme cluster counts as one column.
        {"e\xcc\x81\tx", 4, {"e\xcc\x81   x"}},
        {"a\tb\t", 0, {"ab"}},
    };
    for (const Case& c : cases) {
        text::RawElem e = elem_of(c.text);
        // An empty option leaves the width to the highlighter's own default, which turns the tab
        // in "a\tb" into one space.
        e.tab_size = c.tab_size;
        const Lines l = highlight(e);
        ASSERT_EQ(l.lines.size(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(l.at(i).text.view(), c.lines[i]) << c.text;
            // The body is compared as well as the text, because the highlighted pieces must be cut
            // from the expanded line and not from the raw one.
            EXPECT_EQ(l.body(i), bracketed(c.lines[i])) << c.text;
        }
    }
    // Absurd tab sizes are bounded: stops stand at most 256 columns apart.
    text::RawElem e = elem_of("\t");
    // Without the bound this single tab would ask for 2^62 spaces.
    e.tab_size = std::uint64_t(1) << 62;
    EXPECT_EQ(highlight(e).at(0).text.view(), std::string(256, ' '));
    e = elem_of("a\tb");
    e.tab_size = 1000;
    // "a" fills column 0, the tab columns 1 to 255, and "b" lands on the stop at column 256, which
    // makes 257 characters. An unbounded size of 1000 would give 1001.
    std::string wide(257, ' ');
    wide.front() = 'a';
    wide.back() = 'b';
    EXPECT_EQ(highlight(e).at(0).text.view(), wide);
}

TEST(RawHighlight, LinesWithATabLoseTheirSpans) {
    text::RawElem e;
    e.text = text::RawTextValue(CowVec<text::RawLineText>{{fnd::Str("a\tb"), sp(1)}, {fnd::Str("c"), sp(2)}});
    const Lines l = highlight(e, StyleChain(), sp(9));
    ASSERT_EQ(l.lines.size(), 2u);
    EXPECT_EQ(l.at(0).text.view(), "a b");
    EXPECT_EQ(l.lines[0].span(), sp(9));
    // The second line holds no tab and still falls back to the element's span, so one tab affects
    // the other lines of the element too.
    EXPECT_EQ(l.lines[1].span(), sp(9));
    // The element keeps its text as given.
    EXPECT_EQ(e.text.joined().view(), "a\tb\nc");
}

TEST(RawHighlight, StyledPieceWrappersNest) {
    const ph::Color black = ph::kBlack;
    // The defaults, a foreground equal to the theme's black and offset 0, add neither a fill nor
    // an offset. What the result shows then comes from the font style alone.
    auto piece = [&](std::uint8_t font_style, ph::Color fg = ph::kBlack, std::uint64_t offset = 0) {
        return describe(
            raw::styled_piece("t", black, ph::Style{fg, ph::kWhite, font_style}, sp(3), offset, {}));
    };
    EXPECT_EQ(piece(0), "[t]");
    EXPECT_EQ(piece(ph::kBold | ph::kItalic), "emph(strong([t]))");
    EXPECT_EQ(piece(ph::kBold | ph::kItalic | ph::kUnderline), "underline(emph(strong([t])))");
    // The fill and the offset stay closest to the text and font styles go around them. Among the
    // font styles, strong is innermost, then emph, then underline.
    EXPECT_EQ(piece(ph::kUnderline, ph::Color{255, 0, 0, 255}, 5), "underline(fill(#ff0000 off(5 [t])))");
    // The background never counts; only a foreground off the default does.
    EXPECT_EQ(
        describe(raw::styled_piece("t", black, ph::Style{black, ph::Color{1, 2, 3, 255}, 0}, sp(3), 0, {})),
        "[t]");
    EXPECT_EQ(raw::styled_piece("t", black, ph::Style{}, sp(3), 0, {}).span(), sp(3));
}

Content wrap_in_emph(const Content& c, morla_library::visualize::Color) {
    return fc::content_new(morla_library::model::emph::EmphElem{c});
}

TEST(RawHighlight, HtmlTargetColoursThroughTheRoutines) {
    morla_library::engine::Routines routines;
    routines.color_wrap = &wrap_in_emph;
    Styles html;
    // Sets the target to HTML through the style chain, which is where the highlighter reads it
    // from.
    html.push(fnd::element::property<fc::TargetElem, 0>(fnd::target::Target::Html));
    const StyleChain chain(html, nullptr);
    // No fill appears: for this target the keyword's colour goes to the routine instead. The space
    // and `x` have the default foreground, so the routine is not called for them, while offsets
    // are still attached.
    EXPECT_EQ(highlight(elem_of("let x", "mrlc"), chain, sp(9), &routines).body(0),
              "emph([let]) off(3 [ ]) off(4 [x])");
}

// The entry without a scope holds the settings for the whole theme. The keyword rule repeats that
// foreground on purpose and adds bold, and the rule for source.rust turns everything in that scope
// red.
constexpr std::string_view kTheme = R"(<plist><dict><key>settings</key><array>
<dict><key>settings</key><dict><key>foreground</key><string>#112233</string></dict></dict>
<dict><key>scope</key><string>source.rust</string>
<key>settings</key><dict><key>foreground</key><string>#ff0000</string></dict></dict>
<dict><key>scope</key><string>keyword</string>
<key>settings</key><dict><key>foreground</key><string>#112233</string><key>fontStyle</key><string>bold</string></dict></dict>
</array></dict></plist>)";

// Passes theme and syntax sources as data, so the tests need no files and no path lookup.
Value bytes(std::string_view s) {
    return Value::from_bytes(fnd::Bytes(std::vector<std::uint8_t>(s.begin(), s.end())));
}

// A definition that only names a language.
ph::SyntaxDefinition named_syntax(std::string name, std::string extension, std::string scope) {
    // With no contexts there is nothing to match, so a line can take no scope but the one given
    // here.
    ph::SyntaxDefinition d;
    d.name = std::move(name);
    d.file_extensions = {std::move(extension)};
    d.scope = std::move(scope);
    return d;
}

TEST(RawHighlight, LoadedThemesAndSyntaxLookup) {
    const fc::ElementRecord& raw_elem = element_of<text::RawElem>();
    const Content a =
        element_test::built(raw_elem, ArgsBuilder().pos(S("let")).named("theme", bytes(kTheme)));
    const Content b = element_test::built(raw_elem, ArgsBuilder().pos(S("fn")).named("theme", bytes(kTheme)));
    const auto& ta = *a.as<text::RawElem>().theme;
    const auto& tb = *b.as<text::RawElem>().theme;
    // One theme file is read once.
    EXPECT_EQ(ta.get()->theme.get(), tb.get()->theme.get());

    // The theme's own foreground is the default one: a keyword in it only
    // turns bold.
    text::RawElem e = a.as<text::RawElem>();
    e.lang = std::optional<fnd::Str>(fnd::Str("mrlc"));
    // The piece at 3 is the empty error node of the unfinished `let`. The red rule does not apply,
    // since this text is not in the scope source.rust.
    EXPECT_EQ(highlight(e).body(0), "strong([let]) off(3 [])");

    // A set of the element's own comes before the built-in one: a definition
    // without rules highlights each line in its scope.
    e.lang = std::optional<fnd::Str>(fnd::Str("rs"));
    ph::SyntaxSet set;
    set.add(named_syntax("Rust", "rs", "source.rust"));
    morla_library::loading::LoadedData data{sp(1), std::nullopt, fnd::Bytes::from_str(fnd::Str("x"))};
    // The first member, the source the definitions came from, stays empty; the second holds the
    // loaded sets, which are what the lookup goes through.
    e.syntaxes = raw::RawSyntaxes{{}, {morla_utils::make_arc<raw::RawSyntax>(data, std::move(set))}};
    e.text = text::RawTextValue(fnd::Str("fn a\n\nb"));
    const Lines l = highlight(e);
    ASSERT_EQ(l.lines.size(), 3u);
    // Red comes from the rule for source.rust, as the element still carries the theme loaded
    // above. The whole line is one piece because no rule splits it.
    EXPECT_EQ(l.body(0), "fill(#ff0000 [fn a])");
    // A blank line has no pieces at all but still counts as a line, so "b" is the third of three.
    EXPECT_EQ(l.body(1), "");
    EXPECT_EQ(l.body(2), "fill(#ff0000 [b])");
    EXPECT_EQ(l.at(2).count, 3);
}

TEST(RawHighlight, BuiltinSyntaxesUnderTheDefaultTheme) {
    // raw("fn main() {}", lang: "rust"): the keyword in the default theme's
    // keyword colour, the rest black (no fill).
    const Content c = element_test::built(element_of<text::RawElem>(),
                                          ArgsBuilder().pos(S("fn main() {}")).named("lang", S("rust")));
    const std::string body = highlight(c.as<text::RawElem>()).body(0);
    // The checks cover the start of the line and `main`, which follows the three bytes of "fn ".
    // How the brackets after it are split into pieces is left open.
    EXPECT_TRUE(body.starts_with("fill(#d73948 [fn]) ")) << body;
    EXPECT_NE(body.find("fill(#4b69c6 off(3 [main]))"), std::string::npos) << body;
    // Block comments carry from line to line.
    const Lines l = highlight(elem_of("/* a\nb */ x", "c"));
    EXPECT_EQ(l.body(0), "fill(#74747c [/* a])");
    EXPECT_EQ(l.body(1), "fill(#74747c [b */]) off(4 [ x])");
}

// `do` matches as a whole word. Each `a` pushes `main` onto itself and no rule pops, so the
// context stack grows by one per letter; the test of the limit depends on this.
constexpr std::string_view kMiniSyntax = R"(name: Mini
file_extensions: [mini, rust]
scope: source.mini
contexts:
  main:
    - match: '\bdo\b'
      scope: keyword.mini
    - match: 'a'
      push: main
)";

TEST(RawHighlight, SyntaxFiles) {
    const fc::ElementRecord& raw_elem = element_of<text::RawElem>();
    // The file's definition answers its tokens before the built-in set.
    const Content c = element_test::built(
        raw_elem,
        ArgsBuilder().pos(S("do it")).named("lang", S("rust")).named("syntaxes", bytes(kMiniSyntax)));
    // The tag "rust" is listed in the file's extensions and so reaches this definition. No rule
    // matches " it", which stays one uncoloured piece.
    EXPECT_EQ(highlight(c.as<text::RawElem>()).body(0), "fill(#d73948 [do]) off(2 [ it])");

    // One bad file in an array fails the whole call, even though the first is valid. The position
    // is line and column counted from 1: `pussh` is on the fifth line after six spaces.
    fnd::Array two;
    two.push_back(bytes(kMiniSyntax));
    two.push_back(bytes("scope: s\ncontexts:\n  main:\n    - match: x\n      pussh: main\n"));
    EXPECT_EQ(element_test::error_of(element_test::call(
                  raw_elem, ArgsBuilder().pos(S("x")).named("syntaxes", Value::from_array(std::move(two))))),
              "failed to parse syntax (unsupported key `pussh` at 5:7)");
    // A set rule parses the syntax when it is applied, not when something is highlighted. Column
    // 11 is the "{" after the ten characters of "contexts: ".
    EXPECT_EQ(element_test::error_of(element_test::set_rule(
                  raw_elem, ArgsBuilder().named("syntaxes", bytes("scope: s\ncontexts: {}\n")))),
              "failed to parse syntax (the definition has no context `main` at 2:11)");
}

TEST(RawHighlight, LinesPastALimitKeepTheirText) {
    const fc::ElementRecord& raw_elem = element_of<text::RawElem>();
    // Each letter pushes one context, so this line asks for 600 nested contexts and exceeds the
    // limit.
    const std::string deep(600, 'a');
    Content c = element_test::built(
        raw_elem,
        ArgsBuilder().pos(S(deep + "\ndo")).named("lang", S("mini")).named("syntaxes", bytes(kMiniSyntax)));
    element_test::TestEngine t;
    // Runs synthesis instead of the bare highlighter because the warning is read from the engine's
    // sink.
    ASSERT_TRUE(raw_elem.capability_of<fc::Synthesizable>()->synthesize(c, t.engine, StyleChain()).is_ok());
    const CowVec<Content>& lines = *c.as<text::RawElem>().lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(describe(lines[0].as<text::RawLine>().body), bracketed(deep));
    // The failed line does not spoil the next one: `do` is still recognised and coloured.
    EXPECT_EQ(describe(lines[1].as<text::RawLine>().body), "fill(#d73948 [do])");
    // The warning is about the element as a whole and is issued once.
    ASSERT_EQ(t.sink.warnings().size(), 1u);
    EXPECT_EQ(t.sink.warnings()[0].message.view(),
              "some lines of this raw text are too complex to highlight and are shown without highlighting");
}

TEST(RawHighlight, ThemeLoadErrors) {
    const fc::ElementRecord& raw_elem = element_of<text::RawElem>();
    EXPECT_EQ(element_test::error_of(element_test::call(
                  raw_elem, ArgsBuilder().pos(S("x")).named("theme", bytes("not a theme")))),
              "failed to parse theme (syntax error at 1:1)");
    // This input is well formed, so it gets past the parser and fails on its shape. The message
    // then names what was expected and has no position.
    EXPECT_EQ(element_test::error_of(element_test::call(
                  raw_elem, ArgsBuilder().pos(S("x")).named("theme", bytes("<plist><array/></plist>")))),
              "failed to parse theme (expected a dictionary at the top)");
    // A set rule fails the same way.
    EXPECT_EQ(
        element_test::error_of(element_test::set_rule(raw_elem, ArgsBuilder().named("theme", bytes("<x")))),
        "failed to parse theme (unclosed token at 1:1)");
}

TEST(RawHighlight, SynthesisFillsTheLinesOfAUniqueCopy) {
    const fc::ElementRecord& raw_elem = element_of<text::RawElem>();
    const Content original =
        element_test::built(raw_elem, ArgsBuilder().pos(S("a\nb")).named("tab-size", I(4)));
    // The copy shares its storage with the original at this point. Synthesis has to detach it
    // before writing, or the lines would appear in the original too.
    Content c = original;
    const auto* synth = raw_elem.capability_of<fc::Synthesizable>();
    ASSERT_NE(synth, nullptr);
    element_test::TestEngine t;
    ASSERT_TRUE(synth->synthesize(c, t.engine, StyleChain()).is_ok());
    EXPECT_FALSE(c.ptr_eq(original));
    EXPECT_EQ(element_test::field(original, "lines"), "(unset)");
    EXPECT_EQ(
        element_test::field(c, "lines"),
        "(\n  line(number: 1, count: 2, text: \"a\", body: [a]),\n  line(number: 2, count: 2, text: \"b\", "
        "body: [b]),\n)");
    // The same element under the same styles comes from the cache.
    const CowVec<Content> again =
        raw::highlight_raw(nullptr, StyleChain(), original.as<text::RawElem>(), original.span());
    // Compares buffer addresses, so lines that were computed again would fail even with equal
    // content. The lookup uses the original, whose `lines` field is unset.
    EXPECT_EQ(again.data(), c.as<text::RawElem>().lines->data());
}

// Listings in each mode and one under a syntax definition, pinned: each
// line's text and styled pieces must stay what they were when recorded. Run
// with DORVEX_PIN_UPDATE=1 to record them anew after a change that is meant
// to change what is highlighted.
TEST(RawHighlight, PinnedListings) {
    const std::string dir = std::string(DORVEX_TEST_DATA) + "/raw_pinned/";
    // The variable's presence counts, not its value: setting it to 0 also records.
    const bool update = std::getenv("DORVEX_PIN_UPDATE") != nullptr;
    for (const auto& [file, lang] :
         {std::pair{"markup.mrl", "mrl"}, std::pair{"code.mrlc", "mrlc"}, std::pair{"math.mrlm", "mrlm"},
          std::pair{"chains.mrl", "mrl"}, std::pair{"syntax.py", "python"}}) {
        SCOPED_TRACE(file);
        std::stringstream source;
        source << std::ifstream(dir + file, std::ios::binary).rdbuf();
        // Streaming from a file that cannot be opened leaves the string empty, so this also
        // catches a missing listing. ASSERT leaves the test, and the listings after it are not
        // run.
        ASSERT_FALSE(source.str().empty());
        const Lines l = highlight(elem_of(source.str(), lang));
        std::string got;
        for (std::size_t i = 0; i < l.lines.size(); ++i) {
            // One record per line: number, text and pieces, separated by tabs.
            got += std::to_string(i + 1) + '\t' + std::string(l.at(i).text.view()) + '\t' + l.body(i) + '\n';
            EXPECT_EQ(l.lines[i].span(), sp(9));
            for (Span s : text_spans(l.at(i).body)) EXPECT_EQ(s, sp(9));
        }
        const std::string pinned = dir + file + ".pieces";
        if (update) {
            // Recording replaces the comparison for this listing, but the span checks above have
            // already run.
            std::ofstream(pinned, std::ios::binary) << got;
            continue;
        }
        std::stringstream want;
        // A pinned file that does not exist reads as empty text and so fails the comparison below.
        want << std::ifstream(pinned, std::ios::binary).rdbuf();
        EXPECT_EQ(want.str(), got);
    }
}

TEST(RawHighlight, DefaultThemeTable) {
    const ph::Theme& t = raw::default_raw_theme();
    EXPECT_EQ(t.name, "Morla Light");
    EXPECT_EQ(t.scopes.size(), 27u);
    // With no foreground of its own, the theme falls back to the default style, which is what
    // decides that a black piece needs no fill.
    EXPECT_FALSE(t.settings.foreground.has_value());
    // The stack lists scopes from the outermost to the innermost, and the theme's default style is
    // the base that matching rules change.
    auto fg = [&](std::vector<std::string_view> stack) {
        return ph::style_for_stack(t, stack, ph::theme_default_style(t));
    };
    EXPECT_EQ(fg({"comment.line"}).foreground, (ph::Color{0x74, 0x74, 0x7c, 255}));
    // The string scope is the same as in the next check, but inside a mapping key it takes another
    // colour, so the enclosing scope matters.
    EXPECT_EQ(fg({"meta.mapping.key.json", "string.quoted.double.json"}).foreground,
              (ph::Color{0x4b, 0x69, 0xc6, 255}));
    EXPECT_EQ(fg({"string.quoted.double.json"}).foreground, (ph::Color{0x19, 0x88, 0x10, 255}));
    EXPECT_EQ(fg({"markup.deleted"}).foreground, (ph::Color{0xd7, 0x39, 0x48, 255}));
    // This pair of styles is what gives each heading piece its underline and strong wrappers.
    EXPECT_EQ(fg({"markup.heading.morla"}).font_style, ph::kBold | ph::kUnderline);
}

}  // namespace
