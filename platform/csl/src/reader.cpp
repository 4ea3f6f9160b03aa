/*
 * Turns the attributes of one element of the XML tree into fields of the style record. An optional
 * attribute that is absent counts as success and leaves its field as it was, so the defaults come
 * from the record itself. A value outside the accepted set goes through bad_value to fail, which
 * records the message and returns false. The larger readers chain the small ones with &&, so the
 * first failure ends the chain and travels up to the caller as a plain false. Fields stored before
 * that point stay written.
 */
#include "reader.hpp"

#include <charconv>

namespace platform_csl::detail {

// The message is turned into an error by the tree, which error_ then owns, so callers may pass a
// view of a temporary string. A failure deeper in the tree is recorded first and wins over
// anything reported while the callers unwind.
bool Reader::fail(const XmlNode& node, std::string_view message) {
    if (!error_) error_ = tree_->at(node, message);
    return false;
}

// For quotes="maybe" on a text element the message reads: `maybe` is not a value of `quotes` on
// `text`.
bool Reader::bad_value(const XmlNode& node, std::string_view key, std::string_view value) {
    std::string message = "`";
    message.append(value).append("` is not a value of `").append(key).append("` on `").append(node.name) +=
        '`';
    return fail(node, message);
}

// Only the exact words true and false are accepted; "1" or "True" is an error. The optional stays
// empty when the attribute is absent, which keeps "not given" apart from "false".
bool Reader::read_bool(const XmlNode& node, std::string_view key, std::optional<bool>& out) {
    return read_enum<bool>(node, key, {{"true", true}, {"false", false}}, out);
}

// For fields that have a default: absence leaves that default in place.
bool Reader::read_bool(const XmlNode& node, std::string_view key, bool& out) {
    return read_enum<bool>(node, key, {{"true", true}, {"false", false}}, out);
}

// Reads a plain decimal number that fits 32 bits.
bool Reader::read_uint(const XmlNode& node, std::string_view key, std::optional<std::uint32_t>& out) {
    const std::string_view* v = node.attribute(key);
    if (!v) return true;
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    // The end check makes the whole value count: "3" is stored as 3, while "3a" stops at the "a"
    // and is refused. Since the type is unsigned, "-1" does not parse, and "4294967296" is
    // reported as out of range rather than wrapped.
    if (ec != std::errc() || end != v->data() + v->size() || v->empty()) return bad_value(node, key, *v);
    out = n;
    return true;
}

// Goes through the optional overload so that out is written only when a valid number was present.
bool Reader::read_uint(const XmlNode& node, std::string_view key, std::uint32_t& out) {
    std::optional<std::uint32_t> v;
    if (!read_uint(node, key, v)) return false;
    if (v) out = *v;
    return true;
}

// Absent attributes leave their fields untouched. "oblique" is folded into FontStyle::italic, so
// later code cannot tell the two apart.
bool Reader::read_formatting(const XmlNode& node, StyleFormatting& out) {
    return read_enum<FontStyle>(
               node, "font-style",
               {{"normal", FontStyle::normal}, {"italic", FontStyle::italic}, {"oblique", FontStyle::italic}},
               out.font_style) &&
           read_enum<FontVariant>(node, "font-variant",
                                  {{"normal", FontVariant::normal}, {"small-caps", FontVariant::small_caps}},
                                  out.font_variant) &&
           read_enum<FontWeight>(
               node, "font-weight",
               {{"normal", FontWeight::normal}, {"bold", FontWeight::bold}, {"light", FontWeight::light}},
               out.font_weight) &&
           read_enum<TextDecoration>(
               node, "text-decoration",
               {{"none", TextDecoration::none}, {"underline", TextDecoration::underline}},
               out.text_decoration) &&
           read_enum<VerticalAlign>(node, "vertical-align",
                                    {{"baseline", VerticalAlign::baseline},
                                     {"sup", VerticalAlign::superscript},
                                     {"sub", VerticalAlign::subscript}},
                                    out.vertical_align);
}

// The affixes are free text and cannot fail, so they are stored first, blanks included. The rest
// is checked against closed lists, and the first bad value ends the chain.
bool Reader::read_rendering(const XmlNode& node, Rendering& out) {
    if (const std::string_view* v = node.attribute("prefix")) out.prefix = *v;
    if (const std::string_view* v = node.attribute("suffix")) out.suffix = *v;
    return read_formatting(node, out.formatting) &&
           read_enum<TextCase>(node, "text-case",
                               {{"lowercase", TextCase::lowercase},
                                {"uppercase", TextCase::uppercase},
                                {"capitalize-first", TextCase::capitalize_first},
                                {"capitalize-all", TextCase::capitalize_all},
                                {"sentence", TextCase::sentence},
                                {"title", TextCase::title}},
                               out.text_case) &&
           read_enum<DisplayMode>(node, "display",
                                  {{"block", DisplayMode::block},
                                   {"left-margin", DisplayMode::left_margin},
                                   {"right-inline", DisplayMode::right_inline},
                                   {"indent", DisplayMode::indent}},
                                  out.display) &&
           read_bool(node, "quotes", out.quotes) && read_bool(node, "strip-periods", out.strip_periods);
}

// Shared by terms and labels; without a `form` the caller's initial value in out stands.
bool Reader::read_term_form(const XmlNode& node, TermForm& out) {
    return read_enum<TermForm>(node, "form",
                               {{"long", TermForm::long_form},
                                {"short", TermForm::short_form},
                                {"verb", TermForm::verb},
                                {"verb-short", TermForm::verb_short},
                                {"symbol", TermForm::symbol}},
                               out);
}

// Fills one entry from its attributes alone; only `name` is required.
bool Reader::read_date_part(const XmlNode& node, DatePart& out) {
    // This needs its own test because read_enum treats a missing attribute as success and would
    // leave the initial name in place.
    if (!node.attribute("name")) return fail(node, "a `date-part` needs a `name`");
    if (!read_enum<DatePartName>(
            node, "name",
            {{"day", DatePartName::day}, {"month", DatePartName::month}, {"year", DatePartName::year}},
            out.name))
        return false;
    if (const std::string_view* v = node.attribute("range-delimiter")) out.range_delimiter = *v;
    return read_enum<DatePartForm>(node, "form",
                                   {{"numeric", DatePartForm::numeric},
                                    {"numeric-leading-zeros", DatePartForm::numeric_leading_zeros},
                                    {"ordinal", DatePartForm::ordinal},
                                    {"long", DatePartForm::long_form},
                                    {"short", DatePartForm::short_form}},
                                   out.form) &&
           read_rendering(node, out.rendering);
}

// Keeps the parts in file order and refuses any other child element.
bool Reader::read_date_parts(const XmlNode& date, std::vector<DatePart>& out) {
    for (const XmlNode& part : date.children) {
        if (part.name != "date-part") return fail(part, cat("unexpected `", part.name, "` in `date`"));
        // The entry is appended before it is read, so a failure leaves a partly filled last entry
        // in out; callers must give up on false.
        if (!read_date_part(part, out.emplace_back())) return false;
    }
    return true;
}

// One reader serves several elements, so two attribute names depend on node.name: `delimiter` and
// `form` on a `name` element are `name-delimiter` and `name-form` elsewhere.
bool Reader::read_name_options(const XmlNode& node, NameOptions& out) {
    // Both delimiter-precedes attributes use this list. The list does not own its pairs; their
    // array lives as long as this variable, so it must not be returned or stored.
    const Names<DelimiterBehavior> behaviors = {
        {"contextual", DelimiterBehavior::contextual},
        {"after-inverted-name", DelimiterBehavior::after_inverted_name},
        {"always", DelimiterBehavior::always},
        {"never", DelimiterBehavior::never}};
    if (const std::string_view* v = node.attribute("initialize-with")) out.initialize_with = *v;
    if (const std::string_view* v = node.attribute("sort-separator")) out.sort_separator = *v;
    if (const std::string_view* v = node.attribute("names-delimiter")) out.names_delimiter = *v;
    // On <name> the delimiter is its own attribute; on the inheriting
    // elements it is spelled name-delimiter.
    if (const std::string_view* v = node.attribute(node.name == "name" ? "delimiter" : "name-delimiter"))
        out.delimiter = *v;
    // Options that are not given stay as they were in out.
    return read_enum<NameAnd>(node, "and", {{"text", NameAnd::text}, {"symbol", NameAnd::symbol}},
                              out.and_) &&
           read_enum<DelimiterBehavior>(node, "delimiter-precedes-et-al", behaviors,
                                        out.delimiter_precedes_et_al) &&
           read_enum<DelimiterBehavior>(node, "delimiter-precedes-last", behaviors,
                                        out.delimiter_precedes_last) &&
           read_uint(node, "et-al-min", out.et_al_min) &&
           read_uint(node, "et-al-use-first", out.et_al_use_first) &&
           read_uint(node, "et-al-subsequent-min", out.et_al_subsequent_min) &&
           read_uint(node, "et-al-subsequent-use-first", out.et_al_subsequent_use_first) &&
           read_bool(node, "et-al-use-last", out.et_al_use_last) &&
           read_enum<NameForm>(
               node, node.name == "name" ? "form" : "name-form",
               {{"long", NameForm::long_form}, {"short", NameForm::short_form}, {"count", NameForm::count}},
               out.form) &&
           read_bool(node, "initialize", out.initialize) &&
           read_enum<NameAsSortOrder>(node, "name-as-sort-order",
                                      {{"first", NameAsSortOrder::first}, {"all", NameAsSortOrder::all}},
                                      out.name_as_sort_order);
}

}  // namespace platform_csl::detail
