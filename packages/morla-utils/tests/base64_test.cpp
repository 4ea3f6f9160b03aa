// Base64: the encoder against a plain one-sextet-at-a-time encoding at every
// length around the fast path's strides, and round trips through decode.
#include "morla_utils/base64.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace b64 = morla_utils::base64;

// Takes three bytes as one 24-bit number, with missing bytes as zero, and writes `=` for each
// sextet that has no input. A lone 0xFF gives 0xFF0000, hence sextets 63 and 48, `/w`, then two
// pads.
std::string reference(const std::vector<std::uint8_t>& d) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < d.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{d[i]} << 16) | (i + 1 < d.size() ? d[i + 1] << 8 : 0) |
                                (i + 2 < d.size() ? d[i + 2] : 0);
        out += a[v >> 18];
        out += a[(v >> 12) & 63];
        out += i + 1 < d.size() ? a[(v >> 6) & 63] : '=';
        out += i + 2 < d.size() ? a[v & 63] : '=';
    }
    return out;
}

TEST(Base64, EncodesLikeTheReferenceAtEveryLength) {
    std::vector<std::uint8_t> data;
    for (std::size_t n = 0; n <= 64; ++n) {
        // The prefix shows that encode_into appends and keeps what is there; its 5 characters are
        // taken off again below.
        std::string out = "data:";
        b64::encode_into(data, out);
        EXPECT_EQ(out, "data:" + reference(data)) << n;
        EXPECT_EQ(out.size() - 5, b64::encoded_size(n));
        EXPECT_EQ(b64::decode(out.substr(5), b64::Alphabet::Standard), data) << n;
        // Grows the input after the checks, so `data` holds exactly `n` bytes in each round.
        data.push_back(static_cast<std::uint8_t>(n * 37 + 255));
    }
}

TEST(Base64, PaddingOfShortInputs) {
    EXPECT_EQ(reference({0xFF}), "/w==");
    std::string out;
    b64::encode_into(std::vector<std::uint8_t>{0xFF}, out);
    EXPECT_EQ(out, "/w==");
    out.clear();
    // These bytes give sextets 62, 63 and 60, covering both symbols that differ between base64
    // alphabets.
    b64::encode_into(std::vector<std::uint8_t>{0xFB, 0xFF}, out);
    EXPECT_EQ(out, "+/8=");
    out.clear();
    b64::encode_into(std::vector<std::uint8_t>{'M', 'a', 'n'}, out);
    EXPECT_EQ(out, "TWFu");
}

}  // namespace
