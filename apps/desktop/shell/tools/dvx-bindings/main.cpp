// dvx-bindings OUT.ts: writes the page's TypeScript bindings from the
// command catalogue and the type descriptions it registers.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "constants.hpp"
#include "dorvex_desktop_lib/commands.hpp"
#include "typescript.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dvx-bindings OUT.ts\n");
        return 2;
    }
    // Both collect calls add the types they name to this one collection, so they must run before
    // it is written; the commands' types come first.
    dorvex_core::describe::TypeCollection types;
    const auto commands = dorvex_desktop_lib::commands::collect_commands(types);
    const auto events = dorvex_desktop_lib::commands::collect_events(types);
    const auto constants = dvx_bindings::exported_constants();
    auto ts = dvx_bindings::write_typescript({types, commands, constants, events});
    if (!ts) {
        std::fprintf(stderr, "dvx-bindings: %s\n", ts.error().c_str());
        return 1;
    }
    // Opened only once the text is complete, so a failed generation leaves an existing file
    // untouched.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << *ts;
    // Closing flushes, so a late write error shows in the check below, as does a failed open.
    out.close();
    if (!out) {
        std::fprintf(stderr, "dvx-bindings: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
