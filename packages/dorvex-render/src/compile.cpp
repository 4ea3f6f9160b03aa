// One compilation through the conversion world.
#include "dorvex_render/compile.hpp"

#include <algorithm>

#include "morla/document.hpp"
#include "morla_library/foundations/runtime/compile_checks.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_render {

namespace diag = morla_library::diag;
using morla_utils::err;

// Picks one diagnostic and takes both message and hints from it, so the hints never belong to
// another error. An empty list still gives a message.
std::pair<std::string, std::optional<std::string>> first_error_message(
    const diag::DiagnosticList& diagnostics) {
    if (diagnostics.empty()) return {"compilation failed without a diagnostic", std::nullopt};
    // Stands when the loop finds no error, as with a list of warnings alone.
    const diag::Diagnostic* pick = &diagnostics[0];
    for (const diag::Diagnostic& d : diagnostics) {
        if (d.is_error()) {
            pick = &d;
            break;
        }
    }
    // Stays empty when there are no hints, which differs from a hint with empty text; hints "a"
    // and "b" give "a\nb".
    std::optional<std::string> hint;
    for (const diag::Hint& h : pick->hints) {
        if (hint) {
            *hint += '\n';
            *hint += h.text.view();
        } else {
            hint = std::string(h.text.view());
        }
    }
    return {std::string(pick->message.view()), std::move(hint)};
}

std::optional<ByteRange> span_byte_range(const diag::WideSpan& span, const world::RenderWorld& world) {
    // Offsets count within their own file, so a span of another file would mark unrelated bytes of
    // the main source.
    if (span.span.is_detached() || span.span.id_raw() != world.main().raw()) return std::nullopt;
    auto range = morla_syntax::source::source_precise_range(world.main_source(), span);
    if (!range) return std::nullopt;
    return ByteRange{range->start, range->end};
}

// Takes the list by value and consumes it; message, hint and ranges all come from the deduplicated
// list.
RenderFailure render_failure(diag::DiagnosticList diagnostics, const world::RenderWorld& world) {
    const diag::DiagnosticList errors =
        morla_library::compile_checks::deduplicate_diagnostics(std::move(diagnostics));
    RenderFailure failure;
    std::tie(failure.message, failure.hint) = first_error_message(errors);
    for (const diag::Diagnostic& d : errors) {
        // Warnings in the list add no ranges, though one may supply the message when there is no
        // error.
        if (!d.is_error()) continue;
        if (auto r = span_byte_range(d.span, world)) failure.error_ranges.push_back(*r);
        for (const diag::TraceEntry& t : d.trace)
            if (auto r = span_byte_range(diag::WideSpan(t.span), world)) failure.error_ranges.push_back(*r);
    }
    // Sorting by start, then end, puts equal ranges side by side, which std::unique needs as it
    // drops only adjacent repeats. {5,9}, {2,4}, {5,9}, {5,7} become {2,4}, {5,7}, {5,9};
    // overlapping ranges stay separate.
    std::sort(failure.error_ranges.begin(), failure.error_ranges.end(),
              [](const ByteRange& a, const ByteRange& b) {
                  return a.start != b.start ? a.start < b.start : a.end < b.end;
              });
    failure.error_ranges.erase(std::unique(failure.error_ranges.begin(), failure.error_ranges.end()),
                               failure.error_ranges.end());
    return failure;
}

morla_utils::Result<Compiled, RenderFailure> compile_document(const world::RenderWorld& world) {
    diag::Sink sink;
    auto document = morla::compile_document(world, world.main_source(), sink);
    // A failed compile returns here, so the warnings gathered in the sink are not reported.
    if (document.is_err()) return err(render_failure(std::move(document).error(), world));
    Compiled out{std::move(document).value(), {}};
    for (const diag::Diagnostic& d : diag::sink_into_warnings(std::move(sink)))
        if (!d.is_error()) out.warnings.emplace_back(d.message.view());
    return out;
}

morla_utils::Result<Compiled, RenderFailure> compile_with_world(std::string_view source,
                                                                std::vector<world::InputFile> inputs,
                                                                const RenderSettings& settings) {
    // Checked before the world is built, so invalid text starts no font scan and never reaches the
    // parser.
    if (!morla_utils::utf8::is_valid(source)) {
        RenderFailure failure;
        failure.message =
            morla_library::world::file_error_text({morla_library::world::FileError::Kind::InvalidUtf8, {}})
                .view();
        return err(std::move(failure));
    }
    // The world is built inside the try, so an InternalError from its constructor is caught as
    // well. Each branch yields a temporary that initialises world in place, which matters because
    // RenderWorld can't be copied.
    try {
        // The system's fonts are scanned while the source is evaluated.
        const world::RenderWorld world = settings.system_fonts
                                             ? world::RenderWorld(source, std::move(inputs), settings,
                                                                  morla_kit::fonts::full_font_set_async())
                                             : world::RenderWorld(source, std::move(inputs), settings,
                                                                  morla_kit::fonts::embedded_font_set());
        // The result is complete before world is destroyed, and with the full font set that
        // destruction may wait for the build to end.
        return compile_document(world);
    } catch (const morla_utils::InternalError& e) {
        // A broken invariant ends this compile, not the program.
        RenderFailure failure;
        // Only InternalError becomes a failure here; other exceptions pass on to the caller. No
        // ranges are set, as no diagnostic says where it happened.
        failure.message = "internal error: " + e.message();
        failure.hint = "please report this as a bug";
        return err(std::move(failure));
    }
}

}  // namespace dorvex_render
