#pragma once
// Where a job's output goes: the one PDF's folder and name, or in Separate
// mode the count and common folder, and the Output section that shows it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/naming/sanitize.hpp"

namespace dorvex_engine {
class Job;
}

namespace dorvex_engine::output {

struct OutputName {
    std::string folder;
    std::string stem;        // the file written is stem + ".pdf"
    std::string name_input;  // what the name field shows
    std::optional<dorvex_core::naming::sanitize::BlockReason> blocked;
    friend bool operator==(const OutputName&, const OutputName&) = default;

    // The name of a source file's PDF, beside it.
    static OutputName for_path(std::string_view path, bool keep_extension);
    // The typed text, filtered; the reason when it lost characters.
    std::optional<dorvex_core::naming::sanitize::BlockReason> set_name(std::string_view text);
};

struct SeparateView {
    std::uint32_t count = 0;
    std::optional<std::string> folder;
    std::optional<std::string> folder_name;
    std::optional<bool> mirror;
    std::optional<std::string> mirror_name;
    friend bool operator==(const SeparateView&, const SeparateView&) = default;
};

// The Output section; its paths are for display only.
struct OutputView {
    std::string name_input;
    std::optional<dorvex_core::naming::sanitize::BlockReason> blocked;
    std::string file_name;
    std::string folder;
    std::string folder_name;
    std::string path;
    bool exists = false;
    std::optional<SeparateView> separate;
    friend bool operator==(const OutputView&, const OutputView&) = default;
};

// What a Separate job's view needs of the job.
struct SeparateFacts {
    std::uint64_t count = 0;
    std::optional<std::string> folder;
    std::optional<bool> mirror;
    std::optional<std::string> mirror_name;
};

// The half of the view made from the job under the engine's lock.
using NamePart = std::variant<OutputName, SeparateFacts>;

NamePart name_part(const Job& job);
// The rest, from the file system, without the lock. `home` is shown as "~".
OutputView folder_part(const NamePart& half, std::optional<std::string_view> home);
// The one PDF's full path, whose existence the view shows; none in
// Separate mode.
std::optional<std::string> target_path(const NamePart& half);
// Anything at the path, the last link not followed; errors count as nothing.
bool exists_at(const std::string& path);

// The folder part of a path ("/" for a file at the root); empty when the
// path has none.
std::string parent_folder(std::string_view path);

// `folder` and `name` joined with '/'.
std::string join_path(std::string_view folder, std::string_view name);

// The folder that mirrors a scanned folder with its PDFs, "Notes (PDF)"
// beside it or inside `parent`; none for a folder without a name.
std::optional<std::string> mirror_folder(std::string_view root, const std::optional<std::string>& parent,
                                         dorvex_core::i18n::Lang lang);

// The automatic name of a merged PDF: images named after the one folder
// that holds them all, else "{first} and {n} more" of the first file's stem.
std::string merged_default_name(std::span<const std::string> paths, bool all_images,
                                dorvex_core::i18n::Lang lang);

}  // namespace dorvex_engine::output
