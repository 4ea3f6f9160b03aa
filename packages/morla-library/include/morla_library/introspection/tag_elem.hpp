#pragma once
// The element realisation puts where a located element starts or ends, so
// that layout carries the tag into the frames.
#include <string>

#include "morla_library/foundations/element.hpp"
#include "morla_library/introspection/tag.hpp"

namespace morla_library::introspection::tag {

struct TagElem {
    Tag tag;

    static constexpr foundations::element::ElementInfo kInfo{.name = "tag",
                                                             .title = "Tag",
                                                             .docs = "Marks the start or end of an element.",
                                                             .source_path = "introspection/tag",
                                                             .type_name = "TagElem"};
    static constexpr auto kFields = std::tuple{};

    static bool equals(const foundations::content::Content& a, const foundations::content::Content& b);
    static void debug(const foundations::content::Content& c, std::string& out, bool alternate);
    void hash_internal(morla_utils::Hasher& h) const { tag.hash_into(h); }
};

}  // namespace morla_library::introspection::tag

MORLA_DECLARE_ELEMENT(morla_library::introspection::tag::TagElem)
