/*
 * Defines two wrapper elements that each hold one piece of content and add nothing but their type.
 * Whatever turns them into output has to tell indented from light text by that type, since neither
 * stores a width or a weight.
 */
#pragma once
// The two elements that exist only for citation-style output: content the
// style wants indented, and text of light weight. How they look is the
// targets' business.
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"

namespace morla_library::model::bibliography {

using foundations::content::Content;
namespace el = foundations::element;

// Unlike the math elements, it has no `capability` member.
struct CslIndentElem {
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "csl-indent",
                                           .title = "Csl Indent",
                                           .docs = "Content that a citation style wants indented.",
                                           .source_path = "model/bibliography",
                                           .type_name = "CslIndentElem"};
    // The pointer to `body` works only because the member is declared above this table.
    static constexpr auto kFields = std::tuple{
        el::Required<&CslIndentElem::body, foundations::args::ContentCast>{"body", "The indented content.",
                                                                           true},
    };
};

// Same shape as `CslIndentElem`, yet a type of its own, so rules for one do not touch the other.
struct CslLightElem {
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "csl-light",
                                           .title = "Csl Light",
                                           .docs = "Text that a citation style sets in a light weight.",
                                           .source_path = "model/bibliography",
                                           .type_name = "CslLightElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&CslLightElem::body, foundations::args::ContentCast>{"body", "The light text.", true},
    };
};

}  // namespace morla_library::model::bibliography

// Placed outside the namespace, once both structs are complete.
MORLA_DECLARE_ELEMENT(morla_library::model::bibliography::CslIndentElem)
MORLA_DECLARE_ELEMENT(morla_library::model::bibliography::CslLightElem)
