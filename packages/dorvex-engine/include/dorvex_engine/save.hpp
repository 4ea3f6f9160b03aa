#pragma once
// Saving one finished PDF into an output folder: every failure becomes a
// question or a Failed outcome, never an error of its own.
#include <filesystem>
#include <optional>
#include <string_view>

#include "dorvex_engine/save/atomic.hpp"
#include "dorvex_engine/save/flow.hpp"

namespace dorvex_engine::save {

// The folder joined with the name when it is free, else with the stem (cut
// to the name limit) + " (n)" + the extension for the first free n.
std::filesystem::path keep_both_path(const std::filesystem::path& folder, std::string_view name,
                                     atomic::FileSystem& fs = atomic::system_file_system());

flow::SaveStep save_pdf(std::string_view pdf, const flow::SaveTarget& target,
                        std::optional<flow::SaveDecision> decision, const flow::Home& home, flow::Lang lang,
                        atomic::FileSystem& fs = atomic::system_file_system());

}  // namespace dorvex_engine::save
