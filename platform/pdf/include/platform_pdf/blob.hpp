#pragma once
// Shared immutable bytes handed to the writer (font files, JPEG files, ICC
// profiles, attachments). The caller keeps its own buffer type behind it.
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "morla_utils/arc.hpp"
#include "morla_utils/hash.hpp"

namespace platform_pdf {

class Blob : public morla_utils::RefCounted {
public:
    virtual ~Blob();
    virtual std::span<const uint8_t> bytes() const = 0;
    // The 128-bit content hash; computed once.
    morla_utils::Hash128 content_hash() const;

private:
    mutable std::once_flag hashed_;
    mutable morla_utils::Hash128 hash_;
};

// A blob that owns its bytes.
morla_utils::Arc<Blob> make_blob(std::string bytes);

}  // namespace platform_pdf
