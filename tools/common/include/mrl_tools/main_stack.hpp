#pragma once
// A tool's work runs on the stack the depth limits are sized for, not on
// whatever stack the main thread was given (a sanitised build pads every
// frame; a shell may set a smaller limit).
#include <iostream>

#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"

namespace mrl_tools {

// What `run(argc, argv)` returns, having run on that stack.
inline int run_on_main_stack(int (*run)(int, char**), int argc, char** argv) {
    int status = 1;
    morla_utils::run_with_main_stack([&] { status = run(argc, argv); });
    return status;
}

// The same, and a broken invariant outside the compile (checks, export)
// fails the run with "error internal error: …", not with an abort.
inline int run_guarded_on_main_stack(int (*run)(int, char**), int argc, char** argv) {
    int status = 1;
    morla_utils::run_with_main_stack([&] {
        try {
            status = run(argc, argv);
        } catch (const morla_utils::InternalError& e) {
            std::cout << "error internal error: " << e.message() << "\n";
            status = 1;
        }
    });
    return status;
}

}  // namespace mrl_tools
