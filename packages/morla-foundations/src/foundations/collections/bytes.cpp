// Byte sources, equality, hashing and joining.
#include "morla_library/foundations/collections/bytes.hpp"

#include <algorithm>
#include <cstring>

namespace morla_library::foundations::bytes {

BytesSource::~BytesSource() = default;

// The first request computes the hash and `hash_` keeps it, so code that changes the bytes must
// call `forget_hash`. Size and bytes are all that is hashed, so equal content gives equal hashes
// whatever the storage.
morla_utils::Hash128 BytesSource::content_hash() const noexcept {
    return hash_.get([this] {
        const auto s = as_slice();
        morla_utils::Hasher h;
        h.write_usize(s.size());
        h.write(s.data(), s.size());
        return h.finish128();
    });
}

// Computed once, on first use. The hashed name must differ between source types, because
// `unique_vec` and `as_str_form` rely on the id before casting.
morla_utils::Hash128 VecBytes::kTypeId() noexcept {
    static const morla_utils::Hash128 id = [] {
        morla_utils::Hasher h;
        h.write_str("morla_library::foundations::bytes::VecBytes");
        return h.finish128();
    }();
    return id;
}

morla_utils::Hash128 StrBytes::kTypeId() noexcept {
    static const morla_utils::Hash128 id = [] {
        morla_utils::Hasher h;
        h.write_str("morla_library::foundations::bytes::StrBytes");
        return h.finish128();
    }();
    return id;
}

morla_utils::Hash128 StaticBytes::kTypeId() noexcept {
    static const morla_utils::Hash128 id = [] {
        morla_utils::Hasher h;
        h.write_str("morla_library::foundations::bytes::StaticBytes");
        return h.finish128();
    }();
    return id;
}

Bytes::Bytes() : Bytes(std::vector<std::uint8_t>{}) {}

Bytes::Bytes(std::vector<std::uint8_t> data)
    : src_(morla_utils::Arc<BytesSource>::adopt(new VecBytes(std::move(data)))) {}

Bytes Bytes::from_str(morla_utils::CompactStr text) {
    return Bytes(morla_utils::Arc<BytesSource>::adopt(new StrBytes(std::move(text))));
}

// The pointer refers into the shared source and is valid only while that source lives.
const morla_utils::CompactStr* Bytes::as_str_form() const noexcept {
    if (src_->type_id() != StrBytes::kTypeId()) return nullptr;
    return &static_cast<const StrBytes*>(src_.get())->text;
}

std::vector<std::uint8_t>* Bytes::unique_vec() noexcept {
    if (!src_.is_unique() || src_->type_id() != VecBytes::kTypeId()) return nullptr;
    // The caller is about to change the bytes, which would leave a cached hash out of date.
    src_->forget_hash();
    return &static_cast<VecBytes*>(src_.get())->data;
}

// Different sources are compared by 128-bit hash, not byte by byte.
bool lazy_hash_dyn_eq(const Bytes& a, const Bytes& b) noexcept {
    if (a.ptr_eq(b)) return true;
    return a.content_hash() == b.content_hash();
}

void bytes_hash(const Bytes& b, morla_utils::Hasher& h) { h.write_hash(b.content_hash()); }

Bytes bytes_join(Bytes lhs, Bytes rhs) {
    if (rhs.empty()) return lhs;
    if (lhs.empty()) return rhs;
    auto right = rhs.as_slice();
    // If both sides share one source it is not unique, so a vector is never appended to itself
    // here.
    if (std::vector<std::uint8_t>* vec = lhs.unique_vec()) {
        vec->insert(vec->end(), right.begin(), right.end());
        return lhs;
    }
    auto left = lhs.as_slice();
    std::vector<std::uint8_t> both;
    both.reserve(left.size() + right.size());
    both.insert(both.end(), left.begin(), left.end());
    both.insert(both.end(), right.begin(), right.end());
    return Bytes(std::move(both));
}

}  // namespace morla_library::foundations::bytes
