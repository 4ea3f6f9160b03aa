// What plain text and listings do to a line: tabs expanded, and a line too
// long for one paragraph cut into pieces.
#include <algorithm>
#include <cstring>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/text.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::text {

namespace {

// One iterator per thread, reused: making one costs far more than a lookup.
struct Graphemes {
    std::unique_ptr<icu::BreakIterator> it;
    Graphemes() {
        UErrorCode status = U_ZERO_ERROR;
        it.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
    }
};

// The start of the character that holds byte `i`, or `i` at a character
// start.
std::size_t char_start(std::string_view s, std::size_t i) {
    while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

}  // namespace

void append_expanded(std::string& out, std::string_view line, unsigned tab_width) {
    const unsigned width = tab_width == 0 ? 1 : tab_width;
    std::size_t column = 0, at = 0;
    while (true) {
        const void* tab = std::memchr(line.data() + at, '\t', line.size() - at);
        const std::size_t end = tab ? static_cast<const char*>(tab) - line.data() : line.size();
        const std::string_view run = line.substr(at, end - at);
        out.append(run);
        if (!tab) return;
        column += dorvex_core::unicode_text::char_count(run);
        const std::size_t spaces = width - column % width;
        out.append(spaces, ' ');
        column += spaces;
        at = end + 1;
    }
}

std::string expand_tabs(std::string_view line, unsigned tab_width) {
    std::string out;
    out.reserve(line.size());
    append_expanded(out, line, tab_width);
    return out;
}

std::size_t first_piece(std::string_view line) {
    if (line.size() <= PIECE_BYTES) return line.size();
    thread_local Graphemes graphemes;
    std::size_t cut = char_start(line, PIECE_BYTES);
    icu::BreakIterator* it = graphemes.it.get();
    UText ut = UTEXT_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    if (it) {
        // Whether a piece may end somewhere depends on what stands before
        // and on the character after: a little past the piece is enough.
        const std::size_t window = std::min(line.size(), PIECE_BYTES + 64);
        utext_openUTF8(&ut, line.data(), static_cast<int64_t>(window), &status);
        if (U_SUCCESS(status)) it->setText(&ut, status);
        if (U_FAILURE(status)) it = nullptr;
    }
    if (it) {
        const int32_t b = it->preceding(static_cast<int32_t>(PIECE_BYTES + 1));
        // A cluster longer than a piece is cut between its characters.
        if (b > 0) cut = static_cast<std::size_t>(b);
    }
    const std::size_t floor = cut > CUT_SPACE_WINDOW ? cut - CUT_SPACE_WINDOW : 0;
    for (std::size_t i = cut; i > floor; --i) {
        if (line[i - 1] != ' ') continue;
        // After a space an ASCII character always starts a cluster; a
        // combining mark would belong to the space.
        if (i == cut || static_cast<unsigned char>(line[i]) < 0x80 ||
            (it && it->isBoundary(static_cast<int32_t>(i)))) {
            cut = i;
            break;
        }
    }
    if (it) utext_close(&ut);
    return cut;
}

}  // namespace dorvex_emit::text
