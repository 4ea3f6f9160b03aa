#pragma once
// Resolution: the body of an equation becomes one math item. Content is
// realised in math mode and each styled piece dispatched by its element.
#include <cstddef>
#include <vector>

#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/math/ir/item.hpp"

namespace morla_library::math::ir {

using realize::RealizeArenas;

// Elements nested inside each other before "maximum math nesting depth
// exceeded"; layout relies on the bound for its own recursion.
inline constexpr std::size_t kMaxMathDepth = 256;
// Elements one equation may resolve: content that shares its parts (a loop
// that doubles a fraction) unfolds into every use, so the count, not the
// size of the value, is what bounds the work.
inline constexpr std::size_t kMaxMathElements = 1'000'000;
// More primes than this are an error rather than one frame each.
inline constexpr std::uint64_t kMaxPrimes = 1000;

struct MathResolveContext {
    MathResolveContext(engine::Engine& e, introspection::locator::Locator locator, RealizeArenas& a) noexcept
        : locator(locator), engine(e), arenas(a) {}

    introspection::locator::SiblingLocator locator;  // counts the uses of each key
    engine::Engine& engine;
    RealizeArenas& arenas;
    std::vector<MathItem> items;  // resolvers push here
    std::size_t depth = 0;
    std::size_t elements = 0;  // levels entered so far
};

// The items of an equation's body under `styles` (which must outlive the
// result; the arenas too).
diag::SourceResult<MathItem> create_math_ir(const Content& equation, engine::Engine& engine,
                                            introspection::locator::Locator locator, RealizeArenas& arenas,
                                            const StyleChain& styles);

// One item for one content: a lone item as it is, else the processed run
// as a group or as lines. `styles` must live as long as the arenas.
diag::SourceResult<MathItem> math_ir_resolve_item(MathResolveContext& ctx, const Content& content,
                                                  const StyleChain& styles);
// Realises the content in math mode and pushes the items of each piece.
diag::SourceResult<void> resolve_dispatch(MathResolveContext& ctx, const Content& content,
                                          const StyleChain& styles);

// One nesting level for as long as it lives: "maximum math nesting depth
// exceeded" at the limit, "too many elements in math" past the element
// budget, else the level counted.
diag::SourceResult<void> enter_math_level(MathResolveContext& ctx, Span span);
struct MathLevelGuard {
    std::size_t& depth;
    ~MathLevelGuard() { --depth; }
};

inline void push_item(MathResolveContext& ctx, MathItem item) { ctx.items.push_back(std::move(item)); }

// Stores made-up content; the reference lives as long as the arenas.
const Content& content_arena_alloc(RealizeArenas& arenas, Content content);
// The chain with one entry in front, stored in the arenas.
const StyleChain& chain_styles(RealizeArenas& arenas, const StyleChain& chain,
                               foundations::styles::Property entry);
// A two-entry list in the arenas, in that order.
const foundations::styles::Styles& alloc_style_pair(RealizeArenas& arenas,
                                                    foundations::styles::Property first,
                                                    foundations::styles::Property second);
// The chain with the pair in front, stored in the arenas.
const StyleChain& chain_style_pair(RealizeArenas& arenas, const StyleChain& chain,
                                   foundations::styles::Property first, foundations::styles::Property second);

// The location of made-up content for a span: keyed by the span's hash.
Location math_location(MathResolveContext& ctx, Span span);

}  // namespace morla_library::math::ir

namespace morla_library::math {
// Layout and the HTML target reach the entry as `math::create_math_ir`.
using ir::create_math_ir;
}  // namespace morla_library::math
