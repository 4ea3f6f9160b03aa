// The preview scheme: the URI reader's cases and whole requests through a
// real engine to a responder.
#include "dorvex_desktop_lib/preview_protocol.hpp"

#include <algorithm>
#include <future>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "dorvex_desktop_lib/commands/pool.hpp"
#include "dorvex_engine/logging.hpp"
#include "dorvex_engine/preview.hpp"
#include "preview_fixture.hpp"

namespace {

using dorvex_desktop_lib::preview_protocol::PreviewRequest;
using dorvex_desktop_lib::preview_protocol::read_uri;
using dorvex_desktop_lib::preview_protocol::serve_engine;
using dorvex_desktop_lib::preview_protocol::status_response;
using platform_shell::Responder;
using platform_shell::SchemeResponse;

// PreviewRequest holds job, document, revision, page and width in that order, so the first row
// reads as job 1, document 0, revision 5, page 0, 800 wide. A refused URI is std::nullopt, which
// lets a single comparison cover good and bad rows.
TEST(PreviewUri, GoodAndBad) {
    struct Case {
        const char* uri;
        std::optional<PreviewRequest> want;
    };
    // The first "w" decides: "w=800&w=abc" is read as 800, while "w=abc&w=800" is refused. Widths
    // run from 1 to 10000, and the ids and page use the full 32 bits. A job of 4294967296 must be
    // refused by a range check, because wrapping would turn it into the valid id 0. Percent
    // escapes are not decoded, so "%31" is no substitute for "1".
    const Case cases[] = {
        {"dorvex://localhost/1/0/5/0.png?w=800", PreviewRequest{1, 0, 5, 0, 800}},
        {"dorvex://localhost/+1/0/5/0.png?w=800", PreviewRequest{1, 0, 5, 0, 800}},
        {"dorvex://localhost/007/000/5/12.png?w=1", PreviewRequest{7, 0, 5, 12, 1}},
        {"dorvex://localhost/4294967295/4294967295/4294967295/4294967295.png?w=10000",
         PreviewRequest{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 10000}},
        {"dorvex://localhost/1/0/5/0.png?a=1&w=800", PreviewRequest{1, 0, 5, 0, 800}},
        {"dorvex://localhost/1/0/5/0.png?w=+800", PreviewRequest{1, 0, 5, 0, 800}},
        {"dorvex://localhost/1/0/5/0.png?w=080", PreviewRequest{1, 0, 5, 0, 80}},
        {"dorvex://localhost/1/0/5/0.png?w=800&w=abc", PreviewRequest{1, 0, 5, 0, 800}},
        {"dorvex://localhost/1/0/5/0.png?w=800#top", PreviewRequest{1, 0, 5, 0, 800}},
        {"/1/0/5/0.png?w=800", PreviewRequest{1, 0, 5, 0, 800}},
        // The query
        {"dorvex://localhost/1/0/5/0.png", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?w=0", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?w=10001", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?w=4294967296", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?w=99999999999999999999", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?w=", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?w=abc", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?W=800", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?w=abc&w=800", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?w=%38%30%30", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?w=800.0", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png?w=++800", std::nullopt},
        // The path
        {"dorvex://localhost/1/0/5/0.PNG?w=800", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png/?w=800", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png/7?w=800", std::nullopt},
        {"dorvex://localhost/1/0/5?w=800", std::nullopt},
        {"dorvex://localhost/1//5/0.png?w=800", std::nullopt},
        {"dorvex://localhost/-1/0/5/0.png?w=800", std::nullopt},
        {"dorvex://localhost/4294967296/0/5/0.png?w=800", std::nullopt},
        {"dorvex://localhost/1/0/5/.png?w=800", std::nullopt},
        {"dorvex://localhost/1/0/5/png?w=800", std::nullopt},
        {"dorvex://localhost/1/0/5/0.png.png?w=800", std::nullopt},
        {"dorvex://localhost/%31/0/5/0.png?w=800", std::nullopt},
        {"dorvex://localhost/1/0/5/0%2Epng?w=800", std::nullopt},
        {"dorvex://localhost/1/0/5/ 0.png?w=800", std::nullopt},
        {"dorvex://localhost/1/0/5/0x1.png?w=800", std::nullopt},
        {"dorvex://localhost", std::nullopt},
        {"dorvex://localhost?w=800", std::nullopt},
        {"dorvex:1/0/5/0.png?w=800", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_uri(c.uri), c.want) << c.uri;
}

// The headers are compared as a whole list, so an extra one such as Content-Type fails too. The
// bare() helper below builds on this shape.
TEST(PreviewUri, BareReply) {
    const SchemeResponse r = status_response(404);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.headers, (std::vector<platform_shell::Header>{{"Cache-Control", "no-store"}}));
    EXPECT_TRUE(r.body.empty());
}

// A responder whose one answer lands in a future.
struct Answer {
    // The promise has to be declared before the future, since members are initialised in
    // declaration order and the future is taken from the promise.
    std::promise<SchemeResponse> promise;
    std::future<SchemeResponse> future = promise.get_future();
    // The responder holds a pointer to this Answer, so the object must stay in place until the
    // reply has come. A second reply would make set_value throw, as a promise takes one value.
    Responder responder() {
        return Responder([this](SchemeResponse r) { promise.set_value(std::move(r)); });
    }
};

bool bare(const SchemeResponse& r, int status) {
    const SchemeResponse want = status_response(status);
    return r.status == want.status && r.headers == want.headers && r.body.empty();
}

// Blocks until the responder is called, which keeps the local Answer alive for as long as it is
// needed, on whichever thread the reply is made. A request that is not answered hangs here instead
// of failing.
SchemeResponse serve(const dorvex_engine::Engine* engine, const std::string& uri) {
    Answer a;
    serve_engine(engine, uri, a.responder());
    return a.future.get();
}

// The missing engine is noticed before the URI is judged: "nonsense" gets 503 here and not the 400
// of an unreadable address.
TEST(PreviewServe, BeforeTheStateExistsEveryRequestIs503) {
    for (const char* uri : {"dorvex://localhost/1/0/5/0.png?w=800", "nonsense"}) {
        EXPECT_TRUE(bare(serve(nullptr, uri), 503)) << uri;
        Answer a;
        // The qualified name picks the library's function, which takes the application state; the
        // helper above takes an engine.
        dorvex_desktop_lib::preview_protocol::serve(nullptr, uri, a.responder());
        EXPECT_TRUE(bare(a.future.get(), 503)) << uri;
    }
}

TEST(PreviewServe, ImagesAndMisses) {
    using namespace dorvex_engine;
    // The fixture's constructor waits for the render, so revision 1 can be asked for straight
    // away.
    const dorvex_desktop_lib::testing::RenderedJob job;
    const Engine& engine = job.engine();
    const ids::JobId id = job.id;
    const std::string base = job.base();
    const auto& state = job.app;

    // The base ends in the document's id, so "1/0.png" adds revision 1 and page 0.
    const SchemeResponse image = serve(&engine, base + "1/0.png?w=800");
    ASSERT_EQ(image.status, 200);
    EXPECT_EQ(image.headers, (std::vector<platform_shell::Header>{{"Content-Type", "image/png"},
                                                                  {"Cache-Control", "no-store"}}));
    // This has to be an ASSERT: the next check reads up to begin() + 4 and needs those bytes to
    // exist. A PNG starts with one non-text byte, so the letters sit at positions 1 to 3.
    ASSERT_GT(image.body.size(), 8u);
    EXPECT_EQ(std::string(image.body.begin() + 1, image.body.begin() + 4), "PNG");
    // The cached image again: the same bytes, in a copy of their own.
    const auto cached = std::get<preview::Png>(preview::preview_page(engine, id.value, 1, 1, 0, 800));
    const SchemeResponse again = serve(&engine, base + "1/0.png?w=800");
    EXPECT_EQ(again.body, *cached);
    // Equal bytes at a different address show that the reply owns its buffer and does not hand out
    // the cached one.
    EXPECT_NE(again.body.data(), cached->data());
    // Through the application state, as the pool runs it.
    Answer through_state;
    dorvex_desktop_lib::preview_protocol::serve(state, base + "1/0.png?w=800", through_state.responder());
    EXPECT_EQ(through_state.future.get().body, *cached);
    // The handler: the pool looks the state up and answers.
    dorvex_desktop_lib::commands::BlockingPool pool(2);
    // This reply is made from the pool, so the future's get() is what makes the test wait for it.
    Answer handled;
    dorvex_desktop_lib::preview_protocol::handle(
        [&] { return state; }, pool, platform_shell::SchemeRequest{"GET", base + "1/0.png?w=800", "job-1"},
        handled.responder());
    EXPECT_EQ(handled.future.get().body, *cached);
    // The state is looked up through the callback for each request, and a lookup that yields null
    // is answered with 503 like a missing engine.
    Answer early;
    dorvex_desktop_lib::preview_protocol::handle(
        [] { return nullptr; }, pool, platform_shell::SchemeRequest{"GET", base + "1/0.png?w=800", {}},
        early.responder());
    EXPECT_TRUE(bare(early.future.get(), 503));
    // 1 and 400 ask for the same snapped width.
    EXPECT_EQ(serve(&engine, base + "1/0.png?w=1").body, serve(&engine, base + "1/0.png?w=400").body);

    // Each of these URIs is well formed and differs from a working one in a single part, so the
    // 404 comes from the lookup and not from the reader.
    const std::string missing[] = {
        base + "2/0.png?w=800",                                                 // a revision not rendered
        base + "1/99.png?w=800",                                                // past the last page
        "dorvex://localhost/77/1/1/0.png?w=800",                                // no such job
        "dorvex://localhost/" + std::to_string(id.value) + "/9/1/0.png?w=800",  // no such document
    };
    for (const std::string& uri : missing) {
        const SchemeResponse r = serve(&engine, uri);
        EXPECT_TRUE(bare(r, 404)) << uri;
    }
    // Width 0 is refused by the URI reader, hence 400 and not 404, although the job and page
    // exist.
    EXPECT_TRUE(bare(serve(&engine, base + "1/0.png?w=0"), 400));
}

// A page that can't be rasterised: 500, and one warning naming the page
// counted from 1.
TEST(PreviewServe, ARasterFailureIsAWarningAnd500) {
    using namespace dorvex_engine;
    auto sink = std::make_shared<dorvex_engine::testing::RecordingSink>();
    EngineSeams seams;
    seams.sink = sink;
    // Stands in for the real renderer: the job counts as rendered with normal page records, but
    // the PDF bytes behind them can't be opened. The failure therefore appears only when a page is
    // rasterised.
    seams.render = [](const Engine&, ids::JobId, const convert::RenderRequest& request) -> RenderAttempt {
        convert::RenderedDoc doc = dorvex_engine::testing::tiny_pdf();
        // Three page records bring index 2 into range. Without them the request below could end as
        // a 404 for a page past the end and not reach the rasteriser.
        doc.pages.resize(3, doc.pages.at(0));
        doc.pdf = platform_pdf::make_blob("not a PDF");
        // The result carries the revision that was asked for, which the URI below names as 1.
        doc.rev = request.rev;
        return doc;
    };
    Engine engine =
        worker::render_worker_start(EngineConfig{1, 64 << 20, dorvex_core::i18n::Lang::En, std::nullopt},
                                    std::move(seams))
            .value();
    Job job = job_files::job_of({job_files::file(1, "/docs/a.md")});
    job.selected = ids::FileId{1};
    job.bump_rev();
    const ids::JobId id = engine.insert_job(std::move(job));
    // The request must not go out before the render has been reported, or there may be no revision
    // 1 to serve.
    sink->wait(1);

    auto log = logging::logger("dorvex_desktop_lib::preview_protocol");
    std::ostringstream out;
    auto capture = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    // With level and text only, a line has no time stamp and can be compared from its first
    // character.
    capture->set_pattern("%l %v");
    log->sinks().push_back(capture);
    const SchemeResponse r =
        serve(&engine, "dorvex://localhost/" + std::to_string(id.value) + "/1/1/2.png?w=800");
    // The sink keeps a reference to the local stream, so it has to leave the logger before the
    // stream is destroyed. Later tests would otherwise log into a dead object.
    std::erase(log->sinks(), capture);
    engine.stop_workers();
    EXPECT_TRUE(bare(r, 500));
    const std::string lines = out.str();
    // rfind with position 0 is a starts-with test. The rest of the line is the rasteriser's own
    // wording and is left open. Index 2 in the URI appears as page 3 in the log.
    EXPECT_EQ(lines.rfind("warning preview: page 3 failed: ", 0), 0u) << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
}

}  // namespace
