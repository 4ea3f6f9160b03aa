#pragma once
// The engine's own threads: named, with a reserved 32 MiB stack.
#include <functional>
#include <string>
#include <system_error>

#include <pthread.h>

#include "morla_utils/result.hpp"

namespace dorvex_engine::worker {

inline constexpr std::size_t STACK_BYTES = 33'554'432;

// Starts `body` on a thread named `name`; a joinable thread's handle is for
// the caller to join. An exception leaving `body` is dropped there. The
// system's error when the thread can't be made.
morla_utils::Result<pthread_t, std::error_code> start_thread(std::string name, std::function<void()> body,
                                                             bool detached);

}  // namespace dorvex_engine::worker
