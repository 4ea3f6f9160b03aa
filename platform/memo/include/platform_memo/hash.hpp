#pragma once
// Hashing of memo keys and tracked answers with the system's hasher.
//
// `hash_value(h, v)` feeds `v` by the system's conventions: a type with a
// `hash_into(Hasher&)` member feeds itself; scalars, strings, 128-bit hashes,
// optionals, variants, tuples, ranges, `Arc`s (by pointee) and `Result`s are
// handled here. Anything else must provide `hash_into`.
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"

namespace platform_memo {

using morla_utils::Hash128;
using morla_utils::Hasher;

template <class T>
void hash_value(Hasher& h, const T& v);

namespace detail {

template <class T>
inline constexpr bool kAlwaysFalse = false;

template <class T>
concept HasHashInto = requires(const T& v, Hasher& h) {
    v.hash_into(h);
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

template <class T>
struct IsResult : std::false_type {};
template <class T, class E>
struct IsResult<morla_utils::Result<T, E>> : std::true_type {};

template <class T>
struct IsArc : std::false_type {};
template <class T>
struct IsArc<morla_utils::Arc<T>> : std::true_type {};

template <class T>
concept TupleLike = requires {
    std::tuple_size<T>::value;
}
&&!requires(const T& v) { std::begin(v); };

template <class T>
concept Range = requires(const T& v) {
    std::begin(v);
    std::end(v);
    std::size(v);
};

}  // namespace detail

template <class T>
void hash_value(Hasher& h, const T& v) {
    if constexpr (detail::HasHashInto<T>) {
        v.hash_into(h);
    } else if constexpr (std::is_same_v<T, bool>) {
        h.write_bool(v);
    } else if constexpr (std::is_enum_v<T>) {
        h.write_variant(static_cast<std::size_t>(v));
    } else if constexpr (std::is_integral_v<T>) {
        // Its bytes, through the fixed-width writes where there is one.
        using U = std::make_unsigned_t<T>;
        if constexpr (sizeof(T) == 1) {
            h.write_u8(static_cast<U>(v));
        } else if constexpr (sizeof(T) == 2) {
            h.write_u16(static_cast<U>(v));
        } else if constexpr (sizeof(T) == 4) {
            h.write_u32(static_cast<U>(v));
        } else if constexpr (sizeof(T) == 8) {
            h.write_u64(static_cast<U>(v));
        } else {
            h.write(&v, sizeof v);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        h.write_f64(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, Hash128>) {
        h.write_hash(v);
    } else if constexpr (std::is_same_v<T, std::monostate>) {
        // nothing to feed
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        h.write_str(std::string_view(v));
    } else if constexpr (detail::IsOptional<T>::value) {
        h.write_usize(v.has_value() ? 1 : 0);
        if (v) hash_value(h, *v);
    } else if constexpr (detail::IsVariant<T>::value) {
        h.write_variant(v.index());
        std::visit([&h](const auto& x) { hash_value(h, x); }, v);
    } else if constexpr (detail::IsResult<T>::value) {
        h.write_variant(v.is_ok() ? 0 : 1);
        if (v.is_ok()) {
            if constexpr (!std::is_void_v<typename T::value_type>) hash_value(h, v.value());
        } else {
            hash_value(h, v.error());
        }
    } else if constexpr (detail::IsArc<T>::value) {
        h.write_usize(v ? 1 : 0);
        if (v) hash_value(h, *v);
    } else if constexpr (detail::TupleLike<T>) {
        std::apply([&h](const auto&... x) { (hash_value(h, x), ...); }, v);
    } else if constexpr (detail::Range<T>) {
        h.write_usize(static_cast<std::size_t>(std::size(v)));
        for (const auto& x : v) hash_value(h, x);
    } else {
        static_assert(detail::kAlwaysFalse<T>, "no hash for this type: give it a hash_into(Hasher&) member");
    }
}

// The 128-bit hash of a value.
template <class T>
Hash128 hash_of(const T& v) {
    Hasher h;
    hash_value(h, v);
    return h.finish128();
}

// The key of a memoised call: its plain arguments, fed in order.
template <class... A>
Hash128 hash_key(const A&... args) {
    Hasher h;
    (hash_value(h, args), ...);
    return h.finish128();
}

}  // namespace platform_memo
