// dvx-test-host [--data DIR] [--page DIR] [-- PATH…]: the desktop back end
// over the fake shell, served on 127.0.0.1 at a port of the system's
// choosing, for the page's tests in a browser.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "host.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: dvx-test-host [--data DIR] [--page DIR] [-- PATH...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    dvx_test_host::Options options;
    bool own_data = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i) options.paths.emplace_back(argv[i]);
            break;
        }
        if ((arg == "--data" || arg == "--page") && i + 1 < argc) {
            (arg == "--data" ? options.data : options.page.emplace()) = argv[++i];
            if (arg == "--data") own_data = false;
            continue;
        }
        return usage();
    }
    if (own_data) {
        std::error_code ec;
        std::string dir = (std::filesystem::temp_directory_path(ec) / "dvx-test-host-XXXXXX").string();
        if (ec || mkdtemp(dir.data()) == nullptr) {
            std::fprintf(stderr, "dvx-test-host: cannot make a data folder\n");
            return 1;
        }
        options.data = dir;
    }
    // The right-click entry goes into the data folder, never the user's
    // own applications folder; set before any thread reads the environment.
    setenv("XDG_DATA_HOME", (options.data / "data-home").c_str(), 1);
    const int code = dvx_test_host::run(options);
    if (own_data) {
        std::error_code ignored;
        std::filesystem::remove_all(options.data, ignored);
    }
    // The intake, warm-up and right-click threads are left to the process's
    // end: no static destructor may run under them.
    std::fflush(nullptr);
    std::_Exit(code);
}
