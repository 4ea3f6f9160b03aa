// The core types' wire forms byte for byte, their readers' refusals, the
// type descriptions and the exported constants.
#include <cmath>

#include <gtest/gtest.h>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/engine_info.hpp"
#include "dorvex_core/i18n.hpp"
#include "dorvex_core/json/parse.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_core/naming/sanitize.hpp"
#include "dorvex_core/options.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_core/warning_view.hpp"
#include "dorvex_core/wire_constants.hpp"

namespace {

using namespace dorvex_core;
using json::to_json;
using options::ConvertOptions;
using page::PageSize;

// The text read as T through the wire's parser, or the message.
template <class T>
std::string read_message(std::string_view text) {
    // Syntax errors and refusals by the typed reader come back through the same string, and
    // success is the marker "(read)". A case therefore pins the message, not the stage that
    // produced it.
    auto value = json::parse(text);
    if (value.is_err()) return value.error();
    auto r = json::read<T>(*value);
    return r.is_ok() ? "(read)" : r.error();
}

// The adjoining raw strings form one line of JSON, compared byte for byte, so key order and number
// form count: 11.0 keeps its fraction while 4 has none. The description test below also takes its
// expected field order from this text.
constexpr std::string_view DEFAULT_OPTIONS =
    R"({"page_size":"Letter","orientation":"Auto","margins":"Normal","body_font":"Sans","body_size_pt":11.0,)"
    R"("page_numbers":"Auto","code_theme":"Color","title_from_filename":false,"md_front_matter":"Hide",)"
    R"("encoding":"Auto","text_style":"Auto","tab_width":4,"read_as":"Auto","image_placement":"Fit",)"
    R"("image_layout":"OnePerPage","image_caption":"None","reduce_images":false,"line_numbers":"Auto",)"
    R"("pretty_json":"Auto","table_header":"Auto","csv_delimiter":"Auto","row_stripes":true,)"
    R"("row_numbers":false,"key_column":true,"pdf_page_size":"Original","math":"Typeset","pdf_a":false,)"
    R"("pdf_ua":false,"watermark":"None","header":{"left":"","center":"","right":""},)"
    R"("footer":{"left":"","center":"","right":""},"skip_first_page_hf":false,"date_style":"Iso",)"
    R"("title":null,"author":null,"lrc_timestamps":"Hide","lrc_order":"Time","lrc_stanza_gap_s":4,)"
    R"("data_view":"Code","pretty_xml":"Auto","xml_prefixes":"Show","nb_code":"Show","nb_outputs":"Show",)"
    R"("nb_prompts":true,"nb_output_max_lines":200,"nb_respect_hidden":true})";

TEST(WireForms, DefaultOptions) {
    const std::string written = to_json(ConvertOptions{});
    EXPECT_EQ(written, DEFAULT_OPTIONS);
    // A second, independent parser confirms that the text is valid JSON and counts distinct keys,
    // so a key written twice would show up as a lower number.
    EXPECT_EQ(nlohmann::json::parse(written).size(), 46u);
    EXPECT_EQ(*ConvertOptions::deserialize(*json::parse(written)), ConvertOptions{});
}

TEST(WireForms, OptionValues) {
    // A choice without data is a bare string, and one with data is an object with a single member
    // named after it. NaN and infinity have no JSON form and become null, so such a size doesn't
    // survive a round trip. A blank watermark keeps its spaces.
    const std::pair<std::string, std::string_view> cases[] = {
        {to_json(PageSize::custom(612, 792)), R"({"Custom":{"w_pt":612.0,"h_pt":792.0}})"},
        {to_json(PageSize::custom(NAN, 792)), R"({"Custom":{"w_pt":null,"h_pt":792.0}})"},
        {to_json(PageSize::custom(612, INFINITY)), R"({"Custom":{"w_pt":612.0,"h_pt":null}})"},
        {to_json(PageSize(PageSize::A4)), R"("A4")"},
        {to_json(page::Margins::custom(72, 72, 72, 72)),
         R"({"Custom":{"top":72.0,"right":72.0,"bottom":72.0,"left":72.0}})"},
        {to_json(options::ImageLayout::contact_sheet(4, 4)), R"({"ContactSheet":{"cols":4,"rows":4}})"},
        {to_json(options::EncodingChoice::named("windows-1252")), R"({"Named":"windows-1252"})"},
        {to_json(options::Watermark::custom("   ")), R"({"Custom":"   "})"},
        {to_json(options::Watermark(options::Watermark::Draft)), R"("Draft")"},
        {to_json(options::HeaderFooter{"", "{page}", ""}), R"({"left":"","center":"{page}","right":""})"},
        {to_json(options::NbCode::Hide), R"("Hide")"},
        {to_json(page::Unit::Mm), R"("Mm")"},
    };
    for (const auto& [written, want] : cases) EXPECT_EQ(written, want);

    ConvertOptions o;
    o.body_size_pt = 10.5;
    // An empty title is written as "", distinct from the null of an unset one.
    o.title = "";
    o.author = "Ana \x1f\x7f";
    const std::string text = to_json(o);
    EXPECT_NE(text.find(R"("body_size_pt":10.5,)"), std::string::npos);
    // The expected text is split because a raw string can't express the 0x7F byte; the second
    // piece is an ordinary literal.
    EXPECT_NE(text.find(R"("title":"","author":"Ana \u001f)"
                        "\x7f\""),
              std::string::npos)
        << text;
    // Read back equal through the wire.
    o.page_size = PageSize::custom(1e16, 1.5e-7);
    // A quote, a backslash and a control character in one string exercise each kind of escape on
    // the way out and back.
    o.watermark = options::Watermark::custom("\"q\" \\ \x01");
    // Equality also covers the custom page size, whose 1e16 and 1.5e-7 must come back as exactly
    // the same doubles.
    EXPECT_EQ(*ConvertOptions::deserialize(*json::parse(to_json(o))), o);
}

TEST(WireForms, CoreTypes) {
    // An absent count is still written, as null, so the key is present in both forms of the view.
    warning_view::WarningView plain{"tiny_text", {}, std::nullopt};
    warning_view::WarningView counted{"x", {}, 3};
    // Inserted out of order on purpose of the check: the expected JSON lists chars, count, page,
    // so the output follows the sorted keys and not the insertions.
    counted.vars["page"] = "2";
    counted.vars["chars"] = "1,204";
    counted.vars["count"] = "3";
    scan::ScanOptions none;
    // A default ScanOptions holds all nine kinds, so the list has to be emptied to see it written
    // as [].
    none.kinds.clear();
    // The field and the code needn't belong together here; only their written form is checked, the
    // field in snake case and the variables sorted, "max" before "min".
    options_check::OptionIssue issue{options_check::OptionField::LrcStanzaGap, "page_side_in", {}};
    issue.vars["min"] = "1";
    issue.vars["max"] = "200";
    // Naming differs by type: OptionField is in snake case, Lang in lower case, EngineInfo's
    // members in camel case, and SourceKind, DataFormat and BlockReason keep their names as
    // declared. An empty optional is a bare null.
    const std::pair<std::string, std::string_view> cases[] = {
        {to_json(plain), R"({"code":"tiny_text","vars":{},"count":null})"},
        {to_json(counted), R"({"code":"x","vars":{"chars":"1,204","count":"3","page":"2"},"count":3})"},
        {to_json(none), R"({"subfolders":false,"kinds":[],"skip_hidden":true})"},
        {to_json(scan::ScanOptions{}),
         R"({"subfolders":false,"kinds":["Markdown","Text","Code","Table","Image","Pdf","Lyrics","Notebook",)"
         R"("Ebook"],"skip_hidden":true})"},
        {to_json(issue),
         R"({"field":"lrc_stanza_gap","code":"page_side_in","vars":{"max":"200","min":"1"}})"},
        {to_json(options_check::OptionField::Watermark), R"("watermark")"},
        {to_json(options_check::OptionField::PageWidth), R"("page_width")"},
        {to_json(i18n::Lang::En), R"("en")"},
        {to_json(i18n::Lang::Es), R"("es")"},
        {to_json(SourceKind::Pdf), R"("Pdf")"},
        {to_json(code_langs::DataFormat::JsonLines), R"("JsonLines")"},
        {to_json(naming::sanitize::BlockReason::TooLong), R"("TooLong")"},
        {to_json(std::optional<naming::sanitize::BlockReason>{}), "null"},
        {to_json(EngineInfo{"Dorvex", "1.8.3", "linux", "x86_64"}),
         R"({"name":"Dorvex","version":"1.8.3","targetOs":"linux","targetArch":"x86_64"})"},
    };
    for (const auto& [written, want] : cases) EXPECT_EQ(written, want);
}

TEST(WireReaders, ScanUnitAndLang) {
    // Members that are left out take their defaults, so an empty object reads as a default value.
    EXPECT_EQ(*json::read<scan::ScanOptions>(*json::parse("{}")), scan::ScanOptions{});
    scan::ScanOptions sub;
    sub.subfolders = true;
    EXPECT_EQ(*json::read<scan::ScanOptions>(*json::parse(R"({"subfolders":true})")), sub);
    // The list keeps the order of the input, Pdf before Text, rather than that of the declaration.
    EXPECT_EQ(json::read<scan::ScanOptions>(*json::parse(R"({"kinds":["Pdf","Text"]})"))->kinds,
              (std::vector<SourceKind>{SourceKind::Pdf, SourceKind::Text}));
    // The array form: the members in order, the missing ones at their defaults.
    EXPECT_EQ(*json::read<scan::ScanOptions>(*json::parse("[]")), scan::ScanOptions{});
    // The first place in the array is `subfolders`, so this equals the object form above.
    // Reordering the members would change what such arrays mean.
    EXPECT_EQ(*json::read<scan::ScanOptions>(*json::parse("[true]")), sub);
    EXPECT_EQ(json::read<scan::ScanOptions>(*json::parse(R"([false,["Pdf"],true])"))->kinds,
              (std::vector<SourceKind>{SourceKind::Pdf}));
    // The refusals are pinned word for word. With two possible names the message joins them by
    // "or", with more it says "one of". An object is refused for an unknown or repeated member, an
    // array for a fourth element where the type has three. Names are matched by case: "markdown"
    // and "En" are both refused.
    const std::pair<std::string, std::string_view> cases[] = {
        {read_message<scan::ScanOptions>(R"({"subfolders":true,"hidden":false})"),
         "unknown field `hidden`, expected one of `subfolders`, `kinds`, `skip_hidden`"},
        {read_message<scan::ScanOptions>(R"({"subfolders":true,"subfolders":false})"),
         "duplicate field `subfolders`"},
        {read_message<scan::ScanOptions>(R"([true,[],false,true])"),
         "invalid length 4, expected fewer elements in array"},
        {read_message<scan::ScanOptions>("true"), "invalid type: boolean `true`, expected struct ScanOptions"},
        {read_message<scan::ScanOptions>(R"({"subfolders":1})"),
         "invalid type: integer `1`, expected a boolean"},
        {read_message<scan::ScanOptions>(R"({"kinds":"Pdf"})"),
         "invalid type: string \"Pdf\", expected a sequence"},
        {read_message<scan::ScanOptions>(R"({"kinds":["markdown"]})"),
         "unknown variant `markdown`, expected one of `Markdown`, `Text`, `Code`, `Table`, `Image`, `Pdf`, "
         "`Lyrics`, `Notebook`, `Ebook`"},
        {read_message<page::Unit>(R"("inch")"), "unknown variant `inch`, expected `Inch` or `Mm`"},
        {read_message<page::Unit>(R"("Mm")"), "(read)"},
        {read_message<page::Unit>("null"), "invalid type: null, expected string or map"},
        {read_message<i18n::Lang>(R"("En")"), "unknown variant `En`, expected `en` or `es`"},
        {read_message<i18n::Lang>(R"("es")"), "(read)"},
        {read_message<options_check::OptionField>(R"("LrcStanzaGap")"), ""},
        {read_message<ConvertOptions>(R"({"header":{"left":"a","left":"b"}})"), "duplicate field `left`"},
    };
    // An empty expectation marks a row that is checked separately below, so it is skipped here
    // instead of being compared with "".
    for (const auto& [message, want] : cases)
        if (!want.empty()) EXPECT_EQ(message, want);
    // The row is found by position: adding or removing one before it means adjusting the index.
    // Only the start of the message is compared, which leaves out the rest of the long list of
    // field names.
    EXPECT_TRUE(cases[12].first.starts_with("unknown variant `LrcStanzaGap`, expected one of `page_width`, "))
        << cases[12].first;
    // "(read)" shows only that reading succeeded; these two lines check that the right value came
    // out.
    EXPECT_EQ(*json::read<i18n::Lang>(*json::parse(R"("es")")), i18n::Lang::Es);
    EXPECT_EQ(*json::read<options_check::OptionField>(*json::parse(R"("lrc_stanza_gap")")),
              options_check::OptionField::LrcStanzaGap);
}

TEST(Descriptions, OptionsRegisterEachTypeOnce) {
    describe::TypeCollection c;
    // Asking for a type registers it along with the types its fields use, and returns a named
    // reference to it, not the definition.
    const describe::Type t = c.reference<ConvertOptions>();
    EXPECT_EQ(t.kind, describe::Type::Kind::Named);
    // Both requests find their type already registered, the second through the header and footer
    // fields, so the total below must not grow.
    c.reference<ConvertOptions>();
    c.reference<options::HeaderFooter>();
    // The record and its 26 option types, each once.
    ASSERT_EQ(c.types().size(), 27u);
    // Types are told apart by module and name together; emplace reports false for a pair seen
    // before.
    std::set<std::pair<std::string, std::string>> ids;
    for (const auto& n : c.types()) EXPECT_TRUE(ids.emplace(n.module, n.name).second) << n.name;
    // The record stands first, ahead of the option types found while describing it.
    const auto& opts = c.types().front();
    EXPECT_EQ(opts.name, "ConvertOptions");
    EXPECT_EQ(opts.module, "dorvex_core::options");
    EXPECT_TRUE(opts.definition.attributes.default_);
    // This stops the test before the fixed positions below, up to 44, could reach past the end of
    // the fields.
    ASSERT_EQ(opts.definition.fields.size(), 46u);
    std::size_t described = 0;
    // Each comparison adds 0 or 1, so the sum is the number of fields that carry a description;
    // describing another field changes it.
    for (const auto& f : opts.definition.fields) described += !f.description.empty();
    EXPECT_EQ(described, 14u);
    // The order of the fields is the order of the JSON keys.
    const auto keys = nlohmann::ordered_json::parse(DEFAULT_OPTIONS);
    std::size_t i = 0;
    // ordered_json keeps the keys as written, where the plain json type would sort them. That
    // makes this a check of the order and not just of the names.
    for (const auto& [key, value] : keys.items()) EXPECT_EQ(opts.definition.fields[i++].wire_name, key);
    // Positions count from zero in the default text above: 29 is `header`, 30 `footer`, 33
    // `title`, 11 `tab_width` and 44 `nb_output_max_lines`. A field inserted earlier shifts them.
    const auto& header = opts.definition.fields[29];
    const auto& footer = opts.definition.fields[30];
    EXPECT_EQ(header.type, footer.type);
    // A field holds only a reference to its type; resolve leads from it to the registered
    // definition.
    EXPECT_EQ(c.resolve(header.type).name, "HeaderFooter");
    EXPECT_TRUE(c.resolve(header.type).definition.attributes.default_);
    // An optional has no entry of its own: it is a Nullable wrapped around the type it may hold,
    // here text.
    const auto& title = opts.definition.fields[33].type;
    EXPECT_EQ(title.kind, describe::Type::Kind::Nullable);
    EXPECT_EQ(title.args.at(0).kind, describe::Type::Kind::Text);
    // Integer fields keep their width in the description, 8 bits for the tab width and 32 for the
    // line limit.
    EXPECT_EQ(opts.definition.fields[11].type.bits, 8);
    EXPECT_EQ(opts.definition.fields[44].type.bits, 32);

    const auto* page_size = c.find("dorvex_core::page", "PageSize");
    ASSERT_NE(page_size, nullptr);
    ASSERT_EQ(page_size->definition.variants.size(), 9u);
    // The custom size is the last of the nine variants. Its shape is Named because its fields have
    // names, matching the written form with "w_pt" and "h_pt".
    const auto& custom = page_size->definition.variants.back();
    EXPECT_EQ(custom.shape, describe::Variant::Shape::Named);
    EXPECT_EQ(custom.fields.at(1).wire_name, "h_pt");
    const auto* encoding = c.find("dorvex_core::options", "EncodingChoice");
    ASSERT_NE(encoding, nullptr);
    // Unnamed means that the payload has no field names, so it is written directly as the value,
    // as in {"Named":"windows-1252"}.
    EXPECT_EQ(encoding->definition.variants.at(1).shape, describe::Variant::Shape::Unnamed);
    // Types from nested modules are registered under their full module path, so a lookup under
    // dorvex_core::options alone would not name them.
    EXPECT_NE(c.find("dorvex_core::options::image", "ImageLayout"), nullptr);
    EXPECT_NE(c.find("dorvex_core::options::lyrics", "LrcOrder"), nullptr);
}

TEST(Descriptions, CoreTypes) {
    describe::TypeCollection c;
    c.reference<scan::ScanOptions>();
    c.reference<std::vector<warning_view::WarningView>>();
    c.reference<std::vector<options_check::OptionIssue>>();
    c.reference<EngineInfo>();
    c.reference<std::optional<naming::sanitize::BlockReason>>();
    c.reference<i18n::Lang>();
    c.reference<code_langs::DataFormat>();
    c.reference<page::Unit>();
    // Eight types are asked for by name and two more come in through fields. Vectors and optionals
    // add no entry, since they only wrap the type inside.
    EXPECT_EQ(c.types().size(), 10u);  // SourceKind and OptionField through their holders

    const auto& kinds = c.find("dorvex_core::scan", "ScanOptions")->definition.fields.at(1).type;
    EXPECT_EQ(kinds.kind, describe::Type::Kind::List);
    EXPECT_EQ(kinds.args.at(0).module, "dorvex_core::kinds");
    const auto& vars = c.find("dorvex_core::warning_view", "WarningView")->definition.fields.at(1).type;
    EXPECT_EQ(vars.kind, describe::Type::Kind::Map);

    const auto& engine = c.find("dorvex_core", "EngineInfo")->definition;
    // The definition keeps both names: `name` is the C++ member and `wire_name` the JSON key that
    // the renaming rule makes of it.
    EXPECT_EQ(engine.attributes.rename_all, describe::RenameAll::CamelCase);
    EXPECT_EQ(engine.fields.at(2).name, "target_os");
    EXPECT_EQ(engine.fields.at(2).wire_name, "targetOs");
    const auto& field = c.find("dorvex_core::options_check", "OptionField")->definition;
    ASSERT_EQ(field.variants.size(), 18u);
    // The cast needs the enumerators to run from 0 without gaps in the order of the described
    // variants. Under that rule the description and the wire_name function are compared for all 18
    // fields.
    for (std::size_t i = 0; i < field.variants.size(); ++i)
        EXPECT_EQ(field.variants[i].wire_name,
                  options_check::wire_name(static_cast<options_check::OptionField>(i)));
    const auto& lang = c.find("dorvex_core::i18n", "Lang")->definition;
    EXPECT_EQ(lang.variants.at(1).name, "Es");
    EXPECT_EQ(lang.variants.at(1).wire_name, "es");
    const auto& kind = *c.find("dorvex_core::kinds", "SourceKind");
    // Descriptions are optional per variant: the seventh has one and the sixth has none, which
    // reads as an empty string.
    EXPECT_EQ(kind.definition.variants.at(6).description.empty(), false);
    EXPECT_EQ(kind.definition.variants.at(5).description.empty(), true);

    // A map with a transparent comparator is a different C++ type from the default one, yet it has
    // to be described as a map as well.
    const auto heterogeneous = c.reference<std::map<std::string, std::string, std::less<>>>();
    EXPECT_EQ(heterogeneous.kind, describe::Type::Kind::Map);
    EXPECT_EQ(c.reference<std::int16_t>().bits, 16);
    EXPECT_TRUE(c.reference<std::int16_t>().is_signed);
}

TEST(Descriptions, Rename) {
    using describe::RenameAll;
    // The rules start from different spellings. Camel case is made from snake-case members by
    // dropping each underscore and raising the next letter; snake case is made from enumerators by
    // putting an underscore before each inner capital. A single word stays as it is in camel case.
    const std::tuple<std::string_view, RenameAll, std::string_view> cases[] = {
        {"target_os", RenameAll::CamelCase, "targetOs"},
        {"replace_edits", RenameAll::CamelCase, "replaceEdits"},
        {"job", RenameAll::CamelCase, "job"},
        {"LrcStanzaGap", RenameAll::SnakeCase, "lrc_stanza_gap"},
        {"En", RenameAll::Lowercase, "en"},
    };
    for (const auto& [name, style, want] : cases) EXPECT_EQ(describe::rename(name, style), want);
}

TEST(Descriptions, Constants) {
    const auto constants = wire_constants();
    std::vector<std::string> names;
    for (const auto& k : constants) names.push_back(k.name);
    // The order matters to this test as well, because the checks below pick the constants by
    // position.
    EXPECT_EQ(names, (std::vector<std::string>{"PAGE_SIZES", "UNIT_SCALE", "MARGIN_PRESETS", "ENCODINGS",
                                               "CONTACT_SHEETS", "HF_TOKENS", "EXTRAS_LIMITS",
                                               "LRC_STANZA_GAPS", "NB_OUTPUT_LINES"}));
    // The members of an object come out sorted by key, so "h" precedes "size" and "w". Only the
    // first two sizes are pinned; later ones can be added without touching this check.
    EXPECT_TRUE(constants[0].json.starts_with(R"([{"h":11.0,"size":"Letter","unit":"Inch","w":8.5},)"
                                              R"({"h":297.0,"size":"A4","unit":"Mm","w":210.0},)"))
        << constants[0].json;
    // Points per unit: an inch is 72, and a millimetre is 72 / 25.4, written with enough digits to
    // read back as the same double.
    EXPECT_EQ(constants[1].json, R"({"inch":72.0,"mm":2.834645669291339})");
    EXPECT_EQ(
        constants[2].json,
        R"([{"margins":"Narrow","pt":36.0},{"margins":"Normal","pt":72.0},{"margins":"Wide","pt":108.0}])");
    EXPECT_TRUE(constants[3].json.starts_with(R"([{"id":"UTF-8","key":"utf_8"},)"));
    EXPECT_NE(constants[3].json.find(R"({"id":"Shift_JIS","key":"shift_jis"})"), std::string::npos);
    // Each entry has the same form as the image_layout option, so it can be read as a value of
    // that option without conversion.
    EXPECT_EQ(constants[4].json,
              R"([{"ContactSheet":{"cols":2,"rows":2}},{"ContactSheet":{"cols":2,"rows":3}},)"
              R"({"ContactSheet":{"cols":3,"rows":4}}])");
    // The names stand without the braces that a header or footer puts around them, as in "{page}".
    EXPECT_EQ(constants[5].json, R"(["page","pages","file","title","date","author"])");
    EXPECT_EQ(constants[6].json, R"({"author":200,"slot":120,"title":300,"watermark":40})");
    // The default gap of 4 is one of the choices, and so is the default of 200 lines in the list
    // below.
    EXPECT_EQ(constants[7].json, "[0,2,4,8]");
    EXPECT_EQ(constants[8].json, "[0,50,200,1000]");
}

}  // namespace

namespace {

TEST(WireReaders, KnownMembers) {
    static constexpr std::array<std::string_view, 2> KEYS{"apply_to_all", "choice"};
    // Only "choice" is a known key. The members before and after it are passed over without an
    // error, even the nested one, unlike the strict reader of ScanOptions, which refuses an
    // unknown field.
    const auto value = *dorvex_core::json::parse(R"({"zzz":1,"choice":"a","extra":{"deep":[1]}})");
    std::vector<std::size_t> seen;
    dorvex_core::json::read_known_members(value, KEYS,
                                          [&](std::size_t i, const auto&) { seen.push_back(i); });
    // The callback receives the position in KEYS, not in the JSON: "choice" is 1 in both, but
    // "extra" gives no call. The absent "apply_to_all" gives none either, so a caller has to set
    // its own defaults beforehand.
    EXPECT_EQ(seen, std::vector<std::size_t>{1});
}

}  // namespace
