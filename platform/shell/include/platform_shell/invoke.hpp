#pragma once
// Command invocation from a page: a name, a JSON text of arguments and the
// calling window; answered once, with JSON or an error JSON, from any thread.
#include <string>

#include "platform_shell/one_shot.hpp"

namespace platform_shell {

struct Invocation {
    std::string command;
    std::string args_json;
    std::string window;
};

struct InvokeAnswer {
    bool ok = false;
    std::string json;  // the value, or the error, as JSON text
};

// A reply dropped unanswered rejects with this: a JSON string.
InvokeAnswer dropped_reply();

class Reply {
public:
    Reply() = default;
    explicit Reply(std::function<void(InvokeAnswer)> deliver) : answer_(std::move(deliver), &dropped_reply) {}

    ShellResult<void> resolve(std::string json) { return answer_.send({true, std::move(json)}); }
    ShellResult<void> reject(std::string json) { return answer_.send({false, std::move(json)}); }
    bool answered() const noexcept { return answer_.answered(); }

private:
    OneShot<InvokeAnswer> answer_;
};

using InvokeHandler = std::function<void(Invocation, Reply)>;

}  // namespace platform_shell
