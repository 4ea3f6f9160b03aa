// The main-file check and the de-duplication of errors.
#include "morla_library/foundations/runtime/compile_checks.hpp"

#include <string>
#include <unordered_set>
#include <utility>

#include "morla_syntax/source.hpp"

namespace morla_library::compile_checks {

namespace path = morla_syntax::path;

// Returns exactly one error. Hints about the extension are added only when the content was not
// valid UTF-8, since that suggests a file of another type; other failures keep their plain text.
diag::DiagnosticList check_main_file(const engine::TrackedWorld& world, const world::FileError& error,
                                     path::PathId main) {
    diag::Diagnostic d =
        diag::Diagnostic::error(morla_syntax::span::span_detached(), world::file_error_text(error));
    if (error.kind != world::FileError::Kind::InvalidUtf8) return diag::diagnostic_list_of(std::move(d));

    const path::RootedPath& rooted = path::path_id_resolve(main);
    const std::optional<std::string_view> ext = path::vpath_extension(rooted.path);
    if (ext && *ext == "mrl") return diag::diagnostic_list_of(std::move(d));
    if (ext) {
        diag::diagnostic_push_hint(
            d, diag::concat({"a file with the `.", *ext, "` extension is not usually a Morla file"}));
    } else {
        diag::diagnostic_push_hint(d, "a file without an extension is not usually a Morla file");
    }

    // For report.txt this is report.mrl under the same root. The hint is given only if the world
    // can really deliver that source.
    path::RootedPath sibling{rooted.root, path::vpath_with_extension(rooted.path, "mrl")};
    // Out of file ids, or no such source: the suggestion is simply left out.
    if (auto id = path::path_id_intern(std::move(sibling)); id.is_ok() && world.source(id.value()).is_ok()) {
        diag::diagnostic_push_hint(d, "check if you meant to use the `.mrl` extension instead");
    }
    return diag::diagnostic_list_of(std::move(d));
}

diag::DiagnosticList deduplicate_diagnostics(diag::DiagnosticList diagnostics) {
    // With fewer than two entries there can be no duplicate.
    if (diagnostics.size() < 2) return diagnostics;
    std::span<diag::Diagnostic> items = diagnostics.make_mut();
    // The key covers position and message but not hints or trace, so errors differing only in
    // those are merged and the first one stays.
    std::unordered_set<morla_utils::Hash128> seen;
    seen.reserve(items.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!seen.insert(diag::warning_key(items[i])).second) continue;
        // Survivors move down in place and keep their order. For A, B, A, C the third is skipped,
        // C moves to index 2 and the list is cut to 3. The test avoids moving an element onto
        // itself.
        if (kept != i) items[kept] = std::move(items[i]);
        ++kept;
    }
    diagnostics.truncate(kept);
    return diagnostics;
}

}  // namespace morla_library::compile_checks
