#pragma once
// The ICC profiles of the writer's own sRGB and grey spaces.
#include <string>

namespace platform_pdf::detail {

const std::string& srgb_profile();
// Grey with sRGB's tone curve and white point.
const std::string& gray_profile();
// The same profiles as lcms builds them (what the two above hold).
std::string build_srgb_profile();
std::string build_gray_profile();

}  // namespace platform_pdf::detail
