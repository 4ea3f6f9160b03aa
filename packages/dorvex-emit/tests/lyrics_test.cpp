// LRC lyrics: the parser, the order and stanzas, the sheet.
#include "dorvex_emit/formats/lyrics.hpp"

#include <cstring>

#include <gtest/gtest.h>

namespace dorvex_emit::formats::lyrics {
namespace {

using dorvex_core::options::lyrics::LrcOrder;
using dorvex_core::options::lyrics::LrcTimestamps;
using parse::LrcDocument;
using parse::LrcLine;
using Kind = LrcLine::Kind;

// The helpers fill LrcLine in its field order: kind, times in ms, text. The parser tests compare
// whole lines, so an expected line fixes the order of the times as well as their values.
LrcLine timed(std::vector<std::uint64_t> t, std::string text) {
    return {Kind::Timed, std::move(t), std::move(text)};
}
LrcLine times_only(std::vector<std::uint64_t> t) { return {Kind::TimesOnly, std::move(t), {}}; }
LrcLine section(std::string text) { return {Kind::Section, {}, std::move(text)}; }
LrcLine untimed(std::string text) { return {Kind::Untimed, {}, std::move(text)}; }
LrcLine blank() { return {Kind::Blank, {}, {}}; }

// Every row is parsed as a document of its own. With no line feed in it, a row gives one line, or
// none where the tag is taken as metadata or an empty length.
TEST(LrcParse, Lines) {
    struct Case {
        std::string line;
        std::vector<LrcLine> lines;  // what the line gives
        // Tells apart two ways of ending as untimed text. [00:61.00]Hello looks like a time and
        // fails, so it counts; [12]Hello has no colon, is plain text and leaves the count at 0.
        std::uint64_t ignored = 0;
    };
    // Minutes and seconds become ms: 01:05.00 is 60'000 + 5'000 = 65'000. One bad tag spoils the
    // line: [00:12.34][5:xx]Hi loses its good time too and is kept whole as text. Runs of spaces
    // shrink to one while tabs stay. An empty length vanishes silently, but an empty offset is
    // text and counts.
    const Case cases[] = {
        {"", {blank()}},
        {"  \t \r", {blank()}},
        {"[composer:Someone]", {section("composer:Someone")}},
        {"[composer:Someone] and more", {untimed("[composer:Someone] and more")}},
        {"[00:12.34]Hello", {timed({12'340}, "Hello")}},
        {"[00:12.34][01:05.00]Hello", {timed({12'340, 65'000}, "Hello")}},
        {"[00:12.34] [01:05.00] Hello", {timed({12'340, 65'000}, "Hello")}},
        {"[00:12.34]", {times_only({12'340})}},
        {"[00:12.34]   <00:13.00>  ", {times_only({12'340})}},
        {"[00:12.34][ar:x]", {timed({12'340}, "[ar:x]")}},
        {"[01:02]Hi <00:01.5>there,  you", {timed({62'000}, "Hi there, you")}},
        {"[00:61.00]Hello", {untimed("[00:61.00]Hello")}, 1},
        {"[00:12.34][5:xx]Hi", {untimed("[00:12.34][5:xx]Hi")}, 1},
        {"[0 intro: x", {untimed("[0 intro: x")}, 1},
        {"[00:01]a  <0:1>  b", {timed({1'000}, "a b")}},
        {"[12]Hello", {untimed("[12]Hello")}},
        {"[12]", {section("12")}},
        {"[Chorus]", {section("Chorus")}},
        {"(Chorus)", {section("Chorus")}},
        {"( Chorus )", {section("Chorus")}},
        {"[Verse 1: Anna]", {section("Verse 1: Anna")}},
        {"[]", {untimed("[]")}},
        {"(a (b))", {untimed("(a (b))")}},
        {"Hello    world", {untimed("Hello world")}},
        {"a\t  b", {untimed("a\t b")}},
        {"<00:01.00>", {untimed("")}},
        {"[length:205]", {untimed("[length:205]")}, 1},
        {"[length:]", {}},
        {"[offset:+ 5]", {untimed("[offset:+ 5]")}, 1},
        {"[offset:]", {untimed("[offset:]")}, 1},
        {"[offset:-+5]", {untimed("[offset:-+5]")}, 1},
        {"[offset:99999999999999999999]", {untimed("[offset:99999999999999999999]")}, 1},
        {"[ti:x]", {}},
        {"[by:me]", {}},
        {"[LANGUAGE:en]", {}},
        {"[:x]", {section(":x")}},
    };
    for (const Case& c : cases) {
        // The rows share the same assertions, so the trace is what names the failing line.
        SCOPED_TRACE(c.line);
        const LrcDocument doc = parse::parse_lrc(c.line);
        EXPECT_EQ(doc.lines, c.lines);
        EXPECT_EQ(doc.ignored_lines, c.ignored);
    }
}

TEST(LrcParse, Metadata) {
    struct Case {
        std::string text;
        // Rows are filled from the left, so a row that sets a later field has to spell out
        // std::nullopt for those before it.
        std::optional<std::string> title, artist;
        std::int64_t offset = 0;
        std::optional<std::uint64_t> length;
    };
    // The last tag of a kind wins, whatever its case, and an empty ti clears the title; an empty
    // length, by contrast, leaves the earlier 205'000 (3 * 60 + 25 seconds) alone. A title runs to
    // the last bracket of its line. The lowest offset has a magnitude one above INT64_MAX, so
    // reading the digits as a positive int64_t and negating them would overflow.
    const Case cases[] = {
        {"[ti: My Song ]", "My Song"},
        {"[ti:My Song]\n[ti:]", std::nullopt},
        {"[ti:a]\n[00:01]x\n[TI:b]", "b"},
        {"[ti:Song [Live]]", "Song [Live]"},
        {"[ti:   ]", std::nullopt},
        {"[Ar:Someone]", std::nullopt, "Someone"},
        {"[offset:+500]", std::nullopt, std::nullopt, 500},
        {"[offset:-250]", std::nullopt, std::nullopt, -250},
        {"[offset:++5]", std::nullopt, std::nullopt, 5},
        {"[offset:-9223372036854775808]", std::nullopt, std::nullopt, INT64_MIN},
        {"[length: 3:25]", std::nullopt, std::nullopt, 0, 205'000},
        {"[length:3:25]\n[length:]", std::nullopt, std::nullopt, 0, 205'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LrcDocument doc = parse::parse_lrc(c.text);
        EXPECT_EQ(doc.title, c.title);
        EXPECT_EQ(doc.artist, c.artist);
        EXPECT_EQ(doc.offset_ms, c.offset);
        EXPECT_EQ(doc.length_ms, c.length);
        // Holds for all rows: a tag taken as metadata, even an empty one, must not be reported as
        // a line that could not be read.
        EXPECT_EQ(doc.ignored_lines, 0u);
    }
    // The carriage return after Poet's bracket must neither spoil the tag nor end up in the value.
    const LrcDocument all = parse::parse_lrc("[al:Album]\n[au:Writer]\n[lr:Poet]\r\n[00:01]x\n");
    EXPECT_EQ(all.album, "Album");
    EXPECT_EQ(all.written_by, "Writer");
    EXPECT_EQ(all.lyrics_by, "Poet");
    // The piece after the last line feed is a line too.
    EXPECT_EQ(all.lines, (std::vector<LrcLine>{timed({1'000}, "x"), blank()}));
}

TEST(LrcParse, Times) {
    // The digits of a fraction count by their place: .5 is 500 ms and .05 is 50 ms, and a second
    // colon may stand for the point. Minutes may pass 59 but have at most six digits, so the
    // largest time is 999'999 * 60'000 + 59'999 = 59'999'999'999. Seconds stop at 59, and blanks
    // or a sign are refused.
    const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
        {"1:02", 62'000},
        {"1:2", 62'000},
        {"01:02.5", 62'500},
        {"01:02.50", 62'500},
        {"01:02.500", 62'500},
        {"01:02.05", 62'050},
        {"1:02:3", 62'300},
        {"60:00", 3'600'000},
        {"999999:59.999", 59'999'999'999},
        {"00:60", std::nullopt},
        {"1234567:00", std::nullopt},
        {"01:02.", std::nullopt},
        {"01:02.5000", std::nullopt},
        {"01:002", std::nullopt},
        {" 1:02", std::nullopt},
        {"1 :02", std::nullopt},
        {"1:02 ", std::nullopt},
        {":02", std::nullopt},
        {"1:", std::nullopt},
        {"102", std::nullopt},
        {"1:02.x", std::nullopt},
        {"+1:02", std::nullopt},
        {"", std::nullopt},
    };
    // Both sides are optionals, so a refused text has to give nullopt; a 0 would fail the
    // comparison.
    for (const auto& [text, ms] : cases) EXPECT_EQ(parse::parse_lrc_time(text), ms) << text;
}

TEST(LrcParse, WordTimes) {
    // Taking the time out of "a <00:01.00> b" leaves two spaces, which then shrink to one. A
    // bracket that opens no valid time stays as text, and the search goes on behind it, so the
    // second bracket of "<<00:01>a" is still found. Spaces at the ends go; tabs in a row are kept.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"he<00:01>llo", "hello"},  {"<<00:01>a", "<a"},
        {"a <00:01.00> b", "a b"},  {"<000000:59.999>x", "x"},
        {"a < b > c", "a < b > c"}, {"<00:01", "<00:01"},
        {"x<00:61>y", "x<00:61>y"}, {"  a   b  ", "a b"},
        {"a\t\tb", "a\t\tb"},       {"", ""},
    };
    for (const auto& [text, out] : cases) EXPECT_EQ(parse::strip_word_times(text), out) << text;
}

// Each stanza as "time|text" or "[label]", times in ms or "-".
std::vector<std::vector<std::string>> shape(const std::vector<order::Stanza>& stanzas) {
    std::vector<std::vector<std::string>> out;
    for (const auto& s : stanzas) {
        auto& st = out.emplace_back();
        for (const auto& item : s) {
            // Breaks part the stanzas and must not be left among their items. EXPECT is used
            // because ASSERT returns without a value and would not compile in a function with a
            // result. A stray Break is still written out, as an ordinary line.
            EXPECT_NE(item.kind, order::LyricItem::Kind::Break);
            if (item.kind == order::LyricItem::Kind::Section)
                st.push_back("[" + std::string(item.text) + "]");
            else
                st.push_back((item.time_ms ? std::to_string(*item.time_ms) : "-") + "|" +
                             std::string(item.text));
        }
    }
    return out;
}

// Runs the parser and the arranging together, then compares the flattened shape, so a row covers
// the cuts between stanzas, the order of the lines and their adjusted times at once.
TEST(LyricsOrder, StanzasAndOrders) {
    using S = std::vector<std::vector<std::string>>;
    struct Case {
        std::string text;
        LrcOrder order;
        // In seconds. 0 switches cutting at pauses off, which leaves labels, blank lines and bare
        // tags as the reasons for a new stanza.
        std::uint8_t gap;
        S stanzas;
    };
    // The pauses are 4 s and 15 s: a gap of 4 cuts at both, 8 at the second, 0 at neither.
    const std::string gaps = "[0:01.00]a\n[0:05.00]b\n[0:20.00]c\n";
    // An untimed line goes with the first singing of the line above it. The second singing comes
    // 60 s later, past the gap of 4, and stands alone. In file order the line appears once, with
    // its first time.
    const std::string twice = "[0:10][1:10]sung\nafter\n";
    // The bare tag at 0:45 is written last but falls between the two sung lines. The rows use gap
    // 0, so a cut can come from the tag and not from the pause of 10 s.
    const std::string bare = "[0:40]a\n[0:50]b\n[0:45]\n";
    // A positive offset is subtracted: 1'000 - 2'000 stops at 0, and -2'000 gives 3'000. With the
    // lowest offset, 59'999'999'999 + 9'223'372'036'854'775'808 is beyond INT64_MAX, so the sum
    // has to be made in unsigned arithmetic.
    const Case cases[] = {
        // A pause exactly as long as the gap starts a stanza.
        {gaps, LrcOrder::Time, 4, {{"1000|a"}, {"5000|b"}, {"20000|c"}}},
        {gaps, LrcOrder::Time, 8, {{"1000|a", "5000|b"}, {"20000|c"}}},
        {gaps, LrcOrder::Time, 0, {{"1000|a", "5000|b", "20000|c"}}},
        // A label closes the stanza and stays with the line under it.
        {"[0:01]a\n[Chorus]\n[0:30]b\n", LrcOrder::Time, 4, {{"1000|a"}, {"[Chorus]", "30000|b"}}},
        {"[One]\n[Two]\nx\n", LrcOrder::File, 4, {{"[One]"}, {"[Two]", "-|x"}}},
        // As sung: the pair at 0:10, the line alone again at 1:10.
        {twice, LrcOrder::Time, 4, {{"10000|sung", "-|after"}, {"70000|sung"}}},
        {twice, LrcOrder::File, 4, {{"10000|sung", "-|after"}}},
        // Bare tags cut where they are sung, or where they are written.
        {bare, LrcOrder::Time, 0, {{"40000|a"}, {"50000|b"}}},
        {bare, LrcOrder::File, 0, {{"40000|a", "50000|b"}}},
        {"[0:40]a\n[0:45]\n[0:50]b\n", LrcOrder::File, 0, {{"40000|a"}, {"50000|b"}}},
        // The offset moves lines earlier, never below 0.
        {"[offset:+2000]\n[0:01.00]x\n", LrcOrder::Time, 4, {{"0|x"}}},
        {"[offset:-2000]\n[0:01.00]x\n", LrcOrder::Time, 4, {{"3000|x"}}},
        {"[offset:-9223372036854775808]\n[999999:59.999]x\n", LrcOrder::File, 4, {{"9223372096854775807|x"}}},
        // Equal times keep the file's order, then the tags'.
        {"[0:02][0:01]b\n[0:01][0:02]a", LrcOrder::Time, 0, {{"1000|b", "1000|a", "2000|b", "2000|a"}}},
        // Lines before the first time, and breaks in a row.
        {"intro\n\n\n[0:01]a\n\n\n[0:02]b\n", LrcOrder::Time, 4, {{"-|intro"}, {"1000|a"}, {"2000|b"}}},
        // Without times: blank lines part the stanzas in both orders.
        {"one\ntwo\n\nthree\n", LrcOrder::Time, 4, {{"-|one", "-|two"}, {"-|three"}}},
        {"one\ntwo\n\nthree\n", LrcOrder::File, 4, {{"-|one", "-|two"}, {"-|three"}}},
        // In file order a time that goes backwards starts no stanza.
        {"[0:20]a\n[0:01]b\n[0:30]c\n", LrcOrder::File, 8, {{"20000|a", "1000|b"}, {"30000|c"}}},
        {"[ti:x]\n[ar:y]\n", LrcOrder::Time, 4, {}},
    };
    for (const Case& c : cases) {
        // Several rows share their text and differ in order or gap, so the trace names all three.
        SCOPED_TRACE(c.text + (c.order == LrcOrder::File ? " file" : " time") + " gap " +
                     std::to_string(c.gap));
        const LrcDocument doc = parse::parse_lrc(c.text);
        EXPECT_EQ(shape(order::arrange_stanzas(doc, c.order, c.gap)), c.stanzas);
    }
}

TEST(LyricsOrder, SungText) {
    // A line counts its bytes plus one for the line end, once per tag: abc is (3 + 1) * 3 = 12, de
    // is 3, the label x is 2. The blank line and the bare time add nothing.
    EXPECT_EQ(order::sung_text_bytes(parse::parse_lrc("[0:01][0:02][0:03]abc\nde\n[x]\n\n[0:04]\n")),
              3u * 4 + 3 + 2);
    // Both ends saturate instead of wrapping: a sum past the top stays at UINT64_MAX, and 5 - 6
    // gives 0.
    EXPECT_EQ(order::adjusted_time(UINT64_MAX, INT64_MIN), UINT64_MAX);
    EXPECT_EQ(order::adjusted_time(5, 6), 0u);
    EXPECT_EQ(order::adjusted_time(5, -6), 11u);
}

// The name is passed with blanks around it, so the tests that expect "song" also show that it is
// trimmed. A position other than 0 makes the sheet one of several, which turns its bookmark off.
EmittedBody emit(std::string_view text, LrcTimestamps times = LrcTimestamps::Hide,
                 LrcOrder order = LrcOrder::Time, std::uint32_t position = 0,
                 dorvex_core::i18n::Lang lang = dorvex_core::i18n::Lang::En) {
    EmitContext context;
    context.label_scope = position;
    context.lang = lang;
    return emit_lyrics(text, " song ", 4, times, order, context);
}

// Returns the source text of an argument, quotes included, up to the next comma and space. It
// suits values that hold no such pair, and it takes the first place where the name occurs. For a
// missing argument it gives a marker that matches none of the expected values.
std::string arg_after(const std::string& body, std::string_view name) {
    const std::size_t at = body.find(std::string(name) + ": ");
    if (at == std::string::npos) return "(absent)";
    const std::size_t from = at + name.size() + 2;
    // With no comma behind the value, find gives npos; the count is then huge, and substr stops at
    // the end of the body.
    return body.substr(from, body.find(", ", from) - from);
}

TEST(EmitLyrics, TheSheet) {
    // The lines are nearly ten minutes apart, so they fall into two stanzas. The first time has
    // thousandths, to show how they are cut when times are shown.
    const std::string song =
        "[ti:Title]\n[ar:Someone]\n[al:Album]\n[length:3:25]\n[au:A. Writer]\n[lr:A. Poet]\n"
        "[0:05.209]First\n[10:00.00]Second\n";
    const EmittedBody hidden = emit(song);
    // The whole call is compared, which fixes the order of the arguments. With times hidden, the
    // lines carry none and widest stays empty, so no room is kept for a column of times.
    EXPECT_EQ(hidden.body.text,
              "#dvx-lyrics(title: \"Title\", bookmark: true, meta: \"Someone \xC2\xB7 Album \xC2\xB7 3:25\", "
              "credits: \"Written by A. Writer \xC2\xB7 Lyrics by A. Poet\", times: false, widest: \"\", "
              "stanzas: (((time: none, text: \"First\"), ), ((time: none, text: \"Second\"), ), ))");
    EXPECT_EQ(hidden.title, "Title");
    // Title, meta and credits get a line each, and the stanzas follow with no blank line between
    // them.
    EXPECT_EQ(hidden.plain,
              "Title\nSomeone \xC2\xB7 Album \xC2\xB7 3:25\nWritten by A. Writer \xC2\xB7 Lyrics by A. Poet\n"
              "First\nSecond\n");
    EXPECT_EQ(hidden.kind, dorvex_core::SourceKind::Lyrics);
    EXPECT_TRUE(hidden.warnings.empty());

    const EmittedBody shown = emit(song, LrcTimestamps::Show, LrcOrder::Time, 2, dorvex_core::i18n::Lang::Es);
    EXPECT_EQ(arg_after(shown.body.text, "bookmark"), "false");
    EXPECT_EQ(arg_after(shown.body.text, "times"), "true");
    // The first time has 7 bytes and the second 8, so the second sets the width.
    EXPECT_EQ(arg_after(shown.body.text, "widest"), "\"10:00.00\"");
    // Hundredths are cut, not rounded: 5'209 ms shows as 0:05.20.
    EXPECT_NE(shown.body.text.find("(time: \"0:05.20\", text: \"First\")"), std::string::npos);
    EXPECT_NE(shown.body.text.find("Escrita por A. Writer"), std::string::npos) << shown.body.text;
    EXPECT_TRUE(shown.plain.ends_with("0:05.20 First\n10:00.00 Second\n"));
}

TEST(EmitLyrics, EdgeCases) {
    // White space only: the placeholder alone.
    const EmittedBody empty = emit(" \n\t\n");
    EXPECT_EQ(empty.body.text, "#dvx-empty()");
    EXPECT_EQ(empty.plain, "");
    EXPECT_EQ(empty.title, "song");
    // Metadata only: no stanza; no ti, or ti of spaces: the file's name.
    EXPECT_TRUE(emit("[ar:x]\n").body.text.ends_with("stanzas: ())"));
    EXPECT_EQ(arg_after(emit("[ti:  ]\nla").body.text, "title"), "\"song\"");
    EXPECT_EQ(arg_after(emit("[ar:x]").body.text, "meta"), "\"x\"");
    EXPECT_EQ(arg_after(emit("la").body.text, "meta"), "none");
    EXPECT_EQ(arg_after(emit("la").body.text, "credits"), "none");

    // Three unreadable lines: one warning, the lines as written.
    const EmittedBody bad = emit("[0:61]a\n[length:x]\n[offset:y]\nfine\n");
    // Stops the test here on a wrong count, since the next line reads the first element.
    ASSERT_EQ(bad.warnings.size(), 1u);
    EXPECT_EQ(bad.warnings[0], dorvex_core::Warning(dorvex_core::Warning::LyricsLinesIgnored{3}));
    EXPECT_NE(bad.body.text.find("text: \"[length:x]\""), std::string::npos);

    // A tab, which the engine sets as nothing, shows as a space wherever the
    // sheet shows text; the plain text keeps it.
    const EmittedBody tabs = emit("[ti:a\tb]\n[ar:c\td]\n[Verse\t1]\n[0:01]e\tf\ng\th\n");
    EXPECT_EQ(tabs.body.text,
              "#dvx-lyrics(title: \"a b\", bookmark: true, meta: \"c d\", credits: none, times: false, "
              "widest: \"\", "
              "stanzas: (((label: \"Verse 1\"), (time: none, text: \"e f\"), (time: none, text: \"g "
              "h\"), ), ))");
    // The title handed back keeps its tab as well; the replacement is made in the sheet's literals
    // alone.
    EXPECT_EQ(tabs.title, "a\tb");
    EXPECT_EQ(tabs.plain, "a\tb\nc\td\nVerse\t1\ne\tf\ng\th\n");

    // Text is always a literal.
    EXPECT_NE(emit("#set page(width: 1pt) \"\\").body.text.find("text: \"#set page(width: 1pt) \\\"\\\\\""),
              std::string::npos);
}

TEST(EmitLyrics, ShownTimesAndLengths) {
    // Below an hour the form has hundredths, from an hour on it has whole seconds. Cutting keeps
    // 3'599'999 at 59:59.99, where rounding would carry it into the next hour.
    const std::pair<std::uint64_t, std::string_view> times[] = {
        {65'432, "1:05.43"},    {5'209, "0:05.20"},     {3'599'999, "59:59.99"},
        {3'600'000, "1:00:00"}, {3'723'999, "1:02:03"}, {0, "0:00.00"},
    };
    for (const auto& [ms, text] : times) EXPECT_EQ(format_line_time(ms), text) << ms;
    const std::pair<std::uint64_t, std::string_view> lengths[] = {{205'000, "3:25"},
                                                                  {3'599'999, "59:59"},
                                                                  {3'600'000, "1:00:00"},
                                                                  {3'723'000, "1:02:03"},
                                                                  {999, "0:00"}};
    for (const auto& [ms, text] : lengths) EXPECT_EQ(format_length(ms), text) << ms;
    // The widest by bytes; of equal ones the first met.
    EXPECT_EQ(
        arg_after(emit("[9:59.99]a\n[1:00.00]b\n", LrcTimestamps::Show, LrcOrder::File).body.text, "widest"),
        "\"9:59.99\"");
    EXPECT_EQ(arg_after(emit("[0:05.20]a\n[10:00.00]b\n", LrcTimestamps::Show).body.text, "widest"),
              "\"10:00.00\"");
    // Asking for times on a text that has none leaves widest an empty string.
    EXPECT_EQ(arg_after(emit("untimed\n", LrcTimestamps::Show).body.text, "widest"), "\"\"");
}

TEST(EmitLyrics, TooMuchSungTextIsArrangedAsWritten) {
    // A line sung at every one of its tags: past 16 MiB of text, once.
    auto line = [](std::size_t tags) {
        // One singing costs 10'001 bytes with its line end. 1'678 tags make 16'781'678, just past
        // the 16'777'216 of 16 MiB; 1'677 make 16'771'677, just below.
        std::string s;
        for (std::size_t i = 0; i < tags; ++i) s += "[0:01]";
        return s + std::string(10'000, 'x');
    };
    const EmittedBody over = emit(line(1'678));
    ASSERT_EQ(over.warnings.size(), 1u);
    EXPECT_EQ(over.warnings[0], dorvex_core::Warning(dorvex_core::Warning::LyricsAsWritten{}));
    EXPECT_EQ(over.plain.size(), strlen("song\n") + 10'001);
    // Shows that the sheet, like the plain text, holds the long line once: 10'000 bytes of text
    // and under 200 around them.
    EXPECT_LT(over.body.text.size(), 10'200u);

    const EmittedBody under = emit(line(1'677));
    EXPECT_TRUE(under.warnings.empty());
    // Below the limit the text is written out in full, once per tag, after the title's line.
    EXPECT_EQ(under.plain.size(), strlen("song\n") + 1'677u * 10'001);
    // As written is what the user asked for: no warning.
    EXPECT_TRUE(emit(line(1'678), LrcTimestamps::Hide, LrcOrder::File).warnings.empty());
}

}  // namespace
}  // namespace dorvex_emit::formats::lyrics
