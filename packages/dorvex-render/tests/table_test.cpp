// Tables that fit: the fit rule's numbers, natural fits without a note, a
// shrink reported, landscape pages for top-level tables only and the
// squeezed last resort with every word breakable.
#include <gtest/gtest.h>

#include "template_fixture.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::diagnose;
using namespace dorvex_render::template_tests;

// The first pair needs 100 + 12 and 300 + 12, 424pt in all, so 1000pt holds it at the base size.
// In 200pt each column first gets its 12pt pad, and the remaining 176pt is shared 1 to 3 by
// natural width: 44 + 12 = 56 and 132 + 12 = 144. Natural widths alone never force a smaller size
// here; a hint word that doesn't fit does, in steps of half a point down to 7pt, and below that
// the answer is none.
TEST(Table, TheFitRule) {
    // The checks run inside the compiled document: an assert that fails there makes the compile
    // fail, and compile_ok reports its message together with the source.
    compile_ok(themed("", R"(#context {
  // Naturals scaled by s / b plus the pad 1.2 × s; the spare shared by want.
  assert.eq(dvx-fit((100pt, 300pt), (), 10pt, 1000pt), (size: 10pt, widths: (112pt, 312pt)))
  let f = dvx-fit((100pt, 300pt), (), 10pt, 200pt)
  assert.eq(f.size, 10pt)
  assert(calc.abs((f.widths.at(0) - 56pt) / 1pt) < 1e-9 and calc.abs((f.widths.at(1) - 144pt) / 1pt) < 1e-9)
  // A word wider than the space: 11pt tries nine sizes; 7pt, 7.4pt one.
  let h = (("Unbreakableword", "plain"),)
  let w(s) = dvx-hint-width(h.first(), s) + 1.2 * s
  assert.eq(dvx-fit((0pt,), (h,), 11pt, w(7pt)).size, 7pt)
  assert.eq(dvx-fit((0pt,), (h,), 11pt, w(7pt) - 0.01pt), none)
  assert.eq(dvx-fit((0pt,), (h,), 11pt, w(9pt)).size, 9pt)
  assert.eq(dvx-fit((0pt,), (h,), 7.4pt, w(7.4pt) - 0.01pt), none)
  assert.eq(dvx-fit((0pt,), (h,), 7.5pt, w(7pt)).size, 7pt)
  // Repeated words are measured once, and an empty hint list sets no minimum.
  assert.eq(dvx-widest-hint((("ab", "plain"), ("ab", "plain"), ("abc", "bold")), 11pt), ("abc", "bold"))
  // The first of the widest words, in any group of 16 and any half of it.
  let words = range(40).map(i => ("w" + str(i), "plain"))
  for at in (0, 15, 16, 17, 39) {
    // Figures are all as wide: the later "88888" ties and loses.
    assert.eq(dvx-hint-width(("88888", "plain"), 11pt), dvx-hint-width(("99999", "plain"), 11pt))
    let hs = words.slice(0, at) + (("99999", "plain"),) + words.slice(at) + (("88888", "plain"), ("99999", "plain"))
    assert.eq(dvx-widest-hint(hs, 11pt), ("99999", "plain"))
  }
  // Words deduplicated keep their first places; a mixed list compares as values.
  assert.eq(("b", "a", "b", "", "a", "").dedup(), ("b", "a", ""))
  assert.eq(("1", 1, 1.0, "1").dedup(), ("1", 1))
  assert.eq((("a", "b"), ("ab",), "ab", ("a", "b"), ("a", "b", ""), (), ("ab",), ()).dedup(),
    (("a", "b"), ("ab",), "ab", ("a", "b", ""), ()))
  assert.eq(dvx-fit((0pt, 0pt), ((), ()), 11pt, 30pt).widths, (13.2pt, 13.2pt))
  // At the base size the widest word is not looked for: its group's width
  // is its own, in any style.
  for hs in (words, (("AVAVA", "bold"), ("code_x", "mono"), ("WWW", "plain"), ("iii", "bold")), (("x", "mono"),)) {
    for b in (11pt, 8.5pt) {
      assert.eq(dvx-hint-groups(hs, b).widths.fold(0pt, calc.max), dvx-hint-width(dvx-widest-hint(hs, b), b))
    }
  }
})"));
}

// One call covers the header and four kinds of row: a string with a double space, which yields no
// empty word, a content cell, which gives no hint, a string with one run too long, and an empty
// row, which is passed over.
TEST(Table, StringHintsSkipLongRunsAndMarkTheHeaderBold) {
    // The runs are built here so their lengths sit exactly on the limit: 30 x's are dropped, 29
    // y's are kept.
    compile_ok(
        themed("", "#assert.eq(dvx-string-hints((\"Big head\",), ((\"a  b\",), ([c],), (\"" +
                       std::string(30, 'x') + " " + std::string(29, 'y') +
                       "\",), ()), 0), ((\"Big\", \"bold\"), (\"head\", \"bold\"), (\"a\", \"plain\"), "
                       "(\"b\", \"plain\"), (\"" +
                       std::string(29, 'y') + "\", \"plain\")))"));
}

// Rows of strings give their columns at once, other rows one by one: the
// words are the same either way, split at spaces only, each once, with
// runs of 30 clusters or more left out (however many bytes they take).
TEST(Table, StringHintsOfAwkwardTexts) {
    // An accented e is one cluster but three bytes, so 29 of them are kept at 87 bytes and 30 are
    // dropped; the Japanese text likewise has 12 clusters in 36 bytes. Tab and newline stay inside
    // a word. Each `other` row added at the end has a none, a missing cell, content or a number,
    // and contributes no new word, so the expected list stays the same. A column past the end of
    // the rows gives an empty list.
    compile_ok(themed("", R"(#{
  let texts = ("  a\tb  c ", "日本語日本語日本語日本語", "e\u{301}" * 29, "e\u{301}" * 30, "x\ny", "", " ", "c dup dup")
  let words = ("a\tb", "c", "日本語日本語日本語日本語", "e\u{301}" * 29, "x\ny", "dup").map(w => (w, "plain"))
  let rows = texts.map(t => (t, "k"))
  assert.eq(dvx-string-hints(none, rows, 0), words)
  for other in (((none, "k"),), (("",),), (([c], "k"),), ((1, "k", "l"),)) {
    assert.eq(dvx-string-hints(none, rows + other, 0), words, message: repr(other))
  }
  assert.eq(dvx-string-hints(("h", " two  words "), rows, 1), (("two", "bold"), ("words", "bold"), ("k", "plain")))
  assert.eq(dvx-string-hints(none, rows, 2), ())
  assert.eq(dvx-string-hints(none, (), 0), ())
})"));
}

// Rows of strings and content pass as they stand; a short row, a nested
// array or a cell of another type takes the path cell by cell.
TEST(Table, RowsOfStringsAndTheRest) {
    // The bare string "ab" is as long as the table is wide, so a check of length alone would take
    // it for a row of two cells. On the path cell by cell the strings become content and the short
    // row is filled up with an empty cell, which keeps later rows in their columns.
    compile_ok(themed("", R"(#{
  for rows in ((("a", "b"), ("c", "d")), (), (("a", [b]),), (([a], [b]), ([c], "d"))) {
    assert(dvx-text-rows(rows, 2), message: repr(rows))
  }
  for rows in ((("a", "b"), ("c",)), (("a", ("b",)),), (("a", (t: "b")),), (("a", none),), (("a", 1),), (("a", "b", "c"),), ("ab", ("c", "d"))) {
    assert(not dvx-text-rows(rows, 2), message: repr(rows))
  }
  assert.eq(dvx-table-cells(2, (("a", "b"), ("c", "d"))), ("a", "b", "c", "d"))
  assert.eq(dvx-table-cells(2, (("a", "b"), ("c",))), ([a], [b], [c], []))
})"));
}

// Text alone measures as the string it holds, inline content as itself, in
// a column or cell by cell: rows of text, of strings, of inline content and
// rows with other content give one width.
TEST(Table, NaturalWidthsOfTextInlineAndOtherContent) {
    // `each` is the yardstick: it measures every cell by itself in the cell style, header cells in
    // bold, and keeps the widest of each column. The function under test must give the same widths
    // whichever way it groups the cells, with no header, a header of strings or one of content.
    compile_ok(themed("", R"(#context {
  let rows = (("a b", "AVAVA  x"), ("office", ""), ("\u{5D0}\u{5D1} 12", "naive fine"))
  let text = rows.map(r => r.map(c => [#c]))
  let each(head, rows) = range(2).map(c => (head.map(h => strong[#h.at(c)]) + rows.map(r => [#r.at(c)])).map(x => measure(dvx-cell-style(11pt, x)).width).fold(0pt, calc.max))
  for head in ((), (("Wide head", "H"),), (([Wide head], [H]),)) {
    let want = each(head, rows)
    assert.eq(dvx-natural-widths(2, head, rows, 11pt), want)
    assert.eq(dvx-natural-widths(2, head, text, 11pt), want)
    // One cell of other content: the rows are taken cell by cell.
    assert.eq(dvx-natural-widths(2, head, text + (([a b], box()),), 11pt), want)
    assert.eq(dvx-natural-widths(2, head, (("a b", [AVAVA  x]),) + text, 11pt), want)
  }
  assert.eq(dvx-natural-widths(2, (), (([#"iii"], [#h(30pt)]),), 11pt), (measure(dvx-cell-style(11pt, [iii])).width, 30pt))
  // Inline content in rows all of it, in rows with other content, one by one.
  let inline = ((strong[a b], emph[AVAVA x]), (raw("off_ice"), link("https://x.org")[naive]), ([#"long"], raw("x")))
  let want = range(2).map(c => inline.map(r => measure(dvx-cell-style(11pt, r.at(c))).width).fold(0pt, calc.max))
  assert.eq(dvx-natural-widths(2, (), inline, 11pt), want)
  assert.eq(dvx-natural-widths(2, (), inline + ((box(), [#v(1pt)]),), 11pt), want)
  // Code blocks are measured alone, in rows all of content too.
  let block = raw("a\nbbbbbbbbbbbbbbb", block: true)
  let wide = calc.max(want.at(0), measure(dvx-cell-style(11pt, block)).width)
  assert.eq(dvx-natural-widths(2, (), inline + ((block, [x]),), 11pt), (wide, want.at(1)))
  // Rows all of content are the cells as they stand; mixed rows as before.
  assert.eq(dvx-table-cells(2, (([a], [b]), ([c], strong[d]))), ([a], [b], [c], strong[d]))
  assert.eq(dvx-table-cells(2, (([a], "b"), ([c],))), ([a], [b], [c], []))
})"));
}

TEST(Table, ANaturalFitHasNoNote) {
    // Three short words leave plenty of room on the default page, so the table keeps the base size
    // of 11pt.
    const Compiled c = compile_ok(themed(
        "", "#dvx-table(columns: 3, header: (\"A\", \"B\", \"C\"), rows: ((\"one\", \"two\", \"three\"),))"));
    EXPECT_TRUE(notes_of<ShrunkTableNote>(c).empty());
    EXPECT_TRUE(notes_of<TableOverflowNote>(c).empty());
    const DocumentCheck check = walk_document(c.document);
    ASSERT_EQ(check.page_sizes.size(), 1u);
    EXPECT_NEAR(runs_with(check, "three").at(0).size, 11, 1e-6);
}

// Six columns of one word each, on a page whose content is just wide
// enough for them at 9pt.
std::string nine_point_table(bool nested) {
    // The call comes without a leading #, since one caller puts it in markup and adds the #, while
    // another passes it as an argument of block, where none belongs.
    const std::string table = "dvx-table(nested: " + std::string(nested ? "true" : "false") +
                              ", columns: 6, header: (\"Abcdefghij\",) * 6, rows: ((\"x\",) * 6,))";
    return table;
}

TEST(Table, ATableThatFitsOnlyAt9ptReports11To9NotLandscape) {
    // The word is measured in the document rather than written down as a number, so the test holds
    // whatever the font's widths are.
    const double word9 = probe("dvx-hint-width((\"Abcdefghij\", \"bold\"), 9pt)");
    // Each column needs its word plus the pad, 1.2 × 9 = 10.8pt. The extra 0.05pt absorbs rounding
    // yet is far too little for the next size up: at 9.5pt the pads alone grow by 6 × 0.6 = 3.6pt.
    const double content = 6 * (word9 + 10.8) + 0.05;
    // The added 144pt are the two side margins of 72pt, which leave exactly `content` for the
    // table.
    const Compiled c = compile_ok(
        themed("page-w: " + std::to_string(content + 144) + "pt", "#" + nine_point_table(false) + "\n"));
    const auto shrunk = notes_of<ShrunkTableNote>(c);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_EQ(shrunk[0].from, 11);
    EXPECT_EQ(shrunk[0].to, 9);
    EXPECT_FALSE(shrunk[0].landscape);
    EXPECT_TRUE(notes_of<TableOverflowNote>(c).empty());
    const DocumentCheck check = check_runs(c);
    ASSERT_EQ(check.page_sizes.size(), 1u);
    for (const TextFinding& t : runs_with(check, "Abcdefghij")) EXPECT_NEAR(t.size, 9, 1e-6);
    // The shrink is the only warning: no overflow or other finding comes with it.
    EXPECT_EQ(check.warnings.size(), 1u);
}

// Thirty columns are too many even for a landscape page: its 792 - 144 = 648pt give each 21.6pt,
// of which the pad at 7pt takes 8.4, leaving 13.2pt for a word such as "Longishword29".
std::string too_wide(bool nested) {
    return "dvx-table(nested: " + std::string(nested ? "true" : "false") +
           ", columns: 30, header: range(30).map(i => \"Head\" + str(i)), rows: (range(30).map(i => "
           "\"Longishword\" + str(i)),))";
}

TEST(Table, TooWideForLandscapeAFlippedPageSqueezedAndBreakable) {
    // The text on both sides shows that only the table's page is turned: "Before" stays on an
    // upright page and "After" starts a new one.
    const Compiled c = compile_ok(themed("", "Before\n#" + too_wide(false) + "\nAfter"));
    const DocumentCheck check = check_runs(c);
    ASSERT_EQ(check.page_sizes.size(), 3u);
    EXPECT_EQ(check.page_sizes[1], std::make_pair(792.0, 612.0));
    EXPECT_EQ(check.page_sizes[2], std::make_pair(612.0, 792.0));
    const auto shrunk = notes_of<ShrunkTableNote>(c);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_EQ(shrunk[0].to, 7);
    EXPECT_TRUE(shrunk[0].landscape);
    const auto overflow = notes_of<TableOverflowNote>(c);
    ASSERT_EQ(overflow.size(), 1u);
    // Notes count pages from 1 while page_sizes is indexed from 0, so page 2 here is page_sizes[1]
    // above. The position is the corner where the margins meet, 72pt from the left and the top.
    EXPECT_EQ(overflow[0].page, 2u);
    EXPECT_NEAR(overflow[0].x, 72, 1e-6);
    EXPECT_NEAR(overflow[0].y, 72, 1e-6);
    // Each character its own box: single-cluster runs at 7pt.
    std::string copied;
    // Artifacts are left out because running headers and footers are not squeezed. The size in
    // bytes equals the number of characters, as the table's text is plain ASCII.
    for (const TextFinding& t : check.texts)
        if (t.page == 2 && !t.in_artifact) {
            EXPECT_EQ(t.text.size(), 1u) << t.text;
            EXPECT_NEAR(t.size, 7, 1e-6);
            copied += t.text;
        }
    // The boxes must add nothing between characters, so that text taken from the page still joins
    // up into whole words.
    EXPECT_EQ(copied.substr(0, 10), "Head0Head1");
    // The landscape page of a table that fits there at some size.
    const Compiled wide =
        compile_ok(themed("",
                          "#dvx-table(columns: 8, header: (\"H\",) * 8, rows: (range(8).map(i "
                          "=> \"Twelveletter\" + str(i) + \"word\"),))"));
    const auto wide_shrunk = notes_of<ShrunkTableNote>(wide);
    ASSERT_EQ(wide_shrunk.size(), 1u);
    EXPECT_TRUE(wide_shrunk[0].landscape);
    EXPECT_TRUE(notes_of<TableOverflowNote>(wide).empty());
    EXPECT_EQ(walk_document(wide.document).page_sizes.at(0), std::make_pair(792.0, 612.0));
}

// With no landscape page to turn to, the same thirty columns go straight to the squeezed last
// resort, so both the shrink and the overflow are reported.
TEST(Table, ANestedTableNeverTurns) {
    const Compiled c = compile_ok(themed("", "#dvx-callout(\"note\")[#" + too_wide(true) + "]"));
    const DocumentCheck check = walk_document(c.document);
    for (const auto& size : check.page_sizes) EXPECT_EQ(size, std::make_pair(612.0, 792.0));
    const auto shrunk = notes_of<ShrunkTableNote>(c);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_FALSE(shrunk[0].landscape);
    EXPECT_EQ(notes_of<TableOverflowNote>(c).size(), 1u);
    // The nested fit takes the width of its block.
    const double word9 = probe("dvx-hint-width((\"Abcdefghij\", \"bold\"), 9pt)");
    // The block's width is already the content width, so no margins are added as in the page test
    // above.
    const Compiled nine = compile_ok(themed("", "#block(width: " + std::to_string(6 * (word9 + 10.8) + 0.05) +
                                                    "pt, " + nine_point_table(true) + ")"));
    const auto nine_shrunk = notes_of<ShrunkTableNote>(nine);
    ASSERT_EQ(nine_shrunk.size(), 1u);
    EXPECT_EQ(nine_shrunk[0].to, 9);
}

// The spanning cell fills two of three columns, so its row lists two cells, while the sample grid
// keeps three places and puts none in the covered one. The query makes sure that the lead heading
// ends up in the document once.
TEST(Table, HtmlCellsSpanAndLeadStaysWithTheTable) {
    const Compiled c = compile_ok(themed("", R"(#dvx-table(columns: 3, lead: heading(level: 2)[Lead],
  sample-grid: (head: (("A", "B", "C"),), rows: (("wide wide wide", none, "c"),)),
  header: ("A", "B", "C"), rows: (((t: "wide wide wide", cs: 2), "c"), ((t: "bold", b: true), "x", "y")))
#context assert.eq(query(heading).len(), 1))"));
    const DocumentCheck check = walk_document(c.document);
    // Every run is followed by a bar, hence the one at the end. Runs::All takes in artifacts too,
    // and the closing 1 comes from none of the cells.
    EXPECT_EQ(page_text(check, Runs::All).at(1), "Lead|A|B|C|wide wide wide|c|bold|x|y|1|");
    EXPECT_TRUE(notes_of<ShrunkTableNote>(c).empty());
}

TEST(Table, TheSuiteDocument) {
    const Compiled c = compile_ok(read_file(std::string(DORVEX_TEST_DATA) + "/table-suite.mrl"));
    const DocumentCheck check = check_runs(c);
    // Seven pages, all upright at first; then the second, fourth and sixth are set to landscape.
    // Comparing whole vectors checks the page count as well.
    std::vector<std::pair<double, double>> sizes(7, {612, 792});
    sizes[1] = sizes[3] = sizes[5] = {792, 612};
    EXPECT_EQ(check.page_sizes, sizes);
    EXPECT_EQ(notes_of<TableOverflowNote>(c).size(), 3u);
}

}  // namespace
