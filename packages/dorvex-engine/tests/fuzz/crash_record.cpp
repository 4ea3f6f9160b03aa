// Any bytes read as a pending crash record: never a crash, and a record
// written from what was read reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dorvex_engine/crash.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > dorvex_engine::crash::PENDING_LIMIT) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const dorvex_engine::crash::CrashRecord record = dorvex_engine::crash::parse_crash_record(bytes);
    if (dorvex_engine::crash::parse_crash_record(dorvex_engine::crash::crash_record_toml(record)) != record) {
        std::abort();
    }
    return 0;
}
