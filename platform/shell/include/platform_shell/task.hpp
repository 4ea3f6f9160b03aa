#pragma once
// A move-only callable with no arguments: what is posted to the event loop.
// Move-only so that one-shot answers (responders, replies) can travel in it.
#include <memory>
#include <type_traits>
#include <utility>

#include "morla_utils/panic.hpp"

namespace platform_shell {

class Task {
public:
    Task() = default;
    template <class F,
              std::enable_if_t<
                  !std::is_same_v<std::decay_t<F>, Task> && std::is_invocable_v<std::decay_t<F>&>, int> = 0>
    Task(F&& f) : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}
    Task(Task&&) noexcept = default;
    Task& operator=(Task&&) noexcept = default;

    explicit operator bool() const noexcept { return impl_ != nullptr; }
    void operator()() {
        if (!impl_) morla_utils::panic("an empty task was run");
        impl_->call();
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void call() = 0;
    };
    template <class F>
    struct Impl final : Base {
        template <class G>
        explicit Impl(G&& g) : f(std::forward<G>(g)) {}
        void call() override { f(); }
        F f;
    };
    std::unique_ptr<Base> impl_;
};

}  // namespace platform_shell
