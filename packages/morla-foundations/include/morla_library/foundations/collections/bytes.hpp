#pragma once
// Bytes: a shared, type-erased byte source. The plain form is an owned byte
// vector; other sources (a mapped file, a font's data) derive from
// BytesSource and are recognised by their 128-bit type identity.
//
// Every source keeps the 128-bit hash of its content, computed on first
// request, so that hashing bytes again (a font's identity in a memo key)
// costs a constant rather than a pass over megabytes.
#include <cstdint>
#include <span>
#include <vector>

#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/lazy_hash.hpp"

namespace morla_library::foundations::bytes {

class BytesSource : public morla_utils::RefCounted {
public:
    virtual ~BytesSource();
    virtual std::span<const std::uint8_t> as_slice() const noexcept = 0;
    virtual morla_utils::Hash128 type_id() const noexcept = 0;

    // The hash of the content (its length, then its bytes), computed once.
    // Threads that compute it together store the same value.
    morla_utils::Hash128 content_hash() const noexcept;
    // Forgets the cached hash; whoever changes the content calls it.
    void forget_hash() noexcept { hash_.reset(); }

protected:
    // For a source made with its content's hash already known.
    void know_hash(morla_utils::Hash128 h) noexcept {
        (void)hash_.get([h] { return h; });
    }

private:
    morla_utils::LazyHash128 hash_;
};

// The plain form.
class VecBytes final : public BytesSource {
public:
    explicit VecBytes(std::vector<std::uint8_t> data) noexcept : data(std::move(data)) {}
    std::span<const std::uint8_t> as_slice() const noexcept override { return data; }
    morla_utils::Hash128 type_id() const noexcept override { return kTypeId(); }
    static morla_utils::Hash128 kTypeId() noexcept;

    std::vector<std::uint8_t> data;
};

// Bytes made from a string keep the string, so that turning them back into
// a string needs neither a copy nor a UTF-8 check.
class StrBytes final : public BytesSource {
public:
    explicit StrBytes(morla_utils::CompactStr text) noexcept : text(std::move(text)) {}
    std::span<const std::uint8_t> as_slice() const noexcept override {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
    morla_utils::Hash128 type_id() const noexcept override { return kTypeId(); }
    static morla_utils::Hash128 kTypeId() noexcept;

    morla_utils::CompactStr text;
};

// The program's own read-only data (embedded fonts, built-in files), or
// any data that outlives every use, as bytes without a copy.
class StaticBytes final : public BytesSource {
public:
    explicit StaticBytes(std::span<const std::uint8_t> data) noexcept : data(data) {}
    // `content_hash` is what content_hash() would compute (read when the
    // program was built), so the bytes need not be read for it.
    StaticBytes(std::span<const std::uint8_t> data, morla_utils::Hash128 content_hash) noexcept : data(data) {
        know_hash(content_hash);
    }
    std::span<const std::uint8_t> as_slice() const noexcept override { return data; }
    morla_utils::Hash128 type_id() const noexcept override { return kTypeId(); }
    static morla_utils::Hash128 kTypeId() noexcept;

    std::span<const std::uint8_t> data;
};

class Bytes {
public:
    // Empty bytes (a shared empty vector).
    Bytes();
    explicit Bytes(std::vector<std::uint8_t> data);
    explicit Bytes(morla_utils::Arc<BytesSource> source) noexcept : src_(std::move(source)) {}
    // The string form: shares the text.
    static Bytes from_str(morla_utils::CompactStr text);

    std::span<const std::uint8_t> as_slice() const noexcept { return src_->as_slice(); }
    std::size_t size() const noexcept { return as_slice().size(); }
    bool empty() const noexcept { return size() == 0; }
    const BytesSource& source() const noexcept { return *src_; }
    bool is_unique() const noexcept { return src_.is_unique(); }
    bool ptr_eq(const Bytes& o) const noexcept { return src_.ptr_eq(o.src_); }
    // The owned vector when this is the plain form and no one else shares it;
    // its cached hash is forgotten, since the caller may change it.
    std::vector<std::uint8_t>* unique_vec() noexcept;
    // The cached hash of the content.
    morla_utils::Hash128 content_hash() const noexcept { return src_->content_hash(); }
    // The string these bytes were made from, when they are the string form.
    const morla_utils::CompactStr* as_str_form() const noexcept;

private:
    morla_utils::Arc<BytesSource> src_;
};

static_assert(sizeof(Bytes) == 8 && alignof(Bytes) <= 8);

// Equal when they share one source, else when their cached content hashes
// agree; the contents are never compared byte by byte.
bool lazy_hash_dyn_eq(const Bytes& a, const Bytes& b) noexcept;
// Feeds the cached content hash: constant cost after the first time.
void bytes_hash(const Bytes& b, morla_utils::Hasher& h);
// The join of two byte values: appends in place when the left side is an
// unshared plain vector, otherwise makes a new vector of both.
Bytes bytes_join(Bytes lhs, Bytes rhs);

}  // namespace morla_library::foundations::bytes
