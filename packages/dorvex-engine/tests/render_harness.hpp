#pragma once
// Engines with real render workers and a render step the tests control:
// a render can be held until released or made to fail, and every event is
// recorded.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dorvex_engine/engine.hpp"
#include "morla_utils/panic.hpp"
#include "render_gate.hpp"

namespace dorvex_engine::testing {

using namespace std::chrono_literals;
using ids::JobId;

class RecordingSink final : public events::EventSink {
public:
    void rendered(events::RenderedEvent e) override { push(std::move(e)); }
    void render_failed(events::RenderFailedEvent e) override { push(std::move(e)); }
    void save_progress(events::SaveProgressEvent) override {}

    // Waits until at least `n` events came; the events so far.
    std::vector<events::RenderEvent> wait(std::size_t n) {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, 20s, [&] { return events_.size() >= n; });
        return events_;
    }
    std::size_t count() {
        std::lock_guard lock(m_);
        return events_.size();
    }

private:
    void push(events::RenderEvent e) {
        std::lock_guard lock(m_);
        events_.push_back(std::move(e));
        cv_.notify_all();
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<events::RenderEvent> events_;
};

// A small real PDF, typeset once.
inline const convert::RenderedDoc& tiny_pdf() {
    static const convert::RenderedDoc doc = [] {
        source::LoadedSource src;
        src.text = "# Tiny\n\nOne page.\n";
        src.origin = source::FileOrigin{"tiny.md"};
        images::UncachedImages images;
        auto in = convert::convert_document(src, {}, dorvex_core::i18n::Lang::En, images).value();
        return convert::typeset_document(std::move(in), TypesetSettings{std::nullopt, false, true}).value();
    }();
    return doc;
}

// The render step of the tests: records each request, can hold a render
// until released, and fails a document on demand.
struct Step : RenderGate {
    enum class Fault { None, Panic, BadAlloc };
    std::vector<std::pair<JobId, convert::RenderRequest>> calls;
    std::map<std::uint32_t, Fault> faults;  // by job

    RenderAttempt operator()(JobId job, const convert::RenderRequest& request) {
        Fault fault = Fault::None;
        {
            std::unique_lock lock(m);
            calls.emplace_back(job, request);
            pass(lock);
            if (auto it = faults.find(job.value); it != faults.end()) fault = it->second;
        }
        if (fault == Fault::Panic) morla_utils::panic("broken invariant");
        if (fault == Fault::BadAlloc) throw std::bad_alloc();
        convert::RenderedDoc doc = tiny_pdf();
        doc.rev = request.rev;
        return doc;
    }
    std::size_t count() {
        std::lock_guard lock(m);
        return calls.size();
    }
};

struct Harness {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<Step> step = std::make_shared<Step>();
    Engine engine;

    explicit Harness(std::uint64_t workers = 1, bool real_render = false)
        : engine(start(workers, real_render)) {}
    ~Harness() { engine.stop_workers(); }

    Engine start(std::uint64_t workers, bool real_render) {
        EngineSeams seams;
        seams.sink = sink;
        seams.typeset = TypesetSettings{std::nullopt, false, true};
        if (!real_render) {
            auto s = step;
            seams.render = [s](const Engine&, JobId job, const convert::RenderRequest& r) {
                return (*s)(job, r);
            };
        }
        return worker::render_worker_start(
                   EngineConfig{workers, 64 << 20, dorvex_core::i18n::Lang::En, std::nullopt},
                   std::move(seams))
            .value();
    }

    // Waits until no job is queued or rendering (a dropped queue entry
    // wakes nobody, so this looks every few milliseconds).
    void settle() {
        for (int i = 0; i < 4000; ++i) {
            {
                std::lock_guard lock(engine.state().lock);
                const EngineState& s = engine.state();
                bool idle = s.queue.empty();
                for (const auto& [id, job] : s.jobs) idle = idle && !job.queued && !job.rendering;
                if (idle) return;
            }
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "the workers did not settle";
    }
};

}  // namespace dorvex_engine::testing
