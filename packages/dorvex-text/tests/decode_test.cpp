/*
 * Checks the path from raw bytes to clean UTF-8 text: the choice of an encoding, the conversion,
 * and the removal of controls. Most tests are tables of cases fed through decode_text, which
 * reports the text, the encoding, how that was chosen, and counts of what was replaced or removed.
 * Later tests take the single passes on their own: line endings, controls, plausibility, legacy
 * scoring and the encoding table. The small builders at the top write input that string literals
 * express badly, such as UTF-16 with its zero bytes.
 */
#include "dorvex_text/decode.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert.hpp"
#include "dorvex_text/encodings.hpp"

using dorvex_text::decode_text;
using dorvex_text::DecodedText;
using dorvex_text::DecodeMethod;

namespace {

// Takes numbers so that zero bytes and values above 0x7F can be listed freely; a plain literal
// would end at its first zero.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
}

// Right for ASCII only, where the high byte is zero: "hi" becomes 68 00 69 00.
std::string utf16le(std::string_view ascii) {
    std::string s;
    for (char c : ascii) s += c, s += '\0';
    return s;
}

// The same with the zero first: "hi" becomes 00 68 00 69.
std::string utf16be(std::string_view ascii) {
    std::string s;
    for (char c : ascii) s += '\0', s += c;
    return s;
}

}  // namespace

TEST(DecodeText, ChoosesTheEncodingInOrder) {
    struct Case {
        const char* what;
        std::string input;
        // Empty means that no label is given and the encoding is found from the bytes.
        std::optional<std::string_view> label;
        std::string text;
        std::string_view encoding;
        DecodeMethod method;
        // Counts the U+FFFD that decoding put in, not those the input already held.
        std::uint64_t replaced;
    };
    // FF FE begins both the UTF-16LE and the UTF-32LE mark, so the longer one has to be tried
    // first. In the surrogate case the unit D800 gives one U+FFFD and the two bytes left over give
    // another, hence 2. For the unmapped pairs only the first byte is replaced: 85 42 becomes
    // U+FFFD and "B". A label that does not match exactly is ignored, so "utf-8" ends with the
    // method Utf8 and not Label.
    const Case cases[] = {
        {"empty", "", {}, "", "UTF-8", DecodeMethod::Utf8, 0},
        {"UTF-32LE mark before the UTF-16LE one",
         bytes({0xFF, 0xFE, 0, 0, 'h', 0, 0, 0, 'i', 0, 0, 0}),
         {},
         "hi",
         "UTF-32LE",
         DecodeMethod::Bom,
         0},
        {"UTF-32LE mark alone", bytes({0xFF, 0xFE, 0, 0}), {}, "", "UTF-32LE", DecodeMethod::Bom, 0},
        {"UTF-32BE",
         bytes({0, 0, 0xFE, 0xFF, 0, 0x01, 0xF6, 0x00, 0, 0, 0, 'x'}),
         {},
         "\xF0\x9F\x98\x80x",
         "UTF-32BE",
         DecodeMethod::Bom,
         0},
        {"UTF-32 surrogate and a cut unit",
         bytes({0xFF, 0xFE, 0, 0, 0x00, 0xD8, 0, 0, 'a', 0}),
         {},
         "\xEF\xBF\xBD\xEF\xBF\xBD",
         "UTF-32LE",
         DecodeMethod::Bom,
         2},
        {"UTF-16LE mark alone", bytes({0xFF, 0xFE}), {}, "", "UTF-16LE", DecodeMethod::Bom, 0},
        {"UTF-16BE mark", bytes({0xFE, 0xFF}) + utf16be("ok"), {}, "ok", "UTF-16BE", DecodeMethod::Bom, 0},
        {"UTF-16LE mark, odd byte",
         bytes({0xFF, 0xFE, 'a', 0, 'b'}),
         {},
         "a\xEF\xBF\xBD",
         "UTF-16LE",
         DecodeMethod::Bom,
         1},
        {"UTF-8 mark with a bad byte",
         "\xEF\xBB\xBF"
         "a\xFF"
         "b",
         {},
         "a\xEF\xBF\xBD"
         "b",
         "UTF-8",
         DecodeMethod::Bom,
         1},
        {"UTF-8 holding U+FFFD", "x\xEF\xBF\xBDy", {}, "x\xEF\xBF\xBDy", "UTF-8", DecodeMethod::Utf8, 0},
        {"marked UTF-8 holding U+FFFD and one bad byte",
         "\xEF\xBB\xBF\xEF\xBF\xBD\xEF\xBF\xBD\x80",
         {},
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "UTF-8",
         DecodeMethod::Bom,
         1},
        {"UTF-16LE by zero bytes",
         utf16le("Hello world"),
         {},
         "Hello world",
         "UTF-16LE",
         DecodeMethod::Utf16Guess,
         0},
        {"UTF-16BE by zero bytes",
         utf16be("Hello world"),
         {},
         "Hello world",
         "UTF-16BE",
         DecodeMethod::Utf16Guess,
         0},
        {"UTF-8 with zero bytes and odd length",
         utf16le("Hello") + "!",
         {},
         "Hello!",
         "UTF-8",
         DecodeMethod::Utf8,
         0},
        {"even, zero bytes, not UTF-16",
         std::string("ab\0\0cd\0\0", 8),
         {},
         "abcd",
         "UTF-8",
         DecodeMethod::Utf8,
         0},
        {"windows-1252 by detection",
         "The price is \x80 20 for the caf\xE9 and the r\xE9sum\xE9 of the na\xEFve d\xE9j\xE0 vu.\n",
         {},
         "The price is \xE2\x82\xAC 20 for the caf\xC3\xA9 and the r\xC3\xA9sum\xC3\xA9 of the na\xC3\xAFve "
         "d\xC3\xA9j\xC3\xA0 vu.\n",
         "windows-1252",
         DecodeMethod::Detected,
         0},
        {"macintosh by detection",
         "She called it \xD2na\x95ve\xD3 and we agreed.\n",
         {},
         "She called it \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D and we agreed.\n",
         "macintosh",
         DecodeMethod::Detected,
         0},
        {"ISO-8859-15 by detection",
         "The price is 20\xA4 today and 30\xA4 tomorrow.\n",
         {},
         "The price is 20\xE2\x82\xAC today and 30\xE2\x82\xAC tomorrow.\n",
         "ISO-8859-15",
         DecodeMethod::Detected,
         0},
        {"a bad Shift_JIS byte", "A\x81 B", "Shift_JIS", "A\xEF\xBF\xBD B", "Shift_JIS", DecodeMethod::Label,
         1},
        {"an unmapped Shift_JIS pair keeps its ASCII byte", "\x85\x42\x85", "Shift_JIS",
         "\xEF\xBF\xBD"
         "B\xEF\xBF\xBD",
         "Shift_JIS", DecodeMethod::Label, 2},
        {"an unmapped EUC-KR pair keeps its ASCII byte", "\xC9\x41", "EUC-KR",
         "\xEF\xBF\xBD"
         "A",
         "EUC-KR", DecodeMethod::Label, 1},
        {"label drops its own mark",
         "\xEF\xBB\xBF"
         "abc",
         "UTF-8", "abc", "UTF-8", DecodeMethod::Label, 0},
        {"label keeps another mark", bytes({0xFF, 0xFE, 'a', 0}), "windows-1252",
         "\xC3\xBF\xC3\xBE"
         "a",
         "windows-1252", DecodeMethod::Label, 0},
        {"UTF-16LE label", bytes({0xFF, 0xFE}) + utf16le("hi"), "UTF-16LE", "hi", "UTF-16LE",
         DecodeMethod::Label, 0},
        {"labels match case-sensitively", "abc", "utf-8", "abc", "UTF-8", DecodeMethod::Utf8, 0},
        {"unknown label", "abc", "x-custom", "abc", "UTF-8", DecodeMethod::Utf8, 0},
    };
    for (const Case& c : cases) {
        const DecodedText d = decode_text(c.input, c.label);
        EXPECT_EQ(d.text, c.text) << c.what;
        EXPECT_EQ(d.encoding, c.encoding) << c.what;
        EXPECT_EQ(d.method, c.method) << c.what;
        EXPECT_EQ(d.replaced, c.replaced) << c.what;
    }
}

// A UTF-8 file with a stray byte or two stays UTF-8, each bad sequence one
// U+FFFD; a file whose letters past ASCII mostly fail is not UTF-8 at all.
TEST(DecodeText, Utf8ButForAFewSequencesStaysUtf8) {
    // Holds four characters past ASCII, so 100 copies hold the 400 that the first case speaks of.
    std::string line = "Caf\xC3\xA9 \xE2\x80\xA6 \xC3\xA9 \xC3\xBC\n";
    std::string mojibake;
    // FF and FE can occur nowhere in UTF-8, so each is a bad sequence of its own. They stand in
    // the middle, where they cannot pass for a byte order mark.
    for (int i = 0; i < 100; ++i) mojibake += i == 50 ? "\xFF\xFE" + line : line;
    auto repeat = [](std::string_view piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    struct Case {
        const char* what;
        std::string input;
        std::string_view encoding;
        DecodeMethod method;
        std::uint64_t replaced;
    };
    // The counts sit on both sides of the limits. E9 before a space is a three-byte character cut
    // short, one bad sequence. 15 bad pass with 16 good ones, but 3 with 3 do not. 16 bad among
    // 1,584 good are 16 of 1,600, exactly 1 %, and still pass; with one good character fewer the
    // share is just above 1 % and the detector takes over.
    const Case cases[] = {
        {"two stray bytes among 400 letters", mojibake, "UTF-8", DecodeMethod::Utf8, 2},
        {"a cut character at the end", "na\xC3\xAFve d\xC3\xA9j\xC3\xA0 vu caf\xC3", "UTF-8",
         DecodeMethod::Utf8, 1},
        {"a three-byte character cut after two", "\xE2\x80\xA6 \xE2\x80 \xC3\xA9", "UTF-8",
         DecodeMethod::Utf8, 1},
        {"15 bad among 16 good", repeat("\xC3\xA9", 16) + repeat("\xE9 ", 15), "UTF-8", DecodeMethod::Utf8,
         15},
        {"16 bad among 1,584 good (1 %)", repeat("\xC3\xA9", 1584) + repeat("\xE9 ", 16), "UTF-8",
         DecodeMethod::Utf8, 16},
        {"16 bad among 1,583 good", repeat("\xC3\xA9", 1583) + repeat("\xE9 ", 16), "windows-1252",
         DecodeMethod::Detected, 0},
        {"as many bad as good", repeat("\xC3\xA9", 3) + repeat("\xE9 ", 3), "windows-1252",
         DecodeMethod::Detected, 0},
        {"windows-1252 with one pair that reads as UTF-8",
         "The caf\xE9, the r\xE9sum\xE9 and the na\xEFve \xC2\xB0 d\xE9j\xE0 vu.\n", "windows-1252",
         DecodeMethod::Detected, 0},
    };
    for (const Case& c : cases) {
        const DecodedText d = decode_text(c.input, {});
        EXPECT_EQ(d.encoding, c.encoding) << c.what;
        EXPECT_EQ(d.method, c.method) << c.what;
        EXPECT_EQ(d.replaced, c.replaced) << c.what;
    }
    const DecodedText d = decode_text(mojibake, {});
    EXPECT_TRUE(d.text.starts_with(line));
    // Two bad bytes side by side give two U+FFFD, not one for the pair.
    EXPECT_NE(d.text.find("\xEF\xBF\xBD\xEF\xBF\xBD" + line), std::string::npos);
    // Each bad byte grows from one byte to the three of U+FFFD: 2 * 2 = 4 more.
    EXPECT_EQ(d.text.size(), mojibake.size() + 4);
}

TEST(DecodeText, OddUtf16WithLettersOutsideAsciiGoesToTheDetector) {
    // 6 + 2 + 8 + 1 = 17 bytes, too odd for UTF-16. E9 followed by a zero byte is not valid UTF-8
    // either, so only the detector is left.
    const std::string input = utf16le("Caf") + std::string("\xE9\0", 2) + utf16le(" ole") + "!";
    EXPECT_EQ(decode_text(input, {}).method, DecodeMethod::Detected);
    // Without the "!" the 16 bytes are whole UTF-16LE units.
    EXPECT_EQ(decode_text(input.substr(0, input.size() - 1), {}).method, DecodeMethod::Utf16Guess);
}

TEST(DecodeText, Utf16GuessMustDecodeAllAndBePlausible) {
    // Zero bytes in the first 4,096 look like UTF-16LE, but a lone surrogate
    // further on fails the strict decoding: the detector decides.
    const std::string broken = utf16le(std::string(3000, 'a')) + bytes({0x00, 0xD8, 'b', 0});
    const DecodedText d = decode_text(broken, {});
    EXPECT_EQ(d.method, DecodeMethod::Detected);
    // UTF-16LE of controls is not plausible: valid UTF-8 with zero bytes.
    std::string controls;
    // Each pair is U+0001 in UTF-16LE. Read as UTF-8 it is two controls, so all 100 characters are
    // removed and the text is empty.
    for (int i = 0; i < 50; ++i) controls += bytes({0x01, 0});
    const DecodedText c = decode_text(controls, {});
    EXPECT_EQ(c.method, DecodeMethod::Utf8);
    EXPECT_EQ(c.text, "");
    EXPECT_EQ(c.removed, 100u);
}

TEST(DecodeText, CleansAndCountsWhatItRemoves) {
    // Zero bytes, a DEL, a C1 control: removed and counted; FF stays.
    const DecodedText d = decode_text(std::string("a\r\nb\rc\0d\x7F"
                                                  "e\f\xC2\x85"
                                                  "f",
                                                  14),
                                      {});
    EXPECT_EQ(d.text,
              "a\nb\nc"
              "d"
              "e\ff");
    // U+0085 takes two bytes but counts once. The CR dropped from a CR LF is a line ending and not
    // counted.
    EXPECT_EQ(d.removed, 3u);
    EXPECT_EQ(d.escapes, 0u);
}

namespace {

// Removes "\x1B[" up to and including the next "m"; sees the text after
// line endings are normalised.
std::optional<dorvex_text::StrippedText> strip_colours(std::string_view text) {
    // A marker text: if the stripper ran before the line endings were normalised, the comparison
    // below would fail on it.
    if (text.find('\r') != std::string_view::npos) return dorvex_text::StrippedText{"CR seen", 0};
    // No value means that there is nothing to strip.
    if (text.find('\x1B') == std::string_view::npos) return std::nullopt;
    dorvex_text::StrippedText out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1B' && i + 1 < text.size() && text[i + 1] == '[') {
            const std::size_t m = text.find('m', i);
            // Without a closing "m" the ESC is copied like any other character and left to the
            // control pass.
            if (m != std::string_view::npos) {
                // The loop's own ++i then steps past the "m".
                i = m;
                // Counts whole sequences, not their characters.
                ++out.removed;
                continue;
            }
        }
        out.text += text[i];
    }
    return out;
}

}  // namespace

TEST(DecodeText, EscapeStripperRunsBetweenLineEndingsAndControls) {
    const std::string log = "\x1B[31mred\x1B[0m\r\nplain\x01\x1B";
    // The ESC at the end has no "[" after it, so the stripper leaves it and the control pass takes
    // it.
    const DecodedText stripped = decode_text(log, {}, strip_colours);
    EXPECT_EQ(stripped.text, "red\nplain");
    EXPECT_EQ(stripped.escapes, 2u);
    EXPECT_EQ(stripped.removed, 4u);  // two sequences, U+0001 and the lone ESC
    const DecodedText kept = decode_text(log, {});
    // Without a stripper only the ESC itself goes as a control, and the rest of each sequence
    // stays as text.
    EXPECT_EQ(kept.text, "[31mred[0m\nplain");
    EXPECT_EQ(kept.escapes, 0u);
    EXPECT_EQ(kept.removed, 4u);  // three ESC and U+0001
    // Covers the stripper's answer without a value.
    EXPECT_EQ(decode_text("no escapes\n", {}, strip_colours).removed, 0u);
}

TEST(CleanText, Passes) {
    using dorvex_text::clean_text;
    using dorvex_text::normalize_line_endings;
    using dorvex_text::remove_control_chars;
    EXPECT_EQ(normalize_line_endings("A\r\nb\rc"), "A\nb\nc");
    // Read as CR, CR LF and LF: three line endings, three LF.
    EXPECT_EQ(normalize_line_endings("\r\r\n\n"), "\n\n\n");
    EXPECT_EQ(remove_control_chars("a\fb\tc\x7F"), std::make_pair(std::string("a\fb\tc"), std::uint64_t{1}));
    // C2 80 and C2 9F are the first and last of the C1 controls; C2 A0, the no-break space, comes
    // right after them and stays.
    EXPECT_EQ(remove_control_chars("\xC2\x80\xC2\x9F\xC2\xA0"),
              std::make_pair(std::string("\xC2\xA0"), std::uint64_t{2}));
    EXPECT_EQ(clean_text("\xEF\xBB\xBF"), std::make_pair(std::string(), std::uint64_t{0}));
    // Only a mark at the very start is dropped, and it is not counted. The second one stays, so
    // the 1 is the ESC.
    EXPECT_EQ(clean_text("\xEF\xBB\xBFx\xEF\xBB\xBF\r\n\x1B"),
              std::make_pair(std::string("x\xEF\xBB\xBF\n"), std::uint64_t{1}));
}

TEST(CleanText, UntouchedTextKeepsItsBuffer) {
    // Long enough to live on the heap. A short string is stored inside the object, and its address
    // would change with every move.
    std::string text(1000, 'x');
    const char* buffer = text.data();
    text = dorvex_text::normalize_line_endings(std::move(text));
    auto [same, removed] = dorvex_text::remove_control_chars(std::move(text));
    // The same address shows that neither pass copied the text when it had nothing to change.
    EXPECT_EQ(same.data(), buffer);
    EXPECT_EQ(removed, 0u);
}

// The promise callers rely on to keep one copy: "unchanged" means the
// automatic decoding answers the very bytes, and every way decoding would
// change them is seen.
TEST(DecodeText, DecodesUnchangedExactly) {
    // 82 clean bytes with a two-byte character in the middle, so that the control added below
    // comes only after a long clean run.
    const std::string long_clean = std::string(40, 'a') + "\xC3\xA9" + std::string(40, 'b');
    const struct {
        std::string bytes;
        bool unchanged;
    } cases[] = {
        {"", true},
        {"plain\ttext\n\f", true},
        {long_clean, true},
        {"\xEF\xBF\xBD already a replacement", true},
        {"\xEF\xBB\xBFmarked", false},
        {"a\r\nb", false},
        {"lone\rcr", false},
        {long_clean + "\x01", false},
        {std::string("zero\0", 5), false},
        {"c1 \xC2\x85", false},
        {"\x7F", false},
        {"bad \xE9 byte", false},
        {std::string("\xFF\xFEa\0", 4), false},
        {std::string("\0\0\xFE\xFF", 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(dorvex_text::decodes_unchanged(c.bytes), c.unchanged);
        const DecodedText d = decode_text(c.bytes, std::nullopt);
        // Works out from a real decoding what decodes_unchanged should have answered. Each row is
        // thus checked twice, and the prediction cannot drift from what decode_text does.
        const bool same = d.text == c.bytes && d.replaced == 0 && d.removed == 0 && d.encoding == "UTF-8" &&
                          d.method == DecodeMethod::Utf8;
        EXPECT_EQ(same, c.unchanged);
    }
}

TEST(PlausibleText, CountsControls) {
    using dorvex_text::plausible_text;
    EXPECT_TRUE(plausible_text(""));
    EXPECT_FALSE(plausible_text(std::string("a\0b", 3)));
    // One control in 100 characters is already too many; the share has to be lower.
    EXPECT_TRUE(plausible_text(std::string(100, 'a') + "\x01"));  // 1 in 101
    EXPECT_FALSE(plausible_text(std::string(99, 'a') + "\x01"));  // 1 in 100
    // One character in two bytes, and that one a control.
    EXPECT_FALSE(plausible_text("\xC2\x85"));
    EXPECT_TRUE(plausible_text("\t\n\f\r"));
}

TEST(LegacyEncoding, RefinesTheDetectorsWindows1252) {
    using dorvex_text::detect_legacy_encoding;
    using dorvex_text::legacy_score;
    // 0x80 between blanks and 0xE9 after letters read better as windows-1252
    // (the euro sign, é) than as macintosh (Ä, È).
    const std::string western = "Cost \x80 5 at the caf\xE9 and r\xE9sum\xE9.\n";
    EXPECT_GT(legacy_score(western, "windows-1252"), legacy_score(western, "macintosh"));
    // In macintosh these bytes read “naïve” in curly quotes, in windows-1252 Òna•veÓ.
    EXPECT_EQ(legacy_score("\xD2na\x95ve\xD3", "macintosh"), 3);
    EXPECT_EQ(legacy_score("\xD2na\x95ve\xD3", "windows-1252"), 1);  // only Ò before a letter
    EXPECT_EQ(legacy_score("a\x81", "windows-1252"), -1);            // a C1 control
    // 96 and 97 are the en and em dash in windows-1252. The literal is split because the escape
    // \x96 would otherwise take in the digit 2.
    EXPECT_EQ(legacy_score("1\x96"
                           "2 x \x97",
                           "windows-1252"),
              2);
    // A6 is a broken bar in windows-1252 but Š in ISO-8859-15.
    EXPECT_EQ(detect_legacy_encoding("Items \xA6 listed here with some words to read.\n"), "windows-1252");
    // A4 is the euro sign in ISO-8859-15 and the general currency sign in windows-1252; after a
    // price the euro reads better.
    EXPECT_EQ(detect_legacy_encoding("Only a price of 20\xA4 here.\n"), "ISO-8859-15");
}

TEST(Encodings, TableNamesWorkingConvertersAndMapsTheDetector) {
    using namespace dorvex_text;
    std::size_t choosable = 0;
    for (const Encoding& e : encodings()) {
        choosable += e.choosable;
        // The sample has one byte per character, which is not text in these encodings. In the
        // others ASCII has to come through as it is.
        if (e.name.starts_with("UTF-16") || e.name.starts_with("UTF-32")) continue;
        EXPECT_EQ(detail::decode_replacing(e, "plain text").text, "plain text") << e.name;
    }
    // Has to be changed along with the table whenever an encoding becomes choosable or stops being
    // so.
    EXPECT_EQ(choosable, 21u);
    EXPECT_EQ(encoding_for_label("Shift_JIS")->name, "Shift_JIS");
    EXPECT_EQ(encoding_for_label("UTF-32LE"), nullptr);
    // The detector spells some names differently from the table, so its answers have a lookup of
    // their own.
    EXPECT_EQ(encoding_for_detector("SHIFT_JIS")->name, "Shift_JIS");
    EXPECT_EQ(encoding_for_detector("WINDOWS-1252")->name, "windows-1252");
    EXPECT_EQ(encoding_for_detector("EUC-JP")->name, "EUC-JP");
    // windows-1254 agrees with ISO-8859-9 on the printable characters and adds more in 80 to 9F,
    // so it can stand in for it.
    EXPECT_EQ(encoding_for_detector("ISO-8859-9")->name, "windows-1254");
    // From here on, names that the lookup answers with null and not with an entry.
    EXPECT_EQ(encoding_for_detector("ISO-8859-1"), nullptr);
    EXPECT_EQ(encoding_for_detector("ASCII"), nullptr);
    EXPECT_EQ(encoding_for_detector("UTF-8"), nullptr);
    EXPECT_EQ(encoding_for_detector("UTF-32"), nullptr);
    EXPECT_EQ(encoding_for_detector("VISCII"), nullptr);
}

TEST(Encodings, DetectsShiftJis) {
    // The second byte of a Shift_JIS character may fall in the ASCII range: 96 7B is 本, though 7B
    // alone is "{". The text has neither a mark nor a label, so the detector has to find the
    // encoding.
    const std::string jp =
        "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5\x82\xb7\x81\x42\x82\xb1\x82"
        "\xea"
        "\x82\xcd\x93\xfa\x96\x7b\x8c\xea\x82\xc5\x8f\x91\x82\xa9\x82\xea\x82\xbd\x95\xb6\x8f\xcd\x82\xc5\x82"
        "\xb7"
        "\x81\x42";
    const DecodedText d = decode_text(jp, {});
    EXPECT_EQ(d.encoding, "Shift_JIS");
    EXPECT_EQ(d.replaced, 0u);
    EXPECT_TRUE(d.text.starts_with("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));  // 日本語
}

TEST(CleanText, FindsControlsAtEveryOffset) {
    // The scan skips clean runs a block at a time: a control anywhere in or
    // across a block is still found.
    for (std::size_t at = 0; at < 40; ++at) {
        // The two-byte control can lie across a block's border. The zero byte is built by count,
        // as a literal would give an empty string.
        for (const std::string& control :
             {std::string("\x01"), std::string("\x7F"), std::string("\xC2\x85"), std::string(1, '\0')}) {
            std::string text(40, 'a');
            text.insert(at, control);
            const auto [clean, removed] = dorvex_text::remove_control_chars(text);
            EXPECT_EQ(clean, std::string(40, 'a')) << at;
            EXPECT_EQ(removed, 1u) << at;
            // The 20 letters in front move the control to other offsets, 20 to 59. One control in
            // 61 characters is well above the limit.
            EXPECT_FALSE(dorvex_text::plausible_text(std::string(20, 'b') + text)) << at;
        }
        std::string text(40, 'a');
        // C2 A0 shares its first byte with the control C2 85, so the second byte has to decide.
        text.insert(at, "\xC2\xA0\t\n\f\r");  // no-break space and kept blanks
        EXPECT_EQ(dorvex_text::remove_control_chars(text).second, 0u) << at;
    }
}
