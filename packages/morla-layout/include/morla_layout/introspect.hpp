#pragma once
// The walk over finished pages that finds every located element with its
// position, in document order, with the maps that answer queries quickly.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morla_layout/pages/document.hpp"
#include "morla_library/foundations/elem_casts.hpp"
#include "morla_library/introspection/location.hpp"

namespace morla_layout::introspect {

using morla_library::foundations::content::Content;
using morla_library::introspection::location::Location;
using PagedPosition = morla_library::foundations::elem_casts::Position;

// Keys are uniform hashes already: a multiply and a rotate spread them.
struct CheapHash {
    std::size_t operator()(morla_utils::Hash128 h) const noexcept {
        const std::uint64_t x = h.lo * 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>(((x << 31) | (x >> 33)) ^ h.hi);
    }
    std::size_t operator()(std::uint64_t v) const noexcept {
        const std::uint64_t x = v * 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>((x << 31) | (x >> 33));
    }
};

struct IntrospectedElem {
    Content content = Content::empty();
    PagedPosition position;
};

// What the pages tell of their located elements.
struct PageIntrospection {
    std::vector<IntrospectedElem> elements;
    // Element key to the locations of its end tags, in walk order.
    std::unordered_map<morla_utils::Hash128, std::vector<Location>, CheapHash> keys;
    // Location to the range of element indices the element covers.
    std::unordered_map<morla_utils::Hash128, std::pair<std::size_t, std::size_t>, CheapHash> locations;
    // Raw label to the ascending indices of its elements.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>, CheapHash> labels;
    std::vector<std::optional<morla_library::model::numbering::Numbering>> page_numberings;
    std::vector<Content> page_supplements;
    std::unordered_set<morla_utils::Hash128, CheapHash> link_targets;
    std::size_t pages = 1;
};

PageIntrospection introspect_pages(std::span<const pages::Page> pages);

// Found at the index, or not found with the insertion index.
struct SearchResult {
    bool found = false;
    std::size_t index = 0;
};
SearchResult search_by_location(std::span<const Content> list, std::size_t target, const PageIntrospection& in);

}  // namespace morla_layout::introspect
