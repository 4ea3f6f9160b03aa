#pragma once
// The world of one conversion: the emitted source as /main.mrl, the job's
// input files, the built-in files under /dorvex/, one of the process-wide
// font sets and a clock (a fixed date or the system's, read once).
#include <cstdint>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morla_kit/clock.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_library/foundations/collections/bytes.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/arc.hpp"

namespace dorvex_render {

struct FixedDate {
    std::int32_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
};

// What the engine sets for every compilation and export.
struct RenderSettings {
    // Reported by `today` in place of the system's date.
    std::optional<FixedDate> fixed_date;
    // The system's fonts as well as the built-in ones.
    bool system_fonts = true;
    // A fixed identifier and date in the PDF.
    bool deterministic = false;
};

}  // namespace dorvex_render

namespace dorvex_render::world {

using morla_library::foundations::bytes::Bytes;
using morla_library::world::FileError;
using morla_syntax::path::PathId;

// A built-in file: its virtual path (under /dorvex/) and the program's copy
// of its bytes. Files ending in ".mrl" are templates, served as sources.
struct BuiltinFile {
    std::string_view path;
    std::string_view text;
};
// Every file of the templates folder, by path.
std::span<const BuiltinFile> builtin_files() noexcept;
// The trees the build parsed of the template files (.mrl) that parse
// without errors, by path, as stored trees (morla_syntax::stored_tree).
struct StoredTemplateTree {
    std::string_view path;
    std::string_view tree;
};
std::span<const StoredTemplateTree> stored_template_trees() noexcept;

// The id of a path of the program's own in the project root: empty
// components and "." are skipped, ".." drops the last component kept. A
// path the path type rejects (a backslash, going above the root) is a
// programming error.
PathId virtual_path(std::string_view text);

// The error for a path the world does not have.
FileError not_found(PathId id);

// A built-in template, parsed once for the process.
struct Template {
    PathId id;
    morla_syntax::Source source;
    Bytes bytes;  // a view of the source's text, its hash computed once
};
std::span<const Template> templates();

struct InputFile {
    PathId id;
    Bytes bytes;
};

class RenderWorld final : public morla_library::world::World {
public:
    RenderWorld(std::string_view text, std::vector<InputFile> inputs, const RenderSettings& settings,
                morla_utils::Arc<morla_kit::fonts::FontSet> fonts);
    // With the process's full set, whose build `building` (from
    // full_font_set_async) may still be running: it is waited for when the
    // fonts are first asked for, so evaluation goes on meanwhile, and at the
    // latest when the world goes.
    RenderWorld(std::string_view text, std::vector<InputFile> inputs, const RenderSettings& settings,
                std::shared_future<void> building);
    RenderWorld(const RenderWorld&) = delete;
    RenderWorld& operator=(const RenderWorld&) = delete;
    ~RenderWorld() override;

    PathId main() const noexcept { return morla_syntax::source::source_id(main_); }
    const morla_syntax::Source& main_source() const noexcept { return main_; }
    const morla_kit::fonts::FontSet& font_set() const noexcept;

    morla_utils::Result<morla_syntax::Source, FileError> source(PathId id) const override;
    morla_utils::Result<Bytes, FileError> file(PathId id) const override;
    std::optional<morla_library::foundations::Datetime> today(
        std::optional<morla_library::foundations::Duration> offset) const override;
    const morla_library::text::font::FontProvider* fonts() const noexcept override;

private:
    std::vector<InputFile> inputs_;
    morla_syntax::Source main_;
    Bytes main_bytes_;
    morla_utils::Arc<morla_kit::fonts::FontSet> fonts_;  // null while the full set is being built
    std::shared_future<void> building_;
    std::optional<morla_kit::fonts::PendingFullSet> pending_;  // with building_
    morla_kit::Now clock_;
};

// The clock of a world: the fixed date when it is a real date (years -9999
// to 9999), else the system's.
morla_kit::Now clock_for(const std::optional<FixedDate>& date);

}  // namespace dorvex_render::world
