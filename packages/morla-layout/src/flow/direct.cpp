// Plain inline runs laid out without collecting and composing them: the
// one line a container body's flow would make of them, placed in its
// region's frame as distribution places it.
#include <algorithm>

#include "flow/flow.hpp"
#include "inline/width_watch.hpp"
#include "morla_layout/inline/paragraph.hpp"
#include "morla_library/foundations/content_elems.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"

namespace morla_layout::flow {

namespace lib = morla_library;
namespace el = lib::foundations::element;
namespace fc = lib::foundations::content;

namespace {

bool plain_piece(const Content& c) noexcept {
    if (c.label() || c.location() || c.is_rule_applied(0)) return false;
    const auto& e = c.elem();
    return !e.capability_of<fc::Locatable>() && !e.capability_of<fc::Taggable>() &&
           !e.capability_of<fc::ShowSettable>() && !e.capability_of<fc::Synthesizable>() &&
           !e.capability_of<fc::MathLike>();
}

}  // namespace

bool plain_text_pieces(const Content& body, const StyleChain& chain, std::vector<StyledPiece>& out) {
    out.clear();
    if (body.is<lib::text::TextElem>()) {
        if (!plain_piece(body)) return false;
        out.push_back(StyledPiece{&body, chain});
        return true;
    }
    const auto* seq = body.to_packed<fc::SequenceElem>();
    if (!seq || body.label() || body.location() || seq->children.empty()) return false;
    // Texts with single spaces between them: nothing for realisation to
    // drop or squeeze.
    bool space_before = true;
    for (const Content& c : seq->children) {
        const bool space = c.is<lib::text::SpaceElem>();
        if (!space && !c.is<lib::text::TextElem>()) return false;
        if ((space && space_before) || !plain_piece(c)) return false;
        space_before = space;
        out.push_back(StyledPiece{&c, chain});
    }
    return !space_before;
}

std::optional<Frame> flow_plain_run(Engine& engine, std::span<const StyledPiece> pieces, Locator locator,
                                    const Regions& regions, std::optional<Abs> narrower_than,
                                    const Tag* start, const Tag* end) {
    // A region that must be filled and has more after it gets a frame each.
    if (pieces.empty() || (regions.expand.y && !regions.backlog.empty())) return std::nullopt;
    std::vector<lib::foundations::styles::ContentWithChain> run;
    run.reserve(pieces.size());
    for (const StyledPiece& p : pieces) run.push_back({p.content, &p.styles});
    const auto trunk = lib::foundations::styles::common_style_trunk(run);
    const StyleChain shared = trunk ? **trunk : StyleChain();
    // The collected children's locator, which the paragraph is laid out by.
    const Locator lines_locator = lib::introspection::locator::SiblingLocator(locator).next(kFixedKey);
    inline_layout::WidthWatch* watch = inline_layout::width_watch();
    const std::optional<inline_layout::WidthWatch> seen =
        watch ? std::optional<inline_layout::WidthWatch>(*watch) : std::nullopt;
    const auto give_up = [&]() -> std::optional<Frame> {
        // The flow lays the run out again and reports that instead.
        if (watch) *watch = *seen;
        return std::nullopt;
    };
    auto lines = inline_layout::layout_paragraph(engine, pieces, lines_locator, shared, regions.size.x,
                                                 regions.full, regions.expand.x);
    if (lines.is_err() || lines.value().size() != 1) return give_up();
    Frame& line = lines.value()[0];
    const Abs h = line.height();
    if (narrower_than && !(line.width() < *narrower_than)) return give_up();
    if (!lib::layout::abs_fits(regions.size.y, h) && regions.can_advance()) return give_up();
    // A line of no size and no content but tags would move on with them.
    if (line.width().is_zero() && h.is_zero()) return give_up();

    // As distribution finishes the region's frame.
    const lib::layout::ResolvedAlignment align =
        lib::layout::alignment_resolve(el::get_from_styles<lib::layout::align::AlignElem, 0>(shared), shared);
    const Size size{regions.expand.x ? regions.size.x : std::min(line.width(), regions.size.x),
                    regions.expand.y ? regions.size.y : h};
    if (!size.x.is_finite() || !size.y.is_finite()) return give_up();
    Frame out = Frame::soft(size);
    if (start || line.kind() != lib::layout::frame::FrameKind::Soft)
        out.items_make_mut().reserve(1 + (start ? 1 : 0) + (end ? 1 : 0));
    // The tags before the line go in at the top, those after it below it.
    if (start) out.push_item(Point{}, lib::layout::frame::FrameItem(*start));
    const AxisAlignment ruler = std::max(AxisAlignment::Start, align.y);
    const Abs free = size.y - h;
    const Point at{align_position(align.x, size.x - line.width()), align_position(ruler, free)};
    if (line.baseline()) out.set_baseline(at.y + *line.baseline());
    out.push_child(at, std::move(line));
    if (end)
        out.push_item(Point{Abs(), h + align_position(ruler, free)}, lib::layout::frame::FrameItem(*end));
    out.shrink_to_fit();
    return out;
}

}  // namespace morla_layout::flow
