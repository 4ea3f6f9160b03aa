// mrl-compile FILE [OUT.pdf]
// mrl-compile --fonts [--system]
//
// The compile tool. For now it lists fonts: `--fonts` prints every face of
// the built-in set, `--system` adds the faces installed on the system; one
// line per face with its index, family, variant, flags, variation axes and
// the number of code points it covers. Compiling a file needs layout, which
// is not built yet. Exits with 0 on success, 1 on an error, 2 on wrong usage.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "morla_kit/fonts.hpp"
#include "morla_library/text/font/book.hpp"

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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--fonts") {
        if (args.size() == 1) return list_fonts(false);
        if (args.size() == 2 && args[1] == "--system") return list_fonts(true);
    } else if (!args.empty() && args.size() <= 2 && !args[0].starts_with("--")) {
        std::cerr << "error: compiling needs layout, which is not built yet\n";
        return 1;
    }
    std::cerr << "usage: mrl-compile FILE [OUT.pdf]\n       mrl-compile --fonts [--system]\n";
    return 2;
}
