#pragma once
// What every save command answers: the step's outcome, the Output section
// and the file list as they stand afterwards, and whether the window closes.
#include <vector>

#include "dorvex_core/wire_fwd.hpp"
#include "dorvex_engine/files.hpp"
#include "dorvex_engine/output.hpp"
#include "dorvex_engine/save/flow.hpp"

namespace dorvex_desktop_lib::save_actions {

struct SaveResult {
    dorvex_engine::save::flow::SaveOutcome outcome;
    dorvex_engine::output::OutputView output;
    std::vector<dorvex_engine::files::FileView> files;
    bool close_window = false;  // from the after-save setting
};

void write_json(dorvex_core::json::Writer& w, const SaveResult& result);
DORVEX_DESCRIBED(SaveResult)

}  // namespace dorvex_desktop_lib::save_actions
