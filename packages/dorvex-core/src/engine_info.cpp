/*
 * Reports the engine's name and version with the platform it was built for, which needn't be the
 * machine's own when it runs under emulation.
 */
#include "dorvex_core/engine_info.hpp"

namespace dorvex_core {
namespace {

// The system and processor the program was compiled for.
constexpr const char* TARGET_OS =
#if defined(_WIN32)
    "windows";
#elif defined(__APPLE__)
    "macos";
#elif defined(__linux__)
    "linux";
#else
    "unknown";
#endif

// 32-bit RISC-V fails the width test and gives "unknown".
constexpr const char* TARGET_ARCH =
#if defined(__x86_64__) || defined(_M_X64)
    "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
    "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
    "x86";
#elif defined(__arm__)
    "arm";
#elif defined(__riscv) && __riscv_xlen == 64
        "riscv64";
#else
        "unknown";
#endif

}  // namespace

EngineInfo engine_info() { return {"Dorvex", "1.8.3", TARGET_OS, TARGET_ARCH}; }

}  // namespace dorvex_core
