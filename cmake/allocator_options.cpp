// Built into every program that links mimalloc. A long document touches
// hundreds of megabytes of fresh memory; taken in 2 MiB pages where the
// system offers them, most of its page faults go (about a tenth of a big
// conversion's time). A setting in the environment is left to win.
#include <cstdlib>

#include <mimalloc.h>

namespace {

const bool g_large_pages = [] {
    if (std::getenv("MIMALLOC_LARGE_OS_PAGES") == nullptr) mi_option_enable(mi_option_large_os_pages);
    return true;
}();

}  // namespace
