#pragma once
// Bytes of any input as clean text: the encoding chosen (a label, a byte-order
// mark, valid UTF-8, UTF-16 by its zero bytes, UTF-8 with a few bad
// sequences, or the detector), the decoding with every failure replaced and
// counted, and the cleaning passes. Nothing here fails.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dorvex_text {

// How the encoding was chosen. `Utf8` also covers UTF-8 with a few bad
// sequences (then `replaced` counts them).
enum class DecodeMethod : std::uint8_t { Bom, Utf8, Utf16Guess, Detected, Label };

std::string_view method_name(DecodeMethod m) noexcept;

struct DecodedText {
    std::string text;
    std::string_view encoding;   // static: a name of `encodings()`
    std::uint64_t replaced = 0;  // characters that failed to decode (now U+FFFD)
    std::uint64_t removed = 0;   // escape sequences plus control characters
    std::uint64_t escapes = 0;   // the escape sequences among `removed`
    DecodeMethod method = DecodeMethod::Utf8;
};

// What an escape stripper gives when it found sequences to strip.
struct StrippedText {
    std::string text;
    std::uint64_t removed = 0;
};
// Strips terminal escape sequences; none when the text holds none. The
// emitter owns the stripper, so decoding takes it as a hook.
using EscapeStripper = std::optional<StrippedText> (*)(std::string_view text);

// `label` none is the automatic choice; a label that names no choosable
// encoding is ignored. `strip` (when not null) runs after line endings are
// normalised and before control characters are removed. The bytes are taken
// by value: input that is already clean UTF-8 becomes the text in place.
DecodedText decode_text(std::string bytes, std::optional<std::string_view> label,
                        EscapeStripper strip = nullptr);

// Whether `decode_text(bytes, none, nullptr)` answers the bytes themselves
// (UTF-8 with no mark, nothing replaced, no CR, no control character), so
// that a caller keeping both the bytes and the text can keep one copy.
bool decodes_unchanged(std::string_view bytes) noexcept;

// Already decoded text: a leading byte-order mark dropped, line endings
// normalised, control characters removed (their count is returned).
std::pair<std::string, std::uint64_t> clean_text(std::string text);

// CR LF and lone CR become LF; a text without CR comes back as it was.
std::string normalize_line_endings(std::string text);

// Removes U+0000..U+0008, U+000B, U+000E..U+001F and U+007F..U+009F (tab,
// LF, FF and CR stay); returns the text and the count removed.
std::pair<std::string, std::uint64_t> remove_control_chars(std::string text);

// The detector's guess for bytes that are not UTF-8, refined between
// windows-1252, macintosh and ISO-8859-15. A name of `encodings()`.
std::string_view detect_legacy_encoding(std::string_view bytes);

// How well the high bytes of `sample` read in the single-byte `encoding`.
std::int64_t legacy_score(std::string_view sample, std::string_view encoding);

// UTF-32 after its 4-byte mark; returns the text and the count of units that
// became U+FFFD (a cut unit at the end counts one).
std::pair<std::string, std::uint64_t> decode_utf32(std::string_view bytes, bool little_endian);

// No U+0000 and fewer than one control character in a hundred.
bool plausible_text(std::string_view text) noexcept;

}  // namespace dorvex_text
