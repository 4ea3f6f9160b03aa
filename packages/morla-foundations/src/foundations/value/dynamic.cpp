// The operations of boxed library values.
#include "morla_library/foundations/value/dynamic.hpp"

#include "morla_utils/panic.hpp"

namespace morla_library::foundations::dynamic {

namespace detail {
morla_utils::Hash128 type_id_of_name(std::string_view name) noexcept {
    morla_utils::Hasher h;
    h.write_str(name);
    return h.finish128();
}
}  // namespace detail

void Dynamic::make_unique() {
    if (is_unique()) return;
    // The clone is made while box_ still holds the old object, because clone_box reads it through
    // object(). Only then does release() give up the shared box.
    auto* copy = static_cast<detail::DynHeader*>(ops_->clone_box(object()));
    release();
    box_ = copy;
}

void Dynamic::bad_layout() { morla_utils::panic("boxed value laid out unexpectedly"); }

bool dynamic_equals(const Dynamic& a, const Dynamic& b) {
    // Both objects reach equals without their types, so the ids must match first.
    if (a.type_id() != b.type_id()) return false;
    // Handles on one box are equal without asking the type.
    if (a.ptr_eq(b)) return true;
    return a.ops().equals(a.object(), b.object());
}

bool dynamic_equals(const Dynamic& a, const Value& other) {
    return other.is(ValueKind::Dyn) && dynamic_equals(a, other.as_dynamic());
}

const ty::TypeRecord& dynamic_type(const Dynamic& d) { return d.ops().type(); }

void dynamic_hash(const Dynamic& d, morla_utils::Hasher& h) {
    // The id goes in first, so that equal contents of different types feed the hasher differently,
    // in line with dynamic_equals.
    h.write_hash(d.type_id());
    d.ops().hash(d.object(), h);
}

morla_utils::CompactStr dynamic_repr(const Dynamic& d) { return d.ops().repr(d.object()); }

std::string dynamic_debug(const Dynamic& d) { return d.ops().debug(d.object()); }

}  // namespace morla_library::foundations::dynamic
