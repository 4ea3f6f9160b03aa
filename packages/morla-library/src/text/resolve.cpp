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

// Replaces NaN only; infinities pass through unchanged.
double number_or_zero(double x) noexcept { return std::isnan(x) ? 0.0 : x; }

// The value of an entry's property of the field's type; another type is a
// broken element definition.
template <class T>
const T& value_of(const fnd::styles::StyleEntry& e) {
    const fnd::styles::Property& p = *e.property();
    const T* v = p.value.get_if<T>();
    // The dereference below relies on type_mismatch not returning.
    if (!v) fnd::styles::detail::type_mismatch(*p.elem, p.field, p.value);
    return *v;
}

// One walk over the chain, newest entry first, calling f(entry) for each
// property of one of the two elements (the second may be null) until it
// returns false. The readers that need several fields walk once, and test
// the entry's field before they touch its value.
template <class F>
void each_property(const StyleChain& chain, const fnd::content::ElementRecord* a,
                   const fnd::content::ElementRecord* b, F&& f) {
    // With one element, b repeats a, so the loop needs no null test for each entry.
    if (!b) b = a;
    for (const StyleChain* link = &chain; link; link = link->parent) {
        const fnd::styles::StyleEntry* entries = link->entries;
        // Entries are stored oldest first within a link, hence the backward scan before moving to
        // the parent. The test runs before the decrement, so an empty link is skipped and the
        // unsigned index never goes below zero inside the body.
        for (std::size_t i = link->len; i-- > 0;) {
            const fnd::content::ElementRecord* elem = entries[i].key_elem;
            if (elem != a && elem != b) continue;
            // Leaves the whole walk, parents included, not just the current link.
            if (!f(entries[i])) return;
        }
    }
}

// Takes the first value of a plain field.
template <class T>
void first(const fnd::styles::StyleEntry& e, const T*& slot) {
    // As the walk runs newest first, the first value seen is the one in force, and older ones are
    // neither stored nor read. The slot points into the style entry, so it may be used only while
    // the chain is alive.
    if (!slot) slot = &value_of<T>(e);
}

constexpr std::uint32_t tag(const char (&s)[5]) noexcept { return tag_number(font::font_tag(s)); }

// The folded lists of an appending field, outermost first.
template <class List>
List append_fold(const StyleChain& chain, TextElem::Field field) {
    // Holds pointers, not copies, in the order visited, which is newest first. The loop below
    // reverses it: with an outer list [a] and an inner list [b] the visit gives b, a and the
    // result is a, b.
    SmallVec<const List*, 16> lists;
    std::size_t total = 0;
    fnd::styles::style_chain_each<List>(chain, text_record(), field, [&](const List& l) {
        lists.push_back(&l);
        total += l.size();
        return true;
    });
    List out;
    // A single list needs no reordering and is copied straight out. With no list at all, the empty
    // result falls through.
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

namespace {

// The size fold of one entry, newest first (abs, em start at 0, 1). NaN is
// absorbing in sums and products, so the fold runs without checks and is
// redone with them only when its result is NaN.
template <bool Checked>
void fold_size(const TextSize& o, double& abs, double& em) {
    if constexpr (Checked) {
        // The absolute part must be updated before em, because it needs the factor of the newer
        // entries only. For an inner 1.5em inside an outer 20pt: the first step leaves abs 0 and
        // em 1.5, the second gives abs 0 + 1.5 * 20 = 30pt and em 1.5 * 0 = 0.
        abs = number_or_zero(abs + number_or_zero(em * o.abs.to_raw()));
        em = number_or_zero(em * o.em.get());
    } else {
        abs += em * o.abs.to_raw();
        em *= o.em.get();
    }
}

double resolve_size(double abs, double em) {
    // Whatever em factor is left when the chain ends is relative to 11pt. A chain with no size
    // gives 0 + 1 * 11 = 11pt.
    return number_or_zero(abs + number_or_zero(em * layout::Abs::pt(11.0).to_raw()));
}

// The folded size from the sizes of the chain, newest first.
template <class Each>
double folded_size(Each&& each) {
    double abs = 0.0;
    double em = 1.0;
    // The callback each may run twice, so it has to visit the same sizes both times. An infinite
    // size under a zero em factor is one way to reach the second run: 0 times infinity is NaN,
    // which the checked fold turns into 0.
    each([&](const TextSize& o) { fold_size<false>(o, abs, em); });
    const double fast = abs + em * layout::Abs::pt(11.0).to_raw();
    if (!std::isnan(fast)) return fast;
    abs = 0.0;
    em = 1.0;
    each([&](const TextSize& o) { fold_size<true>(o, abs, em); });
    return resolve_size(abs, em);
}

}  // namespace

TextSize text_size_from_styles(const StyleChain& chain) {
    const double size = folded_size([&](auto&& fold) {
        each_property(chain, &text_record(), nullptr, [&](const fnd::styles::StyleEntry& p) {
            if (p.key_field == TextElem::kSize) fold(value_of<TextSize>(p));
            return true;
        });
    });
    return TextSize::from_abs(layout::Abs::raw(size));
}

// Gathers the text size and the equation's fields in one walk. If folded_size walks again after a
// NaN, the two pointers are already set and first() leaves them alone, so only the size is
// computed anew.
layout::Abs effective_font_size(const StyleChain& chain) {
    const auto* eq = &fnd::content::element_of<EquationElem>();
    const MathSize* math = nullptr;
    const ScriptPercents* percents = nullptr;
    const double size = folded_size([&](auto&& fold) {
        each_property(chain, &text_record(), eq, [&](const fnd::styles::StyleEntry& p) {
            // The element is tested before the field, since field numbers mean something only
            // within their own element.
            if (p.key_elem == eq) {
                if (p.key_field == EquationElem::kMathSize) first(p, math);
                if (p.key_field == EquationElem::kScriptPercents) first(p, percents);
            } else if (p.key_field == TextElem::kSize) {
                fold(value_of<TextSize>(p));
            }
            return true;
        });
    });
    double factor = 1.0;
    // Only the two script sizes shrink the text; other math sizes, or none, keep the factor 1. A
    // script percentage of 70 turns 10pt into 7pt. Unset percentages come from a default
    // ScriptPercents.
    if (math && (*math == MathSize::Script || *math == MathSize::ScriptScript)) {
        const ScriptPercents sp = percents ? *percents : ScriptPercents{};
        factor = (*math == MathSize::Script ? sp.script : sp.script_script) / 100.0;
    }
    return layout::Abs::raw(number_or_zero(factor * size));
}

// Style, weight and stretch take their newest value, while weight deltas add up and italic toggles
// combine over the whole chain. The walk therefore can't stop early, and a delta set outside the
// newest weight still counts towards it.
font::FontVariant font_variant_from_styles(const StyleChain& chain) {
    const font::FontStyle* style = nullptr;
    const font::FontWeight* weight = nullptr;
    const font::FontStretch* stretch = nullptr;
    // The sum saturates instead of overflowing; it is then clamped to the
    // 16-bit range, and the weight to 100..900 last.
    bool any_delta = false;
    std::int64_t delta = 0;
    bool toggle = false;
    each_property(chain, &text_record(), nullptr, [&](const fnd::styles::StyleEntry& p) {
        switch (p.key_field) {
            case TextElem::kStyle:
                first(p, style);
                break;
            case TextElem::kWeight:
                first(p, weight);
                break;
            case TextElem::kStretch:
                first(p, stretch);
                break;
            case TextElem::kDelta: {
                any_delta = true;
                const std::int64_t d = value_of<WeightDelta>(p).value;
                std::int64_t sum = 0;
                if (__builtin_add_overflow(delta, d, &sum)) {
                    // A sum of two signed numbers overflows only when both have the same sign, so
                    // the sign of d alone tells which limit was crossed.
                    sum = d > 0 ? std::numeric_limits<std::int64_t>::max()
                                : std::numeric_limits<std::int64_t>::min();
                }
                delta = sum;
                break;
            }
            case TextElem::kEmph:
                // Exclusive or makes nested toggles cancel: one true value flips the style, two
                // leave it as it was.
                toggle ^= value_of<ItalicToggle>(p).value;
                break;
            default:
                break;
        }
        return true;
    });
    font::FontVariant v;
    v.style = style ? *style : font::FontStyle::Normal;
    v.stretch = stretch ? *stretch : font::FontStretch();
    std::int32_t w = weight ? weight->to_number() : font::FontWeight::kRegular;
    if (any_delta) {
        // Narrowing comes before the 32-bit addition, so a huge delta can't wrap in the cast. A
        // delta of 100000 becomes 32767; added to 400 it gives 33167, is cut to 32767 and ends as
        // weight 900.
        const std::int64_t d16 = std::clamp<std::int64_t>(delta, -32768, 32767);
        w = std::clamp<std::int32_t>(w + static_cast<std::int32_t>(d16), -32768, 32767);
    }
    // Applied once the base style is known. Normal becomes italic, and any other style goes back
    // to normal.
    if (toggle)
        v.style = v.style == font::FontStyle::Normal ? font::FontStyle::Italic : font::FontStyle::Normal;
    // The clamp has to precede the unsigned cast: a weight of -100 would otherwise wrap to 65436
    // instead of ending at 100.
    v.weight =
        font::FontWeight::from_number(static_cast<std::uint16_t>(std::clamp<std::int32_t>(w, 100, 900)));
    return v;
}

// Built on the first call and never freed, so references and spans to it stay valid even while
// other static objects are being destroyed at exit. The order of the names is the order of the
// list.
const FontList& text_fallback_list() {
    static const FontList* const kList =
        new FontList(make_list({"libertinus serif", "twitter color emoji", "noto color emoji",
                                "apple color emoji", "segoe ui emoji"}));
    return *kList;
}

const FontList& math_fallback_list() {
    static const FontList* const kList =
        new FontList(make_list({"new computer modern math", "libertinus serif", "twitter color emoji",
                                "noto color emoji", "apple color emoji", "segoe ui emoji"}));
    return *kList;
}

namespace {
// Hands over spans into the chain's newest font list, or into the default list when none is set.
// Font lists don't accumulate: an inner list replaces an outer one entirely.
FontFamilies families(const StyleChain& chain, const FontList& fallback) {
    const FontList* font = newest<FontList>(chain, TextElem::kFont);
    const FontList& list = font ? *font : default_font_list();
    // Fallback is on unless a style turns it off; when off, the second span is empty and the
    // caller's list isn't used.
    const bool with_fallback = newest_or(chain, TextElem::kFallback, true);
    return FontFamilies(std::span<const FontFamily>(list.data(), list.size()),
                        with_fallback ? std::span<const FontFamily>(fallback.data(), fallback.size())
                                      : std::span<const FontFamily>());
}
}  // namespace

FontFamilies text_fallback_from_styles(const StyleChain& chain) {
    return families(chain, text_fallback_list());
}
FontFamilies text_fallback_from_styles_for_math(const StyleChain& chain) {
    return families(chain, math_fallback_list());
}

// Language and region are looked up independently, so they can come from different entries: an
// outer de with region AT and an inner en give en with AT. A region set explicitly to none also
// counts as found and hides an outer one.
Locale locale_from_styles(const StyleChain& chain) {
    const lang::Lang* lang = nullptr;
    const std::optional<lang::Region>* region = nullptr;
    each_property(chain, &text_record(), nullptr, [&](const fnd::styles::StyleEntry& p) {
        if (p.key_field == TextElem::kLang) first(p, lang);
        if (p.key_field == TextElem::kRegion) first(p, region);
        return !(lang && region);
    });
    return Locale{lang ? *lang : lang::Lang::english(), region ? *region : std::nullopt};
}

morla_utils::CompactStr locale_tag_text(const Locale& locale) {
    // Rejects codes shorter than two letters as well as longer than three. With at most three
    // letters and a hyphen written, 12 of the 16 bytes below remain for the region.
    if (locale.lang.len() < 2 || locale.lang.len() > 3)
        morla_utils::panic("a language code longer than three letters");
    // The buffer spans the string's inline capacity: its word-wise copy stays
    // inside one object.
    char buf[16] = {};
    std::size_t n = 0;
    for (char c : locale.lang.as_str()) buf[n++] = c;
    if (locale.region) {
        buf[n++] = '-';
        for (char c : locale.region->as_str()) buf[n++] = c;
    }
    // The view is cut to the n characters written, without the zero padding: en with region US
    // gives en-US and n = 5.
    return morla_utils::CompactStr(std::string_view(buf, n));
}

const hb_language_impl_t* shaping_language_from_styles(const StyleChain& chain) {
    const morla_utils::CompactStr tag_text = locale_tag_text(locale_from_styles(chain));
    // The length is passed explicitly, so no terminator is needed. HarfBuzz interns languages, so
    // the returned pointer doesn't depend on tag_text, which ends with this function.
    hb_language_t lang =
        hb_language_from_string(tag_text.view().data(), static_cast<int>(tag_text.view().size()));
    if (!lang) morla_utils::panic("invalid language");
    return lang;
}

layout::AxisAlignment text_dir_resolve(layout::HAlignment alignment, const StyleChain& chain) {
    const layout::TextDir* dir = nullptr;
    const lang::Lang* lang = nullptr;
    each_property(chain, &text_record(), nullptr, [&](const fnd::styles::StyleEntry& p) {
        if (p.key_field == TextElem::kDir) first(p, dir);
        if (p.key_field == TextElem::kLang) first(p, lang);
        // A custom direction settles the matter alone. An automatic one also needs the language,
        // and a language found first isn't enough, because an older entry may still hold a custom
        // direction.
        return !(dir && (dir->is_custom() || lang));
    });
    // The newest direction decides even when it is automatic: an inner auto hides an outer custom
    // one, and the language then picks the direction, with English if none is set.
    const layout::Dir d =
        dir && dir->is_custom()
            ? dir->get()
            : (lang::lang_is_rtl(lang ? *lang : lang::Lang::english()) ? layout::Dir::Rtl : layout::Dir::Ltr);
    return layout::alignment_resolve_in(layout::Alignment::horizontal(alignment), d).x;
}

// Each cost is filled on its own from the newest entry that sets it. If an inner entry sets only
// hyphenation and an outer one sets hyphenation and widow, the result has the inner hyphenation
// and the outer widow. Costs nobody sets stay empty.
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

// Joins two levels in the order append_fold uses, outer entries first. Duplicate axes are kept,
// not merged.
FontVariations fold_font_variations(FontVariations inner, const FontVariations& outer) {
    FontVariations out = outer;
    out.append(inner);
    return out;
}

// Turns the text settings into a flat list of feature tags. An unset field adds nothing, so the
// shaper's own default applies. Apart from the custom lists, which accumulate, the newest value of
// each field wins.
ShapingFeatures font_features_from_styles(const StyleChain& chain) {
    const auto* eq = &fnd::content::element_of<EquationElem>();
    const bool *kerning = nullptr, *ligatures = nullptr, *dlig = nullptr, *hlig = nullptr, *zero = nullptr,
               *frac = nullptr;
    const Smallcaps* smallcaps = nullptr;
    const std::uint32_t* alternates = nullptr;
    const StylisticSets* sets = nullptr;
    const Smart<NumberType>* number_type = nullptr;
    const Smart<NumberWidth>* number_width = nullptr;
    const MathSize* math = nullptr;
    // The custom lists, newest first.
    SmallVec<const FontFeatures*, 8> lists;
    each_property(chain, &text_record(), eq, [&](const fnd::styles::StyleEntry& p) {
        if (p.key_elem == eq) {
            if (p.key_field == EquationElem::kMathSize) first(p, math);
            // Equation entries must leave before the switch, as their field numbers could coincide
            // with those of text fields.
            return true;
        }
        switch (p.key_field) {
            case TextElem::kKerning:
                first(p, kerning);
                break;
            case TextElem::kSmallcaps:
                first(p, smallcaps);
                break;
            case TextElem::kAlternates:
                first(p, alternates);
                break;
            case TextElem::kStylisticSet:
                first(p, sets);
                break;
            case TextElem::kLigatures:
                first(p, ligatures);
                break;
            case TextElem::kDiscretionaryLigatures:
                first(p, dlig);
                break;
            case TextElem::kHistoricalLigatures:
                first(p, hlig);
                break;
            case TextElem::kNumberType:
                first(p, number_type);
                break;
            case TextElem::kNumberWidth:
                first(p, number_width);
                break;
            case TextElem::kSlashedZero:
                first(p, zero);
                break;
            case TextElem::kFractions:
                first(p, frac);
                break;
            case TextElem::kFeatures:
                // Each list is kept instead of just the first, so the walk has to reach the end of
                // the chain.
                lists.push_back(&value_of<FontFeatures>(p));
                break;
            default:
                break;
        }
        return true;
    });

    ShapingFeatures out;
    auto add = [&](std::uint32_t t, std::uint32_t value) { out.push_back(ShapingFeature{t, value}); };
    // Kerning and the standard ligatures are written only when turned off; set to true they add
    // nothing, just like an unset field.
    if (kerning && !*kerning) add(tag("kern"), 0);
    if (smallcaps) {
        // Small capitals for lowercase apply in either mode; All adds the feature that converts
        // capitals too.
        add(tag("smcp"), 1);
        if (*smallcaps == Smallcaps::All) add(tag("c2sc"), 1);
    }
    // The value is the index of the alternate to pick, and 0 means none, so it is left out.
    if (alternates && *alternates != 0) add(tag("salt"), *alternates);
    if (sets) {
        for (unsigned n = 1; n <= 20; ++n) {
            if (sets->has(n)) {
                // Builds the tag from two decimal digits: set 7 gives ss07 and set 20 gives ss20.
                add(tag_number(font::FontTag{'s', 's', static_cast<char>('0' + n / 10),
                                             static_cast<char>('0' + n % 10)}),
                    1);
            }
        }
    }
    if (ligatures && !*ligatures) {
        add(tag("liga"), 0);
        add(tag("clig"), 0);
    }
    if (dlig && *dlig) add(tag("dlig"), 1);
    if (hlig && *hlig) add(tag("hlig"), 1);
    // An automatic number type, like an unset one, writes neither tag and leaves the font's
    // default figures.
    if (number_type && number_type->is_custom()) {
        add(number_type->get() == NumberType::Lining ? tag("lnum") : tag("onum"), 1);
    }
    if (number_width && number_width->is_custom()) {
        add(number_width->get() == NumberWidth::Proportional ? tag("pnum") : tag("tnum"), 1);
    }
    if (zero && *zero) add(tag("zero"), 1);
    if (frac && *frac) add(tag("frac"), 1);
    // The value picks the level of math script variant: 1 for script, 2 for script of script.
    if (math && *math == MathSize::Script) add(tag("ssty"), 1);
    if (math && *math == MathSize::ScriptScript) add(tag("ssty"), 2);
    // Custom features go last, outermost list first, and nothing removes duplicates. HarfBuzz
    // gives the later of two equal tags precedence, so this order matters: with kerning off and a
    // custom kern of 1, the list holds kern 0 and then kern 1.
    for (std::size_t i = lists.size(); i-- > 0;) {
        for (const Feature& f : *lists[i]) add(tag_number(f.tag), f.value);
    }
    return out;
}

}  // namespace morla_library::text
