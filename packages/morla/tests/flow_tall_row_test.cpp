// A breakable block (a table, a list, a block of paragraphs) that holds an
// item taller than a page and footnotes after it: when the notes shorten a
// later page, the block is laid out again into its earlier pages and the
// one the notes shortened. Its earlier pages must be filled as they were,
// so that each item is printed once, in order, and each note on the page of
// its reference or a later one.
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"

namespace morla_layout::grid {
void set_resumed_layouts(bool on) noexcept;
}  // namespace morla_layout::grid

namespace {

using namespace compile_test;

constexpr int kItems = 30;
constexpr int kTall = 12;

// "Item i", with a note on every third item; `tall` puts the tall part into
// item 12.
std::string item(int i, const std::string& tall) {
    std::string s = "Item " + std::to_string(i);
    if (i % 3 == 0) s += "#footnote[N" + std::to_string(i) + ".]";
    if (i == kTall) s += " " + tall;
    return s;
}

const std::string kHead =
    "#set page(width: 240pt, height: 200pt, margin: 12pt)\n"
    "#set text(font: \"Source Serif 4\", size: 9pt)\n";
const std::string kTallBlock = "#block(breakable: false)[#lorem(120)]";

std::string table_rows(const std::string& tall, bool unbreakable_cell = false) {
    std::string s = "table(columns: (2em, 1fr),\n";
    for (int i = 1; i <= kItems; ++i) {
        const std::string n = std::to_string(i);
        if (unbreakable_cell && i == kTall) {
            s += "  [" + n + "], table.cell(breakable: false)[" + item(i, tall) + "],\n";
        } else {
            s += "  [" + n + "], [" + item(i, tall) + "],\n";
        }
    }
    return s + ")";
}

struct Variant {
    const char* what;
    std::string doc;
};

std::vector<Variant> variants() {
    std::string list, paragraphs;
    for (int i = 1; i <= kItems; ++i) {
        list += "- " + item(i, kTallBlock) + "\n";
        paragraphs += item(i, kTallBlock) + "\n\n";
    }
    return {
        {"table", kHead + "#" + table_rows(kTallBlock) + "\n"},
        {"table in a block with an inset", kHead + "#block(inset: 1pt, " + table_rows(kTallBlock) + ")\n"},
        {"unbreakable cell", kHead + "#" + table_rows("#lorem(120)", true) + "\n"},
        {"line taller than a page", kHead + "#" + table_rows("#box(width: 10pt, height: 250pt)") + "\n"},
        {"list", kHead + list},
        {"block of paragraphs", kHead + "#block(stroke: 0.5pt)[\n" + paragraphs + "]\n"},
    };
}

struct Seen {
    std::size_t page;
    double y;
};

// Where each item's text and each note's entry is, page by page.
struct Pages {
    std::map<int, std::vector<Seen>> items;
    std::map<int, std::vector<Seen>> notes;
    std::size_t lorems = 0;
    std::size_t count = 0;
};

Pages pages_of(const std::string& doc, std::size_t threads) {
    morla_layout::set_layout_threads(threads);
    platform_memo::evict(0);
    Outcome o = compile_source(doc);
    morla_layout::set_layout_threads(0);
    Pages out;
    if (!o.doc.is_ok()) {
        ADD_FAILURE() << "the document fails: " << o.doc.error().front().message.to_string();
        return out;
    }
    out.count = o.doc.value().pages.size();
    for (std::size_t p = 0; p < out.count; ++p) {
        std::vector<TextRun> runs;
        collect(o.doc.value().pages[p].frame, 0, 0, runs);
        // A word at a time: "Item" is followed by its number, a note's
        // entry is "N" and its number.
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::string& t = runs[k].text;
            if (t.find("Lorem") != std::string::npos) ++out.lorems;
            if (t.rfind("Item", 0) == 0) {
                std::string digits =
                    t.size() > 5 ? t.substr(5) : (k + 1 < runs.size() ? runs[k + 1].text : "");
                if (!digits.empty() && std::isdigit(static_cast<unsigned char>(digits[0])))
                    out.items[std::stoi(digits)].push_back({p, runs[k].y_pt});
            } else if (t.size() > 1 && t[0] == 'N' && std::isdigit(static_cast<unsigned char>(t[1]))) {
                out.notes[std::stoi(t.substr(1))].push_back({p, runs[k].y_pt});
            }
        }
    }
    return out;
}

void expect_each_item_once(const Pages& pages, const std::string& what) {
    ASSERT_GT(pages.count, 2u) << what;
    std::optional<Seen> before;
    for (int i = 1; i <= kItems; ++i) {
        const auto it = pages.items.find(i);
        ASSERT_NE(it, pages.items.end()) << what << ": no item " << i;
        ASSERT_EQ(it->second.size(), 1u)
            << what << ": item " << i << " printed " << it->second.size() << " times";
        const Seen at = it->second.front();
        if (before) {
            EXPECT_TRUE(at.page > before->page || (at.page == before->page && at.y > before->y))
                << what << ": item " << i << " before the one ahead of it";
        }
        before = at;
        if (i % 3 != 0) continue;
        const auto note = pages.notes.find(i);
        ASSERT_NE(note, pages.notes.end()) << what << ": no note " << i;
        ASSERT_EQ(note->second.size(), 1u) << what << ": note " << i;
        EXPECT_GE(note->second.front().page, at.page) << what << ": note " << i << " ahead of its item";
    }
    EXPECT_LE(pages.lorems, 1u) << what << ": the tall item printed more than once";
}

TEST(FlowTallItem, ItemsOfABlockSpilledPastAnItemTallerThanAPageArePrintedOnceBesideTheirNotes) {
    for (const Variant& v : variants()) {
        for (const bool resumed : {true, false}) {
            morla_layout::grid::set_resumed_layouts(resumed);
            for (const std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
                const std::string what = std::string(v.what) + (resumed ? ", resumed" : ", anew") + " on " +
                                         std::to_string(threads) + " threads";
                expect_each_item_once(pages_of(v.doc, threads), what);
            }
        }
    }
    morla_layout::grid::set_resumed_layouts(true);
}

}  // namespace
