#pragma once
// Where a job's one PDF goes.
#include <optional>
#include <span>
#include <string>

#include "dorvex_core/i18n.hpp"
#include "dorvex_core/naming/sanitize.hpp"

namespace dorvex_engine::output {

struct OutputName {
    std::string folder;
    std::string stem;        // the file written is stem + ".pdf"
    std::string name_input;  // what the name field shows
    std::optional<dorvex_core::naming::sanitize::BlockReason> blocked;
    friend bool operator==(const OutputName&, const OutputName&) = default;
};

// The automatic name of a merged PDF: images named after the one folder
// that holds them all, else "{first} and {n} more" of the first file's stem.
std::string merged_default_name(std::span<const std::string> paths, bool all_images,
                                dorvex_core::i18n::Lang lang);

}  // namespace dorvex_engine::output
