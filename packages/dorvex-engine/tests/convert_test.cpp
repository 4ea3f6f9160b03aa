// Conversion by kind, typesetting and the sizes shown for reduced images.
#include "dorvex_engine/convert.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "dorvex_core/warning_view.hpp"
#include "dorvex_engine/error_view.hpp"
#include "dorvex_engine/math_fallback.hpp"
#include "fixtures.hpp"
#include "fuzz_support.hpp"
#include "morla_layout/parallel.hpp"
#include "morla_library/model/link.hpp"
#include "platform_memo/memo.hpp"

namespace dorvex_engine::convert {
namespace {

using dorvex_core::options::ConvertOptions;
using dorvex_core::options::EncodingChoice;
using dorvex_core::options::ReadAs;

// A fixed date keeps the typeset output from depending on the day the tests run. The tests that
// typeset share these settings, so two PDFs compared with each other differ only in what the test
// itself varied.
const TypesetSettings kSettings{dorvex_render::FixedDate{2026, 3, 7}, false, true};

// Writes the content into the test's directory and reads it back through read_source, so that kind
// and encoding are found from a real file. ADD_FAILURE is used because gtest's ASSERT macros can't
// stand in a function that returns a value; the failure is recorded and the function goes on.
source::SharedSource read(const fixtures::TempDir& dir, std::string_view name, std::string_view content) {
    auto r = source::read_source(dir.file(name, content));
    if (r.is_err()) ADD_FAILURE() << r.error().fmt();
    return std::move(r).value();
}

// The rows sit on both sides of each change of format. Kilobytes round up and start at 1, so 1025
// bytes are 2 KB and 0 bytes are still 1 KB. From 1,048,576 bytes the size is in megabytes, with
// one decimal below 10 MB and none from there on. Whole megabytes round to the nearest: 11,010,048
// bytes are exactly 10.5 and give 11, one byte less gives 10.
TEST(FormatSize, Table) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "1 KB"},           {1024, "1 KB"},          {1025, "2 KB"},        {1'048'575, "1,024 KB"},
        {1'048'576, "1.0 MB"}, {10'485'759, "10.0 MB"}, {10'485'760, "10 MB"}, {11'010'047, "10 MB"},
        {11'010'048, "11 MB"}, {30'000'000, "29 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(format_size(bytes, Lang::En), text) << bytes;
    // Spanish sizes use the same point for decimals and comma for thousands as English.
    // 2,000,000,000 / 1,048,576 is about 1907.35, hence 1,907 MB.
    EXPECT_EQ(format_size(1'572'864, Lang::Es), "1.5 MB");
    EXPECT_EQ(format_size(2'000'000'000, Lang::Es), "1,907 MB");
}

// An input's path is worked out twice, once by the emitter and once from its place in the list,
// and the two must agree or the typesetter would look for a file that isn't there. The extension
// is lowercased and loses its punctuation first: "JPEG" gives /inputs/0.jpeg, and "sv-g.z" gives
// /inputs/1.svgz.
TEST(WorldFiles, PathsFollowNumberAndExtension) {
    dorvex_emit::Document doc;
    doc.inputs.push_back({"/inputs/0.jpeg", "JPEG", source::Bytes()});
    doc.inputs.push_back({"/inputs/1.svgz", "sv-g.z", source::Bytes()});
    EXPECT_TRUE(math_fallback::world_files(doc).is_ok());
    // This is the third input, so its number is 2. The path given says 5, and the error names both
    // paths.
    doc.inputs.push_back({"/inputs/5.png", "png", source::Bytes()});
    const auto bad = math_fallback::world_files(doc);
    ASSERT_TRUE(bad.is_err());
    EXPECT_EQ(bad.error(), "internal: file registered at /inputs/2.png, emitted as /inputs/5.png");
}

TEST(ConvertSource, MarkdownThroughTheTypesetter) {
    fixtures::TempDir dir;
    dir.file("dot.png", fixtures::kPng);
    // The same picture is used twice, to show that one file becomes one input however often the
    // text refers to it.
    const auto src = read(dir, "Notes.md", "# Heading\n\nText ![a dot](dot.png) and ![again](dot.png).\n");
    images::UncachedImages images;
    auto in = convert_document(*src, ConvertOptions{}, Lang::En, images);
    ASSERT_TRUE(in.is_ok()) << in.error().fmt();
    EXPECT_EQ(in.value().kind, source::SourceKind::Markdown);
    EXPECT_EQ(in.value().facts.detected_encoding, "UTF-8");
    // An ASSERT, because the next line indexes the first input.
    ASSERT_EQ(in.value().document.inputs.size(), 1u);
    EXPECT_EQ(in.value().document.inputs[0].path, "/inputs/0.png");
    // The converted input is moved into the typesetter, so everything to be checked on it has to
    // be checked above this line.
    auto doc = typeset_document(std::move(in).value(), kSettings);
    ASSERT_TRUE(doc.is_ok()) << doc.error().fmt();
    ASSERT_EQ(doc.value().pages.size(), 1u);
    // 612 x 792 points is US Letter, 8.5 x 11 inches at 72 points an inch, the page that default
    // options give here.
    EXPECT_NEAR(doc.value().pages[0].w_pt, 612, 0.01);
    EXPECT_NEAR(doc.value().pages[0].h_pt, 792, 0.01);
    EXPECT_EQ(doc.value().title, "Heading");
    const auto bytes = doc.value().pdf->bytes();
    // The bytes have no terminating zero, so the view is given its length. Five bytes cover the
    // signature a PDF starts with, up to the version number.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.data()), 5), "%PDF-");
}

// Markdown nested as deep as the emitter lets it (deeper content is
// written as text) lays out: the theme's rules for quotes and links nest
// several levels of the typesetter's bound each.
TEST(ConvertSource, DeepNestingStillTypesets) {
    const auto repeat = [](std::string_view piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    // A hundred links, each inside the text of the next, with one "x" in the middle. The brackets
    // open and close in equal number.
    const std::string links = repeat("[", 100) + "x" + repeat("](https://example.com)", 100);
    const std::string html_links = repeat("<a href='https://example.com/'>", 100) + "x" + repeat("</a>", 100);
    // Quotes around list items around quotes, alerts in quotes, task lists;
    // scripts around links.
    std::string alternating, alerts, tasks;
    // Each task is indented two spaces more than the one before, which puts it inside that one:
    // the last, i = 99, has 198 spaces.
    for (int i = 0; i < 100; ++i) tasks += repeat("  ", i) + "- [ ] t\n";
    // Each odd line adds a quote mark and opens a list item, and the even line after it is
    // indented to fall inside that item. From i = 1 the lines are "> - x", ">   x", "> >   - x",
    // so quote and list deepen in turn, up to 30 quote marks at i = 59.
    for (int i = 0; i < 60; ++i)
        alternating += repeat("> ", (i + 1) / 2) + repeat("  ", i / 2) + (i % 2 ? "- x\n" : "x\n");
    // Line i has i + 1 quote marks, and every second line is an alert's marker, so alerts open at
    // growing depth inside plain quotes.
    for (int i = 0; i < 40; ++i) alerts += repeat("> ", i + 1) + (i % 2 ? "[!NOTE]\n" : "x\n");
    const std::string docs[] = {
        std::string(200, '>') + " deep\n",
        links + "\n",
        html_links + "\n",
        alternating,
        alerts,
        std::string(20, '>') + " " + links + "\n",
        tasks,
        "> " + tasks,
        repeat("<sup>", 100) + "x" + repeat("</sup>", 100) + "\n",
        repeat("<sub>", 60) + repeat("<a href='https://example.com/'>", 60) + "x\n",
    };
    fixtures::TempDir dir;
    for (const std::string& md : docs) {
        const auto src = read(dir, "Deep.md", md);
        images::UncachedImages images;
        auto in = convert_document(*src, ConvertOptions{}, Lang::En, images);
        ASSERT_TRUE(in.is_ok()) << in.error().fmt();
        auto doc = typeset_document(std::move(in).value(), kSettings);
        // An EXPECT, so that one document failing to typeset still lets the others run. The start
        // of its Markdown tells which one it was.
        EXPECT_TRUE(doc.is_ok()) << md.substr(0, 60) << ": " << (doc.is_ok() ? "" : doc.error().fmt());
    }
}

// One part of a document does not fail the whole: an address too long for a
// link is its text, an image whose header claims more pixels than the
// typesetter decodes is its placeholder, each with its warning.
TEST(ConvertSource, TooLongAddressAndTooLargeImageStillTypeset) {
    // The picture below is passed as a view with its length, 57 bytes, because it holds zero
    // bytes: built from the bare literal, the view would end at the first of them. A change to the
    // bytes has to change the length too.
    fixtures::TempDir dir;
    // A PNG header of 100,000 x 100,000 RGBA pixels and no image data.
    dir.file("huge.png",
             std::string_view("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x01\x86\xa0\x00\x01\x86\xa0"
                              "\x08\x06\x00\x00\x00\xa8\x52\x0b\xc8\x00\x00\x00\x00IDAT\x35\xaf\x06\x1e"
                              "\x00\x00\x00\x00IEND\xae\x42\x60\x82",
                              57));
    // The prefix is 20 characters, so the address is 20 over the limit whatever kMaxUrlLen is set
    // to.
    const std::string url = "https://example.com/" + std::string(morla_library::model::link::kMaxUrlLen, 'a');
    const auto src = read(dir, "Parts.md", "# Parts\n\nSee <" + url + ">.\n\n![big](huge.png)\n");
    images::UncachedImages images;
    auto in = convert_document(*src, ConvertOptions{}, Lang::En, images);
    ASSERT_TRUE(in.is_ok()) << in.error().fmt();
    // The refused picture is not registered as an input, so the typesetter never gets to decode
    // it.
    EXPECT_TRUE(in.value().document.inputs.empty());
    // The warning carries a shortened address: the 20 characters of the prefix and 40 of the path
    // make 60, then an ellipsis. Whole vectors are compared, so the order counts as well, and it
    // follows the order of the two parts in the text.
    const std::vector<dorvex_core::Warning> emitted = {
        dorvex_core::Warning::LinkTooLong{"https://example.com/" + std::string(40, 'a') + "\u2026"},
        dorvex_core::Warning::MissingImage{"huge.png", dorvex_core::MissingImageReason::Unreadable}};
    EXPECT_EQ(in.value().document.warnings, emitted);
    auto doc = typeset_document(std::move(in).value(), kSettings);
    ASSERT_TRUE(doc.is_ok()) << doc.error().fmt();
    EXPECT_EQ(doc.value().title, "Parts");
}

TEST(ConvertSource, EncodingChoiceDecodesAgain) {
    fixtures::TempDir dir;
    const auto src = read(dir, "w.md", "caf\xe9 cr\xe8me\n");
    // Everything below rests on this guess. Each accented letter is a single byte that is not
    // valid UTF-8 where it stands.
    ASSERT_EQ(src->decoded->encoding, "windows-1252");
    images::UncachedImages images;
    ConvertOptions utf8;
    // Asking for UTF-8 overrides the guess, so the bytes are decoded anew. The two accented bytes
    // can't be read that way, and the warning counts both.
    utf8.encoding = EncodingChoice::named("UTF-8");
    auto c = convert_source(*src, utf8, ConvertContext{}, std::nullopt, images);
    ASSERT_TRUE(c.is_ok());
    ASSERT_EQ(c.value().warnings.size(), 1u);
    EXPECT_EQ(c.value().warnings[0], dorvex_core::Warning(dorvex_core::Warning::Encoding{"UTF-8", 2}));
    // The facts go on reporting what the detector found, not what the user asked for: the choice
    // was UTF-8 and the detected encoding is something else.
    EXPECT_NE(c.value().facts.detected_encoding, std::nullopt);
    EXPECT_NE(*c.value().facts.detected_encoding, "UTF-8");
    // The stored text is used when the choice is the encoding found; the
    // detector's guess is named, unless the user chose that encoding.
    auto same = convert_source(*src, ConvertOptions{}, ConvertContext{}, std::nullopt, images);
    ASSERT_TRUE(same.is_ok());
    const std::vector<dorvex_core::Warning> guessed = {dorvex_core::Warning::Encoding{"windows-1252", 0}};
    EXPECT_EQ(same.value().warnings, guessed);
    ConvertOptions chosen;
    chosen.encoding = EncodingChoice::named("windows-1252");
    auto as_chosen = convert_source(*src, chosen, ConvertContext{}, std::nullopt, images);
    ASSERT_TRUE(as_chosen.is_ok());
    EXPECT_TRUE(as_chosen.value().warnings.empty());
}

// A UTF-8 file with one stray pair of bytes is read as UTF-8, the pair
// replaced and counted; a file the detector read is named in a warning.
TEST(ConvertSource, EncodingWarnings) {
    std::string mojibake;
    for (int i = 0; i < 100; ++i) mojibake += "Caf\xC3\xA9 \xE2\x80\xA6 \xC3\xA9 \xC3\xBC\n";
    // Each line is 16 bytes, so the middle of the 1,600 bytes is the start of the 51st line and
    // the pair splits no character. With lines of another length the insertion could cut a
    // character in two and change the count. FF and FE occur nowhere in valid UTF-8, which gives
    // the count of 2.
    mojibake.insert(mojibake.size() / 2, "\xFF\xFE");
    struct Case {
        const char* name;
        std::string content;
        std::string detected;
        std::vector<dorvex_core::Warning> warnings;
    };
    const Case cases[] = {
        {"mojibake.md", mojibake, "UTF-8", {dorvex_core::Warning::Encoding{"UTF-8", 2}}},
        {"clean.md", "Caf\xC3\xA9\n", "UTF-8", {}},
        {"legacy.md",
         "The price is 20\xA4 today and 30\xA4 tomorrow.\n",
         "ISO-8859-15",
         {dorvex_core::Warning::Encoding{"ISO-8859-15", 0}}},
    };
    fixtures::TempDir dir;
    images::UncachedImages images;
    for (const Case& c : cases) {
        const auto src = read(dir, c.name, c.content);
        auto out = convert_source(*src, ConvertOptions{}, ConvertContext{}, std::nullopt, images);
        ASSERT_TRUE(out.is_ok()) << c.name;
        // An exact comparison, so the clean file must give no warning at all, not merely a
        // different one.
        EXPECT_EQ(out.value().warnings, c.warnings) << c.name;
        EXPECT_EQ(out.value().facts.detected_encoding, c.detected) << c.name;
    }
    const auto src = read(dir, "mojibake.md", mojibake);
    EXPECT_NE(src->text.find("Caf\xC3\xA9"), std::string::npos);
    // C3 83 is the UTF-8 form of the letter that byte C3 stands for in the Western single-byte
    // encodings. Finding it would mean the accents had been read one byte at a time.
    EXPECT_EQ(src->text.find("\xC3\x83"), std::string::npos) << "read as a legacy encoding";
}

// Refusals are compared by the key of their error and not by its text, so the wording shown to
// users can change freely. The notebook and the PDF are built by hand with only a kind and an
// origin; no file exists at those paths.
TEST(ConvertSource, RefusalsAndPastedTitles) {
    fixtures::TempDir dir;
    images::UncachedImages images;
    source::LoadedSource notebook;
    notebook.kind = source::SourceKind::Notebook;
    notebook.origin = source::FileOrigin{"/x/a.ipynb"};
    EXPECT_EQ(events::error_code_key(
                  convert_source(notebook, ConvertOptions{}, ConvertContext{}, std::nullopt, images).error()),
              "notebook.damaged");

    // A PDF is refused by its kind: the source holds no content that could give it away.
    source::LoadedSource pdf;
    pdf.kind = source::SourceKind::Pdf;
    pdf.origin = source::FileOrigin{"/x/a.pdf"};
    EXPECT_EQ(events::error_code_key(
                  convert_source(pdf, ConvertOptions{}, ConvertContext{}, std::nullopt, images).error()),
              "engine.already_pdf");

    // A table whose widest record makes more cells than the template sets.
    const auto wide = read(dir, "wide.csv", std::string(1'000, ',') + "\nx\n");
    auto refused = convert_source(*wide, ConvertOptions{}, ConvertContext{}, std::nullopt, images);
    ASSERT_TRUE(refused.is_err());
    EXPECT_EQ(events::error_code_key(refused.error()), "engine.table_too_large");

    // Pasted text has no file name to tell its kind or title. It is taken for Markdown from its
    // content, and its title is its heading, although a paragraph comes before it.
    const auto pasted = source::pasted_text_source("Intro\n\n## Pasted notes\n\n- one\n- **two**\n", {});
    ASSERT_EQ(pasted->kind, source::SourceKind::Markdown);
    auto c = convert_source(*pasted, ConvertOptions{}, ConvertContext{}, std::nullopt, images);
    ASSERT_TRUE(c.is_ok());
    EXPECT_EQ(c.value().output.title, "Pasted notes");
    // Pasted text is not decoded from a file's bytes, so there is no encoding to report.
    EXPECT_EQ(c.value().facts.detected_encoding, std::nullopt);
    EXPECT_EQ(source::source_display_name(*pasted, Lang::En), "Pasted text");
}

TEST(ConvertSource, ImagesAloneAndInAMerge) {
    fixtures::TempDir dir;
    images::UncachedImages images;
    const auto png = source::read_source(dir.file("Pic.png", fixtures::kPng)).value();
    // Alone: no mark, numbered from 0, titled by the stem.
    auto alone = convert_source(*png, ConvertOptions{}, ConvertContext{}, std::nullopt, images);
    ASSERT_TRUE(alone.is_ok());
    // rfind with position 0 can match only at the start of the string, so a result of 0 means the
    // body begins with this call.
    EXPECT_EQ(alone.value().output.body.text.rfind("#dvx-image-page(\"/inputs/0.png\"", 0), 0u);
    EXPECT_EQ(alone.value().output.body.text.find("mark:"), std::string::npos);
    EXPECT_EQ(alone.value().output.title, "Pic");
    EXPECT_EQ(alone.value().facts.kind, source::SourceKind::Image);
    // In a merge: after the earlier files' inputs, with its mark.
    auto merged = convert_source(*png, ConvertOptions{}, ConvertContext{3, 2, Lang::En},
                                 MergeEntry{"Pic.png", {"Trip"}, 1}, images);
    ASSERT_TRUE(merged.is_ok());
    const std::string& body = merged.value().output.body.text;
    EXPECT_EQ(body.rfind("#dvx-image-page(\"/inputs/3.png\"", 0), 0u);
    // The comma after "Trip" is emitted even for a single entry, so the expected text has to
    // include it.
    EXPECT_NE(body.find("mark: (name: \"Pic.png\", level: 2, opens: (\"Trip\", ))"), std::string::npos)
        << body;
}

using dorvex_core::options::AutoToggle;
using dorvex_core::options::CsvDelimiter;
using dorvex_core::options::TableHeader;
using dorvex_core::options::TextStyle;
using dorvex_core::options::lyrics::LrcOrder;
using dorvex_core::options::lyrics::LrcTimestamps;

// Flattens all warnings into one string that a table row can hold, such as "json_not_formatted
// line=1 name=bad.json", with "; " between two warnings. The conversion's own warnings come before
// those of its output, and no warnings give an empty string.
std::string warning_texts(const Converted& c) {
    std::string out;
    auto add = [&](const dorvex_core::Warning& w) {
        const auto view = dorvex_core::warning_view::warning_view(w, Lang::En);
        if (!out.empty()) out += "; ";
        out += view.code;
        for (const auto& [k, v] : view.vars) out += " " + k + "=" + v;
    };
    for (const dorvex_core::Warning& w : c.warnings) add(w);
    for (const dorvex_core::Warning& w : c.output.warnings) add(w);
    return out;
}

// Builds one line of JSON: two keys give {"k0":"value","k1":"value"}. With `cut` the closing brace
// is left off, which makes the text invalid while it still looks like JSON.
std::string minified_json(int keys, bool cut) {
    std::string s = "{";
    for (int i = 0; i < keys; ++i) s += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"value\"";
    return cut ? s : s + "}";
}

// What each row of the text path reads, emits and reports.
TEST(ConvertSource, TextCodeTableLyrics) {
    const std::string esc = "\x1b";
    // Four things are to be removed: two colour codes, a window title ended by \x07, and a lone
    // \x01, which leaves "red done". The literal is split before "done" because a hex escape takes
    // in every hex digit after it, and would swallow the "d".
    const std::string coloured = esc + "[31mred " + esc + "[0m" + esc + "]0;title\x07\x01" + "done\n";
    const std::string markdownish = "# Title\n\n- one\n- two\n\n**bold** and `code` and [a link](x.md)\n";
    // The returned function keeps its own copy of `r`, as the parameter is gone by the time a row
    // calls it.
    auto set_read_as = [](ReadAs r) { return [r](ConvertOptions& o) { o.read_as = r; }; };
    // A row lists only what differs from the defaults below, which stand for facts that the kind
    // doesn't report and for no warnings.
    struct Case {
        std::string name;  // empty: pasted text
        std::string content;
        // Null leaves the default options as they are.
        std::function<void(ConvertOptions&)> set;
        source::SourceKind kind;
        std::optional<TextStyle> style = std::nullopt;
        // Three states: true when the text was re-indented, false when it was left as it is, and
        // nullopt where the question doesn't arise, as for Python or JSON with comments. 100 keys
        // re-indented make 102 lines, one for each key and one for each brace.
        std::optional<bool> pretty_json = std::nullopt;
        std::optional<bool> pretty_xml = std::nullopt;
        std::string warnings = "";
        // Left empty, this matches any body, since find returns 0 for an empty string.
        std::string body = "";  // a piece of the emitted body
        std::optional<std::string> delimiter = std::nullopt;
        std::optional<bool> header = std::nullopt;
    };
    using K = source::SourceKind;
    // Captured by value for the same reason as above: both parameters are gone when the row runs.
    const auto lrc_options = [](LrcTimestamps times, LrcOrder order) {
        return [=](ConvertOptions& o) {
            o.lrc_timestamps = times;
            o.lrc_order = order;
        };
    };
    // The positive offset moves the line two seconds earlier. The first tag, 1.00, would fall
    // below zero and is shown as 0:00.00, while the second, 9.00, becomes 7.00. In time order the
    // line appears twice, far enough apart to be two stanzas; in file order it appears once, with
    // its first time.
    const std::string song = "[ti:Song]\n[ar:Someone]\n[offset:+2000]\n[00:01.00][00:09.00]la\n";
    // Rows with the same name differ in content or options. The readme rows show when the Markdown
    // hint appears: for a .txt file nobody made a choice for, but not once the user asked for
    // text, and not for a .log. In bad.lrc three lines count as ignored, yet their text is kept,
    // as the expected "[length:y]" shows.
    const Case cases[] = {
        {"notes.txt",
         "Hello\n  world\n\n\nBye\n",
         nullptr,
         K::Text,
         TextStyle::Document,
         {},
         {},
         "",
         "#dvx-text-doc[#\"Hello\"#linebreak()"},
        {"app.log",
         coloured,
         nullptr,
         K::Text,
         TextStyle::Monospace,
         {},
         {},
         "control_chars_removed_color count=4",
         "#dvx-mono-text(\"red done\")"},
        {"notes.txt", "a\n", [](ConvertOptions& o) { o.text_style = TextStyle::Monospace; }, K::Text,
         TextStyle::Monospace},
        {"app.log", "a\n", [](ConvertOptions& o) { o.text_style = TextStyle::Document; }, K::Text,
         TextStyle::Document},
        {"readme.txt", markdownish, nullptr, K::Text, TextStyle::Document, {}, {}, "looks_like_markdown"},
        {"readme.txt", markdownish, set_read_as(ReadAs::Text), K::Text, TextStyle::Document},
        {"readme.log", markdownish, nullptr, K::Text, TextStyle::Monospace},
        {"readme.txt", markdownish, set_read_as(ReadAs::Markdown), K::Markdown},
        // Markdown read as text is decoded again, its colour codes removed.
        {"a.md",
         "words " + esc + "[1mbold" + esc + "[m\n",
         set_read_as(ReadAs::Text),
         K::Text,
         TextStyle::Document,
         {},
         {},
         "control_chars_removed_color count=2",
         "#\"words bold\""},
        {"a.md", "words\n", set_read_as(ReadAs::Text), K::Text, TextStyle::Document},
        {"empty.txt", "", nullptr, K::Text, TextStyle::Document, {}, {}, "", "#dvx-empty()"},
        {"",
         "plain pasted words",
         nullptr,
         K::Text,
         TextStyle::Document,
         {},
         {},
         "",
         "#\"plain pasted words\""},
        {"main.py",
         "print(1)\n",
         nullptr,
         K::Code,
         {},
         {},
         {},
         "",
         "#dvx-code-header(\"main.py\", \"Python \xc2\xb7 1 line\")"},
        {"Main.VB",
         "Dim a\nDim b\nDim c\n",
         nullptr,
         K::Code,
         {},
         {},
         {},
         "",
         "Visual Basic \xc2\xb7 3 lines"},
        {"x.json", minified_json(100, false), nullptr, K::Code, {}, true, {}, "", "JSON \xc2\xb7 102 lines"},
        {"x.JSON",
         minified_json(100, false),
         [](ConvertOptions& o) { o.pretty_json = AutoToggle::Off; },
         K::Code,
         {},
         false,
         {},
         "",
         "JSON \xc2\xb7 1 line"},
        // A JSON file that fails to re-indent says so.
        {"bad.json",
         minified_json(100, true),
         nullptr,
         K::Code,
         {},
         false,
         {},
         "json_not_formatted line=1 name=bad.json"},
        {"bad.json",
         minified_json(100, true),
         [](ConvertOptions& o) { o.pretty_json = AutoToggle::On; },
         K::Code,
         {},
         false,
         {},
         "json_not_formatted line=1 name=bad.json"},
        {"x.jsonc",
         minified_json(100, false),
         nullptr,
         K::Code,
         {},
         {},
         {},
         "",
         "JSON with comments \xc2\xb7 1 line"},
        {"c.yaml", "a: 1\n", nullptr, K::Code},
        {"feed.xml", "<a>\n  <b/>\n</a>\n", nullptr, K::Code, {}, {}, false, "", "XML \xc2\xb7 3 lines"},
        {"feed.xml",
         "<a>\n  <b/>\n</a>\n",
         [](ConvertOptions& o) { o.pretty_xml = AutoToggle::Off; },
         K::Code,
         {},
         {},
         false},
        // Tables: the delimiter and header used, quote marks that don't pair up.
        {"sales.csv",
         "Name,Qty\nAnn,3\nBo,12\n",
         nullptr,
         K::Table,
         {},
         {},
         {},
         "",
         "#dvx-csv(columns: 2, header: (\"Name\", \"Qty\", ), align: (auto, right, ),",
         ",",
         true},
        {"t.tsv",
         "a,b\tc\n1,2\t3\n",
         nullptr,
         K::Table,
         {},
         {},
         {},
         "",
         "#dvx-csv(columns: 2, header: (\"a,b\", \"c\", ),",
         "\t",
         true},
        {"t.TAB", "a;b\tc\n", nullptr, K::Table, {}, {}, {}, "", "header: none,", "\t", false},
        {"semi.csv",
         "a;b;c\n1;2;3\n4;5;6\n",
         nullptr,
         K::Table,
         {},
         {},
         {},
         "",
         "#dvx-csv(columns: 3,",
         ";",
         true},
        {"q.csv",
         "a,\"b\nc,d\n",
         nullptr,
         K::Table,
         {},
         {},
         {},
         "csv_quotes_ignored name=q.csv",
         "header: (\"a\", \"\\\"b\", ),",
         ",",
         true},
        {"opt.csv",
         "a,b;c\nd,e;f\n",
         [](ConvertOptions& o) {
             // A comma would also cut each of these lines into two fields, so the two columns
             // alone prove nothing. The delimiter reported in the facts is what shows that the
             // choice was followed.
             o.csv_delimiter = CsvDelimiter::Semicolon;
             // With No, the first record stays an ordinary row and the emitted header is none.
             o.table_header = TableHeader::No;
         },
         K::Table,
         {},
         {},
         {},
         "",
         "#dvx-csv(columns: 2, header: none,",
         ";",
         false},
        {"empty.csv", "", nullptr, K::Table, {}, {}, {}, "", "#dvx-empty()", ",", false},
        // Lyrics: the title, meta line and times as the options ask; a line
        // of two tags sung twice, or written once; the offset moves it.
        {"song.lrc",
         song,
         nullptr,
         K::Lyrics,
         {},
         {},
         {},
         "",
         "#dvx-lyrics(title: \"Song\", bookmark: true, meta: \"Someone\", credits: none, times: false, "
         "widest: "
         "\"\", stanzas: (((time: none, text: \"la\"), ), ((time: none, text: \"la\"), ), ))"},
        {"song.lrc",
         song,
         lrc_options(LrcTimestamps::Show, LrcOrder::File),
         K::Lyrics,
         {},
         {},
         {},
         "",
         "times: true, widest: \"0:00.00\", stanzas: (((time: \"0:00.00\", text: \"la\"), ), ))"},
        {"stem.lrc", "[00:01]la", nullptr, K::Lyrics, {}, {}, {}, "", "#dvx-lyrics(title: \"stem\","},
        {"bad.lrc",
         "[0:61]x\n[length:y]\n[offset:z]\nfine\n",
         nullptr,
         K::Lyrics,
         {},
         {},
         {},
         "lyrics_lines_ignored count=3",
         "text: \"[length:y]\""},
    };
    fixtures::TempDir dir;
    images::UncachedImages images;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " #" + std::to_string(n));
        // The row's number serves as a directory, so repeated names don't overwrite each other
        // while the file name itself, from which kind and title are taken, stays as written.
        source::SharedSource src = c.name.empty() ? source::pasted_text_source(c.content, {})
                                                  : read(dir, std::to_string(n) + "/" + c.name, c.content);
        // Counted for pasted rows too, so that the number in the trace is the row's index in the
        // table.
        ++n;
        ConvertOptions o;
        // Calling an empty std::function throws, so rows without a setter are skipped here.
        if (c.set) c.set(o);
        auto r = convert_source(*src, o, ConvertContext{}, std::nullopt, images);
        ASSERT_TRUE(r.is_ok()) << r.error().fmt();
        const Converted& got = r.value();
        EXPECT_EQ(got.facts.kind, c.kind);
        // The kind is reported both in the facts and in the output, and the two must agree, also
        // when the read_as option has changed it.
        EXPECT_EQ(got.output.kind, c.kind);
        EXPECT_EQ(got.facts.text_style, c.style);
        EXPECT_EQ(got.facts.pretty_json, c.pretty_json);
        EXPECT_EQ(got.facts.pretty_xml, c.pretty_xml);
        EXPECT_EQ(got.facts.table_delimiter, c.delimiter);
        EXPECT_EQ(got.facts.table_header, c.header);
        // Only rows with a name are files, and only files have an encoding that was detected.
        EXPECT_EQ(got.facts.detected_encoding.has_value(), !c.name.empty());
        EXPECT_EQ(warning_texts(got), c.warnings);
        EXPECT_NE(got.output.body.text.find(c.body), std::string::npos)
            << got.output.body.text.substr(0, 300);
    }
}

TEST(ConvertSource, TextAndCodeThroughTheTypesetter) {
    fixtures::TempDir dir;
    images::UncachedImages images;
    std::string stock = "Item,Count\n";
    // The header and 60 rows are more than one page holds, so the table has to continue on a
    // second.
    for (int i = 1; i <= 60; ++i) stock += "row " + std::to_string(i) + "," + std::to_string(i * 7) + "\n";
    struct Case {
        std::string name;
        std::string content;
        std::size_t pages;
        std::string title;
    };
    // The form feed in two.txt starts a new page, and a file of nothing but line ends still gives
    // one. Titles follow the kind: the stem for text and tables, the whole file name for code, and
    // the [ti:] tag for lyrics that have one.
    const Case cases[] = {
        {"notes.txt", "Hello\n  world\n\n\nBye\n", 1, "notes"},
        {"two.txt", "a\fb", 2, "two"},
        {"blank.log", "\n\n", 1, "blank"},
        {"main.py", "def f():\n\treturn 1\n", 1, "main.py"},
        {"stock.csv", stock, 2, "stock"},
        {"song.lrc", "[ti:Song]\n[00:01]one\n[00:02]two\n", 1, "Song"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source is a temporary that this test lets go at the end of the statement. What
        // convert_document returns is used after that, so it must not point into the source.
        auto in = convert_document(*read(dir, c.name, c.content), ConvertOptions{}, Lang::En, images);
        ASSERT_TRUE(in.is_ok()) << in.error().fmt();
        auto doc = typeset_document(std::move(in).value(), kSettings);
        ASSERT_TRUE(doc.is_ok()) << doc.error().fmt();
        EXPECT_EQ(doc.value().pages.size(), c.pages);
        EXPECT_EQ(doc.value().title, c.title);
        EXPECT_TRUE(doc.value().warnings.empty());
    }
    // Pasted text has no name to take a title from; here it only has to typeset.
    const auto pasted = source::pasted_text_source("plain pasted words\n", {});
    auto in = convert_document(*pasted, ConvertOptions{}, Lang::En, images);
    ASSERT_TRUE(in.is_ok()) << in.error().fmt();
    EXPECT_TRUE(typeset_document(std::move(in).value(), kSettings).is_ok());
}

}  // namespace
}  // namespace dorvex_engine::convert

namespace dorvex_engine::convert {
namespace {

// The budget binds only the tests below: the others may hold what they need.
const bool g_budget_open = [] {
    fuzz_budget::g_budget = std::numeric_limits<std::size_t>::max();
    return true;
}();

// Typesets with `new` allowed `extra` bytes more than it holds now, on one
// layout thread, so that allocations come in the same order every run.
morla_utils::Result<RenderedDoc, EngineError> typeset_within(TypesetInput in, std::size_t extra) {
    // Sets the limits on construction and lifts them on destruction, so they are lifted on every
    // way out of the function, an exception included.
    struct Limit {
        // This initializer runs before the constructor's body, so it saves the old thread count
        // before the body sets it to 1.
        std::size_t threads = morla_layout::layout_threads();
        explicit Limit(std::size_t bytes) {
            morla_layout::set_layout_threads(1);
            // The budget is a total and not an allowance, so what is held already is added. The
            // converted input was built before the call and is part of that, which leaves `bytes`
            // for the typesetter alone.
            fuzz_budget::g_budget = fuzz_budget::held() + bytes;
        }
        ~Limit() {
            // The budget is opened first, so that restoring the threads can't itself run out of
            // memory.
            fuzz_budget::g_budget = std::numeric_limits<std::size_t>::max();
            morla_layout::set_layout_threads(threads);
        }
    };
    // Needs a name: an unnamed Limit would be destroyed at the end of this statement, before the
    // typesetter runs.
    const Limit limit(extra);
    return typeset_document(std::move(in), kSettings);
}

// Reads and converts without a limit, since the callers pass its result as an argument and
// typeset_within sets the budget only after that. The source and the images end with this
// function, so the returned input has to stand on its own.
TypesetInput markdown_input(const fixtures::TempDir& dir, std::string_view md) {
    const auto src = read(dir, "Long.md", md);
    images::UncachedImages images;
    auto in = convert_document(*src, ConvertOptions{}, Lang::En, images);
    if (in.is_err()) ADD_FAILURE() << in.error().fmt();
    return std::move(in).value();
}

// One line of words, `bytes` long; another for each `seed`, so that no
// cached layout serves it.
std::string one_line(std::size_t bytes, std::size_t seed) {
    static constexpr std::string_view kWords[] = {"lorem ", "ipsum ", "dolor ", "sit ", "amet ", "elit "};
    std::string out = std::to_string(seed) + " ";
    // The words follow from `i` and `seed` alone, so a run can be repeated exactly: seed 1 begins
    // "1 ipsum dolor sit elit ". The i / 3 term shifts the order so that it doesn't simply cycle
    // through the six words. The loop stops at the first word that reaches the size, so the line
    // may be a few bytes longer than asked.
    for (std::size_t i = 0; out.size() < bytes; ++i) out += kWords[(i * 7 + i / 3 + seed) % 6];
    return out + "\n";
}

// A conversion compiled once, as dvx-convert compiles it (what a later pass
// no longer uses going as it goes), writes the PDF the caches kept for
// another compile write: lists long enough to run over pages (numbers,
// bullets, nested), headings the outline lists, footnotes; plain and
// tagged. Each compile starts from empty caches, so that neither is served
// by what the other left.
TEST(TypesetDocument, CompiledOnceWritesTheSamePdf) {
    std::string lists = "# Lists\n\n";
    for (int i = 1; i <= 240; ++i) {
        lists += std::to_string(i) + ". item " + std::to_string(i) + " of the list\n";
        if (i % 40 == 0) lists += "   - a bullet under it\n     1. and a number under that\n";
    }
    lists += "\n";
    for (int i = 0; i < 120; ++i) lists += "- bullet " + std::to_string(i) + "\n";
    std::string headings;
    for (int i = 1; i <= 60; ++i)
        headings += "# Part " + std::to_string(i) + "\n\n## Section " + std::to_string(i) +
                    ".1\n\nText of the section.\n\n### Under it\n\nMore text.\n\n";
    std::string footnotes;
    for (int i = 1; i <= 80; ++i)
        footnotes += "Paragraph " + std::to_string(i) + " with a note[^n" + std::to_string(i) +
                     "] and more words after it to fill the line.\n\n";
    // The notes are defined in a loop of their own, after all the paragraphs that refer to them.
    for (int i = 1; i <= 80; ++i) footnotes += "[^n" + std::to_string(i) + "]: Note " + std::to_string(i) + ".\n";
    struct Case {
        std::string_view name;
        // A reference, so the strings above have to outlive the table.
        const std::string& md;
    };
    const Case cases[] = {{"lists", lists}, {"headings", headings}, {"footnotes", footnotes}};
    fixtures::TempDir dir;
    for (const Case& c : cases) {
        for (const bool tagged : {false, true}) {
            auto pdf = [&](bool once) {
                // Caches are emptied before the mode is set, and again after the compile, so each
                // run does all its work itself.
                platform_memo::evict(0);
                platform_memo::set_single_compile(once);
                // Both runs read the same content under the same name, so that neither text nor
                // title can make the PDFs differ.
                const auto src = read(dir, "Doc.md", c.md);
                ConvertOptions options;
                options.pdf_ua = tagged;
                images::UncachedImages images;
                auto in = convert_document(*src, options, Lang::En, images);
                EXPECT_TRUE(in.is_ok());
                auto doc = typeset_document(std::move(in).value(), kSettings);
                // Switched off before the result is looked at, so that the early return below
                // can't leave the mode on for later tests.
                platform_memo::set_single_compile(false);
                platform_memo::evict(0);
                if (doc.is_err()) {
                    ADD_FAILURE() << c.name << ": " << doc.error().fmt();
                    // The lambda returns a string, so it can't use ASSERT. An empty string stands
                    // for failure.
                    return std::string();
                }
                // Over pages, so that a later pass has pages of the previous one to drop.
                EXPECT_GE(doc.value().pages.size(), 3u) << c.name;
                const auto bytes = doc.value().pdf->bytes();
                // Copied, because the PDF belongs to the document, which ends with the lambda.
                return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            };
            const std::string general = pdf(false);
            const std::string once = pdf(true);
            // Two failed runs would both give empty strings and compare equal; this keeps them
            // from passing for a match.
            EXPECT_GT(general.size(), 1000u) << c.name;
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both PDFs in full on a
            // mismatch. The sizes are enough to start from.
            EXPECT_TRUE(once == general) << c.name << (tagged ? " tagged" : "") << ": " << once.size()
                                         << " bytes against " << general.size();
        }
    }
}

// Memory running out while a document is read or laid out fails that
// document with the typesetter's error (or the evaluator's), wherever it
// runs out, and the next one typesets. (Four megabytes of text are read and
// evaluated in about 12 MiB and laid out in about 54.)
TEST(TypesetDocument, MemoryRunningOutFailsTheDocument) {
    fixtures::TempDir dir;
    // A small document first fills the caches with the theme, so that the limits below are spent
    // on the document and not on that setup.
    ASSERT_TRUE(typeset_document(markdown_input(dir, "warm *up*\n"), kSettings).is_ok());
    const EngineError stopped = EngineError::render(std::string(TYPESETTER_STOPPED));
    // 24 MiB lies between the 12 that reading and evaluating take and the 54 that layout takes, so
    // memory runs out during layout and the error must be the typesetter's.
    const auto out = typeset_within(markdown_input(dir, one_line(4 << 20, 1)), 24 << 20);
    ASSERT_TRUE(out.is_err());
    EXPECT_EQ(out.error(), stopped);
    // Each limit meets the document at another allocation.
    std::size_t seed = 100;
    // Twelve limits, from 1 to 12 MiB, on about 200 KiB of text. The seed grows with each one, so
    // no run is served by the layout of the one before.
    for (std::size_t mib = 1; mib <= 12; ++mib) {
        const auto r = typeset_within(markdown_input(dir, one_line(200 << 10, ++seed)), mib << 20);
        // A limit may be large enough for the document, and success is then a valid outcome. What
        // is checked is that any failure is one of the two expected errors.
        if (r.is_ok()) continue;
        const std::string text = r.error().fmt();
        EXPECT_TRUE(r.error() == stopped || text.ends_with(": out of memory")) << mib << " MiB: " << text;
    }
    // The budget is open again here, so a failure could only come from something the earlier runs
    // left behind.
    const auto next = typeset_document(markdown_input(dir, "after *it*\n"), kSettings);
    EXPECT_TRUE(next.is_ok()) << next.error().fmt();
}

// Memory running out while the theme's parts are evaluated leaves nothing
// behind that fails the documents after it: the evaluator's "out of memory"
// would be kept with the evaluation, and met again by every later document
// that uses the part.
TEST(TypesetDocument, RunningOutLeavesNothingBehind) {
    // The theme is evaluated again, under the limits below.
    platform_memo::evict(0);
    // The number in the HTML comment makes each document's text different while the rest stays the
    // same. Formula, code block and table are there to make the document use several parts of the
    // theme.
    const auto doc = [](std::size_t n) {
        return "<!-- " + std::to_string(n) +
               " -->\n# Title\n\nText with $x^2 + \\frac{a}{b}$ and `code`.\n\n" +
               "```python\ndef f(x):\n    return x * 2  # twice\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";
    };
    fixtures::TempDir dir;
    bool evaluator_ran_out = false;
    // Sixteen limits, from 256 KiB to 4 MiB in steps of 256 KiB, so that memory runs out at
    // different points of the evaluation.
    for (std::size_t kib = 256; kib <= 4096; kib += 256) {
        const auto r = typeset_within(markdown_input(dir, doc(kib)), kib << 10);
        evaluator_ran_out = evaluator_ran_out || (r.is_err() && r.error().fmt().ends_with(": out of memory"));
    }
    // Without this the test could pass without having tested anything: at least one limit has to
    // have struck while the evaluator was at work.
    ASSERT_TRUE(evaluator_ran_out);
    // Uses the same theme parts as the runs that failed, with a number none of them had. It
    // typesets only if no failed evaluation was kept.
    const auto next = typeset_document(markdown_input(dir, doc(0)), kSettings);
    EXPECT_TRUE(next.is_ok()) << next.error().fmt();
}

// A line of megabytes is laid out a piece at a time: its layout takes about
// 14 bytes for each of its bytes, not a few hundred.
TEST(TypesetDocument, OneLongLineTypesetsInBoundedMemory) {
    fixtures::TempDir dir;
    ASSERT_TRUE(typeset_document(markdown_input(dir, "warm *up*\n"), kSettings).is_ok());
    // At 14 bytes for each byte, 4 MiB of text need about 56 MiB, well within the 128 allowed. At
    // 300 bytes for each they would need about 1,200 MiB and fail. Seed 2 keeps the text apart
    // from the line of the same size made with seed 1.
    const auto out = typeset_within(markdown_input(dir, one_line(4 << 20, 2)), 128 << 20);
    ASSERT_TRUE(out.is_ok()) << out.error().fmt();
    // More than 500 pages show that the long line was really laid out and not cut short to save
    // memory.
    EXPECT_GT(out.value().pages.size(), 500u);
}

}  // namespace
}  // namespace dorvex_engine::convert
