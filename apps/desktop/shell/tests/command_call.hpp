#pragma once
// One command through the handler over a Desk, as the page calls it: the
// answer, waited for when it comes from the pool.
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "desk.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_desktop_lib/commands/dispatch.hpp"

namespace dorvex_desktop_lib::testing {

inline platform_shell::InvokeAnswer call(const commands::Context& app, std::string name, std::string args,
                                         std::string window = "home") {
    auto promise = std::make_shared<std::promise<platform_shell::InvokeAnswer>>();
    auto answered = promise->get_future();
    platform_shell::Reply reply(
        [promise](platform_shell::InvokeAnswer a) { promise->set_value(std::move(a)); });
    auto handler = make_invoke_handler(app);
    handler(platform_shell::Invocation{std::move(name), std::move(args), std::move(window)},
            std::move(reply));
    if (answered.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "no answer";
        return {false, "null"};
    }
    return answered.get();
}

inline platform_shell::InvokeAnswer call(Desk& desk, std::string name, std::string args,
                                         std::string window = "home") {
    return call(desk.app, std::move(name), std::move(args), std::move(window));
}

// The answer's JSON value (a failure when it isn't JSON).
inline dorvex_core::json::Value value_of(const platform_shell::InvokeAnswer& a) {
    auto v = dorvex_core::json::parse(a.json);
    if (!v) {
        ADD_FAILURE() << "not JSON: " << a.json;
        return {};
    }
    return std::move(v).value();
}

// The rejected AppError's code ("" for a value).
inline std::string code_of(const platform_shell::InvokeAnswer& a) {
    if (a.ok) return "";
    const auto v = value_of(a);
    return v.is_object() ? v["code"].template get<std::string>() : "(not an error) " + a.json;
}

inline void add_entry(Desk& desk, const std::string& label, state::WindowEntry entry = {}) {
    const std::lock_guard lock(desk.state->lock);
    state::AppState::add_window(desk.state->data, label, std::move(entry));
}

}  // namespace dorvex_desktop_lib::testing
