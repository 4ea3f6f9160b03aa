/*
 * Turns a command-line path into a FileWorld rooted at the file's folder, plus the source of that
 * file. The order is fixed: check the file on disk, build the world, intern the file's name as a
 * project path, then read it through the world. A step that fails reports on standard error and
 * ends with nothing.
 */
#include "mrl_tools/main_file.hpp"

#include <filesystem>
#include <iostream>
#include <string>

#include "morla_library/foundations/runtime/compile_checks.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_syntax/path.hpp"
#include "mrl_tools/diagnostics.hpp"

namespace mrl_tools {

std::optional<MainFile> open_main_file(std::string_view path) {
    std::error_code ec;
    // Made absolute so that a bare main.mrl run from /work has a parent folder, /work, to serve as
    // the root.
    const std::filesystem::path file = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        std::cerr << "error: cannot read " << path << "\n";
        return std::nullopt;
    }
    // On the heap because FileWorld holds a mutex and can't itself be moved; MainFile takes over
    // the pointer.
    auto world = std::make_unique<FileWorld>(file.parent_path());
    std::string name = file.filename().string();
    name.insert(name.begin(), '/');
    auto vpath = morla_syntax::path::vpath_new(name);
    if (vpath.is_err()) {
        std::cerr << "error: unusable file name " << file.filename() << "\n";
        return std::nullopt;
    }
    auto id = morla_syntax::path::path_id_intern(
        morla_syntax::path::RootedPath{morla_syntax::path::PathRoot::project(), std::move(vpath).value()});
    if (id.is_err()) {
        std::cerr << "error: " << id.error().view() << "\n";
        return std::nullopt;
    }
    auto source = world->source(id.value());
    if (source.is_err()) {
        // The checks a compilation makes of a main file it cannot read.
        for (const morla_library::diag::Diagnostic& d : morla_library::compile_checks::check_main_file(
                 morla_library::engine::TrackedWorld(*world), source.error(), id.value()))
            print_diagnostic(*world, d);
        return std::nullopt;
    }
    return MainFile{std::move(world), std::move(source).value()};
}

}  // namespace mrl_tools
