/*
 * Carries the progress of a window's open or scan to that window: the view is described for the
 * type catalogue, written as JSON under the same two keys, and sent as an event to the one label
 * it concerns.
 */
#include "dorvex_desktop_lib/scan_progress.hpp"

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_desktop_lib/events.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::scan_progress {

namespace describe = dorvex_core::describe;

// The two keys have to match the field names given in describe_type, or the described type and the
// JSON drift apart.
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
    // A window closed meanwhile is no failure: its read runs on unheard.
    if (!app.shell.has_window(label)) return;
    events::send_to_window(app.shell, label, events::IntakeScanProgress{std::move(view)});
}

}  // namespace dorvex_desktop_lib::scan_progress
