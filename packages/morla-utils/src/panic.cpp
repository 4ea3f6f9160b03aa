/*
 * Reports internal errors by calling an optional process-wide hook and then throwing, and keeps a
 * per-thread depth of nested catching scopes.
 */
#include "morla_utils/panic.hpp"

#include <atomic>

namespace morla_utils {

namespace {
std::atomic<PanicHook> g_hook{nullptr};
thread_local std::uint32_t t_caught_depth = 0;
}  // namespace

// Returns the previous hook, so a caller can put it back later.
PanicHook set_panic_hook(PanicHook hook) noexcept { return g_hook.exchange(hook, std::memory_order_acq_rel); }

void panic(std::string_view message, SourceLocation where) {
    // A hook that returns does not stop the throw.
    if (PanicHook hook = g_hook.load(std::memory_order_acquire)) hook(message, where);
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
