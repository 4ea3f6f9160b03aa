#pragma once
// Frame: a finished piece of laid-out content of a fixed size. Shared and
// immutable once finished. So far it holds its size and a 128-bit hash of
// what it shows, which whoever lays it out supplies; its items come with the
// layout engine.
#include "morla_library/layout/geometry.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::layout::frame {

class Frame {
public:
    Frame() noexcept = default;
    Frame(Size size, morla_utils::Hash128 content_hash) noexcept : size_(size), content_hash_(content_hash) {}

    Size size() const noexcept { return size_; }
    Abs width() const noexcept { return size_.x; }
    Abs height() const noexcept { return size_.y; }
    // Changes the size; the content keeps its place.
    void set_size(Size size) noexcept { size_ = size; }
    // Equal for frames that show the same content at the same size.
    morla_utils::Hash128 hash128() const noexcept {
        morla_utils::Hasher h;
        size_.hash_into(h);
        h.write_u64(content_hash_.lo);
        h.write_u64(content_hash_.hi);
        return h.finish128();
    }

private:
    Size size_;
    morla_utils::Hash128 content_hash_{};
};

}  // namespace morla_library::layout::frame
