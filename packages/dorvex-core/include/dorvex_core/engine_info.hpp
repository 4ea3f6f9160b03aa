#pragma once
// The conversion engine's fixed identity, as the About view shows it.
#include <string>

namespace dorvex_core {

struct EngineInfo {
    std::string name;
    std::string version;
    std::string target_os;
    std::string target_arch;
    bool operator==(const EngineInfo&) const = default;
};

EngineInfo engine_info();

}  // namespace dorvex_core
