#include "morla_utils/arc.hpp"

#include <cstdio>
#include <cstdlib>

namespace morla_utils {

void ref_count_overflow() noexcept {
    // Not a panic: unwinding from here would run destructors that release
    // the very references whose count is broken.
    std::fputs("dorvex: reference count overflow\n", stderr);
    std::abort();
}

}  // namespace morla_utils
