#pragma once
// The context of one notebook emission, shared by the emitter and the
// writers of its cells and outputs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_emit/formats/notebook.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/mrl/fragment.hpp"
#include "dorvex_emit/mrl/write.hpp"

namespace dorvex_emit::formats::notebook {

struct NbWriter {
    NbWriter(const markdown::MarkdownSource& source, const dorvex_core::options::ConvertOptions& opts,
             const EmitContext& context)
        : state(source, opts, context), options(opts), ui_lang(context.lang) {}

    std::optional<std::string> widest;
    markdown::MarkdownCarry state;
    const dorvex_core::options::ConvertOptions& options;
    std::optional<std::string_view> lang;
    std::uint64_t trimmed_outputs = 0;
    std::uint64_t trimmed_lines = 0;
    std::uint64_t interactive_outputs = 0;
    std::uint64_t control_chars = 0;
    std::uint64_t escape_sequences = 0;
    std::uint32_t max_lines = 0;
    dorvex_core::i18n::Lang ui_lang = dorvex_core::i18n::Lang::En;
    bool show_code = true;
    bool show_outputs = true;
    bool prompts = true;
    bool respect_hidden = true;
    bool emitted = false;
};

// The prompt and widest-label arguments of a block in the gutter; the
// arguments point into the fragments held here.
struct PromptArgs {
    mrl::Fragment prompt, widest;
    void add(const NbWriter& w, std::optional<std::string_view> label, std::vector<mrl::Arg>& args) {
        if (label) {
            prompt = mrl::literal_fragment(*label);
            args.push_back({"prompt", &prompt});
        }
        if (w.widest) {
            widest = mrl::literal_fragment(*w.widest);
            args.push_back({"widest", &widest});
        }
    }
};

// A stream waiting for the next one of its kind.
struct PendingStream {
    bool is_stderr = false;
    std::string text;
};

void flush_stream(NbWriter& w, std::optional<PendingStream>& pending, mrl::Fragment& body);
// Writes into `body` and gives whether anything was written.
bool write_markdown_cell(NbWriter& w, std::string_view text, const markdown::Attachments* attachments,
                         mrl::Fragment& body);
void write_text_output(NbWriter& w, std::string_view style, std::optional<std::string_view> label,
                       std::optional<std::string_view> title, std::string_view text, mrl::Fragment& body);
void write_rich_output(NbWriter& w, const Json& data, const Json& metadata,
                       std::optional<std::string_view> label, mrl::Fragment& body);
// "#block([#dvx-nb-label(...)])" ahead of output in the document's flow;
// nothing without a label or a gutter.
void write_label_block(NbWriter& w, std::optional<std::string_view> label, mrl::Fragment& body);

// A text/html output: true when it was shown from its HTML.
bool write_html_output(NbWriter& w, std::string_view html, std::optional<std::string_view> label,
                       mrl::Fragment& body);

}  // namespace dorvex_emit::formats::notebook
