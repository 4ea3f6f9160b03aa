#pragma once
// One compilation of emitted source: a laid-out document with the texts of
// its warnings, or a failure with message, hint and the byte ranges in
// /main.mrl where the errors and their traces lie.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dorvex_render/world.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/result.hpp"

namespace dorvex_render {

struct Compiled {
    morla_layout::pages::PagedDocument document;
    std::vector<std::string> warnings;
};

// What a standards failure of an export was about.
struct ExportIssue {
    enum class Kind : std::uint8_t { EmbeddedPdf, MissingGlyph, MissingAltText, Headings, Other };
    Kind kind = Kind::Other;
    std::string text;  // MissingGlyph: the characters no font could show
    bool pdf_a = false;
    bool pdf_ua = false;
    friend bool operator==(const ExportIssue&, const ExportIssue&) = default;
};

// A range of bytes in the main source.
using ByteRange = morla_syntax::span::ByteRange;

struct RenderFailure {
    std::string message;
    std::vector<ByteRange> error_ranges;  // ascending, no two equal
    std::optional<std::string> hint;
    std::optional<ExportIssue> export_issue;
};

// Builds the world with the font set the settings choose and compiles.
morla_utils::Result<Compiled, RenderFailure> compile_with_world(std::string_view source,
                                                                std::vector<world::InputFile> inputs,
                                                                const RenderSettings& settings);
morla_utils::Result<Compiled, RenderFailure> compile_document(const world::RenderWorld& world);

// The failure of a compile that ended in these diagnostics: repeats
// dropped, the first error's message and hints, and the main source's
// ranges of every error and of its trace.
RenderFailure render_failure(morla_library::diag::DiagnosticList diagnostics,
                             const world::RenderWorld& world);

// The message of the first error (the first diagnostic when none is an
// error) and its hints joined by line feeds.
std::pair<std::string, std::optional<std::string>> first_error_message(
    const morla_library::diag::DiagnosticList& diagnostics);

// The bytes a span denotes in the main source; none for a detached span or
// one of another file.
std::optional<ByteRange> span_byte_range(const morla_library::diag::WideSpan& span,
                                         const world::RenderWorld& world);

}  // namespace dorvex_render
