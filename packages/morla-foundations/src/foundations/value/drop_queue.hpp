#pragma once
// What an iterative drop still has to drop, last in first out. It lives in
// the outermost drop's frame: a first block inline, then blocks of the heap.
// A drop must never fail, and it runs while an out-of-memory error unwinds:
// where no block can be had, push says so and the caller drops the thing at
// once. Blocks are small and fixed, so more room needs no large allocation,
// and the drop frees memory as it goes, so that is rare and shallow.
#include <cstddef>
#include <new>
#include <utility>

namespace morla_library::foundations {

template <class T, std::size_t kInline, std::size_t kBlock>
class DropQueue {
public:
    DropQueue() noexcept = default;
    DropQueue(const DropQueue&) = delete;
    DropQueue& operator=(const DropQueue&) = delete;
    ~DropQueue() {
        while (top_) {
            Block* b = top_;
            top_ = b->prev;
            delete b;
        }
        delete spare_;
    }

    // False when no room can be had; the thing is left as it was.
    [[nodiscard]] bool push(T& v) noexcept {
        if (n_ == capacity()) {
            if (!grow()) return false;
        }
        new (slot(n_++)) T(std::move(v));
        return true;
    }

    // Moves the last thing pushed into `out`; false when none is left.
    bool pop(T& out) noexcept {
        if (n_ == 0) {
            if (!top_) return false;
            // An emptied block is kept for the next growth.
            Block* b = top_;
            top_ = b->prev;
            delete spare_;
            spare_ = b;
            n_ = capacity();
        }
        T* s = slot(--n_);
        out = std::move(*s);
        s->~T();
        return true;
    }

private:
    struct Block {
        Block* prev;
        alignas(T) unsigned char slots[kBlock * sizeof(T)];
    };
    std::size_t capacity() const noexcept { return top_ ? kBlock : kInline; }
    T* slot(std::size_t i) noexcept {
        unsigned char* base = top_ ? top_->slots : inline_;
        return reinterpret_cast<T*>(base + i * sizeof(T));
    }
    bool grow() noexcept {
        Block* b = spare_;
        spare_ = nullptr;
        if (!b) {
            try {
                b = new Block;
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        b->prev = top_;
        top_ = b;
        n_ = 0;
        return true;
    }

    alignas(T) unsigned char inline_[kInline * sizeof(T)];
    Block* top_ = nullptr;
    Block* spare_ = nullptr;
    std::size_t n_ = 0;  // things in the top block (or the inline one)
};

}  // namespace morla_library::foundations
