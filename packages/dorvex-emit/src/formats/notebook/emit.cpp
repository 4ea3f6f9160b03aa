// A parsed notebook as the body of one document: Markdown cells through the
// document's Markdown state, code cells as input blocks beside their prompts,
// their outputs by the writers, raw cells behind a rule.
#include <string>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_text/decode.hpp"
#include "formats/notebook/writer.hpp"
#include "morla_utils/ascii.hpp"

namespace dorvex_emit::formats::notebook {
namespace {

using dorvex_core::i18n::Lang;
using mrl::Arg;
using mrl::Fragment;

bool blank(std::string_view s) { return dorvex_core::unicode_text::trim(s).empty(); }

// Counts UTF-8 code points by skipping continuation bytes (those of the form 10xxxxxx), so "é"
// counts as 1 although it takes two bytes. Label widths are compared with this because a byte
// count would make translated labels look wider than they are.
std::size_t scalar_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// A missing key or a value that isn't a string gives false. Surrounding whitespace and ASCII case
// don't matter, so " Text/Markdown " matches.
bool is_markdown_mime(const Json& metadata, std::string_view key) {
    auto it = metadata.find(key);
    if (it == metadata.end() || !it->is_string()) return false;
    return morla_utils::ascii_iequals(dorvex_core::unicode_text::trim(it->get_ref<const std::string&>()),
                                      "text/markdown");
}

// One matching key is enough, even when the other names a different type.
bool raw_is_markdown(const Json& metadata) {
    return is_markdown_mime(metadata, "format") || is_markdown_mime(metadata, "raw_mimetype");
}

// Drops the whole run of final newlines, not just one: "a\n\n" becomes "a". It stops at the first
// other byte, so trailing spaces stay.
void strip_trailing_lf(std::string& s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
}

// The output's own count wins, and the cell's count stands in only when the output has none. A
// count of 0 is still a count.
std::optional<std::uint64_t> result_count(const NbRich& r, const NbCode& cell) {
    return r.execution_count ? r.execution_count : cell.execution_count;
}

// The search starts from the blank input label, so a string comes back even for a notebook without
// code cells. The skips must match those in emit_notebook and write_outputs, or the gutter would
// be sized for a label that isn't shown.
std::optional<std::string> widest_label(const Notebook& nb, Lang lang, bool show_outputs,
                                        bool respect_hidden) {
    std::string widest = in_label(lang, std::nullopt);
    std::size_t width = scalar_count(widest);
    auto offer = [&](std::string label) {
        const std::size_t n = scalar_count(label);
        // Only a strictly wider label replaces the current one. With counts 7, 12 and 15, the
        // label for 12 displaces the one for 7 by its extra digit, and the label for 15 ties and
        // is ignored.
        if (n > width) {
            width = n;
            widest = std::move(label);
        }
    };
    for (const NbCell& c : nb.cells) {
        const NbCode* code = std::get_if<NbCode>(&c);
        if (!code) continue;
        const CellHidden hidden = hidden_flags(code->metadata, respect_hidden);
        // This passes over the outputs as well: write_outputs gives results no label when the
        // input of their cell is hidden.
        if (hidden.hide_input) continue;
        offer(in_label(lang, code->execution_count));
        if (!show_outputs || hidden.hide_outputs) continue;
        for (const NbOutput& o : code->outputs)
            if (const NbRich* r = std::get_if<NbRich>(&o); r && r->is_result)
                offer(out_label(lang, result_count(*r, *code)));
    }
    return widest;
}

// Writes the source as a raw block in the notebook's language. Removed control characters are
// counted before the blank check, so a cell that ends up writing nothing still contributes to the
// warning.
void write_input(NbWriter& w, const NbCode& cell, Fragment& body) {
    auto [source, removed] = dorvex_text::clean_text(cell.source);
    w.control_chars += removed;
    strip_trailing_lf(source);
    if (blank(source)) return;
    PromptArgs gutter;
    std::vector<Arg> args;
    std::optional<std::string> label;
    // Without prompts the label stays unset, but gutter.add is called all the same and decides
    // which arguments the block gets.
    if (w.prompts) label = in_label(w.ui_lang, cell.execution_count);
    gutter.add(w, label, args);
    mrl::end_block(body);
    body.text += "#dvx-nb-input";
    // The parentheses are left out when there are no arguments; the bracketed source then follows
    // the function name directly.
    if (!args.empty()) mrl::write_args(body, args);
    Fragment raw;
    mrl::write_raw(raw, source, w.lang, true);
    mrl::append_bracketed(body, std::move(raw));
    // The plain text receives the source itself, without markup, in the same order as the body.
    w.state.plain += source;
    markdown::end_line(w.state.plain);
    w.emitted = true;
}

// "ValueError" and "bad input" give "ValueError: bad input"; with one of them blank, the other
// stands alone without the colon. When both are blank the result trims to nothing, and
// write_outputs then passes no title.
std::string error_heading(const NbError& e) {
    const bool name = !blank(e.ename), value = !blank(e.evalue);
    if (name && value) return e.ename + ": " + e.evalue;
    if (value) return e.evalue;
    return e.ename;
}

// Neighbouring stream chunks of the same kind are gathered into one block: stdout "a", stdout "b",
// stderr "c" become one stdout block "ab" and one stderr block "c". Merging first also makes the
// line limit apply to the whole run instead of each chunk.
void write_outputs(NbWriter& w, const NbCode& cell, const CellHidden& hidden, Fragment& body) {
    std::optional<PendingStream> pending;
    for (const NbOutput& o : cell.outputs) {
        if (const NbStream* s = std::get_if<NbStream>(&o)) {
            if (pending && pending->is_stderr == s->is_stderr) {
                pending->text += s->text;
            } else {
                // A change between stdout and stderr closes the run before it. For the first chunk
                // nothing is pending and the flush does nothing.
                flush_stream(w, pending, body);
                pending = PendingStream{s->is_stderr, s->text};
            }
        } else if (const NbRich* r = std::get_if<NbRich>(&o)) {
            // The gathered stream has to be written before this output, or the blocks would change
            // places.
            flush_stream(w, pending, body);
            std::optional<std::string> label;
            // Only execution results carry a label, and only beside a visible input; plain display
            // data has none.
            if (w.prompts && r->is_result && !hidden.hide_input)
                label = out_label(w.ui_lang, result_count(*r, cell));
            write_rich_output(w, r->data, r->metadata, label, body);
        } else {
            const NbError& e = std::get<NbError>(o);
            flush_stream(w, pending, body);
            // Heading and traceback are cleaned separately because they go to different arguments.
            // Their counts are added here, since write_text_output expects cleaned text and counts
            // no removals.
            CleanOutput heading = clean_output(error_heading(e));
            std::string joined;
            for (std::size_t i = 0; i < e.traceback.size(); ++i) {
                if (i > 0) joined += '\n';
                joined += e.traceback[i];
            }
            CleanOutput trace = clean_output(joined);
            w.control_chars += heading.control_chars + trace.control_chars;
            w.escape_sequences += heading.escape_sequences + trace.escape_sequences;
            // A view into heading.text, so heading has to stay alive until write_text_output
            // returns.
            const std::string_view title = dorvex_core::unicode_text::trim(heading.text);
            write_text_output(w, "error", std::nullopt,
                              title.empty() ? std::nullopt : std::optional<std::string_view>(title),
                              trace.text, body);
        }
    }
    // Writes a run that reaches the end of the outputs, which no later output would have flushed.
    flush_stream(w, pending, body);
}

// The comparison is exact, case included. Anything but an array gives false, and elements that
// aren't strings are passed over.
bool has_string(const Json& tags, std::string_view s) {
    if (!tags.is_array()) return false;
    for (const Json& t : tags)
        if (t.is_string() && t.get_ref<const std::string&>() == s) return true;
    return false;
}

// Only a JSON true counts; the string "true" or the number 1 gives false.
bool true_in(const Json& object, std::string_view key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// What the kernel languages are highlighted as.
struct KernelRow {
    // Matched as a whole, ignoring ASCII case, so rows need no spelling variants in capitals.
    std::string_view name;
    std::string_view tag;
};
// Scanned from the top by kernel_lang, with no prefix matching: "c++17" is found through its own
// row, while "c++20" has no row and gets no highlighting. A new alias needs a row of its own.
constexpr KernelRow KERNEL_LANGS[] = {
    {"python", "python"},
    {"python3", "python"},
    {"python2", "python"},
    {"ipython", "python"},
    {"ipython3", "python"},
    {"r", "r"},
    {"julia", "julia"},
    {"javascript", "js"},
    {"node", "js"},
    {"nodejs", "js"},
    {"typescript", "ts"},
    {"sql", "sql"},
    {"bash", "bash"},
    {"sh", "bash"},
    {"shell", "bash"},
    {"zsh", "bash"},
    {"powershell", "powershell"},
    {"pwsh", "powershell"},
    {"c", "c"},
    {"c++", "cpp"},
    {"cpp", "cpp"},
    {"c++11", "cpp"},
    {"c++14", "cpp"},
    {"c++17", "cpp"},
    {"c#", "cs"},
    {"csharp", "cs"},
    {"java", "java"},
    {"kotlin", "kotlin"},
    {"scala", "scala"},
    {"go", "go"},
    {"rust", "rust"},
    {"ruby", "ruby"},
    {"php", "php"},
    {"perl", "perl"},
    {"lua", "lua"},
    {"swift", "swift"},
    {"haskell", "haskell"},
    {"matlab", "matlab"},
    {"octave", "matlab"},
};

}  // namespace

// A missing count has its own message, while a count of 0 is printed as a number.
std::string in_label(Lang lang, std::optional<std::uint64_t> count) {
    if (!count) return dorvex_core::i18n::t(lang, "pdf.nb.in_blank");
    const std::string n = std::to_string(*count);
    return dorvex_core::i18n::t(lang, "pdf.nb.in", {{"n", n}});
}

// Unlike the input label there is no separate blank message: a missing count puts a single space
// where the number would go.
std::string out_label(Lang lang, std::optional<std::uint64_t> count) {
    const std::string n = count ? std::to_string(*count) : std::string(" ");
    return dorvex_core::i18n::t(lang, "pdf.nb.out", {{"n", n}});
}

// Turns cell metadata into the three switches the emitters read. Without respect_hidden, or with
// metadata that is empty or not an object, the defaults come back unchanged.
CellHidden hidden_flags(const Json& metadata, bool respect_hidden) {
    CellHidden out;
    if (!respect_hidden || !metadata.is_object() || metadata.empty()) return out;
    const auto tags = metadata.find("tags");
    const Json none;
    const Json& tag_list = tags == metadata.end() ? none : *tags;
    // This tag overrides everything else, so the other keys needn't be read.
    if (has_string(tag_list, "remove-cell")) return {true, true, true};
    const auto jupyter_it = metadata.find("jupyter");
    const Json empty = Json::object();
    const Json& jupyter = jupyter_it != metadata.end() && jupyter_it->is_object() ? *jupyter_it : empty;
    const auto view = metadata.find("cellView");
    const bool form =
        view != metadata.end() && view->is_string() && view->get_ref<const std::string&>() == "form";
    const bool source_hidden = true_in(jupyter, "source_hidden");
    out.hide_input = form || has_string(tag_list, "remove-input") || source_hidden;
    // Only Markdown and raw cells look at hide_cell. A source_hidden flag therefore drops those
    // cells whole but takes just the input from a code cell, and "remove-input" alone leaves a
    // Markdown cell in place.
    out.hide_cell = source_hidden;
    out.hide_outputs = has_string(tag_list, "remove-output") || true_in(jupyter, "outputs_hidden");
    return out;
}

// A notebook that names no language is taken as Python, but one that names an unknown language
// gets no tag at all. The returned view points at static text, so it doesn't depend on the
// argument's lifetime.
std::optional<std::string_view> kernel_lang(std::optional<std::string_view> language) {
    if (!language) return std::string_view("python");
    const std::string_view name = dorvex_core::unicode_text::trim(*language);
    for (const KernelRow& row : KERNEL_LANGS)
        if (morla_utils::ascii_iequals(name, row.name)) return row.tag;
    return std::nullopt;
}

// Tries the notebook's own title, then the first level-one heading in its Markdown cells, then the
// fallback. A title that cleans to nothing counts as missing.
std::string notebook_title(const Notebook& nb, std::string_view fallback) {
    std::string candidate;
    if (nb.title) candidate = std::string(dorvex_core::unicode_text::trim(clean_output(*nb.title).text));
    if (candidate.empty()) {
        bool found = false;
        for (const NbCell& c : nb.cells)
            if (const NbMarkdown* m = std::get_if<NbMarkdown>(&c))
                if (std::optional<std::string> h1 = markdown::first_h1_text(m->source)) {
                    candidate = std::move(*h1);
                    found = true;
                    break;
                }
        if (!found) candidate = std::string(fallback);
    }
    // The heading and the fallback haven't been cleaned yet at this point, so every candidate
    // passes through here.
    return std::string(dorvex_core::unicode_text::trim(clean_output(candidate).text));
}

// The switches and the label width are settled first because the cell writers read them from w.
// After the loop, the warnings are added and the state is finished.
EmittedBody emit_notebook(const Notebook& nb, const markdown::MarkdownSource& source,
                          const dorvex_core::options::ConvertOptions& options, const EmitContext& context) {
    NbWriter w(source, options, context);
    w.show_code = options.nb_code == dorvex_core::options::NbCode::Show;
    w.show_outputs = options.nb_outputs == dorvex_core::options::NbOutputs::Show;
    // Prompts belong to the code blocks, so hiding the code turns them off for the outputs too.
    w.prompts = options.nb_prompts && w.show_code;
    w.respect_hidden = options.nb_respect_hidden;
    w.max_lines = options.nb_output_max_lines;
    w.lang = kernel_lang(nb.language ? std::optional<std::string_view>(*nb.language) : std::nullopt);
    // Has to be known before the first cell is written, since cells share one width and
    // write_label_block writes nothing without it.
    if (w.prompts) w.widest = widest_label(nb, w.ui_lang, w.show_outputs, w.respect_hidden);

    Fragment body;
    for (const NbCell& c : nb.cells) {
        if (const NbMarkdown* m = std::get_if<NbMarkdown>(&c)) {
            if (hidden_flags(m->metadata, w.respect_hidden).hide_cell) continue;
            write_markdown_cell(w, m->source, &m->attachments, body);
        } else if (const NbRaw* r = std::get_if<NbRaw>(&c)) {
            if (hidden_flags(r->metadata, w.respect_hidden).hide_cell) continue;
            if (raw_is_markdown(r->metadata)) {
                // Raw cells have no attachments in the model, hence the null.
                write_markdown_cell(w, r->source, nullptr, body);
                continue;
            }
            auto [text, removed] = dorvex_text::clean_text(r->source);
            w.control_chars += removed;
            strip_trailing_lf(text);
            if (blank(text)) continue;
            mrl::end_block(body);
            // The argument holds this fragment's address, so it must live until write_call has
            // run.
            const Fragment lit = mrl::literal_fragment(text);
            const Arg args[] = {{"", &lit}};
            mrl::write_call(body, "dvx-nb-raw", args);
            w.state.plain += text;
            markdown::end_line(w.state.plain);
            w.emitted = true;
        } else {
            const NbCode& code = std::get<NbCode>(c);
            const CellHidden hidden = hidden_flags(code.metadata, w.respect_hidden);
            // Input and outputs are switched independently: a cell with hidden input can still
            // show its outputs.
            if (w.show_code && !hidden.hide_input) write_input(w, code, body);
            if (w.show_outputs && !hidden.hide_outputs) write_outputs(w, code, hidden, body);
        }
    }

    // The warnings must be in the state before markdown::finish takes it over below.
    if (w.trimmed_outputs > 0)
        w.state.warnings.push_back(
            dorvex_core::Warning::NotebookOutputTrimmed{w.trimmed_outputs, w.trimmed_lines});
    if (w.interactive_outputs > 0)
        w.state.warnings.push_back(dorvex_core::Warning::NotebookInteractiveOutput{w.interactive_outputs});
    if (w.control_chars > 0)
        w.state.warnings.push_back(dorvex_core::Warning::ControlCharsRemoved{w.control_chars, 0});
    // Covers a notebook with no cells as well as one whose cells were all hidden or blank.
    if (!w.emitted) body.text = "#dvx-empty()";

    EmittedBody out;
    out.title = notebook_title(nb, source.name);
    // Reads body.marks, so it has to come before body is moved into the result.
    markdown::Finished finished = markdown::finish(std::move(w.state), body.marks);
    out.body = std::move(body);
    out.inputs = std::move(finished.inputs);
    out.plain = std::move(finished.plain);
    out.warnings = std::move(finished.warnings);
    out.lang = context.lang;
    out.kind = dorvex_core::SourceKind::Notebook;
    return out;
}

// Adds up text sizes in bytes without emitting anything. Hidden-cell metadata isn't consulted and
// image data isn't counted, so the sum is an estimate and not the size of the output.
std::uint64_t estimate_size(const Notebook& nb, const NotebookSizeOptions& options) {
    const std::uint32_t n = options.max_output_lines;
    std::uint64_t total = 0;
    for (const NbCell& c : nb.cells) {
        if (const NbMarkdown* m = std::get_if<NbMarkdown>(&c)) {
            total += m->source.size();
        } else if (const NbRaw* r = std::get_if<NbRaw>(&c)) {
            total += r->source.size();
        } else {
            const NbCode& code = std::get<NbCode>(c);
            if (options.show_code) total += code.source.size();
            if (!options.show_outputs) continue;
            for (const NbOutput& o : code.outputs) {
                if (const NbStream* s = std::get_if<NbStream>(&o)) {
                    total += limited_len(s->text, n);
                } else if (const NbRich* rich = std::get_if<NbRich>(&o)) {
                    // An output is shown in one of its forms, so the largest candidate counts and
                    // not their sum: 200 bytes of plain text beside 900 bytes of HTML add 900.
                    std::uint64_t best = 0;
                    if (auto j = rich->data.find("application/json"); j != rich->data.end()) {
                        // Dumping throws when a string holds invalid UTF-8; the JSON form then
                        // counts as 0 and the other forms still compete.
                        try {
                            best = j->dump().size();
                        } catch (const nlohmann::json::exception&) {
                        }
                    }
                    for (std::string_view mime : {"text/plain", "text/html", "text/markdown", "text/latex"}) {
                        auto v = rich->data.find(mime);
                        if (v == rich->data.end()) continue;
                        std::uint64_t len = 0;
                        // A plain string is measured in place, which saves the copy mime_text
                        // would return for it.
                        if (v->is_string()) {
                            len = limited_len(v->get_ref<const std::string&>(), n);
                        } else if (std::optional<std::string> t = mime_text(*v)) {
                            len = limited_len(*t, n);
                        }
                        best = std::max(best, len);
                    }
                    total += best;
                } else {
                    const NbError& e = std::get<NbError>(o);
                    // Joined the way write_outputs joins it, so the line limit meets the same
                    // lines.
                    std::string joined;
                    for (std::size_t i = 0; i < e.traceback.size(); ++i) {
                        if (i > 0) joined += '\n';
                        joined += e.traceback[i];
                    }
                    total += e.ename.size() + e.evalue.size() + limited_len(joined, n);
                }
            }
        }
    }
    return total;
}

}  // namespace dorvex_emit::formats::notebook
