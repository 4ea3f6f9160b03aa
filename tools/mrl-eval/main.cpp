// mrl-eval [--realize | --introspect | --math-ir | --html] FILE
//
// Evaluates a Morla file (its folder is the project root for imports and
// reads) and prints the representation of the content it produced, or its
// errors; warnings are printed either way. With --realize the content is
// realised as a document and each styled piece is printed on a line of its
// own: its structure, then the styles it carries. With --introspect the
// document is realised pass after pass, every located element placed on page
// 1, until it converges, and the last pass's pieces are printed; the
// convergence warnings come with the other warnings. With --math-ir the
// document is realised as with --realize and every equation is printed with
// its math item tree. With --html the file is evaluated with the `html`
// module, realised for the HTML target pass after pass, and its tree of
// HTML elements is printed, one node a line. Exits with 0 when there was no
// error, 1 when there was one, 2 on wrong usage.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "morla/html_document.hpp"
#include "morla/introspect_driver.hpp"
#include "morla_eval/foundations_library.hpp"
#include "morla_eval/lib.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_realize/realize.hpp"
#include "morla_syntax/lines.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/panic.hpp"
#include "mrl_tools/diagnostics.hpp"
#include "mrl_tools/file_world.hpp"
#include "mrl_tools/main_file.hpp"
#include "mrl_tools/main_stack.hpp"

namespace {

using morla_library::diag::Diagnostic;
using morla_syntax::Span;

}  // namespace

namespace {

int run(int argc, char** argv) {
    const bool realize = argc == 3 && std::string_view(argv[1]) == "--realize";
    const bool introspect = argc == 3 && std::string_view(argv[1]) == "--introspect";
    const bool math_ir = argc == 3 && std::string_view(argv[1]) == "--math-ir";
    const bool html = argc == 3 && std::string_view(argv[1]) == "--html";
    if (argc != 2 && !realize && !introspect && !math_ir && !html) {
        std::cerr << "usage: mrl-eval [--realize | --introspect | --math-ir | --html] FILE\n";
        return 2;
    }
    const char* path = argv[argc - 1];
    try {
        const std::optional<mrl_tools::MainFile> opened = mrl_tools::open_main_file(path);
        if (!opened) return 1;
        const mrl_tools::FileWorld& world = *opened->world;
        const morla_syntax::Source& source = opened->source;
        morla_library::diag::Sink sink;
        if (introspect || html) {
            auto shown = html ? morla::html_document_debug(world, source, sink)
                              : morla::introspect_document_debug(world, source, sink);
            morla_library::diag::SinkDiagnostics left =
                morla_library::diag::sink_into_diagnostics(std::move(sink));
            if (shown.is_ok()) std::cout << shown.value();
            if (shown.is_err()) {
                for (const Diagnostic& d : shown.error()) mrl_tools::print_diagnostic(world, d);
            }
            for (const Diagnostic& d : left.delayed) mrl_tools::print_diagnostic(world, d);
            for (const Diagnostic& d : left.warnings) mrl_tools::print_diagnostic(world, d);
            return shown.is_err() || !left.delayed.empty() ? 1 : 0;
        }
        const morla_library::engine::Route route;
        auto module = morla_eval::eval(world, morla_eval::foundations_library(), morla_eval::Traced(), sink,
                                       route, source);
        morla_library::diag::DiagnosticList realize_errors;
        std::optional<std::string> pieces;
        if (module.is_ok() && (realize || math_ir)) {
            auto realized = math_ir ? morla_realize::math_ir_document_debug(
                                          morla_eval::eval_routines(), world, sink, module.value().content())
                                    : morla_realize::realize_document_debug(
                                          morla_eval::eval_routines(), world, sink, module.value().content());
            if (realized.is_ok()) {
                pieces = std::move(realized).value();
            } else {
                realize_errors = std::move(realized).error();
            }
        }
        morla_library::diag::SinkDiagnostics left =
            morla_library::diag::sink_into_diagnostics(std::move(sink));
        bool failed = !left.delayed.empty() || !realize_errors.empty();
        if (module.is_ok() && (realize || math_ir)) {
            if (pieces) std::cout << *pieces;
            for (const Diagnostic& d : realize_errors) mrl_tools::print_diagnostic(world, d);
        } else if (module.is_ok()) {
            std::cout << morla_library::foundations::content::content_repr(module.value().content()).view()
                      << "\n";
        } else {
            failed = true;
            for (const Diagnostic& d : module.error()) mrl_tools::print_diagnostic(world, d);
        }
        for (const Diagnostic& d : left.delayed) mrl_tools::print_diagnostic(world, d);
        for (const Diagnostic& d : left.warnings) mrl_tools::print_diagnostic(world, d);
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) { return mrl_tools::run_on_main_stack(&run, argc, argv); }
