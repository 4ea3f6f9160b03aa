#pragma once
// Shared<T>: a field value kept in one shared, immutable allocation. A copy
// copies a pointer, so an element that is copied often (a cell resolved
// for every position of a grid) stays small, and copies that take the same
// value share it. Its value form, equality and debug form are those of the
// value inside; it hashes as the value's hash, made once per allocation
// (the cells of a long table hash the same few boxes over and over).
#include <utility>

#include "morla_library/foundations/value/field_value.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/lazy_hash.hpp"

namespace morla_library::foundations {

template <class T>
class Shared {
public:
    Shared(T v) : p_(morla_utils::make_arc<Box>(std::move(v))) {}

    const T& get() const noexcept { return p_->value; }
    const T& operator*() const noexcept { return p_->value; }
    const T* operator->() const noexcept { return &p_->value; }
    operator const T&() const noexcept { return p_->value; }
    bool ptr_eq(const Shared& o) const noexcept { return p_.ptr_eq(o.p_); }
    // The value's hash: equal values give equal hashes, whichever box holds
    // them.
    morla_utils::Hash128 value_hash() const;

private:
    struct Box {
        explicit Box(T v) : value(std::move(v)) {}
        T value;
        morla_utils::LazyHash128 hash;
    };
    morla_utils::Arc<Box> p_;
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
    static void hash(const Shared<T>& v, morla_utils::Hasher& h) { h.write_hash(v.value_hash()); }
    static void debug(const Shared<T>& v, std::string& out) { field_debug(v.get(), out); }
};

}  // namespace morla_library::foundations::field_value

namespace morla_library::foundations {

template <class T>
morla_utils::Hash128 Shared<T>::value_hash() const {
    return p_->hash.get([&] {
        return morla_utils::hash128_with(
            [&](morla_utils::Hasher& h) { field_value::field_hash(p_->value, h); });
    });
}

}  // namespace morla_library::foundations
