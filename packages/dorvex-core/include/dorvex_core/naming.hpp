#pragma once
// Output names and the paths shown to people and handed to the file system.
// Paths are UTF-8 text read by the rules of the system the program runs on:
// "\" separates on Windows only.
#include <compare>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dorvex_core/texts.hpp"

namespace dorvex_core::naming {

// The sanitised PDF stem of a source: its file name, without the last
// extension unless `keep_extension`.
std::string output_stem(std::string_view source, bool keep_extension);

// The folder that mirrors `folder` with its PDFs ("Notes (PDF)"), in `parent`
// or beside the folder; nothing when either is missing.
std::optional<std::string> mirror_folder_name(std::string_view folder, std::optional<std::string_view> parent,
                                              const Texts& texts);

// The default name of a merged PDF, and the name that counts further files.
std::string merge_output_name(std::span<const std::string> paths, const Texts& texts);
std::string merge_name(std::string_view first, std::size_t count, const Texts& texts);

// The path as the user sees it: without a verbatim prefix, and with the home
// folder shown as "~" when the caller passes one (systems other than Windows
// do). The folder name as shown, and the path to hand to file-system calls
// (verbatim when long on Windows, the path itself elsewhere).
std::string display_path(std::string_view path, std::optional<std::string_view> home = std::nullopt);
std::string display_folder_name(std::string_view path, std::optional<std::string_view> home = std::nullopt);
std::string long_path(std::string_view path);

// Natural order: case folded, digit runs compared as numbers.
std::strong_ordering natural_cmp(std::string_view a, std::string_view b);

}  // namespace dorvex_core::naming
