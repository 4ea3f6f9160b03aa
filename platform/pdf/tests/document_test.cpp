// Documents: pages and their tree, navigation, metadata, attachments, the
// writer's errors and limits, equal bytes for equal calls, and compressed
// streams.
#include <atomic>
#include <limits>
#include <random>
#include <stdexcept>
#include <thread>

#include <zlib.h>

#include "deflate.hpp"
#include "fixtures.hpp"
#include "nav.hpp"
#include "struct_tree.hpp"
#include "xref.hpp"

namespace {

using namespace pdf_test;
using namespace platform_pdf;

// Appends n pages without content, each finished before the next is started. Page indices follow
// on from the pages the document already has, so tests can name them by number in links and
// destinations.
void blank_pages(Document& doc, int n, float w = 200, float h = 100) {
    for (int i = 0; i < n; ++i) {
        auto page = doc.start_page(page_size(w, h));
        doc.finish_page(std::move(page));
    }
}

// Builds 600 pages in the readable form, so the counts below can search the file's text directly,
// and reads the boxes back with pdfinfo.
TEST(Document, PagesSizesCropAndTree) {
    Settings s;
    s.readable = true;
    Document doc(s);
    PageSettings first = page_size(300, 400);
    // The crop is given from the top left with y down. On a page 400 high it flips to 400 - 380 =
    // 20 and 400 - 20 = 380, so the CropBox expected below shows the same four numbers.
    first.crop = Rect{10, 20, 290, 380};
    auto p = doc.start_page(first);
    p.set_fill(Fill{Color(Gray{0})});
    p.draw_path(rect(0, 0, 50, 50));
    // finish_page takes the page over by move and returns its zero-based index, which is what
    // links and destinations refer to.
    EXPECT_EQ(doc.finish_page(std::move(p)), 0u);
    // With the cropped page before them, these 599 make 600.
    blank_pages(doc, 599);
    std::string pdf = finish_ok(doc);
    auto path = write_pdf(pdf);
    expect_valid(path);
    auto info = run("pdfinfo -f 1 -l 2 -box " + q(path));
    EXPECT_EQ(field(info.out, "Pages"), "600");
    EXPECT_EQ(field(info.out, "Page    1 MediaBox"), "0.00     0.00   300.00   400.00");
    EXPECT_EQ(field(info.out, "Page    1 CropBox"), "10.00    20.00   290.00   380.00");
    // The one page helper call gave these pages 200 x 100, so page 2 proves that the first page's
    // own size does not carry over to its siblings.
    EXPECT_EQ(field(info.out, "Page    2 size"), "200 x 100 pts");
    // Kids arrays stay small: the tree has inner nodes.
    EXPECT_EQ(count(pdf, "/Type /Pages"), 4u);
    // The square is drawn at the top left (y down).
    Raster r = render(path);
    // The raster starts at the crop's corner, so page point (25, 25) is pixel (15, 5), inside the
    // 50 x 50 square. Pixel (100, 300) is page point (110, 320), well outside it.
    EXPECT_LT(r.at(25 - 10, 25 - 20)[0], 50);
    EXPECT_GT(r.at(100, 300)[0], 200);
}

// Covers the ways to navigate a file: links to an address, a name and a page, then the outline and
// page labels. Pages are 300 high, so each y expected below is 300 minus the y given.
TEST(Document, LinksDestinationsOutlineAndLabels) {
    Settings s;
    s.readable = true;
    Document doc(s);
    for (int i = 0; i < 5; ++i) {
        PageSettings ps = page_size(200, 300);
        // Pages 0 and 1 become i and ii, pages 2 and 3 become A-1 and A-2, since i - 1 gives 1 and
        // 2. Page 4 gets no label at all.
        if (i < 2)
            ps.label = PageLabel{PageLabelStyle::LowerRoman, std::nullopt, uint32_t(i + 1)};
        else if (i < 4)
            ps.label = PageLabel{PageLabelStyle::Decimal, std::string("A-"), uint32_t(i - 1)};
        auto p = doc.start_page(ps);
        doc.finish_page(std::move(p));
    }
    doc.add_link(0,
                 LinkAnnotation{
                     {Rect{10, 10, 60, 30}}, UriTarget{"https://example.com/a(b)"}, std::string("Site"), {}});
    // The name "intro" is defined only after this link is added, so a named target must not be
    // looked up before the document is finished.
    doc.add_link(0,
                 LinkAnnotation{{Rect{10, 40, 60, 50}, Rect{10, 60, 40, 70}}, NamedTarget{"intro"}, {}, {}});
    // A target on page 3 from page 1; destinations count pages from zero, as finish_page does.
    doc.add_link(1, LinkAnnotation{{Rect{0, 0, 5, 5}}, Destination{3, 0, 50}, {}, {}});
    ASSERT_TRUE(doc.add_named_destination("intro", Destination{2, 10, 20}).is_ok());
    // A second use of a name is refused at once and the first stays in force: the listing below
    // still shows page 3, not page 2. The refused call does not stop the document from finishing.
    auto dup = doc.add_named_destination("intro", Destination{1, 0, 0});
    ASSERT_TRUE(dup.is_err());
    EXPECT_EQ(dup.error().kind, ErrorKind::DuplicateDestination);
    // The last number of an entry is its depth, so Section 1.1 goes under Chapter 1 and the third
    // entry is back at the top.
    doc.set_outline({OutlineEntry{"Chapter 1", Destination{0, 0, 0}, 0},
                     OutlineEntry{"Section 1.1", Destination{1, 0, 10}, 1},
                     OutlineEntry{"Kapitel zwei \xE2\x80\x93 Ende", Destination{4, 0, 0}, 0}});
    std::string pdf = finish_ok(doc);
    auto path = write_pdf(pdf);
    expect_valid(path);
    auto dests = run("pdfinfo -dests " + q(path));
    EXPECT_NE(dests.out.find("intro"), std::string::npos) << dests.out;
    // Destination{2, 10, 20} reads as page 3, counted from one, at height 300 - 20 = 280. The null
    // leaves the reader's zoom as it is.
    EXPECT_NE(dests.out.find("3 [ XYZ   10  280 null      ] \"intro\""), std::string::npos) << dests.out;
    // Labels continue their ranges: three entries for five pages.
    auto json = run("qpdf --json --json-key=pagelabels " + q(path)).out;
    // The ranges start at page indices 0, 2 and 4. Pages 1 and 3 add no entry because they have
    // the style and prefix of the page before and the next number.
    EXPECT_EQ(count(json, "\"index\""), 3u) << json;
    EXPECT_NE(json.find("\"/P\": \"u:A-\""), std::string::npos) << json;
    // The page without a label still ends the "A-" range: it opens a range of its own that starts
    // at 5, its place in the document.
    EXPECT_NE(json.find("\"/St\": 5"), std::string::npos) << json;
    json = run("qpdf --json --json-key=outlines " + q(path)).out;
    EXPECT_NE(json.find("Section 1.1"), std::string::npos);
    EXPECT_NE(json.find("Kapitel zwei \xE2\x80\x93 Ende"), std::string::npos);
    // Parentheses delimit a literal string in PDF, so those within the address are written with a
    // backslash.
    EXPECT_NE(pdf.find("/URI (https://example.com/a\\(b\\))"), std::string::npos);
    // Two quads: one annotation covering both.
    EXPECT_NE(pdf.find("/QuadPoints [10 250 60 250 60 260 10 260 10 230 40 230 40 240 10 240]"),
              std::string::npos);
    // The annotation's own rectangle is the union of both quads: x from 10 to 60, y from 230 to
    // 260.
    EXPECT_NE(pdf.find("/Rect [10 230 60 260]"), std::string::npos);
}

// The flat outline nests by depth; an entry on a page that does not exist
// is left out with everything under it; a depth that jumps counts as one
// level deeper; nesting 100,000 deep is written without recursion.
TEST(Document, OutlineNestsByDepth) {
    Settings s;
    s.readable = true;
    Document doc(s);
    blank_pages(doc, 2);
    // A2 asks for depth 5 right after an entry at depth 1, so it lands at depth 2, under A1.
    // "Gone" points at page index 9 of a document with two pages; its child has a valid page but
    // goes with its parent.
    doc.set_outline(
        {OutlineEntry{"A", Destination{0, 0, 0}, 0}, OutlineEntry{"A1", Destination{0, 0, 0}, 1},
         OutlineEntry{"A2", Destination{1, 0, 0}, 5}, OutlineEntry{"Gone", Destination{9, 0, 0}, 1},
         OutlineEntry{"Gone child", Destination{0, 0, 0}, 2}, OutlineEntry{"B", Destination{1, 0, 0}, 0}});
    std::string pdf = finish_ok(doc);
    auto path = write_pdf(pdf);
    expect_valid(path);
    auto json = run("qpdf --json --json-key=outlines " + q(path)).out;
    EXPECT_EQ(json.find("Gone"), std::string::npos) << json;
    // A holds A1, which holds A2; the root counts A, A1, A2 and B.
    EXPECT_NE(json.find("A2"), std::string::npos) << json;
    // Entries are written open, so the root counts all descendants that are kept: 4 of the 6
    // given.
    EXPECT_EQ(count(pdf, "/Count 4"), 1u);
    // This is A1 with its single child A2. The line break in the pattern keeps longer numbers that
    // begin with 1 from matching. A's own count is 2, as is the count of the two pages, so it is
    // not searched for.
    EXPECT_EQ(count(pdf, "/Count 1\n"), 1u);

    Document deep(s);
    blank_pages(deep, 1);
    std::vector<OutlineEntry> chain;
    // Entry i has depth i, so each is the only child of the one before. A writer that called
    // itself for each level would risk running out of stack here.
    for (uint32_t i = 0; i < 100000; ++i) chain.push_back(OutlineEntry{"x", Destination{0, 0, 0}, i});
    deep.set_outline(std::move(chain));
    std::string big = finish_ok(deep);
    EXPECT_NE(big.find("/Count 100000"), std::string::npos);
}

// In the compact form: a link of many rectangles keeps every corner and
// their bounds; titles that need escapes read back whole.
TEST(Document, CompactLinksAndOutlineReadBack) {
    // Default settings give the compact form, in which some separators are dropped; the exact
    // strings below depend on that spacing.
    Document doc;
    blank_pages(doc, 2, 600, 800);
    std::vector<Rect> quads;
    // The steps 1.5, 0.25 and 1.125 are exact in binary, so the coordinates expected below have no
    // rounding in them.
    for (int i = 0; i < 300; ++i)
        quads.push_back(Rect{float(i) * 1.5f, float(i) * 0.25f, float(i) * 1.5f + 1.125f, float(i) * 0.25f + 10});
    doc.add_link(0, LinkAnnotation{quads, Destination{1, 12.5, 40}, std::string("See (b)\\c"), {}});
    doc.set_outline({OutlineEntry{"One (a) \\ b", Destination{0, 0, 0}, 0},
                     OutlineEntry{"Zwei \xE2\x80\x93", Destination{1, 3.25, 7}, 1}});
    std::string pdf = finish_ok(doc);
    auto path = write_pdf(pdf);
    expect_valid(path);
    const auto at = pdf.find("/QuadPoints [");
    ASSERT_NE(at, std::string::npos);
    // The 13 is the length of "/QuadPoints [", so the substring holds just the numbers between the
    // brackets.
    const std::string qp = pdf.substr(at + 13, pdf.find(']', at) - at - 13);
    // Numbers are separated by single spaces, so there is one more number than spaces: 300 quads
    // of 8 numbers make 2400.
    EXPECT_EQ(std::count(qp.begin(), qp.end(), ' ') + 1, 300 * 8);
    // The first rectangle runs from y 0 to 10 on a page 800 high, so its lower edge is at 790.
    EXPECT_EQ(qp.substr(0, 22), "0 790 1.125 790 1.125 ");
    // The last rectangle, i = 299, ends at x = 448.5 + 1.125 = 449.625 and y = 74.75 + 10 = 84.75,
    // which flips to 800 - 84.75 = 715.25. The first one gives the 0 and the 800.
    EXPECT_NE(pdf.find("/Rect [0 715.25 449.625 800]"), std::string::npos);
    EXPECT_NE(pdf.find("/Border [0 0 0]/F 4/Contents (See \\(b\\)\\\\c)"), std::string::npos);
    auto json = run("qpdf --json --json-key=outlines " + q(path)).out;
    // JSON doubles each backslash, and the C++ literal doubles them again, so these four stand for
    // the single backslash of the title.
    EXPECT_NE(json.find("One (a) \\\\ b"), std::string::npos) << json;
    EXPECT_NE(json.find("Zwei \xE2\x80\x93"), std::string::npos) << json;
    // The heights are flipped: 800 - 7 = 793 for the bookmark here, and 800 - 40 = 760 for the
    // link on the next line.
    EXPECT_NE(pdf.find(" 0 R /XYZ 3.25 793 null]>>"), std::string::npos);
    EXPECT_NE(pdf.find(" 0 R /XYZ 12.5 760 null]>>"), std::string::npos);
}

// Sets the metadata once and reads it from both places that hold it, the Info dictionary and the
// XMP packet, which have to agree.
TEST(Document, MetadataInfoAndXmp) {
    Document doc;
    blank_pages(doc, 1);
    Metadata m;
    m.title = "Über <Titel> & more";
    m.authors = {"Ada", "Grace"};
    m.keywords = {"pdf", "writer"};
    m.subject = "A test";
    m.language = "de-AT";
    m.creator = "Dorvex 1.8.3";
    m.document_id = "dorvex-deterministic";
    // The sign of the offset's hours covers the minutes too: {-5, 30} is five and a half hours
    // behind UTC, read back as -05:30, not -04:30.
    m.date = PdfDate{2026, 1, 1, PdfDate::Time{12, 30, 5}, PdfDate::Offset{-5, 30}};
    m.direction = TextDirection::RightToLeft;
    doc.set_metadata(m);
    auto path = write_pdf(finish_ok(doc));
    expect_valid(path);
    auto info = run("pdfinfo -isodates " + q(path)).out;
    EXPECT_EQ(field(info, "Title"), "Über <Titel> & more");
    // Info has a single string for the authors, so the list is joined with a comma and a space;
    // keywords are treated the same way.
    EXPECT_EQ(field(info, "Author"), "Ada, Grace");
    EXPECT_EQ(field(info, "Keywords"), "pdf, writer");
    EXPECT_EQ(field(info, "Creator"), "Dorvex 1.8.3");
    EXPECT_EQ(field(info, "CreationDate"), "2026-01-01T12:30:05-05:30");
    auto xmp = run("pdfinfo -meta " + q(path)).out;
    // XMP is XML, so <, > and & in the title must be escaped here, while the Info entry above
    // returns them as they were given.
    EXPECT_NE(xmp.find("<rdf:li xml:lang=\"x-default\">Über &lt;Titel&gt; &amp; more</rdf:li>"),
              std::string::npos)
        << xmp;
    EXPECT_NE(xmp.find("<xmp:CreateDate>2026-01-01T12:30:05-05:30</xmp:CreateDate>"), std::string::npos);
    EXPECT_NE(xmp.find("<rdf:li>de-AT</rdf:li>"), std::string::npos);
    // Direction and language are not in Info, so they are looked for in an uncompressed copy of
    // the file.
    std::string qdf = uncompressed(path);
    EXPECT_NE(qdf.find("/Direction /R2L"), std::string::npos);
    EXPECT_NE(qdf.find("/Lang (de-AT)"), std::string::npos);
}

TEST(Document, DatesAsTheyAreWritten) {
    // Without a time the text ends after the day; no midnight is made up for it.
    EXPECT_EQ(detail::pdf_date_text(PdfDate{2026, 1, 1, {}, {}}), "D:20260101");
    // An offset of zero is written as Z, and a time of all zeros still counts as a time.
    EXPECT_EQ(detail::pdf_date_text(PdfDate{2026, 1, 1, PdfDate::Time{0, 0, 0}, PdfDate::Offset{0, 0}}),
              "D:20260101000000Z");
    // Fields out of range are clamped, not refused or carried over: year 65535 becomes 9999, month
    // 13 becomes 12, day 0 becomes 01, 30:70:70 becomes 23:59:59, and offset minutes 99 become 59.
    EXPECT_EQ(
        detail::pdf_date_text(PdfDate{65535, 13, 0, PdfDate::Time{30, 70, 70}, PdfDate::Offset{23, 99}}),
        "D:99991201235959+23'59'");
}

TEST(Document, AttachedFiles) {
    Document doc;
    blank_pages(doc, 1);
    EmbeddedFile f;
    f.name = "data.csv";
    f.mime_type = MimeType::parse("text/csv");
    f.description = "The numbers";
    f.relationship = FileRelationship::Data;
    f.data = make_blob("a,b\n1,2\n");
    f.date = PdfDate{2026, 1, 1, {}, {}};
    ASSERT_TRUE(doc.embed_file(f).is_ok());
    // A copy of the first file, so only its name, its data and the choice to compress differ.
    EmbeddedFile zip = f;
    zip.name = "archive.zip";
    zip.compress = false;
    zip.data = make_blob(std::string("PK\x03\x04rest", 8));
    ASSERT_TRUE(doc.embed_file(zip).is_ok());
    // Attachments are keyed by name, so the same name again is an error. The two files accepted
    // before it remain, and the document still finishes.
    auto dup = doc.embed_file(f);
    ASSERT_TRUE(dup.is_err());
    EXPECT_EQ(dup.error().kind, ErrorKind::DuplicateAttachment);
    EXPECT_EQ(dup.error().message, "attempted to attach file data.csv twice");
    auto path = write_pdf(finish_ok(doc));
    expect_valid(path);
    auto list = run("pdfdetach -list " + q(path)).out;
    EXPECT_NE(list.find("data.csv"), std::string::npos) << list;
    EXPECT_NE(list.find("archive.zip"), std::string::npos) << list;
    fs::path saved = path.parent_path() / "saved.csv";
    run("pdfdetach -savefile data.csv -o " + q(saved) + " " + q(path));
    // Extracting the file checks the whole way back: name lookup, stream filters and the exact
    // bytes.
    EXPECT_EQ(read_file(saved), "a,b\n1,2\n");
    // A MIME type needs a non-empty type, a slash and a subtype, without spaces in the type.
    // Parameters after a semicolon are kept as written.
    EXPECT_FALSE(MimeType::parse("text"));
    EXPECT_FALSE(MimeType::parse("te xt/plain"));
    EXPECT_FALSE(MimeType::parse("/plain"));
    EXPECT_EQ(MimeType::parse("text/plain; charset=utf-8")->text(), "text/plain; charset=utf-8");
}

// A destination past the largest real of PDF 1.4 is refused, whichever
// way it is reached: a link, a bookmark or a name; one within it is not.
TEST(Document, DestinationsPastTheRealsOfPdf14AreReported) {
    enum class Via { Link, Bookmark, Name };
    for (Via via : {Via::Link, Via::Bookmark, Via::Name}) {
        // PDF 1.4 puts the largest real at 32767, so 40000 is refused with either sign, while 150
        // passes although it lies outside a page of the default width; what counts is the number,
        // not the page.
        for (double x : {40000.0, -40000.0, 150.0}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(via) << " " << x);
            Settings s;
            s.version = PdfVersion::Pdf14;
            Document doc(s);
            blank_pages(doc, 1);
            const Destination dest{0, x, 10};
            if (via == Via::Link) doc.add_link(0, LinkAnnotation{{Rect{0, 0, 10, 10}}, dest, {}, {}});
            if (via == Via::Bookmark) doc.set_outline({OutlineEntry{"far", dest, 0}});
            // Adding the name succeeds even for a value that is too large, as the limit is checked
            // only when the document is finished.
            if (via == Via::Name) ASSERT_TRUE(doc.add_named_destination("far", dest).is_ok());
            auto r = doc.finish();
            if (x == 150.0) {
                EXPECT_TRUE(r.is_ok());
                continue;
            }
            ASSERT_TRUE(r.is_err());
            std::vector<ErrorKind> kinds;
            for (const auto& e : r.error()) kinds.push_back(e.kind);
            // Comparing the whole list also proves that one bad number is reported once, not once
            // for each place it passes through.
            EXPECT_EQ(kinds, std::vector<ErrorKind>{ErrorKind::NumberTooLarge});
        }
    }
}

TEST(Document, LimitsOfPdf14AreReported) {
    Settings s;
    s.version = PdfVersion::Pdf14;
    Document doc(s);
    auto p = doc.start_page(page_size(100, 100));
    Stroke st;
    // 9000 dashes exceed the 8191 elements PDF 1.4 allows an array, and the path below exceeds its
    // largest real. Only the number's error is asked for.
    st.dash = Dash{std::vector<float>(9000, 1.0f), 0};
    p.set_stroke(st);
    p.draw_path(rect(0, 0, 50000, 10));
    doc.finish_page(std::move(p));
    auto r = doc.finish();
    ASSERT_TRUE(r.is_err());
    std::vector<ErrorKind> kinds;
    for (const auto& e : r.error()) kinds.push_back(e.kind);
    // Looks for the kind anywhere in the list, since finish returns all its errors together and
    // their order does not matter here.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), ErrorKind::NumberTooLarge), kinds.end());
    // Dash arrays live in content, which readers do not hold to the limit;
    // of the PDF/A kinds only PDF/A-2b is written, the others are refused.
    Settings a;
    a.pdfa = 1;
    a.version = PdfVersion::Pdf14;
    Document doc2(a);
    blank_pages(doc2, 1);
    auto r2 = doc2.finish();
    ASSERT_TRUE(r2.is_err());
    EXPECT_EQ(r2.error()[0].kind, ErrorKind::UnsupportedStandard);
}

// A page beyond the 14,400 units a box may have is written in units of
// several points: its boxes, links and destinations shrink by the unit and
// its content is drawn where it was. Versions before 1.6 cannot, and no
// version holds a page beyond the largest unit.
TEST(Document, LargePagesAreWrittenInUserUnits) {
    // The first page is 20000 wide, so a unit of 2 points brings it to 10000, within 14400. Each
    // coordinate expected below is flipped within the height of 10000 and then halved.
    Settings s;
    s.readable = true;
    Document doc(s);
    PageSettings big = page_size(20000, 10000);
    big.crop = Rect{100, 200, 19900, 9800};
    auto p = doc.start_page(big);
    p.set_fill(Fill{Color(Gray{0})});
    p.draw_path(rect(0, 0, 5000, 5000));
    doc.finish_page(std::move(p));
    // Exactly 14400 still fits without a larger unit, which is why the file has just one UserUnit
    // entry.
    blank_pages(doc, 1, 14400, 14400);
    // The link's y runs from 1000 to 2000, so it becomes (10000 - 2000) / 2 = 4000 to (10000 -
    // 1000) / 2 = 4500. The destination's y becomes (10000 - 600) / 2 = 4700.
    doc.add_link(0, LinkAnnotation{{Rect{1000, 1000, 3000, 2000}}, Destination{0, 400, 600}, {}, {}});
    std::string pdf = finish_ok(doc);
    auto path = write_pdf(pdf);
    expect_valid(path);
    const std::string plain = uncompressed(path);
    EXPECT_EQ(count(plain, "/UserUnit 2"), 1u);
    auto info = run("pdfinfo -f 1 -l 2 -box " + q(path));
    EXPECT_EQ(field(info.out, "Page    1 MediaBox"), "0.00     0.00 10000.00  5000.00");
    // The crop becomes 100 / 2 = 50 and 19900 / 2 = 9950 across, and (10000 - 9800) / 2 = 100 and
    // (10000 - 200) / 2 = 4900 up the page.
    EXPECT_EQ(field(info.out, "Page    1 CropBox"), "50.00   100.00  9950.00  4900.00");
    EXPECT_EQ(field(info.out, "Page    2 MediaBox"), "0.00     0.00 14400.00 14400.00");
    EXPECT_NE(pdf.find("/Rect [500 4000 1500 4500]"), std::string::npos);
    EXPECT_NE(pdf.find("/XYZ 200 4700 null"), std::string::npos);
    // The square covers the top left quarter of the width, half the height.
    Raster r = render(path, 1, 1);
    ASSERT_GT(r.width, 0);
    // Sample points are fractions of the raster, so they hold at any resolution: the first lies
    // inside the square, the second to its right and the third below it.
    EXPECT_LT(r.at(r.width / 8, r.height / 4)[0], 50);
    EXPECT_GT(r.at(r.width / 2, r.height / 4)[0], 200);
    EXPECT_GT(r.at(r.width / 8, r.height * 3 / 4)[0], 200);

    // At 20000 the page would fit with a larger unit, but PDF 1.5 has none. A side of 2e9 would
    // need a unit of about 138,889, and 3e38 is close to the largest float, so the size check has
    // to cope with extreme values.
    const struct {
        PdfVersion version;
        float side;
        const char* message;
    } refused[] = {
        {PdfVersion::Pdf15, 20000, "page 1 is larger than 14400pt, which PDF 1.5 and older cannot hold"},
        {PdfVersion::Pdf17, 2e9f, "page 1 is larger than PDF can hold"},
        {PdfVersion::Pdf20, 3e38f, "page 1 is larger than PDF can hold"},
    };
    for (const auto& c : refused) {
        Settings v;
        v.version = c.version;
        Document d(v);
        blank_pages(d, 1, c.side, 100);
        auto out = d.finish();
        ASSERT_TRUE(out.is_err()) << c.message;
        EXPECT_EQ(out.error()[0].kind, ErrorKind::PageTooLarge);
        EXPECT_EQ(out.error()[0].message, c.message);
        EXPECT_EQ(out.error()[0].hints.size(), 1u);
    }
}

// Pushes 101 states, 100 transforms and a clip, and pops them all in three steps of 1, 60 and 40,
// drawing in between to show that each pop restores the right position.
TEST(Document, DeepNestingStaysShallow) {
    Settings s;
    s.readable = true;
    Document doc(s);
    auto p = doc.start_page(page_size(200, 200));
    p.set_fill(Fill{Color(Gray{0})});
    for (int i = 0; i < 100; ++i) p.push_transform(Transform::translate(1, 1));
    p.push_clip(rect(0, 0, 20, 20), FillRule::NonZero);
    p.draw_path(rect(0, 0, 50, 50));  // clipped to 20 x 20 at (100, 100)
    p.pop();
    // Undoing 60 of the 100 shifts leaves 40, hence the (40, 40) below.
    for (int i = 0; i < 60; ++i) p.pop();
    p.draw_path(rect(0, 0, 10, 10));  // at (40, 40)
    for (int i = 0; i < 40; ++i) p.pop();
    doc.finish_page(std::move(p));
    std::string pdf = finish_ok(doc);
    int depth = 0, max_depth = 0;
    for (std::size_t i = 0; i + 1 < pdf.size(); ++i) {
        // Counts only a q or Q that stands alone on its line, as the readable form writes them, so
        // the same letters within names or text are passed over.
        if ((pdf[i] == 'q' || pdf[i] == 'Q') && pdf[i + 1] == '\n' && (i == 0 || pdf[i - 1] == '\n')) {
            depth += pdf[i] == 'q' ? 1 : -1;
            max_depth = std::max(max_depth, depth);
        }
    }
    EXPECT_EQ(depth, 0);
    // PDF's architectural limits allow 28 nested q operators, far fewer than the 101 pushes, so
    // the writer cannot give every push a q of its own.
    EXPECT_LE(max_depth, 28);
    auto path = write_pdf(pdf);
    expect_valid(path);
    Raster r = render(path);
    EXPECT_LT(r.at(110, 110)[0], 50);
    // Pixel 125 is within the 50 x 50 square drawn at 100 but past the clip, which ends at 120.
    // The later samples do the same for the small square, which ends at 50.
    EXPECT_GT(r.at(125, 125)[0], 200);
    EXPECT_LT(r.at(45, 45)[0], 50);
    EXPECT_GT(r.at(55, 55)[0], 200);
}

// A document with a bit of everything, written twice.
std::string rich_document(unsigned threads, bool readable) {
    Settings s;
    s.threads = threads;
    s.readable = readable;
    Document doc(s);
    auto font = load_font(kDejaVu);
    auto stix = load_font(kStix);
    for (int i = 0; i < 6; ++i) {
        auto p = doc.start_page(page_size(200, 200));
        // The gradient fades from opaque red to half transparent blue, so the page needs both a
        // shading and a transparency for it.
        p.set_fill(Fill{LinearGradient{0,
                                       0,
                                       1,
                                       0,
                                       Transform::scale(200, 200),
                                       {{Color(Rgb{255, 0, 0}), 0, 1}, {Color(Rgb{0, 0, 255}), 1, 0.5f}},
                                       false}});
        p.draw_path(rect(0, 0, 200, 20));
        p.set_fill(Fill{Color(Cmyk{0, 0, 0, 255})});
        std::string text = "Page " + std::to_string(i);
        p.push_transform(Transform::translate(10, 50));
        // Odd pages use one font and even pages the other. The text must be shaped with the font
        // it is drawn in, because glyph numbers mean nothing in another font.
        p.draw_glyphs(i % 2 ? font : stix, 12, shape(i % 2 ? kDejaVu : kStix, text), text);
        p.pop();
        doc.finish_page(std::move(p));
    }
    doc.set_outline({OutlineEntry{"One", Destination{0, 0, 0}, 0}});
    // Only a title is set, with no date or document identifier, so the comparisons also cover what
    // the writer puts in by itself.
    Metadata m;
    m.title = "Same";
    doc.set_metadata(m);
    return finish_ok(doc);
}

// The thread count may change how fast a file is written, but not one byte of it.
TEST(Document, EqualCallsGiveEqualBytes) {
    std::string a = rich_document(1, false);
    std::string b = rich_document(4, false);
    std::string c;
    // This document is built while the main thread builds another, so state shared between
    // documents would show up as a difference. The join must come before c is read.
    std::thread t([&] { c = rich_document(3, false); });
    std::string d = rich_document(2, false);
    t.join();
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a, d);
    // The readable form: uncompressed content, binary streams in hex.
    std::string r = rich_document(2, true);
    EXPECT_EQ(r, rich_document(1, true));
    EXPECT_NE(r.find("BT\n"), std::string::npos);
    EXPECT_NE(r.find("/ASCIIHexDecode"), std::string::npos);
    std::size_t binary = 0;
    // The scan skips the first 16 bytes, where a PDF has its version line and, by convention, a
    // comment of bytes above 127. The cast matters because a plain char may be signed and would
    // then never reach 0x80.
    for (std::size_t i = 16; i < r.size(); ++i) binary += static_cast<unsigned char>(r[i]) >= 0x80;
    EXPECT_EQ(binary, 3u);  // the byte-order mark of the XMP packet
    auto path = write_pdf(r);
    expect_valid(path);
}

// Pages whose operators add up to megabytes are compressed before the
// finish, batch by batch: every page keeps its own content, and the file is
// the same on one thread as on several.
TEST(Document, LongDocumentsCompressTheirPagesOnTheWay) {
    constexpr int kPages = 12, kRects = 12000;
    auto write = [&](unsigned threads) {
        Settings s;
        s.threads = threads;
        Document doc(s);
        for (int i = 0; i < kPages; ++i) {
            auto p = doc.start_page(page_size(600, 600));
            p.set_fill(Fill{Gray{0}});
            // For k = 0 this gives x = i and y = 0, so the first rectangle marks its page. The
            // remainders keep all of them on the 600 x 600 page.
            for (int k = 0; k < kRects; ++k)
                p.draw_path(rect(static_cast<float>((k * 7 + i) % 590), static_cast<float>(k % 590), 1, 1));
            doc.finish_page(std::move(p));
        }
        return finish_ok(doc);
    };
    const std::string one = write(1);
    EXPECT_EQ(one, write(4));
    const auto path = write_pdf(one);
    expect_valid(path);
    const std::string plain = uncompressed(path);
    // Each rectangle starts with one move operator, so 12 pages of 12000 make 144000; a lost or
    // repeated batch would change the total.
    EXPECT_EQ(count(plain, " m\n"), static_cast<std::size_t>(kPages) * kRects);
    // Each page holds its own rectangles: page i's first one starts at i.
    for (int i = 0; i < kPages; ++i) {
        // qpdf writes this comment before each page's content in its uncompressed form, counting
        // pages from one.
        const std::size_t at = plain.find("%% Contents for page " + std::to_string(i + 1) + "\n");
        ASSERT_NE(at, std::string::npos) << i;
        const std::size_t first = plain.find(" m\n", at);
        // Steps back from the first move operator to the start of its line, leaving the operands:
        // "3 0" for page index 3.
        const std::size_t line = plain.rfind('\n', first);
        EXPECT_EQ(plain.substr(line + 1, first - line - 1), std::to_string(i) + " 0") << i;
    }
}

// A table cell whose borders and fill equal the cell's before takes the
// bytes written for that one: each cell's attributes read as they do when
// it is written alone.
TEST(Document, CellsWithEqualBordersShareTheirAttributeBytes) {
    using S = BorderStyle;
    const Sides4<S> solid{S::Solid, S::Solid, S::Solid, S::Solid};
    const Sides4<S> mixed{S::Solid, S::None, S::Dashed, S::Solid};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The cells are ordered so that neighbours differ in one respect, or not at all, because reuse
    // depends on the cell that came before.
    std::vector<TagAttributes> cells(12);
    cells[0].border_style = solid;
    cells[1].border_style = solid;
    cells[2].border_style = solid;
    cells[2].border_thickness = Sides4<float>{1, 1, 1, 1};
    cells[3].border_style = solid;
    cells[3].border_thickness = Sides4<float>{0, 0, 0, 0};
    cells[4].border_style = solid;
    // Negative zero compares equal to zero but has other bits, so this cell tells a comparison of
    // values from one of bytes.
    cells[4].border_thickness = Sides4<float>{-0.0f, 0, 0, 0};
    cells[5].border_style = mixed;
    // NaN is not equal even to itself, so cells that hold it must come out right whether or not
    // they are taken as equal.
    cells[5].border_thickness = Sides4<float>{nan, 0.5f, 2, 0};
    cells[5].border_color = Sides4<Rgb8>{Rgb8{255, 0, 0}, Rgb8{}, Rgb8{}, Rgb8{0, 0, 1}};
    cells[5].background_color = Rgb8{10, 20, 30};
    // Same borders as the cell before but one step of blue in the background: reusing the bytes
    // here would give the wrong colour.
    cells[6] = cells[5];
    cells[6].background_color = Rgb8{10, 20, 31};
    cells[7] = cells[6];
    cells[7].bbox = TagBBox{0, Rect{1, 2, 3, 4}};
    // Equal to cell 6, with a cell that also has a box in between; cell 11 repeats cell 0 in the
    // same way after a longer gap.
    cells[8] = cells[6];
    cells[9].background_color = Rgb8{10, 20, 31};
    cells[10].headers = {"h"};
    cells[11] = cells[0];
    // The attribute array of every data cell, in the order written.
    auto attributes = [](const std::vector<TagAttributes>& tags) {
        Settings settings;
        settings.tagged = true;
        Document doc(settings);
        auto page = doc.start_page(page_size(100, 100));
        std::vector<TagNode> row;
        Tag h;
        h.kind = TagKind::TH;
        // Cell 10 refers to this identifier, so the header is present in every document, including
        // those with a single data cell.
        h.id = "h";
        // An empty marked span gives the cell some content to own, and so a /K entry, which the
        // search below uses as the end of the attributes.
        const ContentId hid = page.begin_span({});
        page.end_marked();
        row.push_back(tag_node(h, {tag_node(hid)}));
        for (const auto& attrs : tags) {
            Tag t;
            t.kind = TagKind::TD;
            t.attrs = attrs;
            const ContentId id = page.begin_span({});
            page.end_marked();
            row.push_back(tag_node(t, {tag_node(id)}));
        }
        doc.finish_page(std::move(page));
        TagTree tree;
        Tag table, row_tag;
        table.kind = TagKind::Table;
        row_tag.kind = TagKind::TR;
        tree.children.push_back(tag_node(table, {tag_node(row_tag, std::move(row))}));
        doc.set_tag_tree(std::move(tree));
        const std::string file = finish_ok(doc);
        std::vector<std::string> out;
        for (auto at = file.find("/S /TD"); at != std::string::npos; at = file.find("/S /TD", at + 1)) {
            const auto a = file.find("/A ", at), k = file.find("/K ", at);
            // If the next /A comes after this element's /K it belongs to a later element, so the
            // cell has no attributes. A missing /A gives npos, the largest value, and ends up in
            // the same branch.
            out.push_back(a < k ? file.substr(a, k - a) : std::string());
        }
        return out;
    };
    const auto together = attributes(cells);
    ASSERT_EQ(together.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Alone in its document, a cell has no earlier data cell to take bytes from, so its text
        // is the reference for the shared run.
        const auto alone = attributes({cells[i]});
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(together[i], alone[0]) << i;
    }
    EXPECT_NE(together[0].find("/BorderStyle [/Solid /Solid /Solid /Solid]"), std::string::npos);
}

// Structure elements that the writer's shortcut takes write what the
// dictionary writers write and report the same limits, among the elements
// it leaves to those writers: identifiers, titles, texts, boxes, summaries,
// content on another page and annotations. In every form of the file.
TEST(Document, StructureElementsWriteWhatTheGeneralWritersWrite) {
    using S = BorderStyle;
    const Sides4<S> solid{S::Solid, S::Solid, S::Solid, S::Solid};
    // Builds one tagged document twice over, with the shortcut on or off. The parameter wide sets
    // the number of children of one paragraph and long_id the length of one header identifier;
    // zero leaves that cell out.
    const auto build = [&](Settings settings, bool shortcuts, std::size_t wide, std::size_t long_id) {
        // The switch is global to the process, so it is set before the document is built and
        // turned on again before returning.
        platform_pdf::detail::struct_shortcuts = shortcuts;
        settings.tagged = true;
        Document doc(settings);
        auto p0 = doc.start_page(page_size(100, 100));
        auto p1 = doc.start_page(page_size(100, 100));
        const auto span = [](Surface& p) {
            const ContentId id = p.begin_span({});
            p.end_marked();
            return tag_node(id);
        };
        const auto tag = [](TagKind kind, TagAttributes attrs = {}) {
            Tag t;
            t.kind = kind;
            t.attrs = std::move(attrs);
            return t;
        };
        TagAttributes cell;
        cell.border_style = solid;
        cell.border_thickness = Sides4<float>{0.5f, 0.5f, 1, 0};
        // The second identifier has each character that a literal string escapes, and a header
        // cell further down is given the same one, so both references resolve.
        cell.headers = {"h", "a(b)\\c\nd\re"};
        TagAttributes spans = cell;
        spans.row_span = 2;
        spans.col_span = 3;
        spans.border_color = Sides4<Rgb8>{Rgb8{255, 0, 0}, Rgb8{}, Rgb8{}, Rgb8{0, 0, 1}};
        TagAttributes header;
        header.scope = TableHeaderScope::Row;
        // A list item that also carries table attributes, while the list_and_table set pairs a
        // numbering with a column span; both mix two attribute owners in one element.
        TagAttributes item = cell;
        item.list_numbering = ListNumbering::LowerRoman;
        TagAttributes list;
        list.list_numbering = ListNumbering::Decimal;
        TagAttributes list_and_table;
        list_and_table.list_numbering = ListNumbering::Disc;
        list_and_table.col_span = 1;
        TagAttributes boxed = cell;
        boxed.bbox = TagBBox{0, Rect{1, 2, 3, 4}};
        TagAttributes summary;
        summary.summary = "sum";
        TagAttributes texts;
        texts.lang = "de";
        texts.alt = "alt";
        Tag th = tag(TagKind::TH, header);
        th.id = "h";
        Tag long_header = tag(TagKind::TD);
        long_header.attrs.headers = {std::string(long_id, 'x')};
        Tag titled = tag(TagKind::Hn);
        titled.level = 2;
        titled.title = "Title";
        Tag deep = tag(TagKind::Hn);
        // Deeper than H6, the last heading level with a standard type of its own in PDF 1.7.
        deep.level = 9;

        std::vector<TagNode> row;
        row.push_back(tag_node(th, {span(p0)}));
        // Headers with each byte that a literal string escapes.
        for (const char* id : {"a(b)\\c\nd\re", "(", ")", "\\", "\n", "\r"}) {
            Tag named = th;
            named.id = id;
            row.push_back(tag_node(named, {span(p0)}));
            TagAttributes escaped;
            escaped.headers = {id};
            row.push_back(tag_node(tag(TagKind::TD, escaped), {span(p0)}));
        }
        // Braced lists are evaluated from left to right, so the spans are opened on the page in
        // the order the cell lists them.
        row.push_back(tag_node(tag(TagKind::TD, cell), {span(p0), span(p0)}));
        row.push_back(tag_node(tag(TagKind::TD, cell), {span(p0)}));
        row.push_back(tag_node(tag(TagKind::TD, spans), {span(p0)}));
        row.push_back(tag_node(tag(TagKind::TD, boxed), {span(p0)}));
        row.push_back(tag_node(tag(TagKind::TD, cell), {}));
        // Past the shortcut's buffer; beyond the archival limit it names no
        // element, and that error is reported with the string's.
        if (long_id > 0) {
            Tag named = th;
            named.id = long_header.attrs.headers[0];
            if (long_id < 1000) row.push_back(tag_node(named, {span(p0)}));
            row.push_back(tag_node(long_header, {span(p0)}));
        }
        std::vector<TagNode> items;
        items.push_back(tag_node(tag(TagKind::LI, item), {span(p0)}));
        // An element between two pieces of content, so the children cannot be written as a plain
        // run of content numbers.
        items.push_back(tag_node(tag(TagKind::LI, list_and_table),
                                 {span(p0), tag_node(tag(TagKind::Span), {span(p0)}), span(p0)}));
        // Elements, so that the parent tree's arrays stay short.
        std::vector<TagNode> many;
        for (std::size_t k = 0; k < wide; ++k) many.push_back(tag_node(tag(TagKind::Span)));
        TagTree tree;
        tree.children.push_back(
            tag_node(tag(TagKind::Table, summary), {tag_node(tag(TagKind::TR), std::move(row))}));
        tree.children.push_back(tag_node(tag(TagKind::L, list), std::move(items)));
        tree.children.push_back(tag_node(titled, {span(p0)}));
        tree.children.push_back(tag_node(deep, {span(p0)}));
        tree.children.push_back(tag_node(tag(TagKind::P, texts), {span(p0)}));
        // Content on two pages: the element can name only one page as its own, so the other piece
        // has to name its page itself.
        tree.children.push_back(tag_node(tag(TagKind::P), {span(p0), span(p1)}));
        tree.children.push_back(tag_node(tag(TagKind::P), std::move(many)));
        tree.children.push_back(tag_node(tag(TagKind::P), {span(p1)}));
        // Taken while page 1 is still open; once finish_page has moved the page away, no more
        // spans can be opened on it.
        TagNode link_text = span(p1);
        doc.finish_page(std::move(p0));
        doc.finish_page(std::move(p1));
        // The link's identifier comes from add_link, so the Link element can be put together only
        // after this call, and the tree handed over only after that.
        const AnnotationId link =
            doc.add_link(1, LinkAnnotation{{Rect{10, 10, 60, 30}}, UriTarget{"https://example.com"}, {}, {}});
        tree.children.push_back(tag_node(tag(TagKind::Link), {std::move(link_text), tag_node(link)}));
        doc.set_tag_tree(std::move(tree));
        // Returns either the file or its errors as text, so that cases over a limit can be
        // compared in the same way as those that succeed.
        std::string out = pdf_test::finished_or_errors(doc);
        platform_pdf::detail::struct_shortcuts = true;
        return out;
    };
    Settings readable;
    readable.readable = true;
    Settings strict;
    strict.version = PdfVersion::Pdf14;
    Settings archival;
    archival.pdfa = 3;
    struct Case {
        Settings settings;
        std::size_t wide, long_id;
        const char* found;  // in what the general writers give
    };
    // One past each limit, the smallest sizes that must be reported where the limit applies.
    const std::size_t too_wide = Limits::kMaxArray + 1, too_long = Limits::kMaxString + 1;
    // The width that PDF 1.4 refuses is accepted under the default settings, so the same tree is
    // tried both as an error and as a file.
    for (const Case& c :
         {Case{Settings{}, 3, 0, "/StructElem"}, Case{readable, 3, 0, "/StructElem"},
          Case{strict, 3, 0, "/StructElem"}, Case{archival, 3, 0, "/StructElem"},
          Case{strict, too_wide, 0, "an array is longer"},
          Case{archival, 3, too_long, "a PDF string is longer"}, Case{Settings{}, too_wide, 0, "/StructElem"},
          Case{Settings{}, 3, 300, "/StructElem"}}) {
        const std::string general = build(c.settings, false, c.wide, c.long_id);
        EXPECT_EQ(build(c.settings, true, c.wide, c.long_id), general);
        // Equality alone would also hold for two results that are wrong in the same way, so the
        // reference is checked for the element or error that the case is meant to produce.
        EXPECT_NE(general.find(c.found), std::string::npos) << general.substr(0, 300);
    }
}

// Cross-reference entries: the offset in ten digits, or more past them.
TEST(Document, XrefEntriesPadOffsetsToTenDigits) {
    // The values lie on both sides of the places where digits are added. Offset 7 gives 0000000007
    // and an entry of 20 bytes; 10000000000 has eleven digits and is written whole, not cut.
    for (std::size_t off : {std::size_t{0}, std::size_t{7}, std::size_t{15}, std::size_t{123456789},
                            std::size_t{999999999}, std::size_t{1000000000}, std::size_t{9999999999},
                            std::size_t{10000000000}, std::size_t{18446744073709551615u}}) {
        char want[48];
        // The largest offset has 20 digits; with the 10 characters after it and the closing zero
        // it needs 31 bytes, so it fits.
        std::snprintf(want, sizeof want, "%010zu 00000 n\r\n", off);
        // Starts from a non-empty string to show that the entry is appended and what was there
        // stays.
        std::string got = "x";
        platform_pdf::detail::push_xref_entry(got, off);
        EXPECT_EQ(got.substr(0, 1), "x");
        EXPECT_EQ(got.substr(1), want);
    }
}

}  // namespace

// A work that throws on one of the writer's threads fails the call that ran
// it, on the caller's thread, not the process; the rest never runs twice.
TEST(Document, AWorkThatThrowsOnAThreadFailsItsCallAlone) {
    // Zero is a valid thread count too, and 64 is likely more threads than the machine has cores.
    for (unsigned threads : {0u, 1u, 4u, 64u}) {
        std::vector<std::atomic<int>> runs(500);
        auto work = [&](std::size_t i) {
            // Counts before it may throw, so the failing piece is counted as well and the check
            // for exactly one run holds.
            runs[i].fetch_add(1);
            if (i == 137) throw std::runtime_error("the piece failed");
        };
        EXPECT_THROW(platform_pdf::detail::run_parallel(runs.size(), work, threads), std::runtime_error);
        // After a failure, pieces not yet started may be skipped, so a count of 0 is fine and only
        // a second run is wrong.
        for (const auto& r : runs) EXPECT_LE(r.load(), 1);
        EXPECT_EQ(runs[137].load(), 1);
    }
    std::vector<std::atomic<int>> all(300);
    // Without a failure each piece runs exactly once. The counters are read right after the call,
    // so it must not return before all its threads are done.
    platform_pdf::detail::run_parallel(all.size(), [&](std::size_t i) { all[i].fetch_add(1); }, 8);
    for (const auto& r : all) EXPECT_EQ(r.load(), 1);
}

// Streams are the bytes zlib writes in one pass, their checksum ours: at
// every level, across the checksum's step and reduction lengths, with the
// largest sums a byte can make.
TEST(Deflate, StreamsAreWhatZlibWritesInOnePass) {
    // A fixed seed, with a generator whose sequence the standard defines, gives the same input on
    // every run.
    std::mt19937 rng(7);
    auto random_bytes = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(rng());
        return s;
    };
    std::string prose;
    while (prose.size() < 200000) prose += "BT /F1 11 Tf 72 700 Td (The quick brown fox) Tj ET\n";
    // 5552 is the number of bytes Adler-32 can add up in 32 bits before it must reduce modulo
    // 65521. The lengths sit just below, at and above it, and around 16; 0xFF bytes bring the sums
    // closest to overflow.
    const std::vector<std::string> inputs = {
        "", "a", std::string(15, 'x'), std::string(16, '\xFF'), std::string(17, '\xFF'),
        std::string(5551, '\xFF'), std::string(5552, '\xFF'), std::string(5553, '\xFF'),
        std::string(3 * 5552 + 9, '\xFF'), random_bytes(1), random_bytes(999), random_bytes(70000), prose,
    };
    for (int level : {1, 2, 5, 6, 7, 9}) {
        for (const std::string& in : inputs) {
            // compressBound gives room for the worst case. compress2 then replaces size with the
            // length it used, and the string is cut to that.
            uLongf size = compressBound(static_cast<uLong>(in.size()));
            std::string zlib(size, '\0');
            ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(zlib.data()), &size,
                                reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size()), level),
                      Z_OK);
            zlib.resize(size);
            EXPECT_EQ(platform_pdf::detail::deflate_bytes(in, level), zlib) << level << " " << in.size();
        }
    }
    // Large data is compressed in pieces: zlib reads it back whole, and its
    // header is zlib's for the level.
    const std::string large = random_bytes(3 << 20) + prose + std::string(2 << 20, '\0');
    // The data mixes 3 MiB that hardly compress, repetitive text and 2 MiB of zeros, so pieces
    // come out at very different sizes and must still join up.
    for (int level : {1, 6, 9}) {
        const std::string out = platform_pdf::detail::deflate_bytes(large, level);
        // The two header bytes depend on the level and not on the data, so compressing a single
        // byte is enough to get them from zlib.
        uLongf size = compressBound(16);
        std::string head(size, '\0');
        ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(head.data()), &size, reinterpret_cast<const Bytef*>("x"), 1, level),
                  Z_OK);
        EXPECT_EQ(out.substr(0, 2), head.substr(0, 2)) << level;
        std::string back(large.size(), '\0');
        uLongf back_size = static_cast<uLongf>(back.size());
        // uncompress also verifies the checksum at the end of the stream, so Z_OK shows that the
        // sums of the pieces were combined correctly.
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &back_size,
                             reinterpret_cast<const Bytef*>(out.data()), static_cast<uLong>(out.size())),
                  Z_OK);
        EXPECT_EQ(back_size, large.size());
        // Compared as a bool, so that a failure does not print megabytes of data.
        EXPECT_TRUE(back == large);
    }
}

TEST(Deflate, ChecksumsEqualZlibsFromAnyStart) {
    std::mt19937 rng(11);
    std::string data(40000, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    const std::string full(40000, '\xFF');
    for (int round = 0; round < 400; ++round) {
        // Every third round uses nothing but 0xFF, the data with the largest sums; the others use
        // random bytes.
        const std::string& from = round % 3 == 0 ? full : data;
        // A varying start tests pointers at any alignment.
        const std::size_t at = rng() % 1000;
        // The first 40 rounds take the lengths 0 to 39 in turn, which covers empty input and short
        // tails. Later lengths stay below what is left after the start, so reads never pass the
        // end.
        const std::size_t n = round < 40 ? static_cast<std::size_t>(round) : rng() % (from.size() - at);
        // A checksum holds two sums, each below 65521, in its upper and lower 16 bits. Random
        // values for both stand for a checksum carried on from earlier data.
        const auto start = static_cast<std::uint32_t>((rng() % 65521) << 16 | (rng() % 65521));
        const auto* p = reinterpret_cast<const unsigned char*>(from.data() + at);
        EXPECT_EQ(platform_pdf::detail::adler32_of(start, p, n), adler32_z(start, p, n)) << n;
    }
}
