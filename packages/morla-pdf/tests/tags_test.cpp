// Tagged export from hand-built frames: the tagging pass and its replay,
// lists, tables, outlines, footnotes and figures, the structure rules of
// PDF/UA-1, the standards' checker on the results, and hostile input.
#include "tags/tags.hpp"

#include <cstdlib>
#include <fstream>
#include <functional>

#include "conformance.hpp"
#include "doc_fixtures.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/grid.hpp"
#include "morla_library/layout/repeat.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/footnote.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/outline.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/table.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_library/text/deco.hpp"
#include "morla_library/text/highlight.hpp"
#include "morla_library/text/shift.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/visualize/image_elem.hpp"
#include "morla_utils/stack.hpp"
#include "native_test_support.hpp"

namespace {

using namespace doc_test;
namespace lib = morla_library;
namespace lg = morla_library::layout::grid;
namespace tg = morla_pdf::tags;
namespace vz = morla_library::visualize;
using lib::foundations::content::content_new;
using lib::foundations::smart::Smart;
using lib::introspection::tag::Tag;
using lib::introspection::tag::TagMarks;

// Doc::open and Doc::close both push their tags with this one value, so a start and its end agree
// on their marks.
constexpr TagMarks kTagged{true, true};

// Only gives headings their body. What appears on a page is drawn by Doc::text and never passes
// through here.
Content text_content(std::string_view s) {
    return content_new(lib::text::TextElem{lib::foundations::Str(morla_utils::CompactStr(s))});
}

// The title lives in the element's body and nothing is drawn for it, so tests can open and close a
// heading at once and still have one for the export to read. An empty title is what the PDF/UA-1
// check on heading titles is given.
Content heading(std::int64_t level, std::string_view title) {
    lib::model::heading::HeadingElem h;
    h.level = Smart<std::int64_t>::custom(level);
    h.body = text_content(title);
    return content_new(std::move(h));
}

// Markers stand for parts that have no element of their own here: list labels, list bodies and the
// body of an outline.
Content marker(lib::pdf::PdfMarkerKind kind) {
    lib::pdf::PdfMarkerTag m;
    m.kind = kind;
    return content_new(std::move(m));
}

// Makes a new stroke object on each call, so two calls with the same colour and width give equal
// strokes that are not the same object. The test of equal strokes in many objects depends on that
// difference.
morla_library::layout::SharedStroke stroke(vz::Color color, double width_pt) {
    vz::Stroke s;
    s.paint = vz::Paint(color);
    s.thickness = morla_library::layout::Length::from_abs(pt(width_pt));
    return morla_library::layout::SharedStroke(std::move(s));
}

// A table of `cols` x `rows` cells whose first row is a header when asked;
// `look` gives each laid-out cell its strokes and fill.
Content table(std::uint32_t cols, std::uint32_t rows, bool header,
              std::function<void(std::uint32_t, std::uint32_t, lg::Cell&)> look = {}) {
    // All tracks are auto because nothing is laid out from this grid; the frames are drawn by hand
    // and only the grid's cells, spans and looks count.
    std::vector<morla_library::layout::Sizing> c(cols, morla_library::layout::Sizing::auto_()),
        r(rows, morla_library::layout::Sizing::auto_());
    std::vector<lg::GridEntry> entries;
    // Entries go in row by row. With 3 columns, entry 5 is column 5 % 3 = 2 of row 5 / 3 = 1.
    for (std::uint32_t i = 0; i < cols * rows; ++i) {
        lg::Cell cell;
        // Must run before the cell is moved into the entries, since later changes would not reach
        // the grid.
        if (look) look(i % cols, i / cols, cell);
        entries.emplace_back(std::move(cell));
    }
    std::vector<lg::Repeatable<lg::Header>> headers;
    if (header) headers.push_back({lg::Header{0, 1, 1, false}, true});
    auto grid = morla_utils::make_arc<lg::CellGrid>(
        lg::assemble_cell_grid(c, r, {}, {}, {}, {}, std::move(headers), std::nullopt, std::move(entries)));
    // The element gets its grid directly and no cell elements. The cells a test opens come from
    // cell() and name their place by x and y, so both must describe the same table.
    lib::model::table::TableElem t;
    t.grid = grid;
    return content_new(std::move(t));
}

// The position is always explicit, never automatic, because no layout step runs that could fill it
// in. Coordinates count from 0, column first.
Content cell(std::uint64_t x, std::uint64_t y, std::int64_t colspan = 1) {
    lib::model::table::TableCell c;
    c.x = Smart<std::uint64_t>::custom(x);
    c.y = Smart<std::uint64_t>::custom(y);
    c.colspan = colspan;
    return content_new(std::move(c));
}

// Pages of frames with tags of located, tagged elements and text.
struct Doc {
    tf::Font font = engine_font(pdf_test::kDejaVu);
    std::vector<lf::Frame> pages{lf::Frame::hard(sz(300, 400))};
    // The stack of frames being drawn into, innermost last. It holds raw pointers into `pages`:
    // moving a Doc keeps them valid because a moved vector keeps its storage, but a copy would go
    // on drawing into the frames of the Doc it came from.
    std::vector<lf::Frame*> frames{&pages.back()};
    // The number of the next location. It only grows, so no two elements of a Doc share a
    // location, across page breaks too.
    std::uint64_t next = 1;
    // The drawing height on the current page. text() adds 14 before it draws, so the first line
    // after a fresh start sits at 34.
    double y = 20;

    // Tags, text and images all go through this, so pushing another frame on `frames` redirects
    // everything drawn until it is popped. The footnote tests build the foot of the page that way.
    lf::Frame& f() { return *frames.back(); }
    // Gives the element a location and a span, then pushes its start tag into the current frame.
    // The caller keeps the returned location, which is the only handle for closing the element
    // again.
    Location open(Content elem) {
        const Location loc = location_of(next++);
        elem.set_location(loc);
        // `next` was already raised by the line above, so the first element has location 1 and
        // span 1000 + 2 = 1002. The missing alt text test checks exactly that number.
        elem.set_span(morla_syntax::Span(1000 + next));
        f().push_item(at(10, y), lf::FrameItem(Tag::start_of(std::move(elem), kTagged)));
        return loc;
    }
    // The end tag names its element by location alone, and nothing here checks the nesting. Tests
    // can thus close elements in the wrong order, on a later page, or without any start.
    void close(Location loc) { f().push_item(at(10, y), lf::FrameItem(Tag::end_at(loc, {}, kTagged))); }
    // Draws one text item per call, each on its own line, so consecutive calls give separate runs
    // even when their language and attributes are equal.
    void text(std::string_view s, const char* lang = "en", const char* region = nullptr) {
        // The shaped run is taken apart and rebuilt below only to give it a language and region;
        // font, size, paint and glyphs stay as they were shaped.
        const auto shaped = text_item(font, pdf_test::kDejaVu, 10, s);
        std::optional<lib::foundations::enums::Region> in;
        // Reads exactly two characters, so a region must be a two-letter code such as GB. Null
        // means the run has no region.
        if (region) in = lib::foundations::enums::Region{{region[0], region[1]}};
        lf::TextItem t(shaped.font(), shaped.size(), shaped.fill(), shaped.stroke(),
                       lib::text::lang::Lang::from_code(lang), in, shaped.text, shaped.glyphs);
        f().push_item(at(10, y += 14), lf::FrameItem(std::move(t)));
    }
    void image(std::optional<std::string> alt, bool smooth = false) {
        // Two by two pixels of three bytes each make 12 bytes. All have the same value, which
        // gives an even grey.
        std::string px(12, '\x80');
        auto raster = morla_library::visualize::image::RasterImage::load(
            lib::foundations::bytes::Bytes(std::vector<std::uint8_t>(px.begin(), px.end())),
            morla_library::visualize::image::RasterFormat{morla_library::visualize::image::PixelFormat{
                morla_library::visualize::image::PixelEncoding::Rgb8, 2, 2}},
            std::nullopt);
        using S = Smart<lib::foundations::enums::ImageScaling>;
        // Without `smooth` the scaling stays at its default instead of being set to some other
        // mode, so ordinary test images make no claim about scaling.
        auto image = morla_library::visualize::image::Image::create(
            std::move(raster).value(), std::nullopt,
            smooth ? S::custom(lib::foundations::enums::ImageScaling::Smooth) : S{});
        lib::visualize::image::ImageElem e;
        // With no alt the field is left untouched, which is the case that PDF/UA-1 refuses.
        if (alt)
            e.alt =
                std::optional<lib::foundations::Str>(lib::foundations::Str(morla_utils::CompactStr(*alt)));
        const Location loc = open(content_new(std::move(e)));
        // The drawn image has the fixed span 77, unlike the span open() gave its element. An
        // error's span therefore tells whether it was raised for the element or for the drawing.
        f().push_item(at(10, y += 20),
                      lf::FrameItem(lf::ImageItem{image, sz(20, 20), morla_syntax::Span(77)}));
        close(loc);
    }
    // Elements that are open stay open: their ends simply land on the new page, which is how tests
    // split a paragraph or a footnote.
    void page_break() {
        pages.push_back(lf::Frame::hard(sz(300, 400)));
        // push_back may move the pages in memory, so the old pointers are dropped and the stack
        // starts again with the new page. A frame pushed on top is lost here, so it has to be
        // popped before the break and a new one pushed after it.
        frames = {&pages.back()};
        y = 20;
    }
    // Builds a new document from the frames and leaves them in place, so one Doc can be exported
    // several times under different options.
    PagedDocument doc() {
        PagedDocument d;
        for (auto& p : pages) d.pages.push_back(page_of(p));
        // PDF/UA asks for a document title, so each document gets one. The language is set to
        // English as well; tests about finding the language reset it afterwards.
        d.info.title = "Tagged";
        d.info.locale = tg::Locale{"en", std::nullopt};
        return d;
    }
};

// With both flags off this is a plain tagged export that claims no standard. The flags can be
// combined, and an error that breaks both standards then names both in its prefix.
morla_pdf::PdfOptions tagged(bool ua1 = false, bool a2b = false) {
    morla_pdf::PdfOptions o;
    o.tagged = true;
    o.standards.ua1 = ua1 ? 1 : 0;
    if (a2b) o.standards.pdfa = 3;
    return o;
}

// Lets pdfinfo, a separate PDF reader, print the structure tree with its text, so the tree is
// judged as another program reads it and not by the exporter's own data.
std::string struct_text(const std::string& pdf) {
    auto path = pdf_test::write_pdf(pdf, "tags.pdf");
    auto r = pdf_test::run("pdfinfo -struct-text " + pdf_test::q(path));
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

// The tree as readers see it against tests/data/NAME.struct.txt
// (MORLA_UPDATE_GOLDEN=1 writes it).
void expect_golden(const std::string& name, const std::string& tree) {
    const std::string path = std::string(DORVEX_TEST_DATA) + "/" + name + ".struct.txt";
    // Setting the variable to anything, even an empty value, turns the comparison off, so such a
    // run proves nothing about the tree. Where several exports share one name, the last one
    // written stays.
    if (std::getenv("MORLA_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << tree;
        return;
    }
    EXPECT_EQ(tree, pdf_test::read_file(path.c_str())) << name;
}

// Gives the file with its streams uncompressed. Dictionaries come out reformatted with spaces, as
// in "/Lang (de)", while content streams keep the exporter's own compact form, as in "/Lang(de)".
// Searches below use that difference to tell the two apart.
std::string raw_text(const std::string& pdf) {
    auto path = pdf_test::write_pdf(pdf, "tags.pdf");
    return pdf_test::uncompressed(path);
}

void expect_conforms(const std::string& pdf, bool ua1, bool a2b) {
    pdf_test::Claims claims;
    claims.ua1 = ua1;
    claims.pdfa2b = a2b;
    // Claimed without a parameter because all exports checked here are tagged, also those that
    // claim no standard.
    claims.tagged = true;
    // Each problem becomes a failure of its own and none stops the loop, so one run shows the full
    // list.
    for (const auto& problem : pdf_test::check_conformance(pdf, claims)) ADD_FAILURE() << problem;
}

// Flattens each error into one string, its hints appended after " | ". A successful export gives
// an empty list, so comparing with an empty list also checks that the export worked.
std::vector<std::string> messages(const morla_library::diag::SourceResult<std::string>& r) {
    std::vector<std::string> out;
    if (r.is_ok()) return out;
    for (const auto& d : r.error()) {
        std::string m(d.message.view());
        for (const auto& h : d.hints) m += " | " + std::string(h.text.view());
        out.push_back(m);
    }
    return out;
}

// A paragraph that continues on the next page, headings, strong text and an
// artifact; the same tree for every standard.
Doc report() {
    Doc d;
    // Opened and closed with no text between, so the heading has no marked content on the page.
    d.close(d.open(heading(1, "Intro")));
    const Location par = d.open(content_new(lib::model::par::ParElem{}));
    d.text("first half of a paragraph");
    const Location b = d.open(content_new(lib::model::strong::StrongElem{}));
    d.text("bold");
    d.close(b);
    // The break falls inside the open paragraph but after the strong text has closed. The
    // paragraph's start tag is on the first page and its end on the second, and the tree must
    // still show one paragraph.
    d.page_break();
    d.text("second half");
    d.close(par);
    const Location art = d.open(content_new(lib::pdf::ArtifactElem{}));
    d.text("page furniture");
    d.close(art);
    d.close(d.open(heading(2, "More")));
    return d;
}

TEST(Tags, SplitParagraphHeadingsAndArtifactsForEveryStandard) {
    for (auto [ua1, a2b] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        Doc d = report();
        const std::string pdf = export_ok(d.doc(), tagged(ua1, a2b));
        ASSERT_FALSE(pdf.empty()) << ua1 << a2b;
        // All four combinations are compared with the same stored tree, so a standard that changed
        // the structure would fail here.
        expect_golden("report", struct_text(pdf));
        expect_conforms(pdf, ua1, a2b);
        const std::string raw = raw_text(pdf);
        // An artifact has no place in the tree, so its marking has to be looked for in the page
        // content.
        EXPECT_NE(raw.find("/Artifact"), std::string::npos);
        EXPECT_NE(raw.find("/ID ["), std::string::npos);
    }
}

TEST(Tags, LanguagesAreWrittenWhereTheyDiffer) {
    Doc d;
    Location p = d.open(content_new(lib::model::par::ParElem{}));
    d.text("Ein deutscher Absatz", "de");
    d.text("mit englischem Wort", "de");
    d.close(p);
    p = d.open(content_new(lib::model::par::ParElem{}));
    d.text("English text");
    d.text("und Deutsch", "de");
    d.close(p);
    auto doc = d.doc();
    // With no locale given, the export has to find the document's language from the text.
    doc.info.locale.reset();
    const std::string raw = raw_text(export_ok(doc, tagged(true)));
    // The German paragraph carries its language; the German words inside
    // the English one carry theirs on the marked content; the first
    // language became the document's.
    EXPECT_NE(raw.find("/Lang (de)"), std::string::npos);
    EXPECT_GE(pdf_test::count(raw, "(de)"), 1u);
    // The search covers structure dictionaries and content streams alike, so English is written in
    // one place only and not again on each run.
    EXPECT_EQ(pdf_test::count(raw, "(en)"), 1u);
}

// Runs that change language and region, and back, each carry their own
// where it is not the paragraph's: a region and a three-letter code tell
// a language apart.
TEST(Tags, LanguagesOfRunsThatChange) {
    Doc d;
    const Location p = d.open(content_new(lib::model::par::ParElem{}));
    d.text("one", "en");
    // Same language as the run before but with a region, which is enough to need a mark of its
    // own.
    d.text("two", "en", "GB");
    d.text("three", "en");
    d.text("four", "en", "GB");
    d.text("five", "en", "US");
    d.text("six", "de", "AT");
    // The three-letter code is kept as written and is not folded into the "de" of the next run.
    d.text("seven", "deu");
    d.text("eight", "de");
    d.text("nine", "en");
    d.close(p);
    auto doc = d.doc();
    // Removes the fixed English locale, so the languages below are measured against what the
    // export finds in the runs.
    doc.info.locale.reset();
    const std::string raw = raw_text(export_ok(doc, tagged(true)));
    // The nine runs in drawing order. Runs 0, 2 and 8 are plain English like their paragraph and
    // carry no language; the other six each name theirs.
    const char* const spans[] = {"/Span<</MCID 0>>",
                                 "/Span<</Lang(en-GB)/MCID 1>>",
                                 "/Span<</MCID 2>>",
                                 "/Span<</Lang(en-GB)/MCID 3>>",
                                 "/Span<</Lang(en-US)/MCID 4>>",
                                 "/Span<</Lang(de-AT)/MCID 5>>",
                                 "/Span<</Lang(deu)/MCID 6>>",
                                 "/Span<</Lang(de)/MCID 7>>",
                                 "/Span<</MCID 8>>"};
    std::size_t at = 0;
    for (const char* span : spans) {
        // Each search starts at the last match, so the spans must also stand in this order. No two
        // of the strings are equal, so one match can't serve twice.
        at = raw.find(span, at);
        ASSERT_NE(at, std::string::npos) << span;
    }
    // Nine runs less the three plain English ones leaves six. The form without a space counts only
    // marks in the content streams, not languages in the tree.
    EXPECT_EQ(pdf_test::count(raw, "/Lang("), 6u);
    EXPECT_EQ(pdf_test::count(raw, "(en)"), 1u);
}

TEST(Tags, TextAttributesOfRuns) {
    Doc d;
    const Location p = d.open(content_new(lib::model::par::ParElem{}));
    // Three elements around a single run, so their attributes have to be gathered on that one
    // piece of text.
    const Location s = d.open(content_new(lib::model::strong::StrongElem{}));
    const Location e = d.open(content_new(lib::model::emph::EmphElem{}));
    const Location u = d.open(content_new(lib::text::deco::UnderlineElem{}));
    d.text("all three");
    d.close(u);
    d.close(e);
    d.close(s);
    const Location sup = d.open(content_new(lib::text::SuperElem{}));
    d.text("2");
    d.close(sup);
    const Location h = d.open(content_new(lib::text::HighlightElem{}));
    d.text("marked");
    d.close(h);
    d.close(p);
    const std::string pdf = export_ok(d.doc(), tagged(true));
    expect_golden("text-attributes", struct_text(pdf));
    const std::string raw = raw_text(pdf);
    EXPECT_NE(raw.find("/TextDecorationType /Underline"), std::string::npos);
    // Text here has size 10, so a shift of 5 and a line height of 6 are 0.5 and 0.6 of it,
    // although the test sets neither on the element.
    EXPECT_NE(raw.find("/BaselineShift 5"), std::string::npos);
    EXPECT_NE(raw.find("/LineHeight 6"), std::string::npos);
    EXPECT_NE(raw.find("/BackgroundColor"), std::string::npos);
    expect_conforms(pdf, true, false);
    // Two decorations on one run are refused under PDF/UA-1.
    Doc two;
    const Location a = two.open(content_new(lib::text::deco::UnderlineElem{}));
    const Location b = two.open(content_new(lib::text::deco::StrikeElem{}));
    two.text("both");
    two.close(b);
    two.close(a);
    // The comparison is with the whole list, so exactly one error may come out, not one for each
    // decoration.
    EXPECT_EQ(messages(morla_pdf::export_document(two.doc(), tagged(true))),
              std::vector<std::string>{"PDF/UA-1 error: cannot combine underline, overline, or strike"});
    // The same content exports without the standard, so the refusal belongs to PDF/UA-1 and not to
    // tagging as such.
    EXPECT_TRUE(morla_pdf::export_document(two.doc(), tagged()).is_ok());
}

TEST(Tags, ListItemsFromLabelsAndBodies) {
    Doc d;
    const Location list = d.open(content_new(lib::model::list::ListElem{}));
    for (int i = 0; i < 2; ++i) {
        // Labels and bodies are opened directly in the list, with no element for the item around
        // them. The export has to pair a label with the body that follows it.
        const Location l = d.open(marker(lib::pdf::PdfMarkerKind::ListItemLabel));
        d.text("•");
        d.close(l);
        const Location b = d.open(marker(lib::pdf::PdfMarkerKind::ListItemBody));
        d.text(i == 0 ? "first" : "second");
        d.close(b);
    }
    // A body without a label gets an empty one.
    const Location b = d.open(marker(lib::pdf::PdfMarkerKind::ListItemBody));
    d.text("third");
    d.close(b);
    d.close(list);
    const std::string pdf = export_ok(d.doc(), tagged(true));
    expect_golden("list", struct_text(pdf));
    expect_conforms(pdf, true, false);
}

TEST(Tags, TableWithHeaderRowAndSpans) {
    Doc d;
    const Location t = d.open(table(3, 3, true));
    for (std::uint64_t y = 0; y < 3; ++y)
        for (std::uint64_t x = 0; x < 3; ++x) {
            // The cell at (0, 2) spans two columns, so opening one at (1, 2) would put two cells
            // in the same place. Eight cells are opened instead of nine.
            if (y == 2 && x == 1) continue;  // covered by (0, 2)
            const Location c = d.open(cell(x, y, y == 2 && x == 0 ? 2 : 1));
            // The text names the place, column first: "c20" is column 2 of row 0. A cell in the
            // wrong place shows at once in the stored tree.
            d.text("c" + std::to_string(x) + std::to_string(y));
            d.close(c);
        }
    d.close(t);
    // A caption in a table passes once.
    const std::string pdf = export_ok(d.doc(), tagged(true, true));
    expect_golden("table", struct_text(pdf));
    const std::string raw = raw_text(pdf);
    // No cell asks for a scope; it follows from the cell standing in the header row.
    EXPECT_NE(raw.find("/Scope /Column"), std::string::npos);
    // Header cells get an identifier that contains their column and row, here the cell at column
    // 0, row 0.
    EXPECT_NE(raw.find("(U1x0y0)"), std::string::npos);
    EXPECT_NE(raw.find("/ColSpan 2"), std::string::npos);
    expect_conforms(pdf, true, true);
}

// Fills a table of cells with one text each.
void fill_table(Doc& d, Content t, std::uint32_t cols, std::uint32_t rows) {
    // Opens one cell for each place, row by row, and closes the table before returning, so
    // anything the caller opens next is outside the table. `cols` and `rows` must match those `t`
    // was built with; they are not read from it.
    const Location tl = d.open(std::move(t));
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < cols; ++x) {
            const Location c = d.open(cell(x, y));
            d.text("c");
            d.close(c);
        }
    d.close(tl);
}

// Sides whose strokes are equal tag alike whether they hold one stroke
// object or each its own: many more objects than the export keeps apart,
// in three kinds, the rarer ones met only after many of the first.
TEST(Tags, TableBordersOfEqualStrokesInManyObjects) {
    const vz::Color black = rgb(0, 0, 0), red = rgb(1, 0, 0);
    // Picks the stroke of one side. The top three rows use kind 0 throughout, which is 3 * 6 * 4 =
    // 72 sides, and the others first appear in row 3: there column 1, side 0 gives (1 + 3 + 0) % 3
    // = 1.
    const auto kind = [](std::uint32_t x, std::uint32_t y, int side) {
        return y < 3 ? 0 : (x + y + static_cast<std::uint32_t>(side)) % 3;
    };
    // Exports the same table either with three stroke objects shared by all sides or with a new
    // object for each side, which for 6 x 7 cells of four sides is 168 objects.
    const auto tags_of = [&](bool shared) {
        const morla_library::layout::SharedStroke kinds[3] = {stroke(black, 1), stroke(red, 2),
                                                              stroke(black, 0.5)};
        const auto make = [&](int k) {
            if (shared) return kinds[k];
            return k == 0 ? stroke(black, 1) : k == 1 ? stroke(red, 2) : stroke(black, 0.5);
        };
        Doc d;
        fill_table(d,
                   table(6, 7, false,
                         [&](std::uint32_t x, std::uint32_t y, lg::Cell& c) {
                             c.look_mut().stroke = {make(kind(x, y, 0)), make(kind(x, y, 1)),
                                                    make(kind(x, y, 2)), make(kind(x, y, 3))};
                             // The flags vary on purpose: the first side is always overridden, the
                             // third never, the second in even columns and the fourth in even
                             // rows, so neighbours disagree in many ways about the side they
                             // share.
                             c.look_mut().stroke_overridden = {true, x % 2 == 0, false, y % 2 == 0};
                         }),
                   6, 7);
        return export_ok(d.doc(), tagged());
    };
    const std::string shared = tags_of(true);
    const std::string raw = raw_text(shared);
    // Guards the comparison below, which would also hold if neither file had any border
    // attributes.
    EXPECT_GT(pdf_test::count(raw, "/BorderColor"), 0u);
    EXPECT_GT(pdf_test::count(raw, "/BorderThickness"), 0u);
    // Compares the files byte for byte, so a difference in any object counts, not only one in the
    // borders. It also needs the export to give the same bytes for the same input.
    EXPECT_TRUE(tags_of(false) == shared);
}

TEST(Tags, TableBordersAndBackgrounds) {
    const vz::Color black = rgb(0, 0, 0), red = rgb(1, 0, 0);
    // Every side 1 pt black: the table carries the border, cells only style.
    {
        Doc d;
        fill_table(d,
                   table(2, 2, false,
                         [&](std::uint32_t, std::uint32_t, lg::Cell& c) {
                             c.look_mut().stroke = {stroke(black, 1), stroke(black, 1), stroke(black, 1),
                                                    stroke(black, 1)};
                         }),
                   2, 2);
        const std::string raw = raw_text(export_ok(d.doc(), tagged()));
        const auto at = raw.find("/BorderThickness");
        ASSERT_NE(at, std::string::npos);
        // The key with its opening bracket and newline takes 19 characters and each of the four
        // values 10, eight spaces of indent, the digit and a newline: 19 + 4 * 10 = 59.
        EXPECT_EQ(raw.substr(at, 59), "/BorderThickness [\n        1\n        1\n        1\n        1\n");
        // The style is written on all four cells, while the shared thickness and colour move up to
        // the table and appear once.
        EXPECT_EQ(pdf_test::count(raw, "/BorderStyle"), 4u);
        EXPECT_EQ(pdf_test::count(raw, "/BorderThickness"), 1u);
        EXPECT_EQ(pdf_test::count(raw, "/BorderColor"), 1u);
    }
    // One cell with a red 2 pt side and a fill: only it (and the neighbour
    // sharing the side) tell their colour and thickness.
    {
        Doc d;
        fill_table(d,
                   table(2, 2, false,
                         [&](std::uint32_t x, std::uint32_t y, lg::Cell& c) {
                             c.look_mut().stroke = {stroke(black, 1), stroke(black, 1), stroke(black, 1),
                                                    stroke(black, 1)};
                             if (x == 0 && y == 0) {
                                 // The right side of cell (0, 0) is also the left side of cell (1,
                                 // 0), so a change to one cell affects what two cells have to say.
                                 c.look_mut().stroke.right = stroke(red, 2);
                                 c.look_mut().stroke_overridden.right = true;
                                 c.look_mut().fill = vz::Paint(rgb(0, 0, 1));
                             }
                         }),
                   2, 2);
        const std::string raw = raw_text(export_ok(d.doc(), tagged()));
        EXPECT_EQ(pdf_test::count(raw, "/BorderStyle"), 4u);
        // The table's border colour, but no common thickness.
        EXPECT_EQ(pdf_test::count(raw, "/BorderThickness"), 4u);
        // Once for the table and once each for the two cells that touch the red side. The other
        // two cells agree with the table and stay silent.
        EXPECT_EQ(pdf_test::count(raw, "/BorderColor"), 3u);
        EXPECT_EQ(pdf_test::count(raw, "/BackgroundColor"), 1u);
    }
    // No strokes at all: no border attributes anywhere.
    {
        Doc d;
        fill_table(d, table(2, 1, false), 2, 1);
        const std::string raw = raw_text(export_ok(d.doc(), tagged()));
        // The name is cut short so that it matches the style, colour and thickness attributes all
        // at once.
        EXPECT_EQ(pdf_test::count(raw, "/Border"), 0u);
    }
}

// A figure around a table: its captions go into the table, where one passes
// and a second is refused under PDF/UA-1.
TEST(Tags, CaptionedTables) {
    for (int captions : {1, 2}) {
        Doc d;
        const Location fig = d.open(content_new(lib::model::figure::FigureElem{}));
        // The table is closed by the time a caption opens, so the captions start out as its
        // siblings in the figure. Moving them into the table is the export's work.
        fill_table(d, table(1, 1, false), 1, 1);
        for (int i = 0; i < captions; ++i) {
            const Location cap = d.open(content_new(lib::model::figure::FigureCaption{}));
            d.text("Table 1: numbers");
            d.close(cap);
        }
        d.close(fig);
        auto r = morla_pdf::export_document(d.doc(), tagged(true, true));
        if (captions == 1) {
            // The message is only built when the check fails. With a good result messages() is
            // empty and has no first entry to read.
            ASSERT_TRUE(r.is_ok()) << messages(r)[0];
            expect_golden("captioned-table", struct_text(r.value()));
            expect_conforms(r.value(), true, true);
        } else {
            const auto m = messages(r);
            // The second caption brings a second error along with the one spelled out below.
            ASSERT_EQ(m.size(), 2u);
            // Both standards stand in the prefix because this export claims both, and one broken
            // rule is reported once for the two together.
            EXPECT_EQ(
                m[0],
                "PDF/A-2b, PDF/UA-1 error: invalid table (Table) structure | table (Table) may not contain "
                "multiple caption (Caption) tags | avoid manually calling `figure.caption`");
        }
    }
}

TEST(Tags, TableCellsAreRecordedOnce) {
    Doc d;
    const Location t = d.open(table(1, 1, false));
    const Location c = d.open(cell(0, 0));
    // The paragraph puts a level between the cell and its text. The stored tree would show it if
    // the cell or its content were entered a second time.
    const Location p = d.open(content_new(lib::model::par::ParElem{}));
    d.text("inside");
    d.close(p);
    d.close(c);
    d.close(t);
    expect_golden("table-cell", struct_text(export_ok(d.doc(), tagged(true))));
}

// Kinds given by `pdf.header-cell` and `pdf.data-cell` win over their row's,
// and `pdf.table-summary` gives the table its summary.
TEST(Tags, CellKindsAndSummaryOfThePdfModule) {
    using native_test::ArgsBuilder;
    // Calls the function through its native record with built arguments, as a call from a document
    // would. A failed call marks the test as failed and gives empty content, so no value is read
    // from an error.
    auto call = [](const lib::foundations::native::NativeFuncRecord& f, ArgsBuilder a) {
        lib::foundations::args::Args args = a.build();
        auto r = native_test::call_native(f, args);
        EXPECT_TRUE(r.is_ok());
        return r.is_ok() ? r.value().as_content() : Content::empty();
    };
    auto value = [](Content c) { return lib::foundations::Value::from_content(std::move(c)); };
    Doc d;
    Content t = table(2, 2, true);
    // Two optionals: the outer one says that the field was set at all, the inner one holds the
    // summary or its absence.
    t.as_mut<lib::model::table::TableElem>().summary =
        std::optional<std::optional<lib::foundations::Str>>(lib::foundations::Str("Sold per fruit"));
    const Location tl = d.open(std::move(t));
    // In row order. Cell (0, 0) is a header because of its row, (1, 0) stands in the header row
    // but is made a data cell, (0, 1) stands in a body row but is made a header for its row, and
    // (1, 1) is left alone.
    const Content cells[] = {
        cell(0, 0),
        call(lib::pdf::kDataCell, ArgsBuilder().pos(value(cell(1, 0)))),
        call(lib::pdf::kHeaderCell,
             ArgsBuilder().named("scope", native_test::S("row")).pos(value(cell(0, 1)))),
        cell(1, 1),
    };
    const char* texts[] = {"Fruit", "Note", "Apples", "12"};
    for (std::size_t i = 0; i < 4; ++i) {
        const Location c = d.open(cells[i]);
        d.text(texts[i]);
        d.close(c);
    }
    d.close(tl);
    const std::string pdf = export_ok(d.doc(), tagged(true));
    const std::string tree = struct_text(pdf);
    const std::string raw = raw_text(pdf);
    EXPECT_NE(raw.find("/Summary (Sold per fruit)"), std::string::npos) << tree;
    // Only the explicit header cell can give this scope. The column scope below comes from the
    // cell that keeps the kind of its row.
    EXPECT_NE(raw.find("/Scope /Row"), std::string::npos) << tree;
    EXPECT_NE(raw.find("/Scope /Column"), std::string::npos) << tree;
    expect_golden("table-kinds", tree);
    expect_conforms(pdf, true, false);
}

TEST(Tags, IncompleteTableHasPlainCells) {
    Doc d;
    const Location t = d.open(table(2, 1, false));
    // The grid has two cells but only the first is ever opened, so the table reaches the export
    // with a hole at (1, 0).
    const Location c = d.open(cell(0, 0));
    d.text("only");
    d.close(c);
    d.close(t);
    expect_golden("table-incomplete", struct_text(export_ok(d.doc(), tagged())));
}

TEST(Tags, OutlineEntriesNestByLevel) {
    Doc d;
    const Location o = d.open(marker(lib::pdf::PdfMarkerKind::OutlineBody));
    // Jumps two levels down, comes back one, then asks for an absurd depth. Entries are opened
    // side by side, so the nesting in the tree comes from the levels alone.
    for (std::int64_t level : {1LL, 3LL, 2LL, 4000000000LL}) {
        lib::model::outline::OutlineEntry e;
        e.level = level;
        const Location l = d.open(content_new(std::move(e)));
        const Location p = d.open(content_new(lib::model::par::ParElem{}));
        d.text("entry " + std::to_string(level));
        d.close(p);
        d.close(l);
    }
    d.close(o);
    const std::string tree = struct_text(export_ok(d.doc(), tagged()));
    expect_golden("outline", tree);
    // The huge level nests no deeper than the cap.
    EXPECT_LT(std::count(tree.begin(), tree.end(), '\n'), 200);
}

TEST(Tags, FootnoteEntryJoinsItsReference) {
    Doc d;
    const Location p = d.open(content_new(lib::model::par::ParElem{}));
    d.text("text");
    // Reads the location that the next open() will hand out, so it has to come directly before the
    // note is opened. Any element opened in between would take that number instead.
    Location note_loc = location_of(d.next);
    Content note = content_new(lib::model::footnote::FootnoteElem{});
    const Location fn = d.open(note);
    d.close(fn);
    d.close(p);
    // The entry, laid out at the foot of the page for the note.
    lf::Frame foot = lf::Frame::hard(sz(200, 20));
    // From here the entry's tags and text go into the foot frame and not onto the page.
    d.frames.push_back(&foot);
    const Location entry = d.open(content_new(lib::model::footnote::FootnoteEntry{}));
    d.text("the note");
    d.close(entry);
    // Must come before the frame is placed, or f() would still mean the foot frame itself.
    d.frames.pop_back();
    // Ties the frame to the note's location. In the tree the entry then belongs where the note is
    // referenced, although it is drawn at the bottom of the page, after the paragraph has ended.
    foot.wrap_with_parent(note_loc, 1);
    d.f().push_child(at(0, 350), std::move(foot));
    const std::string pdf = export_ok(d.doc(), tagged(true));
    expect_golden("footnote", struct_text(pdf));
    expect_conforms(pdf, true, false);
}

TEST(Tags, FootnoteEntryContinuedOnTheNextPageStaysInItsNote) {
    Doc d;
    const Location p = d.open(content_new(lib::model::par::ParElem{}));
    d.text("text");
    Location note_loc = location_of(d.next);
    const Location fn = d.open(content_new(lib::model::footnote::FootnoteElem{}));
    d.close(fn);
    d.close(p);
    // The entry starts at the foot of the first page and ends at the foot
    // of the second, with its paragraph open across the break.
    Location entry, par;
    for (int page = 0; page < 2; ++page) {
        // The break comes before the new foot frame is pushed, because it resets the stack of
        // frames and would drop it.
        if (page == 1) d.page_break();
        lf::Frame foot = lf::Frame::hard(sz(200, 40));
        d.frames.push_back(&foot);
        if (page == 0) {
            entry = d.open(content_new(lib::model::footnote::FootnoteEntry{}));
            par = d.open(content_new(lib::model::par::ParElem{}));
            d.text("the note begins");
        } else {
            d.text("and ends");
            d.close(par);
            d.close(entry);
        }
        d.frames.pop_back();
        // Both pieces name the same parent, which is what joins the entry's two halves. The tags
        // inside cross from one frame to the other and only balance when the frames are read in
        // page order.
        foot.wrap_with_parent(note_loc, 1);
        d.f().push_child(at(0, 350), std::move(foot));
    }
    for (bool ua1 : {false, true}) {
        const std::string pdf = export_ok(d.doc(), tagged(ua1));
        const std::string tree = struct_text(pdf);
        const auto note = tree.find("Note");
        // Checks the order in the tree instead of a stored copy: the note first, then the text
        // from the first page, then the text from the second.
        ASSERT_NE(note, std::string::npos) << tree;
        EXPECT_LT(note, tree.find("the note begins")) << tree;
        EXPECT_LT(tree.find("the note begins"), tree.find("and ends")) << tree;
        expect_conforms(pdf, ua1, false);
    }
}

TEST(Tags, OutlineEntryLinksAreReferencesWithTheirDescription) {
    Doc d;
    const Location o = d.open(marker(lib::pdf::PdfMarkerKind::OutlineBody));
    lib::model::outline::OutlineEntry e;
    e.level = 1;
    const Location l = d.open(content_new(std::move(e)));
    lib::model::link::LinkMarker m;
    // Worded differently from the text drawn below, so finding it in the file shows that it came
    // from this field and not from the page.
    m.alt = lib::foundations::Str(morla_utils::CompactStr("1 Intro page 1"));
    const Location link = d.open(content_new(std::move(m)));
    const Location p = d.open(content_new(lib::model::par::ParElem{}));
    d.text("1 Intro 1");
    // The link area is drawn inside the paragraph, two levels below the entry, yet the tree must
    // show the reference and link directly under the entry.
    d.f().push_item(
        at(10, 40),
        lf::FrameItem(lf::LinkItem{
            lib::model::link::LinkDest(lib::foundations::Str(morla_utils::CompactStr("https://example.org"))),
            sz(20, 10)}));
    d.close(p);
    d.close(link);
    d.close(l);
    d.close(o);
    const std::string pdf = export_ok(d.doc(), tagged(true));
    const std::string tree = struct_text(pdf);
    // The line breaks and indents are part of the match, so it proves the nesting and not merely
    // that the three names appear.
    EXPECT_NE(tree.find("TOCI\n      Reference (inline)\n        Link (inline)\n"), std::string::npos)
        << tree;
    EXPECT_NE(raw_text(pdf).find("/Contents (1 Intro page 1)"), std::string::npos);
    expect_conforms(pdf, true, false);
}

TEST(Tags, ImagesFiguresAndTheirStandards) {
    // With alternative text an image conforms to both standards.
    {
        Doc d;
        d.image("a grey square");
        const std::string pdf = export_ok(d.doc(), tagged(true, true));
        expect_golden("image", struct_text(pdf));
        EXPECT_NE(raw_text(pdf).find("/Alt (a grey square)"), std::string::npos);
        EXPECT_NE(raw_text(pdf).find("/BBox ["), std::string::npos);
        expect_conforms(pdf, true, true);
    }
    {
        Doc d;
        d.image(std::nullopt);
        auto r = morla_pdf::export_document(d.doc(), tagged(true));
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(messages(r)[0],
                  "PDF/UA-1 error: missing alt text | make sure your images and equations have alt text");
        // The span of the image element, which was the first one opened: `next` stood at 2 when it
        // was set. The error points at the element, not at the drawn image with its span 77.
        EXPECT_EQ(r.error()[0].span.span.raw(), 1000u + 2);
    }
    {
        Doc d;
        d.image("smooth", true);
        // Alternative text is given and only PDF/A-2b is claimed, so smooth scaling is the one
        // thing left to refuse.
        auto r = morla_pdf::export_document(d.doc(), tagged(false, true));
        ASSERT_TRUE(r.is_err());
        EXPECT_EQ(
            messages(r)[0],
            "PDF/A-2b error: the image has smooth scaling | set the `scaling` attribute to `pixelated`");
        // Here the error points at the drawn image, since the scaling belongs to it and not to the
        // tagged element.
        EXPECT_EQ(r.error()[0].span.span.raw(), 77u);
    }
}

// The file without its streams' bytes and lengths, the offsets and the
// identifier made from the bytes: what stays of it when only the drawing
// changes.
std::string without_streams(std::string raw) {
    std::string out;
    std::istringstream in(std::move(raw));
    std::string line;
    bool in_stream = false;
    // Stops at the cross-reference table, so the offsets and the trailer with its identifier are
    // never copied.
    while (std::getline(in, line) && line != "xref") {
        // The order of these two checks decides what is kept: "stream" switches copying off before
        // its own line is looked at and is dropped, while "endstream" switches it on again first
        // and stays.
        if (line == "stream") in_stream = true;
        if (line == "endstream") in_stream = false;
        // A stream's length is an object of its own, a bare number.
        const bool length = !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
        // Only a line made entirely of digits counts as a length. Indented numbers, such as the
        // values of an array, contain spaces and are kept, so changes in attributes still show.
        if (!in_stream && !length) out += line + "\n";
    }
    return out;
}

// A fill in its repeat's artifact, inside a figure of PDF/UA-1, is one
// text object, one string of its dots spaced by their step; the tree, the
// figure's box included, is its copies'.
TEST(Tags, AFillInItsArtifactIsOneRunWithTheTreeOfItsCopies) {
    // Builds the same figure twice, once with the repeat kept as one item and once with its copies
    // written out, so the two files can be compared.
    const auto export_fill = [](bool held) {
        Doc d;
        lib::visualize::image::ImageElem figure;
        // Alternative text is needed for the figure to pass PDF/UA-1, which this export claims.
        figure.alt =
            std::optional<lib::foundations::Str>(lib::foundations::Str(morla_utils::CompactStr("dots")));
        const Location fig = d.open(content_new(std::move(figure)));
        const Location fill_tag = d.open(content_new(lib::layout::repeat::RepeatElem{}));
        lf::Frame piece = lf::Frame::soft(sz(6, 12));
        piece.push_item(at(0, 9), text_item(d.font, pdf_test::kDejaVu, 11, "."));
        lf::Frame fill = lf::Frame::soft(sz(200, 12));
        fill.push_repeat(lf::RepeatItem{piece, 40, pt(0.5).to_raw(), pt(3.07).to_raw(), pt(1.65).to_raw()});
        // Checked in both runs before the frames part ways, so the comparison can't pass merely
        // because no repeat was held to begin with.
        EXPECT_TRUE(fill.holds_repeats());
        if (!held) fill.expand_repeats();
        d.f().push_item(at(10, d.y += 14), lf::FrameItem(lf::GroupItem(fill)));
        d.close(fill_tag);
        d.close(fig);
        return export_ok(d.doc(), tagged(true));
    };
    const std::string held = export_fill(true), copies = export_fill(false);
    const std::string raw = raw_text(held), raw_copies = raw_text(copies);
    EXPECT_EQ(pdf_test::count(raw, "\nBT\n"), 1u);
    EXPECT_EQ(pdf_test::spaced_strings(raw), 1u);
    // One text object for each of the 40 copies, against a single one when the repeat is held.
    EXPECT_EQ(pdf_test::count(raw_copies, "\nBT\n"), 40u);
    // Tc sets character spacing. Copies placed one by one have no need of it, so it marks the held
    // form.
    EXPECT_EQ(pdf_test::count(raw_copies, " Tc\n"), 0u);
    EXPECT_EQ(pdf_test::count(raw, "/Artifact"), 1u);
    EXPECT_NE(raw.find("/BBox ["), std::string::npos);
    EXPECT_EQ(struct_text(held), struct_text(copies));
    // Outside the page content the two files must agree line for line, including the box of the
    // figure.
    EXPECT_EQ(without_streams(raw), without_streams(raw_copies));
    expect_conforms(held, true, false);
}

TEST(Tags, HeadingAndStructureErrors) {
    struct Case {
        std::vector<std::int64_t> levels;
        std::vector<std::string> want;
    };
    // Going back up is allowed by any number of levels, as from 3 to 1 in the last case; only a
    // step down of more than one is refused. In the first case 3 to 2 passes and 2 to 4 fails.
    const Case cases[] = {
        {{1, 2, 3, 2, 4},
         {"PDF/UA-1 error: skipped from heading level 2 to 4 | heading levels must be consecutive"}},
        {{2}, {"PDF/UA-1 error: the first heading must be of level 1"}},
        {{1, 2, 3, 1, 2}, {}},
    };
    for (const auto& c : cases) {
        Doc d;
        for (auto level : c.levels) d.close(d.open(heading(level, "h")));
        auto r = morla_pdf::export_document(d.doc(), tagged(true));
        EXPECT_EQ(messages(r), c.want);
        // A successful result has no errors to look into, so the span is only read where one is
        // expected.
        if (!c.want.empty()) {
            EXPECT_FALSE(r.error()[0].span.span.is_detached());
        }
    }
    // Without PDF/UA-1 the same levels are fine; deep levels are mapped.
    Doc deep;
    deep.close(deep.open(heading(9, "deep")));
    const std::string pdf = export_ok(deep.doc(), tagged());
    // The standard types end at H6 in PDF 1.7, so a heading of level 9 keeps its own name and is
    // mapped to the deepest standard one.
    EXPECT_NE(raw_text(pdf).find("/H9 /H6"), std::string::npos);
    // An empty heading title.
    Doc empty;
    empty.close(empty.open(heading(1, "")));
    EXPECT_EQ(messages(morla_pdf::export_document(empty.doc(), tagged(true))),
              std::vector<std::string>{"PDF/UA-1 error: heading title is empty"});
    // Two captions in a list.
    Doc caps;
    const Location l = caps.open(content_new(lib::model::list::ListElem{}));
    for (int i = 0; i < 2; ++i) {
        // Each figure has just one caption, so neither is wrong by itself. The error arises
        // because both captions end up counted for the list.
        const Location fig = caps.open(content_new(lib::model::figure::FigureElem{}));
        const Location cap = caps.open(content_new(lib::model::figure::FigureCaption{}));
        caps.text("caption");
        caps.close(cap);
        caps.close(fig);
    }
    caps.close(l);
    auto r = morla_pdf::export_document(caps.doc(), tagged(true));
    ASSERT_TRUE(r.is_err());
    // Only the first 40 characters are compared, which is enough to name the standard and the
    // list. The rest of the message is left free.
    EXPECT_EQ(messages(r)[0].substr(0, 40), "PDF/UA-1 error: invalid list (L) structu");
}

TEST(Tags, EndsThatCrossBlocksAreRepairedOrRefused) {
    // Emphasis that outlasts its paragraph continues after it.
    {
        Doc d;
        const Location p = d.open(content_new(lib::model::par::ParElem{}));
        const Location e = d.open(content_new(lib::model::emph::EmphElem{}));
        d.text("inside");
        d.close(p);
        d.text("after");
        d.close(e);
        // The repair must not depend on the standard, so both exports are held to the same stored
        // tree.
        for (bool ua1 : {false, true}) {
            const std::string tree = struct_text(export_ok(d.doc(), tagged(ua1)));
            expect_golden("split-emphasis", tree);
        }
    }
    // Emphasis that holds the start of a paragraph: the paragraph moves out
    // and a copy of the emphasis goes into it.
    {
        Doc d;
        const Location e = d.open(content_new(lib::model::emph::EmphElem{}));
        d.text("before");
        const Location p = d.open(content_new(lib::model::par::ParElem{}));
        d.text("inside");
        // Closes the emphasis while the paragraph it contains is still open, the reverse of the
        // case above.
        d.close(e);
        d.text("after");
        d.close(p);
        for (bool ua1 : {false, true}) {
            const std::string pdf = export_ok(d.doc(), tagged(ua1));
            expect_golden("moved-emphasis", struct_text(pdf));
            expect_conforms(pdf, ua1, false);
        }
    }
    // A heading whose end arrives inside a table it opened is refused.
    {
        Doc d;
        const Location h = d.open(heading(1, "h"));
        const Location t = d.open(table(1, 1, false));
        d.close(h);
        d.close(t);
        // Exported without any standard, so the refusal comes from the tagging itself: a heading
        // can't be split or copied the way emphasis can.
        auto r = morla_pdf::export_document(d.doc(), tagged());
        EXPECT_EQ(messages(r),
                  std::vector<std::string>{"invalid document structure, this element's PDF tag would be "
                                           "split up | please report this as a bug"});
    }
}

TEST(Tags, HostileInput) {
    // Deep nesting: ten thousand strong groups inside each other are a
    // clear error; a thousand are exported, on the stack the limit is sized
    // for, whatever the main thread's.
    for (int n : {10000, 1000}) {
        Doc d;
        std::vector<Location> open;
        for (int i = 0; i < n; ++i) open.push_back(d.open(content_new(lib::model::strong::StrongElem{})));
        d.text("deep");
        // Closed from the inside out, so the nesting is correct and depth is the only unusual
        // thing about the input.
        for (auto it = open.rbegin(); it != open.rend(); ++it) d.close(*it);
        // Only making the document and exporting it run on the sized stack; the frames were built
        // before, by a plain loop.
        morla_utils::run_with_main_stack([&] {
            auto r = morla_pdf::export_document(d.doc(), tagged(true));
            if (n == 10000)
                EXPECT_EQ(messages(r),
                          std::vector<std::string>{"tagged elements are nested too deeply for a tagged PDF | "
                                                   "reduce the nesting of the document's elements"});
            else
                EXPECT_TRUE(r.is_ok());
        });
    }
    // Tags that never close end the export with an error, not a crash.
    {
        Doc d;
        // The location is thrown away on purpose, so nothing can close the paragraph.
        d.open(content_new(lib::model::par::ParElem{}));
        d.text("never closed");
        auto r = morla_pdf::export_document(d.doc(), tagged());
        ASSERT_TRUE(r.is_err());
        EXPECT_NE(messages(r)[0].find("tags weren't properly closed"), std::string::npos);
    }
    // An end without a start is ignored.
    {
        Doc d;
        // Locations are handed out from 1 upwards and none has been handed out yet, so 999 belongs
        // to no element.
        d.close(location_of(999));
        d.text("text");
        EXPECT_FALSE(export_ok(d.doc(), tagged()).empty());
    }
    // A heading of level 4,000,000,000 keeps the deepest level the tag can hold.
    {
        Doc d;
        d.close(d.open(heading(1, "a")));
        // Jumps from level 1 to four billion. This would break PDF/UA-1's rule on consecutive
        // levels, so the export claims no standard and only the handling of the number is tested.
        d.close(d.open(heading(4000000000LL, "b")));
        EXPECT_FALSE(export_ok(d.doc(), tagged()).empty());
    }
    // Only artifacts: an empty structure tree still conforms.
    {
        Doc d;
        const Location a = d.open(content_new(lib::pdf::ArtifactElem{}));
        d.text("furniture");
        d.close(a);
        const std::string pdf = export_ok(d.doc(), tagged(true, true));
        // The artifact's text must not appear, so nothing but the root is left in the tree.
        EXPECT_EQ(struct_text(pdf), "Document\n");
        expect_conforms(pdf, true, true);
    }
}

TEST(Tags, LinksAreTiedIntoTheTree) {
    Doc d;
    const Location p = d.open(content_new(lib::model::par::ParElem{}));
    d.text("see");
    // The link is drawn with no link element around it, so its place in the tree can only come
    // from the paragraph that is open.
    d.f().push_item(
        at(10, 40),
        lf::FrameItem(lf::LinkItem{
            lib::model::link::LinkDest(lib::foundations::Str(morla_utils::CompactStr("https://example.org"))),
            sz(20, 10)}));
    d.close(p);
    const std::string pdf = export_ok(d.doc(), tagged());
    expect_golden("link", struct_text(pdf));
    // An object reference is how a PDF structure tree points at an annotation, which is not marked
    // content on the page.
    EXPECT_NE(raw_text(pdf).find("/OBJR"), std::string::npos);
    expect_conforms(pdf, false, false);
    // A link inside an artifact is refused under PDF/UA-1.
    Doc a;
    const Location art = a.open(content_new(lib::pdf::ArtifactElem{}));
    a.f().push_item(
        at(10, 40),
        lf::FrameItem(lf::LinkItem{
            lib::model::link::LinkDest(lib::foundations::Str(morla_utils::CompactStr("https://example.org"))),
            sz(20, 10)}));
    a.close(art);
    // A single error is expected, and its hint names references, citations and footnotes because
    // these draw links too.
    EXPECT_EQ(messages(morla_pdf::export_document(a.doc(), tagged(true))),
              std::vector<std::string>{"PDF/UA-1 error: PDF artifacts may not contain links | references, "
                                       "citations, and footnotes are also considered links in PDF"});
}

TEST(Tags, PageBackgroundsAreBoxedInPdf17) {
    for (auto version : {morla_pdf::PdfVersion::Pdf17, morla_pdf::PdfVersion::Pdf20}) {
        Doc d;
        d.text("text");
        PagedDocument doc = d.doc();
        // Two layers again: custom sets the fill apart from the automatic one, and the optional
        // inside could still say that there is none.
        doc.pages.make_mut()[0].fill = lib::foundations::smart::Smart<std::optional<vz::Paint>>::custom(
            std::optional<vz::Paint>(vz::Paint(rgb(1, 1, 0.8f))));
        morla_pdf::PdfOptions o = tagged();
        o.standards.version = version;
        // Keeps the output readable, so the test can search the exported bytes directly without
        // going through raw_text().
        o.readable = true;
        const std::string pdf = export_ok(doc, o);
        const bool boxed = pdf.find("/Artifact<</Type/Background/BBox[") != std::string::npos;
        EXPECT_EQ(boxed, version == morla_pdf::PdfVersion::Pdf17);
        // Holds for both versions: in PDF 2.0 the background is still marked as an artifact, only
        // without its box. This keeps the check above from passing there just because no
        // background was written.
        EXPECT_NE(pdf.find("/Artifact<</Type/Background"), std::string::npos);
    }
}

TEST(Tags, ArtifactKindsKeepBothNumberings) {
    // The library: 7 page, 8 pagination-other, 9 layout; the tree: 7
    // pagination-other, 8 layout, 9 page.
    EXPECT_EQ(tg::artifact_type_of_kind(7), tg::ArtifactType::Page);
    EXPECT_EQ(tg::artifact_type_of_kind(8), tg::ArtifactType::PaginationOther);
    EXPECT_EQ(tg::artifact_type_of_kind(9), tg::ArtifactType::Layout);
    EXPECT_EQ(tg::artifact_type_of_kind(0), tg::ArtifactType::Header);
    EXPECT_EQ(tg::artifact_type_of_kind(11), tg::ArtifactType::Other);
    // The first half of the pair is the artifact's type and the second its subtype. Both
    // numberings meet here in the kinds that the PDF writer knows.
    EXPECT_EQ(tg::writer_artifact(tg::ArtifactType::Page).first, platform_pdf::ArtifactType::Page);
    EXPECT_EQ(tg::writer_artifact(tg::ArtifactType::PaginationOther).first,
              platform_pdf::ArtifactType::Pagination);
    EXPECT_EQ(tg::writer_artifact(tg::ArtifactType::Layout).first, platform_pdf::ArtifactType::Layout);
    EXPECT_EQ(tg::writer_artifact(tg::ArtifactType::Header).second, platform_pdf::ArtifactSubtype::Header);
}

TEST(Tags, GroupStoreOperations) {
    lib::model::DocumentInfo info;
    morla_pdf::PdfOptions o = tagged();
    tg::TagTree tree(info, o);
    // Two pieces with equal attributes form one run; a group between
    // them starts another.
    std::vector<tg::GroupChild> children;
    tg::TextAttrs strong;
    strong.strong = true;
    // Traced through: the two plain pieces stay separate children 0 and 1, the two strong ones
    // share run 2, the group is child 3 and the last strong piece starts run 4, which gives five
    // children.
    tg::push_content(children, {}, {0, 1});
    tg::push_content(children, {}, {0, 2});
    tg::push_content(children, strong, {0, 3});
    tg::push_content(children, strong, {0, 4});
    children.emplace_back(tg::ChildGroup{0});
    tg::push_content(children, strong, {0, 5});
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(std::get<std::unique_ptr<tg::TextRun>>(children[2])->items.size(), 2u);
    // Outline levels 1, 3, 2 and a huge one: the cap holds the nesting.
    tg::GroupKind k;
    k.kind = tg::Kind::Outline;
    const tg::GroupId outline = tg::push_group_raw(tree, k, {}, 0, false);
    tg::OutlineRecord rec;
    for (std::int64_t level : {1LL, 3LL, 2LL, 4000000000LL}) {
        tg::GroupKind e;
        e.kind = tg::Kind::OutlineEntry;
        // The entry is first created under the outline itself; outline_push_entry() then finds the
        // nested list it belongs in and opens or closes lists on the stack to get there.
        tg::outline_push_entry(tree, rec, outline, level, tg::push_group_raw(tree, e, {}, outline, false));
        if (level == 3) {
            // The stack holds the nested lists that are open. For levels 3 and 2 it is one less
            // than the level: 2 and then 1.
            EXPECT_EQ(rec.stack.size(), 2u);
        }
        if (level == 2) {
            EXPECT_EQ(rec.stack.size(), 1u);
        }
    }
    // Starting from the one list open at level 2, the jump may add at most the cap, however large
    // the level is.
    EXPECT_EQ(rec.stack.size(), 1u + tg::kMaxOutlineGap);
    // Labels twice in a row: the first item gets an empty body.
    tg::GroupKind lk;
    lk.kind = tg::Kind::List;
    const tg::GroupId list = tg::push_group_raw(tree, lk, {}, 0, false);
    tg::ListState st;
    tg::GroupKind lab;
    lab.kind = tg::Kind::ListItemLabel;
    // Returns the item made for the label, not the label's own group, so its children can be
    // counted below.
    const tg::GroupId first =
        tg::list_push_label(tree, st, list, tg::push_group_raw(tree, lab, {}, list, false));
    tg::list_push_label(tree, st, list, tg::push_group_raw(tree, lab, {}, list, false));
    // The label and the empty body that the second label forced on it. The list itself holds the
    // two items, the second of which still has nothing but its label.
    EXPECT_EQ(tree.group(first).children.size(), 2u);
    EXPECT_EQ(tree.group(list).children.size(), 2u);
}

}  // namespace
