// Equality, hashing, joining and repetition of arrays.
#include "morla_library/foundations/collections/array.hpp"

#include <string>

#include "foundations/value/shared_walk.hpp"
#include "morla_library/foundations/runtime/diag.hpp"

namespace morla_library::foundations::array {

namespace {
// Compares, hashes, joins and repeats arrays. Equality and hashing go through `shared_walk`, which
// is handed the arrays, their data pointers and `holder`, while the elements recurse through
// `values_equal` and `value_hash`. Joining and repeating build their result by value, and
// repeating checks the size before it allocates.
Value holder(const Array& a) { return Value::from_array(a); }
}  // namespace

bool array_eq(const Array& a, const Array& b) {
    if (a.size() != b.size()) return false;
    if (a.ptr_eq(b)) return true;
    return shared_walk::equal_once(a, b, a.data(), b.data(), holder, [&] {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!values_equal(a[i], b[i])) return false;
        }
        return true;
    });
}

void array_hash(const Array& a, morla_utils::Hasher& h) {
    auto feed = [&](morla_utils::Hasher& items) {
        // The length goes in before the items, so nested arrays with the same leaves in other
        // groupings feed different sequences.
        items.write_usize(a.size());
        for (const Value& v : a) value_hash(v, items);
    };
    if (shared_walk::hashes_in_place(a)) return feed(h);
    shared_walk::hash_once(
        shared_walk::HashKind::Structural, a, a.data(), [&] { return holder(a); }, feed, h);
}

Array array_join(Array lhs, Array rhs) {
    if (lhs.empty()) return rhs;
    if (rhs.empty()) return lhs;
    lhs.reserve(rhs.size());
    // Items are moved out only if nothing else shares the storage of `rhs`; other holders would
    // lose them.
    if (rhs.is_unique()) {
        for (Value& v : rhs.make_mut()) lhs.push_back(std::move(v));
    } else {
        for (const Value& v : rhs) lhs.push_back(v);
    }
    return lhs;
}

// The division guards the product: len * count is evaluated only once it cannot wrap. Repeating
// (1, 2) by 3 reserves 6 items.
morla_utils::Result<Array, diag::HintedString> array_repeat(Array a, std::uint64_t count) {
    const std::uint64_t len = a.size();
    // Beyond the size limit it is the same error, as for strings.
    if (len != 0 && (count > UINT64_MAX / len || len * count > kMaxBuiltItems)) {
        return morla_utils::err(
            diag::hinted_from_str("cannot repeat this array " + std::to_string(count) + " times"));
    }
    if (count == 0 || len == 0) return Array();
    if (count == 1) return a;
    Array out;
    out.reserve(static_cast<std::size_t>(len * count));
    for (std::uint64_t i = 0; i < count; ++i) {
        for (const Value& v : a) out.push_back(v);
    }
    return out;
}

}  // namespace morla_library::foundations::array
