#pragma once
// Shared<T>: a field value kept in one shared, immutable allocation. A copy
// copies a pointer, so an element that is copied often (a cell resolved
// for every position of a grid) stays small, and copies that take the same
// value share it. Its value form, equality, hash and debug form are those
// of the value inside.
#include <utility>

#include "morla_library/foundations/value/field_value.hpp"
#include "morla_utils/arc.hpp"

namespace morla_library::foundations {

template <class T>
class Shared {
public:
    Shared(T v) : p_(morla_utils::make_arc<T>(std::move(v))) {}

    const T& get() const noexcept { return *p_; }
    const T& operator*() const noexcept { return *p_; }
    const T* operator->() const noexcept { return p_.get(); }
    operator const T&() const noexcept { return *p_; }
    bool ptr_eq(const Shared& o) const noexcept { return p_.ptr_eq(o.p_); }

private:
    morla_utils::Arc<T> p_;
};

// A field's fold of two values as the fold of their boxes; the folded value
// gets a box of its own.
template <auto Fold>
inline constexpr auto kSharedFold =
    []<class T>(Shared<T> inner, const Shared<T>& outer) { return Shared<T>(Fold(*inner, *outer)); };

}  // namespace morla_library::foundations

namespace morla_library::foundations::field_value {

template <class T>
struct FieldValue<Shared<T>> {
    static Value into_value(const Shared<T>& v) { return field_value::into_value(v.get()); }
    static bool equals(const Shared<T>& a, const Shared<T>& b) {
        return a.ptr_eq(b) || field_eq(a.get(), b.get());
    }
    static void hash(const Shared<T>& v, morla_utils::Hasher& h) { field_hash(v.get(), h); }
    static void debug(const Shared<T>& v, std::string& out) { field_debug(v.get(), out); }
};

}  // namespace morla_library::foundations::field_value
