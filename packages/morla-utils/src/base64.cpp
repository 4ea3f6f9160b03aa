#include "morla_utils/base64.hpp"

namespace morla_utils::base64 {

void encode_into(std::span<const std::uint8_t> data, std::string& out) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.reserve(out.size() + (data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t v =
            (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest == 0) return;
    std::uint32_t v = std::uint32_t{data[i]} << 16;
    if (rest == 2) v |= std::uint32_t{data[i + 1]} << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
}

}  // namespace morla_utils::base64

namespace morla_utils::base64 {

namespace {

struct Table {
    std::int8_t v[256];
    constexpr Table(char c62, char c63) : v{} {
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
        if (text[n - 1] == '=') --n;
        if (text[n - 1] == '=') --n;
    }
    if (n % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(n / 4 * 3 + 2);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const int a = t.v[static_cast<unsigned char>(text[i])],
                  b = t.v[static_cast<unsigned char>(text[i + 1])],
                  c = t.v[static_cast<unsigned char>(text[i + 2])],
                  d = t.v[static_cast<unsigned char>(text[i + 3])];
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
        const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6);
        // Bits past the last whole byte must be zero.
        if (rest == 2 ? (v & 0xFFFF) != 0 : (v & 0xFF) != 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (rest == 3) out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

}  // namespace morla_utils::base64
