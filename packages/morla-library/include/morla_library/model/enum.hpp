#pragma once
// The item of a numbered list: a body with an optional number of its own.
#include <cstdint>
#include <optional>
#include <tuple>

#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/elem_casts.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/foundations/smart.hpp"

namespace morla_library::model::enum_ {

using foundations::content::Content;
using foundations::smart::Smart;

namespace el = foundations::element;
namespace ec = foundations::elem_casts;

struct EnumItem {
    std::optional<Smart<std::uint64_t>> number;  // auto: the list counts
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "item",
                                           .title = "Numbered List Item",
                                           .docs = "A numbered list item.",
                                           .source_path = "model/enum",
                                           .type_name = "EnumItem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&EnumItem::number, ec::SmartCast<ec::NonNegativeIntCast>,
                     [] { return Smart<std::uint64_t>::auto_(); }>{"number", "The item's number.", true},
        el::Required<&EnumItem::body, foundations::args::ContentCast>{"body", "The item's body."},
    };

    // The number is the first positional argument that is an integer or
    // `auto` (so `enum.item[x]` leaves it unset), the body the first
    // remaining one.
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine,
                                                                    foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Taggable>(id);
    }
};

}  // namespace morla_library::model::enum_

MORLA_DECLARE_ELEMENT(morla_library::model::enum_::EnumItem)
