// Stacks, lists, enumerations, term lists, padding and repeat through
// whole compiles, checked by the positions in the frame dump.
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_layout/layout.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "platform_memo/memo.hpp"

namespace morla_layout::lists {
void set_direct_markers(bool on) noexcept;
std::uint64_t items_laid_out() noexcept;
}  // namespace morla_layout::lists

namespace {

using namespace compile_test;

const std::string kPage = "#set page(width: 200pt, height: 100pt, margin: 0pt)\n";

// The dump without its introspection tags.
std::string dump(const Compiled& c) {
    std::istringstream in(morla_layout::dump_document(c.doc));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.find("tag (") == std::string::npos) out += line + "\n";
    }
    return out;
}

// The dump with the tags' positions but not their locations (which follow
// the source's spans).
std::string dump_with_tags(const Compiled& c) {
    std::istringstream in(morla_layout::dump_document(c.doc));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.find("tag (") != std::string::npos) line = line.substr(0, line.rfind(' '));
        out += line + "\n";
    }
    return out;
}

std::vector<std::string> texts(const Compiled& c) {
    std::vector<std::string> out;
    for (const TextRun& r : c.runs) out.push_back(r.text);
    return out;
}

TEST(Stack, DirectionsAndSpacing) {
    const std::string boxes = kPage + "#let b(w) = box(width: w, height: 10pt)\n";
    struct Case {
        std::string body;
        std::string groups;
    };
    const Case cases[] = {
        // Spacing goes between two blocks only.
        {"#stack(dir: ltr, spacing: 5pt, b(10pt), b(20pt), b(30pt))",
         "  group (0.00, 0.00) 10.00x10.00 hard\n"
         "  group (15.00, 0.00) 20.00x10.00 hard\n"
         "  group (40.00, 0.00) 30.00x10.00 hard\n"},
        // Right to left, as wide as its content: the first child at the right.
        {"#stack(dir: rtl, b(10pt), 4pt, b(20pt))",
         "  group (24.00, 0.00) 10.00x10.00 hard\n"
         "  group (0.00, 0.00) 20.00x10.00 hard\n"},
        // A fraction fills the region: the second child at the bottom.
        {"#stack(b(10pt), 1fr, b(20pt))",
         "  group (0.00, 0.00) 10.00x10.00 hard\n"
         "  group (0.00, 90.00) 20.00x10.00 hard\n"},
        // Bottom to top, the automatic 1fr and an explicit 2fr share 40pt.
        {"#stack(dir: btt, spacing: 1fr, b(10pt), b(20pt), 2fr, b(30pt))",
         "  group (0.00, 90.00) 10.00x10.00 hard\n"
         "  group (0.00, 56.67) 20.00x10.00 hard\n"
         "  group (0.00, 0.00) 30.00x10.00 hard\n"},
        // Spacing larger than the room left still moves the cursor by all
        // of it, where no further region follows.
        {"#box(stack(b(10pt), 150pt, b(20pt)))",
         "  group (0.00, 0.00) 20.00x100.00 hard\n"
         "  group (0.00, 0.00) 10.00x10.00 hard\n"
         "  group (0.00, 160.00) 20.00x10.00 hard\n"},
        // The ruler never moves back: centred after an end child stays at the end.
        {"#block(width: 100pt, stack(dir: ltr, align(end, b(10pt)), align(center, b(20pt))))",
         "  group (0.00, 0.00) 100.00x10.00 hard\n"
         "  group (70.00, 0.00) 10.00x10.00 hard\n"
         "  group (80.00, 0.00) 20.00x10.00 hard\n"},
    };
    for (const Case& k : cases) {
        const Compiled c = compile_as_written(boxes + k.body + "\n");
        ASSERT_TRUE(c.warnings.empty()) << c.warnings.front().message.to_string();
        std::string flat;
        std::istringstream in(dump(c));
        for (std::string line; std::getline(in, line);) {
            if (line.find("group") != std::string::npos) flat += line.substr(line.find("group")) + "\n";
        }
        std::string want;
        std::istringstream w(k.groups);
        for (std::string line; std::getline(w, line);) want += line.substr(line.find("group")) + "\n";
        EXPECT_EQ(flat, want) << k.body;
    }
}

TEST(Stack, ManyChildrenBreakAcrossPages) {
    std::string body = kPage + "#set text(font: \"Source Serif 4\")\n#stack(spacing: 2pt";
    for (int i = 0; i < 10000; ++i) body += ", box(width: 5pt, height: 8pt)";
    const Compiled c = compile_as_written(body + ")\n");
    ASSERT_TRUE(c.warnings.empty());
    // Ten boxes with their spacing take exactly 98pt of a 100pt page.
    EXPECT_EQ(c.doc.pages.size(), 1000u);
}

// The marker sits on the first baseline of its body, whatever their sizes;
// with a vertical alignment it is centred against the body instead.
TEST(List, MarkersSitOnTheFirstBaselineOfTheBody) {
    const std::string setup =
        "#set page(width: 200pt, height: auto, margin: 0pt)\n"
        "#set text(font: \"Source Serif 4\")\n";
    const Compiled big = compile_as_written(setup + "#set list(marker: text(size: 20pt)[•])\n- small body\n");
    ASSERT_TRUE(big.warnings.empty());
    EXPECT_NEAR(big.find("•").y_pt, big.find("small").y_pt, 1e-9);
    const Compiled tall = compile_as_written(setup + "- #text(size: 20pt)[tall] body\n");
    EXPECT_NEAR(tall.find("•").y_pt, tall.find("tall").y_pt, 1e-9);
    // Wrapped lines start under the first word, not under the marker.
    const Compiled wrapped =
        compile_as_written(setup + "- aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm\n");
    EXPECT_NEAR(wrapped.find("mmmm").x_pt, wrapped.find("aaaa").x_pt, 1e-9);
    EXPECT_GT(wrapped.find("aaaa").x_pt, wrapped.find("•").x_pt);
    const Compiled centred =
        compile_as_written(setup + "#list(marker-align: horizon)[one #linebreak() two #linebreak() three]\n");
    EXPECT_NEAR(centred.find("•").y_pt, centred.find("two").y_pt, 1e-9);
    // Right to left: the marker column on the right.
    const Compiled rtl = compile_as_written(setup + "#set text(dir: rtl)\n- rtl\n");
    EXPECT_GT(rtl.find("•").x_pt, rtl.find("rtl").x_pt);
}

TEST(List, MarkersByDepthAndItsSettings) {
    const std::string setup = "#set text(font: \"Source Serif 4\")\n";
    const Compiled nested = compile_as_written(setup + "- a\n  - b\n    - c\n      - d\n");
    EXPECT_EQ(texts(nested), (std::vector<std::string>{"•", "a", "‣", "b", "–", "c", "•", "d"}));
    const Compiled alternate =
        compile_as_written(setup + "#set list(marker: ([x], [y]))\n- a\n  - b\n    - c\n");
    EXPECT_EQ(texts(alternate), (std::vector<std::string>{"x", "a", "y", "b", "x", "c"}));
    // A function gets the depth; an enumeration between does not add to it.
    const Compiled func = compile_as_written(setup + "#set list(marker: n => str(n))\n- a\n  + b\n    - c\n");
    EXPECT_EQ(texts(func), (std::vector<std::string>{"0", "a", "1.", "b", "1", "c"}));
    // A tight list sits a leading below the paragraph, a wide one a paragraph spacing.
    const Compiled tight = compile_as_written(setup + "Para\n- one\n- two\n");
    const double leading = tight.find("two").y_pt - tight.find("one").y_pt;
    EXPECT_NEAR(tight.find("one").y_pt - tight.find("Para").y_pt, leading, 1e-9);
    // An indent of every first line leaves list items alone.
    const Compiled indented =
        compile_as_written(setup + "#set par(first-line-indent: (amount: 2em, all: true))\n- one\n- two\n");
    EXPECT_NEAR(indented.find("two").x_pt - indented.find("•").x_pt,
                tight.find("two").x_pt - tight.find("•").x_pt, 1e-9);
    const Compiled wide = compile_as_written(setup + "- one\n\n- two\n");
    EXPECT_NEAR(wide.find("two").y_pt - wide.find("one").y_pt, leading - 0.65 * 11 + 1.2 * 11, 1e-9);
}

TEST(Enum, Numbering) {
    const std::string setup = "#set text(font: \"Source Serif 4\")\n";
    struct Case {
        std::string body;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"#enum(reversed: true)[a][b][c]", {"3.", "a", "2.", "b", "1.", "c"}},
        {"#enum(enum.item(5)[a], [b], enum.item(2)[c], [d])", {"5.", "a", "6.", "b", "2.", "c", "3.", "d"}},
        {"#enum(start: 3)[a][b]", {"3.", "a", "4.", "b"}},
        {"#enum(reversed: true, start: 1)[a][b][c]", {"1.", "a", "0.", "b", "0.", "c"}},
        {"#enum(reversed: true, enum.item(10)[a], [b])", {"10.", "a", "9.", "b"}},
        {"#set enum.item(7)\n#enum([a], enum.item(2)[b])", {"7.", "a", "2.", "b"}},
        // The pattern's symbols by nesting level, the last one repeating.
        {"#set enum(numbering: \"1.a)\")\n+ a\n  + b\n    + c\n+ d",
         {"1)", "a", "a)", "b", "a)", "c", "2)", "d"}},
        // The first prefix and the suffix about each level's symbol, and
        // lists of other levels between the items of one.
        {"#set enum(numbering: \"(1.i)\")\n+ a\n  + b\n  + c\n    + d\n+ e\n  + f",
         {"(1)", "a", "(i)", "b", "(ii)", "c", "(i)", "d", "(2)", "e", "(i)", "f"}},
        // Full numbers through the parents.
        {"#set enum(numbering: \"1.a)\", full: true)\n+ a\n  + b\n  + c",
         {"1)", "a", "1.a)", "b", "1.b)", "c"}},
        {"#set enum(numbering: (..n) => n.pos().map(str).join(\"-\"), full: true)\n+ a\n  + b",
         {"1", "a", "1-1", "b"}},
        // Each body carries its own item's number to the lists inside it,
        // also where the list measures its bodies first (in a box), wide,
        // reversed, and under a bullet list.
        {"#set enum(numbering: \"1.a)\", full: true)\n#enum(enum.item(5)[a\n  + b], [c\n  + d\n  + e])",
         {"5)", "a", "5.a)", "b", "6)", "c", "6.a)", "d", "6.b)", "e"}},
        {"#set enum(numbering: \"1.a)\", full: true, tight: false)\n#box[#enum(reversed: true, [a\n  + b], "
         "[c\n  + d])]",
         {"2)", "a", "2.a)", "b", "1)", "c", "1.a)", "d"}},
        {"#set enum(full: true)\n- x\n  + y\n    - z\n      + w\n- v\n  + u",
         {"•", "x", "1.", "y", "‣", "z", "1.1.", "w", "•", "v", "1.", "u"}},
    };
    for (const Case& k : cases) {
        const Compiled c = compile_as_written(setup + k.body + "\n");
        ASSERT_TRUE(c.warnings.empty()) << k.body << ": " << c.warnings.front().message.to_string();
        EXPECT_EQ(texts(c), k.texts) << k.body;
    }
}

// A number past what the pattern's symbol writes is written in digits,
// with a warning for that item alone; the items around it keep the symbol.
TEST(Enum, NumbersTheSymbolCannotWriteWarnEachOnce) {
    const Compiled c =
        compile_as_written("#set text(font: \"Source Serif 4\")\n#enum(numbering: \"①\", start: 49)[x][y][z]\n");
    EXPECT_EQ(texts(c), (std::vector<std::string>{"㊾", "x", "㊿", "y", "51", "z"}));
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_NE(c.warnings.front().message.to_string().find("51"), std::string::npos);
}

TEST(Enum, ManyItemsKeepTheirNumbers) {
    std::string body = "#set text(font: \"Source Serif 4\")\n";
    for (int i = 0; i < 2000; ++i) body += "+ x\n";
    const Compiled c = compile_as_written(body);
    ASSERT_TRUE(c.warnings.empty());
    EXPECT_EQ(c.runs.back().text, "x");
    EXPECT_EQ(c.runs[c.runs.size() - 2].text, "2000.");
    EXPECT_GT(c.doc.pages.size(), 30u);
}

// A long enumeration's pages hold its items' entries themselves, not a
// group for each item, and its pages (whose bodies the caches share) are
// moved by the margins as one entry: every page's items sit where the
// first page's do, each number on its body's baseline.
TEST(Enum, LongListPagesHoldTheItemsInPlace) {
    std::string body =
        "#set page(width: 200pt, height: 120pt, margin: (x: 13pt, top: 17pt, bottom: 21pt), numbering: "
        "\"1\")\n#set text(font: \"Source Serif 4\", size: 10pt)\n";
    for (int i = 1; i <= 60; ++i) body += "+ item " + std::to_string(i) + "\n";
    const Compiled c = compile_as_written(body);
    ASSERT_TRUE(c.warnings.empty());
    ASSERT_GE(c.doc.pages.size(), 4u);
    std::vector<std::vector<TextRun>> pages;
    for (const auto& page : c.doc.pages) {
        std::vector<TextRun> runs;
        collect(page.frame, 0, 0, runs);
        pages.push_back(std::move(runs));
        std::size_t groups = 0;
        std::istringstream in(morla_layout::dump_frame(page.frame));
        for (std::string line; std::getline(in, line);) groups += line.find("group") != std::string::npos;
        // The body and the footer.
        EXPECT_LE(groups, 3u);
        // After the first page the body holds the list's region, whose
        // items sit in one group of it: placing the body moves one entry.
        if (pages.size() == 1) continue;
        for (const auto& e : page.frame.entries()) {
            if (const auto* g = e.item.get_if<GroupItem>()) {
                // The items' own tags follow the list on its last page.
                std::size_t others = 0;
                for (const auto& in : g->frame.entries())
                    others += in.item.get_if<lib::introspection::tag::Tag>() == nullptr;
                EXPECT_EQ(others, 1u) << pages.size();
                break;
            }
        }
    }
    for (const std::vector<TextRun>& runs : pages) {
        // Number and body pairs, then the footer's number.
        ASSERT_GE(runs.size(), 5u);
        ASSERT_EQ(runs.size() % 2, 1u);
        for (std::size_t k = 0; k + 1 < runs.size(); k += 2) {
            EXPECT_NEAR(runs[k].y_pt, runs[k + 1].y_pt, 1e-9) << runs[k + 1].text;
            EXPECT_NEAR(runs[k + 1].x_pt, pages[0][1].x_pt, 1e-9) << runs[k + 1].text;
            if (k + 1 < pages[0].size())
                EXPECT_NEAR(runs[k].y_pt, pages[0][k].y_pt, 1e-9) << runs[k + 1].text;
        }
        EXPECT_NEAR(runs.back().y_pt, pages[0].back().y_pt, 1e-9);
    }
}

// The start tags of a list's markers and bodies, over pages and nested,
// numbered and bulleted: each at a location of its own, the labels and the
// plain bodies sharing one element for each kind by its address (no copy,
// no cell for the location with each item's tags). A body that holds a
// list, or that does not fit the room left on a page as one line, is
// realised, its tag holding the marker as the item holds it, its location
// in a cell beside it.
void marker_starts(const Frame& frame, std::map<int, std::set<const void*>>& elems,
                   std::set<std::uint64_t>& locations, std::size_t& count) {
    for (const auto& e : frame.entries()) {
        if (const auto* g = e.item.get_if<GroupItem>()) marker_starts(g->frame, elems, locations, count);
        const auto* t = e.item.get_if<lib::introspection::tag::Tag>();
        if (!t || t->kind() != lib::introspection::tag::Tag::Kind::Start || !t->elem()) continue;
        const auto* m = t->elem()->to_packed<lib::pdf::PdfMarkerTag>();
        if (!m) continue;
        EXPECT_EQ(t->location_apart(), !m->body.ptr_eq(lib::foundations::content::Content::empty()));
        elems[static_cast<int>(m->kind)].insert(&t->elem());
        locations.insert(t->location().hash().lo);
        ++count;
    }
}

TEST(Lists, MarkerTagsShareTheirElementsAtLocationsOfTheirOwn) {
    using lib::pdf::PdfMarkerKind;
    constexpr int kLabel = static_cast<int>(PdfMarkerKind::ListItemLabel);
    constexpr int kBody = static_cast<int>(PdfMarkerKind::ListItemBody);
    std::string flat, nested;
    for (int i = 1; i <= 30; ++i) {
        flat += "+ item " + std::to_string(i) + "\n";
        nested += "+ item " + std::to_string(i) + "\n  - inner " + std::to_string(i) + "\n";
    }
    flat += "\n";
    for (int i = 1; i <= 30; ++i) flat += "- bullet " + std::to_string(i) + "\n";
    for (const bool nest : {false, true}) {
        const Compiled c =
            compile_as_written(kPage + "#set text(font: \"Source Serif 4\")\n" + (nest ? nested : flat));
        ASSERT_TRUE(c.warnings.empty());
        ASSERT_GE(c.doc.pages.size(), 3u);
        std::map<int, std::set<const void*>> elems;
        std::set<std::uint64_t> locations;
        std::size_t count = 0;
        for (const auto& page : c.doc.pages) marker_starts(page.frame, elems, locations, count);
        // A label and a body for each of the 60 items.
        EXPECT_EQ(count, 120u) << nest;
        EXPECT_EQ(locations.size(), count) << nest;
        EXPECT_EQ(elems[kLabel].size(), 1u) << nest;
        if (!nest) EXPECT_LE(elems[kBody].size(), c.doc.pages.size());
    }
}

// The marker column is measured through the cache: a compile that finds
// the widths of an earlier one (the same markers in other styles, or the
// same document) lays out as a compile without any cache does.
TEST(Enum, MarkerColumnFromTheCacheEqualsAFreshOne) {
    std::string items;
    for (int i = 1; i <= 12; ++i) items += "+ item\n";
    // The same room for the markers in both sizes.
    const std::string page = "#set page(height: auto, margin: 0pt)\n#set enum(body-indent: 5pt)\n";
    const std::string at10 = page + "#set text(font: \"Source Serif 4\", size: 10pt)\n" + items;
    const std::string at20 = page + "#set text(font: \"Source Serif 4\", size: 20pt)\n" + items;
    const std::string wide = at10 + "#set enum(numbering: \"i.\")\n" + items;
    platform_memo::set_enabled(false);
    const std::string fresh10 = dump(compile_as_written(at10));
    const std::string fresh20 = dump(compile_as_written(at20));
    const std::string fresh_wide = dump(compile_as_written(wide));
    platform_memo::set_enabled(true);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(dump(compile_as_written(at10)), fresh10) << round;
        EXPECT_EQ(dump(compile_as_written(at20)), fresh20) << round;
        EXPECT_EQ(dump(compile_as_written(wide)), fresh_wide) << round;
    }
    // The column follows the widest marker: "12." at 20pt, "viii." in the
    // roman list.
    const Compiled c10 = compile_as_written(at10);
    const Compiled c20 = compile_as_written(at20);
    EXPECT_GT(c20.find("item").x_pt, 1.5 * c10.find("item").x_pt);
    const Compiled w = compile_as_written(wide);
    EXPECT_GT(w.runs.back().x_pt, c10.find("item").x_pt + 1);
}

// Numbers from a pattern are measured once and placed from that layout. A
// show rule in scope (one that changes nothing here) makes every number be
// laid out again in its column: both must give the same pages, tags
// included, whatever the alignment, direction and settings.
TEST(Enum, NumbersPlacedFromTheirMeasureEqualALayoutInTheColumn) {
    std::string items;
    for (int i = 1; i <= 12; ++i) items += "+ item " + std::to_string(i) + "\n";
    const std::string settings[] = {
        "",
        "#set enum(number-align: center)",
        "#set enum(number-align: start)",
        "#set enum(number-align: left, indent: 3.3pt, body-indent: 1.7em)",
        "#set enum(numbering: \"(i)\", number-align: right)",
        "#set text(dir: rtl)",
        "#set text(dir: rtl)\n#set enum(number-align: start)",
        "#set par(hanging-indent: 1em, justify: true)",
        "#set text(tracking: 1.3pt, size: 13.7pt)\n#set align(center)",
        "#set page(width: 30pt)\n#set enum(numbering: \"(i)\")",
        "#set text(size: 40pt)\n#set page(height: 42pt)",
    };
    for (const std::string& s : settings) {
        const std::string doc = "#set text(font: \"Source Serif 4\")\n" + s + "\n" + items;
        const Compiled placed = compile_as_written(doc);
        const Compiled laid = compile_as_written("#show heading: it => it\n" + doc);
        ASSERT_TRUE(placed.warnings.empty()) << s;
        EXPECT_EQ(dump_with_tags(placed), dump_with_tags(laid)) << s;
    }
}

// Plain numbers are laid out without their realisation: the frames, tags
// and their locations, and the warnings are those of the general layout,
// for numbers it takes and for those it leaves to the general layout.
TEST(Enum, DirectNumbersEqualTheGeneralLayout) {
    const std::string items = "+ one\n+ two\n  + nested\n    + deeper\n+ three\n";
    const std::string settings[] = {
        "",
        "#set enum(numbering: \"(a)\")",
        "#set enum(numbering: \"i.\", start: 3999)",
        "#set enum(numbering: \"1.a.i.\", full: true)",
        "#set enum(numbering: \"A)\", reversed: true)",
        "#set enum(numbering: \"א.\")",
        "#set enum(numbering: \"一\")",
        "#set enum(numbering: n => [*#n*])",
        "#set enum(numbering: n => box(width: 8pt, height: 5pt))",
        "#set enum(numbering: n => $#n^2$)",
        "#set text(fill: red, stroke: 0.2pt + blue, tracking: 1.3pt, baseline: 1pt)",
        "#set text(dir: rtl)",
        "#set text(font: \"No Such Font\")",
        "#set text(size: 30pt)\n#set page(width: 60pt)\n#set enum(indent: 40pt, start: 12345)",
        "#set par(first-line-indent: (amount: 2em, all: true), hanging-indent: 1em, justify: true)",
        "#show \"1\": \"x\"",
        "#show enum.item: it => underline(it)",
        "#set enum(number-align: horizon + end)",
        "#context counter(\"k\").step()\n#set enum(numbering: n => context "
        "[#n#counter(\"k\").get().first()])",
    };
    const auto full_dump = [](const Compiled& c) {
        std::string out = morla_layout::dump_document(c.doc);
        for (const auto& w : c.warnings) out += w.message.to_string() + "\n";
        return out;
    };
    for (const std::string& s : settings) {
        const std::string doc = "#set page(height: auto)\n#set text(font: \"Source Serif 4\")\n" + s + "\n" +
                                items + "#underline[" + items + "]\n#box(" + "[" + items + "])\n";
        platform_memo::set_enabled(false);
        morla_layout::lists::set_direct_markers(false);
        const std::string general = full_dump(compile_as_written(doc));
        morla_layout::lists::set_direct_markers(true);
        const std::string direct = full_dump(compile_as_written(doc));
        platform_memo::set_enabled(true);
        EXPECT_EQ(direct, general) << s;
        // Through the caches, twice.
        for (int round = 0; round < 2; ++round) EXPECT_EQ(full_dump(compile_as_written(doc)), general) << s;
    }
}

// Each item's first line at the indent, its further lines a hanging indent
// further in; items a leading apart, or a paragraph spacing when wide.
TEST(Terms, HangingIndentAndSpacing) {
    const std::string setup =
        "#set page(width: 200pt, height: auto, margin: 0pt)\n"
        "#set text(font: \"Source Serif 4\")\n";
    const Compiled c = compile_as_written(
        setup + "/ Term: aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm\n/ B: short\n");
    ASSERT_TRUE(c.warnings.empty());
    EXPECT_NEAR(c.find("Term").x_pt, 0, 1e-9);
    EXPECT_NEAR(c.find("gggg").x_pt, 22, 1e-9);  // 2em of 11pt
    EXPECT_NEAR(c.find("B").y_pt - c.find("mmmm").y_pt,
                c.find("gggg").y_pt - c.find("Term").y_pt - 7.37 + 7.15, 0.5);
    const Compiled wide = compile_as_written(
        setup +
        "#terms(tight: false, hanging-indent: 0pt, indent: 5pt, terms.item[T][d], terms.item[U][e])\n");
    EXPECT_NEAR(wide.find("T").x_pt, 5, 1e-9);
    EXPECT_NEAR(wide.find("U").y_pt - wide.find("T").y_pt, 7.37 + 13.2, 0.01);
    const Compiled rtl = compile_as_written(setup + "#set text(dir: rtl)\n/ T: d\n");
    EXPECT_GT(rtl.find("T").x_pt, 150);
}

TEST(Pad, GrowsTheBodyBackBySides) {
    const Compiled c =
        compile_as_written(kPage + "#box(pad(left: 10pt, right: 5%, box(width: 180pt, height: 10pt)))\n");
    ASSERT_TRUE(c.warnings.empty());
    const std::string d = dump(c);
    EXPECT_NE(d.find("group (0.00, 0.00) 200.00x10.00 hard\n    group (10.00, 0.00) 180.00x10.00 hard"),
              std::string::npos)
        << d;
    // A top padding moves the baseline down with the content.
    const Compiled top =
        compile_as_written(kPage + "#set text(font: \"Source Serif 4\")\nx#box(pad(top: 4pt)[y])\n");
    EXPECT_NEAR(top.find("y").y_pt, top.find("x").y_pt, 1e-9);
    // Relative padding of 100% leaves nothing to grow back into.
    const Compiled full = compile_as_written(kPage + "#pad(x: 50%)[x]\n");
    ASSERT_FALSE(full.warnings.empty());
    EXPECT_EQ(full.warnings.front().message.to_string(), "relative padding must be less than 100%");
    // Negative padding only moves the body out.
    const Compiled negative =
        compile_as_written(kPage + "#pad(left: -500pt, top: -50pt, box(width: 5pt, height: 5pt))\n");
    EXPECT_TRUE(negative.warnings.empty());
}

TEST(Repeat, CopiesAcrossTheWidth) {
    const std::string setup =
        kPage + "#let r(..a) = box(width: 100pt, repeat(gap: 1pt, ..a, box(width: 9pt, height: 2pt)))\n";
    struct Case {
        std::string body;
        double first;
        double second;
        double last;
    };
    const Case cases[] = {
        {"#r()", 0, 10 + 1.0 / 9, 91},
        {"#r(justify: false)", 0, 10, 90},
        {"#align(center, r(justify: false))", 0.5, 10.5, 90.5},
        {"#set text(dir: rtl)\n#r(justify: false)", 1, 11, 91},
    };
    for (const Case& k : cases) {
        const Compiled c = compile_as_written(setup + k.body + "\n");
        ASSERT_TRUE(c.warnings.empty()) << k.body;
        std::vector<double> xs;
        std::istringstream in(dump(c));
        for (std::string line; std::getline(in, line);) {
            if (line.find("9.00x2.00") == std::string::npos) continue;
            xs.push_back(std::stod(line.substr(line.find('(') + 1)));
        }
        ASSERT_EQ(xs.size(), 10u) << k.body;
        EXPECT_NEAR(xs[0], k.first, 0.01) << k.body;
        EXPECT_NEAR(xs[1], k.second, 0.01) << k.body;
        EXPECT_NEAR(xs[9], k.last, 0.01) << k.body;
    }
    // Content of no width is not repeated, and does not loop.
    const Compiled empty =
        compile_as_written(kPage + "#repeat(h(0pt))#repeat(box(width: 0pt, height: 3pt))\n");
    EXPECT_TRUE(empty.warnings.empty());
    const Compiled narrow = compile_as_written(kPage + "#repeat(box(width: 0.001pt, height: 1pt))\n");
    std::size_t copies = 0;
    std::istringstream in(dump(narrow));
    for (std::string line; std::getline(in, line);) copies += line.find("x1.00 hard") != std::string::npos;
    EXPECT_EQ(copies, 1000u);
    const Compiled unbounded = compile_as_written("#set page(width: auto)\n#repeat[x]\n");
    ASSERT_FALSE(unbounded.warnings.empty());
    EXPECT_EQ(unbounded.warnings.front().message.to_string(), "repeat with no size restrictions");
}

TEST(Lists, DeepNestingIsAnErrorNotACrash) {
    std::string body = "#set text(font: \"Source Serif 4\")\n";
    for (int i = 0; i < 200; ++i) body += std::string(2 * i, ' ') + "- level\n";
    const Compiled c = compile_as_written(body);
    ASSERT_FALSE(c.warnings.empty());
    EXPECT_TRUE(c.warnings.front().is_error());
    std::string shallow = "#set text(font: \"Source Serif 4\")\n";
    for (int i = 0; i < 20; ++i) shallow += std::string(2 * i, ' ') + "- level\n";
    EXPECT_TRUE(compile_as_written(shallow).warnings.empty());
}

TEST(Layout, TheFunctionGetsTheRegionAndItsResultIsLaidOut) {
    const Compiled c = compile_as_written(kPage +
                                          "#set text(font: \"Source Serif 4\")\nText\n\n"
                                          "#layout(size => [#size.width #size.height])\n#layout(s => 5)\n");
    ASSERT_TRUE(c.warnings.empty());
    // The width and the full height, not what is left of it below "Text".
    EXPECT_GT(c.find("200").y_pt, c.find("Text").y_pt);
    EXPECT_EQ(c.find("100").y_pt, c.find("200").y_pt);
    EXPECT_EQ(c.runs.back().text, "5");
    const Compiled failing = compile_as_written(kPage + "#layout(s => panic(\"no\"))\n");
    ASSERT_FALSE(failing.warnings.empty());
    EXPECT_EQ(failing.warnings.front().message.to_string(), "panicked with: no");
}

TEST(Columns, TheBodyFlowsIntoItsColumns) {
    const Compiled c = compile_as_written(
        kPage + "#set text(font: \"Source Serif 4\")\n#columns(2, gutter: 10pt)[#lorem(30)]\n");
    ASSERT_TRUE(c.warnings.empty());
    EXPECT_NEAR(c.find("Lorem").x_pt, 0, 1e-9);
    EXPECT_NEAR(c.find("labore").x_pt, 105, 1e-9);
    EXPECT_NEAR(c.find("labore").y_pt, c.find("Lorem").y_pt, 1e-9);
}

// A list with a footnote in every item, on small pages: each page the list
// spills onto lays it out again, from its first item, in a region the notes
// made shorter. Items that fit whole are taken from their last layout, so
// the items laid out grow with the list, not with the list times its pages.
std::string noted_list(int items, const char* mark) {
    std::string s =
        "#set page(width: 200pt, height: 160pt, margin: 12pt, numbering: \"1\")\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n";
    for (int i = 1; i <= items; ++i)
        s += std::string(mark) + " Item " + std::to_string(i) + " has a note#footnote[Note " +
             std::to_string(i) + ".] in it.\n";
    return s;
}

TEST(Lists, ItemsWithNotesAreLaidOutAboutOnceHoweverManyPagesTheListTakes) {
    for (const char* mark : {"-", "+"}) {
        std::uint64_t per_size[2] = {};
        std::size_t pages[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int items = 80 << k;
            const CountedCompile counted =
                compile_counting(noted_list(items, mark), &morla_layout::lists::items_laid_out);
            const Compiled& c = counted.compiled;
            per_size[k] = counted.count;
            ASSERT_TRUE(c.warnings.empty()) << c.warnings.front().message.to_string();
            pages[k] = c.doc.pages.size();
            // A few layouts of each item (in each pass: the first page's,
            // the item's first reuse, its page's when the notes shorten it,
            // the items that meet a page's end), not one for every page the
            // list takes.
            EXPECT_LE(per_size[k], 20u * static_cast<std::uint64_t>(items)) << mark << " " << items;
        }
        ASSERT_GE(pages[0], 10u);
        ASSERT_GE(pages[1], 2 * pages[0] - 1);
        // Twice the items, about twice the layouts, not four times.
        EXPECT_LE(per_size[1], per_size[0] * 3) << mark << " " << per_size[0] << " " << per_size[1];
    }
}

// Items taken from their last layout give the pages of items laid out
// anew, for items that fit, break across pages, hold blocks or nested
// lists, in wide and tight lists, on one layout thread and on several,
// cold and warm, and as without caches.
TEST(Lists, ItemsTakenFromTheirLastLayoutGiveThePagesOfItemsLaidOutAnew) {
    std::string mixed =
        "#set page(width: 200pt, height: 160pt, margin: 12pt, numbering: \"1\")\n"
        "#set text(font: \"Source Serif 4\", size: 9pt)\n";
    for (int i = 1; i <= 60; ++i) {
        mixed += "+ Item " + std::to_string(i) + "#footnote[Note " + std::to_string(i) + ".]";
        if (i % 7 == 0) mixed += " #lorem(" + std::to_string(30 + i) + ")";
        if (i % 9 == 0) mixed += " #block(stroke: 0.5pt, inset: 3pt)[a block]";
        if (i % 11 == 0) mixed += "\n  - nested#footnote[Nested " + std::to_string(i) + ".]\n  - again";
        if (i % 13 == 0) mixed += " #v(10%) spaced";
        if (i % 17 == 0) mixed += " #v(1fr) apart";
        mixed += "\n";
        if (i == 30) mixed += "\n#set enum(tight: false, numbering: \"(a)\")\n";
    }
    const std::string docs[] = {noted_list(70, "-"), noted_list(70, "+"), mixed};
    for (const std::string& doc : docs) {
        morla_layout::set_natural_blocks(false);
        const Laid anew = compile_test::laid_out_on(doc, 1);
        morla_layout::set_natural_blocks(true);
        ASSERT_GT(anew.dump.size(), 1000u) << (anew.diagnostics.empty() ? "" : anew.diagnostics.front());
        for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
            const Laid reused = compile_test::laid_out_on(doc, threads);
            EXPECT_EQ(anew.dump, reused.dump) << doc.substr(doc.size() - 80) << " on threads " << threads;
            EXPECT_EQ(anew.diagnostics, reused.diagnostics);
        }
        compile_test::expect_through_single_compile_caches(doc, compile_test::uncached_dump(doc),
                                                           "noted list");
    }
}

}  // namespace
