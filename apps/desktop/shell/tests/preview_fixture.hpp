#pragma once
// An engine with one Markdown job rendered at revision 1 (its document is
// FileId 1), and the application state around it, for the preview tests
// and benches.
#include <memory>
#include <string>

#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "render_harness.hpp"

namespace dorvex_desktop_lib::testing {

struct RenderedJob {
    dorvex_engine::testing::Harness harness{1};
    dorvex_engine::ids::JobId id;
    dorvex_engine::fixtures::TempDir dir;
    std::shared_ptr<const state::AppState> app;

    RenderedJob() {
        using namespace dorvex_engine;
        Job job = job_files::job_of({job_files::file(1, "/docs/a.md")});
        job.selected = ids::FileId{1};
        job.bump_rev();
        id = harness.engine.insert_job(std::move(job));
        harness.sink->wait(1);
        app = std::make_shared<const state::AppState>(
            harness.engine, std::shared_ptr(settings::store::load_settings(dir.path())),
            std::make_shared<paste::MemoryClipboard>());
    }
    const dorvex_engine::Engine& engine() const { return harness.engine; }
    // "dorvex://localhost/JOB/1/" of this job's document.
    std::string base() const { return "dorvex://localhost/" + std::to_string(id.value) + "/1/"; }
};

}  // namespace dorvex_desktop_lib::testing
