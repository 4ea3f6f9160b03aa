/*
 * Follows a citation style from the value a user gives to the loaded style and back.
 * csl_style_from_value sorts the value into a built-in row, a data source or an error;
 * csl_style_load then fetches the style and reports deprecated names to the engine's sink;
 * csl_source_into_value turns a loaded field into a value again. CslLoadTest supplies the loader
 * with a world whose files are placed there by the test. The remaining tests cover equality,
 * message texts and the list of names offered for the argument.
 */
#include <gtest/gtest.h>

#include "element_test_support.hpp"
#include "file_world.hpp"
#include "morla_library/casts.hpp"
#include "morla_library/foundations/runtime/path.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/model/bibliography/styles.hpp"
#include "platform_csl/catalogue.hpp"

namespace {

using namespace morla_library::model::bibliography;
using morla_library::foundations::Str;
using morla_library::foundations::args::Spanned;
using morla_library::loading::Bytes;
using morla_library::loading::DataInput;
using morla_syntax::path::PathRoot;
using morla_syntax::path::RootedPath;

// Copies byte by byte without decoding, so the invalid UTF-8 case reaches the loader unchanged.
Bytes bytes_of(std::string_view s) { return Bytes(std::vector<std::uint8_t>(s.begin(), s.end())); }

RootedPath project_path(std::string_view p) {
    return RootedPath{PathRoot::project(), morla_syntax::path::vpath_new(p).value()};
}
// The raw form of this id is the key in the world's file table. The path must be written as the
// loader will resolve it, with the leading slash: the style given as `a.csl` is looked up as
// `/a.csl`.
morla_syntax::path::PathId intern(std::string_view p) {
    return morla_syntax::path::path_id_intern(project_path(p)).value();
}

const char kSmallStyle[] = R"(<style xmlns="http://purl.org/net/xbiblio/csl" version="1.0">
<info><title>Small</title></info>
<citation><layout><text variable="title"/></layout></citation>
</style>)";

// Success gives a fixed text, so a value accepted by mistake shows up as a mismatch in the
// comparison and no error is read from a good result.
std::string message_of(const morla_library::diag::HintedResult<CslSource>& r) {
    return r ? std::string("(ok)") : std::string(r.error().message().view());
}

// Only for sources already known to be built in: std::get throws if the source holds data.
std::size_t builtin_row(const CslSource& s) { return std::get<CslSource::Builtin>(s.from).style.index; }

TEST(CitationStyles, NamesAndFilesFromValues) {
    // The loop picks one of three outcomes. With a row, `deprecation` is the expected warning, and
    // null means none; with `data`, the string must be kept as a path; otherwise `deprecation`
    // holds the expected error.
    struct Case {
        const char* given;
        std::optional<std::size_t> row;  // none: a data source
        const char* deprecation;         // or the error when `row` is none and `data` is false
        bool data = false;
    };
    // Known names come in full and short forms that share a row, such as 46 for both IEEE names,
    // and case matters. Other strings count as a path only if the last component has an extension,
    // which may be empty. In `a.b/style` the dot belongs to the directory and `.csl` has only a
    // leading dot, so both are unknown styles, while `apa.` and `x.csl/` are taken as paths.
    const Case cases[] = {
        {"ieee", 46, nullptr},
        {"institute-of-electrical-and-electronics-engineers", 46, nullptr},
        {"apa", 11, nullptr},
        {"alphanumeric", 0, nullptr},
        {"deutsche-gesellschaft-für-psychologie", 32, nullptr},
        {"mla-8", 53, "style `mla-8` has been deprecated in favor of `modern-language-association`"},
        {"chicago-fullnotes", 26,
         "style `chicago-fullnotes` has been deprecated in favor of `chicago-notes`"},
        {"vancouver", 56, "style `vancouver` has been deprecated in favor of `nlm-citation-sequence`"},
        {"council-of-science-editors-author-date", 30,
         "style `council-of-science-editors-author-date` has been deprecated in favor of `cse-name-year`"},
        {"IEEE", std::nullopt, "unknown style: IEEE"},
        {"my-style", std::nullopt, "unknown style: my-style"},
        {".csl", std::nullopt, "unknown style: .csl"},
        {"a.b/style", std::nullopt, "unknown style: a.b/style"},
        {"..", std::nullopt, "unknown style: .."},
        {"my-style.csl", std::nullopt, nullptr, true},
        {"styles/x.csl", std::nullopt, nullptr, true},
        {"apa.", std::nullopt, nullptr, true},
        {"x.csl/", std::nullopt, nullptr, true},
    };
    for (const Case& c : cases) {
        auto r = csl_style_from_value(Value::from_str(c.given));
        if (c.row) {
            ASSERT_TRUE(r) << c.given << ": " << message_of(r);
            EXPECT_EQ(builtin_row(*r), *c.row) << c.given;
            const auto& dep = std::get<CslSource::Builtin>(r->from).deprecation;
            EXPECT_EQ(dep ? std::string(dep->view()) : std::string(), c.deprecation ? c.deprecation : "")
                << c.given;
        } else if (c.data) {
            // No file of that name is set up anywhere, yet this succeeds: the string is only
            // classified here, and a missing file becomes an error when the style is loaded.
            ASSERT_TRUE(r) << c.given << ": " << message_of(r);
            const auto* input = std::get_if<DataInput>(&r->from);
            ASSERT_TRUE(input && std::holds_alternative<Str>(*input)) << c.given;
            EXPECT_EQ(std::get<Str>(*input).view(), c.given);
        } else {
            EXPECT_EQ(message_of(r), c.deprecation) << c.given;
        }
    }
    // Every deprecated name resolves to a row.
    for (const char* name :
         {"mla-8", "vancouver", "chicago-fullnotes", "vancouver-superscript", "council-of-science-editors",
          "modern-language-association-8", "modern-humanities-research-association",
          "council-of-science-editors-author-date"}) {
        auto r = csl_style_from_value(Value::from_str(name));
        ASSERT_TRUE(r) << name;
        EXPECT_TRUE(std::get<CslSource::Builtin>(r->from).deprecation) << name;
    }
    // Bytes are data; an integer or an array is no style.
    auto bytes = csl_style_from_value(Value::from_bytes(bytes_of(kSmallStyle)));
    ASSERT_TRUE(bytes);
    // Bytes keep their own type inside the data source, apart from strings, which are paths to
    // read.
    EXPECT_TRUE(std::holds_alternative<Bytes>(std::get<DataInput>(bytes->from)));
    EXPECT_NE(message_of(csl_style_from_value(Value::from_int(3))).find("found integer"), std::string::npos)
        << message_of(csl_style_from_value(Value::from_int(3)));
    EXPECT_NE(message_of(csl_style_from_value(Value::from_array({}))).find("found array"), std::string::npos);
}

// `world` is declared before `t`, so it is destroyed after the engine that was given access to it.
class CslLoadTest : public ::testing::Test {
protected:
    test_world::FileWorld world;
    element_test::TestEngine t;
    // Stands for the place of the style argument in the source. The deprecation warning must carry
    // this same span.
    morla_syntax::Span arg = morla_syntax::span::span_from_number(intern("/main.mrl"), 40);

    // Tests add files to `world` only after this has run, and the loader still finds them, so the
    // tracked world has to refer to this object and not to a copy.
    void SetUp() override { t.engine.world = morla_library::engine::TrackedWorld(world); }

    // Runs both stages, parsing the value and loading the source. `given` must be a string that
    // the first stage accepts, because its value is taken straight afterwards.
    morla_library::diag::SourceResult<CslStyleField> load(const char* given) {
        auto source = csl_style_from_value(Value::from_str(given));
        EXPECT_TRUE(source) << given;
        return csl_style_load(t.engine, Spanned<CslSource>{std::move(source).value(), arg});
    }
    // Skips the first stage and builds the data source directly, so only the loading of the
    // content is under test.
    morla_library::diag::SourceResult<CslStyleField> load_bytes(std::string_view data) {
        return csl_style_load(t.engine, Spanned<CslSource>{CslSource{DataInput(bytes_of(data))}, arg});
    }
};

TEST_F(CslLoadTest, BuiltinStylesAreSharedAndDeprecatedNamesWarnOnce) {
    auto a = load("ieee");
    auto b = load("institute-of-electrical-and-electronics-engineers");
    ASSERT_TRUE(a && b);
    // The full name and its alias must yield one shared style object; equal copies would not pass
    // the pointer comparison.
    EXPECT_TRUE(a->derived.ptr_eq(b->derived));
    EXPECT_EQ(a->derived.style().info.title, "IEEE");
    // Neither name is deprecated. The count of one warning further down relies on the sink still
    // being empty here.
    EXPECT_TRUE(t.sink.warnings().empty());

    // Three loads of the same name at the same span leave a single warning, so repeats of an
    // identical message are dropped.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(load("mla-8"));
    ASSERT_EQ(t.sink.warnings().size(), 1u);
    EXPECT_EQ(t.sink.warnings()[0].message.view(),
              "style `mla-8` has been deprecated in favor of `modern-language-association`");
    EXPECT_EQ(t.sink.warnings()[0].span.span, arg);
}

TEST_F(CslLoadTest, FilesAndBytes) {
    world.files.emplace(intern("/a.csl").raw(), bytes_of(kSmallStyle));
    world.files.emplace(intern("/b/copy.csl").raw(), bytes_of(kSmallStyle));
    auto a = load("a.csl");
    auto b = load("b/copy.csl");
    ASSERT_TRUE(a && b) << (a ? "" : a.error()[0].message.view());
    // Same content, same style; the sources differ.
    EXPECT_EQ(a->derived, b->derived);
    // Comparing whole fields takes the source into account, so two paths with identical content
    // differ, while loading `a.csl` twice gives equal fields.
    EXPECT_FALSE(*a == *b);
    EXPECT_TRUE(*a == *load("a.csl"));
    EXPECT_EQ(a->derived.style().info.title, "Small");
    auto inline_bytes = load_bytes(kSmallStyle);
    ASSERT_TRUE(inline_bytes);
    // Styles compare by content alone, so bytes given directly match the same bytes read from a
    // file.
    EXPECT_EQ(inline_bytes->derived, a->derived);
    // A style from data never equals a built-in one.
    EXPECT_FALSE(a->derived == default_csl_style().derived);

    auto missing = load("missing.csl");
    ASSERT_FALSE(missing);
    EXPECT_NE(std::string(missing.error()[0].message.view()).find("file not found"), std::string::npos);

    // The byte 0xff never occurs in UTF-8, so this fails at the conversion to text and not as
    // malformed XML. The general message and the specific reason are checked separately.
    auto not_utf8 = load_bytes("<style>\xff</style>");
    ASSERT_FALSE(not_utf8);
    EXPECT_NE(std::string(not_utf8.error()[0].message.view()).find("failed to convert to string"),
              std::string::npos)
        << not_utf8.error()[0].message.view();
    EXPECT_NE(std::string(not_utf8.error()[0].message.view()).find("file is not valid UTF-8"),
              std::string::npos);

    // Well-formed XML, so the failure comes from the name of the root element. The message wraps
    // the parser's reason, including its line number, in the general load error.
    auto not_csl = load_bytes("<data><x/></data>");
    ASSERT_FALSE(not_csl);
    EXPECT_NE(std::string(not_csl.error()[0].message.view())
                  .find("failed to load CSL style (line 1: the root element is `data`, not `style`)"),
              std::string::npos)
        << not_csl.error()[0].message.view();
}

TEST(CitationStyles, ReadBackEqualityAndTexts) {
    // Pairs a parsed name with the style of its row, without an engine. The row is read before the
    // source is moved into the field.
    auto field = [](const char* name) {
        CslSource s = csl_style_from_value(Value::from_str(name)).value();
        const std::size_t row = builtin_row(s);
        return CslStyleField{std::move(s), csl_style_from_builtin(BuiltinStyle{row})};
    };
    // For these names the value read back follows the row and not the name given: the long IEEE
    // name returns as `ieee`. It can even be a name that warns when given, as `mla` returns as
    // `mla-8`.
    for (auto [given, back] : {std::pair{"ieee", "ieee"},
                               {"institute-of-electrical-and-electronics-engineers", "ieee"},
                               {"apa", "apa"},
                               {"mla", "mla-8"},
                               {"chicago-notes", "chicago-fullnotes"},
                               {"alphanumeric", "alphanumeric"}}) {
        EXPECT_EQ(csl_source_into_value(field(given)).as_str().view(), back) << given;
    }
    // The derived style is only a filler here. The value read back and the message at the end both
    // come from the source, which is the path.
    const CslStyleField path{CslSource{DataInput(Str("x.csl"))}, default_csl_style().derived};
    EXPECT_EQ(csl_source_into_value(path).as_str().view(), "x.csl");

    // Equal rows without and with a deprecation message differ.
    EXPECT_TRUE(field("mla") == field("modern-language-association"));
    EXPECT_FALSE(field("mla") == field("mla-8"));
    EXPECT_TRUE(field("mla-8") == field("mla-8"));

    EXPECT_EQ(builtin_row(default_csl_style().source), 46u);
    EXPECT_EQ(csl_source_into_value(default_csl_style()).as_str().view(), "ieee");
    // Both calls must return the same object, not two equal ones.
    EXPECT_EQ(&default_csl_style(), &default_csl_style());

    EXPECT_EQ(csl_not_for_bibliographies(field("ieee").source).view(),
              "CSL style \"IEEE Reference Guide version 11.29.2023\" is not suitable for bibliographies");
    // A built-in style is quoted by its full title, while a style from a path is not named at all,
    // not even by that path.
    EXPECT_EQ(csl_not_for_bibliographies(path.source).view(), "CSL style is not suitable for bibliographies");
}

TEST(CitationStyles, NamesAndTheirDocumentation) {
    const auto names = builtin_style_names();
    // The list holds an entry for each name of each row, aliases included, so the expected length
    // is the sum over the rows and not their number.
    std::size_t expected = 0;
    for (const auto& row : platform_csl::builtin_styles()) expected += row.names.size();
    ASSERT_EQ(names.size(), expected);
    EXPECT_EQ(names[0].name, "alphanumeric");
    EXPECT_EQ(names[0].docs, "Alphanumeric");
    // Without this flag the loop would pass unnoticed if `ieee` were missing from the list.
    bool saw_alias = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].name != "ieee") continue;
        saw_alias = true;
        // The full name comes directly before its alias, and the alias's documentation refers back
        // to it. Reading i - 1 is in range because the first entry is `alphanumeric`.
        EXPECT_EQ(names[i - 1].name, "institute-of-electrical-and-electronics-engineers");
        EXPECT_EQ(names[i - 1].docs, "IEEE Reference Guide version 11.29.2023");
        EXPECT_EQ(names[i].docs, "A short alias of `institute-of-electrical-and-electronics-engineers`");
    }
    EXPECT_TRUE(saw_alias);
    const auto& info = csl_source_input_info();
    // Three other entries come before the names, so name k is item k + 3 and the first name is
    // item 3.
    ASSERT_EQ(info.items().size(), 3 + names.size());
    EXPECT_EQ(info.items()[3].value().as_str().view(), "alphanumeric");
    EXPECT_EQ(info.items()[3].docs(), "Alphanumeric");
    EXPECT_EQ(&info, &csl_source_input_info());
    // The casts of the `style` fields describe the same, `cite` with auto last.
    using namespace morla_library::foundations::args;
    EXPECT_EQ(BibliographyStyleCast::input(), info);
    const auto cite = CiteStyleCast::input();
    // The extra entry goes at the end, so the positions of the others stay as they are in the
    // shared description.
    ASSERT_EQ(cite.items().size(), info.items().size() + 1);
    EXPECT_EQ(cite.items().back().type_record().name, "auto");
}

}  // namespace
