// The accent element, its cast, the accent table and the accent functions
// of symbols.
#include "morla_library/math/accent.hpp"

#include <string>
#include <unordered_map>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/symbols/symbol.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/utf8.hpp"

// Turns strings, symbols and symbol content into a math accent and builds a callable function for
// the table's accents. Text is first looked up by combining_accent, which maps a mark or one of
// its listed texts to the mark. The cast falls back on a lone character that the table lacks,
// while accent_func gives nothing for it. The function records come from the same table on first
// use, so a mark found by lookup is also a key of the function map.
MORLA_DEFINE_ELEMENT(morla_library::math::accent::AccentElem)

namespace morla_library::math::accent {

namespace fnd = foundations;
using morla_utils::err;

namespace {

// The math accents in table order: the combining mark and the texts that
// stand for it.
struct AccentRow {
    char32_t mark;
    std::initializer_list<std::string_view> texts;
};

// Rows are tried from top to bottom, so a text listed twice would go to the earlier row. A row
// with no texts is reached only through its own mark. A listed text may be longer than one code
// point, as U+2194 followed by U+FE0E is, because texts are compared whole.
const AccentRow kAccents[] = {
    {U'\u0300', {"`"}},
    {U'\u0301', {"\u00B4"}},
    {U'\u0302', {"^", "\u02C6"}},
    {U'\u0303', {"~", "\u223C", "\u02DC"}},
    {U'\u0304', {"\u00AF"}},
    {U'\u0305', {"-", "\u2013", "\u203E", "\u2212"}},
    {U'\u0306', {"\u02D8"}},
    {U'\u0307', {".", "\u02D9", "\u22C5"}},
    {U'\u0308', {"\u00A8"}},
    {U'\u20DB', {}},
    {U'\u20DC', {}},
    {U'\u030A', {"\u2218", "\u25CB"}},
    {U'\u030B', {"\u02DD"}},
    {U'\u030C', {"\u02C7"}},
    {U'\u20D6', {"\u2190"}},
    {U'\u20D7', {"\u2192", "\u27F6"}},
    {U'\u20E1', {"\u2194", "\u2194\uFE0E", "\u27F7"}},
    {U'\u20D0', {"\u21BC"}},
    {U'\u20D1', {"\u21C0"}},
};

// The text's character when it is exactly one.
std::optional<char32_t> single_char(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t len = 0;
    const char32_t c = morla_utils::utf8::decode(text, 0, len);
    // `len` is the byte count of the first code point. A precomposed U+00E9 takes 2 of 2 bytes and
    // passes; "e" followed by U+0301 takes 1 of 3 and is refused.
    if (len != text.size()) return std::nullopt;
    return c;
}

diag::HintedResult<Accent> accent_of_text(std::string_view text, std::string_view error) {
    // The table goes first so that "^" becomes U+0302 instead of staying a caret. A character such
    // as "x" is in no row and is kept as it stands.
    if (std::optional<char32_t> mark = combining_accent(text)) return Accent{*mark};
    if (std::optional<char32_t> c = single_char(text)) return Accent{*c};
    return err(diag::HintedString(morla_utils::CompactStr(error)));
}

// One wrapper for every accent function: the mark travels in the record's
// data. The caller's call finishes the arguments afterwards.
diag::SourceResult<fnd::Value> accent_call(std::uint64_t data, engine::Engine&, const fnd::context::Context&,
                                           fnd::args::Args& args) {
    AccentElem elem;
    // The data was widened from a row's char32_t mark, so narrowing it back loses nothing.
    elem.accent = Accent{static_cast<char32_t>(data)};
    MORLA_TRY_ASSIGN(elem.base, fnd::args::expect_positional<fnd::args::ContentCast>(args, "base"));
    MORLA_TRY_ASSIGN(elem.size, fnd::args::take_named<fnd::args::RelCast>(args, "size"));
    MORLA_TRY_ASSIGN(elem.dotless, fnd::args::take_named<fnd::args::BoolCast>(args, "dotless"));
    return fnd::Value::from_content(fnd::content::content_new(std::move(elem)));
}

std::vector<fnd::native::ParamInfo> accent_params() {
    return {fnd::native::param_positional("base", fnd::cast::AcceptedTypes::of_type(fnd::ty::kContentType),
                                          "The base to which the accent is applied.", "base"),
            fnd::native::param_named("size", fnd::cast::AcceptedTypes::of_type(fnd::ty::kRelativeType),
                                     "The size of the accent, relative to the width of the base.", nullptr,
                                     "size"),
            fnd::native::param_named(
                "dotless", fnd::cast::AcceptedTypes::of_type(fnd::ty::kBoolType),
                "Whether to remove the dot on top of lowercase i and j when adding a top accent.", nullptr,
                "dotless")};
}

// Built once, on first use, and kept for the process.
const std::unordered_map<char32_t, RuntimeFunc>& accent_funcs() {
    // The static is initialised once even when threads race for it. The map is never deleted, so
    // its entries stay valid during static destruction too.
    static const auto* table = [] {
        auto* map = new std::unordered_map<char32_t, RuntimeFunc>();
        for (const AccentRow& row : kAccents) {
            std::string mark;
            morla_utils::utf8::append(mark, row.mark);
            // The entry is initialised where it lives in the map. An unordered_map keeps element
            // addresses through a rehash, so later insertions do not move it.
            runtime_func_init((*map)[row.mark], "Accent (" + mark + ")",
                              "Adds the accent " + mark + " on an expression.", &accent_call, row.mark,
                              &accent_params);
        }
        return map;
    }();
    return *table;
}

}  // namespace

std::optional<char32_t> combining_accent(std::string_view text) {
    const std::optional<char32_t> c = single_char(text);
    for (const AccentRow& row : kAccents) {
        // An empty or longer text has no single character, yet it must still be compared with the
        // listed texts below.
        if (c && *c == row.mark) return row.mark;
        for (std::string_view t : row.texts) {
            if (t == text) return row.mark;
        }
    }
    return std::nullopt;
}

std::optional<fnd::func::Func> accent_func(std::string_view text) {
    const std::optional<char32_t> mark = combining_accent(text);
    if (!mark) return std::nullopt;
    // at() finds the key, since the mark was returned from a row of the table that filled the map.
    return fnd::func::Func::native(accent_funcs().at(*mark).record);
}

diag::HintedResult<Accent> AccentCast::cast(fnd::Value&& v) {
    if (v.is(fnd::ValueKind::Str)) return accent_of_text(v.as_str().view(), "expected exactly one character");
    if (v.is(fnd::ValueKind::Symbol))
        return accent_of_text(fnd::symbol::symbol_text(v.as_symbol()), "expected exactly one character");
    // None and content that is not a symbol share one message, which differs from the one for
    // strings and symbols.
    if (v.is(fnd::ValueKind::Content) || v.is(fnd::ValueKind::None)) {
        constexpr std::string_view kSingle = "expected a single-codepoint symbol";
        if (v.is(fnd::ValueKind::Content)) {
            if (const auto* symbol = v.as_content().to_packed<fnd::symbol::SymbolElem>())
                return accent_of_text(symbol->text.view(), kSingle);
        }
        return err(diag::HintedString(morla_utils::CompactStr(kSingle)));
    }
    return err(fnd::cast::expected_found_error(input(), v));
}

fnd::cast::AcceptedTypes AccentCast::input() {
    return fnd::cast::accepted_types_of({&fnd::ty::kStrType, &fnd::ty::kContentType});
}

}  // namespace morla_library::math::accent

namespace morla_library::foundations::field_value {
Value FieldValue<math::accent::Accent>::into_value(const math::accent::Accent& a) {
    std::string text;
    // Writes the stored mark, not the text it was cast from: an accent given as "^" comes back as
    // U+0302.
    morla_utils::utf8::append(text, a.c);
    return Value::from_str(morla_utils::CompactStr(text));
}
}  // namespace morla_library::foundations::field_value
