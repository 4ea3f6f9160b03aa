// Reading sources: kinds, limits, refusals and what a pasted source holds.
#include "dorvex_engine/source.hpp"

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dorvex_engine/error_view.hpp"
#include "dorvex_engine/intake.hpp"
#include "dorvex_engine/paste.hpp"
#include "fixtures.hpp"

namespace dorvex_engine::source {
namespace {

using fixtures::TempDir;

std::string code_of(const SourceResult& r) {
    return r.is_ok() ? "ok" : std::string(events::error_code_key(r.error()));
}

TEST(ReadSource, KindsAndRefusals) {
    TempDir dir;
    // The length is given because the literal holds a NUL, at which a plain conversion would stop
    // after ab.
    const std::string zero_head("ab\0cd", 5);
    const std::string plist_xml = "<?xml version=\"1.0\"?><plist><dict/></plist>";
    // Two colour codes, a title sequence ended by BEL and a lone \x01. The literal is split
    // because d is a hex digit and would be taken into the \x01 escape.
    const std::string log =
        "\x1b[31mred \x1b[0m\x1b]0;title\x07\x01"
        "done\n";
    struct Case {
        std::string name;
        std::string content;
        std::string code;
        std::string text = "";  // the extension of a refusal, or the text read
        SourceKind kind = SourceKind::Markdown;
    };
    // The name decides first and the content settles the rest. The bytes with a NUL are fine as
    // a.md, where the NUL is dropped, but unknown without a known extension. The .config file with
    // XML is Code and the one with key=value is Text; docx and HEIC are excluded by extension.
    // CRLF and a lone CR both come out as LF.
    const Case cases[] = {
        {"Notes.MD", "# Hello\n", "ok", "# Hello\n"},
        {"a.md", zero_head, "ok", "abcd"},
        {"crlf.md", "a\r\nb\n", "ok", "a\nb\n"},
        // Past the head that decides the kind, clean and not.
        {"long.md", std::string(70'000, 'x'), "ok", std::string(70'000, 'x')},
        {"long-cr.md", std::string(70'000, 'y') + "\r", "ok", std::string(70'000, 'y') + "\n"},
        {"noext", zero_head, "engine.unknown"},
        {"noext2", "plain words\n", "ok", "plain words\n", SourceKind::Text},
        {"a.txt", "", "ok", "", SourceKind::Text},
        {"a.", "words", "ok", "words", SourceKind::Text},
        {"data.foo", "words", "ok", "words", SourceKind::Text},
        {"data.foo2", zero_head, "engine.unknown"},
        {"app.LOG", log, "ok", "red done\n", SourceKind::Text},
        {"w.docx", "PK", "engine.excluded"},
        {"p.HEIC", "x", "engine.excluded"},
        {"s.csv", "a,b\n", "ok", "a,b\n", SourceKind::Table},
        {"s.TSV", "a\tb\r\n", "ok", "a\tb\n", SourceKind::Table},
        {"s.tab", "a\tb\n", "ok", "a\tb\n", SourceKind::Table},
        {"song.lrc", "[00:01.00]la\n", "ok", "[00:01.00]la\n", SourceKind::Lyrics},
        {"app.config", "<a/>", "ok", "<a/>", SourceKind::Code},
        {"key.config", "key=value", "ok", "key=value", SourceKind::Text},
        {"x.plist", plist_xml, "ok", plist_xml, SourceKind::Code},
        {"main.PY", "print(1)\r\n", "ok", "print(1)\n", SourceKind::Code},
        {"Photo.JPG", "not an image", "engine.not_an_image"},
        {"b.ipynb", "{}", "notebook.damaged"},
        {"c.epub", "PK", "zip.damaged"},
        {".md", "# x", "ok", "# x", SourceKind::Text},  // its only dot is first: no extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SourceResult r = read_source(dir.file(c.name, c.content));
        ASSERT_EQ(code_of(r), c.code) << (r.is_err() ? r.error().fmt() : "");
        if (r.is_ok()) {
            EXPECT_EQ(r.value()->kind, c.kind);
            EXPECT_EQ(r.value()->text, c.text);
            ASSERT_TRUE(r.value()->decoded);
            EXPECT_EQ(r.value()->file_bytes(), c.content);
            // The original bytes stay available beside the cleaned text, and this flag says that
            // the two are equal: true for Notes.MD, false for crlf.md, whose CRLF became LF.
            EXPECT_EQ(r.value()->decoded->bytes_are_text, c.text == c.content);
            EXPECT_EQ(*r.value()->path(), dir.path() / c.name);
            // Plain text always says how many colour codes it lost.
            EXPECT_EQ(r.value()->colour_codes.has_value(), c.kind == SourceKind::Text);
        } else if (!c.text.empty()) {
            EXPECT_EQ(r.error().text, c.text);
        }
    }
    const SharedSource coloured = read_source(dir.file("colour.log", log)).value();
    // The three sequences are the colour codes; the lone \x01 brings the removed controls to 4.
    EXPECT_EQ(coloured->colour_codes, 3u);
    EXPECT_EQ(coloured->removed_controls, 4u);
    EXPECT_EQ(read_source(dir.file("clean.log", "ok\n")).value()->colour_codes, 0u);
    // Escapes stay in the other kinds' text until their control step.
    const SharedSource md = read_source(dir.file("colour.md", log)).value();
    EXPECT_EQ(md->colour_codes, std::nullopt);
    // In a Markdown file just the ESC, BEL and \x01 bytes go, so the rest of each sequence stays
    // as text.
    EXPECT_EQ(md->text, "[31mred [0m]0;titledone\n");
    // The files are empty, so the hint comes from the extension alone.
    EXPECT_EQ(read_source(dir.file("w2.docx", "")).error().hint_key, "kind.hint.office");
    EXPECT_EQ(read_source(dir.file("p2.heic", "")).error().hint_key, "kind.hint.photo");
    EXPECT_EQ(read_source(dir.file("z.md", std::string(3, '\0'))).value()->removed_controls, 3u);
}

TEST(ReadSource, SizeLimitsAreInclusive) {
    TempDir dir;
    // A sparse file has the length without the written content, which reads back as NULs and keeps
    // a test at the limit cheap.
    const SourceResult at = read_source(dir.sparse("big.md", MAX_FILE_BYTES));
    ASSERT_TRUE(at.is_ok()) << at.error().fmt();
    EXPECT_TRUE(at.value()->large);
    EXPECT_EQ(at.value()->file_bytes().size(), MAX_FILE_BYTES);

    const SourceResult over = read_source(dir.sparse("bigger.md", MAX_FILE_BYTES + 1));
    ASSERT_EQ(code_of(over), "engine.too_large");
    EXPECT_EQ(over.error().count, MAX_FILE_BYTES + 1);
    EXPECT_EQ(over.error().max, MAX_FILE_BYTES);

    // Notebooks have their own limit; a name whose only dot is first has no
    // extension and the common limit.
    EXPECT_EQ(code_of(read_source(dir.sparse("n.ipynb", MAX_NOTEBOOK_BYTES))), "notebook.damaged");
    EXPECT_EQ(code_of(read_source(dir.sparse("m.IPYNB", MAX_NOTEBOOK_BYTES + 1))), "notebook.too_large");
    EXPECT_EQ(code_of(read_source(dir.sparse(".ipynb", MAX_FILE_BYTES + 1))), "engine.too_large");

    // The large flag starts one byte above LARGE_FILE_BYTES, not at it.
    EXPECT_FALSE(read_source(dir.sparse("l.md", LARGE_FILE_BYTES)).value()->large);
    EXPECT_TRUE(read_source(dir.sparse("l2.md", LARGE_FILE_BYTES + 1)).value()->large);
}

TEST(ReadSource, OnlyRegularFilesAndNeverPastTheCheckedSize) {
    TempDir dir;
    const std::string fifo = (dir.path() / "pipe.md").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link leads to a character device that would give zeros without end.
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.md");
    std::filesystem::create_directory(dir.path() / "folder.md");
    // A FIFO without a writer and an endless device, read at once: both are
    // refused at once instead of blocking or filling memory.
    auto a = std::async(std::launch::async, [&] { return read_source(fifo); });
    auto b = std::async(std::launch::async, [&] { return read_source((dir.path() / "zero.md").string()); });
    ASSERT_EQ(a.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(b.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(code_of(a.get()), "engine.read");
    EXPECT_EQ(code_of(b.get()), "engine.read");
    EXPECT_EQ(code_of(read_source((dir.path() / "folder.md").string())), "engine.read");

    const SourceResult missing = read_source((dir.path() / "gone.md").string());
    ASSERT_EQ(code_of(missing), "engine.read");
    // The cause from the system is kept, so a missing file can be told from other engine.read
    // failures.
    EXPECT_EQ(missing.error().os_error, std::errc::no_such_file_or_directory);

    // A file whose size says 0 but that has content is read as empty.
    std::filesystem::create_symlink("/proc/self/status", dir.path() / "status.md");
    // Reading stops at the size found by the check, so later growth can't pass the limit.
    const SourceResult proc = read_source((dir.path() / "status.md").string());
    ASSERT_TRUE(proc.is_ok());
    EXPECT_EQ(proc.value()->text, "");
}

TEST(ReadSource, UnpackedEbookFolder) {
    TempDir dir;
    dir.file("book.epub/mimetype", "application/epub+zip");
    dir.file("book.epub/META-INF/container.xml", "<container/>");
    dir.file("half.epub/mimetype", "application/epub+zip");
    EXPECT_TRUE(is_unpacked_epub((dir.path() / "book.epub").string()));
    EXPECT_FALSE(is_unpacked_epub((dir.path() / "half.epub").string()));
    // A link to a real book folder doesn't count as one.
    std::filesystem::create_directory_symlink(dir.path() / "book.epub", dir.path() / "link.epub");
    EXPECT_FALSE(is_unpacked_epub((dir.path() / "link.epub").string()));
    // Read as a book: this one's container names no package.
    const SourceResult r = read_source((dir.path() / "book.epub").string());
    // folder.md gives engine.read; this code shows that the folder got as far as the book reader.
    ASSERT_EQ(code_of(r), "ebook.damaged");
}

TEST(ReadSource, Names) {
    EXPECT_EQ(file_extension("/a/data.tar.csv"), "csv");
    // A dot at the start of the name opens no extension, and a dot in a parent folder doesn't
    // count.
    EXPECT_EQ(file_extension("/a/.csv"), std::nullopt);
    EXPECT_EQ(file_extension("/a/.."), std::nullopt);
    EXPECT_EQ(file_extension("/a/b.c/name"), std::nullopt);
    EXPECT_EQ(file_stem("/a/report.final.md"), "report.final");
    EXPECT_EQ(file_stem("/a/.profile"), ".profile");
    // The invalid byte becomes U+FFFD, which is EF BF BD in UTF-8. The literals are split so that
    // b isn't read as part of the hex escape.
    EXPECT_EQ(lossy_text("a\xff"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(ReadingSteps, ImagesAndTables) {
    // read_image works on the bytes it is given, so /x/Photo.JPG needn't exist; the path supplies
    // the extension, reported in lower case.
    const SourceResult not_image = read_image("/x/Photo.JPG", Bytes(std::vector<std::uint8_t>{'n', 'o'}));
    ASSERT_EQ(code_of(not_image), "engine.not_an_image");
    EXPECT_EQ(not_image.error().text, "jpg");

    const std::vector<std::uint8_t> png(fixtures::kPng.begin(), fixtures::kPng.end());
    const SourceResult image = read_image("/x/p.png", Bytes(png));
    ASSERT_TRUE(image.is_ok());
    EXPECT_EQ(image.value()->kind, SourceKind::Image);
    EXPECT_FALSE(image.value()->large);
    ASSERT_TRUE(image.value()->image);
    EXPECT_EQ(image.value()->image->probe.images.at(0).width, 2);

    const SourceResult pasted = paste::pasted_image_source(Bytes(std::vector<std::uint8_t>{'x'}), {});
    ASSERT_EQ(code_of(pasted), "engine.image_unreadable");
    EXPECT_EQ(pasted.error().text, "not PNG");
    EXPECT_TRUE(
        std::holds_alternative<PastedOrigin>(paste::pasted_image_source(Bytes(png), {}).value()->origin));

    // The first line counts as a record too: three lines give 3.
    EXPECT_EQ(table_record_count("/x/t.csv", "a,b\n1,2\n3,4\n"), 3u);
    EXPECT_EQ(table_record_count("/x/t.tsv", "a\tb\n1\t2\n"), 2u);
}

TEST(Paste, TextLimitKindAndName) {
    const std::string at_limit(MAX_PASTE_BYTES, 'a');
    EXPECT_TRUE(paste::paste_source(paste::PastedText{at_limit, {}}).is_ok());
    const SourceResult over = paste::paste_source(paste::PastedText{at_limit + "a", {}});
    ASSERT_EQ(code_of(over), "paste.too_large");
    EXPECT_EQ(over.error().max, MAX_PASTE_BYTES);

    // 2026-03-06 23:30 UTC is 00:30 on the 7th at +01:00.
    const PasteTime at{1'772'839'800, 0, 3600};
    // Taking the day before adding the 3600 seconds would give 2026-03-06.
    EXPECT_EQ(paste::paste_date(at), "2026-03-07");
    const SharedSource md = pasted_text_source("# Shopping list\n\n- eggs\n- milk\n", at);
    EXPECT_EQ(md->kind, SourceKind::Markdown);
    EXPECT_EQ(std::get<PastedOrigin>(md->origin).heading, "Shopping list");
    EXPECT_EQ(paste::pasted_default_name(*md, dorvex_core::i18n::Lang::En), "Shopping list");

    const SharedSource plain = pasted_text_source("just\x01 words", at);
    EXPECT_EQ(plain->kind, SourceKind::Text);
    EXPECT_EQ(plain->text, "just words");
    EXPECT_EQ(plain->removed_controls, 1u);
    // Pasted text comes with no file bytes, so there is nothing decoded to keep.
    EXPECT_FALSE(plain->decoded);
    // An image has no heading, so its name is built from the local date.
    EXPECT_EQ(paste::pasted_default_name(
                  *paste::pasted_image_source(
                       Bytes(std::vector<std::uint8_t>(fixtures::kPng.begin(), fixtures::kPng.end())), at)
                       .value(),
                  dorvex_core::i18n::Lang::En),
              "Pasted image 2026-03-07");
}

}  // namespace
}  // namespace dorvex_engine::source

namespace dorvex_engine::source {
namespace {

// A 2 x 1 BMP of 24 bits, bottom-up: a red pixel and a blue one.
std::string tiny_bmp() {
    std::string b = "BM";
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto le16 = [&](std::uint16_t v) {
        b.push_back(static_cast<char>(v));
        b.push_back(static_cast<char>(v >> 8));
    };
    // 14 bytes of file header, 40 of info header and 8 of pixels make 62; the pixels start at 54.
    le32(14 + 40 + 8);
    le32(0);
    le32(14 + 40);
    le32(40);
    le32(2);
    // A positive height means that the rows run from the bottom up.
    le32(1);
    le16(1);
    le16(24);
    // The six fields left in the 40-byte header, with 0 for no compression.
    for (int i = 0; i < 6; ++i) le32(0);
    // Pixels are stored as blue, green, red, so 00 00 ff is red. Two pixels take 6 bytes and a row
    // is padded to a multiple of 4, hence the last two. The length is given because the text
    // starts with a NUL.
    b += std::string("\x00\x00\xff\xff\x00\x00\x00\x00", 8);
    return b;
}

TEST(ReadSource, BmpFilesLiveOnAsTheirPngPages) {
    TempDir dir;
    const SourceResult bmp = read_source(dir.file("two.bmp", tiny_bmp()));
    ASSERT_TRUE(bmp.is_ok()) << bmp.error().fmt();
    ASSERT_TRUE(bmp.value()->image);
    const ImagePayload& payload = *bmp.value()->image;
    // The BMP bytes are not kept beside the PNG page, so the page is what gets counted.
    EXPECT_TRUE(payload.bytes.empty());
    ASSERT_EQ(payload.probe.images.size(), 1u);
    EXPECT_EQ(intake::loaded_bytes(*bmp.value()), payload.probe.images[0].data.size());
    // A PNG's page is the file's own buffer, counted once.
    const SourceResult png = read_source(dir.file("one.png", fixtures::kPng));
    ASSERT_TRUE(png.is_ok());
    // Counting both the file and its page would give twice this size.
    EXPECT_EQ(intake::loaded_bytes(*png.value()), fixtures::kPng.size());
}

}  // namespace
}  // namespace dorvex_engine::source
