/*
 * Finds out whether a folder takes new files by creating an empty one under a random name and
 * deleting it again, which tests the real operation instead of reading permission bits.
 */
#include "dorvex_engine/save/probe.hpp"

#include <cstdio>

#include "dorvex_engine/logging.hpp"

namespace dorvex_engine::save::probe {

morla_utils::Result<void, std::error_code> probe_folder(const std::filesystem::path& folder,
                                                        atomic::FileSystem& fs) {
    char name[48];
    std::snprintf(name, sizeof name, ".dorvex-probe-%016llx.tmp",
                  static_cast<unsigned long long>(atomic::random_suffix()));
    const std::string path = (folder / name).string();
    int fd = -1;
    if (const int e = fs.create_new(path.c_str(), fd); e != 0) {
        return morla_utils::err(std::error_code(e, std::generic_category()));
    }
    fs.close(fd);
    // The creation has already answered the question, so a probe file left behind is only logged.
    if (const int e = fs.remove(path.c_str()); e != 0) {
        logging::logger("dorvex_engine::save::probe")
            ->warn("couldn't remove the save probe: {}",
                   std::error_code(e, std::generic_category()).message());
    }
    return morla_utils::ok;
}

}  // namespace dorvex_engine::save::probe
