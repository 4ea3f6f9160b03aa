#pragma once
// The global functions that belong to the runtime rather than to a data
// type: `assert` (with `assert.eq` and `assert.ne` in its scope), `panic`,
// `eval` and `target`. `repr` (repr.hpp) and the `path` constructor
// (path.hpp) live with their types.
//
// Every call entry reads its parameters, finishes the argument list and then
// runs its body; a failing body is reported at the span of the whole list.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::foundations::styles {
struct StyleChain;
}
namespace morla_library::foundations::dict {
class Dict;
}
namespace morla_syntax::lexer {
enum class LexMode : std::uint8_t;
}

namespace morla_library::foundations {

// ---- bodies ---------------------------------------------------------------------

// The text of a string or symbol, copied out of the shared string (the cast
// of `eval`'s source); the cast error names `str` otherwise.
std::string owned_text_from_str(Str s);
diag::HintedResult<std::string> eval_source_from_value(Value v);

// `eval`: the text evaluated in `mode` through the engine's string evaluator,
// with every entry of `names` bound in a new scope, every node of the text at
// `span` (the source argument).
diag::SourceResult<Value> eval_impl(native::Engine& engine, const native::Context& context,
                                    std::string_view source, morla_syntax::Span span,
                                    morla_syntax::lexer::LexMode mode, const dict::Dict& names);

// "panicked", or "panicked with: " and the values joined by ", " (a string
// as its text, anything else as its representation). Always fails.
diag::HintedString panic_impl(std::span<const Value> values);

// The export target in force in the chain: its newest `target` property of
// the target element, else "paged".
target::Target target_from_styles(const styles::StyleChain& chain);

// ---- the records -----------------------------------------------------------------

// `assert` (its scope holds `eq` and `ne`), `assert::eq`, `assert::ne`,
// `panic`, `eval`, `target`.
extern const native::NativeFuncRecord kAssert, kAssertEq, kAssertNe, kPanic, kEval, kTarget;

}  // namespace morla_library::foundations
