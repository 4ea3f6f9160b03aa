// Package imports: specification, manifest, checks, entrypoint.
#include "morla_syntax/package.hpp"

#include <string>

#include "morla_eval/import.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/loading/manifest.hpp"
#include "morla_syntax/path.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_eval::import {

using morla_library::diag::error_at_span_list;
using morla_utils::CompactStr;
using morla_utils::err;
namespace pkg = morla_syntax::package;
namespace spath = morla_syntax::path;

// Works in a fixed order: parse the specification, read and check the manifest, resolve its
// entrypoint, then hand that file to import_file. Failures found here are all reported at `span`,
// the place of the import.
SourceResult<Module> import_package(const Library& library, morla_library::engine::Engine& engine,
                                    std::string_view text, Span span) {
    auto parsed = pkg::parse_package_spec(text);
    if (parsed.is_err()) return err(error_at_span_list(span, std::move(parsed).error()));
    // Kept for the whole function, because it roots the manifest path, names the package in the
    // not-found message and is what the manifest is checked against.
    const pkg::PackageSpec package = std::move(parsed).value();

    spath::RootedPath manifest_path{spath::PathRoot::of_package(package), spath::VirtualPath()};
    auto joined = spath::vpath_join(manifest_path.path, "morla.toml");
    if (joined.is_err())
        return err(error_at_span_list(span, "internal error: cannot build the manifest path"));
    manifest_path.path = std::move(joined).value();
    // The world is asked for files by interned id, not by path. The same id later serves as the
    // base for resolving the entrypoint.
    auto manifest_id = spath::path_id_intern(std::move(manifest_path));
    if (manifest_id.is_err()) return err(error_at_span_list(span, std::move(manifest_id).error()));

    auto bytes = engine.world->file(manifest_id.value());
    if (bytes.is_err()) {
        // A package without a manifest is a package the world does not have.
        if (bytes.error().kind == morla_library::world::FileError::Kind::NotFound) {
            return err(error_at_span_list(
                span, CompactStr("package not found (searched for " +
                                 std::string(pkg::package_spec_display(package).view()) + ")")));
        }
        // Other read failures keep their own text, since only NotFound is taken to mean that the
        // package is absent.
        return err(error_at_span_list(span, morla_library::world::file_error_text(bytes.error())));
    }
    const auto data = bytes.value().as_slice();
    // No text is copied: the view points at the memory behind `data`, so `bytes` must outlive the
    // parsing below.
    const std::string_view manifest_text(reinterpret_cast<const char*>(data.data()), data.size());
    // Tested before read_manifest, so the parser only ever receives valid UTF-8.
    if (!morla_utils::utf8::is_valid(manifest_text)) {
        return err(error_at_span_list(span, "file is not valid UTF-8"));
    }

    auto read = morla_library::loading::manifest::read_manifest(manifest_text);
    if (read.is_err()) {
        return err(error_at_span_list(
            span, CompactStr("package manifest is malformed (" + std::string(read.error().view()) + ")")));
    }
    // A reference into `read`, which must therefore stay unmoved until the package name is used in
    // the last line.
    const pkg::PackageManifest& manifest = read.value().manifest;
    // Runs before the entrypoint is used, so a manifest that does not pass for the requested
    // package never gets a file evaluated.
    if (auto checked = pkg::check_package_manifest(manifest, package); checked.is_err()) {
        return err(error_at_span_list(span, std::move(checked).error()));
    }

    // Relative to the manifest, which sits at the package root.
    namespace fpath = morla_library::foundations::path;
    auto entry = fpath::resolve_path(
        fpath::PathOrStr(morla_library::foundations::Str(manifest.package.entrypoint)), manifest_id.value());
    if (entry.is_err())
        return err(morla_library::diag::error_at_span_list_lib(span, std::move(entry).error()));
    auto entry_id = spath::path_id_intern(std::move(entry).value());
    if (entry_id.is_err()) return err(error_at_span_list(span, std::move(entry_id).error()));

    MORLA_TRY_ASSIGN(Module module, import_file(library, engine, entry_id.value(), span));
    // The module is named after the package in its manifest, whatever name import_file gave it.
    return module.with_name(manifest.package.name.view());
}

}  // namespace morla_eval::import
