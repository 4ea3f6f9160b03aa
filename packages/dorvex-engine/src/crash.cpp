/*
 * Leaves one small TOML record when a run crashes and hands it over at a later start. Panics go
 * through record_crash, which may allocate; std::terminate and fatal signals go through
 * write_prepared, which uses paths made ahead by promote_crash_record. Until that has been called
 * no record is written, though panics are still logged and earlier handlers still run. An atomic
 * flag allows one attempt per run between the two ways. At the next start promote_crash_record
 * renames the old record, and take_pending_crash reads and deletes it.
 */
#include "dorvex_engine/crash.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <toml++/toml.h>
#include <unistd.h>

#include "dorvex_core/engine_info.hpp"
#include "dorvex_engine/save/atomic.hpp"
#include "dorvex_engine/logging.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_engine::crash {

namespace {

constexpr const char* kLog = "dorvex::crash";
constexpr const char* kLast = "last-crash.toml";
constexpr const char* kPending = "pending-crash.toml";
constexpr std::size_t kNameBytes = 63;
// Linux keeps 16 bytes for a thread's name, one of them for the closing zero.
constexpr std::size_t kKernelNameBytes = 15;
constexpr std::size_t kAltStackBytes = 64 * 1024;
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything a handler needs to write the record without allocating, made
// when the crash folder is set. Never freed: handlers may run at any time.
struct Prepared {
    std::string folder;
    std::string target;
    // The random part of this name is chosen ahead, as building a path inside a handler would
    // allocate.
    std::string temp;
    std::string version;
};

std::atomic<const Prepared*> g_prepared{nullptr};
std::atomic<bool> g_written{false};  // the run's one record attempt was made
// Kept apart from g_written because an attempt can fail; clear_crash_record deletes the file only
// when this run really put it there.
std::atomic<bool> g_wrote{false};    // and it put this run's record there
std::atomic<bool> g_installed{false};
std::atomic<morla_utils::PanicHook> g_previous_hook{nullptr};
std::terminate_handler g_previous_terminate = nullptr;
// Indexed by signal number, so only the entries for kSignals are filled.
struct sigaction g_previous_actions[NSIG];
char g_process_comm[kKernelNameBytes + 1] = {};

// Set while this thread records a crash, so that a second crash inside the recording passes
// straight on instead of recording itself again.
thread_local bool t_in_hook = false;
// Empty until set_thread_name is called on this thread.
thread_local char t_name[kNameBytes + 1] = {};

// The end of the longest prefix of at most `max` bytes that ends on a
// character boundary.
std::size_t cut_at_boundary(std::string_view text, std::size_t max) noexcept {
    if (text.size() <= max) return text.size();
    // text[max] exists because the text is longer than max. With bytes 61 C3 A9 and max 2, text[2]
    // is a continuation byte, so the cut moves back to 1 and drops the half character.
    std::size_t i = max;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

// Keeps the process's name for comparison with thread names. It has to run before the main thread
// is renamed, since this file shows the main thread's name. After a failure the name stays empty
// and the next call tries again.
void capture_process_comm() noexcept {
    if (g_process_comm[0] != '\0') return;
    const int fd = ::open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // Room for 15 characters, the newline the kernel adds and a closing zero.
    char buf[kKernelNameBytes + 2] = {};
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return;
    std::size_t len = static_cast<std::size_t>(n);
    if (buf[len - 1] == '\n') --len;
    if (len > kKernelNameBytes) len = kKernelNameBytes;
    std::memcpy(g_process_comm, buf, len);
    g_process_comm[len] = '\0';
}

// The thread's name by the record's rule, with system calls only.
void thread_name_into(char (&out)[kNameBytes + 1]) noexcept {
    if (t_name[0] != '\0') {
        std::memcpy(out, t_name, sizeof out);
        return;
    }
    const char* chosen = "unnamed";
    char kernel[kKernelNameBytes + 1] = {};
    // On Linux the main thread's id equals the process id.
    if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) {
        chosen = "main";
    } else if (::prctl(PR_GET_NAME, kernel, 0, 0, 0) == 0 && kernel[0] != '\0' &&
               std::strcmp(kernel, g_process_comm) != 0) {
        // Named by someone else; a name only inherited from the process is none.
        chosen = kernel;
    }
    const std::size_t len = std::strlen(chosen);
    std::memcpy(out, chosen, len + 1);
}

// A fixed buffer that drops what doesn't fit.
class Buffer {
public:
    Buffer(char* data, std::size_t cap) noexcept : data_(data), cap_(cap) {}
    void put(char c) noexcept {
        if (size_ < cap_) data_[size_++] = c;
    }
    void put(const char* s, std::size_t n) noexcept {
        for (std::size_t i = 0; i < n; ++i) put(s[i]);
    }
    void put(const char* s) noexcept { put(s, std::strlen(s)); }
    // Collects the digits from the last to the first and writes them back in order. The width is a
    // minimum: 7 with width 2 gives "07", while a longer number is written whole. The do loop
    // makes 0 one digit, and 24 places hold the 20 digits of the largest value.
    void put_digits(std::uint64_t v, int width) noexcept {
        char tmp[24];
        int n = 0;
        do {
            tmp[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        for (int i = n; i < width; ++i) put('0');
        while (n > 0) put(tmp[--n]);
    }
    // A TOML basic string: quotes, backslashes and control characters escaped.
    void put_toml_string(const char* s, std::size_t n) noexcept {
        static constexpr char kHex[] = "0123456789ABCDEF";
        put('"');
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c == '\\') {
                put('\\');
                put(static_cast<char>(c));
            } else if (c < 0x20 || c == 0x7F) {
                put("\\u00", 4);
                put(kHex[c >> 4]);
                put(kHex[c & 0xF]);
            } else {
                put(static_cast<char>(c));
            }
        }
        put('"');
    }
    std::size_t size() const noexcept { return size_; }
    // True also when the text fits exactly, as that can't be told from a text that lost its end.
    bool full() const noexcept { return size_ >= cap_; }

private:
    char* data_;
    std::size_t cap_;
    std::size_t size_ = 0;
};

void put_utc(Buffer& out, std::int64_t seconds) noexcept {
    // Times before 1970 are written as its first second, which keeps the divisions below free of
    // negative values.
    if (seconds < 0) seconds = 0;
    const std::int64_t secs_of_day = seconds % 86400;
    // Days to civil date, proleptic Gregorian.
    const std::int64_t z = seconds / 86400 + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March as 0, so 11 is February. January and February belong to the next
    // calendar year, hence the 1 added below.
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    out.put_digits(static_cast<std::uint64_t>(year), 4);
    out.put('-');
    out.put_digits(static_cast<std::uint64_t>(month), 2);
    out.put('-');
    out.put_digits(static_cast<std::uint64_t>(day), 2);
    out.put('T');
    out.put_digits(static_cast<std::uint64_t>(secs_of_day / 3600), 2);
    out.put(':');
    out.put_digits(static_cast<std::uint64_t>(secs_of_day / 60 % 60), 2);
    out.put(':');
    out.put_digits(static_cast<std::uint64_t>(secs_of_day % 60), 2);
    out.put('Z');
}

// The record's TOML, written by hand: the keys in their order, basic strings.
void put_record(Buffer& out, std::string_view version, std::string_view time, std::string_view location,
                std::string_view thread) noexcept {
    const std::pair<const char*, std::string_view> lines[] = {
        {"version", version}, {"time", time}, {"location", location}, {"thread", thread}};
    for (const auto& [key, value] : lines) {
        out.put(key);
        out.put(" = ", 3);
        out.put_toml_string(value.data(), value.size());
        out.put('\n');
    }
}

// Gives fixed texts, so a handler needs no memory for them. They stand in the record where a panic
// has its file and line.
const char* signal_location(int sig) noexcept {
    switch (sig) {
        case SIGSEGV:
            return "signal SIGSEGV";
        case SIGBUS:
            return "signal SIGBUS";
        case SIGFPE:
            return "signal SIGFPE";
        case SIGILL:
            return "signal SIGILL";
        case SIGABRT:
            return "signal SIGABRT";
        default:
            return "signal";
    }
}

// The record of a fatal end (terminate, a signal): system calls only.
void write_prepared(const char* location) noexcept {
    const Prepared* prepared = g_prepared.load(std::memory_order_acquire);
    // The null test comes first, so a crash before the folder is set doesn't use up the run's one
    // attempt.
    if (prepared == nullptr || g_written.exchange(true)) return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char time_text[32];
    Buffer time_buf(time_text, sizeof time_text);
    put_utc(time_buf, now.tv_sec);
    char thread[kNameBytes + 1];
    thread_name_into(thread);
    char text[1024];
    Buffer out(text, sizeof text);
    put_record(out, prepared->version, std::string_view(time_text, time_buf.size()), location, thread);
    // A record that reaches the buffer's end may be cut and no longer parse, so none is written.
    if (out.full()) return;
    save::atomic::FileSystem& fs = save::atomic::system_file_system();
    int fd = -1;
    if (fs.create_new(prepared->temp.c_str(), fd) != 0) return;
    int remove_error = 0;
    if (save::atomic::finish_write(fs, fd, prepared->temp.c_str(), prepared->target.c_str(),
                                   prepared->folder.c_str(), text, out.size(), true, remove_error) == 0) {
        g_wrote.store(true);
    }
}

void panic_hook(std::string_view message, const morla_utils::SourceLocation& where) noexcept {
    record_crash(where);
    if (morla_utils::PanicHook previous = g_previous_hook.load()) previous(message, where);
}

// Marks the attempt as made before aborting. The SIGABRT that follows reaches on_signal, finds
// g_written set and doesn't replace the location "terminate".
void on_terminate() {
    if (!t_in_hook) {
        t_in_hook = true;
        write_prepared("terminate");
        t_in_hook = false;
    }
    if (g_previous_terminate != nullptr) g_previous_terminate();
    std::abort();
}

void on_signal(int sig, siginfo_t*, void*) {
    // Recording makes system calls that change errno, and the interrupted code should find its own
    // value if it goes on.
    const int saved_errno = errno;
    if (!t_in_hook) {
        t_in_hook = true;
        write_prepared(signal_location(sig));
        t_in_hook = false;
    }
    // Hand the signal on: what was there before gets it once this returns.
    ::sigaction(sig, &g_previous_actions[sig], nullptr);
    ::raise(sig);
    errno = saved_errno;
}

struct AltStack {
    void* memory = nullptr;
    // The kernel must let go of the stack before its memory is unmapped, or a later signal on this
    // thread could run on memory that is gone.
    ~AltStack() {
        if (memory == nullptr) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory, kAltStackBytes);
    }
};

// A thread that overflowed its stack has no room left there for a handler, so signals get a
// separate one. The setting belongs to one thread, so each has to make this call itself. On
// failure handlers use the ordinary stack.
void ensure_alt_stack() {
    thread_local AltStack stack;
    if (stack.memory != nullptr) return;
    void* memory =
        ::mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    stack_t on{};
    on.ss_sp = memory;
    on.ss_size = kAltStackBytes;
    if (::sigaltstack(&on, nullptr) != 0) {
        ::munmap(memory, kAltStackBytes);
        return;
    }
    // Stored only once the stack is in use, so the destructor leaves a failed setup alone.
    stack.memory = memory;
}

// Allocates, so it is used for the panic log and not in the signal handler. Without symbols it
// lists bare addresses.
std::string backtrace_text() {
    void* frames[64];
    const int n = ::backtrace(frames, 64);
    std::string out;
    char** symbols = ::backtrace_symbols(frames, n);
    for (int i = 0; i < n; ++i) {
        if (i > 0) out += '\n';
        if (symbols != nullptr) {
            out += symbols[i];
        } else {
            char addr[32];
            std::snprintf(addr, sizeof addr, "%p", frames[i]);
            out += addr;
        }
    }
    // The names lie in the same block as the array, so one call frees both; null is allowed.
    std::free(symbols);
    return out;
}

std::string_view cut_through_first_slash(std::string_view rest) {
    const std::size_t slash = rest.find('/');
    return slash == std::string_view::npos ? rest : rest.substr(slash + 1);
}

}  // namespace

// Shortens a source path to the part that is the same on each machine. "/home/u/app/src/a.cpp"
// becomes "src/a.cpp", and "../../src/a.cpp" gives the same. Below a registry or toolchain folder
// the first folder name is dropped too.
std::string clean_location(std::string_view file, std::uint32_t line, std::uint32_t column) {
    std::string path(file);
    for (char& c : path)
        if (c == '\\') c = '/';
    constexpr std::string_view kRegistry = "/registry/src/";
    // Where the toolchain's own library headers report their lines.
    constexpr std::string_view kToolchain = "/usr/include/c++/";
    std::string_view kept = path;
    if (const std::size_t at = kept.find(kRegistry); at != std::string_view::npos) {
        kept = cut_through_first_slash(kept.substr(at + kRegistry.size()));
    } else if (kept.starts_with(kToolchain)) {
        kept = cut_through_first_slash(kept.substr(kToolchain.size()));
    } else if (kept.starts_with('/') || (kept.size() >= 3 && kept[1] == ':' && kept[2] == '/')) {
        const std::size_t last = kept.rfind('/');
        // A file directly under the root, such as "/a.cpp", has no folder to keep and stays whole.
        if (last != std::string_view::npos && last > 0) {
            const std::size_t before = kept.rfind('/', last - 1);
            if (before != std::string_view::npos) kept = kept.substr(before + 1);
        }
    } else {
        // Sources are named relative to the build folder: what climbs out
        // of it says nothing.
        while (kept.starts_with("../") || kept.starts_with("./")) kept = cut_through_first_slash(kept);
    }
    std::string out(kept);
    out += ':';
    out += std::to_string(line);
    out += ':';
    out += std::to_string(column);
    return out;
}

std::string format_utc(std::int64_t seconds) {
    char text[32];
    Buffer out(text, sizeof text);
    put_utc(out, seconds);
    return std::string(text, out.size());
}

std::string crash_record_toml(const CrashRecord& record) {
    // Each byte escapes to at most six.
    const std::size_t cap =
        64 + 6 * (record.version.size() + record.time.size() + record.location.size() + record.thread.size());
    // The 64 covers the fixed text: 25 bytes of keys, 12 for the equals signs with their spaces, 8
    // quotes and 4 newlines make 49. The buffer therefore can't cut the record.
    std::string text(cap, '\0');
    Buffer out(text.data(), text.size());
    put_record(out, record.version, record.time, record.location, record.thread);
    text.resize(out.size());
    return text;
}

// Broken UTF-8 is repaired before parsing, since TOML requires valid text. A missing key leaves
// its field empty, but a key that isn't a string, like a syntax error, empties the whole record.
CrashRecord parse_crash_record(std::string_view bytes) {
    const std::string text = morla_utils::utf8::to_valid_lossy(bytes);
    toml::table table;
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error&) {
        return {};
    }
    CrashRecord record;
    const std::pair<const char*, std::string*> fields[] = {{"version", &record.version},
                                                           {"time", &record.time},
                                                           {"location", &record.location},
                                                           {"thread", &record.thread}};
    for (const auto& [key, field] : fields) {
        const toml::node* node = table.get(key);
        if (node == nullptr) continue;
        const auto* value = node->as_string();
        if (value == nullptr) return {};
        *field = value->get();
    }
    return record;
}

// Doesn't look at g_written itself; record_crash claims the attempt before calling.
void write_crash_record(const std::filesystem::path& folder, const CrashRecord& record) {
    const std::string text = crash_record_toml(record);
    if (save::atomic::write_atomically(folder / kLast, std::string_view(text), true).is_ok())
        g_wrote.store(true);
}

void record_crash(const morla_utils::SourceLocation& where) noexcept {
    if (t_in_hook) return;
    t_in_hook = true;
    try {
        const std::string location = clean_location(where.file_name(), where.line(), where.column());
        const std::string thread = thread_name();
        auto log = logging::logger(kLog);
        // A panic that will be caught is logged as a warning and leaves the run's one record free
        // for a real crash.
        if (morla_utils::caught_panic_depth() > 0) {
            if (log->should_log(spdlog::level::warn)) {
                log->warn("a caught panic at {} on thread {}", location, thread);
            }
        } else {
            const std::string version = dorvex_core::engine_info().version;
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            CrashRecord record{version,
                               format_utc(std::chrono::duration_cast<std::chrono::seconds>(now).count()),
                               location, thread};
            if (const Prepared* prepared = g_prepared.load(std::memory_order_acquire);
                prepared != nullptr && !g_written.exchange(true)) {
                write_crash_record(prepared->folder, record);
            }
            if (log->should_log(spdlog::level::err)) {
                log->error("panic at {} on thread {} (Dorvex {})", location, thread, version);
                log->error("backtrace:\n{}", backtrace_text());
            }
            // The process may end right after this, which would lose lines still held in the
            // logger.
            log->flush();
        }
    } catch (...) {
        // The hook never fails outward; the previous hook still runs.
    }
    t_in_hook = false;
}

void install_crash_hook() {
    // A second installation would store these handlers as their own predecessors, and handing a
    // crash on would then loop.
    if (g_installed.exchange(true)) return;
    capture_process_comm();
    g_previous_hook.store(morla_utils::set_panic_hook(panic_hook));
    g_previous_terminate = std::set_terminate(on_terminate);
    // Covers the calling thread; others get their stack in set_thread_name.
    ensure_alt_stack();
    for (const int sig : kSignals) {
        struct sigaction action {};
        action.sa_sigaction = on_signal;
        sigemptyset(&action.sa_mask);
        // SA_ONSTACK is what makes the handler use the stack from ensure_alt_stack.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigaction(sig, &action, &g_previous_actions[sig]);
    }
}

// A record left by an earlier run takes the place of a pending one nobody has read. Without such a
// record the pending one stays. lstat doesn't follow links, so only a regular file is moved.
void promote_crash_record(const std::filesystem::path& folder) {
    const std::string last = (folder / kLast).string();
    const std::string pending = (folder / kPending).string();
    struct stat st;
    if (::lstat(last.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::unlink(pending.c_str());
        ::rename(last.c_str(), pending.c_str());
    }
    // The first folder stays in force for the run; a later call still moves that folder's record
    // but changes nothing here.
    if (g_prepared.load(std::memory_order_acquire) != nullptr) return;
    auto* prepared =
        new Prepared{folder.string(), last,
                     (folder / save::atomic::temp_name(kLast, save::atomic::random_suffix())).string(),
                     dorvex_core::engine_info().version};
    const Prepared* expected = nullptr;
    // If another thread published first, this copy was never visible to a handler and can be
    // deleted.
    if (!g_prepared.compare_exchange_strong(expected, prepared, std::memory_order_acq_rel)) delete prepared;
}

// Returns nullopt when there is no readable file, and an empty record when there was one whose
// content can't be used. The file is deleted once read, so a crash is reported once.
std::optional<CrashRecord> take_pending_crash(const std::filesystem::path& folder) {
    const std::string path = (folder / kPending).string();
    // O_NONBLOCK keeps a named pipe in this place from blocking the open; the file type is checked
    // right after.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Never more than the limit and a byte, whatever the file claims or grows to.
    std::string bytes(PENDING_LIMIT + 1, '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        // A read error leaves the file in place, so a later start can try again.
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    ::unlink(path.c_str());
    // The extra byte shows that the file is too long. It has been deleted by now, so it won't come
    // up again.
    if (have > PENDING_LIMIT) return CrashRecord{};
    bytes.resize(have);
    return parse_crash_record(bytes);
}

// Checks that the record is this run's own, so one that an earlier run left is kept.
void clear_crash_record() {
    const Prepared* prepared = g_prepared.load(std::memory_order_acquire);
    if (prepared == nullptr || !g_written.load() || !g_wrote.load()) return;
    ::unlink(prepared->target.c_str());
}

void set_thread_name(std::string_view name) {
    // Comes before the rename below, which on the main thread would change the name to be
    // captured.
    capture_process_comm();
    const std::size_t full = cut_at_boundary(name, kNameBytes);
    std::memcpy(t_name, name.data(), full);
    t_name[full] = '\0';
    char kernel[kKernelNameBytes + 1];
    // pthread_setname_np refuses names over 15 bytes instead of shortening them, so
    // "render-worker-number" goes in as "render-worker-n". The record uses the longer copy in
    // t_name.
    const std::size_t cut = cut_at_boundary(name, kKernelNameBytes);
    std::memcpy(kernel, name.data(), cut);
    kernel[cut] = '\0';
    ::pthread_setname_np(::pthread_self(), kernel);
    ensure_alt_stack();
}

std::string thread_name() {
    // Without the process's name a thread that merely inherited it would be reported under it
    // instead of as "unnamed".
    capture_process_comm();
    char name[kNameBytes + 1];
    thread_name_into(name);
    return name;
}

}  // namespace dorvex_engine::crash
