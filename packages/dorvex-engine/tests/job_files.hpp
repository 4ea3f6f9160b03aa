/*
 * Builds loaded and refused job files, a whole job and an engine from plain arguments, so a test
 * starts from a known state without any document on disk. The path travels from file into loaded
 * as the origin, refused takes what file made and swaps its state, and job_of puts such a list
 * into a job.
 */
#pragma once
// Job files made in memory for the view and edit tests.
#include <cstdint>
#include <string>

#include "dorvex_engine/engine.hpp"

namespace dorvex_engine::job_files {

inline source::SharedSource loaded(source::SourceKind kind, std::string path, std::string text = "# Doc\n") {
    source::LoadedSource s;
    s.kind = kind;
    s.text = std::move(text);
    s.origin = source::FileOrigin{std::move(path)};
    // Only a PDF gets a payload, with two entries of 612 × 792.
    if (kind == source::SourceKind::Pdf) s.pdf = source::PdfPayload{{{612, 792}, {612, 792}}, {}};
    return morla_utils::make_arc<source::LoadedSource>(std::move(s));
}

inline files::JobFile file(std::uint32_t id, std::string path,
                           source::SourceKind kind = source::SourceKind::Markdown) {
    files::JobFile f;
    // loaded gets a copy of path, and the name is read from it next; both must come before path is
    // moved away.
    f.state = files::Loaded{loaded(kind, path)};
    f.name = std::string(source::file_name(path));
    f.path = std::move(path);
    f.id = ids::FileId{id};
    return f;
}

inline files::JobFile refused(std::uint32_t id, std::string path,
                              EngineError error = EngineError::unknown()) {
    files::JobFile f = file(id, std::move(path));
    f.state = files::Refused{morla_utils::make_arc<EngineError>(std::move(error))};
    return f;
}

inline Job job_of(std::vector<files::JobFile> list, files::JobMode mode = files::JobMode::Single) {
    Job job(std::move(list), {}, false, dorvex_core::i18n::Lang::En);
    job.mode = mode;
    return job;
}

// An engine without workers: queued jobs stay on the queue.
inline Engine idle_engine(std::filesystem::path home = {}) {
    EngineSeams seams;
    seams.home = std::move(home);
    return Engine(std::make_shared<EngineState>(EngineConfig{}, std::move(seams)));
}

}  // namespace dorvex_engine::job_files
