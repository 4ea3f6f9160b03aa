// Stands in for the drawing program, started the same way, and misbehaves
// as its page number says: each way a drawing can go wrong, for certain.
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

namespace {

[[noreturn]] void hang() {
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    switch (std::atoi(argv[2])) {
        case 0:  // never ends
            hang();
        case 1:  // crashes
            std::abort();
        case 2: {  // writes without end
            static char block[1 << 16];
            std::memset(block, 'x', sizeof block);
            for (;;)
                if (write(STDOUT_FILENO, block, sizeof block) < 0) return 1;
        }
        case 3:  // closes its output, then never ends
            close(STDOUT_FILENO);
            close(3);
            hang();
        case 4: {  // refuses with a reason
            const char why[] = "a reason of its own";
            if (write(3, why, sizeof why - 1) < 0) return 2;
            return 1;
        }
        default:  // ends badly without a word
            return 7;
    }
}
