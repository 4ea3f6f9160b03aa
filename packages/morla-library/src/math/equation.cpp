// The equation element: its number alignment and its capabilities.
#include "morla_library/math/equation.hpp"

#include <string>

#include "morla_library/foundations/content_elems.hpp"
#include "morla_library/foundations/dynamic.hpp"
#include "morla_library/foundations/selector.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/text/text.hpp"

MORLA_DEFINE_ELEMENT(morla_library::math::equation::EquationElem)

namespace morla_library::math::equation {

namespace fnd = foundations;
using introspection::counter::Count;
using introspection::counter::Counter;
using introspection::counter::CounterKey;
using introspection::counter::CounterUpdate;
using layout::Alignment;
using morla_utils::err;

Counter equation_counter() {
    return Counter{
        CounterKey::selector(fnd::selector::Selector::elem(fnd::content::element_of<EquationElem>()))};
}

namespace {

// The capability operations run on an equation that realisation has filled
// from its styles; an unset field counts as its default.

const EquationElem& fields(const Content& c) { return c.as<EquationElem>(); }

bool is_empty_sequence(const Content& c) {
    const auto* seq = c.to_packed<fnd::content::SequenceElem>();
    return seq && seq->children.empty();
}

Content op_supplement(const Content& c) {
    const auto& s = fields(c).supplement;
    if (s && s->is_custom() && s->get() && s->get()->content()) return *s->get()->content();
    return Content::empty();
}

Counter op_counter(const Content&) { return equation_counter(); }

const Numbering* op_numbering(const Content& c) {
    const auto& n = fields(c).numbering;
    return n && *n ? &**n : nullptr;
}

bool numbered_block(const Content& c) { return fields(c).block.value_or(false) && op_numbering(c); }

bool op_outlined(const Content& c) { return numbered_block(c); }

std::uint64_t op_level(const Content&) { return 1; }

Content op_prefix(const Content& c, Content numbers) {
    Content supplement = op_supplement(c);
    if (is_empty_sequence(supplement)) return numbers;
    return fnd::content::content_sequence_of_three(
        std::move(supplement), text::text_elem_from_str(fnd::Str("\u00A0")), std::move(numbers));
}

Content op_body(const Content&) { return Content::empty(); }

std::optional<CounterUpdate> op_update(const Content& c) {
    if (!numbered_block(c)) return std::nullopt;
    return CounterUpdate::step(1);
}

}  // namespace

const void* EquationElem::capability(fnd::content::CapabilityId id) {
    static const model::reference::Referenceable kRefable{&op_supplement, &op_counter, &op_numbering};
    static const model::outline::Outlinable kOutlinable{kRefable, &op_outlined, &op_level, &op_prefix,
                                                        &op_body};
    static const Count kCount{&op_update};
    static const fnd::content::Locatable kLocatable{};
    static const fnd::content::Taggable kTaggable{};
    if (id == &fnd::content::Taggable::kTag) return &kTaggable;
    if (id == &fnd::content::Locatable::kTag) return &kLocatable;
    if (id == &model::reference::Referenceable::kTag) return &kRefable;
    if (id == &model::outline::Outlinable::kTag) return &kOutlinable;
    if (id == &Count::kTag) return &kCount;
    return nullptr;
}

bool EquationElem::equals(const Content& a, const Content& b) {
    for (const fnd::content::FieldRecord& f : a.elem().fields) {
        if (!f.equals(a, b)) return false;
    }
    return fields(a).locale == fields(b).locale;
}

void EquationElem::hash_internal(morla_utils::Hasher& h) const {
    h.write_usize(locale ? 1 : 0);
    if (!locale) return;
    locale->lang.hash_into(h);
    h.write_usize(locale->region ? 1 : 0);
    if (locale->region) {
        h.write_u8(static_cast<std::uint8_t>(locale->region->code[0]));
        h.write_u8(static_cast<std::uint8_t>(locale->region->code[1]));
    }
}

}  // namespace morla_library::math::equation
