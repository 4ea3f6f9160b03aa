// A lyric sheet as one dvx-lyrics call.
#include <algorithm>
#include <cstdio>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_emit/formats/lyrics.hpp"
#include "dorvex_emit/mrl/write.hpp"

namespace dorvex_emit::formats::lyrics {

namespace {

using dorvex_core::options::lyrics::LrcOrder;
using dorvex_core::options::lyrics::LrcTimestamps;
using ItemKind = order::LyricItem::Kind;

// From one hour on, both time formats below switch to hours, minutes and seconds.
constexpr std::uint64_t kHourMs = 3'600'000;

// The modulo keeps the result at exactly two digits, so it fits the buffer: 7 gives "07" and 123
// gives "23".
std::string two_digits(std::uint64_t n) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02u", static_cast<unsigned>(n % 100));
    return buf;
}

// Hours are neither padded nor capped, and the part below a second is cut off: 3,725,900 ms gives
// 1:02:05.
std::string hours_minutes_seconds(std::uint64_t ms) {
    return std::to_string(ms / kHourMs) + ':' + two_digits(ms / 60'000 % 60) + ':' +
           two_digits(ms / 1000 % 60);
}

// Keeps the order of the arguments and skips the unset ones, so callers join only what the sheet
// really has.
std::vector<std::string> present(std::initializer_list<const std::optional<std::string>*> parts) {
    std::vector<std::string> out;
    for (const auto* p : parts)
        if (*p) out.push_back(**p);
    return out;
}

// The string literal of a text shown on the sheet. A tab is set as nothing
// at all, so the words on either side of one would run together: it shows
// as a space. The plain text keeps the tab.
void append_shown(std::string& out, std::string_view text) {
    if (text.find('\t') == std::string_view::npos) return mrl::append_str_literal(out, text);
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');
    mrl::append_str_literal(out, spaced);
}

mrl::Fragment shown_fragment(std::string_view text) {
    mrl::Fragment f;
    append_shown(f.text, text);
    return f;
}

// The separator is a middle dot in UTF-8 with a space on each side.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += " \xC2\xB7 ";
        out += p;
    }
    return out;
}

}  // namespace

// Hundredths are cut, not rounded: 83,456 ms gives 1:23.45. From one hour on they are left out.
std::string format_line_time(std::uint64_t t) {
    if (t >= kHourMs) return hours_minutes_seconds(t);
    return std::to_string(t / 60'000) + ':' + two_digits(t / 1000 % 60) + '.' + two_digits(t / 10 % 100);
}

std::string format_length(std::uint64_t t) {
    if (t >= kHourMs) return hours_minutes_seconds(t);
    return std::to_string(t / 60'000) + ':' + two_digits(t / 1000 % 60);
}

// The bare word none stands for a missing line; real text goes in as a string literal, so the two
// stay distinct.
mrl::Fragment join_or_none(const std::vector<std::string>& parts) {
    if (parts.empty()) return mrl::fragment_of("none");
    return shown_fragment(joined(parts));
}

EmittedBody emit_lyrics(std::string_view text, std::string_view default_title, std::uint8_t gap_s,
                        LrcTimestamps timestamps, LrcOrder order, const EmitContext& context) {
    namespace ut = dorvex_core::unicode_text;
    const parse::LrcDocument doc = parse::parse_lrc(text);
    EmittedBody out;
    out.lang = context.lang;
    out.kind = dorvex_core::SourceKind::Lyrics;
    out.title = doc.title ? *doc.title : std::string(ut::trim(default_title));
    // Tested after the title, language and kind are set, so an empty sheet still carries them; it
    // has no warnings and no plain text.
    if (ut::trim(text).empty()) {
        out.body.text = "#dvx-empty()";
        return out;
    }

    if (doc.ignored_lines > 0)
        out.warnings.push_back(dorvex_core::Warning::LyricsLinesIgnored{doc.ignored_lines});
    // In time order a line is repeated for each of its times, so a short source can grow large: 99
    // bytes of text with 50 times count as 5,000. Past the limit the file order is used, where
    // each line comes once. This has to be settled before the stanzas are arranged.
    if (order == LrcOrder::Time && order::sung_text_bytes(doc) > MAX_SUNG_TEXT_BYTES) {
        order = LrcOrder::File;
        out.warnings.push_back(dorvex_core::Warning::LyricsAsWritten{});
    }
    const std::vector<order::Stanza> stanzas = order::arrange_stanzas(doc, order, gap_s);

    std::vector<std::string> meta_parts = present({&doc.artist, &doc.album});
    if (doc.length_ms) meta_parts.push_back(format_length(*doc.length_ms));
    std::vector<std::string> credit_parts;
    if (doc.written_by)
        credit_parts.push_back(
            dorvex_core::i18n::t(context.lang, "pdf.lyrics.written_by", {{"name", *doc.written_by}}));
    if (doc.lyrics_by)
        credit_parts.push_back(
            dorvex_core::i18n::t(context.lang, "pdf.lyrics.lyrics_by", {{"name", *doc.lyrics_by}}));

    std::string& plain = out.plain;
    if (!out.title.empty()) (plain += out.title) += '\n';
    if (!meta_parts.empty()) (plain += joined(meta_parts)) += '\n';
    if (!credit_parts.empty()) (plain += joined(credit_parts)) += '\n';

    const bool show = timestamps == LrcTimestamps::Show;
    // The shown time with the most characters, which need not be the latest: 59:59.99 is longer
    // than 1:00:00.
    std::string widest;
    mrl::Fragment stanza_array;
    std::string& s = stanza_array.text;
    std::string shown;
    // Stanzas and items each end in a comma, so that a list of one stays a list and is not read as
    // a value in parentheses.
    s += '(';
    for (const order::Stanza& stanza : stanzas) {
        s += '(';
        for (const order::LyricItem& item : stanza) {
            // Breaks only cut stanzas and are not stored in them, so an item here is either a
            // label or a lyric.
            if (item.kind == ItemKind::Section) {
                s += "(label: ";
                append_shown(s, item.text);
                s += "), ";
                (plain += item.text) += '\n';
                continue;
            }
            s += "(time: ";
            // Untimed lines have no time even when times are shown, so both conditions are needed.
            if (show && item.time_ms) {
                shown = format_line_time(*item.time_ms);
                if (shown.size() > widest.size()) widest = shown;
                mrl::append_str_literal(s, shown);
                (plain += shown) += ' ';
            } else {
                s += "none";
            }
            s += ", text: ";
            append_shown(s, item.text);
            s += "), ";
            (plain += item.text) += '\n';
        }
        s += "), ";
    }
    s += ')';

    const mrl::Fragment title = shown_fragment(out.title);
    // Only a sheet at label scope 0 asks for a bookmark.
    const mrl::Fragment bookmark = mrl::fragment_of(context.label_scope == 0 ? "true" : "false");
    const mrl::Fragment meta = join_or_none(meta_parts);
    const mrl::Fragment credits = join_or_none(credit_parts);
    const mrl::Fragment times = mrl::fragment_of(show ? "true" : "false");
    const mrl::Fragment widest_value = mrl::literal_fragment(widest);
    // The arguments hold pointers to the fragments above, which must therefore stay alive until
    // the call is written.
    const mrl::Arg args[] = {{"title", &title},         {"bookmark", &bookmark}, {"meta", &meta},
                             {"credits", &credits},     {"times", &times},       {"widest", &widest_value},
                             {"stanzas", &stanza_array}};
    mrl::write_call(out.body, "dvx-lyrics", args);
    return out;
}

}  // namespace dorvex_emit::formats::lyrics
