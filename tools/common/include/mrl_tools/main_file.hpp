#pragma once
// The file a tool is given on its command line, opened as the main file of a
// world of its folder.
#include <memory>
#include <optional>
#include <string_view>

#include "morla_syntax/source.hpp"
#include "mrl_tools/file_world.hpp"

namespace mrl_tools {

struct MainFile {
    std::unique_ptr<FileWorld> world;
    morla_syntax::Source source;
};

// The world and the main source, or nothing once the reasons are printed.
std::optional<MainFile> open_main_file(std::string_view path);

}  // namespace mrl_tools
