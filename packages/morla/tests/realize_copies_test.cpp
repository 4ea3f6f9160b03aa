// An element that cannot be found (a list's item, a paragraph, a cell) is
// located and marked in one copy, which its start tag shares: the pages,
// the messages and what queries, locations and show rules see are those of
// a tag holding its own copy, cold, through the caches and on threads. A
// list's tags set aside after it come back with their pairs in runs: the
// same again as each tag on its own.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla/compile.hpp"
#include "morla_layout/layout.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_pdf/export.hpp"
#include "morla_pdf/options.hpp"
#include "platform_memo/memo.hpp"

namespace morla_realize {
void set_shared_start_tags(bool on) noexcept;
void set_tag_runs(bool on) noexcept;
void set_tags_share_last_pass(bool on) noexcept;
void set_pieces_share_tags(bool on) noexcept;
}  // namespace morla_realize

namespace {

using namespace compile_test;

struct Case {
    const char* what;
    std::string doc;
};

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<Case> cases() {
    const std::string pre =
        "#set page(width: 10cm, height: auto, margin: 1cm)\n#set heading(numbering: \"1.\")\n";
    std::vector<Case> out;
    // One value in 20,000 places, counted and asked for its place.
    out.push_back({"shared", pre + "#let it = enum.item[same words]\n#for _ in range(20000) { it }\n"
                                   "#context [#query(heading).len() #here().page()]\n"});
    // Show rules that return their argument, nested rules, a rule on a field.
    out.push_back(
        {"rules",
         pre +
             "#show enum.item: it => it\n#show list.item: it => [#it]\n#show list.item: it => [(#it)]\n"
             "#show enum.item.where(number: 3): it => [three: #it.body]\n"
             "#show par: set text(fill: blue)\n#show heading: it => [H #it]\n"
             "#show heading: it => it\n= Title\n" +
             repeated(
                 "+ one\n+ two\n#enum.item(3)[set]\n- bullet\n  - inner\n    + deeper\n\nA paragraph.\n\n",
                 30)});
    // Located elements asked for by query and locate, one placed again.
    out.push_back(
        {"queries",
         pre +
             "= First <first>\n#enum.item[labelled] <lab>\n+ other\n#figure(rect(), caption: [cap]) <fig>\n"
             "#context [#query(<lab>).first().body #locate(<fig>).page() "
             "#query(figure).first().caption.body]\n"
             "#context query(heading).first()\n#context query(<first>).len()\n" +
             repeated("- x\n- y\n\n", 50)});
    // Cells with rules on their fields, tables whose cells are realised.
    out.push_back({"cells", pre +
                                "#show table.cell.where(x: 0): strong\n#show table.cell: it => it\n"
                                "#table(columns: 3, table.header([a], [b], [c]), " +
                                repeated("[#text(red)[r]], [- l\n- m], [+ e], ", 40) + ")\n"});
    return out;
}

// Each case laid out cold with the switch off and on: the same pages and
// messages, no error, and the same again through the caches and on threads.
void expect_alike_either_way(const std::vector<Case>& cases, void (*set)(bool) noexcept) {
    for (const Case& c : cases) {
        platform_memo::set_enabled(false);
        set(false);
        const std::string off = full_dump(compile_source(c.doc));
        set(true);
        EXPECT_EQ(full_dump(compile_source(c.doc)), off) << c.what;
        platform_memo::set_enabled(true);
        EXPECT_EQ(off.find("error"), std::string::npos) << c.what;
        expect_through_caches(c.doc, off, c.what);
    }
}

TEST(RealizeCopies, SharedStartTagsGiveWhatOwnCopiesGive) {
    expect_alike_either_way(cases(), &morla_realize::set_shared_start_tags);
}

// Start tags holding an element neither located nor marked, the location
// in a cell of its own.
std::size_t held_as_they_came(const Frame& frame) {
    std::size_t n = 0;
    for (const auto& e : frame.entries()) {
        if (const auto* g = e.item.get_if<GroupItem>()) n += held_as_they_came(g->frame);
        const auto* t = e.item.get_if<lib::introspection::tag::Tag>();
        if (t && t->kind() == lib::introspection::tag::Tag::Kind::Start && t->location_apart() && t->elem() &&
            !t->elem()->location() && !t->elem()->is_rule_applied(0))
            ++n;
    }
    return n;
}

// Elements that cannot be found and that a rule shows with none of their
// fields changed (an outline's links and markers, a page's header, links
// and items under rules of their own; not decorations or a table's
// cells, whose fields are filled in): their start tags hold them as they
// came, their locations beside them. The pages, messages and tagged PDF
// are those of tags holding located copies, cold and through the caches.
TEST(RealizeCopies, TagsHoldingUnfoundElementsAsTheyCameGiveWhatCopiesGive) {
    const std::string pre =
        "#set page(width: 8cm, height: 6cm, margin: 1cm, numbering: \"1\", header: [Head #link(<t>)[top]])\n"
        "#set heading(numbering: \"1.1\")\n";
    const std::vector<Case> docs = {
        {"decorations", pre + repeated("#underline[under] #highlight[lit] x#super[up] #strike[out]\n\n", 4) +
                            "#set underline(stroke: 2pt + red)\n#set highlight(fill: blue)\n"
                            "#set super(size: 0.5em)\n" +
                            repeated("#underline[under] #highlight[lit] x#super[up]\n\n", 4) +
                            "#underline(stroke: 1pt + green, offset: 1pt, extent: 0pt, evade: true, "
                            "background: false)[set]\n= Target <t>\n"},
        {"outline", pre + "#outline()\n" +
                        repeated("= Part\n#link(\"https://example.com\")[a link] text\n== Section\n#lorem(20)\n", 8) +
                        "= Target <t>\n"},
        {"rules", pre + "#show list.item: it => [(#it)]\n#show link: it => [#it]\n" +
                      repeated("- #link(<t>)[to it] and #link(\"https://example.com\")[out]\n", 30) +
                      "#box[#link(<t>)[boxed]]\n#table(columns: 3, table.header([a], [b], [c]), " +
                      repeated("[x], table.cell(colspan: 2)[wide], ", 6) + ")\n= Target <t>\n"},
    };
    for (const Case& c : docs) {
        platform_memo::set_enabled(false);
        morla_realize::set_shared_start_tags(false);
        const Outcome own = compile_source(c.doc);
        morla_realize::set_shared_start_tags(true);
        const Outcome now = compile_source(c.doc);
        ASSERT_TRUE(now.doc.is_ok()) << c.what;
        EXPECT_EQ(full_dump(now), full_dump(own)) << c.what;
        const std::string pdf = tagged_pdf(now);
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-") << c.what;
        EXPECT_TRUE(pdf == tagged_pdf(own)) << c.what;
        std::size_t held = 0;
        for (const auto& page : now.doc.value().pages) held += held_as_they_came(page.frame);
        EXPECT_GT(held, 0u) << c.what;
        platform_memo::set_enabled(true);
        EXPECT_TRUE(tagged_pdf(compile_source(c.doc)) == pdf) << c.what;
        EXPECT_TRUE(tagged_pdf(compile_source(c.doc)) == pdf) << c.what;
    }
}

// Lists whose set-aside tags meet what cuts or moves tags: a paragraph
// after them, page breaks, an element around some items and the text after
// them, tags of their own between items, queries of the items and their
// places, lists in boxes, cells and items, at the document's end.
std::vector<Case> run_cases() {
    const std::string pre = "#set page(width: 8cm, height: 6cm, margin: 1cm)\n";
    const std::string ask =
        "#context [#query(selector(<lab>).or(<m>).or(metadata)).map(it => repr(it.location().position()))"
        ".join(\" \")]\n";
    std::vector<Case> out;
    out.push_back({"paragraph", pre + ask + repeated("+ item\n", 40) + "After.\n\n" + repeated("- b\n", 30)});
    out.push_back(
        {"breaks", pre + ask + repeated("+ a\n+ b\n#pagebreak()\n", 5) + "+ c <lab>\n#pagebreak()\n"});
    out.push_back({"around", pre + ask + "+ first\n#context [+ inner\n+ two\nText after]\n+ last <lab>\n" +
                                 "#box[#context [+ x\n+ y]]\n#metadata(1) <m>\n+ z\n"});
    out.push_back({"between", pre + ask + "+ a\n#metadata(1) <m1>\n+ b\n#counter(\"c\").step()\n+ c\n" +
                                  "#context counter(\"c\").get()\n/ term: one\n#metadata(2)\n/ t2: two\n"});
    out.push_back({"nested", pre + ask +
                                 repeated("+ outer\n  + inner <lab>\n    - deepest\n  + inner two\n", 8) +
                                 "#table(columns: 2, [- a\n- b], [+ c\n+ d])\n#box[- in\n- box] text\n"});
    out.push_back({"end", pre + ask + "Text.\n\n" + repeated("+ last items\n", 60)});
    return out;
}

TEST(RealizeCopies, TagRunsGiveWhatTagsOnTheirOwnGive) {
    expect_alike_either_way(run_cases(), &morla_realize::set_tag_runs);
}

// Documents of several passes whose findable elements come back equal or
// changed: headings numbered and outlined, one placed again from a query,
// a show rule returning its heading, labels, figures whose numbers move,
// a counter shown before it is stepped, and what the first cases ask.
std::vector<Case> pass_cases() {
    const std::string pre =
        "#set page(width: 8cm, height: 6cm, margin: 1cm, numbering: \"1\")\n"
        "#set heading(numbering: \"1.1\")\n";
    std::vector<Case> out = cases();
    out.push_back({"outline", pre + "#outline()\n" +
                                  repeated("= Part\nText.\n== Section <s>\n#lorem(30)\n", 12) +
                                  "#context query(heading).first()\n#show heading: it => it\n= Last\n"});
    out.push_back(
        {"moving", pre + "#context [Figures: #counter(figure).final().first()]\n" +
                       repeated("#figure(rect(), caption: [c]) <f>\n#context counter(figure).get()\n", 8) +
                       "#context query(figure).map(it => str(it.location().page())).join(\",\")\n"});
    return out;
}

TEST(RealizeCopies, TagsSharingTheLastPassGiveWhatOwnCopiesGive) {
    expect_alike_either_way(pass_cases(), &morla_realize::set_tags_share_last_pass);
}

// Documents of several passes with what settles late: numbered headings in
// an outline, numbered figures, footnotes, references to both, counters
// shown before they are stepped, and a value that holds a closure.
std::vector<Case> settling_cases() {
    const std::string pre =
        "#set page(width: 8cm, height: 6cm, margin: 1cm, numbering: \"1\")\n"
        "#set heading(numbering: \"1.1\")\n#set figure(numbering: \"1\")\n";
    std::vector<Case> out;
    out.push_back({"references", pre + "#outline()\nSee @last and @fig.\n" +
                                     repeated("= Part\n#lorem(25)#footnote[A note.]\n\n", 6) +
                                     "#figure(rect(), caption: [c]) <fig>\n= Last <last>\n"});
    out.push_back({"counters", pre + "#let c = counter(\"c\")\n#context [Final: #c.final().first()]\n" +
                                   repeated("#c.step()\n#context c.display()\n#lorem(12)\n\n", 10) +
                                   "#let f(x) = x + 1\n#metadata(f) <m>\n"
                                   "#context [#(query(<m>).first().value)(1)]\n"});
    return out;
}

TEST(RealizeCopies, SettlingDocumentsGiveTheSamePagesWithOrWithoutSharing) {
    expect_alike_either_way(settling_cases(), &morla_realize::set_tags_share_last_pass);
}

// Each pass's pages and introspector, its realisation anew (no caches).
std::vector<morla_layout::pages::PagedDocument> passes_of(const std::string& text) {
    namespace engine = lib::engine;
    const FontWorld world;
    diag::Sink sink;
    auto content = morla::evaluate_document(world, morla_test::main_source(text), sink);
    EXPECT_TRUE(content.is_ok());
    std::vector<morla_layout::pages::PagedDocument> out;
    if (content.is_err()) return out;
    morla_layout::pages::DocumentContent kept(content.value());
    const morla::LayoutStep step =
        [&](engine::Engine& e) -> diag::SourceResult<std::shared_ptr<const morla::Introspector>> {
        auto laid = morla_layout::layout_document(e, kept, lib::foundations::styles::StyleChain());
        if (laid.is_err()) return morla_utils::err(std::move(laid).error());
        out.push_back(std::move(laid).value());
        return out.back().introspector;
    };
    platform_memo::set_enabled(false);
    EXPECT_TRUE(morla::run_compile_loop(world, sink, step).is_ok());
    platform_memo::set_enabled(true);
    return out;
}

void findable_starts(const Frame& frame, std::vector<const lib::introspection::tag::Tag*>& out) {
    using lib::introspection::tag::Tag;
    for (const auto& e : frame.entries()) {
        if (const auto* g = e.item.get_if<GroupItem>()) findable_starts(g->frame, out);
        if (const auto* t = e.item.get_if<Tag>())
            if (t->kind() == Tag::Kind::Start && t->marks.findable && t->elem()) out.push_back(t);
    }
}

morla_utils::Hash128 key_of(const lib::foundations::content::Content& c) {
    morla_utils::Hasher h;
    lib::foundations::content::content_hash(c, h);
    return h.finish128();
}

// For one pass after the first, by element name: how many of its findable
// elements hold the last pass's copy, and how many are new where the last
// pass had one at their place. A copy is shared exactly where the two are
// equal (where the sharing is on).
struct Shared {
    std::map<std::string, int> shared, own;
    static int of(const std::map<std::string, int>& m, const std::string& name) {
        const auto it = m.find(name);
        return it == m.end() ? 0 : it->second;
    }
};
Shared shared_with_last(const morla_layout::pages::PagedDocument& last,
                        const morla_layout::pages::PagedDocument& now, bool sharing = true) {
    std::vector<const lib::introspection::tag::Tag*> tags;
    for (const auto& page : now.pages) findable_starts(page.frame, tags);
    Shared out;
    for (const auto* t : tags) {
        const lib::foundations::content::Content* before = last.introspector->element_at(t->location());
        if (!before) continue;
        const lib::foundations::content::Content& elem = *t->elem();
        const std::string name(elem.elem().name);
        const bool equal = &before->elem() == &elem.elem() && key_of(*before) == key_of(elem);
        const bool same = before->ptr_eq(elem);
        if (sharing) {
            EXPECT_EQ(same, equal) << name;
        }
        ++(same ? out.shared : out.own)[name];
    }
    return out;
}

// A pass realising anew shares the last pass's copy of an element that
// came out equal in every field (a paragraph, a figure, a value holding a
// closure, a heading once its number has settled) and makes its own where
// one changed: a heading's number, synthesised from its counter, differs
// from the first pass's (which cannot see the update inside a paragraph).
// With the sharing off no pass shares one.
TEST(RealizeCopies, APassSharesTheLastPassesEqualElementsAlone) {
    const std::string doc =
        "#set page(width: 8cm, height: 6cm, margin: 1cm, numbering: \"1\")\n"
        "#set heading(numbering: \"1.1\")\n#outline()\nFrom #counter(heading).update(1) on.\n\n" +
        repeated("= Part\n#lorem(20)\n\n#figure(rect(), caption: [c])\n\n", 4) +
        "#let f(x) = x + 1\n#metadata(f) <m>\n#context [#(query(<m>).first().value)(1)]\n";
    const auto passes = passes_of(doc);
    ASSERT_EQ(passes.size(), 3u);
    const Shared second = shared_with_last(passes[0], passes[1]);
    const Shared third = shared_with_last(passes[1], passes[2]);
    // The numbered headings changed, the outline's own title did not.
    EXPECT_EQ(Shared::of(second.own, "heading"), 4);
    EXPECT_EQ(Shared::of(second.shared, "heading"), 1);
    EXPECT_EQ(second.own.size(), 1u);
    EXPECT_GE(Shared::of(second.shared, "par"), 4);
    EXPECT_EQ(Shared::of(second.shared, "figure"), 4);
    EXPECT_EQ(Shared::of(second.shared, "metadata"), 1);
    // Settled: every element the last pass had is shared.
    EXPECT_TRUE(third.own.empty());
    EXPECT_EQ(Shared::of(third.shared, "heading"), 5);
    EXPECT_GT(Shared::of(third.shared, "par"), Shared::of(second.shared, "par"))
        << "the outline's paragraphs too";
    EXPECT_EQ(Shared::of(third.shared, "metadata"), 1);

    morla_realize::set_tags_share_last_pass(false);
    const auto unshared = passes_of(doc);
    morla_realize::set_tags_share_last_pass(true);
    ASSERT_EQ(unshared.size(), 3u);
    for (std::size_t i = 1; i < unshared.size(); ++i)
        EXPECT_TRUE(shared_with_last(unshared[i - 1], unshared[i], false).shared.empty()) << i;
}

// Findable elements that no rule changes, laid out from the copy their
// start tag holds: paragraphs asked for, placed again and counted, labelled
// and under show-set rules, metadata and state updates, over the passes of
// a numbered outline and what the cases before ask.
std::vector<Case> kept_cases() {
    const std::string pre =
        "#set page(width: 8cm, height: 6cm, margin: 1cm, numbering: \"1\")\n"
        "#set heading(numbering: \"1.1\")\n";
    std::vector<Case> out = pass_cases();
    const std::vector<Case> runs = run_cases();
    out.insert(out.end(), runs.begin(), runs.end());
    out.push_back(
        {"paragraphs",
         pre + "#show par: set text(fill: olive)\n#outline()\n" +
             repeated("= Part\n#lorem(40)\n\n#par[Own words.] <p>\n\n#metadata(\"m\") <m>\n"
                      "#let s = state(\"s\", 0)\n#s.update(x => x + 1)\n#context s.get()\n\n",
                      6) +
             "#context [#query(par).len() #query(<p>).first() #locate(query(<p>).last().location()).page()]\n"
             "#context query(<m>).map(it => repr(it.location().position())).join(\" \")\n"
             "#context query(par).at(2)\n"});
    // Found elements in the ranges that groups realise again as they close:
    // after a list's last item, inside a paragraph that a regex rule and a
    // styled list interrupt. Each keeps its one place.
    out.push_back(
        {"regrouped",
         pre + "#show regex(\"sec(ret)\"): it => strong(it)\n" +
             repeated("+ one #metadata(\"in\") <i>\n+ two\n#metadata(\"after\") <a>\n#par[Own.] <p>\n\n"
                      "A secret #metadata(\"mid\") <t> word, #box[boxed] <b> here.\n"
                      "#[#set text(red)\n- b #metadata(\"l\") <l>\n]\nTail words.\n\n",
                      8) +
             "#context [#query(<i>).len() #query(<a>).len() #query(<b>).len() #query(par).len()]\n"
             "#context query(metadata).map(it => repr(it.location().position())).join(\" \")\n"});
    return out;
}

TEST(RealizeCopies, PiecesSharingTheirTagsCopyGiveWhatMarkedCopiesGive) {
    expect_alike_either_way(kept_cases(), &morla_realize::set_pieces_share_tags);
}

}  // namespace
