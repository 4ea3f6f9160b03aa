// Any valid UTF-8 text: the stream ends, and every token it serves is a whole
// number of characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kavrin_lexer/stream.hpp"
#include "morla_utils/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!morla_utils::utf8::is_valid(text)) return 0;
    kavrin_lexer::TokenStream stream(text, kavrin_commands::default_commands());
    while (const kavrin_lexer::Tok* tok = stream.peek()) {
        if (!morla_utils::utf8::is_valid(tok->text)) std::abort();
        if (tok->token.kind == kavrin_lexer::TokenKind::Word && !tok->text.empty()) stream.shorten_peeked(1);
        stream.bump();
    }
    return 0;
}
