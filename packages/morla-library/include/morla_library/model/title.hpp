#pragma once
// The document's title, shown once: its own body, or the title that a
// `document` set rule configures.
#include <optional>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/smart.hpp"

namespace morla_library::model::title {

using foundations::content::Content;
using foundations::smart::Smart;
namespace el = foundations::element;

struct TitleElem {
    std::optional<Smart<Content>> body;

    static constexpr el::ElementInfo kInfo{.name = "title",
                                           .title = "Title",
                                           .docs =
                                               "A document title.\n\nShows the main title of the whole "
                                               "document, once. Without a body it shows the title that "
                                               "`set document(title: ..)` configures.",
                                           .source_path = "model/title",
                                           .type_name = "TitleElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&TitleElem::body, foundations::args::SmartContentCast,
                     [] { return Smart<Content>::auto_(); }>{
            "body", "The content of the title.\n\nWhen `auto`, the document's title is shown.", true},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept;
};

// The newest `title` body a set rule gives, when it is content.
std::optional<Content> title_elem_style_get(const foundations::styles::StyleChain& chain);

// What a title shows: its own content body; with no body, a set rule's
// content body; else the document title of the chain. Without any,
// "document title was not set" with two hints.
diag::HintedResult<Content> title_resolved_body(const TitleElem& title,
                                                const foundations::styles::StyleChain& chain);

// 1.7em, bold, 1.125em above and 0.75em below, kept with what follows.
foundations::styles::Styles title_style_defaults(const Content& elem,
                                                 const foundations::styles::StyleChain& chain);

}  // namespace morla_library::model::title

MORLA_DECLARE_ELEMENT(morla_library::model::title::TitleElem)
