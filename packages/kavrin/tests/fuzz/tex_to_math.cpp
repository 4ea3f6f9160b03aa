// Any valid UTF-8 text converts to valid UTF-8 or to an error text, on the
// stack of a render worker.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kavrin/converter.hpp"
#include "morla_utils/stack.hpp"
#include "morla_utils/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!morla_utils::utf8::is_valid(text)) return 0;
    morla_utils::run_with_stack((std::size_t(32) << 20) * morla_utils::stack_scale(), [&] {
        auto result = kavrin::converter::tex_to_math(text);
        const std::string& out = result.is_ok() ? result.value() : result.error();
        if (!morla_utils::utf8::is_valid(out)) std::abort();
        if (result.is_err() && out.rfind("error: ", 0) != 0) std::abort();
    });
    return 0;
}
