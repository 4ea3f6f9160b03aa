/*
 * Judges whether bytes are text from a sample of at most 64 KiB. The encoding comes from a
 * byte-order mark, else from UTF-8 validity, else from a legacy guess; the sample must then decode
 * strictly and look plausible. A sample may end inside a character, which cut_at_end and
 * decode_prefix both allow for.
 */
#include "dorvex_text/sniff.hpp"

#include <cstring>

#include "convert.hpp"
#include "dorvex_text/decode.hpp"
#include "dorvex_text/encodings.hpp"
#include "marks.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_text {
namespace {

constexpr std::size_t kSample = 65536;

// Whether the sample's only fault is a character cut at its very end.
bool cut_at_end(std::string_view sample) noexcept {
    const std::size_t valid = morla_utils::utf8::valid_up_to(sample);
    // A cut UTF-8 character leaves at most three bytes behind, so a longer rest means a real
    // fault.
    if (valid == sample.size() || sample.size() - valid > 3) return false;
    // The rest must be the start of a longer sequence, not a bad byte.
    const std::string_view rest = sample.substr(valid);
    const auto lead = static_cast<unsigned char>(rest[0]);
    const std::size_t need = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
    // Also refuses a byte that cannot start a sequence, as its need is 0.
    if (need <= rest.size()) return false;
    // Pad with continuation bytes: a real prefix becomes valid.
    char probe[4];
    std::memcpy(probe, rest.data(), rest.size());
    for (std::size_t i = rest.size(); i < need; ++i) probe[i] = '\x80';
    // The smallest continuation may be out of range after E0, ED, F0, F4.
    for (unsigned second : {0x80u, 0x90u, 0xA0u}) {
        // Only a missing second byte is varied: E0 needs A0 or above and F0 needs 90 or above,
        // while ED and F4 accept 80.
        if (rest.size() == 1) probe[1] = static_cast<char>(second);
        if (morla_utils::utf8::is_valid(std::string_view(probe, need))) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> decode_prefix(std::string_view sample, std::string_view encoding, bool truncated) {
    const Encoding* enc = encoding_named(encoding);
    if (!enc) return std::nullopt;
    // Up to three bytes may be dropped from a truncated sample, the fewest first; a complete one
    // must decode whole.
    const std::size_t cuts = truncated ? std::min<std::size_t>(3, sample.size()) : 0;
    for (std::size_t cut = 0; cut <= cuts; ++cut)
        if (auto text = detail::decode_strict(*enc, sample.substr(0, sample.size() - cut))) return text;
    return std::nullopt;
}

namespace sniff {

bool looks_like_text(std::string_view bytes) {
    const std::string_view whole = bytes;
    std::string_view sample = bytes.substr(0, kSample);
    const bool truncated = whole.size() >= kSample;
    // Tested before UTF-16, because the little-endian UTF-32 mark begins with the UTF-16 one.
    if (whole.starts_with(detail::kUtf32LeMark) || whole.starts_with(detail::kUtf32BeMark)) {
        auto [text, replaced] = decode_utf32(sample.substr(0, sample.size() / 4 * 4), whole[0] == '\xFF');
        return replaced == 0 && plausible_text(text);
    }
    std::string_view encoding;
    if (whole.starts_with(detail::kUtf8Mark)) {
        encoding = "UTF-8";
        sample.remove_prefix(3);
    } else if (whole.starts_with(detail::kUtf16LeMark) || whole.starts_with(detail::kUtf16BeMark)) {
        encoding = whole[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        sample.remove_prefix(2);
        sample = sample.substr(0, sample.size() / 2 * 2);
    } else if (std::memchr(sample.data(), 0, sample.size())) {
        // Without a mark, a zero byte is taken as a sign of binary data.
        return false;
    } else if (morla_utils::utf8::is_valid(sample) || (truncated && cut_at_end(sample))) {
        encoding = "UTF-8";
    } else {
        encoding = detect_legacy_encoding(sample);
    }
    const std::optional<std::string> text = decode_prefix(sample, encoding, truncated);
    return text && plausible_text(*text);
}

}  // namespace sniff
}  // namespace dorvex_text
