// Flow composition: one column of one region at a time, with the floats and
// footnotes that take room from it, restarting from a checkpoint after each
// insertion.
#include <cmath>

#include "flow/flow.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_utils/panic.hpp"

namespace morla_layout::flow {

namespace lib = morla_library;
using lib::model::footnote::FootnoteElem;
using lib::model::footnote::FootnoteEntry;

// Nested footnotes (a note inside an entry) stop at this depth.
inline constexpr std::size_t kMaxNoteDepth = 64;

// Both queues are shared pointers that may be null as well as empty: `take` leaves a null one
// behind. Either state counts as nothing left.
bool FlowWork::done() const {
    return children.empty() && !spill && (!queued_floats || queued_floats->empty()) && !note_spill &&
           (!queued_footnotes || queued_footnotes->empty());
}

// `line` indexes into the front child and means something only for a `Lines` child. With three
// lines, two calls move it from 0 to 2; the third drops the child and sets it back to 0, so the
// next child starts at its first line.
void FlowWork::advance_child() {
    if (children.empty()) morla_utils::panic("advanced past the last flow child");
    const FlowChild& c = children.front();
    if (c.kind == FlowChild::Kind::Lines && line + 1 < c.lines().size()) {
        ++line;
        return;
    }
    children = children.subspan(1);
    line = 0;
}

bool InsertionArea::handles(Location loc) const {
    for (const Location& l : handled) {
        if (l == loc) return true;
    }
    return false;
}

// Adds the clearance to `bottom_size` along with the height. `finalize_insertions` walks down
// through the same sums, so the two have to stay in step or the last note misses the bottom edge.
void InsertionArea::push_separator(Abs clearance, Frame frame) {
    width = std::max(width, frame.width());
    bottom_size = bottom_size + clearance + frame.height();
    separator = std::move(frame);
}

void InsertionArea::push_footnote(Abs gap, Frame frame) {
    width = std::max(width, frame.width());
    bottom_size = bottom_size + gap + frame.height();
    footnotes.push_back(std::move(frame));
}

// The log may be shared with copies that went further, so an entry counts only when its index is
// below this copy's `count_`. With a count of 2, a location logged at index 2 by another copy is
// not contained here.
bool HandledLocations::contains(Hash128 location) const {
    if (!log_) return false;
    const auto it = log_->find(location);
    return it != log_->end() && it->second < count_;
}

// Appends in place while the log ends exactly where this copy does; copies with a smaller count do
// not see the new entries. When another copy has already appended, as when a checkpoint of count 2
// meets a log of 3, the first two entries go into a log of its own, since indices past the count
// are taken.
void HandledLocations::add(std::span<const Location> locations) {
    if (locations.empty()) return;
    if (!log_ || log_->size() != count_) {
        auto own = std::make_shared<std::unordered_map<Hash128, std::size_t>>();
        if (log_) {
            for (const auto& [loc, at] : *log_)
                if (at < count_) own->emplace(loc, at);
        }
        log_ = std::move(own);
    }
    // A location already logged leaves `count_` as it is, which keeps the count equal to the log's
    // size.
    for (const Location& l : locations) {
        if (log_->emplace(l.hash(), count_).second) ++count_;
    }
}

Abs FlowComposer::insertion_width() const { return std::max(column_area.width, parent_area.width); }

namespace {

// Empties the list before its items are looked at, so that items put off again while the caller
// loops over the result go into a fresh list.
template <class T>
std::vector<T> take(morla_utils::Arc<const std::vector<T>>& list) {
    std::vector<T> out;
    if (list) out = *list;
    list = morla_utils::Arc<const std::vector<T>>();
    return out;
}

// Copies the vector instead of changing it: a checkpoint of the work may hold the same list and
// must still find the old one after a restart.
template <class T>
void append(morla_utils::Arc<const std::vector<T>>& list, T value) {
    std::vector<T> v = list ? *list : std::vector<T>();
    v.push_back(std::move(value));
    list = morla_utils::make_arc<const std::vector<T>>(std::move(v));
}

// An insertion is settled once a finished region has recorded it in the work, or once it sits in
// the parent's or this column's area. The last two cover insertions of the pass being restarted.
bool is_handled(const FlowComposer& c, Location loc) {
    if (c.work->handled.contains(loc.hash())) return true;
    return c.parent_area.handles(loc) || c.column_area.handles(loc);
}

struct FoundNote {
    Content note;
    Abs offset;
};

// The start of a footnote with content: one that points at another
// footnote shows that one's number and has no entry of its own.
bool is_note_start(const Tag& t) {
    return t.kind() == Tag::Kind::Start && t.elem() && t.elem()->is<FootnoteElem>() &&
           t.elem()->as<FootnoteElem>().body.content();
}

// Offsets add up through nested groups: a note at 12 in a group at 30 is found at 42 from the top
// of the outermost frame.
void find_notes(const Frame& frame, Abs offset, std::vector<FoundNote>& out) {
    // Known once per frame, and asked of every page's frame anyway.
    if (!frame.holds_tags_or_links()) return;
    for (const auto& entry : frame.entries()) {
        if (const auto* g = entry.item.get_if<lib::layout::frame::GroupItem>()) {
            find_notes(g->frame, offset + entry.pos.y, out);
        } else if (const auto* t = entry.item.get_if<Tag>()) {
            if (is_note_start(*t)) out.push_back({*t->elem(), offset + entry.pos.y});
        }
    }
}

SourceResult<Frame> layout_separator(FlowComposer& c, const Regions& regions) {
    return layout_single_frame(*c.engine, c.config->notes.separator, Locator(), c.config->shared,
                               SingleRegion{{regions.size.x, regions.full}, {c.config->notes.expand, false}});
}

FlowResult process_footnote(FlowComposer& c, const Content& note, Regions& regions, Abs flow_need,
                            bool migratable);

}  // namespace

// Makes room for the notes referred to in `frame`, which takes `flow_need` of the region. No
// result means the caller can go on with the frame; a restart means at least one entry was placed
// and the column has to be composed again with less room.
FlowResult process_footnotes(FlowComposer& c, const Regions& regions, const Frame& frame, Abs flow_need,
                             bool breakable, bool migratable) {
    if (c.config->kind != FlowKind::PageFlow) return std::nullopt;
    std::vector<FoundNote> notes;
    // Notes of pending tags come first and at offset zero, as they have no place in the frame.
    c.work->each_pending_tag([&](const Tag* t) {
        if (is_note_start(*t)) notes.push_back({*t->elem(), {}});
    });
    find_notes(frame, Abs(), notes);
    if (notes.empty()) return std::nullopt;
    if (breakable) migratable = false;
    Regions working = regions;
    bool restart = false;
    // A breakable frame taller than the region cannot break there and stays
    // whole: its notes need room below all of it, as an unbreakable one's.
    const bool whole = breakable && !lib::layout::abs_fits(regions.size.y, flow_need);
    for (const FoundNote& n : notes) {
        // A breakable frame only has to keep what lies above the reference. If it is 200 tall and
        // refers to a note at 50, the note may use the room below 50; an unbreakable one leaves it
        // only what is below 200.
        const Abs need = breakable && !whole ? n.offset : flow_need;
        FlowResult r = process_footnote(c, n.note, working, need, migratable);
        if (r) {
            // A restart is only remembered, so the remaining notes are still tried against the
            // shrunken `working` region and one restart serves them all. Other stops end the
            // search at once.
            if (r->kind == FlowStop::Kind::Restart) {
                restart = true;
            } else {
                return r;
            }
        }
        // Only the first note may send the content on to the next region. After it, an entry may
        // already be placed here, and moving the references would part them from it.
        migratable = false;
    }
    if (restart) return FlowStop::restart(PlacementScope::Column);
    return std::nullopt;
}

namespace {

// Places one entry at the bottom of the column, shrinking `regions` by what it takes, and asks for
// a restart. No result means the note was handled before or has been queued for a later column.
FlowResult process_footnote(FlowComposer& c, const Content& note, Regions& regions, Abs flow_need,
                            bool migratable) {
    const auto loc = note.location();
    if (!loc) morla_utils::panic("a footnote without a location");
    if (is_handled(c, *loc)) return std::nullopt;
    // Once something is left over for the next column, later notes queue up behind it, which keeps
    // the entries in order.
    if (c.note_spill || !c.note_queue.empty()) {
        c.note_queue.push_back(note);
        return std::nullopt;
    }
    if (c.note_depth >= kMaxNoteDepth) {
        return FlowStop::fail(lib::diag::error_at_span_list(
            note.span(), morla_utils::CompactStr("footnotes are nested too deeply")));
    }
    std::optional<Frame> separator;
    Abs separator_need;
    // The first entry of a column also pays for the separator. It is only measured here and pushed
    // once the entry is sure to stay, so a queued note leaves no separator behind.
    if (c.column_area.footnotes.empty()) {
        SourceResult<Frame> sep = layout_separator(c, regions);
        if (!sep) return FlowStop::fail(std::move(sep).error());
        separator_need = c.config->notes.clearance + sep->height();
        separator = std::move(*sep);
    }
    Regions pod = regions;
    pod.expand.y = false;
    // With 300 left, a flow need of 200, a separator need of 10 and a gap of 5, the entry is laid
    // out into 85.
    pod.size.y = pod.size.y - (flow_need + separator_need + c.config->notes.gap);

    FootnoteEntry entry_fields;
    entry_fields.note = note;
    Content entry = lib::foundations::content::content_new(std::move(entry_fields)).spanned(note.span());
    entry.set_location(lib::introspection::locator::location_variant(*loc, 1));
    SourceResult<Fragment> laid =
        layout_fragment(*c.engine, entry, Locator(loc->hash(), nullptr), c.config->shared, pod);
    if (!laid) return FlowStop::fail(std::move(laid).error());
    Fragment frames = std::move(*laid);
    if (frames.empty()) morla_utils::panic("a footnote entry laid out into no frame");
    for (Frame& f : frames) f.wrap_with_parent(*loc, 1);

    // Gathered from all frames, those that spill included, and before the frames are moved away
    // below.
    std::vector<FoundNote> nested;
    for (const Frame& f : frames) find_notes(f, Abs(), nested);

    // An empty first frame with content after it means nothing of the entry fitted here. The
    // content moves on with its note if it may; otherwise the note is queued. With no further
    // region and no flow need, waiting would gain nothing, so the entry is placed as it is.
    if (frames.front().is_empty()) {
        bool later = false;
        for (std::size_t i = 1; i < frames.size(); ++i) later = later || !frames[i].is_empty();
        if (later) {
            if (migratable && regions.can_advance()) return FlowStop::end_region(false);
            if (regions.can_advance() || !flow_need.is_zero()) {
                c.note_queue.push_back(note);
                return std::nullopt;
            }
        }
    }
    if (separator) {
        c.column_area.push_separator(c.config->notes.clearance, std::move(*separator));
        regions.size.y = regions.size.y - separator_need;
    }
    const Abs first_height = frames.front().height();
    c.column_area.push_footnote(c.config->notes.gap, std::move(frames.front()));
    c.column_area.handled.push_back(*loc);
    regions.size.y = regions.size.y - (c.config->notes.gap + first_height);
    if (frames.size() > 1)
        c.note_spill = std::vector<Frame>(std::make_move_iterator(frames.begin() + 1),
                                          std::make_move_iterator(frames.end()));
    ++c.note_depth;
    // The note that holds them is placed: moving its reference on would
    // leave the placed entry behind.
    for (const FoundNote& n : nested) {
        // `regions` has already lost this entry's room, and if the entry spilled, the nested notes
        // are queued behind it. Their restarts need no handling, since this call ends in one
        // anyway.
        FlowResult r = process_footnote(c, n.note, regions, flow_need, false);
        if (r && r->kind != FlowStop::Kind::Restart) {
            --c.note_depth;
            return r;
        }
    }
    --c.note_depth;
    return FlowStop::restart(PlacementScope::Column);
}

}  // namespace

// Lays the float out and either queues it for a later region or puts it in an area and asks for a
// restart. `clearance` says whether its spacing counts when testing the fit; the area grows by the
// spacing in both cases.
FlowResult place_float(FlowComposer& c, PlacedEntry* placed, Regions regions, bool clearance,
                       bool migratable) {
    const auto loc = placed->location();
    if (!loc) morla_utils::panic("a floating element without a location");
    if (is_handled(c, *loc)) return std::nullopt;
    // Behind a float that is waiting, this one waits too, even if it would fit, so floats keep
    // their order.
    if (c.work->queued_floats && !c.work->queued_floats->empty()) {
        append(c.work->queued_floats, placed);
        return std::nullopt;
    }
    const Size base = placed->parent_scope ? c.parent_base : Size{regions.size.x, regions.full};
    SourceResult<Frame> laid = place_child_layout(*placed, *c.engine, base);
    if (!laid) return FlowStop::fail(std::move(laid).error());
    Frame frame = std::move(*laid);
    Abs remaining = regions.size.y;
    if (placed->parent_scope) {
        // A float across columns takes height from all of them, so the room left is averaged over
        // the full count. In the first of two columns with 60 left and 100 in the next, it is 80;
        // in the second with 100 left, it is 50.
        const std::size_t n = c.config->columns.count - c.column;
        Regions walk = regions;
        Abs sum = walk.size.y;
        for (std::size_t i = 1; i < n; ++i) {
            if (!walk.can_advance()) break;
            walk.next();
            sum = sum + walk.size.y;
        }
        remaining = sum / static_cast<double>(c.config->columns.count);
    }
    const Abs need = frame.height() + (clearance ? placed->clearance : Abs());
    if (!lib::layout::abs_fits(remaining, need) && regions.can_advance()) {
        append(c.work->queued_floats, placed);
        return std::nullopt;
    }
    // The float's own notes go first. If they cause a restart, the float is not yet recorded and
    // is met again in the next pass, where its notes are already handled.
    if (FlowResult r = process_footnotes(c, regions, frame, need, false, migratable)) return r;
    bool top;
    if (!lib::layout::abs_fits(remaining, need)) {
        // Taller than the room it has: it starts at the top and runs past
        // the bottom, as an unbreakable block does, rather than above the
        // top.
        top = true;
    } else if (placed->v == PlacedV::Top) {
        top = true;
    } else if (placed->v == PlacedV::Bottom) {
        top = false;
    } else {
        // Automatic placement goes by where the float's middle would fall. In a base of 100 with a
        // need of 20, 70 left gives (30 + 10) / 100 = 0.4 and the top; 50 left gives 0.6 and the
        // bottom.
        const Abs used = base.y - remaining;
        top = ((used + need * 0.5) / base.y) <= 0.5;
    }
    InsertionArea& area = placed->parent_scope ? c.parent_area : c.column_area;
    area.width = std::max(area.width, frame.width());
    const Abs grow = frame.height() + placed->clearance;
    if (top) {
        area.top_size = area.top_size + grow;
        area.top_floats.push_back({placed, std::move(frame)});
    } else {
        area.bottom_size = area.bottom_size + grow;
        area.bottom_floats.push_back({placed, std::move(frame)});
    }
    // Has to be recorded before the restart, or the next pass would place the float again.
    area.handled.push_back(*loc);
    return FlowStop::restart(placed->parent_scope ? PlacementScope::Parent : PlacementScope::Column);
}

SourceResult<Frame> finalize_insertions(InsertionArea area, FlowWork& work, Abs clearance, Abs gap,
                                        Frame inner) {
    // Done even where nothing is inserted, and only for a finished region: until then the
    // locations live in the area, which a restart keeps.
    work.handled.add(area.handled);
    if (area.top_floats.empty() && area.bottom_floats.empty() && !area.separator && area.footnotes.empty()) {
        return inner;
    }
    const Size size{inner.width(), inner.height() + area.top_size + area.bottom_size};
    if (!size.x.is_finite() || !size.y.is_finite()) morla_utils::panic("a flow region of infinite size");
    Frame out = Frame::soft(size);
    auto x_of = [&](const PlacedFloat& f) {
        return align_position(f.placed->x, size.x - f.frame.width()) + ratio_of(f.placed->dx_ratio, size.x) +
               f.placed->dx;
    };
    // The shifts move a float's own frame only. The running positions leave them out, so the
    // frames after it stay where they are.
    auto dy_of = [&](const PlacedFloat& f) { return ratio_of(f.placed->dy_ratio, size.y) + f.placed->dy; };
    Abs top;
    for (PlacedFloat& f : area.top_floats) {
        const Point at{x_of(f), top + dy_of(f)};
        top = top + f.frame.height() + f.placed->clearance;
        out.push_child(at, std::move(f.frame));
    }
    // Read before `inner` is moved into the frame, and shifted down by the top floats.
    if (inner.baseline()) out.set_baseline(*inner.baseline() + area.top_size);
    out.push_child(Point{Abs(), area.top_size}, std::move(inner));
    // For a size of 300, a float of 20 with clearance 5, a separator of 1 with clearance 10 and a
    // note of 8 with gap 2 make a `bottom_size` of 46. From 254 the float lands at 259, the
    // separator at 289 and the note at 292, ending at 300.
    Abs bottom = size.y - area.bottom_size;
    for (PlacedFloat& f : area.bottom_floats) {
        bottom = bottom + f.placed->clearance;
        const Point at{x_of(f), bottom + dy_of(f)};
        bottom = bottom + f.frame.height();
        out.push_child(at, std::move(f.frame));
    }
    if (area.separator) {
        bottom = bottom + clearance;
        const Abs h = area.separator->height();
        out.push_child(Point{Abs(), bottom}, std::move(*area.separator));
        bottom = bottom + h;
    }
    for (Frame& f : area.footnotes) {
        bottom = bottom + gap;
        const Abs h = f.height();
        out.push_child(Point{Abs(), bottom}, std::move(f));
        bottom = bottom + h;
    }
    return out;
}

FlowValue<Frame> compose_column(FlowComposer& c, Locator locator, Regions regions) {
    c.column_area = InsertionArea();
    // What the last column left over is placed before the checkpoint is taken. A restart goes back
    // to a work without the spill, while its frame stays in the area, so it is placed once.
    if (c.work->note_spill) {
        std::vector<Frame> spill = std::move(*c.work->note_spill);
        c.work->note_spill.reset();
        SourceResult<Frame> sep = layout_separator(c, regions);
        if (!sep) return FlowStop::fail(std::move(sep).error());
        c.column_area.push_separator(c.config->notes.clearance, std::move(*sep));
        if (spill.empty()) morla_utils::panic("an empty footnote spill");
        c.column_area.push_footnote(c.config->notes.gap, std::move(spill.front()));
        if (spill.size() > 1) {
            // Kept on the composer, where `process_footnote` sees it and queues new notes behind
            // it.
            c.note_spill = std::vector<Frame>(std::make_move_iterator(spill.begin() + 1),
                                              std::make_move_iterator(spill.end()));
        }
    }
    const FlowWork checkpoint = *c.work;
    FlowValue<Frame> content = FlowStop::end_region(false);
    // A restart from `process_footnote` or `place_float` comes after a location was recorded in an
    // area, so the next pass skips that insertion and goes further.
    while (true) {
        Regions pod = regions;
        pod.size.y = pod.size.y - c.column_area.height();
        std::optional<FlowStop> stop;
        // Queued notes work on a copy because the pass ends at the first one placed; the next pass
        // takes the area's full height off again. The rest of the list comes back with the
        // checkpoint.
        for (const Content& note : take(c.work->queued_footnotes)) {
            Regions copy = pod;
            if (FlowResult r = process_footnote(c, note, copy, Abs(), false)) {
                stop = std::move(r);
                break;
            }
        }
        if (!stop) {
            for (PlacedEntry* f : take(c.work->queued_floats)) {
                if (FlowResult r = place_float(c, f, pod, false, false)) {
                    stop = std::move(r);
                    break;
                }
            }
        }
        content = stop ? FlowValue<Frame>(std::move(*stop)) : distribute(c, pod);
        if (auto* s = std::get_if<FlowStop>(&content)) {
            // Only a restart of this column is dealt with here. One of parent scope goes to the
            // caller, as the parent's area takes room from the other columns too.
            if (s->kind == FlowStop::Kind::Restart && s->scope == PlacementScope::Column) {
                *c.work = checkpoint;
                continue;
            }
            if (s->kind == FlowStop::Kind::EndRegion)
                morla_utils::panic("internal error: entered unreachable code");
            return std::move(*s);
        }
        break;
    }
    // Handed to the work only after the loop, since a restart would have wiped them from it. A
    // note queued twice over several passes does no harm: `is_handled` drops the second once the
    // first is placed.
    for (Content& n : c.note_queue) append(c.work->queued_footnotes, std::move(n));
    c.note_queue.clear();
    if (c.note_spill) {
        c.work->note_spill = std::move(c.note_spill);
        c.note_spill.reset();
    }
    InsertionArea area = std::move(c.column_area);
    c.column_area = InsertionArea();
    SourceResult<Frame> out = finalize_insertions(std::move(area), *c.work, c.config->notes.clearance,
                                                  c.config->notes.gap, std::move(std::get<Frame>(content)));
    if (!out) return FlowStop::fail(std::move(out).error());
    if (c.config->line_number_scope != 2) {
        SourceResult<void> numbered =
            layout_line_numbers(*c.engine, *c.config, *c.work, locator, c.column, *out);
        if (numbered.is_err()) return FlowStop::fail(std::move(numbered).error());
    }
    return std::move(*out);
}

}  // namespace morla_layout::flow
