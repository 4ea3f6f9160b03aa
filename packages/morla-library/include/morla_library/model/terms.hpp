#pragma once
// The item of a term list: a term and its description.
#include <tuple>

#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"

namespace morla_library::model::terms {

using foundations::content::Content;
namespace el = foundations::element;

struct TermItem {
    Content term = Content::empty();
    Content description = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "item",
                                           .title = "Term List Item",
                                           .docs = "A term list item.",
                                           .source_path = "model/terms",
                                           .type_name = "TermItem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&TermItem::term, foundations::args::ContentCast>{"term",
                                                                      "The term described by the list item."},
        el::Required<&TermItem::description, foundations::args::ContentCast>{"description",
                                                                             "The description of the term."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Taggable>(id);
    }
};

}  // namespace morla_library::model::terms

MORLA_DECLARE_ELEMENT(morla_library::model::terms::TermItem)
