// Left/right groups: the delimiters at the ends of the body and the middle
// delimiters it claims get one vertical request, and the rest becomes the
// body of a fence (one fence per cell when the body has several lines).
#include "morla_library/math/ir/lr.hpp"

#include <iterator>
#include <utility>
#include <vector>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/math/ir/lines.hpp"
#include "morla_library/math/ir/process.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/math/lr.hpp"

namespace morla_library::math::ir {

namespace fnd = foundations;

// Replaces whatever request the glyph carried, including its reference size and layout hint, so of
// several calls the last one counts. Matrix delimiters are written through here as well.
void write_single_stretch(GlyphStretch& s, GlyphStretch::Size accumulated, std::optional<Rel> requested,
                          double short_fall) {
    s.state = GlyphStretch::State::Single;
    s.requested_size = requested;
    s.relative_to.reset();
    s.layout_hint.reset();
    s.accumulated = accumulated;
    s.short_fall = short_fall;
    s.explicit_ = true;
}

namespace {

// The comparison is exact: 100 % plus any non-zero length counts as a request of its own.
bool is_exactly_full(const Rel& size) noexcept { return size.rel.get() == 1.0 && size.abs.is_zero(); }

// The request of one `lr`, worked out once for all its delimiters.
struct DelimiterRequest {
    std::optional<Rel> requested;  // only when not exactly 100 %
    // Filled in even when requested is empty. The em part of the length is resolved against the
    // styles, so 50 % + 1em at a 10pt font gives the ratio 0.5 and 10pt in raw units.
    GlyphStretch::Size accumulated;

    DelimiterRequest(const Rel& size, const StyleChain& styles)
        : requested(is_exactly_full(size) ? std::nullopt : std::optional<Rel>(size)),
          accumulated{size.rel.get(),
                      equation::resolve_length_raw(size.abs.abs.to_raw(), size.abs.em.get(), styles)} {}

    // An end of the body (`claimed` off) or a middle delimiter claimed by
    // the group.
    void write(MathItem& item, bool claimed) const {
        // A delimiter that is not a glyph is left as it is, so callers need not test for one.
        GlyphItem* g = item.glyph();
        if (!g) return;
        write_single_stretch(g->vertical_stretch, accumulated, requested, 0.1);
        g->horizontal_stretch.state = GlyphStretch::State::None;
        if (claimed) g->horizontal_stretch.explicit_ = true;
    }
};

// Looks at the item's own class only; an unset class matches none of the three.
bool delimiter_class(const MathItem& item) noexcept {
    if (!item.is_component()) return false;
    const auto c = item.props().class_;
    return c == MathClass::Opening || c == MathClass::Closing || c == MathClass::Fence;
}

bool is_weak_spacing(const MathItem& item) noexcept {
    const auto* s = item.get_if<SpacingPayload>();
    return s && s->weak;
}

bool has_class(const MathItem& item, MathClass c) noexcept {
    return item.is_component() && item.props().class_ == c;
}

// A single inner item: requests are rewritten in place, no fence is made.
void resize_lone(MathItem& x, const DelimiterRequest& request) {
    if (GlyphItem* g = x.glyph()) {
        // The ratio is cleared in the accumulated part and only the length stays, while the
        // requested size keeps both. For 50 % + 2pt that is a ratio of 0 with 2pt accumulated, and
        // 50 % + 2pt requested. The horizontal record is not touched, unlike in
        // DelimiterRequest::write.
        write_single_stretch(g->vertical_stretch, GlyphStretch::Size{0.0, request.accumulated.abs},
                             request.requested, 0.1);
        return;
    }
    // A body that resolved to a single fence, such as a nested group, takes the outer size on its
    // existing delimiters. Any other kind is left unchanged.
    if (!x.is_kind(ComponentKind::Fenced)) return;
    auto& f = *std::get<std::unique_ptr<FencedPayload>>(x.payload());
    if (f.open) request.write(*f.open, true);
    if (f.close) request.write(*f.close, true);
    // The fence holds its body directly or refers to one cell of a shared list. In the second case
    // the write goes into that list, where the other fences of the group refer too.
    MathItem* body = std::get_if<MathItem>(&f.body);
    if (!body) {
        const SharedBody& shared = std::get<SharedBody>(f.body);
        auto& entries = shared.list.get().items;
        if (shared.index >= entries.size()) return;
        body = &entries[shared.index];
    }
    auto claim = [&](MathItem& item) {
        const GlyphItem* g = item.glyph();
        // The value 1 marks middle delimiters already claimed by the inner group in resolve_lr;
        // these follow the new size, and other glyphs keep theirs.
        if (g && g->mid == 1) request.write(item, true);
    };
    if (auto* group = body->get_if<GroupPayload>()) {
        for (MathItem& item : group->items) claim(item);
    } else {
        claim(*body);
    }
}

// The cells of a body with line breaks or alignment points, as fences that
// share one list; the opening goes to the first cell, the closing to the
// last.
std::vector<MathItem> shared_fences(ItemRun& items, std::optional<MathItem> open,
                                    std::optional<MathItem> close, const StyleChain& styles,
                                    const MathItemProps& props) {
    std::vector<MathItem> cells;
    std::vector<std::size_t> row_sizes;
    ItemGroups groups = next_item_group(items, styles);
    while (std::optional<Row> row = groups.next()) {
        row_sizes.push_back(row->size());
        cells.insert(cells.end(), std::make_move_iterator(row->begin()), std::make_move_iterator(row->end()));
    }
    // Read before the cells are moved into the shared list. It is at least 1, because even an
    // empty line yields a cell.
    const std::size_t count = cells.size();
    SharedItemRef shared = SharedItemRef::make(std::move(cells), &styles);
    std::vector<MathItem> out;
    out.reserve(count * 2 + row_sizes.size());
    std::size_t index = 0;
    for (std::size_t r = 0; r < row_sizes.size(); ++r) {
        if (r > 0) out.push_back(MathItem::linebreak());
        for (std::size_t c = 0; c < row_sizes[r]; ++c, ++index) {
            if (c > 0) out.push_back(MathItem::align_point());
            std::optional<MathItem> o, e;
            if (index == 0) o = std::move(open);
            // With a single cell both conditions hold at index 0, and one fence gets both
            // delimiters.
            if (index + 1 == count) e = std::move(close);
            out.emplace_back(props, &styles,
                             std::unique_ptr<FencedPayload>(new FencedPayload{
                                 std::move(o), std::move(e), SharedBody{shared, index}, true}));
        }
    }
    return out;
}

}  // namespace

// Resolves the body onto the shared item list, then marks what was added above the mark. The
// enclosing group acts on these marks later, so nothing is sized here.
diag::SourceResult<void> resolve_mid(MathResolveContext& ctx, const Content& elem, const StyleChain& styles) {
    const std::size_t mark = ctx.items.size();
    MORLA_TRY(resolve_dispatch(ctx, elem.as<lr::MidElem>().body, styles));
    for (std::size_t i = mark; i < ctx.items.size(); ++i) {
        MathItem& item = ctx.items[i];
        // The value 0 offers the glyph to an enclosing group, which turns it into 1 on claiming
        // it.
        if (GlyphItem* g = item.glyph()) g->mid = 0;
        // Applies to components that are not glyphs too, so the spacing rules treat them all as
        // relations.
        if (item.is_component()) item.props().class_ = MathClass::Relation;
    }
    return morla_utils::ok;
}

diag::SourceResult<void> resolve_lr(MathResolveContext& ctx, const Content& elem, const StyleChain& styles) {
    const auto& lr = elem.as<lr::LrElem>();
    const Content* body = &lr.body;
    // An equation around the body is unwrapped first, so a group directly inside it can be seen by
    // the next test.
    if (body->is<equation::EquationElem>()) body = &body->as<equation::EquationElem>().body;
    if (body->is<lr::LrElem>()) {
        const auto& inner = body->as<lr::LrElem>();
        // An inner group of exactly 100 % is merged: its delimiters become the ends of this body
        // and take this group's size. One with another size is resolved as a group of its own.
        if (is_exactly_full(fnd::element::get_resolved<&lr::LrElem::size>(inner, styles))) body = &inner.body;
    }

    const std::size_t mark = ctx.items.size();
    if (diag::SourceResult<void> r = resolve_dispatch(ctx, *body, styles); !r) {
        // The body is mostly a sequence made by the parser, without a place
        // of its own: an error there is reported at the group.
        diag::DiagnosticList errors = std::move(r).error();
        for (diag::Diagnostic& d : errors.make_mut())
            if (d.span.span.is_detached()) d.span = diag::WideSpan(elem.span());
        return morla_utils::err(std::move(errors));
    }
    std::vector<MathItem>& items = ctx.items;
    // The range is narrowed past the items that passed_over accepts at both ends. Those stay in
    // the list, outside the fence that replaces start to stop.
    std::size_t start = mark;
    std::size_t stop = items.size();
    while (start < stop && passed_over(items[start])) ++start;
    while (stop > start && passed_over(items[stop - 1])) --stop;
    const std::size_t n = stop - start;

    const DelimiterRequest request(fnd::element::get_resolved<&lr::LrElem::size>(lr, styles), styles);
    if (n == 1) {
        resize_lone(items[start], request);
        return morla_utils::ok;
    }
    if (n >= 2) {
        // Either end may be an opening, closing or fence class. In ]a[ the first bracket is turned
        // into Opening and the last into Closing, which the split below relies on and the spacing
        // rules then follow.
        if (delimiter_class(items[start])) {
            request.write(items[start], false);
            items[start].props().class_ = MathClass::Opening;
        }
        if (delimiter_class(items[stop - 1])) {
            request.write(items[stop - 1], false);
            items[stop - 1].props().class_ = MathClass::Closing;
        }
        for (std::size_t i = start; i < stop; ++i) {
            GlyphItem* g = items[i].glyph();
            if (g && g->mid == 0) {
                // Marked as claimed so that resize_lone can find it again if this whole group
                // becomes the only item of an outer one.
                g->mid = 1;
                request.write(items[i], true);
            }
        }
    }

    // The delimiters come off the ends, with weak spacing right inside them.
    std::optional<MathItem> open, close;
    // These bounds enclose the body alone, while start and stop keep the range to erase. Weak
    // spacing skipped here is thus dropped.
    std::size_t lo = start;
    std::size_t hi = stop;
    if (n >= 2 && has_class(items[start], MathClass::Opening)) {
        open.emplace(std::move(items[lo++]));
        if (lo < hi && is_weak_spacing(items[lo])) ++lo;
    }
    // At least two items are needed so that one item never serves as both delimiters. For () the
    // bounds meet, and the body is an empty group.
    if (n >= 2 && has_class(items[stop - 1], MathClass::Closing)) {
        close.emplace(std::move(items[--hi]));
        if (hi > lo && is_weak_spacing(items[hi - 1])) --hi;
    }
    // Must run before the erase, because it moves the body out of these slots. Line breaks are
    // kept, and a closing delimiter changes how the end of the body is treated.
    ProcessedRun run =
        process_items(std::span<MathItem>(items.data() + lo, hi - lo), false, close.has_value());
    // The returned position is used by the inserts below, so the item list must not change in
    // between.
    const auto at = items.erase(items.begin() + static_cast<std::ptrdiff_t>(start),
                                items.begin() + static_cast<std::ptrdiff_t>(stop));

    const MathItemProps props = equation::math_style_from_chain(styles, std::nullopt, elem.span());
    // One line without alignment points needs no shared list: the fence owns its body as a group
    // and carries the element's span.
    if (run.linebreak_count == 0 && !run.has_alignment) {
        std::vector<MathItem> kept;
        kept.reserve(run.items.size());
        for (MathItem& item : run.items) kept.push_back(std::move(item));
        MathItem group = group_item(std::move(kept),
                                    equation::math_style_from_chain(styles, std::nullopt, Span()), &styles);
        items.insert(at, MathItem(props, &styles,
                                  std::unique_ptr<FencedPayload>(new FencedPayload{
                                      std::move(open), std::move(close), std::move(group), true})));
        return morla_utils::ok;
    }
    std::vector<MathItem> out = shared_fences(run.items, std::move(open), std::move(close), styles, props);
    items.insert(at, std::make_move_iterator(out.begin()), std::make_move_iterator(out.end()));
    return morla_utils::ok;
}

}  // namespace morla_library::math::ir
