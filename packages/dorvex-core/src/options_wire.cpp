// The conversion options and their enums on the wire: JSON writers, the
// reader (which settings.json shares) and the type descriptions.
#include <array>
#include <bit>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/options.hpp"

namespace dorvex_core::page {

using json::Value;

// A preset goes out as its kind alone. `Custom` can't, as its two sides would be lost.
void write_json(json::Writer& w, const PageSize& size) {
    if (size.kind != PageSize::Custom) {
        w.write(size.kind);
        return;
    }
    w.begin_variant("Custom").begin_object().field("w_pt", size.w_pt).field("h_pt", size.h_pt).end_object();
    w.end_variant();
}

// The four names must match those `read_json` below looks for; a renamed one would no longer be
// read back.
void write_json(json::Writer& w, const Margins& margins) {
    if (margins.kind != Margins::Custom) {
        w.write(margins.kind);
        return;
    }
    const Sides& s = margins.custom_sides;
    w.begin_variant("Custom").begin_object();
    w.field("top", s.top).field("right", s.right).field("bottom", s.bottom).field("left", s.left);
    w.end_object().end_variant();
}

// `data` is set when the value carries a variant's contents; without it the kind says everything.
void read_json(const Value& v, PageSize& out) {
    const auto [kind, data] = json::read_data_enum(v, PageSize::Custom, true);
    if (!data) {
        out = PageSize(kind);
        return;
    }
    // `i` is the name's place in the list passed in, so the list must keep the order of the
    // arguments to `PageSize::custom`, width first.
    double side[2] = {0, 0};
    json::read_variant_fields(*data, std::array<std::string_view, 2>{"w_pt", "h_pt"},
                              [&](std::size_t i, const Value& x) { side[i] = json::read_f64(x); });
    out = PageSize::custom(side[0], side[1]);
}

void read_json(const Value& v, Margins& out) {
    const auto [kind, data] = json::read_data_enum(v, Margins::Custom, true);
    if (!data) {
        out = Margins(kind);
        return;
    }
    // Same scheme with four sides: names, array and the arguments of `Margins::custom` all run
    // top, right, bottom, left.
    double side[4] = {0, 0, 0, 0};
    json::read_variant_fields(*data, std::array<std::string_view, 4>{"top", "right", "bottom", "left"},
                              [&](std::size_t i, const Value& x) { side[i] = json::read_f64(x); });
    out = Margins::custom(side[0], side[1], side[2], side[3]);
}

// Because one variant carries data, the names are spelled out by hand. A preset added to the enum
// needs a line here too, in the picker's order.
describe::NamedType describe_type(describe::TypeTag<PageSize>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "PageSize", "dorvex_core::page",
                                 "A page size, in the order of the size picker; the dimensions are portrait "
                                 "ones. `Orientation` decides how the page is turned.")
        .unit("Letter")
        .unit("A4")
        .unit("Legal")
        .unit("A3")
        .unit("A5")
        .unit("Tabloid")
        .unit("Executive")
        .unit("B5")
        .fields("Custom", "", {c.field<double>("w_pt"), c.field<double>("h_pt")})
        .build();
}

// An enum whose values carry no data needs no list of names here; `unit_enum` gets the type
// itself.
describe::NamedType describe_type(describe::TypeTag<Orientation>, describe::TypeCollection& c) {
    return describe::unit_enum<Orientation>(c, "Orientation", "dorvex_core::page",
                                            "Page orientation; `Auto` resolves from the content.");
}

// The field names repeat those of the writer and reader above, and the three must change together.
describe::NamedType describe_type(describe::TypeTag<Margins>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "Margins", "dorvex_core::page",
                                 "The page margins; `Normal` is exactly 1 in for every page size.")
        .unit("Narrow")
        .unit("Normal")
        .unit("Wide")
        .fields("Custom", "Each side in points.",
                {c.field<double>("top"), c.field<double>("right"), c.field<double>("bottom"),
                 c.field<double>("left")})
        .build();
}

describe::NamedType describe_type(describe::TypeTag<Unit>, describe::TypeCollection& c) {
    return describe::unit_enum<Unit>(
        c, "Unit", "dorvex_core::page",
        "The unit a size is shown in: inches for US sizes, millimetres for ISO ones.");
}

}  // namespace dorvex_core::page

namespace dorvex_core::options::image {

// Column and row counts are written for a contact sheet only; a layout without them goes out as
// its kind.
void write_json(json::Writer& w, const ImageLayout& layout) {
    if (layout.kind != ImageLayout::ContactSheet) {
        w.write(layout.kind);
        return;
    }
    w.begin_variant("ContactSheet").begin_object().field("cols", layout.cols).field("rows", layout.rows);
    w.end_object().end_variant();
}

// Doesn't compare the grid with the sheets on offer: a 5 by 7 grid is read here and refused later
// by `validate_options`.
void read_json(const nlohmann::json& v, ImageLayout& out) {
    const auto [kind, data] = json::read_data_enum(v, ImageLayout::ContactSheet, true);
    if (!data) {
        out = ImageLayout(kind);
        return;
    }
    std::uint8_t grid[2] = {0, 0};
    json::read_variant_fields(*data, std::array<std::string_view, 2>{"cols", "rows"},
                              [&](std::size_t i, const nlohmann::json& x) { grid[i] = json::read_u8(x); });
    out = ImageLayout::contact_sheet(grid[0], grid[1]);
}

// The counts are described as the 8-bit numbers that `read_u8` takes.
describe::NamedType describe_type(describe::TypeTag<ImageLayout>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "ImageLayout", "dorvex_core::options::image")
        .unit("OnePerPage")
        .fields("ContactSheet", "", {c.field<std::uint8_t>("cols"), c.field<std::uint8_t>("rows")})
        .build();
}

}  // namespace dorvex_core::options::image

namespace dorvex_core::options {

using json::Value;

// Each slot is written without a test for empty text, so all three names are present.
void write_json(json::Writer& w, const HeaderFooter& hf) {
    w.begin_object().field("left", hf.left).field("center", hf.center).field("right", hf.right).end_object();
}

// The label is written as it was given; whether it is a known one is for `validate_options` to
// say.
void write_json(json::Writer& w, const EncodingChoice& encoding) {
    if (encoding.kind != EncodingChoice::Named) {
        w.write(encoding.kind);
        return;
    }
    w.begin_variant("Named").string(encoding.label).end_variant();
}

// The custom text goes out untrimmed, so it comes back as typed. Trimming happens in
// `Watermark::text`.
void write_json(json::Writer& w, const Watermark& watermark) {
    if (watermark.kind != Watermark::Custom) {
        w.write(watermark.kind);
        return;
    }
    w.begin_variant("Custom").string(watermark.custom_text).end_variant();
}

namespace {
// In the order of the `slots` array in `read_json` below, which the index of a key leads to.
constexpr std::array<std::string_view, 3> HF_KEYS{"left", "center", "right"};

// A variant that holds one text: the named variant `with_text` or a unit one.
template <class T, class Kind>
T read_text_enum(const Value& v, Kind with_text, T (*make)(std::string)) {
    // The last argument is false here, where the variant holds a bare text, and true in the
    // readers whose variant has named fields.
    const auto [kind, data] = json::read_data_enum(v, with_text, false);
    return data ? make(json::read_string(*data)) : T(kind);
}
}  // namespace

void read_json(const Value& v, HeaderFooter& out) {
    // Starting from defaults means that a slot left out of the JSON doesn't keep what `out` held
    // before.
    out = HeaderFooter{};
    std::string* slots[] = {&out.left, &out.center, &out.right};
    if (v.is_object()) {
        json::read_members(v, HF_KEYS,
                           [&](std::size_t i, const Value& x) { *slots[i] = json::read_string(x); });
    } else if (v.is_array()) {
        // An array fills the slots by position: ["a", "b"] sets left and center and leaves right
        // at its default. The bound of 3 keeps the index inside `slots`.
        for (std::size_t i = 0; i < v.size() && i < 3; ++i) *slots[i] = json::read_string(v[i]);
        // A longer array is reported as an error rather than cut to fit.
        if (v.size() > 3) json::invalid_length(v.size(), "fewer elements in array");
    } else {
        json::invalid_type(v, "struct HeaderFooter");
    }
}

// Any text is accepted as a label at this stage.
void read_json(const Value& v, EncodingChoice& out) {
    out = read_text_enum<EncodingChoice>(v, EncodingChoice::Named, &EncodingChoice::named);
}

void read_json(const Value& v, Watermark& out) {
    out = read_text_enum<Watermark>(v, Watermark::Custom, &Watermark::custom);
}

namespace {

// The options' fields in declaration order: key, writer and reader.
struct OptionField {
    // The name in JSON, which is also the source of `OPTION_KEYS`.
    json::Writer::Key key;
    // Plain function pointers, one instance per member, let the whole table be a compile-time
    // constant.
    void (*write)(json::Writer&, const ConvertOptions&);
    void (*read)(const Value&, ConvertOptions&);
    // Compares this one field in both objects, doubles bit by bit.
    bool (*same)(const ConvertOptions&, const ConvertOptions&);
};

// Unlike ==, this finds a NaN equal to the same NaN and tells 0.0 from -0.0. That suits the
// question asked here, whether text written for one value can serve for the other.
bool same_value(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
// The sides are compared for presets too. Two equal presets with different sides count as
// different, which at worst costs `written_options` a second writing.
bool same_value(const PageSize& a, const PageSize& b) {
    return a.kind == b.kind && same_value(a.w_pt, b.w_pt) && same_value(a.h_pt, b.h_pt);
}
// Custom sides count here even when the kind doesn't use them, as with page sizes.
bool same_value(const Margins& a, const Margins& b) {
    const page::Sides &x = a.custom_sides, &y = b.custom_sides;
    return a.kind == b.kind && same_value(x.top, y.top) && same_value(x.right, y.right) &&
           same_value(x.bottom, y.bottom) && same_value(x.left, y.left);
}
// The other fields hold no number that isn't whole.
template <class T>
bool same_value(const T& a, const T& b) {
    // On an equally good match the plain overloads above win, so doubles, page sizes and margins
    // don't end up here. A new option type that holds a double needs an overload of its own.
    return a == b;
}

// The member pointer is a template argument, so each option gets a function of the one signature
// the table stores.
template <auto M>
void write_member(json::Writer& w, const ConvertOptions& o) {
    w.write(o.*M);
}
// The using-declaration brings in the readers for built-in types such as bool and double; those
// for the option types are found through the namespace of the type.
template <auto M>
void read_member(const Value& v, ConvertOptions& o) {
    using json::read_json;
    read_json(v, o.*M);
}
// Picks the overload of `same_value` by the member's type.
template <auto M>
bool same_member(const ConvertOptions& a, const ConvertOptions& b) {
    return same_value(a.*M, b.*M);
}

// The member's name is used once as text and three times as a pointer, so key and field can't
// drift apart. It also means that renaming a member renames its JSON key, and settings saved under
// the old key no longer reach it.
#define DORVEX_OPTION(name)                                                                   \
    OptionField {                                                                             \
#name, &write_member < &ConvertOptions::name>, &read_member < &ConvertOptions::name>, \
            &same_member < &ConvertOptions::name>                                             \
    }

// The order is part of the format: it is the order of writing, and an options array is read by
// position. An entry put in the middle shifts the meaning of the later array elements.
constexpr OptionField OPTION_FIELDS[] = {
    DORVEX_OPTION(page_size),
    DORVEX_OPTION(orientation),
    DORVEX_OPTION(margins),
    DORVEX_OPTION(body_font),
    DORVEX_OPTION(body_size_pt),
    DORVEX_OPTION(page_numbers),
    DORVEX_OPTION(code_theme),
    DORVEX_OPTION(title_from_filename),
    DORVEX_OPTION(md_front_matter),
    DORVEX_OPTION(encoding),
    DORVEX_OPTION(text_style),
    DORVEX_OPTION(tab_width),
    DORVEX_OPTION(read_as),
    DORVEX_OPTION(image_placement),
    DORVEX_OPTION(image_layout),
    DORVEX_OPTION(image_caption),
    DORVEX_OPTION(reduce_images),
    DORVEX_OPTION(line_numbers),
    DORVEX_OPTION(pretty_json),
    DORVEX_OPTION(table_header),
    DORVEX_OPTION(csv_delimiter),
    DORVEX_OPTION(row_stripes),
    DORVEX_OPTION(row_numbers),
    DORVEX_OPTION(key_column),
    DORVEX_OPTION(pdf_page_size),
    DORVEX_OPTION(math),
    DORVEX_OPTION(pdf_a),
    DORVEX_OPTION(pdf_ua),
    DORVEX_OPTION(watermark),
    DORVEX_OPTION(header),
    DORVEX_OPTION(footer),
    DORVEX_OPTION(skip_first_page_hf),
    DORVEX_OPTION(date_style),
    DORVEX_OPTION(title),
    DORVEX_OPTION(author),
    DORVEX_OPTION(lrc_timestamps),
    DORVEX_OPTION(lrc_order),
    DORVEX_OPTION(lrc_stanza_gap_s),
    DORVEX_OPTION(data_view),
    DORVEX_OPTION(pretty_xml),
    DORVEX_OPTION(xml_prefixes),
    DORVEX_OPTION(nb_code),
    DORVEX_OPTION(nb_outputs),
    DORVEX_OPTION(nb_prompts),
    DORVEX_OPTION(nb_output_max_lines),
    DORVEX_OPTION(nb_respect_hidden),
};

#undef DORVEX_OPTION

constexpr std::size_t OPTION_COUNT = std::size(OPTION_FIELDS);
// Fails to compile when an entry is added or dropped, until the number is changed as well. It
// counts the table, not the struct: a member added to `ConvertOptions` without an entry here isn't
// noticed, and is then not written, read or compared.
static_assert(OPTION_COUNT == 46);

// Built from the table, so index i means the same option in both arrays, which the object branch
// of `read_json` relies on.
constexpr std::array<std::string_view, OPTION_COUNT> OPTION_KEYS = [] {
    std::array<std::string_view, OPTION_COUNT> keys;
    for (std::size_t i = 0; i < OPTION_COUNT; ++i) keys[i] = OPTION_FIELDS[i].key.text();
    return keys;
}();

}  // namespace

// Each option is written, including those at their default, so the text doesn't depend on what the
// defaults are.
void write_json(json::Writer& w, const ConvertOptions& options) {
    w.begin_object();
    for (const auto& f : OPTION_FIELDS) {
        w.key(f.key);
        f.write(w, options);
    }
    w.end_object();
}

void read_json(const Value& v, ConvertOptions& out) {
    // Options missing from the JSON end up at their defaults, so an object with few keys, or none,
    // is accepted.
    out = ConvertOptions{};
    if (v.is_object()) {
        json::read_members(v, OPTION_KEYS,
                           [&](std::size_t i, const Value& x) { OPTION_FIELDS[i].read(x, out); });
    } else if (v.is_array()) {
        // By position, as for `HeaderFooter`: an array of two sets `page_size` and `orientation`
        // and leaves the other 44 at their defaults.
        for (std::size_t i = 0; i < v.size() && i < OPTION_COUNT; ++i) OPTION_FIELDS[i].read(v[i], out);
        if (v.size() > OPTION_COUNT) json::invalid_length(v.size(), "fewer elements in array");
    } else {
        json::invalid_type(v, "struct ConvertOptions");
    }
}

// Goes through the table, so an option is compared as soon as it has an entry there. It stops at
// the first difference.
bool same_bits(const ConvertOptions& a, const ConvertOptions& b) {
    for (const auto& f : OPTION_FIELDS)
        if (!f.same(a, b)) return false;
    return true;
}

// Hands back `kept` itself while the options are unchanged, so callers go on sharing one object
// and its text. A null `kept` is allowed and leads to a new one.
SharedOptions written_options(const ConvertOptions& options, SharedOptions kept) {
    if (kept && same_bits(kept->options, options)) return kept;
    WrittenOptions written{options, {}};
    // Room set aside in advance to spare regrowth; longer text still fits.
    written.json.reserve(1536);
    // The writer is a temporary that fills `written.json` and is gone by the end of this
    // statement, before the text is moved. After that the object is shared as const, so text and
    // options stay in step.
    json::Writer(written.json).write(options);
    return morla_utils::make_arc<const WrittenOptions>(std::move(written));
}

// The stored text can be pasted into compact output only. For another layout the options are
// written afresh, so that their line breaks and indents match what surrounds them.
void write_json(json::Writer& w, const WrittenOptions& written) {
    if (w.layout() == json::Writer::Layout::Compact)
        w.raw(written.json);
    else
        w.write(written.options);
}

// A failed read comes back as the error text in the Result, for callers that want a value rather
// than an out parameter.
morla_utils::Result<ConvertOptions, std::string> ConvertOptions::deserialize(const nlohmann::json& value) {
    return json::read<ConvertOptions>(value);
}

// A second list of the options, by hand, in the order of `OPTION_FIELDS`. The count asserted above
// doesn't cover it, so a new option must be added here as well. Limits quoted in the texts, such
// as 9 to 14 points, are plain words and must follow the constants that `options_check` uses.
describe::NamedType describe_type(describe::TypeTag<ConvertOptions>, describe::TypeCollection& c) {
    using describe::RecordBuilder;
    return RecordBuilder(c, "ConvertOptions", "dorvex_core::options")
        .record_default()
        .field<PageSize>("page_size")
        .field<Orientation>("orientation")
        .field<Margins>("margins")
        .field<BodyFont>("body_font")
        .field<double>("body_size_pt", "Size of the body text in points, 9 to 14.")
        .field<AutoToggle>("page_numbers")
        .field<CodeTheme>("code_theme")
        .field<bool>(
            "title_from_filename",
            "For a Markdown document without a level-1 heading, use the file name's stem as the title.")
        .field<FrontMatter>("md_front_matter")
        .field<EncodingChoice>("encoding")
        .field<TextStyle>("text_style")
        .field<std::uint8_t>("tab_width", "Tab stops, in spaces, for plain text and code: 2, 4 or 8.")
        .field<ReadAs>("read_as")
        .field<ImagePlacement>("image_placement")
        .field<ImageLayout>("image_layout")
        .field<ImageCaption>("image_caption")
        .field<bool>("reduce_images",
                     "Downscale images to 200 dpi at their placed size; off keeps them as they are.")
        .field<AutoToggle>("line_numbers")
        .field<AutoToggle>("pretty_json")
        .field<TableHeader>("table_header")
        .field<CsvDelimiter>("csv_delimiter")
        .field<bool>("row_stripes")
        .field<bool>("row_numbers")
        .field<bool>("key_column",
                     "When a table too wide for the page is split into groups of columns, repeat the first "
                     "column in every group.")
        .field<PdfPageSize>("pdf_page_size")
        .field<MathMode>("math", "TeX-style math in Markdown: typeset it, or show it as source.")
        .field<bool>("pdf_a")
        .field<bool>("pdf_ua")
        .field<Watermark>("watermark")
        .field<HeaderFooter>("header")
        .field<HeaderFooter>("footer")
        .field<bool>("skip_first_page_hf")
        .field<DateStyle>("date_style")
        .field<std::optional<std::string>>(
            "title",
            "Document title for the PDF's properties and the reader's title bar; when present it overrides "
            "the title taken from the document. At most 300 characters.")
        .field<std::optional<std::string>>("author")
        .field<LrcTimestamps>("lrc_timestamps")
        .field<LrcOrder>("lrc_order")
        .field<std::uint8_t>(
            "lrc_stanza_gap_s",
            "A pause at least this long between two lyric lines starts a new stanza: 0 (off), "
            "2, 4 or 8 seconds.")
        .field<DataView>("data_view", "JSON, JSON Lines and XML shown as code or as a readable document.")
        .field<AutoToggle>("pretty_xml",
                           "Re-indent XML in the code view; `Auto` re-indents a well-formed file that looks "
                           "minified. Only the white space between tags changes.")
        .field<XmlPrefixes>("xml_prefixes")
        .field<NbCode>("nb_code",
                       "A notebook's code cells shown, or hidden for a report (text and outputs only).")
        .field<NbOutputs>("nb_outputs")
        .field<bool>("nb_prompts",
                     "Show the `In [n]:` and `Out [n]:` labels of notebook cells; ignored when code "
                     "is hidden.")
        .field<std::uint32_t>("nb_output_max_lines",
                              "Lines of one notebook output shown before a note: 0 (all), 50, 200 or 1000.")
        .field<bool>(
            "nb_respect_hidden",
            "Leave out what the notebook hides: hidden cells, Colab forms and Jupyter Book `remove-*` "
            "tags.")
        .build();
}

// The names repeat `HF_KEYS`. As with the options, the record is marked as having a default, in
// line with a reader that fills absent slots from one.
describe::NamedType describe_type(describe::TypeTag<HeaderFooter>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "HeaderFooter", "dorvex_core::options",
                                   "Template text for the three header or footer slots, with tokens such as "
                                   "`{page}`, which the emitters parse.")
        .record_default()
        .field<std::string>("left")
        .field<std::string>("center")
        .field<std::string>("right")
        .build();
}

// `unnamed` describes a variant that holds a bare value, the shape `read_text_enum` reads;
// `fields` is for those with named members.
describe::NamedType describe_type(describe::TypeTag<EncodingChoice>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "EncodingChoice", "dorvex_core::options")
        .unit("Auto")
        .unnamed<std::string>("Named",
                              "An encoding label of the WHATWG Encoding Standard, such as `windows-1252`.")
        .build();
}

// The stock kinds are spelled out by hand, since `Custom` carries text. A new one also needs a key
// in `Watermark::catalogue_key`.
describe::NamedType describe_type(describe::TypeTag<Watermark>, describe::TypeCollection& c) {
    return describe::EnumBuilder(c, "Watermark", "dorvex_core::options")
        .unit("None")
        .unit("Draft")
        .unit("Confidential")
        .unit("Copy")
        .unnamed<std::string>("Custom")
        .build();
}

// For this and the enums below, the type's name and namespace are passed as plain text, so
// renaming or moving a type doesn't update them.
describe::NamedType describe_type(describe::TypeTag<AutoToggle>, describe::TypeCollection& c) {
    return describe::unit_enum<AutoToggle>(c, "AutoToggle", "dorvex_core::options",
                                           "A three-way switch whose `Auto` depends on the file kind.");
}
describe::NamedType describe_type(describe::TypeTag<PdfPageSize>, describe::TypeCollection& c) {
    return describe::unit_enum<PdfPageSize>(c, "PdfPageSize", "dorvex_core::options");
}
describe::NamedType describe_type(describe::TypeTag<BodyFont>, describe::TypeCollection& c) {
    return describe::unit_enum<BodyFont>(c, "BodyFont", "dorvex_core::options");
}
describe::NamedType describe_type(describe::TypeTag<CodeTheme>, describe::TypeCollection& c) {
    return describe::unit_enum<CodeTheme>(c, "CodeTheme", "dorvex_core::options");
}
// `Auto` is settled by `effective_text_style` from the file's extension.
describe::NamedType describe_type(describe::TypeTag<TextStyle>, describe::TypeCollection& c) {
    return describe::unit_enum<TextStyle>(c, "TextStyle", "dorvex_core::options");
}
// One of the choices `as_defaults` puts back to `Auto`, so it isn't carried over into saved
// defaults.
describe::NamedType describe_type(describe::TypeTag<ReadAs>, describe::TypeCollection& c) {
    return describe::unit_enum<ReadAs>(c, "ReadAs", "dorvex_core::options");
}
describe::NamedType describe_type(describe::TypeTag<FrontMatter>, describe::TypeCollection& c) {
    return describe::unit_enum<FrontMatter>(c, "FrontMatter", "dorvex_core::options");
}
describe::NamedType describe_type(describe::TypeTag<MathMode>, describe::TypeCollection& c) {
    return describe::unit_enum<MathMode>(c, "MathMode", "dorvex_core::options");
}
describe::NamedType describe_type(describe::TypeTag<TableHeader>, describe::TypeCollection& c) {
    return describe::unit_enum<TableHeader>(c, "TableHeader", "dorvex_core::options");
}
// Also put back to `Auto` by `as_defaults`.
describe::NamedType describe_type(describe::TypeTag<CsvDelimiter>, describe::TypeCollection& c) {
    return describe::unit_enum<CsvDelimiter>(c, "CsvDelimiter", "dorvex_core::options");
}
describe::NamedType describe_type(describe::TypeTag<ImagePlacement>, describe::TypeCollection& c) {
    return describe::unit_enum<ImagePlacement>(c, "ImagePlacement", "dorvex_core::options");
}
describe::NamedType describe_type(describe::TypeTag<ImageCaption>, describe::TypeCollection& c) {
    return describe::unit_enum<ImageCaption>(c, "ImageCaption", "dorvex_core::options");
}
describe::NamedType describe_type(describe::TypeTag<DateStyle>, describe::TypeCollection& c) {
    return describe::unit_enum<DateStyle>(c, "DateStyle", "dorvex_core::options");
}

}  // namespace dorvex_core::options

namespace dorvex_core::options::data {
// Sits in the namespace of the type it describes, so that a call with `TypeTag<DataView>` finds it
// through the template argument.
describe::NamedType describe_type(describe::TypeTag<DataView>, describe::TypeCollection& c) {
    return describe::unit_enum<DataView>(
        c, "DataView", "dorvex_core::options::data",
        "`Code` is the code listing; the defaults saved in the settings can make "
        "`Readable` the choice for new jobs.");
}
describe::NamedType describe_type(describe::TypeTag<XmlPrefixes>, describe::TypeCollection& c) {
    return describe::unit_enum<XmlPrefixes>(
        c, "XmlPrefixes", "dorvex_core::options::data",
        "Namespace prefixes on element and attribute names in an XML file's Readable "
        "view; the Code view always shows the file as written.");
}
}  // namespace dorvex_core::options::data

namespace dorvex_core::options::notebook {
// The text in the call is data that goes into the description, so rewording it changes what
// readers of the description get.
describe::NamedType describe_type(describe::TypeTag<NbCode>, describe::TypeCollection& c) {
    return describe::unit_enum<NbCode>(c, "NbCode", "dorvex_core::options::notebook",
                                       "`Hide` is report mode: the Markdown cells and the outputs only.");
}
describe::NamedType describe_type(describe::TypeTag<NbOutputs>, describe::TypeCollection& c) {
    return describe::unit_enum<NbOutputs>(c, "NbOutputs", "dorvex_core::options::notebook",
                                          "Whether code cells' outputs are shown.");
}
}  // namespace dorvex_core::options::notebook

namespace dorvex_core::options::lyrics {
// The namespace passed here is `options::lyrics`, not the plain `options` of the record that holds
// the field.
describe::NamedType describe_type(describe::TypeTag<LrcTimestamps>, describe::TypeCollection& c) {
    return describe::unit_enum<LrcTimestamps>(
        c, "LrcTimestamps", "dorvex_core::options::lyrics",
        "Whether a lyric sheet, which is meant for reading, shows the times of its "
        "lines.");
}
// Both values are explained in the description itself, as their names alone don't tell that `Time`
// can repeat a line.
describe::NamedType describe_type(describe::TypeTag<LrcOrder>, describe::TypeCollection& c) {
    return describe::unit_enum<LrcOrder>(
        c, "LrcOrder", "dorvex_core::options::lyrics",
        "`Time` prints every line each time it is sung; `File` prints the file's lines "
        "once, in the order they are written.");
}
}  // namespace dorvex_core::options::lyrics
