// Printing diagnostics with their places in the files.
#include "mrl_tools/diagnostics.hpp"

#include <iostream>
#include <string>

#include "morla_syntax/lines.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"

namespace mrl_tools {

using morla_library::diag::Diagnostic;

namespace {

// "file:line:col" of a place, as far as it is known.
std::string place(const FileWorld& world, const morla_library::diag::WideSpan& span) {
    const std::optional<morla_syntax::path::PathId> id = morla_syntax::span::span_id(span.span);
    // A span tied to no file gives an empty place, and the callers then leave out the prefix or
    // the "at".
    if (!id || span.span.is_detached()) return "";
    std::string out(morla_syntax::path::vpath_without_slash(morla_syntax::path::path_id_resolve(*id).path));
    auto source = world.source(*id);
    // From here on the file is known, so its name alone is given when the text, the range or the
    // line cannot be found.
    if (source.is_err()) return out;
    auto range = morla_syntax::source::source_precise_range(source.value(), span);
    if (!range) return out;
    auto lc = morla_syntax::lines::lines_byte_to_line_column(
        *morla_syntax::source::source_lines(source.value()), range->start);
    if (!lc) return out;
    return out + ":" + std::to_string(lc->first + 1) + ":" + std::to_string(lc->second + 1);
}

}  // namespace

// One diagnostic, written at once (the error stream is unbuffered).
void print_diagnostic(const FileWorld& world, const Diagnostic& d) {
    const std::string at = place(world, d.span);
    std::string out = at.empty() ? "" : at + ": ";
    // Whatever is not an error is printed as a warning.
    out += d.is_error() ? "error: " : "warning: ";
    out += d.message.view();
    out += "\n";
    for (const auto& h : d.hints) {
        out += "  hint: ";
        out += h.text.view();
        out += "\n";
    }
    for (const auto& t : d.trace) {
        // Trace entries carry a plain span, wrapped here so that `place` serves both kinds.
        const std::string where = place(world, morla_library::diag::WideSpan(t.span));
        out += "  in ";
        // A trace entry without a name still gets its line, so the chain of calls shows no gap.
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
    // Everything was gathered in one string first, so a diagnostic goes out in a single insertion
    // and not in pieces.
    std::cerr << out;
}

}  // namespace mrl_tools
