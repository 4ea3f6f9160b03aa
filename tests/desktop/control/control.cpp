// One JSON request a line, one JSON answer a line. Served on a thread of its
// own: what needs the main thread is posted there and waited for.
#include "control.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform_shell_page/page_files.hpp"

namespace dorvex_control {

namespace {

using nlohmann::json;
using platform_shell_gtk::GtkShell;

// Lets a test drive the running shell over a Unix socket, one JSON line each way. At start the
// socket is bound and a detached thread accepts clients, each served on a detached thread of its
// own. There the stream is cut into lines, each request is dispatched by its `op`, and the answer
// is written before the next request is taken. Operations that answer through a callback are
// posted to the main thread while the client's thread waits. These threads hold the shell by
// reference, so it must outlive them. Failures share one form: `ok` false and an `error` text.
json failure(std::string message) { return json{{"ok", false}, {"error", std::move(message)}}; }

// For operations that give no value to pass on: only success or the error's message reaches the
// client.
template <class R>
json answer_of(const R& result) {
    if (result.is_err()) return failure(result.error().message);
    return json{{"ok", true}};
}

// Waits for `start(done)` to call `done` on the main thread.
template <class T, class Start>
platform_shell::ShellResult<T> on_main(GtkShell& shell, Start start) {
    // Shared by the posted closure and the callback, so that an answer arriving after the wait has
    // timed out still finds a live promise. The callback may run once only: a second `set_value`
    // throws.
    auto promise = std::make_shared<std::promise<platform_shell::ShellResult<T>>>();
    auto future = promise->get_future();
    auto posted = shell.run_on_main([promise, start = std::move(start)]() mutable {
        start([promise](platform_shell::ShellResult<T> r) { promise->set_value(std::move(r)); });
    });
    if (posted.is_err()) return morla_utils::err(posted.error());
    // Must not be reached on the main thread, which would then wait for work that only it can do.
    // The time limit keeps a page that does not answer from holding the client for ever.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        return platform_shell::shell_error(platform_shell::ShellErrorKind::Failed, "no answer in 20 s");
    return future.get();
}

// The colour at the middle of a PNG, as "#rrggbb".
std::string middle_pixel(const std::vector<std::uint8_t>& png, int& width, int& height) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    gdk_pixbuf_loader_close(loader, nullptr);
    // The loader owns the pixbuf, so its pixels must be read before the loader is released. With
    // no pixbuf the colour stays empty and the sizes keep the caller's values.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    std::string colour;
    if (pixbuf) {
        width = gdk_pixbuf_get_width(pixbuf);
        height = gdk_pixbuf_get_height(pixbuf);
        const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        // Rows may be padded, so the offset uses the row stride and not width times channels. In
        // an image of 5 by 3 this picks row 1, column 2.
        const guchar* p = pixels + (height / 2) * gdk_pixbuf_get_rowstride(pixbuf) +
                          (width / 2) * gdk_pixbuf_get_n_channels(pixbuf);
        // Exactly "#rrggbb" and its terminating NUL.
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", p[0], p[1], p[2]);
        colour = text;
    }
    g_object_unref(loader);
    return colour;
}

// An entry that is not a string throws, which `serve` turns into a failure answer.
std::vector<std::filesystem::path> paths_of(const json& list) {
    std::vector<std::filesystem::path> paths;
    for (const auto& p : list) paths.emplace_back(p.get<std::string>());
    return paths;
}

// `after` runs once the answer is written.
json handle(GtkShell& shell, const json& request, std::function<void()>& after) {
    // A missing key reads as empty, so a request without an `op` ends at the unknown op below; a
    // value of the wrong type throws.
    const std::string op = request.value("op", "");
    const std::string label = request.value("label", "");
    if (op == "windows") {
        json list = json::array();
        for (const auto& l : shell.window_labels()) {
            auto title = shell.title(l);
            auto focused = shell.is_focused(l);
            // A title or focus that cannot be had is listed as empty or false, so that one window
            // does not fail the whole list.
            list.push_back({{"label", l}, {"title", title ? *title : ""}, {"focused", focused && *focused}});
        }
        return {{"ok", true}, {"windows", list}};
    }
    if (op == "eval") {
        std::string script = request.value("script", "");
        // The label and script are captured by copy: after a timeout the posted closure may still
        // run when this function has returned.
        auto value = on_main<std::string>(
            shell, [&shell, label, script](auto done) { shell.evaluate(label, script, std::move(done)); });
        if (value.is_err()) return failure(value.error().message);
        json parsed = json::parse(*value, nullptr, false);
        // Text that is JSON is passed on as its value, any other as a plain string: `[1,2]`
        // becomes an array, `hello` stays text.
        return {{"ok", true}, {"value", parsed.is_discarded() ? json(*value) : parsed}};
    }
    if (op == "snapshot") {
        auto png = on_main<std::vector<std::uint8_t>>(
            shell, [&shell, label](auto done) { shell.snapshot_png(label, std::move(done)); });
        if (png.is_err()) return failure(png.error().message);
        // The stream closes at the end of this block, so the file is written out before the client
        // gets its answer.
        if (request.contains("path")) {
            std::ofstream out(request["path"].get<std::string>(), std::ios::binary);
            out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
        }
        int width = 0, height = 0;
        std::string pixel = middle_pixel(*png, width, height);
        return {{"ok", true}, {"pixel", pixel}, {"width", width}, {"height", height}};
    }
    if (op == "dialog") {
        const json& paths = request["paths"];
        // Null queues "no paths", which is distinct from an empty list.
        shell.queue_dialog_answer(paths.is_null() ? std::nullopt : std::optional(paths_of(paths)));
        return {{"ok", true}};
    }
    if (op == "drop") return answer_of(shell.drop_files(label, paths_of(request["paths"])));
    if (op == "accel") return answer_of(shell.press_accelerator(label, request.value("accel", "")));
    if (op == "close") {
        // Posted once answered: closing the last window ends the process,
        // which may come before an answer is written.
        if (!shell.has_window(label)) return failure("no window `" + label + "`");
        // The outcome of the close can no longer be reported by then, which is why the window is
        // looked up before answering. The label is copied into both closures, as the local one is
        // gone when they run.
        after = [&shell, label] { (void)shell.run_on_main([&shell, label] { (void)shell.close(label); }); };
        return {{"ok", true}};
    }
    if (op == "focus") return answer_of(shell.focus(label));
    if (op == "terminate") return answer_of(shell.terminate_page(label));
    if (op == "clipboard") return answer_of(shell.write_clipboard_text(request.value("text", "")));
    if (op == "clipboard_text") {
        auto text = shell.read_clipboard_text();
        if (text.is_err()) return failure(text.error().message);
        // Null stands for a clipboard without text, so it can be told from empty text.
        return {{"ok", true}, {"text", text->has_value() ? json(**text) : json(nullptr)}};
    }
    if (op == "menu") {
        auto texts = shell.menu_bar_texts(label);
        if (texts.is_err()) return failure(texts.error().message);
        return {{"ok", true}, {"texts", *texts}};
    }
    if (op == "page") {
        // The embedded table's answer, as the app scheme gives it.
        auto response = platform_shell_page::serve_page(std::string(platform_shell_page::kAppOrigin) +
                                                        request.value("path", "/"));
        json headers = json::object();
        // An object holds a name once: if a header came twice, the last value would stay.
        for (const auto& [name, value] : response.headers) headers[name] = value;
        return {
            {"ok", true}, {"status", response.status}, {"headers", headers}, {"size", response.body.size()}};
    }
    return failure("unknown op `" + op + "`");
}

// Serves one client until it hangs up or an error occurs; closing the descriptor is left to the
// caller.
void serve(GtkShell& shell, int fd) {
    std::string buffer;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        buffer.append(chunk, static_cast<std::size_t>(n));
        // A read may end in the middle of a request or bring several. Whole lines are handled
        // here, and the rest waits in the buffer for the next read.
        for (auto end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
            // Parsing without exceptions gives a discarded value for bad input; that is not an
            // object, so it gets a failure answer and the connection goes on.
            json request = json::parse(buffer.substr(0, end), nullptr, false);
            buffer.erase(0, end + 1);
            json answer;
            std::function<void()> after;
            // An exception leaving a thread's function would end the process, so a request with
            // wrong types has to become an answer here.
            try {
                answer = request.is_object() ? handle(shell, request, after)
                                             : failure("a request is one JSON object");
            } catch (const std::exception& e) {
                answer = failure(e.what());
            }
            // `dump` escapes line breaks inside strings, so the added one is the only one and
            // marks the end of the answer.
            std::string line = answer.dump() + "\n";
            // A stream socket may take fewer bytes than offered, so the write goes on from where
            // it stopped.
            for (std::size_t sent = 0; sent < line.size();) {
                ssize_t w = write(fd, line.data() + sent, line.size() - sent);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) return;
                sent += static_cast<std::size_t>(w);
            }
            // Reached only when the whole answer was written; a failed write returns above and
            // drops the action.
            if (after) after();
        }
    }
}

}  // namespace

// The name must match in full, and with the variable unset no step fails.
bool failing_at(std::string_view step) {
    const char* fail = std::getenv("DORVEX_TEST_FAIL");
    return fail && step == fail;
}

void start(GtkShell& shell) {
    const char* path = std::getenv("DORVEX_CONTROL");
    // Without the variable there is no socket and no thread.
    if (!path || !*path) return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its NUL, so a length equal to the array's is refused too; the
    // `strcpy` below relies on this.
    if (fd < 0 || std::strlen(path) >= sizeof address.sun_path) {
        std::fprintf(stderr, "dorvex-test: no control socket\n");
        std::exit(2);
    }
    std::strcpy(address.sun_path, path);
    // A socket file left by an earlier run would make `bind` fail.
    unlink(path);
    // Done before this function returns, so a client can connect from then on and waits in the
    // backlog until it is accepted.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        std::fprintf(stderr, "dorvex-test: the control socket %s: %s\n", path, std::strerror(errno));
        std::exit(2);
    }
    std::thread([&shell, fd] {
        for (;;) {
            int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // With a thread for each client, one that waits for the main thread does not hold up
            // the others.
            std::thread([&shell, client] {
                serve(shell, client);
                close(client);
            }).detach();
        }
    }).detach();
}

}  // namespace dorvex_control
