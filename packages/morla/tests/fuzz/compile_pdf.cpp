// Fuzz target of the whole compile: any text, made valid UTF-8, is compiled
// as a markup file and exported to PDF as mrl-compile does (evaluation,
// realisation, the compile loop over layout, export, tagged for inputs of odd
// length), with a step limit, an allocation budget, the stack the evaluator
// is sized for and the engine's page limit. Layout runs on the calling
// thread, so that the step limit bounds the closures it calls too. Each input
// must end with a PDF or with errors: a crash, a broken invariant or an
// "internal error" among the diagnostics is a fault; running out of the
// budget is not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "font_world.hpp"
#include "fuzz_support.hpp"
#include "morla/document.hpp"
#include "morla_eval/vm.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_pdf/export.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"
#include "platform_memo/memo.hpp"

namespace {

namespace diag = morla_library::diag;

// Steps of one compile, all passes together: far more than any seed needs,
// few enough that an endless loop ends within milliseconds.
constexpr std::uint64_t kSteps = 50'000;

void fault(const std::string& what) {
    std::fprintf(stderr, "compile_pdf: %s\n", what.c_str());
    std::abort();
}

void check_diagnostics(const diag::DiagnosticList& list) {
    for (const diag::Diagnostic& d : list) {
        const std::string message = d.message.to_string();
        if (message.starts_with("internal error")) fault(message);
    }
}

void compile_to_pdf(const std::string& text) {
    const morla_test::FontWorld world;
    const morla_syntax::Source source = morla_test::main_source(text);
    diag::Sink sink;
    const morla_eval::vm::StepLimit limit(kSteps);
    auto document = morla::compile_document(world, source, sink);
    check_diagnostics(diag::sink_into_warnings(std::move(sink)));
    if (document.is_err()) {
        check_diagnostics(document.error());
        return;
    }
    // Inputs of odd length are exported tagged, so that the tagging pass sees
    // the same documents as the plain export.
    morla_pdf::PdfOptions options;
    options.tagged = text.size() % 2 == 1;
    auto pdf = morla_pdf::export_document(document.value(), options);
    if (pdf.is_err()) {
        check_diagnostics(pdf.error());
        return;
    }
    if (!pdf.value().starts_with("%PDF-")) fault("the export is no PDF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Fonts and the library are built by the first input and kept; the
    // budget is for them and what one input makes.
    static const bool set_up = [] {
        fuzz_budget::g_budget = std::size_t(1) << 30;
        morla_layout::set_layout_threads(1);
        return true;
    }();
    (void)set_up;
    const std::string text =
        fuzz_support::valid_text(std::string_view(reinterpret_cast<const char*>(data), size));
    morla_utils::run_with_main_stack([&] {
        try {
            compile_to_pdf(text);
        } catch (const std::bad_alloc&) {
            // The budget ran out: the job fails, as it would for the tool.
        } catch (const morla_library::foundations::ValueLimitError&) {
            // The document's own value past what the walks take, met outside
            // an evaluation (in layout, say): the job fails with its message.
        } catch (const morla_utils::InternalError& e) {
            fault("internal error: " + e.message());
        }
    });
    platform_memo::evict(0);
    return 0;
}
