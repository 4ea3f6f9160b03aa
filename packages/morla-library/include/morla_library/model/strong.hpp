/*
 * Describes strong text to the element system as a plain record of two members, plus static tables
 * that pair those members with their argument casts, names and help text.
 */
#pragma once
// Strong emphasis: its body in a heavier weight.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"

namespace morla_library::model::strong {

using foundations::content::Content;
namespace el = foundations::element;

struct StrongElem {
    // Empty means no delta was set on this element, which differs from a delta of 0; code reading
    // the member directly must handle that case, since the fallback lives in kFields.
    std::optional<std::int64_t> delta;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "strong",
        .title = "Strong Emphasis",
        .docs =
            "Strongly emphasizes content by increasing the font weight.\n\nIncreases the current font "
            "weight by a given `delta`.\n\n# Syntax\nThis function also has dedicated syntax: To "
            "strongly emphasize content, simply enclose it in stars/asterisks (`*`).",
        .source_path = "model/strong",
        .type_name = "StrongElem"};
    static constexpr std::array<std::string_view, 2> kKeywords{"bold", "weight"};
    // The lambda supplies 300 when delta is unset, while body is required and has no such
    // fallback.
    static constexpr auto kFields = std::tuple{
        el::Settable<&StrongElem::delta, foundations::args::IntCast, [] { return std::int64_t{300}; }>{
            "delta", "The delta to apply on the font weight."},
        el::Required<&StrongElem::body, foundations::args::ContentCast>{"body",
                                                                        "The content to strongly emphasize."},
    };
    // The result is untyped, so the id passed in determines what the pointer may be cast to.
    static const void* capability(foundations::content::CapabilityId id);
};

}  // namespace morla_library::model::strong

MORLA_DECLARE_ELEMENT(morla_library::model::strong::StrongElem)
