// Links, references, footnotes and outlines through whole compiles: what
// they show, what they say about their destinations, their errors, and the
// outline's prefixes settling over the passes.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "font_world.hpp"
#include "morla/document.hpp"
#include "morla_layout/layout.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/first_pass.hpp"
#include "morla_library/layout/frame.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"

namespace {

namespace lib = morla_library;
namespace diag = lib::diag;
namespace link = lib::model::link;
using lib::layout::frame::Frame;
using lib::layout::frame::GroupItem;
using lib::layout::frame::LinkItem;
using lib::layout::frame::TextItem;

using morla_test::FontWorld;

struct TextRun {
    std::string text;
    double x, y;
    std::size_t page;
};

void collect(const Frame& frame, double x, double y, std::size_t page, std::vector<TextRun>& runs,
             std::size_t& links) {
    for (const auto& entry : frame.entries()) {
        const double at = x + entry.pos.x.to_pt(), down = y + entry.pos.y.to_pt();
        if (const auto* g = entry.item.get_if<GroupItem>()) collect(g->frame, at, down, page, runs, links);
        if (const auto* t = entry.item.get_if<TextItem>())
            runs.push_back({std::string(t->text.view()), at, down, page});
        if (entry.item.get_if<LinkItem>()) ++links;
    }
}

struct Compiled {
    bool ok = false;
    std::size_t passes = 0;
    std::vector<std::string> errors;  // "message | hint | hint"
    std::vector<std::string> warnings;
    std::vector<TextRun> runs;
    std::size_t links = 0;

    // The first run that begins with the text.
    const TextRun& find(std::string_view text) const {
        for (const TextRun& r : runs)
            if (r.text.rfind(text, 0) == 0) return r;
        ADD_FAILURE() << "no run " << text;
        return runs.front();
    }
};

std::string describe(const diag::Diagnostic& d) {
    std::string s = d.message.to_string();
    for (const auto& h : d.hints) s += " | " + std::string(h.text.view());
    return s;
}

// Compiles the body under a small page; `each_pass` runs after every pass's
// layout with that pass's engine (whose introspector is the previous
// pass's).
Compiled compile(const std::string& body, const std::function<void(lib::engine::Engine&)>& each_pass = {}) {
    const std::string text =
        "#set page(width: 240pt, height: 400pt, margin: 20pt, numbering: \"1\")\n"
        "#set text(font: \"Source Serif 4\", size: 10pt)\n" +
        body;
    const FontWorld world;
    const morla_syntax::Source source = morla_test::main_source(text);
    diag::Sink sink;
    Compiled c;
    auto content = morla::evaluate_document(world, source, sink);
    if (!content.is_ok()) {
        for (const auto& d : content.error()) c.errors.push_back(describe(d));
        return c;
    }
    std::optional<morla_layout::pages::PagedDocument> doc;
    const morla::LayoutStep step = [&](lib::engine::Engine& e)
        -> diag::SourceResult<std::shared_ptr<const lib::introspection::introspector::Introspector>> {
        MORLA_TRY_ASSIGN(auto laid, morla_layout::layout_document(e, content.value(),
                                                                  lib::foundations::styles::StyleChain()));
        if (each_pass) each_pass(e);
        auto introspector = laid.introspector;
        doc = std::move(laid);
        return introspector;
    };
    auto passes = morla::run_compile_loop(world, sink, step);
    if (passes.is_ok()) {
        c.ok = true;
        c.passes = passes.value();
    } else {
        for (const auto& d : passes.error()) c.errors.push_back(describe(d));
    }
    for (const auto& d : diag::sink_into_warnings(std::move(sink))) c.warnings.push_back(describe(d));
    if (doc) {
        for (std::size_t i = 0; i < doc->pages.size(); ++i)
            collect(doc->pages[i].frame, 0, 0, i + 1, c.runs, c.links);
    }
    return c;
}

// Warnings of elements whose paged rules other parts of the system bring.
std::vector<std::string> own_warnings(const Compiled& c) {
    std::vector<std::string> out;
    for (const std::string& w : c.warnings)
        if (w.find("was ignored during paged export") == std::string::npos) out.push_back(w);
    return out;
}

TEST(Outline, PrefixesAlignAcrossLevelsWithinThreePasses) {
    std::string body = "#set heading(numbering: \"1.\")\n#set par(justify: false)\n#outline()\n";
    // The tenth top-level heading has the widest prefix of its level.
    for (int i = 1; i <= 10; ++i) {
        body += "= Top" + std::to_string(i) + "\n";
        if (i == 2 || i == 10) body += "== Mid" + std::to_string(i) + "\n=== Low" + std::to_string(i) + "\n";
    }
    const Compiled c = compile(body);
    ASSERT_TRUE(c.ok) << c.errors.front();
    EXPECT_TRUE(own_warnings(c).empty()) << own_warnings(c).front();
    EXPECT_LE(c.passes, 3u);
    // The entries are the runs of the outline's page above the first heading.
    const double top_y = c.find("Top1").y;  // the first entry's line
    auto entry = [&](std::string_view word) {
        for (const TextRun& r : c.runs)
            if (r.page == 1 && r.text.rfind(word, 0) == 0) return r;
        ADD_FAILURE() << word;
        return c.runs.front();
    };
    auto prefix_of = [&](const TextRun& e) {
        // The number left of the entry's text on its line.
        double x = 1e9;
        for (const TextRun& r : c.runs)
            if (r.page == e.page && std::abs(r.y - e.y) < 0.5 && r.x < e.x) x = std::min(x, r.x);
        return x;
    };
    const TextRun top2 = entry("Top2"), top10 = entry("Top10"), mid2 = entry("Mid2"), mid10 = entry("Mid10"),
                  low2 = entry("Low2");
    (void)top_y;
    // Inner contents of one level start at one position, the tenth's too.
    EXPECT_NEAR(top2.x, top10.x, 0.01);
    EXPECT_NEAR(mid2.x, mid10.x, 0.01);
    // Level-2 prefixes start where level-1 inner contents start; level 3
    // under level 2 likewise.
    EXPECT_NEAR(prefix_of(mid2), top2.x, 0.01);
    EXPECT_NEAR(prefix_of(low2), mid2.x, 0.01);
    EXPECT_GT(c.links, 0u);
}

// Entries and their pages: runs of entries on one page, the same number
// on pages of two outlines numbered alike, and a page numbered apart.
TEST(Outline, EachEntryShowsThePageOfItsElement) {
    const Compiled c = compile(
        "#outline(title: none)\n#outline(title: none, target: heading.where(level: 2))\n"
        "#pagebreak()\n= A\n== B\n= C\n#pagebreak()\n== D\n= E\n"
        "#set page(numbering: \"i\")\n#pagebreak()\n= F\n== G\n");
    ASSERT_TRUE(c.ok) << c.errors.front();
    // The page number ends each entry's line, after a space and a word
    // joiner: the last run of the line.
    const auto trimmed = [](std::string t) {
        for (std::string_view cut : {" ", "\u2060"})
            while (t.rfind(cut, 0) == 0) t.erase(0, cut.size());
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    std::vector<std::pair<std::string, std::string>> pages;
    for (const TextRun& e : c.runs) {
        const std::string title = trimmed(e.text);
        if (e.page != 1 || title.size() != 1 || title[0] < 'A' || title[0] > 'G') continue;
        const TextRun* last = &e;
        for (const TextRun& r : c.runs)
            if (r.page == 1 && std::abs(r.y - e.y) < 0.5 && r.x > last->x) last = &r;
        pages.emplace_back(title, trimmed(last->text));
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"A", "2"},  {"B", "2"},  {"C", "2"}, {"D", "3"}, {"E", "3"},
        {"F", "iv"}, {"G", "iv"}, {"B", "2"}, {"D", "3"}, {"G", "iv"}};
    EXPECT_EQ(pages, expected);
}

// The default entry rule reads a plain prefix's width off its shaped run;
// `indented` called from a show rule lays the prefix out to measure it.
// Both must place every run of the outline alike, whatever the text styles.
TEST(Outline, ShapedPrefixWidthsMatchMeasuredOnes) {
    const std::string headings =
        "= Alpha\n== Beta\n=== Gamma\n= Delta\n== Epsilon\n== Zeta\n=== Eta\n= Theta\n";
    const std::string measured =
        "#show outline.entry: it => link(it.element.location(), it.indented(it.prefix(), it.inner()))\n";
    const struct {
        const char* setup;
    } cases[] = {
        {"#set heading(numbering: \"1.1.\")\n"},
        {"#set heading(numbering: \"1.a.i\")\n#set text(tracking: 0.7pt)\n"},
        {"#set heading(numbering: \"I.A.1)\")\n#set text(size: 13pt, weight: \"bold\")\n"},
        {"#set heading(numbering: \"1.1\")\n#set text(font: \"JetBrains Mono\")\n"},
        {"#set heading(numbering: \"(1.1)\")\n#set text(features: (\"tnum\", \"onum\"), lang: \"de\")\n"},
        {"#set heading(numbering: \"1.1.\")\n#set par(justify: true, linebreaks: \"optimized\")\n"},
        {"#set heading(numbering: \"1-1-\")\n#set text(overhang: false, hyphenate: true)\n"},
        {"#set heading(numbering: \"a.1.\")\n#set text(stretch: 75%, style: \"italic\")\n"},
        {"#set heading(numbering: \"1.1.\")\n#set text(lang: \"ar\", font: (\"Source Serif 4\", \"Noto Sans "
         "Arabic\"))\n"},
        {"#set heading(numbering: \"*\")\n#set text(baseline: 1pt)\n"},
        {"#set heading(numbering: \"1.1.\")\n#set text(tracking: -20pt)\n"},
        {"#set heading(numbering: \"1.1.\")\n#set par(first-line-indent: (amount: 2em, all: true))\n"},
        {"#set heading(numbering: \"1.1.\")\n#set par(hanging-indent: 3em, spacing: 2em)\n"},
    };
    for (const auto& c : cases) {
        const Compiled fast = compile(std::string(c.setup) + "#outline()\n" + headings);
        const Compiled slow = compile(std::string(c.setup) + measured + "#outline()\n" + headings);
        ASSERT_TRUE(fast.ok && slow.ok) << c.setup;
        const auto outline_runs = [](const Compiled& d) {
            std::vector<TextRun> out;
            for (const TextRun& r : d.runs)
                if (r.page == 1) out.push_back(r);
            return out;
        };
        const std::vector<TextRun> a = outline_runs(fast), b = outline_runs(slow);
        ASSERT_EQ(a.size(), b.size()) << c.setup;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].text, b[i].text) << c.setup;
            EXPECT_EQ(a[i].x, b[i].x) << c.setup << a[i].text;
            EXPECT_EQ(a[i].y, b[i].y) << c.setup << a[i].text;
        }
    }
}

// The fills of entries share one layout of their piece where it cannot
// differ between them; a show rule for something else (here figures, of
// which there are none) keeps every fill to its own layout. Both must place
// every run alike, the piece's copies included.
TEST(Outline, SharedFillPiecesMatchTheirOwnLayouts) {
    const std::string headings =
        "#set heading(numbering: \"1.1.\")\n#outline()\n= Alpha\n== Beta\n=== Gamma with a title long enough "
        "to reach the page number on its line\n= Delta\n== Epsilon\n";
    const char* const setups[] = {
        "",
        "#set outline.entry(fill: repeat[-])\n",
        "#set outline.entry(fill: repeat(gap: 2pt)[·])\n#set text(size: 14pt, tracking: 1pt)\n",
        "#set outline.entry(fill: repeat(justify: false)[\\_])\n#set par(justify: true)\n",
        "#set outline.entry(fill: repeat[#sym.dot.c])\n#set align(center)\n",
        "#set outline.entry(fill: repeat[x])\n#set text(fill: blue, weight: \"bold\")\n",
        "#set text(lang: \"ar\", font: (\"Source Serif 4\", \"Noto Sans Arabic\"))\n",
        "#set par.line(numbering: \"1\")\n",
    };
    std::vector<std::string> bodies;
    for (const char* setup : setups) bodies.push_back(setup + headings);
    // Titles of every length: some leave the fill less room than a piece.
    bodies.push_back(
        "#set outline.entry(fill: repeat[M])\n#outline()\n#for n in range(1, 40) [= #((\"Ab\",) * n).join(\" "
        "\")\n]\n");
    for (const std::string& setup : bodies) {
        const Compiled shared = compile(setup);
        const Compiled own = compile("#show figure: none\n" + setup);
        ASSERT_TRUE(shared.ok && own.ok) << setup;
        ASSERT_EQ(shared.runs.size(), own.runs.size()) << setup;
        for (std::size_t i = 0; i < shared.runs.size(); ++i) {
            const TextRun &a = shared.runs[i], &b = own.runs[i];
            EXPECT_EQ(a.text, b.text) << setup;
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.page == b.page) << setup << a.text;
        }
        EXPECT_EQ(shared.links, own.links) << setup;
    }
}

TEST(Outline, UnnumberedEntriesIndentByTheFallback) {
    const Compiled c = compile("#outline(title: none)\n= Alpha\n== Beta\n=== Gamma\n");
    ASSERT_TRUE(c.ok);
    const double a = c.find("Alpha").x, b = c.find("Beta").x, g = c.find("Gamma").x;
    // 1.2em of 10pt per level.
    EXPECT_NEAR(b - a, 12.0, 0.01);
    EXPECT_NEAR(g - b, 12.0, 0.01);
}

TEST(Outline, ListsWhatItsTargetAndDepthAdmit) {
    const Compiled c = compile(
        "#outline(title: [Index], depth: 2)\n= Keep1\n== Keep2\n=== Drop3\n#heading(outlined: "
        "false)[Hidden]\n");
    ASSERT_TRUE(c.ok) << c.errors.front();
    std::map<std::string, int> count;
    for (const TextRun& r : c.runs) ++count[r.text.substr(0, r.text.find(' '))];
    EXPECT_EQ(count["Index"], 1);
    EXPECT_EQ(count["Keep1"], 2);  // entry and heading
    EXPECT_EQ(count["Keep2"], 2);
    EXPECT_EQ(count["Drop3"], 1);
    EXPECT_EQ(count["Hidden"], 1);
    // The title is a heading of its own, unnumbered and not listed.
    const Compiled numbered = compile("#set heading(numbering: \"1.\")\n#outline()\n= Only\n");
    ASSERT_TRUE(numbered.ok);
    std::size_t ones = 0;
    for (const TextRun& r : numbered.runs) ones += r.text.rfind("1", 0) == 0;
    EXPECT_EQ(ones, 3u);  // the entry's prefix, the heading's number, the page number
}

TEST(Outline, PagesInTheirPagesNumbering) {
    const Compiled c =
        compile("#set page(numbering: \"i\")\n#outline(title: none)\n= Alpha\n#pagebreak()\n= Beta\n");
    ASSERT_TRUE(c.ok) << c.errors.front();
    // The entries' numbers follow a space and a word joiner.
    std::map<std::string, int> count;
    for (const TextRun& r : c.runs) {
        std::string t = r.text;
        for (std::string_view cut : {" ", "\u2060"})
            while (t.rfind(cut, 0) == 0) t.erase(0, cut.size());
        if (r.page == 1) ++count[t];
    }
    EXPECT_EQ(count["ii"], 1);  // Beta's entry
    EXPECT_EQ(count["i"], 2);   // Alpha's entry and the page number
}

// The first pass reads the elements its realisation located, those inside
// paragraphs not among them. A document that fails there (too many pages),
// but not when made from the empty introspector, is made from it as before.
TEST(FirstPass, AFailureOnlyTheLookaheadCausesIsNotTheDocuments) {
    const Compiled c = compile(
        "#set heading(numbering: \"1\")\n#pagebreak()\n= A <a>\nIn a paragraph #metadata(1) <b>.\n\n"
        "#context if query(<a>).len() > 0 and query(<b>).len() == 0 { for i in range(10001) { pagebreak() } "
        "}\n");
    ASSERT_TRUE(c.ok) << c.errors.front();
    EXPECT_EQ(c.find("A").page, 2u);
    EXPECT_EQ(c.runs.back().page, 2u);
}

// Where few pieces of a long document ask (a table of contents before a
// long text), the first pass is not given up. Where most of them do, or the
// document is short, it is, and the outline settles a pass sooner.
TEST(FirstPass, OnlyALongDocumentThatMostlyAsksIsRealisedAgain) {
    const std::string start = "#set heading(numbering: \"1\")\n#outline()\n";
    std::string long_text = start, short_text = start, many = start;
    const std::size_t paragraphs = morla_library::introspection::first_pass::kSmallRealisation / 4 + 1;
    for (int i = 0; i < 4; ++i) {
        long_text += "= Part\n";
        short_text += "= Part\n";
        many += "= Part\n";
        for (std::size_t p = 0; p < paragraphs; ++p) long_text += "Words.\n\n";
        for (int p = 0; p < 12; ++p) short_text += "Words of a paragraph.\n\n";
    }
    const Compiled text = compile(long_text);
    const Compiled shorter = compile(short_text);
    const Compiled headings = compile(many);
    ASSERT_TRUE(text.ok && shorter.ok && headings.ok);
    EXPECT_EQ(text.passes, 3u);
    EXPECT_EQ(shorter.passes, 2u);
    EXPECT_EQ(headings.passes, 2u);
}

// Entries show the numbers and pages their headings end up with, though
// both move between passes: the first pass numbers without the counter's
// updates, and the outlines, once they have entries, push the headings a
// few pages on. Outlines of the same headings align their prefixes each by
// their own records: the last one, in a larger size, places its entries as
// it does alone.
TEST(Outline, EntriesFollowNumbersAndPagesThatMoveBetweenPasses) {
    const std::string wide =
        "#[#set text(size: 14pt)\n"
        "#show outline.entry: it => link(it.element.location(), it.indented(it.prefix(), it.inner()))\n"
        "#outline(title: [Wide], depth: 1)]\n";
    std::string headings = "#set heading(numbering: \"1.1\")\n";
    for (int i = 0; i < 48; ++i) {
        if (i == 20) headings += "#counter(heading).update(7)\n";
        headings += std::string(1 + i % 2, '=') + " Entry" + std::to_string(i) + "\n";
        if (i % 6 == 5) headings += "#pagebreak()\n";
    }
    const Compiled c = compile("#outline()\n#outline(title: [Again], indent: 1em)\n" + wide + headings);
    ASSERT_TRUE(c.ok) << c.errors.front();
    EXPECT_TRUE(own_warnings(c).empty()) << own_warnings(c).front();
    // The first pass reads what its realisation located: numbers right at
    // once, the pages a pass later.
    EXPECT_EQ(c.passes, 2u);
    const Compiled alone = compile(wide + headings);
    ASSERT_TRUE(alone.ok) << alone.errors.front();
    auto strip = [](std::string t) {
        for (std::string_view cut : {" ", "\u2060"})
            while (t.rfind(cut, 0) == 0) t.erase(0, cut.size());
        return t.substr(0, t.find_last_not_of(' ') + 1);
    };
    auto runs_of = [&](const Compiled& d, const std::string& title) {
        std::vector<const TextRun*> found;
        for (const TextRun& r : d.runs)
            if (strip(r.text) == title) found.push_back(&r);
        return found;
    };
    // The first and last runs of the line a run is on.
    auto line_ends = [&](const Compiled& d, const TextRun& at) {
        const TextRun *first = &at, *last = &at;
        for (const TextRun& r : d.runs) {
            if (r.page != at.page || std::abs(r.y - at.y) > 0.5) continue;
            if (r.x < first->x) first = &r;
            if (r.x > last->x) last = &r;
        }
        return std::pair<std::string, std::string>(strip(first->text), strip(last->text));
    };
    for (int i = 0; i < 48; ++i) {
        const std::string title = "Entry" + std::to_string(i);
        const std::vector<const TextRun*> found = runs_of(c, title);
        // Each entry of the first two outlines, top-level ones in the third,
        // and the heading itself, last.
        ASSERT_EQ(found.size(), i % 2 == 0 ? 4u : 3u) << title;
        const TextRun& heading = *found.back();
        const std::string number = line_ends(c, heading).first;
        for (std::size_t k = 0; k + 1 < found.size(); ++k) {
            const auto [prefix, page] = line_ends(c, *found[k]);
            EXPECT_EQ(prefix, number) << title << " in outline " << k;
            EXPECT_EQ(page, std::to_string(heading.page)) << title << " in outline " << k;
        }
        if (i % 2 != 0) continue;
        const std::vector<const TextRun*> own = runs_of(alone, title);
        ASSERT_EQ(own.size(), 2u) << title;
        EXPECT_EQ(found[2]->x, own[0]->x) << title;
    }
    // The counter's update shows in the numbers: the 21st heading is the
    // eighth top-level one.
    EXPECT_EQ(line_ends(c, *runs_of(c, "Entry20").back()).first, "8");
}

TEST(Outline, Errors) {
    struct Case {
        std::string body;
        std::string error;
    };
    const Case cases[] = {
        {"#outline(target: par)\nText", "cannot outline par"},
        {"#show outline.entry: it => it.indented(none, [x])\n#outline(title: none)\n= A\n", ""},
        {"#context outline.entry(1, heading[A]).indented(none, [x])",
         "must be called within the context of an outline"},
        {"#prefix-info(here())", "unknown variable: prefix-info"},
        {"#outline(depth: 0)", "number must be positive"},
    };
    for (const Case& k : cases) {
        const Compiled c = compile(k.body);
        if (k.error.empty()) {
            EXPECT_TRUE(c.ok) << k.body << ": " << (c.errors.empty() ? "" : c.errors.front());
        } else {
            ASSERT_FALSE(c.errors.empty()) << k.body;
            EXPECT_EQ(c.errors.front().substr(0, k.error.size()), k.error) << k.body;
        }
    }
}

// The description a link's marker carries, asked after the last pass.
std::string description_of(const std::string& body, const std::string& label_or_url,
                           const std::string& lang = "en") {
    std::string out;
    compile("#set text(lang: \"" + lang + "\")\n" + body, [&](lib::engine::Engine& e) {
        lib::foundations::styles::Styles styles;
        lib::text::text_set_lang_property(styles, lib::text::lang::Lang::from_code(lang));
        const lib::foundations::styles::StyleChain chain(styles, nullptr);
        std::optional<link::LinkDest> dest;
        if (label_or_url.front() == '<') {
            auto found = e.introspector.untracked().query_label(
                morla_utils::pico::pico_intern(label_or_url.substr(1, label_or_url.size() - 2)));
            if (found.is_ok() && found.value().location()) dest = link::LinkDest(*found.value().location());
        } else {
            dest = link::LinkDest(lib::foundations::Str(label_or_url));
        }
        if (!dest) {
            out = "(not found)";
            return;
        }
        auto text = link::link_paged_body(*dest, e, chain, morla_syntax::Span());
        out = text.is_ok() ? std::string(text.value().view()) : "(error)";
    });
    return out;
}

TEST(Link, Descriptions) {
    struct Case {
        std::string body, dest, lang, expected;
    };
    const std::string doc =
        "#set heading(numbering: \"1.a\")\n= A <a>\n== B <b>\n#heading(numbering: none)[C] <c>\n\nPar. <p>\n";
    const Case cases[] = {
        {"", "https://example.com", "en", "https://example.com"},
        {"", "mailto:me@example.com", "en", "Email me@example.com"},
        {"", "tel:+1-555", "en", "Telephone +1-555"},
        {"", "MAILTO:me@example.com", "en", "MAILTO:me@example.com"},
        {"", "mailto:", "en", "Email "},
        {"", "tel:", "en", "Telephone "},
        {"", "mailto:ich@example.de", "de", "E-Mail ich@example.de"},
        {doc, "<a>", "en", "Section 1"},
        {doc, "<b>", "en", "Section 1.a"},
        {doc, "<c>", "en", "Section, page 1"},
        {doc, "<p>", "en", "page 1"},
    };
    for (const Case& k : cases) EXPECT_EQ(description_of(k.body, k.dest, k.lang), k.expected) << k.dest;
}

TEST(Link, ShowsItsBodyAndLinksIt) {
    const Compiled c = compile(
        "#link(\"mailto:me@example.com\") #link(\"tel:+1\") #link(\"https://x.org\")[site]\n"
        "#link((page: 1, x: 0pt, y: 0pt))[top]");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.find("me@example.com").text.rfind("me@example.com", 0), 0u);
    EXPECT_EQ(c.find("+1").text.rfind("+1", 0), 0u);
    EXPECT_GE(c.links, 4u);
    const Compiled missing = compile("#link(<intro>)[x]");
    ASSERT_FALSE(missing.errors.empty());
    EXPECT_EQ(missing.errors.front(), "label `<intro>` does not exist in the document");
}

TEST(Reference, ShowsSupplementAndTrimmedNumber) {
    const std::string headings = "#set heading(numbering: \"1.\")\n= A\n= B\n= C <c>\n";
    const Compiled c = compile(headings + "See @c.");
    ASSERT_TRUE(c.ok) << c.errors.front();
    EXPECT_LE(c.passes, 3u);
    bool found = false;
    for (const TextRun& r : c.runs) found = found || r.text.find("Section\u00A03") != std::string::npos;
    EXPECT_TRUE(found);
    const Compiled none = compile(headings + "See #ref(<c>, supplement: none).");
    ASSERT_TRUE(none.ok);
    const Compiled func = compile(headings + "See #ref(<c>, supplement: it => [Part #it.body]).");
    ASSERT_TRUE(func.ok);
    found = false;
    for (const TextRun& r : func.runs) found = found || r.text.find("Part") != std::string::npos;
    EXPECT_TRUE(found);
    const Compiled page = compile("#lorem(300)\n\nHere. <p>\n\nOn #ref(<p>, form: \"page\").");
    ASSERT_TRUE(page.ok) << page.errors.front();
    found = false;
    for (const TextRun& r : page.runs) found = found || r.text.find("2") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(Reference, PageSupplementSettlesOrIsReported) {
    // A supplement that stays the same converges without a word.
    const Compiled settled =
        compile("#set page(supplement: [sheet])\n= A <a>\nOn #ref(<a>, form: \"page\").");
    ASSERT_TRUE(settled.ok) << settled.errors.front();
    EXPECT_TRUE(own_warnings(settled).empty()) << own_warnings(settled).front();
    EXPECT_EQ(settled.find("sheet").page, 1u);
    // One made from a state that feeds on its own final value changes in
    // every pass: the reference's read of it is reported with its answers.
    const Compiled unsettled = compile(
        "#let s = state(\"s\", 0)\n"
        "#context {\n"
        "  let v = s.final()\n"
        "  set page(supplement: [p#v])\n"
        "  [= A <a>\nOn #ref(<a>, form: \"page\"). #s.update(v + 1)]\n"
        "}\n");
    ASSERT_TRUE(unsettled.ok) << unsettled.errors.front();
    const std::vector<std::string> w = own_warnings(unsettled);
    const auto supplement = std::find_if(
        w.begin(), w.end(), [](const std::string& m) { return m.rfind("supplement of the page", 0) == 0; });
    ASSERT_NE(supplement, w.end()) << (w.empty() ? "no warnings" : w.front());
    EXPECT_EQ(
        *supplement,
        "supplement of the page on which the heading is located did not stabilize | heading was created "
        "here | the following supplements were observed:\n- run 1: `none`\n- run 2: `sequence([p], [0])`\n"
        "- run 3: `sequence([p], [1])`\n- run 4: `sequence([p], [2])`\n- run 5: `sequence([p], [3])`\n"
        "- final: `sequence([p], [4])`");
}

TEST(Reference, Messages) {
    struct Case {
        std::string body, error;
    };
    const Case cases[] = {
        {"@x", "label `<x>` does not exist in the document"},
        {"#ref(<x>, form: \"page\")", "label `<x>` does not exist in the document"},
        {"= A <a>\n@a",
         "cannot reference heading without numbering | you can enable heading numbering with "
         "`#set heading(numbering: \"1.\")`"},
        {"$ x $ <e>\n@e",
         "cannot reference equation without numbering | you can enable equation numbering with "
         "`#set math.equation(numbering: \"1.\")`"},
        {"Par. <p>\n\n@p", "cannot reference text"},
        {"#set page(numbering: none)\nPar. <p>\n\n#ref(<p>, form: \"page\")",
         "cannot reference without page numbering | you can enable page numbering with "
         "`#set page(numbering: \"1\")`"},
        {"A <d> B <d> @d", "label `<d>` occurs multiple times in the document"},
    };
    for (const Case& k : cases) {
        const Compiled c = compile(k.body);
        ASSERT_FALSE(c.errors.empty()) << k.body;
        EXPECT_EQ(c.errors.front(), k.error) << k.body;
    }
}

TEST(Footnote, NumbersReferencesAndLinks) {
    const Compiled c =
        compile("A#footnote[one] B#footnote[two] <two> C#footnote[three] D#footnote(<two>) @two");
    ASSERT_TRUE(c.ok) << c.errors.front();
    EXPECT_TRUE(own_warnings(c).empty());
    // Three entries; the reference footnote and the `ref` show the second's
    // number and add none.
    std::map<std::string, int> count;
    for (const TextRun& r : c.runs) ++count[r.text];
    EXPECT_EQ(count["2"], 4);  // the note's mark and entry, the reference footnote, the ref
    EXPECT_EQ(count["3"], 2);
    EXPECT_EQ(c.find("one").page, 1u);
    EXPECT_GT(c.find("three").y, c.find("one").y);
    EXPECT_EQ(count["4"], 0);
}

TEST(Footnote, ReferenceErrorsAndCycles) {
    struct Case {
        std::string body, error;
    };
    const Case cases[] = {
        {"#footnote(<a>) <a>", "footnote cannot reference itself"},
        {"= H <h>\n#footnote(<h>)", "referenced element should be a footnote"},
        {"#footnote(<b>) <a> #footnote(<a>) <b>", "footnote references form a cycle"},
        {"#footnote(<b>) <a> #footnote(<c>) <b> #footnote(<a>) <c>", "footnote references form a cycle"},
        {"#footnote(<nope>)", "label `<nope>` does not exist in the document"},
        {"#footnote.entry[x]",
         "footnote entry must have a location | try using a query or a show rule to "
         "customize the footnote instead"},
    };
    for (const Case& k : cases) {
        const Compiled c = compile(k.body);
        ASSERT_FALSE(c.errors.empty()) << k.body;
        EXPECT_EQ(c.errors.front(), k.error) << k.body;
    }
    // A chain of references resolves to the footnote with content.
    const Compiled chain = compile("X#footnote[body] <a> Y#footnote(<a>) <b> Z#footnote(<b>)");
    ASSERT_TRUE(chain.ok) << chain.errors.front();
    std::size_t ones = 0;
    for (const TextRun& r : chain.runs) ones += r.text == "1";
    EXPECT_EQ(ones, 5u);  // three marks, the entry and the page number
}

// Notes inside notes that overflow the page continue on the next one; the
// reference stays with the first entry.
TEST(Footnote, NestedNotesOverflowOntoTheNextPage) {
    std::string notes;
    for (int i = 0; i < 40; ++i) notes += "#footnote[n" + std::to_string(i + 1);
    notes += std::string(40, ']');
    const Compiled c = compile("#set page(height: 200pt)\nBefore.\n\nText" + notes);
    ASSERT_TRUE(c.ok) << c.errors.front();
    std::size_t entries = 0, last_page = 0;
    for (const TextRun& r : c.runs) {
        if (r.text.rfind("n", 0) == 0) {
            ++entries;
            last_page = std::max(last_page, r.page);
        }
    }
    EXPECT_EQ(entries, 40u);
    EXPECT_GT(last_page, 1u);
    EXPECT_EQ(c.find("Text").page, c.find("n1").page);
}

// The text of the line of the last run ending in the word `title`, its runs
// joined by spaces in reading order, leading and trailing spaces and joiners
// cut.
std::string line_of(const Compiled& c, const std::string& title) {
    auto strip = [](std::string t) {
        for (std::string_view cut : {" ", "\u2060"})
            while (t.rfind(cut, 0) == 0) t.erase(0, cut.size());
        return t.substr(0, t.find_last_not_of(' ') + 1);
    };
    const TextRun* at = nullptr;
    for (const TextRun& r : c.runs) {
        const std::string t = strip(r.text);
        if (t == title ||
            (t.size() > title.size() && t.compare(t.size() - title.size(), title.size(), title) == 0 &&
             t[t.size() - title.size() - 1] == ' '))
            at = &r;
    }
    if (!at) {
        ADD_FAILURE() << "no run " << title;
        return {};
    }
    std::vector<const TextRun*> line;
    for (const TextRun& r : c.runs)
        if (r.page == at->page && std::abs(r.y - at->y) < 0.5) line.push_back(&r);
    std::sort(line.begin(), line.end(), [](const TextRun* a, const TextRun* b) { return a->x < b->x; });
    std::string out;
    for (const TextRun* r : line) {
        const std::string t = strip(r->text);
        if (t.empty()) continue;
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

// Each heading's number as the counter stands where it is: in lists, quotes
// and table cells, after the user's updates (a function's among them), in
// a show rule of the user's own, by a numbering function, and in references.
// The numbers are read in one walk for the whole document, so a change
// between two headings must show in the second.
TEST(Heading, NumbersAsTheCounterStandsWhereverTheHeadingIs) {
    const Compiled c = compile(
        "#set heading(numbering: \"1.a\")\n"
        "#show heading.where(level: 2): it => block[#counter(heading).display(\"(1.a)\") #it.body]\n"
        "= One\n"
        "== Sub\n"
        "- #heading[Listed]\n"
        "#quote(block: true)[#heading[Quoted]]\n"
        "#counter(heading).update((..n) => { [lost]; return n.pos().first() * 2 })\n"
        "= Doubled\n"
        "#table(columns: 2, heading[Celled], [cell])\n"
        "#counter(heading).update(20)\n"
        "= Set\n"
        "#set heading(numbering: (..n) => \"N\" + n.pos().map(str).join(\"-\"))\n"
        "= Called <called>\n"
        "== Deeper\n"
        "See @called and @sub.\n"
        "#heading(numbering: none)[Plain]\n"
        "= Last <last>\n"
        "#heading(level: 2, supplement: [Part])[Named] <sub>\n");
    ASSERT_TRUE(c.ok) << c.errors.front();
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"One", "1 One"},       {"Sub", "(1.a) Sub"},     {"Listed", "\u2022 2 Listed"},
        {"Quoted", "3 Quoted"}, {"Doubled", "7 Doubled"}, {"Celled", "8 Celled"},
        {"Set", "21 Set"},      {"Called", "N22 Called"}, {"Deeper", "(22.a) Deeper"},
        {"Plain", "Plain"},     {"Last", "N23 Last"},     {"Named", "(23.a) Named"},
    };
    for (const auto& [title, line] : lines) EXPECT_EQ(line_of(c, title), line) << title;
    // A supplement keeps to its number.
    EXPECT_EQ(line_of(c, "Part\u00a0N23-1"), "See Section\u00a0N22 and Part\u00a0N23-1 .");
    // The function's warning, once, however often its sequence is read.
    const std::vector<std::string> warnings = own_warnings(c);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("this return unconditionally discards the content before it", 0), 0u)
        << warnings[0];
}

// Numbers that never settle: each heading's read is checked against every
// pass's introspector, and each reports what it saw in each.
TEST(Heading, NumbersThatNeverSettleAreReportedWithWhatEachPassSaw) {
    const Compiled c = compile(
        "#set heading(numbering: \"1\")\n"
        "#context counter(heading).update(counter(heading).final().first() + 1)\n"
        "= A\n= B\n= C\n");
    ASSERT_TRUE(c.ok) << c.errors.front();
    std::vector<std::string> unsettled;
    for (const std::string& w : c.warnings)
        if (w.rfind("value of `counter(heading)` did not converge", 0) == 0) unsettled.push_back(w);
    ASSERT_EQ(unsettled.size(), 4u);
    const std::vector<std::string> seen = {
        "- run 1: 0\n- run 2: 4\n- run 3: 8\n- run 4: 12\n- run 5: 16\n- final: 20",
        "- run 1: 0\n- run 2: 2\n- run 3: 6\n- run 4: 10\n- run 5: 14\n- final: 18",
        "- run 1: 0\n- run 2: 3\n- run 3: 7\n- run 4: 11\n- run 5: 15\n- final: 19",
        "- run 1: 0\n- run 2: 4\n- run 3: 8\n- run 4: 12\n- run 5: 16\n- final: 20",
    };
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_NE(unsettled[i].find(seen[i]), std::string::npos) << unsettled[i];
}

TEST(Heading, HostileLevelsFailOnlyWhenCounted) {
    const Compiled plain = compile("#outline()\n#heading(level: 4000000000)[Deep]\nText");
    EXPECT_TRUE(plain.ok) << plain.errors.front();
    const Compiled numbered = compile("#heading(level: 4000000000, numbering: \"1.\")[Deep]");
    ASSERT_FALSE(numbered.errors.empty());
    EXPECT_EQ(numbered.errors.front(), "counter level must be at most 1000");
}

}  // namespace
