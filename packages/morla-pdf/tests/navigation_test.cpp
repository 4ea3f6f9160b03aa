// Named destinations, links, the outline, page labels and the metadata of
// hand-built documents, read back with pdfinfo and qpdf.
#include <nlohmann/json.hpp>

#include "doc_fixtures.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/text/text.hpp"

namespace {

using namespace doc_test;
using morla_library::model::heading::HeadingElem;
using pdf_test::count;
using pdf_test::expect_valid;
using pdf_test::q;
using pdf_test::run;
using pdf_test::write_pdf;

Content heading(std::int64_t level, std::string_view body, std::optional<std::string_view> label = {},
                std::optional<std::string_view> numbers = {}) {
    HeadingElem h;
    h.level = morla_library::foundations::smart::Smart<std::int64_t>::custom(level);
    h.body = morla_library::text::text_elem_from_str(morla_utils::CompactStr(body));
    if (numbers) h.numbers = morla_utils::CompactStr(*numbers);
    Content c = morla_library::foundations::content::content_new(std::move(h));
    if (label) c.set_label(morla_utils::pico::pico_intern(*label));
    return c;
}

struct Doc {
    PagedDocument doc;
    std::shared_ptr<TestIntrospector> in = std::make_shared<TestIntrospector>();
    std::uint64_t next = 1;
    explicit Doc(int pages) {
        for (int i = 0; i < pages; ++i) doc.pages.push_back(page_of(lf::Frame::hard(sz(200, 300))));
        doc.introspector = in;
    }
    void add(int page, Point pos, Content elem) {
        place(doc.pages.make_mut()[page].frame, *in, pos, std::move(elem), next++);
    }
};

TEST(Navigation, NamedDestinationsAndLinks) {
    Doc d(3);
    d.add(1, at(20, 5), heading(1, "Intro", "intro"));
    d.add(2, at(30, 100), heading(1, "Again", "intro"));  // the first label wins
    d.add(2, at(40, 50), heading(2, "Other", "other"));
    lf::Frame& first = d.doc.pages.make_mut()[0].frame;
    first.push_item(at(10, 10),
                    lf::LinkItem{morla_library::model::link::LinkDest(location_of(1)), sz(50, 10)});
    first.push_item(at(10, 30), lf::LinkItem{morla_library::model::link::LinkDest(
                                                 morla_library::model::link::PagedPosition{3, at(0, 5)}),
                                             sz(50, 10)});
    first.push_item(at(10, 50), lf::LinkItem{morla_library::model::link::LinkDest(
                                                 morla_library::foundations::Str("https://example.com")),
                                             sz(50, 10)});
    morla_pdf::PdfOptions opts;
    opts.readable = true;
    std::string pdf = export_ok(d.doc, opts);
    auto path = write_pdf(pdf);
    expect_valid(path);
    auto dests = run("pdfinfo -dests " + q(path)).out;
    // 10 pt above the heading, clamped at the top of the page; the first
    // heading of a label wins.
    EXPECT_NE(dests.find("2 [ XYZ   20  300 null      ] \"intro\""), std::string::npos) << dests;
    EXPECT_NE(dests.find("3 [ XYZ   40  260 null      ] \"other\""), std::string::npos) << dests;
    EXPECT_EQ(count(dests, "\"intro\""), 1u) << dests;
    // The location link uses the name; the position link 5 pt below the top
    // of page 3 points at its top edge; the URL becomes a URI action.
    EXPECT_NE(pdf.find("/Dest (intro)"), std::string::npos);
    EXPECT_NE(pdf.find("/XYZ 0 300 null"), std::string::npos);
    EXPECT_NE(pdf.find("/URI (https://example.com)"), std::string::npos);
    EXPECT_NE(pdf.find("/Rect [10 280 60 290]"), std::string::npos);
}

// The export keeps the places of what its links lead to, wherever the
// link stands (before or after its target, in a group) and whatever the
// target is; a place it was never given goes nowhere rather than to the
// top of the first page.
TEST(Navigation, LinksFindTheirTargetsOnEveryPage) {
    Doc d(3);
    const auto text = [](std::string_view body) {
        return morla_library::text::text_elem_from_str(morla_utils::CompactStr(body));
    };
    d.add(0, at(21, 40), text("first"));                  // 1
    d.add(1, at(33, 70), text("second"));                 // 2
    d.add(2, at(47, 90), text("third"));                  // 3
    d.add(2, at(55, 110), heading(1, "Named", "named"));  // 4
    const auto link = [](std::uint64_t n) {
        return lf::FrameItem(lf::LinkItem{morla_library::model::link::LinkDest(location_of(n)), sz(10, 10)});
    };
    const auto pages = d.doc.pages.make_mut();
    pages[0].frame.push_item(at(5, 5), link(2));
    lf::GroupItem inner(lf::Frame::soft(sz(20, 20)));
    inner.frame.push_item(at(0, 0), link(3));
    pages[0].frame.push_item(at(5, 20), lf::FrameItem(std::move(inner)));
    pages[2].frame.push_item(at(5, 5), link(1));
    pages[1].frame.push_item(at(5, 5), link(4));
    // A name asked for an element no link leads to.
    d.add(1, at(61, 130), text("fifth"));  // 5
    const morla_pdf::ExtraDestination named[] = {{location_of(5), "fifth"}};
    auto exported = morla_pdf::export_document(d.doc, readable(), named);
    ASSERT_TRUE(exported.is_ok());
    const std::string pdf = std::move(exported).value();
    const auto path = write_pdf(pdf);
    expect_valid(path);
    const std::string dests = run("pdfinfo -dests " + q(path)).out;
    EXPECT_NE(dests.find("2 [ XYZ   61  180 null      ] \"fifth\""), std::string::npos) << dests;
    // 10 pt above each target, from the bottom of a 300 pt page.
    EXPECT_NE(pdf.find("/XYZ 33 240 null"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("/XYZ 47 220 null"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("/XYZ 21 270 null"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("/Dest (named)"), std::string::npos) << pdf;
    EXPECT_EQ(count(pdf, "/XYZ 0 300 null"), 0u) << pdf;
    EXPECT_EQ(count(pdf, "/Subtype /Link"), 4u);
}

// A link to a page that is not exported is dropped; a rotated link box is
// the bounding box of its corners.
TEST(Navigation, LinksOutsideTheExportAndRotatedBoxes) {
    Doc d(2);
    lf::Frame& first = d.doc.pages.make_mut()[0].frame;
    first.push_item(at(10, 10), lf::LinkItem{morla_library::model::link::LinkDest(
                                                 morla_library::model::link::PagedPosition{2, at(0, 0)}),
                                             sz(50, 10)});
    lf::GroupItem turned(lf::Frame::soft(sz(20, 10)));
    turned.extra_mut().transform = {Ratio(0), Ratio(1), Ratio(-1), Ratio(0), Abs(), Abs()};  // a quarter turn
    turned.frame.push_item(at(0, 0), lf::LinkItem{morla_library::model::link::LinkDest(
                                                      morla_library::foundations::Str("https://a.example")),
                                                  sz(20, 10)});
    first.push_item(at(100, 100), lf::FrameItem(std::move(turned)));
    morla_pdf::PdfOptions opts;
    opts.readable = true;
    opts.page_ranges = std::vector<morla_pdf::PageRange>{{1, 1}};
    std::string pdf = export_ok(d.doc, opts);
    expect_valid(write_pdf(pdf));
    EXPECT_EQ(count(pdf, "/Subtype /Link"), 1u);
    EXPECT_NE(pdf.find("/Rect [90 180 100 200]"), std::string::npos);
}

// Each bookmark as its depth and title, in document order.
void titles_of(const nlohmann::json& list, int depth, std::string& out) {
    for (const auto& item : list) {
        out += std::to_string(depth) + item["title"].get<std::string>() + " ";
        titles_of(item["kids"], depth + 1, out);
    }
}
std::string outline_titles(const std::string& json) {
    std::string out;
    titles_of(nlohmann::json::parse(json)["outlines"], 0, out);
    return out;
}

TEST(Navigation, OutlineNestsHeadingsByLevel) {
    struct Case {
        std::vector<std::pair<std::int64_t, bool>> levels;  // level, bookmarked
        std::string nesting;
    };
    const Case cases[] = {
        {{{1, true}, {2, true}, {2, true}, {3, true}, {1, true}}, "0h0 1h1 1h2 2h3 0h4 "},
        {{{3, true}, {1, true}}, "0h0 0h1 "},
        {{{1, true}, {2, true}, {2, false}, {3, true}}, "0h0 1h1 1h3 "},
    };
    for (const auto& c : cases) {
        Doc d(1);
        for (std::size_t i = 0; i < c.levels.size(); ++i) {
            std::string title = std::to_string(i);
            title.insert(title.begin(), 'h');
            Content h = heading(c.levels[i].first, title);
            if (!c.levels[i].second)
                h.as_mut<HeadingElem>().bookmarked =
                    morla_library::foundations::smart::Smart<bool>::custom(false);
            d.add(0, at(0, 20.0 * i), h);
        }
        auto path = write_pdf(export_ok(d.doc));
        expect_valid(path);
        auto json = run("qpdf --json --json-key=outlines " + q(path)).out;
        EXPECT_EQ(outline_titles(json), c.nesting) << json;
    }
}

TEST(Navigation, OutlineTitlesPagesAndDepth) {
    Doc d(3);
    d.add(0, at(0, 0), heading(1, "Intro", std::nullopt, "1."));
    Content quiet = heading(1, "Hidden");
    quiet.as_mut<HeadingElem>().outlined = false;
    quiet.as_mut<HeadingElem>().bookmarked = morla_library::foundations::smart::Smart<bool>::custom(true);
    d.add(0, at(0, 50), quiet);
    d.add(1, at(0, 0), heading(1, "Second"));
    d.add(2, at(0, 0), heading(2, "Under second"));
    d.add(2, at(0, 50), heading(1, "Third"));
    morla_pdf::PdfOptions opts;
    opts.page_ranges = std::vector<morla_pdf::PageRange>{{0, 1}, {3, 3}};
    auto path = write_pdf(export_ok(d.doc, opts));
    expect_valid(path);
    auto json = run("qpdf --json --json-key=outlines " + q(path)).out;
    // Page 2 is left out with its heading, which no longer closes over the
    // heading under it.
    EXPECT_EQ(outline_titles(json), "01. Intro 0Hidden 0Under second 0Third ") << json;
    // The labels keep the document's page numbers once a page is skipped.
    auto labels = run("qpdf --json --json-key=pagelabels " + q(path)).out;
    EXPECT_NE(labels.find("\"/St\": 3"), std::string::npos) << labels;

    // 100,000 levels nest 100,000 deep without recursion.
    Doc deep(1);
    for (int i = 1; i <= 100000; ++i) deep.add(0, at(0, 0), heading(i, "x"));
    std::string pdf = export_ok(deep.doc, readable());
    EXPECT_NE(pdf.find("/Count 100000"), std::string::npos);
}

TEST(Navigation, InfoXmpAndIdentifier) {
    Doc d(1);
    d.doc.info.title = "Über";
    d.doc.info.description = "";
    d.doc.info.author = {"Ada", "Grace"};
    d.doc.info.keywords = {"one", "two"};
    d.doc.info.locale = morla_library::model::DocumentInfo::Locale{"he", std::string("IL")};
    morla_pdf::PdfOptions opts;
    opts.ident = "dorvex-deterministic";
    opts.creator = std::string("Dorvex 1.8.3");
    opts.timestamp = morla_pdf::PdfTimestamp{*morla_library::foundations::Datetime::from_ymd(2026, 1, 1)};
    // The tag tree reports the root's language, which is the document's.
    std::string a = export_ok(d.doc, opts), b = export_ok(d.doc, opts);
    EXPECT_EQ(a, b);
    auto path = write_pdf(a);
    expect_valid(path);
    auto info = run("pdfinfo " + q(path)).out;
    EXPECT_EQ(pdf_test::field(info, "Title"), "Über");
    EXPECT_EQ(pdf_test::field(info, "Author"), "Ada, Grace");
    EXPECT_EQ(pdf_test::field(info, "Creator"), "Dorvex 1.8.3");
    EXPECT_EQ(pdf_test::field(info, "Subject"), "(no Subject)");
    auto trailer = run("qpdf --show-object=trailer " + q(path)).out;
    EXPECT_NE(trailer.find("/ID [ <"), std::string::npos) << trailer;
    EXPECT_NE(trailer.find("/Info"), std::string::npos) << trailer;
    EXPECT_NE(a.find("D:20260101"), std::string::npos);
    // Without a creator of its own the engine names itself.
    opts.creator = morla_pdf::CreatorAuto{};
    auto auto_info = run("pdfinfo " + q(write_pdf(export_ok(d.doc, opts), "auto.pdf"))).out;
    EXPECT_EQ(pdf_test::field(auto_info, "Creator").rfind("Morla ", 0), 0u) << auto_info;
}

}  // namespace
