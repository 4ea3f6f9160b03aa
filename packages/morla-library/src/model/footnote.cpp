#include "morla_library/model/footnote.hpp"

#include "morla_library/visualize/line.hpp"

namespace morla_library::model::footnote {

Content default_footnote_separator() {
    static const Content kSeparator = [] {
        visualize::LineElem line;
        line.length = layout::Rel::from_ratio(layout::Ratio(0.3));
        visualize::Stroke stroke;
        stroke.thickness = layout::Length::from_em(layout::Em(0.05));
        line.stroke = std::move(stroke);
        return foundations::content::content_new(std::move(line));
    }();
    return kSeparator;
}

numbering::Numbering default_footnote_numbering() {
    static const numbering::NumberingPattern kPattern = [] {
        auto parsed = numbering::numbering_pattern_parse("1");
        if (!parsed) morla_utils::panic("the footnote numbering pattern does not parse");
        return std::move(*parsed);
    }();
    return numbering::Numbering(kPattern);
}

namespace {
const void* located_capability(foundations::content::CapabilityId id) noexcept {
    static const foundations::content::Locatable kLocatable{};
    static const foundations::content::Taggable kTaggable{};
    if (id == &foundations::content::Locatable::kTag) return &kLocatable;
    if (id == &foundations::content::Taggable::kTag) return &kTaggable;
    return nullptr;
}
}  // namespace

const void* FootnoteElem::capability(foundations::content::CapabilityId id) noexcept {
    return located_capability(id);
}
const void* FootnoteEntry::capability(foundations::content::CapabilityId id) noexcept {
    return located_capability(id);
}

}  // namespace morla_library::model::footnote

MORLA_DEFINE_ELEMENT(morla_library::model::footnote::FootnoteElem)
MORLA_DEFINE_ELEMENT(morla_library::model::footnote::FootnoteEntry)
