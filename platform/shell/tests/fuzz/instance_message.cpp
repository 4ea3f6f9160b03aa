// Any bytes as a hand-over message: the reader never fails the process, and
// a message it accepts is written back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform_shell/single_instance.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto read = platform_shell::read_instance_message(bytes);
    if (read.is_ok() && platform_shell::write_instance_message(*read) != bytes) std::abort();
    return 0;
}
