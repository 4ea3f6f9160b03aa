#include "dorvex_desktop_lib/save_actions.hpp"

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::save_actions {

namespace describe = dorvex_core::describe;

void write_json(dorvex_core::json::Writer& w, const SaveResult& result) {
    w.begin_object()
        .field("outcome", result.outcome)
        .field("output", result.output)
        .field("files", result.files)
        .field("close_window", result.close_window)
        .end_object();
}

describe::NamedType describe_type(describe::TypeTag<SaveResult>, describe::TypeCollection& c) {
    return describe::RecordBuilder(
               c, "SaveResult", "dorvex_desktop_lib::save_actions",
               "A save step's outcome, the Output section and the file list afterwards (a file may exist "
               "now; a batch changed the status chips), and whether the window should close (the after-save "
               "settings \"Open the PDF and close\" and \"Close the window\").")
        .field<dorvex_engine::save::flow::SaveOutcome>("outcome")
        .field<dorvex_engine::output::OutputView>("output")
        .field<std::vector<dorvex_engine::files::FileView>>("files")
        .field<bool>("close_window")
        .build();
}

}  // namespace dorvex_desktop_lib::save_actions
