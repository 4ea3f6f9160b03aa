/*
 * Describes a root with an optional index as one element type, and declares a native function
 * record that builds the square root from the same type. The two differ only in whether the index
 * is written, so code that handles `RootElem` covers both.
 */
#pragma once
// Roots: a radicand under a radical sign, with an optional index; and
// square roots.
#include <optional>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/math/math.hpp"

namespace morla_library::math::root {

using foundations::content::Content;
namespace el = foundations::element;

struct RootElem {
    // The outer optional says whether an index was given, the inner one whether there is one.
    // `root(3, x)` holds 3 inside both layers; an explicit none fills only the outer layer and so
    // overrides a set rule; `sqrt` leaves the outer layer empty.
    std::optional<std::optional<Content>> index;
    Content radicand = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "root",
                                           .title = "Root",
                                           .docs = "A general root.\n\n```example\n$ root(3, x) $\n```",
                                           .source_path = "math/root",
                                           .type_name = "RootElem"};
    // The index stands before the radicand, the order in which `root(3, x)` writes them.
    static constexpr auto kFields = std::tuple{
        el::Settable<&RootElem::index, foundations::args::OptionalContentCast,
                     [] { return std::optional<Content>(); }>{"index", "Which root of the radicand to take.",
                                                              true},
        el::Required<&RootElem::radicand, foundations::args::ContentCast>{"radicand",
                                                                          "The expression to take the root "
                                                                          "of."},
    };

    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// `sqrt`: a root without index (left unset, so a set rule's index
// applies).
extern const foundations::native::NativeFuncRecord kSqrt;

}  // namespace morla_library::math::root

MORLA_DECLARE_ELEMENT(morla_library::math::root::RootElem)
