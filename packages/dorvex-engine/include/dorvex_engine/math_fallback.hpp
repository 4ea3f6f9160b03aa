#pragma once
// A converted document compiled in at most three passes: formulas whose
// typesetting holds the errors are put back as source between passes.
#include <functional>

#include "dorvex_emit/document.hpp"
#include "dorvex_render/compile.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_engine {

using CompileResult = morla_utils::Result<dorvex_render::Compiled, dorvex_render::RenderFailure>;
using DocumentCompiler = std::function<CompileResult(const dorvex_emit::Document&)>;

inline constexpr int kMaxMathPasses = 3;

// Pass 1 compiles the document; a failure with errors inside formula marks
// remembers those formulas as failed and compiles a copy with them as
// source; pass 2 does the same but puts every formula back; pass 3's failure
// stands. A failure outside every mark is returned as it is. On success
// `document` becomes the copy that compiled, its math_fallback count raised.
CompileResult compile_with_math_fallback(dorvex_emit::Document& document, const DocumentCompiler& compile);

// The same through the bridge, with the document's inputs mounted under
// /inputs/.
CompileResult compile_with_math_fallback(dorvex_emit::Document& document,
                                         const dorvex_render::RenderSettings& settings);

}  // namespace dorvex_engine

namespace dorvex_engine::math_fallback {

// The document's inputs as world files, the n-th (from 0) at
// "/inputs/{n}.{extension}" with the extension's letters and digits in lower
// case; the bytes are shared. An input the emitter registered at another path
// gives the detail of the mismatch.
morla_utils::Result<std::vector<dorvex_render::world::InputFile>, std::string> world_files(
    const dorvex_emit::Document& document);

}  // namespace dorvex_engine::math_fallback
