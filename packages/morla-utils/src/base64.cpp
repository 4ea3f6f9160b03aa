/*
 * Converts bytes to base64 text and back. Encoding sizes the output first, then writes through a
 * table that yields two characters per lookup, with shorter loops for what the wide one leaves.
 * Decoding maps characters back through a table per alphabet and gives no result at the first
 * input it cannot accept.
 */
#include "morla_utils/base64.hpp"

#include <cstring>

namespace morla_utils::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two characters for every 12 bits: half the lookups of one per sextet.
struct PairTable {
    char v[4096][2];
    constexpr PairTable() : v{} {
        for (int i = 0; i < 4096; ++i) {
            v[i][0] = kAlphabet[i >> 6];
            v[i][1] = kAlphabet[i & 63];
        }
    }
};
constexpr PairTable kPairs;

// The index must be below 4096, so callers mask or shift to 12 bits. Index 1 gives "AB".
inline void put_pair(char* dst, std::uint32_t twelve) noexcept { std::memcpy(dst, kPairs.v[twelve], 2); }

}  // namespace

// Rounds up to whole groups of three bytes: 1 and 3 bytes give 4 characters, 4 bytes give 8.
std::size_t encoded_size(std::size_t n) noexcept { return (n + 2) / 3 * 4; }

// The caller provides encoded_size(data.size()) bytes at dst. The result points just past the last
// character written, and no terminator is added.
char* encode_to(std::span<const std::uint8_t> data, char* dst) noexcept {
    const std::uint8_t* p = data.data();
    std::size_t n = data.size();
    // Six bytes at a time from one 64-bit load (the two bytes past them are
    // read while eight remain).
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // On a little-endian machine the swap puts the first byte on top, so the shifts 52, 40, 28
        // and 16 take the first 48 bits in order. The low 16 bits are the two bytes the next round
        // reads again.
        w = __builtin_bswap64(w);
        put_pair(dst, static_cast<std::uint32_t>(w >> 52) & 0xFFF);
        put_pair(dst + 2, static_cast<std::uint32_t>(w >> 40) & 0xFFF);
        put_pair(dst + 4, static_cast<std::uint32_t>(w >> 28) & 0xFFF);
        put_pair(dst + 6, static_cast<std::uint32_t>(w >> 16) & 0xFFF);
        p += 6;
        n -= 6;
        dst += 8;
    }
    while (n >= 3) {
        const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        put_pair(dst, v >> 12);
        put_pair(dst + 2, v & 0xFFF);
        p += 3;
        n -= 3;
        dst += 4;
    }
    if (n == 0) return dst;
    // One or two bytes remain, and missing bits count as zero: the byte 0x4D gives v = 0x4D0000,
    // indices 19 and 16, and so "TQ==".
    std::uint32_t v = std::uint32_t{p[0]} << 16;
    if (n == 2) v |= std::uint32_t{p[1]} << 8;
    dst[0] = kAlphabet[v >> 18];
    dst[1] = kAlphabet[(v >> 12) & 63];
    dst[2] = n == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    dst[3] = '=';
    return dst + 4;
}

// Appends to what out already holds. data must not point into out, since the resize may move its
// buffer.
void encode_into(std::span<const std::uint8_t> data, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + encoded_size(data.size()));
    encode_to(data, out.data() + start);
}

}  // namespace morla_utils::base64

namespace morla_utils::base64 {

namespace {

struct Table {
    std::int8_t v[256];
    constexpr Table(char c62, char c63) : v{} {
        // Characters outside the alphabet, '=' among them, stay -1, so stray padding fails like
        // any other bad character.
        for (auto& x : v) x = -1;
        for (int i = 0; i < 26; ++i) {
            v['A' + i] = static_cast<std::int8_t>(i);
            v['a' + i] = static_cast<std::int8_t>(26 + i);
        }
        for (int i = 0; i < 10; ++i) v['0' + i] = static_cast<std::int8_t>(52 + i);
        v[static_cast<unsigned char>(c62)] = 62;
        v[static_cast<unsigned char>(c63)] = 63;
    }
};

constexpr Table kStandard('+', '/');
constexpr Table kUrlSafe('-', '_');

}  // namespace

std::optional<std::vector<std::uint8_t>> decode(std::string_view text, Alphabet alphabet) {
    const Table& t = alphabet == Alphabet::Standard ? kStandard : kUrlSafe;
    std::size_t n = text.size();
    // Padding: the whole of it, to a multiple of four, or none.
    if (n % 4 == 0 && n >= 4) {
        // The second test sees the shortened n: "TQ==" goes from 4 to 3 to 2, while "TWE=" stops
        // at 3.
        if (text[n - 1] == '=') --n;
        if (text[n - 1] == '=') --n;
    }
    // A single leftover character holds 6 bits, too few for a byte.
    if (n % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(n / 4 * 3 + 2);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const int a = t.v[static_cast<unsigned char>(text[i])],
                  b = t.v[static_cast<unsigned char>(text[i + 1])],
                  c = t.v[static_cast<unsigned char>(text[i + 2])],
                  d = t.v[static_cast<unsigned char>(text[i + 3])];
        // A -1 in any of the four makes the OR negative, so one test covers them all.
        if ((a | b | c | d) < 0) return std::nullopt;
        const std::uint32_t v =
            (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | d;
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    const std::size_t rest = n - i;
    if (rest >= 2) {
        const int a = t.v[static_cast<unsigned char>(text[i])],
                  b = t.v[static_cast<unsigned char>(text[i + 1])];
        const int c = rest == 3 ? t.v[static_cast<unsigned char>(text[i + 2])] : 0;
        if ((a | b | c) < 0) return std::nullopt;
        // Two characters carry 12 bits for one byte, three carry 18 for two. "TQ" gives 0x4D0000
        // and passes; "TR" gives 0x4D1000 and is refused, so two texts cannot decode to the same
        // tail.
        const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6);
        // Bits past the last whole byte must be zero.
        if (rest == 2 ? (v & 0xFFFF) != 0 : (v & 0xFF) != 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (rest == 3) out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

}  // namespace morla_utils::base64
