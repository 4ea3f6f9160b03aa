/*
 * Declares two elements with the same layout and the conversion that both feed into. An instance
 * records what it was given in optional members, while kFields supplies the names, casts and
 * defaults. On showing, the element arrives as Content together with the style chain;
 * shift_settings turns the three settings and a ShiftKind into one ShiftSettings value, which
 * travels to shaping in the internal kShift field of the text element. The kind argument tells the
 * two cases apart in an otherwise shared signature.
 */
#pragma once
// Subscript and superscript: the body smaller, its baseline lowered or
// raised. When shown each becomes its body with shift settings in the text
// style, which shaping applies.
#include <optional>
#include <tuple>

#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/text/records.hpp"
#include "morla_library/text/settings.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::text {

using foundations::content::Content;
namespace el = foundations::element;

using SmartLength = Smart<layout::Length>;
using SmartTextSize = Smart<TextSize>;
using SmartLengthCast = foundations::args::SmartCast<foundations::args::LengthCast>;
using SmartTextSizeCast = foundations::args::SmartCast<TextSizeCast>;

// An empty optional and a stored auto are different states: the first means this instance was
// given nothing for the field, the second that auto was chosen explicitly. Code that reads a
// member must keep the two apart.
struct SubElem {
    std::optional<bool> typographic;
    std::optional<SmartLength> baseline;
    std::optional<SmartTextSize> size;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "sub",
        .title = "Subscript",
        .docs = "Renders text in subscript.\n\nThe text is rendered smaller and its baseline is lowered.",
        .source_path = "text/shift",
        .type_name = "SubElem"};
    // An entry ties a member to its cast, its default and its name. With nothing set, the defaults
    // are true for typographic and auto for both baseline and size; the body has no default
    // because it is required.
    static constexpr auto kFields = std::tuple{
        el::Settable<&SubElem::typographic, foundations::args::BoolCast, [] { return true; }>{
            "typographic", "Whether to use subscript glyphs from the font if available."},
        el::Settable<&SubElem::baseline, SmartLengthCast, [] { return SmartLength(); }>{
            "baseline", "The downward baseline shift for synthesized subscripts."},
        el::Settable<&SubElem::size, SmartTextSizeCast, [] { return SmartTextSize(); }>{
            "size", "The font size for synthesized subscripts."},
        el::Required<&SubElem::body, foundations::args::ContentCast>{"body",
                                                                     "The text to display in subscript."},
    };
    static const void* capability(foundations::content::CapabilityId id);
};

// Has no common base with SubElem, yet shift_settings takes the settings of both with the same
// types, so changing a field's type here means changing it there too.
struct SuperElem {
    std::optional<bool> typographic;
    std::optional<SmartLength> baseline;
    std::optional<SmartTextSize> size;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "super",
        .title = "Superscript",
        .docs = "Renders text in superscript.\n\nThe text is rendered smaller and its baseline is raised.",
        .source_path = "text/shift",
        .type_name = "SuperElem"};
    // The baseline is documented as a downward shift here as well, so raising the text takes a
    // negative length: -0.5em lifts it by half an em.
    static constexpr auto kFields = std::tuple{
        el::Settable<&SuperElem::typographic, foundations::args::BoolCast, [] { return true; }>{
            "typographic", "Whether to use superscript glyphs from the font if available."},
        el::Settable<&SuperElem::baseline, SmartLengthCast, [] { return SmartLength(); }>{
            "baseline", "The downward baseline shift for synthesized superscripts."},
        el::Settable<&SuperElem::size, SmartTextSizeCast, [] { return SmartTextSize(); }>{
            "size", "The font size for synthesized superscripts."},
        el::Required<&SuperElem::body, foundations::args::ContentCast>{"body",
                                                                       "The text to display in superscript."},
    };
    static const void* capability(foundations::content::CapabilityId id);
};

// The settings of a sub- or superscript under the chain: the shift and size
// in em of the current (math-scaled) text size, auto where the element
// leaves them to the font.
ShiftSettings shift_settings(bool typographic, const SmartLength& baseline, const SmartTextSize& size,
                             ShiftKind kind, const foundations::styles::StyleChain& styles);

// The paged show rules: the body styled with the shift settings.
diag::SourceResult<Content> sub_show(const Content& elem, engine::Engine& engine,
                                     const foundations::styles::StyleChain& styles);
diag::SourceResult<Content> super_show(const Content& elem, engine::Engine& engine,
                                       const foundations::styles::StyleChain& styles);

}  // namespace morla_library::text

// Stands at global scope with full names, once both types are complete.
MORLA_DECLARE_ELEMENT(morla_library::text::SubElem)
MORLA_DECLARE_ELEMENT(morla_library::text::SuperElem)
