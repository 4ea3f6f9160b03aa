// EPUB books: the reader's services, opening a book, labels and the
// contents placed as marks, and the emission of whole books.
#include "dorvex_emit/formats/epub.hpp"

#include <gtest/gtest.h>

#include "book_support.hpp"
#include "formats/epub/state.hpp"
#include "morla_syntax/node.hpp"
#include "morla_syntax/parser.hpp"

namespace dorvex_emit::formats::epub {
namespace {

using html::TocMark;
using testing::map_book;

// Tests the EPUB reader from its small services up to whole emitted books, mostly on books held as
// maps from path to content. The builders opf, xhtml, epub3 and book_of make such maps, map_book
// turns one into a file set, open_epub reads that into a Book, and emit renders it and parses the
// result before a test looks at the text. The label and contents tests skip the book and fill an
// EpubState by hand, in the order paths, labels, marks. The utf16 helper writes no byte order
// mark, so callers put one in front where entry_text needs it.
std::string utf16(std::u16string_view s, bool big) {
    std::string out;
    for (char16_t c : s) {
        // For ü (0x00FC) hi is 00 and lo is FC, which gives FC 00 in little-endian order and 00 FC
        // in big-endian order.
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += big ? hi : lo;
        out += big ? lo : hi;
    }
    return out;
}

TEST(EpubServices, ReadingOrder) {
    Package p;
    // The id a is listed twice and the first item wins, so dup.xhtml never appears in the result.
    p.manifest = {{"a", "a.xhtml", "a.xhtml", "", ""},
                  {"b", "b.xhtml", "b.xhtml", "", ""},
                  {"c", "c.xhtml", "c.xhtml", "", ""},
                  {"a", "dup.xhtml", "dup.xhtml", "", ""}};
    // The entry gone has no manifest item and is dropped without an error. The non-linear b moves
    // behind c, although the spine names it earlier.
    p.spine = {{"a", true}, {"b", false}, {"gone", true}, {"c", true}};
    std::vector<std::pair<std::string, bool>> got;
    for (const ReadingEntry& r : reading_order(p)) got.emplace_back(r.item->href, r.linear);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{
                       {"a.xhtml", true}, {"c.xhtml", true}, {"b.xhtml", false}}));
    // A spine whose only id is not in the manifest gives an empty order.
    EXPECT_TRUE(reading_order(Package{{}, {{"a", true}}}).empty());
}

TEST(EpubServices, FirstTocHref) {
    TocEntry grandchild{"g", {}, "g.xhtml", "x"};
    TocEntry first{"first", {grandchild}, std::nullopt, std::nullopt};
    TocEntry second{"second", {}, "s.xhtml", std::nullopt};
    // Neither top nor first has a target of its own, so the search goes depth first and finds
    // g.xhtml under first before it gets to second.
    TocEntry top{"top", {first, second}, std::nullopt, std::nullopt};
    EXPECT_EQ(first_toc_href(top), (TocHref{"g.xhtml", "x"}));
    EXPECT_EQ(first_toc_href(second), (TocHref{"s.xhtml", std::nullopt}));
    EXPECT_EQ(first_toc_href(TocEntry{"none", {}, std::nullopt, std::nullopt}), std::nullopt);
}

TEST(EpubServices, Utf16AndEntryText) {
    // The lengths are given because the strings hold zero bytes, which would end a plain literal
    // early. D83D DE00 is a surrogate pair and becomes one character; a lone half becomes U+FFFD
    // and the unit after it is kept; an odd last byte is dropped. The A after U+FFFD is a literal
    // of its own, since \xBDA would be read as one hex escape.
    const std::pair<std::string, std::string> le[] = {
        {std::string("\x41\x00\x3D\xD8\x00\xDE", 6), "A\xF0\x9F\x98\x80"},
        {std::string("\x00\xD8\x41\x00", 4),
         "\xEF\xBF\xBD"
         "A"},
        {std::string("\x00\xDC", 2), "\xEF\xBF\xBD"},
        {std::string("\x41", 1), ""},
        {std::string("\x41\x00\x42", 3), "A"},
    };
    for (const auto& [in, out] : le) EXPECT_EQ(decode_utf16(false, in), out);
    EXPECT_EQ(decode_utf16(true, std::string("\x00\x41\xD8\x3D\xDE\x00", 6)), "A\xF0\x9F\x98\x80");
    // A byte order mark chooses the decoding and does not stay in the text; without one the bytes
    // pass through unchanged.
    EXPECT_EQ(entry_text("\xEF\xBB\xBF<p/>"), "<p/>");
    EXPECT_EQ(entry_text("\xFF\xFE" + utf16(u"Grüße", false)), "Grüße");
    EXPECT_EQ(entry_text("\xFE\xFF" + utf16(u"Grüße", true)), "Grüße");
    EXPECT_EQ(entry_text("plain"), "plain");
}

TEST(EpubServices, ZipDamagedAndPaths) {
    const ReadError e = zip_damaged("OEBPS/ch1.xhtml", "corrupt deflate stream");
    EXPECT_EQ(e.kind, ReadError::ZipDamaged);
    EXPECT_EQ(e.text, "OEBPS/ch1.xhtml: corrupt deflate stream");
    // Each href is resolved against the folder of the file that holds it, and percent escapes are
    // decoded. From OEBPS the first .. reaches the root and the second leaves the book, which
    // gives no path. A leading slash means the book's root, not the file system's.
    const std::tuple<std::string, std::string, std::optional<std::string>> cases[] = {
        {"OEBPS", "text/a.xhtml", "OEBPS/text/a.xhtml"},
        {"OEBPS/text", "../images/a%20b.png", "OEBPS/images/a b.png"},
        {"", "./a.xhtml", "a.xhtml"},
        {"OEBPS", "../../etc/passwd", std::nullopt},
        {"", "../a", std::nullopt},
        {"OEBPS", "/abs.xhtml", "abs.xhtml"},
    };
    for (const auto& [folder, href, out] : cases) EXPECT_EQ(resolve_in_book(folder, href), out) << href;
}

TEST(EpubServices, ChaptersReadAsXhtmlOrHtml) {
    // Names as written; the ids of html and body kept apart.
    ChapterTree t = read_chapter(
        "<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml' "
        "id='top'><head><title>x</title></head>"
        "<body id='b'><P id='p'>a &amp; b</P><svg xmlns='http://www.w3.org/2000/svg' "
        "xmlns:xlink='http://www.w3.org/1999/xlink'><image xlink:href='i.png'/></svg></body></html>");
    EXPECT_TRUE(t.xml);
    ASSERT_EQ(t.body.size(), 2u);
    // XML names are case-sensitive, so P stays a capital letter; an HTML parser would have lowered
    // it.
    EXPECT_EQ(t.body[0].name(), "P");
    EXPECT_EQ(t.body[0].children[0].text, "a & b");
    EXPECT_EQ(t.body[1].children[0].attrs[0].name, "xlink:href");
    // The ids of html and body come in that order and are left out of chapter_ids, which sees just
    // the body's content.
    EXPECT_EQ(t.outer_ids, (std::vector<std::string>{"top", "b"}));
    EXPECT_EQ(chapter_ids(t.body), (std::vector<std::string>{"p"}));
    // The size counts decoded text: "a & b" is 5 characters. The head's title and the svg image
    // add nothing.
    EXPECT_EQ(chapter_text_size(t.body), 5u);

    // A decoded UTF-16 chapter still declares UTF-16.
    t = read_chapter(entry_text(
        "\xFF\xFE" +
        utf16(u"<?xml version='1.0' encoding='UTF-16'?><html><body><p>Grüße</p></body></html>", false)));
    // The bytes are UTF-8 by now, so the encoding named in the XML declaration must not be applied
    // a second time.
    EXPECT_TRUE(t.xml);
    ASSERT_EQ(t.body.size(), 1u);
    EXPECT_EQ(t.body[0].children[0].text, "Grüße");

    // Not XML: the HTML5 parser, as a document.
    t = read_chapter("<html><body id=b><p>one<p>two &amp; <br></body></html>");
    // The unquoted attribute and the unclosed p elements are not XML. The HTML parser ends the
    // first p where the second starts, which gives two body nodes, and the body's id is still
    // collected.
    EXPECT_FALSE(t.xml);
    EXPECT_EQ(t.body.size(), 2u);
    EXPECT_EQ(t.outer_ids, (std::vector<std::string>{"b"}));

    // Past the HTML pre-scan's bounds: the text alone.
    std::string deep;
    // With 100,000 open elements no tree is built: the chapter comes back as a single text node,
    // with the entity decoded and the script's content left out.
    for (int i = 0; i < 100000; ++i) deep += "<div>";
    deep += "deep &amp; down<script>no</script>";
    t = read_chapter(deep);
    ASSERT_EQ(t.body.size(), 1u);
    ASSERT_TRUE(t.body[0].is_text);
    EXPECT_EQ(html::collapse_ascii_whitespace(t.body[0].text), "deep & down");
}

// ---- opening ----

const std::string kContainer =
    "<?xml version='1.0'?><container version='1.0' xmlns='urn:oasis:names:tc:opendocument:xmlns:container'>"
    "<rootfiles><rootfile full-path='OEBPS/content.opf' media-type='application/oebps-package+xml'/>"
    "<rootfile full-path='other.opf'/></rootfiles></container>";

// Builds a package document from ready-made XML fragments. spine_attrs is appended straight after
// "<spine", so a value has to start with a space, as in " toc='ncx'". Without a meta argument the
// book is titled Book.
std::string opf(std::string_view manifest, std::string_view spine,
                std::string_view meta = "<dc:title>Book</dc:title>", std::string_view spine_attrs = "") {
    return "<?xml version='1.0'?><package xmlns='http://www.idpf.org/2007/opf' version='3.0'>"
           "<metadata xmlns:dc='http://purl.org/dc/elements/1.1/'>" +
           std::string(meta) + "</metadata><manifest>" + std::string(manifest) + "</manifest><spine" +
           std::string(spine_attrs) + ">" + std::string(spine) + "</spine></package>";
}

// Wraps a body fragment into a full XML chapter. The epub prefix is declared here because the
// contents pages built with this helper use epub:type.
std::string xhtml(std::string_view body) {
    return "<?xml version='1.0' encoding='utf-8'?><html xmlns='http://www.w3.org/1999/xhtml' "
           "xmlns:epub='http://www.idpf.org/2007/ops'><head><title>t</title></head><body>" +
           std::string(body) + "</body></html>";
}

// A small valid book with traps in it: two titles, a landmarks list ahead of the real contents, a
// contents link in the wrong case and a non-linear second chapter. It is returned by value, so a
// test can damage its own copy.
std::map<std::string, std::string> epub3() {
    return {
        {"mimetype", "application/epub+zip"},
        {"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf",
         opf("<item id='nav' href='nav.xhtml' properties='nav' media-type='application/xhtml+xml'/>"
             "<item id='a' href='text/a.xhtml' media-type='application/xhtml+xml'/>"
             "<item id='b' href='text/b.xhtml' media-type='application/xhtml+xml'/>",
             "<itemref idref='a'/><itemref idref='b' linear='no'/>",
             "<dc:title>  The\n Book </dc:title><dc:title>Second</dc:title>"
             "<meta property='rendition:layout'>pre-paginated</meta>")},
        {"OEBPS/nav.xhtml",
         xhtml("<nav epub:type='landmarks'><ol><li><a href='text/b.xhtml'>Wrong</a></li></ol></nav>"
               "<nav epub:type='toc'><ol><li><span>Part One</span><ol><li><a href='text/a.xhtml'>Chapter "
               "Alpha</a></li><li><a href='text/a.xhtml#s2'>Section <b>Two</b></a></li></ol></li>"
               "<li><a href='TEXT/B.XHTML'>Chapter Beta</a></li></ol></nav>")},
        {"OEBPS/text/a.xhtml", xhtml("<h1 id='top'>Alpha</h1><p>One</p><h2 id='s2'>Two</h2><p id='p'>x</p>")},
        {"OEBPS/text/b.xhtml", xhtml("<p>Beta</p>")},
    };
}

TEST(EpubOpen, Epub3) {
    auto files = map_book(epub3());
    auto opened = open_epub(files);
    ASSERT_TRUE(opened.is_ok()) << read_error_detail(opened.error());
    const Book& b = *opened.value();
    // The first dc:title wins, and its line break and runs of spaces shrink to single spaces.
    EXPECT_EQ(b.title, "The Book");
    EXPECT_TRUE(b.fixed_layout);
    ASSERT_EQ(b.chapters.size(), 2u);
    EXPECT_EQ(b.chapters[0].path, "OEBPS/text/a.xhtml");
    EXPECT_EQ(b.chapters[0].ids, (std::vector<std::string>{"top", "s2", "p"}));
    EXPECT_FALSE(b.chapters[1].linear);
    // Alpha, One, Two and x make 12 characters in the first chapter and Beta adds 4, so the book
    // has 16. The head titles do not count.
    EXPECT_EQ(b.text_size(), 5u + 3 + 3 + 1 + 4);
    // The two entries come from the nav of type toc; the landmarks nav stands first in the file
    // but its link Wrong is not taken.
    ASSERT_EQ(b.toc.size(), 2u);
    EXPECT_EQ(b.toc[0].title, "Part One");
    // Part One is a span without a link, so the entry keeps its title and children but has no
    // path.
    EXPECT_FALSE(b.toc[0].path);
    ASSERT_EQ(b.toc[0].children.size(), 2u);
    EXPECT_EQ(b.toc[0].children[1], (TocEntry{"Section Two", {}, "OEBPS/text/a.xhtml", "s2"}));
    // The path stays as the link spells it, resolved against the folder of the contents page.
    // Letter case is settled later, when an entry is matched to a chapter.
    EXPECT_EQ(b.toc[1].path, "OEBPS/TEXT/B.XHTML");
    // Chapters and contents are both loaded by now, and the file set must have counted a single
    // pass for them.
    EXPECT_EQ(files->passes, 1);
}

TEST(EpubOpen, Epub2WithNcxAndLowerCaseNames) {
    // The manifest says Ch%201.html while the file is named "ch 1.html", so the escape has to be
    // decoded and the case ignored to find it. The contents are reached through the spine's toc
    // attribute, which holds the manifest id of the NCX.
    std::map<std::string, std::string> f = {
        {"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf", opf("<item id='ncx' href='toc.ncx' media-type='application/x-dtbncx+xml'/>"
                                  "<item id='c1' href='Ch%201.html' media-type='application/xhtml+xml'/>",
                                  "<itemref idref='c1'/>", "", " toc='ncx'")},
        {"OEBPS/toc.ncx",
         "<?xml version='1.0'?><ncx xmlns='http://www.daisy.org/z3986/2005/ncx/'><navMap>"
         "<navPoint id='n1'><navLabel><text>One</text></navLabel><content src='ch%201.html#x'/>"
         "<navPoint id='n2'><navLabel><text>Inner</text></navLabel><content src='ch%201.html'/></navPoint>"
         "</navPoint></navMap></ncx>"},
        {"OEBPS/ch 1.html", xhtml("<p id='x'>text</p>")},
    };
    auto opened = open_epub(map_book(f));
    ASSERT_TRUE(opened.is_ok()) << read_error_detail(opened.error());
    const Book& b = *opened.value();
    // The metadata is empty here, and a missing title is no error.
    EXPECT_EQ(b.title, std::nullopt);
    EXPECT_FALSE(b.fixed_layout);
    ASSERT_EQ(b.chapters.size(), 1u);
    // The chapter takes the name of the stored file, not the manifest's spelling.
    EXPECT_EQ(b.chapters[0].path, "OEBPS/ch 1.html");
    ASSERT_EQ(b.toc.size(), 1u);
    // The NCX target ch%201.html#x is split into a decoded path and the fragment x.
    EXPECT_EQ(b.toc[0].path, "OEBPS/ch 1.html");
    EXPECT_EQ(b.toc[0].fragment, "x");
    ASSERT_EQ(b.toc[0].children.size(), 1u);
    EXPECT_EQ(b.toc[0].children[0].title, "Inner");
}

TEST(EpubOpen, Refusals) {
    const std::string enc_font =
        "<encryption xmlns='urn:oasis:names:tc:opendocument:xmlns:container' "
        "xmlns:enc='http://www.w3.org/2001/04/xmlenc#'><enc:EncryptedData><enc:EncryptionMethod "
        "Algorithm='http://www.idpf.org/2008/embedding'/></enc:EncryptedData><enc:EncryptedData>"
        "<enc:EncryptionMethod Algorithm='http://ns.adobe.com/pdf/enc#RC'/></enc:EncryptedData></encryption>";
    std::string enc_other = enc_font;
    // 30 is the length of the replaced address. The other entry keeps its font method, so the case
    // shows that a single entry of another kind is enough to refuse the book.
    enc_other.replace(enc_other.find("http://ns.adobe.com/pdf/enc#RC"), 30,
                      "http://www.w3.org/2001/04/xmlenc#aes128-cbc");
    // change edits a new copy of the epub3 book, failing lists the paths whose reading must fail,
    // and an empty expected means that the book has to open in spite of the change.
    struct Case {
        std::string name;
        std::function<void(std::map<std::string, std::string>&)> change;
        std::set<std::string> failing;
        std::optional<ReadError> expected;
    };
    // A required file that is absent gives ZipMissing with its own path, and one that is present
    // but unusable gives EbookDamaged. An encryption list that can't be parsed counts as DRM,
    // since nothing shows that it covers fonts alone. Contents that can't be read do not stop the
    // book, but a chapter that can't be read does.
    const std::vector<Case> cases = {
        {"rights, any case",
         [](auto& f) { f["META-INF/Rights.XML"] = "<r/>"; },
         {},
         ReadError::of(ReadError::EbookDrm)},
        {"encryption of more than fonts",
         [&](auto& f) { f["META-INF/encryption.xml"] = enc_other; },
         {},
         ReadError::of(ReadError::EbookDrm)},
        {"font obfuscation only",
         [&](auto& f) { f["META-INF/encryption.xml"] = enc_font; },
         {},
         std::nullopt},
        {"encryption that isn't XML",
         [](auto& f) { f["META-INF/encryption.xml"] = "<a"; },
         {},
         ReadError::of(ReadError::EbookDrm)},
        {"no container",
         [](auto& f) { f.erase("META-INF/container.xml"); },
         {},
         ReadError::with_text(ReadError::ZipMissing, "META-INF/container.xml")},
        {"no package",
         [](auto& f) { f.erase("OEBPS/content.opf"); },
         {},
         ReadError::with_text(ReadError::ZipMissing, "OEBPS/content.opf")},
        {"a container without rootfile",
         [](auto& f) { f["META-INF/container.xml"] = "<container/>"; },
         {},
         ReadError::with_text(ReadError::EbookDamaged, "META-INF/container.xml")},
        {"a package that isn't XML",
         [](auto& f) { f["OEBPS/content.opf"] = "<package><"; },
         {},
         ReadError::with_text(ReadError::EbookDamaged, "OEBPS/content.opf")},
        {"a rootfile climbing out",
         [](auto& f) {
             // The path leaves the book's root, so the container that names it is reported as
             // damaged; no file is looked up as missing.
             f["META-INF/container.xml"] = "<container><rootfile full-path='../x.opf'/></container>";
         },
         {},
         ReadError::with_text(ReadError::EbookDamaged, "META-INF/container.xml")},
        {"no chapter",
         [](auto& f) { f["OEBPS/content.opf"] = opf("", ""); },
         {},
         ReadError::with_text(ReadError::EbookDamaged, "OEBPS/content.opf")},
        {"a missing chapter",
         [](auto& f) { f.erase("OEBPS/text/b.xhtml"); },
         {},
         ReadError::with_text(ReadError::ZipMissing, "OEBPS/text/b.xhtml")},
        {"a chapter that can't be read",
         [](auto&) {},
         {"OEBPS/text/a.xhtml"},
         ReadError::with_text(ReadError::ZipDamaged, "OEBPS/text/a.xhtml: CRC error")},
        {"a contents that can't be read", [](auto&) {}, {"OEBPS/nav.xhtml"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> f = epub3();
        c.change(f);
        auto opened = open_epub(map_book(f, c.failing));
        if (!c.expected) {
            EXPECT_TRUE(opened.is_ok()) << c.name;
            // An opened book holds no error, so the comparison below must not run for it.
            continue;
        }
        ASSERT_TRUE(opened.is_err()) << c.name;
        EXPECT_EQ(opened.error(), *c.expected) << c.name << ": " << read_error_detail(opened.error());
    }
}

// ---- labels and contents ----

TEST(EpubLabels, Labels) {
    // book is the number that goes into the label prefix; ids and expected hold one element per
    // chapter, in the same order.
    struct Case {
        std::uint32_t book;
        std::vector<std::vector<std::string>> ids;
        std::vector<std::map<std::string, std::string>> expected;
    };
    const std::string long_id(300, 'x');
    // Book 0 gets the prefix epub and book 3 gets epub3. A repeated id within a chapter shares one
    // label, while the next chapter has its own. Characters that a label can't hold become one
    // underscore each, so a.b takes epub-0-a_b, a_b then has to become epub-0-a_b-2, and a_b-2
    // finds that taken and ends as epub-0-a_b-2-2. An id of 300 letters is cut to 120.
    const std::vector<Case> cases = {
        {0, {{"intro"}}, {{{"intro", "epub-0-intro"}}}},
        {3, {{"intro"}}, {{{"intro", "epub3-0-intro"}}}},
        {0, {{"x", "x"}, {"x"}}, {{{"x", "epub-0-x"}}, {{"x", "epub-1-x"}}}},
        {0,
         {{"a.b", "a_b", "a_b-2"}},
         {{{"a.b", "epub-0-a_b"}, {"a_b", "epub-0-a_b-2"}, {"a_b-2", "epub-0-a_b-2-2"}}}},
        {0, {{"über", long_id}}, {{{"über", "epub-0-_ber"}, {long_id, "epub-0-" + std::string(120, 'x')}}}},
    };
    for (const Case& c : cases) {
        const EpubLabels l = build_labels(c.book, c.ids);
        ASSERT_EQ(l.anchors.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            // Copied into an ordered map so that the comparison does not depend on the type or
            // order of the container in the labels.
            const std::map<std::string, std::string> got(l.anchors[i].begin(), l.anchors[i].end());
            EXPECT_EQ(got, c.expected[i]);
        }
    }
    EpubState s;
    s.labels = build_labels(2, {{}, {}});
    EXPECT_EQ(chapter_label(s, 1), "epub2-1");
    // Chapter 5 lies past the two chapters built above; the lookup answers with null and does not
    // index out of range.
    EXPECT_EQ(anchor_label_of(s, 5, "x"), nullptr);
}

TEST(EpubToc, Placement) {
    EpubState s;
    fill_path_index(s, {"a.xhtml", "B.xhtml", "b.xhtml"});
    s.labels = build_labels(0, {{"sec"}, {}, {}});
    // The state is filled by hand, so each of the three chapters needs its slot before place_toc
    // adds marks by chapter number.
    s.chapter_marks.resize(3);
    EXPECT_EQ(chapter_of_path(s, "b.xhtml"), 1u);  // the first chapter wins its lower-case form
    EXPECT_EQ(chapter_of_path(s, "A.XHTML"), 0u);
    EXPECT_EQ(chapter_of_path(s, "c.xhtml"), std::nullopt);

    TocEntry deep{"d", {}, "a.xhtml", std::nullopt};
    // Only the innermost entry has a path. The 300 entries wrapped around it have to borrow that
    // target, which makes 301 levels in all.
    for (int i = 0; i < 300; ++i) deep = TocEntry{"d", {deep}, std::nullopt, std::nullopt};
    const std::vector<TocEntry> toc = {
        {"Part I", {{"Chapter 1", {}, "a.xhtml", std::nullopt}}, std::nullopt, std::nullopt},
        {"Sec", {}, "A.xhtml", "sec"},
        {"Unknown fragment", {}, "b.xhtml", "nope"},
        {"Nowhere", {}, "zzz.xhtml", std::nullopt},
        deep,
    };
    place_toc(s, toc, 1);
    EXPECT_TRUE(s.has_marks);
    ASSERT_GE(s.chapter_marks[0].size(), 2u);
    EXPECT_EQ(s.chapter_marks[0][0], (TocMark{"Part I", 1}));
    EXPECT_EQ(s.chapter_marks[0][1], (TocMark{"Chapter 1", 2}));
    // The fragment nope has no anchor, so the mark falls back to the start of its chapter and is
    // not lost.
    EXPECT_EQ(s.chapter_marks[1], (std::vector<TocMark>{{"Unknown fragment", 1}}));
    // A.xhtml finds chapter 0 in spite of its case. A mark with a known fragment is filed under
    // its anchor and does not show up among the chapter's own marks.
    EXPECT_EQ(s.anchor_order, (std::vector<AnchorKey>{{0, "sec"}}));
    const AnchorKey sec{0, "sec"};
    EXPECT_EQ(s.anchor_marks[sec], (std::vector<TocMark>{{"Sec", 1}}));
    // The deep chain: 301 marks at chapter 0, the deepest at 255.
    EXPECT_EQ(s.chapter_marks[0].size(), 2u + 301);
    // The leaf would be at depth 301; depths stop at 255, and the marks beyond that are still
    // kept.
    EXPECT_EQ(s.chapter_marks[0].back().depth, 255u);
    // No chapter has this path, so the entry has no target and place_toc leaves no mark for it.
    EXPECT_EQ(toc_target(s, toc[3]), std::nullopt);
}

// ---- emission ----

std::string emit(std::map<std::string, std::string> files,
                 std::vector<dorvex_core::Warning>* warnings = nullptr, std::uint32_t scope = 0) {
    auto opened = open_epub(map_book(std::move(files)));
    EXPECT_TRUE(opened.is_ok());
    // A fatal assertion can't be used in a function that returns a value, so a failed open is
    // recorded above and left here before value() is touched.
    if (opened.is_err()) return {};
    EmitContext ctx;
    // The scope becomes the number in the labels: 2 gives epub2-0 for the first chapter, 0 gives
    // epub-0.
    ctx.label_scope = scope;
    EmittedBody out = emit_epub(*opened.value(), "stem", {}, ctx);
    if (warnings) *warnings = out.warnings;
    const morla_syntax::SyntaxNode root = morla_syntax::parser::parse(out.body.text);
    // Each test that emits through this helper also checks that the output parses without an
    // erroneous node.
    EXPECT_FALSE(morla_syntax::node::node_erroneous(root)) << out.body.text;
    return out.body.text;
}

// Builds a book from complete chapter documents, stored as c0.xhtml, c1.xhtml and so on in spine
// order. nav is a run of li elements and may be left empty, in which case the book has no contents
// page.
std::map<std::string, std::string> book_of(std::vector<std::string> chapters, std::string nav = {}) {
    std::map<std::string, std::string> f = {{"META-INF/container.xml", kContainer}};
    std::string manifest, spine;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const std::string id = "c" + std::to_string(i);
        manifest += "<item id='" + id + "' href='" + id + ".xhtml' media-type='application/xhtml+xml'/>";
        spine += "<itemref idref='" + id + "'/>";
        f["OEBPS/" + id + ".xhtml"] = chapters[i];
    }
    if (!nav.empty()) {
        // The contents page is listed in the manifest but not in the spine, so it does not become
        // a chapter.
        manifest += "<item id='nav' href='nav.xhtml' properties='nav' media-type='application/xhtml+xml'/>";
        f["OEBPS/nav.xhtml"] = xhtml("<nav epub:type='toc'><ol>" + nav + "</ol></nav>");
    }
    f["OEBPS/content.opf"] = opf(manifest, spine);
    return f;
}

TEST(EpubEmit, HeadingDepthsCloseUpOverTheBook) {
    // Depth follows nesting, not the tag number. The h4 right under the h2 closes up to 2, the h3
    // in the next chapter is still below that h2 and gets 2 as well, and the last h2 returns to 1.
    // Without contents the headings at depth 1 are the bookmarked ones.
    const std::string out = emit(book_of({xhtml("<h2>A</h2><h4>B</h4>"), xhtml("<h3>C</h3><h2>D</h2>")}));
    EXPECT_NE(out.find("#heading(depth: 1, bookmarked: true)[#\"A\"]"), std::string::npos) << out;
    EXPECT_NE(out.find("#heading(depth: 2, bookmarked: false)[#\"B\"]"), std::string::npos);
    EXPECT_NE(out.find("#heading(depth: 2, bookmarked: false)[#\"C\"]"), std::string::npos);
    EXPECT_NE(out.find("#heading(depth: 1, bookmarked: true)[#\"D\"]"), std::string::npos);
    EXPECT_EQ(out.find('\x01'), std::string::npos);
    // With contents, the marks carry the outline.
    const std::string marked = emit(book_of({xhtml("<h1>A</h1>")}, "<li><a href='c0.xhtml'>A</a></li>"));
    // The mark stands inside the heading, and the heading itself is not bookmarked, so the outline
    // does not list A twice.
    EXPECT_NE(marked.find("bookmarked: false)[#dvx-toc-at(dvx-toc-mark(1, \"A\"))#\"A\"]"), std::string::npos)
        << marked;
}

// A heading that is not bookmarked closes the bookmarks at its depth and
// deeper, so the book's headings go as deep as the contents marks at and
// after them: Chapter Two stays under Part I and Lists under Chapter One,
// although a chapter the contents skip and the h2 of Lists stand between
// them; an h2 after Lists looks like it.
TEST(EpubEmit, HeadingsDoNotCutTheContentsTree) {
    const std::string out = emit(book_of(
        {xhtml("<h1>One</h1><p>x</p><h2 id='s'>Lists</h2><h2>More</h2>"), xhtml("<h1>Interlude</h1>"),
         xhtml("<h1>Two</h1><h3>Deep</h3>")},
        "<li><span>Part I</span><ol><li><a href='c0.xhtml'>Chapter One</a><ol><li><a "
        "href='c0.xhtml#s'>Lists</a></li></ol></li><li><a href='c2.xhtml'>Chapter Two</a></li></ol></li>"));
    for (const char* want :
         {"#heading(depth: 2, bookmarked: false)[#dvx-toc-at(dvx-toc-mark(1, \"Part I\"), dvx-toc-mark(2, "
          "\"Chapter One\"))#\"One\"]",
          "#heading(depth: 3, bookmarked: false)[#dvx-toc-at(dvx-toc-mark(3, \"Lists\"))#\"Lists\"]",
          "#heading(depth: 3, bookmarked: false)[#\"More\"]", "#heading(depth: 2, bookmarked: false)[#\"Interlude\"]",
          "#heading(depth: 2, bookmarked: false)[#dvx-toc-at(dvx-toc-mark(2, \"Chapter Two\"))#\"Two\"]",
          "#heading(depth: 3, bookmarked: false)[#\"Deep\"]"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

// An accessible PDF starts its headings at depth 1 and goes down one depth
// at a time, even where that cuts a contents entry off.
TEST(EpubEmit, AccessibleHeadingsGoDownOneDepthAtATime) {
    auto opened = open_epub(map_book(book_of(
        {xhtml("<h1>One</h1><h2 id='s'>Lists</h2>"), xhtml("<h1>Two</h1>")},
        "<li><span>Part I</span><ol><li><a href='c0.xhtml'>Chapter One</a><ol><li><a "
        "href='c0.xhtml#s'>Lists</a></li></ol></li><li><a href='c1.xhtml'>Chapter Two</a></li></ol></li>")));
    ASSERT_TRUE(opened.is_ok());
    dorvex_core::options::ConvertOptions options;
    // One now starts at 1 although it carries a mark of depth 2, and Lists follows at 2 although
    // its mark says 3. Two keeps the 2 of its mark. The marks themselves keep their depths.
    options.pdf_ua = true;
    const std::string out = emit_epub(*opened.value(), "stem", options, {}).body.text;
    for (const char* want : {"#heading(depth: 1, bookmarked: false)[#dvx-toc-at(", "#heading(depth: 2, bookmarked: false)[#dvx-toc-at(dvx-toc-mark(3, \"Lists\"))",
                             "#heading(depth: 2, bookmarked: false)[#dvx-toc-at(dvx-toc-mark(2, \"Chapter Two\"))"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
}

TEST(EpubEmit, ChaptersLinksAndLabelsNoWalkWrote) {
    // The second chapter's id in sits inside a noscript element, which is not emitted, yet a link
    // points to it. The id body belongs to the body element, so a link to it leads to the
    // chapter's own label.
    const std::string out = emit(
        book_of({xhtml("<p><a href='c1.xhtml'>next</a> <a href='C1.XHTML#in'>in</a> <a "
                       "href='c1.xhtml#body'>top</a> "
                       "<a href='#gone'>gone</a> <a href='mailto:a@b'>mail</a> <a "
                       "href='https://e.org'>web</a></p>"),
                 "<html xmlns='http://www.w3.org/1999/xhtml'><body id='body'><script><![CDATA[x]]></script>"
                 "<p>two</p><noscript><p id='in'>hidden</p></noscript></body></html>"}),
        nullptr, 2);
    // The whole text is compared. The label for in is written right after the chapter's label,
    // which gives its link a target. The links to #gone and mailto: keep their words and lose the
    // link.
    EXPECT_EQ(
        out,
        "#pagebreak(weak: true)\n\n#metadata(none)<epub2-0>\n\n"
        "#link(<epub2-1>)[#\"next\"]#\" \"#link(<epub2-1-in>)[#\"in\"]#\" \"#link(<epub2-1>)[#\"top\"]#\" "
        "gone\"#\" mail\"#\" \"#link(\"https://e.org\")[#\"web\"]\n\n"
        "#pagebreak(weak: true)\n\n#metadata(none)<epub2-1>#metadata(none)<epub2-1-in>\n\n#\"two\"\n\n");
}

TEST(EpubEmit, MarksNoWalkTookEndTheirChapter) {
    // The contents entry points at a style element, which puts nothing into the output, so no
    // element takes the mark. It is written after the chapter's last text, and the outline keeps
    // the entry.
    const std::string out = emit(
        book_of({xhtml("<p>x</p><style id='t'>p {}</style>")}, "<li><a href='c0.xhtml#t'>Inside</a></li>"));
    EXPECT_EQ(
        out,
        "#pagebreak(weak: true)\n\n#metadata(none)<epub-0>\n\n#\"x\"\n\n#dvx-toc-mark(1, \"Inside\")\n\n");
}

TEST(EpubEmit, ImagesFromTheBook) {
    std::vector<dorvex_core::Warning> warnings;
    // The chapter lies in OEBPS, so ../img stays within the book while ../../ leaves it. The
    // missing picture is used twice but may be reported once. pic.svg and PIC.svg are one file
    // under two spellings.
    std::map<std::string, std::string> f = book_of({xhtml(
        "<p><img src='../img/gone.png'/><img src='../img/gone.png'/><img src='http://e.org/a.png'/>"
        "<img src='../../outside.png'/><img src='ftp://x/y.png'/><img src='data:image/png;base64,AAAA'/>"
        "<img src='pic.svg' alt='Pic'/><img src='PIC.svg'/></p>"
        "<svg xmlns='http://www.w3.org/2000/svg'><text>1&lt;2&amp;3</text></svg>")});
    f["OEBPS/pic.svg"] =
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'><rect width='5' height='5'/></svg>";
    const std::string out = emit(f, &warnings);
    // Both spellings share input 1, and the alt text belongs to the single use, not to the stored
    // image.
    EXPECT_NE(out.find("#dvx-book-image(\"/inputs/1.svg\", alt: \"Pic\")#dvx-book-image(\"/inputs/1.svg\")"),
              std::string::npos)
        << out;
    // The svg element written in the chapter becomes an input of its own, numbered after the file.
    EXPECT_NE(out.find("#dvx-book-image(\"/inputs/2.svg\")"), std::string::npos) << out;
    std::vector<std::string> codes;
    for (const dorvex_core::Warning& w : warnings) {
        if (const auto* m = std::get_if<dorvex_core::Warning::MissingImage>(&w.value))
            codes.push_back(std::string(dorvex_core::missing_image_reason_code(m->reason)) + " " + m->path);
        if (const auto* r = std::get_if<dorvex_core::Warning::RemoteImageSkipped>(&w.value))
            codes.push_back("remote " + r->url);
    }
    // The warnings come in document order and quote the src as written, not the resolved path; a
    // data URI is cut after its header. An http address has its own kind of warning, while ftp
    // counts as not found.
    EXPECT_EQ(codes, (std::vector<std::string>{"not_found ../img/gone.png", "remote http://e.org/a.png",
                                               "not_found ../../outside.png", "not_found ftp://x/y.png",
                                               "bad_data_uri data:image/png;base64,\u2026"}));
}

TEST(EpubEmit, HostileChaptersEnd) {
    std::string deep;
    // The ids run from d0 to d6 and repeat, so deep nesting and duplicate ids are met together.
    for (int i = 0; i < 100'000; ++i) deep += "<div id='d" + std::to_string(i % 7) + "'>";
    deep += "bottom";
    // Each entity from b to i repeats the one before it ten times, so a full expansion of i would
    // hold 10^8 copies of a.
    const std::string laughs =
        "<?xml version='1.0'?><!DOCTYPE html [<!ENTITY a 'hahahahahahahahahaha'>"
        "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'><!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
        "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'><!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>"
        "<!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'><!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>"
        "<!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'><!ENTITY i '&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;'>]>"
        "<html><body><p>&i;</p></body></html>";
    std::string nested_toc;
    // 400 nested entries go past the depth limit of 255, and their lists are never closed, so the
    // contents page is not well-formed XML either.
    for (int i = 0; i < 400; ++i) nested_toc += "<li><a href='c0.xhtml#d1'>T</a><ol>";
    std::string body;
    // 20,000 elements with one id; a label search that started over for each of them would be slow
    // here.
    for (int i = 0; i < 20'000; ++i) body += "<p id='same'>x</p>";
    const std::string out = emit(book_of({deep, laughs, xhtml(body)}, nested_toc));
    EXPECT_NE(out.find("bottom"), std::string::npos);
    // The searched run is longer than one copy of a, so it could match only if copies had been
    // expanded side by side.
    EXPECT_EQ(out.find("hahahahahahahahahahahahahahahahahahahahahahahahaha"), std::string::npos);
}

}  // namespace
}  // namespace dorvex_emit::formats::epub
