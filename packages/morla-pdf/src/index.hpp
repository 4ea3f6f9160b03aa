#pragma once
// Where the located elements of a laid-out document are: the position of
// each start tag (page from 1, point on the page) and the locations in
// document order. Built once per export from the pages; it answers the
// queries the export asks of the introspector (elements of a type in
// document order, the position of a location).
//
// The export's index keeps only what the export asks: the targets of the
// document's links, the locations it is given, headings and attached
// files. A long document's other elements (every item of a list, every
// paragraph) would be held beside its pages: some 16 MiB for a list of
// 100,000 items.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "morla_layout/pages/document.hpp"
#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_utils/index_table.hpp"

namespace morla_pdf {

using Position = morla_library::foundations::elem_casts::Position;
using morla_library::introspection::location::Location;

class DocumentIndex {
public:
    // Every start tag.
    explicit DocumentIndex(const morla_layout::pages::PagedDocument& doc);
    // What the export asks, with the locations in `also`.
    DocumentIndex(const morla_layout::pages::PagedDocument& doc, std::span<const Location> also);

    // The first recorded position of the location.
    std::optional<Position> position(Location loc) const;
    // Every element of type E with a location, in document order.
    template <class E>
    std::vector<morla_library::foundations::content::Content> query() const {
        std::vector<morla_library::foundations::content::Content> out;
        if (!doc_.introspector) return out;
        for (const Entry& e : entries_) {
            auto elem = doc_.introspector->query_first(
                morla_library::foundations::selector::Selector::location(e.location));
            if (elem && elem->template is<E>()) out.push_back(std::move(*elem));
        }
        return out;
    }

private:
    struct Entry {
        Location location;
        Position position;
    };
    // `keep` (absent: every start) tells which start tags to record.
    template <class Keep>
    void build(const Keep& keep);
    auto location_of() const {
        return [this](std::uint32_t i) { return entries_[i].location.hash(); };
    }

    const morla_layout::pages::PagedDocument& doc_;
    // Each location once with its first position, in document order, and
    // their indices by location: a table's cells are many, and flat lists
    // hold them in far less than a map of nodes.
    std::vector<Entry> entries_;
    morla_utils::IndexTable table_;
};

}  // namespace morla_pdf
