#pragma once
// A window's intake as its page sees it: the reply of `intake_current` and,
// the same object, the payload of "intake://job-created".
#include <optional>
#include <string>

#include "dorvex_core/wire_fwd.hpp"
#include "dorvex_desktop_lib/error.hpp"
#include "dorvex_engine/info.hpp"

namespace dorvex_desktop_lib::intake {

struct IntakeView {
    std::string window;                               // "home", or "job-" and a number
    std::optional<dorvex_engine::info::JobInfo> job;  // built fresh when the view is made
    std::optional<error::AppError> error;             // the last arrival's, when it failed
    bool opening = false;                             // files are on their way to this window
};

void write_json(dorvex_core::json::Writer& w, const IntakeView& view);
DORVEX_DESCRIBED(IntakeView)

}  // namespace dorvex_desktop_lib::intake
