// Escape sequences as ECMA-48 classifies their bytes. Every byte that ends a
// sequence is ASCII, so removing one never cuts a character.
#include <cstring>

#include "dorvex_emit/formats/ansi.hpp"

namespace dorvex_emit::formats::ansi {

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char BEL = 0x07;

constexpr bool intermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool parameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }

// Where the sequence that begins with the ESC at `p` ends, or `p` when that
// ESC begins none.
std::size_t sequence_end(const unsigned char* s, std::size_t n, std::size_t p) {
    if (p + 1 >= n) return p;  // a final ESC stays
    const unsigned char intro = s[p + 1];
    std::size_t q = p + 2;
    switch (intro) {
        case 'P':
        case 'X':
        case ']':
        case '^':
        case '_':
            // A control string: to BEL or ESC '\' (both removed), or up to a
            // line feed, which stays so that the line break survives.
            for (; q < n; ++q) {
                const unsigned char b = s[q];
                if (b == BEL) return q + 1;
                if (b == '\n') return q;
                if (b == ESC && q + 1 < n && s[q + 1] == '\\') return q + 2;
            }
            return n;
        case '[': {
            while (q < n && parameter(s[q])) ++q;
            const std::size_t params_end = q;
            while (q < n && intermediate(s[q])) ++q;
            if (q < n && s[q] >= 0x40 && s[q] <= 0x7E) return q + 1;
            // No final byte: the sequence stops after its parameters.
            return params_end;
        }
        default:
            q = p + 1;
            while (q < n && intermediate(s[q])) ++q;
            if (q < n && s[q] >= 0x30 && s[q] <= 0x7E) return q + 1;
            return p;
    }
}

}  // namespace

std::optional<Stripped> strip_ansi(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const void* first = n == 0 ? nullptr : std::memchr(s, ESC, n);
    if (!first) return std::nullopt;

    Stripped out;
    out.text.reserve(n);
    std::size_t run = 0;  // start of the bytes not yet copied
    std::size_t p = static_cast<const unsigned char*>(first) - s;
    while (true) {
        const std::size_t end = sequence_end(s, n, p);
        std::size_t from = p + 1;
        if (end != p) {
            out.text.append(text.data() + run, p - run);
            ++out.count;
            run = end;
            from = end;
        }
        if (from >= n) break;
        const void* next = std::memchr(s + from, ESC, n - from);
        if (!next) break;
        p = static_cast<const unsigned char*>(next) - s;
    }
    out.text.append(text.data() + run, n - run);
    return out;
}

}  // namespace dorvex_emit::formats::ansi
