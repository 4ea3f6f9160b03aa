// mrl-compile [--pdf-standard S]... [--tagged] [--font-path DIR]... FILE [OUT.pdf]
// mrl-compile [--font-path DIR]... --dump FILE
// mrl-compile [--font-path DIR]... --fonts [--system]
//
// The compile tool. `FILE [OUT.pdf]` compiles a Morla file (its folder is
// the project root) into a PDF, next to it under the same name unless OUT is
// given; `--dump` prints the laid-out pages as text instead. Warnings and
// errors are printed as mrl-eval prints them. `--fonts` prints every face of
// the built-in set, `--system` adds the faces installed on the system; one
// line per face with its index, family (and the families it answers for),
// variant, flags, variation axes and the number of code points it covers. `--pdf-standard` asks for a PDF
// version ("1.4" .. "2.0") or standard ("a-2b", "ua-1", ...; may be given
// more than once); any standard, or `--tagged`, writes a tagged PDF. `--font-path` adds the faces of a
// folder (and its subfolders) after the built-in ones. Exits with 0 on success, 1 on an error, 2 on
// wrong usage.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "morla/document.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_layout/dump.hpp"
#include "morla_library/text/font/book.hpp"
#include "morla_pdf/export.hpp"
#include "morla_syntax/path.hpp"
#include "mrl_tools/diagnostics.hpp"
#include "mrl_tools/file_world.hpp"
#include "mrl_tools/main_file.hpp"
#include "mrl_tools/main_stack.hpp"
#include "platform_memo/memo.hpp"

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
    add(flags.color(), "color");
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

int list_fonts(bool system, const std::vector<std::filesystem::path>& font_paths) {
    morla_utils::Arc<morla_kit::fonts::FontSet> set =
        system ? morla_kit::fonts::full_font_set() : morla_kit::fonts::embedded_font_set();
    if (!font_paths.empty()) {
        set = system ? morla_kit::fonts::load_fonts() : morla_kit::fonts::load_embedded_fonts();
        for (morla_kit::fonts::ScanEntry& entry : morla_kit::fonts::scan_font_folders(font_paths))
            set->push_lazy(std::move(entry));
    }
    const FontBook& book = set->book();
    for (std::size_t i = 0; i < book.size(); ++i) {
        const FontInfo& info = book.infos()[i];
        std::string family = info.family;
        const std::vector<std::string>& also = book.answers_for(i);
        for (std::size_t k = 0; k < also.size(); ++k) family += (k ? ", " : " (answers for ") + also[k];
        if (!also.empty()) family += ")";
        std::cout << i << "\t" << family << "\t" << font_style_name(info.variant.style) << " "
                  << info.variant.weight.to_number() << " " << info.variant.stretch.to_per_mille() << "\t"
                  << flags_text(info.flags) << "\t" << axes_text(info.axes) << "\t" << info.coverage.count()
                  << " code points\n";
    }
    return 0;
}

// Compiles FILE; with `out` empty, prints the dump of the pages instead of
// writing a PDF.
int compile(std::string_view file_arg, std::string_view out, const morla_pdf::PdfOptions& options,
            const std::vector<std::filesystem::path>& font_paths) {
    namespace diag = morla_library::diag;
    std::optional<mrl_tools::MainFile> opened = mrl_tools::open_main_file(file_arg);
    if (!opened) return 1;
    mrl_tools::FileWorld& world = *opened->world;
    world.add_font_folders(font_paths);
    diag::Sink sink;
    auto document = [&]() -> diag::SourceResult<morla_layout::pages::PagedDocument> {
        std::optional<morla_syntax::Source> source(std::move(opened->source));
        const morla_syntax::path::PathId id = morla_syntax::source::source_id(*source);
        // One compile per process: the content goes once a pass finds the
        // pages' bodies it realised still good, and the evaluation's cache
        // (which keeps it too) goes now; a later pass that must realise
        // anew evaluates the file again, its messages already given.
        std::optional<morla_layout::pages::DocumentContent> content;
        {
            MORLA_TRY_ASSIGN(auto evaluated, morla::evaluate_document(world, *source, sink));
            content.emplace(
                std::move(evaluated),
                [&world, id]() -> diag::SourceResult<morla_library::foundations::content::Content> {
                    auto again = world.source(id);
                    if (again.is_err()) {
                        return morla_utils::err(diag::error_at_span_list(
                            morla_syntax::Span(), morla_utils::CompactStr("the main file is gone")));
                    }
                    diag::Sink given;
                    return morla::evaluate_document(world, again.value(), given);
                });
        }
        platform_memo::evict(0);
        // The syntax trees go before layout, as nothing but a diagnostic's
        // place (or an evaluation again) asks for them again.
        source.reset();
        world.release_trees();
        return morla::compile_content(world, *content, sink);
    }();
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
    // One compile per process: the memoised work is never asked for again.
    // What the document does not hold goes now, and each page's frames once
    // the page is written.
    platform_memo::evict(0);
    auto written = morla_pdf::write_pdf_file(std::move(document).value(), out, options);
    if (written.is_err()) {
        for (const diag::Diagnostic& d : written.error()) mrl_tools::print_diagnostic(world, d);
        return 1;
    }
    return 0;
}

}  // namespace

// "a-2b", "ua-1", "1.7": the request code of a standard's or version's
// name, compared without case and without a leading "PDF/" or "PDF ".
std::optional<morla_pdf::PdfStandard> standard_code(std::string_view name) {
    auto norm = [](std::string_view s) {
        std::string out;
        for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (out.starts_with("pdf/")) out.erase(0, 4);
        if (out.starts_with("pdf ")) out.erase(0, 4);
        return out;
    };
    const std::string want = norm(name);
    for (morla_pdf::PdfStandard c = 0; c <= 16; ++c)
        if (norm(morla_pdf::pdf_standard_name(c)) == want) return c;
    return std::nullopt;
}

namespace {

int run(int argc, char** argv) {
    // One compile per process: what a later pass no longer uses can go.
    platform_memo::set_single_compile(true);
    std::vector<std::string_view> all(argv + 1, argv + argc);
    std::vector<std::string_view> args;
    std::vector<morla_pdf::PdfStandard> codes;
    std::vector<std::filesystem::path> font_paths;
    morla_pdf::PdfOptions options;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "--pdf-standard" && i + 1 < all.size()) {
            auto code = standard_code(all[++i]);
            if (!code) {
                std::cerr << "error: unknown PDF standard " << all[i] << "\n";
                return 2;
            }
            codes.push_back(*code);
        } else if (all[i] == "--tagged") {
            options.tagged = true;
        } else if (all[i] == "--font-path" && i + 1 < all.size()) {
            font_paths.emplace_back(all[++i]);
        } else {
            args.push_back(all[i]);
        }
    }
    if (!codes.empty()) {
        auto standards = morla_pdf::pdf_standards_from_codes(codes);
        if (standards.is_err()) {
            std::cerr << "error: " << standards.error().message().view() << "\n";
            for (std::size_t h = 0; h < standards.error().hint_count(); ++h)
                std::cerr << "  hint: " << standards.error().hint(h).view() << "\n";
            return 1;
        }
        options.standards = standards.value();
        if (options.standards.ua1 || options.standards.pdfa != morla_pdf::kNoPdfA) options.tagged = true;
    }
    if (!args.empty() && args[0] == "--fonts") {
        if (args.size() == 1) return list_fonts(false, font_paths);
        if (args.size() == 2 && args[1] == "--system") return list_fonts(true, font_paths);
    } else if (args.size() == 2 && args[0] == "--dump" && !args[1].starts_with("--")) {
        return compile(args[1], "", options, font_paths);
    } else if (!args.empty() && args.size() <= 2 && !args[0].starts_with("--")) {
        try {
            std::string out = args.size() == 2
                                  ? std::string(args[1])
                                  : std::filesystem::path(args[0]).replace_extension(".pdf").string();
            if (out.empty()) throw std::invalid_argument("empty output path");
            return compile(args[0], out, options, font_paths);
        } catch (const std::exception& e) {
            std::cerr << "error: " << e.what() << "\n";
            return 1;
        }
    }
    std::cerr << "usage: mrl-compile [--pdf-standard S]... [--tagged] [--font-path DIR]... FILE [OUT.pdf]\n"
                 "       mrl-compile [--font-path DIR]... --dump FILE\n"
                 "       mrl-compile [--font-path DIR]... --fonts [--system]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) { return mrl_tools::run_on_main_stack(&run, argc, argv); }
