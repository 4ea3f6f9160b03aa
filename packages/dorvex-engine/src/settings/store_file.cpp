// Reading and writing settings.json, and the options reader the wire
// shares. Readers refuse with the first problem; the messages name the
// value met and what was wanted.
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>

#include "dorvex_core/options_check.hpp"
#include "dorvex_engine/settings/store.hpp"

namespace dorvex_engine::settings::store {
namespace {

using dorvex_core::variant_name;
using dorvex_core::VariantNames;
using json = nlohmann::json;
using ojson = nlohmann::ordered_json;
namespace opt = dorvex_core::options;

// Thrown inside the readers only, caught at their entry points.
struct Refusal {
    std::string message;
};

[[noreturn]] void refuse(std::string message) { throw Refusal{std::move(message)}; }

// The quotation mark, the backslash and control characters escaped; every
// other byte as it stands.
void append_json_string(std::string_view text, std::string& out) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += HEX[u >> 4];
                    out += HEX[u & 15];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(text, out);
    return out;
}

std::string found(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case json::value_t::number_unsigned:
            return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case json::value_t::number_integer:
            return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case json::value_t::number_float:
            return "floating point `" + format_number(v.get<double>()) + "`";
        case json::value_t::string:
            return "string " + json_string(v.get_ref<const std::string&>());
        case json::value_t::array:
            return "sequence";
        default:
            return "map";
    }
}

[[noreturn]] void invalid_type(const std::string& what, std::string_view wanted) {
    refuse("invalid type: " + what + ", expected " + std::string(wanted));
}
[[noreturn]] void invalid_type(const json& v, std::string_view wanted) { invalid_type(found(v), wanted); }

std::string names_list(std::span<const std::string_view> names) {
    std::string out;
    if (names.size() > 2) out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += names.size() == 2 ? " or " : ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

bool read_bool(const json& v) {
    if (!v.is_boolean()) invalid_type(v, "a boolean");
    return v.get<bool>();
}

std::uint64_t read_uint(const json& v, std::uint64_t max, std::string_view wanted) {
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n <= max) return n;
    } else if (!v.is_number_integer()) {
        invalid_type(v, wanted);
    }
    refuse("invalid value: " + found(v) + ", expected " + std::string(wanted));
}
std::uint8_t read_u8(const json& v) { return static_cast<std::uint8_t>(read_uint(v, 255, "u8")); }
std::uint32_t read_u32(const json& v) { return static_cast<std::uint32_t>(read_uint(v, 0xffffffffu, "u32")); }

double read_f64(const json& v) {
    if (!v.is_number()) invalid_type(v, "f64");
    return v.get<double>();
}

std::string read_string(const json& v) {
    if (!v.is_string()) invalid_type(v, "a string");
    return v.get<std::string>();
}

std::optional<std::string> read_optional_string(const json& v) {
    if (v.is_null()) return std::nullopt;
    return read_string(v);
}

// A name and its data (none for the bare string form).
struct Named {
    std::size_t index;
    const json* data;
};

Named read_name(const json& v, std::span<const std::string_view> names) {
    const std::string* name = nullptr;
    const json* data = nullptr;
    if (v.is_string()) {
        name = &v.get_ref<const std::string&>();
    } else if (v.is_object()) {
        if (v.size() != 1) refuse("invalid value: map, expected map with a single key");
        name = &v.begin().key();
        data = &v.begin().value();
    } else {
        invalid_type(v, "string or map");
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == *name) return {i, data};
    refuse("unknown variant `" + *name + "`, expected " + names_list(names));
}

void unit_data(const json* data) {
    if (data && !data->is_null()) invalid_type(*data, "unit");
}

template <class E>
E read_enum(const json& v) {
    const Named n = read_name(v, VariantNames<E>::names);
    unit_data(n.data);
    return static_cast<E>(n.index);
}

// The named enum with one variant that carries data; `with_data` reads it.
template <class K, class WithData>
auto read_data_enum(const json& v, K data_kind, bool struct_data, WithData&& with_data) {
    const Named n = read_name(v, VariantNames<K>::names);
    const auto kind = static_cast<K>(n.index);
    using Value = decltype(with_data(std::declval<const json&>()));
    if (kind != data_kind) {
        unit_data(n.data);
        return Value(kind);
    }
    const std::string_view wanted = struct_data ? "struct variant" : "newtype variant";
    if (!n.data) invalid_type(std::string("unit variant"), wanted);
    if (struct_data && !n.data->is_object()) invalid_type(*n.data, wanted);
    return with_data(*n.data);
}

// The members of a record variant; unknown ones are skipped.
const json& member(const json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end()) refuse(std::string("missing field `") + key + "`");
    return *it;
}

opt::PageSize read_page_size(const json& v) {
    return read_data_enum(v, opt::PageSize::Custom, true, [](const json& r) {
        const double w = read_f64(member(r, "w_pt"));
        const double h = read_f64(member(r, "h_pt"));
        return opt::PageSize::custom(w, h);
    });
}

opt::Margins read_margins(const json& v) {
    return read_data_enum(v, opt::Margins::Custom, true, [](const json& r) {
        const double top = read_f64(member(r, "top"));
        const double right = read_f64(member(r, "right"));
        const double bottom = read_f64(member(r, "bottom"));
        const double left = read_f64(member(r, "left"));
        return opt::Margins::custom(top, right, bottom, left);
    });
}

opt::ImageLayout read_image_layout(const json& v) {
    return read_data_enum(v, opt::ImageLayout::ContactSheet, true, [](const json& r) {
        const auto cols = read_u8(member(r, "cols"));
        const auto rows = read_u8(member(r, "rows"));
        return opt::ImageLayout::contact_sheet(cols, rows);
    });
}

opt::EncodingChoice read_encoding(const json& v) {
    return read_data_enum(v, opt::EncodingChoice::Named, false,
                          [](const json& d) { return opt::EncodingChoice::named(read_string(d)); });
}

opt::Watermark read_watermark(const json& v) {
    return read_data_enum(v, opt::Watermark::Custom, false,
                          [](const json& d) { return opt::Watermark::custom(read_string(d)); });
}

constexpr std::array<std::string_view, 3> HF_KEYS{"left", "center", "right"};

opt::HeaderFooter read_header_footer(const json& v) {
    opt::HeaderFooter hf;
    std::string* slots[] = {&hf.left, &hf.center, &hf.right};
    if (v.is_object()) {
        for (const auto& [key, value] : v.items()) {
            std::size_t i = 0;
            while (i < HF_KEYS.size() && HF_KEYS[i] != key) ++i;
            if (i == HF_KEYS.size()) refuse("unknown field `" + key + "`, expected " + names_list(HF_KEYS));
            *slots[i] = read_string(value);
        }
    } else if (v.is_array()) {
        if (v.size() > 3)
            refuse("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
        for (std::size_t i = 0; i < v.size(); ++i) *slots[i] = read_string(v[i]);
    } else {
        invalid_type(v, "struct HeaderFooter");
    }
    return hf;
}

// The options' fields in declaration order: key, reader and writer.
struct OptionField {
    std::string_view key;
    void (*read)(const json&, opt::ConvertOptions&);
    ojson (*write)(const opt::ConvertOptions&);
};

template <class E>
ojson name_json(E v) {
    return std::string(variant_name(v));
}

ojson optional_json(const std::optional<std::string>& text) { return text ? ojson(*text) : ojson(nullptr); }

ojson header_footer_json(const opt::HeaderFooter& hf) {
    ojson o = ojson::object();
    o["left"] = hf.left;
    o["center"] = hf.center;
    o["right"] = hf.right;
    return o;
}

ojson with_data(std::string_view name, ojson data) {
    ojson o = ojson::object();
    o[std::string(name)] = std::move(data);
    return o;
}

#define DORVEX_ENUM_FIELD(name)                                               \
    {                                                                         \
#name, [](const json& v, opt::ConvertOptions& o) {                          \
         o.name = read_enum<decltype(opt::ConvertOptions::name)>(v);             \
     },                                                                          \
     [](const opt::ConvertOptions& o) { return name_json(o.name); } \
    }
#define DORVEX_BOOL_FIELD(name)                                                                           \
    {                                                                                                     \
#name, [](const json& v,                                                                          \
                  opt::ConvertOptions& o) { o.name = read_bool(v); }, [](const opt::ConvertOptions&       \
                                                                             o) { return ojson(o.name); } \
    }
#define DORVEX_U8_FIELD(name)                                                                              \
    {                                                                                                      \
#name, [](const json& v,                                                                           \
                  opt::ConvertOptions&                                                                     \
                      o) { o.name = read_u8(v); },                                                         \
                                                [](const opt::ConvertOptions&                              \
                                                       o) { return ojson(static_cast<unsigned>(o.name)); } \
    }
#define DORVEX_TEXT_FIELD(name)                                                                             \
    {                                                                                                       \
#name, [](const json& v,                                                                            \
                  opt::ConvertOptions&                                                                      \
                      o) { o.name = read_optional_string(v); }, [](const opt::ConvertOptions&               \
                                                                       o) { return optional_json(o.name); } \
    }
#define DORVEX_HF_FIELD(name)                                                                               \
    {                                                                                                       \
#name, [](const json& v,                                                                            \
                  opt::ConvertOptions&                                                                      \
                      o) { o.name = read_header_footer(v); },                                               \
                                                           [](const opt::ConvertOptions&                    \
                                                                  o) { return header_footer_json(o.name); } \
    }

const OptionField OPTION_FIELDS[] = {
    {"page_size", [](const json& v, opt::ConvertOptions& o) { o.page_size = read_page_size(v); },
     [](const opt::ConvertOptions& o) {
         if (o.page_size.kind != opt::PageSize::Custom) return name_json(o.page_size.kind);
         ojson r = ojson::object();
         r["w_pt"] = o.page_size.w_pt;
         r["h_pt"] = o.page_size.h_pt;
         return with_data("Custom", std::move(r));
     }},
    DORVEX_ENUM_FIELD(orientation),
    {"margins", [](const json& v, opt::ConvertOptions& o) { o.margins = read_margins(v); },
     [](const opt::ConvertOptions& o) {
         if (o.margins.kind != opt::Margins::Custom) return name_json(o.margins.kind);
         const auto& s = o.margins.custom_sides;
         ojson r = ojson::object();
         r["top"] = s.top;
         r["right"] = s.right;
         r["bottom"] = s.bottom;
         r["left"] = s.left;
         return with_data("Custom", std::move(r));
     }},
    DORVEX_ENUM_FIELD(body_font),
    {"body_size_pt", [](const json& v, opt::ConvertOptions& o) { o.body_size_pt = read_f64(v); },
     [](const opt::ConvertOptions& o) { return ojson(o.body_size_pt); }},
    DORVEX_ENUM_FIELD(page_numbers),
    DORVEX_ENUM_FIELD(code_theme),
    DORVEX_BOOL_FIELD(title_from_filename),
    DORVEX_ENUM_FIELD(md_front_matter),
    {"encoding", [](const json& v, opt::ConvertOptions& o) { o.encoding = read_encoding(v); },
     [](const opt::ConvertOptions& o) {
         if (o.encoding.kind != opt::EncodingChoice::Named) return name_json(o.encoding.kind);
         return with_data("Named", o.encoding.label);
     }},
    DORVEX_ENUM_FIELD(text_style),
    DORVEX_U8_FIELD(tab_width),
    DORVEX_ENUM_FIELD(read_as),
    DORVEX_ENUM_FIELD(image_placement),
    {"image_layout", [](const json& v, opt::ConvertOptions& o) { o.image_layout = read_image_layout(v); },
     [](const opt::ConvertOptions& o) {
         if (o.image_layout.kind != opt::ImageLayout::ContactSheet) return name_json(o.image_layout.kind);
         ojson r = ojson::object();
         r["cols"] = static_cast<unsigned>(o.image_layout.cols);
         r["rows"] = static_cast<unsigned>(o.image_layout.rows);
         return with_data("ContactSheet", std::move(r));
     }},
    DORVEX_ENUM_FIELD(image_caption),
    DORVEX_BOOL_FIELD(reduce_images),
    DORVEX_ENUM_FIELD(line_numbers),
    DORVEX_ENUM_FIELD(pretty_json),
    DORVEX_ENUM_FIELD(table_header),
    DORVEX_ENUM_FIELD(csv_delimiter),
    DORVEX_BOOL_FIELD(row_stripes),
    DORVEX_BOOL_FIELD(row_numbers),
    DORVEX_BOOL_FIELD(key_column),
    DORVEX_ENUM_FIELD(pdf_page_size),
    DORVEX_ENUM_FIELD(math),
    DORVEX_BOOL_FIELD(pdf_a),
    DORVEX_BOOL_FIELD(pdf_ua),
    {"watermark", [](const json& v, opt::ConvertOptions& o) { o.watermark = read_watermark(v); },
     [](const opt::ConvertOptions& o) {
         if (o.watermark.kind != opt::Watermark::Custom) return name_json(o.watermark.kind);
         return with_data("Custom", o.watermark.custom_text);
     }},
    DORVEX_HF_FIELD(header),
    DORVEX_HF_FIELD(footer),
    DORVEX_BOOL_FIELD(skip_first_page_hf),
    DORVEX_ENUM_FIELD(date_style),
    DORVEX_TEXT_FIELD(title),
    DORVEX_TEXT_FIELD(author),
    DORVEX_ENUM_FIELD(lrc_timestamps),
    DORVEX_ENUM_FIELD(lrc_order),
    DORVEX_U8_FIELD(lrc_stanza_gap_s),
    DORVEX_ENUM_FIELD(data_view),
    DORVEX_ENUM_FIELD(pretty_xml),
    DORVEX_ENUM_FIELD(xml_prefixes),
    DORVEX_ENUM_FIELD(nb_code),
    DORVEX_ENUM_FIELD(nb_outputs),
    DORVEX_BOOL_FIELD(nb_prompts),
    {"nb_output_max_lines",
     [](const json& v, opt::ConvertOptions& o) { o.nb_output_max_lines = read_u32(v); },
     [](const opt::ConvertOptions& o) { return ojson(o.nb_output_max_lines); }},
    DORVEX_BOOL_FIELD(nb_respect_hidden),
};

#undef DORVEX_ENUM_FIELD
#undef DORVEX_BOOL_FIELD
#undef DORVEX_U8_FIELD
#undef DORVEX_TEXT_FIELD
#undef DORVEX_HF_FIELD

constexpr std::size_t OPTION_COUNT = std::size(OPTION_FIELDS);

const std::string& option_keys_list() {
    static const std::string list = [] {
        std::array<std::string_view, OPTION_COUNT> keys;
        for (std::size_t i = 0; i < OPTION_COUNT; ++i) keys[i] = OPTION_FIELDS[i].key;
        return names_list(keys);
    }();
    return list;
}

opt::ConvertOptions read_options(const json& v) {
    opt::ConvertOptions o;
    if (v.is_object()) {
        // Members come in ascending byte order of their keys.
        for (const auto& [key, value] : v.items()) {
            const OptionField* field = nullptr;
            for (const auto& f : OPTION_FIELDS)
                if (f.key == key) field = &f;
            if (!field) refuse("unknown field `" + key + "`, expected " + option_keys_list());
            field->read(value, o);
        }
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size() && i < OPTION_COUNT; ++i) OPTION_FIELDS[i].read(v[i], o);
        if (v.size() > OPTION_COUNT)
            refuse("invalid length " + std::to_string(v.size()) + ", expected fewer elements in array");
    } else {
        invalid_type(v, "struct ConvertOptions");
    }
    return o;
}

ojson options_json(const opt::ConvertOptions& o) {
    ojson out = ojson::object();
    for (const auto& f : OPTION_FIELDS) out[std::string(f.key)] = f.write(o);
    return out;
}

void write_value(const ojson& v, int indent, std::string& out) {
    switch (v.type()) {
        case ojson::value_t::object: {
            if (v.empty()) {
                out += "{}";
                return;
            }
            out += "{\n";
            bool first = true;
            for (const auto& [key, value] : v.items()) {
                if (!first) out += ",\n";
                first = false;
                out.append(static_cast<std::size_t>(indent + 2), ' ');
                append_json_string(key, out);
                out += ": ";
                write_value(value, indent + 2, out);
            }
            out += '\n';
            out.append(static_cast<std::size_t>(indent), ' ');
            out += '}';
            return;
        }
        case ojson::value_t::array: {
            if (v.empty()) {
                out += "[]";
                return;
            }
            out += "[\n";
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i > 0) out += ",\n";
                out.append(static_cast<std::size_t>(indent + 2), ' ');
                write_value(v[i], indent + 2, out);
            }
            out += '\n';
            out.append(static_cast<std::size_t>(indent), ' ');
            out += ']';
            return;
        }
        case ojson::value_t::number_float:
            out += format_number(v.get<double>());
            return;
        case ojson::value_t::string:
            out += json_string(v.get_ref<const std::string&>());
            return;
        default:
            out += v.dump();
            return;
    }
}

bool valid_utf8(std::string_view s) {
    try {
        (void)json(std::string(s)).dump(-1, ' ', false, json::error_handler_t::strict);
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

// The message of the JSON reader without its own prefix.
std::string syntax_message(const char* what) {
    std::string_view text = what;
    if (!text.empty() && text.front() == '[') {
        const auto end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

struct TooDeep {};

// The reader's own tree builder, refusing arrays and objects nested deeper
// than the limit before they are built.
class DepthLimited : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit DepthLimited(json& out) : json_sax_dom_parser(out, true) {}
    bool start_object(std::size_t n) {
        enter();
        return json_sax_dom_parser::start_object(n);
    }
    bool end_object() {
        --depth_;
        return json_sax_dom_parser::end_object();
    }
    bool start_array(std::size_t n) {
        enter();
        return json_sax_dom_parser::start_array(n);
    }
    bool end_array() {
        --depth_;
        return json_sax_dom_parser::end_array();
    }

private:
    void enter() {
        if (++depth_ > MAX_DEPTH) throw TooDeep{};
    }
    int depth_ = 0;
};

}  // namespace

std::string format_number(double value) {
    if (!std::isfinite(value)) return "null";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const auto e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exp = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    const double mag = std::fabs(value);
    if (mag >= 1e-5 && mag < 1e16) {
        if (exp < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out += digits;
        } else if (static_cast<std::size_t>(exp) + 1 >= digits.size()) {
            out += digits;
            out.append(static_cast<std::size_t>(exp) + 1 - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(exp) + 1);
            out += '.';
            out += digits.substr(static_cast<std::size_t>(exp) + 1);
        }
        return out;
    }
    out += digits.front();
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(exp);
    return out;
}

morla_utils::Result<opt::ConvertOptions, std::string> parse_options(const json& value) {
    try {
        return read_options(value);
    } catch (Refusal& r) {
        return morla_utils::err(std::move(r.message));
    }
}

morla_utils::Result<json, std::string> parse_json(std::string_view bytes) {
    // The JSON reader would skip a byte-order mark without a word.
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0)
        return morla_utils::err(std::string("byte-order mark before the value at line 1, column 1"));
    json out;
    DepthLimited sax(out);
    try {
        json::sax_parse(bytes.begin(), bytes.end(), &sax);
        return out;
    } catch (const TooDeep&) {
        return morla_utils::err("more than " + std::to_string(MAX_DEPTH) + " nested arrays and objects");
    } catch (const json::exception& e) {
        return morla_utils::err(syntax_message(e.what()));
    }
}

morla_utils::Result<Settings, SettingsRefusal> parse_settings(std::string_view bytes) {
    auto parsed = parse_json(bytes);
    if (parsed.is_err()) return morla_utils::err(SettingsRefusal(Unreadable{std::move(parsed).error()}));
    const json& doc = *parsed;
    if (!doc.is_object()) return morla_utils::err(SettingsRefusal(Unreadable{"not a JSON object"}));
    Settings s;
    try {
        for (const auto& [key, v] : doc.items()) {
            if (key == "schema_version")
                s.schema_version = read_u32(v);
            else if (key == "defaults")
                s.defaults = read_options(v);
            else if (key == "use_region_paper_size")
                s.use_region_paper_size = read_bool(v);
            else if (key == "after_save")
                s.after_save = read_enum<AfterSave>(v);
            else if (key == "keep_original_extension")
                s.keep_original_extension = read_bool(v);
            else if (key == "keep_running")
                s.keep_running = read_bool(v);
            else if (key == "last_paste_folder") {
                auto folder = read_optional_string(v);
                if (folder) s.last_paste_folder = std::filesystem::path(std::move(*folder));
            } else if (key == "right_click")
                s.right_click = read_enum<RightClick>(v);
            else if (key == "ui_language")
                s.ui_language = read_enum<UiLanguage>(v);
            else if (key == "language_chosen")
                s.language_chosen = read_bool(v);
        }
    } catch (Refusal& r) {
        return morla_utils::err(SettingsRefusal(Unreadable{std::move(r.message)}));
    }
    // A file from before the key: a language other than System was chosen.
    if (!doc.contains("language_chosen") && s.ui_language != UiLanguage::System) s.language_chosen = true;
    if (dorvex_core::options_check::validate_options(s.defaults).is_err())
        return morla_utils::err(SettingsRefusal(DefaultsRefused{}));
    return s;
}

morla_utils::Result<std::string, std::string> format_settings(const Settings& s) {
    ojson doc = ojson::object();
    doc["schema_version"] = s.schema_version;
    doc["defaults"] = options_json(s.defaults);
    doc["use_region_paper_size"] = s.use_region_paper_size;
    doc["after_save"] = name_json(s.after_save);
    doc["keep_original_extension"] = s.keep_original_extension;
    doc["keep_running"] = s.keep_running;
    if (s.last_paste_folder) {
        const std::string& text = s.last_paste_folder->native();
        if (!valid_utf8(text)) return morla_utils::err(std::string("path contains invalid UTF-8 characters"));
        doc["last_paste_folder"] = text;
    } else {
        doc["last_paste_folder"] = nullptr;
    }
    doc["right_click"] = name_json(s.right_click);
    doc["ui_language"] = name_json(s.ui_language);
    doc["language_chosen"] = s.language_chosen;
    std::string out;
    out.reserve(2048);
    write_value(doc, 0, out);
    out += '\n';
    return out;
}

}  // namespace dorvex_engine::settings::store
