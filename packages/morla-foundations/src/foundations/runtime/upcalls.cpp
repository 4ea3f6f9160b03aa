/*
 * Forwards requests for text content, inline raw content and stroke values through process-wide
 * function pointers. `install` fills the three slots, and each wrapper fetches its own through
 * `entry` and calls it with the caller's arguments. Installation must come first, because a
 * wrapper whose slot is still null panics.
 */
#include "morla_library/foundations/runtime/upcalls.hpp"

#include <atomic>

#include "morla_library/foundations/content/content.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::upcalls {

namespace {

constinit std::atomic<content::Content (*)(Str)> g_text{nullptr};
constinit std::atomic<content::Content (*)(Str, std::string_view)> g_raw_inline{nullptr};
constinit std::atomic<Value (*)(const Value&, const layout::Length&)> g_stroke{nullptr};

template <class F>
F entry(const std::atomic<F>& slot, std::string_view name) {
    // The acquire load pairs with the release stores in `install`: a thread that sees the pointer
    // also sees what was written before it was stored.
    F f = slot.load(std::memory_order_acquire);
    if (f == nullptr) {
        morla_utils::panic("the runtime's call " + std::string(name) +
                           " is not installed: morla_library::install() must run first");
    }
    return f;
}

}  // namespace

void install(const Upcalls& upcalls) noexcept {
    g_text.store(upcalls.text, std::memory_order_release);
    g_raw_inline.store(upcalls.raw_inline, std::memory_order_release);
    g_stroke.store(upcalls.stroke, std::memory_order_release);
}

content::Content text(Str text) { return entry(g_text, "text")(std::move(text)); }

content::Content raw_inline(Str text, std::string_view lang) {
    return entry(g_raw_inline, "raw_inline")(std::move(text), lang);
}

Value stroke(const Value& paint, const layout::Length& thickness) {
    return entry(g_stroke, "stroke")(paint, thickness);
}

}  // namespace morla_library::foundations::upcalls
