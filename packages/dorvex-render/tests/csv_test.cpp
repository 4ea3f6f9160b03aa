// Whole-file tables: decided once, column groups with the key column in
// each and their headings, the even split only when every group fits,
// stripes and numbers running across chunks, a header without rows.
#include <gtest/gtest.h>

#include "dorvex_render/export.hpp"
#include "template_fixture.hpp"

namespace {

using namespace dorvex_render;
using namespace dorvex_render::diagnose;
using namespace dorvex_render::template_tests;

TEST(Csv, SixtyColumnsInGroupsEachWithTheKeyColumnAndItsOwnHeading) {
    const Compiled c = compile_ok(themed(
        "",
        "#dvx-csv(columns: 60, header: range(60).map(i => \"Column\" + str(i + 1)), group-label: \"Columns "
        "{from}–{to} of {total}\", chunks: (range(3).map(r => range(60).map(i => \"value\" + str(i))),))"));
    const auto groups = notes_of<ColumnGroupsNote>(c);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].landscape);
    const auto& spans = groups[0].groups;
    ASSERT_GT(spans.size(), 1u);
    EXPECT_EQ(spans.front().first, 1);
    EXPECT_EQ(spans.back().second, 60);
    for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_EQ(spans[i].first, spans[i - 1].second + 1);
    const DocumentCheck check = check_runs(c);
    ASSERT_EQ(check.page_sizes.size(), spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::string title =
            "Columns " + std::to_string(spans[i].first) + "–" + std::to_string(spans[i].second) + " of 60";
        const auto runs = runs_with(check, title);
        ASSERT_EQ(runs.size(), 1u) << title;
        EXPECT_EQ(runs[0].page, i + 1);
        EXPECT_TRUE(runs[0].in_heading);
        EXPECT_NEAR(runs[0].size, 1.27 * 11, 1e-6);
        EXPECT_EQ(check.page_sizes[i], std::make_pair(792.0, 612.0));
        // The key column heads every group.
        const auto text = page_text(check, Runs::Body).at(i + 1);
        EXPECT_EQ(text.find("Column1|"), title.size() + 1) << text.substr(0, 80);
    }
    const auto shrunk = notes_of<ShrunkTableNote>(c);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_EQ(shrunk[0].to, 7);
    EXPECT_TRUE(shrunk[0].landscape);
    // The heading depth follows group-depth.
    const Compiled strict = compile_ok(themed(
        "",
        "#dvx-csv(columns: 60, group-depth: 1, group-label: \"G\", chunks: (((\"longish value\",) * 60,),))\n"
        "#context assert(query(heading).all(h => h.depth == 1))"));
}

// Ten columns after the key column, of the widths `short` (the first six)
// and `long`, on a page `avail` wide.
std::vector<std::pair<std::int64_t, std::int64_t>> spans_of(double avail) {
    const std::string hints =
        "range(10).map(i => ((if i < 6 { \"aaaaaaaa\" } else { \"aaaaaaaaaa\" }, \"plain\"),))";
    const Compiled c =
        compile_ok(themed("page-w: " + std::to_string(avail + 144) + "pt",
                          "#dvx-csv(columns: 10, key-column: false, flip: false, hints: " + hints +
                              ", chunks: (((\"\",) * 10,),))"));
    const auto groups = notes_of<ColumnGroupsNote>(c);
    if (groups.size() != 1) {
        ADD_FAILURE() << "no groups at " << avail;
        return {};
    }
    return groups[0].groups;
}

TEST(Csv, TheEvenSplitOnlyWhenEveryGroupFits) {
    const double pad = 2 * 0.6 * 7;
    const double w1 = probe("dvx-hint-width((\"aaaaaaaa\", \"plain\"), 7pt)") + pad;
    const double w2 = probe("dvx-hint-width((\"aaaaaaaaaa\", \"plain\"), 7pt)") + pad;
    // Greedy: 0–3, 4–7, 8–9; the even split 0–2, 3–5, 6–9 fits only when
    // four long columns do.
    {
        const double avail = std::max(4 * w2, 2 * w1 + 2 * w2) + 0.05;
        ASSERT_LT(avail, 5 * w1);
        using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;
        EXPECT_EQ(spans_of(avail), (Spans{{1, 3}, {4, 6}, {7, 10}}));
    }
    {
        const double avail = std::max(4 * w1, 2 * w1 + 2 * w2) + 0.05;
        ASSERT_GT(4 * w2, avail);
        ASSERT_LT(avail, 5 * w1);
        using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;
        EXPECT_EQ(spans_of(avail), (Spans{{1, 4}, {5, 8}, {9, 10}}));
    }
}

TEST(Csv, StripesAndNumbersRunAcrossChunks) {
    // The shading of one row set with the running index of the file.
    std::vector<std::uint64_t> shapes;
    for (int offset : {1000, 1001}) {
        const Compiled c = compile_ok(
            themed("", "#dvx-csv-chunk((0,), (size: 11pt, widths: (100pt,)), (auto,), none, ((\"a\",),), " +
                           std::to_string(offset) + ", true)"));
        shapes.push_back(walk_document(c.document).shape_counts.at(0));
    }
    EXPECT_EQ(shapes[1], shapes[0] + 1);
    const Compiled c = compile_ok(themed(
        "",
        "#dvx-csv(columns: 1, header: (\"H\",), numbers: true, chunks: ((\"a\",) * 3, (\"b\",) * 2).map(c "
        "=> c.map(x => (x,))))"));
    const DocumentCheck check = walk_document(c.document);
    EXPECT_EQ(page_text(check, Runs::All).at(1), "H|1|a|2|a|3|a|H|4|b|5|b|1|");
    for (const char* n : {"4", "5"}) {
        const auto runs = runs_with(check, n);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_TRUE(runs[0].in_artifact);
        EXPECT_EQ(runs[0].color, 0x616161FFu);
    }
    // The chunks join: each table's header row, and no gap.
    const auto a = runs_with(check, "a"), b = runs_with(check, "b");
    EXPECT_NEAR(b[0].origin_y - a[2].origin_y, 2 * (a[2].origin_y - a[1].origin_y), 0.01);
}

// Rows of strings are striped two by two: every row at an odd running
// index, and none lost or moved, for even and odd counts and offsets.
TEST(Csv, StripedRowsKeepTheirOrder) {
    auto chunk = [](int rows, int offset, bool stripes) {
        const Compiled c = compile_ok(themed(
            "", "#dvx-csv-chunk((0, 1), (size: 11pt, widths: (100pt, 100pt)), (auto, auto), none, range(" +
                    std::to_string(rows) + ").map(i => (\"a\" + str(i), \"b\" + str(i))), " +
                    std::to_string(offset) + ", " + (stripes ? "true" : "false") + ")"));
        return walk_document(c.document);
    };
    for (int rows : {0, 1, 4, 5}) {
        for (int offset : {0, 1, 6, 7}) {
            const DocumentCheck plain = chunk(rows, offset, false);
            const DocumentCheck striped = chunk(rows, offset, true);
            const int odd = (rows + (offset % 2)) / 2;
            const std::uint64_t base = rows == 0 ? 0 : plain.shape_counts.at(0);
            const std::uint64_t shaded = rows == 0 ? 0 : striped.shape_counts.at(0);
            EXPECT_EQ(shaded, base + 2 * static_cast<std::uint64_t>(odd)) << rows << " rows at " << offset;
            if (rows > 0) {
                EXPECT_EQ(page_text(striped, Runs::All).at(1), page_text(plain, Runs::All).at(1));
            }
        }
    }
}

TEST(Csv, AHeaderAloneStillDrawsAndTheFirstRowIsNotBold) {
    const DocumentCheck alone =
        walk_document(compile_ok(themed("", "#dvx-csv(columns: 2, header: (\"A\", \"B\"))")).document);
    EXPECT_EQ(page_text(alone, Runs::All).at(1), "A|B|1|");
    const Compiled plain =
        compile_ok(themed("", "#dvx-csv(columns: 1, chunks: (((\"first\",), (\"second\",)),))"));
    const auto first = runs_with(walk_document(plain.document), "first");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].font_family, runs_with(walk_document(plain.document), "second").at(0).font_family);
    EXPECT_TRUE(notes_of<ShrunkTableNote>(plain).empty());
}

TEST(Csv, LooksOfDataCells) {
    const DocumentCheck check = walk_document(
        compile_ok(
            themed("",
                   "#dvx-csv(columns: 4, chunks: ((((t: \"null\", s: \"lit\"), (t: \"{}\", s: \"empty\"), "
                   "(t: \"https://x.org\", s: \"url\"), (t: \"idx\", s: \"bold\")),),))"))
            .document);
    EXPECT_EQ(runs_with(check, "null").at(0).color, 0x616161FFu);
    EXPECT_EQ(runs_with(check, "{}").at(0).color, 0x616161FFu);
    EXPECT_EQ(runs_with(check, "https://x.org").at(0).color, 0x0A58B8FFu);
}

// A value with a look may come as its content, as the data views write it,
// or as a (t:, s:) dictionary: the same bytes either way, the content on
// the paths that take whole rows (striped two by two, numbered, plain),
// the dictionaries cell by cell.
TEST(Csv, LookedCellsAsContentOrDictionariesGiveTheSamePdf) {
    auto pdf = [](const std::string& source) {
        auto compiled = compile_with_world(source, {}, {FixedDate{2026, 3, 5}, false, true});
        if (compiled.is_err()) return "compile failed: " + compiled.error().message;
        auto bytes = export_pdf(compiled.value(), ExportSwitches{true, false, false});
        return bytes.is_ok() ? std::move(bytes).value() : "export failed: " + bytes.error().message;
    };
    auto table = [](bool content, const std::string& flags) {
        auto look = [&](const std::string& t, const std::string& s) {
            return content ? "dvx-value-look(" + t + ", \"" + s + "\")" : "(t: " + t + ", s: \"" + s + "\")";
        };
        const std::string rows = R"(("1", )" + look(R"("null")", "lit") + ", " +
                                 look(R"("https://x.org")", "url") + R"(), ("2", )" +
                                 look(R"("\"\"")", "empty") + R"(, "q"), ("3", "x", "y"))";
        return themed("", R"(#dvx-csv(columns: 3, header: ("a", "b", "c"), align: (right, auto, auto), )" +
                              flags + "chunks: ((" + rows + "), (" + rows + ")))");
    };
    for (const std::string flags : {"", "numbers: true, ", "stripes: false, "}) {
        const std::string dicts = pdf(table(false, flags)), content = pdf(table(true, flags));
        ASSERT_TRUE(dicts.starts_with("%PDF-")) << dicts;
        EXPECT_NE(dicts.find("/URI"), std::string::npos);
        EXPECT_EQ(dicts, content) << flags;
    }
}

TEST(Csv, TheSuiteDocument) {
    const Compiled c = compile_ok(read_file(std::string(DORVEX_TEST_DATA) + "/csv-suite.mrl"));
    const DocumentCheck check = check_runs(c);
    EXPECT_EQ(check.warnings.size(), 1u);
    EXPECT_EQ(notes_of<ColumnGroupsNote>(c).size(), 1u);
}

// A table among text (an ebook's chapter) keeps a paragraph's spacing from
// the text before and after it, as the theme's own tables do; a lead that
// comes with it (a notebook's prompt) stays flush on it.
TEST(Csv, SpacedFromTheTextAroundButFlushOnItsLead) {
    const std::string table = "#dvx-csv(columns: 1, header: (\"Head\",), chunks: (((\"Cell\",),),)";
    const auto gap = [](const DocumentCheck& check, const std::string& above, const std::string& below) {
        const auto a = runs_with(check, above);
        const auto b = runs_with(check, below);
        if (a.size() != 1 || b.size() != 1) {
            ADD_FAILURE() << above << " / " << below;
            return 0.0;
        }
        return b[0].bounds.y - (a[0].bounds.y + a[0].bounds.height);
    };
    const double spacing = 1.15 * 11;
    const DocumentCheck among =
        check_runs(compile_ok(themed("", "Before the table.\n\n" + table + ")\n\nAfter the table.")));
    EXPECT_GE(gap(among, "Before", "Head"), spacing);
    EXPECT_GE(gap(among, "Cell", "After"), spacing);
    const DocumentCheck led =
        check_runs(compile_ok(themed("", "Before the table.\n\n" + table + ", before: [#block[Lead]])")));
    EXPECT_LT(gap(led, "Lead", "Head"), spacing / 2);
}

}  // namespace
