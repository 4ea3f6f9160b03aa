#pragma once
// One running instance per user: the first start listens on a Unix socket;
// a later start hands its arguments and working folder over and exits once
// the first acknowledges. Only a peer of the same user is heard.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform_shell/error.hpp"
#include "platform_shell/window.hpp"

namespace platform_shell {

// A hand-over message holds at most this many bytes and arguments.
inline constexpr std::size_t kInstanceMessageLimit = std::size_t{1} << 20;
inline constexpr std::size_t kInstanceArgumentLimit = 4096;

// "DVX1", the argument count, each argument and then the working folder as
// a 32-bit little-endian length and its bytes (native bytes, any content).
std::string write_instance_message(const SecondInstance& second);
ShellResult<SecondInstance> read_instance_message(std::string_view bytes);

// The socket's path: in $XDG_RUNTIME_DIR, else in a 0700 folder of this user
// in the temp folder (made when missing; refused when someone else owns it
// or others may enter it).
ShellResult<std::filesystem::path> instance_socket_path(std::string_view application_id);

// The first start's socket; closed and removed when dropped.
class InstanceListener {
public:
    InstanceListener(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    InstanceListener(InstanceListener&& other) noexcept;
    InstanceListener& operator=(InstanceListener&&) = delete;
    ~InstanceListener();

    int fd() const { return fd_; }
    // One waiting later start: its message, acknowledged. None when nobody
    // waits, or the peer is another user or sent no valid message in time.
    std::optional<SecondInstance> accept_one(
        std::chrono::milliseconds budget = std::chrono::milliseconds(1000));

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// The running instance took the message and acknowledged it.
struct HandedOver {};

// Listens when no instance runs (a stale socket is replaced), else hands
// `self` to the running one.
ShellResult<std::variant<InstanceListener, HandedOver>> claim_instance(
    const std::filesystem::path& socket, const SecondInstance& self,
    std::chrono::milliseconds budget = std::chrono::milliseconds(2000));

}  // namespace platform_shell
