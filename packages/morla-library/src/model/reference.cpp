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

diag::HintedResult<SupplementCast::Output> SupplementCast::cast(Value&& v) {
    if (v.is_auto()) return Output::auto_();
    if (v.is_none()) return Output::custom(std::nullopt);
    if (v.is(fnd::ValueKind::Func) || v.is(fnd::ValueKind::Type)) {
        MORLA_TRY_ASSIGN(Func f, fnd::func::func_from_value(std::move(v)));
        return Output::custom(Supplement(std::move(f)));
    }
    if (fnd::cast::is_content_castable(v)) {
        MORLA_TRY_ASSIGN(Content c, fnd::cast::content_from_value(std::move(v)));
        return Output::custom(Supplement(std::move(c)));
    }
    return err(fnd::cast::expected_found_error(input(), v));
}

fnd::cast::AcceptedTypes SupplementCast::input() {
    return fnd::cast::accepted_types_of(
        {&fnd::ty::kContentType, &fnd::ty::kFuncType, &fnd::ty::kNoneType, &fnd::ty::kAutoType});
}

const void* RefElem::capability(fnd::content::CapabilityId id) {
    static const fnd::content::Locatable kLocatable{};
    static const fnd::content::Taggable kTaggable{};
    if (id == &fnd::content::Locatable::kTag) return &kLocatable;
    return id == &fnd::content::Taggable::kTag ? &kTaggable : nullptr;
}

}  // namespace morla_library::model::reference
