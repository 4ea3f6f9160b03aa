// Reading LRC: metadata tags, leading time tags, section labels, word times.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/lyrics.hpp"

namespace dorvex_emit::formats::lyrics::parse {

namespace {

namespace ut = dorvex_core::unicode_text;
using Kind = LrcLine::Kind;

// Tests the ASCII range directly, so bytes of multi-byte characters fail whether char is signed or
// not.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 1 to `most` ASCII digits, their value in `value`.
bool read_digits(std::string_view s, std::size_t most, std::uint64_t& value) {
    // The length limit also rules out overflow: callers allow at most 6 digits, so the value stays
    // below 1,000,000.
    if (s.empty() || s.size() > most) return false;
    value = 0;
    for (const char c : s) {
        // On failure the value may hold the digits read so far, so callers must use it only after
        // a true result.
        if (!is_digit(c)) return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// A word time may stand within this many bytes after its '<'.
constexpr std::size_t kWordTimeReach = 14;

// Dropped marks keys that are recognised so that their lines vanish from the lyrics, while their
// values are not kept.
enum class Tag : std::uint8_t { Title, Artist, Album, WrittenBy, LyricsBy, Length, Offset, Dropped };

struct TagKey {
    std::string_view key;
    Tag tag;
};

// Keys must be in lower case and at most 8 bytes long, or tag_of can't match them. The array size
// must follow the entries: a size too large would add entries with an empty key.
constexpr std::array<TagKey, 20> kTags{{
    {"ti", Tag::Title},     {"ar", Tag::Artist},     {"al", Tag::Album},      {"au", Tag::WrittenBy},
    {"lr", Tag::LyricsBy},  {"length", Tag::Length}, {"offset", Tag::Offset}, {"#", Tag::Dropped},
    {"by", Tag::Dropped},   {"re", Tag::Dropped},    {"ve", Tag::Dropped},    {"id", Tag::Dropped},
    {"qq", Tag::Dropped},   {"la", Tag::Dropped},    {"tool", Tag::Dropped},  {"hash", Tag::Dropped},
    {"sign", Tag::Dropped}, {"kana", Tag::Dropped},  {"total", Tag::Dropped}, {"language", Tag::Dropped},
}};

std::optional<Tag> tag_of(std::string_view key) {
    // Guards the 8-byte buffer below; the longest key in the table, "language", just fits.
    if (key.size() > 8) return std::nullopt;
    char lower[8];
    for (std::size_t i = 0; i < key.size(); ++i)
        lower[i] = key[i] >= 'A' && key[i] <= 'Z' ? static_cast<char>(key[i] + 32) : key[i];
    const std::string_view k(lower, key.size());
    for (const TagKey& t : kTags)
        if (t.key == k) return t.tag;
    return std::nullopt;
}

// The last tag wins, and an empty one clears what came before: [ti:] after [ti:Song] leaves no
// title.
void set_text(std::optional<std::string>& field, std::string_view value) {
    if (value.empty())
        field.reset();
    else
        field = std::string(value);
}

// An offset: leading '+' signs dropped, then a signed 64-bit decimal.
std::optional<std::int64_t> read_offset(std::string_view value) {
    while (value.starts_with('+')) value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    std::int64_t v = 0;
    // from_chars reads a minus sign but no plus sign, which is why the plus signs go first: "+500"
    // gives 500 and "-250" gives -250.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // Trailing characters and values beyond 64 bits are both refused, so "500ms" is not read as
    // 500.
    if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return v;
}

// NotMeta lets the line be read on as times, label or words; Taken ends it; NotLrc means a known
// key with an unreadable value, and the line is then kept as text and counted.
enum class Meta : std::uint8_t { NotMeta, Taken, NotLrc };

// A line [key:value] of a known key.
Meta read_metadata(std::string_view line, LrcDocument& doc) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return Meta::NotMeta;
    const std::string_view inner = line.substr(1, line.size() - 2);
    // The first colon splits the line, so a value may hold colons itself: [length:03:45] gives
    // "length" and "03:45".
    const std::size_t colon = inner.find(':');
    if (colon == std::string_view::npos) return Meta::NotMeta;
    const std::string_view key = ut::trim(inner.substr(0, colon));
    if (key.empty()) return Meta::NotMeta;
    const std::optional<Tag> tag = tag_of(key);
    // Time tags leave here too: [01:23.45] has the key "01", which is not in the table. So does a
    // label such as [Chorus: all].
    if (!tag) return Meta::NotMeta;
    const std::string_view value = ut::trim(inner.substr(colon + 1));
    switch (*tag) {
        case Tag::Title:
            set_text(doc.title, value);
            break;
        case Tag::Artist:
            set_text(doc.artist, value);
            break;
        case Tag::Album:
            set_text(doc.album, value);
            break;
        case Tag::WrittenBy:
            set_text(doc.written_by, value);
            break;
        case Tag::LyricsBy:
            set_text(doc.lyrics_by, value);
            break;
        case Tag::Length: {
            // An empty length is accepted and leaves an earlier one in place, unlike an empty text
            // tag; an empty offset is refused.
            if (value.empty()) break;
            const std::optional<std::uint64_t> t = parse_lrc_time(value);
            if (!t) return Meta::NotLrc;
            doc.length_ms = *t;
            break;
        }
        case Tag::Offset: {
            const std::optional<std::int64_t> o = read_offset(value);
            if (!o) return Meta::NotLrc;
            // Only stored here. Line times stay as written and are shifted when the stanzas are
            // arranged, so the tag may stand anywhere in the file.
            doc.offset_ms = *o;
            break;
        }
        case Tag::Dropped:
            break;
    }
    return Meta::Taken;
}

// A label in square brackets or parentheses, its inner text trimmed.
std::optional<std::string_view> section_label(std::string_view line) {
    if (line.size() < 2) return std::nullopt;
    const bool square = line.front() == '[' && line.back() == ']';
    const bool round = line.front() == '(' && line.back() == ')';
    if (!square && !round) return std::nullopt;
    const std::string_view inner = ut::trim(line.substr(1, line.size() - 2));
    // Inner brackets rule out lines that merely begin and end with one: "(oh) la (oh)" is lyrics,
    // not a label.
    if (inner.empty() || inner.find_first_of("()[]") != std::string_view::npos) return std::nullopt;
    return inner;
}

// Reads one trimmed, non-empty line into the document.
void read_line(std::string_view line, LrcDocument& doc) {
    // Keeps the whole line as untimed text, word times included, so nothing written is lost from
    // the sheet.
    auto not_lrc = [&] {
        ++doc.ignored_lines;
        doc.lines.push_back({Kind::Untimed, {}, std::string(line)});
    };
    switch (read_metadata(line, doc)) {
        case Meta::Taken:
            return;
        case Meta::NotLrc:
            return not_lrc();
        case Meta::NotMeta:
            break;
    }

    std::vector<std::uint64_t> times;
    std::string_view rest = line;
    // Collects stacked tags, as in [00:10][00:50]text, which is one line sung twice.
    while (rest.size() >= 2 && rest[0] == '[' && is_digit(rest[1])) {
        const std::size_t close = rest.find(']', 1);
        const std::string_view content =
            close == std::string_view::npos ? rest.substr(1) : rest.substr(1, close - 1);
        if (content.find(':') == std::string_view::npos) break;  // a bracketed number is no tag
        const std::optional<std::uint64_t> t =
            close == std::string_view::npos ? std::nullopt : parse_lrc_time(content);
        // One bad tag turns the whole line into text, and the times already read are discarded:
        // [00:10][00:75]x fails on its 75 seconds.
        if (!t) return not_lrc();
        times.push_back(*t);
        // An unclosed tag has already returned above, so close is a real position here and adding
        // 1 can't wrap round to 0.
        rest = ut::trim_start(rest.substr(close + 1));
    }
    if (!times.empty()) {
        std::string text = strip_word_times(rest);
        const std::string_view trimmed = ut::trim(text);
        if (trimmed.empty()) {
            // Tags without words are kept, since they end a stanza when the lines are arranged.
            doc.lines.push_back({Kind::TimesOnly, std::move(times), {}});
        } else {
            // trimmed points into text, so a separate string is built before text is replaced.
            if (trimmed.size() != text.size()) text = std::string(trimmed);
            doc.lines.push_back({Kind::Timed, std::move(times), std::move(text)});
        }
        return;
    }

    // Reached only by lines without times: [00:10](Chorus) is a timed lyric with its parentheses
    // kept.
    if (const std::optional<std::string_view> label = section_label(line)) {
        doc.lines.push_back({Kind::Section, {}, std::string(*label)});
        return;
    }
    std::string text = strip_word_times(line);
    const std::string_view trimmed = ut::trim(text);
    if (trimmed.size() != text.size()) text = std::string(trimmed);
    doc.lines.push_back({Kind::Untimed, {}, std::move(text)});
}

}  // namespace

// Minutes and seconds with an optional fraction: "01:23.5" gives 60,000 + 23,000 + 500 = 83,500
// ms. With 6 digits of minutes at most, the sum stays far below the 64-bit limit.
std::optional<std::uint64_t> parse_lrc_time(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::uint64_t minutes = 0, seconds = 0, fraction = 0;
    if (!read_digits(text.substr(0, colon), 6, minutes)) return std::nullopt;
    const std::string_view rest = text.substr(colon + 1);
    // A second colon starts a fraction just as a point does, so 01:23:45 is 83,450 ms and not
    // hours, minutes and seconds.
    const std::size_t sep = rest.find_first_of(".:");
    if (!read_digits(rest.substr(0, sep), 2, seconds) || seconds > 59) return std::nullopt;
    std::uint64_t scale = 1;
    if (sep != std::string_view::npos) {
        const std::string_view digits = rest.substr(sep + 1);
        // A separator with no digits after it fails here, so "01:23." is no time.
        if (!read_digits(digits, 3, fraction)) return std::nullopt;
        // The number of digits sets the unit: .5 is 500 ms, .05 is 50 ms and .005 is 5 ms.
        scale = digits.size() == 1 ? 100 : digits.size() == 2 ? 10 : 1;
    }
    return minutes * 60'000 + seconds * 1'000 + fraction * scale;
}

std::string strip_word_times(std::string_view text) {
    // The word times out, then the spaces made single.
    std::string kept;
    std::string_view from = text;
    if (text.find('<') != std::string_view::npos) {
        kept.reserve(text.size());
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t lt = text.find('<', i);
            if (lt == std::string_view::npos) {
                kept.append(text.substr(i));
                break;
            }
            kept.append(text.substr(i, lt - i));
            // The longest readable time, 999999:59.999, has 13 characters, so its '>' is the 14th
            // byte after the '<'. The limit also keeps the search inside the text and short when
            // there are many '<'.
            const std::size_t reach = std::min(kWordTimeReach, text.size() - lt - 1);
            const void* gt = std::memchr(text.data() + lt + 1, '>', reach);
            if (gt) {
                const std::size_t g = static_cast<std::size_t>(static_cast<const char*>(gt) - text.data());
                if (parse_lrc_time(text.substr(lt + 1, g - lt - 1))) {
                    i = g + 1;
                    continue;
                }
            }
            // Only the '<' is passed over, so a time that starts inside the span is still found:
            // "<<00:12.00>" leaves "<". Ordinary text such as "<3" stays whole.
            kept += '<';
            i = lt + 1;
        }
        // Set only once kept is complete, since an append could move its buffer and leave the view
        // dangling.
        from = kept;
    }
    // Removing a time can leave two spaces: "one <00:12.50> two" becomes "one two", while
    // "Hel<00:12.50>lo" closes up to "Hello". Only the space character is treated this way; tabs
    // stay.
    std::string out;
    out.reserve(from.size());
    std::size_t i = 0;
    while (i < from.size()) {
        while (i < from.size() && from[i] == ' ') ++i;
        if (i == from.size()) break;
        std::size_t end = from.find(' ', i);
        if (end == std::string_view::npos) end = from.size();
        if (!out.empty()) out += ' ';
        out.append(from.substr(i, end - i));
        i = end;
    }
    return out;
}

LrcDocument parse_lrc(std::string_view text) {
    LrcDocument doc;
    std::size_t at = 0;
    // The end is tested after the line is read, so a last line without a line feed counts too, and
    // empty text gives one blank line.
    while (true) {
        const std::size_t lf = text.find('\n', at);
        const std::string_view line =
            ut::trim(text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at));
        // Blank lines are recorded because they cut the stanzas later.
        if (line.empty())
            doc.lines.push_back({Kind::Blank, {}, {}});
        else
            read_line(line, doc);
        if (lf == std::string_view::npos) break;
        at = lf + 1;
    }
    return doc;
}

}  // namespace dorvex_emit::formats::lyrics::parse
