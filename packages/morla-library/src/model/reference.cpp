// The referencing capability's identity and the supplement setting.
#include "morla_library/model/reference.hpp"

#include "morla_library/foundations/cast_func.hpp"
#include "morla_library/foundations/ty.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::reference::RefElem)

namespace morla_library::model::reference {

namespace fnd = foundations;
using morla_utils::err;

const fnd::content::CapabilityTag Referenceable::kTag{"Referenceable"};

bool supplement_eq(const Supplement& a, const Supplement& b) {
    if (const Content* c = a.content()) return b.content() && fnd::content::content_equals(*c, *b.content());
    return b.func() && fnd::func::func_eq(*a.func(), *b.func());
}

Value supplement_to_value(const Supplement& s) {
    if (const Content* c = s.content()) return Value::from_content(*c);
    return Value::from_func(*s.func());
}

const void* RefElem::capability(fnd::content::CapabilityId id) {
    static const fnd::content::Locatable kLocatable{};
    static const fnd::content::Taggable kTaggable{};
    if (id == &fnd::content::Locatable::kTag) return &kLocatable;
    return id == &fnd::content::Taggable::kTag ? &kTaggable : nullptr;
}

}  // namespace morla_library::model::reference
