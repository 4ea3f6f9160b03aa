#include "morla_utils/panic.hpp"

#include <atomic>

namespace morla_utils {

namespace {
std::atomic<PanicHook> g_hook{nullptr};
}

void set_panic_hook(PanicHook hook) noexcept { g_hook.store(hook, std::memory_order_release); }

void panic(std::string_view message) {
    if (PanicHook hook = g_hook.load(std::memory_order_acquire)) hook(message);
    throw InternalError(std::string(message));
}

}  // namespace morla_utils
