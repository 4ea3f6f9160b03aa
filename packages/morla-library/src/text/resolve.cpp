// The style-chain readers of the text settings.
#include "morla_library/text/resolve.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <hb.h>

#include "morla_library/math/equation.hpp"
#include "morla_library/text/text.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::text {

namespace {

namespace fnd = foundations;
using math::equation::EquationElem;
using math::equation::MathSize;
using math::equation::ScriptPercents;

const fnd::content::ElementRecord& text_record() noexcept { return fnd::content::element_of<TextElem>(); }

// The newest value of a text field, or null.
template <class T>
const T* newest(const StyleChain& chain, TextElem::Field field) {
    return fnd::styles::style_chain_get<T>(chain, text_record(), field);
}

template <class T>
T newest_or(const StyleChain& chain, TextElem::Field field, T fallback) {
    const T* v = newest<T>(chain, field);
    return v ? *v : fallback;
}

double number_or_zero(double x) noexcept { return std::isnan(x) ? 0.0 : x; }

constexpr std::uint32_t tag(const char (&s)[5]) noexcept { return tag_number(font::font_tag(s)); }

// The folded lists of an appending field, outermost first.
template <class List>
List append_fold(const StyleChain& chain, TextElem::Field field) {
    SmallVec<const List*, 16> lists;
    std::size_t total = 0;
    fnd::styles::style_chain_each<List>(chain, text_record(), field, [&](const List& l) {
        lists.push_back(&l);
        total += l.size();
        return true;
    });
    List out;
    if (lists.size() == 1) return *lists[0];
    out.reserve(total);
    for (std::size_t i = lists.size(); i-- > 0;) out.append(*lists[i]);
    return out;
}

FontList make_list(std::initializer_list<std::string_view> names) {
    FontList out;
    for (std::string_view n : names) out.push_back(font::font_family_from_name(n));
    return out;
}

}  // namespace

TextSize text_size_from_styles(const StyleChain& chain) {
    double abs = 0.0;
    double em = 1.0;
    fnd::styles::style_chain_each<TextSize>(chain, text_record(), TextElem::kSize, [&](const TextSize& o) {
        abs = number_or_zero(abs + number_or_zero(em * o.abs.to_raw()));
        em = number_or_zero(em * o.em.get());
        return true;
    });
    abs = number_or_zero(abs + number_or_zero(em * layout::Abs::pt(11.0).to_raw()));
    return TextSize::from_abs(layout::Abs::raw(abs));
}

layout::Abs effective_font_size(const StyleChain& chain) {
    const double size = text_size_from_styles(chain).abs.to_raw();
    const auto& eq = fnd::content::element_of<EquationElem>();
    double factor = 1.0;
    if (const MathSize* m = fnd::styles::style_chain_get<MathSize>(chain, eq, EquationElem::kMathSize)) {
        if (*m == MathSize::Script || *m == MathSize::ScriptScript) {
            const ScriptPercents* p =
                fnd::styles::style_chain_get<ScriptPercents>(chain, eq, EquationElem::kScriptPercents);
            const ScriptPercents percents = p ? *p : ScriptPercents{};
            factor = (*m == MathSize::Script ? percents.script : percents.script_script) / 100.0;
        }
    }
    return layout::Abs::raw(number_or_zero(factor * size));
}

font::FontVariant font_variant_from_styles(const StyleChain& chain) {
    font::FontVariant v;
    v.style = newest_or(chain, TextElem::kStyle, font::FontStyle::Normal);
    const font::FontWeight weight = newest_or(chain, TextElem::kWeight, font::FontWeight());
    v.stretch = newest_or(chain, TextElem::kStretch, font::FontStretch());

    // The sum saturates instead of overflowing; it is then clamped to the
    // 16-bit range, and the weight to 100..900 last.
    bool any_delta = false;
    std::int64_t delta = 0;
    fnd::styles::style_chain_each<WeightDelta>(chain, text_record(), TextElem::kDelta, [&](WeightDelta d) {
        any_delta = true;
        std::int64_t sum = 0;
        if (__builtin_add_overflow(delta, d.value, &sum)) {
            sum = d.value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
        }
        delta = sum;
        return true;
    });
    std::int32_t w = weight.to_number();
    if (any_delta) {
        const std::int64_t d16 = std::clamp<std::int64_t>(delta, -32768, 32767);
        w = std::clamp<std::int32_t>(w + static_cast<std::int32_t>(d16), -32768, 32767);
    }

    bool toggle = false;
    fnd::styles::style_chain_each<ItalicToggle>(chain, text_record(), TextElem::kEmph, [&](ItalicToggle t) {
        toggle ^= t.value;
        return true;
    });
    if (toggle) v.style = v.style == font::FontStyle::Normal ? font::FontStyle::Italic : font::FontStyle::Normal;

    v.weight = font::FontWeight::from_number(static_cast<std::uint16_t>(std::clamp<std::int32_t>(w, 100, 900)));
    return v;
}

const FontList& text_fallback_list() {
    static const FontList* const kList = new FontList(make_list(
        {"libertinus serif", "twitter color emoji", "noto color emoji", "apple color emoji", "segoe ui emoji"}));
    return *kList;
}

const FontList& math_fallback_list() {
    static const FontList* const kList =
        new FontList(make_list({"new computer modern math", "libertinus serif", "twitter color emoji",
                                "noto color emoji", "apple color emoji", "segoe ui emoji"}));
    return *kList;
}

namespace {
FontFamilies families(const StyleChain& chain, const FontList& fallback) {
    const FontList* font = newest<FontList>(chain, TextElem::kFont);
    const FontList& list = font ? *font : default_font_list();
    const bool with_fallback = newest_or(chain, TextElem::kFallback, true);
    return FontFamilies(std::span<const FontFamily>(list.data(), list.size()),
                        with_fallback ? std::span<const FontFamily>(fallback.data(), fallback.size())
                                      : std::span<const FontFamily>());
}
}  // namespace

FontFamilies text_fallback_from_styles(const StyleChain& chain) { return families(chain, text_fallback_list()); }
FontFamilies text_fallback_from_styles_for_math(const StyleChain& chain) {
    return families(chain, math_fallback_list());
}

Locale locale_from_styles(const StyleChain& chain) {
    Locale l;
    l.lang = newest_or(chain, TextElem::kLang, lang::Lang::english());
    if (const auto* r = newest<std::optional<lang::Region>>(chain, TextElem::kRegion)) l.region = *r;
    return l;
}

morla_utils::CompactStr locale_tag_text(const Locale& locale) {
    if (locale.lang.len() < 2 || locale.lang.len() > 3) morla_utils::panic("a language code longer than three letters");
    char buf[8];
    std::size_t n = 0;
    for (char c : locale.lang.as_str()) buf[n++] = c;
    if (locale.region) {
        buf[n++] = '-';
        for (char c : locale.region->as_str()) buf[n++] = c;
    }
    return morla_utils::CompactStr(std::string_view(buf, n));
}

const hb_language_impl_t* shaping_language_from_styles(const StyleChain& chain) {
    const morla_utils::CompactStr tag_text = locale_tag_text(locale_from_styles(chain));
    hb_language_t lang = hb_language_from_string(tag_text.view().data(), static_cast<int>(tag_text.view().size()));
    if (!lang) morla_utils::panic("invalid language");
    return lang;
}

layout::AxisAlignment text_dir_resolve(layout::HAlignment alignment, const StyleChain& chain) {
    return layout::alignment_resolve_in(layout::Alignment::horizontal(alignment), layout::text_dir_from_styles(chain))
        .x;
}

Costs costs_from_styles(const StyleChain& chain) {
    Costs out;
    fnd::styles::style_chain_each<Costs>(chain, text_record(), TextElem::kCosts, [&](const Costs& c) {
        if (!out.hyphenation) out.hyphenation = c.hyphenation;
        if (!out.runt) out.runt = c.runt;
        if (!out.widow) out.widow = c.widow;
        if (!out.orphan) out.orphan = c.orphan;
        return true;
    });
    return out;
}

FontFeatures custom_features_from_styles(const StyleChain& chain) {
    return append_fold<FontFeatures>(chain, TextElem::kFeatures);
}

FontVariations variations_from_styles(const StyleChain& chain) {
    return append_fold<FontVariations>(chain, TextElem::kVariations);
}

FontVariations fold_font_variations(FontVariations inner, const FontVariations& outer) {
    FontVariations out = outer;
    out.append(inner);
    return out;
}

ShapingFeatures font_features_from_styles(const StyleChain& chain) {
    ShapingFeatures out;
    auto add = [&](std::uint32_t t, std::uint32_t value) { out.push_back(ShapingFeature{t, value}); };

    if (!newest_or(chain, TextElem::kKerning, true)) add(tag("kern"), 0);
    if (const Smallcaps* sc = newest<Smallcaps>(chain, TextElem::kSmallcaps)) {
        add(tag("smcp"), 1);
        if (*sc == Smallcaps::All) add(tag("c2sc"), 1);
    }
    if (const std::uint32_t alt = newest_or<std::uint32_t>(chain, TextElem::kAlternates, 0)) add(tag("salt"), alt);
    const StylisticSets sets = newest_or(chain, TextElem::kStylisticSet, StylisticSets());
    for (unsigned n = 1; n <= 20 && sets.bits != 0; ++n) {
        if (!sets.has(n)) continue;
        const char name[5] = {'s', 's', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
        add(tag_number(font::FontTag{name[0], name[1], name[2], name[3]}), 1);
    }
    if (!newest_or(chain, TextElem::kLigatures, true)) {
        add(tag("liga"), 0);
        add(tag("clig"), 0);
    }
    if (newest_or(chain, TextElem::kDiscretionaryLigatures, false)) add(tag("dlig"), 1);
    if (newest_or(chain, TextElem::kHistoricalLigatures, false)) add(tag("hlig"), 1);
    if (const auto* t = newest<Smart<NumberType>>(chain, TextElem::kNumberType); t && t->is_custom()) {
        add(t->get() == NumberType::Lining ? tag("lnum") : tag("onum"), 1);
    }
    if (const auto* w = newest<Smart<NumberWidth>>(chain, TextElem::kNumberWidth); w && w->is_custom()) {
        add(w->get() == NumberWidth::Proportional ? tag("pnum") : tag("tnum"), 1);
    }
    if (newest_or(chain, TextElem::kSlashedZero, false)) add(tag("zero"), 1);
    if (newest_or(chain, TextElem::kFractions, false)) add(tag("frac"), 1);
    const auto& eq = fnd::content::element_of<EquationElem>();
    if (const MathSize* m = fnd::styles::style_chain_get<MathSize>(chain, eq, EquationElem::kMathSize)) {
        if (*m == MathSize::Script) add(tag("ssty"), 1);
        if (*m == MathSize::ScriptScript) add(tag("ssty"), 2);
    }

    // The custom features, outermost first, without building the folded list.
    SmallVec<const FontFeatures*, 16> lists;
    fnd::styles::style_chain_each<FontFeatures>(chain, text_record(), TextElem::kFeatures,
                                                [&](const FontFeatures& l) {
                                                    lists.push_back(&l);
                                                    return true;
                                                });
    for (std::size_t i = lists.size(); i-- > 0;) {
        for (const Feature& f : *lists[i]) add(tag_number(f.tag), f.value);
    }
    return out;
}

}  // namespace morla_library::text
