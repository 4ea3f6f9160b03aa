#pragma once
// The Markdown emitter: one Markdown file into the body of a themed Morla
// document, or Markdown pieces (notebook cells) into one running fragment.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/warning.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/markdown/image.hpp"
#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit {

// What the engine hands an emitter beside the options.
struct EmitContext {
    std::uint64_t image_base = 1;   // the number of the first image under /inputs/
    std::uint32_t label_scope = 0;  // a merged file's number; 0 outside merges
    dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
};

}  // namespace dorvex_emit

namespace dorvex_emit::markdown {

// The input's display name and the folder relative images resolve against
// (none for pasted text).
struct MarkdownSource {
    std::string name;
    std::optional<std::filesystem::path> folder;
};

// A notebook cell's attachments: name to a bundle of MIME type to base64.
using Attachments = std::map<std::string, std::map<std::string, std::string>, std::less<>>;

// Never fails: every problem becomes output or a warning.
EmittedBody emit_markdown(std::string_view text, const MarkdownSource& source,
                          const dorvex_core::options::ConvertOptions& options, const EmitContext& context);

// The state that runs on between the Markdown pieces of one notebook.
struct MarkdownCarry {
    MarkdownCarry(const MarkdownSource& source, const dorvex_core::options::ConvertOptions& options,
                  const EmitContext& context);

    std::string plain;
    image::ImageRegistry images;
    std::vector<dorvex_core::Warning> warnings;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> heading_levels;
    std::uint64_t formula_fallbacks = 0;
    std::uint64_t formula_count = 0;
    std::uint64_t note_offset = 0;
    std::uint32_t label_scope = 0;
    dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
    MarkdownSource source;
    bool math_as_source = false;
    bool pdf_ua = false;
};

// Appends one piece's markup to `out`: no title, front matter or empty call.
void emit_markdown_fragment(MarkdownCarry& carry, std::string_view text, const Attachments* attachments,
                            mrl::Fragment& out);

struct Finished {
    std::vector<InputFile> inputs;
    std::string plain;
    std::vector<dorvex_core::Warning> warnings;
};
// Closes the carry after its last piece; `marks` are those of the fragment
// the pieces were written into.
Finished finish(MarkdownCarry&& carry, std::span<mrl::Mark> marks);

// A line feed unless the text is empty or ends (past U+FDD2) in one.
void end_line(std::string& text);

// Removes the formula markers U+FDD0 n U+FDD1 … U+FDD2 from the plain text
// and gives each mark whose plain range holds a marker number the byte
// range of its formula in the new text.
void resolve_plain_spans(std::string& plain, std::span<mrl::Mark> marks);

// The first heading with some text (any level; front matter skipped), and
// the first level-1 heading with some text, white space collapsed.
std::optional<std::string> first_heading_text(std::string_view markdown);
std::optional<std::string> first_h1_text(std::string_view markdown);

// Containers, spans and footnote bodies nest at most this deep; deeper
// content is written as its text.
inline constexpr std::uint32_t kMaxNesting = 48;
// What a block quote, a link, a task item and a super- or subscript take
// of that depth: the show rules, calls and layouts the theme nests for
// each, which share one bound of 64 when the document is laid out (a block
// quote's rule, its call and its block are three), so that content within
// the depth always renders.
inline constexpr std::uint32_t kQuoteNesting = 3;
inline constexpr std::uint32_t kLinkNesting = 2;
inline constexpr std::uint32_t kTaskNesting = 2;
inline constexpr std::uint32_t kScriptNesting = 3;

}  // namespace dorvex_emit::markdown
