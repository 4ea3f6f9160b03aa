// Flow distribution: as many children as fit into the first region, with
// weak spacing that collapses, sticky runs, spills of breakable blocks, and
// fractional spacing shared at the end.
#include <bit>
#include <cmath>
#include <numeric>

#include "flow/flow.hpp"
#include "morla_layout/rect.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_utils/panic.hpp"

namespace morla_layout::flow {

namespace lib = morla_library;
using lib::layout::abs_fits;

namespace {

struct LaidItem {
    enum class Kind : std::uint8_t { Tag, AbsSpace, FrSpace, InFlow, Positioned };
    explicit LaidItem(Kind k) noexcept : kind(k) {}
    Kind kind;
    std::uint8_t weakness = 0;
    Abs amount;
    double fr = 0.0;
    UnbreakableBlock* block = nullptr;  // a fractional block
    // A run of tags: the flow's children from `tags` up to `tags_end`, of
    // which `tag_count` are tags.
    const FlowChild* tags = nullptr;
    const FlowChild* tags_end = nullptr;
    std::size_t tag_count = 0;
    Frame frame;
    FixedAlign align;
    PlacedEntry* placed = nullptr;
};

struct Checkpoint {
    FlowWork work;
    std::size_t items;
};

bool migratable_item(const LaidItem& item) {
    switch (item.kind) {
        case LaidItem::Kind::Tag:
            return true;
        case LaidItem::Kind::Positioned:
            return !item.placed->float_;
        case LaidItem::Kind::InFlow: {
            if (!item.frame.width().is_zero() || !item.frame.height().is_zero()) return false;
            for (const auto& e : item.frame.entries()) {
                if (!e.item.get_if<lib::layout::frame::LinkItem>() && !e.item.get_if<Tag>()) return false;
            }
            return true;
        }
        default:
            return false;
    }
}

bool same_bits(Abs a, Abs b) {
    return std::bit_cast<std::uint64_t>(a.to_raw()) == std::bit_cast<std::uint64_t>(b.to_raw());
}

bool full(const Regions& r) { return r.size.y.to_raw() <= lib::layout::kAbsEpsilon && r.can_advance(); }

struct Distributor {
    FlowComposer& composer;
    Regions regions;
    std::vector<LaidItem> items;
    std::optional<Checkpoint> sticky;
    std::optional<bool> sticky_allowed;

    FlowWork& work() { return *composer.work; }

    void flush_pending_tags() {
        // One item for the tags waiting: a flow may hold many in a row.
        std::size_t count = 0;
        work().each_pending_tag([&](const Tag*) { ++count; });
        if (count > 0) {
            LaidItem it(LaidItem::Kind::Tag);
            it.tags = work().pending_from;
            it.tags_end = work().children.data();
            it.tag_count = count;
            items.push_back(std::move(it));
        }
        work().pending_from = nullptr;
    }

    void restore(const Checkpoint& cp) {
        work() = cp.work;
        if (items.size() > cp.items)
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(cp.items), items.end());
    }

    void trim_weak_spacing() {
        for (std::size_t i = items.size(); i-- > 0;) {
            LaidItem& it = items[i];
            switch (it.kind) {
                case LaidItem::Kind::Tag:
                case LaidItem::Kind::Positioned:
                    continue;
                case LaidItem::Kind::AbsSpace:
                    if (it.weakness == 0) continue;
                    regions.size.y = regions.size.y + it.amount;
                    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
                    return;
                case LaidItem::Kind::FrSpace:
                    if (it.weakness > 0 && !it.block)
                        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
                    return;
                case LaidItem::Kind::InFlow:
                    return;
            }
        }
    }

    void rel(Abs amount, std::uint8_t weakness) {
        if (weakness > 0) {
            for (std::size_t i = items.size(); i-- > 0;) {
                LaidItem& it = items[i];
                if (it.kind == LaidItem::Kind::Tag || it.kind == LaidItem::Kind::Positioned) continue;
                if (it.kind == LaidItem::Kind::AbsSpace) {
                    if (it.weakness == 0) continue;
                    if (weakness > it.weakness) return;
                    if (weakness < it.weakness || amount > it.amount) {
                        regions.size.y = regions.size.y - (amount - it.amount);
                        it.amount = amount;
                        it.weakness = weakness;
                    }
                    return;
                }
                if (it.kind == LaidItem::Kind::FrSpace && !it.block) return;
                // A fractional block or an in-flow frame: the spacing stays.
                goto add;
            }
            return;  // nothing before it
        }
    add:
        regions.size.y = regions.size.y - amount;
        LaidItem it(LaidItem::Kind::AbsSpace);
        it.amount = amount;
        it.weakness = weakness;
        items.push_back(std::move(it));
    }

    void fr(double fraction, std::uint8_t weakness) {
        if (weakness > 0) {
            bool found = false;
            for (std::size_t i = items.size(); i-- > 0;) {
                LaidItem& it = items[i];
                if (it.kind == LaidItem::Kind::Tag || it.kind == LaidItem::Kind::Positioned ||
                    it.kind == LaidItem::Kind::AbsSpace) {
                    continue;
                }
                if (it.kind == LaidItem::Kind::FrSpace && !it.block && it.weakness > 0) {
                    if (weakness > it.weakness) return;
                    if (weakness < it.weakness || fraction > it.fr) {
                        it.fr = fraction;
                        it.weakness = weakness;
                    }
                    return;
                }
                found = true;
                break;
            }
            if (!found) return;
        }
        trim_weak_spacing();
        LaidItem it(LaidItem::Kind::FrSpace);
        it.fr = fraction;
        it.weakness = weakness;
        items.push_back(std::move(it));
    }

    FlowResult record_frame(Frame frame, FixedAlign align, bool is_sticky, bool breakable) {
        if (is_sticky) {
            if (!sticky) {
                if (!sticky_allowed) sticky_allowed = regions.can_advance();
                if (*sticky_allowed) sticky = Checkpoint{work(), items.size()};
            }
        } else if (!frame.is_empty()) {
            sticky.reset();
            sticky_allowed.reset();
        }
        if (FlowResult r = process_footnotes(composer, regions, frame, frame.height(), breakable, true))
            return r;
        regions.size.y = regions.size.y - frame.height();
        flush_pending_tags();
        LaidItem it(LaidItem::Kind::InFlow);
        it.frame = std::move(frame);
        it.align = align;
        items.push_back(std::move(it));
        return std::nullopt;
    }

    FlowResult spill() {
        if (!work().spill) return std::nullopt;
        BlockSpill s = std::move(*work().spill);
        work().spill.reset();
        if (full(regions)) {
            work().spill = std::move(s);
            return FlowStop::end_region(false);
        }
        s.committed.push_back(regions.size.y);
        const std::vector<Abs> backlog =
            s.committed.backlog(regions.backlog, regions.last, s.min_backlog_len);
        s.min_backlog_len = std::max(s.min_backlog_len, backlog.size());
        Regions r = regions;
        r.size.y = s.first;
        r.full = s.full;
        r.backlog = backlog;
        // Laid out again (the regions differ from its first layout's): only
        // the region taken here, and whether more follow, are asked for.
        const std::optional<std::size_t> upto = breakable_block_holds(*s.block, r)
                                                    ? std::nullopt
                                                    : std::optional<std::size_t>(s.committed.size());
        const SourceResult<Fragment>& laid = layout_breakable_block(*s.block, *composer.engine, r, upto);
        if (!laid) return FlowStop::fail(laid.error());
        const Fragment& frags = *laid;
        if (frags.size() <= s.committed.size()) morla_utils::panic("a spilled block yielded too few frames");
        const bool more = frags.size() > s.committed.size() + 1;
        const FixedAlign align = s.block->align;
        if (FlowResult st = record_frame(frags[s.committed.size()], align, false, true)) return st;
        if (more) {
            work().spill = std::move(s);
            return FlowStop::end_region(false);
        }
        return std::nullopt;
    }

    FlowResult child(const FlowChild& c) {
        switch (c.kind) {
            case FlowChild::Kind::Tag:
            case FlowChild::Kind::TagRun:
                // `c` is the current child, in the flow's own list.
                if (!work().pending_from) work().pending_from = &c;
                return std::nullopt;
            case FlowChild::Kind::RelSpacing: {
                rel(ratio_of(c.ratio(), regions.full) + c.abs, c.byte);
                return std::nullopt;
            }
            case FlowChild::Kind::FrSpacing:
                fr(c.ratio(), c.byte);
                return std::nullopt;
            case FlowChild::Kind::Lines: {
                const ParagraphLines& par = c.lines();
                const std::uint32_t index = work().line;
                // The leading first, as a spacing child before the line
                // would be: weak, so that it goes where a region starts or
                // ends.
                if (index > 0) rel(ratio_of(0.0, regions.full) + par.leading, 5);
                const Frame& line = par.line(index);
                const Abs need = par.need(index);
                if (!abs_fits(regions.size.y, line.height()) && may_gain_room(regions)) {
                    return FlowStop::end_region(false);
                }
                if (!abs_fits(regions.size.y, need)) {
                    std::optional<Abs> next;
                    if (!regions.backlog.empty()) {
                        next = regions.backlog.front();
                    } else if (regions.last) {
                        next = regions.last;
                    }
                    if (next && abs_fits(*next, need)) return FlowStop::end_region(false);
                }
                return record_frame(line, par.align, false, false);
            }
            case FlowChild::Kind::Unbreakable: {
                UnbreakableBlock& b = *c.unbreakable();
                SourceResult<Frame> laid = layout_unbreakable_block(
                    b, *composer.engine, SingleRegion{{regions.size.x, regions.full}, regions.expand});
                if (!laid) return FlowStop::fail(std::move(laid).error());
                if (b.fr) {
                    if (FlowResult r = process_footnotes(composer, regions, *laid, Abs(), false, true))
                        return r;
                    flush_pending_tags();
                    LaidItem it(LaidItem::Kind::FrSpace);
                    it.fr = *b.fr;
                    it.block = &b;
                    items.push_back(std::move(it));
                    return std::nullopt;
                }
                if (!abs_fits(regions.size.y, laid->height()) && may_gain_room(regions)) {
                    return FlowStop::end_region(false);
                }
                return record_frame(std::move(*laid), b.align, b.sticky, false);
            }
            case FlowChild::Kind::Breakable: {
                if (full(regions)) return FlowStop::end_region(false);
                BreakableBlock& b = *c.breakable();
                // The block's cell holds the frames until it is laid out again.
                const SourceResult<Fragment>& laid = layout_breakable_block(b, *composer.engine, regions);
                if (!laid) return FlowStop::fail(laid.error());
                const Fragment& frags = *laid;
                if (frags.empty()) morla_utils::panic("a breakable block yielded no frame");
                bool any = false;
                for (const Frame& f : frags) any = any || !f.is_empty();
                std::optional<BlockSpill> spill;
                if (frags.size() >= 2) {
                    spill = BlockSpill{&b, regions.size.y, regions.full, {}, regions.backlog.size(), any};
                }
                if (frags.front().is_empty() && spill && spill->any_non_empty && regions.can_advance()) {
                    return FlowStop::end_region(false);
                }
                if (FlowResult r = record_frame(frags.front(), b.align, b.sticky, true)) return r;
                if (spill) {
                    work().spill = std::move(spill);
                    work().advance_child();
                    return FlowStop::end_region(false);
                }
                return std::nullopt;
            }
            case FlowChild::Kind::Placed: {
                PlacedEntry& p = *c.placed();
                if (p.float_) {
                    Abs weak;
                    for (std::size_t i = items.size(); i-- > 0;) {
                        const LaidItem& it = items[i];
                        if (it.kind == LaidItem::Kind::Tag || it.kind == LaidItem::Kind::Positioned) continue;
                        if (it.kind == LaidItem::Kind::AbsSpace) {
                            if (it.weakness == 0) continue;
                            weak = it.amount;
                        }
                        break;
                    }
                    bool in_flow = false;
                    for (const LaidItem& it : items) in_flow = in_flow || it.kind == LaidItem::Kind::InFlow;
                    regions.size.y = regions.size.y + weak;
                    FlowResult r = place_float(composer, &p, regions, in_flow, true);
                    regions.size.y = regions.size.y - weak;
                    return r;
                }
                SourceResult<Frame> laid =
                    place_child_layout(p, *composer.engine, Size{regions.size.x, regions.full});
                if (!laid) return FlowStop::fail(std::move(laid).error());
                if (FlowResult r = process_footnotes(composer, regions, *laid, Abs(), true, true)) return r;
                flush_pending_tags();
                LaidItem it(LaidItem::Kind::Positioned);
                it.frame = std::move(*laid);
                it.placed = &p;
                items.push_back(std::move(it));
                return std::nullopt;
            }
            case FlowChild::Kind::Flush:
                if (work().queued_floats && !work().queued_floats->empty())
                    return FlowStop::end_region(false);
                return std::nullopt;
            case FlowChild::Kind::ColumnBreak:
                if ((c.byte && items.empty()) || (regions.backlog.empty() && !regions.last))
                    return std::nullopt;
                work().advance_child();
                return FlowStop::end_region(true);
        }
        return std::nullopt;
    }

    FlowValue<Frame> finalize(Size region, Axes<bool> expand, bool forced) {
        if (forced) {
            flush_pending_tags();
        } else if (!items.empty() && std::all_of(items.begin(), items.end(), migratable_item)) {
            restore(Checkpoint{initial->work, 0});
        } else if (sticky) {
            const Checkpoint cp = *sticky;
            restore(cp);
        }
        trim_weak_spacing();
        Abs used_h, used_w;
        double frs = 0.0;
        for (const LaidItem& it : items) {
            if (it.kind == LaidItem::Kind::AbsSpace) used_h = used_h + it.amount;
            if (it.kind == LaidItem::Kind::InFlow) {
                used_h = used_h + it.frame.height();
                used_w = std::max(used_w, it.frame.width());
            }
            if (it.kind == LaidItem::Kind::FrSpace) frs += it.fr;
        }
        Abs fr_space;
        if (frs > 0 && region.y.is_finite()) {
            fr_space = region.y - used_h;
            used_h = region.y;
        }
        auto share = [&](double f) {
            const double s = f / frs * fr_space.to_raw();
            return std::isfinite(s) && s > 0 ? Abs::raw(s) : Abs();
        };
        std::vector<Frame> fr_frames;
        for (LaidItem& it : items) {
            if (it.kind != LaidItem::Kind::FrSpace || !it.block) continue;
            SourceResult<Frame> laid = layout_unbreakable_block(
                *it.block, *composer.engine, SingleRegion{{region.x, share(it.fr)}, expand});
            if (!laid) return FlowStop::fail(std::move(laid).error());
            used_w = std::max(used_w, laid->width());
            fr_frames.push_back(std::move(*laid));
        }
        if (!expand.x) used_w = std::max(used_w, composer.insertion_width());
        // Content that overflows the last region keeps its height, so that
        // what follows the frame is not drawn over it.
        const Size size{expand.x ? region.x : std::min(used_w, region.x), expand.y ? region.y : used_h};
        if (!size.x.is_finite() || !size.y.is_finite()) morla_utils::panic("a flow region of infinite size");
        Frame out = Frame::soft(size);
        // Room for what goes into the frame, made once; when a soft frame
        // comes first, that one's block becomes the frame's own and the room
        // is made after it (a long list leaves tens of thousands of tags
        // after its last frame).
        const auto first_push = std::find_if(items.begin(), items.end(), [](const LaidItem& it) {
            return it.kind != LaidItem::Kind::AbsSpace && (it.kind != LaidItem::Kind::FrSpace || it.block);
        });
        const std::size_t pushes = std::accumulate(
            items.begin(), items.end(), std::size_t{0}, [](std::size_t n, const LaidItem& it) {
                return n + (it.kind == LaidItem::Kind::Tag ? it.tag_count : 1);
            });
        const LaidItem* soft_first = first_push != items.end() &&
                                             first_push->kind == LaidItem::Kind::InFlow &&
                                             first_push->frame.kind() == lib::layout::frame::FrameKind::Soft
                                         ? &*first_push
                                         : nullptr;
        if (first_push != items.end() && !soft_first) out.items_make_mut().reserve(pushes);
        const Abs free = size.y - used_h;
        Abs offset;
        AxisAlignment ruler = AxisAlignment::Start;
        bool first = true;
        std::size_t next_fr = 0;
        for (LaidItem& it : items) {
            switch (it.kind) {
                case LaidItem::Kind::Tag: {
                    const Point at{Abs(), offset + align_position(ruler, free)};
                    for (const FlowChild* c = it.tags; c != it.tags_end; ++c) {
                        c->each_shared_tag([&](const morla_utils::Arc<Tag>& t) {
                            out.push_item(at, lib::layout::frame::FrameItem(t));
                        });
                    }
                    break;
                }
                case LaidItem::Kind::AbsSpace:
                    offset = offset + it.amount;
                    break;
                case LaidItem::Kind::FrSpace: {
                    const Abs length = share(it.fr);
                    if (it.block) {
                        Frame& f = fr_frames[next_fr++];
                        const Point at{align_position(it.block->align.x, size.x - f.width()), offset};
                        out.push_child(at, std::move(f));
                    }
                    offset = offset + length;
                    break;
                }
                case LaidItem::Kind::InFlow: {
                    if (static_cast<int>(it.align.y) > static_cast<int>(ruler)) ruler = it.align.y;
                    const Point at{align_position(it.align.x, size.x - it.frame.width()),
                                   offset + align_position(ruler, free)};
                    if (first && it.frame.baseline()) out.set_baseline(at.y + *it.frame.baseline());
                    first = false;
                    const Abs h = it.frame.height();
                    out.push_child(at, std::move(it.frame));
                    if (&it == soft_first && pushes > 1 && !out.is_empty())
                        out.items_make_mut().reserve(out.size_entries() + pushes - 1);
                    offset = offset + h;
                    break;
                }
                case LaidItem::Kind::Positioned: {
                    const PlacedEntry& p = *it.placed;
                    Abs x =
                        align_position(p.x, size.x - it.frame.width()) + ratio_of(p.dx_ratio, size.x) + p.dx;
                    Abs y;
                    const Abs room = size.y - it.frame.height();
                    switch (p.v) {
                        case PlacedV::Top:
                            y = Abs();
                            break;
                        case PlacedV::Horizon:
                            y = room * 0.5;
                            break;
                        case PlacedV::Bottom:
                            y = room;
                            break;
                        default:
                            y = offset + align_position(ruler, free);
                            break;
                    }
                    y = y + ratio_of(p.dy_ratio, size.y) + p.dy;
                    out.push_child(Point{x, y}, std::move(it.frame));
                    break;
                }
            }
        }
        // Inlined lines outgrow the room made for the items: a kept region
        // gives back what it does not use.
        out.shrink_to_fit();
        return out;
    }

    std::optional<Checkpoint> initial;
};

}  // namespace

bool may_gain_room(const Regions& r) {
    if (!r.can_advance()) return false;
    if (r.size.y < r.full) return true;
    for (const Abs h : r.backlog) {
        if (h > r.full) return true;
    }
    return r.last && *r.last > r.full;
}

void SpillHeights::push_back(Abs h) {
    if (run_count_ > 0 && !same_bits(run_, h)) {
        head_.insert(head_.end(), run_count_, run_);
        run_count_ = 0;
    }
    run_ = h;
    ++run_count_;
}

std::vector<Abs> SpillHeights::backlog(std::span<const Abs> tail, std::optional<Abs> last,
                                       std::size_t min_len) const {
    std::size_t len = size() + tail.size();
    while (last && len > min_len) {
        if (len > size()) {
            if (tail[len - 1 - size()] != *last) break;
            --len;
        } else if (len > head_.size()) {
            // Within the run: all of it goes, or none.
            if (run_ != *last) break;
            len = std::max(min_len, head_.size());
        } else {
            if (head_[len - 1] != *last) break;
            --len;
        }
    }
    std::vector<Abs> out;
    out.reserve(len);
    const std::size_t from_head = std::min(len, head_.size());
    out.insert(out.end(), head_.begin(), head_.begin() + static_cast<std::ptrdiff_t>(from_head));
    const std::size_t from_run = std::min(len - from_head, run_count_);
    out.insert(out.end(), from_run, run_);
    out.insert(out.end(), tail.begin(),
               tail.begin() + static_cast<std::ptrdiff_t>(len - from_head - from_run));
    return out;
}

FlowValue<Frame> distribute(FlowComposer& composer, Regions pod) {
    Distributor d{composer, pod, {}, std::nullopt, std::nullopt, std::nullopt};
    // Room for what a region mostly holds; a long flow grows it as it fills.
    d.items.reserve(std::min<std::size_t>(composer.work->children.size(), 64));
    d.initial = Checkpoint{*composer.work, 0};
    bool forced = false;
    FlowResult stop = d.spill();
    while (!stop && !composer.work->children.empty()) {
        stop = d.child(composer.work->children.front());
        if (!stop) composer.work->advance_child();
    }
    if (!stop) {
        forced = composer.work->done();
    } else if (stop->kind == FlowStop::Kind::EndRegion) {
        forced = stop->forced;
    } else {
        return std::move(*stop);
    }
    return d.finalize(pod.size, pod.expand, forced);
}

}  // namespace morla_layout::flow
