// The single-instance socket and its hand-over message.
#include "platform_shell/single_instance.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform_shell {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kMagic = "DVX1";
constexpr char kAck = '1';

// Writes the low 32 bits, lowest byte first: 300 becomes 2C 01 00 00 in hex.
void put_u32(std::string& out, std::size_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

morla_utils::Err<ShellError> failed(std::string message) {
    return shell_error(ShellErrorKind::Failed, std::move(message));
}

// Reads errno, so no call that may change it can come between the failure and this one.
morla_utils::Err<ShellError> system_failed(const std::string& what) {
    return failed(what + ": " + std::strerror(errno));
}

int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at zero because poll takes a negative timeout as "wait for ever". A passed deadline
    // thus still gets one look without waiting.
    return left > 0 ? static_cast<int>(left) : 0;
}

// After a signal the wait starts again with the time that is left, so repeated signals do not
// extend the deadline.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, remaining_ms(deadline));
        // poll also wakes for an error or a hang-up that was not asked for. That counts as ready
        // here, and the send or recv that follows reports it.
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// The peer's user is ours.
bool same_user(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    // The kernel supplies these credentials, not the peer's message. If they can't be read, the
    // peer counts as a stranger.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

bool send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        if (!wait_for(fd, POLLOUT, deadline)) return false;
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE would by
        // default end the process.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        // send may take only part of the bytes, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads to the end of the peer's writing, at most `limit` bytes; none when
// it sends more, fails or runs out of time.
std::optional<std::string> read_all(int fd, std::size_t limit, Clock::time_point deadline) {
    std::string out;
    char buffer[8192];
    for (;;) {
        if (!wait_for(fd, POLLIN, deadline)) return std::nullopt;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;
        }
        // Only the end of the stream is a success, so the sender has to shut down its writing side
        // or close.
        if (n == 0) return out;
        // Tested before the append, so `out` stays within the limit. With a limit of 1, one byte
        // followed by the end is returned, and two bytes give nothing.
        if (out.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

ShellResult<sockaddr_un> address_of(const fs::path& socket) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string& text = socket.native();
    // The test is >= to keep room for the closing zero, which the zeroed struct provides: a
    // sun_path of 108 bytes takes a path of up to 107. An empty path is refused with the same
    // message.
    if (text.empty() || text.size() >= sizeof addr.sun_path)
        return failed("the instance socket's path is too long: " + text);
    std::memcpy(addr.sun_path, text.data(), text.size());
    return addr;
}

// SOCK_CLOEXEC keeps the descriptor out of programs started later; one that inherited the listener
// would keep the socket answering connects after this process is gone.
int new_socket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// A folder of ours that nobody else may enter.
ShellResult<void> check_private_folder(const fs::path& folder) {
    struct stat st {};
    // lstat looks at a symbolic link itself, so a link to a folder fails the directory test below.
    if (::lstat(folder.c_str(), &st) != 0)
        return system_failed("the folder " + folder.string() + " can't be read");
    // 077 covers the rights of group and others: mode 0700 leaves 0 and passes, 0755 leaves 055
    // and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return failed("the folder " + folder.string() + " is not private to this user");
    return morla_utils::ok;
}

}  // namespace

// The layout is the magic, the argument count, each argument as length and bytes, then the working
// directory likewise. One argument "a" with the directory "/" makes 4 + 4 + 5 + 5 = 18 bytes. The
// length prefixes let an argument hold any byte, even zero or a newline.
std::string write_instance_message(const SecondInstance& second) {
    std::string out(kMagic);
    put_u32(out, second.args.size());
    for (const auto& a : second.args) {
        put_u32(out, a.size());
        out += a;
    }
    const std::string& cwd = second.cwd.native();
    put_u32(out, cwd.size());
    out += cwd;
    return out;
}

// Reads the layout of write_instance_message back. The helpers cut what they have read off the
// front of `bytes`, so their calls must follow the written order.
ShellResult<SecondInstance> read_instance_message(std::string_view bytes) {
    auto bad = [](const char* why) {
        return shell_error(ShellErrorKind::InvalidArgument, std::string("a hand-over message ") + why);
    };
    if (bytes.size() > kInstanceMessageLimit) return bad("is too long");
    // substr shortens itself on short input, so fewer than four bytes simply compare unequal.
    if (bytes.substr(0, kMagic.size()) != kMagic) return bad("has no header");
    bytes.remove_prefix(kMagic.size());
    auto take_u32 = [&](std::uint32_t& v) {
        if (bytes.size() < 4) return false;
        v = 0;
        // The cast to unsigned char matters where char is signed: a byte of 0x80 or more would
        // otherwise spread ones into the higher bits. 2C 01 00 00 gives 0x2C + 0x100 = 300.
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
        bytes.remove_prefix(4);
        return true;
    };
    auto take_text = [&](std::string& out) {
        std::uint32_t size = 0;
        // The length is compared with what remains after its own four bytes are taken. Zero is
        // allowed and gives an empty text.
        if (!take_u32(size) || size > bytes.size()) return false;
        out.assign(bytes.substr(0, size));
        bytes.remove_prefix(size);
        return true;
    };
    std::uint32_t count = 0;
    if (!take_u32(count)) return bad("is cut short");
    // Tested before the reserve, so a made-up count can't ask for a huge allocation.
    if (count > kInstanceArgumentLimit) return bad("has too many arguments");
    SecondInstance second;
    second.args.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string arg;
        if (!take_text(arg)) return bad("is cut short");
        second.args.push_back(std::move(arg));
    }
    std::string cwd;
    if (!take_text(cwd)) return bad("is cut short");
    if (!bytes.empty()) return bad("has bytes after its end");
    second.cwd = fs::path(std::move(cwd));
    return second;
}

// Prefers the session's runtime folder and falls back to a folder per user under the temporary
// one. The first choice is not created here; the second is.
ShellResult<fs::path> instance_socket_path(std::string_view application_id) {
    std::string name = std::string(application_id) + ".instance";
    // Only an absolute path is taken; an empty or relative value counts as unset.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        // A runtime folder that fails the check is no error, it only leads to the fallback.
        if (check_private_folder(runtime).is_ok()) return fs::path(runtime) / name;
    }
    std::error_code ec;
    fs::path folder = fs::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    folder /= std::string(application_id) + "-" + std::to_string(::getuid());
    // An existing folder is fine, as an earlier start may have made it. Since it may also be
    // someone else's, the check below has to follow.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return system_failed("the folder " + folder.string() + " can't be made");
    MORLA_TRY(check_private_folder(folder));
    return folder / name;
}

// The source is left with -1, so its destructor neither closes the descriptor nor removes the
// socket file that now belongs to this object.
InstanceListener::InstanceListener(InstanceListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

InstanceListener::~InstanceListener() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

// Takes one waiting start and returns its message, or none when nobody waits, the peer is another
// user, or the message is late or malformed. The budget starts after the accept and covers both
// the reading and the answer.
std::optional<SecondInstance> InstanceListener::accept_one(std::chrono::milliseconds budget) {
    // On Linux an accepted socket does not take over the listener's O_NONBLOCK, so the flags are
    // given again.
    int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) return std::nullopt;
    std::optional<SecondInstance> second;
    auto deadline = Clock::now() + budget;
    if (same_user(peer)) {
        if (auto bytes = read_all(peer, kInstanceMessageLimit, deadline)) {
            auto parsed = read_instance_message(*bytes);
            if (parsed.is_ok()) {
                second = std::move(parsed).value();
                // Sent only once the message has parsed. Otherwise the connection closes without a
                // byte, which claim_instance on the other side treats as a failed hand-over.
                send_all(peer, std::string_view(&kAck, 1), deadline);
            }
        }
    }
    ::close(peer);
    return second;
}

// Tries to reach a running instance first and becomes the listener only when none answers. The
// result is either the bound listener or HandedOver, after which the running instance has the
// arguments.
ShellResult<std::variant<InstanceListener, HandedOver>> claim_instance(const fs::path& socket,
                                                                       const SecondInstance& self,
                                                                       std::chrono::milliseconds budget) {
    MORLA_TRY_ASSIGN(sockaddr_un addr, address_of(socket));
    std::string message = write_instance_message(self);
    // The same two limits as the reader's, tested before connecting, so a message the other side
    // would refuse is not sent.
    if (message.size() > kInstanceMessageLimit || self.args.size() > kInstanceArgumentLimit)
        return shell_error(ShellErrorKind::InvalidArgument, "the arguments are too long to hand over");
    auto deadline = Clock::now() + budget;
    // Two rounds: a start that loses the race to bind finds the winner.
    for (int round = 0; round < 2; ++round) {
        int fd = new_socket();
        if (fd < 0) return system_failed("no socket");
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            if (!same_user(fd)) {
                ::close(fd);
                return failed("the instance socket " + socket.string() + " belongs to another user");
            }
            // The shutdown gives the reader its end of stream. Without it the reader would wait
            // out its budget while this side waits for the acknowledgement.
            bool sent = send_all(fd, message, deadline) && ::shutdown(fd, SHUT_WR) == 0;
            auto ack = sent ? read_all(fd, 1, deadline) : std::nullopt;
            ::close(fd);
            if (ack && *ack == std::string(1, kAck)) return HandedOver{};
            return failed("the running instance did not take the hand-over");
        }
        // Kept at once, because close may overwrite errno.
        int connect_error = errno;
        ::close(fd);
        // ENOENT means there is no socket file, ECONNREFUSED one without a listener. Both let this
        // start claim the place, and any other error ends the attempt.
        if (connect_error != ECONNREFUSED && connect_error != ENOENT)
            return failed("the instance socket can't be reached: " +
                          std::string(std::strerror(connect_error)));
        // Nobody listens: a socket left behind is replaced.
        if (connect_error == ECONNREFUSED) ::unlink(socket.c_str());
        fd = new_socket();
        if (fd < 0) return system_failed("no socket");
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 16) == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::chmod(socket.c_str(), 0600);
            return std::variant<InstanceListener, HandedOver>(std::in_place_type<InstanceListener>, fd,
                                                              socket);
        }
        int bind_error = errno;
        ::close(fd);
        // EADDRINUSE means another start bound the path after our connect failed, so the next
        // round connects to it. A second loss ends in the error below.
        if (bind_error != EADDRINUSE)
            return failed("the instance socket can't be made: " + std::string(std::strerror(bind_error)));
    }
    return failed("the instance socket is contended");
}

}  // namespace platform_shell
