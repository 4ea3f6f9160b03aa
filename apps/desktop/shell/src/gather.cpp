/*
 * Gives the files of a selection a job window, also when its paths arrive in several batches. Each
 * event finds or claims a window entry under the state lock, the paths go to the blocking pool,
 * and deliver creates the real window on the main thread. The entry exists before the window does,
 * so later batches can find it. opening_windows counts the claims not yet delivered, and the state
 * lock is released before calls to the shell, the pool or the intake code.
 */
#include "dorvex_desktop_lib/gather.hpp"

#include <optional>
#include <utility>

#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_desktop_lib/windows.hpp"
#include "dorvex_engine/logging.hpp"

namespace dorvex_desktop_lib::gather {

namespace {

const auto& log() {
    static const auto logger = dorvex_engine::logging::logger("dorvex_desktop_lib::gather");
    return logger;
}

// The task owns its label and paths, since it may run after the caller has returned. It is mutable
// because it moves the paths on, which suits a task that the pool runs once.
void spawn_open(const commands::Context& app, std::string label, intake::Arrival paths) {
    app.pool.start([app, label = std::move(label), paths = std::move(paths)](std::uint64_t) mutable {
        intake::open_in_window(app, label, std::move(paths));
    });
}

void lower_opening_windows(state::AppState& st) {
    const std::lock_guard lock(st.lock);
    // Stops at zero, so an extra call can't take the count below it.
    if (st.data.opening_windows > 0) --st.data.opening_windows;
}

}  // namespace

std::string claim_job_window(const commands::Context& app, std::uint32_t selection) {
    state::AppState& st = app.state;
    const std::lock_guard lock(st.lock);
    // The number, the entry, the last claim and the count all change under one lock, so no other
    // holder of it sees a claim half made. With the counter at 4 the label is "job-5".
    const std::string label = "job-" + std::to_string(++st.data.job_window_counter);
    state::WindowEntry entry;
    // Raised from the start, so that paths which come before the first open has finished go to
    // pending and don't start a second one.
    entry.opening = true;
    state::AppState::add_window(st.data, label, std::move(entry));
    st.data.last_claim = {selection, label};
    ++st.data.opening_windows;
    return label;
}

// The second value tells whether the window was claimed by this call. Only the latest claim is
// remembered: paths for selection 7 find its window until selection 8 makes a claim, and get a new
// window after that.
std::pair<std::string, bool> window_for_selection(const commands::Context& app, std::uint32_t selection) {
    state::AppState& st = app.state;
    {
        const std::lock_guard lock(st.lock);
        const auto& claim = st.data.last_claim;
        // The claim alone isn't enough, because its entry may have been removed since; a new
        // window is claimed in that case.
        if (claim && claim->first == selection && st.data.windows.contains(claim->second))
            return {claim->second, false};
    }
    std::string label = claim_job_window(app, selection);
    schedule_delivery(app, label);
    return {std::move(label), true};
}

void schedule_delivery(const commands::Context& app, std::string label) {
    auto posted = app.shell.run_on_main([app, label] { deliver(app, label); });
    // If the post is refused, deliver never runs, so the count that it would have lowered is
    // lowered here.
    if (!posted) lower_opening_windows(app.state);
}

void hand_out(const commands::Context& app, intake::SelectionEvent event) {
    using Kind = intake::SelectionEvent::Kind;
    switch (event.kind) {
        case Kind::Started:
            // The window is put up before any path is known. The First event with the same id then
            // finds this claim and opens its paths there.
            schedule_delivery(app, claim_job_window(app, event.id));
            return;
        case Kind::First: {
            log()->info("intake: a selection of {} file(s)", event.paths.size());
            spawn_open(app, window_for_selection(app, event.id).first, std::move(event.paths));
            return;
        }
        case Kind::More: {
            log()->info("intake: {} more file(s) for a selection", event.paths.size());
            auto [label, fresh] = window_for_selection(app, event.id);
            // A window claimed just now has no open under way, so these paths start one, as a
            // First event would.
            if (fresh) return spawn_open(app, std::move(label), std::move(event.paths));
            state::AppState& st = app.state;
            std::optional<dorvex_engine::ids::JobId> job;
            {
                const std::lock_guard lock(st.lock);
                const auto entry = st.data.windows.find(label);
                if (entry != st.data.windows.end()) {
                    state::WindowEntry& w = entry->second;
                    // The check and the append share one hold of the lock, so no other holder can
                    // lower the flag in between.
                    if (w.opening) {
                        w.pending.insert(w.pending.end(), event.paths.begin(), event.paths.end());
                        return;
                    }
                    job = w.job;
                    // With no job and no open under way, this batch does the opening. The flag is
                    // raised under the same lock, so the next batch waits in pending.
                    if (!job) w.opening = true;
                }
            }
            if (!job) return spawn_open(app, std::move(label), std::move(event.paths));
            // Both steps run in one task, so the announcement comes after the attempt to add the
            // paths.
            app.pool.start(
                [app, label = std::move(label), job = *job, paths = std::move(event.paths)](std::uint64_t) {
                    intake::add_to_job(app, label, job, paths);
                    intake::emit_job_created(app, label);
                });
            return;
        }
    }
}

void deliver(const commands::Context& app, std::string_view label) {
    state::AppState& st = app.state;
    platform_shell::Shell& sh = app.shell;
    // `opening_windows` comes down however this ends, or the exit would wait
    // for a window that never comes.
    struct Lower {
        state::AppState& st;
        bool done = false;
        // Lowers the count once, however often it is called: after the early call on the failure
        // path, the destructor does nothing.
        void now() {
            if (!std::exchange(done, true)) lower_opening_windows(st);
        }
        ~Lower() { now(); }
    } lower{st};

    std::optional<std::string> reference;
    {
        const std::lock_guard lock(st.lock);
        // Read before the window is created, since the new window may take the focus and would
        // then be placed beside itself.
        reference = st.data.focused;
    }
    if (reference && !sh.has_window(*reference)) reference.reset();

    if (auto built = sh.create_window(windows::build_window(std::string(label))); !built) {
        log()->error("couldn't open a window for {}: {}", label, built.error().message);
        {
            // The entry dates from the claim and has no window behind it. Left in place, it would
            // draw later paths of the selection to a window that doesn't exist.
            const std::lock_guard lock(st.lock);
            (void)state::AppState::remove_window(st.data, label);
        }
        lower.now();  // before asking whether anything is still pending
        if (sh.window_labels().empty() && !intake::intake_pending(app)) sh.exit(0);
        return;
    }
    if (reference) windows::place_beside(sh, *reference, label);
    st.splash_pending.store(false);
    windows::bring_to_front(sh, label);
    bool close_home = false;
    {
        const std::lock_guard lock(st.lock);
        const auto home = st.data.windows.find(std::string(windows::HOME));
        // Home gives way to the new window only while it is idle: no job, no open under way and
        // not busy. The choice is made under the lock, and the close is asked for after it is
        // released.
        close_home =
            home != st.data.windows.end() && !home->second.job && !home->second.opening && !home->second.busy;
    }
    if (close_home && sh.has_window(windows::HOME)) {
        if (auto closed = sh.close(windows::HOME); !closed)
            log()->warn("couldn't close Home: {}", closed.error().message);
    }
}

}  // namespace dorvex_desktop_lib::gather
