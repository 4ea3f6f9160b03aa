#include "dorvex_core/engine_info.hpp"

namespace dorvex_core {

EngineInfo engine_info() { return {"Dorvex", "1.8.3", "windows", "x86_64"}; }

}  // namespace dorvex_core
