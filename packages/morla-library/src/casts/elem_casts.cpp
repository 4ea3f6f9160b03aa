// Element argument casts and value conversions shared by several elements.
#include "morla_library/casts/elem_casts.hpp"

#include <array>

#include "morla_library/foundations/collections/dict.hpp"
#include "morla_library/foundations/collections/dict_finish.hpp"
#include "morla_library/foundations/str/regex.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/visualize/stroke.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::elem_casts {

using diag::HintedString;
using morla_utils::err;

// ---- enumeration items -----------------------------------------------------------

HintedResult<Content> list_item_from_value(Value v) {
    using model::list::ListItem;
    MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
    // An item given as such is passed through with its own fields. Wrapping it again would put a
    // list item inside the body of another.
    if (c.is<ListItem>()) return c;
    ListItem item;
    item.body = std::move(c);
    return content::content_new(std::move(item));
}

HintedResult<Content> term_item_from_value(Value v) {
    using model::terms::TermItem;
    if (v.is(ValueKind::Array)) {
        // The entries are a reference into v, so v has to stay unmoved while they are read; the
        // parts are converted from them one by one.
        const Array& entries = v.as_array();
        if (entries.size() != 2) return err(HintedString("array must contain exactly two entries"));
        TermItem item;
        // The first entry becomes the term and the second the description. If both are wrong, the
        // error for the term is the one reported.
        MORLA_TRY_ASSIGN(item.term, cast::content_from_value(entries[0]));
        MORLA_TRY_ASSIGN(item.description, cast::content_from_value(entries[1]));
        return content::content_new(std::move(item));
    }
    if (cast::is_content_castable(v)) {
        MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
        if (c.is<TermItem>()) return c;
        // Unlike in the list and enum conversions, plain content is not wrapped: it would fill
        // just one of the two fields of a term item.
        return err(HintedString("expected term item or array"));
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kArrayType, &ty::kContentType}), v));
}

void warn_array_children(engine::Engine& engine, const args::Args& args, std::string_view elem,
                         std::string_view use) {
    // The arguments are looked at and left in place, so this has to run while the arrays are still
    // in args.items. Two array arguments give two warnings, each at the span of its own value.
    for (const args::Arg& arg : args.items) {
        // Children are positional, so a named argument that happens to hold an array gives no
        // warning.
        if (arg.is_named() || !arg.value.is(ValueKind::Array)) continue;
        diag::warn_with_hints(
            engine, arg.value_span,
            HintedString(diag::concat({"implicit conversion from array to `", elem, ".item` is deprecated"}),
                         {diag::concat({"use `", use, "` instead"}),
                          "this conversion was never documented and is being phased out"}));
    }
}

HintedResult<Content> enum_item_from_value(Value v) {
    using model::enum_::EnumItem;
    if (v.is(ValueKind::Array)) {
        const Array& entries = v.as_array();
        if (entries.size() != 2) return err(HintedString("array must contain exactly two entries"));
        // The cast wants a value it can consume while the entries are const, so the first entry is
        // copied. The number is converted before the body, and its error comes first.
        MORLA_TRY_ASSIGN(smart::Smart<std::uint64_t> number,
                         args::SmartNonNegativeIntCast::cast(Value(entries[0])));
        MORLA_TRY_ASSIGN(Content body, cast::content_from_value(entries[1]));
        EnumItem item;
        // The array form sets the number field even if the entry converted to an automatic number,
        // while the content form below leaves the field unset.
        item.number = std::move(number);
        item.body = std::move(body);
        return content::content_new(std::move(item));
    }
    if (cast::is_content_castable(v)) {
        MORLA_TRY_ASSIGN(Content c, cast::content_from_value(std::move(v)));
        // A finished item keeps the number it was given.
        if (c.is<EnumItem>()) return c;
        // The number stays unset, so `set enum.item(..)` applies to it.
        EnumItem item;
        item.body = std::move(c);
        return content::content_new(std::move(item));
    }
    return err(cast::expected_found_error(cast::accepted_types_of({&ty::kArrayType, &ty::kContentType}), v));
}

// ---- dictionaries of fixed keys ------------------------------------------------------

namespace {

// Takes the key out; a missing key is the dictionary's missing-key message.
HintedResult<Value> take_key(dict::Dict& d, std::string_view key) {
    // Taking the key out, as take_rel does for corners, leaves the keys nobody asked for to
    // dict::finish.
    std::optional<Value> v = d.remove(key);
    if (!v) return err(HintedString(diag::dict_missing_key(key)));
    return std::move(*v);
}

HintedResult<layout::Abs> abs_length_from_value(Value v) {
    // A value of another kind is an error, with no conversion tried; the result is the absolute
    // part of the length.
    if (!v.is(ValueKind::Length)) return err(cast::expected_found_type(ty::kLengthType, v));
    return v.as_length().abs;
}

}  // namespace

HintedResult<Position> position_from_value(Value v) {
    static constexpr std::string_view kKeys[] = {"page", "x", "y"};
    if (!v.is(ValueKind::Dict)) return err(cast::expected_found_type(ty::kDictType, v));
    // The dictionary is moved into a local so that its keys can be removed one after another. They
    // are taken in the order page, x, y, and the first failure is returned.
    dict::Dict d = std::move(v.as_dict());
    Position pos;
    MORLA_TRY_ASSIGN(Value page, take_key(d, "page"));
    MORLA_TRY_ASSIGN(std::int64_t n, cast::nonzero_int_from_value(std::move(page)));
    // The cast to unsigned keeps the number just as long as n is not negative: -1 would turn into
    // the largest 64-bit number. It relies on nonzero_int_from_value for that.
    pos.page = static_cast<std::uint64_t>(n);
    MORLA_TRY_ASSIGN(Value x, take_key(d, "x"));
    MORLA_TRY_ASSIGN(pos.point.x, abs_length_from_value(std::move(x)));
    MORLA_TRY_ASSIGN(Value y, take_key(d, "y"));
    MORLA_TRY_ASSIGN(pos.point.y, abs_length_from_value(std::move(y)));
    // With page, x and y taken, an extra key such as z is still in d here. Called any earlier,
    // finish would meet keys that are still to be read.
    MORLA_TRY(dict::finish(d, kKeys));
    return pos;
}

std::string_view pixel_encoding_debug(enums::PixelEncoding encoding) noexcept {
    // The switch has no default, so compilers that check enum switches can point out a new
    // encoding without a name. A value outside the enumerators falls through to the empty view.
    switch (encoding) {
        case enums::PixelEncoding::Rgb8:
            return "Rgb8";
        case enums::PixelEncoding::Rgba8:
            return "Rgba8";
        case enums::PixelEncoding::Luma8:
            return "Luma8";
        case enums::PixelEncoding::Lumaa8:
            return "Lumaa8";
    }
    return {};
}

HintedResult<PixelFormat> pixel_format_from_dict(Value v) {
    static constexpr std::string_view kKeys[] = {"encoding", "width", "height"};
    if (!v.is(ValueKind::Dict)) return err(cast::expected_found_type(ty::kDictType, v));
    dict::Dict d = std::move(v.as_dict());
    PixelFormat format;
    MORLA_TRY_ASSIGN(Value encoding, take_key(d, "encoding"));
    // The encoding is converted first, so a dictionary with a bad encoding and a bad width reports
    // the encoding.
    MORLA_TRY_ASSIGN(format.encoding, enums::enum_from_value<enums::PixelEncoding>(std::move(encoding)));
    MORLA_TRY_ASSIGN(Value width, take_key(d, "width"));
    MORLA_TRY_ASSIGN(format.width, cast::u32_from_value(std::move(width)));
    MORLA_TRY_ASSIGN(Value height, take_key(d, "height"));
    MORLA_TRY_ASSIGN(format.height, cast::u32_from_value(std::move(height)));
    // As in position_from_value, this has to follow the last take_key. A new field needs its key
    // in kKeys and its take_key above this line.
    MORLA_TRY(dict::finish(d, kKeys));
    return format;
}

// ---- value forms ------------------------------------------------------------------

Value dash_pattern_to_value(const visualize::DashPattern& pattern) {
    Array items;
    items.reserve(pattern.array.size());
    for (const visualize::DashItem& item : pattern.array) {
        // A dot has no length of its own and is written as a string. A pattern of 3pt and a dot
        // with phase 1pt becomes an array of 3pt and "dot" beside the phase 1pt.
        items.push_back(item.is_dot ? Value::from_str("dot") : Value::from_length(item.length));
    }
    dict::Dict d;
    d.insert(Str("array"), Value::from_array(std::move(items)));
    d.insert(Str("phase"), Value::from_length(pattern.phase));
    return Value::from_dict(std::move(d));
}

Value grid_children_to_array(morla_utils::CowVec<Content> children) {
    Array items;
    items.reserve(children.size());
    // If nobody else holds the vector, its children are moved out; otherwise they are copied, as
    // the other holders still need them. A caller gains from the first path just by moving its own
    // vector in, since a copy it keeps makes the vector shared.
    if (children.is_unique()) {
        for (Content& c : children.make_mut()) items.push_back(Value::from_content(std::move(c)));
    } else {
        for (const Content& c : children) items.push_back(Value::from_content(c));
    }
    return Value::from_array(std::move(items));
}

void symbol_display(const symbol::Symbol& symbol, std::string& out) {
    // The text is appended, so what out already holds stays in front of it.
    out += symbol::symbol_get(symbol).view();
}

const str::Regex& latin_in_cjk_pattern() {
    // The pattern is compiled on the first call, and the language makes that initialisation safe
    // across threads. The object is not deleted, so the returned reference stays valid until the
    // program ends.
    static const str::Regex* pattern = [] {
        // The class is negated: it matches one character that is not among the listed dots, dashes
        // and curly quotes. The letter a matches, an em dash does not. The range covers U+2025 to
        // U+2027.
        diag::StrResult<str::Regex> r =
            str::Regex::compile("[^\u00B7\u2013\u2014\u2018\u2019\u201C\u201D\u2025-\u2027\u2E3A]");
        // The pattern is a constant, so a failure here does not depend on the document and no
        // error value is handed to callers.
        if (r.is_err()) morla_utils::panic("the latin-in-cjk coverage pattern does not compile");
        return new str::Regex(std::move(r).value());
    }();
    return *pattern;
}

}  // namespace morla_library::foundations::elem_casts
