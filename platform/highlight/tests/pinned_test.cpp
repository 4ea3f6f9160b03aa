// The built-in definitions on representative listings, pinned: the scopes of
// every piece must stay what they were when the samples were recorded, and
// the styled pieces must be those scopes styled by the theme. Run with
// DORVEX_PIN_UPDATE=1 to record the samples anew after a change that is meant
// to change what is highlighted.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "highlight_scopes.hpp"
#include "platform_highlight/syntax.hpp"
#include "platform_highlight/theme.hpp"
#include "text_lines.hpp"

namespace {

using namespace platform_highlight;

// The trailing slash matters: the tests append a sample's file name, and ".scopes" for its record,
// directly to this string.
const std::string kDir = std::string(DORVEX_TEST_DATA) + "/pinned/";

// Binary mode keeps the bytes as stored, so line endings reach the highlighter and the comparison
// untouched. A file that cannot be opened gives an empty string instead of an error; for samples
// the callers rely on this by asserting that the text is not empty.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using test_support::lines_of;

// Tabs separate the fields of a row, so a tab inside a piece must not appear bare. The backslash
// is doubled to keep the two cases apart: a tab becomes `\t`, while a backslash followed by the
// letter t becomes `\\t`.
std::string escaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

// One row a piece: "line<TAB>text<TAB>scopes"; a line that hit a limit as
// "line<TAB>!message".
std::string record(const std::vector<detail::ScopedLine>& lines) {
    // A line with neither pieces nor an error adds no row, which is why each row carries its line
    // number, counted from 1. Pieces stay separate rows even where a neighbour has the same
    // scopes, so a change in how text is split shows too.
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string n = std::to_string(i + 1) + '\t';
        if (!lines[i].error.empty()) out += n + '!' + lines[i].error + '\n';
        for (const detail::ScopedPiece& p : lines[i].pieces)
            out += n + escaped(p.text) + '\t' + p.scopes + '\n';
    }
    return out;
}

// `file` names the listing and, with ".scopes" appended, its record; `token` is what the built-in
// set is asked for.
struct Sample {
    const char* file;
    const char* token;
};

constexpr Sample kSamples[] = {
    {"sample.cpp", "cpp"},   {"sample.py", "python"}, {"sample.json", "json"}, {"sample.md", "markdown"},
    {"sample.html", "html"}, {"sample.sh", "bash"},   {"sample.rb", "ruby"},   {"sample.rs", "rust"},
    {"sample.ts", "ts"},     {"sample.yaml", "yaml"}, {"sample.sql", "sql"},   {"sample.go", "go"},
    {"sample.css", "css"},   {"sample.tex", "latex"},
};

// ADD_FAILURE records the failure but does not return, so the function still needs something to
// refer to. The static empty definition outlives the call, and the caller goes on with it.
const SyntaxDefinition& syntax_of(const Sample& s) {
    const SyntaxDefinition* d = builtin_syntax_set().find_by_token(s.token);
    if (!d) ADD_FAILURE() << "no definition for " << s.token;
    static const SyntaxDefinition kNone;
    return d ? *d : kNone;
}

// The first row where two records differ, to say where a change shows.
std::string first_difference(std::string_view want, std::string_view got) {
    const std::vector<std::string_view> a = lines_of(want);
    const std::vector<std::string_view> b = lines_of(got);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string_view x = i < a.size() ? a[i] : "<none>";
        const std::string_view y = i < b.size() ? b[i] : "<none>";
        if (x != y)
            return "row " + std::to_string(i + 1) + "\n  pinned: " + std::string(x) +
                   "\n  now:    " + std::string(y);
    }
    return "no difference";
}

// Only the presence of the variable counts, not its value: DORVEX_PIN_UPDATE=0 records the samples
// anew too. In that mode nothing is compared.
TEST(PinnedHighlighting, ScopesOfRepresentativeListings) {
    const bool update = std::getenv("DORVEX_PIN_UPDATE") != nullptr;
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.file);
        const std::string text = read_file(kDir + s.file);
        ASSERT_FALSE(text.empty());
        const std::vector<std::string_view> lines = lines_of(text);
        const std::string got = record(detail::highlight_scopes(syntax_of(s), lines));
        const std::string pinned_path = kDir + s.file + ".scopes";
        if (update) {
            std::ofstream(pinned_path, std::ios::binary) << got;
            continue;
        }
        const std::string want = read_file(pinned_path);
        // Comparing inside EXPECT_TRUE keeps the failure message to the first row that differs;
        // EXPECT_EQ would print both whole records.
        EXPECT_TRUE(want == got) << first_difference(want, got);
    }
}

TEST(PinnedHighlighting, LinesSeenAgainGiveWhatTheyGaveBefore) {
    // Each sample twice over: its lines come again, in the same state or
    // not; remembered or worked out anew, they give the same.
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.file);
        const std::string text = read_file(kDir + s.file);
        std::vector<std::string_view> lines = lines_of(text);
        // The count is taken before the loop because push_back grows the vector it reads from. The
        // views stay valid, as `text` itself is not touched.
        const std::size_t n = lines.size();
        for (std::size_t i = 0; i < n; ++i) lines.push_back(lines[i]);
        const std::string fresh = record(detail::highlight_scopes(syntax_of(s), lines, false));
        const std::string remembered = record(detail::highlight_scopes(syntax_of(s), lines, true));
        EXPECT_TRUE(fresh == remembered) << first_difference(fresh, remembered);
    }
}

// The rules keep the order given here. Each selector must parse, since its value is taken without
// a check.
Theme theme_of(std::initializer_list<std::pair<std::string_view, StyleModifier>> rules) {
    Theme t;
    for (const auto& [selector, style] : rules)
        t.scopes.push_back(ThemeItem{ScopeSelectors::parse(selector).value(), style});
    return t;
}

StyleModifier fg(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    StyleModifier m;
    m.foreground = Color{r, g, b, 255};
    return m;
}

StyleModifier font(std::uint8_t f) {
    StyleModifier m;
    m.font_style = f;
    return m;
}

TEST(PinnedHighlighting, StyledPiecesAreTheScopesStyled) {
    // Selectors of several depths, exclusions, and rules that tie.
    const Theme theme = theme_of({
        {"comment", fg(1, 2, 3)},
        {"string", fg(4, 5, 6)},
        {"string constant.character.escape", fg(7, 8, 9)},
        {"keyword, storage", fg(10, 11, 12)},
        {"entity.name - entity.name.tag", fg(13, 14, 15)},
        {"meta.function entity.name.function", font(kBold)},
        {"punctuation", fg(16, 17, 18)},
        {"punctuation.definition", fg(19, 20, 21)},
        {"constant.numeric", font(kItalic | kUnderline)},
        {"variable", fg(22, 23, 24)},
        {"support", fg(25, 26, 27)},
        {"meta.embedded, markup.raw", fg(28, 29, 30)},
    });
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.file);
        const std::string text = read_file(kDir + s.file);
        const std::vector<std::string_view> lines = lines_of(text);
        // Two ways through the same engine are compared: here all lines at once, below line by
        // line. The highlighter is made once per sample because a line may begin inside a string
        // or comment that an earlier line opened.
        const std::vector<detail::ScopedLine> scoped = detail::highlight_scopes(syntax_of(s), lines);
        LineHighlighter h(syntax_of(s), theme);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            auto styled = h.highlight_line(lines[i]);
            // A line that hits a limit must fail in both ways or in neither; a failed line has no
            // styled pieces to compare.
            ASSERT_EQ(styled.is_ok(), scoped[i].error.empty());
            if (styled.is_err()) continue;
            // The scoped pieces styled, neighbours of one style joined.
            std::vector<std::pair<Style, std::string>> want;
            for (const detail::ScopedPiece& p : scoped[i].pieces) {
                std::vector<std::string_view> stack;
                // Splits the scopes at single spaces, outermost first. Without a space left,
                // `find` gives npos, so `substr` takes the whole rest and the loop ends; an empty
                // string gives an empty stack.
                for (std::string_view rest = p.scopes; !rest.empty();) {
                    const std::size_t sp = rest.find(' ');
                    stack.push_back(rest.substr(0, sp));
                    rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
                }
                const Style st = style_for_stack(theme, stack, theme_default_style(theme));
                // The highlighter joins neighbours of one style while the scoped pieces are split
                // by scope. Two adjacent pieces that match no rule, for instance, both take the
                // default style and must become one entry here.
                if (!want.empty() && want.back().first == st) {
                    want.back().second += p.text;
                } else {
                    want.emplace_back(st, p.text);
                }
            }
            std::vector<std::pair<Style, std::string>> got;
            for (const HighlightedPiece& p : styled.value()) got.emplace_back(p.style, std::string(p.text));
            EXPECT_TRUE(want == got);
        }
    }
}

}  // namespace
