#pragma once
// Smart<T>: `auto` or a custom value. Kept apart from std::optional, which
// the element layer uses for "none" and for "not set".
#include <optional>
#include <utility>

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

}  // namespace morla_library::foundations::smart
