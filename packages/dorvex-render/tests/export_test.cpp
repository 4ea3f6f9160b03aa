// The export switches and the classification of standards failures.
#include "dorvex_render/export.hpp"

#include <gtest/gtest.h>

namespace {

using namespace dorvex_render;
using Kind = ExportIssue::Kind;

// One row of the table: a raw failure message, the switches in force, and the issue expected. An
// empty `want` means that the classifier must return no issue at all, which differs from an issue
// of Kind::Other.
struct ClassifyCase {
    const char* message;
    ExportSwitches switches;
    std::optional<ExportIssue> want;
};

TEST(Export, ClassifiesStandardsFailures) {
    // The values are positional: deterministic, PDF/A, PDF/UA. Swapping the last two would still
    // compile and turn the expected flags round.
    const ExportSwitches both{false, true, true}, ua{false, false, true}, a{false, true, false}, none{};
    const ClassifyCase cases[] = {
        {"PDF/A-2b error: missing alt text", both, ExportIssue{Kind::MissingAltText, "", true, false}},
        {"PDF/UA-1 error: missing alt text", both, ExportIssue{Kind::MissingAltText, "", false, true}},
        {"PDF/A-2b, PDF/UA-1 error: missing alt text", both,
         ExportIssue{Kind::MissingAltText, "", true, true}},
        {"PDF/UA-1 error: missing alt text", a, ExportIssue{Kind::MissingAltText, "", false, false}},
        {"PDF/UA-1 error: missing alt text for the image", ua, ExportIssue{Kind::Other, "", false, true}},
        {"PDF/UA-1 error: missing alt text for the heading", ua,
         ExportIssue{Kind::Headings, "", false, true}},
        {"PDF/UA-1 error: the text `\"\\u{1f600}\"` could not be displayed with any font", ua,
         ExportIssue{Kind::MissingGlyph, "\U0001F600", false, true}},
        {"PDF/A-2b error: the text `\"a\\n\\t\\\"b\\u{+41}\\u{zz}\\u{d800}\"` could not be displayed with "
         "any font",
         a, ExportIssue{Kind::MissingGlyph, "a\n\t\"bA", true, false}},
        {"PDF/A-2b error: the text `ab could not be displayed with", a,
         ExportIssue{Kind::MissingGlyph, "ab could not be displayed with", true, false}},
        {"PDF/A-2b error: glyphs `` could not be displayed with", a,
         ExportIssue{Kind::MissingGlyph, "", true, false}},
        {"PDF/A-2b error: nothing could not be displayed with", a,
         ExportIssue{Kind::MissingGlyph, "", true, false}},
        {"PDF/A-2b error: embedding PDFs is currently not supported for PDF/A-2b", both,
         ExportIssue{Kind::EmbeddedPdf, "", true, false}},
        {"the first heading must be of level 1", both, ExportIssue{Kind::Headings, "", true, true}},
        {"PD error: heading", ua, ExportIssue{Kind::Headings, "", false, true}},
        {"PDF/UA-1 error: missing document title", ua, ExportIssue{Kind::Other, "", false, true}},
        {"PDF/UA-1 error: missing document title", none, std::nullopt},
        {"PDF/A-2b error: missing alt text", none, std::nullopt},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.message);
        const auto got = classify_export_error(c.message, c.switches);
        // Presence is compared first, so `*c.want` below is read only when both sides hold an
        // issue. As a fatal check it also ends the whole table at the first mismatch, with the
        // message named by the trace.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) EXPECT_EQ(*got, *c.want);
    }
}

TEST(Export, OptionsFromTheSwitches) {
    // The deterministic switch replaces what would vary between runs: the identifier is a
    // constant, and the timestamp is a fixed date without a time of day.
    const auto both = export_options({true, true, true});
    EXPECT_EQ(both.ident, std::optional<std::string>("dorvex-deterministic"));
    EXPECT_EQ(std::get<std::string>(both.creator), "Dorvex 1.8.3");
    EXPECT_TRUE(both.tagged);
    EXPECT_FALSE(both.readable);
    EXPECT_EQ(both.standards.pdfa, static_cast<std::uint8_t>(morla_pdf::PdfAConformance::A2b));
    EXPECT_TRUE(both.standards.ua1);
    ASSERT_TRUE(both.timestamp.has_value());
    EXPECT_EQ(both.timestamp->value.year(), 2026);
    EXPECT_EQ(both.timestamp->value.month(), 1u);
    EXPECT_EQ(both.timestamp->value.day(), 1u);
    EXPECT_FALSE(both.timestamp->value.has_time());

    // Without the switch there is no fixed identifier, and the timestamp carries a time. Its year
    // can't be pinned, so it is only held to a lower bound.
    const auto plain = export_options({});
    EXPECT_FALSE(plain.ident.has_value());
    EXPECT_EQ(plain.standards.pdfa, morla_pdf::kNoPdfA);
    EXPECT_FALSE(plain.standards.ua1);
    ASSERT_TRUE(plain.timestamp.has_value());
    EXPECT_TRUE(plain.timestamp->value.has_time());
    EXPECT_GE(*plain.timestamp->value.year(), 2026);
}

// Compiles and exports in one call and returns either the PDF bytes or a text that starts with
// "compile failed" or "export failed". Callers that compare two results must check for the "%PDF-"
// prefix first, since two equal error texts would also compare equal.
std::string exported(const std::string& text, const ExportSwitches& switches) {
    // The deterministic flag goes to the compile as well as to the export, so both steps run in
    // the same mode.
    auto compiled = compile_with_world(text, {}, {std::nullopt, false, switches.deterministic});
    if (compiled.is_err()) return "compile failed: " + compiled.error().message;
    auto pdf = export_pdf(compiled.value(), switches);
    if (pdf.is_err()) return "export failed: " + pdf.error().message;
    return std::move(pdf).value();
}

// Counts overlapping matches, because the search resumes one byte after the start of the last
// match: "aa" occurs twice in "aaa". An empty needle gives the length plus one.
std::size_t count(const std::string& hay, std::string_view needle) {
    std::size_t n = 0;
    for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

TEST(Export, DeterministicExportsAreByteIdentical) {
    const std::string text =
        "#set document(title: \"Notes\")\n= Notes\nSome *text* and a list:\n- one\n- two\n";
    // One pass has no standards and the other has both, as the standards add metadata that must be
    // reproducible too.
    for (const ExportSwitches s : {ExportSwitches{true, false, false}, ExportSwitches{true, true, true}}) {
        const std::string a = exported(text, s), b = exported(text, s);
        ASSERT_TRUE(a.starts_with("%PDF-")) << a;
        EXPECT_EQ(a, b);
        // These searches run over the raw bytes of the file, so they find only text that is
        // written uncompressed.
        EXPECT_GE(count(a, "Dorvex 1.8.3"), 1u);
        // The fixed date appears in two notations: the PDF date string here and the ISO form on
        // the next line.
        EXPECT_GE(count(a, "D:20260101"), 1u);
        EXPECT_GE(count(a, "2026-01-01"), 1u);
        EXPECT_GE(count(a, "/StructTreeRoot"), 1u);  // always tagged
    }
    // PDF/A and PDF/UA together claim both in the XMP.
    const std::string both = exported(text, {true, true, true});
    EXPECT_GE(count(both, "pdfaid:part"), 1u);
    EXPECT_GE(count(both, "pdfuaid:part"), 1u);
}

TEST(Export, AStandardsFailureIsClassified) {
    // The text starts at a level 3 heading. That compiles, because the standards are applied only
    // at export, but PDF/UA wants the first heading at level 1.
    auto compiled = compile_with_world("=== Deep\n", {}, {std::nullopt, false, false});
    ASSERT_TRUE(compiled.is_ok());
    // The document is passed as an lvalue and stays usable, which the second export at the end
    // relies on.
    auto pdf = export_pdf(compiled.value(), {false, false, true});
    ASSERT_TRUE(pdf.is_err());
    EXPECT_TRUE(pdf.error().error_ranges.empty());
    ASSERT_TRUE(pdf.error().export_issue.has_value());
    EXPECT_EQ(pdf.error().export_issue->pdf_ua, true);
    EXPECT_EQ(pdf.error().export_issue->pdf_a, false);
    // Without standards the same document exports.
    EXPECT_TRUE(export_pdf(compiled.value(), {}).is_ok());
}

// The text has a reference and a link on later pages that point back to a heading on the first,
// along with a table of 30 rows (90 cells in 3 columns). Targets must therefore still resolve when
// earlier frames have already been released.
TEST(Export, ADocumentGivenUpExportsAsOneKept) {
    // Pages whose frames go as they are written: the same bytes, the same
    // failure, as from the document kept.
    const std::string pages =
        "#set document(title: \"Pages\")\n#set heading(numbering: \"1.\")\n= One "
        "<one>\n#lorem(300)\n#table(columns: 3, "
        "..range(90).map(str))\n"
        "#pagebreak()\n== Two\nSee @one. #link(<one>)[back]\n#pagebreak()\n#lorem(50)\n";
    const struct {
        std::string text;
        ExportSwitches switches;
    } cases[] = {
        {pages, {true, false, false}},
        {pages, {true, true, true}},
        {"=== Deep\n", {true, false, true}},
    };
    for (const auto& c : cases) {
        auto kept = compile_with_world(c.text, {}, {std::nullopt, false, true});
        // The text is compiled twice because one result is consumed by its export. Deterministic
        // mode makes the two comparable byte for byte.
        auto given = compile_with_world(c.text, {}, {std::nullopt, false, true});
        ASSERT_TRUE(kept.is_ok() && given.is_ok()) << c.text;
        ASSERT_FALSE(kept.value().document.pages.empty());
        const auto a = export_pdf(kept.value(), c.switches);
        // The rvalue selects the export that takes the document over; `given` must not be read
        // after this.
        const auto b = export_pdf(std::move(given).value(), c.switches);
        // Equal outcomes are required before branching, so looking at `a` alone tells whether `b`
        // holds a value or an error.
        ASSERT_EQ(a.is_ok(), b.is_ok()) << c.text;
        if (a.is_ok()) {
            EXPECT_EQ(a.value(), b.value());
        } else {
            EXPECT_EQ(a.error().message, b.error().message);
            EXPECT_EQ(a.error().export_issue, b.error().export_issue);
        }
    }
}

}  // namespace
