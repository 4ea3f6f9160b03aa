/*
 * Answers preview requests with PNG images of pages. handle moves each request to the pool, where
 * serve finds the engine, read_uri checks the address, and reply_for turns the engine's outcome
 * into a status with or without a body. A malformed address gives 400, a missing engine 503, a
 * failed rendering 500, and anything else that yields no image 404. Each reply built here carries
 * no-store, so an answer is not kept for a later request to the same address.
 */
#include "dorvex_desktop_lib/preview_protocol.hpp"

#include <exception>
#include <utility>
#include <variant>
#include <vector>

#include "dorvex_desktop_lib/commands/pool.hpp"
#include "dorvex_desktop_lib/state.hpp"
#include "dorvex_engine/logging.hpp"
#include "dorvex_engine/preview.hpp"

namespace dorvex_desktop_lib::preview_protocol {

namespace {

std::shared_ptr<spdlog::logger> logger() {
    static const auto log = dorvex_engine::logging::logger("dorvex_desktop_lib::preview_protocol");
    return log;
}

// One or more ASCII digits after an optional "+", at most 2^32 - 1.
std::optional<std::uint32_t> read_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so value is below 2^32 before the next multiplication and the
        // 64-bit sum can't overflow. "4294967295" passes; "4294967296" is refused at its last
        // digit. A lone "+" was refused above as empty.
        if (value > 0xFFFF'FFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Both views point into the caller's text and are valid only as long as it is. An absent query
// differs from an empty one, which "path?" gives.
struct UriParts {
    std::string_view path;
    std::optional<std::string_view> query;
};

// Path and query of an absolute URI ("scheme://authority/path?query#fragment"),
// or of a bare path.
UriParts split_uri(std::string_view uri) {
    // Cut first, so a "?" inside the fragment doesn't start a query.
    if (const auto fragment = uri.find('#'); fragment != std::string_view::npos)
        uri = uri.substr(0, fragment);
    std::optional<std::string_view> query;
    if (const auto q = uri.find('?'); q != std::string_view::npos) {
        query = uri.substr(q + 1);
        uri = uri.substr(0, q);
    }
    // A scheme is the text before the first ":" when no "/" comes before it.
    if (const auto colon = uri.find(':');
        colon != std::string_view::npos && uri.substr(0, colon).find('/') == std::string_view::npos) {
        uri.remove_prefix(colon + 1);
        if (uri.starts_with("//")) {
            uri.remove_prefix(2);
            const auto slash = uri.find('/');
            uri = slash == std::string_view::npos ? std::string_view{} : uri.substr(slash);
        }
    }
    return {uri, query};
}

}  // namespace

// Accepts four numbers as path segments, the last with ".png", and a width in the query.
// "/7/0/3/12.png?w=800" gives 7, 0, 3, 12 and the width 800, provided that lies between MIN_WIDTH
// and MAX_WIDTH, both included. Anything else gives nullopt, without telling which part was wrong.
std::optional<PreviewRequest> read_uri(std::string_view uri) {
    const UriParts parts = split_uri(uri);
    std::string_view path = parts.path;
    if (!path.starts_with('/')) return std::nullopt;
    path.remove_prefix(1);

    std::uint32_t numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto slash = path.find('/');
        // When there is no further "/", slash is npos and substr takes the whole rest, which is
        // right for the last segment.
        std::string_view segment = path.substr(0, slash);
        if (i == 3) {
            if (slash != std::string_view::npos) return std::nullopt;  // a fifth segment
            if (segment.size() < 4 || !segment.ends_with(".png")) return std::nullopt;
            // A segment of just ".png" becomes empty here, and read_number then refuses it.
            segment.remove_suffix(4);
        } else if (slash == std::string_view::npos) {
            return std::nullopt;  // too few segments
        }
        const auto n = read_number(segment);
        if (!n) return std::nullopt;
        numbers[i] = *n;
        if (i < 3) path.remove_prefix(slash + 1);
    }

    if (!parts.query) return std::nullopt;
    std::string_view query = *parts.query;
    std::optional<std::string_view> width_text;
    while (true) {
        const auto amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        // The first "w=" decides, and later ones are not looked at: "a=1&w=5&w=800" reads 5. Other
        // parameters are skipped.
        if (piece.starts_with("w=")) {
            width_text = piece.substr(2);
            break;
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    if (!width_text) return std::nullopt;
    const auto width = read_number(*width_text);
    if (!width || *width < MIN_WIDTH || *width > MAX_WIDTH) return std::nullopt;
    return PreviewRequest{numbers[0], numbers[1], numbers[2], numbers[3], *width};
}

platform_shell::SchemeResponse status_response(int status) {
    platform_shell::SchemeResponse response;
    response.status = status;
    response.headers = {{"Cache-Control", "no-store"}};
    return response;
}

namespace {

platform_shell::SchemeResponse reply_for(const dorvex_engine::Engine& engine, std::string_view uri) {
    namespace preview = dorvex_engine::preview;
    const auto request = read_uri(uri);
    if (!request) return status_response(400);
    const preview::PreviewResult outcome = preview::preview_page(engine, request->job, request->doc,
                                                                 request->rev, request->page, request->width);
    if (const auto* png = std::get_if<preview::Png>(&outcome)) {
        // Copying the image can run out of memory; the request then gets a 500 of its own.
        try {
            platform_shell::SchemeResponse response;
            response.status = 200;
            response.headers = {{"Content-Type", "image/png"}, {"Cache-Control", "no-store"}};
            response.body.assign((*png)->begin(), (*png)->end());
            return response;
        } catch (const std::exception&) {
            return status_response(500);
        }
    }
    if (const auto* failed = std::get_if<preview::RasterFailed>(&outcome)) {
        // Pages count from 0 in the address and from 1 in the log. The sum is made in 64 bits, so
        // the highest 32-bit page number doesn't wrap to 0.
        auto log = logger();
        if (log->should_log(spdlog::level::warn))
            log->warn("preview: page {} failed: {}", std::uint64_t{request->page} + 1, failed->message);
        return status_response(500);
    }
    // No such job, document, page, or no output of exactly that revision.
    return status_response(404);
}

}  // namespace

void serve_engine(const dorvex_engine::Engine* engine, std::string_view uri,
                  platform_shell::Responder responder) {
    platform_shell::SchemeResponse response;
    if (engine == nullptr) {
        response = status_response(503);
    } else {
        try {
            response = reply_for(*engine, uri);
        } catch (...) {
            // An engine fault answers this request, never the whole pool.
            response = status_response(500);
        }
    }
    (void)responder.respond(std::move(response));
}

// The shared pointer is held by value, so the state and its engine live until the answer has been
// sent. Without a state the engine is null, which gives 503.
void serve(std::shared_ptr<const state::AppState> state, std::string uri,
           platform_shell::Responder responder) {
    serve_engine(state ? &state->engine : nullptr, uri, std::move(responder));
}

void handle(const StateLookup& app, commands::BlockingPool& pool, platform_shell::SchemeRequest request,
            platform_shell::Responder responder) {
    // The pool's tasks are copyable; the one-shot responder is not.
    auto answer = std::make_shared<platform_shell::Responder>(std::move(responder));
    // The lookup is copied into the task and called there, so the state is the one present when
    // the task runs, not when the request came in. The address and the responder are moved out of
    // the task, so it can answer only once.
    pool.start([app, uri = std::move(request.uri), answer](std::uint64_t) mutable {
        try {
            serve(app ? app() : nullptr, std::move(uri), std::move(*answer));
        } catch (...) {
            // Nothing leaves a pool task; a responder never answered gives 500.
        }
    });
}

}  // namespace dorvex_desktop_lib::preview_protocol
