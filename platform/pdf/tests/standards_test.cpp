// Tagged files and the standards: a corpus of writer-made documents for no
// standard, PDF/A-2b, PDF/UA-1 and both, read back by the conformance
// checker; the rules the writer refuses with their messages; the structure
// tree's parent tree, role map and identifiers.
#include "conformance.hpp"
#include "fixtures.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/stack.hpp"

namespace {

using namespace pdf_test;
using namespace platform_pdf;

// What a Corpus holds. The defaults build without errors as a tagged file of no standard; a test
// then flips a field to break a rule. The value 3 in pdfa is what these tests use for PDF/A-2b,
// while 1 is refused as unsupported.
struct Options {
    std::optional<uint8_t> pdfa;
    bool ua1 = false;
    bool tagged = true;
    bool tree = true;
    bool figure_alt = true;
    bool link_alt = true;
    bool title = true;
    bool lang = true;
    bool cmyk = false;
    bool smooth_image = false;
    bool attach = false;
    // The first header cell takes the second one's identifier.
    bool duplicate_id = false;
    // The first data cell refers to a header identifier that no cell has.
    bool unknown_header = false;
    bool long_title = false;
    bool textless = false;
    bool notdef = false;  // a character the font has no glyph for
    PdfVersion version = PdfVersion::Pdf17;
    bool header = false;
    bool readable = false;
};

Arc<Image> grey_square(bool smooth) {
    // 48 bytes, three for each of the 16 pixels, all 0x80: a mid grey.
    std::string rgb(4 * 4 * 3, '\x80');
    return Image::from_pixels(morla_utils::make_arc<Pixels>(4, 4, false, rgb), smooth);
}

// One document with a heading, a paragraph with a link across two pages, a
// table with header cells, a figure, a list, a deep heading, strong text and
// a page-number artifact.
struct Corpus {
    // Declared before o and so initialised before it: the constructor has to take the settings
    // from opts, as o holds nothing yet at that point.
    Document doc;
    Arc<Font> font = load_font(kDejaVu);
    Options o;

    explicit Corpus(Options opts) : doc(settings_of(opts)), o(opts) {}

    // Static because it runs while the Corpus is still being constructed.
    static Settings settings_of(const Options& o) {
        Settings s;
        s.pdfa = o.pdfa;
        s.ua1 = o.ua1;
        s.tagged = o.tagged;
        s.version = o.version;
        s.readable = o.readable;
        return s;
    }

    // Outlines of three kinds: TrueType, CFF and colour bitmaps.
    Arc<Font> cff = load_font(kStix);
    Arc<Font> emoji = load_font(kEmoji);

    // Draws one run in a marked span of its own and returns the span's id, which the caller must
    // place in the tag tree. The font is picked by comparing pointers, so path has to be the
    // constant itself: with another pointer the glyphs are shaped from path but drawn with DejaVu,
    // whose glyph ids mean other shapes.
    ContentId text(Surface& page, std::string_view t, float x, float y, const char* path = kDejaVu) {
        const Arc<Font>& f = path == kStix ? cff : path == kEmoji ? emoji : font;
        ContentId id = page.begin_span({});
        page.push_transform(Transform::translate(x, y));
        page.draw_glyphs(f, 12, shape(path, t), t);
        page.pop();
        page.end_marked();
        return id;
    }

    Tag tag(TagKind k) {
        Tag t;
        t.kind = k;
        return t;
    }

    // Draws the cell's text as a side effect and wraps the resulting content id in a TH or TD
    // element. Data cells pass no id, which leaves c.id unset, and name their header cells in
    // headers instead.
    TagNode cell(Surface& page, TagKind kind, std::string_view t, float x, float y, std::string id,
                 std::vector<std::string> headers) {
        Tag c = tag(kind);
        if (!id.empty()) c.id = id;
        if (kind == TagKind::TH) c.attrs.scope = TableHeaderScope::Column;
        c.attrs.headers = std::move(headers);
        c.attrs.border_style = Sides4<BorderStyle>{BorderStyle::Solid, BorderStyle::Solid, BorderStyle::None,
                                                   BorderStyle::Dashed};
        return tag_node(c, {tag_node(text(page, t, x, y))});
    }

    // Draws both pages, collecting content ids on the way, then hands over the tag tree and the
    // metadata and finishes the document. Returns the file's bytes, or an empty string on failure,
    // with the reasons copied to errors if that is given. On success errors is left untouched. It
    // finishes doc, so the tests make a new Corpus for each build.
    std::string build(std::vector<Error>* errors = nullptr) {
        TagTree tree;
        auto p1 = doc.start_page(page_size(300, 400));
        p1.set_fill(Fill{o.cmyk ? Color(Cmyk{0, 0, 0, 255}) : Color(Rgb{0, 0, 0})});
        // The page number is marked as an artifact and its id is not kept: it has no place in the
        // structure tree. Subtype Header is what the PDF 1.6 case needs to be refused.
        p1.begin_artifact(ArtifactType::Pagination,
                          o.header ? ArtifactSubtype::Header : ArtifactSubtype::PageNum, std::nullopt);
        p1.push_transform(Transform::translate(140, 390));
        p1.draw_glyphs(font, 8, shape(kDejaVu, "1"), "1");
        p1.pop();
        p1.end_marked();

        Tag h1 = tag(TagKind::Hn);
        h1.level = 1;
        h1.title = "Intro";
        std::vector<TagNode> h1_kids{tag_node(text(p1, "Intro", 10, 30))};
        if (o.textless) {
            // Glyphs handed over without the text they show.
            p1.set_location(11);
            h1_kids.push_back(tag_node(p1.begin_span({})));
            // The glyphs carry ranges for two characters, but the text passed is empty, so no code
            // point can be found for them. The place 11 set above is what the error reports.
            p1.draw_glyphs(font, 12, shape(kDejaVu, "ab"), "");
            p1.end_marked();
            // Cleared again, or whatever is drawn next would be reported at 11 too.
            p1.set_location(std::nullopt);
        }
        if (o.notdef) {
            p1.set_location(12);
            // The shaper finds no glyph for this character and falls back to the missing glyph,
            // which archival output refuses at place 12.
            h1_kids.push_back(tag_node(text(p1, "\U0010FFFD", 40, 30)));
            p1.set_location(std::nullopt);
        }
        tree.children.push_back(tag_node(h1, std::move(h1_kids)));

        // Two spans rather than one, so that the Link element can hold "site" without the words
        // before it.
        ContentId before = text(p1, "See the", 10, 60);
        ContentId linked = text(p1, "site", 60, 60);
        LinkAnnotation link;
        link.quads = {Rect{60, 48, 90, 62}};
        link.target = UriTarget{"https://example.org"};
        if (o.link_alt) link.alt = "the example site";
        // The annotation goes on page 0, which is still being drawn. Its id joins the text under
        // the Link element below, which ties the clickable area to the structure tree.
        AnnotationId annot = doc.add_link(0, link);
        Tag para = tag(TagKind::P);
        // Kept open until the second page adds the paragraph's last piece.
        std::vector<TagNode> para_kids{tag_node(before),
                                       tag_node(tag(TagKind::Link), {tag_node(linked), tag_node(annot)})};

        // Normally the header cells are U1x0y0 and U1x1y0. With duplicate_id both are U1x1y0, yet
        // the data cells' references still resolve, so that the repeated identifier is the one
        // error. With unknown_header just the first data cell's reference dangles.
        std::string a = o.duplicate_id ? "U1x1y0" : "U1x0y0";
        std::string b = "U1x1y0";
        std::vector<std::string> ha{o.unknown_header ? std::string("U9x9y9") : a};
        Tag table = tag(TagKind::Table);
        table.attrs.summary = "Names and values";
        table.attrs.bbox = TagBBox{0, Rect{10, 90, 200, 130}};
        // The cells draw while the braces are evaluated, which C++ does from left to right, so the
        // page's content follows the order of the table.
        auto head_row = tag_node(tag(TagKind::TR), {cell(p1, TagKind::TH, "Name", 10, 100, a, {}),
                                                    cell(p1, TagKind::TH, "Value", 100, 100, b, {})});
        auto body_row = tag_node(tag(TagKind::TR), {cell(p1, TagKind::TD, "a", 10, 120, "", ha),
                                                    cell(p1, TagKind::TD, "1", 100, 120, "", {b})});
        auto table_node = tag_node(
            table, {tag_node(tag(TagKind::THead), {head_row}), tag_node(tag(TagKind::TBody), {body_row})});

        Tag figure = tag(TagKind::Figure);
        if (o.figure_alt) figure.attrs.alt = "A grey square";
        figure.attrs.placement = Placement::Block;
        figure.attrs.bbox = TagBBox{0, Rect{10, 150, 50, 190}};
        // The element's own place, 7, differs from the place 42 of the drawing below, so the tests
        // can tell which one an error reports: missing alt text gives 7, smooth scaling 42.
        figure.location = 7;
        p1.set_location(42);
        ContentId fig = p1.begin_span({});
        p1.push_transform(Transform::translate(10, 150));
        // Drawn 40 by 40 from (10, 150), which fills the bounding box given to the figure.
        p1.draw_image(grey_square(o.smooth_image), 40, 40);
        p1.pop();
        p1.end_marked();
        p1.set_location(std::nullopt);

        Tag list = tag(TagKind::L);
        list.attrs.list_numbering = ListNumbering::Disc;
        // The label, the item and the emoji use the three fonts in turn, so that each kind of
        // outline ends up in the same tagged file.
        auto list_node =
            tag_node(list, {tag_node(tag(TagKind::LI),
                                     {tag_node(tag(TagKind::Lbl), {tag_node(text(p1, "-", 10, 220))}),
                                      tag_node(tag(TagKind::LBody),
                                               {tag_node(text(p1, "item", 20, 220, kStix)),
                                                tag_node(text(p1, "\xF0\x9F\x98\x80", 60, 220, kEmoji))})})});

        Tag deep = tag(TagKind::Hn);
        // Beyond H6, the deepest numbered heading among the standard types of PDF 1.7, so the
        // writer has to add a role for it.
        deep.level = 8;
        deep.title = "Deep";
        auto deep_node =
            tag_node(deep, {tag_node(tag(TagKind::Strong), {tag_node(text(p1, "Deep", 10, 250))})});
        doc.finish_page(std::move(p1));

        auto p2 = doc.start_page(page_size(300, 400));
        p2.set_fill(Fill{Color(Rgb{0, 0, 0})});
        // The same paragraph now has content on two pages. A child on another page than its
        // element's needs a reference that names the page, the /MCR looked for in
        // StructureTreeAsReadersSeeIt.
        para_kids.push_back(tag_node(text(p2, "and more.", 10, 30)));
        doc.finish_page(std::move(p2));

        // The tree gives the reading order, not the drawing order: the paragraph goes in before
        // the table although its end was drawn after everything on page 1.
        tree.children.push_back(tag_node(para, std::move(para_kids)));
        tree.children.push_back(std::move(table_node));
        tree.children.push_back(tag_node(figure, {tag_node(fig)}));
        tree.children.push_back(std::move(list_node));
        tree.children.push_back(std::move(deep_node));
        // PDF/UA-1 needs the tree even when tagged is off. Leaving it out with ua1 set is how the
        // missing document tags error is provoked.
        if (o.tree && (o.tagged || o.ua1)) doc.set_tag_tree(std::move(tree));

        Metadata m;
        // 40000 characters, past the 32767 that PDF/A-2b allows in a string.
        if (o.title) m.title = o.long_title ? std::string(40000, 'T') : std::string("Corpus");
        if (o.lang) m.language = "en";
        m.authors = {"Ann", "Bob"};
        m.keywords = {"pdf", "tags"};
        m.subject = "A fixture";
        m.creator = "Dorvex 1.8.3";
        m.date = PdfDate{2026, 1, 1, PdfDate::Time{12, 30, 0}, PdfDate::Offset{2, 0}};
        doc.set_metadata(m);
        if (o.attach) {
            // Attaching succeeds or fails without a check here; a refusal shows up in the errors
            // of finish, at place 9.
            EmbeddedFile f;
            f.name = "data.txt";
            f.data = make_blob(std::string("hi"));
            f.location = 9;
            (void)doc.embed_file(f);
        }
        auto r = doc.finish();
        if (r.is_err()) {
            if (errors) *errors = r.error();
            return {};
        }
        return std::move(r).value();
    }
};

// One problem per line and nothing for an empty list, so comparing with "" passes when there are
// none and prints them all when there are some.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

// Each file is checked twice: against the claims it was built for, where nothing may be found,
// and, unless it was built for both standards, against all claims, where something must be
// missing.
TEST(Standards, CorpusConformsToWhatItClaims) {
    struct Case {
        const char* name;
        std::optional<uint8_t> pdfa;
        bool ua1;
        bool readable = false;
    };
    for (const Case& c : {Case{"none", std::nullopt, false}, Case{"a-2b", uint8_t(3), false},
                          Case{"ua-1", std::nullopt, true}, Case{"both", uint8_t(3), true},
                          Case{"both-readable", uint8_t(3), true, true}}) {
        SCOPED_TRACE(c.name);
        Options o;
        o.pdfa = c.pdfa;
        o.ua1 = c.ua1;
        o.readable = c.readable;
        std::vector<Error> errors;
        std::string pdf = Corpus(o).build(&errors);
        // Each refusal is recorded before the assertion below ends the test, so the reasons are in
        // the log.
        for (const auto& e : errors) ADD_FAILURE() << e.message;
        ASSERT_FALSE(pdf.empty());
        auto path = write_pdf(pdf, std::string(c.name) + ".pdf");
        expect_valid(path);
        Claims claims{c.pdfa.has_value(), c.ua1, true};
        EXPECT_EQ(joined(check_conformance(pdf, claims)), "");
        // The file claims no standard it was not asked for.
        // The checker names only what is missing: a file without PDF/UA
        // identification uses no schema it would have to declare.
        Claims all{true, true, true};
        // The two cases with both standards are left out, since they meet all the claims.
        if (!c.pdfa || !c.ua1) {
            const std::string found = joined(check_conformance(pdf, all));
            EXPECT_NE(found, "");
            if (!c.ua1) {
                EXPECT_EQ(found.find("pdfuaid"), std::string::npos) << found;
            }
        }
    }
}

// The checker finds what a file without standards leaves out.
TEST(Standards, CheckerCatchesBrokenRules) {
    // No standard is asked for, so the writer lets these breaches through and the checker gets a
    // file to find them in. Each flag answers for some of the phrases below: cmyk for the device
    // colour, link_alt for the missing alternative text, tagged for the missing structure tree.
    Options o;
    o.tagged = false;
    o.cmyk = true;
    o.smooth_image = true;
    o.link_alt = false;
    std::string pdf = Corpus(o).build();
    ASSERT_FALSE(pdf.empty());
    std::string found = joined(check_conformance(pdf, Claims{true, true, true}));
    for (const char* want :
         {"XMP does not identify PDF/A-2b", "XMP does not identify PDF/UA-1", "no PDF/A output intent",
          "image smoothing asked for", "device CMYK colour", "content is neither tagged nor an artifact",
          "no structure tree", "annotation object", "has no alternative text", "viewers are not asked"})
        EXPECT_NE(found.find(want), std::string::npos) << want << " not in\n" << found;
}

// Each case breaks one rule of the standard it asks for and expects exactly one error, compared by
// message, hints, place and kind. The expected places are the numbers that Corpus::build attaches:
// 7 and 42 for the figure, 9 for the attachment, 11 and 12 for the two odd runs of text.
TEST(Standards, RefusedDocumentsGiveTheirMessages) {
    struct Case {
        const char* name;
        Options o;
        std::string message;
        std::vector<std::string> hints;
        std::optional<uint64_t> location;
        ValidationKind kind;
    };
    auto ua = [] {
        Options o;
        o.ua1 = true;
        return o;
    };
    auto a2b = [] {
        Options o;
        o.pdfa = 3;
        return o;
    };
    std::vector<Case> cases;
    {
        Options o = ua();
        o.figure_alt = false;
        cases.push_back({"alt",
                         o,
                         "PDF/UA-1 error: missing alt text",
                         {"make sure your images and equations have alt text"},
                         7,
                         ValidationKind::MissingAltText});
    }
    {
        Options o = a2b();
        o.smooth_image = true;
        cases.push_back({"smooth",
                         o,
                         "PDF/A-2b error: the image has smooth scaling",
                         {"set the `scaling` attribute to `pixelated`"},
                         42,
                         ValidationKind::SmoothScaling});
    }
    {
        Options o = a2b();
        o.cmyk = true;
        // No place is expected, as build sets the page's colour before it gives any place.
        cases.push_back({"cmyk",
                         o,
                         "PDF/A-2b error: the PDF is missing a CMYK profile",
                         {"CMYK colors are not yet supported in this export mode"},
                         std::nullopt,
                         ValidationKind::MissingCmykProfile});
    }
    {
        Options o = a2b();
        o.attach = true;
        cases.push_back({"attach",
                         o,
                         "PDF/A-2b error: document contains an attached file",
                         {"file attachments are not supported in this export mode"},
                         9,
                         ValidationKind::EmbeddedFile});
    }
    {
        Options o = ua();
        o.title = false;
        cases.push_back({"title",
                         o,
                         "PDF/UA-1 error: missing document title",
                         {"set the title with `set document(title: [...])`"},
                         std::nullopt,
                         ValidationKind::MissingTitle});
    }
    {
        Options o = ua();
        o.lang = false;
        cases.push_back({"lang",
                         o,
                         "PDF/UA-1 error: missing document language",
                         {"set the language of the document"},
                         std::nullopt,
                         ValidationKind::MissingLanguage});
    }
    {
        Options o = ua();
        o.link_alt = false;
        cases.push_back({"annot",
                         o,
                         "PDF/UA-1 error: missing annotation alt text",
                         {"please report this as a bug"},
                         std::nullopt,
                         ValidationKind::MissingAnnotationAlt});
    }
    {
        Options o = ua();
        o.tree = false;
        cases.push_back({"tags",
                         o,
                         "PDF/UA-1 error: missing document tags",
                         {"please report this as a bug"},
                         std::nullopt,
                         ValidationKind::MissingTags});
    }
    {
        Options o = a2b();
        o.long_title = true;
        cases.push_back({"long string",
                         o,
                         "PDF/A-2b error: a PDF string is longer than 32767 characters",
                         {"ensure title and author names are short enough"},
                         std::nullopt,
                         ValidationKind::StringTooLong});
    }
    {
        Options o = ua();
        o.textless = true;
        cases.push_back(
            {"textless",
             o,
             "PDF/UA-1 error: the text was not mapped to a code point",
             {"for complex scripts like Arabic, it might not be possible to produce a compliant document"},
             11,
             ValidationKind::MissingCodepoints});
    }
    {
        // Drawn as the font's empty box: nothing shows the character.
        Options o = a2b();
        o.notdef = true;
        cases.push_back({"notdef",
                         o,
                         "PDF/A-2b error: the text `\"\U0010FFFD\"` could not be displayed with font "
                         "`\"DejaVu Sans\"`",
                         {"try using a different font"},
                         12,
                         ValidationKind::TextNotShown});
    }
    // A refused build returns no bytes at all, so a caller cannot mistake a partial file for a
    // finished one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Error> errors;
        EXPECT_EQ(Corpus(c.o).build(&errors), "");
        // Stops the case here on any other number of errors, since the first error is read right
        // below.
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[1].message);
        const Error& e = errors[0];
        EXPECT_EQ(e.kind, ErrorKind::Validation);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.hints, c.hints);
        EXPECT_EQ(e.location, c.location);
        ASSERT_TRUE(e.validation.has_value());
        EXPECT_EQ(e.validation->kind, c.kind);
        // The error also carries the standards that were asked for, so callers need not read them
        // out of the message.
        EXPECT_EQ(e.validation->ua1, c.o.ua1);
        EXPECT_EQ(e.validation->pdfa.has_value(), c.o.pdfa.has_value());
    }
    // With both standards, an error names the one it concerns.
    Options both = ua();
    both.pdfa = 3;
    both.figure_alt = false;
    // Shared by the builds below. Since build writes to it on failure alone, a build that succeeds
    // leaves the previous list in place; the checks after each build have to tell the new list
    // from the old one.
    std::vector<Error> errors;
    Corpus(both).build(&errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "PDF/UA-1 error: missing alt text");
    // Accessible files of older versions.
    Options old = ua();
    // In PDF 1.4 two parts of the ordinary corpus are refused at once, the link and the table's
    // header cells, and both are reported in one go. The page number passes, being no header.
    old.version = PdfVersion::Pdf14;
    Corpus(old).build(&errors);
    std::vector<std::string> got;
    for (const auto& e : errors) got.push_back(e.message + " | " + (e.hints.empty() ? "" : e.hints[0]));
    EXPECT_EQ(
        got,
        (std::vector<std::string>{
            "PDF/UA-1 error: links and other annotations cannot be navigated accessibly in PDF 1.4 files | "
            "select a version between PDF 1.5 and PDF 1.7",
            "PDF/UA-1 error: table header cell cannot be accessibly tagged in PDF 1.4 files | select a "
            "version between PDF 1.5 and PDF 1.7"}));
    // Links and header cells are allowed from PDF 1.5 on, so at 1.6 the running header is the one
    // thing left to refuse.
    old.version = PdfVersion::Pdf16;
    old.header = true;
    Corpus(old).build(&errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message,
              "PDF/UA-1 error: headers and footers cannot be made accessible in PDF 1.6 files");
    EXPECT_EQ(errors[0].hints, std::vector<std::string>{"set the version to PDF 1.7"});
    EXPECT_EQ(errors[0].validation->sub_kind, 1);
    // Other files take long strings.
    Options plain;
    // The same 40000 characters that PDF/A-2b refuses are accepted here.
    plain.long_title = true;
    EXPECT_NE(Corpus(plain).build(), "");
    // Other PDF/A kinds are not written.
    Options a1 = a2b();
    a1.pdfa = 1;
    Corpus(a1).build(&errors);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].kind, ErrorKind::UnsupportedStandard);
}

// Neither case asks for a standard, so identifiers are checked in plain tagged files too. The two
// flags are set in turn, never together, and each gives a single error of its own kind.
TEST(Standards, TagIdentifiersMustBeUniqueAndKnown) {
    for (bool duplicate : {true, false}) {
        Options o;
        o.duplicate_id = duplicate;
        o.unknown_header = !duplicate;
        std::vector<Error> errors;
        Corpus(o).build(&errors);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].kind, duplicate ? ErrorKind::DuplicateTagId : ErrorKind::UnknownTagId);
        EXPECT_EQ(errors[0].message, duplicate ? "duplicate tag id" : "unknown tag id");
    }
}

// Compares the structure that pdfinfo prints with a stored file, then looks into the PDF objects
// for what pdfinfo does not show. A change to what Corpus draws or tags changes that output, and
// the stored file has to follow.
TEST(Standards, StructureTreeAsReadersSeeIt) {
    Options o;
    o.ua1 = true;
    o.pdfa = 3;
    std::string pdf = Corpus(o).build();
    auto path = write_pdf(pdf);
    auto tree = run("pdfinfo -struct-text " + q(path));
    EXPECT_EQ(tree.status, 0) << tree.out;
    std::string golden = read_file(std::string(DORVEX_TEST_DATA) + "/corpus.struct.txt");
    EXPECT_EQ(tree.out, golden);
    // The searches below need the objects as plain text, which the written file's compressed
    // streams would hide.
    std::string qdf = uncompressed(path);
    // Deep headings and the newer inline types are mapped to standard ones.
    EXPECT_NE(qdf.find("/H8 /H6"), std::string::npos);
    EXPECT_NE(qdf.find("/Strong /Span"), std::string::npos);
    EXPECT_NE(qdf.find("/IDTree"), std::string::npos);
    EXPECT_NE(qdf.find("/Headers ["), std::string::npos);
    EXPECT_NE(qdf.find("/Summary (Names and values)"), std::string::npos);
    EXPECT_NE(qdf.find("/Scope /Column"), std::string::npos);
    EXPECT_NE(qdf.find("/BorderStyle ["), std::string::npos);
    EXPECT_NE(qdf.find("/OBJR"), std::string::npos);
    EXPECT_NE(qdf.find("/Type /MCR"), std::string::npos);
}

// Many pages: the parent tree grows inner nodes and stays complete.
TEST(Standards, ParentTreeOfManyPages) {
    Settings s;
    s.tagged = true;
    Document doc(s);
    auto font = load_font(kDejaVu);
    TagTree tree;
    // 700 pages with three marked spans each make 2100 pieces of content. The parent tree has to
    // lead from each of them back to its paragraph, which is what the check on the finished file
    // covers.
    for (int i = 0; i < 700; ++i) {
        auto p = doc.start_page(page_size(100, 100));
        p.set_fill(Fill{Color(Rgb{0, 0, 0})});
        std::vector<TagNode> kids;
        for (int k = 0; k < 3; ++k) {
            ContentId id = p.begin_span({});
            p.push_transform(Transform::translate(10, 20 + 20 * k));
            p.draw_glyphs(font, 10, shape(kDejaVu, "x"), "x");
            p.pop();
            p.end_marked();
            kids.push_back(tag_node(id));
        }
        Tag t;
        t.kind = TagKind::P;
        tree.children.push_back(tag_node(t, std::move(kids)));
        doc.finish_page(std::move(p));
    }
    doc.set_tag_tree(std::move(tree));
    std::string pdf = finish_ok(doc);
    EXPECT_EQ(joined(check_conformance(pdf, Claims{false, false, true})), "");
    std::string qdf = uncompressed(write_pdf(pdf));
    EXPECT_NE(qdf.find("/Kids"), std::string::npos);
}

// Deep nesting and many elements; a tree that names one piece of content
// twice is the caller's fault and an internal error, not a broken file. On
// the stack the depth limits are sized for, whatever the main thread's.
TEST(Standards, DeepTreesAndMisuse) {
    // Run once with sound input and once with misuse.
    for (bool twice : {false, true})
        morla_utils::run_with_main_stack([twice] {
            Settings s;
            s.tagged = true;
            Document doc(s);
            auto page = doc.start_page(page_size(100, 100));
            // An empty span is enough: the test needs a content id for the tree, not ink.
            ContentId id = page.begin_span({});
            page.end_marked();
            doc.finish_page(std::move(page));
            Tag div;
            div.kind = TagKind::Div;
            TagNode node = tag_node(id);
            // Each round wraps the node so far in another Div, so the content ends up 3000
            // elements deep and anything that walks the tree by recursion needs as many frames.
            for (int i = 0; i < 3000; ++i) node = tag_node(div, {std::move(node)});
            TagTree tree;
            // The copy has to come before the move below, which leaves node without its content.
            // Both copies hold the same content id, so it has two parents.
            if (twice) tree.children.push_back(node);
            tree.children.push_back(std::move(node));
            doc.set_tag_tree(std::move(tree));
            if (twice) {
                // Misuse is thrown and not returned among the errors, and it comes out at finish:
                // set_tag_tree above takes the tree as it is.
                EXPECT_THROW((void)doc.finish(), morla_utils::InternalError);
                return;
            }
            std::string pdf = finish_ok(doc);
            expect_valid(write_pdf(pdf));
            EXPECT_EQ(joined(check_conformance(pdf, Claims{false, false, true})), "");
        });
}

// A font whose licence forbids embedding cannot go into an archival file.
TEST(Standards, RestrictedFontLicence) {
    std::string data = read_file(kDejaVu);
    // Reads n bytes as a big-endian number, the byte order of font files: bytes 1 and 2 give 1 *
    // 256 + 2 = 258. The cast to unsigned char keeps bytes from 0x80 up from turning negative.
    auto be = [&](std::size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(data[at + i]);
        return v;
    };
    // Walks the font's table directory: the number of tables is at byte 4, and records of 16 bytes
    // start at byte 12, each opening with a four-letter tag.
    for (uint32_t i = 0, n = be(4, 2); i < n; ++i)
        if (data.compare(12 + 16 * i, 4, "OS/2") == 0) {
            // A record holds its table's offset at byte 8, and in the OS/2 table the embedding
            // permissions, fsType, are also at byte 8. The value written below, 0x0002, means
            // Restricted License embedding.
            std::size_t fs_type = be(12 + 16 * i + 8, 4) + 8;
            data[fs_type] = 0;
            data[fs_type + 1] = 2;
        }
    auto font = Font::create(make_blob(data), 0, {});
    ASSERT_TRUE(font.is_ok());
    // The same font is refused in an archival file and accepted in a plain one, so the refusal
    // belongs to PDF/A and not to loading or drawing.
    for (bool archival : {true, false}) {
        Settings s;
        if (archival) s.pdfa = 3;
        Document doc(s);
        auto page = doc.start_page(page_size(100, 100));
        page.set_fill(Fill{Color(Rgb{0, 0, 0})});
        // Shaped from the unchanged file on disk. The glyph ids still fit, since the edit touched
        // the permissions alone.
        page.draw_glyphs(font.value(), 12, shape(kDejaVu, "A"), "A");
        doc.finish_page(std::move(page));
        auto r = doc.finish();
        ASSERT_EQ(r.is_err(), archival);
        if (!archival) continue;
        ASSERT_EQ(r.error().size(), 1u);
        const Error& e = r.error()[0];
        EXPECT_EQ(e.message, "PDF/A-2b error: license of font `\"DejaVu Sans\"` is too restrictive");
        EXPECT_EQ(e.hints, (std::vector<std::string>{
                               "the font has specified \"Restricted License embedding\" in its metadata",
                               "restrictive font licenses are prohibited by PDF/A-2b because they limit the "
                               "suitability for archival"}));
        // The error points to the very Font object that was drawn with, not to an equal one.
        EXPECT_EQ(e.font.get(), font.value().get());
    }
}

// One spot colorant with two fallbacks; the same fallback twice is fine.
TEST(Standards, SpotColorantsKeepOneFallback) {
    // With conflict the second fallback has green 100 instead of 150; without it both are the same
    // colour.
    for (bool conflict : {true, false}) {
        Settings s;
        s.pdfa = 3;
        Document doc(s);
        auto page = doc.start_page(page_size(100, 100));
        for (int i = 0; i < 2; ++i) {
            Separation sep;
            sep.name = "Gold";
            sep.fallback = Rgb{200, uint8_t(conflict && i ? 100 : 150), 0};
            // The tints are 100 and 101 in both rounds, so the round without conflict also shows
            // that one colorant may appear in different tints.
            sep.tint = uint8_t(100 + i);
            page.set_fill(Fill{Color(sep)});
            page.draw_path(rect(10.0f * i, 0, 5, 5));
        }
        doc.finish_page(std::move(page));
        auto r = doc.finish();
        ASSERT_EQ(r.is_err(), conflict);
        if (!conflict) {
            EXPECT_EQ(joined(check_conformance(r.value(), Claims{true, false, false})), "");
            continue;
        }
        ASSERT_EQ(r.error().size(), 1u);
        // Unlike the other refusals, this message does not open with the name of a standard.
        EXPECT_EQ(r.error()[0].message,
                  "spot colorant `\"Gold\"` appeared with multiple distinct fallback colors");
        EXPECT_EQ(r.error()[0].validation->kind, ValidationKind::SpotColorFallbacks);
    }
}

}  // namespace
