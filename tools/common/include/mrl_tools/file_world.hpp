#pragma once
// The world of the developer tools: the files below one folder, the project root, and
// the built-in fonts. Paths never leave that folder, symbolic links included.
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "morla_kit/fonts.hpp"
#include "morla_library/world.hpp"

namespace mrl_tools {

class FileWorld final : public morla_library::world::World {
public:
    // `root` must be an existing folder.
    explicit FileWorld(std::filesystem::path root);

    morla_utils::Result<morla_syntax::Source, morla_library::world::FileError> source(
        morla_syntax::path::PathId id) const override;
    morla_utils::Result<morla_library::foundations::bytes::Bytes, morla_library::world::FileError> file(
        morla_syntax::path::PathId id) const override;
    std::optional<morla_library::foundations::Datetime> today(
        std::optional<morla_library::foundations::Duration> offset) const override;
    const morla_library::text::font::FontBook& book() const override;
    std::optional<morla_library::text::font::FontData> font(std::size_t index) const override;

private:
    morla_utils::Result<std::string, morla_library::world::FileError> read(
        morla_syntax::path::PathId id) const;

    std::filesystem::path root_;
    morla_utils::Arc<morla_kit::fonts::FontSet> fonts_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::uint16_t, morla_syntax::Source> sources_;
};

}  // namespace mrl_tools
