// Equality, hashing and joining of arrays.
#include "morla_library/foundations/array.hpp"

namespace morla_library::foundations::array {

bool array_eq(const Array& a, const Array& b) {
    if (a.size() != b.size()) return false;
    if (a.ptr_eq(b)) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!values_equal(a[i], b[i])) return false;
    }
    return true;
}

void array_hash(const Array& a, morla_utils::Hasher& h) {
    h.write_usize(a.size());
    for (const Value& v : a) value_hash(v, h);
}

Array array_join(Array lhs, Array rhs) {
    if (lhs.empty()) return rhs;
    if (rhs.empty()) return lhs;
    lhs.reserve(rhs.size());
    if (rhs.is_unique()) {
        for (Value& v : rhs.make_mut()) lhs.push_back(std::move(v));
    } else {
        for (const Value& v : rhs) lhs.push_back(v);
    }
    return lhs;
}

}  // namespace morla_library::foundations::array
