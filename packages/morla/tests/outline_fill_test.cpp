// The fills of outline entries share one layout of their repeated piece
// wherever the styles the piece reads agree: every page must be what a
// compile without caches makes, through the caches and from cold ones.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_layout/dump.hpp"
#include "morla_layout/parallel.hpp"
#include "platform_memo/memo.hpp"

namespace {

using compile_test::compile_source;

const char* const kPreamble =
    "#set text(font: \"Source Serif 4\", size: 10pt)\n"
    "#set page(width: 12cm, height: 9cm, margin: 1cm, numbering: \"1\")\n"
    "#set heading(numbering: \"1.1\")\n";

std::string full_dump(const std::string& doc) { return compile_test::full_dump(compile_source(doc)); }

std::string headings(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += std::string(1 + i % 3, '=') + " Heading " + std::to_string(i) +
             (i % 4 == 0 ? " with more words" : "") + "\n";
        if (i % 5 == 0) s += "#figure(rect(width: 1cm), caption: [Figure " + std::to_string(i) + "])\n";
    }
    return s;
}

struct Case {
    const char* what;
    std::string body;
};

std::vector<Case> cases() {
    return {
        {"default fill", "#outline()\n"},
        {"no fill", "#set outline.entry(fill: none)\n#outline()\n"},
        {"a line", "#set outline.entry(fill: line(length: 100%))\n#outline()\n"},
        {"a repeat with gap", "#set outline.entry(fill: repeat(gap: 3pt)[-])\n#outline()\n"},
        {"a justified symbol", "#set outline.entry(fill: repeat(justify: false, sym.dot))\n#outline()\n"},
        {"a show rule on entries",
         "#show outline.entry: it => link(it.element.location(), it.indented(it.prefix(), "
         "[#it.body() #box(width: 1fr, repeat[~]) #it.page()]))\n#outline()\n"},
        {"a show rule on repeat", "#show repeat: set text(fill: red)\n#outline()\n"},
        {"indent and depth", "#outline(indent: 1em, depth: 2)\n"},
        {"figures", "#outline(target: figure)\n#outline()\n"},
        // The styles below the entries differ between the outlines: each
        // gets the piece of its own styles.
        {"outlines under other styles",
         "#outline()\n#[#set text(size: 14pt, fill: blue)\n#outline()]\n"
         "#[#set text(font: \"DejaVu Sans\")\n#outline()]\n#outline()\n"},
        {"an outline in a link", "#link(\"https://example.org\")[#outline()]\n#outline()\n"},
        {"a link inside the fill",
         "#set outline.entry(fill: link(\"https://example.org\", repeat[.]))\n#outline()\n"},
        {"right to left", "#[#set text(lang: \"he\", dir: rtl)\n#outline()]\n"},
    };
}

std::string uncached(const std::string& doc) {
    platform_memo::set_enabled(false);
    std::string out = full_dump(doc);
    platform_memo::set_enabled(true);
    return out;
}

TEST(OutlineFill, AsWithoutCaches) {
    for (const Case& c : cases()) {
        const std::string doc = std::string(kPreamble) + c.body + headings(40);
        const std::string fresh = uncached(doc);
        ASSERT_EQ(fresh.find("error "), std::string::npos) << c.what << "\n" << fresh.substr(0, 400);
        platform_memo::evict(0);
        // From cold caches, through them twice, then cold on three threads.
        EXPECT_EQ(full_dump(doc), fresh) << c.what;
        compile_test::expect_through_caches(doc, fresh, c.what);
    }
}

// The keys a cold compile on one thread leaves in the cache of `name`
// (work done ahead on others would leave what the timing leaves).
std::size_t keys_of(const std::string& doc, std::string_view name) {
    morla_layout::set_layout_threads(1);
    platform_memo::evict(0);
    EXPECT_TRUE(compile_source(doc).doc.is_ok());
    morla_layout::set_layout_threads(0);
    const std::string digest = platform_memo::key_digest();
    const std::string line = std::string(name) + " ";
    for (std::size_t at = digest.find(line); at != std::string::npos; at = digest.find(line, at + 1))
        if (at == 0 || digest[at - 1] == '\n') return std::stoul(digest.substr(at + line.size()));
    return 0;
}

// A fill's box and the repeat's block are laid out in place: what an
// outline keeps beside what it keeps without fills (the piece they share,
// and what its other passes leave) grows by less than one entry for each
// entry of the outline (two before); and as a compile-once process lays it
// out, it is what a compile without caches makes.
TEST(OutlineFill, FillsKeepNoEntryOfTheirOwn) {
    const auto doc = [](const char* fill, int n) {
        return std::string(kPreamble) + fill + "#outline()\n" + headings(n);
    };
    for (const char* cache : {"morla_layout::layout_fragment", "block"}) {
        std::vector<long> more;
        for (const int n : {20, 40})
            more.push_back(static_cast<long>(keys_of(doc("", n), cache)) -
                           static_cast<long>(keys_of(doc("#set outline.entry(fill: none)\n", n), cache)));
        EXPECT_LT(more[1] - more[0], 20) << cache;
    }
    EXPECT_GE(keys_of(doc("", 20), "morla_layout::repeat_piece"), 1u);
    compile_test::expect_through_single_compile_caches(doc("", 40), uncached(doc("", 40)), "compile once");
}

// One document after another in one process: a piece laid out for one set of
// styles must not serve a fill under another.
TEST(OutlineFill, EditsBetweenCompiles) {
    platform_memo::evict(0);
    const std::vector<std::string> edits = {"10pt", "12pt", "10pt", "7pt"};
    for (const std::string& size : edits) {
        const std::string doc =
            std::string(kPreamble) + "#set text(size: " + size + ")\n#outline()\n" + headings(25);
        EXPECT_EQ(full_dump(doc), uncached(doc)) << size;
    }
}

}  // namespace
