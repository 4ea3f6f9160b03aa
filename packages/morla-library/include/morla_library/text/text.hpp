#pragma once
// The text element: a run of text. Its styling fields live in style
// properties and come with the text layer.
#include <tuple>

#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"

namespace morla_library::text {

using foundations::Str;
using foundations::content::Content;

struct TextElem {
    Str text;

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "text",
        .title = "Text",
        .docs = "Customizes the look and layout of text in a variety of ways.",
        .source_path = "text",
        .type_name = "TextElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Required<&TextElem::text, foundations::args::StrCast>{"text", "The text."},
    };
    static morla_utils::CompactStr repr(const Content& c);
    static const void* capability(foundations::content::CapabilityId id);
};

// Content holding one text element with that text.
Content text_elem_from_str(Str text);

}  // namespace morla_library::text

MORLA_DECLARE_ELEMENT(morla_library::text::TextElem)
