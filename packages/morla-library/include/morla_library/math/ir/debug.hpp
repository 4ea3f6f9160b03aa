#pragma once
// The developer form of a math item tree: one line per item, two spaces
// deeper per level, children led by their slot. Every IR test reads it.
#include <functional>
#include <string>

#include "morla_library/math/ir/item.hpp"

namespace morla_library::math::ir {

// "L:C" of a span, or empty when it has no place to show.
using SpanPosition = std::function<std::string(Span)>;

// The tree with a trailing newline per line; the root is not indented.
std::string math_ir_debug(const MathItem& root, const SpanPosition& position = {}, std::size_t indent = 0);

}  // namespace morla_library::math::ir
