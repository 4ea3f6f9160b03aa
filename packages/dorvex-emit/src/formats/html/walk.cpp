// The walk of HTML nodes into Morla markup: blocks decide what is a
// paragraph, inline content goes through the inline walker, and structures
// nest at most HTML_MAX_NESTING deep, block and inline together.
#include <optional>
#include <set>
#include <span>

#include "base_direction.hpp"
#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/html.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "formats/html/walker.hpp"
#include "morla_utils/ascii.hpp"

namespace dorvex_emit::formats::html {

using mrl::Fragment;

// The raw text of a subtree, `br` as the given character; what holds no
// text is left out, scripts noted.
void subtree_text(Walker& w, const HtmlNode& node, char line_break, std::string& out) {
    if (node.is_text) {
        out += node.text;
        return;
    }
    const std::string_view n = node.name();
    if (n == "br") {
        out += line_break;
        return;
    }
    // Elements that hold no text are tested before the children are visited, so nothing inside
    // them reaches the output.
    if (dropped_silently(n)) return;
    if (dropped_noted(n)) {
        w.note(n);
        return;
    }
    for (const HtmlNode& c : node.children) subtree_text(w, c, line_break, out);
}

// Collapses white space across text nodes. A space is only remembered, and written when a visible
// character follows that is not the first of its block. At the start of a block, "  a   b " gives
// "a b" and leaves pending_space set, so the next node decides whether the last space is written.
void write_text_run(Walker& w, std::string_view text, Fragment& out) {
    std::string run;
    run.reserve(text.size());
    for (char c : text) {
        if (html_space(c)) {
            w.pending_space = true;
            continue;
        }
        if (w.pending_space && !w.at_start) run += ' ';
        w.pending_space = false;
        w.at_start = false;
        run += c;
    }
    // The same run goes to the markup and to the plain text, so both have the same spacing.
    mrl::write_text(out, run);
    w.plain_text += run;
}

// To be called before inline markup is opened, so that a space owed from the text before lands
// outside the brackets. At the start of a block the space is dropped, not kept for later.
void flush_pending_space(Walker& w, Fragment& out) {
    if (w.pending_space && !w.at_start) {
        mrl::write_text(out, " ");
        w.plain_text += ' ';
    }
    w.pending_space = false;
}

namespace {

// Adds at most one line end: text that is empty or already ends in a newline stays as it is.
void end_plain_line(std::string& plain) {
    if (!plain.empty() && plain.back() != '\n') plain += '\n';
}

bool is_heading(std::string_view n) { return n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '6'; }

// Walked as blocks in book mode only.
bool is_book_block(std::string_view n) {
    return n == "section" || n == "article" || n == "aside" || n == "nav" || n == "main" || n == "body" ||
           n == "header" || n == "footer" || n == "hgroup" || n == "figure" || n == "figcaption" ||
           n == "dl" || n == "dt" || n == "dd";
}

// Decides where html_blocks ends an inline run. Outside book mode the elements of is_book_block
// count as inline, and inline_node notes them and keeps their content.
bool is_block_element(bool book, std::string_view n) {
    return n == "p" || is_heading(n) || n == "ul" || n == "ol" || n == "li" || n == "hr" || n == "div" ||
           n == "pre" || n == "table" || n == "blockquote" || (book && is_book_block(n));
}

// Only these blocks count towards HTML_MAX_NESTING. A p or div adds no structure of its own and is
// not counted.
bool is_nesting(bool book, std::string_view n) {
    return is_heading(n) || n == "ul" || n == "ol" || n == "blockquote" ||
           (book && (n == "dl" || n == "aside"));
}

// Presence alone counts, whatever the value, as HTML treats a boolean attribute such as hidden.
bool has_attr(const HtmlNode& n, std::string_view lower_name) {
    for (const HtmlAttr& a : n.attrs)
        if (morla_utils::ascii_iequals(a.name, lower_name)) return true;
    return false;
}

// The ids of a subtree in document order; an element's own only with `self`.
void subtree_ids(const HtmlNode& node, bool self, std::vector<std::string_view>& out) {
    // The collected views point into the attributes of the node tree and are valid only as long as
    // it is.
    if (node.is_text) return;
    if (self)
        if (std::optional<std::string_view> id = node.attr("id"); id && !id->empty()) out.push_back(*id);
    for (const HtmlNode& c : node.children) subtree_ids(c, true, out);
}

void write_label_anchor(Fragment& out, std::string_view label);

// Book mode: where links and the table of contents can point at the element.
void anchor_label(Walker& w, const HtmlNode& el, Fragment& out) {
    const std::optional<std::string_view> id = el.attr("id");
    // An anchor is written only for an id to which the book gives a label. Callers must be in book
    // mode, as w.book is used without a test.
    if (!id || id->empty()) return;
    if (std::optional<std::string> label = w.book->label_for_id(*id)) write_label_anchor(out, *label);
}

void write_label_anchor(Fragment& out, std::string_view label) {
    out.text += "#metadata(none)<";
    out.text += label;
    out.text += '>';
}

// Adds the marks for the id behind those already waiting, so they keep their order until
// flush_toc_marks or book_heading writes them.
void take_marks(Walker& w, std::string_view id) {
    for (TocMark& m : w.book->marks_for_id(id)) w.pending_marks.push_back(std::move(m));
}

// Every pending mark as a stand-alone bookmark, reported to the book.
void flush_toc_marks(Walker& w, Fragment& out) {
    // Marks are only ever queued in book mode, so this return also protects the use of w.book
    // below when there is no book.
    if (w.pending_marks.empty()) return;
    std::vector<TocMark> taken = std::move(w.pending_marks);
    // A moved-from vector has no guaranteed content, so it is cleared to make certain that no mark
    // is written twice.
    w.pending_marks.clear();
    for (const TocMark& m : taken) {
        out.text += "#dvx-toc-mark(" + std::to_string(m.depth) + ", ";
        mrl::append_str_literal(out.text, m.title);
        out.text += ')';
        mrl::end_block(out);
    }
    w.book->marks_placed(taken);
}

bool opens_to_first_child(std::string_view n) {
    return n == "div" || n == "nav" || n == "main" || n == "body" || n == "header" || n == "hgroup" ||
           n == "footer" || n == "section" || n == "article";
}

// The label and marks of a block about to be written; marks wait for a
// heading that opens the block, else stand before it.
void anchor_block(Walker& w, const HtmlNode& el, Fragment& out) {
    // Does nothing outside book mode. In book mode it runs before block_element, so that the label
    // stands ahead of the content of the block.
    if (!w.book_mode) return;
    if (const std::optional<std::string_view> id = el.attr("id"); id && !id->empty()) {
        if (std::optional<std::string> label = w.book->label_for_id(*id)) {
            write_label_anchor(out, *label);
            mrl::end_block(out);
        }
        take_marks(w, *id);
    }
    // Follows the first child that is not ignorable down through plain wrappers. For a section
    // that opens with a div holding an h2, the marks stay pending and book_heading places them in
    // the heading. If a paragraph comes first, the search ends and the marks are written here.
    const HtmlNode* n = &el;
    for (int level = 0;; ++level) {
        if (n->is_text) break;
        const std::string_view name = n->name();
        if (is_heading(name)) return;
        // The level bound ends the search after 64 elements, however deep the wrappers go; the
        // marks are then written before the block.
        if (!opens_to_first_child(name) || level == 63) break;
        const HtmlNode* first = nullptr;
        for (const HtmlNode& c : n->children)
            if (!is_ignorable(c)) {
                first = &c;
                break;
            }
        if (!first) break;
        n = first;
    }
    flush_toc_marks(w, out);
}

// The labels (when asked) and marks of every id inside an element whose
// content is not walked, ahead of it.
void anchor_subtree(Walker& w, const HtmlNode& el, bool labels, Fragment& out) {
    if (!w.book_mode) return;
    std::vector<std::string_view> ids;
    // The element's own id is left out: for the blocks handled in block_element, anchor_block has
    // already dealt with it.
    subtree_ids(el, false, ids);
    bool wrote = false;
    for (std::string_view id : ids) {
        if (labels)
            if (std::optional<std::string> label = w.book->label_for_id(id)) {
                write_label_anchor(out, *label);
                wrote = true;
            }
        take_marks(w, id);
    }
    // The block is ended only if a label was written, so an element without labelled ids adds
    // nothing of its own to out.
    if (wrote) mrl::end_block(out);
    flush_toc_marks(w, out);
}

// The way out once nesting reaches its limit: the text of the subtree stays in the current run,
// its formatting is lost, and the loss is noted. Breaks become spaces and collapse with the white
// space around them.
void flatten(Walker& w, const HtmlNode& el, Fragment& out) {
    w.note("(nesting)");
    std::string text;
    subtree_text(w, el, ' ', text);
    write_text_run(w, text, out);
}

void inline_node(Walker& w, const HtmlNode& node, Fragment& out);

// Only images carried in the document, as data: URLs, are shown; any other
// is noted, with no placeholder.
void plain_image(Walker& w, const HtmlNode& img, Fragment& out) {
    const std::string_view src = img.attr("src").value_or("");
    std::optional<RegisteredImage> reg;
    // The length is tested before the prefix is cut. Without a host there is nowhere to register
    // an image, so even a data: image is then noted.
    if (src.size() >= 5 && morla_utils::ascii_iequals(src.substr(0, 5), "data:") && w.context.host)
        reg = w.context.host->register_data_image(src);
    // Returns before the spacing state is touched, so the text on both sides of a skipped image
    // joins as if it were not there.
    if (!reg) {
        w.note("img");
        return;
    }
    flush_pending_space(w, out);
    w.at_start = false;
    const Fragment path = mrl::literal_fragment(reg->path);
    // Declared outside the branches that fill them, because the arguments keep pointers to them
    // until write_call.
    Fragment alt, px;
    std::vector<mrl::Arg> args{{"", &path}};
    const std::string_view alt_text = img.attr("alt").value_or("");
    const bool ua = w.context.options && w.context.options->pdf_ua;
    // An image without a description gets one only when pdf_ua is set, and then the general text
    // in the document's language.
    if (!alt_text.empty() || ua) {
        alt = mrl::literal_fragment(alt_text.empty() ? dorvex_core::i18n::t(w.context.lang, "pdf.image.alt")
                                                     : std::string(alt_text));
        args.push_back({"alt", &alt});
    }
    if (reg->px) {
        px = mrl::fragment_of("(" + std::to_string(reg->px->first) + ", " + std::to_string(reg->px->second) +
                              ", )");
        args.push_back({"px", &px});
    }
    mrl::write_call(out, "dvx-image", args);
}

void inline_children(Walker& w, const HtmlNode& el, Fragment& out) {
    for (const HtmlNode& c : el.children) inline_node(w, c, out);
}

// A book's link: to a web address or a label of the book, else its text.
void book_link(Walker& w, const HtmlNode& a, Fragment& out) {
    const std::optional<std::string_view> href = a.attr("href");
    LinkTarget target;
    if (href && !href->empty()) target = w.book->resolve_link(*href);
    // A link that leads nowhere keeps its content as ordinary inline text. The pending space is
    // left to the children, as no bracket is opened.
    if (target.kind == LinkTarget::None) {
        inline_children(w, a, out);
        return;
    }
    flush_pending_space(w, out);
    // The link now counts as the start of the visible content, so a space that opens its text is
    // kept. The same holds for the other inline calls.
    w.at_start = false;
    out.text += "#link(";
    if (target.kind == LinkTarget::Url) {
        mrl::append_str_literal(out.text, target.text);
    } else {
        out.text += '<';
        out.text += target.text;
        out.text += '>';
    }
    out.text += ')';
    // The children are written to a fragment of their own and then put in brackets as a whole,
    // while the spacing state and plain text continue in the shared walker.
    Fragment inner;
    inline_children(w, a, inner);
    mrl::append_bracketed(out, std::move(inner));
}

// '#' name '[' children ']', the pending space written before it.
void inline_call(Walker& w, std::string_view name, const HtmlNode& el, Fragment& out) {
    flush_pending_space(w, out);
    w.at_start = false;
    out.text += '#';
    out.text += name;
    Fragment inner;
    inline_children(w, el, inner);
    mrl::append_bracketed(out, std::move(inner));
}

void inline_node(Walker& w, const HtmlNode& node, Fragment& out) {
    if (node.is_text) {
        write_text_run(w, node.text, out);
        return;
    }
    const std::string_view n = node.name();
    if (dropped_silently(n)) return;
    if (dropped_noted(n)) {
        w.note(n);
        return;
    }
    if (w.book_mode) {
        // A hidden inline element is left out with all its content, without a note and without its
        // label.
        if (has_attr(node, "hidden")) return;
        anchor_label(w, node, out);
    }
    if (n == "a" || n == "b" || n == "i" || n == "em" || n == "strong" || n == "sub" || n == "sup") {
        // The limit is shared with block nesting, so emphasis deep inside nested lists reaches it
        // sooner.
        if (w.nesting_depth >= HTML_MAX_NESTING) {
            flatten(w, node, out);
            return;
        }
        // Each branch below has to run on to the matching decrement. A return in between would
        // leave the depth too high for the rest of the walk.
        ++w.nesting_depth;
        if (n == "b" || n == "strong") {
            inline_call(w, "strong", node, out);
        } else if (n == "i" || n == "em") {
            inline_call(w, "emph", node, out);
        } else if (n == "sub") {
            inline_call(w, "sub", node, out);
        } else if (n == "sup") {
            inline_call(w, "super", node, out);
        } else if (w.book_mode) {
            book_link(w, node, out);
        } else {
            const std::optional<std::string_view> href = node.attr("href");
            // Outside a book only web addresses become links. For any other target, such as a
            // fragment within the page, the text is kept without a link.
            if (href && is_web_url(*href)) {
                flush_pending_space(w, out);
                w.at_start = false;
                out.text += "#link(";
                mrl::append_str_literal(out.text, *href);
                out.text += ')';
                Fragment inner;
                inline_children(w, node, inner);
                mrl::append_bracketed(out, std::move(inner));
            } else {
                inline_children(w, node, out);
            }
        }
        --w.nesting_depth;
        return;
    }
    if (n == "br") {
        out.text += "#linebreak()";
        w.plain_text += '\n';
        // White space on either side of a break disappears: the pending space is dropped, and
        // at_start makes the next run skip its leading space. The text "a ", a break and " b" give
        // "a", a line break and "b".
        w.pending_space = false;
        w.at_start = true;
        return;
    }
    if (n == "img") {
        if (w.book_mode) {
            book_image_element(w, node, out);
        } else {
            plain_image(w, node, out);
        }
        return;
    }
    if (n == "svg" && w.book_mode) {
        book_svg(w, node, out);
        return;
    }
    if (n == "span") {
        inline_children(w, node, out);
        return;
    }
    if (n == "code") {
        // Code is reduced to its text, so markup inside it is lost. An element with nothing but
        // white space returns before the spacing state changes.
        std::string raw;
        subtree_text(w, node, ' ', raw);
        const std::string text = collapse_ascii_whitespace(raw);
        if (text.empty()) return;
        flush_pending_space(w, out);
        w.at_start = false;
        mrl::write_raw(out, text, std::nullopt, false);
        w.plain_text += text;
        return;
    }
    // A block element found inside inline content is not reported, as it is a known element; it
    // simply loses its block form. Any other name is noted, and in both cases the children are
    // kept.
    if (!is_block_element(w.book_mode, n)) w.note(n);
    inline_children(w, node, out);
}

void html_blocks(Walker& w, std::span<const HtmlNode> nodes, Fragment& out);

// Whether the nodes' text reads right to left by its first strong
// character, as a Markdown paragraph is judged. Line breaks in HTML text
// are white space, not paragraph ends.
bool reads_rtl(std::span<const HtmlNode* const> nodes) {
    // Stops at the first text that settles the direction, so a long paragraph is usually not read
    // to its end. Text with no strong character leaves d.rtl unset and counts as left to right.
    BaseDirection d;
    std::vector<const HtmlNode*> stack(nodes.rbegin(), nodes.rend());
    while (!stack.empty() && !d.rtl) {
        const HtmlNode* n = stack.back();
        stack.pop_back();
        if (!n->is_text) {
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(&*it);
            continue;
        }
        std::string_view t = n->text;
        while (!t.empty() && !d.rtl) {
            // Feeds the text line by line without the break characters. When no break is left, cut
            // is npos and the substr takes the whole rest.
            const std::size_t cut = t.find_first_of("\r\n");
            d.feed(t.substr(0, cut));
            t = cut == std::string_view::npos ? std::string_view() : t.substr(cut + 1);
        }
    }
    return d.rtl.value_or(false);
}

// A book's right-to-left paragraph or heading is set right to left, so
// that it starts at the right edge.
std::optional<std::size_t> open_direction(const Walker& w, std::span<const HtmlNode* const> nodes, Fragment& out) {
    // An empty result means that no bracket was opened. Otherwise the caller must pass the
    // returned position to close_direction once the content is written.
    if (!w.book_mode || !reads_rtl(nodes)) return std::nullopt;
    out.text += "#text(dir: rtl)";
    return mrl::open_bracket(out);
}

void close_direction(std::optional<std::size_t> open, Fragment& out) {
    if (open) mrl::close_bracket(out, *open);
}

void flush_inline_run(Walker& w, std::vector<const HtmlNode*>& run, Fragment& out) {
    // A run of nothing but ignorable nodes, such as the white space between two blocks, must not
    // produce an empty paragraph.
    bool visible = false;
    for (const HtmlNode* n : run) visible |= !is_ignorable(*n);
    if (!visible) {
        run.clear();
        return;
    }
    // Stand-alone marks are blocks and cannot stand in the middle of a paragraph, so those of
    // every id in the run are written ahead of it. The labels are left to inline_node, which
    // writes each at its element.
    if (w.book_mode) {
        std::vector<std::string_view> ids;
        for (const HtmlNode* n : run) subtree_ids(*n, true, ids);
        for (std::string_view id : ids) take_marks(w, id);
        flush_toc_marks(w, out);
    }
    // Each run starts a new paragraph, so no space is carried over from the one before.
    w.pending_space = false;
    w.at_start = true;
    const std::optional<std::size_t> rtl = open_direction(w, run, out);
    for (const HtmlNode* n : run) inline_node(w, *n, out);
    close_direction(rtl, out);
    run.clear();
    mrl::end_block(out);
    end_plain_line(w.plain_text);
}

// A definition list as term groups: a dt joins the last group's terms while
// it has no definitions, anything else joins its definitions.
void book_terms(Walker& w, const HtmlNode& dl, Fragment& out) {
    struct Group {
        std::vector<const HtmlNode*> terms;
        std::vector<const HtmlNode*> defs;
    };
    std::vector<Group> groups;
    for (const HtmlNode& c : dl.children) {
        if (is_ignorable(c)) continue;
        const bool dt = !c.is_text && c.name() == "dt";
        if (dt) {
            // The terms dt, dt, dd, dt, dd make two groups: two terms with one definition, then
            // one term with one definition. A list that opens with a dd gets a group without
            // terms.
            if (groups.empty() || !groups.back().defs.empty()) groups.emplace_back();
            groups.back().terms.push_back(&c);
        } else {
            if (groups.empty()) groups.emplace_back();
            groups.back().defs.push_back(&c);
        }
    }
    if (groups.empty()) return;
    // Makes tables within the definitions take the nested grid form and leave the lead alone.
    ++w.container_depth;
    out.text += "#terms(";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) out.text += ", ";
        out.text += "terms.item(";
        Fragment term;
        for (std::size_t i = 0; i < groups[g].terms.size(); ++i) {
            if (i > 0) term.text += "#linebreak()";
            anchor_label(w, *groups[g].terms[i], term);
            // Each term is a line of its own, so its leading white space is dropped as at the
            // start of a paragraph.
            w.pending_space = false;
            w.at_start = true;
            for (const HtmlNode& c : groups[g].terms[i]->children) inline_node(w, c, term);
        }
        if (!groups[g].terms.empty()) end_plain_line(w.plain_text);
        mrl::append_bracketed(out, std::move(term));
        out.text += ", ";
        Fragment def;
        for (const HtmlNode* d : groups[g].defs) {
            if (!d->is_text && d->name() == "dd") {
                anchor_label(w, *d, def);
                // A dd is unwrapped and its children walked as blocks. Any other node is passed
                // whole, as a span of one, so that html_blocks sees the element itself and not
                // just its content.
                html_blocks(w, d->children, def);
            } else {
                html_blocks(w, std::span<const HtmlNode>(d, 1), def);
            }
        }
        mrl::append_bracketed(out, std::move(def));
        out.text += ')';
    }
    out.text += ')';
    mrl::end_block(out);
    --w.container_depth;
}

// A book's heading: its depth a placeholder the book fills in, and the
// table-of-contents marks that point at it placed at its top.
void book_heading(Walker& w, const HtmlNode& el, std::uint8_t level, Fragment& out) {
    const RegisteredHeading reg = w.book->register_heading(level);
    std::vector<std::string_view> ids;
    // Marks that point at elements inside the heading join those left waiting by anchor_block,
    // which has already queued the marks for the heading's own id.
    subtree_ids(el, false, ids);
    for (std::string_view id : ids)
        for (TocMark& m : w.book->marks_for_id(id)) w.pending_marks.push_back(std::move(m));
    std::vector<TocMark> taken = std::move(w.pending_marks);
    w.pending_marks.clear();
    char placeholder[8];
    // One control byte, six digits and the closing zero fill the eight bytes exactly; sequence 42
    // ends in 000042. The modulo keeps the number to six digits, so it is never cut short.
    std::snprintf(placeholder, sizeof placeholder, "\x01%06u",
                  static_cast<unsigned>(reg.sequence % 1'000'000));
    w.pending_space = false;
    w.at_start = true;
    out.text += "#heading(depth: ";
    out.text += placeholder;
    out.text += reg.bookmarked ? ", bookmarked: true)" : ", bookmarked: false)";
    Fragment inner;
    if (!taken.empty()) {
        // The inner mark calls carry no '#', as they are arguments inside a call that is already
        // open. In flush_toc_marks each mark stands alone and needs one.
        inner.text += "#dvx-toc-at(";
        for (std::size_t i = 0; i < taken.size(); ++i) {
            if (i > 0) inner.text += ", ";
            inner.text += "dvx-toc-mark(" + std::to_string(taken[i].depth) + ", ";
            mrl::append_str_literal(inner.text, taken[i].title);
            inner.text += ')';
        }
        inner.text += ')';
        w.book->marks_placed(taken);
    }
    const HtmlNode* const self[] = {&el};
    // The direction is opened inside the heading and after the marks, so it wraps only the visible
    // text.
    const std::optional<std::size_t> rtl = open_direction(w, self, inner);
    for (const HtmlNode& c : el.children) inline_node(w, c, inner);
    close_direction(rtl, inner);
    mrl::append_bracketed(out, std::move(inner));
    mrl::end_block(out);
    end_plain_line(w.plain_text);
}

// A call wrapping the element's blocks as its content, one container deeper.
void wrapped_blocks(Walker& w, const HtmlNode& el, std::string_view call, Fragment& out) {
    // The raised depth is what html_table reads to choose the grid form. It has to be lowered
    // again after the content is written.
    ++w.container_depth;
    out.text += call;
    Fragment inner;
    html_blocks(w, el.children, inner);
    mrl::append_bracketed(out, std::move(inner));
    mrl::end_block(out);
    --w.container_depth;
}

void block_element(Walker& w, const HtmlNode& el, Fragment& out) {
    const std::string_view n = el.name();
    if (n == "p" || n == "div" || n == "li" ||
        (w.book_mode && is_book_block(n) && n != "aside" && n != "dl")) {
        // These elements write no call of their own: their inline runs become paragraphs and their
        // blocks stand on their own.
        html_blocks(w, el.children, out);
    } else if (n == "aside") {
        wrapped_blocks(w, el, "#dvx-aside", out);
    } else if (n == "dl") {
        // Only marks are placed here, since book_terms walks the list and writes the labels
        // itself; asking for labels as well would write them twice.
        anchor_subtree(w, el, false, out);
        book_terms(w, el, out);
    } else if (n == "hr") {
        out.text += "#line(length: 100%)";
        mrl::end_block(out);
    } else if (n == "pre") {
        // Raw text cannot hold anchors, so the labels and marks of ids inside it are placed before
        // it.
        anchor_subtree(w, el, true, out);
        std::string text;
        // Line breaks stay newlines and white space is not collapsed, unlike in inline code.
        subtree_text(w, el, '\n', text);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        if (text.empty()) return;
        mrl::write_raw(out, text, std::nullopt, true);
        mrl::end_block(out);
        w.plain_text += text;
        w.plain_text += '\n';
    } else if (n == "table") {
        // html_table takes only the text of its cells, so ids inside the table must be anchored
        // before it or links to them would have no target.
        anchor_subtree(w, el, true, out);
        html_table(w, el, out);
    } else if (n == "ul" || n == "ol") {
        std::vector<const HtmlNode*> items;
        // White space between items is filtered out first, because the number of items is given to
        // write_list_call before any is written.
        for (const HtmlNode& c : el.children)
            if (!is_ignorable(c)) items.push_back(&c);
        ++w.container_depth;
        mrl::write_list_call(out, n == "ol", items.size(), [&](std::size_t i, Fragment& item) {
            const HtmlNode& node = *items[i];
            if (!node.is_text && node.name() == "li") {
                // An li is unwrapped here and so never passes through html_blocks itself; its
                // label and marks are therefore placed by this call.
                anchor_block(w, node, item);
                html_blocks(w, node.children, item);
            } else {
                html_blocks(w, std::span<const HtmlNode>(&node, 1), item);
            }
        });
        mrl::end_block(out);
        --w.container_depth;
    } else if (n == "blockquote") {
        wrapped_blocks(w, el, "#quote(block: true)", out);
    } else if (is_heading(n)) {
        // With pdf_ua set, a heading without text is not written as a heading. In a book, images
        // in it are kept as ordinary content; otherwise at most its anchors remain.
        if (w.context.options && w.context.options->pdf_ua) {
            std::string text;
            subtree_text(w, el, ' ', text);
            if (collapse_ascii_whitespace(text).empty()) {
                if (w.book_mode && contains_image(el)) {
                    html_blocks(w, el.children, out);
                } else {
                    anchor_subtree(w, el, true, out);
                }
                return;
            }
        }
        const auto level = static_cast<std::uint8_t>(n[1] - '0');
        if (w.book_mode) {
            book_heading(w, el, level, out);
            return;
        }
        // The host may shift the level to fit the document around the HTML. Without a host, h3
        // gives depth 3.
        const std::uint64_t depth = w.context.host ? w.context.host->heading_depth(level) : level;
        w.pending_space = false;
        w.at_start = true;
        out.text += "#heading(depth: " + std::to_string(depth) + ")";
        Fragment inner;
        inline_children(w, el, inner);
        mrl::append_bracketed(out, std::move(inner));
        mrl::end_block(out);
        end_plain_line(w.plain_text);
    }
}

// Collects neighbouring text and inline nodes into a run and writes it as one paragraph as soon as
// a block follows or the nodes end. For text, an em, a p and more text, this gives three
// paragraphs in source order.
void html_blocks(Walker& w, std::span<const HtmlNode> nodes, Fragment& out) {
    std::vector<const HtmlNode*> run;
    for (const HtmlNode& node : nodes) {
        if (node.is_text || !is_block_element(w.book_mode, node.name())) {
            run.push_back(&node);
            continue;
        }
        flush_inline_run(w, run, out);
        // A hidden block is not shown, but the ids inside it can still be link targets, so their
        // anchors are written in its place.
        if (w.book_mode && has_attr(node, "hidden")) {
            anchor_subtree(w, node, true, out);
            continue;
        }
        anchor_block(w, node, out);
        if (is_nesting(w.book_mode, node.name())) {
            // At the limit the anchors inside the block are written first, because flatten keeps
            // only the text.
            if (w.nesting_depth >= HTML_MAX_NESTING) {
                anchor_subtree(w, node, true, out);
                flatten(w, node, out);
                continue;
            }
            ++w.nesting_depth;
            block_element(w, node, out);
            --w.nesting_depth;
        } else {
            block_element(w, node, out);
        }
    }
    flush_inline_run(w, run, out);
}

}  // namespace

HtmlWalk walk_html(const std::vector<HtmlNode>& nodes, HtmlContext& context, bool cut) {
    Walker w{context, {}, {}};
    if (context.host) w.book = context.host->book();
    // Book mode depends only on the host providing a book; each use of w.book in the walk relies
    // on this.
    if (w.book) {
        w.book_mode = true;
        // The marks of the chapter itself wait like any others, so a chapter that opens with a
        // heading carries them in that heading.
        w.pending_marks = w.book->take_chapter_marks();
    }
    // Content already cut by the caller is reported with the same note that flatten uses.
    if (cut) w.note("(nesting)");
    HtmlWalk out;
    html_blocks(w, nodes, out.fragment);
    // Writes marks still waiting at the end, for example in a chapter with no visible content, so
    // that their entries in the table of contents still have a place to point at.
    if (w.book_mode) flush_toc_marks(w, out.fragment);
    out.plain_text = std::move(w.plain_text);
    out.simplified.assign(w.simplified.begin(), w.simplified.end());
    out.lead_taken = w.lead_taken;
    return out;
}

}  // namespace dorvex_emit::formats::html
