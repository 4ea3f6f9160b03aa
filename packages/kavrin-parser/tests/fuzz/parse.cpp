// Any valid UTF-8 text parses to one tree without an internal error, and
// every token in it is a whole number of characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "kavrin_parser/parser.hpp"
#include "morla_utils/stack.hpp"
#include "morla_utils/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!morla_utils::utf8::is_valid(text)) return 0;
    // Macros can nest far deeper than the text is long: the stack of a render worker.
    morla_utils::run_with_stack((std::size_t(32) << 20) * morla_utils::stack_scale(), [&] {
        kavrin_parser::SyntaxTree tree = kavrin_parser::parse(text, kavrin_commands::default_commands());
        if (tree.root().kind() != kavrin_parser::TexSyntaxKind::Root) std::abort();
        std::vector<kavrin_parser::SyntaxNode> stack{tree.root()};
        while (!stack.empty()) {
            kavrin_parser::SyntaxNode n = stack.back();
            stack.pop_back();
            if (n.is_token() && !morla_utils::utf8::is_valid(n.text())) std::abort();
            for (kavrin_parser::SyntaxNode c : n.children()) stack.push_back(c);
        }
    });
    return 0;
}
