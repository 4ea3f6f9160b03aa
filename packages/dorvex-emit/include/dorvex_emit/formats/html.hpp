#pragma once
// The HTML tree the HTML readers deliver, and the walk that writes it as
// Morla markup: paragraphs, headings, lists, quotations, rules, preformatted
// blocks and inline markup. Shared by notebook outputs and ebook chapters.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit::formats::html {

struct HtmlAttr {
    std::string name;
    std::string value;
};

// A text node (no name) or an element.
struct HtmlNode {
    bool is_text = true;
    std::string text;  // a text node's text, or an element's name
    std::vector<HtmlAttr> attrs;
    std::vector<HtmlNode> children;

    static HtmlNode text_node(std::string t) { return HtmlNode{true, std::move(t), {}, {}}; }
    static HtmlNode element(std::string name) { return HtmlNode{false, std::move(name), {}, {}}; }
    std::string_view name() const noexcept { return is_text ? std::string_view() : std::string_view(text); }
    // The first attribute of that name (ASCII case ignored), trimmed.
    std::optional<std::string_view> attr(std::string_view lower_name) const;
};

// The most open elements and start tags an HTML output may hold before it is
// shown by another representation, and the depth the converter keeps.
inline constexpr std::uint64_t HTML_MAX_OPEN = 512;
inline constexpr std::uint64_t HTML_MAX_START_TAGS = 200'000;
// Block and inline structures nest at most this deep; deeper ones are text.
inline constexpr std::uint64_t HTML_MAX_NESTING = 16;

// A linear upper bound of what the HTML5 parser will hold: never fewer open
// elements than it keeps, so that its work stays bounded.
struct HtmlPrescan {
    std::uint64_t max_open = 0;
    std::uint64_t start_tags = 0;
    bool within() const noexcept { return max_open <= HTML_MAX_OPEN && start_tags <= HTML_MAX_START_TAGS; }
};
HtmlPrescan prescan_html(std::string_view html);

// An HTML fragment in a body context, as nodes.
struct HtmlOutput {
    std::vector<HtmlNode> blocks;
    std::uint64_t control_chars = 0;
    bool simplified = false;  // something was cut for depth or size
};
HtmlOutput html_output_blocks(std::string_view html);

// An HTML document read whole: the children of its body (of its html
// element when it has no body), and the ids of the html and body elements.
// Past the pre-scan's bounds it is its text alone.
struct HtmlDocument {
    std::vector<HtmlNode> body;
    std::vector<std::string> outer_ids;
};
HtmlDocument html_document_body(std::string_view html);

// An image a host registered: its virtual path and pixel size, when known.
struct RegisteredImage {
    std::string path;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> px;
};

// A table-of-contents entry pointing into a chapter.
struct TocMark {
    std::string title;
    std::uint64_t depth = 1;
    friend bool operator==(const TocMark&, const TocMark&) = default;
};

// Why a book's image can't be shown.
enum class MissingReason : std::uint8_t {
    NotFound = 0,
    Unreadable = 1,
    Unsupported = 2,
    BadDataUri = 3,
    Remote = 255,
};

// Where a book's link goes: nowhere, a web address, or a label of the book.
struct LinkTarget {
    enum Kind : std::uint8_t { None, Url, Label } kind = None;
    std::string text;
};

struct RegisteredHeading {
    std::uint32_t sequence = 0;  // the book's headings numbered from 0
    bool bookmarked = false;
};

// The book behind an ebook chapter's walk.
class BookHost {
public:
    virtual ~BookHost() = default;
    // The image a chapter's reference names, or why it can't be shown.
    virtual std::variant<RegisteredImage, MissingReason> resolve_image(std::string_view src) = 0;
    // An inline drawing as an image, or none when it can't be registered.
    virtual std::optional<RegisteredImage> register_svg(std::string markup) = 0;
    virtual LinkTarget resolve_link(std::string_view href) = 0;
    // The label of the chapter's element with that id, the first time only.
    virtual std::optional<std::string> label_for_id(std::string_view id) = 0;
    // The marks that point at that id, each given out once.
    virtual std::vector<TocMark> marks_for_id(std::string_view id) = 0;
    virtual RegisteredHeading register_heading(std::uint8_t level) = 0;
    virtual void marks_placed(const std::vector<TocMark>& marks) = 0;
    virtual std::vector<TocMark> take_chapter_marks() = 0;
};

// What a walk asks of its caller.
class HtmlHost {
public:
    virtual ~HtmlHost() = default;
    // An image given as a data: URL, registered.
    virtual std::optional<RegisteredImage> register_data_image(std::string_view data_uri) = 0;
    virtual std::uint64_t heading_depth(std::uint8_t level) = 0;
    // The walk's book, or none; a book host answers it on every call.
    virtual BookHost* book() { return nullptr; }
};

struct HtmlContext {
    mrl::Fragment lead;  // written ahead of the first table, when it leads
    const dorvex_core::options::ConvertOptions* options = nullptr;
    HtmlHost* host = nullptr;
    dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En;
};

struct HtmlWalk {
    mrl::Fragment fragment;
    std::string plain_text;
    std::vector<std::string> simplified;  // sorted
    bool lead_taken = false;
};

HtmlWalk walk_html(const std::vector<HtmlNode>& nodes, HtmlContext& context, bool cut);

// Small helpers.
bool is_ignorable(const HtmlNode& node);
bool contains_image(const HtmlNode& element);
std::string collapse_ascii_whitespace(std::string_view text);
bool is_web_url(std::string_view text);
// An image's source as a placeholder or a warning shows it: a data: URL
// by the start of its header alone, never its payload.
std::string shown_image_source(std::string_view src);
// Every text below the node in document order, joined.
std::string node_text(const HtmlNode& node);
// An element id as a piece of a label: its first 120 characters, ASCII
// letters, digits and '-' kept, every other character '_'.
std::string sanitize_label_part(std::string_view id);
// The element's subtree as standalone XML: text and values escaped; names
// with a prefix other than xml and xlink, and written namespace
// declarations, left out. `root` declares the SVG namespace, `xlink` with
// it the XLink one.
std::string serialize_svg(const HtmlNode& element, bool root, bool xlink);

}  // namespace dorvex_emit::formats::html
