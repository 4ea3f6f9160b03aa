// The document model through whole compiles: quote marks by language,
// titles and their errors, figures, line numbers in the margins, and the
// metadata record.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla/document.hpp"
#include "morla_kit/fonts.hpp"
#include "morla_layout/dump.hpp"
#include "morla_layout/layout.hpp"
#include "morla_layout/pages/document.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"

namespace {

namespace lib = morla_library;
namespace diag = lib::diag;
using lib::layout::frame::Frame;
using lib::layout::frame::GroupItem;
using lib::layout::frame::TextItem;

using compile_test::FontWorld;

// One run of text as the tests see it: its position in points measured from the corner of its
// page, with y growing downwards, so a smaller y means higher up. The page index counts from zero.
struct TextRun {
    std::string text;
    double x;
    double y;
    std::size_t page;
};

// Walks the frame tree depth first and flattens it. Entry positions are relative to the frame that
// holds them, so the offsets are summed on the way down: a run at (0, 6.70) in a group at (15.37,
// 28.35) comes out at (15.37, 35.05). Only positions are summed; nothing else about a group enters
// the result. Runs are appended in entry order, which later lookups rely on.
void collect(const Frame& frame, double x, double y, std::size_t page, std::vector<TextRun>& out) {
    for (const auto& e : frame.entries()) {
        const double at = x + e.pos.x.to_pt(), down = y + e.pos.y.to_pt();
        if (const auto* g = e.item.get_if<GroupItem>()) collect(g->frame, at, down, page, out);
        if (const auto* t = e.item.get_if<TextItem>())
            out.push_back({std::string(t->text.view()), at, down, page});
    }
}

// The outcome of one compile together with its flattened text. On failure doc holds the errors,
// while runs and text stay empty. The field order matters, since compile fills the struct by
// position.
struct Compiled {
    diag::SourceResult<morla_layout::pages::PagedDocument> doc;
    std::vector<TextRun> runs;
    std::string text;  // every run, in order

    // Gives an empty string when the compile succeeded, so comparing the result with an expected
    // message also fails for a document that wrongly compiles.
    std::string first_error() const {
        return doc.is_err() ? std::string(doc.error().front().message.view()) : std::string();
    }
    // Takes the hints of the first error only, in their stored order; the tests compare the whole
    // list, so order and count matter.
    std::vector<std::string> error_hints() const {
        std::vector<std::string> out;
        if (doc.is_err())
            for (const auto& h : doc.error().front().hints) out.emplace_back(h.text.view());
        return out;
    }
    // Returns the first run, in walk order, that contains t, or null. The match is case sensitive
    // and must lie within a single run, so text split over two runs is not found. The pointer
    // refers into runs and is valid only while this object lives and runs is unchanged.
    const TextRun* find(std::string_view t) const {
        for (const TextRun& r : runs)
            if (r.text.find(t) != std::string::npos) return &r;
        return nullptr;
    }
};

Compiled compile(const std::string& body) {
    const FontWorld world;
    auto id = morla_syntax::path::path_id_intern(morla_syntax::path::RootedPath{
        morla_syntax::path::PathRoot::project(), morla_syntax::path::vpath_new("/main.mrl").value()});
    const morla_syntax::Source source = morla_syntax::source::source_new(
        id.value(), "#set text(font: \"Source Serif 4\", size: 10pt)\n" + body);
    diag::Sink sink;
    Compiled c{morla::compile_document(world, source, sink), {}, {}};
    // Frames exist only after a successful compile. Each page is walked from offset (0, 0), so
    // positions restart on every page and y values compare meaningfully only within one page.
    if (c.doc.is_ok()) {
        for (std::size_t i = 0; i < c.doc->pages.size(); ++i) collect(c.doc->pages[i].frame, 0, 0, i, c.runs);
        for (const TextRun& r : c.runs) c.text += r.text;
    }
    return c;
}

TEST(ModelRules, QuotesTakeTheMarksOfTheirLanguageAndAlternateWhenNested) {
    struct Case {
        std::string source;
        std::string text;
    };
    // The nested case goes three deep to show the alternation: double marks outside, single ones
    // inside, double again at the third level. The French case expects a narrow no-break space
    // inside each mark.
    const Case cases[] = {
        {"#quote[a]", "“a”"},
        {"#text(lang: \"de\", quote[b])", "„b“"},
        {"#set text(lang: \"fr\")\n#quote[c]", "«\u202fc\u202f»"},
        {"#quote[a #quote[b #quote[c]]]", "“a ‘b “c”’”"},
        {"#quote(quotes: false)[plain]", "plain"},
    };
    for (const Case& k : cases) {
        const Compiled c = compile(k.source + "\n");
        ASSERT_TRUE(c.doc.is_ok()) << k.source << ": " << c.first_error();
        std::string text = c.text;
        // Plain spaces are dropped from both sides, so only marks and letters are compared. This
        // removes U+0020 alone; the U+202F spaces of the French case stay and are still checked.
        std::erase(text, ' ');
        std::string want = k.text;
        std::erase(want, ' ');
        EXPECT_EQ(text, want) << k.source;
    }
}

TEST(ModelRules, TitlesShowTheirBodyOrTheDocumentTitle) {
    const Compiled own = compile("#title[Homework 1]\nbody\n");
    ASSERT_TRUE(own.doc.is_ok()) << own.first_error();
    // Stops the test here if the title is absent, because the next line dereferences the result.
    ASSERT_NE(own.find("Homework"), nullptr);
    EXPECT_LT(own.find("Homework")->y, own.find("body")->y);

    const Compiled doc = compile("#set document(title: [Report])\n#title()\n");
    ASSERT_TRUE(doc.doc.is_ok()) << doc.first_error();
    EXPECT_NE(doc.find("Report"), nullptr);
    EXPECT_EQ(doc.doc->info.title, std::optional<std::string>("Report"));

    const std::vector<std::string> hints{"set the title with `set document(title: [...])`",
                                         "or provide an explicit body with `title[..]`"};
    // The title is missing in a different way each time: never set, set only after the element,
    // and reset to none before it. In the last source the first title(auto) still has T to show,
    // so the error is expected from the second one, after the reset; the body given by the set
    // rule does not stand in for an explicit auto.
    for (const char* failing : {"#title()\n", "#title()\n#set document(title: [Later])\n",
                                "#set document(title: [Old])\n#set document(title: none)\n#title()\n",
                                "#set document(title: [T])\n#set title([Set])\n#title(auto)\n#set "
                                "document(title: none)\n#title(auto)\n"}) {
        const Compiled c = compile(failing);
        EXPECT_EQ(c.first_error(), "document title was not set") << failing;
        EXPECT_EQ(c.error_hints(), hints) << failing;
    }
}

TEST(ModelRules, MetadataComesFromTopLevelSetRules) {
    const Compiled c = compile(
        "#set document(title: [First], author: (\"Ann\", \"Bo\"))\n#set document(title: [A _b_ c], keywords: "
        "\"k\")\n"
        "#set text(region: \"GB\")\nx\n#set text(lang: \"de\")\nx\n");
    ASSERT_TRUE(c.doc.is_ok()) << c.first_error();
    const auto& info = c.doc->info;
    // The later rule replaces the title and its markup is flattened to plain text, while the
    // author from the first rule survives because the second does not mention it. The single
    // keyword string becomes a list of one.
    EXPECT_EQ(info.title, std::optional<std::string>("A b c"));
    EXPECT_EQ(info.author, (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(info.keywords, std::vector<std::string>{"k"});
    ASSERT_TRUE(info.locale.has_value());
    // The region is set before the first text and counts. The switch to German comes after an x
    // has already been placed, so the language stays at en.
    EXPECT_EQ(info.locale->lang, "en");
    EXPECT_EQ(info.locale->region, std::optional<std::string>("GB"));

    const Compiled de = compile("#set text(lang: \"de\")\nx\n");
    ASSERT_TRUE(de.doc.is_ok());
    ASSERT_TRUE(de.doc->info.locale.has_value());
    EXPECT_EQ(de.doc->info.locale->lang, "de");
    // The font and size rule that compile puts in front sets neither language nor region, so it
    // must not produce a locale.
    const Compiled none = compile("x\n");
    ASSERT_TRUE(none.doc.is_ok());
    EXPECT_FALSE(none.doc->info.locale.has_value());
    EXPECT_FALSE(none.doc->info.title.has_value());
    EXPECT_TRUE(std::holds_alternative<lib::model::DocumentInfo::Auto>(none.doc->info.date));
}

TEST(ModelRules, FiguresPutTheirCaptionBelowOrAboveAndFloatWhenPlaced) {
    const std::string fig = "#figure([BODY], caption: [CAP])\n";
    // The expected distance between the two baselines works out as 6.5 + 10 * 0.65 = 13pt, and the
    // tolerance accepts anything from 9.5 to 16.5pt.
    const Compiled below = compile("before\n" + fig + "after\n");
    ASSERT_TRUE(below.doc.is_ok()) << below.first_error();
    EXPECT_LT(below.find("BODY")->y, below.find("CAP")->y);
    EXPECT_NE(below.find("Figure"), nullptr);
    // 0.65em of gap between the body's and the caption's lines.
    EXPECT_NEAR(below.find("CAP")->y - below.find("BODY")->y, 6.5 + 10 * 0.65 + 0.0, 3.5);

    const Compiled above = compile("#set figure.caption(position: top)\n" + fig);
    ASSERT_TRUE(above.doc.is_ok()) << above.first_error();
    EXPECT_GT(above.find("BODY")->y, above.find("CAP")->y);

    // A figure placed at the bottom floats below the text that follows it.
    const Compiled floating =
        compile("#set page(height: 10cm)\n#figure(placement: bottom, [BODY], caption: [CAP])\nafter\n");
    ASSERT_TRUE(floating.doc.is_ok()) << floating.first_error();
    EXPECT_GT(floating.find("BODY")->y, floating.find("after")->y);

    // The scope is given without a placement, so the figure stays in the flow and is rejected with
    // a hint.
    const Compiled parent = compile("#figure(scope: \"parent\", [BODY])\n");
    EXPECT_EQ(parent.first_error(), "parent-scoped placement is only available for floating figures");
    EXPECT_EQ(
        parent.error_hints(),
        std::vector<std::string>{"you can enable floating placement with `figure(placement: auto, ..)`"});

    // Figures nested in figures are numbered in document order, the outer
    // one first, and each shows its caption below its body.
    const Compiled nested = compile("#figure(figure([IN], caption: [inner]), caption: [outer])\n");
    ASSERT_TRUE(nested.doc.is_ok()) << nested.first_error();
    ASSERT_NE(nested.find("2: inner"), nullptr);
    ASSERT_NE(nested.find("1: outer"), nullptr);
    // The search for IN cannot hit the caption "inner", as matching is case sensitive. Number 2
    // stands above number 1 because numbering follows the nesting while the outer caption comes
    // after its whole body.
    EXPECT_LT(nested.find("IN")->y, nested.find("2: inner")->y);
    EXPECT_LT(nested.find("2: inner")->y, nested.find("1: outer")->y);
}

// The numbers of the lines, with their positions.
std::vector<TextRun> numbers_of(const Compiled& c) {
    std::vector<TextRun> out;
    // A run counts as a line number when it consists of ASCII digits only, so a caption such as
    // "2: inner" or a label such as "(a)" is left out. The emptiness check is needed because
    // all_of is true for an empty string. Digits standing alone in body text would be counted too,
    // so test bodies must avoid them.
    for (const TextRun& r : c.runs)
        if (!r.text.empty() &&
            std::all_of(r.text.begin(), r.text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            out.push_back(r);
    return out;
}

TEST(ModelRules, LineNumbersStandInTheMarginBesideEachLine) {
    // A 4cm page with 1cm margins leaves 2cm, about 56.7pt, for text, so forty words at 10pt spill
    // onto further pages.
    const std::string setup = "#set page(width: 8cm, height: 4cm, margin: 1cm)\n";
    const Compiled c =
        compile(setup + "#set par.line(numbering: \"1\")\n" + "#lorem(40)\n\nSecond paragraph.\n");
    ASSERT_TRUE(c.doc.is_ok()) << c.first_error();
    const std::vector<TextRun> nums = numbers_of(c);
    // Guards the loop below, which would pass without checking anything if no numbers were found.
    ASSERT_GE(nums.size(), 5u);
    // Every number sits on a line's baseline, left of the text, and the
    // numbers run on across pages in the document scope.
    for (std::size_t i = 0; i < nums.size(); ++i) {
        EXPECT_EQ(nums[i].text, std::to_string(i + 1));
        // The 1cm margin is about 28.35pt wide, and text starts at its inner edge. The search
        // below uses 28.3 to allow for rounding.
        EXPECT_LT(nums[i].x, 28.35);
        const bool on_a_line = std::any_of(c.runs.begin(), c.runs.end(), [&](const TextRun& r) {
            return r.page == nums[i].page && r.x >= 28.3 && std::abs(r.y - nums[i].y) < 0.01;
        });
        EXPECT_TRUE(on_a_line) << nums[i].text;
    }
    ASSERT_GT(c.doc->pages.size(), 1u);

    const Compiled paged =
        compile(setup + "#set par.line(numbering: \"1\", numbering-scope: \"page\")\n" + "#lorem(40)\n");
    ASSERT_TRUE(paged.doc.is_ok()) << paged.first_error();
    // With page scope the count restarts, so "1" must turn up exactly as often as there are pages.
    std::size_t page_starts = 0;
    for (const TextRun& r : numbers_of(paged)) page_starts += r.text == "1";
    EXPECT_EQ(page_starts, paged.doc->pages.size());

    const Compiled end =
        compile(setup + "#set par.line(numbering: \"(a)\", number-margin: end, number-clearance: 5pt)\n" +
                "Some words.\n");
    ASSERT_TRUE(end.doc.is_ok()) << end.first_error();
    ASSERT_NE(end.find("(a)"), nullptr);
    // Worked out from the page: 8cm is 226.77pt, less two margins leaves 170.07pt of text width,
    // and 28.35 + 170.07 + 5 of clearance puts the label at about 203.42pt.
    EXPECT_NEAR(end.find("(a)")->x, 28.35 + (8 / 2.54 * 72 - 2 * 28.35) + 5, 0.05);

    // Off inside chosen elements, and nothing without a numbering.
    const Compiled off =
        compile(setup +
                "#set par.line(numbering: \"1\")\n#show strong: set par.line(numbering: none)\n"
                "#block[*A strong paragraph.*]\n");
    ASSERT_TRUE(off.doc.is_ok());
    EXPECT_TRUE(numbers_of(off).empty());
}

// How many passes the compile loop needs for the document.
std::size_t passes_of(const std::string& body) {
    // Runs evaluation and the layout loop as separate steps, because the loop returns the number
    // of passes. Failure gives 0, which matches none of the expected counts.
    const FontWorld world;
    const morla_syntax::Source source =
        morla_test::main_source("#set text(font: \"Source Serif 4\", size: 10pt)\n" + body);
    diag::Sink sink;
    const auto content = morla::evaluate_document(world, source, sink);
    if (!content.is_ok()) return 0;
    // Evaluation happens once, outside the loop; each call of the step lays the same content out
    // again and hands back the introspector of that layout. The step captures content by
    // reference, so content has to outlive the loop.
    const morla::LayoutStep step =
        [&](lib::engine::Engine& e) -> diag::SourceResult<std::shared_ptr<const morla::Introspector>> {
        MORLA_TRY_ASSIGN(auto laid, morla_layout::layout_document(e, content.value(),
                                                                  lib::foundations::styles::StyleChain()));
        return laid.introspector;
    };
    const auto passes = morla::run_compile_loop(world, sink, step);
    return passes.is_ok() ? passes.value() : 0;
}

TEST(ModelRules, LineNumbersRunOnAcrossPageRunsAndColumns) {
    // A page of other settings starts a new run; numbers of a pattern and of
    // a function (laid out as any content is) count alike.
    const std::string body =
        "#set page(width: 6cm, height: 4cm, margin: 1cm)\n#set par.line(numbering: \"1\")\n#lorem(30)\n"
        "#set page(width: 10cm, columns: 2)\n#lorem(60)\n"
        "#set par.line(numbering: n => str(n))\n#lorem(20)\n";
    const Compiled c = compile(body);
    ASSERT_TRUE(c.doc.is_ok()) << c.first_error();
    const std::vector<TextRun> nums = numbers_of(c);
    ASSERT_GE(nums.size(), 20u);
    std::vector<int> seen;
    for (const TextRun& r : nums) seen.push_back(std::stoi(r.text));
    // Walk order need not be counting order here, so the numbers are sorted first. Comparing with
    // 1, 2, 3 and so on then catches both gaps and repeats: a second 3 would stand where 4 is
    // expected.
    std::sort(seen.begin(), seen.end());
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i + 1));

    // A show rule that may change a number sends it the general way, with
    // the same numbers.
    const Compiled shown = compile("#show \"7\": set text(weight: \"bold\")\n" + body);
    ASSERT_TRUE(shown.doc.is_ok()) << shown.first_error();
    EXPECT_EQ(numbers_of(shown).size(), nums.size());

    // Numbers of a pattern in one run ask the introspector nothing, so they
    // cost no pass; a later run's numbers depend on the earlier runs.
    EXPECT_EQ(passes_of("#set par.line(numbering: \"1\")\n#lorem(300)\n"), 1u);
    EXPECT_EQ(passes_of("#set par.line(numbering: \"1\", numbering-scope: \"page\")\n#lorem(300)\n"), 1u);
    // This body changes its page settings midway, so the numbers after the change rest on how many
    // lines came before it, which takes a second pass.
    EXPECT_EQ(passes_of(body), 2u);
}

TEST(ModelRules, LastColumnNumbersStandInTheEndMargin) {
    const Compiled c = compile(
        "#set page(width: 10cm, height: 4cm, margin: 1cm, columns: 2)\n#set par.line(numbering: \"1\")\n"
        "#lorem(50)\n");
    ASSERT_TRUE(c.doc.is_ok()) << c.first_error();
    bool left = false, right = false;
    for (const TextRun& r : numbers_of(c)) {
        // Looks at the first page alone, so that both margins must carry numbers on the same page.
        if (r.page != 0) continue;
        left = left || r.x < 28.35;
        // The end margin begins at 283.46 - 28.35 = 255.11pt on a 10cm page.
        right = right || r.x > 10 / 2.54 * 72 - 28.35;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
}

TEST(ModelRules, LineNumbersDumpBesideTheirLines) {
    const Compiled c = compile(
        "#set page(width: 6cm, height: 4cm, margin: 1cm)\n#set par.line(numbering: \"1\")\nOne two three "
        "four five six "
        "seven eight nine ten.\n");
    ASSERT_TRUE(c.doc.is_ok());
    // The checks below match exact dump text, so they depend on the font's metrics and on the
    // two-decimal format as well as on the layout.
    const std::string dump = morla_layout::dump_document(*c.doc);
    // The default clearance is 0.75em at this page width: 7.5pt left of the
    // text, and the number's baseline on the line's.
    EXPECT_NE(dump.find("text (28.35, 35.05) \"One two three four five \""), std::string::npos) << dump;
    // The group ends at 15.37 + 5.48 = 20.85pt, which is 7.5pt short of the text at 28.35pt.
    EXPECT_NE(dump.find("group (15.37, 28.35) 5.48x6.70 soft"), std::string::npos) << dump;
    EXPECT_NE(dump.find("tag (0.00, 0.00) start artifact"), std::string::npos);
    // Positions inside the group are relative to it: 28.35 + 6.70 gives 35.05, the baseline of the
    // first line. The number 3 shows that the sentence wrapped to at least three lines.
    EXPECT_NE(dump.find("text (0.00, 6.70) \"1\""), std::string::npos);
    EXPECT_NE(dump.find("text (0.00, 6.70) \"3\""), std::string::npos);
}

}  // namespace
