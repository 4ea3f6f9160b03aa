/*
 * Reports facts about the running process and the Linux system it is on. A failed uname gives an
 * empty string and a failed processor count has a fallback; executable_path is the one that hands
 * its error to the caller. The association counter is shared by the whole process.
 */
#include "platform_os/system.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include <sys/utsname.h>
#include <unistd.h>

namespace platform_os {

namespace {

std::atomic<std::uint64_t> g_association_changes{0};

}  // namespace

morla_utils::Result<std::filesystem::path, std::error_code> executable_path() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return morla_utils::err(ec);
    return p;
}

std::optional<std::string> package_identity() { return std::nullopt; }

std::uint32_t os_build_number() { return 0; }

std::string os_version() {
    struct utsname u {};
    if (::uname(&u) != 0) return {};
    return u.release;
}

std::string architecture() {
    struct utsname u {};
    if (::uname(&u) != 0) return {};
    return u.machine;
}

unsigned logical_processors() {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0) return static_cast<unsigned>(online);
    // hardware_concurrency may return 0 when it can't tell, so the result is held to at least 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::filesystem::path temp_folder(const Environment& env) {
    // A relative TMPDIR would depend on the working directory, so it is passed over like an empty
    // one.
    if (const auto dir = env("TMPDIR"); dir && !dir->empty() && (*dir)[0] == '/') return *dir;
    return "/tmp";
}

// Relaxed order is enough for a bare count that guards no other data.
void notify_associations_changed() { g_association_changes.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t association_change_count() { return g_association_changes.load(std::memory_order_relaxed); }

}  // namespace platform_os
