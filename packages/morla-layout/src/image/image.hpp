#pragma once
// Images: the area an image takes in its region, and how it fits there.
#include "morla_layout/flow/fragment.hpp"

namespace morla_layout::image {

flow::SingleLayouter layout_image;

}  // namespace morla_layout::image
