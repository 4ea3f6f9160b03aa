// Every warning variant as the front end is given it.
#include "dorvex_core/warning_view.hpp"

#include <set>

#include <gtest/gtest.h>

#include "dorvex_core/encodings.hpp"
#include "dorvex_core/engine_info.hpp"
#include "dorvex_core/texts.hpp"

using dorvex_core::MissingImageReason;
using dorvex_core::Warning;
using dorvex_core::XmlProblem;
using dorvex_core::i18n::Lang;
using dorvex_core::warning_view::warning_view;
using dorvex_core::warning_view::WarningView;

// Each row pairs a warning with the whole view expected for it: the code, the text variables and
// the optional count. A row is checked twice, once against warning_view and once by rendering its
// code through the English catalogue, so a new code needs both a row here and a catalogue text.
TEST(WarningView, EveryVariant) {
    struct Case {
        Warning warning;
        WarningView want;
    };
    // Page numbers stay ungrouped ("1234") while counts and line numbers get separators
    // ("12,345"). Sizes are cut to one decimal and lose a zero fraction: 5.25 gives "5.2" and 10.0
    // gives "10". Some fields only pick the code: the landscape flag drops both sizes, a zero
    // encoding count switches to encoding_detected, and a non-zero second number selects
    // control_chars_removed_color. The third member is set only where the text is rendered by
    // count, so a "count" variable alone doesn't imply it.
    const Case cases[] = {
        {Warning::Overflow{"some text", 1234, 10, 20, 30, 40}, {"overflow", {{"page", "1234"}}, {}}},
        {Warning::MissingGlyph{{{U'\u4E00', 3}, {U'\t', 1}}, 7},
         {"missing_glyph", {{"chars", "\u4E00 U+0009"}, {"page", "7"}}, {}}},
        {Warning::TinyText{1234, 5.25}, {"tiny_text", {{"page", "1234"}, {"size", "5.2"}}, {}}},
        {Warning::ShrunkTable{10.0, 7.5, false}, {"shrunk_table", {{"from", "10"}, {"to", "7.5"}}, {}}},
        {Warning::ShrunkTable{10.0, 7.5, true}, {"shrunk_table_landscape", {}, {}}},
        {Warning::RemoteImageSkipped{"https://example.org/a.png"},
         {"remote_image_skipped", {{"url", "https://example.org/a.png"}}, {}}},
        {Warning::MissingImage{"a.png", MissingImageReason::NotFound},
         {"missing_image.not_found", {{"path", "a.png"}}, {}}},
        {Warning::MissingImage{"b.png", MissingImageReason::Unreadable},
         {"missing_image.unreadable", {{"path", "b.png"}}, {}}},
        {Warning::MissingImage{"c.heic", MissingImageReason::Unsupported},
         {"missing_image.unsupported", {{"path", "c.heic"}}, {}}},
        {Warning::MissingImage{"data:", MissingImageReason::BadEmbeddedImage},
         {"missing_image.bad_data_uri", {{"path", "data:"}}, {}}},
        {Warning::Encoding{"windows-1252", 3},
         {"encoding", {{"count", "3"}, {"encoding", "Windows-1252"}}, {}}},
        {Warning::Encoding{"UTF-16LE", 1}, {"encoding", {{"count", "1"}, {"encoding", "UTF-16 LE"}}, {}}},
        {Warning::Encoding{"UTF-32BE", 1}, {"encoding", {{"count", "1"}, {"encoding", "UTF-32 BE"}}, {}}},
        {Warning::Encoding{"x-custom", 1}, {"encoding", {{"count", "1"}, {"encoding", "x-custom"}}, {}}},
        {Warning::Encoding{"UTF-8", 12345}, {"encoding", {{"count", "12,345"}, {"encoding", "UTF-8"}}, {}}},
        // Nothing failed: the warning names the encoding the detector chose.
        {Warning::Encoding{"ISO-8859-15", 0}, {"encoding_detected", {{"encoding", "ISO-8859-15"}}, {}}},
        {Warning::HtmlSimplified{}, {"html_simplified", {}, {}}},
        {Warning::ControlCharsRemoved{3, 0}, {"control_chars_removed", {{"count", "3"}}, {}}},
        {Warning::ControlCharsRemoved{3, 1}, {"control_chars_removed_color", {{"count", "3"}}, {}}},
        {Warning::LargeDocument{1234}, {"large_document", {{"pages", "1,234"}}, {}}},
        {Warning::LooksLikeMarkdown{}, {"looks_like_markdown", {}, {}}},
        {Warning::FirstFrameOnly{"a.gif"}, {"first_frame_only", {{"name", "a.gif"}}, {}}},
        {Warning::ImageScaledToFit{"big.png"}, {"image_scaled_to_fit", {{"name", "big.png"}}, {}}},
        {Warning::ImageConverted{"cmyk.tif"}, {"image_converted", {{"name", "cmyk.tif"}}, {}}},
        {Warning::SvgExternalRefs{"d.svg"}, {"svg_external_refs", {{"name", "d.svg"}}, {}}},
        {Warning::JsonNotFormatted{"e.json", 12345},
         {"json_not_formatted", {{"line", "12,345"}, {"name", "e.json"}}, {}}},
        {Warning::CsvQuotesIgnored{"f.csv"}, {"csv_quotes_ignored", {{"name", "f.csv"}}, {}}},
        {Warning::PdfExtrasDropped{}, {"pdf_extras_dropped", {}, {}}},
        {Warning::MathFallback{2}, {"math_fallback", {{"count", "2"}}, 2u}},
        {Warning::LyricsLinesIgnored{1}, {"lyrics_lines_ignored", {{"count", "1"}}, 1u}},
        {Warning::DataLinesSkipped{"g.jsonl", 4500},
         {"data_lines_skipped", {{"count", "4,500"}, {"name", "g.jsonl"}}, 4500u}},
        {Warning::DuplicateKeys{"h.json"}, {"duplicate_keys", {{"name", "h.json"}}, {}}},
        {Warning::XmlNotWellFormed{"i.xml", 3, XmlProblem::Other},
         {"xml_not_well_formed",
          {{"line", "3"}, {"name", "i.xml"}, {"problem", "it isn't well-formed XML"}},
          {}}},
        {Warning::XmlNotWellFormed{"j.xml", 1000, XmlProblem::UndefinedEntity},
         {"xml_not_well_formed",
          {{"line", "1,000"}, {"name", "j.xml"}, {"problem", "it uses an entity that isn't defined"}},
          {}}},
        {Warning::NotebookOutputTrimmed{2, 1500},
         {"notebook_output_trimmed", {{"count", "2"}, {"lines", "1,500"}}, 2u}},
        {Warning::NotebookInteractiveOutput{1}, {"notebook_interactive_output", {{"count", "1"}}, 1u}},
        {Warning::EbookFixedLayout{}, {"ebook_fixed_layout", {}, {}}},
        {Warning::LinkTooLong{"https://example.com/aaaa\u2026"},
         {"link_too_long", {{"url", "https://example.com/aaaa\u2026"}}, {}}},
        {Warning::LyricsAsWritten{}, {"lyrics_as_written", {}, {}}},
    };
    // Holds the distinct alternatives met so far. Several rows share one, such as the four
    // MissingImage reasons, so the number of rows would prove nothing.
    std::set<std::size_t> variants;
    for (const auto& c : cases) {
        variants.insert(c.warning.value.index());
        EXPECT_EQ(warning_view(c.warning, Lang::En), c.want) << c.want.code;
        // Every code names a catalogue text whose placeholders the view fills.
        const std::string key = "warning." + c.want.code;
        // A missing key ends the whole test here, since rendering without a text would tell
        // nothing; the rows after it are then not checked.
        ASSERT_TRUE(dorvex_core::i18n::has_key(Lang::En, key)) << key;
        std::vector<dorvex_core::i18n::Var> vars;
        // The variables come from the expected view, not from the returned one. The comparison
        // above ties the two together, so a wrong view fails there rather than in the rendering.
        for (const auto& [name, value] : c.want.vars) vars.push_back({name, value});
        // A row with a count goes through t_count, which also receives the number itself; the
        // others use the plain lookup. The condition guards the dereference of the empty optional.
        const std::string text = c.want.count ? dorvex_core::i18n::t_count(Lang::En, key, *c.want.count, vars)
                                              : dorvex_core::i18n::t(Lang::En, key, vars);
        // A brace left in the text means a placeholder that no variable filled, for example one
        // renamed in the catalogue only. The check works because no expected value contains a
        // brace itself.
        EXPECT_EQ(text.find('{'), std::string::npos) << key << ": " << text;
    }
    // The size comes from the variant type, so adding an alternative without a row fails here even
    // though the table still compiles.
    EXPECT_EQ(variants.size(), std::variant_size_v<Warning::Variant>) << "a variant has no case";
}

TEST(WarningView, GlyphListShowsEightAndMarksTheRest) {
    std::vector<std::pair<char32_t, std::uint64_t>> glyphs;
    // Fills the list to exactly the limit, "a" to "h", so that one more entry crosses it.
    for (char32_t c = U'a'; c < U'a' + 8; ++c) glyphs.push_back({c, 1});
    // The list is taken by value, so moving it into the warning leaves the caller's `glyphs` whole
    // for the next call. The plain return type copies the string out of the temporary view, which
    // is gone once the lambda returns.
    auto chars = [](std::vector<std::pair<char32_t, std::uint64_t>> g) {
        return warning_view(Warning::MissingGlyph{std::move(g), 1}, Lang::En).vars.at("chars");
    };
    EXPECT_EQ(chars(glyphs), "a b c d e f g h");
    // The ninth glyph is not shown; a single ellipsis after a space stands for it.
    glyphs.push_back({U'i', 1});
    EXPECT_EQ(chars(glyphs), "a b c d e f g h \u2026");
    // An empty list still yields the "chars" variable, as an empty string; without the entry, at()
    // would throw.
    EXPECT_EQ(chars({}), "");
    // Characters that can't be seen in a message become code points of at least four hex digits:
    // spaces, controls and both ends of the basic private use range. The emoji is shown as itself.
    // Eight entries keep the list just under the ellipsis.
    EXPECT_EQ(chars({{U' ', 1},
                     {U'\u00A0', 1},
                     {U'\u0085', 1},
                     {U'\u2003', 1},
                     {U'\uE000', 1},
                     {U'\uF8FF', 1},
                     {U'\U0001F600', 1},
                     {U'\x7F', 1}}),
              "U+0020 U+00A0 U+0085 U+2003 U+E000 U+F8FF \U0001F600 U+007F");
    // The private use character outside the basic plane is shown as itself, unlike U+E000 above. A
    // surrogate and a value past U+10FFFF have no UTF-8 form, so they are written as numbers; they
    // need casts because no character literal can name them.
    EXPECT_EQ(chars({{U'\U000F0000', 1}, {char32_t(0xD800), 1}, {char32_t(0x110000), 1}}),
              "\U000F0000 U+D800 U+110000");
}

TEST(WarningView, CountsSaturateAndNumbersFollowTheLanguage) {
    // The value exceeds 32 bits. Wrapping would give 705,032,704, so the count stops at the 32-bit
    // maximum while the text variable keeps the full number.
    const auto v = warning_view(Warning::MathFallback{5000000000ull}, Lang::Es);
    EXPECT_EQ(v.count, 4294967295u);
    EXPECT_EQ(v.vars.at("count"), "5,000,000,000");
    // The largest value that fits passes unchanged.
    EXPECT_EQ(warning_view(Warning::MathFallback{4294967295ull}, Lang::En).count, 4294967295u);
    EXPECT_EQ(
        warning_view(Warning::XmlNotWellFormed{"x", 1, XmlProblem::TooDeep}, Lang::Es).vars.at("problem"),
        "tiene m\u00e1s de 512 niveles anidados");
    // 6.96 rounds up to 7.0, and the zero fraction is dropped after rounding, not before.
    EXPECT_EQ(warning_view(Warning::TinyText{2, 6.96}, Lang::Es).vars.at("size"), "7");
    // Vars come ordered by name.
    const auto x = warning_view(Warning::XmlNotWellFormed{"n", 1, XmlProblem::NoRoot}, Lang::En);
    // Collected in iteration order, which differs from the order of the warning's own fields,
    // where the name precedes the line.
    std::vector<std::string> names;
    for (const auto& [name, value] : x.vars) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"line", "name", "problem"}));
}

// The build's own target, not a fixed one: the heartbeat reports the
// platform the program runs on.
TEST(EngineInfo, BuildsOwnTarget) {
    const auto info = dorvex_core::engine_info();
    EXPECT_EQ(info.name, "Dorvex");
    // A literal, so it has to change together with the version that engine_info reports.
    EXPECT_EQ(info.version, "1.8.3");
#if defined(__linux__)
    // Checked only when the test itself is built for Linux; elsewhere no expectation on the system
    // is compiled in.
    EXPECT_EQ(info.target_os, "linux");
#endif
#if defined(__x86_64__)
    EXPECT_EQ(info.target_arch, "x86_64");
#elif defined(__aarch64__)
    EXPECT_EQ(info.target_arch, "aarch64");
#endif
}

TEST(EncodingNames, ShortNamesFromTheCatalogues) {
    using dorvex_core::catalogue_texts;
    using dorvex_core::encoding_display;
    EXPECT_EQ(encoding_display(catalogue_texts(Lang::Es), "macintosh"), "Mac Roman");
    EXPECT_EQ(encoding_display(catalogue_texts(Lang::En), "UTF-16LE"), "UTF-16 LE");
    // An identifier without a short name comes back unchanged, so the caller always has something
    // to show.
    EXPECT_EQ(encoding_display(catalogue_texts(Lang::En), "x-custom"), "x-custom");
}
