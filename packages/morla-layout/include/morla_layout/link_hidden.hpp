#pragma once
// The link and hidden state that styles put on what is laid out under them:
// a frame of a link gets a link over its area, a hidden one keeps only its
// tags.
#include <optional>

#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/model/link.hpp"

namespace morla_layout {

struct LinkHidden {
    std::optional<morla_library::model::link::LinkDest> link;
    bool hidden = false;
};

LinkHidden link_and_hidden_from_styles(morla_library::foundations::styles::StyleChain styles);
void apply_link_and_hidden(morla_library::layout::frame::Frame& frame, const LinkHidden& state);

}  // namespace morla_layout
