// dvx-md2mrl FILE.md [--plain] [--pdf OUT.pdf] [--show-front-matter] [--title-from-filename] [--math-source]
//            [--pdf-ua]
//
// Emits a Markdown file as the engine does (decoded, images beside it
// resolved against its folder) and prints the Morla source, or with --plain
// its plain text. --pdf compiles the source as dvx-render does, with the
// images mounted under /inputs/ and the math fallback, writes the PDF and
// prints "warning CODE name=value..." for the emitter's and the checks'
// warnings; a failure prints "error", "hint" and "ranges" lines and exits 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "dorvex_core/warning_view.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_engine/math_fallback.hpp"
#include "dorvex_render/diagnose.hpp"
#include "dorvex_render/export.hpp"
#include "dorvex_text/decode.hpp"
#include "failure.hpp"
#include "morla_utils/panic.hpp"
#include "mrl_tools/main_stack.hpp"
#include "tool_io.hpp"

namespace {

constexpr const char* kUsage =
    "usage: dvx-md2mrl FILE.md [--plain] [--pdf OUT.pdf] [--show-front-matter] [--title-from-filename] "
    "[--math-source] [--pdf-ua]\n";

// The view is always made in English; this tool has no language option.
void print_warning(const dorvex_core::Warning& w) {
    const auto view = dorvex_core::warning_view::warning_view(w, dorvex_core::i18n::Lang::En);
    std::cout << "warning " << view.code;
    for (const auto& [name, value] : view.vars) std::cout << " " << name << "=" << value;
    std::cout << "\n";
}

// Answers 2 for a command line it can't use and 1 when the input can't be read or the PDF can't be
// written.
int run(int argc, char** argv) {
    const char* input = nullptr;
    const char* pdf = nullptr;
    bool plain = false;
    dorvex_core::options::ConvertOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--plain") {
            plain = true;
        } else if (a == "--pdf" && i + 1 < argc && !pdf) {
            // Taken once and with a word after it. A second "--pdf", or one at the very end, falls
            // through to the test for "--" below and gets the usage line.
            pdf = argv[++i];
        } else if (a == "--show-front-matter") {
            options.md_front_matter = dorvex_core::options::FrontMatter::Show;
        } else if (a == "--title-from-filename") {
            options.title_from_filename = true;
        } else if (a == "--math-source") {
            options.math = dorvex_core::options::MathMode::Source;
        } else if (a == "--pdf-ua") {
            options.pdf_ua = true;
        } else if (a.starts_with("--") || input) {
            // Reached by an unknown option and by a second file name.
            std::cerr << kUsage;
            return 2;
        } else {
            input = argv[i];
        }
    }
    // The two outputs exclude each other: the plain text is printed and the run ends before a
    // document is put together.
    if (!input || (plain && pdf)) {
        std::cerr << kUsage;
        return 2;
    }
    auto bytes = dvx_core_tool::read_input_file(input);
    if (!bytes) return 1;
    const dorvex_text::DecodedText decoded = dorvex_text::decode_text(std::move(*bytes), std::nullopt);
    const std::filesystem::path path(input);
    dorvex_emit::markdown::MarkdownSource source;
    // For "notes/plan.md" the name is "plan" and the folder is the full path of "notes". Making
    // the path absolute first matters for a bare "plan.md", whose parent would otherwise be empty.
    source.name = path.stem().string();
    source.folder = std::filesystem::absolute(path).parent_path();
    dorvex_emit::EmittedBody body =
        dorvex_emit::markdown::emit_markdown(decoded.text, source, options, dorvex_emit::EmitContext{});
    // Has to come before assemble_document, which is given `body` by move.
    if (plain) {
        std::cout << body.plain;
        return 0;
    }
    // With its extension this time: "plan.md" where the source's name above is "plan".
    const std::string file_name = path.filename().string();
    dorvex_emit::Document doc = dorvex_emit::assemble_document(std::move(body), options, file_name);
    // Without "--pdf" nothing is compiled and the document's warnings are not printed, so standard
    // output holds the source alone.
    if (!pdf) {
        std::cout << doc.text;
        return 0;
    }
    dorvex_render::RenderSettings settings;
    auto compiled = dorvex_engine::compile_with_math_fallback(doc, settings);
    // Printed after the compile, as they stand in `doc` by then, and before its result is tested,
    // so a failed compile still shows them.
    for (const dorvex_core::Warning& w : doc.warnings) print_warning(w);
    if (compiled.is_err()) return dvx_render_tool::print_failure(compiled.error());
    // These are bare strings without a code, so the line is built by hand in the shape
    // print_warning uses.
    for (const std::string& w : compiled.value().warnings) std::cout << "warning compile text=" << w << "\n";
    // These checks read the compiled document, so they can run only once the compile has
    // succeeded.
    const auto found = dorvex_render::diagnose::collect_template_warnings(
        compiled.value().document, dorvex_render::diagnose::CheckLimits{});
    for (const dorvex_core::Warning& w : found.warnings) print_warning(w);
    dorvex_render::ExportSwitches switches;
    // The exporter has a switch of its own; the emitter and assemble_document were given the same
    // option earlier, and the two must agree.
    switches.pdf_ua = options.pdf_ua;
    auto out = dorvex_render::export_pdf(compiled.value(), switches);
    // The warnings are out by now, so an export error is printed after them.
    if (out.is_err()) return dvx_render_tool::print_failure(out.error());
    // The output is first touched here, so a failure in any earlier step leaves a PDF already at
    // that path as it was.
    return dvx_core_tool::write_output_file(pdf, out.value()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return mrl_tools::run_guarded_on_main_stack(&run, argc, argv); }
