// The program that draws one PDF page as SVG for a web page. It runs apart
// from the process that shows the page, so that a page poppler cannot
// finish, or a file that makes it crash, costs that process only an error:
// the parent kills this program at its deadline or when it writes too much.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "draw_page.hpp"
#include "protocol.hpp"
#include "morla_utils/sanitizers.hpp"

namespace {

namespace ps = morla_svg::pdf_svg;

[[noreturn]] void refuse(std::string_view why) {
    ps::write_all(ps::kMessageFd, why.data(), why.size());
    std::_Exit(ps::kExitRefused);
}

bool parse(const char* text, unsigned long long max, unsigned long long& out) {
    if (!text || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && out <= max;
}

// cairo hands the SVG on in small pieces.
struct Output {
    std::string buffer;
    bool failed = false;
    void flush() {
        if (!failed && !ps::write_all(STDOUT_FILENO, buffer.data(), buffer.size())) failed = true;
        buffer.clear();
    }
};
void to_output(void* closure, const char* data, std::size_t size) {
    auto* out = static_cast<Output*>(closure);
    out->buffer.append(data, size);
    if (out->buffer.size() >= (std::size_t{1} << 16)) out->flush();
}

void limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit value{soft, hard};
    setrlimit(resource, &value);
}

using morla_utils::kSanitized;

}  // namespace

int main(int argc, char** argv) {
    unsigned long long version = 0, page = 0, max_bytes = 0, cpu_seconds = 0, parent = 0;
    if (argc != 6 || !parse(argv[1], 1u << 30, version) || version != ps::kVersion ||
        !parse(argv[2], 0x7FFFFFFF, page) || !parse(argv[3], SIZE_MAX, max_bytes) ||
        !parse(argv[4], 1u << 20, cpu_seconds) || !parse(argv[5], 1u << 30, parent))
        refuse(std::string("the drawing program ") + ps::kProgramName + " is of another version");

    // Gone with the process that waits for it, whatever ends that process.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (static_cast<unsigned long long>(getppid()) != parent) std::_Exit(ps::kExitRefused);
    // A page that runs on past its deadline is stopped even if the parent
    // could not stop it; a crash leaves no core file of a document behind.
    limit(RLIMIT_CPU, cpu_seconds, cpu_seconds + 1);
    limit(RLIMIT_CORE, 0, 0);
    // The sanitizers reserve far more address space than this.
    if (!kSanitized) limit(RLIMIT_AS, rlim_t{4} << 30, rlim_t{4} << 30);

    std::span<const std::uint8_t> pdf;
    std::vector<std::uint8_t> read_in;
    struct stat st {};
    void* mapped = MAP_FAILED;
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        mapped = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, STDIN_FILENO, 0);
    if (mapped != MAP_FAILED) {
        pdf = {static_cast<const std::uint8_t*>(mapped), static_cast<std::size_t>(st.st_size)};
    } else {
        // Started by hand with a pipe for its input.
        std::uint8_t chunk[1 << 16];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            read_in.insert(read_in.end(), chunk, chunk + n);
        }
        pdf = read_in;
    }

    Output out;
    out.buffer.reserve(std::size_t{1} << 16);
    std::string error;
    if (!ps::draw_page(pdf, static_cast<int>(page), static_cast<std::size_t>(max_bytes), &to_output, &out,
                       error))
        refuse(error);
    out.flush();
    // Nothing is left to tidy: the libraries' teardown and a leak check at
    // exit would only cost time.
    std::_Exit(out.failed ? ps::kExitRefused : ps::kExitDrawn);
}
