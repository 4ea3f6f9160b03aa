// The sys module.
#include "morla_library/foundations/scope/sys.hpp"

#include <array>

#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/version/version.hpp"
#include "morla_utils/version.hpp"

namespace morla_library::foundations::sys {

namespace {

// Read once per process; each module gets its own copy.
const std::array<std::uint32_t, 3>& engine_components() {
    // Initialised on the first call, and only once even if several threads arrive together.
    static const std::array<std::uint32_t, 3> components = [] {
        const morla_utils::version::EngineVersion v = morla_utils::version::engine_version();
        return std::array<std::uint32_t, 3>{v.major, v.minor, v.patch};
    }();
    return components;
}

}  // namespace

module::Module define_sys_module(dict::Dict inputs) {
    const auto& c = engine_components();
    // define_value stamps this category on both bindings below, so it is given at construction.
    scope::Scope s(scope::Category::Foundations);
    // The order is major, minor, patch, so engine 1.2.3 gives the components 1, 2 and 3.
    s.define_value("version", Value::from_version(
                                  version::Version(morla_utils::CowVec<std::uint32_t>{c[0], c[1], c[2]})));
    s.define_value("inputs", Value::from_dict(std::move(inputs)));
    // The scope is moved away here, so every definition has to come before.
    return module::module_from_scope("sys", std::move(s));
}

}  // namespace morla_library::foundations::sys
