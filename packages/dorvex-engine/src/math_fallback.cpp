// The compile with math fallback.
#include "dorvex_engine/math_fallback.hpp"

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

CompileResult compile_with_math_fallback(dorvex_emit::Document& document, const DocumentCompiler& compile) {
    CompileResult result = compile(document);
    dorvex_emit::Document current;
    bool reverted = false;
    for (int pass = 1; pass < kMaxMathPasses && result.is_err(); ++pass) {
        const dorvex_emit::Document& failed = reverted ? current : document;
        const std::vector<dorvex_emit::mrl::Range> spans = error_spans(result.error());
        const std::vector<std::size_t> at_fault = dorvex_emit::math::formulas_at_fault(failed, spans);
        if (at_fault.empty()) break;
        for (std::size_t i : at_fault) dorvex_emit::math::remember_failed_formula(failed.marks[i].tex);
        dorvex_emit::Document next = failed;
        if (pass == 1)
            dorvex_emit::math::revert_formulas(next, at_fault);
        else
            dorvex_emit::math::revert_all_formulas(next);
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
        inputs.reserve(doc.inputs.size());
        for (const dorvex_emit::InputFile& f : doc.inputs)
            inputs.push_back({dorvex_render::world::virtual_path(f.path), f.bytes});
        return dorvex_render::compile_with_world(doc.text, std::move(inputs), settings);
    });
}

}  // namespace dorvex_engine
