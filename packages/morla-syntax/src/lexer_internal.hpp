/*
 * Moves the lexer's cursor over whole decoded characters while a test holds. The until form
 * negates its test and reuses the loop; both leave the deciding character unread.
 */
#pragma once
// Pieces shared by the lexer's source files.
#include "lexer_unicode.hpp"
#include "morla_syntax/lexer.hpp"

namespace morla_syntax::lexer {

template <class F>
void Lexer::eat_while(F&& f) noexcept {
    while (!done()) {
        std::size_t len;
        char32_t c = uni::decode(text_, cursor_, len);
        if (!f(c)) break;
        cursor_ += len;
    }
}

template <class F>
void Lexer::eat_until(F&& f) noexcept {
    eat_while([&](char32_t c) { return !f(c); });
}

}  // namespace morla_syntax::lexer
