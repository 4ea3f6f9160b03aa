#pragma once
// Resolution of attachments and of the wrappers that steer them: `scripts`,
// `limits` and `stretch`.
#include <array>
#include <optional>

#include "morla_library/math/ir/resolve.hpp"

namespace morla_library::math::ir {

// One nesting level's values of the six positions (t, b, tl, tr, bl, br),
// linked to the level outside it; null is outside the outermost.
struct AttachSlots {
    AttachSlots* outer = nullptr;
    std::array<std::optional<Content>, 6> values;
};

// The item of an attachment element. `outer` holds the levels around it
// (null for an outermost element); `carried` is on when an outer `t` has no
// `tr` between it and here. Each self-call for a nested base counts toward
// the context's nesting depth.
diag::SourceResult<MathItem> resolve_attach(MathResolveContext& ctx, const Content& elem, AttachSlots* outer,
                                            bool carried, const StyleChain& styles);

diag::SourceResult<void> resolve_scripts(MathResolveContext& ctx, const Content& elem,
                                         const StyleChain& styles);
diag::SourceResult<void> resolve_limits(MathResolveContext& ctx, const Content& elem,
                                        const StyleChain& styles);
diag::SourceResult<void> resolve_stretch(MathResolveContext& ctx, const Content& elem,
                                         const StyleChain& styles);

}  // namespace morla_library::math::ir
