#pragma once
// LRC lyrics: the file read into its metadata and classified lines, the
// lines ordered (as sung or as written) and cut into stanzas, and the sheet
// written as one `dvx-lyrics` call. Nothing here fails: what isn't LRC is
// shown as written and counted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dorvex_core/options.hpp"
#include "dorvex_emit/document.hpp"
#include "dorvex_emit/markdown.hpp"
#include "dorvex_emit/mrl/fragment.hpp"

namespace dorvex_emit::formats::lyrics::parse {

struct LrcLine {
    enum class Kind : std::uint8_t { Timed, TimesOnly, Section, Untimed, Blank };
    Kind kind = Kind::Blank;
    std::vector<std::uint64_t> times_ms;  // Timed and TimesOnly: at least one, as written
    std::string text;                     // Timed (never empty), Section (never empty), Untimed
    friend bool operator==(const LrcLine&, const LrcLine&) = default;
};

struct LrcDocument {
    std::optional<std::uint64_t> length_ms;
    // Trimmed, and absent rather than empty.
    std::optional<std::string> title, artist, album, written_by, lyrics_by;
    std::int64_t offset_ms = 0;
    std::vector<LrcLine> lines;  // every line that is not a metadata tag, in file order
    std::uint64_t ignored_lines = 0;
};

// Reads every text; never fails.
LrcDocument parse_lrc(std::string_view text);
// "m:ss", "m:ss.f" (1 to 3 fraction digits, after '.' or ':'), minutes of 1
// to 6 digits, seconds at most 59, no spaces.
std::optional<std::uint64_t> parse_lrc_time(std::string_view text);
// The text without its word times (<m:ss.xx>), runs of spaces made one and
// spaces at the ends dropped.
std::string strip_word_times(std::string_view text);

}  // namespace dorvex_emit::formats::lyrics::parse

namespace dorvex_emit::formats::lyrics::order {

// One entry of a stanza; the text is borrowed from the LrcDocument.
struct LyricItem {
    enum class Kind : std::uint8_t { Lyric, Section, Break };
    Kind kind = Kind::Lyric;
    std::optional<std::uint64_t> time_ms;  // a Lyric's time, the offset applied
    std::string_view text;
    friend bool operator==(const LyricItem&, const LyricItem&) = default;
};
using Stanza = std::vector<LyricItem>;

// A time with the offset applied, kept within 0 to 2^64 - 1.
std::uint64_t adjusted_time(std::uint64_t time_ms, std::int64_t offset_ms);

// The bytes the sheet's lines take when every line is printed each time it
// is sung (each line counted with the line feed that ends it).
std::uint64_t sung_text_bytes(const parse::LrcDocument& document);

// The stanzas in reading order: in time order every line each time it is
// sung, untimed lines travelling with the line above; a pause of at least
// `gap_s` seconds (0: never) between two timed lines starts a stanza, as do
// blank lines, bare time tags and section labels. The items borrow the
// document's texts.
std::vector<Stanza> arrange_stanzas(const parse::LrcDocument& document,
                                    dorvex_core::options::lyrics::LrcOrder order, std::uint8_t gap_s);

}  // namespace dorvex_emit::formats::lyrics::order

namespace dorvex_emit::formats::lyrics {

// Past this much lyric text as sung (order::sung_text_bytes), the sheet is
// arranged as written instead: a line with thousands of time tags would
// otherwise be printed thousands of times.
inline constexpr std::uint64_t MAX_SUNG_TEXT_BYTES = 16ull << 20;

// "0:05.20", "1:00:00": a line's time as shown.
std::string format_line_time(std::uint64_t time_ms);
// "3:25", "1:02:03": the song's length, whole seconds.
std::string format_length(std::uint64_t length_ms);
// `none`, or the literal of the parts joined by " · ".
mrl::Fragment join_or_none(const std::vector<std::string>& parts);

// `default_title` is the file's name without its extension. Never fails.
EmittedBody emit_lyrics(std::string_view text, std::string_view default_title, std::uint8_t gap_s,
                        dorvex_core::options::lyrics::LrcTimestamps timestamps,
                        dorvex_core::options::lyrics::LrcOrder order, const EmitContext& context);

}  // namespace dorvex_emit::formats::lyrics
