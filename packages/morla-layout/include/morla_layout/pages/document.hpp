#pragma once
// The laid-out document: its finished pages, its metadata and the
// introspector built from the pages. What the exporters consume.
#include <cstdint>
#include <memory>
#include <optional>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/model/document_info.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/visualize/paint.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_layout::pages {

using morla_library::layout::Abs;

// One finished page.
struct Page {
    // The whole page without the bleed (a hard frame).
    morla_library::layout::frame::Frame frame;
    // Automatic, none or a paint.
    morla_library::foundations::smart::Smart<std::optional<morla_library::visualize::Paint>> fill;
    std::optional<morla_library::model::numbering::Numbering> numbering;
    morla_library::foundations::content::Content supplement =
        morla_library::foundations::content::Content::empty();
    // After the binding swap.
    morla_library::layout::Sides<Abs> bleed;
    // The logical page number.
    std::uint64_t number = 1;
};

struct PagedDocument {
    morla_utils::CowVec<Page> pages;
    morla_library::model::DocumentInfo info;
    std::shared_ptr<const morla_library::introspection::introspector::Introspector> introspector;
};

}  // namespace morla_layout::pages
