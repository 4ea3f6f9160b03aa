#pragma once
// Custom URI schemes: a request from a page and its one-shot responder.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform_shell/one_shot.hpp"

namespace platform_shell {

using Header = std::pair<std::string, std::string>;

struct SchemeRequest {
    std::string method = "GET";
    std::string uri;                    // whole URI, as the web view gave it
    std::optional<std::string> window;  // label of the window whose page asked
};

struct SchemeResponse {
    int status = 200;
    std::vector<Header> headers;  // in the order they are sent
    std::vector<std::uint8_t> body;
};

// A responder dropped unanswered answers this: 500, "Cache-Control: no-store",
// empty body.
SchemeResponse dropped_response();

// The one-shot responder handed to a scheme handler; callable from any thread.
class Responder {
public:
    Responder() = default;
    explicit Responder(std::function<void(SchemeResponse)> deliver)
        : answer_(std::move(deliver), &dropped_response) {}

    ShellResult<void> respond(SchemeResponse response) { return answer_.send(std::move(response)); }
    bool answered() const noexcept { return answer_.answered(); }

private:
    OneShot<SchemeResponse> answer_;
};

using SchemeHandler = std::function<void(SchemeRequest, Responder)>;

// A scheme name as URIs carry it: a letter, then letters, digits, "+", "-"
// or "."; at most 32 bytes.
ShellResult<void> check_scheme_name(std::string_view name);

// The scheme of an absolute URI ("dorvex" of "dorvex://localhost/1"), lower
// case; none when the text has no valid scheme.
std::optional<std::string> uri_scheme(std::string_view uri);

}  // namespace platform_shell
