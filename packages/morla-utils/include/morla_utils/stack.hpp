#pragma once
// Threads with a stack of a chosen size. Deep but bounded recursion (the
// evaluator, value walks) is sized for a known stack, not for whatever stack
// the caller happens to run on.
#include <cstddef>
#include <functional>

namespace morla_utils {

// How many times larger a frame is in this build than in an optimised one:
// address-sanitised builds pad every frame (8 when sanitised, else 1).
std::size_t stack_scale() noexcept;

// Runs `f` to its end on a new thread whose stack holds `bytes`, and waits for
// it. An exception that leaves `f` is thrown again here. Fails with a panic
// when no such thread can be made.
void run_with_stack(std::size_t bytes, std::function<void()> f);

// Runs `f` as `run_with_stack` does on the stack the depth limits are sized
// for: that of a default main thread (8 MiB), times `stack_scale`. Deep work
// started from a thread of unknown size, or from the main thread of a
// sanitised build, runs through this.
void run_with_main_stack(std::function<void()> f);

}  // namespace morla_utils
