// Line numbers of a column: every numbered line of a paragraph carries a
// marker; each gets a number in the margin that its settings choose.
#include <algorithm>
#include <cmath>

#include "flow/flow.hpp"
#include "morla_layout/flow/fragment.hpp"
#include "morla_library/foundations/selector.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/counter_elems.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/pdf/artifact.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"

namespace morla_layout::flow {

namespace {

namespace lib = morla_library;
namespace fc = lib::foundations::content;
namespace ctr = lib::introspection::counter;
using lib::layout::HAlignment;
using lib::layout::OuterHAlignment;
using lib::layout::Point;
using lib::layout::frame::FrameEntry;
using lib::layout::frame::GroupItem;
using lib::model::par::ParLineMarker;

struct FoundLine {
    Abs y;
    const Content* marker;
};

void find_markers(const Frame& frame, Abs dy, std::vector<FoundLine>& out) {
    for (const FrameEntry& e : frame.entries()) {
        if (const auto* g = e.item.get_if<GroupItem>()) {
            find_markers(g->frame, dy + e.pos.y, out);
        } else if (const auto* t = e.item.get_if<lib::introspection::tag::Tag>()) {
            if (t->kind == lib::introspection::tag::Tag::Kind::Start && t->elem &&
                t->elem->is<ParLineMarker>())
                out.push_back({dy + e.pos.y, &*t->elem});
        }
    }
}

ctr::CounterKey line_counter() {
    return ctr::CounterKey::selector(
        lib::foundations::selector::Selector::elem(fc::element_of<ParLineMarker>()));
}

}  // namespace

SourceResult<void> layout_line_numbers(Engine& engine, const FlowSettings& settings, Locator locator,
                                       std::size_t column, Frame& output) {
    MORLA_TIMING_SCOPE("line numbers");
    lib::introspection::locator::SiblingLocator split(locator);
    const Hash128 key = morla_utils::Hasher().finish128();
    const StyleChain shared = settings.shared;
    const SingleRegion unbounded{Size{Abs::inf(), Abs::inf()}};

    if (column == 0 && settings.line_number_scope == 1) {
        ctr::CounterUpdateElem reset;
        reset.key = line_counter();
        reset.update = ctr::CounterUpdate::set(ctr::CounterState{0});
        MORLA_TRY_ASSIGN(Frame f, layout_single_frame(engine, fc::content_new(std::move(reset)),
                                                      split.next(key), shared, SingleRegion{Size{}}));
        output.push_child(Point{}, std::move(f));
    }

    std::vector<FoundLine> lines;
    find_markers(output, Abs(), lines);
    if (lines.empty()) return {};
    std::stable_sort(lines.begin(), lines.end(), [](const FoundLine& a, const FoundLine& b) {
        if (std::isnan(a.y.to_raw()) || std::isnan(b.y.to_raw())) morla_utils::panic("float is NaN");
        return a.y < b.y;
    });

    struct Number {
        Abs y;
        const ParLineMarker* marker;
        Frame frame;
    };
    std::vector<Number> numbers;
    std::optional<Abs> prev_bottom;
    Abs max_width;
    for (const FoundLine& line : lines) {
        // Lines closer together than a number share one.
        if (prev_bottom && line.y < *prev_bottom) continue;
        const ParLineMarker& m = line.marker->as<ParLineMarker>();
        ctr::CounterUpdateElem step;
        step.key = line_counter();
        step.update = ctr::CounterUpdate::step(1);
        ctr::CounterDisplayElem display;
        display.counter = line_counter();
        if (m.numbering)
            display.numbering =
                lib::foundations::smart::Smart<lib::model::numbering::Numbering>::custom(*m.numbering);
        // The number's own line is not numbered.
        Content body = lib::foundations::styles::content_styled(
            lib::pdf::artifact_of(
                fc::content_concat(fc::content_new(std::move(step)), fc::content_new(std::move(display))),
                lib::foundations::cast::ArtifactKind::LineNumber),
            lib::foundations::element::property<lib::model::par::ParLine,
                                                lib::model::par::ParLine::kNumbering>(std::nullopt));
        MORLA_TRY_ASSIGN(Frame f, layout_single_frame(engine, body, split.next(key), shared, unbounded));
        const Abs lift = f.baseline().value_or(f.height());
        max_width = std::max(max_width, f.width());
        prev_bottom = line.y + std::max(f.height(), Abs::pt(1.0));
        numbers.push_back({line.y - lift, &m, std::move(f)});
    }

    const bool rtl = settings.columns.rtl;
    const bool last_column = settings.columns.count >= 2 && column + 1 == settings.columns.count;
    const Abs size = lib::text::effective_font_size(shared);
    for (Number& n : numbers) {
        const OuterHAlignment margin = last_column ? OuterHAlignment::End : n.marker->number_margin;
        // Resolved against the text direction: true for the start side.
        bool start = true;
        switch (margin) {
            case OuterHAlignment::Start:
                start = true;
                break;
            case OuterHAlignment::End:
                start = false;
                break;
            case OuterHAlignment::Left:
                start = !rtl;
                break;
            case OuterHAlignment::Right:
                start = rtl;
                break;
        }
        Abs clearance = settings.line_number_clearance;
        if (!n.marker->number_clearance.is_auto()) {
            const lib::layout::Length l = n.marker->number_clearance.get();
            const double em = l.em.get() * size.to_raw();
            clearance = l.abs + Abs::raw(std::isfinite(em) ? em : 0.0);
        }
        // The numbers stand left or right of the column in its own
        // coordinates, whatever the text direction.
        const bool left = start != rtl;
        const Abs base = left ? -max_width - clearance : output.width() + clearance;
        // By default the numbers grow away from the text.
        HAlignment align = left ? HAlignment::Right : HAlignment::Left;
        if (!n.marker->number_align.is_auto()) align = n.marker->number_align.get();
        const Abs room = max_width - n.frame.width();
        Abs shift;
        switch (align) {
            case HAlignment::Left:
                shift = Abs();
                break;
            case HAlignment::Right:
                shift = room;
                break;
            case HAlignment::Center:
                shift = room / 2.0;
                break;
            case HAlignment::Start:
                shift = rtl ? room : Abs();
                break;
            case HAlignment::End:
                shift = rtl ? Abs() : room;
                break;
        }
        output.push_child(Point{base + shift, n.y}, std::move(n.frame));
    }
    return {};
}

}  // namespace morla_layout::flow
