// The counter's update and display elements.
#include "morla_library/introspection/counter_elems.hpp"

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/page.hpp"

// Gives two counter elements their behaviour inside the content system and converts counter keys
// to and from language values. Both elements refuse construction from call arguments, so they are
// built directly by C++ code. Their static functions receive type-erased content, recover the
// concrete element and serve its comparison and debug text, while the capability lookups match on
// the identity of an id. A key leaves through into_value and enters through CounterKeyCast, which
// looks for the page function before it tries selectors.
MORLA_DEFINE_ELEMENT(morla_library::introspection::counter::CounterUpdateElem)
MORLA_DEFINE_ELEMENT(morla_library::introspection::counter::CounterDisplayElem)

namespace morla_library::foundations::field_value {

// A page key comes back as the page element's function, which CounterKeyCast::cast turns into a
// page key again. A string key leaves the switch and reaches the final return, so str() is
// dereferenced for that kind alone.
Value FieldValue<introspection::counter::CounterKey>::into_value(
    const introspection::counter::CounterKey& key) {
    using Kind = introspection::counter::CounterKey::Kind;
    switch (key.kind()) {
        case Kind::Page:
            return Value::from_func(func::Func::element(content::element_of<layout::PageElem>()));
        case Kind::Selector:
            return selector::selector_value(*key.selector());
        case Kind::Str:
            break;
    }
    return Value::from_str(*key.str());
}

}  // namespace morla_library::foundations::field_value

namespace morla_library::introspection::counter {

namespace fnd = foundations;

namespace {
// Recognises the page function by the address of its element record, not by name. The kind checks
// come first because as_func() and element_record() are read only once they have passed.
bool is_page_func(const Value& v) noexcept {
    return v.kind() == fnd::ValueKind::Func && v.as_func().kind() == fnd::func::FuncKind::Element &&
           &v.as_func().element_record() == &fnd::content::element_of<layout::PageElem>();
}

}  // namespace

diag::HintedResult<CounterKey> CounterKeyCast::cast(Value&& v) {
    if (v.kind() == fnd::ValueKind::Str) return CounterKey::str(v.as_str());
    // Tested ahead of the selector conversion so that the page function yields the page key
    // instead of a selector over page elements.
    if (is_page_func(v)) return CounterKey::page();
    // The value is moved only after this check, so the error can still describe what was given.
    if (!admits(v)) return morla_utils::err(fnd::cast::expected_found_error(input(), v));
    MORLA_TRY_ASSIGN(fnd::selector::Selector s, fnd::selector::locatable_selector_from_value(std::move(v)));
    return CounterKey::selector(std::move(s));
}

bool CounterKeyCast::admits(const Value& v) noexcept {
    return v.kind() == fnd::ValueKind::Str || fnd::selector::selector_admits(v, false);
}

fnd::cast::AcceptedTypes CounterKeyCast::input() {
    return fnd::cast::AcceptedTypes::union_of(
        {fnd::cast::AcceptedTypes::of_type(fnd::ty::kStrType), fnd::selector::locatable_selector_accepted()});
}

diag::SourceResult<Content> CounterUpdateElem::construct(engine::Engine&, fnd::args::Args& args) {
    return fnd::element::construct_refused(args);
}

const void* CounterUpdateElem::capability(fnd::content::CapabilityId id) noexcept {
    // Static storage matters here: the caller receives the address of this object and uses it
    // after the function has returned.
    static constexpr Count kCount{[](const Content& elem) -> std::optional<CounterUpdate> {
        return elem.as<CounterUpdateElem>().update;
    }};
    if (id == &Count::kTag) return &kCount;
    return fnd::content::marker_capability<fnd::content::Locatable>(id);
}

bool CounterUpdateElem::equals(const Content& a, const Content& b) {
    const CounterUpdateElem& x = a.as<CounterUpdateElem>();
    const CounterUpdateElem& y = b.as<CounterUpdateElem>();
    return x.key == y.key && x.update == y.update;
}

void CounterUpdateElem::debug(const Content& c, std::string& out, bool) {
    const CounterUpdateElem& e = c.as<CounterUpdateElem>();
    out += "CounterUpdateElem { key: ";
    out += counter_key_debug(e.key);
    out += ", update: ";
    // The level is dereferenced in the Step branch alone; a step at level 2 prints as "Step(2)".
    out += e.update.kind() == CounterUpdate::Kind::Set    ? "Set(..)"
           : e.update.kind() == CounterUpdate::Kind::Step ? "Step(" + std::to_string(*e.update.level()) + ")"
                                                          : "Func(..)";
    out += " }";
}

diag::SourceResult<Content> CounterDisplayElem::construct(engine::Engine&, fnd::args::Args& args) {
    return fnd::element::construct_refused(args);
}

const void* CounterDisplayElem::capability(fnd::content::CapabilityId id) noexcept {
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::selector::NotQueryable>(id);
}

bool CounterDisplayElem::equals(const Content& a, const Content& b) {
    const CounterDisplayElem& x = a.as<CounterDisplayElem>();
    const CounterDisplayElem& y = b.as<CounterDisplayElem>();
    return x.counter == y.counter && x.both == y.both && fnd::field_value::field_eq(x.numbering, y.numbering);
}

void CounterDisplayElem::debug(const Content& c, std::string& out, bool) {
    const CounterDisplayElem& e = c.as<CounterDisplayElem>();
    out += "CounterDisplayElem { counter: ";
    out += counter_key_debug(e.counter);
    out += e.numbering.is_auto() ? ", numbering: Auto" : ", numbering: Custom(..)";
    out += e.both ? ", both: true }" : ", both: false }";
}

void CounterDisplayElem::hash_internal(morla_utils::Hasher& h) const {
    counter.hash_into(h);
    // The leading 0 or 1 keeps the automatic case apart from a custom numbering in the hash input.
    // The three fields hashed are the same ones that equals compares.
    if (numbering.is_auto()) {
        h.write_u64(0);
    } else {
        h.write_u64(1);
        model::numbering::numbering_hash(numbering.get(), h);
    }
    h.write_bool(both);
}

}  // namespace morla_library::introspection::counter
