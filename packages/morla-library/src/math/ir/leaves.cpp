// Symbols, text and numbers in math.
#include "morla_library/math/ir/leaves.hpp"

#include <string>
#include <string_view>

#include <unicode/uchar.h>

#include "morla_library/foundations/str/str_unicode.hpp"
#include "morla_library/foundations/symbols/symbol_elem.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_utils/utf8.hpp"
#include "runeset/math_style.hpp"

namespace morla_library::math::ir {

namespace fnd = foundations;
namespace unicode = fnd::str::unicode;

namespace {

// Turns symbols, text and numbers into leaf items and pushes them to the context. Both entry
// points read the letter style from the chain once and map characters through append_styled.
// Symbols become one glyph item per grapheme cluster, with class, limits and stretch chosen from
// the first styled character. Text is split into lines, each of which becomes a number or a text
// item, and several lines are wrapped in one item with a row for each.
struct LetterStyle {
    runeset::MathVariant variant;
    bool bold;
    std::optional<bool> italic;
};

// The alphabet falls back to Serif, but italic stays unset if the chain does not set it, so
// callers can tell "not chosen" from "upright".
LetterStyle letter_style(const StyleChain& styles) {
    const equation::MathStyleState st = equation::math_style_state(styles);
    return {st.alphabet.value_or(runeset::MathVariant::Serif), st.bold, st.italic};
}

// One character may style to several, such as a letter with a variation selector, so the output
// can grow by more than one code point.
void append_styled(std::string& out, char32_t c, const LetterStyle& s) {
    const runeset::MathStyle style = runeset::select_math_style(c, s.variant, s.bold, s.italic);
    for (char32_t x : runeset::styled_chars(c, style)) morla_utils::utf8::append(out, x);
}

// True only if nothing in the cluster is visible by default, so a lone U+FE0F is dropped while a
// letter followed by it is kept. An empty cluster also yields true.
bool all_ignorable(std::string_view cluster) {
    for (std::size_t i = 0; i < cluster.size();) {
        std::size_t len = 0;
        const char32_t c = morla_utils::utf8::decode(cluster, i, len);
        if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
        i += len;
    }
    return true;
}

// The integral signs within the two operator blocks: U+222B is inside, the sum sign U+2211 is not.
bool is_integral(char32_t c) noexcept { return (c >= 0x222B && c <= 0x2233) || (c >= 0x2A0B && c <= 0x2A1C); }

void push_glyph(MathResolveContext& ctx, std::string_view cluster, bool one_char, const LetterStyle& ls,
                const Content& elem, const StyleChain& styles) {
    std::string styled;
    for (std::size_t i = 0; i < cluster.size();) {
        std::size_t len = 0;
        append_styled(styled, morla_utils::utf8::decode(cluster, i, len), ls);
        i += len;
    }
    // One character styles to a letter, perhaps with a variation selector:
    // still one cluster. A longer cluster that styling splits stays as it was.
    if (!one_char && unicode::first_grapheme_end(styled) != styled.size()) styled.assign(cluster);
    // The class is looked up on the styled text, not the source, and only its first character
    // counts.
    std::size_t len = 0;
    const char32_t first = morla_utils::utf8::decode(styled, 0, len);
    const std::optional<MathClass> cls = morla_syntax::math_class::default_math_class(first);
    // Relations always take limits. Large operators take them in display size, except integrals,
    // whose bounds stay at the side in this default.
    LimitsMode limits = LimitsMode::Never;
    if (cls == MathClass::Relation) limits = LimitsMode::Always;
    if (cls == MathClass::Large) limits = is_integral(first) ? LimitsMode::Never : LimitsMode::Display;
    auto glyph = std::make_unique<GlyphItem>();
    glyph->text = fnd::Str(std::string_view(styled));
    // Stored one higher than the enum value, which leaves 0 free to mean no class: value 3 is kept
    // as 4.
    glyph->glyph_class = cls ? static_cast<std::uint8_t>(static_cast<std::uint8_t>(*cls) + 1) : 0;
    MathItemProps props = equation::math_style_from_chain(styles, cls, elem.span());
    props.limits = limits;
    // Large operators grow only at display size; in smaller sizes the stretch stays at its
    // default.
    if (cls == MathClass::Large && props.size == MathSizeLevel::Display)
        glyph->vertical_stretch = GlyphStretch::large_operator_default();
    push_item(ctx, MathItem(props, &styles, std::move(glyph)));
}

// Accepts ASCII digits with at most one point: "3.14", ".5" and "5." pass; "1.2.3", "-1" and the
// empty string do not. Comparing the dots with the length rejects a lone ".".
bool is_number(std::string_view line) noexcept {
    std::size_t dots = 0;
    for (char c : line) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return !line.empty() && dots <= 1 && dots < line.size();
}

MathItem line_item_of(MathResolveContext& ctx, std::string_view line, const LetterStyle& ls,
                      const Content& elem, const StyleChain& styles) {
    std::string styled;
    styled.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        std::size_t len = 0;
        append_styled(styled, morla_utils::utf8::decode(line, i, len), ls);
        i += len;
    }
    // Tests the source line, because styling may already have replaced the digits by bold or other
    // mathematical ones outside ASCII. A number returns before a location is taken.
    if (is_number(line))
        return MathItem(equation::math_style_from_chain(styles, std::nullopt, elem.span()), &styles,
                        NumberPayload{fnd::Str(std::string_view(styled))});
    const Location loc = math_location(ctx, elem.span());
    // The item keeps a pointer to this chain, so it is stored in the arena; it links back to the
    // caller's styles, which must live as long.
    const StyleChain& text_chain = ctx.arenas.store_chain(StyleChain(text::math_text_styles(), &styles));
    MathItemProps props = equation::math_style_from_chain(text_chain, MathClass::Alphabetic, elem.span());
    props.keeps_spaces = true;
    return MathItem(props, &text_chain, TextPayload{loc, fnd::Str(std::string_view(styled))});
}

}  // namespace

void resolve_symbol(MathResolveContext& ctx, const Content& symbol, const StyleChain& styles) {
    const std::string_view text = symbol.as<fnd::symbol::SymbolElem>().text.view();
    const LetterStyle ls = letter_style(styles);
    std::size_t first_len = 0;
    if (!text.empty()) morla_utils::utf8::decode(text, 0, first_len);
    // True for one character and for empty text, where both lengths are 0. Neither needs splitting
    // into clusters, and empty text pushes nothing.
    if (first_len == text.size()) {
        if (!text.empty() && !all_ignorable(text)) push_glyph(ctx, text, true, ls, symbol, styles);
        return;
    }
    unicode::each_grapheme(text, [&](std::size_t start, std::size_t end) {
        const std::string_view cluster = text.substr(start, end - start);
        if (!all_ignorable(cluster)) push_glyph(ctx, cluster, false, ls, symbol, styles);
        return true;
    });
}

void resolve_text(MathResolveContext& ctx, const Content& text, const StyleChain& styles) {
    LetterStyle ls = letter_style(styles);
    // Text is upright unless italic was asked for. Symbols leave the value unset and let
    // select_math_style decide.
    if (!ls.italic) ls.italic = false;
    std::vector<std::string_view> lines =
        morla_syntax::lexer::split_newlines(text.as<text::TextElem>().text.view());
    // A final newline ends the last line and does not open another: "a", "b" and an empty rest
    // give two lines. Only one empty line is removed, so blank lines before it stay.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.size() == 1) {
        push_item(ctx, line_item_of(ctx, lines.front(), ls, text, styles));
        return;
    }
    // Also reached when no line is left, which pushes an item without rows.
    LinesPayload payload;
    payload.text_lines = true;
    payload.rows.reserve(lines.size());
    for (std::string_view line : lines) {
        std::vector<MathItem> row;
        // Each row has a single cell. Lines are judged one by one, so a line of digits becomes a
        // number next to text rows.
        row.push_back(line_item_of(ctx, line, ls, text, styles));
        payload.rows.push_back(std::move(row));
    }
    // The wrapper has a detached span; the lines inside carry the span of the text.
    push_item(ctx, MathItem(equation::math_style_from_chain(styles, std::nullopt, Span()), &styles,
                            std::move(payload)));
}

}  // namespace morla_library::math::ir
