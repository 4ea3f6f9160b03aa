#pragma once
// The item of a numbered list: a body with an optional number of its own.
#include <cstdint>
#include <optional>
#include <tuple>

#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/foundations/smart.hpp"

namespace morla_library::model::enum_ {

using foundations::content::Content;
using foundations::smart::Smart;

namespace el = foundations::element;
namespace ar = foundations::args;

struct EnumItem {
    std::optional<Smart<std::uint64_t>> number;  // auto: the list counts
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "item",
                                           .title = "Numbered List Item",
                                           .docs = "A numbered list item.",
                                           .source_path = "model/enum",
                                           .type_name = "EnumItem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&EnumItem::number, ar::SmartNonNegativeIntCast,
                     [] { return Smart<std::uint64_t>::auto_(); }>{"number", "The item's number.", true},
        el::Required<&EnumItem::body, ar::ContentCast>{"body", "The item's body."},
    };

    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Taggable>(id);
    }
};

}  // namespace morla_library::model::enum_

MORLA_DECLARE_ELEMENT(morla_library::model::enum_::EnumItem)
