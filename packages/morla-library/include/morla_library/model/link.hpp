#pragma once
// Links: content that leads to a web address, a point on a page, or an
// element of the document (a label is resolved when the link is shown).
#include <cstddef>
#include <string_view>
#include <tuple>
#include <variant>

#include "morla_library/casts.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_syntax/span.hpp"

namespace morla_library::model::link {

using diag::HintedResult;
using foundations::Label;
using foundations::Str;
using foundations::Value;
using foundations::content::Content;
using introspection::location::Location;
namespace el = foundations::element;

// A web address of 1 to kMaxUrlLen bytes, kept as written.
inline constexpr std::size_t kMaxUrlLen = 8000;

// A point on a page of the laid-out document.
using PagedPosition = foundations::elem_casts::Position;

// Where a link leads.
class LinkDest {
public:
    LinkDest(Str url) noexcept : v_(std::move(url)) {}
    LinkDest(PagedPosition p) noexcept : v_(p) {}
    LinkDest(Location loc) noexcept : v_(loc) {}

    const Str* url() const noexcept { return std::get_if<Str>(&v_); }
    const PagedPosition* position() const noexcept { return std::get_if<PagedPosition>(&v_); }
    const Location* location() const noexcept { return std::get_if<Location>(&v_); }

    friend bool operator==(const LinkDest&, const LinkDest&) = default;

private:
    std::variant<Str, PagedPosition, Location> v_;
};

// What a link stores: a destination, or a label still to resolve.
class LinkTarget {
public:
    LinkTarget(LinkDest dest) noexcept : v_(std::move(dest)) {}
    LinkTarget(Label label) noexcept : v_(label) {}

    const LinkDest* dest() const noexcept { return std::get_if<LinkDest>(&v_); }
    const Label* label() const noexcept { return std::get_if<Label>(&v_); }

    friend bool operator==(const LinkTarget&, const LinkTarget&) = default;

private:
    std::variant<LinkDest, Label> v_;
};

// The text of a string or symbol, 1 to kMaxUrlLen bytes ("URL must not be
// empty", "URL is too long").
HintedResult<Str> url_from_value(Value v);
// A string or symbol (a URL), a position dictionary or a location; else the
// cast error naming str, dictionary and location.
HintedResult<LinkDest> link_dest_from_value(Value v);
// A destination as above, or a label; else the cast error naming str,
// dictionary, location and label.
HintedResult<LinkTarget> link_target_from_value(Value v);
// A URL as its string, a position as {page, x, y}, a location as itself.
Value link_dest_to_value(const LinkDest& dest);
// A label as itself, else the destination's value.
Value link_target_to_value(const LinkTarget& target);

// Text content of the URL without a leading "mailto:" or "tel:".
Content url_body_text(std::string_view url);

struct LinkElem {
    LinkTarget dest = LinkTarget(LinkDest(Str()));
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "link",
        .title = "Link",
        .docs =
            "Links to a URL or a location in the document.\n\nBy default, links do not look any "
            "different from normal text. However, you can easily apply a style of your choice with a "
            "show rule.\n\n# Syntax\nThis function also has dedicated syntax: Text that starts with "
            "`http://` or `https://` is automatically turned into a link.",
        .source_path = "model/link",
        .type_name = "LinkElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&LinkElem::dest, foundations::args::LinkTargetCast>{
            "dest",
            "The destination the link points to.\n\n- To link to web pages, `dest` should be a "
            "valid URL string.\n- To link to another part of the document, `dest` can take one of "
            "three forms: a label, a location or a dictionary with a `page` key and `x` and `y` "
            "coordinates."},
        el::Required<&LinkElem::body, foundations::args::ContentCast>{
            "body",
            "The content that should become a link.\n\nIf `dest` is an URL string, the parameter "
            "can be omitted. In this case, the URL will be shown as the link."},
    };
    // The field index of the internal property `current`: the destination
    // of the innermost link around some content.
    static constexpr std::uint8_t kCurrent = 2;

    // The destination, then the body (for a URL, the URL's text when none
    // is given).
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id);
};

// The content a link's show rule makes: its body with the link's textual
// description. Only the library creates it.
struct LinkMarker {
    Content body = Content::empty();
    std::optional<Str> alt;

    static constexpr el::ElementInfo kInfo{.name = "link-marker",
                                           .title = "Link Marker",
                                           .docs = "Marks content as a link with a textual description.",
                                           .source_path = "model/link",
                                           .type_name = "LinkMarker"};
    static constexpr auto kFields = std::tuple{
        el::Required<&LinkMarker::body, foundations::args::ContentCast>{"body", "The linked content."},
    };
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id);
    void hash_internal(morla_utils::Hasher& h) const;
};

// A ready-made link to a located element with its description, made by
// references, footnotes and citations.
struct DirectLinkElem {
    Content body = Content::empty();
    Location loc;
    std::optional<Str> alt;

    static constexpr el::ElementInfo kInfo{.name = "direct-link",
                                           .title = "Direct Link",
                                           .docs = "A link to a location in the document.",
                                           .source_path = "model/link",
                                           .type_name = "DirectLinkElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&DirectLinkElem::body, foundations::args::ContentCast>{"body", "The linked content."},
    };
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    void hash_internal(morla_utils::Hasher& h) const;
};

Content direct_link_new(Location loc, Content body, std::optional<Str> alt, morla_syntax::Span span);

// The destination of a stored target; a label is looked up in the document
// (the lookup is recorded) and its failure is an error at `span`.
diag::SourceResult<LinkDest> link_resolve_destination(const LinkTarget& target, engine::Engine& engine,
                                                      morla_syntax::Span span);
// The textual description of a destination: "Email …", "Telephone …", the
// URL, "Page n", or the referenced element's supplement and number.
diag::SourceResult<Str> link_paged_body(const LinkDest& dest, engine::Engine& engine,
                                        const foundations::styles::StyleChain& styles,
                                        morla_syntax::Span span);
// The body as a link marker with the description, styled with `dest` as the
// current link.
Content link_marker_new(Content body, LinkDest dest, std::optional<Str> alt);
// The property that makes `dest` the current link.
foundations::styles::Property link_current_property(LinkDest dest);

// A copy of the numbering whose pattern writes no prefix before the first
// number and no suffix (how references show a number).
numbering::Numbering trimmed_numbering(const numbering::Numbering& n);

// The page reference of a location: "Page n", n in the page's numbering
// ("1" on an unnumbered page).
diag::SourceResult<Str> link_page_reference(Location loc, engine::Engine& engine,
                                            const foundations::styles::StyleChain& styles,
                                            morla_syntax::Span span);

}  // namespace morla_library::model::link

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::link::LinkDest> {
    static Value into_value(const model::link::LinkDest& d) { return model::link::link_dest_to_value(d); }
    static void hash(const model::link::LinkDest& d, morla_utils::Hasher& h);
};
template <>
struct FieldValue<model::link::LinkTarget> {
    static Value into_value(const model::link::LinkTarget& t) { return model::link::link_target_to_value(t); }
    static void hash(const model::link::LinkTarget& t, morla_utils::Hasher& h);
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::model::link::LinkElem)
MORLA_DECLARE_ELEMENT(morla_library::model::link::LinkMarker)
MORLA_DECLARE_ELEMENT(morla_library::model::link::DirectLinkElem)
