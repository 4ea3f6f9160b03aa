// The views on the wire: a 5,000-file job's info, a render of 100 pages
// with 20 warnings, and an options change from its JSON to the reply.
#include <string>

#include <benchmark/benchmark.h>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_engine/wire.hpp"
#include "folder_job.hpp"

namespace {

using namespace dorvex_engine;

void BM_JobInfoJson(benchmark::State& state) {
    // Job, view and info are built once before the loop, so only the writing of JSON is timed.
    const Job job = bench::folder_job(files::JobMode::Separate);
    const output::OutputView view = output::folder_part(output::name_part(job), std::nullopt);
    const info::JobInfo info = info::JobInfo::build(ids::JobId{1}, job, view);
    std::string out;
    for (auto _ : state) {
        // Clearing keeps the memory already taken, so later runs mostly measure the writer and not
        // the growth of the string.
        out.clear();
        dorvex_core::json::Writer w(out);
        w.write(info);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_JobInfoJson)->Unit(benchmark::kMillisecond);

void BM_RenderedEventJson(benchmark::State& state) {
    events::RenderedEvent e;
    e.job = ids::JobId{1};
    e.doc = 3;
    e.rev = ids::Rev{12};
    e.pages.assign(100, convert::PageInfo{595.2755905511812, 841.8897637795277});
    // Each warning has its own values, from figure-0.png on page 1 to figure-19.png on page 20.
    for (int i = 0; i < 20; ++i) {
        dorvex_core::warning_view::WarningView w;
        w.code = "missing_image.not_found";
        w.vars = {{"name", "figure-" + std::to_string(i) + ".png"}, {"page", std::to_string(i + 1)}};
        e.warnings.push_back(std::move(w));
    }
    e.source.detected_encoding = "UTF-8";
    // The quotes inside the title make the writer escape characters.
    e.title = "A report on the \"wire\"";
    std::string out;
    for (auto _ : state) {
        out.clear();
        dorvex_core::json::Writer w(out);
        w.write(e);
        benchmark::DoNotOptimize(out.data());
    }
    // The string still holds the text of the last run, so its size is that of one event, not a
    // sum.
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_RenderedEventJson)->Unit(benchmark::kMicrosecond);

// job_set_options in the back end: the request's options read, applied to a
// job and the reply written. Two option sets take turns, so every round is
// a real change with a new revision.
void BM_OptionsRoundTrip(benchmark::State& state) {
    EngineSeams seams;
    const Engine engine(std::make_shared<EngineState>(EngineConfig{}, std::move(seams)));
    source::LoadedSource s;
    s.text = "# Doc\n";
    // The path need not exist, since the text is given above and the row is marked as loaded.
    s.origin = source::FileOrigin{"/d/doc.md"};
    files::JobFile f;
    f.state = files::Loaded{morla_utils::make_arc<source::LoadedSource>(std::move(s))};
    f.path = "/d/doc.md";
    f.name = "doc.md";
    f.id = ids::FileId{1};
    std::vector<files::JobFile> list;
    list.push_back(std::move(f));
    Job job(std::move(list), {}, false, dorvex_core::i18n::Lang::En);
    job.selected = ids::FileId{1};
    // The job moves into the engine, and from here on it is reached only through this id.
    const ids::JobId id = engine.insert_job(std::move(job));

    dorvex_core::options::ConvertOptions a;
    dorvex_core::options::ConvertOptions b;
    b.page_size = dorvex_core::options::PageSize(dorvex_core::options::PageSize::A4);
    b.body_size_pt = 12;
    b.title = "Quarterly report";
    // The requests are turned to JSON before the loop, so a round starts from text, as a request
    // does. The second set differs in page size, body size and title.
    const std::string requests[2] = {dorvex_core::json::to_json(a), dorvex_core::json::to_json(b)};
    std::size_t turn = 0;
    std::string reply;
    for (auto _ : state) {
        // The lowest bit of the counter picks the request: 0, 1, 0, 1 and so on.
        auto value = dorvex_core::json::parse(requests[turn++ & 1]);
        auto options = dorvex_core::json::read<dorvex_core::options::ConvertOptions>(*value);
        auto set = engine.set_options(id, std::move(options).value());
        reply.clear();
        // A reply of up to 128 bytes is written without the string growing on the way.
        reply.reserve(128);
        dorvex_core::json::Writer w(reply);
        // The reply is what set_options returned, so the round ends with the outcome of the change
        // and not with the options sent.
        w.write(*set);
        benchmark::DoNotOptimize(reply.data());
    }
}
BENCHMARK(BM_OptionsRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
