/*
 * Writes an IntakeView as JSON and describes the same four fields for a type collection. The two
 * lists are kept in step by hand, in names and in order, so that the described type matches what a
 * page receives.
 */
#include "dorvex_desktop_lib/intake.hpp"

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"

namespace dorvex_desktop_lib::intake {

namespace describe = dorvex_core::describe;

void write_json(dorvex_core::json::Writer& w, const IntakeView& view) {
    w.begin_object()
        .field("window", view.window)
        .field("job", view.job)
        .field("error", view.error)
        .field("opening", view.opening)
        .end_object();
}

// Each field name is a single lower-case word, so no rename rule is needed here. A name of two
// words would need one, as AppInfo has, if its JSON key were camel case.
describe::NamedType describe_type(describe::TypeTag<IntakeView>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "IntakeView", "dorvex_desktop_lib::intake",
                                   "A window's intake as its page sees it: its job, read fresh when the view "
                                   "is made, and the error of the last arrival if that failed.")
        .field<std::string>("window", "The label of the window this view is about.")
        .field<std::optional<dorvex_engine::info::JobInfo>>("job",
                                                            "The window's job; null while it holds none.")
        .field<std::optional<error::AppError>>("error",
                                               "Why the last arrival into this window failed; null when it "
                                               "did not.")
        .field<bool>("opening", "Files are on their way to this window.")
        .build();
}

}  // namespace dorvex_desktop_lib::intake
