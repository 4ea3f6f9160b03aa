/*
 * Finds a shared library in a list of folders and loads it, reporting failure as a readable
 * message instead of throwing one of its own. The first folder that has the file decides the
 * outcome: if loading fails there, later folders are not tried.
 */
#include "morla_utils/module.hpp"

#include <algorithm>

#include <dlfcn.h>
#include <unistd.h>

namespace morla_utils::module {

std::string executable_folder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts silently, so a completely filled buffer counts as a
    // failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return {};
    const std::string_view exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(exe.substr(0, slash));
}

Opened open_first(const std::vector<std::string>& folders, std::string_view file_name,
                  std::string_view what) {
    Opened out;
    std::string looked;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string& folder = folders[i];
        // Skips empty entries and folders listed earlier, so the message names each path once.
        if (folder.empty() || std::find(folders.begin(), folders.begin() + i, folder) != folders.begin() + i)
            continue;
        const std::string path = folder + "/" + std::string(file_name);
        if (access(path.c_str(), F_OK) != 0) {
            looked += (looked.empty() ? "" : ", ") + path;
            continue;
        }
        void* lib = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!lib) {
            // Read once into a variable, because dlerror clears its message when called.
            const char* why = dlerror();
            out.error = std::string(what) + " cannot be read: their module could not be loaded: " +
                        std::string(why ? why : path.c_str());
            return out;
        }
        // The handle passes to the caller; nothing here closes it.
        out.handle = lib;
        out.path = path;
        return out;
    }
    out.error = std::string(what) + " cannot be read: their module is missing, looked for " + looked;
    return out;
}

std::string other_version(std::string_view what, std::string_view path) {
    return std::string(what) + " cannot be read: their module " + std::string(path) +
           " is of another version";
}

}  // namespace morla_utils::module
