/*
 * Turns bytes in a labelled or unknown encoding into UTF-8 text with LF line endings and without
 * control characters. decode_text drives it: choose_and_decode settles the encoding and decodes,
 * then line endings, escapes and control characters are dealt with in that order. The choice runs
 * from firm evidence to weak: an accepted label, a byte order mark, valid UTF-8, the zero-byte
 * pattern of UTF-16, mostly valid UTF-8, and last a statistical guess. Removal, decodes_unchanged
 * and plausible_text share one test for control characters, so they agree on what one is. Only two
 * high-byte tables are kept between calls.
 */
#include "dorvex_text/decode.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include <uchardet/uchardet.h>
#include <unicode/uchar.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert.hpp"
#include "dorvex_text/encodings.hpp"
#include "marks.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace dorvex_text {
namespace {

constexpr std::size_t kDetectorSample = 65536;
constexpr std::size_t kUtf16Sample = 4096;

using detail::kUtf16BeMark;
using detail::kUtf16LeMark;
using detail::kUtf32BeMark;
using detail::kUtf32LeMark;
using detail::kUtf8Mark;

// The name must be a row of the encoding table, since a miss panics instead of giving null. The
// reference points into that static table and stays valid for the whole run.
const Encoding& named(std::string_view name) {
    const Encoding* e = encoding_named(name);
    if (!e) morla_utils::panic("the encoding table lacks a built-in encoding");
    return *e;
}

// Single bytes that are control characters to remove; U+0080..U+009F are the
// two bytes C2 80..C2 9F and are checked apart.
constexpr std::array<bool, 256> kControlByte = [] {
    std::array<bool, 256> t{};
    // The zero byte counts as a control, and so does ESC (0x1B), which is why escapes have to be
    // stripped before controls are removed.
    for (int b = 0; b < 0x20; ++b) t[b] = b != '\t' && b != '\n' && b != '\f' && b != '\r';
    t[0x7F] = true;
    return t;
}();

// Length of the control character at byte i, 0 when there is none.
inline std::size_t control_at(std::string_view text, std::size_t i) noexcept {
    const auto b = static_cast<unsigned char>(text[i]);
    if (kControlByte[b]) return 1;
    if (b == 0xC2 && i + 1 < text.size()) {
        const auto n = static_cast<unsigned char>(text[i + 1]);
        if (n >= 0x80 && n <= 0x9F) return 2;
    }
    return 0;
}

// Whether the 16 bytes at p may hold a control character or a zero byte:
// a byte below 0x20 other than tab, LF, FF and CR, 0x7F, or the lead byte
// 0xC2 of U+0080..U+00BF. Exact for "no". Clean text skips through here.
inline bool block_may_hold_control(const unsigned char* p) noexcept {
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto eq = [&](char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
    // SSE2 has no unsigned less-than for bytes, so min(x, 0x1F) == x stands for x <= 0x1F; bytes
    // from 0x80 up are not mistaken for negative ones.
    const __m128i below_space = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x);
    const __m128i kept = _mm_or_si128(_mm_or_si128(eq('\t'), eq('\n')), _mm_or_si128(eq('\f'), eq('\r')));
    const __m128i odd = _mm_or_si128(eq('\x7F'), eq(static_cast<char>(0xC2)));
    return _mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(kept, below_space), odd)) != 0;
#else
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    for (int half = 0; half < 2; ++half) {
        std::uint64_t w;
        std::memcpy(&w, p + 8 * half, 8);
        // The high bits mark bytes below 0x20, 0x7F and 0xC2. Tab and LF are not excepted here,
        // and a borrow can flag a byte above a real hit, so this path says "maybe" more often than
        // the SSE2 one but misses no control.
        if (((w - ones * 0x20) & ~w & highs) | has_zero(w ^ (ones * 0x7F)) | has_zero(w ^ (ones * 0xC2)))
            return true;
    }
    return false;
#endif
}

constexpr std::size_t kBlock = 16;

std::size_t first_control(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (;;) {
        while (i + kBlock <= n && !block_may_hold_control(p + i)) i += kBlock;
        // For a C2 in the block's last byte, control_at looks at the next byte of the whole text,
        // so a control split over two blocks is still found.
        for (const std::size_t stop = std::min(n, i + kBlock); i < stop; ++i)
            if ((kControlByte[p[i]] || p[i] == 0xC2) && control_at(text, i)) return i;
        if (i >= n) return std::string_view::npos;
    }
}

// These four take int so that legacy_score can pass -1 for a missing neighbour; each of them
// answers false for it.
bool is_ascii_letter(int b) noexcept { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }
bool is_lower_ascii(int b) noexcept { return b >= 'a' && b <= 'z'; }
bool is_digit(int b) noexcept { return b >= '0' && b <= '9'; }
bool is_blank(int b) noexcept { return b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' '; }

// The characters bytes 0x80..0xFF stand for when decoded alone.
using HighTable = std::array<char32_t, 128>;

HighTable high_table(const Encoding& enc) {
    HighTable t{};
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char byte = static_cast<char>(b);
        const detail::Replaced r = detail::decode_replacing(enc, std::string_view(&byte, 1));
        std::size_t len = 0;
        // A byte that has a meaning only together with later ones, such as a lead byte of
        // Shift_JIS, does not decode alone and lands on U+FFFD.
        t[b - 0x80] = r.replaced || r.text.empty() ? 0xFFFD : morla_utils::utf8::decode(r.text, 0, len);
    }
    return t;
}

// A table takes 128 conversions, so the two that refine_windows_1252 compares are built once and
// kept. They are filled from the first enc passed, so name and enc must belong together on every
// call. For other names the result refers to scratch, which has to outlive it.
const HighTable& cached_high_table(std::string_view name, const Encoding& enc, HighTable& scratch) {
    if (name == "windows-1252") {
        static const HighTable t = high_table(enc);
        return t;
    }
    if (name == "macintosh") {
        static const HighTable t = high_table(enc);
        return t;
    }
    scratch = high_table(enc);
    return scratch;
}

struct CloseDetector {
    void operator()(uchardet* d) const noexcept { uchardet_delete(d); }
};

// The detector's answer for the sample, or "" when it has none.
std::string detector_guess(std::string_view sample) {
    std::unique_ptr<uchardet, CloseDetector> d(uchardet_new());
    if (!d) return {};
    if (uchardet_handle_data(d.get(), sample.data(), sample.size()) != 0) return {};
    uchardet_data_end(d.get());
    const char* answer = uchardet_get_charset(d.get());
    // Copied, because the detector is deleted on return.
    return answer ? std::string(answer) : std::string();
}

// windows-1252 against its neighbours: macintosh when C1-range bytes read
// better that way, ISO-8859-15 when its changed letters sit among letters.
std::string_view refine_windows_1252(std::string_view sample) {
    const auto* p = reinterpret_cast<const unsigned char*>(sample.data());
    const std::size_t n = sample.size();
    bool c1 = false;
    for (std::size_t i = 0; i < n && !c1; ++i) c1 = p[i] >= 0x80 && p[i] <= 0x9F;
    // A tie stays with windows-1252. For "caf" followed by 8E, macintosh reads a small e acute
    // after a letter and scores 1; windows-1252 reads a capital Z with caron after a letter and
    // scores 0, so macintosh wins.
    if (c1)
        return legacy_score(sample, "macintosh") > legacy_score(sample, "windows-1252") ? "macintosh"
                                                                                        : "windows-1252";
    auto letter = [](unsigned char b) { return is_ascii_letter(b) || b >= 0xC0; };
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        // The euro sign in ISO-8859-15 but the general currency sign in windows-1252; one is
        // enough, whatever stands beside it.
        if (b == 0xA4) return "ISO-8859-15";
        // Letters in ISO-8859-15, signs and fractions in windows-1252. In "c", BD, "ur" the
        // neighbours are letters, so BD is taken as the oe ligature; between a digit and a space
        // it stays one half.
        if (b == 0xA6 || b == 0xA8 || b == 0xBC || b == 0xBD) {
            if ((i > 0 && letter(p[i - 1])) || (i + 1 < n && letter(p[i + 1]))) return "ISO-8859-15";
        }
    }
    return "windows-1252";
}

// Shared by all branches of choose_and_decode; the counts escapes and removed are left for
// decode_text to fill.
DecodedText decoded(detail::Replaced r, const Encoding& enc, DecodeMethod method) {
    DecodedText d;
    d.text = std::move(r.text);
    d.encoding = enc.name;
    d.replaced = r.replaced;
    d.method = method;
    return d;
}

// The zero-byte test: which UTF-16 the first bytes look like, if either.
const Encoding* utf16_by_zero_bytes(std::string_view bytes) noexcept {
    const std::size_t n = std::min(bytes.size(), kUtf16Sample);
    std::size_t zeros[2] = {0, 0}, counts[2] = {0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        ++counts[i & 1];
        zeros[i & 1] += bytes[i] == 0;
    }
    // For "Hi" as 48 00 69 00 the odd offsets have 2 zeros of 2 (20 >= 6) and the even ones none
    // (0 >= 6 fails), hence UTF-16LE. With a single byte the odd count would be 0 and pass as
    // high, so the caller must hand in at least two.
    auto high = [&](int k) { return zeros[k] * 10 >= counts[k] * 3; };  // share of at least 0.3
    // Many zeros on both sides, as in binary data, or few on either side settle nothing.
    if (high(0) && !high(1)) return &named("UTF-16BE");
    if (high(1) && !high(0)) return &named("UTF-16LE");
    return nullptr;
}

// The multi-byte sequences of input taken as UTF-8: those that decode, and
// the ill-formed ones as the decoder replaces them (a lead byte with the
// continuation bytes that fit it is one; any other stray byte is one).
struct Utf8Tally {
    std::uint64_t valid = 0;
    std::uint64_t bad = 0;
};

Utf8Tally tally_utf8(std::string_view bytes) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    Utf8Tally t;
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        // The narrowed ranges refuse overlong forms (E0 80), surrogates (ED A0) and values above
        // U+10FFFF (F4 90).
        unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        }
        if (len == 0) {
            ++t.bad;
            ++i;
            continue;
        }
        // k counts the bytes that belong together. E2 82 41 stops at k = 2, one bad sequence of
        // two bytes, and 41 is then read afresh as ASCII. A second byte out of range leaves k at
        // 1, so ED A0 80 counts as three bad ones.
        std::size_t k = 1;
        if (i + 1 < n && p[i + 1] >= lo && p[i + 1] <= hi)
            for (k = 2; k < len && i + k < n && (p[i + k] & 0xC0) == 0x80;) ++k;
        ++(k == len ? t.valid : t.bad);
        i += k;
    }
    return t;
}

// UTF-8 but for a few sequences: more sequences decode than fail, and at
// most one in a hundred fails or fewer than 16 do. Such a file is UTF-8 with
// a stray byte or a cut character; reading all of it in a legacy encoding
// would turn every one of its letters past ASCII into two wrong ones.
bool mostly_utf8(std::string_view bytes) noexcept {
    const Utf8Tally t = tally_utf8(bytes);
    // With 1000 valid, 15 bad pass by their small number, while 20 bad fail (2000 <= 1020 is
    // false). With 3000 valid, 20 bad pass by their share (2000 <= 3020).
    return t.valid > t.bad && (t.bad < 16 || t.bad * 100 <= t.valid + t.bad);
}

// Takes the input's buffer so that text that is already UTF-8 keeps it.
DecodedText choose_and_decode(std::string&& input, std::optional<std::string_view> label) {
    // Views input's buffer, so it must not be read once input has been moved; the branches that
    // move it return at once.
    const std::string_view bytes = input;
    if (label) {
        // An unknown or non-choosable label is ignored and detection goes on. An accepted one
        // beats even a byte order mark, and only the mark of that same encoding is cut off.
        if (const Encoding* enc = encoding_for_label(*label)) {
            std::string_view rest = bytes;
            if ((enc->name == "UTF-8" && rest.starts_with(kUtf8Mark)) ||
                (enc->name == "UTF-16LE" && rest.starts_with(kUtf16LeMark)) ||
                (enc->name == "UTF-16BE" && rest.starts_with(kUtf16BeMark)))
                rest.remove_prefix(enc->name == "UTF-8" ? 3 : 2);
            return decoded(detail::decode_replacing(*enc, rest), *enc, DecodeMethod::Label);
        }
    }
    // Has to come before the UTF-16 test, because the UTF-32LE mark FF FE 00 00 begins with the
    // UTF-16LE mark FF FE.
    if (bytes.starts_with(kUtf32LeMark) || bytes.starts_with(kUtf32BeMark)) {
        const bool le = bytes.starts_with(kUtf32LeMark);
        auto [text, replaced] = decode_utf32(bytes, le);
        return decoded({std::move(text), replaced}, named(le ? "UTF-32LE" : "UTF-32BE"), DecodeMethod::Bom);
    }
    if (bytes.starts_with(kUtf8Mark))
        return decoded(detail::decode_replacing(named("UTF-8"), bytes.substr(3)), named("UTF-8"),
                       DecodeMethod::Bom);
    if (bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark)) {
        const Encoding& enc = named(bytes.starts_with(kUtf16LeMark) ? "UTF-16LE" : "UTF-16BE");
        return decoded(detail::decode_replacing(enc, bytes.substr(2)), enc, DecodeMethod::Bom);
    }
    const bool utf8 = morla_utils::utf8::is_valid(bytes);
    // ASCII text stored as UTF-16 is also valid UTF-8, with a zero in every other byte, so
    // validity alone does not settle the matter.
    const bool zero = std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
    if (utf8 && !zero) return decoded({std::move(input), 0}, named("UTF-8"), DecodeMethod::Utf8);
    if (bytes.size() >= 2 && bytes.size() % 2 == 0) {
        if (const Encoding* enc = utf16_by_zero_bytes(bytes)) {
            // The zero pattern is only a hint: one sequence that does not decode, or implausible
            // text, rejects it. input is still whole afterwards, which the branches below rely on.
            if (std::optional<std::string> text = detail::decode_strict(*enc, bytes);
                text && plausible_text(*text))
                return decoded({std::move(*text), 0}, *enc, DecodeMethod::Utf16Guess);
        }
    }
    // Valid UTF-8 that merely contains zero bytes; decode_text later removes them as controls.
    if (utf8) return decoded({std::move(input), 0}, named("UTF-8"), DecodeMethod::Utf8);
    // Also reported as Utf8, so a nonzero replaced count is what tells this case from fully valid
    // input.
    if (mostly_utf8(bytes))
        return decoded(detail::decode_replacing(named("UTF-8"), bytes), named("UTF-8"), DecodeMethod::Utf8);
    const Encoding& enc = named(detect_legacy_encoding(bytes));
    return decoded(detail::decode_replacing(enc, bytes), enc, DecodeMethod::Detected);
}

}  // namespace

std::string_view method_name(DecodeMethod m) noexcept {
    switch (m) {
        case DecodeMethod::Bom:
            return "Bom";
        case DecodeMethod::Utf8:
            return "Utf8";
        case DecodeMethod::Utf16Guess:
            return "Utf16Guess";
        case DecodeMethod::Detected:
            return "Detected";
        case DecodeMethod::Label:
            return "Label";
    }
    return "Utf8";
}

// The order matters. An escape sequence begins with ESC, itself a control character, so removing
// controls first would leave the rest of the sequence behind as text. Without a stripper, or when
// it returns none, the text goes on unchanged.
DecodedText decode_text(std::string bytes, std::optional<std::string_view> label, EscapeStripper strip) {
    DecodedText d = choose_and_decode(std::move(bytes), label);
    // `replaced` is what the converter's callback counted, so U+FFFD already
    // in the input is never taken for a failure.
    d.text = normalize_line_endings(std::move(d.text));
    if (strip) {
        if (std::optional<StrippedText> s = strip(d.text)) {
            d.text = std::move(s->text);
            d.escapes = s->removed;
        }
    }
    auto [text, controls] = remove_control_chars(std::move(d.text));
    d.text = std::move(text);
    // The total already includes escapes, so a caller must not add the two.
    d.removed = d.escapes + controls;
    return d;
}

// True for unmarked, valid UTF-8 without CR or control characters, which choose_and_decode without
// a label passes through as it is and the later steps have nothing to change in. The UTF-32LE mark
// needs no test of its own, since it starts with the UTF-16LE one.
bool decodes_unchanged(std::string_view bytes) noexcept {
    // The cheap refusals first: a file with CR LF endings stops at its first line.
    if (bytes.starts_with(kUtf8Mark) || bytes.starts_with(kUtf16LeMark) || bytes.starts_with(kUtf16BeMark) ||
        bytes.starts_with(kUtf32BeMark))
        return false;
    if (bytes.find('\r') != std::string_view::npos) return false;
    // A zero byte is a control character too, so this also keeps the
    // UTF-16 guess out.
    if (first_control(bytes) != std::string_view::npos) return false;
    return morla_utils::utf8::is_valid(bytes);
}

// Works in place: CR LF and a lone CR each become one LF, so "a\r\nb\rc" goes from 6 bytes to 5.
// The write index never passes the read index, so no unread byte is overwritten.
std::string normalize_line_endings(std::string text) {
    const std::size_t first = text.find('\r');
    if (first == std::string::npos) return text;
    std::size_t w = first;
    for (std::size_t r = first; r < text.size(); ++r) {
        const char c = text[r];
        if (c == '\r') {
            text[w++] = '\n';
            if (r + 1 < text.size() && text[r + 1] == '\n') ++r;
        } else {
            text[w++] = c;
        }
    }
    text.resize(w);
    return text;
}

std::pair<std::string, std::uint64_t> remove_control_chars(std::string text) {
    std::size_t r = first_control(text);
    if (r == std::string::npos) return {std::move(text), 0};
    std::uint64_t removed = 0;
    std::size_t w = r;
    // Looks at the buffer while it is being compacted. This holds because w never passes r and the
    // size stays the same until the loop ends. A two-byte control counts once: 61 01 62 C2 85 63
    // becomes "abc" with removed at 2.
    const std::string_view view(text);
    while (r < view.size()) {
        if (const std::size_t len = control_at(view, r)) {
            r += len;
            ++removed;
        } else {
            text[w++] = text[r++];
        }
    }
    text.resize(w);
    return {std::move(text), removed};
}

// For text that is already UTF-8. The count covers control characters only, not the mark or
// changed line endings.
std::pair<std::string, std::uint64_t> clean_text(std::string text) {
    if (text.starts_with(kUtf8Mark)) text.erase(0, 3);
    return remove_control_chars(normalize_line_endings(std::move(text)));
}

// The first four bytes are dropped unread as the mark, so bytes must still include it.
std::pair<std::string, std::uint64_t> decode_utf32(std::string_view bytes, bool little_endian) {
    std::string out;
    std::uint64_t replaced = 0;
    bytes.remove_prefix(std::min<std::size_t>(bytes.size(), 4));
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 4;
    for (std::size_t i = 0; i < units; ++i, p += 4) {
        const char32_t c =
            little_endian
                ? char32_t(p[0]) | char32_t(p[1]) << 8 | char32_t(p[2]) << 16 | char32_t(p[3]) << 24
                : char32_t(p[3]) | char32_t(p[2]) << 8 | char32_t(p[1]) << 16 | char32_t(p[0]) << 24;
        const bool bad = (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
        replaced += bad;
        morla_utils::utf8::append(out, bad ? 0xFFFD : c);
    }
    // One to three leftover bytes are a cut unit and count as a single failure.
    if (bytes.size() % 4) {
        ++replaced;
        morla_utils::utf8::append(out, 0xFFFD);
    }
    return {std::move(out), replaced};
}

// False on a zero byte, or when controls reach one in a hundred characters: one control among 100
// fails (100 < 100), among 101 it passes. Empty text passes because of the max.
bool plausible_text(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::uint64_t chars = 0, controls = 0;
    std::size_t i = 0;
    while (i < n) {
        // Blocks without zero bytes or controls: only their characters are
        // counted (the bytes that are not 10xxxxxx continuation bytes).
        for (; i + kBlock <= n && !block_may_hold_control(p + i); i += kBlock)
            for (std::size_t k = 0; k < kBlock; ++k) chars += (p[i + k] & 0xC0) != 0x80;
        for (const std::size_t stop = std::min(n, i + kBlock); i < stop; ++i) {
            if (p[i] == 0) return false;
            chars += (p[i] & 0xC0) != 0x80;
            controls += control_at(text, i) != 0;
        }
    }
    return controls * 100 < std::max<std::uint64_t>(chars, 1);
}

// The detector's answer stands unless it is unusable or windows-1252; both of those go on to the
// finer comparison. The view returned comes from the static table or a literal, so it outlives the
// sample.
std::string_view detect_legacy_encoding(std::string_view bytes) {
    const std::string_view sample = bytes.substr(0, kDetectorSample);
    const Encoding* guess = encoding_for_detector(detector_guess(sample));
    if (guess && guess->name != "windows-1252") return guess->name;
    return refine_windows_1252(sample);
}

// Adds a point for a high byte whose character suits its neighbours and takes one off when it
// decodes to nothing or to a C1 control. Scores are comparable only over the same sample; an
// unknown encoding gives 0.
std::int64_t legacy_score(std::string_view sample, std::string_view encoding) {
    const Encoding* enc = encoding_named(encoding);
    if (!enc) return 0;
    HighTable scratch;
    const HighTable& table = cached_high_table(encoding, *enc, scratch);
    const auto* s = reinterpret_cast<const unsigned char*>(sample.data());
    const std::size_t n = sample.size();
    std::int64_t score = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i] < 0x80) continue;
        const char32_t c = table[s[i] - 0x80];
        // Neighbours are raw bytes, not decoded characters, so only ASCII ones can support a
        // reading; -1 marks an edge of the sample.
        const int p = i > 0 ? s[i - 1] : -1;
        const int nx = i + 1 < n ? s[i + 1] : -1;
        if (c == 0xFFFD || (c >= 0x80 && c <= 0x9F)) {
            --score;
        } else if (u_hasBinaryProperty(UChar32(c), UCHAR_LOWERCASE)) {
            score += is_lower_ascii(p) || is_lower_ascii(nx);
        } else if (c > 0xBF && u_hasBinaryProperty(UChar32(c), UCHAR_UPPERCASE)) {
            // A capital has to begin a word: E acute before "cole" scores, the same letter right
            // after an ASCII letter does not.
            score += (p < 0 || !is_ascii_letter(p)) && is_lower_ascii(nx);
        } else if (c == 0x2013 || c == 0x2014) {
            // A dash fits at an edge of the sample, beside a blank, or between two digits as in a
            // range of years.
            score += p < 0 || nx < 0 || is_blank(p) || is_blank(nx) || (is_digit(p) && is_digit(nx));
        } else if (c == 0x2018 || c == 0x2019) {
            score += is_ascii_letter(p) || is_ascii_letter(nx);
        } else if (c == 0x201C) {
            score += is_ascii_letter(nx);
        } else if (c == 0x201D || c == 0x2026) {
            score += is_ascii_letter(p);
        }
    }
    return score;
}

}  // namespace dorvex_text
