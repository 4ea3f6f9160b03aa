// The fake shell: a GLib main loop on a context of its own, windows as
// records. Everything that reaches a handler happens on the loop's thread,
// as in the real shell.
#include "platform_shell/fake_shell.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include <glib.h>
#include <spdlog/spdlog.h>

#include "morla_utils/utf8.hpp"
#include "platform_shell/shell_core.hpp"
#include "platform_shell/task_queue.hpp"

namespace platform_shell {

namespace fs = std::filesystem;

namespace {

using Phase = ShellCore::Phase;

// Keeps a record list bounded: at `kRecordLimit` entries the oldest goes before the new one is
// added. `dialog_answers` uses it too, so queueing past the limit loses the answer that would have
// been used next.
template <class T>
void push_capped(std::deque<T>& list, T value) {
    if (list.size() >= FakeShell::kRecordLimit) list.pop_front();
    list.push_back(std::move(value));
}

// Rounds to the nearest pixel and holds the result between 1 and the largest uint32, so no window
// side comes out as zero. 800 at scale 1.5 gives 1200, while 0.3 at scale 1 rounds to 0 and is
// raised to 1. The range is checked before the cast because converting an out-of-range double is
// undefined.
std::uint32_t to_physical(double logical, double scale) {
    double v = std::round(logical * scale);
    if (v < 1) return 1;
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// Area shared by two rectangles, 0 when they only touch. With a 1920×1080 area at (0, 0) and a
// 400×200 one at (1800, 1000), x runs 1800 to 1920 and y 1000 to 1080, giving 120 × 80 = 9600. The
// sums are 64-bit because a position near the int32 limit plus a width would overflow.
std::int64_t overlap(const Rect& a, const Rect& b) {
    auto x0 = std::max<std::int64_t>(a.position.x, b.position.x);
    auto y0 = std::max<std::int64_t>(a.position.y, b.position.y);
    auto x1 = std::min<std::int64_t>(std::int64_t{a.position.x} + a.size.width,
                                     std::int64_t{b.position.x} + b.size.width);
    auto y1 = std::min<std::int64_t>(std::int64_t{a.position.y} + a.size.height,
                                     std::int64_t{b.position.y} + b.size.height);
    return (x1 > x0 && y1 > y0) ? (x1 - x0) * (y1 - y0) : 0;
}

// The right and bottom edges are outside: an area at x 0 and 1920 wide holds 1919 but not 1920. A
// point on the border of two adjoining monitors thus belongs to just one of them.
bool contains(const Rect& r, std::int64_t x, std::int64_t y) {
    return x >= r.position.x && y >= r.position.y && x < std::int64_t{r.position.x} + r.size.width &&
           y < std::int64_t{r.position.y} + r.size.height;
}

// The monitor a rectangle is on: the one holding its centre, else the one it
// overlaps most, else the first (as the system gives the nearest).
const Monitor* monitor_for(const std::vector<Monitor>& monitors, const Rect& r) {
    // The answer points into `monitors`, so callers use or copy it while they still hold the lock
    // that guards the list.
    if (monitors.empty()) return nullptr;
    // Half the size is rounded down: x -100 with width 300 puts the centre at 50, and a 1×1
    // rectangle has its own position as centre.
    std::int64_t cx = std::int64_t{r.position.x} + r.size.width / 2;
    std::int64_t cy = std::int64_t{r.position.y} + r.size.height / 2;
    for (const auto& m : monitors)
        if (contains(m.area, cx, cy)) return &m;
    const Monitor* best = &monitors.front();
    std::int64_t best_overlap = 0;
    for (const auto& m : monitors) {
        auto o = overlap(m.area, r);
        // The strict comparison keeps the earlier monitor on a tie, and the first one when nothing
        // overlaps, since `best_overlap` starts at 0.
        if (o > best_overlap) {
            best = &m;
            best_overlap = o;
        }
    }
    return best;
}

// A value handed from the main thread to a waiting caller. The waiter learns
// when the task carrying it was dropped unrun (the loop ended).
template <class R>
struct Slot {
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<R> value;
    bool dropped = false;

    void put(R v) {
        std::lock_guard lock(mutex);
        value.emplace(std::move(v));
        cv.notify_all();
    }
    void drop() {
        std::lock_guard lock(mutex);
        dropped = true;
        cv.notify_all();
    }
};

// Owned by a posted task, so that destroying the task unrun marks the slot as dropped and wakes
// the waiter. Without it a caller would wait for good on a task the loop never reached.
template <class R>
struct SlotGuard {
    std::shared_ptr<Slot<R>> slot;
    explicit SlotGuard(std::shared_ptr<Slot<R>> s) : slot(std::move(s)) {}
    // Moving empties the source's `slot`, so a moved-from guard does nothing in its destructor.
    // This lets the task holding it be moved about without a false drop.
    SlotGuard(SlotGuard&&) = default;
    ~SlotGuard() {
        if (slot) slot->drop();
    }
};

}  // namespace

// The state behind the shell. The records are guarded by `mutex`, and the pattern throughout is to
// change them under the lock, copy out what an event needs, release the lock and only then call a
// handler. Handlers may therefore call back into the shell. Changes to windows go through
// `on_main_wait`, while plain reads happen on the caller's thread under the lock.
struct FakeShell::Impl {
    explicit Impl(FakeOptions options)
        : context(g_main_context_new()),
          loop(g_main_loop_new(context, FALSE)),
          app_data(std::move(options.app_data_dir)),
          web_view(std::move(options.web_view_version)),
          monitors(std::move(options.monitors)) {}
    ~Impl() {
        // The queue lets go of the context while the context still exists; the loop and context
        // references are released after that.
        queue.detach();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    GMainContext* context;
    GMainLoop* loop;

    // Not recursive: code holding it must not call `fault`, `do_focus`, `do_close` or
    // `do_destroy`, which lock it themselves. It is mutable so that const readers can lock it.
    mutable std::mutex mutex;
    // Declared after `mutex`, `context` and `loop` because it is built from them and members are
    // initialised in declaration order. Its second callback ends in `fault`, which takes `mutex`,
    // so it has to be called with the lock free.
    ShellCore core{
        mutex,
        context,
        {[this] { g_main_loop_quit(loop); }, [this](std::string message) { fault(std::move(message)); }}};
    // `phase` and `queue` are other names for the core's own members, not copies, so a change
    // through either name is seen by both.
    ShellCore::Phase& phase = core.phase;
    TaskQueue& queue = core.queue;

    // Set before the loop runs, read only afterwards.
    std::map<std::string, SchemeHandler, std::less<>> schemes;
    std::function<void(const EmittedEvent&)> emit_listener;

    std::optional<fs::path> app_data;
    const std::optional<std::string> web_view;
    std::optional<std::vector<std::uint8_t>> icon;
    std::vector<Monitor> monitors;
    std::vector<WindowRecord> windows;
    std::deque<EmittedEvent> events;
    // Must change together with `events`; `record_event`, `drop_oldest_event` and `clear_events`
    // are the places that do so.
    std::size_t event_bytes = 0;  // of the payloads in `events`
    std::optional<Menu> menu;
    // One queue serves both kinds of dialog, in the order their tasks run on the loop. An entry of
    // nullopt stands for a cancelled dialog.
    std::deque<std::optional<std::vector<fs::path>>> dialog_answers;
    std::deque<DialogRecord> dialogs;
    std::optional<std::string> clipboard_text;
    std::optional<ClipboardImage> clipboard_image;
    std::optional<std::string> clipboard_failure;
    std::optional<std::string> opener_failure;
    std::deque<OpenedRecord> opened;
    std::deque<std::string> faults;

    // --- records (the lock held) ---

    WindowRecord* open_window(std::string_view label) {
        // Closed records stay in the list, so the label alone is not enough to match. The pointer
        // is good only while the lock is held: creating a window can erase a record or move the
        // whole vector.
        for (auto& w : windows)
            if (!w.closed && w.label == label) return &w;
        return nullptr;
    }
    const WindowRecord* open_window(std::string_view label) const {
        // Shares the search above. The cast changes nothing, since the search only reads, and the
        // result goes back as a pointer to const.
        return const_cast<Impl*>(this)->open_window(label);
    }

    // --- the loop ---

    bool on_main() const { return phase == Phase::Running && std::this_thread::get_id() == core.main_thread; }

    ShellResult<void> post(Task task) { return queue.post(std::move(task)); }

    // Runs `f` on the main thread and answers its result: at once on the main
    // thread (or before the loop runs), else posted and waited for.
    template <class F>
    auto on_main_wait(F f) -> decltype(f()) {
        using R = decltype(f());
        bool direct;
        {
            // The lock covers only this decision. It is released before `f` runs because the
            // callers' functions lock `mutex` themselves.
            std::lock_guard lock(mutex);
            if (phase == Phase::Ended) return loop_ended();
            // On the main thread, posting and waiting would block the very thread that has to run
            // the task. Before the run there is no loop to do the work, so the caller's own thread
            // does it.
            direct = phase == Phase::Idle || on_main();
        }
        if (direct) return f();
        auto slot = std::make_shared<Slot<R>>();
        // The task shares ownership of the slot with the waiter and carries the guard, so the
        // waiter hears of it whether the task runs or is destroyed unrun.
        auto posted = post([f = std::move(f), guard = SlotGuard<R>(slot)]() mutable {
            try {
                guard.slot->put(f());
            } catch (const std::exception& e) {
                // An exception from `f` becomes an ordinary `Failed` error for the waiting caller,
                // instead of unwinding into the loop.
                guard.slot->put(shell_error(ShellErrorKind::Failed, e.what()));
            }
            // The answer is in, so the guard is emptied and its destructor does not report a drop
            // as well.
            guard.slot.reset();
        });
        // The loop can end between the phase check and the post, so a refusal here is passed on
        // instead of waited for.
        if (posted.is_err()) return morla_utils::err(std::move(posted).error());
        std::unique_lock lock(slot->mutex);
        // The predicate covers an answer that came before the wait began as well as spurious
        // wake-ups. There is no timeout, so the caller must not hold `mutex` here: `f` needs it on
        // the main thread.
        slot->cv.wait(lock, [&] { return slot->value.has_value() || slot->dropped; });
        if (slot->value) return std::move(*slot->value);
        return loop_ended();
    }

    template <class F>
    void guarded(const char* what, F&& f) {
        core.guarded(what, std::forward<F>(f));
    }

    // Takes the lock itself, so it is called with `mutex` free. The message is logged first
    // because the next step moves it away.
    void fault(std::string message) {
        spdlog::warn("[platform_shell::fake] {}", message);
        std::lock_guard lock(mutex);
        push_capped(faults, std::move(message));
    }

    // --- events to handlers (main thread, no lock held) ---

    void window_event(WindowEvent& event) { core.window_event(event); }

    void focus_changed(const std::string& label, bool focused) {
        WindowEvent e;
        e.kind = WindowEventKind::FocusChanged;
        e.label = label;
        e.focused = focused;
        window_event(e);
    }

    // Shows, restores and focuses a window, telling the loser before the gainer: with `a` focused,
    // focusing `b` raises FocusChanged false for `a`, then true for `b`. The labels are copied out
    // because the records may change once the lock is released.
    ShellResult<void> do_focus(std::string_view label) {
        std::optional<std::string> lost;
        std::string gained;
        {
            std::lock_guard lock(mutex);
            auto* w = open_window(label);
            if (!w) return no_window(label);
            w->visible = true;
            w->minimized = false;
            // A window that has the focus already raises no event, though it has still been shown
            // and restored by the two lines above.
            if (w->focused) return morla_utils::ok;
            // The old holder is cleared before the new one is set, under one lock, so no reader
            // sees two focused windows.
            for (auto& other : windows)
                if (other.focused) {
                    other.focused = false;
                    lost = other.label;
                }
            w->focused = true;
            gained = w->label;
        }
        if (lost) focus_changed(*lost, false);
        focus_changed(gained, true);
        return morla_utils::ok;
    }

    // Asks the handler first and destroys the window only if the handler doesn't prevent it. `ok`
    // therefore doesn't mean the window is gone: a prevented close answers `ok` too.
    ShellResult<void> do_close(std::string_view label) {
        std::string name;
        {
            std::lock_guard lock(mutex);
            auto* w = open_window(label);
            if (!w) return no_window(label);
            // Copied because the handler runs without the lock and may destroy this window or
            // create others, which would leave `w` dangling.
            name = w->label;
        }
        WindowEvent e;
        e.kind = WindowEventKind::CloseRequested;
        e.label = name;
        window_event(e);
        if (e.close_prevented()) return morla_utils::ok;
        auto destroyed = do_destroy(name);
        // The handler may have destroyed the window itself.
        if (destroyed.is_err() && destroyed.error().kind == ShellErrorKind::NoWindow) return morla_utils::ok;
        return destroyed;
    }

    // Marks the record closed instead of erasing it, so `window` and `windows` can still show it
    // afterwards. The Destroyed event is raised after the marking, so a handler that asks for this
    // label by then gets the no-window error. A focused window loses its focus here without a
    // FocusChanged event.
    ShellResult<void> do_destroy(std::string_view label) {
        std::string name;
        bool last = false;
        {
            std::lock_guard lock(mutex);
            auto* w = open_window(label);
            if (!w) return no_window(label);
            w->closed = true;
            w->focused = false;
            w->visible = false;
            // `last` is worked out under the same lock that closed the record, before the
            // Destroyed handler runs.
            name = w->label;
            // Before the run there is no application to end yet.
            last = phase == Phase::Running && std::none_of(windows.begin(), windows.end(),
                                                           [](const WindowRecord& r) { return !r.closed; });
        }
        WindowEvent e;
        e.kind = WindowEventKind::Destroyed;
        e.label = name;
        window_event(e);
        // Comes after the Destroyed event, so the handler hears of the window before it hears of
        // the exit. nullopt marks an exit nobody gave a code for, unlike the one from `exit`.
        if (last) exit_requested(std::nullopt);
        return morla_utils::ok;
    }

    void exit_requested(std::optional<int> code) { core.exit_requested(code); }
    void end(int code) { core.end(code); }

    // The lock held.
    void record_event(const std::vector<EmittedEvent>& sent) {
        // Two caps apply: the number of events before each push and the total payload bytes after
        // it.
        for (const auto& e : sent) {
            if (events.size() >= FakeShell::kRecordLimit) drop_oldest_event();
            events.push_back(e);
            // Counted before the byte cap is tested, so the new event can itself be dropped. A
            // payload larger than `kRecordBytes` on its own empties the list, itself included; the
            // loop then stops, as `event_bytes` is back at 0.
            event_bytes += e.payload.size();
            while (event_bytes > FakeShell::kRecordBytes) drop_oldest_event();
        }
    }

    void drop_oldest_event() {
        // The size has to be read before the pop destroys the event. The list must not be empty
        // here; both callers see to that.
        event_bytes -= events.front().payload.size();
        events.pop_front();
    }

    // Works on the emitter's own copy with the lock released, so the listener may call back into
    // the shell. It runs on the thread that called `emit` or `emit_all`, not necessarily the
    // loop's.
    void notify(const std::vector<EmittedEvent>& sent) {
        if (!emit_listener) return;
        for (const auto& e : sent) guarded("the emit listener", [&] { emit_listener(e); });
    }

    // A drag event for a window that may have closed by the time it is raised.
    Task drag_task(WindowEventKind kind, std::string label, std::vector<fs::path> paths) {
        // The task moves its label and paths into the event, so it can be run once only. The
        // window is looked up when the task runs, not when it is made.
        return [this, kind, label = std::move(label), paths = std::move(paths)]() mutable {
            {
                std::lock_guard lock(mutex);
                if (!open_window(label)) return;  // closed meanwhile: nothing to tell
            }
            WindowEvent e;
            e.kind = kind;
            e.label = std::move(label);
            e.paths = std::move(paths);
            window_event(e);
        };
    }

    // The open window's record changed by `f`, on the main thread.
    template <class F>
    ShellResult<void> change(std::string_view label, F f) {
        // `f` runs with the lock held, so it may edit the record but not call shell methods that
        // lock. No event is raised for changes made this way.
        return on_main_wait(
            [this, label = std::string(label), f = std::move(f)]() mutable -> ShellResult<void> {
                std::lock_guard lock(mutex);
                auto* w = open_window(label);
                if (!w) return no_window(label);
                f(*w);
                return morla_utils::ok;
            });
    }

    // The open window's geometry changed by `f`, on the main thread; a change
    // raises `kind` (Moved, Resized).
    template <class F>
    ShellResult<void> change_geometry(std::string_view label, WindowEventKind kind, F f) {
        return on_main_wait(
            [this, label = std::string(label), kind, f = std::move(f)]() -> ShellResult<void> {
                WindowEvent e;
                {
                    std::lock_guard lock(mutex);
                    auto* w = open_window(label);
                    if (!w) return no_window(label);
                    // `f` edits a copy, so the result can be compared with the old rectangle.
                    // Setting the geometry a window already has raises nothing.
                    Rect changed = w->geometry;
                    f(*w, changed);
                    if (changed == w->geometry) return morla_utils::ok;
                    w->geometry = changed;
                    // The event carries the whole rectangle, position and size, whichever of the
                    // two changed.
                    e.geometry = changed;
                }
                e.kind = kind;
                e.label = label;
                window_event(e);
                return morla_utils::ok;
            });
    }

    // The opener: recorded, unless it is set to fail.
    ShellResult<void> open(OpenedRecord what) {
        std::lock_guard lock(mutex);
        // A failing open leaves no trace in `opened`, so that list holds the successful ones only.
        if (opener_failure) return shell_error(ShellErrorKind::Failed, *opener_failure);
        push_capped(opened, std::move(what));
        return morla_utils::ok;
    }

    // What `f` reads of the open window's record.
    template <class F>
    auto read(std::string_view label, F f) const
        -> ShellResult<decltype(f(std::declval<const WindowRecord&>()))> {
        // Reads directly on the caller's thread, without waiting for the loop, so it works in
        // every phase. What `f` returns must be a value, not a pointer into the record, because
        // the lock is gone by the time the caller sees it.
        std::lock_guard lock(mutex);
        auto* w = open_window(label);
        if (!w) return no_window(label);
        return f(*w);
    }

    // True only for the moment of the call. The window may close before a task posted afterwards
    // runs, which is why `do_close` and `drag_task` look it up again.
    ShellResult<void> require_open(std::string_view label) const {
        std::lock_guard lock(mutex);
        if (!open_window(label)) return no_window(label);
        return morla_utils::ok;
    }

    template <class Assign>
    void before_run(const char* what, Assign assign) {
        core.before_run(what, std::move(assign));
    }

    template <class T>
    static std::vector<T> copy(const std::deque<T>& list) {
        // The caller holds the lock; the copy is what it may keep after releasing it.
        return std::vector<T>(list.begin(), list.end());
    }
};

FakeShell::FakeShell(FakeOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

FakeShell::~FakeShell() {
    // Tasks still queued are dropped here: their one-shot answers fire.
    std::deque<Task> dropped;
    {
        // The phase is ended first, so an answer fired from a dropped task that calls back into
        // `on_main_wait` gets the loop-ended error.
        std::lock_guard lock(impl_->mutex);
        impl_->phase = Phase::Ended;
    }
    // `dropped` is declared outside the locked block, so the tasks are destroyed at the end of the
    // body: with the lock free for their callbacks, and with `impl_` still alive.
    dropped = impl_->queue.close();
}

void FakeShell::set_window_event_handler(WindowEventHandler handler) {
    impl_->core.set_window_event_handler(std::move(handler));
}

void FakeShell::set_menu_event_handler(MenuEventHandler handler) {
    impl_->core.set_menu_event_handler(std::move(handler));
}

void FakeShell::set_invoke_handler(InvokeHandler handler) {
    impl_->core.set_invoke_handler(std::move(handler));
}

void FakeShell::set_second_instance_handler(SecondInstanceHandler handler) {
    impl_->core.set_second_instance_handler(std::move(handler));
}

void FakeShell::set_emit_listener(std::function<void(const EmittedEvent&)> listener) {
    impl_->before_run("the emit listener", [&] { impl_->emit_listener = std::move(listener); });
}

ShellResult<void> FakeShell::register_scheme(std::string name, SchemeHandler handler) {
    MORLA_TRY(check_scheme_name(name));
    // The colon turns the bare name into something `uri_scheme` can parse. `request` uses the same
    // function for its lookup, so both sides form the key alike. `value()` relies on the name
    // check just above.
    std::string lower = uri_scheme(name + ":").value();
    bool added = false;
    impl_->before_run("a scheme handler",
                      [&] { added = impl_->schemes.emplace(lower, std::move(handler)).second; });
    // `emplace` doesn't replace an entry, so registering a name twice keeps the first handler and
    // reports the second as an error.
    if (!added) {
        std::string message = "the scheme `";
        message += lower;
        message += "` is registered already";
        return shell_error(ShellErrorKind::InvalidArgument, std::move(message));
    }
    return morla_utils::ok;
}

// Blocks until the core's callback quits the loop, then answers the exit code. The thread that
// calls this becomes the main thread for all handlers.
int FakeShell::run(SetupHook setup, RunEventHandler on_run_event) {
    auto& s = *impl_;
    s.core.begin_run("the fake shell", std::move(setup), std::move(on_run_event));
    // Makes this context the thread's default, so that GLib work started in a handler comes back
    // to this loop and not to the global one. The push and the pop must pair up on the same
    // thread.
    g_main_context_push_thread_default(s.context);
    g_main_loop_run(s.loop);
    g_main_context_pop_thread_default(s.context);
    return s.core.finish_run();
}

// False before the run and after the end, even on the thread that runs the loop, because `on_main`
// also asks for the Running phase.
bool FakeShell::is_main_thread() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->on_main();
}

ShellResult<void> FakeShell::run_on_main(Task task) {
    // Refused at once, where the caller can see the error, and not when the loop would try to call
    // it.
    if (!task) return shell_error(ShellErrorKind::InvalidArgument, "an empty task");
    return impl_->post(std::move(task));
}

// Only posts the request and returns, so the loop is still running just after the call when made
// from a handler. A refused post is ignored.
void FakeShell::exit(int code) {
    auto* s = impl_.get();
    (void)s->post([s, code] { s->exit_requested(code); });
}

ShellResult<void> FakeShell::create_window(WindowDescription d) {
    // Checked on the caller's thread, so a bad description fails without waiting for the loop.
    MORLA_TRY(check_description(d));
    auto* s = impl_.get();
    return s->on_main_wait([s, d = std::move(d)]() -> ShellResult<void> {
        bool take_focus = false;
        {
            std::lock_guard lock(s->mutex);
            // Only an open window blocks the label; one that was closed may be created again.
            if (s->open_window(d.label))
                return shell_error(ShellErrorKind::LabelTaken,
                                   "a window labelled `" + d.label + "` is open already");
            WindowRecord w;
            w.label = d.label;
            w.page = d.page;
            // Bytes that aren't valid UTF-8 are replaced, so the recorded title can differ from
            // the one given.
            w.title = morla_utils::utf8::to_valid_lossy(d.title);
            w.visible = d.visible;
            // The scale comes from the monitor the window opens on.
            Rect probe{d.position.value_or(PhysicalPosition{}), {1, 1}};
            // The probe is 1×1, so its centre is the requested position itself. Without a position
            // the first monitor is used.
            const Monitor* m = d.position ? monitor_for(s->monitors, probe)
                                          : (s->monitors.empty() ? nullptr : &s->monitors.front());
            double scale = m ? m->scale_factor : 1.0;
            // Sizes in the description are logical and scaled here: 800×600 on a monitor of scale
            // 1.5 is recorded as 1200×900. The position is physical already and is stored as
            // given.
            w.geometry.size = {to_physical(d.width, scale), to_physical(d.height, scale)};
            // 0 stands for no minimum; it has no effect in the maximum that `set_size` takes.
            w.min_size = {d.min_width ? to_physical(*d.min_width, scale) : 0,
                          d.min_height ? to_physical(*d.min_height, scale) : 0};
            if (d.position) {
                w.geometry.position = *d.position;
            } else if (m) {
                // Centred on the work area, as a window manager would.
                const Rect& a = m->work_area;
                // Signed 64-bit arithmetic lets a window be larger than the work area: start 0,
                // span 1000 and size 1200 give -100, where unsigned subtraction would wrap. In the
                // usual case, span 1920 and size 1200 give 360.
                auto centre = [](std::int32_t start, std::uint32_t span, std::uint32_t size) {
                    std::int64_t v = std::int64_t{start} + (std::int64_t{span} - std::int64_t{size}) / 2;
                    return static_cast<std::int32_t>(
                        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
                };
                w.geometry.position = {centre(a.position.x, a.size.width, w.geometry.size.width),
                                       centre(a.position.y, a.size.height, w.geometry.size.height)};
            }
            // An open window with this label was refused above, so a record found here is a closed
            // one. Replacing it keeps one record per label, which `window` relies on, and puts the
            // new one last.
            auto reused = std::find_if(s->windows.begin(), s->windows.end(),
                                       [&](const WindowRecord& r) { return r.label == d.label; });
            if (reused != s->windows.end()) s->windows.erase(reused);
            s->windows.push_back(std::move(w));
            // Only noted here, since `do_focus` takes the lock itself and needs the record to be
            // in the list. A hidden window doesn't take the focus even if asked to.
            take_focus = d.visible && d.focus;
        }
        if (take_focus) return s->do_focus(d.label);
        return morla_utils::ok;
    });
}

// Follows the order of creation; a label that is closed and created again moves to the end.
std::vector<std::string> FakeShell::window_labels() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> labels;
    for (const auto& w : impl_->windows)
        if (!w.closed) labels.push_back(w.label);
    return labels;
}

bool FakeShell::has_window(std::string_view label) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->open_window(label) != nullptr;
}

ShellResult<std::string> FakeShell::title(std::string_view label) const {
    return impl_->read(label, [](const WindowRecord& w) { return w.title; });
}

ShellResult<void> FakeShell::set_title(std::string_view label, std::string title) {
    std::string shown = morla_utils::utf8::to_valid_lossy(title);
    return impl_->change(label, [shown = std::move(shown)](WindowRecord& w) { w.title = shown; });
}

// Only makes the window visible: it neither restores nor focuses it, as `focus` does.
ShellResult<void> FakeShell::show(std::string_view label) {
    return impl_->change(label, [](WindowRecord& w) { w.visible = true; });
}

ShellResult<void> FakeShell::unminimize(std::string_view label) {
    return impl_->change(label, [](WindowRecord& w) { w.minimized = false; });
}

ShellResult<void> FakeShell::focus(std::string_view label) {
    auto* s = impl_.get();
    return s->on_main_wait([s, label = std::string(label)] { return s->do_focus(label); });
}

ShellResult<bool> FakeShell::is_focused(std::string_view label) const {
    return impl_->read(label, [](const WindowRecord& w) { return w.focused; });
}

ShellResult<Rect> FakeShell::outer_geometry(std::string_view label) const {
    return impl_->read(label, [](const WindowRecord& w) { return w.geometry; });
}

ShellResult<void> FakeShell::set_position(std::string_view label, PhysicalPosition position) {
    return impl_->change_geometry(label, WindowEventKind::Moved,
                                  [position](const WindowRecord&, Rect& r) { r.position = position; });
}

ShellResult<void> FakeShell::set_size(std::string_view label, PhysicalSize size) {
    // With a minimum of 400×300, asking for 200×500 gives 400×500. The 1 covers a zero request on
    // a window without a minimum. The comparison in `change_geometry` sees the held size, so
    // shrinking a window already at its minimum raises no event.
    return impl_->change_geometry(label, WindowEventKind::Resized, [size](const WindowRecord& w, Rect& r) {
        // Held at the minimum, as a window manager holds it.
        r.size = {std::max({size.width, w.min_size.width, 1u}),
                  std::max({size.height, w.min_size.height, 1u})};
    });
}

ShellResult<std::optional<Monitor>> FakeShell::current_monitor(std::string_view label) const {
    return impl_->read(label, [&](const WindowRecord& w) {
        // `read` holds the lock around this, which covers the monitor list as well. The monitor is
        // copied out because the pointer doesn't outlast the lock. Having no monitors gives an
        // empty optional, not an error.
        const Monitor* m = monitor_for(impl_->monitors, w.geometry);
        return m ? std::optional<Monitor>(*m) : std::nullopt;
    });
}

ShellResult<void> FakeShell::close(std::string_view label) {
    auto* s = impl_.get();
    return s->on_main_wait([s, label = std::string(label)] { return s->do_close(label); });
}

// Goes straight to `do_destroy`: no CloseRequested is raised, so a handler can't prevent it.
ShellResult<void> FakeShell::destroy(std::string_view label) {
    auto* s = impl_.get();
    return s->on_main_wait([s, label = std::string(label)] { return s->do_destroy(label); });
}

// Recorded under the lock and announced after it, all on the calling thread; the loop need not be
// running. When the listener is called, the event has already been through `record_event`.
ShellResult<void> FakeShell::emit(std::string_view label, std::string_view event, std::string_view payload) {
    MORLA_TRY(check_event(event, payload));
    std::vector<EmittedEvent> sent;
    {
        std::lock_guard lock(impl_->mutex);
        auto* w = impl_->open_window(label);
        if (!w) return no_window(label);
        sent.push_back({w->label, std::string(event), std::string(payload)});
        impl_->record_event(sent);
    }
    impl_->notify(sent);
    return morla_utils::ok;
}

ShellResult<void> FakeShell::emit_all(std::string_view event, std::string_view payload) {
    MORLA_TRY(check_event(event, payload));
    std::vector<EmittedEvent> sent;
    {
        std::lock_guard lock(impl_->mutex);
        // One event for each open window: with `a` and `c` open and `b` closed, two are recorded,
        // and the payload counts twice towards the byte cap. With no window open this still
        // answers `ok`.
        for (const auto& w : impl_->windows)
            if (!w.closed) sent.push_back({w.label, std::string(event), std::string(payload)});
        impl_->record_event(sent);
    }
    impl_->notify(sent);
    return morla_utils::ok;
}

ShellResult<void> FakeShell::set_menu(Menu menu) {
    MORLA_TRY(check_menu(menu));
    auto* s = impl_.get();
    return s->on_main_wait([s, menu = std::move(menu)]() mutable -> ShellResult<void> {
        std::lock_guard lock(s->mutex);
        s->menu = std::move(menu);
        return morla_utils::ok;
    });
}

// Never shows anything: it records the request and answers from the queue, on the loop's thread.
void FakeShell::open_files_dialog(OpenFilesDialog dialog, OpenFilesCallback answer) {
    using Answer = std::optional<std::vector<fs::path>>;
    auto* s = impl_.get();
    // The fallback is the cancelled answer, so a caller whose task is dropped unrun still hears
    // back.
    OneShot<Answer> once(std::move(answer), [] { return Answer{}; });
    (void)s->post([s, dialog = std::move(dialog), once = std::move(once)]() mutable {
        Answer chosen;
        {
            std::lock_guard lock(s->mutex);
            DialogRecord r{DialogKind::OpenFiles, dialog.title,        dialog.filters,
                           dialog.multiple,       dialog.start_folder, std::nullopt};
            // A parent that isn't open is left out of the record; the dialog is answered all the
            // same.
            if (dialog.parent && s->open_window(*dialog.parent)) r.parent = dialog.parent;
            push_capped(s->dialogs, std::move(r));
            // With nothing queued, `chosen` stays empty and the dialog counts as cancelled at
            // once.
            if (!s->dialog_answers.empty()) {
                chosen = std::move(s->dialog_answers.front());
                s->dialog_answers.pop_front();
            }
        }
        // An empty list is treated as a cancel. This has to come before the next step, where
        // `resize(1)` on an empty list would invent an empty path.
        if (chosen && chosen->empty()) chosen.reset();
        // For a single choice, queued answers {a, b} are cut to {a}.
        if (chosen && !dialog.multiple) chosen->resize(1);
        // Sent with the lock released, so the answer may open another dialog or call other shell
        // methods.
        s->guarded("an open-files dialog's answer", [&] { (void)once.send(std::move(chosen)); });
    });
}

void FakeShell::folder_dialog(FolderDialog dialog, FolderCallback answer) {
    using Answer = std::optional<fs::path>;
    auto* s = impl_.get();
    OneShot<Answer> once(std::move(answer), [] { return Answer{}; });
    (void)s->post([s, dialog = std::move(dialog), once = std::move(once)]() mutable {
        Answer chosen;
        {
            std::lock_guard lock(s->mutex);
            DialogRecord r{DialogKind::Folder, dialog.title, {}, false, dialog.start_folder, std::nullopt};
            if (dialog.parent && s->open_window(*dialog.parent)) r.parent = dialog.parent;
            push_capped(s->dialogs, std::move(r));
            if (!s->dialog_answers.empty()) {
                auto queued = std::move(s->dialog_answers.front());
                s->dialog_answers.pop_front();
                // The folder dialog takes one whole queued answer but uses only its first path:
                // {x, y} gives x, and y is gone.
                if (queued && !queued->empty()) chosen = std::move(queued->front());
            }
        }
        s->guarded("a folder dialog's answer", [&] { (void)once.send(std::move(chosen)); });
    });
}

ShellResult<std::optional<std::string>> FakeShell::read_clipboard_text() {
    std::lock_guard lock(impl_->mutex);
    // A set failure hides the contents without clearing them; they can be read again once the
    // failure is lifted.
    if (impl_->clipboard_failure) return shell_error(ShellErrorKind::Failed, *impl_->clipboard_failure);
    return impl_->clipboard_text;
}

ShellResult<void> FakeShell::write_clipboard_text(std::string text) {
    std::lock_guard lock(impl_->mutex);
    if (impl_->clipboard_failure) return shell_error(ShellErrorKind::Failed, *impl_->clipboard_failure);
    impl_->clipboard_text = std::move(text);
    // The clipboard holds text or an image, not both, so writing one clears the other.
    impl_->clipboard_image.reset();
    return morla_utils::ok;
}

ShellResult<std::optional<ClipboardImage>> FakeShell::read_clipboard_image() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->clipboard_failure) return shell_error(ShellErrorKind::Failed, *impl_->clipboard_failure);
    return impl_->clipboard_image;
}

namespace {

ShellResult<void> check_path(const fs::path& path) {
    // Only emptiness is checked; whether the path exists is not looked at.
    if (path.empty()) return shell_error(ShellErrorKind::InvalidArgument, "an empty path");
    return morla_utils::ok;
}

}  // namespace

ShellResult<void> FakeShell::open_path(const fs::path& path) {
    MORLA_TRY(check_path(path));
    return impl_->open(OpenedRecord{OpenedKind::OpenPath, path, {}});
}

ShellResult<void> FakeShell::reveal_path(const fs::path& path) {
    MORLA_TRY(check_path(path));
    return impl_->open(OpenedRecord{OpenedKind::RevealPath, path, {}});
}

ShellResult<void> FakeShell::open_url(std::string_view url) {
    MORLA_TRY(check_url(url));
    return impl_->open(OpenedRecord{OpenedKind::OpenUrl, {}, std::string(url)});
}

ShellResult<fs::path> FakeShell::app_data_dir() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->app_data)
        return shell_error(ShellErrorKind::Failed, "the application-data folder can't be named");
    return *impl_->app_data;
}

// Needs no lock, because the value is const and set in the constructor.
std::optional<std::string> FakeShell::web_view_version() const { return impl_->web_view; }

ShellResult<void> FakeShell::set_default_icon(std::span<const std::uint8_t> png) {
    MORLA_TRY(check_icon_png(png));
    std::lock_guard lock(impl_->mutex);
    // Copied because the span only borrows the caller's bytes.
    impl_->icon.emplace(png.begin(), png.end());
    return morla_utils::ok;
}

std::optional<std::vector<std::uint8_t>> FakeShell::default_icon() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->icon;
}

// Lent, with no reference added: a caller that keeps it beyond the shell's life must take its own.
GMainContext* FakeShell::context() const { return impl_->context; }

// Before the run this and `ended` are both false.
bool FakeShell::running() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->phase == Phase::Running;
}

bool FakeShell::ended() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->phase == Phase::Ended;
}

std::optional<int> FakeShell::exit_code() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->core.exit_code;
}

// Closed windows are included, unlike in `window_labels`.
std::vector<WindowRecord> FakeShell::windows() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->windows;
}

// Finds closed records too, so it can tell a closed window from one that never existed. The first
// match is the only one, since `create_window` keeps one record per label.
std::optional<WindowRecord> FakeShell::window(std::string_view label) const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& w : impl_->windows)
        if (w.label == label) return w;
    return std::nullopt;
}

std::optional<std::string> FakeShell::focused_window() const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& w : impl_->windows)
        if (!w.closed && w.focused) return w.label;
    return std::nullopt;
}

// Matches by label alone, so events sent to an earlier window of the same label are included, as
// far as the caps have kept them.
std::vector<EmittedEvent> FakeShell::events(std::string_view label) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<EmittedEvent> out;
    for (const auto& e : impl_->events)
        if (e.label == label) out.push_back(e);
    return out;
}

std::vector<EmittedEvent> FakeShell::all_events() const {
    std::lock_guard lock(impl_->mutex);
    return Impl::copy(impl_->events);
}

void FakeShell::clear_events() {
    std::lock_guard lock(impl_->mutex);
    impl_->events.clear();
    // Without this reset, later events would be dropped early on account of payloads that are
    // gone.
    impl_->event_bytes = 0;
}

std::optional<Menu> FakeShell::menu() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->menu;
}

std::vector<DialogRecord> FakeShell::dialogs() const {
    std::lock_guard lock(impl_->mutex);
    return Impl::copy(impl_->dialogs);
}

std::vector<OpenedRecord> FakeShell::opened() const {
    std::lock_guard lock(impl_->mutex);
    return Impl::copy(impl_->opened);
}

std::vector<std::string> FakeShell::faults() const {
    std::lock_guard lock(impl_->mutex);
    return Impl::copy(impl_->faults);
}

void FakeShell::queue_dialog_answer(std::optional<std::vector<fs::path>> answer) {
    std::lock_guard lock(impl_->mutex);
    push_capped(impl_->dialog_answers, std::move(answer));
}

// An answer leaves the queue when the dialog's task runs, not when the dialog is asked for, so the
// count can lag behind the call.
std::size_t FakeShell::queued_dialog_answers() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->dialog_answers.size();
}

void FakeShell::set_clipboard_text(std::optional<std::string> text) {
    std::lock_guard lock(impl_->mutex);
    impl_->clipboard_text = std::move(text);
    // Only a new text displaces the image; setting nullopt clears the text and leaves an image
    // where it is.
    if (impl_->clipboard_text) impl_->clipboard_image.reset();
}

void FakeShell::set_clipboard_image(std::optional<ClipboardImage> image) {
    std::lock_guard lock(impl_->mutex);
    // The first factor is widened so the product is worked out in size_t. A 2×2 image needs 16
    // bytes.
    if (image && image->rgba.size() != std::size_t{image->width} * image->height * 4)
        morla_utils::panic("a clipboard image holds width × height × 4 bytes");
    impl_->clipboard_image = std::move(image);
    if (impl_->clipboard_image) impl_->clipboard_text.reset();
}

std::optional<std::string> FakeShell::clipboard_text() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->clipboard_text;
}

// While a message is set, the shell's clipboard reads and writes fail with it; nullopt lifts that.
// `set_clipboard_text`, `set_clipboard_image` and `clipboard_text` are not affected.
void FakeShell::set_clipboard_failure(std::optional<std::string> message) {
    std::lock_guard lock(impl_->mutex);
    impl_->clipboard_failure = std::move(message);
}

void FakeShell::set_opener_failure(std::optional<std::string> message) {
    std::lock_guard lock(impl_->mutex);
    impl_->opener_failure = std::move(message);
}

void FakeShell::set_monitors(std::vector<Monitor> monitors) {
    // Checked before anything is stored. The scale multiplies straight into window sizes, and a
    // NaN would pass a plain `<= 0` test, hence the finiteness check.
    for (const auto& m : monitors)
        if (!std::isfinite(m.scale_factor) || m.scale_factor <= 0 || m.area.size.width == 0 ||
            m.area.size.height == 0)
            morla_utils::panic("a fake monitor has a size and a positive scale factor");
    std::lock_guard lock(impl_->mutex);
    // Existing windows keep their geometry and get no event; `current_monitor` answers from the
    // new list from now on.
    impl_->monitors = std::move(monitors);
}

// Plays the user's click on the close button. It answers once the request is posted, so `ok` says
// nothing of whether the handler prevented the close.
ShellResult<void> FakeShell::request_close(std::string_view label) {
    auto* s = impl_.get();
    MORLA_TRY(s->require_open(label));
    return s->post([s, label = std::string(label)] { (void)s->do_close(label); });
}

ShellResult<void> FakeShell::drop_files(std::string_view label, std::vector<fs::path> paths) {
    auto* s = impl_.get();
    MORLA_TRY(s->require_open(label));
    // The paths are copied for the first task and moved into the second. Posting in this order
    // means the handler sees the drag enter before the drop, and each task checks for itself that
    // the window is still open.
    MORLA_TRY(s->post(s->drag_task(WindowEventKind::DragEntered, std::string(label), paths)));
    return s->post(s->drag_task(WindowEventKind::FilesDropped, std::string(label), std::move(paths)));
}

ShellResult<void> FakeShell::drag_enter(std::string_view label, std::vector<fs::path> paths) {
    auto* s = impl_.get();
    MORLA_TRY(s->require_open(label));
    return s->post(s->drag_task(WindowEventKind::DragEntered, std::string(label), std::move(paths)));
}

ShellResult<void> FakeShell::drag_leave(std::string_view label) {
    auto* s = impl_.get();
    MORLA_TRY(s->require_open(label));
    return s->post(s->drag_task(WindowEventKind::DragLeft, std::string(label), {}));
}

void FakeShell::blur_all() {
    auto* s = impl_.get();
    (void)s->post([s] {
        // The label is copied out so that the event can be raised after the lock is released. With
        // no window focused, nothing is raised.
        std::optional<std::string> lost;
        {
            std::lock_guard lock(s->mutex);
            for (auto& w : s->windows)
                if (w.focused) {
                    w.focused = false;
                    lost = w.label;
                }
        }
        if (lost) s->focus_changed(*lost, false);
    });
}

ShellResult<void> FakeShell::choose_menu_item(std::string_view id, std::optional<std::string> window) {
    auto* s = impl_.get();
    MenuEvent event{std::string(id), std::nullopt};
    {
        std::lock_guard lock(s->mutex);
        // Checked at the time of the call: once posted, the event goes out even if the menu is
        // replaced before the loop reaches it.
        if (!s->menu || !find_menu_item(*s->menu, id))
            return shell_error(ShellErrorKind::InvalidArgument,
                               "the menu has no enabled item \"" + std::string(id) + "\"");
        if (window) {
            if (!s->open_window(*window)) return no_window(*window);
            event.window = window;
        } else {
            // Without a named window the event goes to the focused one; if none has the focus, its
            // window stays empty.
            for (const auto& w : s->windows)
                if (!w.closed && w.focused) event.window = w.label;
        }
    }
    return s->post([s, event = std::move(event)] {
        if (s->core.menu_handler) s->guarded("the menu-event handler", [&] { s->core.menu_handler(event); });
    });
}

ShellResult<void> FakeShell::press_accelerator(std::string_view label, std::string_view accelerator) {
    MORLA_TRY_ASSIGN(auto parsed, parse_accelerator(accelerator));
    std::string id;
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->open_window(label)) return no_window(label);
        const MenuItem* item = impl_->menu ? find_menu_accelerator(*impl_->menu, parsed) : nullptr;
        if (!item)
            return shell_error(
                ShellErrorKind::InvalidArgument,
                "no enabled menu item has the accelerator \"" + std::string(accelerator) + "\"");
        // `item` points into the menu, which may be replaced once the lock is released, so the id
        // is copied here. `choose_menu_item` then locks again and looks the id up afresh.
        id = item->id;
    }
    return choose_menu_item(id, std::string(label));
}

ShellResult<void> FakeShell::choose_close_item(std::string_view label) {
    {
        // The lock ends with this block because `request_close` takes it again.
        std::lock_guard lock(impl_->mutex);
        if (!impl_->menu || !menu_has_close_item(*impl_->menu))
            return shell_error(ShellErrorKind::InvalidArgument, "the menu has no enabled Close item");
    }
    return request_close(label);
}

void FakeShell::hand_over(SecondInstance second) {
    auto* s = impl_.get();
    (void)s->post([s, second = std::move(second)] {
        if (s->core.second_instance_handler)
            s->guarded("the second-instance handler", [&] { s->core.second_instance_handler(second); });
    });
}

ShellResult<void> FakeShell::request(SchemeRequest request, std::function<void(SchemeResponse)> answer) {
    auto* s = impl_.get();
    auto scheme = uri_scheme(request.uri);
    if (!scheme) return shell_error(ShellErrorKind::InvalidArgument, "the request's URI has no scheme");
    // Read without the lock, as the map doesn't change once the loop runs. The task below keeps a
    // reference to the handler, which rests on the same rule.
    auto handler = s->schemes.find(*scheme);
    if (handler == s->schemes.end())
        return shell_error(ShellErrorKind::InvalidArgument, "no handler for the scheme `" + *scheme + "`");
    if (request.window) {
        std::lock_guard lock(s->mutex);
        if (!s->open_window(*request.window)) return no_window(*request.window);
    }
    // From here the answer comes once, whatever happens: a responder that
    // the loop drops answers 500.
    (void)s->post([s, &h = handler->second, request = std::move(request),
                   responder = Responder(std::move(answer))]() mutable {
        s->guarded("a scheme handler", [&] { h(std::move(request), std::move(responder)); });
    });
    // The result of the post is ignored above because the responder went with the task: if the
    // loop refuses it, the caller still gets an answer through the callback. The errors above
    // return before the responder exists, so `answer` isn't called for them.
    return morla_utils::ok;
}

ShellResult<void> FakeShell::invoke(Invocation invocation, std::function<void(InvokeAnswer)> answer) {
    auto* s = impl_.get();
    {
        // The window is checked only here; it may have closed by the time the handler runs.
        std::lock_guard lock(s->mutex);
        if (!s->open_window(invocation.window)) return no_window(invocation.window);
    }
    (void)s->post([s, invocation = std::move(invocation), reply = Reply(std::move(answer))]() mutable {
        if (!s->core.invoke_handler) return;  // the dropped reply answers
        s->guarded("the invoke handler",
                   [&] { s->core.invoke_handler(std::move(invocation), std::move(reply)); });
    });
    return morla_utils::ok;
}

namespace {

// Turns a callback-style request into a blocking one: `start` is handed a callback that fills a
// box, and the caller waits for that box or the timeout.
template <class T, class Start>
ShellResult<T> wait_for(const FakeShell& shell, std::chrono::milliseconds timeout, Start start) {
    // The answer is produced by tasks on the loop's thread, so waiting there would stop the work
    // being waited for until the timeout.
    if (shell.is_main_thread())
        return shell_error(ShellErrorKind::InvalidArgument,
                           "the event-loop thread can't wait for its own answer");
    struct Box {
        std::mutex mutex;
        std::condition_variable cv;
        std::optional<T> value;
    };
    // Shared with the callback, because an answer may still come after the timeout. It then lands
    // in a box the callback keeps alive, not in a stack frame that is gone.
    auto box = std::make_shared<Box>();
    // An error from `start` is returned at once, with no wait.
    MORLA_TRY(start([box](T value) {
        std::lock_guard lock(box->mutex);
        box->value.emplace(std::move(value));
        box->cv.notify_all();
    }));
    std::unique_lock lock(box->mutex);
    // The predicate also catches an answer delivered before the wait began.
    if (!box->cv.wait_for(lock, timeout, [&] { return box->value.has_value(); }))
        return shell_error(ShellErrorKind::Timeout, "no answer came in time");
    return std::move(*box->value);
}

}  // namespace

ShellResult<SchemeResponse> FakeShell::request_wait(SchemeRequest r, std::chrono::milliseconds timeout) {
    return wait_for<SchemeResponse>(*this, timeout,
                                    [&](auto deliver) { return request(std::move(r), deliver); });
}

ShellResult<InvokeAnswer> FakeShell::invoke_wait(Invocation i, std::chrono::milliseconds timeout) {
    return wait_for<InvokeAnswer>(*this, timeout,
                                  [&](auto deliver) { return invoke(std::move(i), deliver); });
}

}  // namespace platform_shell
