// Resolution of equation content into math items: the entry, the single
// content step and the dispatcher with the cases it handles itself.
#include "morla_library/math/ir/resolve.hpp"

#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/place.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/math/accent.hpp"
#include "morla_library/math/attach.hpp"
#include "morla_library/math/cancel.hpp"
#include "morla_library/math/class.hpp"
#include "morla_library/math/frac.hpp"
#include "morla_library/math/ir/accent.hpp"
#include "morla_library/math/ir/attach.hpp"
#include "morla_library/math/ir/cancel.hpp"
#include "morla_library/math/ir/frac.hpp"
#include "morla_library/math/ir/leaves.hpp"
#include "morla_library/math/ir/lines.hpp"
#include "morla_library/math/ir/lr.hpp"
#include "morla_library/math/ir/matrix.hpp"
#include "morla_library/math/ir/process.hpp"
#include "morla_library/math/ir/root.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/math/ir/underover.hpp"
#include "morla_library/math/lr.hpp"
#include "morla_library/math/op.hpp"
#include "morla_library/math/root.hpp"
#include "morla_library/math/underover.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::math::ir {

namespace fnd = foundations;
using morla_utils::CompactStr;
using morla_utils::err;

// Turns the body of an equation into one MathItem by recursion. math_ir_resolve_item marks the end
// of ctx.items, resolve_dispatch realizes the content and lets dispatch_one append items for each
// piece, and whatever lies above the mark is then folded into a single result. The resolvers thus
// share one vector as a stack, and a successful math_ir_resolve_item leaves it as long as it was
// found. Styles and contents made on the way go into the arenas, because items keep pointers to
// them. Each resolve_dispatch first passes enter_math_level, which bounds the nesting and the
// total work.
const Content& content_arena_alloc(RealizeArenas& arenas, Content content) {
    return arenas.store(std::move(content));
}

// Puts both properties into one list, so that a chain gains a single link for them. The second is
// pushed last, and math_style_from_chain scans a list from its end, so it would win if both set
// the same field.
const fnd::styles::Styles& alloc_style_pair(RealizeArenas& arenas, fnd::styles::Property first,
                                            fnd::styles::Property second) {
    fnd::styles::Styles s;
    s.push(std::move(first));
    s.push(std::move(second));
    return arenas.store_styles(std::move(s));
}

// The new link holds a pointer to its parent, so the parent is put into the arena first and the
// link points at the stored chain, not at the caller's reference. The entry sits in the innermost
// link and therefore shadows the same field further out.
const StyleChain& chain_styles(RealizeArenas& arenas, const StyleChain& chain, fnd::styles::Property entry) {
    const StyleChain& parent = arenas.store_chain(chain);
    const auto& list = arenas.store_styles(fnd::styles::styles_from_one(std::move(entry)));
    return arenas.store_chain(StyleChain(list, &parent));
}

// Works like chain_styles but sets two fields with one link, which keeps the parent walk in
// math_style_from_chain short.
const StyleChain& chain_style_pair(RealizeArenas& arenas, const StyleChain& chain,
                                   fnd::styles::Property first, fnd::styles::Property second) {
    const StyleChain& parent = arenas.store_chain(chain);
    const auto& list = alloc_style_pair(arenas, std::move(first), std::move(second));
    return arenas.store_chain(StyleChain(list, &parent));
}

// The key is hashed from the span alone, so two elements with equal spans hand equal keys to the
// locator. Resolvers that need a location should call this once per item, since each call asks the
// locator for the next one.
Location math_location(MathResolveContext& ctx, Span span) {
    morla_utils::Hasher h;
    h.write_u64(span.raw());
    return ctx.locator.next_location(ctx.engine, h.finish128(), span);
}

// The content must be an EquationElem. The context lives just for this call, while the returned
// item can point at chains and contents in the arenas, so the arenas have to outlive the item. The
// caller's chain is stored before resolving for the same reason: items record the address of the
// chain they were resolved with.
diag::SourceResult<MathItem> create_math_ir(const Content& equation, engine::Engine& engine,
                                            introspection::locator::Locator locator, RealizeArenas& arenas,
                                            const StyleChain& styles) {
    const morla_timing::TimingScope timing("math ir creation");
    MathResolveContext ctx(engine, locator, arenas);
    const StyleChain& stored = arenas.store_chain(styles);
    return math_ir_resolve_item(ctx, equation.as<equation::EquationElem>().body, stored);
}

// Reduces any content to exactly one item, which lets callers such as resolve_op or resolve_root
// treat a body as a unit. Nested calls work on the same vector, each above its own mark.
diag::SourceResult<MathItem> math_ir_resolve_item(MathResolveContext& ctx, const Content& content,
                                                  const StyleChain& styles) {
    // Items below the mark belong to enclosing calls and must not be touched. With 5 items present
    // and 3 appended by the dispatch, the mark is 5 and the run covers indices 5 to 7.
    const std::size_t mark = ctx.items.size();
    MORLA_TRY(resolve_dispatch(ctx, content, styles));
    // A lone item of these kinds needs no processing as a run and is handed back directly. A lone
    // align point or linebreak is left out on purpose of the list, as it has to take the path
    // below.
    if (ctx.items.size() == mark + 1) {
        const MathItemVariant v = ctx.items.back().variant();
        if (v == MathItemVariant::Component || v == MathItemVariant::Spacing || v == MathItemVariant::Space ||
            v == MathItemVariant::Tag) {
            MathItem item = std::move(ctx.items.back());
            ctx.items.pop_back();
            return item;
        }
    }
    // The span points into the storage of ctx.items, so nothing may be pushed there while it is in
    // use. It has to be consumed before the erase that follows.
    ProcessedRun run =
        process_items(std::span<MathItem>(ctx.items.data() + mark, ctx.items.size() - mark), false);
    // Restores the length found on entry, so that the enclosing call does not pick up these
    // leftovers as items of its own run.
    ctx.items.erase(ctx.items.begin() + static_cast<std::ptrdiff_t>(mark), ctx.items.end());
    // The whole run is passed on, align points included, since they matter across lines. The
    // filter below is for a single line, where an align point has nothing to align with.
    if (run.linebreak_count > 0) return multiline_item(std::move(run), styles, content.span());
    std::vector<MathItem> kept;
    kept.reserve(run.items.size());
    for (MathItem& item : run.items)
        if (!item.is(MathItemVariant::AlignPoint)) kept.push_back(std::move(item));
    // A single survivor is returned without a group around it. Zero survivors, as with empty
    // content, fall through and give an empty group, so the caller still gets an item.
    if (kept.size() == 1) return std::move(kept.front());
    return group_item(std::move(kept), equation::math_style_from_chain(styles, std::nullopt, Span()),
                      &styles);
}

namespace {

using Result = diag::SourceResult<void>;

// The operator's text is resolved like any other body, then the resulting component is marked as a
// large operator. With limits on, attachments go above and below in display size; with limits off,
// they never do. An item that is not a component, such as a bare space, has no such properties and
// is pushed unchanged.
Result resolve_op(MathResolveContext& ctx, const Content& c, const StyleChain& styles) {
    const auto& op = c.as<op::OpElem>();
    MORLA_TRY_ASSIGN(MathItem item, math_ir_resolve_item(ctx, op.text, styles));
    if (item.is_component()) {
        item.props().class_ = MathClass::Large;
        const bool limits = fnd::element::get_resolved<&op::OpElem::limits>(op, styles);
        item.props().limits = limits ? LimitsMode::Display : LimitsMode::Never;
    }
    push_item(ctx, std::move(item));
    return morla_utils::ok;
}

// Produces no item at all for a fractional amount or one with a nonzero relative part; just an
// absolute length is carried over. The font size travels beside the length, so that its em part
// can be resolved later.
void resolve_spacing(MathResolveContext& ctx, const Content& c, const StyleChain& styles) {
    const auto& h = c.as<layout::spacing::HElem>();
    // The fraction test comes first, because rel_value is read just for amounts that are not
    // fractions.
    if (h.amount.is_fr() || !h.amount.rel_value().rel.is_zero()) return;
    const layout::Length amount = h.amount.rel_value().abs;
    const double size = text::text_size_from_styles(styles).abs.to_raw();
    // The text size goes in as an absolute length with no em part, so the result is that size
    // times the script factor. In text or display size the factor is 1 and it stays as it is.
    const double font_size = equation::math_size_scale(size, 0.0, styles);
    const bool weak = fnd::element::get_resolved<&layout::spacing::HElem::weak>(h, styles);
    push_item(ctx, MathItem::spacing(amount, font_size, weak));
}

// The body is resolved cramped, but the line item itself gets the outer styles, so the cramping
// does not leak to what surrounds it. The 0 selects the line above; resolve_underline passes 1.
Result resolve_overline(MathResolveContext& ctx, const Content& c, const StyleChain& styles) {
    const StyleChain& inner = chain_styles(ctx.arenas, styles, equation::cramped_property(true));
    MORLA_TRY_ASSIGN(MathItem body, math_ir_resolve_item(ctx, c.as<underover::OverlineElem>().body, inner));
    push_item(ctx, line_item(std::move(body), 0, styles, c.span()));
    return morla_utils::ok;
}

// Counts from 1 to 4 become one ready-made character that is resolved as a symbol. Other counts,
// zero included, become a payload that just records the number.
Result resolve_primes(MathResolveContext& ctx, const Content& c, const StyleChain& styles) {
    const std::uint64_t count = c.as<attach::PrimesElem>().count;
    if (count >= 1 && count <= 4) {
        // Indexed by count minus 1: three primes read entry 2, the triple prime.
        static constexpr const char* kPrimes[] = {"\u2032", "\u2033", "\u2034", "\u2057"};
        Content symbol = fnd::content::content_new(fnd::symbol::SymbolElem{fnd::Str(kPrimes[count - 1])});
        // A symbol made here has no place in the source, so it borrows the span of the primes
        // element for errors to point at.
        if (symbol.span().is_detached()) symbol.set_span(c.span());
        // The symbol is a local value, while items may keep the address of their content, so it
        // has to move into the arena before it is resolved.
        const Content& stored = content_arena_alloc(ctx.arenas, std::move(symbol));
        MORLA_TRY_ASSIGN(MathItem item, math_ir_resolve_item(ctx, stored, styles));
        push_item(ctx, std::move(item));
        return morla_utils::ok;
    }
    if (count > kMaxPrimes) return err(diag::error_at_span_list(c.span(), CompactStr("too many primes")));
    push_item(ctx, MathItem(equation::math_style_from_chain(styles, std::nullopt, Span()), &styles,
                            std::make_unique<PrimesPayload>(PrimesPayload{count})));
    return morla_utils::ok;
}

// Overrides the class of an already resolved body. Items that are not components are passed
// through untouched.
Result resolve_class(MathResolveContext& ctx, const Content& c, const StyleChain& styles) {
    const auto& elem = c.as<class_::ClassElem>();
    MORLA_TRY_ASSIGN(MathItem item, math_ir_resolve_item(ctx, elem.body, styles));
    if (item.is_component()) {
        const MathClass cls = elem.class_;
        if (GlyphItem* g = item.glyph()) {
            // Stored as the class number plus 1, so that 0 does not stand for a class: class
            // number 3 is written as 4. Readers have to subtract 1 again.
            g->glyph_class = static_cast<std::uint8_t>(static_cast<std::uint8_t>(cls) + 1);
            // A large class in display size makes the glyph grow like a large operator, but a
            // stretch that was set explicitly is kept.
            if (cls == MathClass::Large && item.props().size == MathSizeLevel::Display &&
                (g->vertical_stretch.state == GlyphStretch::State::None || !g->vertical_stretch.explicit_))
                g->vertical_stretch = GlyphStretch::large_operator_default();
        }
        // Replaces whatever limits the body brought along: a large class places them in display
        // size, a relation in each size, and the remaining classes beside the base.
        item.props().limits = cls == MathClass::Large      ? LimitsMode::Display
                              : cls == MathClass::Relation ? LimitsMode::Always
                                                           : LimitsMode::Never;
        item.props().class_ = cls;
    }
    push_item(ctx, std::move(item));
    return morla_utils::ok;
}

// The box is not resolved into math items; its payload keeps the address of the content, which
// must therefore outlive the item.
void resolve_box(MathResolveContext& ctx, const Content& c, const StyleChain& styles) {
    MathItemProps props = equation::math_style_from_chain(styles, std::nullopt, c.span());
    props.keeps_spaces = true;
    push_item(ctx, MathItem(props, &styles, BoxPayload{math_location(ctx, c.span()), &c}));
}

void resolve_external(MathResolveContext& ctx, const Content& c, const StyleChain& styles) {
    MathItemProps props = equation::math_style_from_chain(styles, std::nullopt, c.span());
    props.keeps_spaces = true;
    // Placed content is marked transparent, unlike other external content.
    props.transparent = c.is<layout::place::PlaceElem>();
    push_item(ctx, MathItem(props, &styles, ExternalPayload{math_location(ctx, c.span()), &c}));
}

// An element that the HTML target takes as MathML: its body only resolved
// for HTML output.
Result resolve_mathml(MathResolveContext& ctx, const Content& c, const StyleChain& styles,
                      const fnd::Value& body_field) {
    // Stays empty unless the target is HTML and the field holds content; the payload then carries
    // just the element itself.
    std::optional<MathItem> body;
    // A null pointer means that the chain sets no target, which counts as not HTML.
    const auto* target = fnd::styles::style_chain_get<fnd::target::Target>(
        styles, fnd::content::element_of<fnd::content::TargetElem>(), 0);
    if (target && *target == fnd::target::Target::Html && body_field.is(fnd::ValueKind::Content)) {
        // The field value belongs to the caller and ends with the call in dispatch_one, so its
        // content is stored before items can refer to it.
        const Content& stored = content_arena_alloc(ctx.arenas, body_field.as_content());
        MORLA_TRY_ASSIGN(MathItem item, math_ir_resolve_item(ctx, stored, styles));
        body.emplace(std::move(item));
    }
    push_item(ctx, MathItem(equation::math_style_from_chain(styles, std::nullopt, c.span()), &styles,
                            std::make_unique<MathmlPayload>(MathmlPayload{std::move(body), &c})));
    return morla_utils::ok;
}

// Appends what one realized piece yields: often one item, but one per tag for tag content, and
// none for a spacing that resolve_spacing drops. Branches that cannot fail run on to the ok at the
// end; the others return their own result.
Result dispatch_one(MathResolveContext& ctx, const Content& c, const StyleChain& styles) {
    // In the order the elements are compared; the elements whose resolvers
    // do not exist yet fall through to the external case.
    if (c.is<fnd::symbol::SymbolElem>()) {
        resolve_symbol(ctx, c, styles);
    } else if (c.is<text::SpaceElem>()) {
        push_item(ctx, MathItem::space());
    } else if (c.is<text::TextElem>()) {
        resolve_text(ctx, c, styles);
    } else if (c.is<op::OpElem>()) {
        return resolve_op(ctx, c, styles);
    } else if (c.is<layout::spacing::HElem>()) {
        resolve_spacing(ctx, c, styles);
    } else if (c.is<underover::OverlineElem>()) {
        return resolve_overline(ctx, c, styles);
    } else if (c.is<AlignPointElem>()) {
        push_item(ctx, MathItem::align_point());
    } else if (c.is<attach::PrimesElem>()) {
        return resolve_primes(ctx, c, styles);
    } else if (c.is<attach::AttachElem>()) {
        // resolve_attach hands its item back instead of pushing it, so the push happens here.
        MORLA_TRY_ASSIGN(MathItem item, resolve_attach(ctx, c, nullptr, false, styles));
        push_item(ctx, std::move(item));
    } else if (c.is<lr::LrElem>()) {
        return resolve_lr(ctx, c, styles);
    } else if (c.is<attach::ScriptsElem>()) {
        return resolve_scripts(ctx, c, styles);
    } else if (c.is<attach::LimitsElem>()) {
        return resolve_limits(ctx, c, styles);
    } else if (c.is<attach::StretchElem>()) {
        return resolve_stretch(ctx, c, styles);
    } else if (c.is<frac::FracElem>()) {
        return resolve_frac(ctx, c, styles);
    } else if (c.is<accent::AccentElem>()) {
        return resolve_accent(ctx, c, styles);
    } else if (c.is<frac::BinomElem>()) {
        const auto& b = c.as<frac::BinomElem>();
        // A binomial shares the resolver of fractions; the true argument tells the two apart.
        return resolve_frac_like(ctx, styles, b.upper, b.lower, true, c.span());
    } else if (c.is<root::RootElem>()) {
        return resolve_root(ctx, c, styles);
    } else if (c.is<lr::MidElem>()) {
        return resolve_mid(ctx, c, styles);
    } else if (c.is<underover::UnderlineElem>()) {
        return resolve_underline(ctx, c, styles);
    } else if (c.is<underover::UnderbraceElem>()) {
        return resolve_underover<underover::UnderbraceKind>(ctx, c, styles);
    } else if (c.is<underover::UnderbracketElem>()) {
        return resolve_underover<underover::UnderbracketKind>(ctx, c, styles);
    } else if (c.is<underover::OverbraceElem>()) {
        return resolve_underover<underover::OverbraceKind>(ctx, c, styles);
    } else if (c.is<underover::OverbracketElem>()) {
        return resolve_underover<underover::OverbracketKind>(ctx, c, styles);
    } else if (c.is<underover::UnderparenElem>()) {
        return resolve_underover<underover::UnderparenKind>(ctx, c, styles);
    } else if (c.is<underover::OverparenElem>()) {
        return resolve_underover<underover::OverparenKind>(ctx, c, styles);
    } else if (c.is<underover::UndershellElem>()) {
        return resolve_underover<underover::UndershellKind>(ctx, c, styles);
    } else if (c.is<underover::OvershellElem>()) {
        return resolve_underover<underover::OvershellKind>(ctx, c, styles);
    } else if (introspection::tag::is_tag_content(c)) {
        for (const auto& t : introspection::tag::content_tags(c)) push_item(ctx, MathItem::tag(*t));
    } else if (c.is<class_::ClassElem>()) {
        return resolve_class(ctx, c, styles);
    } else if (c.is<text::LinebreakElem>()) {
        push_item(ctx, MathItem::linebreak());
    } else if (c.is<layout::container::BoxElem>()) {
        resolve_box(ctx, c, styles);
    } else if (c.is<matrix::MatElem>()) {
        return resolve_mat(ctx, c, styles);
    } else if (c.is<matrix::CasesElem>()) {
        return resolve_cases(ctx, c, styles);
    } else if (c.is<cancel::CancelElem>()) {
        return resolve_cancel(ctx, c, styles);
    } else if (c.is<matrix::VecElem>()) {
        return resolve_vec(ctx, c, styles);
    } else if (const auto mathml = ctx.engine.routines->html_elem_field; mathml) {
        // The HTML target's routine names the elements it takes as MathML
        // (with their body); without it, nothing is.
        if (std::optional<fnd::Value> body = mathml(c, styles)) return resolve_mathml(ctx, c, styles, *body);
        // Reached when the routine exists but does not claim this element. The early return above
        // keeps a claimed element from being pushed twice.
        resolve_external(ctx, c, styles);
    } else {
        resolve_external(ctx, c, styles);
    }
    return morla_utils::ok;
}

}  // namespace

// Both limits are tested before the depth is raised, so a failed entry leaves the depth as it was
// and needs no undoing. The element count is not lowered when a level is left: it bounds the work
// of a whole context, which catches wide content as well as deep content. A caller that succeeds
// must give the level back.
diag::SourceResult<void> enter_math_level(MathResolveContext& ctx, Span span) {
    if (ctx.depth >= kMaxMathDepth)
        return err(diag::error_at_span_list(span, CompactStr("maximum math nesting depth exceeded")));
    if (++ctx.elements > kMaxMathElements)
        return err(diag::error_at_span_list(span, CompactStr("too many elements in math")));
    ++ctx.depth;
    return morla_utils::ok;
}

diag::SourceResult<void> resolve_dispatch(MathResolveContext& ctx, const Content& content,
                                          const StyleChain& styles) {
    MORLA_TRY(enter_math_level(ctx, content.span()));
    // Created after the entry has succeeded, so that it gives back just a level that was really
    // taken, also when one of the steps below returns an error.
    const MathLevelGuard guard{ctx.depth};
    // Realization can split the content into several pieces, each with its own chain.
    MORLA_TRY_ASSIGN(std::vector<realize::StyledPiece> pieces,
                     ctx.engine.routines->realize(realize::RealizeMode::math(), ctx.engine, ctx.locator,
                                                  ctx.arenas, content, styles));
    for (const realize::StyledPiece& piece : pieces) {
        // The piece's own chain is used, not the outer styles, or styles gained in realization
        // would be lost. Items keep its address, so it must live longer than this local vector.
        MORLA_TRY(dispatch_one(ctx, *piece.content, piece.chain()));
    }
    return morla_utils::ok;
}

}  // namespace morla_library::math::ir
