// The link and hidden state of styles, applied to finished frames.
#include "morla_layout/link_hidden.hpp"

#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/hide.hpp"

namespace morla_layout {

namespace lib = morla_library;
using lib::layout::frame::Frame;
using lib::layout::frame::FrameItem;
using lib::model::link::LinkDest;
using lib::model::link::LinkElem;

LinkHidden link_and_hidden_from_styles(lib::foundations::styles::StyleChain styles) {
    LinkHidden s;
    // A null pointer means the chain gives no value, and a value found may itself be an empty
    // optional; either way the state carries no link.
    if (const auto* v = lib::foundations::styles::style_chain_get<std::optional<LinkDest>>(
            styles, lib::foundations::content::element_of<LinkElem>(), LinkElem::kCurrent)) {
        s.link = *v;
    }
    s.hidden = lib::layout::hide::is_hidden(styles);
    return s;
}

void apply_link_and_hidden(Frame& frame, const LinkHidden& state) {
    // The link area starts at the origin with the size the frame has now, so the frame needs its
    // final size before this call.
    if (state.link)
        frame.push_item(lib::layout::Point{},
                        FrameItem(lib::layout::frame::LinkItem{*state.link, frame.size()}));
    // Runs after the push, on a frame that already holds the link item.
    if (state.hidden) frame.hide();
}

}  // namespace morla_layout
