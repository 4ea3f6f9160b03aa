// kavrin-convert [--mrl] TEX...
//
// Each TEX through the TeX converter and the math guard, as a Markdown
// formula goes: per argument one line with the converter's text (or its
// error text), then the verdict: "accepted: TEXT", "convert-failed: MESSAGE"
// or "check-failed: MESSAGE". With --mrl, a Morla document instead that
// imports the converter's scope and displays every accepted formula (the
// inline equation that evaluating math gives, set as a block), to be
// compiled with dvx-render. Runs on a render worker's 32 MiB stack.
#include <cstddef>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_emit/math/guard.hpp"
#include "kavrin/converter.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"

namespace {

using dorvex_emit::math::MathVerdict;

std::string_view verdict_word(MathVerdict::Kind kind) {
    switch (kind) {
        case MathVerdict::Kind::Accepted:
            return "accepted";
        case MathVerdict::Kind::ConvertFailed:
            return "convert-failed";
        case MathVerdict::Kind::CheckFailed:
            return "check-failed";
        case MathVerdict::Kind::TypesetFailed:
            break;
    }
    return "typeset-failed";
}

int run(const std::vector<std::string>& args) {
    bool mrl = false;
    std::vector<std::string_view> formulas;
    for (const std::string& a : args) {
        if (a == "--mrl" && !mrl) {
            mrl = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-' && a != "--") {
            std::cerr << "usage: kavrin-convert [--mrl] TEX...\n";
            return 2;
        } else {
            formulas.push_back(a);
        }
    }
    if (formulas.empty()) {
        std::cerr << "usage: kavrin-convert [--mrl] TEX...\n";
        return 2;
    }
    if (mrl) std::cout << "#import \"/dorvex/kavrin/mod.mrl\": kavrin-scope\n";
    for (std::string_view tex : formulas) {
        auto verdict = dorvex_emit::math::math_guard(tex);
        if (mrl) {
            if (verdict->accepted())
                std::cout << "\n#math.equation(block: true, eval("
                          << morla_library::foundations::repr::string_repr(verdict->text)
                          << ", mode: \"math\", scope: kavrin-scope).body)\n";
            continue;
        }
        auto converted = kavrin::converter::tex_to_math(tex);
        std::cout << (converted.is_ok() ? converted.value() : converted.error()) << "\n"
                  << verdict_word(verdict->kind) << ": " << verdict->text << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = 1;
    try {
        morla_utils::run_with_stack((std::size_t{32} << 20) * morla_utils::stack_scale(),
                                    [&] { status = run(args); });
    } catch (const morla_utils::InternalError& e) {
        std::cerr << "kavrin-convert: internal error: " << e.what() << "\n";
        return 1;
    }
    return status;
}
