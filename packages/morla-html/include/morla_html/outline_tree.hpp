#pragma once
// The nesting of an outline's entries, for outlines written as nested lists.
#include <cstdint>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/styles/styles.hpp"

namespace morla_html {

// One entry of the tree; children come after their parent, so `children`
// index into the same list with larger indices.
struct OutlineNode {
    morla_library::foundations::content::Content entry;
    std::uint64_t level = 1;
    std::vector<std::size_t> children;
};

struct OutlineTree {
    std::vector<OutlineNode> nodes;  // in document order
    std::vector<std::size_t> top;    // the top list
};

// The outline's included entries nested by level. An excluded entry (not
// outlined, or deeper than `depth`) closes the nesting below its level:
// what follows nests no deeper than the entry above it. Built along the
// rightmost path, so each entry costs what its level change costs.
morla_library::diag::SourceResult<OutlineTree> outline_build_tree(
    const morla_library::foundations::content::Content& outline, morla_library::engine::Engine& engine,
    const morla_library::foundations::styles::StyleChain& styles);

// The nesting alone, for levels and whether each is included.
OutlineTree outline_nest(std::vector<morla_library::foundations::content::Content> entries,
                         const std::vector<std::uint64_t>& levels, const std::vector<bool>& included);

}  // namespace morla_html
