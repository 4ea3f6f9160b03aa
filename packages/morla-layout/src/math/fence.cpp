// Fences: left, body and right, the delimiters at the body's measure.
#include "math/fence.hpp"

#include <algorithm>
#include <vector>

#include "morla_library/text/font/math.hpp"
#include "morla_timing/timing.hpp"

namespace morla_layout::math {

namespace ir = lib::math::ir;

// The reference is to the calling thread's own counter, so a caller can read or reset it without
// locking. lay_body adds one on entry, so a layout that fails counts too, as does a second layout
// of the same body.
std::uint64_t& fence_body_layouts() noexcept {
    thread_local std::uint64_t count = 0;
    return count;
}

// Unbalanced, the plain height is enough. Balanced, the larger reach from the axis is doubled:
// with ascent 10, descent 2 and axis height 3 the reaches are 7 and 5, so the result is 14
// although ascent and descent add up to 12.
Abs fragment_fence_measure(const MathFragment& f, bool balanced, const MathContext& ctx,
                           const StyleChain& styles) {
    if (!balanced) return f.height();
    // With no ascent and no descent the formula below would still give twice the axis height, so
    // an empty piece could set the size of the delimiters.
    if (f.is_space() || f.is_tag()) return Abs::zero();
    const double x =
        finite_or_zero(fragment_font(f, ctx).math().axis_height.get() * f.font_size(styles).to_raw());
    const double a = f.ascent().to_raw();
    const double d = f.descent().to_raw();
    return finite_abs(2.0 * std::max(a - x, d + x));
}

namespace {

// The fragments are measured one by one and the greatest wins: measures of 10 and 14 give 14. A
// body without fragments gives zero.
Abs measure_of(const std::vector<MathFragment>& frags, bool balanced, const MathContext& ctx,
               const StyleChain& styles) {
    Abs m;
    for (const MathFragment& f : frags) m = std::max(m, fragment_fence_measure(f, balanced, ctx, styles));
    return m;
}

// The items of a body that may be middle delimiters: its children.
const std::vector<ir::MathItem>* children_of(const MathItem& body) noexcept {
    // Null means the body has no children to look through; the callers then treat the body itself
    // as the one candidate.
    const auto* g = body.get_if<ir::GroupPayload>();
    return g && body.is_component() ? &g->items : nullptr;
}

// The middle delimiters of the body get the measure; true when any did.
bool claim_middles(const MathItem& body, Abs m) {
    const auto claims = [m](const MathItem& x) {
        const ir::GlyphItem* g = x.glyph();
        // The test on `mid` must come first, because write_stretch_base changes the item.
        // relay_middles skips the glyphs with the same value of `mid`.
        return g && g->mid != 2 && write_stretch_base(x, true, m);
    };
    const std::vector<ir::MathItem>* children = children_of(body);
    if (!children) return claims(body);
    bool any = false;
    // The call stands left of `||` so that it runs for the remaining children too; the other way
    // round, the first success would leave later middles without the measure.
    for (const MathItem& child : *children) any = claims(child) || any;
    return any;
}

// The body's fragments with `marks[i]` where child i's begin.
struct Laid {
    std::vector<MathFragment> frags;
    std::vector<std::size_t> marks;
};

SourceResult<Laid> lay_body(MathContext& ctx, const MathItem& body, const StyleChain& styles) {
    ++fence_body_layouts();
    Laid out;
    // Layout records the children's marks through this pointer to a local.
    ctx.child_marks = &out.marks;
    SourceResult<std::vector<MathFragment>> r = ctx.layout_into_fragments(body, styles);
    // Cleared before the result is checked, so a failed layout does not leave the context pointing
    // at a vector that is gone.
    ctx.child_marks = nullptr;
    if (!r) return morla_utils::err(std::move(r).error());
    out.frags = std::move(r).value();
    return out;
}

// Lays out again only the middle delimiters, now at the measure; the other
// children do not depend on it, so their fragments stay.
SourceResult<std::vector<MathFragment>> relay_middles(MathContext& ctx, const MathItem& body,
                                                      const StyleChain& styles, Laid laid) {
    const std::vector<ir::MathItem>* children = children_of(body);
    // Without one mark per child the fragments can't be told apart, so the whole body is laid out
    // again. A body that is a single middle glyph takes this way too.
    if (!children || laid.marks.size() != children->size()) {
        MORLA_TRY_ASSIGN(Laid again, lay_body(ctx, body, styles));
        return std::move(again.frags);
    }
    const StyleChain& group_styles = item_styles(body, styles);
    std::vector<MathFragment> out;
    out.reserve(laid.frags.size());
    const std::size_t n = children->size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = laid.marks[i];
        // A child's fragments end where the next child's begin: marks 0, 2, 3 over five fragments
        // give the ranges 0 to 2, 2 to 3 and 3 to 5, ends excluded.
        const std::size_t to = i + 1 < n ? laid.marks[i + 1] : laid.frags.size();
        const MathItem& child = (*children)[i];
        const ir::GlyphItem* g = child.glyph();
        if (!g || g->mid == 2) {
            for (std::size_t k = from; k < to; ++k) out.push_back(std::move(laid.frags[k]));
            continue;
        }
        // layout_child appends to the context's own list, which may already hold earlier output.
        // What lies past this mark is moved out and then erased, on failure as well, so the
        // earlier fragments stay as they were.
        const std::size_t mark = ctx.fragments.size();
        SourceResult<void> r = ctx.layout_child(child, group_styles);
        if (!r) {
            ctx.fragments.erase(ctx.fragments.begin() + static_cast<std::ptrdiff_t>(mark),
                                ctx.fragments.end());
            return morla_utils::err(std::move(r).error());
        }
        for (std::size_t k = mark; k < ctx.fragments.size(); ++k) out.push_back(std::move(ctx.fragments[k]));
        ctx.fragments.erase(ctx.fragments.begin() + static_cast<std::ptrdiff_t>(mark), ctx.fragments.end());
    }
    return out;
}

SourceResult<void> lay_delimiter(MathContext& ctx, const std::optional<MathItem>& d, const StyleChain& styles,
                                 Abs m) {
    if (!d) return morla_utils::ok;
    // The measure has to be written before the layout that reads it. A delimiter that is absent
    // pushes nothing and is no error.
    write_stretch_base(*d, true, m);
    MORLA_TRY_ASSIGN(MathFragment f, ctx.layout_into_fragment(*d, styles));
    ctx.push(std::move(f));
    return morla_utils::ok;
}

}  // namespace

// The body is laid out first because the delimiters need its measure, but its fragments are held
// back in `laid` until the opening delimiter is pushed, which keeps the output in reading order.
// Middles are the one part laid out twice when the marks allow it.
SourceResult<void> layout_fenced(const ir::FencedPayload& p, MathContext& ctx, const StyleChain& styles,
                                 const MathItem& item) {
    morla_timing::TimingScope timing("math fenced layout", item.props().span.raw());
    const MathItem* body = std::get_if<MathItem>(&p.body);
    Laid laid;
    Abs m;
    if (body) {
        MORLA_TRY_ASSIGN(Laid first, lay_body(ctx, *body, styles));
        laid = std::move(first);
        m = measure_of(laid.frags, p.axis, ctx, styles);
    } else {
        const ir::SharedBody& shared = std::get<ir::SharedBody>(p.body);
        // The measure is state of this layout call, which owns the tree.
        auto& list = const_cast<ir::SharedItemList&>(shared.list.get());
        if (shared.index >= list.items.size()) morla_utils::panic("a fence past its shared body");
        const StyleChain& list_styles = list.styles ? *list.styles : styles;
        // The first fence to get here measures all the parts, so the fences of one list grow
        // alike: parts measuring 10, 14 and 8 give 14 for all three. Later fences find the measure
        // set and skip this.
        if (!list.measure) {
            MathContext::SharedParts parts;
            Abs greatest;
            for (const MathItem& part : list.items) {
                MORLA_TRY_ASSIGN(Laid one, lay_body(ctx, part, list_styles));
                greatest = std::max(greatest, measure_of(one.frags, p.axis, ctx, list_styles));
                parts.parts.push_back(std::move(one.frags));
                parts.marks.push_back(std::move(one.marks));
            }
            parts.taken.assign(parts.parts.size(), false);
            list.measure = greatest.to_raw();
            // Fences under the chain the parts were measured with take them.
            if (list_styles == styles) ctx.shared_parts.insert_or_assign(&list, std::move(parts));
        }
        m = Abs::raw(*list.measure);
        body = &list.items[shared.index];
        bool kept = false;
        if (auto it = ctx.shared_parts.find(&list); it != ctx.shared_parts.end() && list_styles == styles) {
            MathContext::SharedParts& parts = it->second;
            // The fragments are moved out, so a part can be handed over once. A second request for
            // it, or a fence under other styles, lays the body out again below while keeping the
            // list's measure.
            if (shared.index < parts.taken.size() && !parts.taken[shared.index]) {
                parts.taken[shared.index] = true;
                laid.frags = std::move(parts.parts[shared.index]);
                laid.marks = std::move(parts.marks[shared.index]);
                kept = true;
            }
        }
        if (!kept) {
            MORLA_TRY_ASSIGN(Laid again, lay_body(ctx, *body, styles));
            laid = std::move(again);
        }
    }
    // This writes the measure into the middles, so it must come before relay_middles. When nothing
    // is claimed, the first layout is used as it is.
    const bool middles = claim_middles(*body, m);
    MORLA_TRY(lay_delimiter(ctx, p.open, styles, m));
    std::vector<MathFragment> frags;
    if (middles) {
        MORLA_TRY_ASSIGN(std::vector<MathFragment> relaid,
                         relay_middles(ctx, *body, styles, std::move(laid)));
        frags = std::move(relaid);
    } else {
        frags = std::move(laid.frags);
    }
    for (MathFragment& f : frags) ctx.push(std::move(f));
    MORLA_TRY(lay_delimiter(ctx, p.close, styles, m));
    return morla_utils::ok;
}

}  // namespace morla_layout::math
