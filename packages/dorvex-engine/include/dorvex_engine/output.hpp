#pragma once
// Where a job's one PDF goes.
#include <optional>
#include <string>

#include "dorvex_core/naming/sanitize.hpp"

namespace dorvex_engine::output {

struct OutputName {
    std::string folder;
    std::string stem;        // the file written is stem + ".pdf"
    std::string name_input;  // what the name field shows
    std::optional<dorvex_core::naming::sanitize::BlockReason> blocked;
    friend bool operator==(const OutputName&, const OutputName&) = default;
};

}  // namespace dorvex_engine::output
