// Enumeration settings cast from strings, and the code casts.
#include "morla_library/foundations/value/enums.hpp"

#include <gtest/gtest.h>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_syntax/math_class.hpp"
#include "native_test_support.hpp"

namespace {

using namespace morla_library::foundations;
using namespace morla_library::foundations::enums;
using morla_library::diag::HintedResult;

using native_test::I;
using native_test::S;
using native_test::Sym;

// A success reads as "ok", so a cast that wrongly succeeds fails the text comparison instead of
// reaching error() on a result that has none. The template lets one helper serve enum indexes,
// edges, formats, codes and math classes.
template <class T>
std::string message_of(const HintedResult<T>& r) {
    return r.is_err() ? r.error().message().to_string() : "ok";
}

TEST(EnumsTest, CastsNamesToVariants) {
    EXPECT_EQ(enum_from_value<Linebreaks>(S("optimized")).value(), Linebreaks::Optimized);
    EXPECT_EQ(enum_from_value<Linebreaks>(S("simple")).value(), Linebreaks::Simple);
    // The word break in an enumerator becomes a hyphen in the string: OldStyle is "old-style" and
    // EvenOdd is "even-odd". The last two checks go the other way, from variant to name.
    EXPECT_EQ(enum_from_value<NumberType>(S("old-style")).value(), NumberType::OldStyle);
    EXPECT_EQ(enum_from_value<FillRule>(S("even-odd")).value(), FillRule::EvenOdd);
    EXPECT_EQ(enum_from_value<CiteForm>(S("year")).value(), CiteForm::Year);
    EXPECT_EQ(enum_from_value<morla_library::visualize::LineJoin>(S("bevel")).value(),
              morla_library::visualize::LineJoin::Bevel);
    EXPECT_EQ(enum_from_value<cast::TopEdgeMetric>(S("x-height")).value(), cast::TopEdgeMetric::XHeight);
    EXPECT_EQ(enum_name(PixelEncoding::Lumaa8), "lumaa8");
    EXPECT_EQ(enum_name(AttachmentRelationship::Supplement), "supplement");
}

TEST(EnumsTest, ErrorsListTheNamesInOrder) {
    // The results are enum indexes of type std::uint8_t and not the enums themselves, so rows for
    // different enums fit in one array. The casts run while the array is initialised; the loop at
    // the end just compares messages.
    struct Case {
        HintedResult<std::uint8_t> result;
        const char* message;
    } cases[] = {
        {enum_index_from_value(I(5), enum_entries<Linebreaks>()),
         "expected \"simple\" or \"optimized\", found integer"},
        // A string that names nothing gets no found part; the match is case-sensitive.
        {enum_index_from_value(S("fast"), enum_entries<Linebreaks>()),
         "expected \"simple\" or \"optimized\""},
        {enum_index_from_value(S("Optimized"), enum_entries<Linebreaks>()),
         "expected \"simple\" or \"optimized\""},
        {enum_index_from_value(I(1), enum_entries<PageParity>()),
         "expected \"even\" or \"odd\", found integer"},
        {enum_index_from_value(Value::from_bool(true), enum_entries<CiteForm>()),
         "expected \"normal\", \"prose\", \"full\", \"author\", or \"year\", found boolean"},
        // A symbol is not a string here, even when its text is a name.
        {enum_index_from_value(Sym(U'x'), enum_entries<FracStyle>()),
         "expected \"vertical\", \"skewed\", or \"horizontal\", found symbol"},
        {enum_index_from_value(Value::none(), enum_entries<PixelEncoding>()),
         "expected \"rgb8\", \"rgba8\", \"luma8\", or \"lumaa8\", found none"},
    };
    for (const Case& c : cases) EXPECT_EQ(message_of(c.result), c.message);
}

TEST(EnumsTest, AcceptedDescriptionCarriesTheDocs) {
    cast::AcceptedTypes a = enum_accepted<RefForm>();
    ASSERT_TRUE(a.is_union());
    // The description is a union with one item per name, in the order of the names. The size is
    // asserted first because the checks below index items 0 and 1.
    ASSERT_EQ(a.items().size(), 2u);
    EXPECT_EQ(a.items()[0].value().as_str().view(), "normal");
    EXPECT_EQ(a.items()[1].value().as_str().view(), "page");
    EXPECT_FALSE(a.items()[1].docs().empty());
    // Every table has distinct names.
    for (auto entries : {enum_entries<Linebreaks>(), enum_entries<ExchangeFormat>(), enum_entries<Target>(),
                         enum_entries<RelativeTo>(), enum_entries<CurveCloseMode>()}) {
        // j starts above i, so three names give the pairs 0-1, 0-2 and 1-2, and no name is
        // compared with itself. Two equal names would leave it open which variant a string means.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            for (std::size_t j = i + 1; j < entries.size(); ++j) EXPECT_NE(entries[i].name, entries[j].name);
            EXPECT_FALSE(entries[i].docs.empty());
        }
    }
}

TEST(EnumsTest, BottomEdgeTakesAMetricOrALength) {
    auto metric = bottom_edge_from_value(S("descender"));
    ASSERT_TRUE(metric.is_ok());
    // std::get throws if the result holds a length instead, so this line checks the alternative as
    // well as the metric.
    EXPECT_EQ(std::get<BottomEdgeMetric>(metric.value()), BottomEdgeMetric::Descender);
    morla_library::layout::Length len{morla_library::layout::Abs::pt(2.0), morla_library::layout::Em(0.0)};
    auto length = bottom_edge_from_value(Value::from_length(len));
    ASSERT_TRUE(length.is_ok());
    EXPECT_TRUE(std::holds_alternative<morla_library::layout::Length>(length.value()));
    // Names that a string may take are quoted, and the type accepted besides them comes bare at
    // the end. As with the plain enums, an unknown string gets no found part while an integer
    // does.
    EXPECT_EQ(message_of(bottom_edge_from_value(S("top"))),
              "expected \"baseline\", \"descender\", \"bounds\", or length");
    EXPECT_EQ(message_of(bottom_edge_from_value(I(1))),
              "expected \"baseline\", \"descender\", \"bounds\", or length, found integer");
}

TEST(EnumsTest, ExportFormat) {
    // HTML is asked for with is_html, while the page-based formats are told apart by the paged
    // field. The error message still lists both kinds together, with "html" last.
    EXPECT_TRUE(export_format_from_value(S("html")).value().is_html());
    EXPECT_EQ(export_format_from_value(S("png")).value().paged, PagedFormat::Png);
    EXPECT_EQ(message_of(export_format_from_value(S("docx"))),
              "expected \"pdf\", \"png\", \"svg\", or \"html\"");
    EXPECT_EQ(message_of(export_format_from_value(I(0))),
              "expected \"pdf\", \"png\", \"svg\", or \"html\", found integer");
}

TEST(EnumsTest, ScriptAndRegionCodes) {
    // Script codes are stored in lower case, whatever the input. Region codes further down go the
    // other way and are stored in upper case.
    EXPECT_EQ(writing_script_from_value(S("LATN")).value().as_str(), "latn");
    EXPECT_EQ(writing_script_from_value(S("math")).value().as_str(), "math");
    // A three-letter code is filled up with a space in code[3], and as_str leaves that filler out.
    // It does not trim other spaces: in "1_ " below, the space in third place belongs to the text
    // and comes back.
    WritingScript three = writing_script_from_value(S("Lat")).value();
    EXPECT_EQ(three.as_str(), "lat");
    EXPECT_EQ(three.code[3], ' ');
    // Any three or four ASCII characters are taken.
    EXPECT_EQ(writing_script_from_value(S("1_ ")).value().as_str(), "1_ ");

    const char* script_msg = "expected three or four letter script code (ISO 15924 or 'math')";
    EXPECT_EQ(message_of(writing_script_from_value(S("la"))), script_msg);
    EXPECT_EQ(message_of(writing_script_from_value(S("latin"))), script_msg);
    EXPECT_EQ(message_of(writing_script_from_value(S("l\xC3\xA9"))), script_msg);  // 3 bytes, not ASCII
    EXPECT_EQ(message_of(writing_script_from_value(I(1))), "expected string, found integer");

    EXPECT_EQ(region_from_value(S("us")).value().as_str(), "US");
    EXPECT_EQ(region_from_value(S("De")).value().as_str(), "DE");
    const char* region_msg = "expected two letter region code (ISO 3166-1 alpha-2)";
    EXPECT_EQ(message_of(region_from_value(S("usa"))), region_msg);
    // One accented letter takes two bytes, the right length for a region, and is still refused.
    // The check is therefore for ASCII as well as for the length.
    EXPECT_EQ(message_of(region_from_value(S("\xC3\xA9"))), region_msg);
    EXPECT_EQ(message_of(region_from_value(Value::none())), "expected string, found none");
}

// The plain enum casts above refuse a symbol by its type, ending in "found symbol". Using one path
// for both kinds of cast would change one of the two messages.
TEST(EnumsTest, CodeCastsAcceptSymbols) {
    symbol::Symbol sym = symbol::Symbol::single(U'x');
    // A one-character symbol is too short for either code, but it is read as
    // text (the code message, not the type error).
    EXPECT_EQ(message_of(region_from_value(Value::from_symbol(sym))),
              "expected two letter region code (ISO 3166-1 alpha-2)");
}

TEST(EnumsTest, CastTraitWorksWithTheArgumentFamily) {
    args::Args a(morla_syntax::Span(7));
    // Span 7 belongs to the argument list and span 9 to the single argument. Keeping them apart
    // lets the failing half show where the error points: its last check expects 9.
    a.push_named("to", morla_syntax::Span(9), S("odd"));
    auto r = args::take_named<args::PageParityCast>(a, "to");
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r.value(), PageParity::Odd);

    args::Args b(morla_syntax::Span(7));
    b.push_named("to", morla_syntax::Span(9), S("left"));
    auto e = args::take_named<args::PageParityCast>(b, "to");
    ASSERT_TRUE(e.is_err());
    // take_named returns a list of located errors, and the text of the cast passes through
    // unchanged. "left" is a string, so there is no found part.
    EXPECT_EQ(e.error()[0].message, "expected \"even\" or \"odd\"");
    EXPECT_EQ(e.error()[0].span.span, morla_syntax::Span(9));
}

}  // namespace

namespace {

TEST(EnumsTest, MathClassesTakeTenNamesAndReadBackFifteen) {
    using morla_syntax::MathClass;
    EXPECT_EQ(math_class_from_value(S("relation")).value(), MathClass::Relation);
    EXPECT_EQ(math_class_from_value(S("vary")).value(), MathClass::Vary);
    EXPECT_EQ(math_class_from_value(S("punctuation")).value(), MathClass::Punctuation);
    // This is the message for a string that is no accepted name. The integer case below reuses it
    // and appends its found part.
    const char* ten =
        "expected \"normal\", \"punctuation\", \"opening\", \"closing\", \"fence\", \"large\", \"relation\", "
        "\"unary\", \"binary\", or \"vary\"";
    // The engine's own classes and a wrong case are no input.
    for (const char* name : {"space", "special", "glyph-part", "alphabetic", "Large", ""})
        EXPECT_EQ(message_of(math_class_from_value(S(name))), ten) << name;
    EXPECT_EQ(message_of(math_class_from_value(I(1))), std::string(ten) + ", found integer");
    EXPECT_FALSE(math_class_admits(Sym(U'x')));
    EXPECT_TRUE(args::MathClassCast::admits(S("large")));
    // Counting from 0 in the order of the message above, item 5 is "large".
    EXPECT_FALSE(math_class_accepted().items()[5].docs().empty());
    // Names can be read from more classes than can be given: the loop above shows the cast
    // refusing "glyph-part" and "special", yet both have a name to print.
    EXPECT_EQ(math_class_name(MathClass::GlyphPart), "glyph-part");
    EXPECT_EQ(math_class_name(MathClass::Special), "special");
    EXPECT_EQ(math_class_name(MathClass::Normal), "normal");
}

}  // namespace
