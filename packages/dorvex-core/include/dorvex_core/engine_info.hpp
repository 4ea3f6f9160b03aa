#pragma once
// The conversion engine's fixed identity, as the About view shows it.
#include <string>

#include "dorvex_core/wire_fwd.hpp"

namespace dorvex_core {

struct EngineInfo {
    std::string name;
    std::string version;
    std::string target_os;
    std::string target_arch;
    bool operator==(const EngineInfo&) const = default;
};

// The name, the version and the target the program was built for
// ("linux", "x86_64", …).
EngineInfo engine_info();

// {"name":…,"version":…,"targetOs":…,"targetArch":…}: camelCase on the wire.
void write_json(json::Writer& w, const EngineInfo& info);
DORVEX_DESCRIBED(EngineInfo)

}  // namespace dorvex_core
