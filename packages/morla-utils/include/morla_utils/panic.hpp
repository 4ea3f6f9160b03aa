#pragma once
// Broken invariants. `panic` throws `InternalError`; the compile entry, the
// render workers and every command boundary catch it and turn it into an
// error for that one job, so a bad document never ends the process.
#include <exception>
#include <string>
#include <string_view>

namespace morla_utils {

class InternalError : public std::exception {
public:
    explicit InternalError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// Called with the message before the exception is thrown (the crash hook
// installs one to write its record). Must not throw.
using PanicHook = void (*)(std::string_view message) noexcept;
void set_panic_hook(PanicHook hook) noexcept;

[[noreturn]] void panic(std::string_view message);

}  // namespace morla_utils
