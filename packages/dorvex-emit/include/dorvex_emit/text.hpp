#pragma once
// Plain text and code listings as Morla source. Plain text is cut into pages
// at form feeds, then into paragraphs (Document style) or raw blocks
// (Monospace) of at most 200 lines and 64 KiB; a listing is a header and one
// code block. The templates decide every detail of layout.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/warning.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit::text {

// The most lines one paragraph or raw block of plain text holds.
inline constexpr std::size_t CHUNK_LINES = 200;
// The most bytes of text one paragraph, raw block or listing line holds: a
// longer line is cut into pieces, which laying out one huge paragraph would
// otherwise take hundreds of megabytes for.
inline constexpr std::size_t PIECE_BYTES = 65'536;
// Where a cut looks back for a space to break at.
inline constexpr std::size_t CUT_SPACE_WINDOW = 1'024;

// The line with every tab replaced by the spaces up to the next multiple of
// `tab_width` (at least 1), columns counted in Unicode scalar values.
std::string expand_tabs(std::string_view line, unsigned tab_width);
// The same, appended to `out`.
void append_expanded(std::string& out, std::string_view line, unsigned tab_width);

// The byte length of the first piece of a line longer than PIECE_BYTES: at
// most PIECE_BYTES, ending at a grapheme boundary, just after the last space
// of its last CUT_SPACE_WINDOW bytes when there is one. The line's length
// when it is not longer.
std::size_t first_piece(std::string_view line);

// The pages of a text, the stretches between form feeds, each a list of
// lines that are views into the text. A page after the first loses one line
// feed at its start, every page one at its end.
using Page = std::vector<std::string_view>;
std::vector<Page> text_pages(std::string_view text);

// "#pagebreak(weak: true)" before every page but the first.
void write_page_break(mrl::Fragment& out, std::size_t page);

// One chunk of a Document-style paragraph: its lines (each at most
// PIECE_BYTES once expanded) joined by #linebreak(), each tab-expanded with
// its leading spaces made no-break; the lines also go to `plain`.
void write_text_lines(mrl::Fragment& out, std::span<const std::string_view> lines, unsigned tab_width,
                      std::string& plain);

// A text file (or pasted text) as a Document-style or Monospace body; any
// style other than Monospace is Document. Never fails.
EmittedBody emit_text(std::string_view text, std::string_view name, std::uint8_t tab_width,
                      dorvex_core::options::TextStyle style, const EmitContext& context);

// Code ready to be set: tab-expanded lines joined by LF (one final LF
// dropped), form feed, U+2028 and U+2029 made visible.
struct PreparedCode {
    std::string text;
    std::uint64_t line_count = 0;
    // Boxes of 8 characters for long tokens when they hold more than
    // 100,000 characters in all, else 1.
    unsigned group = 1;
    // At most 10,000 characters on the widest line and 1 MiB in all.
    bool highlight = true;
};
PreparedCode prepare_code(std::string_view text, unsigned tab_width);

// "Python · 12 lines": the language's display name, or the extension in
// upper case when the listing table lacks it.
std::string code_header_info(std::string_view ext, std::uint64_t line_count, dorvex_core::i18n::Lang lang);

// What the pretty-printing of a JSON or XML-family listing did: the
// re-indented text, or the warning of a file that isn't well formed.
struct CodeView {
    std::optional<std::string> text;
    std::optional<dorvex_core::Warning> warning;
};
CodeView prettify_code_view(std::string_view name, std::string_view ext, std::string_view text,
                            const dorvex_core::options::ConvertOptions& options);

// A code file (or a data file in Code view) as a listing. `name` is the
// file name, `ext` its extension as written (empty for none). When
// `reindented` is given it tells whether the JSON or XML was shown
// re-indented. Never fails.
EmittedBody emit_code(std::string_view text, std::string_view name, std::string_view ext,
                      const dorvex_core::options::ConvertOptions& options, const EmitContext& context,
                      bool* reindented = nullptr);

}  // namespace dorvex_emit::text
