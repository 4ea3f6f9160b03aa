#pragma once
// The readers through which layout obtains resolved text settings from a
// style chain: size, font variant, families, locale, shaping language,
// direction, line-breaking costs and the OpenType feature list. Each is a
// pure function of the chain; the hot ones allocate nothing.
#include <cstdint>
#include <optional>
#include <span>

#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/text/features.hpp"
#include "morla_library/text/font/model.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/settings.hpp"
#include "morla_library/text/small_vec.hpp"
#include "morla_utils/compact_str.hpp"

struct hb_language_impl_t;

namespace morla_library::text {

using foundations::styles::StyleChain;

// The size with every em part resolved (against 11pt at the outermost).
TextSize text_size_from_styles(const StyleChain& chain);
// The size in raw units, scaled for the script levels of math.
layout::Abs effective_font_size(const StyleChain& chain);
// Style, weight and stretch, with strong emphasis's deltas and emphasis's
// toggles applied.
font::FontVariant font_variant_from_styles(const StyleChain& chain);

// The families to try: the `font` list, then (with `fallback`) the fallback
// list. Borrows both lists.
class FontFamilies {
public:
    FontFamilies(std::span<const FontFamily> first, std::span<const FontFamily> second) noexcept
        : first_(first), second_(second) {}
    std::size_t size() const noexcept { return first_.size() + second_.size(); }
    const FontFamily& operator[](std::size_t i) const noexcept {
        return i < first_.size() ? first_[i] : second_[i - first_.size()];
    }
    class Iterator {
    public:
        Iterator(const FontFamilies* f, std::size_t i) noexcept : f_(f), i_(i) {}
        const FontFamily& operator*() const noexcept { return (*f_)[i_]; }
        Iterator& operator++() noexcept {
            ++i_;
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.i_ == b.i_; }

    private:
        const FontFamilies* f_;
        std::size_t i_;
    };
    Iterator begin() const noexcept { return Iterator(this, 0); }
    Iterator end() const noexcept { return Iterator(this, size()); }

private:
    std::span<const FontFamily> first_;
    std::span<const FontFamily> second_;
};

// The last-resort families of text: libertinus serif and four emoji fonts.
const FontList& text_fallback_list();
// New computer modern math, then the text fallbacks.
const FontList& math_fallback_list();
FontFamilies text_fallback_from_styles(const StyleChain& chain);
FontFamilies text_fallback_from_styles_for_math(const StyleChain& chain);

struct Locale {
    lang::Lang lang;
    std::optional<lang::Region> region;
    friend bool operator==(const Locale&, const Locale&) = default;
};
Locale locale_from_styles(const StyleChain& chain);
// "en", "en-US".
morla_utils::CompactStr locale_tag_text(const Locale& locale);
// The shaping engine's language for the locale's tag (lower-cased).
const hb_language_impl_t* shaping_language_from_styles(const StyleChain& chain);

// A horizontal alignment fixed for the text direction of the chain.
layout::AxisAlignment text_dir_resolve(layout::HAlignment alignment, const StyleChain& chain);

// Per key, the newest entry that sets it.
Costs costs_from_styles(const StyleChain& chain);
// The lists of every entry, outermost first.
FontFeatures custom_features_from_styles(const StyleChain& chain);
FontVariations variations_from_styles(const StyleChain& chain);
// The outer list followed by the inner one.
FontVariations fold_font_variations(FontVariations inner, const FontVariations& outer);

// One item for the shaping engine; every item of the list covers the whole
// run.
struct ShapingFeature {
    std::uint32_t tag = 0;
    std::uint32_t value = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0xFFFFFFFFu;
    friend constexpr bool operator==(const ShapingFeature&, const ShapingFeature&) noexcept = default;
};
using ShapingFeatures = SmallVec<ShapingFeature, 8>;
// The settings' features in a fixed order (kerning, small capitals,
// alternates, stylistic sets, ligatures, numbers, slashed zero, fractions,
// the math script level), then the custom features.
ShapingFeatures font_features_from_styles(const StyleChain& chain);

}  // namespace morla_library::text
