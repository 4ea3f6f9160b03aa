/*
 * Gives the HTML rules a common vocabulary: tag and attribute names, a few builders, and one
 * signature that takes an element, the engine and the styles and returns content or diagnostics. A
 * rule typically makes an HtmlElem with elem_of, adds attributes and CSS, and turns it into
 * content with finish_element. Attributes have to be set before that last step, because it
 * consumes the element. Output that must stand on its own then goes through in_block, while inline
 * output is returned as it is. Rules that need to know where they stand read the element's
 * location and ask the engine's introspector.
 */
#pragma once
// What the HTML rules share: the tags of the roles, block wrapping and the
// shared contents.
#include "morla_html/elem.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"

namespace morla_html::rules {

namespace fnd = morla_library::foundations;
namespace diag = morla_library::diag;
namespace engine = morla_library::engine;
using diag::SourceResult;
using fnd::content::Content;
using fnd::styles::StyleChain;
using morla_utils::pico::pico_intern_static;

namespace tag {
// Each name is a compile-time constant, and inline lets all files that include this header share
// one object per name. Names needed in a single place can stay local, as image.cpp does with its
// size attributes.
inline constexpr PicoStr p = pico_intern_static("p");
inline constexpr PicoStr strong = pico_intern_static("strong");
inline constexpr PicoStr em = pico_intern_static("em");
inline constexpr PicoStr sub = pico_intern_static("sub");
inline constexpr PicoStr sup = pico_intern_static("sup");
inline constexpr PicoStr s = pico_intern_static("s");
inline constexpr PicoStr mark = pico_intern_static("mark");
// Wraps inline pieces, such as the prefix of a bibliography entry. Write it as tag::span, since
// span is also the usual name for source positions in this code.
inline constexpr PicoStr span = pico_intern_static("span");
inline constexpr PicoStr hr = pico_intern_static("hr");
inline constexpr PicoStr h1 = pico_intern_static("h1");
inline constexpr PicoStr div = pico_intern_static("div");
// The bibliography uses this unordered list because its labels, if any, come from the citation
// style and not from the list.
inline constexpr PicoStr ul = pico_intern_static("ul");
// The endnotes use the ordered list, since their sequence matters, yet turn its own numbering off
// in CSS because each entry brings its number.
inline constexpr PicoStr ol = pico_intern_static("ol");
inline constexpr PicoStr li = pico_intern_static("li");
inline constexpr PicoStr dl = pico_intern_static("dl");
inline constexpr PicoStr dt = pico_intern_static("dt");
inline constexpr PicoStr dd = pico_intern_static("dd");
// Holds the bibliography and the endnotes, told apart by their role attributes.
inline constexpr PicoStr section = pico_intern_static("section");
inline constexpr PicoStr nav = pico_intern_static("nav");
inline constexpr PicoStr figure = pico_intern_static("figure");
inline constexpr PicoStr figcaption = pico_intern_static("figcaption");
inline constexpr PicoStr blockquote = pico_intern_static("blockquote");
inline constexpr PicoStr a = pico_intern_static("a");
inline constexpr PicoStr table = pico_intern_static("table");
inline constexpr PicoStr thead = pico_intern_static("thead");
inline constexpr PicoStr tbody = pico_intern_static("tbody");
inline constexpr PicoStr tfoot = pico_intern_static("tfoot");
inline constexpr PicoStr tr = pico_intern_static("tr");
inline constexpr PicoStr th = pico_intern_static("th");
inline constexpr PicoStr td = pico_intern_static("td");
inline constexpr PicoStr pre = pico_intern_static("pre");
inline constexpr PicoStr code = pico_intern_static("code");
// Has no content, so image_rule never gives it a body.
inline constexpr PicoStr img = pico_intern_static("img");
// The MathML root. Inline and block equations share it and differ in the display attribute.
inline constexpr PicoStr math = pico_intern_static("math");
inline constexpr PicoStr br = pico_intern_static("br");
}  // namespace tag

namespace attr {
// The underscore is there because class is a C++ keyword; the interned text is plain "class".
inline constexpr PicoStr class_ = pico_intern_static("class");
// For elements a rule builds itself. Content whose element does not exist yet gets its role
// through with_role.
inline constexpr PicoStr role = pico_intern_static("role");
// C++ names cannot hold a hyphen, so an underscore in the constant stands for the hyphen in the
// attribute, here and in data_lang.
inline constexpr PicoStr aria_level = pico_intern_static("aria-level");
inline constexpr PicoStr reversed = pico_intern_static("reversed");
inline constexpr PicoStr start = pico_intern_static("start");
inline constexpr PicoStr value = pico_intern_static("value");
inline constexpr PicoStr href = pico_intern_static("href");
inline constexpr PicoStr cite = pico_intern_static("cite");
inline constexpr PicoStr colspan = pico_intern_static("colspan");
inline constexpr PicoStr rowspan = pico_intern_static("rowspan");
inline constexpr PicoStr data_lang = pico_intern_static("data-lang");
// Written only when the image has an alternative text. An absent one leaves the attribute out,
// which in HTML differs from an empty text.
inline constexpr PicoStr alt = pico_intern_static("alt");
// equation_rule sets this to "block" for block equations and omits it for inline ones, as inline
// is the MathML default.
inline constexpr PicoStr display = pico_intern_static("display");
}  // namespace attr

// An element of that tag with a body.
HtmlElem elem_of(PicoStr tag, Content body);
// Block-level output: the element as the body of a block with nothing else
// set.
Content in_block(Content elem);
// The content with the style-only role given to it.
Content with_role(Content c, std::string_view role);
// Decimal digits of an unsigned number.
CompactStr decimal(std::uint64_t n);

// The address of a link from `here` to `target`: "#" and the target's
// anchor in the same document, else the target document's path relative
// to the link's, then the anchor.
SourceResult<CompactStr> link_target_href(engine::Engine& engine, Location here, Location target,
                                          morla_syntax::Span span);
// A path relative to a folder, every byte but letters, digits and "-./_~"
// percent-encoded; nothing when `from` is not an absolute path.
std::optional<CompactStr> relative_href(std::string_view from, std::string_view to);

// The rules, by element.
SourceResult<Content> par_rule(const Content&, engine::Engine&, const StyleChain&);
// The rules share one signature even where a rule has no use for the engine or the styles;
// definitions leave such parameters unnamed.
SourceResult<Content> strong_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> emph_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> sub_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> super_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> strike_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> highlight_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> underline_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> overline_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> smallcaps_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> divider_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> title_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> cell_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> line_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> frame_paged_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> list_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> enum_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> terms_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> heading_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> figure_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> caption_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> quote_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> link_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> direct_link_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> ref_rule(const Content&, engine::Engine&, const StyleChain&);
// Yields three pieces in order: a weak zero space, the superscript number and an invisible marker.
SourceResult<Content> footnote_rule(const Content&, engine::Engine&, const StyleChain&);
// Its output is empty, so the marker never shows up in the page.
SourceResult<Content> footnote_marker_rule(const Content&, engine::Engine&, const StyleChain&);
// Needs an element with a location and panics without one. Its list comes from a query, so it can
// change from one pass to the next until the document settles.
SourceResult<Content> footnote_container_rule(const Content&, engine::Engine&, const StyleChain&);
// Renders one note inside a list item that the container rule has already made, so it must not add
// an li of its own.
SourceResult<Content> footnote_entry_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> outline_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> outline_entry_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> cite_group_rule(const Content&, engine::Engine&, const StyleChain&);
// Needs a location as well, and reports bad sources as diagnostics.
SourceResult<Content> bibliography_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> csl_light_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> csl_indent_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> table_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> raw_rule(const Content&, engine::Engine&, const StyleChain&);
// Fails with a diagnostic at the image's position if the image cannot be decoded or put into a
// form for the web.
SourceResult<Content> image_rule(const Content&, engine::Engine&, const StyleChain&);
SourceResult<Content> equation_rule(const Content&, engine::Engine&, const StyleChain&);

}  // namespace morla_html::rules
