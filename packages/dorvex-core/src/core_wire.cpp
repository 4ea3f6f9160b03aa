// The small core types on the wire: kinds, scan options, warnings, option
// issues, languages, name blocks and the engine's identity (JSON writers,
// readers and descriptions), and the constants the front end receives.
#include <array>

#include "dorvex_core/describe.hpp"
#include "dorvex_core/encodings.hpp"
#include "dorvex_core/engine_info.hpp"
#include "dorvex_core/i18n.hpp"
#include "dorvex_core/json/reader.hpp"
#include "dorvex_core/json/writer.hpp"
#include "dorvex_core/kinds.hpp"
#include "dorvex_core/naming/sanitize.hpp"
#include "dorvex_core/options_check.hpp"
#include "dorvex_core/warning_view.hpp"
#include "dorvex_core/wire_constants.hpp"

namespace dorvex_core {

using describe::EnumBuilder;
using describe::NamedType;
using describe::RecordBuilder;
using describe::TypeCollection;
using describe::TypeTag;

// The texts carry no names, so their order has to follow the enumerators; the empty ones hold the
// places of kinds without a description.
NamedType describe_type(TypeTag<SourceKind>, TypeCollection& c) {
    return describe::unit_enum<SourceKind>(
        c, "SourceKind", "dorvex_core::kinds", "",
        {"", "", "", "", "", "", "LRC lyrics.", "Jupyter notebooks.", "EPUB ebooks."});
}

// The camel-case keys are spelled out by hand here, while the description below derives them from
// the member names. A new member has to be added to both.
void write_json(json::Writer& w, const EngineInfo& info) {
    w.begin_object()
        .field("name", info.name)
        .field("version", info.version)
        .field("targetOs", info.target_os)
        .field("targetArch", info.target_arch)
        .end_object();
}

// Members are given in snake case and renamed by `build()`: "target_os" becomes "targetOs", the
// key that the writer above uses.
NamedType describe_type(TypeTag<EngineInfo>, TypeCollection& c) {
    return RecordBuilder(c, "EngineInfo", "dorvex_core",
                         "The identity of the conversion engine, reported to the front end by the heartbeat.")
        .rename_all(describe::RenameAll::CamelCase)
        .field<std::string>("name")
        .field<std::string>("version")
        .field<std::string>("target_os")
        .field<std::string>("target_arch")
        .build();
}

}  // namespace dorvex_core

namespace dorvex_core::code_langs {
// The descriptions go by position, so the two empty texts are needed to bring the last one to
// `Xml`.
describe::NamedType describe_type(describe::TypeTag<DataFormat>, describe::TypeCollection& c) {
    return describe::unit_enum<DataFormat>(c, "DataFormat", "dorvex_core::code_langs",
                                           "What a file that has a Readable view is read as.",
                                           {"", "", "The XML family."});
}
}  // namespace dorvex_core::code_langs

namespace dorvex_core::scan {

// These keys stay in snake case, unlike those of `EngineInfo`. They have to match `KEYS` in the
// reader and the field names in the description, which sets no renaming.
void write_json(json::Writer& w, const ScanOptions& options) {
    w.begin_object()
        .field("subfolders", options.subfolders)
        .field("kinds", options.kinds)
        .field("skip_hidden", options.skip_hidden)
        .end_object();
}

// Takes either an object with named members or an array with the values in member order. Both
// forms go through `member`, so a value is read the same way in each.
void read_json(const nlohmann::json& v, ScanOptions& out) {
    // A name's position here is the index that `member` switches on and also its place in the
    // array form. Reordering the names without the cases would put values into the wrong members.
    static constexpr std::array<std::string_view, 3> KEYS{"subfolders", "kinds", "skip_hidden"};
    // Reset first, so that members absent from the input get their defaults and not whatever the
    // caller's object held before.
    out = ScanOptions{};
    const auto member = [&](std::size_t i, const nlohmann::json& x) {
        switch (i) {
            case 0:
                out.subfolders = json::read_bool(x);
                break;
            case 1:
                json::read_json(x, out.kinds);
                break;
            // Stands for index 2, `skip_hidden`. A fourth key would land here too unless it gets a
            // case of its own.
            default:
                out.skip_hidden = json::read_bool(x);
        }
    };
    // An empty object is accepted and leaves all three defaults in place.
    if (v.is_object()) {
        json::read_members(v, KEYS, member);
    } else if (v.is_array()) {
        // In member order; the ones left out keep their defaults.
        for (std::size_t i = 0; i < v.size() && i < KEYS.size(); ++i) member(i, v[i]);
        // Checked after the loop: with four elements, the first three have already gone through
        // `member` when the length is reported. Fewer than three, even none, is no error.
        if (v.size() > KEYS.size()) json::invalid_length(v.size(), "fewer elements in array");
    } else {
        // Null, texts, numbers and booleans end here; null isn't taken to mean the defaults.
        json::invalid_type(v, "struct ScanOptions");
    }
}

// `record_default` tells readers of the description that members may be absent, which is what
// `read_json` allows by starting from a default `ScanOptions`.
describe::NamedType describe_type(describe::TypeTag<ScanOptions>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "ScanOptions", "dorvex_core::scan",
                                   "How a folder is scanned; one set per job, used for every folder in it.")
        .record_default()
        .field<bool>("subfolders",
                     "Look inside subfolders too. Off by default, so that a big folder never "
                     "surprises.")
        .field<std::vector<SourceKind>>("kinds",
                                        "The kinds to list; a file of any other kind is left out of the job.")
        .field<bool>("skip_hidden",
                     "Leave out hidden files and folders and the skipped build folders "
                     "(`SKIPPED_FOLDERS`).")
        .build();
}

}  // namespace dorvex_core::scan

namespace dorvex_core::warning_view {

// `count` is handed to the writer even when it holds no number; no branch here leaves the field
// out.
void write_json(json::Writer& w, const WarningView& view) {
    w.begin_object()
        .field("code", view.code)
        .field("vars", view.vars)
        .field("count", view.count)
        .end_object();
}

// Without `rename_all` the field names are the wire names, so they have to equal the keys written
// above.
describe::NamedType describe_type(describe::TypeTag<WarningView>, describe::TypeCollection& c) {
    return describe::RecordBuilder(
               c, "WarningView", "dorvex_core::warning_view",
               "A message for the front end. Its catalogue key is a prefix, a point and `code`, and `vars` "
               "fills the key's `{name}` placeholders. A counted message also has `count`, from which the "
               "front end picks the plural form and which it writes into `{count}`; `vars` holds the count "
               "written out too.")
        .field<std::string>("code")
        .field<std::map<std::string, std::string>>("vars")
        .field<std::optional<std::uint32_t>>("count")
        .build();
}

}  // namespace dorvex_core::warning_view

namespace dorvex_core::options_check {

// Uses `wire_name`, from which the reader below also builds its table, so a written field reads
// back as the same one.
void write_json(json::Writer& w, OptionField field) { w.string(wire_name(field)); }

void read_json(const nlohmann::json& v, OptionField& out) {
    // Built once, on the first call. Place `i` holds the name of the enumerator with value `i`, so
    // the enumerators have to count up from 0 without gaps; the cast from `n.index` below relies
    // on the same order.
    static const auto NAMES = [] {
        std::array<std::string_view, variant_count<OptionField>()> names;
        for (std::size_t i = 0; i < names.size(); ++i) names[i] = wire_name(static_cast<OptionField>(i));
        return names;
    }();
    const json::Named n = json::read_name(v, NAMES);
    json::unit_data(n.data);
    // Assigned last, so `out` keeps its former value if one of the calls above throws.
    out = static_cast<OptionField>(n.index);
}

// The names here come from the enumerators by the snake-case rule, not from `wire_name`. The two
// have to agree: an enumerator spelled `TabWidth` would be described as "tab_width", and
// `wire_name` would have to answer the same.
describe::NamedType describe_type(describe::TypeTag<OptionField>, describe::TypeCollection& c) {
    return describe::EnumBuilder(
               c, "OptionField", "dorvex_core::options_check",
               "The option fields a person can type a value into, plus the tab width and the "
               "stanza gap, and the text fields of the extras.")
        .units<OptionField>()
        .rename_all(describe::RenameAll::SnakeCase)
        .build();
}

// `code` is only the last part of the message's catalogue key; the prefix given in the description
// below isn't sent with each issue.
void write_json(json::Writer& w, const OptionIssue& issue) {
    w.begin_object()
        .field("field", issue.field)
        .field("code", issue.code)
        .field("vars", issue.vars)
        .end_object();
}

describe::NamedType describe_type(describe::TypeTag<OptionIssue>, describe::TypeCollection& c) {
    return describe::RecordBuilder(c, "OptionIssue", "dorvex_core::options_check",
                                   "One problem with one field; the message's catalogue key is "
                                   "`options.issue.<code>`, and `vars` fills its placeholders.")
        .field<OptionField>("field")
        .field<std::string>("code")
        .field<std::map<std::string, std::string>>("vars")
        .build();
}

}  // namespace dorvex_core::options_check

namespace dorvex_core::i18n {

namespace {
// Shared by the writer and the reader: place 0 is English and place 1 is Spanish. Both functions
// have the number 1 written in, so the order can't change alone.
constexpr std::array<std::string_view, 2> LANG_NAMES{"en", "es"};
}

// Spanish is the one value tested for; any other value is written as "en".
void write_json(json::Writer& w, Lang lang) { w.string(LANG_NAMES[lang == Lang::Es ? 1 : 0]); }

void read_json(const nlohmann::json& v, Lang& out) {
    const json::Named n = json::read_name(v, LANG_NAMES);
    json::unit_data(n.data);
    // `read_name` is given two names, so an index other than 1 means "en". A third language needs
    // more than a new name in the table, as it would be read as English here.
    out = n.index == 1 ? Lang::Es : Lang::En;
}

// The lowercase rule turns "En" and "Es" into "en" and "es", the same texts as in `LANG_NAMES`.
describe::NamedType describe_type(describe::TypeTag<Lang>, describe::TypeCollection& c) {
    return describe::EnumBuilder(
               c, "Lang", "dorvex_core::i18n",
               "A language the application speaks; its code also names its message catalogue.")
        .unit("En")
        .unit("Es")
        .rename_all(describe::RenameAll::Lowercase)
        .build();
}

}  // namespace dorvex_core::i18n

namespace dorvex_core::naming::sanitize {
// Only the type as a whole is described; the variants get no texts of their own.
describe::NamedType describe_type(describe::TypeTag<BlockReason>, describe::TypeCollection& c) {
    return describe::unit_enum<BlockReason>(c, "BlockReason", "dorvex_core::naming::sanitize",
                                            "Why typed characters were left out of the name field.");
}
}  // namespace dorvex_core::naming::sanitize

namespace dorvex_core {

namespace {
// Makes one constant by running `write` on a writer bound to the constant's own `json` member, so
// what the callback writes becomes the value. Each callback below writes one complete array or
// object.
template <class Write>
describe::Constant constant(std::string name, std::string description, Write&& write) {
    describe::Constant k{std::move(name), std::move(description), {}};
    json::Writer w(k.json);
    write(w);
    return k;
}
}  // namespace

// Builds the list anew on each call. Most values are taken from the tables and limits that the
// core itself uses, so a change there reaches the front end without an edit here. The names are
// what the front end knows the constants by, so renaming one affects both sides.
std::vector<describe::Constant> wire_constants() {
    using namespace page;
    std::vector<describe::Constant> out;
    out.push_back(constant(
        "PAGE_SIZES", "The named page sizes of the size picker, each with its display size in its own unit.",
        [](json::Writer& w) {
            w.begin_array();
            // `PageSize(...)` wraps the choice, so that it is written in the form of a page-size
            // option and not as the bare name type. The display size beside it is in `unit`, not
            // in points.
            for (const PageSizeChoice& c : page_size_choices())
                w.begin_object()
                    .field("h", c.h)
                    .field("size", PageSize(c.size))
                    .field("unit", c.unit)
                    .field("w", c.w)
                    .end_object();
            w.end_array();
        }));
    out.push_back(
        constant("UNIT_SCALE", "Points per inch and per millimetre (72 / 25.4).", [](json::Writer& w) {
            // The factors turn a length into points by multiplication: 1 inch gives 72, and 10 mm
            // give about 28.35.
            w.begin_object()
                .field("inch", unit_scale(Unit::Inch))
                .field("mm", unit_scale(Unit::Mm))
                .end_object();
        }));
    out.push_back(constant(
        "MARGIN_PRESETS", "Each margins preset with the one margin it sets on all four sides, in points.",
        [](json::Writer& w) {
            w.begin_array();
            // As with the page sizes, the preset is wrapped in the option type `Margins` before it
            // is written. `pt` is a single number because a preset has equal sides.
            for (const MarginPreset& p : MARGIN_PRESETS)
                w.begin_object().field("margins", Margins(p.margins)).field("pt", p.pt).end_object();
            w.end_array();
        }));
    out.push_back(constant(
        "ENCODINGS", "The text encodings offered by the encoding picker: the label and its catalogue key.",
        [](json::Writer& w) {
            w.begin_array();
            // `encoding_choices()` returns its array by value; the loop keeps that temporary alive
            // until it ends. `key` is the normalised label: a label "UTF-8" would give "utf_8".
            for (const EncodingEntry& e : encoding_choices())
                w.begin_object().field("id", e.id).field("key", e.key).end_object();
            w.end_array();
        }));
    out.push_back(
        constant("CONTACT_SHEETS",
                 "The contact-sheet layouts offered for images, as image-layout values (columns, rows).",
                 [](json::Writer& w) {
                     // Each pair of columns and rows is turned into a whole `ImageLayout` value,
                     // so the front end gets the form that the option itself has on the wire, not
                     // two loose numbers.
                     w.begin_array();
                     for (const auto& s : options_check::CONTACT_SHEETS)
                         w.write(options::ImageLayout::contact_sheet(s.cols, s.rows));
                     w.end_array();
                 }));
    out.push_back(
        constant("HF_TOKENS",
                 "The names of the tokens that header and footer slot texts may contain, each written "
                 "in braces, as in `{page}`.",
                 [](json::Writer& w) {
                     // The tokens are written without their braces; whoever inserts one into a
                     // slot text has to add them.
                     w.begin_array();
                     for (const auto t : options::HF_TOKENS) w.string(t);
                     w.end_array();
                 }));
    out.push_back(
        constant("EXTRAS_LIMITS",
                 "The greatest allowed lengths, in characters, of the author, of one header or footer "
                 "slot, of the title and of a custom watermark text.",
                 [](json::Writer& w) {
                     using namespace options_check;
                     // The limits are the named constants of `options_check`, so no number is
                     // repeated here. `slot` holds for one slot at a time, not for a header or
                     // footer as a whole.
                     w.begin_object()
                         .field("author", AUTHOR_LIMIT)
                         .field("slot", SLOT_LIMIT)
                         .field("title", TITLE_LIMIT)
                         .field("watermark", WATERMARK_LIMIT)
                         .end_object();
                 }));
    out.push_back(constant("LRC_STANZA_GAPS", "The allowed stanza gaps of LRC lyrics in seconds; 0 is off.",
                           [](json::Writer& w) {
                               // The values keep the table's order. They are a closed set to
                               // choose from, not the ends of a range.
                               w.begin_array();
                               for (const auto g : options_check::LRC_STANZA_GAPS) w.write(g);
                               w.end_array();
                           }));
    out.push_back(
        constant("NB_OUTPUT_LINES",
                 "The allowed numbers of lines of one notebook output shown before a note; 0 shows all.",
                 [](json::Writer& w) {
                     // Here 0 lifts the limit, so it must not be read as "show no lines".
                     w.begin_array();
                     for (const auto n : options_check::NB_OUTPUT_LINES) w.write(n);
                     w.end_array();
                 }));
    return out;
}

}  // namespace dorvex_core
