/*
 * Builds the elements of a grid-like family from call arguments, turns set rules into style
 * properties, and hashes the elements' internal state. The family type `F` supplies the name, the
 * child casts and the traits, so one body of code serves each family. Fields are addressed by
 * index, and the constructors take the named ones before the remaining positional arguments become
 * children. Containers keep a pointer to their family's records, through which bare content can
 * later be wrapped into the right kind of cell.
 */
#pragma once
// The operations of the grid-like element templates; the source that
// defines a family's element records includes it (grid.cpp, model/table.cpp).
#include <utility>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/layout/grid.hpp"

namespace morla_library::layout::grid {

// Declared ahead because templates above its definition call it.
template <class F>
const GridFamilyRecords& family_records_of();

namespace detail {

namespace args = foundations::args;
using foundations::styles::Styles;

// Reads the listed fields from left to right. The `&&` fold stops at the first failure and `r`
// keeps that error, so later fields are not read; with no failure `r` holds the last success.
template <class E, std::size_t... Is>
diag::SourceResult<void> construct_fields(E& e, args::Args& a) {
    diag::SourceResult<void> r{};
    (void)((r = el::detail::construct_field<E, Is>(e, a), r.is_ok()) && ...);
    return r;
}

// The same fold as in `construct_fields`, but it writes properties into `out`. An argument that
// was not given adds none, which `set_rule` relies on below.
template <class E, std::size_t... Is>
diag::SourceResult<void> set_rule_fields(Styles& out, args::Args& a) {
    diag::SourceResult<void> r{};
    (void)((r = el::detail::set_rule_field<E, Is>(out, a), r.is_ok()) && ...);
    return r;
}

}  // namespace detail

// Named arguments in field order, `gutter` standing in for either gutter not
// given; then every positional argument as a child, all errors reported.
template <class F>
diag::SourceResult<Content> GridLikeElem<F>::construct(engine::Engine&, foundations::args::Args& a) {
    using E = GridLikeElem<F>;
    E e;
    // Index 2 is passed over here and in `set_rule`. The indices are positions in the element's
    // field list, so reordering that list means changing them in both.
    MORLA_TRY((detail::construct_fields<E, 0, 1>(e, a)));
    MORLA_TRY_ASSIGN(std::optional<TrackSizings> gutter,
                     foundations::args::take_named<foundations::args::TrackSizingsCast>(a, "gutter"));
    MORLA_TRY((detail::construct_fields<E, 3>(e, a)));
    // Copied here because the row gutter may still need the value; the move further down is its
    // last use. With `gutter` 5pt and a column gutter of 2pt, the columns keep 2pt and the rows
    // get 5pt.
    if (!e.column_gutter) e.column_gutter = gutter;
    MORLA_TRY((detail::construct_fields<E, 4>(e, a)));
    if (!e.row_gutter) e.row_gutter = std::move(gutter);
    MORLA_TRY((detail::construct_fields<E, 5, 6, 7, 8>(e, a)));
    // Comes after the named fields, so an error in one of those is returned before any child is
    // looked at.
    MORLA_TRY_ASSIGN(auto children, foundations::args::take_all_positional<typename F::ChildCast>(a));
    // The records are static, so this pointer stays valid for as long as the element lives.
    e.children.family = &family_records_of<F>();
    e.children.items.reserve(children.size());
    for (Content& c : children) e.children.push_back(std::move(c));
    return foundations::content::content_new(std::move(e));
}

// `gutter` is never a property: it becomes the column or row gutter that is
// not given itself.
template <class F>
diag::SourceResult<foundations::styles::Styles> GridLikeElem<F>::set_rule(engine::Engine&,
                                                                          foundations::args::Args& a) {
    using E = GridLikeElem<F>;
    foundations::styles::Styles out;
    MORLA_TRY((detail::set_rule_fields<E, 0, 1>(out, a)));
    MORLA_TRY_ASSIGN(std::optional<TrackSizings> gutter,
                     foundations::args::take_named<foundations::args::TrackSizingsCast>(a, "gutter"));
    // The size before and after shows whether the argument was given: if it grows from 2 to 3, the
    // column gutter was set and `gutter` must not override it.
    std::size_t before = out.size();
    MORLA_TRY((detail::set_rule_fields<E, 3>(out, a)));
    // The value is copied, since the row gutter below may use it too.
    if (out.size() == before && gutter) out.push(el::property<E, 3>(*gutter));
    // Has to be taken again, because the column gutter may have added a property. With the old
    // size, that one would be mistaken for a given row gutter.
    before = out.size();
    MORLA_TRY((detail::set_rule_fields<E, 4>(out, a)));
    if (out.size() == before && gutter) out.push(el::property<E, 4>(std::move(*gutter)));
    MORLA_TRY((detail::set_rule_fields<E, 5, 6, 7, 8>(out, a)));
    return out;
}

template <class F>
foundations::scope::Scope GridLikeElem<F>::scope() {
    using foundations::content::element_of;
    using foundations::func::Func;
    foundations::scope::Scope s;
    s.define_func("cell", Func::element(element_of<CellElem<F>>()));
    s.define_func("hline", Func::element(element_of<HLineElem<F>>()));
    s.define_func("vline", Func::element(element_of<VLineElem<F>>()));
    s.define_func("header", Func::element(element_of<HeaderElem<F>>()));
    s.define_func("footer", Func::element(element_of<FooterElem<F>>()));
    return s;
}

template <class F>
void GridLikeElem<F>::hash_internal(morla_utils::Hasher& h) const {
    // A family without a summary skips this at compile time.
    if constexpr (!std::is_same_v<typename F::Summary, NoSummary>)
        foundations::field_value::field_hash(summary, h);
    h.write_bool(cells_resolved);
    // The flag separates an element without a resolved grid from one that has it; only the latter
    // is followed by the grid's own hash.
    h.write_bool(static_cast<bool>(grid));
    if (grid) cell_grid_hash(*grid, h);
}

namespace detail {

template <class F, class E>
diag::SourceResult<Content> finish_section(E e, args::Args& a) {
    // Uses `F::ItemCast` where the grid itself uses `F::ChildCast`: the rules for what may stand
    // inside a section are chosen by this type.
    MORLA_TRY_ASSIGN(auto children, args::take_all_positional<typename F::ItemCast>(a));
    e.children.family = &family_records_of<F>();
    e.children.items.reserve(children.size());
    for (Content& c : children) e.children.push_back(std::move(c));
    return foundations::content::content_new(std::move(e));
}

}  // namespace detail

template <class F>
diag::SourceResult<Content> HeaderElem<F>::construct(engine::Engine&, foundations::args::Args& a) {
    HeaderElem e;
    // The named fields must be taken before `finish_section`, which consumes the positional
    // arguments and moves the element into content.
    MORLA_TRY((detail::construct_fields<HeaderElem, 0, 1>(e, a)));
    return detail::finish_section<F>(std::move(e), a);
}

template <class F>
diag::SourceResult<Content> FooterElem<F>::construct(engine::Engine&, foundations::args::Args& a) {
    FooterElem e;
    MORLA_TRY((detail::construct_fields<FooterElem, 0>(e, a)));
    return detail::finish_section<F>(std::move(e), a);
}

template <class F>
diag::SourceResult<foundations::styles::Styles> CellElem<F>::set_rule(engine::Engine&,
                                                                      foundations::args::Args& a) {
    using E = CellElem<F>;
    using foundations::styles::Property;
    foundations::styles::Styles out;
    // Field 0 is left out, so a set rule for cells can't give it.
    MORLA_TRY((detail::set_rule_fields<E, 1, 2, 3, 4, 5, 6, 7, 8, 9>(out, a)));
    const ElementRecord& elem = foundations::content::element_of<E>();
    // Internal properties are numbered after the declared fields. With a field count of 10, a
    // family with cell roles uses 10 for the role and 11 for the flag, while one without uses 10
    // for the flag. Both are pushed even if the rule had no arguments, so the result is never
    // empty.
    std::uint8_t internal = static_cast<std::uint8_t>(el::detail::field_count<E>());
    if constexpr (F::kCellHasRole) out.push(Property::make(elem, internal++, typename F::CellRole()));
    out.push(Property::make(elem, internal, false));
    return out;
}

template <class F>
void CellElem<F>::hash_internal(morla_utils::Hasher& h) const {
    // Guarded at compile time, so `kind` needs to exist only in families whose cells have a role.
    if constexpr (F::kCellHasRole) foundations::field_value::field_hash(kind, h);
    h.write_bool(is_repeated);
}

// A cell of the family with that body and the body's span.
template <class F>
Content new_cell_of(Content body) {
    // Read before the body is moved into the cell. The new cell then reports the same source
    // position as the content it wraps.
    const morla_syntax::Span span = body.span();
    CellElem<F> cell;
    cell.body = std::move(body);
    Content out = foundations::content::content_new(std::move(cell));
    out.set_span(span);
    return out;
}

template <class F>
const GridFamilyRecords& family_records_of() {
    using foundations::content::element_of;
    // One object for each family, built on first use and never replaced, so its address can be
    // stored in children. The initialisers are positional and must follow the field order of
    // `GridFamilyRecords`: four of them are record pointers of the same form, and swapping two
    // would compile but misclassify children.
    static const GridFamilyRecords records{F::kName,
                                           &element_of<HeaderElem<F>>(),
                                           &element_of<FooterElem<F>>(),
                                           &element_of<CellElem<F>>(),
                                           &element_of<HLineElem<F>>(),
                                           &element_of<VLineElem<F>>(),
                                           &new_cell_of<F>};
    return records;
}

}  // namespace morla_library::layout::grid
