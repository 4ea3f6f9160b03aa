#pragma once
// What re-indenting must keep, for the tests and the fuzz target: the same
// tokens in the same order once white space at the edges of text (a byte-
// order mark's, say) and blank text are left out.
#include <string_view>

#include "dorvex_emit/formats/xml.hpp"

namespace dorvex_emit::formats::xml {

inline bool pretty_keeps(std::string_view in, std::string_view out) {
    lexer::XmlLexer a{in, 0}, b{out, 0};
    auto next = [](lexer::XmlLexer& lex) -> std::string_view {
        while (const auto t = lexer::next_token(lex)) {
            std::string_view s = lex.text.substr(t->start, t->end - t->start);
            if (t->kind != lexer::TokenKind::Text) return s;
            const std::size_t first = s.find_first_not_of(" \t\r\n");
            if (first == std::string_view::npos) continue;
            return s.substr(first, s.find_last_not_of(" \t\r\n") + 1 - first);
        }
        return {};
    };
    for (;;) {
        const std::string_view x = next(a), y = next(b);
        if (x != y) return false;
        if (x.empty()) return true;
    }
}

}  // namespace dorvex_emit::formats::xml
