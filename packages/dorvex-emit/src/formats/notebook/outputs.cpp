// The writers of a notebook's Markdown cells and outputs.
#include <string>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/markdown/image.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_text/decode.hpp"
#include "formats/notebook/writer.hpp"
#include "morla_utils/hash.hpp"

namespace dorvex_emit::formats::notebook {
namespace {

using dorvex_core::i18n::Lang;
using mrl::Arg;
using mrl::Fragment;

bool blank(std::string_view s) { return dorvex_core::unicode_text::trim(s).empty(); }

// A fragment of only line breaks and whitespace would add an empty block. The marker is 12 bytes
// long; compare() clips at the end of the text, so a shorter tail simply doesn't match.
bool blank_without_linebreaks(std::string_view s) {
    std::string rest;
    rest.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s.compare(i, 12, "#linebreak()") == 0) {
            i += 12;
            continue;
        }
        rest += s[i++];
    }
    return blank(rest);
}

// Keeps the plain text in step with the body; callers use it for each piece in the order in which
// it is shown.
void plain_line(NbWriter& w, std::string_view text) {
    w.state.plain += text;
    markdown::end_line(w.state.plain);
}

// The note is split so that the option name can be emphasised. Joined in order, the three parts
// give the full sentence, and an empty option means there was nothing to emphasise.
struct NoteParts {
    std::string before;
    std::string option;
    std::string after;
};

// For a translation such as "More: {option}." the parts are "More: ", the option's translated name
// and ".". A translation without the placeholder goes whole into the first part.
NoteParts trimmed_note_parts(Lang lang, std::uint64_t hidden) {
    const std::string text = dorvex_core::i18n::t_count(lang, "pdf.nb.trimmed", hidden);
    const std::size_t at = text.find("{option}");
    if (at == std::string::npos) return {text, {}, {}};
    // The 8 is the length of "{option}".
    return {text.substr(0, at), dorvex_core::i18n::t(lang, "options.nb_output_max_lines"),
            text.substr(at + 8)};
}

// [#"before"#emph[#"option"]#"after"]
Fragment note_content(const NoteParts& parts) {
    // The content is built on its own first because append_bracketed wraps a finished fragment.
    Fragment inner;
    mrl::write_text(inner, parts.before);
    if (!parts.option.empty()) {
        inner.text += "#emph[";
        mrl::write_text(inner, parts.option);
        inner.text += ']';
    }
    mrl::write_text(inner, parts.after);
    Fragment out;
    mrl::append_bracketed(out, std::move(inner));
    return out;
}

// Counts one output and all its hidden lines: two outputs leaving out 5 and 8 lines make 2 and 13.
// The note also goes into the plain text.
void count_trimmed(NbWriter& w, const NoteParts& parts, std::uint64_t hidden) {
    plain_line(w, parts.before + parts.option + parts.after);
    ++w.trimmed_outputs;
    w.trimmed_lines += hidden;
}

// "#dvx-nb-rich" with the prompt and gutter when there are any.
void open_rich(NbWriter& w, std::optional<std::string_view> label, Fragment& body) {
    // This leaves the call unfinished. The caller has to append its bracketed content or image
    // block directly afterwards, with nothing in between.
    mrl::end_block(body);
    body.text += "#dvx-nb-rich";
    PromptArgs gutter;
    std::vector<Arg> args;
    gutter.add(w, label, args);
    if (!args.empty()) mrl::write_args(body, args);
}

void add_clean_counts(NbWriter& w, const CleanOutput& c) {
    w.control_chars += c.control_chars;
    w.escape_sequences += c.escape_sequences;
}

// The image kinds: registered under a key that hashes the data, so that the
// same picture shown twice is one file.
bool write_image(NbWriter& w, const Json& value, const Json& metadata, std::string_view mime,
                 std::optional<std::string_view> label, Fragment& body) {
    // Each failure returns before open_rich, so body is unchanged and the next form of the output
    // can be tried.
    std::optional<std::string> text = mime_text(value);
    if (!text) return false;
    const morla_utils::Hash128 h = morla_utils::hash128_bytes(text->data(), text->size());
    char hex[33];
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(h.hi),
                  static_cast<unsigned long long>(h.lo));
    // The type is part of the key, so equal data under two types makes two entries.
    const std::string key = "nb-output:" + std::string(mime) + ";" + hex;
    markdown::image::ImagePayload payload = std::string_view(*text);
    // An SVG output is the picture's own markup and goes in as bytes. The other kinds are handed
    // over as text, which is how Jupyter stores binary images, in base64.
    if (mime == "image/svg+xml")
        payload = markdown::image::Bytes(std::vector<std::uint8_t>(text->begin(), text->end()));
    auto resolved = markdown::image::resolve_image(w.state.images, key, payload, mime);
    if (resolved.is_err()) return false;
    const markdown::image::ResolvedImage& img = resolved.value();
    std::optional<PixelSize> natural;
    if (img.size_known) natural = PixelSize{img.width, img.height};
    const std::optional<PixelSize> px = output_image_size(metadata, mime, natural);
    const Fragment path = mrl::literal_fragment(img.path);
    // Declared outside the conditions below because args keeps their addresses until
    // write_image_block has read them.
    Fragment alt, size;
    std::vector<Arg> args{{"", &path}};
    // PDF/UA asks for alternative text on figures, and the output supplies none here, so a general
    // translated one is used.
    if (w.options.pdf_ua) {
        alt = mrl::literal_fragment(dorvex_core::i18n::t(w.ui_lang, "pdf.image.alt"));
        args.push_back({"alt", &alt});
    }
    // Without a size the argument is left out. A size of 640 by 480 is written as "(640, 480, )".
    if (px) {
        size = mrl::fragment_of("(" + std::to_string(px->width) + ", " + std::to_string(px->height) + ", )");
        args.push_back({"px", &size});
    }
    open_rich(w, label, body);
    mrl::write_image_block(body, args);
    w.emitted = true;
    return true;
}

// Returns false only for missing or blank text. Text that isn't recognised as math is still shown,
// as literal text.
bool write_latex(NbWriter& w, const Json& value, std::optional<std::string_view> label, Fragment& body) {
    std::optional<std::string> text = mime_text(value);
    if (!text || blank(*text)) return false;
    if (std::optional<std::string> math = tex_math(*text)) {
        // The lines are joined by single spaces, so "a" and "= b" become "$$a = b$$". This keeps
        // the formula on one line, where a line break can't end the Markdown math early.
        std::string joined;
        for (std::string_view line : tex_lines(*math)) {
            if (!joined.empty()) joined += ' ';
            joined += line;
        }
        Fragment inner;
        // Rendered before the call is opened. The shared state takes up the plain text along the
        // way, which is why only the line end is added below.
        markdown::emit_markdown_fragment(w.state, "$$" + joined + "$$", nullptr, inner);
        open_rich(w, label, body);
        mrl::append_bracketed(body, std::move(inner));
        markdown::end_line(w.state.plain);
        w.emitted = true;
        return true;
    }
    CleanOutput c = clean_output(*text);
    add_clean_counts(w, c);
    write_text_output(w, "result", label, std::nullopt, c.text, body);
    // True even if cleaning left nothing to show, so no further form is tried.
    return true;
}

bool write_json(NbWriter& w, const Json& value, std::optional<std::string_view> label, Fragment& body) {
    std::string text;
    // Dumping throws on invalid UTF-8; returning false lets the next form stand in.
    try {
        // The indent spreads the value over lines, which gives the line limit something to cut.
        text = value.dump(2);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    const LimitedText lim = limit_lines(text, w.max_lines);
    Fragment inner;
    mrl::write_raw(inner, lim.kept, std::string_view("json"), true);
    // Kept beyond the condition because the same parts are needed again for the plain text, after
    // the body is written.
    std::optional<NoteParts> parts;
    if (lim.left_out > 0) {
        parts = trimmed_note_parts(w.ui_lang, lim.left_out);
        inner.text += "#dvx-nb-note";
        mrl::append_fragment_owned(inner, note_content(*parts));
    }
    open_rich(w, label, body);
    mrl::append_bracketed(body, std::move(inner));
    plain_line(w, lim.kept);
    if (parts) count_trimmed(w, *parts, lim.left_out);
    w.emitted = true;
    return true;
}

}  // namespace

// The common end of streams, errors, placeholder-free results and LaTeX shown as text. Callers
// pass text that is already cleaned and have added its counts; this applies the line limit and
// writes the block.
void write_text_output(NbWriter& w, std::string_view style, std::optional<std::string_view> label,
                       std::optional<std::string_view> title, std::string_view text, Fragment& body) {
    const LimitedText lim = limit_lines(text, w.max_lines);
    const bool has_title = title && !title->empty();
    // Blank text is skipped unless a title or hidden lines still give the reader something to see.
    if (!has_title && blank(lim.kept) && lim.left_out == 0) return;
    const Fragment kept = mrl::literal_fragment(lim.kept);
    const Fragment style_f = mrl::literal_fragment(style);
    PromptArgs gutter;
    // These fragments are declared up here because args stores pointers to them and is read only
    // in write_call.
    Fragment title_f, note;
    std::vector<Arg> args{{"", &kept}, {"style", &style_f}};
    gutter.add(w, label, args);
    if (has_title) {
        title_f = mrl::literal_fragment(*title);
        args.push_back({"title", &title_f});
    }
    std::optional<NoteParts> parts;
    if (lim.left_out > 0) {
        parts = trimmed_note_parts(w.ui_lang, lim.left_out);
        note = note_content(*parts);
        args.push_back({"note", &note});
    }
    mrl::end_block(body);
    mrl::write_call(body, "dvx-nb-output", args);
    // Title, kept text and note follow the order of the block.
    if (has_title) plain_line(w, *title);
    plain_line(w, lim.kept);
    if (parts) count_trimmed(w, *parts, lim.left_out);
    w.emitted = true;
}

// Cleaning waits until the run is complete, so an escape sequence split between two chunks is seen
// whole.
void flush_stream(NbWriter& w, std::optional<PendingStream>& pending, Fragment& body) {
    if (!pending) return;
    CleanOutput c = clean_output(pending->text);
    add_clean_counts(w, c);
    // Read before the reset, after which pending no longer holds a value. The reset happens even
    // if nothing gets written, so the next chunk starts a new run.
    const bool is_stderr = pending->is_stderr;
    pending.reset();
    write_text_output(w, is_stderr ? "stderr" : "stdout", std::nullopt, std::nullopt, c.text, body);
}

// Returns whether anything was written. The text is rendered into a separate fragment first, so a
// cell that renders to nothing leaves body as it was.
bool write_markdown_cell(NbWriter& w, std::string_view text, const markdown::Attachments* attachments,
                         Fragment& body) {
    auto [cleaned, removed] = dorvex_text::clean_text(std::string(text));
    w.control_chars += removed;
    if (blank(cleaned)) return false;
    Fragment piece;
    markdown::emit_markdown_fragment(w.state, cleaned, attachments, piece);
    // Text that isn't blank can still render to nothing, for example a lone link definition.
    if (blank_without_linebreaks(piece.text)) return false;
    mrl::end_block(body);
    mrl::append_fragment_owned(body, std::move(piece));
    mrl::end_block(body);
    markdown::end_line(w.state.plain);
    w.emitted = true;
    return true;
}

// Puts the prompt in a block of its own for content that can't carry it as an argument. Without a
// label or a known width nothing is written.
void write_label_block(NbWriter& w, std::optional<std::string_view> label, Fragment& body) {
    if (!label || !w.widest) return;
    mrl::end_block(body);
    body.text += "#block(";
    mrl::append_fragment_owned(
        body, mrl::write_nb_label(mrl::literal_fragment(*label), mrl::literal_fragment(*w.widest)));
    body.text += ')';
}

// Tries the forms in the order present_mimes gives them. A writer that returns false has left body
// alone, so the loop can move on; the first success ends it.
void write_rich_output(NbWriter& w, const Json& data, const Json& metadata,
                       std::optional<std::string_view> label, Fragment& body) {
    // Decided before any other form is looked at: an interactive output gets the translated note
    // alone, and is counted for the warning.
    if (is_interactive(data)) {
        const std::string note = dorvex_core::i18n::t(w.ui_lang, "pdf.nb.interactive");
        const Fragment text = mrl::literal_fragment(note);
        const Fragment style = mrl::literal_fragment("placeholder");
        PromptArgs gutter;
        std::vector<Arg> args{{"", &text}, {"style", &style}};
        gutter.add(w, label, args);
        mrl::end_block(body);
        mrl::write_call(body, "dvx-nb-output", args);
        plain_line(w, note);
        ++w.interactive_outputs;
        w.emitted = true;
        return;
    }
    for (const std::uint8_t pos : present_mimes(data)) {
        // The position indexes MIME_PRIORITY and also picks the case below, so reordering that
        // table means renumbering the cases.
        const std::string_view mime = MIME_PRIORITY[pos];
        const Json& value = data.find(mime).value();
        switch (pos) {
            case 0:
            case 1:
            case 2:
                if (write_image(w, value, metadata, mime, label, body)) return;
                break;
            case 3: {
                std::optional<std::string> text = mime_text(value);
                if (!text || blank(*text)) break;
                Fragment piece;
                // Rendered into its own fragment because the label must come first in body, yet
                // should appear only if the text shows something.
                if (!write_markdown_cell(w, *text, nullptr, piece)) break;
                write_label_block(w, label, body);
                mrl::append_fragment_owned(body, std::move(piece));
                return;
            }
            case 4:
                if (write_latex(w, value, label, body)) return;
                break;
            case 5: {
                std::optional<std::string> text = mime_text(value);
                if (text && write_html_output(w, *text, label, body)) return;
                break;
            }
            case 6:
                if (write_json(w, value, label, body)) return;
                break;
            default: {
                // The last resort always ends the loop. A value without text becomes an empty
                // string, for which write_text_output writes nothing.
                CleanOutput c = clean_output(mime_text(value).value_or(std::string()));
                add_clean_counts(w, c);
                write_text_output(w, "result", label, std::nullopt, c.text, body);
                return;
            }
        }
    }
}

}  // namespace dorvex_emit::formats::notebook
