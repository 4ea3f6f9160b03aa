/*
 * Carries out three commands on a job's files: opening paths as a new job, adding paths to a job,
 * and scanning a job again with other options. Opening goes whole to the intake code, while the
 * other two call the engine and pass its result through one shared conversion of errors.
 */
#include "dorvex_desktop_lib/commands/files.hpp"

#include <utility>

namespace dorvex_desktop_lib::commands::files {

namespace {

JobOutcome from_engine(dorvex_engine::InfoResult result) {
    if (!result) return morla_utils::err(error::AppError::from_engine(result.error()));
    return std::move(result).value();
}

}  // namespace

JobOutcome job_open::blocking(const Context& app, std::string_view label,
                              const std::vector<std::string>& paths) {
    return intake::open_as_job(app, label, paths);
}

JobOutcome job_add_files::blocking(const dorvex_engine::Engine& engine, dorvex_engine::ids::JobId job,
                                   const std::vector<std::string>& paths) {
    // A flag of its own that nothing raises, and no reports: the page's
    // Cancel is for scans, not for this.
    intake::Reporter quiet;
    // Does nothing, but gives any report made during the add something to call.
    quiet.report = [](const dorvex_engine::intake::scan::IntakeProgress&) {};
    return from_engine(engine.add_paths(job, paths, quiet));
}

JobOutcome job_set_scan::blocking(const Context& app, std::string_view label, dorvex_engine::ids::JobId job,
                                  dorvex_core::scan::ScanOptions scan) {
    // The lambda moves the scan options out, so it is good for a single call.
    return from_engine(intake::scanned(app, label, [&](intake::Reporter& reporter) {
        return app.state.engine.rescan(job, std::move(scan), reporter);
    }));
}

}  // namespace dorvex_desktop_lib::commands::files
