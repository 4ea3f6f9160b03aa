#pragma once
// --paste-text FILE and --paste-image F.png: a file's contents put on a
// clipboard in memory and pasted from it, as the desktop's Paste does.
#include <optional>
#include <string>
#include <vector>

#include "dorvex_engine/engine.hpp"

namespace dvx_convert {

struct PasteArg {
    bool image = false;
    std::string path;
};

// Reads the option at argv[i] and its file; false when argv[i] is not one.
bool paste_arg(int argc, char** argv, int& i, std::vector<PasteArg>& pastes);

// The job made from the paste, its PDF named in `folder`; the engine error
// (or the file's when it can't be read) as an error view otherwise.
morla_utils::Result<dorvex_engine::ids::JobId, dorvex_engine::events::ErrorView> open_pasted(
    const dorvex_engine::Engine& engine, const PasteArg& paste,
    const dorvex_engine::settings::JobDefaults& defaults, const std::string& folder,
    dorvex_core::i18n::Lang lang);

// Opens a job for each paste, in order, its PDF named in `out_dir` (else
// the working folder), and prints "refused PATH CODE MESSAGE" for one that
// fails; true when one did.
bool open_pastes(const dorvex_engine::Engine& engine, const std::vector<PasteArg>& pastes,
                 const dorvex_engine::settings::JobDefaults& defaults,
                 const std::optional<std::string>& out_dir, dorvex_core::i18n::Lang lang,
                 std::vector<dorvex_engine::ids::JobId>& jobs);

}  // namespace dvx_convert
