#pragma once
// The walk over finished pages that finds every located element with its
// position, in document order, with the maps that answer queries quickly.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "morla_layout/pages/document.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/paged_introspector.hpp"
#include "morla_utils/index_table.hpp"

namespace morla_layout::introspect {

using morla_library::foundations::content::Content;
using morla_library::introspection::location::Location;
using PagedPosition = morla_library::introspection::introspector::PagedPosition;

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

// What the pages tell of their located elements. The walk makes the lists
// the introspector keeps, so that no table of its own stands beside them.
struct PageIntrospection {
    // The elements found, in document order, with their locations, the
    // ends of those with elements laid out inside and the keys of the end
    // tags (in walk order). A start tag that knows only its place carries
    // no element and is not in the lists.
    morla_library::introspection::introspector::PagedElementLists lists;
    // Location to the index of its element in `lists`, or to a start tag
    // that knows only its place (`kPlaceOnly` with its index in
    // `place_only`).
    morla_utils::IndexTable locations;
    std::vector<Location> place_only;
    std::vector<std::optional<morla_library::model::numbering::Numbering>> page_numberings;
    std::vector<Content> page_supplements;
    std::unordered_set<morla_utils::Hash128, CheapHash> link_targets;
    std::size_t pages = 1;

    static constexpr std::uint32_t kPlaceOnly = std::uint32_t{1} << 31;
    auto location_of() const {
        return [this](std::uint32_t i) {
            return ((i & kPlaceOnly) != 0 ? place_only[i & ~kPlaceOnly] : lists.locations[i]).hash();
        };
    }
    // The index in `lists` of the element at the location; kNone for one
    // not found or that knows only its place.
    std::uint32_t find(Location location) const {
        const std::uint32_t i = locations.find(location.hash(), location_of());
        return (i & kPlaceOnly) != 0 ? morla_utils::IndexTable::kNone : i;
    }
};

PageIntrospection introspect_pages(std::span<const pages::Page> pages);

// Found at the index, or not found with the insertion index.
struct SearchResult {
    bool found = false;
    std::size_t index = 0;
};
SearchResult search_by_location(std::span<const Content> list, std::size_t target,
                                const PageIntrospection& in);

}  // namespace morla_layout::introspect
