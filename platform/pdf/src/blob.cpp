/*
 * Hashes a blob's bytes lazily and wraps a string as a shared blob. The hash is taken from the
 * font data already known for those bytes, if there is one, and computed from the bytes otherwise.
 */
#include "platform_pdf/blob.hpp"

#include "font_impl.hpp"

namespace platform_pdf {

Blob::~Blob() = default;

morla_utils::Hash128 Blob::content_hash() const {
    // Concurrent first callers wait here for one computation, and the result is kept, so a blob's
    // bytes must not change once hashed.
    std::call_once(hashed_, [&] {
        auto b = bytes();
        const ProgramFontData* known = detail::program_font_data(b);
        hash_ = known ? known->content_hash : morla_utils::hash128_bytes(b.data(), b.size());
    });
    return hash_;
}

namespace {

class OwnedBlob final : public Blob {
public:
    explicit OwnedBlob(std::string bytes) : bytes_(std::move(bytes)) {}
    std::span<const uint8_t> bytes() const override {
        return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
    }

private:
    std::string bytes_;
};

}  // namespace

morla_utils::Arc<Blob> make_blob(std::string bytes) {
    return morla_utils::Arc<Blob>(morla_utils::make_arc<OwnedBlob>(std::move(bytes)));
}

}  // namespace platform_pdf
