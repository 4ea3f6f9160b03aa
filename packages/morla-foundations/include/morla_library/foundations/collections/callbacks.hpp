#pragma once
// Shared by the collection methods that call functions (private).
#include <span>
#include <utility>

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::foundations::callbacks {

// A test function's result must be a boolean; any other value is the
// boolean cast error, placed at the function.
inline diag::SourceResult<bool> test_result(Value result, const func::Func& test) {
    if (result.is(ValueKind::Bool)) return result.as_bool();
    return morla_utils::err(
        diag::error_at_span_list_lib(test.span(), cast::expected_found_type(ty::kBoolType, result)));
}

// Hands out the items of a consumed vector: moved when the storage has no
// other owner, cloned otherwise. Items not taken are released with it.
template <class T>
class Drain {
public:
    explicit Drain(morla_utils::CowVec<T> items) : items_(std::move(items)), unique_(items_.is_unique()) {
        if (unique_) mut_ = items_.make_mut();
    }
    std::size_t size() const noexcept { return items_.size(); }
    const T& peek(std::size_t i) const noexcept { return items_[i]; }
    T take(std::size_t i) { return unique_ ? T(std::move(mut_[i])) : T(items_[i]); }

private:
    morla_utils::CowVec<T> items_;
    bool unique_;
    std::span<T> mut_;
};

}  // namespace morla_library::foundations::callbacks
