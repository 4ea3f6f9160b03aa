// The compile with math fallback.
#include "dorvex_engine/math_fallback.hpp"

#include <string>
#include <vector>

#include "dorvex_emit/math/formulas.hpp"

namespace dorvex_engine {

namespace {

std::vector<dorvex_emit::mrl::Range> error_spans(const dorvex_render::RenderFailure& failure) {
    std::vector<dorvex_emit::mrl::Range> spans;
    spans.reserve(failure.error_ranges.size());
    for (const auto& r : failure.error_ranges) spans.push_back({r.start, r.end});
    return spans;
}

}  // namespace

// Compiles and, on failure, turns formulas back and tries again: first the ones at fault, then
// every formula. `document` is replaced only when a retry succeeds; otherwise it stays as it was
// and the last error is returned.
CompileResult compile_with_math_fallback(dorvex_emit::Document& document, const DocumentCompiler& compile) {
    CompileResult result = compile(document);
    dorvex_emit::Document current;
    bool reverted = false;
    // `pass` counts the compiles already made, so there are at most kMaxMathPasses: a value of 3
    // would allow the first one and two retries.
    for (int pass = 1; pass < kMaxMathPasses && result.is_err(); ++pass) {
        // Error ranges point into the text that was just compiled, so they must be matched against
        // that document and not the original.
        const dorvex_emit::Document& failed = reverted ? current : document;
        const std::vector<dorvex_emit::mrl::Range> spans = error_spans(result.error());
        const std::vector<std::size_t> at_fault = dorvex_emit::math::formulas_at_fault(failed, spans);
        // No formula lies at the error, so turning formulas back has nothing to work on and the
        // error stands.
        if (at_fault.empty()) break;
        for (std::size_t i : at_fault) dorvex_emit::math::remember_failed_formula(failed.marks[i].tex);
        dorvex_emit::Document next = failed;
        if (pass == 1)
            dorvex_emit::math::revert_formulas(next, at_fault);
        else
            dorvex_emit::math::revert_all_formulas(next);
        // From the second pass on, `failed` refers to `current`. It must not be read for the old
        // text after this move.
        current = std::move(next);
        reverted = true;
        result = compile(current);
    }
    if (result.is_ok() && reverted) document = std::move(current);
    return result;
}

CompileResult compile_with_math_fallback(dorvex_emit::Document& document,
                                         const dorvex_render::RenderSettings& settings) {
    return compile_with_math_fallback(document, [&](const dorvex_emit::Document& doc) {
        std::vector<dorvex_render::world::InputFile> inputs;
        // Built anew for each compile, because the list is moved into the call.
        inputs.reserve(doc.inputs.size());
        for (const dorvex_emit::InputFile& f : doc.inputs)
            inputs.push_back({dorvex_render::world::virtual_path(f.path), f.bytes});
        return dorvex_render::compile_with_world(doc.text, std::move(inputs), settings);
    });
}

}  // namespace dorvex_engine

namespace dorvex_engine::math_fallback {

// Rebuilds each input's path from its position and extension and refuses the document when the
// emitted path differs. Position 2 with the extension "JPEG" gives "/inputs/2.jpeg".
morla_utils::Result<std::vector<dorvex_render::world::InputFile>, std::string> world_files(
    const dorvex_emit::Document& document) {
    std::vector<dorvex_render::world::InputFile> files;
    files.reserve(document.inputs.size());
    for (std::size_t n = 0; n < document.inputs.size(); ++n) {
        const dorvex_emit::InputFile& f = document.inputs[n];
        std::string path = "/inputs/" + std::to_string(n) + ".";
        // Letters are lowered and characters other than ASCII letters and digits are dropped:
        // "tar.gz" becomes "targz".
        for (char c : f.extension) {
            if (c >= 'A' && c <= 'Z')
                path += static_cast<char>(c - 'A' + 'a');
            else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                path += c;
        }
        if (path != f.path)
            return morla_utils::err("internal: file registered at " + path + ", emitted as " + f.path);
        files.push_back({dorvex_render::world::virtual_path(path), f.bytes});
    }
    return files;
}

}  // namespace dorvex_engine::math_fallback
