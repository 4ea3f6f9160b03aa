// The underline, overline and strike elements.
#include "morla_library/text/deco.hpp"

MORLA_DEFINE_ELEMENT(morla_library::text::deco::UnderlineElem)
MORLA_DEFINE_ELEMENT(morla_library::text::deco::OverlineElem)
MORLA_DEFINE_ELEMENT(morla_library::text::deco::StrikeElem)

namespace morla_library::text::deco {

namespace fc = foundations::content;

SmartStroke smart_stroke_fold(SmartStroke inner, const SmartStroke& outer) {
    if (inner.is_custom() && outer.is_custom()) {
        return SmartStroke::custom(visualize::stroke_fold(std::move(inner.get()), outer.get()));
    }
    return inner;
}

namespace {
const void* deco_capability(fc::CapabilityId id) {
    return fc::marker_capability<fc::Locatable, fc::Taggable>(id);
}
}  // namespace

const void* UnderlineElem::capability(fc::CapabilityId id) { return deco_capability(id); }
const void* OverlineElem::capability(fc::CapabilityId id) { return deco_capability(id); }
const void* StrikeElem::capability(fc::CapabilityId id) { return deco_capability(id); }

}  // namespace morla_library::text::deco
