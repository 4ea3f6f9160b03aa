#pragma once
// The constants the page is given beside the types, each as compact JSON.
#include <vector>

#include "dorvex_core/describe.hpp"

namespace dvx_bindings {

std::vector<dorvex_core::describe::Constant> exported_constants();

}  // namespace dvx_bindings
