// Per-cell values of grids and tables: resolution for one cell, folds,
// equality, hashing and value forms.
#include <array>

#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/value/dynamic.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/layout/grid/per_cell.hpp"

namespace morla_library::layout::grid {

// ---- folds -----------------------------------------------------------------------

InsetSides fold_inset_sides(InsetSides inner, const InsetSides& outer) {
    // Each side is taken over separately, so an inset that sets just `left` keeps its own left and
    // gets the other three from `outer`. A side that `outer` leaves empty stays empty.
    if (!inner.left) inner.left = outer.left;
    if (!inner.top) inner.top = outer.top;
    if (!inner.right) inner.right = outer.right;
    if (!inner.bottom) inner.bottom = outer.bottom;
    return inner;
}

// Folds two strokes into one where both are present. An empty `inner` is an explicit none and is
// returned as it is, so an outer stroke never fills it in.
std::optional<SharedStroke> fold_shared_stroke(std::optional<SharedStroke> inner,
                                               const std::optional<SharedStroke>& outer) {
    if (!inner || !outer) return inner;
    return SharedStroke(visualize::stroke_fold(std::move(*inner).take_or_clone(), outer->get()));
}

// Folding happens just when both sides are single values. An array or a function on either side
// leaves `inner` untouched, because its items or results are not merged with the outer setting
// here.
PerCell<InsetSides> fold_per_cell(PerCell<InsetSides> inner, const PerCell<InsetSides>& outer) {
    InsetSides* in = inner.as_value_mut();
    const InsetSides* out = outer.as_value();
    if (in && out) *in = fold_inset_sides(std::move(*in), *out);
    return inner;
}

PerCell<StrokeSides> fold_per_cell(PerCell<StrokeSides> inner, const PerCell<StrokeSides>& outer) {
    StrokeSides* in = inner.as_value_mut();
    const StrokeSides* out = outer.as_value();
    if (in && out) *in = fold_stroke_sides(std::move(*in), *out);
    return inner;
}

// ---- per-cell values ----------------------------------------------------------------

template <class T>
diag::SourceResult<T> PerCell<T>::value_at(std::uint64_t x, std::uint64_t y, engine::Engine& engine,
                                           const foundations::styles::StyleChain& styles) const {
    using Cast = typename PerCellTraits<T>::Cast;
    // Single values and array items are handed out as stored. For strokes this means that lengths
    // are still relative unless per_cell_stroke_resolve ran on the whole setting first.
    if (const T* v = as_value()) return *v;
    if (const morla_utils::CowVec<T>* items = as_array()) {
        // This test must come before the modulo below, which would otherwise divide by zero for an
        // empty array.
        if (items->empty()) return PerCellTraits<T>::empty();
        // Items repeat across columns and the row plays no part: with three items, column 4 takes
        // item 4 % 3 = 1 in every row.
        return (*items)[x % items->size()];
    }
    const Func& f = *as_func();
    // The function runs with the styles in force but with no location in its context.
    const foundations::context::Context context(std::nullopt, &styles);
    const std::array<std::uint64_t, 2> position{x, y};
    MORLA_TRY_ASSIGN(Value out, foundations::func::call_func_with_integers(f, engine, context, position));
    // A stroke that a function has just returned could not be resolved in advance, so its lengths
    // are made absolute here. The other value types need just the cast, whose errors are reported
    // at the function's span.
    if constexpr (std::is_same_v<T, StrokeSides>) {
        MORLA_TRY_ASSIGN(StrokeSides sides, diag::hinted_at_span(Cast::cast(std::move(out)), f.span()));
        return stroke_sides_resolve(std::move(sides), styles);
    } else {
        return diag::hinted_at_span(Cast::cast(std::move(out)), f.span());
    }
}

// Makes the lengths of strokes known up front absolute, once for the whole grid instead of once
// per cell. A function passes through unchanged, since value_at resolves each of its results.
PerCell<StrokeSides> per_cell_stroke_resolve(PerCell<StrokeSides> p,
                                             const foundations::styles::StyleChain& styles) {
    if (StrokeSides* v = p.as_value_mut()) {
        *v = stroke_sides_resolve(std::move(*v), styles);
    } else if (morla_utils::CowVec<StrokeSides>* items = p.as_array_mut()) {
        for (StrokeSides& item : items->make_mut()) item = stroke_sides_resolve(std::move(item), styles);
    }
    return p;
}

template <class T>
Value per_cell_to_value(const PerCell<T>& p) {
    namespace fv = foundations::field_value;
    if (const T* v = p.as_value()) return fv::into_value(*v);
    if (const Func* f = p.as_func()) return Value::from_func(*f);
    // The dereference relies on a PerCell being exactly one of value, function or array: with the
    // first two ruled out, the array pointer cannot be null. The equality and hash functions below
    // rely on the same rule.
    const morla_utils::CowVec<T>& items = *p.as_array();
    foundations::Array out;
    out.reserve(items.size());
    for (const T& item : items) out.push_back(fv::into_value(item));
    return Value::from_array(std::move(out));
}

template <class T>
bool per_cell_eq(const PerCell<T>& a, const PerCell<T>& b) {
    namespace fv = foundations::field_value;
    // The kinds must match before anything else is compared, since the branches below dereference
    // the matching pointer of `b` unchecked. It also means that a single value and a one-item
    // array holding that value are unequal.
    if (a.kind() != b.kind()) return false;
    if (const T* v = a.as_value()) return fv::field_eq(*v, *b.as_value());
    if (const Func* f = a.as_func()) return foundations::func::func_eq(*f, *b.as_func());
    const morla_utils::CowVec<T>& x = *a.as_array();
    const morla_utils::CowVec<T>& y = *b.as_array();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!fv::field_eq(x[i], y[i])) return false;
    }
    return true;
}

// Feeds the same parts that per_cell_eq compares, so the two must be changed together: values that
// compare equal have to hash alike.
template <class T>
void per_cell_hash(const PerCell<T>& p, morla_utils::Hasher& h) {
    namespace fv = foundations::field_value;
    // The kind goes in first, so that a single value and a one-item array of it produce different
    // input.
    h.write_variant(static_cast<std::uint64_t>(p.kind()));
    if (const T* v = p.as_value()) {
        fv::field_hash(*v, h);
    } else if (const Func* f = p.as_func()) {
        foundations::value_hash(Value::from_func(*f), h);
    } else {
        const morla_utils::CowVec<T>& items = *p.as_array();
        // The length marks where the items end, so that they cannot run together with whatever is
        // hashed next.
        h.write_usize(items.size());
        for (const T& item : items) fv::field_hash(item, h);
    }
}

// The templates above are defined in a source file, so other translation units can link just
// against the instances made here. A further cell value type needs its own line in the list below.
#define MORLA_PER_CELL_INSTANCE(T)                                      \
    template class PerCell<T>;                                          \
    template Value per_cell_to_value<T>(const PerCell<T>&);             \
    template bool per_cell_eq<T>(const PerCell<T>&, const PerCell<T>&); \
    template void per_cell_hash<T>(const PerCell<T>&, morla_utils::Hasher&);

MORLA_PER_CELL_INSTANCE(InsetSides)
MORLA_PER_CELL_INSTANCE(SmartAlign)
MORLA_PER_CELL_INSTANCE(OptionalPaint)
MORLA_PER_CELL_INSTANCE(StrokeSides)

#undef MORLA_PER_CELL_INSTANCE

}  // namespace morla_library::layout::grid

namespace morla_library::foundations::field_value {

Value FieldValue<layout::Alignment>::into_value(const layout::Alignment& a) { return value_from_dynamic(a); }

namespace {

void hash_rel_side(const layout::RelSide& s, morla_utils::Hasher& h) {
    // The tag keeps an empty side distinct and in its place. Without it, insets with the same
    // length on the left alone and on the right alone would feed identical input.
    h.write_usize(s ? 1 : 0);
    if (s) s->hash_into(h);
}

}  // namespace

void FieldValue<layout::grid::InsetSides>::hash(const layout::grid::InsetSides& s, morla_utils::Hasher& h) {
    hash_rel_side(s.left, h);
    hash_rel_side(s.top, h);
    hash_rel_side(s.right, h);
    hash_rel_side(s.bottom, h);
}

}  // namespace morla_library::foundations::field_value
