// dvx-render FILE.mrl [OUT.pdf] [--input F]... [--pdf-a] [--pdf-ua] [--deterministic]
//            [--date Y-M-D] [--no-system-fonts] [--check] [--preview PAGE WIDTH OUT.png]
// dvx-render --probe X.pdf [--preview PAGE WIDTH OUT.png]
//
// One document through the typesetting bridge, as the conversion engine
// runs it: FILE is /main.mrl, the n-th --input (from 0) is
// /inputs/{n}.{extension}. Prints "warning CODE name=value..." for each
// compile warning's text (code "compile", name "text") and each check
// warning; --check adds "page N W H margins T R B L" per page and
// "note KIND key=value..." per template note. Writes OUT.pdf when given. A
// failure prints "error", "hint", "ranges S-E..." and "issue" lines and
// exits 1; wrong usage exits 2. --probe prints "page N W H" per page of an
// added PDF, or "protected" or "damaged" (exit 1). --preview writes page
// PAGE (from 1) of the PDF, WIDTH pixels wide, as a PNG.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/warning_view.hpp"
#include "dorvex_render/compile.hpp"
#include "dorvex_render/diagnose.hpp"
#include "dorvex_render/export.hpp"
#include "dorvex_render/probe.hpp"
#include "failure.hpp"
#include "morla_utils/panic.hpp"
#include "mrl_tools/main_stack.hpp"
#include "tool_io.hpp"

namespace {

namespace diagnose = dorvex_render::diagnose;

constexpr const char* kUsage =
    "usage: dvx-render FILE.mrl [OUT.pdf] [--input F]... [--pdf-a] [--pdf-ua] [--deterministic] "
    "[--date Y-M-D] [--no-system-fonts] [--check] [--preview PAGE WIDTH OUT.png]\n"
    "       dvx-render --probe X.pdf [--preview PAGE WIDTH OUT.png]\n";

std::string number(double v) {
    char buf[64];
    // Six significant digits with trailing zeros dropped: 841.8898 gives "841.89" and 72.0 gives
    // "72".
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// A page size of the probe: points as single-precision values, shortest form.
std::string point_size(double v) {
    char buf[32];
    // The cast to float comes first because the shortest form depends on the type: a double
    // widened from the float 595.28 gives "595.28" here, where the double itself would print many
    // more digits. to_chars writes no terminating zero, so the string is built from the end
    // pointer it returns.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(v));
    return std::string(buf, r.ptr);
}

// A parsed --preview request. Page and width are at least 1 once parse_count has accepted them,
// and write_preview depends on that when it subtracts 1 from the page.
struct Preview {
    std::uint32_t page = 0;  // from 1
    std::uint32_t width = 0;
    std::string out;
};

std::optional<std::uint32_t> parse_count(std::string_view text) {
    std::uint32_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be a positive 32-bit number. "12px" stops before the end, "-1" has a
    // sign that an unsigned parse doesn't take, 4294967296 is out of range, and "0" is refused by
    // the last test.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v == 0) return std::nullopt;
    return v;
}

// Shared by the probe and the export path. It takes the PDF's bytes by value so that a caller done
// with them can move them in, and returns the exit code.
int write_preview(std::string pdf, const Preview& preview) {
    auto opened = dorvex_render::open_preview_pdf(platform_pdf::make_blob(std::move(pdf)));
    if (opened.is_err()) {
        std::cout << "error " << opened.error() << "\n";
        return 1;
    }
    // The command line counts pages from 1 and the rasteriser from 0, so PAGE 1 becomes index 0. A
    // page of 0 would wrap round to 4294967295.
    auto png = dorvex_render::rasterise_pdf_page(opened.value(), preview.page - 1, preview.width);
    if (png.is_err()) {
        std::cout << "error " << png.error() << "\n";
        return 1;
    }
    const std::vector<std::uint8_t>& bytes = png.value();
    // The writer takes a character view, so the PNG's bytes are viewed as characters without a
    // copy; the length is passed along because the data may hold zero bytes. The view points into
    // png, which outlives the call.
    return dvx_core_tool::write_output_file(
               preview.out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
               ? 0
               : 1;
}

int run_probe(const char* path, const std::optional<Preview>& preview) {
    auto bytes = dvx_core_tool::read_input_file(path);
    if (!bytes) return 1;
    // The bytes are not moved here, since a preview needs the same ones after the probe.
    auto probed = dorvex_render::probe_pdf(platform_pdf::make_blob(*bytes));
    if (probed.is_err()) {
        // Every error other than Protected prints as "damaged".
        std::cout << (probed.error() == dorvex_render::ProbeError::Protected ? "protected" : "damaged")
                  << "\n";
        return 1;
    }
    for (std::size_t i = 0; i < probed.value().size(); ++i) {
        const dorvex_render::PageSize& size = probed.value()[i];
        std::cout << "page " << i + 1 << " " << point_size(size.width) << " " << point_size(size.height)
                  << "\n";
    }
    // The page lines are already out at this point, so a failing preview changes the exit code but
    // not the listing. This is the last use of the bytes, so they can be moved.
    return preview ? write_preview(std::move(*bytes), *preview) : 0;
}

// Reads Y-M-D from left to right with one cursor, p, and gives nullopt unless the whole text is
// used up. Leading zeros are optional: "2024-05-07" and "2024-5-7" give the same date.
std::optional<dorvex_render::FixedDate> parse_date(std::string_view text) {
    dorvex_render::FixedDate date;
    int year = 0;
    unsigned month = 0, day = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    // Reads one number at the cursor and moves past it only on success. For "-44-3-15" the year
    // takes "-44", the next minus is a separator, and 3 and 15 follow. Month and day are unsigned,
    // so a doubled minus as in "2024--5-7" fails.
    auto num = [&](auto& out) {
        auto r = std::from_chars(p, end, out);
        if (r.ec != std::errc()) return false;
        p = r.ptr;
        return true;
    };
    // A leading minus belongs to the year.
    if (!num(year) || p == end || *p++ != '-' || !num(month) || p == end || *p++ != '-' || !num(day) ||
        p != end)
        return std::nullopt;
    // Tested before the narrowing to eight bits below, where 260 would turn into 4.
    if (month > 255 || day > 255) return std::nullopt;
    date.year = year;
    date.month = static_cast<std::uint8_t>(month);
    date.day = static_cast<std::uint8_t>(day);
    return date;
}

// Prints one line per note, with the branch chosen at compile time from the note's type. It has to
// be "if constexpr", as each branch names fields that the other types need not have.
void print_note(const diagnose::TemplateNote& note) {
    std::visit(
        [](const auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, diagnose::ShrunkTableNote>) {
                std::cout << "note shrunk-table from=" << number(n.from) << " to=" << number(n.to)
                          << " landscape=" << n.landscape << "\n";
            } else if constexpr (std::is_same_v<T, diagnose::TableOverflowNote>) {
                std::cout << "note table-overflow page=" << n.page << " x=" << number(n.x)
                          << " y=" << number(n.y) << "\n";
            } else if constexpr (std::is_same_v<T, diagnose::PageMarginsNote>) {
                std::cout << "note page-margins page=" << n.page << " top=" << number(n.margins.top)
                          << " right=" << number(n.margins.right) << " bottom=" << number(n.margins.bottom)
                          << " left=" << number(n.margins.left) << "\n";
            } else if constexpr (std::is_same_v<T, diagnose::ImageScaledNote>) {
                std::cout << "note image-scaled name=" << n.name << "\n";
            } else if constexpr (std::is_same_v<T, diagnose::ColumnGroupsNote>) {
                std::cout << "note column-groups groups=";
                // The comma goes before each pair but the first: pairs (1, 3) and (4, 6) print as
                // "1-3,4-6".
                for (std::size_t i = 0; i < n.groups.size(); ++i)
                    std::cout << (i ? "," : "") << n.groups[i].first << "-" << n.groups[i].second;
                std::cout << " landscape=" << n.landscape << "\n";
            } else {
                // Any type not named above lands here, so a new kind of note must either get its
                // own branch or have the fields kind and value to compile.
                std::cout << "note unrecognised kind=" << n.kind << " value=" << n.value << "\n";
            }
        },
        note);
}

// Parses all arguments before touching a file, then either probes a PDF or compiles, checks and
// exports a document. Wrong usage returns 2, and a failed read, compile, export or write returns
// 1.
int run(int argc, char** argv) {
    std::vector<std::string_view> positional;
    std::vector<std::string> inputs;
    dorvex_render::RenderSettings settings;
    dorvex_render::ExportSwitches switches;
    bool check = false;
    const char* probe = nullptr;
    std::optional<Preview> preview;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // An option that takes values matches only when enough arguments follow it. If they are
        // missing, or --probe or --preview is repeated, the argument falls through to the "--"
        // test below and ends in the usage text.
        if (a == "--probe" && i + 1 < argc && !probe) {
            probe = argv[++i];
        } else if (a == "--preview" && i + 3 < argc && !preview) {
            const auto page = parse_count(argv[i + 1]);
            const auto width = parse_count(argv[i + 2]);
            if (!page || !width) {
                std::cerr << "dvx-render: --preview wants a page from 1 and a width in pixels\n";
                return 2;
            }
            preview = Preview{*page, *width, argv[i + 3]};
            // Skips the three values; the loop's own step then moves past the option itself.
            i += 3;
        } else if (a == "--input" && i + 1 < argc) {
            // The order of the --input options matters, as the position in this list becomes the
            // file's number in the document's world.
            inputs.emplace_back(argv[++i]);
        } else if (a == "--pdf-a") {
            switches.pdf_a = true;
        } else if (a == "--pdf-ua") {
            switches.pdf_ua = true;
        } else if (a == "--deterministic") {
            // Set on both sides, because the compile reads settings and the export reads switches.
            switches.deterministic = settings.deterministic = true;
        } else if (a == "--date" && i + 1 < argc) {
            settings.fixed_date = parse_date(argv[++i]);
            if (!settings.fixed_date) {
                std::cerr << "dvx-render: --date wants Y-M-D\n";
                return 2;
            }
        } else if (a == "--no-system-fonts") {
            settings.system_fonts = false;
        } else if (a == "--check") {
            check = true;
        } else if (a.starts_with("--") || positional.size() == 2) {
            // Reached by an unknown or incomplete option and by a third positional argument.
            std::cerr << kUsage;
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    if (probe) {
        // A probe compiles nothing, so a document, inputs or --check beside it count as wrong
        // usage; --preview is allowed.
        if (!positional.empty() || !inputs.empty() || check) {
            std::cerr << kUsage;
            return 2;
        }
        return run_probe(probe, preview);
    }
    if (positional.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const auto source = dvx_core_tool::read_input_file(std::string(positional[0]).c_str());
    if (!source) return 1;
    std::vector<dorvex_render::world::InputFile> files;
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        auto bytes = dvx_core_tool::read_input_file(inputs[n].c_str());
        if (!bytes) return 1;
        const std::string_view ext = dvx_core_tool::extension_of(inputs[n]);
        // Only the program's own paths reach the world: an extension that is
        // no plain name is left off.
        const bool plain = !ext.empty() && ext.find('\\') == std::string_view::npos;
        // The number comes from the position, so two inputs with the same file name don't collide:
        // a second --input photo.png becomes /inputs/1.png.
        const std::string path = "/inputs/" + std::to_string(n) + (plain ? "." + std::string(ext) : "");
        files.push_back({dorvex_render::world::virtual_path(path),
                         morla_library::foundations::bytes::Bytes(
                             std::vector<std::uint8_t>(bytes->begin(), bytes->end()))});
    }
    auto compiled = dorvex_render::compile_with_world(*source, std::move(files), settings);
    if (compiled.is_err()) return dvx_render_tool::print_failure(compiled.error());
    for (const std::string& w : compiled.value().warnings) std::cout << "warning compile text=" << w << "\n";
    // Runs without --check too, because its warnings are printed either way; only the page and
    // note lines depend on the option.
    diagnose::DocumentCheck found =
        diagnose::collect_template_warnings(compiled.value().document, diagnose::CheckLimits{});
    for (const dorvex_core::Warning& w : found.warnings) {
        // The language is fixed to English, so the output doesn't follow the user's settings.
        const auto view = dorvex_core::warning_view::warning_view(w, dorvex_core::i18n::Lang::En);
        std::cout << "warning " << view.code;
        for (const auto& [name, value] : view.vars) std::cout << " " << name << "=" << value;
        std::cout << "\n";
    }
    if (check) {
        for (std::size_t p = 0; p < found.page_sizes.size(); ++p) {
            // Margins are looked up with the index of the page size, so both lists must run in
            // step, one entry per page.
            const diagnose::Margins& m = found.margins[p];
            std::cout << "page " << p + 1 << " " << number(found.page_sizes[p].first) << " "
                      << number(found.page_sizes[p].second) << " margins " << number(m.top) << " "
                      << number(m.right) << " " << number(m.bottom) << " " << number(m.left) << "\n";
        }
        for (const diagnose::TemplateNote& note : diagnose::query_template_notes(compiled.value().document))
            print_note(note);
    }
    found = {};  // its record of every run is not held beside the export's
    // A preview needs the exported PDF even when no OUT.pdf is given; then the PDF stays in memory
    // and only the PNG is written.
    if (positional.size() == 2 || preview) {
        // Moves the compiled document away, so everything that reads it, such as the template
        // notes above, has to come before this.
        auto pdf = dorvex_render::export_pdf(std::move(compiled).value(), switches);
        if (pdf.is_err()) return dvx_render_tool::print_failure(pdf.error());
        // OUT.pdf is written before the preview, which takes over the PDF's bytes. A failing
        // preview therefore leaves OUT.pdf in place.
        if (positional.size() == 2 &&
            !dvx_core_tool::write_output_file(std::string(positional[1]), pdf.value()))
            return 1;
        if (preview) return write_preview(std::move(pdf).value(), *preview);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return mrl_tools::run_guarded_on_main_stack(&run, argc, argv); }
