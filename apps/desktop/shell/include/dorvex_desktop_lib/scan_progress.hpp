#pragma once
// Where a window's open or folder scan stands: the payload of
// "intake://scan-progress", sent to that one window.
#include <string>
#include <string_view>

#include "dorvex_core/wire_fwd.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_engine/intake/scan.hpp"

namespace dorvex_desktop_lib::scan_progress {

struct ScanProgressView {
    std::string window;  // the label of the window whose opening or scan this is
    dorvex_engine::intake::scan::IntakeProgress progress;
    friend bool operator==(const ScanProgressView&, const ScanProgressView&) = default;
};

void write_json(dorvex_core::json::Writer& w, const ScanProgressView& view);
DORVEX_DESCRIBED(ScanProgressView)

// One report as "intake://scan-progress" to that window alone; a failure is
// one Warn line, and the read goes on.
void emit(const commands::Context& app, std::string_view label, ScanProgressView view);

}  // namespace dorvex_desktop_lib::scan_progress
