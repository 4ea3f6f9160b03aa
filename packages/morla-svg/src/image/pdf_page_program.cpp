// Each page is drawn by a fresh process: exec of a small program of ours,
// never fork alone, since after a fork a threaded process may call only
// async-signal-safe functions and poppler is far from that. The document
// goes through a memory file and the program's path is one of ours, so
// nothing a document holds reaches what is run or how.
#include "pdf_page_program.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "morla_utils/module.hpp"
#include "protocol.hpp"

// Finds the drawing program once, then for each page spawns it with the PDF in a memory file on
// descriptor 0 and pipes on 1 and 3, for the SVG and for a reason. One poll loop gathers both
// pipes and watches for the program's end until the deadline; then the exit status and the message
// together decide the result. Descriptors, spawn settings and the child belong to objects whose
// destructors release them, so an early return or a throw leaves none behind.
extern char** environ;

namespace morla_svg::image {

namespace ps = pdf_svg;
using morla_utils::err;

namespace {

// The most of the program's reason that is kept.
constexpr std::size_t kMaxMessageBytes = 4096;

// Sole owner of a descriptor, with -1 for none; not copyable, since two owners would close the
// same number twice. The poll loop takes an emptied Fd as the sign that this source is done.
class Fd {
public:
    explicit Fd(int fd = -1) noexcept : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Above the descriptors the child is given (0, 1 and 3), so that placing one
// of them never closes another still to be placed.
bool above_given(Fd& fd) {
    if (fd.get() > ps::kMessageFd) return true;
    // Takes the lowest free number from 4 up, so a memory file that landed on 3 may move to 4;
    // reset then closes the old one. On failure moved is -1 and fd ends up empty.
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, ps::kMessageFd + 1);
    fd.reset(moved);
    return moved >= 0;
}

// Reads errno, so it must be called before anything else that may change it.
std::string system_error(const char* what) {
    return std::string("the page could not be drawn (") + what + ": " + strerrordesc_np(errno) + ")";
}

// The raw wait status, or -1 when waiting failed; a real status is not negative.
int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Killed and reaped on every way out (a full buffer throws too), unless its
// end has been awaited.
struct Child {
    pid_t pid = 0;
    bool reaped = false;
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { kill_and_reap(); }
    void kill_and_reap() {
        // kill with pid 0 would signal this process's whole group, and once reaped the number may
        // belong to another process.
        if (pid <= 0 || reaped) return;
        ::kill(pid, SIGKILL);
        wait();
    }
    int wait() {
        reaped = true;
        return reap(pid);
    }
};

struct Spawn {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    Spawn() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~Spawn() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

const morla_utils::Result<std::string, std::string>& pdf_page_program() {
    // Looked up on the first call and kept for the life of the process, a failure included, so a
    // program installed later is not noticed.
    static const morla_utils::Result<std::string, std::string> found =
        []() -> morla_utils::Result<std::string, std::string> {
        const std::string folders[] = {morla_utils::module::executable_folder(), DORVEX_PROGRAM_DIR};
        std::string looked;
        for (const std::string& folder : folders) {
            if (folder.empty()) continue;
            const std::string path = folder + "/" + ps::kProgramName;
            if (::access(path.c_str(), X_OK) == 0) return path;
            // When both folders are the same, the path is named once.
            if (looked.find(path) == std::string::npos) looked += (looked.empty() ? "" : ", ") + path;
        }
        return err("PDF pages in web pages cannot be read: their program is missing, looked for " + looked);
    }();
    return found;
}

morla_utils::Result<std::string, std::string> draw_in_program(const std::string& program,
                                                              std::span<const std::uint8_t> pdf, int page,
                                                              std::size_t max_bytes, double max_seconds) {
    using Clock = std::chrono::steady_clock;
    // Zero, negative and NaN all become 0, a deadline already past at the first check. The cap of
    // 1e6 also keeps the CPU seconds made from it, at most 1000001, under the 1 << 20 that the
    // program accepts.
    const double seconds = max_seconds > 0 ? std::min(max_seconds, 1e6) : 0.0;  // NaN too
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));

    Fd document(::memfd_create("morla-pdf-page", MFD_CLOEXEC));
    if (!document || !ps::write_all(document.get(), pdf.data(), pdf.size()) || !above_given(document))
        return err(system_error("its document could not be handed on"));
    int out_ends[2], message_ends[2];
    if (::pipe2(out_ends, O_CLOEXEC) != 0) return err(system_error("no pipe"));
    Fd out_read(out_ends[0]), out_write(out_ends[1]);
    if (::pipe2(message_ends, O_CLOEXEC) != 0) return err(system_error("no pipe"));
    Fd message_read(message_ends[0]), message_write(message_ends[1]);
    if (!above_given(out_write) || !above_given(message_write)) return err(system_error("no pipe"));

    Spawn spawn;
    posix_spawn_file_actions_adddup2(&spawn.actions, document.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, out_write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, message_write.get(), ps::kMessageFd);
    // Comes last because the sources of the three copies above are themselves numbered 4 or more.
    posix_spawn_file_actions_addclosefrom_np(&spawn.actions, ps::kMessageFd + 1);
    // Not this thread's blocked or ignored signals.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    posix_spawnattr_setsigdefault(&spawn.attributes, &all);
    // Without these flags the two signal sets above would be ignored.
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Its CPU limit, a second past the deadline, only stops it should this
    // process fail to.
    const long cpu_seconds = static_cast<long>(std::ceil(seconds)) + 1;
    // In the order the program parses them. A limit of 2.5 seconds gives 3 + 1 = 4 CPU seconds;
    // the pid lets the program notice that its parent died before it could ask to be killed along
    // with it.
    std::string args[] = {program,
                          std::to_string(ps::kVersion),
                          std::to_string(page),
                          std::to_string(max_bytes),
                          std::to_string(cpu_seconds),
                          std::to_string(::getpid())};
    char* argv[std::size(args) + 1];
    for (std::size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
    argv[std::size(args)] = nullptr;
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &spawn.actions, &spawn.attributes, argv, environ);
    if (spawned != 0) {
        // posix_spawn returns its error instead of setting errno, which is where system_error
        // looks.
        errno = spawned;
        return err(system_error("its drawing program could not be started"));
    }
    Child child;
    child.pid = pid;
    // The child has its own copies. If a write end stayed open here, its pipe would never report
    // end of file and the loop would run to the deadline.
    document.reset();
    out_write.reset();
    message_write.reset();
    // Readable once the program has ended; without one (an old kernel) its
    // end is awaited after its output's. (Called directly: glibc 2.36's
    // header for it cannot be included from C++.)
    Fd ended(static_cast<int>(::syscall(SYS_pidfd_open, child.pid, 0)));

    std::string svg, message;
    char chunk[1 << 16];
    // Waits for the program's end as well as its pipes, so one that closes them and runs on is
    // still held to the deadline.
    while (out_read || message_read || ended) {
        pollfd fds[3];
        nfds_t n = 0;
        for (const Fd* fd : {&out_read, &message_read, &ended})
            if (*fd) fds[n++] = pollfd{fd->get(), POLLIN, 0};
        // Rounded up, so that 0.3 ms left polls for 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            child.kill_and_reap();
            return err(std::string("the page took too long to draw"));
        }
        const int ready = ::poll(fds, n, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            // Worded before the kill, which may change errno.
            const std::string why = system_error("its drawing program could not be watched");
            child.kill_and_reap();
            return err(why);
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == ended.get()) {
                // Output may still sit in the pipes after the program has ended, so the loop goes
                // on until both are read out.
                ended.reset();
                continue;
            }
            const bool is_out = fds[i].fd == out_read.get();
            const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                (is_out ? out_read : message_read).reset();
                continue;
            }
            const auto size = static_cast<std::size_t>(got);
            if (is_out) {
                // svg never exceeds max_bytes, so the difference cannot wrap. The program applies
                // the same cap itself; this one does not depend on it.
                if (size > max_bytes - svg.size()) {
                    child.kill_and_reap();
                    return err("the page's drawing is larger than " + std::to_string(max_bytes >> 20) +
                               " MiB");
                }
                svg.append(chunk, size);
            } else {
                // What goes past 4096 bytes is read and dropped, so that the program does not
                // block on a full pipe.
                message.append(chunk, std::min(size, kMaxMessageBytes - message.size()));
            }
        }
    }

    const int status = child.wait();
    if (status < 0) return err(system_error("the end of its drawing program is unknown"));
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // The kernel sends this at the soft CPU limit, so it is told as the same timeout.
        if (sig == SIGXCPU) return err(std::string("the page took too long to draw"));
        // Gives SEGV for SIGSEGV, and null for a signal it has no name for, which is then told by
        // number.
        const char* name = sigabbrev_np(sig);
        return err(std::string("the page could not be drawn (its drawing program stopped on ") +
                   (name ? std::string("SIG") + name : "signal " + std::to_string(sig)) + ")");
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Status and message must agree: 0 without a message is a drawing, 1 with a message is a
    // refusal, and other pairs fall through to the general error.
    if (code == ps::kExitDrawn && message.empty()) return svg;
    if (code == ps::kExitRefused && !message.empty()) return err(std::move(message));
    return err("the page could not be drawn (its drawing program ended with status " + std::to_string(code) +
               ")");
}

}  // namespace morla_svg::image
