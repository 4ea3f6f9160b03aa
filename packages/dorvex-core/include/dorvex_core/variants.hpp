#pragma once
// Names of enum variants as the wire and the messages write them, in
// declaration order. Each enum specialises `VariantNames` with its names.
#include <array>
#include <cstddef>
#include <string_view>

#include "morla_utils/panic.hpp"

namespace dorvex_core {

template <class E>
struct VariantNames;

template <class E>
constexpr std::size_t variant_count() {
    return VariantNames<E>::names.size();
}

template <class E>
std::string_view variant_name(E v) {
    const auto i = static_cast<std::size_t>(v);
    if (i >= VariantNames<E>::names.size()) morla_utils::panic("enum value out of range");
    return VariantNames<E>::names[i];
}

}  // namespace dorvex_core

// Specialises VariantNames<T> (inside namespace dorvex_core) with the names.
#define DORVEX_VARIANT_NAMES(T, ...)                                                  \
    template <>                                                                       \
    struct VariantNames<T> {                                                          \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
    };
