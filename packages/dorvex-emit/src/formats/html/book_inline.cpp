// Book images: an img or an inline drawing becomes the book's image call,
// or the placeholder that says why it can't be shown.
#include <string>
#include <vector>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/html.hpp"
#include "dorvex_emit/mrl/write.hpp"
#include "formats/html/walker.hpp"
#include "morla_utils/ascii.hpp"

namespace dorvex_emit::formats::html {

using mrl::Fragment;

namespace {

// The element's own text wins. Without it, a fallback in the document's language is given when the
// pdf_ua option is set; otherwise the result is nullopt, which makes write_book_image leave the
// alt argument out altogether.
std::optional<std::string> alt_argument(const Walker& w, std::string_view alt) {
    if (!alt.empty()) return std::string(alt);
    if (w.context.options && w.context.options->pdf_ua)
        return dorvex_core::i18n::t(w.context.lang, "pdf.image.alt");
    return std::nullopt;
}

void write_book_image(Walker& w, const RegisteredImage& image, std::string_view alt, Fragment& out) {
    // Comes before the call is written, so whatever the flush adds to out stands ahead of the
    // image.
    flush_pending_space(w, out);
    w.at_start = false;
    const Fragment path = mrl::literal_fragment(image.path);
    // args holds pointers to these fragments, so they are declared out here and not inside the if
    // blocks: they have to live until write_call has run.
    Fragment alt_arg, px;
    std::vector<mrl::Arg> args{{"", &path}};
    if (std::optional<std::string> a = alt_argument(w, alt)) {
        alt_arg = mrl::literal_fragment(*a);
        args.push_back({"alt", &alt_arg});
    }
    if (image.px) {
        // A pair of 640 and 480 becomes "(640, 480, )".
        px = mrl::fragment_of("(" + std::to_string(image.px->first) + ", " +
                              std::to_string(image.px->second) + ", )");
        args.push_back({"px", &px});
    }
    mrl::write_call(out, "dvx-book-image", args);
}

std::string_view reason_key(MissingReason reason) {
    switch (reason) {
        case MissingReason::NotFound:
            return "pdf.image.not_found";
        case MissingReason::Unreadable:
            return "pdf.image.unreadable";
        case MissingReason::Unsupported:
            return "pdf.image.unsupported";
        case MissingReason::BadDataUri:
            return "pdf.image.bad_data_uri";
        // Remote leaves the switch and shares the last return with any value the cases don't name,
        // so a key comes back on every path.
        case MissingReason::Remote:
            break;
    }
    return "pdf.image.remote";
}

// The translated reason goes first, then a block with the alt text and the source on separate
// lines, or none when both are empty. The same pieces go to w.plain_text, one per line: alt "Cat"
// and source "cat.png" add both with a newline after each, while two empty ones add a single
// newline.
void write_missing_image(Walker& w, std::string_view src, std::string_view alt, MissingReason reason,
                         Fragment& out) {
    std::vector<std::string_view> pieces;
    if (!alt.empty()) pieces.push_back(alt);
    if (!src.empty()) pieces.push_back(src);
    flush_pending_space(w, out);
    w.at_start = false;
    out.text += "#dvx-image-missing(";
    mrl::append_str_literal(out.text, dorvex_core::i18n::t(w.context.lang, reason_key(reason)));
    out.text += ", ";
    if (pieces.empty()) {
        out.text += "none";
    } else {
        Fragment block;
        mrl::write_text(block, pieces[0]);
        if (pieces.size() > 1) {
            block.text += "#linebreak()";
            mrl::write_text(block, pieces[1]);
        }
        mrl::append_bracketed(out, std::move(block));
    }
    out.text += ')';
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) w.plain_text += '\n';
        w.plain_text += pieces[i];
    }
    w.plain_text += '\n';
}

void book_image(Walker& w, std::string_view src, std::string_view alt, Fragment& out) {
    std::variant<RegisteredImage, MissingReason> r = w.book->resolve_image(src);
    if (const RegisteredImage* image = std::get_if<RegisteredImage>(&r)) {
        write_book_image(w, *image, alt, out);
    } else {
        // The string from shown_image_source is a temporary that lives until this call returns, so
        // the view of it stays valid throughout.
        write_missing_image(w, shown_image_source(src), alt, std::get<MissingReason>(r), out);
    }
}

bool is_shape(std::string_view n) {
    return n == "path" || n == "rect" || n == "line" || n == "text" || n == "circle" || n == "ellipse" ||
           n == "polygon" || n == "polyline" || n == "use";
}

// Quotes are escaped just for attributes, because serialize_svg wraps attribute values in double
// quotes; in text they can stand as they are.
void escape_into(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                if (attribute) {
                    out += "&quot;";
                    break;
                }
                out += c;
                break;
            default:
                out += c;
        }
    }
}

// A name the serialised drawing can carry: no prefix, or one bound there.
bool bound_name(std::string_view name) {
    const std::size_t colon = name.find(':');
    // A bare xmlns is refused because serialize_svg writes that declaration on the root itself. An
    // empty name passes here, so the callers test for it separately.
    if (colon == std::string_view::npos) return name != "xmlns";
    const std::string_view prefix = name.substr(0, colon);
    return prefix == "xml" || prefix == "xlink";
}

}  // namespace

// Keeps the payload of a data URI out of the visible text: what stands before the first comma is
// kept, up to 60 characters, so "data:image/png;base64,AAAA" keeps "data:image/png;base64". Any
// other source comes back unchanged.
std::string shown_image_source(std::string_view src) {
    if (src.size() < 5 || !morla_utils::ascii_iequals(src.substr(0, 5), "data:")) return std::string(src);
    std::string_view head = src.substr(0, src.find(','));
    std::size_t end = 0;
    for (std::size_t chars = 0; end < head.size() && chars < 60; ++chars) {
        // Steps over one whole UTF-8 character, the lead byte and then its continuation bytes, so
        // the cut can't fall inside one.
        ++end;
        while (end < head.size() && (static_cast<unsigned char>(head[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(head.substr(0, end)) + ",\xE2\x80\xA6";
}

std::string node_text(const HtmlNode& node) {
    std::string out;
    std::vector<const HtmlNode*> stack{&node};
    while (!stack.empty()) {
        const HtmlNode* n = stack.back();
        stack.pop_back();
        if (n->is_text) {
            out += n->text;
            continue;
        }
        // Pushed last to first, so that popping from the back yields the text in document order.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(&*it);
    }
    return out;
}

// Each frame remembers which child comes next, so the walk needs no recursion. An element whose
// name isn't bound is left out with everything beneath it; if that is the top element, the result
// is empty. Pass xlink as true when an attribute in the tree carries that prefix, or it is written
// without a declaration.
std::string serialize_svg(const HtmlNode& element, bool root, bool xlink) {
    std::string out;
    struct Frame {
        const HtmlNode* node;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    auto open = [&](const HtmlNode& el, bool first) {
        std::string_view name = el.name();
        // The root declares the SVG namespace as the default one, so "svg:rect" can be written as
        // plain "rect".
        if (name.starts_with("svg:")) name.remove_prefix(4);
        if (!bound_name(name) || name.empty()) return false;
        out += '<';
        out += name;
        if (first && root) {
            out += " xmlns=\"http://www.w3.org/2000/svg\"";
            if (xlink) out += " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
        }
        for (const HtmlAttr& a : el.attrs) {
            if (!bound_name(a.name) || a.name.starts_with("xmlns:") || a.name.empty()) continue;
            out += ' ';
            out += a.name;
            out += "=\"";
            escape_into(out, a.value, true);
            out += '"';
        }
        out += '>';
        stack.push_back({&el});
        return true;
    };
    if (element.is_text) {
        escape_into(out, element.text, false);
        return out;
    }
    if (!open(element, true)) return out;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.node->children.size()) {
            std::string_view name = f.node->name();
            // Has to strip the same prefix as open does, or the end tag would not match its start
            // tag.
            if (name.starts_with("svg:")) name.remove_prefix(4);
            out += "</";
            out += name;
            out += '>';
            stack.pop_back();
            continue;
        }
        // next moves on before open runs, because open pushes onto the stack and may reallocate
        // it, which leaves f dangling. c stays valid, since it refers to the node tree. A child
        // that open refuses has been stepped over as well.
        const HtmlNode& c = f.node->children[f.next++];
        if (c.is_text) {
            escape_into(out, c.text, false);
        } else {
            open(c, false);
        }
    }
    return out;
}

void book_image_element(Walker& w, const HtmlNode& img, Fragment& out) {
    book_image(w, img.attr("src").value_or(""), img.attr("alt").value_or(""), out);
}

void book_svg(Walker& w, const HtmlNode& svg, Fragment& out) {
    std::string alt;
    // A label that is present but empty still counts, and keeps the title from being looked at.
    // Otherwise the first title directly under the drawing is taken.
    if (std::optional<std::string_view> label = svg.attr("aria-label")) {
        alt = std::string(*label);
    } else {
        for (const HtmlNode& c : svg.children)
            if (!c.is_text && c.name() == "title") {
                alt = std::string(dorvex_core::unicode_text::trim(node_text(c)));
                break;
            }
    }
    bool drawn = false, xlink = false;
    std::size_t images = 0;
    const HtmlNode* image = nullptr;
    std::vector<const HtmlNode*> stack{&svg};
    while (!stack.empty()) {
        const HtmlNode* n = stack.back();
        stack.pop_back();
        if (n->is_text) continue;
        for (const HtmlAttr& a : n->attrs)
            if (a.name.size() > 5 && a.name.starts_with("xlink:")) xlink = true;
        if (drawn) {
            // Only the XLink search goes on.
        } else if (is_shape(n->name())) {
            drawn = true;
        } else if (n->name() == "image") {
            if (images++ == 0) image = n;
        }
        // This visits siblings last to first, which does no harm: image is used only when it is
        // the single one found.
        for (const HtmlNode& c : n->children) stack.push_back(&c);
    }
    // A drawing that merely wraps one image is handled as that image, so its source is resolved
    // like that of an img. A shape or a second image means the whole drawing has to be kept, and
    // an image with no href at all also falls through to that.
    if (!drawn && images == 1) {
        std::optional<std::string_view> src = image->attr("xlink:href");
        if (!src) src = image->attr("href");
        if (src) {
            book_image(w, *src, alt, out);
            return;
        }
    }
    if (std::optional<RegisteredImage> reg = w.book->register_svg(serialize_svg(svg, true, xlink))) {
        write_book_image(w, *reg, alt, out);
    } else {
        write_missing_image(w, "", alt, MissingReason::Unsupported, out);
    }
}

// Each UTF-8 character gives one ASCII byte, so the result is at most 120 bytes long. "é 1"
// becomes "__1": the two-byte letter and the space turn into one underscore each.
std::string sanitize_label_part(std::string_view id) {
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < id.size() && chars < 120; ++chars) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        std::size_t len = 1;
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        out += keep ? static_cast<char>(c) : '_';
        // If the last character is cut short, i ends up past the end and the loop stops; the
        // continuation bytes themselves are never read.
        i += len;
    }
    return out;
}

}  // namespace dorvex_emit::formats::html
