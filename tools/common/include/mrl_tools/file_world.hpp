#pragma once
// The world of the developer tools: the files below one folder, the project root, and
// the built-in fonts (and those of font folders). Paths never leave that folder,
// symbolic links included.
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "morla_kit/fonts.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/source.hpp"

namespace mrl_tools {

class FileWorld final : public morla_library::world::World {
public:
    // `root` must be an existing folder.
    explicit FileWorld(std::filesystem::path root);

    // The fonts are the built-in ones, then the faces found in `folders`
    // (with their subfolders).
    void add_font_folders(const std::vector<std::filesystem::path>& folders);

    morla_utils::Result<morla_syntax::Source, morla_library::world::FileError> source(
        morla_syntax::path::PathId id) const override;
    morla_utils::Result<morla_library::foundations::bytes::Bytes, morla_library::world::FileError> file(
        morla_syntax::path::PathId id) const override;
    std::optional<morla_library::foundations::Datetime> today(
        std::optional<morla_library::foundations::Duration> offset) const override;
    const morla_library::text::font::FontProvider* fonts() const noexcept override { return fonts_.get(); }

    // Lets the syntax trees of the files read so far go, keeping their text:
    // a file asked for again is parsed again from that text, not read again,
    // so its spans still point where they did. For a process that compiles
    // once: after evaluation, the trees are asked for only to place a
    // diagnostic (closures keep the parts they run).
    void release_trees();

private:
    morla_utils::Result<std::string, morla_library::world::FileError> read(
        morla_syntax::path::PathId id) const;

    std::filesystem::path root_;
    morla_utils::Arc<morla_kit::fonts::FontSet> fonts_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::uint16_t, morla_syntax::Source> sources_;
    // The text of the sources whose trees were released.
    mutable std::unordered_map<std::uint16_t, morla_utils::Arc<morla_syntax::Lines>> released_;
};

}  // namespace mrl_tools
