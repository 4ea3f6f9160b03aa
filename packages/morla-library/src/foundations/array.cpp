// Equality, hashing, joining and repetition of arrays.
#include "morla_library/foundations/array.hpp"

#include <string>

#include "morla_library/diag.hpp"

namespace morla_library::foundations::array {

bool array_eq(const Array& a, const Array& b) {
    if (a.size() != b.size()) return false;
    // Arrays that share storage are equal without a visit to their elements.
    if (a.ptr_eq(b)) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!values_equal(a[i], b[i])) return false;
    }
    return true;
}

void array_hash(const Array& a, morla_utils::Hasher& h) {
    // The length goes in first so that nested arrays keep their boundaries: [[1], [2]] and [[1,
    // 2]] feed different sequences to the hasher.
    h.write_usize(a.size());
    for (const Value& v : a) value_hash(v, h);
}

Array array_join(Array lhs, Array rhs) {
    if (lhs.empty()) return rhs;
    if (rhs.empty()) return lhs;
    lhs.reserve(rhs.size());
    // Elements can be moved only when no other handle sees this storage; otherwise they are copied
    // and the other holders keep theirs.
    if (rhs.is_unique()) {
        for (Value& v : rhs.make_mut()) lhs.push_back(std::move(v));
    } else {
        for (const Value& v : rhs) lhs.push_back(v);
    }
    return lhs;
}

namespace {
// Vectors refuse capacities beyond this many bytes.
constexpr std::uint64_t kMaxVectorBytes = std::uint64_t(1) << 56;
}  // namespace

morla_utils::Result<Array, diag::HintedString> array_repeat(Array a, std::uint64_t count) {
    const std::uint64_t len = a.size();
    // Beyond what a vector can hold is the same failure as an overflow.
    if (len != 0 && (count > UINT64_MAX / len || len * count > kMaxVectorBytes / sizeof(Value))) {
        return morla_utils::err(
            diag::hinted_from_str("cannot repeat this array " + std::to_string(count) + " times"));
    }
    // An empty array skips the limit test above, which would divide by zero, and stays empty for
    // any count.
    if (count == 0 || len == 0) return Array();
    if (count == 1) return a;
    Array out;
    out.reserve(static_cast<std::size_t>(len * count));
    for (std::uint64_t i = 0; i < count; ++i) {
        // The source is read again on each pass, so its elements are copied, not moved: 2 elements
        // repeated 3 times give 6.
        for (const Value& v : a) out.push_back(v);
    }
    return out;
}

}  // namespace morla_library::foundations::array
