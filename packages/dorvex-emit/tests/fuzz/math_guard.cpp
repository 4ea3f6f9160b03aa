// Any text gets a verdict on the stack of a render worker, and the math of an
// accepted formula parses without error nodes and passes the check again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dorvex_emit/math/guard.hpp"
#include "morla_syntax/parser.hpp"
#include "morla_utils/stack.hpp"
#include "morla_utils/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view tex(reinterpret_cast<const char*>(data), size);
    morla_utils::run_with_stack((std::size_t(32) << 20) * morla_utils::stack_scale(), [&] {
        auto verdict = dorvex_emit::math::math_guard(tex);
        if (!verdict->accepted()) return;
        if (!morla_utils::utf8::is_valid(verdict->text)) std::abort();
        auto root = morla_syntax::parser::parse_math(verdict->text);
        if (morla_syntax::node::node_erroneous(root)) std::abort();
        if (dorvex_emit::math::check_math_node(root)) std::abort();
    });
    return 0;
}
