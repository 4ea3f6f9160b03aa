/*
 * Converts typed fields to dynamic Values, compares them, hashes them and prints them, picking the
 * route for each type at compile time. Callers enter through the free functions, which use a
 * specialisation's own member where one exists and a fallback otherwise. The container
 * specialisations call back into field_eq and field_hash for their elements, so a vector of
 * optionals resolves one layer at a time.
 */
#pragma once
// FieldValue<T>: what the element layer needs of a field's native type —
// its value form, equality, hash and debug form. Every type stored in an
// element field or a style property has a specialisation; the defaults go
// through the value form, types with a cheaper path give their own.
//
//   template <> struct FieldValue<MyType> {
//       static Value into_value(const MyType& v);
//       // optional: equals, hash, debug
//   };
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::field_value {

// Left undefined, so converting a type without a specialisation fails to compile. A specialisation
// has to be visible before the first use of its type.
template <class T>
struct FieldValue;

// Debug text of a value: its repr, a length in its developer form.
std::string value_debug(const Value& v);

template <class T>
Value into_value(const T& v) {
    return FieldValue<T>::into_value(v);
}

template <class T>
bool field_eq(const T& a, const T& b) {
    // Tests whether the call compiles, so an `equals` with a different name or signature is passed
    // over silently and a later branch is taken.
    if constexpr (requires { FieldValue<T>::equals(a, b); }) {
        return FieldValue<T>::equals(a, b);
    } else if constexpr (std::equality_comparable<T>) {
        return a == b;
    } else {
        // Builds two temporary Values, then applies the language's own equality.
        return values_equal(into_value(a), into_value(b));
    }
}

template <class T>
void field_hash(const T& v, morla_utils::Hasher& h) {
    if constexpr (requires { FieldValue<T>::hash(v, h); }) {
        FieldValue<T>::hash(v, h);
    } else {
        // The value form feeds its variant index before the payload, which the native hashes below
        // don't. An int field and a Value holding the same int therefore feed different data, and
        // hashes compare only between fields of one type.
        value_hash(into_value(v), h);
    }
}

template <class T>
void field_debug(const T& v, std::string& out) {
    if constexpr (requires { FieldValue<T>::debug(v, out); }) {
        FieldValue<T>::debug(v, out);
    } else {
        // Appends to `out`, keeping what is already there.
        out += value_debug(into_value(v));
    }
}

// ---- the basic types --------------------------------------------------------

template <>
struct FieldValue<Value> {
    static Value into_value(const Value& v) { return v; }
    static bool equals(const Value& a, const Value& b) { return values_equal(a, b); }
    static void hash(const Value& v, morla_utils::Hasher& h) { value_hash(v, h); }
};

template <>
struct FieldValue<bool> {
    static Value into_value(bool v) { return Value::from_bool(v); }
    static void hash(bool v, morla_utils::Hasher& h) { h.write_bool(v); }
};

template <class I>
requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) struct FieldValue<I> {
    static Value into_value(I v) { return Value::from_int(static_cast<std::int64_t>(v)); }
    // Signed types are sign-extended, so -1 feeds the same 64 bits whether it is held in 32 or 64
    // bits.
    static void hash(I v, morla_utils::Hasher& h) { h.write_u64(static_cast<std::uint64_t>(v)); }
};

template <>
struct FieldValue<double> {
    static Value into_value(double v) { return Value::from_float(v); }
    static void hash(double v, morla_utils::Hasher& h) { h.write_f64(v); }
};

template <>
struct FieldValue<Str> {
    static Value into_value(const Str& v) { return Value::from_str(v); }
    static void hash(const Str& v, morla_utils::Hasher& h) { h.write_str(v.view()); }
};

template <>
struct FieldValue<layout::Length> {
    static Value into_value(const layout::Length& v) { return Value::from_length(v); }
};
template <>
struct FieldValue<layout::Angle> {
    static Value into_value(layout::Angle v) { return Value::from_angle(v); }
};
template <>
struct FieldValue<layout::Ratio> {
    static Value into_value(layout::Ratio v) { return Value::from_ratio(v); }
};
// With no hash of its own, a relative length is hashed through its value form, which allocates a
// box each time.
template <>
struct FieldValue<layout::Rel> {
    static Value into_value(const layout::Rel& v) { return Value::from_rel(v); }
};
template <>
struct FieldValue<layout::Fr> {
    static Value into_value(layout::Fr v) { return Value::from_fraction(v); }
};

// `auto` or the value.
template <class T>
struct FieldValue<smart::Smart<T>> {
    static Value into_value(const smart::Smart<T>& v) {
        // The auto test comes first because `get` on an auto reads an empty optional.
        return v.is_auto() ? Value::auto_() : FieldValue<T>::into_value(v.get());
    }
    static bool equals(const smart::Smart<T>& a, const smart::Smart<T>& b) {
        // Two autos are equal and auto never equals a custom value; past this line both sides hold
        // one.
        if (a.is_auto() || b.is_auto()) return a.is_auto() == b.is_auto();
        return field_eq(a.get(), b.get());
    }
    static void hash(const smart::Smart<T>& v, morla_utils::Hasher& h) {
        h.write_usize(v.is_custom() ? 1 : 0);
        if (v.is_custom()) field_hash(v.get(), h);
    }
};

// `none` or the value.
template <class T>
struct FieldValue<std::optional<T>> {
    static Value into_value(const std::optional<T>& v) {
        return v ? FieldValue<T>::into_value(*v) : Value::none();
    }
    static bool equals(const std::optional<T>& a, const std::optional<T>& b) {
        if (!a || !b) return a.has_value() == b.has_value();
        return field_eq(*a, *b);
    }
    static void hash(const std::optional<T>& v, morla_utils::Hasher& h) {
        // The flag keeps absent elements in place: {none, 3} feeds 2, 0, 1, 3 with its length,
        // while {3, none} feeds 2, 1, 3, 0.
        h.write_usize(v.has_value() ? 1 : 0);
        if (v) field_hash(*v, h);
    }
};

// An array of the values.
template <class T>
struct FieldValue<std::vector<T>> {
    static Value into_value(const std::vector<T>& v) {
        morla_utils::CowVec<Value> items;
        items.reserve(v.size());
        for (const T& x : v) items.push_back(FieldValue<T>::into_value(x));
        return Value::from_array(std::move(items));
    }
    static bool equals(const std::vector<T>& a, const std::vector<T>& b) {
        // Must precede the loop, which indexes `b` by the size of `a`.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!field_eq(a[i], b[i])) return false;
        }
        return true;
    }
    static void hash(const std::vector<T>& v, morla_utils::Hasher& h) {
        // The length marks where nested lists end: without it [[1], [2, 3]] and [[1, 2], [3]]
        // would both feed 1, 2, 3.
        h.write_usize(v.size());
        for (const T& x : v) field_hash(x, h);
    }
};

template <class T>
struct FieldValue<morla_utils::CowVec<T>> {
    static Value into_value(const morla_utils::CowVec<T>& v) {
        // An array of Values already is the payload, so it shares its buffer instead of being
        // rebuilt item by item.
        if constexpr (std::is_same_v<T, Value>) {
            return Value::from_array(v);
        } else {
            morla_utils::CowVec<Value> items;
            items.reserve(v.size());
            for (const T& x : v) items.push_back(FieldValue<T>::into_value(x));
            return Value::from_array(std::move(items));
        }
    }
    static bool equals(const morla_utils::CowVec<T>& a, const morla_utils::CowVec<T>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!field_eq(a[i], b[i])) return false;
        }
        return true;
    }
    // Feeds the same sequence as the std::vector form, so equal elements hash alike in either
    // container.
    static void hash(const morla_utils::CowVec<T>& v, morla_utils::Hasher& h) {
        h.write_usize(v.size());
        for (const T& x : v) field_hash(x, h);
    }
};

}  // namespace morla_library::foundations::field_value
