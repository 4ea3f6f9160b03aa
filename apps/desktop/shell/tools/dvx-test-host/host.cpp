/*
 * Puts the desktop back end behind an HTTP server: each request reaches route() on the main
 * thread, which turns it into a call on the fake shell and the shell's answer into the response.
 * The order in run() matters: the shell's handlers go in first, then the server listens, and then
 * the loop starts and has start() build the back end. Commands and previews may be answered from
 * another thread, so their message is paused and held until answer_later() has posted the answer
 * back to the main thread. Events take the opposite way, from the shell's emit listener to the
 * open streams of the window they name.
 */
#include "host.hpp"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include <glib-unix.h>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "dorvex_desktop_lib/commands/clipboard.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"
#include "dorvex_desktop_lib/intake/launch.hpp"
#include "dorvex_desktop_lib/intake/open.hpp"
#include "dorvex_desktop_lib/menu.hpp"
#include "dorvex_desktop_lib/preview_protocol.hpp"
#include "dorvex_desktop_lib/right_click.hpp"
#include "dorvex_desktop_lib/setup.hpp"
#include "dorvex_desktop_lib/window_events.hpp"
#include "dorvex_desktop_lib/windows.hpp"
#include "morla_utils/panic.hpp"
#include "platform_os/system.hpp"
#include "platform_shell/fake_shell.hpp"
#include "platform_shell_page/page_files.hpp"

namespace dvx_test_host {

namespace fs = std::filesystem;
namespace desk = dorvex_desktop_lib;
namespace shell = platform_shell;
using Json = nlohmann::json;

namespace {

// A message answered later (paused, and referenced until answered) or an
// event stream; it learns when its client has gone.
class Held {
public:
    // The reference of its own keeps the message valid after the request handler has returned,
    // even when the client leaves before the answer is ready.
    explicit Held(SoupServerMessage* msg) : msg_(SOUP_SERVER_MESSAGE(g_object_ref(msg))) {
        finished_ = g_signal_connect(msg_, "finished", G_CALLBACK(&Held::on_finished), this);
    }
    // Disconnects before letting go of the message: others may still hold it, and a later
    // "finished" would write to an object that no longer exists.
    ~Held() {
        g_signal_handler_disconnect(msg_, finished_);
        g_object_unref(msg_);
    }
    // The signal handler was given this object's address, and a copy would disconnect it and drop
    // the reference a second time. Holders share one object through shared_ptr instead.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    SoupServerMessage* msg() const noexcept { return msg_; }
    bool gone() const noexcept { return gone_; }

private:
    // Sets only the flag and leaves the message alone; whoever holds it tests gone() before
    // writing. libsoup emits the signal for a completed response as well as for a broken
    // connection.
    static void on_finished(SoupServerMessage*, gpointer self) { static_cast<Held*>(self)->gone_ = true; }

    SoupServerMessage* msg_;
    gulong finished_ = 0;
    bool gone_ = false;
};

// Fills the whole response but does not unpause: a caller that paused the message does that
// afterwards. The body is copied, so the view needs to last only for the call.
void set_response(SoupServerMessage* msg, int status, std::string_view type, std::string_view body,
                  const std::vector<shell::Header>& headers = {}) {
    soup_server_message_set_status(msg, static_cast<guint>(status), nullptr);
    SoupMessageHeaders* out = soup_server_message_get_response_headers(msg);
    bool cache = false;
    for (const auto& [name, value] : headers) {
        // The type comes in as its own argument and is set with the body below; appending it here
        // too would put a second value beside it.
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) continue;
        cache = cache || g_ascii_strcasecmp(name.c_str(), "Cache-Control") == 0;
        soup_message_headers_append(out, name.c_str(), value.c_str());
    }
    // Answers are not cached unless the given headers say otherwise: a Cache-Control among them,
    // in whatever case, is kept as it is.
    if (!cache) soup_message_headers_replace(out, "Cache-Control", "no-store");
    const std::string content_type(type);
    soup_server_message_set_response(msg, content_type.empty() ? nullptr : content_type.c_str(),
                                     SOUP_MEMORY_COPY, body.data(), body.size());
}

void set_text(SoupServerMessage* msg, int status, std::string_view text) {
    set_response(msg, status, "text/plain; charset=utf-8", text);
}

void set_json(SoupServerMessage* msg, int status, const Json& value) {
    // Recorded bodies may hold any bytes: those that aren't UTF-8 show as U+FFFD.
    set_response(msg, status, "application/json", value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The first match counts, ignoring case, and a missing header gives an empty view. The view points
// into the list, so callers copy it before they move or drop the headers.
std::string_view header(const std::vector<shell::Header>& headers, std::string_view name) {
    for (const auto& [n, v] : headers)
        if (g_ascii_strcasecmp(n.c_str(), std::string(name).c_str()) == 0) return v;
    return {};
}

// A view into the message's own memory, valid while the message keeps its request body. It goes by
// the stored length, so zero bytes inside the body are kept.
std::string_view body_of(SoupServerMessage* msg) {
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    if (body == nullptr || body->data == nullptr) return {};
    return {body->data, static_cast<std::size_t>(body->length)};
}

std::optional<std::string> query_value(GHashTable* query, const char* key) {
    if (query == nullptr) return std::nullopt;
    const auto* value = static_cast<const char*>(g_hash_table_lookup(query, key));
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// A body as JSON, or none when it is not JSON or nests deeper than anything
// the page sends (writing it out again would recurse that deep).
std::optional<Json> read_json(std::string_view text) {
    constexpr int kMaxDepth = 64;
    bool too_deep = false;
    // With the last argument false, malformed text gives a discarded value and does not throw. The
    // flag is needed besides: refusing an inner value only removes it, and what remains could pass
    // for a complete document.
    Json value = Json::parse(
        text,
        [&too_deep](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth) too_deep = true;
            return depth <= kMaxDepth;
        },
        false);
    if (too_deep || value.is_discarded()) return std::nullopt;
    return value;
}

// None for a missing file, a directory or a failed read. An empty file still gives an empty
// string, because inserting nothing sets the fail bit of out, not of in.
std::optional<std::string> read_file(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    if (!in) return std::nullopt;
    return std::move(out).str();
}

std::string opened_kind(shell::OpenedKind kind) {
    switch (kind) {
        case shell::OpenedKind::OpenPath:
            return "open_path";
        case shell::OpenedKind::RevealPath:
            return "reveal_path";
        case shell::OpenedKind::OpenUrl:
            return "open_url";
    }
    return "";
}

// One event for a server-sent event stream; the payload's own
// line breaks, if any, become data lines of their own.
std::string event_block(const shell::EmittedEvent& e) {
    std::string out = "event: " + e.event + "\n";
    std::string_view rest = e.payload;
    for (;;) {
        const auto end = rest.find('\n');
        // At the last piece end is npos and substr takes all that remains. The payload "x\ny"
        // gives "data: x" and "data: y", which the browser joins again with a line break; an empty
        // payload still gives one data line.
        out.append("data: ").append(rest.substr(0, end)).append("\n");
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    // The blank line ends the event; without it the browser would go on collecting and not
    // dispatch it.
    out += "\n";
    return out;
}

// A control's list of paths: JSON strings, as native paths.
std::vector<fs::path> paths_of(const Json& list) {
    std::vector<fs::path> paths;
    // An item that is not a string throws here, and on_request() answers that with 400.
    for (const Json& p : list) paths.emplace_back(p.get<std::string>());
    return paths;
}

// Ties the server, the fake shell and the back end together. The callbacks given to all of them
// capture this object's address, so it has to stay in one place for as long as they can run.
class Host {
public:
    explicit Host(const Options& options)
        : options_(options), shell_(shell::FakeOptions{options.data}), pool_(4) {}

    int run();

private:
    desk::SetupResult start();
    desk::SetupSteps steps();
    void install_handlers();

    // The plain C callback libsoup calls. Exceptions stop here, as they must not pass through
    // libsoup's C frames; a missing or mistyped field in a control's body thus becomes a 400 with
    // the JSON library's message.
    static void on_request(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query,
                           gpointer self) {
        auto* host = static_cast<Host*>(self);
        try {
            host->route(msg, path, query);
        } catch (const std::exception& e) {
            set_text(msg, 400, e.what());
        }
    }
    void route(SoupServerMessage* msg, std::string_view path, GHashTable* query);
    void invoke(SoupServerMessage* msg, std::string command, std::string window);
    void events(SoupServerMessage* msg, std::string window);
    void preview(SoupServerMessage* msg);
    void page(SoupServerMessage* msg, std::string_view path);
    void control(SoupServerMessage* msg, std::string_view name, bool post);
    void deliver(const shell::EmittedEvent& e);
    // Answers a held message on the main thread, whichever thread answers.
    void answer_later(std::shared_ptr<Held> held, int status, std::string type, std::string body,
                      std::vector<shell::Header> headers = {});

    Options options_;
    shell::FakeShell shell_;
    desk::commands::BlockingPool pool_;

    // Made by the setup hook on the main thread; they live to the process's end.
    std::optional<desk::Started> started_;
    std::shared_ptr<const desk::state::AppState> state_;
    // Empty until setup runs the step made in steps(); the run and second-instance handlers allow
    // for that.
    std::optional<desk::commands::Context> app_;
    // Empty until start() has succeeded, which the invoke handler takes as "still starting".
    shell::InvokeHandler dispatch_;
    shell::RunEventHandler run_handler_;

    // The main thread's only.
    SoupServer* server_ = nullptr;
    // Known only once the port is, so start() sets it; page() needs it for the page's address and
    // policy.
    std::string origin_;
    Json calls_ = Json::array();
    // Keyed by window label. One window may have several streams, and one whose client has left
    // stays until the next event for that label.
    std::multimap<std::string, std::shared_ptr<Held>> streams_;
};

desk::SetupSteps Host::steps() {
    // The first entry stands where a program's own name does in argv: the paths a and b give
    // {"dvx-test-host", "a", "b"}.
    std::vector<std::string> args{"dvx-test-host"};
    args.insert(args.end(), options_.paths.begin(), options_.paths.end());
    return desk::program_steps(
        [this](desk::state::AppState& state) -> const desk::commands::Context& {
            // emplace answers a reference into app_, so setup works with the very context that
            // start() later builds dispatch_ from.
            return app_.emplace(desk::commands::Context{state, shell_, pool_, {}});
        },
        std::move(args));
}

desk::SetupResult Host::start() {
    desk::SetupInput input;
    input.logical_processors = platform_os::logical_processors();
    // The pasted text and images come from the fake's clipboard, which
    // /test/clipboard sets.
    input.clipboard = std::make_shared<desk::commands::clipboard::ShellClipboard>(shell_);
    // Runs the step that fills app_, so app_ may be dereferenced below, but only after the error
    // has been ruled out.
    auto started = desk::setup(shell_, std::move(input), steps());
    if (!started) return morla_utils::err(std::move(started).error());
    started_.emplace(std::move(started).value());
    // Shares the pointer without owning anything: built on an empty shared_ptr, it deletes nothing
    // when the last copy goes. It stays valid because started_ owns the state and is not reset.
    state_ = std::shared_ptr<const desk::state::AppState>(std::shared_ptr<void>(), started_->state.get());
    dispatch_ = desk::make_invoke_handler(*app_);

    GSList* uris = soup_server_get_uris(server_);
    const int port = uris != nullptr ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    origin_ = "http://127.0.0.1:" + std::to_string(port);
    // Printed last, so that whoever waits for this line finds the commands ready. The flush
    // matters when stdout is a pipe, where the line would otherwise sit in the buffer.
    std::printf("dvx-test-host listening on %s/\n", origin_.c_str());
    std::fflush(stdout);
    return morla_utils::ok;
}

// Called before the loop runs, when app_, state_ and dispatch_ are still empty. The handlers
// therefore capture this and look at the members when they are called.
void Host::install_handlers() {
    shell_.set_invoke_handler([this](shell::Invocation call, shell::Reply reply) {
        if (!dispatch_) {
            (void)reply.reject(Json("the application is still starting").dump());
            return;
        }
        dispatch_(std::move(call), std::move(reply));
    });
    // The program's own window, menu and run handlers.
    run_handler_ = desk::install_handlers(shell_, [this] { return app_ ? &*app_ : nullptr; });
    shell_.set_second_instance_handler([this](const shell::SecondInstance& second) {
        if (app_) desk::intake::on_second_instance(*app_, second.args, second.cwd);
    });
    (void)shell_.register_scheme("dorvex", [this](shell::SchemeRequest request, shell::Responder responder) {
        // Read here, on the main thread, where the setup hook wrote it.
        desk::preview_protocol::handle([state = state_] { return state; }, pool_, std::move(request),
                                       std::move(responder));
    });
    // The listener may be called on whichever thread emits, while streams_ belongs to the main
    // one. The event is captured by copy, since delivery can come after the listener has returned.
    shell_.set_emit_listener(
        [this](const shell::EmittedEvent& e) { (void)shell_.run_on_main([this, e] { deliver(e); }); });
}

void Host::answer_later(std::shared_ptr<Held> held, int status, std::string type, std::string body,
                        std::vector<shell::Header> headers) {
    // After the loop has ended nobody is served any more.
    (void)shell_.run_on_main([held = std::move(held), status, type = std::move(type), body = std::move(body),
                              headers = std::move(headers)] {
        // The client may have left while the work ran; its message is finished, so it is neither
        // filled nor unpaused.
        if (held->gone()) return;
        set_response(held->msg(), status, type, body, headers);
        // Unpausing lets libsoup send the response, so it comes after everything has been set.
        soup_server_message_unpause(held->msg());
    });
}

void Host::route(SoupServerMessage* msg, std::string_view path, GHashTable* query) {
    const std::string_view method = soup_server_message_get_method(msg);
    const bool post = method == "POST";
    if (path.starts_with("/invoke/")) {
        if (!post) return set_text(msg, 405, "POST only");
        const auto window = query_value(query, "window");
        if (!window) return set_text(msg, 400, "?window= is missing");
        // 8 is the length of "/invoke/": "/invoke/shell:close" gives "shell:close".
        return invoke(msg, std::string(path.substr(8)), *window);
    }
    if (path == "/events") {
        const auto window = query_value(query, "window");
        if (!window) return set_text(msg, 400, "?window= is missing");
        return events(msg, *window);
    }
    if (path.starts_with("/dorvex/")) return preview(msg);
    if (path.starts_with("/test/")) return control(msg, path.substr(6), post);
    // Reached only by paths that none of the prefixes above took; the method rule for pages does
    // not touch the endpoints.
    if (method != "GET" && method != "HEAD") return set_text(msg, 405, "GET only");
    page(msg, path);
}

void Host::invoke(SoupServerMessage* msg, std::string command, std::string window) {
    const std::string_view body = body_of(msg);
    // Arguments that are no JSON are recorded as their text.
    Json args = read_json(body).value_or(Json(std::string(body)));
    // Recorded before anything runs, so /test/calls also lists calls that are rejected or name no
    // open window. The parsed form is for this record only; the shell gets the body's text as it
    // came.
    calls_.push_back({{"command", command}, {"window", window}, {"args", std::move(args)}});

    // The shell's own operations of the page.
    if (command == "shell:platform") return set_json(msg, 200, "linux");
    if (command == "shell:close") {
        if (auto closed = shell_.close(window); !closed) return set_json(msg, 400, closed.error().message);
        return set_json(msg, 200, nullptr);
    }
    // Without the pause libsoup would send the response as soon as this handler returned, before
    // the command had answered.
    soup_server_message_pause(msg);
    auto held = std::make_shared<Held>(msg);
    shell::Invocation call{std::move(command), std::string(body), std::move(window)};
    // The answer hands its hold on to the main thread (GObjects end there).
    auto sent = shell_.invoke(std::move(call), [this, held](shell::InvokeAnswer answer) mutable {
        answer_later(std::move(held), answer.ok ? 200 : 400, "application/json", std::move(answer.json));
    });
    // A call the shell did not take is answered here, and the pause has to be undone or the client
    // would go on waiting.
    if (!sent) {
        set_json(msg, 404, sent.error().message);
        soup_server_message_unpause(msg);
    }
}

void Host::events(SoupServerMessage* msg, std::string window) {
    if (!shell_.has_window(window)) return set_text(msg, 404, "no window " + window);
    soup_server_message_set_status(msg, 200, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_replace(headers, "Content-Type", "text/event-stream");
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    // Chunks are dropped once written; otherwise a stream open for a whole test run would keep all
    // its events in memory.
    soup_message_body_set_accumulate(body, FALSE);
    // A comment, so that the headers go out now.
    soup_message_body_append(body, SOUP_MEMORY_STATIC, ":\n\n", 3);
    // The body is not marked complete anywhere, so the response stays open until the client
    // leaves. The held reference is what lets deliver() append to it later.
    streams_.emplace(std::move(window), std::make_shared<Held>(msg));
}

void Host::deliver(const shell::EmittedEvent& e) {
    const std::string block = event_block(e);
    // The end is taken once and stays valid: erasing from a multimap invalidates only the erased
    // entry's iterator. The loop header has no step because erase() already answers the next
    // entry.
    for (auto [it, end] = streams_.equal_range(e.label); it != end;) {
        if (it->second->gone()) {
            it = streams_.erase(it);
            continue;
        }
        SoupServerMessage* msg = it->second->msg();
        soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY, block.data(),
                                 block.size());
        // libsoup pauses a chunked response that has run out of chunks; this makes it write the
        // block just appended.
        soup_server_message_unpause(msg);
        ++it;
    }
}

void Host::preview(SoupServerMessage* msg) {
    // The path and query as the page wrote them: the protocol decodes nothing.
    GUri* uri = soup_server_message_get_uri(msg);
    std::string target = "dorvex://localhost";
    target += std::string_view(g_uri_get_path(uri)).substr(7);
    if (const char* q = g_uri_get_query(uri)) target.append("?").append(q);
    soup_server_message_pause(msg);
    auto held = std::make_shared<Held>(msg);
    auto sent =
        shell_.request(shell::SchemeRequest{"GET", std::move(target), std::nullopt},
                       [this, held](shell::SchemeResponse r) mutable {
                           // Copied first, because header() answers a view into r.headers, which
                           // the next statement moves away.
                           std::string type(header(r.headers, "Content-Type"));
                           answer_later(std::move(held), r.status, std::move(type),
                                        std::string(r.body.begin(), r.body.end()), std::move(r.headers));
                       });
    if (!sent) {
        set_text(msg, 500, sent.error().message);
        soup_server_message_unpause(msg);
    }
}

void Host::page(SoupServerMessage* msg, std::string_view path) {
    if (!options_.page) {
        shell::SchemeResponse r = platform_shell_page::serve_page(origin_ + std::string(path));
        // The policy names the app's own origin; it is rewritten for the address the browser
        // really loads the page from.
        for (auto& [name, value] : r.headers)
            if (name == "Content-Security-Policy") value = host_policy(std::move(value), origin_);
        std::string type(header(r.headers, "Content-Type"));
        return set_response(msg, r.status, type,
                            std::string_view(reinterpret_cast<const char*>(r.body.data()), r.body.size()),
                            r.headers);
    }
    // From the folder: a file at its path, anything else the document.
    const fs::path root = *options_.page;
    // The leading slash has to go, since root / "/x" would be "/x" and lose the root. Normalizing
    // folds inner steps, so "/a/../b.js" becomes "b.js", while "/../x" becomes "../x", whose first
    // part the next line refuses.
    const fs::path relative = fs::path(std::string(path)).relative_path().lexically_normal();
    const bool inside = !relative.empty() && *relative.begin() != "..";
    // index.html is left to the code below even when asked for by name, as it needs its nonce and
    // policy.
    if (inside && relative != "index.html") {
        if (auto file = read_file(root / relative))
            return set_response(msg, 200, platform_shell_page::content_type(relative.string()), *file);
    }
    auto document = read_file(root / "index.html");
    if (!document) return set_text(msg, 500, "the page folder has no index.html");
    // Fresh for each response, and the same value goes into the document and its policy; were they
    // to differ, the browser would refuse the styles.
    const std::string nonce = platform_shell_page::fresh_nonce();
    const std::string_view placeholder = platform_shell_page::kStyleNoncePlaceholder;
    // The search goes on behind the inserted nonce, so inserted text is not searched again.
    for (auto at = document->find(placeholder); at != std::string::npos;
         at = document->find(placeholder, at + nonce.size()))
        document->replace(at, placeholder.size(), nonce);
    set_response(
        msg, 200, "text/html; charset=utf-8", *document,
        {{"Content-Security-Policy", host_policy(platform_shell_page::page_policy(nonce), origin_)}});
}

void Host::control(SoupServerMessage* msg, std::string_view name, bool post) {
    const std::string_view body = body_of(msg);
    // A GET or an empty body counts as JSON null; only a body that is there and cannot be read
    // gives none. An empty POST to /test/dialog therefore queues a cancel, as null does.
    std::optional<Json> in_json = post && !body.empty() ? read_json(body) : Json();
    if (!in_json) return set_text(msg, 400, "the body is not JSON");
    const Json& in = *in_json;
    if (name == "windows") {
        Json out = Json::array();
        for (const std::string& label : shell_.window_labels()) {
            auto title = shell_.title(label);
            out.push_back({{"label", label}, {"title", title ? *title : ""}});
        }
        return set_json(msg, 200, out);
    }
    if (name == "calls") return set_json(msg, 200, calls_);
    if (name == "opened") {
        Json out = Json::array();
        for (const shell::OpenedRecord& r : shell_.opened()) {
            Json one = {{"kind", opened_kind(r.kind)}};
            if (r.kind == shell::OpenedKind::OpenUrl)
                one["url"] = r.url;
            else
                one["path"] = r.path.string();
            out.push_back(std::move(one));
        }
        return set_json(msg, 200, out);
    }
    if (name == "dialog") {
        // POST: one answer, a list of paths, or null to cancel. GET: the dialogs asked.
        if (post) {
            // Null cancels the dialog, while an empty list is queued as an answer with no paths.
            if (in.is_null())
                shell_.queue_dialog_answer(std::nullopt);
            else
                shell_.queue_dialog_answer(paths_of(in));
            return set_json(msg, 200, {{"queued", shell_.queued_dialog_answers()}});
        }
        Json out = Json::array();
        for (const shell::DialogRecord& d : shell_.dialogs()) {
            out.push_back({{"kind", d.kind == shell::DialogKind::OpenFiles ? "open_files" : "folder"},
                           {"title", d.title},
                           {"multiple", d.multiple},
                           {"parent", d.parent ? Json(*d.parent) : Json()}});
        }
        return set_json(msg, 200, out);
    }
    if (name == "clipboard") {
        // at() throws when "text" is missing, before the clipboard is touched, so such a request
        // changes nothing and gets a 400.
        if (post)
            shell_.set_clipboard_text(
                in.at("text").is_null() ? std::nullopt : std::optional(in.at("text").get<std::string>()));
        // Read back for both methods: a POST is answered with what the clipboard then holds.
        const auto text = shell_.clipboard_text();
        return set_json(msg, 200, {{"text", text ? Json(*text) : Json()}});
    }
    // The names above have returned by now, and the rest act on the application. A GET with an
    // unknown name therefore gets 405, and only a POST gets the 404 below.
    if (!post) return set_text(msg, 405, "POST only");
    // Starts as success because handing over a second start yields no result to store here.
    shell::ShellResult<void> done = morla_utils::ok;
    if (name == "drop") {
        done = shell_.drop_files(in.at("window").get<std::string>(), paths_of(in.at("paths")));
    } else if (name == "menu") {
        std::optional<std::string> window;
        if (in.contains("window")) window = in.at("window").get<std::string>();
        done = shell_.choose_menu_item(in.at("id").get<std::string>(), window);
    } else if (name == "second") {
        // A second start handing its command line over: {"args": [...], "cwd": "..."}.
        std::vector<std::string> args{"dorvex"};
        // The arguments follow a program name, as in a real command line: ["a.pdf"] is handed over
        // as {"dorvex", "a.pdf"}.
        for (const Json& a : in.at("args")) args.push_back(a.get<std::string>());
        shell_.hand_over(shell::SecondInstance{std::move(args), in.at("cwd").get<std::string>()});
    } else if (name == "close") {
        done = shell_.request_close(in.at("window").get<std::string>());
    } else {
        return set_text(msg, 404, "no control " + std::string(name));
    }
    if (!done) return set_json(msg, 400, done.error().message);
    set_json(msg, 200, nullptr);
}

// Called from the main loop, not inside the signal handler itself, so it may use the shell freely.
// The source is kept, so a further signal during shutdown comes here again and does not end the
// process at once.
gboolean on_signal(gpointer shell) {
    static_cast<shell::FakeShell*>(shell)->exit(0);
    return G_SOURCE_CONTINUE;
}

int Host::run() {
    install_handlers();
    // The server's sources go to the fake's loop: everything runs on its main thread.
    g_main_context_push_thread_default(shell_.context());
    server_ = soup_server_new("server-header", "dvx-test-host", nullptr);
    // With a null path this one handler gets the requests for all paths, and route() tells them
    // apart.
    soup_server_add_handler(server_, nullptr, &Host::on_request, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        g_main_context_pop_thread_default(shell_.context());
        std::fprintf(stderr, "dvx-test-host: cannot listen: %s\n", error->message);
        g_error_free(error);
        return 1;
    }
    for (int signal : {SIGTERM, SIGINT}) {
        GSource* source = g_unix_signal_source_new(signal);
        g_source_set_callback(source, &on_signal, &shell_, nullptr);
        g_source_attach(source, shell_.context());
        // Attaching took a reference for the context, so the one from creation is given back.
        g_source_unref(source);
    }
    g_main_context_pop_thread_default(shell_.context());

    // Blocks until the shell exits. start() runs from within, when the server already has its port
    // to report.
    const int code = shell_.run([this] { return start(); }, run_handler_);
    soup_server_disconnect(server_);
    return code;
}

}  // namespace

std::string host_policy(std::string policy, std::string_view origin) {
    // Replaces the first occurrence. A missing one ends the program, so a changed policy shows at
    // once and not as requests the browser blocks for no visible reason.
    const auto replace = [&policy](std::string_view from, std::string_view to) {
        const auto at = policy.find(from);
        if (at == std::string::npos)
            morla_utils::panic("the page's policy has no `" + std::string(from) + "`");
        policy.replace(at, from.size(), to);
    };
    replace(platform_shell_page::kAppOrigin, origin);
    // The page fetches /invoke/ and /events from its own origin, which connect-src has to admit.
    // The space is part of the match, so "connect-src x" becomes "connect-src 'self' x".
    replace("connect-src ", "connect-src 'self' ");
    return policy;
}

int run(const Options& options) {
    // Lives to the process's end: the intake and right-click threads hold it.
    auto* host = new Host(options);
    return host->run();
}

}  // namespace dvx_test_host
