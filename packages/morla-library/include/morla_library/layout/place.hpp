/*
 * Declares two elements that share one source path: one holds a body with its alignment, scope,
 * float flag, clearance and offsets, the other holds nothing and works by its presence alone.
 * Optional members keep "not given" apart from a given value, and `kFields` supplies the default
 * for each of them.
 */
#pragma once
// `place` puts content at a position relative to its container, overlaid or
// floating; `flush` (reached as `place.flush`) asks the layout to place all
// pending floats first.
#include <optional>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/layout/grid/per_cell.hpp"
#include "morla_library/model/figure.hpp"

namespace morla_library::layout::place {

namespace el = foundations::element;
namespace args = foundations::args;
using foundations::content::Content;
using foundations::enums::PlacementScope;
using foundations::smart::Smart;

struct PlaceElem {
    // Two layers of absence meet here: an empty optional means no alignment was given, while a set
    // one may still hold an explicit auto. The default is the custom value `Start`, not auto,
    // which fits a `float` default of false, since auto is only for floating placement.
    std::optional<Smart<Alignment>> alignment;
    // The trailing underscore keeps this member apart from the static function `scope()` below; a
    // class cannot have both under one name.
    std::optional<PlacementScope> scope_;
    // `float` is a C++ keyword, so the member needs the underscore, while the argument keeps the
    // plain name through its string in `kFields`.
    std::optional<bool> float_;
    std::optional<Length> clearance;
    std::optional<Rel> dx;
    std::optional<Rel> dy;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "place",
        .title = "Place",
        .docs = "Places content relative to its parent container, overlaid or floating.",
        .source_path = "layout/place",
        .type_name = "PlaceElem"};
    // The default clearance is font-relative: 1.5 em comes to 15pt at a font size of 10pt. Both
    // offsets default to a zero `Rel`, so content stays where its alignment puts it.
    static constexpr auto kFields = std::tuple{
        el::Settable<&PlaceElem::alignment, args::SmartAlignmentCast,
                     [] { return Smart<Alignment>::custom(Alignment::horizontal(HAlignment::Start)); }>{
            "alignment",
            "Relative to which position in the parent container to place the content; auto is only "
            "available for floating placement.",
            true},
        el::Settable<&PlaceElem::scope_, args::PlacementScopeCast, [] { return PlacementScope::Column; }>{
            "scope", "Relative to which containing scope something is placed."},
        el::Settable<&PlaceElem::float_, args::BoolCast, [] { return false; }>{
            "float", "Whether the placed content floats to the top or bottom, displacing in-flow content."},
        el::Settable<&PlaceElem::clearance, args::LengthCast, [] { return Length::from_em(Em(1.5)); }>{
            "clearance", "The spacing between floating content and the in-flow content."},
        el::Settable<&PlaceElem::dx, args::RelCast, [] { return Rel(); }>{
            "dx", "The horizontal displacement of the placed content."},
        el::Settable<&PlaceElem::dy, args::RelCast, [] { return Rel(); }>{
            "dy", "The vertical displacement of the placed content."},
        el::Required<&PlaceElem::body, args::ContentCast>{"body", "The content to place."},
    };

    static foundations::scope::Scope scope();
    static const void* capability(foundations::content::CapabilityId id) noexcept;
};

struct FlushElem {
    static constexpr el::ElementInfo kInfo{.name = "flush",
                                           .title = "Flush",
                                           .docs = "Asks the layout to place all pending floating content.",
                                           .source_path = "layout/place",
                                           .type_name = "FlushElem"};
    // The tuple is empty because the element takes no arguments of its own.
    static constexpr auto kFields = std::tuple{};
};

}  // namespace morla_library::layout::place

MORLA_DECLARE_ELEMENT(morla_library::layout::place::PlaceElem)
MORLA_DECLARE_ELEMENT(morla_library::layout::place::FlushElem)
