/*
 * Checks convert options two ways and pins what each check answers. The record check stops at the
 * first problem and returns one English sentence in points, while the panel check returns a list
 * of field, message key and values in the unit it was asked for. Tests change one default record
 * at a time and often put the same record through both, so the differences between the two show
 * side by side. The later tests cover the option types themselves: defaults, what survives as
 * saved defaults, equality, and the names and order of enum variants.
 */
#include "dorvex_core/options_check.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace {

using namespace dorvex_core;
using test_support::repeat;
using namespace dorvex_core::options;
using options_check::field_issues;
using options_check::OptionField;
using options_check::OptionIssue;
using options_check::validate_options;
using page::Unit;

// NaN compares false with any number, so a check written only as "below min or above max" would
// let it through. That is why it is tried on page sides, margins and body size.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Folds success and failure into one string, so a single comparison covers both and a failed test
// prints the message it got.
std::string refusal(const ConvertOptions& o) {
    auto r = validate_options(o);
    return r.is_ok() ? std::string("ok") : r.error();
}

// Sides are in points. Everything else stays at its default, including the margins, which matters
// for very small pages.
ConvertOptions with_page(double w, double h) {
    ConvertOptions o;
    o.page_size = PageSize::custom(w, h);
    return o;
}

TEST(OptionsCheck, DefaultsPass) {
    const ConvertOptions o;
    EXPECT_EQ(refusal(o), "ok");
    EXPECT_TRUE(field_issues(o, Unit::Inch).empty());
}

TEST(OptionsCheck, CustomPageTooNarrow) {
    const ConvertOptions o = with_page(50, 792);
    EXPECT_EQ(refusal(o), "custom page size 50 × 792 pt is outside 72–14400 pt");
    // The bounds are the same 72 and 14400 pt, turned into the panel's unit and sent as text: 72 /
    // 72 = 1 in and 14400 / 72 = 200 in. Only the width is named, since 792 is within range.
    EXPECT_EQ(
        field_issues(o, Unit::Inch),
        (std::vector<OptionIssue>{{OptionField::PageWidth, "page_side_in", {{"min", "1"}, {"max", "200"}}}}));
    // In millimetres the bounds are 1 × 25.4 and 200 × 25.4 = 5080.
    EXPECT_EQ(field_issues(o, Unit::Mm),
              (std::vector<OptionIssue>{
                  {OptionField::PageWidth, "page_side_mm", {{"min", "25.4"}, {"max", "5080"}}}}));
    // One bad side is enough to refuse the page, and the message still prints both.
    EXPECT_EQ(refusal(with_page(612.5, NaN)), "custom page size 612.5 × NaN pt is outside 72–14400 pt");
    EXPECT_EQ(refusal(with_page(Inf, 792)), "custom page size inf × 792 pt is outside 72–14400 pt");
    // Infinity counts as not a number for the panel and carries no bounds, whereas 14401 is a real
    // number one point too large and does. Both sides are reported, width first.
    EXPECT_EQ(field_issues(with_page(Inf, 14401), Unit::Inch),
              (std::vector<OptionIssue>{
                  {OptionField::PageWidth, "not_a_number", {}},
                  {OptionField::PageHeight, "page_side_in", {{"min", "1"}, {"max", "200"}}}}));
    // Both limits are inclusive. The margins have to be zero here: the default ones take 144 pt
    // across, more than a 72 pt wide page has, and the room check would refuse it.
    ConvertOptions edge = with_page(72, 14400);
    edge.margins = Margins::custom(0, 0, 0, 0);
    EXPECT_EQ(refusal(edge), "ok");
}

TEST(OptionsCheck, MarginsLeaveTooLittleRoom) {
    ConvertOptions o;
    // The order is top, right, bottom, left. On Letter the sides leave 612 − 600 = 12 pt, under
    // the 72 pt minimum, and both margins of the pair are blamed.
    o.margins = Margins::custom(72, 300, 72, 300);
    EXPECT_EQ(refusal(o), "margins leave less than 1 in for content");
    const std::map<std::string, std::string> min_in{{"min", "1"}};
    EXPECT_EQ(field_issues(o, Unit::Inch),
              (std::vector<OptionIssue>{{OptionField::MarginLeft, "margin_room_in", min_in},
                                        {OptionField::MarginRight, "margin_room_in", min_in}}));

    // Upright it fits; turned, 400 − 340 leaves less than 72.
    ConvertOptions tall = with_page(400, 1000);
    // Top and bottom add up to 340: upright, 1000 − 340 = 660 is plenty. No orientation is set, so
    // the room check has to hold for the turned page as well.
    tall.margins = Margins::custom(170, 36, 170, 36);
    EXPECT_EQ(refusal(tall), "margins leave less than 1 in for content");
    const std::map<std::string, std::string> min_mm{{"min", "25.4"}};
    EXPECT_EQ(field_issues(tall, Unit::Mm),
              (std::vector<OptionIssue>{{OptionField::MarginTop, "margin_room_mm", min_mm},
                                        {OptionField::MarginBottom, "margin_room_mm", min_mm}}));
}

TEST(OptionsCheck, MarginSigns) {
    ConvertOptions o;
    // Negative zero equals zero in a comparison, so it passes; a test of the sign bit would refuse
    // it.
    o.margins = Margins::custom(-0.0, 72, 72, 72);
    EXPECT_EQ(refusal(o), "ok");
    EXPECT_TRUE(field_issues(o, Unit::Inch).empty());

    o.margins = Margins::custom(72, -1, 72, 72);
    EXPECT_EQ(refusal(o), "margins must be 0 pt or more");
    EXPECT_EQ(field_issues(o, Unit::Inch),
              (std::vector<OptionIssue>{{OptionField::MarginRight, "margin_negative", {}}}));

    // Not a number: no room check follows, even with a huge other margin.
    o.margins = Margins::custom(72, 72, NaN, 5000);
    // The record check uses one sentence for negative and for NaN margins; only the panel tells
    // them apart.
    EXPECT_EQ(refusal(o), "margins must be 0 pt or more");
    EXPECT_EQ(field_issues(o, Unit::Inch),
              (std::vector<OptionIssue>{{OptionField::MarginBottom, "not_a_number", {}}}));
}

TEST(OptionsCheck, BodySize) {
    ConvertOptions o;
    // The upper limit itself is allowed.
    o.body_size_pt = 14;
    EXPECT_EQ(refusal(o), "ok");
    // The value is printed with its decimals. Rounded to 14, the message would claim that 14 lies
    // outside 9–14.
    o.body_size_pt = 14.01;
    EXPECT_EQ(refusal(o), "body size 14.01 pt is outside 9–14 pt");
    EXPECT_EQ(field_issues(o, Unit::Inch),
              (std::vector<OptionIssue>{{OptionField::BodySize, "body_size", {}}}));
    o.body_size_pt = NaN;
    EXPECT_EQ(refusal(o), "body size NaN pt is outside 9–14 pt");
    EXPECT_EQ(field_issues(o, Unit::Inch),
              (std::vector<OptionIssue>{{OptionField::BodySize, "not_a_number", {}}}));
}

TEST(OptionsCheck, TextLengths) {
    ConvertOptions o;
    o.title = repeat("t", 300);
    EXPECT_EQ(refusal(o), "ok");
    // Length is counted in code points: this title is 1200 bytes, or 600 UTF-16 units, yet counts
    // as 300 and just fits.
    o.title = repeat("\xF0\x9F\x98\x80", 300);  // four bytes each
    EXPECT_EQ(refusal(o), "ok");
    o.title = repeat("t", 301);
    EXPECT_EQ(refusal(o), "Title is longer than 300 characters");
    EXPECT_EQ(field_issues(o, Unit::Inch),
              (std::vector<OptionIssue>{{OptionField::Title, "too_long", {{"max", "300"}}}}));

    ConvertOptions w;
    // The limit applies to the text as typed, before trimming. These 41 spaces are refused
    // although the watermark they would draw is nothing at all.
    w.watermark = Watermark::custom(repeat(" ", 41));
    EXPECT_EQ(refusal(w), "Watermark is longer than 40 characters");
    EXPECT_EQ(w.watermark.text(test_support::fake_texts()), std::nullopt);

    // Every overrun is reported, in the fixed order; the record check names the first.
    ConvertOptions many;
    // Set in the reverse of the reported order, so the result can't simply follow the assignments.
    many.author = repeat("a", 201);
    many.footer.center = repeat("f", 121);
    many.header.left = repeat("h", 121);
    EXPECT_EQ(refusal(many), "HeaderLeft is longer than 120 characters");
    const auto over = options_check::text_overruns(many);
    ASSERT_EQ(over.size(), 3u);
    // The number in each pair is the limit for that field, not the length found.
    EXPECT_EQ(over[0], std::pair(OptionField::HeaderLeft, std::size_t{120}));
    EXPECT_EQ(over[1], std::pair(OptionField::FooterCenter, std::size_t{120}));
    EXPECT_EQ(over[2], std::pair(OptionField::Author, std::size_t{200}));
}

TEST(OptionsCheck, ChoicesFromFixedSets) {
    struct Case {
        // Lambdas without captures convert to plain function pointers, so a setter that needs a
        // captured value won't fit in this table.
        void (*set)(ConvertOptions&);
        std::string_view refusal;
    };
    // These are sets, not ranges: a tab width of 3 is refused though it lies between 2 and 4, and
    // a 3×3 sheet though 3×4 is allowed. Encoding names are matched with their case, so "utf-8"
    // fails where "UTF-8" passes.
    const Case cases[] = {
        {[](ConvertOptions& o) { o.encoding = EncodingChoice::named("utf-8"); }, "unknown encoding utf-8"},
        {[](ConvertOptions& o) { o.encoding = EncodingChoice::named("UTF-8"); }, "ok"},
        {[](ConvertOptions& o) { o.encoding = EncodingChoice::named("IBM866"); }, "ok"},
        {[](ConvertOptions& o) { o.tab_width = 3; }, "tab width 3 is not 2, 4 or 8"},
        {[](ConvertOptions& o) { o.tab_width = 8; }, "ok"},
        {[](ConvertOptions& o) { o.image_layout = ImageLayout::contact_sheet(3, 3); },
         "contact sheet 3×3 is not 2×2, 2×3 or 3×4"},
        {[](ConvertOptions& o) { o.image_layout = ImageLayout::contact_sheet(2, 3); }, "ok"},
        {[](ConvertOptions& o) { o.lrc_stanza_gap_s = 5; }, "stanza gap 5 s is not 0, 2, 4 or 8"},
        {[](ConvertOptions& o) { o.lrc_stanza_gap_s = 0; }, "ok"},
        {[](ConvertOptions& o) { o.nb_output_max_lines = 100; },
         "long outputs 100 is not all (0), 50, 200 or 1000 lines"},
        {[](ConvertOptions& o) { o.nb_output_max_lines = 1000; }, "ok"},
    };
    for (const Case& c : cases) {
        ConvertOptions o;
        c.set(o);
        EXPECT_EQ(refusal(o), c.refusal);
    }
    // The panel leaves grids, labels and output lengths to the record check.
    ConvertOptions o;
    // The record check would refuse each of these three values, yet the panel stays silent about
    // them.
    o.encoding = EncodingChoice::named("x");
    o.image_layout = ImageLayout::contact_sheet(4, 4);
    o.nb_output_max_lines = 7;
    EXPECT_TRUE(field_issues(o, Unit::Mm).empty());
    // The three earlier bad values are still in the record, so this also shows that they add
    // nothing next to real panel issues.
    o.tab_width = 3;
    o.lrc_stanza_gap_s = 1;
    EXPECT_EQ(field_issues(o, Unit::Mm),
              (std::vector<OptionIssue>{{OptionField::TabWidth, "tab_width", {}},
                                        {OptionField::LrcStanzaGap, "lrc_stanza_gap", {}}}));
}

TEST(OptionsCheck, FirstProblemWins) {
    // Three faults at once: page, body size and tab width. The page is named first; once it is
    // mended the body size comes next, while the tab width of 0 still waits its turn.
    ConvertOptions o = with_page(10, 10);
    o.body_size_pt = 30;
    o.tab_width = 0;
    EXPECT_EQ(refusal(o), "custom page size 10 × 10 pt is outside 72–14400 pt");
    o.page_size = PageSize::A4;
    EXPECT_EQ(refusal(o), "body size 30 pt is outside 9–14 pt");
}

TEST(OptionsCheck, LengthInUnit) {
    using options_check::length_in_unit;
    // Input is in points. Trailing zeros are dropped, giving "1" rather than "1.00".
    EXPECT_EQ(length_in_unit(72, Unit::Inch), "1");
    EXPECT_EQ(length_in_unit(72, Unit::Mm), "25.4");
    EXPECT_EQ(length_in_unit(14400, Unit::Inch), "200");
    EXPECT_EQ(length_in_unit(14400, Unit::Mm), "5080");
    EXPECT_EQ(length_in_unit(522, Unit::Inch), "7.25");
    EXPECT_EQ(length_in_unit(0.5 * 72, Unit::Inch), "0.5");
    // An exact half goes to the even neighbour: 9 pt is 0.125 in.
    EXPECT_EQ(length_in_unit(9, Unit::Inch), "0.12");
    EXPECT_EQ(length_in_unit(0, Unit::Mm), "0");
}

// Other tests lean on these values. The page estimates, for example, assume Letter, Normal margins
// and 11 pt text, so changing a default here changes their numbers too.
TEST(Options, Defaults) {
    const ConvertOptions o;
    EXPECT_EQ(o.page_size.kind, PageSize::Letter);
    EXPECT_EQ(o.margins.kind, Margins::Normal);
    EXPECT_EQ(o.body_size_pt, 11.0);
    EXPECT_EQ(o.tab_width, 4);
    EXPECT_EQ(o.lrc_stanza_gap_s, 4);
    EXPECT_EQ(o.nb_output_max_lines, 200u);
    EXPECT_TRUE(o.row_stripes && o.key_column && o.nb_prompts && o.nb_respect_hidden);
    EXPECT_FALSE(o.title_from_filename || o.reduce_images || o.row_numbers || o.pdf_a || o.pdf_ua ||
                 o.skip_first_page_hf);
    EXPECT_FALSE(o.title.has_value() || o.author.has_value());
    EXPECT_EQ(o.header, HeaderFooter{});
    EXPECT_EQ(o.watermark.kind, Watermark::None);
    EXPECT_EQ(o.image_layout.kind, ImageLayout::OnePerPage);
    EXPECT_EQ(o.code_theme, CodeTheme::Color);
    EXPECT_EQ(o.date_style, DateStyle::Iso);
    EXPECT_EQ(o.data_view, DataView::Code);
    EXPECT_EQ(o.pdf_page_size, PdfPageSize::Original);
}

ConvertOptions with_title_and_author(std::string title, std::string author) {
    ConvertOptions o;
    o.title = std::move(title);
    o.author = std::move(author);
    return o;
}

// What belongs to a single document goes back to unset or Auto: title, encoding, reading mode and
// delimiter. Author, body size and margins carry over to the next one.
TEST(Options, AsDefaultsDropsPerFileChoices) {
    ConvertOptions o = with_title_and_author("Report", "Ana");
    o.encoding = EncodingChoice::named("windows-1252");
    o.read_as = ReadAs::Markdown;
    o.csv_delimiter = CsvDelimiter::Pipe;
    o.body_size_pt = 12;
    o.margins = Margins::Wide;
    const ConvertOptions d = o.as_defaults();
    EXPECT_FALSE(d.title.has_value());
    EXPECT_EQ(d.author, "Ana");
    EXPECT_EQ(d.encoding.kind, EncodingChoice::Auto);
    EXPECT_EQ(d.read_as, ReadAs::Auto);
    EXPECT_EQ(d.csv_delimiter, CsvDelimiter::Auto);
    EXPECT_EQ(d.body_size_pt, 12);
    EXPECT_EQ(d.margins, Margins(Margins::Wide));
}

TEST(Options, WatermarkText) {
    const Texts texts = test_support::fake_texts();
    EXPECT_EQ(Watermark(Watermark::None).text(texts), std::nullopt);
    EXPECT_EQ(Watermark(Watermark::Draft).text(texts), "DRAFT");
    EXPECT_EQ(Watermark(Watermark::Confidential).text(texts), "CONFIDENTIAL");
    EXPECT_EQ(Watermark(Watermark::Copy).text(texts), "COPY");
    // Trimming covers Unicode spaces such as U+3000 as well as tabs and blanks, and leaves the
    // spaces between words alone.
    EXPECT_EQ(Watermark::custom(" \t Do not copy\u3000 ").text(texts), "Do not copy");
    // Text that trims to nothing gives no watermark rather than an empty one.
    EXPECT_EQ(Watermark::custom("\u2003").text(texts), std::nullopt);
}

TEST(Options, Equality) {
    EXPECT_EQ(Margins(Margins::Narrow), Margins(Margins::Narrow));
    // The kind takes part in equality: Normal also means 72 pt on each side, but a custom record
    // with the same widths differs from it.
    EXPECT_NE(Margins(Margins::Normal), Margins::custom(72, 72, 72, 72));
    EXPECT_EQ(Margins::custom(1, 2, 3, 4), Margins::custom(1, 2, 3, 4));
    EXPECT_EQ(Margins::custom(0.0, 2, 3, 4), Margins::custom(-0.0, 2, 3, 4));
    // Margins compare as doubles do, so a record holding NaN is unequal even to its own copy.
    EXPECT_NE(Margins::custom(NaN, 2, 3, 4), Margins::custom(NaN, 2, 3, 4));
    EXPECT_EQ((HeaderFooter{"a", "{page}", ""}), (HeaderFooter{"a", "{page}", ""}));
    // Both look the same on screen, but the text is compared without Unicode normalisation.
    EXPECT_NE((HeaderFooter{"é", "", ""}), (HeaderFooter{"e\u0301", "", ""}));
}

TEST(Options, VariantsInDeclarationOrder) {
    // Hide is variant 0 of some enums and 1 of others; the name is the same.
    EXPECT_EQ(static_cast<int>(FrontMatter::Hide), 0);
    EXPECT_EQ(static_cast<int>(LrcTimestamps::Hide), 0);
    EXPECT_EQ(static_cast<int>(NbCode::Hide), 1);
    EXPECT_EQ(static_cast<int>(NbOutputs::Hide), 1);
    EXPECT_EQ(static_cast<int>(XmlPrefixes::Hide), 1);
    for (std::string_view n : {variant_name(FrontMatter::Hide), variant_name(NbCode::Hide),
                               variant_name(XmlPrefixes::Hide), variant_name(LrcTimestamps::Hide)})
        EXPECT_EQ(n, "Hide");

    // The argument only supplies the type. Casting 0 up to the count works as long as the variants
    // are numbered from 0 without gaps.
    auto names = [](auto e) {
        using E = decltype(e);
        std::vector<std::string_view> out;
        for (std::size_t i = 0; i < variant_count<E>(); ++i) out.push_back(variant_name(static_cast<E>(i)));
        return out;
    };
    using V = std::vector<std::string_view>;
    // The order matters beyond names: the page size picker test expects each entry's index to
    // equal its enum value, with Custom after the named sizes.
    EXPECT_EQ(names(PageSize::Kind{}),
              (V{"Letter", "A4", "Legal", "A3", "A5", "Tabloid", "Executive", "B5", "Custom"}));
    EXPECT_EQ(names(Margins::Kind{}), (V{"Narrow", "Normal", "Wide", "Custom"}));
    EXPECT_EQ(names(Orientation{}), (V{"Auto", "Portrait", "Landscape"}));
    EXPECT_EQ(names(AutoToggle{}), (V{"Auto", "On", "Off"}));
    EXPECT_EQ(names(PdfPageSize{}), (V{"Original", "FitToChosen"}));
    EXPECT_EQ(names(CsvDelimiter{}), (V{"Auto", "Comma", "Semicolon", "Tab", "Pipe"}));
    EXPECT_EQ(names(Watermark::Kind{}), (V{"None", "Draft", "Confidential", "Copy", "Custom"}));
    EXPECT_EQ(names(ImageLayout::Kind{}), (V{"OnePerPage", "ContactSheet"}));
    EXPECT_EQ(names(EncodingChoice::Kind{}), (V{"Auto", "Named"}));
    EXPECT_EQ(names(ImagePlacement{}), (V{"Fit", "Fill", "Original"}));
    EXPECT_EQ(names(LrcOrder{}), (V{"Time", "File"}));
    EXPECT_EQ(names(options_check::OptionField{}).size(), 18u);
    // The wire name is in snake case, while the variant name keeps its spelling from the code and
    // is the one shown in refusals such as "HeaderLeft is longer than 120 characters".
    EXPECT_EQ(options_check::wire_name(OptionField::LrcStanzaGap), "lrc_stanza_gap");
    EXPECT_EQ(variant_name(OptionField::HeaderCenter), "HeaderCenter");
}

}  // namespace
