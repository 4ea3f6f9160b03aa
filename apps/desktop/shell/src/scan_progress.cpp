#include "dorvex_desktop_lib/scan_progress.hpp"

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/logging.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::scan_progress {

namespace describe = dorvex_core::describe;

void write_json(dorvex_core::json::Writer& w, const ScanProgressView& view) {
    w.begin_object().field("window", view.window).field("progress", view.progress).end_object();
}

describe::NamedType describe_type(describe::TypeTag<ScanProgressView>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "ScanProgressView", "dorvex_desktop_lib::scan_progress",
                                   "Where a window's open or scan stands.")
        .field<std::string>("window", "The label of the window this is about.")
        .field<dorvex_engine::intake::scan::IntakeProgress>("progress", "The phase and its counts.")
        .build();
}

void emit(const commands::Context& app, std::string_view label, ScanProgressView view) {
    const std::string payload = dorvex_core::json::to_json(view);
    // A window closed meanwhile is no failure.
    if (auto sent = app.shell.emit(label, "intake://scan-progress", payload);
        !sent && sent.error().kind != platform_shell::ShellErrorKind::NoWindow)
        dorvex_engine::logging::logger("dorvex_desktop_lib::events")
            ->warn("couldn't send {} to {}: {}", "intake://scan-progress", label, sent.error().message);
}

}  // namespace dorvex_desktop_lib::scan_progress
