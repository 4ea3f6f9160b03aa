// The Markdown emitter's entry: the title, the shown front matter, the
// blocks and footnotes, the empty document, and the plain text's formula
// ranges.
#include <charconv>
#include <limits>
#include <string>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/math/formulas.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "dorvex_emit/titles.hpp"
#include "dorvex_emit/width_hints.hpp"
#include "markdown/state.hpp"
#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/loading/loaders.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_emit::markdown {

namespace {

namespace ut = dorvex_core::unicode_text;
using morla_library::foundations::Value;
using morla_library::foundations::ValueKind;

// In the plain text a span is written as kOpen, a decimal number, kMid, the content, kClose.
// resolve_plain_spans takes these markers out and turns them into ranges.
constexpr std::string_view kOpen = "\xEF\xB7\x90";   // U+FDD0
constexpr std::string_view kMid = "\xEF\xB7\x91";    // U+FDD1
constexpr std::string_view kClose = "\xEF\xB7\x92";  // U+FDD2

// Gives nullopt when the text does not parse. A successful result can be any kind of value, so
// callers check for Dict before reading keys.
std::optional<Value> read_yaml(std::string_view text) {
    auto r = morla_library::loading::decode_yaml(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (r.is_err()) return std::nullopt;
    return std::move(r).value();
}

// Words split at white space, joined by single spaces.
std::string collapse_white_space(std::string_view s) {
    std::string out;
    bool gap = false;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(s, i, len);
        if (ut::is_white_space(c)) {
            // The gap is recorded only once something has been written, and it is paid out before
            // the next character. Leading and trailing white space therefore vanish: "  a \n b "
            // becomes "a b".
            gap = !out.empty();
        } else {
            if (gap) out += ' ';
            gap = false;
            out.append(s.substr(i, len));
        }
        i += len;
    }
    return out;
}

// The title heading's text may come from a file name: no formula markers.
std::string without_markers(std::string_view s) {
    std::string out(s);
    // The replacement is U+FFFD, which matches none of the markers, so the search can resume at
    // the same place and still ends.
    for (std::string_view m : {kOpen, kMid, kClose}) {
        std::size_t at = 0;
        while ((at = out.find(m, at)) != std::string::npos) out.replace(at, m.size(), "\xEF\xBF\xBD");
    }
    return out;
}

// Writes a depth-1 heading outside the tree. Under pdf_ua it also resets the level stack to (1,
// 1), so a following level-3 heading is emitted at depth 2 by md_heading, not as a second depth 1.
void write_heading_call(MarkdownState& state, std::string_view text, mrl::Fragment& out) {
    std::uint64_t depth = 1;
    if (state.pdf_ua) {
        while (!state.heading_levels.empty() && state.heading_levels.back().first >= 1)
            state.heading_levels.pop_back();
        state.heading_levels.emplace_back(1, 1);
    }
    out.text += "#heading(depth: ";
    out.text += std::to_string(depth);
    out.text += ")[";
    mrl::write_text(out, text);
    out.text += ']';
}

void show_front_matter(MarkdownState& state, std::string_view fm, mrl::Fragment& out) {
    const std::optional<Value> yaml = read_yaml(fm);
    // Front matter that does not parse, or parses to something other than a mapping, is shown as a
    // raw yaml block, so its text is still displayed.
    if (!yaml || yaml->kind() != ValueKind::Dict) {
        mrl::write_raw(out, fm, std::string_view("yaml"), true);
        state.plain += fm;
    } else {
        HintLists hints(2);
        std::vector<mrl::Fragment> rows;
        for (const auto& [key, value] : yaml->as_dict()) {
            const std::string k = front_matter_text(Value::from_str(key), false);
            const std::string v = front_matter_text(value, false);
            // The row writer also receives state.plain, so rows have to be written in the order of
            // the mapping for the plain text to match the table.
            rows.push_back(write_front_matter_row(hints, state.plain, state.pending, k, v));
        }
        // The arguments hold pointers to these fragments, so they are named locals that live until
        // write_call returns. That is also why nested is built even when it is not passed.
        const mrl::Fragment columns = mrl::fragment_of("2");
        const mrl::Fragment align = mrl::fragment_of("(left, left, )");
        const mrl::Fragment row_list = mrl::write_array(rows);
        const mrl::Fragment hint_list = write_width_hints(hints);
        const mrl::Fragment nested = mrl::fragment_of("true");
        std::vector<mrl::Arg> args = {
            {"columns", &columns}, {"align", &align}, {"rows", &row_list}, {"hints", &hint_list}};
        if (state.depth > 0) args.push_back({"nested", &nested});
        mrl::write_call(out, "dvx-table", args);
    }
    mrl::end_block(out);
    mrl::end_plain_line(state.plain, state.pending);
}

// Blank once every "#linebreak()" is taken out: read in one pass.
bool blank_without_linebreaks(std::string_view body) {
    constexpr std::string_view kBreak = "#linebreak()";
    for (std::size_t i = 0; i < body.size();) {
        // The comparison is clamped at the end of the body, so a cut-off "#linebreak(" does not
        // match and its '#' makes the body count as not blank.
        if (body.compare(i, kBreak.size(), kBreak) == 0) {
            i += kBreak.size();
            continue;
        }
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(body, i, len);
        if (!ut::is_white_space(c)) return false;
        i += len;
    }
    return true;
}

// The headings in document order until `visit` answers true, read over the
// blocks that can hold them: the inlines of a long document are never read.
template <class Visit>
void for_each_heading(const MdTree& tree, Visit&& visit) {
    // A kind missing from this list is not entered, and headings below it are not found. Headings
    // themselves are left out because their children are inlines.
    auto holds_blocks = [](MdKind k) {
        return k == MdKind::Document || k == MdKind::BlockQuote || k == MdKind::Alert || k == MdKind::List ||
               k == MdKind::Item || k == MdKind::TaskItem || k == MdKind::FootnoteDefinition ||
               k == MdKind::Other;
    };
    const std::uint32_t root = tree.root();
    std::uint32_t n = root;
    while (true) {
        const MdNode& m = tree[n];
        // The visitor runs before the walk moves on, and true ends it at once; false continues
        // with the next heading.
        if (m.kind == MdKind::Heading && visit(n)) return;
        if (holds_blocks(m.kind) && m.first_child != kNoNode) {
            n = m.first_child;
            continue;
        }
        while (n != root && tree[n].next == kNoNode) n = tree[n].parent;
        if (n == root) return;
        n = tree[n].next;
    }
}

// Moves path and bytes out of the registry's entries, so it must run after the last block that can
// register an image.
std::vector<InputFile> inputs_of(image::ImageRegistry& images) {
    std::vector<InputFile> inputs;
    for (image::RegisteredImage& r : images.take_entries())
        inputs.push_back(InputFile{std::move(r.path), r.extension, std::move(r.bytes)});
    return inputs;
}

}  // namespace

// Looks through closing markers at the end, since they vanish later: "x\n" followed by kClose
// already ends its line and gets no second newline. Empty text stays empty.
void end_line(std::string& text) {
    std::string_view t = text;
    while (t.ends_with(kClose)) t.remove_suffix(kClose.size());
    if (text.empty()) return;
    if (!t.empty() && t.back() == '\n') return;
    text += '\n';
}

// Strips the span markers and replaces the number each mark keeps in plain.start with the real
// byte range. With marker number 7 around "xy" after an "a", the output is "axy" and the mark
// holding 7 gets {1, 3}. Run it once per text, because afterwards plain.start is an offset and no
// longer a number.
void resolve_plain_spans(std::string& plain, std::span<mrl::Mark> marks) {
    // With no marks to fill in, the text is left exactly as it came.
    if (marks.empty()) return;
    constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
    std::string out;
    out.reserve(plain.size());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> open;  // number, start
    std::unordered_map<std::uint64_t, mrl::Range> ranges;
    std::size_t i = 0;
    const std::string_view p = plain;
    while (i < p.size()) {
        // The markers all begin with EF B7; everything else is copied in runs.
        const std::size_t next = p.find('\xEF', i);
        if (next == std::string_view::npos) {
            out.append(p.substr(i));
            break;
        }
        out.append(p.substr(i, next - i));
        i = next;
        const std::string_view rest = p.substr(i);
        if (rest.starts_with(kOpen)) {
            i += kOpen.size();
            const std::size_t mid = p.find(kMid, i);
            // When kMid is missing, the rest of the text is taken as digits and dropped from the
            // output.
            const std::string_view digits = p.substr(i, (mid == std::string_view::npos ? p.size() : mid) - i);
            std::string_view d = digits;
            if (d.starts_with('+')) d.remove_prefix(1);
            std::uint64_t n = kNone;
            if (!d.empty()) {
                std::uint64_t v = 0;
                const auto r = std::from_chars(d.data(), d.data() + d.size(), v);
                // The number counts only if all of it parses and fits 64 bits; "12a" or an
                // overflow leaves n at kNone, which the last loop refuses to match.
                if (r.ec == std::errc() && r.ptr == d.data() + d.size()) n = v;
            }
            // The start is measured in out, not in p, so markers already removed do not shift it.
            open.emplace_back(n, out.size());
            i = mid == std::string_view::npos ? p.size() : mid + kMid.size();
        } else if (rest.starts_with(kClose)) {
            i += kClose.size();
            if (!open.empty()) {
                // The innermost open span closes first, which lets spans nest. If a number occurs
                // twice, the one closed last wins; a close with nothing open is dropped.
                ranges[open.back().first] = {open.back().second, out.size()};
                open.pop_back();
            }
        } else {
            // Other characters can start with the same byte, U+FFFD for one. Copying a single byte
            // is enough, as the next run picks up the rest.
            out += p[i];
            ++i;
        }
    }
    plain = std::move(out);
    for (mrl::Mark& m : marks) {
        // Marks whose number has no closed span keep the value they came with.
        const auto it = ranges.find(m.plain.start);
        if (it != ranges.end() && m.plain.start != kNone) m.plain = it->second;
    }
}

EmittedBody emit_markdown(std::string_view text, const MarkdownSource& source,
                          const dorvex_core::options::ConvertOptions& options, const EmitContext& context) {
    const MdTree tree = parse_markdown(text, {.front_matter = true});

    // The first level-1 heading only.
    std::optional<std::string> first_h1;
    // The search ends at the first level-1 heading even if it is blank. With a blank one followed
    // by "# Real", first_h1 stays unset and the title falls through to the source name.
    for_each_heading(tree, [&](std::uint32_t h) {
        if (tree[h].level != 1) return false;
        const std::string t = node_text(tree, h);
        if (!ut::trim(t).empty()) first_h1 = t;
        return true;
    });

    std::optional<std::string> front_title;
    std::string front_text;
    const bool has_front = tree.front_matter.has_value();
    if (has_front) {
        std::string_view fm = *tree.front_matter;
        while (fm.starts_with("\xEF\xBB\xBF")) fm.remove_prefix(3);
        while (!fm.empty() && (fm.front() == '\r' || fm.front() == '\n')) fm.remove_prefix(1);
        while (!fm.empty() && (fm.back() == '\r' || fm.back() == '\n')) fm.remove_suffix(1);
        front_text = std::string(fm);
        if (const auto yaml = read_yaml(front_text); yaml && yaml->kind() == ValueKind::Dict) {
            const Value* title = yaml->as_dict().get("title");
            // A title that is a number, a list or blank text is ignored, and the first level-1
            // heading or the source name is used instead.
            if (title && title->kind() == ValueKind::Str) {
                const std::string_view t =
                    ut::trim(std::string_view(title->as_str().data(), title->as_str().size()));
                if (!t.empty()) front_title = std::string(t);
            }
        }
    }

    MarkdownState state;
    state.tree = &tree;
    state.images = image::ImageRegistry(context.image_base);
    state.label_scope = context.label_scope;
    state.lang = context.lang;
    state.source = &source;
    state.math_as_source = options.math == dorvex_core::options::MathMode::Source;
    state.pdf_ua = options.pdf_ua;
    collect_footnotes(state, tree.root());

    mrl::Fragment body;
    // A heading is added only when the document has no usable level-1 heading of its own. The
    // front matter title is preferred over the source name.
    if (!first_h1 && options.title_from_filename) {
        const std::string heading = without_markers(front_title ? *front_title : source.name);
        if (!heading.empty()) {
            write_heading_call(state, heading, body);
            // The cleaned heading goes into the plain text, since resolve_plain_spans would take a
            // marker character in it for a real span.
            state.plain += heading;
            mrl::end_plain_line(state.plain, state.pending);
            mrl::end_block(body);
        }
    }
    if (has_front && options.md_front_matter == dorvex_core::options::FrontMatter::Show &&
        !ut::trim(front_text).empty())
        show_front_matter(state, front_text, body);

    md_block_children(state, tree.root(), body, false);
    md_footnotes(state, body);

    // Tested after title, front matter, blocks and footnotes, so the placeholder appears only when
    // none of them wrote anything visible.
    if (blank_without_linebreaks(body.text)) body.text += "#dvx-empty()";

    std::string title;
    if (front_title)
        title = *front_title;
    else if (first_h1)
        title = *first_h1;
    else
        title = source.name;
    // The heading text and the source name arrive untrimmed, so the trim is applied to whichever
    // was chosen.
    title = std::string(ut::trim(title));

    // Both steps must come before the moves below: this call works on state.warnings, and the next
    // one rewrites state.plain and the marks inside body.
    math::take_formula_slot(state.warnings, state.formula_fallbacks);
    resolve_plain_spans(state.plain, body.marks);

    EmittedBody out;
    out.body = std::move(body);
    out.inputs = inputs_of(state.images);
    out.plain = std::move(state.plain);
    out.title = std::move(title);
    out.warnings = std::move(state.warnings);
    out.lang = context.lang;
    out.kind = dorvex_core::SourceKind::Markdown;
    return out;
}

MarkdownCarry::MarkdownCarry(const MarkdownSource& src, const dorvex_core::options::ConvertOptions& options,
                             const EmitContext& context)
    : images(context.image_base),
      label_scope(context.label_scope),
      lang(context.lang),
      source(src),
      math_as_source(options.math == dorvex_core::options::MathMode::Source),
      pdf_ua(options.pdf_ua) {}

// Converts one piece of a longer document. The running state is moved out of carry and back at the
// end, so plain text, images, heading levels and counters continue from piece to piece. Markers
// stay in carry.plain until finish resolves them over the joined text.
void emit_markdown_fragment(MarkdownCarry& carry, std::string_view text, const Attachments* attachments,
                            mrl::Fragment& out) {
    // Front matter parsing is off, so a piece that opens with "---" is read as ordinary Markdown.
    const MdTree tree = parse_markdown(text, {.front_matter = false});
    MarkdownState state;
    state.tree = &tree;
    state.plain = std::move(carry.plain);
    state.images = std::move(carry.images);
    state.warnings = std::move(carry.warnings);
    state.heading_levels = std::move(carry.heading_levels);
    state.formula_fallbacks = carry.formula_fallbacks;
    state.formula_count = carry.formula_count;
    state.note_offset = carry.note_offset;
    state.label_scope = carry.label_scope;
    state.lang = carry.lang;
    state.source = &carry.source;
    state.math_as_source = carry.math_as_source;
    state.pdf_ua = carry.pdf_ua;
    state.attachments = attachments;

    collect_footnotes(state, tree.root());
    md_block_children(state, tree.root(), out, false);
    md_footnotes(state, out);

    const std::uint64_t referenced = state.notes.size();
    carry.plain = std::move(state.plain);
    carry.images = std::move(state.images);
    carry.warnings = std::move(state.warnings);
    carry.heading_levels = std::move(state.heading_levels);
    carry.formula_fallbacks = state.formula_fallbacks;
    carry.formula_count = state.formula_count;
    constexpr std::uint64_t kMax = 0xffffffffull;
    // Advances the offset by this piece's notes: 3 with 2 more gives 5. The sum is formed in 64
    // bits, so it can exceed the 32-bit cap and be held there instead of wrapping.
    carry.note_offset = carry.note_offset + referenced > kMax ? kMax : carry.note_offset + referenced;
}

// Call after the last fragment, with the marks of the joined body: their ranges refer to the whole
// plain text and are filled in place. The carry is emptied into the result.
Finished finish(MarkdownCarry&& carry, std::span<mrl::Mark> marks) {
    math::take_formula_slot(carry.warnings, carry.formula_fallbacks);
    resolve_plain_spans(carry.plain, marks);
    Finished f;
    f.inputs = inputs_of(carry.images);
    f.plain = std::move(carry.plain);
    f.warnings = std::move(carry.warnings);
    return f;
}

namespace {

std::optional<std::string> first_heading(std::string_view markdown, bool level_one, bool front_matter) {
    const MdTree tree = parse_markdown(markdown, {.front_matter = front_matter});
    std::optional<std::string> found;
    for_each_heading(tree, [&](std::uint32_t h) {
        if (level_one && tree[h].level != 1) return false;
        std::string t = collapse_white_space(node_text(tree, h));
        // Blank headings are passed over and the search goes on, unlike the title search in
        // emit_markdown.
        if (t.empty()) return false;
        found = std::move(t);
        return true;
    });
    return found;
}

}  // namespace

// Accepts any heading level and parses front matter apart, so its lines are not read as headings.
std::optional<std::string> first_heading_text(std::string_view markdown) {
    return first_heading(markdown, false, true);
}

// Accepts level 1 only and leaves front matter parsing off, as emit_markdown_fragment does.
std::optional<std::string> first_h1_text(std::string_view markdown) {
    return first_heading(markdown, true, false);
}

}  // namespace dorvex_emit::markdown
