#pragma once
// The loopback test host: the real desktop back end over the fake shell,
// behind HTTP on 127.0.0.1 for the page's tests in a browser. Everything the
// page does goes through the shell's protocol (commands, events, previews,
// the page's files); what a user would do (dialog answers, drops, menu
// choices, close buttons, the clipboard) is driven through /test/.
//
//   POST /invoke/NAME?window=LABEL   body: the arguments; 200 the value, 400 the rejection
//                                    (404: no such window); also shell:close, shell:platform
//   GET  /events?window=LABEL        the window's events from now on, as server-sent events
//   GET  /dorvex/JOB/DOC/REV/PAGE.png?w=W   a preview, through the preview protocol
//   GET  anything else               the page's files; the document with its policy
//   GET  /test/windows               [{label, title}] of the open windows
//   GET  /test/calls                 [{command, window, args}] in the order invoked
//   POST /test/dialog                one answer queued: [paths] or null (cancel)
//   GET  /test/dialog                the dialogs asked: [{kind, title, multiple, parent}]
//   POST /test/clipboard             {"text": TEXT or null}; GET: the same of the clipboard
//   POST /test/drop                  {"window", "paths"}: files dropped on a window
//   POST /test/menu                  {"id", "window"?}: a menu item chosen
//   POST /test/close                 {"window"}: the title bar's close button
//   POST /test/second                {"args", "cwd"}: a second start hands its arguments over
//   GET  /test/opened                [{kind, path or url}] given to the opener
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dvx_test_host {

struct Options {
    std::filesystem::path data;                 // the app data folder
    std::optional<std::filesystem::path> page;  // serve the page from here, not the embedded table
    std::vector<std::string> paths;             // launch arguments
};

// Runs until SIGTERM, SIGINT or the application's own exit; answers the exit
// code. The first line on stdout names the address once it serves.
int run(const Options& options);

// The page's policy as the host sends it: the shell's directives with the
// app origin replaced by the host's own and the host's endpoints admitted
// where the shell's command channel is.
std::string host_policy(std::string shell_policy, std::string_view origin);

}  // namespace dvx_test_host
