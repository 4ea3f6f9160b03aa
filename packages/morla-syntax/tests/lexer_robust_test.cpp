// The lexer never fails and loses nothing: arbitrary text in every mode
// splits into non-empty tokens whose texts give back the input. Also checks
// our grapheme clusters against ICU's break iterator.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include "lexer_unicode.hpp"
#include "morla_syntax/lexer.hpp"

namespace {

using morla_syntax::Lexer;
using morla_syntax::LexMode;
using morla_syntax::SyntaxKind;
namespace nd = morla_syntax::node;

// Pieces that exercise every rule, and text that is merely unusual.
const std::vector<std::string> kPieces = {
    "a",
    "Z",
    "h",
    "http://",
    "https://x.",
    "0",
    "7",
    "0x",
    "0b1",
    "e",
    "em",
    "pt",
    "_",
    "-",
    "--",
    ".",
    "..",
    "*",
    "/",
    "//",
    "/*",
    "*/",
    "\\",
    "\\u{",
    "}",
    "{",
    "[",
    "]",
    "(",
    ")",
    "<",
    ">",
    "@",
    "#",
    "#!",
    "$",
    "&",
    "|",
    "~",
    "=",
    "!",
    "?",
    "'",
    "\"",
    ":",
    ";",
    ",",
    "+",
    "%",
    "^",
    "`",
    "``",
    "```",
    " ",
    "  ",
    "\t",
    "\n",
    "\r",
    "\r\n",
    "\x0B",
    "\x0C",
    "\u0085",
    "\u00A0",
    "\u2028",
    "\u3000",
    "\u00e9",
    "e\u0301",
    "\u0301",
    "\u4e2d",
    "\u3042",
    "\uAC00",
    "\u1100\u1161",
    "\u0661",
    "\u2212",
    "\u221A",
    "\u27e8",
    "\u27e9",
    "\U0001F600",
    "\U0001F469\u200D\U0001F4BB",
    "\U0001F1E9",
    "\u200D",
    "\u0600",
    "\u0915\u094D",
    "\U0010FFFF",
    "\x01",
    "\x7F",
};

// Joins 0 to 40 random pieces, so the result can be empty. The pieces are whole UTF-8 sequences,
// and the joined text is therefore valid UTF-8 too. A fixed seed repeats the run, but the standard
// leaves the distributions to the library, so another standard library may draw other texts.
std::string junk(std::mt19937& rng) {
    std::uniform_int_distribution<std::size_t> count(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
    std::string s;
    for (std::size_t n = count(rng); n > 0; --n) s += kPieces[pick(rng)];
    return s;
}

// Lexes all of `text`, choosing each token's mode with `mode_of`; checks
// progress and losslessness.
template <class ModeOf>
void lex_all(const std::string& text, ModeOf mode_of) {
    Lexer lexer(text, LexMode::Markup);
    std::string joined;
    // Bounds the loop in case the lexer does not reach the end. Tokens take at least one byte, so
    // 3 bytes need at most 3 tokens and the End, 4 calls; the loop allows 5.
    for (std::size_t guard = 0; guard <= text.size() + 1; ++guard) {
        // Set before each token, so the mode can change at any token boundary, as it does when a
        // parser drives the lexer.
        lexer.set_mode(mode_of(guard));
        std::size_t before = lexer.cursor();
        auto [kind, node] = lexer.next();
        ASSERT_EQ(kind, nd::node_kind(node));
        if (kind == SyntaxKind::End) {
            // End may come only when the whole input is used up.
            ASSERT_EQ(before, text.size());
            ASSERT_EQ(joined, text);
            return;
        }
        // A token of zero bytes would keep a parser in place for ever.
        ASSERT_GT(lexer.cursor(), before) << "no progress in: " << text;
        ASSERT_EQ(nd::node_len(node), lexer.cursor() - before);
        auto full = nd::node_full_text(node);
        ASSERT_EQ(full.view(), std::string_view(text).substr(before, lexer.cursor() - before));
        joined += full.view();
        // Collecting diagnostics must be possible on every token.
        auto errs = nd::node_errors(node);
        // Errors are present exactly on Error tokens. Warnings may sit on other tokens and are not
        // checked.
        ASSERT_EQ(errs.errors.empty(), kind != SyntaxKind::Error);
    }
    FAIL() << "more tokens than bytes in: " << text;
}

TEST(LexerRobust, JunkInEveryMode) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 3000; ++i) {
        std::string text = junk(rng);
        for (LexMode mode : {LexMode::Markup, LexMode::Math, LexMode::Code}) {
            lex_all(text, [mode](std::size_t) { return mode; });
            // A fatal failure in lex_all returns from lex_all alone, so the loop has to stop
            // itself.
            if (HasFatalFailure()) return;
        }
        std::uint32_t seed = rng();
        // Picks a mode per token from one random number. The shift is at most 29, which leaves
        // three bits of the 32. With seed 5 the first four tokens get modes 2, 2, 1 and 0. The
        // cast relies on the modes being numbered 0 to 2.
        lex_all(text, [seed](std::size_t k) { return static_cast<LexMode>((seed >> (k % 30)) % 3); });
        if (HasFatalFailure()) return;
    }
}

TEST(LexerRobust, ColumnNeverExceedsText) {
    std::mt19937 rng(7);
    for (int i = 0; i < 500; ++i) {
        std::string text = junk(rng);
        // Goes one past the end and also hits offsets inside characters. A column counts
        // characters, of which there are no more than bytes.
        for (std::size_t off = 0; off <= text.size() + 1; ++off) {
            ASSERT_LE(Lexer::column(text, off), text.size());
        }
    }
}

// ICU's extended grapheme cluster boundaries, as byte offsets.
std::vector<std::size_t> icu_boundaries(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText ut = UTEXT_INITIALIZER;
    // Over a UTF-8 UText the iterator reports byte offsets, which can be compared directly with
    // those of grapheme_end.
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    it->setText(&ut, status);
    std::vector<std::size_t> out;
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
        out.push_back(std::size_t(b));
    utext_close(&ut);
    return out;
}

TEST(LexerUnicode, GraphemeClustersMatchIcu) {
    std::mt19937 rng(99);
    for (int i = 0; i < 3000; ++i) {
        std::string text = junk(rng);
        if (text.empty()) continue;
        std::vector<std::size_t> ours{0};
        // The loop has no step of its own: it ends because grapheme_end moves past pos. The last
        // boundary is the text size, which ICU reports as well.
        for (std::size_t pos = 0; pos < text.size();) {
            pos = morla_syntax::lexer::uni::grapheme_end(text, pos);
            ours.push_back(pos);
        }
        ASSERT_EQ(ours, icu_boundaries(text)) << text;
    }
}

}  // namespace
