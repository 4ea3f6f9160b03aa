// The fake's hot paths: posting to the loop, events to pages (their JSON
// check), and a scheme request's round trip.
#include <future>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "platform_shell/fake_shell.hpp"

namespace {

using namespace platform_shell;

// The loop on a thread of its own, with one window open.
struct Loop {
    // Declared ahead of the thread, so it is destroyed after it; the thread's lambda works on this
    // shell through the captured this pointer.
    FakeShell shell;
    std::thread thread;

    // The scheme is registered before the thread starts because a running shell refuses new
    // schemes. The window is created only once the setup callback has signalled, so the benchmarks
    // begin with the loop up.
    Loop() {
        (void)shell.register_scheme("dorvex", [](SchemeRequest, Responder r) {
            (void)r.respond({200, {{"Cache-Control", "no-store"}}, std::vector<std::uint8_t>(1024)});
        });
        std::promise<void> ready;
        thread = std::thread([&] {
            (void)shell.run(
                [&]() -> morla_utils::Result<void, std::string> {
                    ready.set_value();
                    return morla_utils::ok;
                },
                {});
        });
        ready.get_future().wait();
        WindowDescription d;
        d.label = "job-1";
        (void)shell.create_window(d);
    }
    // The exit request has to come first: run returns only when the loop ends, and the join waits
    // for that.
    ~Loop() {
        shell.exit(0);
        thread.join();
    }
};

void BM_RunOnMainRoundTrip(benchmark::State& state) {
    Loop loop;
    for (auto _ : state) {
        std::promise<void> done;
        (void)loop.shell.run_on_main([&] { done.set_value(); });
        done.get_future().wait();
    }
}
BENCHMARK(BM_RunOnMainRoundTrip);

// Each iteration posts n - 1 empty tasks and one that signals. Tasks run in posting order, so
// waiting for the last covers all of them: for 10000, 9999 empty ones and the signal.
void BM_RunOnMainBatch(benchmark::State& state) {
    Loop loop;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::promise<void> done;
        for (int i = 1; i < n; ++i) (void)loop.shell.run_on_main([] {});
        (void)loop.shell.run_on_main([&] { done.set_value(); });
        done.get_future().wait();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RunOnMainBatch)->Arg(10000);

void BM_Emit(benchmark::State& state) {
    FakeShell shell;
    WindowDescription d;
    d.label = "job-1";
    (void)shell.create_window(d);
    // The head is 34 bytes and each page entry 22, so a range of 100 stops after three entries at
    // exactly 100. The closing entry has no trailing comma, which keeps the JSON valid, and brings
    // the payload to 123 bytes.
    std::string payload = R"({"job":1,"doc":2,"rev":5,"pages":[)";
    while (payload.size() < static_cast<std::size_t>(state.range(0))) payload += R"({"w":612.0,"h":792.0},)";
    payload += R"({"w":612.0,"h":792.0}]})";
    for (auto _ : state) {
        (void)shell.emit("job-1", "job://rendered", payload);
        // Drops the recorded event, so that records do not pile up over the iterations; its cost
        // is part of the measured time.
        shell.clear_events();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(payload.size()));
}
BENCHMARK(BM_Emit)->Arg(100)->Arg(64 << 10)->Arg(1 << 20);

void BM_SchemeRoundTrip(benchmark::State& state) {
    Loop loop;
    for (auto _ : state) {
        auto r = loop.shell.request_wait({"GET", "dorvex://localhost/1/0/5/0.png?w=800", "job-1"},
                                         std::chrono::seconds(5));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_SchemeRoundTrip);

}  // namespace
