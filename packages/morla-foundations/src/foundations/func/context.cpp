// The contextual checks, plain and through the tracked context.
#include "morla_library/foundations/func/context.hpp"

#include <cmath>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::context {

namespace {

using morla_utils::Hasher;

// Guards what needs a known context, and runs the function of a context element once that element
// has a location. Each requirement exists as a plain check and as a tracked call, which pairs the
// check with a hasher for its result. The hashers write whether the result is a value or an error
// before its payload. The measure helpers turn optional lengths into extents and a measured size
// into a dictionary.
void hash_hinted(Hasher& h, const diag::HintedString& e) {
    const auto& strings = e.strings();
    // The count goes in ahead of the strings, so that lists of different length feed the hasher
    // differently.
    h.write_usize(strings.size());
    for (const auto& s : strings) h.write_str(s.view());
}

void hash_known(Hasher& h, const diag::HintedResult<void>& r) {
    h.write_variant(r.is_ok() ? 0 : 1);
    if (!r.is_ok()) hash_hinted(h, r.error());
}

void hash_styles(Hasher& h, const diag::HintedResult<styles::StyleChain>& r) {
    h.write_variant(r.is_ok() ? 0 : 1);
    if (r.is_ok()) {
        styles::style_chain_hash(h, r.value());
    } else {
        hash_hinted(h, r.error());
    }
}

void hash_location(Hasher& h, const diag::HintedResult<Location>& r) {
    h.write_variant(r.is_ok() ? 0 : 1);
    if (r.is_ok()) {
        h.write_hash(r.value().hash());
    } else {
        hash_hinted(h, r.error());
    }
}

}  // namespace

diag::HintedString context_error() {
    return diag::HintedString(
        morla_utils::CompactStr("can only be used when context is known"),
        {"try wrapping this in a `context` expression",
         "the `context` expression should wrap everything that depends on this function"});
}

// Either part is enough. A context with styles alone passes here but still fails
// context_require_location.
diag::HintedResult<void> context_require_known(const Context& context) {
    if (context.location_part() || context.styles_part()) return {};
    return morla_utils::err(context_error());
}

diag::HintedResult<styles::StyleChain> context_require_styles(const Context& context) {
    if (const styles::StyleChain* chain = context.styles_part()) return *chain;
    return morla_utils::err(context_error());
}

diag::HintedResult<Location> context_require_location(const Context& context) {
    if (const std::optional<Location>& loc = context.location_part()) return *loc;
    return morla_utils::err(context_error());
}

// The second template argument hashes what the first returns, so the two must agree on the result
// type.
diag::HintedResult<void> tracked_context_check(const Context& context) {
    return context.call<&context_require_known, &hash_known>();
}

diag::HintedResult<styles::StyleChain> tracked_context_styles(const Context& context) {
    return context.call<&context_require_styles, &hash_styles>();
}

diag::HintedResult<Location> tracked_context_location(const Context& context) {
    return context.call<&context_require_location, &hash_location>();
}

// Callers must pass a context element that already has a location; both conditions end in a panic,
// not in an error for the user.
diag::SourceResult<content::Content> context_elem_show(const content::Content& elem, engine::Engine& engine,
                                                       const styles::StyleChain& styles) {
    const content::ContextElem* ctx = elem.to_packed<content::ContextElem>();
    if (!ctx) morla_utils::panic("context show applied to another element");
    const std::optional<Location> location = elem.location();
    if (!location) morla_utils::panic("context element shown before it was located");
    // The context holds a pointer to the caller's styles, and both it and the arguments live only
    // for this call.
    const Context context(location, &styles);
    // The function gets no arguments. The list carries the function's span.
    args::Args args(ctx->func.span());
    MORLA_TRY_ASSIGN(Value value, ctx->func.call(engine, context, args));
    return value::value_display(std::move(value));
}

// An absent length means unbounded. Otherwise the em part is scaled by the font size and added:
// raw 2 plus 1.5em at a raw font size of 10 gives 2 + 15 = 17.
layout::Abs measure_extent(const std::optional<layout::Length>& given, layout::Abs font_size) {
    if (!given) return layout::Abs::inf();
    double total = given->abs.to_raw();
    if (!given->em.is_zero()) {
        const double scaled = given->em.get() * font_size.to_raw();
        // A product that overflows or is not a number is left out, so the absolute part alone
        // remains.
        if (std::isfinite(scaled)) total += scaled;
    }
    // The absolute part can itself be NaN, which would spoil later comparisons; it counts as zero.
    // An infinite one is kept.
    if (std::isnan(total)) total = 0.0;
    return layout::Abs::raw(total);
}

dict::Dict measure_result(layout::Abs width, layout::Abs height) {
    dict::Dict d;
    d.insert(Str("width"), Value::from_length(layout::Length::from_abs(width)));
    d.insert(Str("height"), Value::from_length(layout::Length::from_abs(height)));
    return d;
}

}  // namespace morla_library::foundations::context
