// A laid-out page becomes a finished page: binding, layers, number.
#include "morla_library/introspection/counter.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_utils/panic.hpp"
#include "pages/pages.hpp"

namespace morla_layout::pages {

namespace lib = morla_library;
using lib::layout::Point;

SourceResult<Page> finalize_page(Engine& engine, ManualPageCounter& counter, std::vector<Tag>& pending,
                                 LayoutedPage page) {
    const std::uint64_t bit = static_cast<std::uint64_t>(page.binding == PageBinding::Right ? 1 : 0);
    const bool swap = ((bit ^ counter.physical) & 1) == 0;
    const Abs x = swap && page.two_sided ? page.margin.right : page.margin.left;
    Sides<Abs> bleed = page.bleed;
    if (swap && page.bleed_two_sided) std::swap(bleed.left, bleed.right);
    const Size size{page.inner.width() + page.margin.left + page.margin.right,
                    page.inner.height() + page.margin.top + page.margin.bottom};
    if (!size.x.is_finite() || !size.y.is_finite()) morla_utils::panic("a page of infinite size");
    Frame frame = Frame::hard(size);
    for (Tag& t : pending) frame.push_item(Point{}, lib::layout::frame::FrameItem(std::move(t)));
    pending.clear();
    const Point corner{-bleed.left, -bleed.top};
    if (page.background) frame.push_child(corner, std::move(*page.background));
    if (page.header) frame.push_child(Point{x, Abs()}, std::move(*page.header));
    if (page.placed) {
        if (!frame.is_empty() || x != page.margin.left) morla_utils::panic("a placed page body out of place");
        // The body's entries are the memo's: pushed alone they are taken
        // over as they are, but a footer pushed after them would copy them,
        // so under one the body goes in as a group (drawn alike).
        if ((page.footer || page.foreground) && !page.inner.is_empty()) {
            frame.push_item(
                Point{}, lib::layout::frame::FrameItem(lib::layout::frame::GroupItem(std::move(page.inner))));
        } else {
            frame.push_child(Point{}, std::move(page.inner));
        }
    } else {
        frame.push_child(Point{x, page.margin.top}, std::move(page.inner));
    }
    if (page.footer) {
        const Abs y = size.y - page.footer->height();
        frame.push_child(Point{x, y}, std::move(*page.footer));
    }
    if (page.foreground) frame.push_child(corner, std::move(*page.foreground));
    // The page is kept until export: the room its pushes grew into goes.
    frame.shrink_to_fit();
    // A failed update drops the page; the counter keeps what the walk left.
    MORLA_TRY(lib::introspection::counter::page_counter_apply_frame(counter.logical, engine, frame));
    Page out;
    out.frame = std::move(frame);
    out.fill = std::move(page.fill);
    out.numbering = std::move(page.numbering);
    out.supplement = std::move(page.supplement);
    out.bleed = bleed;
    out.number = counter.logical;
    if (counter.physical != UINT64_MAX) ++counter.physical;
    if (counter.logical != UINT64_MAX) ++counter.logical;
    return out;
}

}  // namespace morla_layout::pages
