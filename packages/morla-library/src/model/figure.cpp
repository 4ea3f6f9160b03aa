// The figure and caption elements: their records, casts and capabilities.
#include "morla_library/model/figure.hpp"

#include "morla_library/foundations/cast_func.hpp"
#include "morla_library/foundations/content_elems.hpp"
#include "morla_library/foundations/dynamic.hpp"
#include "morla_library/foundations/repr.hpp"
#include "morla_library/foundations/scope.hpp"
#include "morla_library/foundations/selector.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/text/text.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::figure::FigureElem)
MORLA_DEFINE_ELEMENT(morla_library::model::figure::FigureCaption)

namespace morla_library::model::figure {

namespace fnd = foundations;
using introspection::counter::Count;
using introspection::counter::CounterKey;
using introspection::counter::CounterUpdate;
using morla_utils::err;

// ---- kinds --------------------------------------------------------------------------

bool operator==(const FigureKind& a, const FigureKind& b) noexcept {
    if (const ElementRecord* e = a.elem()) return e == b.elem();
    return b.name() && a.name()->view() == b.name()->view();
}

Value figure_kind_to_value(const FigureKind& kind) {
    if (const ElementRecord* e = kind.elem()) return Value::from_func(fnd::func::Func::element(*e));
    return Value::from_str(*kind.name());
}

// ---- the figure's capabilities -------------------------------------------------------

Counter figure_counter_of_all() {
    return Counter{
        CounterKey::selector(fnd::selector::Selector::elem(fnd::content::element_of<FigureElem>()))};
}

namespace {

// The operations read the figure alone: realisation stores the styled values
// in it first, and a field it does not store counts as its default.

const FigureElem& fields(const Content& c) { return c.as<FigureElem>(); }

Content op_supplement(const Content& c) {
    const auto& s = fields(c).supplement;
    if (s && s->is_custom() && s->get() && s->get()->content()) return *s->get()->content();
    return Content::empty();
}

Counter op_counter(const Content& c) {
    const auto& counter = fields(c).counter;
    if (counter && *counter) return **counter;
    return figure_counter_of_all();
}

const Numbering* op_numbering(const Content& c) {
    const auto& n = fields(c).numbering;
    if (!n) return &numbering::numbering_arabic();
    return *n ? &**n : nullptr;
}

bool op_outlined(const Content& c) {
    const FigureElem& f = fields(c);
    if (f.outlined == false) return false;
    if (f.caption && *f.caption) return true;
    return op_numbering(c) != nullptr;
}

std::uint64_t op_level(const Content&) { return 1; }

bool is_empty_sequence(const Content& c) {
    const auto* seq = c.to_packed<fnd::content::SequenceElem>();
    return seq && seq->children.empty();
}

Content op_prefix(const Content& c, Content numbers) {
    Content supplement = op_supplement(c);
    if (is_empty_sequence(supplement)) return numbers;
    Content space = text::text_elem_from_str(Str("\u00A0"));
    return fnd::content::content_concat(fnd::content::content_concat(std::move(supplement), std::move(space)),
                                        std::move(numbers));
}

Content op_body(const Content& c) {
    const auto& caption = fields(c).caption;
    if (caption && *caption) return (*caption)->as<FigureCaption>().body;
    return Content::empty();
}

std::optional<CounterUpdate> op_update(const Content& c) {
    if (!op_numbering(c)) return std::nullopt;
    return CounterUpdate::step(1);
}

}  // namespace

fnd::scope::Scope FigureElem::scope() {
    fnd::scope::Scope s;
    s.define_func("caption", fnd::func::Func::element(fnd::content::element_of<FigureCaption>()));
    return s;
}

const void* FigureElem::capability(fnd::content::CapabilityId id) {
    static const reference::Referenceable kRefable{&op_supplement, &op_counter, &op_numbering};
    static const outline::Outlinable kOutlinable{kRefable, &op_outlined, &op_level, &op_prefix, &op_body};
    static const Count kCount{&op_update};
    static const fnd::content::Locatable kLocatable{};
    static const fnd::content::Taggable kTaggable{};
    if (id == &Count::kTag) return &kCount;
    if (id == &reference::Referenceable::kTag) return &kRefable;
    if (id == &outline::Outlinable::kTag) return &kOutlinable;
    if (id == &fnd::content::Taggable::kTag) return &kTaggable;
    if (id == &fnd::content::Locatable::kTag) return &kLocatable;
    return nullptr;
}

const void* FigureCaption::capability(fnd::content::CapabilityId id) {
    static const fnd::content::Locatable kLocatable{};
    static const fnd::content::Taggable kTaggable{};
    if (id == &fnd::content::Locatable::kTag) return &kLocatable;
    return id == &fnd::content::Taggable::kTag ? &kTaggable : nullptr;
}

void FigureCaption::hash_internal(morla_utils::Hasher& h) const {
    h.write_usize(figure_location ? 1 : 0);
    if (figure_location) h.write_hash(figure_location->hash());
}

}  // namespace morla_library::model::figure

namespace morla_library::foundations::field_value {

void FieldValue<model::figure::FigureKind>::hash(const model::figure::FigureKind& k, morla_utils::Hasher& h) {
    if (const content::ElementRecord* e = k.elem()) {
        h.write_variant(0);
        h.write_str(e->name);
    } else {
        h.write_variant(1);
        h.write_str(k.name()->view());
    }
}

Value FieldValue<layout::VAlignment>::into_value(layout::VAlignment a) {
    return value_from_dynamic(layout::Alignment::vertical(a));
}

}  // namespace morla_library::foundations::field_value
