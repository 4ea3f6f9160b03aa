#pragma once
// The ICC profiles of the writer's own sRGB and grey spaces, built once.
#include <string>

namespace platform_pdf::detail {

const std::string& srgb_profile();
// Grey with sRGB's tone curve and white point.
const std::string& gray_profile();

}  // namespace platform_pdf::detail
