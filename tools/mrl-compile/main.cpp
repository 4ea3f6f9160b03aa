// mrl-compile FILE [OUT.pdf]
// mrl-compile --dump FILE
// mrl-compile --fonts [--system]
//
// The compile tool. `FILE [OUT.pdf]` compiles a Morla file (its folder is
// the project root) into a PDF, next to it under the same name unless OUT is
// given; `--dump` prints the laid-out pages as text instead. Warnings and
// errors are printed as mrl-eval prints them. `--fonts` prints every face of
// the built-in set, `--system` adds the faces installed on the system; one
// line per face with its index, family, variant, flags, variation axes and
// the number of code points it covers. Exits with 0 on success, 1 on an
// error, 2 on wrong usage.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "morla/document.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_layout/dump.hpp"
#include "morla_library/compile_checks.hpp"
#include "morla_library/text/font/book.hpp"
#include "morla_pdf/export.hpp"
#include "morla_syntax/path.hpp"
#include "mrl_tools/diagnostics.hpp"
#include "mrl_tools/file_world.hpp"

namespace {

using namespace morla_library::text::font;

std::string flags_text(FontFlags flags) {
    std::string out;
    auto add = [&](bool on, const char* name) {
        if (!on) return;
        if (!out.empty()) out += ",";
        out += name;
    };
    add(flags.monospace(), "monospace");
    add(flags.serif(), "serif");
    add(flags.math(), "math");
    add(flags.variable(), "variable");
    return out.empty() ? "-" : out;
}

std::string axes_text(const std::vector<FontAxis>& axes) {
    if (axes.empty()) return "-";
    std::ostringstream out;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const FontAxis& a = axes[i];
        if (i) out << " ";
        out << std::string_view(a.tag.data(), 4) << " " << a.min << ".." << a.max << " (" << a.default_value
            << ")";
    }
    return out.str();
}

int list_fonts(bool system) {
    const auto& set = system ? morla_kit::fonts::full_font_set() : morla_kit::fonts::embedded_font_set();
    const FontBook& book = set->book();
    for (std::size_t i = 0; i < book.size(); ++i) {
        const FontInfo& info = book.infos()[i];
        std::cout << i << "\t" << info.family << "\t" << font_style_name(info.variant.style) << " "
                  << info.variant.weight.to_number() << " " << info.variant.stretch.to_per_mille() << "\t"
                  << flags_text(info.flags) << "\t" << axes_text(info.axes) << "\t" << info.coverage.count()
                  << " code points\n";
    }
    return 0;
}

// Compiles FILE; with `out` empty, prints the dump of the pages instead of
// writing a PDF.
int compile(std::string_view file_arg, std::string_view out) {
    namespace diag = morla_library::diag;
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(file_arg), ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        std::cerr << "error: cannot read " << file_arg << "\n";
        return 1;
    }
    const mrl_tools::FileWorld world(file.parent_path());
    std::string name = file.filename().string();
    name.insert(name.begin(), '/');
    auto vpath = morla_syntax::path::vpath_new(name);
    if (vpath.is_err()) {
        std::cerr << "error: unusable file name " << file.filename() << "\n";
        return 1;
    }
    auto id = morla_syntax::path::path_id_intern(
        morla_syntax::path::RootedPath{morla_syntax::path::PathRoot::project(), std::move(vpath).value()});
    if (id.is_err()) {
        std::cerr << "error: " << id.error().view() << "\n";
        return 1;
    }
    auto source = world.source(id.value());
    if (source.is_err()) {
        for (const diag::Diagnostic& d : morla_library::compile_checks::check_main_file(
                 morla_library::engine::TrackedWorld(world), source.error(), id.value()))
            mrl_tools::print_diagnostic(world, d);
        return 1;
    }
    diag::Sink sink;
    auto document = morla::compile_document(world, source.value(), sink);
    diag::SinkDiagnostics left = diag::sink_into_diagnostics(std::move(sink));
    bool failed = document.is_err();
    if (document.is_err()) {
        for (const diag::Diagnostic& d : document.error()) mrl_tools::print_diagnostic(world, d);
    }
    for (const diag::Diagnostic& d : left.delayed) mrl_tools::print_diagnostic(world, d);
    for (const diag::Diagnostic& d : left.warnings) mrl_tools::print_diagnostic(world, d);
    if (failed) return 1;
    if (out.empty()) {
        std::cout << morla_layout::dump_document(document.value());
        return 0;
    }
    auto written = morla_pdf::write_pdf_file(document.value(), out);
    if (written.is_err()) {
        for (const diag::Diagnostic& d : written.error()) mrl_tools::print_diagnostic(world, d);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--fonts") {
        if (args.size() == 1) return list_fonts(false);
        if (args.size() == 2 && args[1] == "--system") return list_fonts(true);
    } else if (args.size() == 2 && args[0] == "--dump" && !args[1].starts_with("--")) {
        return compile(args[1], "");
    } else if (!args.empty() && args.size() <= 2 && !args[0].starts_with("--")) {
        try {
            std::string out = args.size() == 2
                                  ? std::string(args[1])
                                  : std::filesystem::path(args[0]).replace_extension(".pdf").string();
            if (out.empty()) throw std::invalid_argument("empty output path");
            return compile(args[0], out);
        } catch (const std::exception& e) {
            std::cerr << "error: " << e.what() << "\n";
            return 1;
        }
    }
    std::cerr << "usage: mrl-compile FILE [OUT.pdf]\n       mrl-compile --dump FILE\n       mrl-compile "
                 "--fonts [--system]\n";
    return 2;
}
