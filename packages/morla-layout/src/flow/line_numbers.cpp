// Line numbers of a column: every numbered line of a paragraph carries a
// marker; each gets a number in the margin that its settings choose.
#include <algorithm>
#include <cmath>

#include "flow/flow.hpp"
#include "layout_hash.hpp"
#include "morla_layout/flow/fragment.hpp"
#include "morla_layout/inline/paragraph.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/introspection/counter_elems.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/tracked.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/pdf/artifact.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/panic.hpp"
#include "platform_memo/memo.hpp"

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
    // Known once per frame, and asked of every page's frame anyway.
    if (!frame.holds_tags_or_links()) return;
    for (const FrameEntry& e : frame.entries()) {
        if (const auto* g = e.item.get_if<GroupItem>()) {
            find_markers(g->frame, dy + e.pos.y, out);
        } else if (const auto* t = e.item.get_if<lib::introspection::tag::Tag>()) {
            if (t->kind() == lib::introspection::tag::Tag::Kind::Start && t->elem() &&
                t->elem()->is<ParLineMarker>())
                out.push_back({dy + e.pos.y, &*t->elem()});
        }
    }
}

ctr::CounterKey line_counter() {
    return ctr::CounterKey::selector(
        lib::foundations::selector::Selector::elem(fc::element_of<ParLineMarker>()));
}

// Whether a show rule stands anywhere in the chain: then a number is laid
// out as any content is, since a rule may change it.
bool has_show_rules(const StyleChain& chain) {
    for (const StyleChain* link = &chain; link; link = link->parent) {
        for (std::size_t i = 0; i < link->len; ++i) {
            if (link->entries[i].recipe()) return true;
        }
    }
    return false;
}

// An element as realisation leaves it in its start tag: located by the
// number's own locator, its fields filled from the styles. Gives nothing for an element realisation would do
// more with.
std::optional<Content> prepared(Content elem, lib::introspection::locator::SiblingLocator& locator,
                                Engine& engine, const StyleChain& styles,
                                lib::introspection::tag::TagMarks& marks, Hash128& key) {
    using namespace lib::foundations::content;
    const ElementRecord& record = elem.elem();
    if (record.capability_of<ShowSettable>() || record.capability_of<Synthesizable>() || elem.label() ||
        elem.location())
        return std::nullopt;
    const bool locatable = record.capability_of<Locatable>() != nullptr;
    const bool taggable = record.capability_of<Taggable>() != nullptr;
    if (!locatable && !taggable) return std::nullopt;
    morla_utils::Hasher h;
    content_hash(elem, h);
    key = h.finish128();
    elem.set_location(locator.next_location(engine, key, elem.span()));
    marks = lib::introspection::tag::TagMarks{locatable, taggable};
    for (const FieldRecord& field : record.fields) {
        if (field.fill_from_styles && !field.required && !field.is_set(elem))
            field.fill_from_styles(elem, styles);
    }
    return elem;
}

// How many steps of the line counter come before a marked line: all of
// them come from numbers, and those of a column stand after its lines.
std::uint64_t steps_before(Engine& engine, const Content& marker) {
    const std::optional<lib::introspection::location::Location> loc = marker.location();
    if (!loc) morla_utils::panic("a line marker has no location");
    return morla_library::introspection::ask(engine.introspector)
        .query_count_before(ctr::counter_update_selector(line_counter()), *loc);
}

// The number's text laid out on its own, as the flow lays out a paragraph
// of it in a region without bounds (the flow itself when the text takes more
// than one line), cached process-wide: every number of the same text and
// styles shares the one layout.
SourceResult<Frame> number_text(Engine& engine, const Content& text, const StyleChain& styles) {
    static const lib::introspection::locator::LocatorLink kLink(
        lib::introspection::locator::Locator(morla_utils::Hasher().finish128(), nullptr));
    const lib::introspection::locator::Locator locator(morla_utils::Hash128{0x6c696e65, 0x6e756d62}, &kLink);
    static platform_memo::Memo<SourceResult<Frame>>& memo =
        *new platform_memo::Memo<SourceResult<Frame>>("morla_layout::flow::line_number_text");
    const Hash128 key = morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        h.write_u64(morla_library::engine::routines_identity(engine.routines));
        fc::content_hash(text, h);
        hash_chain(h, styles);
    });
    return memo.call(
        key,
        [&](const lib::engine::TrackedWorld& w, const lib::engine::TrackedIntrospector& i,
            const lib::engine::TrackedSink& s, const lib::engine::TrackedRoute& r) -> SourceResult<Frame> {
            Engine inner{engine.routines, w, i, s, r};
            lib::realize::RealizeArenas arenas;
            lib::introspection::locator::SiblingLocator sibling(locator);
            const auto realize = inner.routines_ref().realize;
            if (!realize) morla_utils::panic("no realisation routine is installed");
            MORLA_TRY_ASSIGN(std::vector<StyledPiece> pieces, realize(lib::realize::RealizeMode::paragraph(),
                                                                      inner, sibling, arenas, text, styles));
            MORLA_TRY_ASSIGN(lib::layout::Fragment lines,
                             inline_layout::layout_paragraph(inner, pieces, locator, styles, Abs::inf(),
                                                             Abs::inf(), false));
            if (lines.size() != 1)
                return layout_single_frame(inner, text, locator, styles,
                                           SingleRegion{Size{Abs::inf(), Abs::inf()}});
            Frame out = Frame::soft(lines.front().size());
            out.set_baseline(lines.front().baseline());
            out.push_child(Point{}, std::move(lines.front()));
            return out;
        },
        engine.world, engine.introspector, engine.sink, engine.route);
}

// The number as realisation and the flow would lay out its content (the
// artifact around the counter's step and display): the start tags at the
// top, the text, the end tags at the bottom. Nothing when the content needs
// the general way.
SourceResult<std::optional<Frame>> number_frame(Engine& engine, const Content& artifact,
                                                const Content& update, const Content& display,
                                                const lib::model::numbering::Numbering& numbering,
                                                std::uint64_t value, Locator locator,
                                                const StyleChain& styles) {
    namespace tag = lib::introspection::tag;
    using lib::layout::frame::FrameItem;
    const lib::introspection::locator::LocatorLink link(locator);
    lib::introspection::locator::SiblingLocator sibling(Locator(locator.local(), &link));
    tag::TagMarks marks[3];
    Hash128 keys[3];
    std::optional<Content> a = prepared(artifact, sibling, engine, styles, marks[0], keys[0]);
    if (!a) return std::optional<Frame>();
    std::optional<Content> u = prepared(update, sibling, engine, styles, marks[1], keys[1]);
    if (!u) return std::optional<Frame>();
    std::optional<Content> d = prepared(display, sibling, engine, styles, marks[2], keys[2]);
    if (!d) return std::optional<Frame>();
    const lib::foundations::context::Context context(d->location(), &styles);
    const std::uint64_t numbers[1] = {value};
    MORLA_TRY_ASSIGN(lib::foundations::Value shown, lib::model::numbering::numbering_apply_value(
                                                        numbering, engine, context, display.span(), numbers));
    Content text = lib::foundations::value::value_display(std::move(shown));
    if (text.span().is_detached()) text.set_span(display.span());
    MORLA_TRY_ASSIGN(Frame shaped, number_text(engine, text, styles));

    // Each end tag shares its start tag's node, which holds the location.
    morla_utils::Arc<tag::Tag> starts[3] = {
        morla_utils::make_arc<tag::Tag>(tag::Tag::start_of(std::move(*a), marks[0])),
        morla_utils::make_arc<tag::Tag>(tag::Tag::start_of(std::move(*u), marks[1])),
        morla_utils::make_arc<tag::Tag>(tag::Tag::start_of(std::move(*d), marks[2]))};
    Frame out = Frame::soft(shaped.size());
    out.set_baseline(shaped.baseline());
    out.push_item(Point{}, FrameItem(starts[0]));
    out.push_item(Point{}, FrameItem(starts[1]));
    out.push_item(Point{}, FrameItem(tag::Tag::end_of(std::move(starts[1]), keys[1])));
    out.push_item(Point{}, FrameItem(starts[2]));
    out.push_child(Point{}, std::move(shaped));
    const Point bottom{Abs(), out.height()};
    out.push_item(bottom, FrameItem(tag::Tag::end_of(std::move(starts[2]), keys[2])));
    out.push_item(bottom, FrameItem(tag::Tag::end_of(std::move(starts[0]), keys[0])));
    return std::optional<Frame>(std::move(out));
}

}  // namespace

SourceResult<void> layout_line_numbers(Engine& engine, const FlowSettings& settings, FlowWork& work,
                                       Locator locator, std::size_t column, Frame& output) {
    MORLA_TIMING_SCOPE("line numbers");
    lib::introspection::locator::SiblingLocator split(locator);
    const Hash128 key = morla_utils::Hasher().finish128();
    const StyleChain shared = settings.shared;
    const SingleRegion unbounded{Size{Abs::inf(), Abs::inf()}};

    const bool per_page = settings.line_number_scope == 1;
    if (column == 0 && per_page) {
        work.lines_counted = 0;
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
    const bool simple = !has_show_rules(shared);
    std::optional<Abs> prev_bottom;
    Abs max_width;
    for (const FoundLine& line : lines) {
        // Lines closer together than a number share one.
        if (prev_bottom && line.y < *prev_bottom) continue;
        const ParLineMarker& m = line.marker->as<ParLineMarker>();
        const Locator at = split.next(key);
        ctr::CounterUpdateElem step;
        step.key = line_counter();
        step.update = ctr::CounterUpdate::step(1);
        ctr::CounterDisplayElem display;
        display.counter = line_counter();
        if (m.numbering)
            display.numbering =
                lib::foundations::smart::Smart<lib::model::numbering::Numbering>::custom(*m.numbering);
        const Content update = fc::content_new(std::move(step));
        const Content shown = fc::content_new(std::move(display));
        const Content artifact = lib::pdf::artifact_of(fc::content_concat(update, shown),
                                                       lib::foundations::cast::ArtifactKind::LineNumber);
        // The number's own line is not numbered.
        const lib::foundations::styles::Property unnumbered =
            lib::foundations::element::property<lib::model::par::ParLine,
                                                lib::model::par::ParLine::kNumbering>(std::nullopt);
        std::optional<Frame> made;
        // The flow counts its numbers itself, so a number of a plain
        // pattern is laid out without asking the introspector: the document
        // then needs no further pass for them.
        if (simple && m.numbering && m.numbering->pattern()) {
            if (!per_page && !work.lines_before) {
                // Only the numbers of earlier page runs come before the
                // flow's first one; the first run finds none in any pass.
                work.lines_before = steps_before(engine, *line.marker);
            }
            const std::uint64_t value = (per_page ? 0 : *work.lines_before) + work.lines_counted + 1;
            lib::foundations::styles::Styles map;
            map.push(unnumbered);
            const StyleChain chain(map, &shared);
            MORLA_TRY_ASSIGN(made,
                             number_frame(engine, artifact, update, shown, *m.numbering, value, at, chain));
        }
        if (!made) {
            Content body = lib::foundations::styles::content_styled(artifact, unnumbered);
            MORLA_TRY_ASSIGN(Frame f, layout_single_frame(engine, body, at, shared, unbounded));
            made = std::move(f);
        }
        ++work.lines_counted;
        Frame f = std::move(*made);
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
