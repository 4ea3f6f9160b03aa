#pragma once
// A one-shot answer: delivered at most once, from any thread. Dropping it
// unanswered delivers its fallback, so whoever waits is never left hanging.
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "platform_shell/error.hpp"

namespace platform_shell {

template <class T>
class OneShot {
public:
    using Deliver = std::function<void(T)>;
    using Fallback = T (*)();

    OneShot() = default;
    OneShot(Deliver deliver, Fallback fallback)
        : state_(std::make_unique<State>(std::move(deliver), fallback)) {}
    OneShot(OneShot&&) noexcept = default;
    OneShot& operator=(OneShot&& other) noexcept {
        if (this != &other) {
            drop();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~OneShot() { drop(); }

    // Delivers `value`; a second call (or a call on a moved-from answer)
    // delivers nothing and says so.
    ShellResult<void> send(T value) {
        if (!state_ || state_->done.exchange(true))
            return shell_error(ShellErrorKind::AlreadyAnswered, "the answer was given already");
        state_->deliver(std::move(value));
        return morla_utils::ok;
    }
    bool answered() const noexcept { return !state_ || state_->done.load(); }

private:
    struct State {
        State(Deliver d, Fallback f) : deliver(std::move(d)), fallback(f) {}
        Deliver deliver;
        Fallback fallback;
        std::atomic<bool> done{false};
    };

    void drop() noexcept {
        if (!state_ || state_->done.exchange(true)) return;
        try {
            state_->deliver(state_->fallback());
        } catch (...) {
            // A destructor cannot report; the fallback was the last word.
        }
    }

    std::unique_ptr<State> state_;
};

}  // namespace platform_shell
