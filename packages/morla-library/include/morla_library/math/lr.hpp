#pragma once
// Left/right groups: delimiters scaled to the height of what they enclose.
#include <optional>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/math/math.hpp"

namespace morla_library::math::lr {

using foundations::content::Content;
using layout::Rel;
namespace el = foundations::element;

struct LrElem {
    std::optional<Rel> size;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "lr",
        .title = "Left/Right",
        .docs =
            "Scales delimiters.\n\nWhile matched delimiters scale by default, this can be used to scale "
            "unmatched delimiters and to control the delimiter scaling more precisely.",
        .source_path = "math/lr",
        .type_name = "LrElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&LrElem::size, foundations::args::RelCast,
                     [] { return Rel::from_ratio(layout::Ratio::one()); }>{
            "size", "The size of the brackets, relative to the height of the wrapped content."},
        el::Required<&LrElem::body, foundations::args::ContentCast>{"body",
                                                                    "The delimited content, including the "
                                                                    "delimiters."},
    };

    // `size`, then every positional argument: the first is the body, each
    // further one is joined on after a "," symbol; none gives an empty body.
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// A delimiter inside an `lr` group that scales with it.
struct MidElem {
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "mid",
        .title = "Mid",
        .docs =
            "Scales delimiters vertically to the nearest surrounding `{lr()}` group.\n\n```example\n"
            "$ { x mid(|) sum_(i=1)^n w_i|f_i (x)| < 1 } $\n```",
        .source_path = "math/lr",
        .type_name = "MidElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&MidElem::body, foundations::args::ContentCast>{"body", "The content to be scaled."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// `body` between the two delimiters in one `lr`; `size` set only when given.
// The result carries the body's span.
Content lr_wrap_delimiters(Content body, char32_t left, char32_t right, std::optional<Rel> size);

// `floor` (⌊ ⌋) and `ceil` (⌈ ⌉): reached by calling the symbols ⌊ and ⌈.
extern const foundations::native::NativeFuncRecord kFloor, kCeil;
// `round` (⌊ ⌉), `abs` (| |) and `norm` (‖ ‖): functions of the `math` scope.
extern const foundations::native::NativeFuncRecord kRound, kAbs, kNorm;

// Lets symbols be called as the math functions they stand for (delimiter
// pairs, floor and ceil, accents): the math module's definer installs them
// (again, it changes nothing).
void install_symbol_calls();

}  // namespace morla_library::math::lr

MORLA_DECLARE_ELEMENT(morla_library::math::lr::LrElem)
MORLA_DECLARE_ELEMENT(morla_library::math::lr::MidElem)
