#pragma once
// Crash records: a panic outside a step that catches it, a call of
// std::terminate or a fatal signal leaves at most one small record per run,
// `last-crash.toml` in the crash folder, which the next start renames to
// `pending-crash.toml` and reads once. A record holds the version, the
// time, a cleaned source location and the thread's name: never the panic's
// message nor anything of the user's files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "morla_utils/panic.hpp"

namespace dorvex_engine::crash {

struct CrashRecord {
    std::string version;
    std::string time;  // RFC 3339 UTC at whole seconds: 2026-12-17T19:29:28Z
    std::string location;
    std::string thread;
    friend bool operator==(const CrashRecord&, const CrashRecord&) = default;
};

// The largest pending record read; a bigger file yields a record with
// empty fields.
inline constexpr std::size_t PENDING_LIMIT = 64 * 1024;

// Called first by a program's entry: the panic hook (chaining the one in
// place), the terminate handler and the fatal-signal handlers (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT), each chaining what was there before.
void install_crash_hook();

// The hook body, on the panicking thread before it unwinds.
void record_crash(const morla_utils::SourceLocation& where) noexcept;

// "engine\src\crash.cpp", 150, 25 gives "engine/src/crash.cpp:150:25";
// absolute paths keep their last two components, package-cache paths what
// follows the cache's index folder.
std::string clean_location(std::string_view file, std::uint32_t line, std::uint32_t column);

// The record as TOML: the four keys in order, one line each.
std::string crash_record_toml(const CrashRecord& record);
// Reads a record's TOML: each key when it is a string, others skipped;
// any fault gives all four fields empty.
CrashRecord parse_crash_record(std::string_view bytes);

// Writes `last-crash.toml` in the folder without replacing one; failures
// are dropped.
void write_crash_record(const std::filesystem::path& folder, const CrashRecord& record);

// At start: the previous run's `last-crash.toml` becomes
// `pending-crash.toml`, and the folder becomes the crash folder (the first
// one set stays).
void promote_crash_record(const std::filesystem::path& folder);

// Reads and removes `pending-crash.toml`; none when it can't be read.
std::optional<CrashRecord> take_pending_crash(const std::filesystem::path& folder);

// At a normal exit: removes the record this run wrote, if it wrote one.
void clear_crash_record();

// Names the calling thread: the kernel keeps 15 bytes of it (cut at a
// character boundary), crash records the whole name (up to 63 bytes). Also
// gives the thread a stack of its own for the signal handlers, so a stack
// overflow is recorded too.
void set_thread_name(std::string_view name);
// The name a record shows: the name given, else "main" for the main
// thread, else the kernel's name, else "unnamed".
std::string thread_name();

// Seconds since 1970 as "YYYY-MM-DDTHH:MM:SSZ"; earlier times as 1970's start.
std::string format_utc(std::int64_t seconds);

}  // namespace dorvex_engine::crash
