#include "morla_utils/panic.hpp"

#include <atomic>

namespace morla_utils {

namespace {
std::atomic<PanicHook> g_hook{nullptr};
thread_local std::uint32_t t_caught_depth = 0;
}  // namespace

void set_panic_hook(PanicHook hook) noexcept { g_hook.store(hook, std::memory_order_release); }

void panic(std::string_view message) {
    if (PanicHook hook = g_hook.load(std::memory_order_acquire)) hook(message);
    throw InternalError(std::string(message));
}

std::uint32_t caught_panic_depth() noexcept { return t_caught_depth; }

CaughtPanicScope::CaughtPanicScope() noexcept {
    ++t_caught_depth;
}

CaughtPanicScope::~CaughtPanicScope() {
    if (t_caught_depth > 0) --t_caught_depth;
}

}  // namespace morla_utils
