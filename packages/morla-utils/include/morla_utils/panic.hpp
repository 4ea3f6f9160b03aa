#pragma once
// Broken invariants. `panic` throws `InternalError`; the compile entry, the
// render workers and every command boundary catch it and turn it into an
// error for that one job, so a bad document never ends the process.
#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace morla_utils {

// Where a panic was raised. clang 14 with this standard library has no
// std::source_location; the compilers' builtins give the same three facts.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE(),
                                            std::uint_least32_t column = __builtin_COLUMN()) noexcept {
        SourceLocation at;
        at.file_ = file;
        at.line_ = line;
        at.column_ = column;
        return at;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    constexpr std::uint_least32_t column() const noexcept { return column_; }

private:
    const char* file_ = "";
    std::uint_least32_t line_ = 0;
    std::uint_least32_t column_ = 0;
};
#endif

class InternalError : public std::exception {
public:
    explicit InternalError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }

private:
    std::string message_;
};

// Called with the message and the place of the panic before the exception
// is thrown (the crash hook installs one to write its record). Must not
// throw.
using PanicHook = void (*)(std::string_view message, const SourceLocation& where) noexcept;
// Installs the hook and answers the one it replaces, so that the new one
// can call it in turn.
PanicHook set_panic_hook(PanicHook hook) noexcept;

[[noreturn]] void panic(std::string_view message, SourceLocation where = SourceLocation::current());

// How many steps on this thread are catching panics right now. While it is
// above zero a panic here is caught and turned into an error, so the crash
// hook only logs it and writes no record.
std::uint32_t caught_panic_depth() noexcept;

// Raises this thread's caught-panic depth for its lifetime. Made and ended on
// the same thread; the depth never goes below zero.
class CaughtPanicScope {
public:
    CaughtPanicScope() noexcept;
    ~CaughtPanicScope();
    CaughtPanicScope(const CaughtPanicScope&) = delete;
    CaughtPanicScope& operator=(const CaughtPanicScope&) = delete;
};

}  // namespace morla_utils
