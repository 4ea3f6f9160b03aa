#pragma once
// The introspector of an HTML document: its located elements as the paged
// one holds them (all on one page), and the anchor of each: its label, else
// "loc-" and its index among the located elements.
#include <unordered_map>

#include "morla_library/introspection/paged_introspector.hpp"

namespace morla_html {

class HtmlIntrospector final : public morla_library::introspection::introspector::PagedIntrospector {
public:
    explicit HtmlIntrospector(morla_library::introspection::introspector::PagedIntrospectorInput input);
    std::optional<morla_utils::CompactStr> anchor(
        morla_library::introspection::location::Location location) const override;

private:
    HtmlIntrospector(std::unordered_map<morla_utils::Hash128, morla_utils::CompactStr> anchors,
                     morla_library::introspection::introspector::PagedIntrospectorInput&& input);
    std::unordered_map<morla_utils::Hash128, morla_utils::CompactStr> anchors_;
};

}  // namespace morla_html
