#pragma once
// The `dorvex` URI scheme: page previews as PNG images,
// dorvex://localhost/JOB/DOC/REV/PAGE.png?w=WIDTH. The protocol keeps no
// state; caching, width snapping and the revision check are the engine's.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dorvex_engine/preview.hpp"
#include "platform_shell/scheme.hpp"

namespace dorvex_engine {
class Engine;
}
namespace dorvex_desktop_lib::state {
class AppState;
}
namespace dorvex_desktop_lib::commands {
class BlockingPool;
}

namespace dorvex_desktop_lib::preview_protocol {

// Widths a page may ask for, in device pixels.
inline constexpr std::uint32_t MIN_WIDTH = 1;
inline constexpr std::uint32_t MAX_WIDTH = 10000;

// A request names the engine's preview key, with the width as asked for.
using PreviewRequest = dorvex_engine::preview::PreviewKey;

// The request a URI names; none when anything in its path or query is
// malformed (a 400). Nothing is percent-decoded.
std::optional<PreviewRequest> read_uri(std::string_view uri);

// A bare reply: the status, "Cache-Control: no-store", an empty body.
platform_shell::SchemeResponse status_response(int status);

// The body of one request given the engine, or none while the application
// state is not there yet (a 503). Answers the responder exactly once.
void serve_engine(const dorvex_engine::Engine* engine, std::string_view uri,
                  platform_shell::Responder responder);
// One request on the blocking pool: `state` is the managed application
// state, null until the setup hook made it. Keeps it alive until answered.
void serve(std::shared_ptr<const state::AppState> state, std::string uri,
           platform_shell::Responder responder);

// Where the pool finds the managed state: null until the setup hook made it.
using StateLookup = std::function<std::shared_ptr<const state::AppState>()>;
// The scheme handler: copies the URI, starts `serve` on the pool and
// returns at once; the state is looked up there, not here.
void handle(const StateLookup& app, commands::BlockingPool& pool, platform_shell::SchemeRequest request,
            platform_shell::Responder responder);

}  // namespace dorvex_desktop_lib::preview_protocol
