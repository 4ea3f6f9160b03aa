#pragma once
// Array: the language's array, a CowVec of values (shared, copy-on-write;
// the empty array allocates nothing).
#include <cstdint>

#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/result.hpp"

namespace morla_library::foundations::array {

static_assert(sizeof(Array) == 8 && alignof(Array) <= 8);

// Arrays that the library builds (repetition, ranges, joins) hold at most
// this many items: their items take at most kMaxBuiltBytes.
inline constexpr std::uint64_t kMaxBuiltItems = kMaxBuiltBytes / sizeof(Value);

// Same length and items pairwise equal by values_equal.
bool array_eq(const Array& a, const Array& b);
void array_hash(const Array& a, morla_utils::Hasher& h);
// The join of two arrays: the right items appended in order, moved out when
// the right array has no other owner.
Array array_join(Array lhs, Array rhs);
// The items repeated count times in order. Fails with "cannot repeat this
// array {count} times" when the size overflows or exceeds kMaxBuiltItems.
morla_utils::Result<Array, diag::HintedString> array_repeat(Array a, std::uint64_t count);

}  // namespace morla_library::foundations::array
