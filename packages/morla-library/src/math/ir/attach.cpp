// Attachments: nested elements merge through per-level slots, then limits
// or scripts are chosen and the parts resolved in their script styles.
#include "morla_library/math/ir/attach.hpp"

#include <utility>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/math/attach.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::math::ir {

namespace fnd = foundations;
using morla_utils::err;

namespace {

// These values index AttachSlots::values. The order differs from the argument order of
// seven_part_item, so parts are passed there by name.
enum Slot : std::size_t { T, B, TL, TR, BL, BR };

// Moves every outer level's value of the position one level inward; gives
// the nearest level's value.
std::optional<Content> take(AttachSlots* level, std::size_t pos) {
    // With a here, b one level out and nothing beyond, the call returns a, this level then holds b
    // and the outer one is empty. Without a level there is nothing to take.
    if (!level) return std::nullopt;
    std::optional<Content> out = std::move(level->values[pos]);
    for (AttachSlots* cur = level; cur; cur = cur->outer)
        cur->values[pos] = cur->outer ? std::move(cur->outer->values[pos]) : std::nullopt;
    return out;
}

// Undoes one inward shift of `tr`, starting at `level`.
void push_out(AttachSlots* level, Content value) {
    // Each swap stores the carried value and picks up the one it displaces, until a free slot ends
    // the loop. Pushing a into levels holding b and nothing leaves them holding a and b. Running
    // out of levels means no earlier shift had made room, hence the panic.
    std::optional<Content> carry(std::move(value));
    for (AttachSlots* cur = level; carry; cur = cur->outer) {
        if (!cur) morla_utils::panic("only called if we previously merged inward");
        std::swap(cur->values[TR], carry);
    }
}

diag::SourceResult<std::optional<MathItem>> resolve_part(MathResolveContext& ctx,
                                                         std::optional<Content>& part,
                                                         const StyleChain& styles) {
    if (!part) return std::optional<MathItem>();
    // The content moves into the arena so that the reference passed on does not point into the
    // caller's slots, which end with the call.
    const Content& stored = content_arena_alloc(ctx.arenas, std::move(*part));
    MORLA_TRY_ASSIGN(MathItem item, math_ir_resolve_item(ctx, stored, styles));
    return std::optional<MathItem>(std::move(item));
}

}  // namespace

diag::SourceResult<MathItem> resolve_attach(MathResolveContext& ctx, const Content& elem, AttachSlots* outer,
                                            bool carried, const StyleChain& styles) {
    // Nested attachments recurse through this function, so the depth is checked before any work.
    // The guard is set up only after entering has succeeded.
    MORLA_TRY(enter_math_level(ctx, elem.span()));
    const MathLevelGuard guard{ctx.depth};

    const auto& a = elem.as<attach::AttachElem>();
    const StyleChain& sup = chain_styles(ctx.arenas, styles, equation::script_size_style(styles));
    // Lower parts are cramped as well as script-sized. The same pairing of position and style is
    // used for reading the fields here and for resolving the parts at the end.
    const StyleChain& sub = chain_style_pair(ctx.arenas, styles, equation::script_size_style(styles),
                                             equation::cramped_property(true));

    AttachSlots level{outer, {}};
    level.values[T] = fnd::element::get_resolved<&attach::AttachElem::t>(a, sup);
    level.values[B] = fnd::element::get_resolved<&attach::AttachElem::b>(a, sub);
    level.values[TL] = fnd::element::get_resolved<&attach::AttachElem::tl>(a, sup);
    level.values[TR] = fnd::element::get_resolved<&attach::AttachElem::tr>(a, sup);
    level.values[BL] = fnd::element::get_resolved<&attach::AttachElem::bl>(a, sub);
    level.values[BR] = fnd::element::get_resolved<&attach::AttachElem::br>(a, sub);
    // Recorded before the slots are filled from outside, since afterwards an own value and a
    // borrowed one look alike.
    const bool own_t = level.values[T].has_value();
    const bool own_tr = level.values[TR].has_value();
    for (std::size_t pos = 0; pos < level.values.size(); ++pos)
        if (!level.values[pos]) level.values[pos] = take(outer, pos);
    // True when a top attachment sits at this level or was carried in, and no own top-right part
    // intervenes. Primes found in the top-right slot then came from outside and belong after the
    // superscript.
    const bool flag = !own_tr && (own_t || carried);

    const Content* base = &a.base;
    while (base->is<equation::EquationElem>()) base = &base->as<equation::EquationElem>().body;
    // The base has to be resolved before the slots are read, because a nested attachment takes
    // values out of `level`.
    diag::SourceResult<MathItem> resolved_base = base->is<attach::AttachElem>()
                                                     ? resolve_attach(ctx, *base, &level, flag, styles)
                                                     : math_ir_resolve_item(ctx, *base, styles);
    if (!resolved_base) return err(std::move(resolved_base).error());
    MathItem base_item = std::move(*resolved_base);

    auto& v = level.values;
    bool any = false;
    for (const auto& value : v) any = any || value.has_value();
    // When the nested attachment has taken everything, the base is returned without an empty
    // wrapper around it.
    if (!any) return base_item;

    const bool limits =
        base_item.is_component() && (base_item.props().limits == LimitsMode::Always ||
                                     (base_item.props().limits == LimitsMode::Display &&
                                      equation::math_size_of(styles) == MathSizeLevel::Display));
    if (!limits && v[T]) {
        if (!v[TR]) {
            v[TR] = std::move(v[T]);
            // Moving out of an optional leaves it engaged, so without the reset the moved-from
            // content would be resolved again as a top part.
            v[T].reset();
        } else if (v[TR]->is<attach::PrimesElem>()) {
            // With outer primes around an inner top of 2, the flag is true: the primes go back out
            // and 2 becomes the superscript here. With an outer top of 2 around inner primes, it
            // is false, and both join in one superscript, primes first.
            if (flag) {
                push_out(outer, std::move(*v[TR]));
                v[TR] = std::move(v[T]);
            } else {
                v[TR] = fnd::content::content_concat(std::move(*v[TR]), std::move(*v[T]));
            }
            v[T].reset();
        }
    }
    // A bottom part moves only into a free corner; if the bottom-right is taken, it stays below
    // the base.
    if (!limits && !v[BR] && v[B]) {
        v[BR] = std::move(v[B]);
        v[B].reset();
    }

    MORLA_TRY_ASSIGN(std::optional<MathItem> t, resolve_part(ctx, v[T], sup));
    MORLA_TRY_ASSIGN(std::optional<MathItem> b, resolve_part(ctx, v[B], sub));
    MORLA_TRY_ASSIGN(std::optional<MathItem> tl, resolve_part(ctx, v[TL], sup));
    MORLA_TRY_ASSIGN(std::optional<MathItem> bl, resolve_part(ctx, v[BL], sub));
    MORLA_TRY_ASSIGN(std::optional<MathItem> tr, resolve_part(ctx, v[TR], sup));
    MORLA_TRY_ASSIGN(std::optional<MathItem> br, resolve_part(ctx, v[BR], sub));
    return seven_part_item(std::move(base_item), std::move(t), std::move(b), std::move(tl), std::move(bl),
                           std::move(tr), std::move(br), styles);
}

diag::SourceResult<void> resolve_scripts(MathResolveContext& ctx, const Content& elem,
                                         const StyleChain& styles) {
    MORLA_TRY_ASSIGN(MathItem item, math_ir_resolve_item(ctx, elem.as<attach::ScriptsElem>().body, styles));
    // resolve_attach reads this mode from its base item, so an attachment around this element
    // places its parts as scripts even in display size.
    if (item.is_component()) item.props().limits = LimitsMode::Never;
    push_item(ctx, std::move(item));
    return morla_utils::ok;
}

diag::SourceResult<void> resolve_limits(MathResolveContext& ctx, const Content& elem,
                                        const StyleChain& styles) {
    const auto& l = elem.as<attach::LimitsElem>();
    MORLA_TRY_ASSIGN(MathItem item, math_ir_resolve_item(ctx, l.body, styles));
    const bool inline_ = fnd::element::get_resolved<&attach::LimitsElem::inline_>(l, styles);
    // Display keeps limits for display-size math only; Always also applies in smaller sizes.
    if (item.is_component()) item.props().limits = inline_ ? LimitsMode::Always : LimitsMode::Display;
    push_item(ctx, std::move(item));
    return morla_utils::ok;
}

namespace {

// `outer` applied after `inner`: the ratios multiply, the lengths scale.
GlyphStretch::Size compose(GlyphStretch::Size outer, GlyphStretch::Size inner) noexcept {
    // Ratio 1.5 plus 2, followed by ratio 2 plus 1, gives ratio 3 plus 5: the later ratio scales
    // the earlier length too.
    return {outer.ratio * inner.ratio, outer.ratio * inner.abs + outer.abs};
}

Rel compose(const Rel& outer, const Rel& inner) noexcept {
    const double r = outer.rel.get();
    // Same rule as above, but the absolute and em parts stay apart, so no styles are needed to
    // combine them.
    return Rel{layout::Ratio(r * inner.rel.get()),
               layout::Length{layout::Abs::raw(r * inner.abs.abs.to_raw() + outer.abs.abs.to_raw()),
                              layout::Em(r * inner.abs.em.get() + outer.abs.em.get())}};
}

void apply_stretch(GlyphStretch& s, const Rel& size, bool differs, GlyphStretch::Size request) {
    if (s.state == GlyphStretch::State::None) {
        s.state = GlyphStretch::State::Single;
        s.requested_size = differs ? std::optional<Rel>(size) : std::nullopt;
        s.relative_to.reset();
        s.layout_hint.reset();
        s.accumulated = request;
    } else {
        // A single stretch made here already has its target in `accumulated`, so folding it in
        // again would count it twice. Ratios 2, 3, 4 in turn leave accumulated 2, 2, 6 and target
        // 2, 3, 4.
        if (s.state == GlyphStretch::State::Composed) s.accumulated = compose(s.target, s.accumulated);
        s.state = GlyphStretch::State::Composed;
        // A plain 100% request leaves the recorded size alone, and a first differing one is stored
        // as it is.
        if (differs) s.requested_size = s.requested_size ? compose(size, *s.requested_size) : size;
    }
    s.target = request;
    s.short_fall = 0.0;
    s.explicit_ = true;
}

}  // namespace

diag::SourceResult<void> resolve_stretch(MathResolveContext& ctx, const Content& elem,
                                         const StyleChain& styles) {
    const auto& st = elem.as<attach::StretchElem>();
    MORLA_TRY_ASSIGN(MathItem item, math_ir_resolve_item(ctx, st.body, styles));
    // Only a glyph records the request, on both axes; other items are pushed on unchanged.
    if (GlyphItem* g = item.glyph()) {
        const Rel size = fnd::element::get_resolved<&attach::StretchElem::size>(st, styles);
        const bool differs = size.rel.get() != 1.0 || !size.abs.is_zero();
        const GlyphStretch::Size request{
            size.rel.get(), equation::resolve_length_raw(size.abs.abs.to_raw(), size.abs.em.get(), styles)};
        apply_stretch(g->horizontal_stretch, size, differs, request);
        apply_stretch(g->vertical_stretch, size, differs, request);
    }
    push_item(ctx, std::move(item));
    return morla_utils::ok;
}

}  // namespace morla_library::math::ir
