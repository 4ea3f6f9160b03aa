// mrl-eval [--realize] FILE
//
// Evaluates a Morla file (its folder is the project root for imports and
// reads) and prints the representation of the content it produced, or its
// errors; warnings are printed either way. With --realize the content is
// realised as a document and each styled piece is printed on a line of its
// own: its structure, then the styles it carries. Exits with 0 when there was no
// error, 1 when there was one, 2 on wrong usage.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "file_world.hpp"
#include "morla_eval/foundations_library.hpp"
#include "morla_eval/lib.hpp"
#include "morla_library/compile_checks.hpp"
#include "morla_library/diag.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_realize/realize.hpp"
#include "morla_syntax/lines.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/panic.hpp"

namespace {

using morla_library::diag::Diagnostic;
using morla_syntax::Span;

// "file:line:col" of a place, as far as it is known.
std::string place(const mrl_eval::FileWorld& world, const morla_library::diag::WideSpan& span) {
    const std::optional<morla_syntax::path::PathId> id = morla_syntax::span::span_id(span.span);
    if (!id || span.span.is_detached()) return "";
    std::string out(morla_syntax::path::vpath_without_slash(morla_syntax::path::path_id_resolve(*id).path));
    auto source = world.source(*id);
    if (source.is_err()) return out;
    auto range = morla_syntax::source::source_precise_range(source.value(), span);
    if (!range) return out;
    auto lc = morla_syntax::lines::lines_byte_to_line_column(
        *morla_syntax::source::source_lines(source.value()), range->start);
    if (!lc) return out;
    return out + ":" + std::to_string(lc->first + 1) + ":" + std::to_string(lc->second + 1);
}

// One diagnostic, written at once (the error stream is unbuffered).
void print(const mrl_eval::FileWorld& world, const Diagnostic& d) {
    const std::string at = place(world, d.span);
    std::string out = at.empty() ? "" : at + ": ";
    out += d.is_error() ? "error: " : "warning: ";
    out += d.message.view();
    out += "\n";
    for (const auto& h : d.hints) {
        out += "  hint: ";
        out += h.text.view();
        out += "\n";
    }
    for (const auto& t : d.trace) {
        const std::string where = place(world, morla_library::diag::WideSpan(t.span));
        out += "  in ";
        if (t.name.empty()) {
            out += "a call";
        } else {
            out += '`';
            out += t.name.view();
            out += '`';
        }
        if (!where.empty()) out += " at " + where;
        out += "\n";
    }
    std::cerr << out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool realize = argc == 3 && std::string_view(argv[1]) == "--realize";
    if (argc != 2 && !realize) {
        std::cerr << "usage: mrl-eval [--realize] FILE\n";
        return 2;
    }
    const char* path = argv[argc - 1];
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(path, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        std::cerr << "error: cannot read " << path << "\n";
        return 1;
    }
    try {
        const mrl_eval::FileWorld world(file.parent_path());
        std::string name = file.filename().string();
        name.insert(name.begin(), '/');
        auto vpath = morla_syntax::path::vpath_new(name);
        if (vpath.is_err()) {
            std::cerr << "error: unusable file name " << file.filename() << "\n";
            return 1;
        }
        auto id = morla_syntax::path::path_id_intern(morla_syntax::path::RootedPath{
            morla_syntax::path::PathRoot::project(), std::move(vpath).value()});
        if (id.is_err()) {
            std::cerr << "error: " << id.error().view() << "\n";
            return 1;
        }
        auto source = world.source(id.value());
        if (source.is_err()) {
            // The checks a compilation makes of a main file it cannot read.
            for (const Diagnostic& d : morla_library::compile_checks::check_main_file(
                     morla_library::engine::TrackedWorld(world), source.error(), id.value()))
                print(world, d);
            return 1;
        }
        morla_library::diag::Sink sink;
        const morla_library::engine::Route route;
        auto module = morla_eval::eval(world, morla_eval::foundations_library(), morla_eval::Traced(), sink,
                                       route, source.value());
        morla_library::diag::DiagnosticList realize_errors;
        std::optional<std::string> pieces;
        if (module.is_ok() && realize) {
            auto realized = morla_realize::realize_document_debug(morla_eval::eval_routines(), world, sink,
                                                                  module.value().content());
            if (realized.is_ok()) {
                pieces = std::move(realized).value();
            } else {
                realize_errors = std::move(realized).error();
            }
        }
        morla_library::diag::SinkDiagnostics left =
            morla_library::diag::sink_into_diagnostics(std::move(sink));
        bool failed = !left.delayed.empty() || !realize_errors.empty();
        if (module.is_ok() && realize) {
            if (pieces) std::cout << *pieces;
            for (const Diagnostic& d : realize_errors) print(world, d);
        } else if (module.is_ok()) {
            std::cout << morla_library::foundations::content::content_repr(module.value().content()).view()
                      << "\n";
        } else {
            failed = true;
            for (const Diagnostic& d : module.error()) print(world, d);
        }
        for (const Diagnostic& d : left.delayed) print(world, d);
        for (const Diagnostic& d : left.warnings) print(world, d);
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
}
