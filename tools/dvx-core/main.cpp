// dvx-core: dispatches to the command named by the first argument.
#include <cstdio>
#include <string_view>
#include <vector>

#include "commands.hpp"

namespace dvx_core_tool {
namespace {

// Holds views, not copies, so the strings given to a Registration must outlive the table; string
// literals do.
struct Entry {
    std::string_view name;
    std::string_view usage;
    Run run;
};

// A static inside a function is built at its first use, so a Registration in another source file
// can add to the table whatever order the files' globals are initialised in.
std::vector<Entry>& entries() {
    static std::vector<Entry> all;
    return all;
}

}  // namespace

Registration::Registration(std::string_view name, std::string_view usage, Run run) {
    entries().push_back({name, usage, run});
}

}  // namespace dvx_core_tool

int main(int argc, char** argv) {
    using namespace dvx_core_tool;
    if (argc >= 2) {
        const std::string_view name = argv[1];
        // The first entry with the name wins and gets the words after it: "dvx-core json pretty
        // a.json" has argc 4 and passes 2.
        for (const Entry& e : entries())
            if (e.name == name)
                return e.run(std::span<char* const>(argv + 2, static_cast<std::size_t>(argc - 2)));
    }
    std::fputs("usage:\n", stderr);
    for (const Entry& e : entries())
        std::fprintf(stderr, "  dvx-core %.*s\n", static_cast<int>(e.usage.size()), e.usage.data());
    return 2;
}
