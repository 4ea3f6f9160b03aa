#pragma once
// Smart<T>: `auto` or a custom value. Kept apart from std::optional, which
// the element layer uses for "none" and for "not set".
#include <cstdint>
#include <optional>
#include <utility>

#include "morla_utils/panic.hpp"

namespace morla_library::foundations::smart {

template <class T>
class Smart {
public:
    constexpr Smart() noexcept = default;  // auto
    static constexpr Smart auto_() noexcept { return Smart(); }
    static constexpr Smart custom(T v) { return Smart(std::move(v)); }

    constexpr bool is_auto() const noexcept { return !v_.has_value(); }
    constexpr bool is_custom() const noexcept { return v_.has_value(); }
    constexpr const T& get() const noexcept { return *v_; }
    constexpr T& get() noexcept { return *v_; }
    constexpr const T* get_if() const noexcept { return v_ ? &*v_ : nullptr; }
    template <class U>
    constexpr T unwrap_or(U&& fallback) const {
        return v_ ? *v_ : static_cast<T>(std::forward<U>(fallback));
    }

    friend constexpr bool operator==(const Smart&, const Smart&) = default;

private:
    constexpr explicit Smart(T v) : v_(std::move(v)) {}
    std::optional<T> v_;
};

// A count or an index (a cell's column and row): the largest value stands
// for auto, which no integer of the language reaches, so that a smart
// index is one word and an optional one two (every cell of a grid holds
// two, in each of its copies).
template <>
class Smart<std::uint64_t> {
public:
    constexpr Smart() noexcept = default;  // auto
    static constexpr Smart auto_() noexcept { return Smart(); }
    static Smart custom(std::uint64_t v) {
        if (v == kAuto) morla_utils::panic("a smart index too large to tell from auto");
        return Smart(v);
    }

    constexpr bool is_auto() const noexcept { return v_ == kAuto; }
    constexpr bool is_custom() const noexcept { return v_ != kAuto; }
    constexpr const std::uint64_t& get() const noexcept { return v_; }
    constexpr std::uint64_t& get() noexcept { return v_; }
    constexpr const std::uint64_t* get_if() const noexcept { return v_ != kAuto ? &v_ : nullptr; }
    template <class U>
    constexpr std::uint64_t unwrap_or(U&& fallback) const {
        return v_ != kAuto ? v_ : static_cast<std::uint64_t>(std::forward<U>(fallback));
    }

    friend constexpr bool operator==(const Smart&, const Smart&) = default;

private:
    static constexpr std::uint64_t kAuto = ~std::uint64_t{0};
    constexpr explicit Smart(std::uint64_t v) noexcept : v_(v) {}
    std::uint64_t v_ = kAuto;
};
static_assert(sizeof(Smart<std::uint64_t>) == 8);

}  // namespace morla_library::foundations::smart
