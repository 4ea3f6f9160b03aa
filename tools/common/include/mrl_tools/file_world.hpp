#pragma once
// The world of the developer tools: the files below one folder, the project root, and
// the built-in fonts (and those of font folders). Paths never leave that folder,
// symbolic links included.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "morla_kit/fonts.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/compact_str.hpp"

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

    // Bytes the released texts hold of their own: what they share with
    // others (the leaves' strings kept as they are) not counted.
    std::size_t released_bytes() const;

private:
    // The text of a source whose tree was released. Evaluated content keeps
    // the strings of many leaves (a text element shares its leaf's), so the
    // text is kept as the tree's leaves in order: a leaf's string that
    // something else shares as it is, the text between two such leaves
    // joined into one string with where each stretch ends (a list's items
    // are such leaves, a few bytes of markup apart: a string each would
    // cost more than the bytes). Where that would hold more bytes than the
    // text, the text itself.
    struct ReleasedText {
        morla_utils::Arc<morla_syntax::Lines> lines;  // null when kept as leaves
        std::vector<morla_utils::CompactStr> shared;  // the shared leaves, in order
        // The text before each shared leaf ends at `gap_ends[i]` of `between`;
        // what follows the last is the rest of `between`.
        std::vector<std::uint32_t> gap_ends;
        std::string between;
        std::size_t size = 0;
    };
    static ReleasedText release_text(const morla_syntax::Source& source);
    static std::string joined(const ReleasedText& kept);

    morla_utils::Result<std::string, morla_library::world::FileError> read(
        morla_syntax::path::PathId id) const;

    std::filesystem::path root_;
    morla_utils::Arc<morla_kit::fonts::FontSet> fonts_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::uint16_t, morla_syntax::Source> sources_;
    mutable std::unordered_map<std::uint16_t, ReleasedText> released_;
};

}  // namespace mrl_tools
