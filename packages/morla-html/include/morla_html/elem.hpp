#pragma once
// The HTML target's own elements: `elem` (an HTML element with its tag,
// attributes, body and inline CSS) and `frame` (content laid out with the
// paged engine, embedded as an inline SVG).
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "morla_html/attrs.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/styles/styles.hpp"

namespace morla_html {

namespace fnd = morla_library::foundations;
using fnd::content::Content;
using fnd::styles::StyleChain;
using morla_library::introspection::location::Location;

// A checked, interned tag name; its value form is the tag's text.
struct HtmlTag {
    PicoStr name;
    friend bool operator==(HtmlTag, HtmlTag) = default;
};

struct TagCast {
    using Output = HtmlTag;
    static morla_library::diag::HintedResult<HtmlTag> cast(fnd::Value&& v);
    static bool admits(const fnd::Value& v) noexcept;
    static fnd::cast::AcceptedTypes input();
};

struct AttrsCast {
    using Output = HtmlAttrs;
    static morla_library::diag::HintedResult<HtmlAttrs> cast(fnd::Value&& v);
    static bool admits(const fnd::Value& v) noexcept;
    static fnd::cast::AcceptedTypes input();
};

// The body: none, or content.
using HtmlBody = std::optional<Content>;

struct HtmlElem {
    HtmlTag tag;
    std::optional<HtmlAttrs> attrs;
    std::optional<HtmlBody> body;
    // Internal: no entry in the field table, filled by their creators.
    Properties css;
    std::optional<Location> parent;

    // Style properties of the internal fields.
    static constexpr std::uint8_t kCssField = 3;
    static constexpr std::uint8_t kParentField = 4;
    // An ARIA role a show rule gives the content it styles; style only.
    static constexpr std::uint8_t kRoleField = 5;

    static constexpr fnd::element::ElementInfo kInfo{
        .name = "elem",
        .title = "Elem",
        .docs =
            "An HTML element that can contain Morla content.\n\n"
            "The tag and its attributes must form syntactically valid HTML; some tags, like `meta`, "
            "accept no content.\n\n"
            "```example\n#html.elem(\"div\", attrs: (style: \"background: aqua\"))[\n  A div with a "
            "background.\n]\n```",
        .source_path = "html/elem",
        .type_name = "HtmlElem"};
    static constexpr auto kFields = std::tuple{
        fnd::element::Required<&HtmlElem::tag, TagCast>{"tag", "The element's tag."},
        fnd::element::Settable<&HtmlElem::attrs, AttrsCast, [] { return HtmlAttrs(); },
                               [](HtmlAttrs inner, const HtmlAttrs& outer) {
                                   return attrs_fold(std::move(inner), outer);
                               }>{"attrs", "The element's HTML attributes."},
        fnd::element::Settable<&HtmlElem::body, fnd::args::OptionalCast<fnd::args::ContentCast>,
                               [] { return HtmlBody(); }>{
            "body", "The contents of the HTML element.\n\nThe body can be arbitrary Morla content.", true},
    };

    static morla_library::diag::SourceResult<Content> construct(morla_library::engine::Engine& engine,
                                                                fnd::args::Args& args);
    static morla_library::diag::SourceResult<fnd::styles::Styles> set_rule(
        morla_library::engine::Engine& engine, fnd::args::Args& args);
    void hash_internal(morla_utils::Hasher& h) const;
};

struct FrameElem {
    Content body = Content::empty();

    static constexpr fnd::element::ElementInfo kInfo{
        .name = "frame",
        .title = "Frame",
        .docs =
            "An element that lays out its content as an inline SVG.\n\n"
            "Part of a document is rendered with the layout engine of the paged formats and embedded "
            "into the HTML output as an inline SVG.",
        .source_path = "html/frame",
        .type_name = "FrameElem"};
    static constexpr auto kFields = std::tuple{
        fnd::element::Required<&FrameElem::body, fnd::args::ContentCast>{
            "body", "The content that shall be laid out."},
    };
    static morla_library::diag::SourceResult<Content> construct(morla_library::engine::Engine& engine,
                                                                fnd::args::Args& args);
};

// Arguments of the element functions: every named `attrs` (the last one
// counts), and the first positional none, string, symbol or content.
morla_library::diag::SourceResult<std::optional<HtmlAttrs>> take_attrs_arg(fnd::args::Args& args);
morla_library::diag::SourceResult<std::optional<HtmlBody>> take_body_arg(fnd::args::Args& args);

// The attributes of `elem` as the chain gives them, folded newest first.
HtmlAttrs attrs_from_styles(const StyleChain& chain);
// The element's own attributes folded over the chain's.
HtmlAttrs attrs_resolved(const HtmlElem& elem, const StyleChain& chain);
// The body: own value, else the newest in the chain, else none; unset
// (no value at all) only when neither has one.
std::optional<HtmlBody> body_resolved(const HtmlElem& elem, const StyleChain& chain);
// The role a show rule gave, if any.
std::optional<CompactStr> role_from_styles(const StyleChain& chain);
// A style entry giving content a role.
fnd::styles::Style role_style(std::string_view role);

// Building elements in the rules.
HtmlElem elem_with_tag(PicoStr tag);
HtmlElem& with_attr(HtmlElem& elem, PicoStr name, CompactStr value);
Content finish_element(HtmlElem elem);
Content finish_element(HtmlElem elem, morla_syntax::Span span);

}  // namespace morla_html

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<morla_html::HtmlTag> {
    static Value into_value(morla_html::HtmlTag t) {
        return Value::from_str(morla_utils::pico::pico_resolve(t.name).view());
    }
    static bool equals(morla_html::HtmlTag a, morla_html::HtmlTag b) { return a == b; }
    static void hash(morla_html::HtmlTag t, morla_utils::Hasher& h) {
        h.write_str(morla_utils::pico::pico_resolve(t.name).view());
    }
};

}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_html::HtmlElem)
MORLA_DECLARE_ELEMENT(morla_html::FrameElem)
