/*
 * Carries a value or an error out of a function in one object, with macros that pass the error
 * further up. A failing function returns err(...), and the resulting Err converts to the Result
 * type that function declares, so the error type can change at each level where the outer type is
 * constructible from the inner. Callers test is_ok or is_err before reading, because reading the
 * absent side panics.
 */
#pragma once
// Result<T, E>: the value of an operation that can fail. Errors are values;
// exceptions are kept for broken invariants (see panic.hpp).
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "morla_utils/panic.hpp"

namespace morla_utils {

// Marks a value as an error, so that a Result whose T and E are the same type can still tell which
// side is meant.
template <class E>
struct Err {
    E error;
};

template <class E>
Err<std::decay_t<E>> err(E&& e) {
    return Err<std::decay_t<E>>{std::forward<E>(e)};
}

struct OkUnit {};
inline constexpr OkUnit ok{};

template <class T, class E>
class [[nodiscard]] Result {
    // Keeps the variant's two alternatives distinct types even when T and E are the same.
    struct ErrBox {
        E value;
    };

public:
    using value_type = T;
    using error_type = E;

    // Implicit, so a function can return a plain T. Result itself is excluded so that copies and
    // moves reach their own constructors, and Err<E> so that an error is not taken for a value
    // when T could be built from it.
    template <class U = T,
              std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                   !std::is_same_v<std::decay_t<U>, Result> &&
                                   !std::is_same_v<std::decay_t<U>, Err<E>>,
                               int> = 0>
    Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class F, std::enable_if_t<std::is_constructible_v<E, F&&>, int> = 0>
    Result(Err<F> e) : v_(std::in_place_index<1>, ErrBox{E(std::move(e.error))}) {}

    bool is_ok() const noexcept { return v_.index() == 0; }
    bool is_err() const noexcept { return v_.index() == 1; }
    explicit operator bool() const noexcept { return is_ok(); }

    T& value() & { check_ok(); return *std::get_if<0>(&v_); }
    const T& value() const& { check_ok(); return *std::get_if<0>(&v_); }
    T&& value() && { check_ok(); return std::move(*std::get_if<0>(&v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { check_err(); return std::get_if<1>(&v_)->value; }
    const E& error() const& { check_err(); return std::get_if<1>(&v_)->value; }
    E&& error() && { check_err(); return std::move(std::get_if<1>(&v_)->value); }

    template <class U>
    T value_or(U&& fallback) const& {
        // A held value is copied out, not moved, and the fallback is converted to T only on an
        // error.
        return is_ok() ? *std::get_if<0>(&v_) : static_cast<T>(std::forward<U>(fallback));
    }

private:
    void check_ok() const {
        if (!is_ok()) panic("result holds an error where a value was required");
    }
    void check_err() const {
        if (!is_err()) panic("result holds a value where an error was required");
    }

    std::variant<T, ErrBox> v_;
};

// Result of an operation with no value.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    // The default argument makes a default-constructed Result a success, and the parameter lets a
    // function end with "return ok;".
    Result(OkUnit = ok) {}
    template <class F, std::enable_if_t<std::is_constructible_v<E, F&&>, int> = 0>
    Result(Err<F> e) : err_(std::in_place, std::move(e.error)) {}

    bool is_ok() const noexcept { return !err_.has_value(); }
    bool is_err() const noexcept { return err_.has_value(); }
    explicit operator bool() const noexcept { return is_ok(); }

    void value() const {
        if (is_err()) panic("result holds an error where a value was required");
    }
    E& error() & { check_err(); return *err_; }
    const E& error() const& { check_err(); return *err_; }
    E&& error() && { check_err(); return std::move(*err_); }

private:
    void check_err() const {
        if (!is_err()) panic("result holds a value where an error was required");
    }

    std::optional<E> err_;
};

}  // namespace morla_utils

// Propagates the error of a Result expression out of the enclosing function;
// otherwise evaluates to nothing. MORLA_TRY_ASSIGN binds the value.
#define MORLA_TRY(expr)                                                  \
    do {                                                                 \
        auto&& morla_try_result_ = (expr);                               \
        if (morla_try_result_.is_err())                                  \
            return ::morla_utils::err(std::move(morla_try_result_).error()); \
    } while (0)

#define MORLA_TRY_CAT2(a, b) a##b
#define MORLA_TRY_CAT(a, b) MORLA_TRY_CAT2(a, b)
#define MORLA_TRY_ASSIGN(decl, expr) \
    MORLA_TRY_ASSIGN_IMPL(MORLA_TRY_CAT(morla_try_tmp_, __LINE__), decl, expr)
// Expands to several statements so that decl stays visible afterwards; it therefore cannot be the
// body of an if without braces.
#define MORLA_TRY_ASSIGN_IMPL(tmp, decl, expr)                   \
    auto tmp = (expr);                                           \
    if (tmp.is_err()) return ::morla_utils::err(std::move(tmp).error()); \
    decl = std::move(tmp).value()
