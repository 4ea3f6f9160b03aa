#pragma once
// The save and paste commands' world for one test: the fake shell's loop on
// a thread of its own with the command handler installed, an engine with a
// render worker whose render is a tiny PDF, events to the job's window, and
// the fake's clipboard as the state's (with a hook on each read). Commands
// are invoked as a page invokes them.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <pthread.h>

#include "dorvex_core/json/parse.hpp"
#include "dorvex_desktop_lib/commands/clipboard.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/events.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "fixtures.hpp"
#include "job_files.hpp"
#include "platform_shell/fake_shell.hpp"
#include "render_harness.hpp"
#include "running.hpp"

namespace dorvex_desktop_lib::testing {

// The fake's clipboard; `on_read` runs before each read of text or image
// (what happens meanwhile, or a fault). The fake holds text or an image;
// `image_too` stands for an image held beside its text.
class HookedClipboard final : public dorvex_engine::paste::ClipboardSource {
public:
    explicit HookedClipboard(platform_shell::Shell& shell) : shell_(shell) {}
    dorvex_engine::paste::ClipboardRead<std::string> text() override {
        hook();
        return shell_.text();
    }
    bool has_image() override { return image_too || shell_.has_image(); }
    dorvex_engine::paste::ClipboardRead<dorvex_engine::paste::ClipboardImage> image() override {
        hook();
        if (image_too && !shell_.has_image()) return image_too;
        return shell_.image();
    }
    std::function<void()> on_read;
    std::optional<dorvex_engine::paste::ClipboardImage> image_too;

private:
    void hook() {
        if (on_read) on_read();
    }
    commands::clipboard::ShellClipboard shell_;
};

class SaveDesk {
public:
    SaveDesk() {
        sink->set_state(*state);
        shell.set_invoke_handler(make_invoke_handler(app));
        running.emplace(shell);
    }
    ~SaveDesk() {
        running.reset();
        engine->stop_workers();
    }

    const std::filesystem::path& documents() const { return documents_dir; }

    // A window with an entry showing `job` (none: an idle Home).
    void window(const std::string& label, std::optional<dorvex_engine::ids::JobId> job = std::nullopt) {
        ASSERT_TRUE(shell.create_window(platform_shell::testing::window(label)));
        state::WindowEntry entry;
        entry.job = job;
        const std::lock_guard lock(state->lock);
        state::AppState::add_window(state->data, label, std::move(entry));
    }
    state::WindowEntry entry(const std::string& label) {
        const std::lock_guard lock(state->lock);
        const auto it = state->data.windows.find(label);
        return it == state->data.windows.end() ? state::WindowEntry{} : it->second;
    }

    platform_shell::InvokeAnswer invoke(std::string command, std::string args, std::string label = "job-1") {
        auto a = shell.invoke_wait({std::move(command), std::move(args), std::move(label)},
                                   std::chrono::seconds(20));
        EXPECT_TRUE(a) << "no answer: " << (a ? "" : a.error().message);
        return a ? std::move(a).value() : platform_shell::InvokeAnswer{false, "null"};
    }
    // The answer's value; a failure is reported with its JSON.
    nlohmann::json value(const platform_shell::InvokeAnswer& a) {
        EXPECT_TRUE(a.ok) << a.json;
        auto v = dorvex_core::json::parse(a.json);
        EXPECT_TRUE(v) << a.json;
        return v ? std::move(v).value() : nlohmann::json{};
    }
    std::string error_code(const platform_shell::InvokeAnswer& a) {
        EXPECT_FALSE(a.ok) << a.json;
        auto v = dorvex_core::json::parse(a.json);
        if (!v || !v->is_object()) return "(not an error) " + a.json;
        return (*v)["code"].get<std::string>();
    }

    // Documents, where a paste without a remembered folder goes.
    static std::filesystem::path make_documents(const std::filesystem::path& dir) {
        std::filesystem::create_directories(dir / "Documents");
        std::filesystem::create_directories(dir / "data");
        ::setenv("XDG_DOCUMENTS_DIR", (dir / "Documents").c_str(), 1);
        return dir / "Documents";
    }
    static dorvex_engine::Engine start_engine(std::shared_ptr<events::AppEventSink> sink,
                                              std::shared_ptr<dorvex_engine::testing::RenderGate> gate) {
        dorvex_engine::EngineSeams seams;
        seams.sink = std::move(sink);
        seams.render = [gate](
                           const dorvex_engine::Engine&, dorvex_engine::ids::JobId,
                           const dorvex_engine::convert::RenderRequest& r) -> dorvex_engine::RenderAttempt {
            char name[16] = {};
            ::pthread_getname_np(::pthread_self(), name, sizeof name);
            if (std::string_view(name) == "dorvex-batch") {
                std::unique_lock lock(gate->m);
                gate->pass(lock);
            }
            auto doc = dorvex_engine::testing::tiny_pdf();
            doc.rev = r.rev;
            return doc;
        };
        return dorvex_engine::worker::render_worker_start({}, std::move(seams)).value();
    }

    dorvex_engine::fixtures::TempDir dir;
    std::filesystem::path documents_dir = make_documents(dir.path());
    platform_shell::FakeShell shell;
    std::shared_ptr<events::AppEventSink> sink = std::make_shared<events::AppEventSink>(shell);
    std::shared_ptr<HookedClipboard> clipboard = std::make_shared<HookedClipboard>(shell);
    // A batch's renders wait here while `hold` is set.
    std::shared_ptr<dorvex_engine::testing::RenderGate> gate =
        std::make_shared<dorvex_engine::testing::RenderGate>();
    std::optional<dorvex_engine::Engine> engine{start_engine(sink, gate)};
    std::shared_ptr<state::AppState> state = std::make_shared<state::AppState>(
        *engine, std::shared_ptr(dorvex_engine::settings::store::load_settings(dir.path() / "data")),
        clipboard);
    commands::BlockingPool pool{2};
    commands::Context app{*state, shell, pool, {}};
    std::optional<platform_shell::testing::Running> running;
};

}  // namespace dorvex_desktop_lib::testing
