/*
 * Builds in memory a job of 5,000 loaded rows, each with the same short text, so that a benchmark
 * measures the views and no disk reading. The rows get their loaded state directly, and the scan
 * state names the root that their paths lie under.
 */
#pragma once
// A folder job of 5,000 files in 50 folders, for the benchmarks of its views.
#include <string>
#include <vector>

#include "dorvex_engine/engine.hpp"

namespace dorvex_engine::bench {

inline Job folder_job(files::JobMode mode) {
    std::vector<files::JobFile> list;
    list.reserve(5000);
    for (std::uint32_t i = 0; i < 5000; ++i) {
        // The division steps every 100 files: 0 to 99 go in Folder 0, 4900 to 4999 in Folder 49.
        const std::string sub = "Folder " + std::to_string(i / 100);
        const std::string path = "/home/user/Documents/Notes/" + sub + "/note " + std::to_string(i) + ".md";
        source::LoadedSource s;
        s.text = "# Note\n";
        s.origin = source::FileOrigin{path};
        files::JobFile f;
        f.state = files::Loaded{morla_utils::make_arc<source::LoadedSource>(std::move(s))};
        f.path = path;
        f.name = "note " + std::to_string(i) + ".md";
        // Ids start at 1, so the selected id 1 below is the first row.
        f.id = ids::FileId{i + 1};
        f.place = files::FilePlace{0, {sub}};
        list.push_back(std::move(f));
    }
    Job job(std::move(list), {}, false, dorvex_core::i18n::Lang::En);
    job.mode = mode;
    job.selected = ids::FileId{1};
    job.scan.emplace();
    job.scan->roots = {"/home/user/Documents/Notes"};
    job.scan->mirror = true;
    return job;
}

}  // namespace dorvex_engine::bench
