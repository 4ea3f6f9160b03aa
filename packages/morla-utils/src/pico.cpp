#include "morla_utils/pico.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "morla_utils/panic.hpp"

namespace morla_utils::pico {

namespace {

constexpr char kDecode[32] = {0,   'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
                              'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '-', '1', '2', '3', '4'};

// Interned texts are copied into large blocks that are never freed, so the
// views handed out stay valid for the whole process.
class Arena {
public:
    std::string_view copy(std::string_view text) {
        if (text.size() > kBlock / 4) {
            char* own = new char[text.size()];
            std::memcpy(own, text.data(), text.size());
            return {own, text.size()};
        }
        if (text.size() > left_) {
            cur_ = new char[kBlock];
            left_ = kBlock;
        }
        char* at = cur_;
        std::memcpy(at, text.data(), text.size());
        cur_ += text.size();
        left_ -= text.size();
        return {at, text.size()};
    }

private:
    static constexpr std::size_t kBlock = 16384;
    char* cur_ = nullptr;
    std::size_t left_ = 0;
};

struct Interner {
    std::shared_mutex lock;
    std::vector<std::string_view> list;
    // std::hash of a string view is seeded with a fixed constant, so handle
    // lookups behave the same in every run.
    std::unordered_map<std::string_view, uint64_t> map;
    Arena arena;
};

Interner& interner() {
    // Never destroyed: resolved texts must outlive every static.
    static Interner* i = new Interner();
    return *i;
}

}  // namespace

namespace detail {

void static_intern_failed(std::string_view text) {
    char buf[512];
    std::size_t n = 0;
    auto put = [&](std::string_view s) {
        std::size_t k = std::min(s.size(), sizeof buf - n);
        std::memcpy(buf + n, s.data(), k);
        n += k;
    };
    put("failed to compile-time intern string \"");
    put(text);
    put("\". ");
    put(text.size() <= 12 ? "can only auto-intern the chars 'a'-'z', '1'-'4', and '-'"
                          : "the maximum auto-internible string length is 12");
    put(". you can add an exception to ");
    put("packages/morla-utils/include/morla_utils/pico.hpp");
    put(" to intern longer strings.");
    panic(std::string_view(buf, n));
}

}  // namespace detail

PicoStr pico_intern(std::string_view text) {
    if (std::optional<uint64_t> v = detail::encode_inline(text)) return PicoStr::from_raw(*v);
    if (std::optional<uint64_t> p = detail::find_predefined(text)) return PicoStr::from_raw(*p);
    Interner& in = interner();
    {
        // Known texts are found under the read lock, so that readers do not
        // queue behind each other.
        std::shared_lock guard(in.lock);
        if (auto it = in.map.find(text); it != in.map.end()) return PicoStr::from_raw(it->second);
    }
    // Lookup and insertion under one write lock, so that two threads
    // interning the same new text get the same handle.
    std::unique_lock guard(in.lock);
    if (auto it = in.map.find(text); it != in.map.end()) return PicoStr::from_raw(it->second);
    std::string_view kept = in.arena.copy(text);
    uint64_t handle = PicoStr::kFirstInterned + in.list.size();
    in.list.push_back(kept);
    in.map.emplace(kept, handle);
    return PicoStr::from_raw(handle);
}

ResolvedPicoStr pico_resolve(PicoStr s) {
    ResolvedPicoStr out;
    uint64_t raw = s.raw();
    if (raw & PicoStr::kInlineBit) {
        uint64_t bits = raw & ~PicoStr::kInlineBit;
        if (bits >> 60) panic("inline string handle has more than 12 characters");
        std::size_t len = 0;
        while (bits != 0) {
            char c = kDecode[bits & 31];
            if (c == 0) panic("inline string handle has an empty character group");
            out.buf_[len++] = c;
            bits >>= 5;
        }
        out.len_ = len;
        return out;
    }
    if (raw >= 1 && raw < PicoStr::kFirstInterned) {
        std::string_view name = detail::kPredefined[raw - 1];
        out.ptr_ = name.data();
        out.len_ = name.size();
        return out;
    }
    if (raw == 0) panic("string handle 0 is not valid");
    Interner& in = interner();
    std::shared_lock guard(in.lock);
    uint64_t index = raw - PicoStr::kFirstInterned;
    if (index >= in.list.size()) panic("string handle was not interned in this process");
    std::string_view text = in.list[index];
    out.ptr_ = text.data();
    out.len_ = text.size();
    return out;
}

std::ostream& operator<<(std::ostream& os, const ResolvedPicoStr& s) { return os << s.view(); }

}  // namespace morla_utils::pico
