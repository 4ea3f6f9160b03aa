#pragma once
// Per-cell values: a property of a grid or table that the author gives once
// for every cell, as an array cycled over the columns, or as a function of a
// cell's column and row. Its four instances (inset, align, fill, stroke),
// their folds and value forms, and the per-side stroke fold that cells and
// lines share. Their casts are members of the argument family (args.hpp).
#include <cstdint>
#include <optional>
#include <variant>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_library/layout/sides.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_utils/cow_vec.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::styles {
struct StyleChain;
}

namespace morla_library::layout::grid {

using foundations::Value;
using foundations::func::Func;
using foundations::smart::Smart;

// Each side unset or a relative length.
using InsetSides = Sides<RelSide>;
using layout::StrokeSides;
using SmartAlign = Smart<Alignment>;
using OptionalPaint = std::optional<visualize::Paint>;

// ---- folds -----------------------------------------------------------------------

// Each side the inner value leaves unset comes from the outer one.
InsetSides fold_inset_sides(InsetSides inner, const InsetSides& outer);
// None or a stroke, inner over outer: an inner none wins, an outer none
// gives the inner stroke, two strokes fold part by part.
std::optional<SharedStroke> fold_shared_stroke(std::optional<SharedStroke> inner,
                                               const std::optional<SharedStroke>& outer);

// ---- per-cell values ----------------------------------------------------------------

// What a per-cell value needs of its inner type: the member that casts one
// value (also a function's result), and the value an empty array gives.
template <class T>
struct PerCellTraits;
template <>
struct PerCellTraits<InsetSides> {
    using Cast = foundations::args::RelSidesCast;
    static InsetSides empty() { return {}; }
};
template <>
struct PerCellTraits<SmartAlign> {
    using Cast = foundations::args::SmartAlignmentCast;
    static SmartAlign empty() { return SmartAlign::auto_(); }
};
template <>
struct PerCellTraits<OptionalPaint> {
    using Cast = foundations::args::OptionalPaintCast;
    static OptionalPaint empty() { return std::nullopt; }
};
template <>
struct PerCellTraits<StrokeSides> {
    using Cast = foundations::args::StrokeSidesCast;
    static StrokeSides empty() { return {}; }
};

template <class T>
class PerCell {
public:
    enum class Kind : std::uint8_t { Value, Func, Array };

    static PerCell of_value(T v) { return PerCell(Storage(std::in_place_index<0>, std::move(v))); }
    static PerCell of_func(Func f) { return PerCell(Storage(std::in_place_index<1>, std::move(f))); }
    static PerCell of_array(morla_utils::CowVec<T> items) {
        return PerCell(Storage(std::in_place_index<2>, std::move(items)));
    }

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    const T* as_value() const noexcept { return std::get_if<0>(&v_); }
    const Func* as_func() const noexcept { return std::get_if<1>(&v_); }
    const morla_utils::CowVec<T>* as_array() const noexcept { return std::get_if<2>(&v_); }
    T* as_value_mut() noexcept { return std::get_if<0>(&v_); }
    morla_utils::CowVec<T>* as_array_mut() noexcept { return std::get_if<2>(&v_); }

    // The value for the cell at column x and row y (zero-based), with the
    // styles at the grid. A function is called with x and y; a result it
    // cannot cast fails at the function's span. An array is cycled over the
    // columns only. A function's strokes are resolved against the styles.
    diag::SourceResult<T> value_at(std::uint64_t x, std::uint64_t y, engine::Engine& engine,
                                   const foundations::styles::StyleChain& styles) const;

private:
    using Storage = std::variant<T, Func, morla_utils::CowVec<T>>;
    explicit PerCell(Storage v) : v_(std::move(v)) {}
    Storage v_;
};

// The newer value over the older: two single values combine side by side;
// otherwise the newer one wins whole.
PerCell<InsetSides> fold_per_cell(PerCell<InsetSides> inner, const PerCell<InsetSides>& outer);
PerCell<StrokeSides> fold_per_cell(PerCell<StrokeSides> inner, const PerCell<StrokeSides>& outer);

// A grid's strokes with their lengths made absolute against the styles at
// the grid, once for all cells: a value and each array item now, a
// function's results when it is called (`value_at` resolves them).
PerCell<StrokeSides> per_cell_stroke_resolve(PerCell<StrokeSides> p,
                                             const foundations::styles::StyleChain& styles);

// The value, the function, or the array of values.
template <class T>
Value per_cell_to_value(const PerCell<T>& p);
template <class T>
bool per_cell_eq(const PerCell<T>& a, const PerCell<T>& b);
template <class T>
void per_cell_hash(const PerCell<T>& p, morla_utils::Hasher& h);

}  // namespace morla_library::layout::grid

namespace morla_library::foundations::field_value {

template <>
struct FieldValue<layout::Alignment> {
    static Value into_value(const layout::Alignment& a);
    static void hash(const layout::Alignment& a, morla_utils::Hasher& h) { a.hash_into(h); }
};

template <>
struct FieldValue<layout::SharedStroke> {
    static Value into_value(const layout::SharedStroke& s) { return s.to_value(); }
    static bool equals(const layout::SharedStroke& a, const layout::SharedStroke& b) {
        return a.ptr_eq(b) || visualize::stroke_eq(a.get(), b.get());
    }
    static void hash(const layout::SharedStroke& s, morla_utils::Hasher& h) {
        visualize::stroke_hash(s.get(), h);
    }
};

template <>
struct FieldValue<layout::grid::InsetSides> {
    static Value into_value(const layout::grid::InsetSides& s) { return layout::sides_rel_to_value(s); }
    static void hash(const layout::grid::InsetSides& s, morla_utils::Hasher& h);
};

template <class T>
struct FieldValue<layout::grid::PerCell<T>> {
    static Value into_value(const layout::grid::PerCell<T>& p) { return layout::grid::per_cell_to_value(p); }
    static bool equals(const layout::grid::PerCell<T>& a, const layout::grid::PerCell<T>& b) {
        return layout::grid::per_cell_eq(a, b);
    }
    static void hash(const layout::grid::PerCell<T>& p, morla_utils::Hasher& h) {
        layout::grid::per_cell_hash(p, h);
    }
};

}  // namespace morla_library::foundations::field_value
