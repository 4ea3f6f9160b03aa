// The paragraph's settings, read once.
#include <array>
#include <atomic>
#include <cmath>
#include <memory>

#include "inline/util.hpp"
#include "morla_layout/inline/collect.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"

namespace morla_layout::inline_layout {

namespace el = morla_library::foundations::element;
namespace text = morla_library::text;
using morla_library::layout::HAlignment;
using morla_library::model::par::ParElem;
using text::TextElem;

Dir text_dir_from_styles(const StyleChain& styles) {
    const auto dir = el::get_from_styles<TextElem, TextElem::kDir>(styles);
    if (!dir.is_auto()) return dir.get();
    return text::lang::lang_is_rtl(el::get_from_styles<TextElem, TextElem::kLang>(styles)) ? Dir::Rtl
                                                                                           : Dir::Ltr;
}

namespace {

// Inside a bullet list, an enumeration or a term list.
bool in_list(const StyleChain& styles) {
    namespace model = morla_library::model;
    return model::list::list_depth_from_styles(styles) > 0 ||
           !model::enum_::enum_parents_from_styles(styles).empty() ||
           model::terms::within_terms_from_styles(styles);
}

HAlign align_of(HAlignment h, Dir dir) {
    const bool rtl = dir == Dir::Rtl;
    switch (h) {
        case HAlignment::Left:
            return HAlign::Left;
        case HAlignment::Right:
            return HAlign::Right;
        case HAlignment::Center:
            return HAlign::Center;
        case HAlignment::Start:
            return rtl ? HAlign::Right : HAlign::Left;
        case HAlignment::End:
            return rtl ? HAlign::Left : HAlign::Right;
    }
    return HAlign::Left;
}

HAlignment horizontal_of(const StyleChain& styles) {
    const auto alignment = el::get_from_styles<morla_library::layout::align::AlignElem, 0>(styles);
    return alignment.x().value_or(HAlignment::Start);
}

// Whether `chain` reaches `shared` through links that cannot hold the
// field of key bit `bit`: it reads what `shared` reads of that field.
bool reads_as_shared(const StyleChain& chain, const StyleChain& shared, std::uint64_t bit) noexcept {
    for (const StyleChain* l = &chain; l; l = l->parent) {
        if (*l == shared) return true;
        if (l->may_hold(bit)) return false;
    }
    return false;
}

// Walks groups of children sharing a chain; the value when they all agree
// with the shared one's, `value` (field I of E). A child whose chain only
// adds links over the shared one that set nothing of the field (an item's
// text under its own nesting) agrees without a read.
template <class E, std::size_t I, class T>
std::optional<T> agreed(const T& value, const StyleChain& shared, std::span<const StyledPiece> children) {
    const std::uint64_t bit = morla_library::foundations::styles::style_key_bit(
        &morla_library::foundations::content::element_of<E>(), static_cast<std::uint8_t>(I));
    const StyleChain* last = nullptr;
    for (const StyledPiece& c : children) {
        if (last && *last == c.chain()) continue;
        last = c.styles;
        if (reads_as_shared(c.chain(), shared, bit)) continue;
        if (!(el::get_from_styles<E, I>(c.chain()) == value)) return std::nullopt;
    }
    return value;
}

}  // namespace

Limits justification_limits_from_styles(const StyleChain& styles) {
    const auto j = el::get_from_styles<ParElem, ParElem::kJustificationLimits>(styles);
    Limits out;
    const auto d = morla_library::model::par::justification_limits_default();
    const auto spacing = j.spacing ? *j.spacing : *d.spacing;
    const auto tracking = j.tracking ? *j.tracking : *d.tracking;
    out.spacing_min = {spacing.min.rel.get(), spacing.min.abs.abs, spacing.min.abs.em.get()};
    out.spacing_max = {spacing.max.rel.get(), spacing.max.abs.abs, spacing.max.abs.em.get()};
    out.tracking_min = {tracking.min.abs, tracking.min.em.get()};
    out.tracking_max = {tracking.max.abs, tracking.max.em.get()};
    return out;
}

HAlign line_align_from_styles(const StyleChain& styles) {
    return align_of(horizontal_of(styles), text_dir_from_styles(styles));
}

namespace {

// What a paragraph's settings read of its shared chain.
struct SharedSettings {
    Abs font_size;
    Dir dir = Dir::Ltr;
    Limits justification_limits;
    text::Costs costs;
    HAlignment h = HAlignment::Start;
    morla_library::foundations::smart::Smart<bool> hyphenate;
    Lang lang;
    bool fallback = true;
    std::optional<Content> numbering_marker;
    bool cjk_latin_spacing = true;
};

SharedSettings read_shared_settings(const StyleChain& shared) {
    SharedSettings s;
    s.font_size = text::effective_font_size(shared);
    s.dir = text_dir_from_styles(shared);
    s.justification_limits = justification_limits_from_styles(shared);
    s.costs = text::costs_from_styles(shared);
    s.h = horizontal_of(shared);
    s.hyphenate = el::get_from_styles<TextElem, TextElem::kHyphenate>(shared);
    s.lang = el::get_from_styles<TextElem, TextElem::kLang>(shared);
    s.fallback = el::get_from_styles<TextElem, TextElem::kFallback>(shared);
    s.numbering_marker = morla_library::model::par::par_line_marker_from_styles(shared);
    s.cjk_latin_spacing =
        el::get_from_styles<TextElem, TextElem::kCjkLatinSpacing>(shared) != text::CjkLatinSpacing::None;
    return s;
}

std::atomic<bool> g_recent_settings{true};

}  // namespace

// The elements whose properties a paragraph's settings read (`inline_config`
// and `par_base_from_styles`, the font size and direction among them): a
// link that holds none of theirs changes none of the settings.
bool holds_paragraph_setting(const StyleChain& link) noexcept {
    namespace content = morla_library::foundations::content;
    static const std::array<const content::ElementRecord*, 5> elems{
        &content::element_of<TextElem>(), &content::element_of<ParElem>(),
        &content::element_of<morla_library::model::par::ParLine>(),
        &content::element_of<morla_library::layout::align::AlignElem>(),
        &content::element_of<morla_library::math::equation::EquationElem>()};
    return holds_property_of(link, elems);
}

void set_recent_settings(bool on) noexcept { g_recent_settings.store(on, std::memory_order_relaxed); }
bool recent_settings() noexcept { return g_recent_settings.load(std::memory_order_relaxed); }

InlineConfig inline_config(const StyleChain& shared, std::span<const StyledPiece> children,
                           const ParBase& base, std::optional<ParSituation> situation) {
    // Like paragraphs (the cells of a table, the items of a list) mostly
    // share their chain's content: what is read of it is kept by its digest,
    // which stands for all of it.
    const SharedSettings st = read_by_reading_link<SharedSettings>(
        shared, [](const StyleChain& link) { return holds_paragraph_setting(link); },
        [](const StyleChain& at) { return read_shared_settings(at); });
    InlineConfig c;
    c.font_size = st.font_size;
    c.dir = st.dir;
    c.justification_limits = st.justification_limits;
    c.costs = st.costs;

    const HAlignment h = st.h;
    c.align = align_of(h, c.dir);

    // The first-line indent applies after another paragraph, or everywhere
    // with `all`, and only at the start side.
    const auto& fli = base.first_line_indent;
    const morla_library::layout::Length amount = fli.amount.value_or(morla_library::layout::Length());
    const bool all = fli.all.value_or(false);
    if (!amount.is_zero() && situation) {
        bool applies = *situation == ParSituation::Consecutive ||
                       (*situation == ParSituation::Other && all) ||
                       (*situation == ParSituation::First && all && !in_list(shared));
        const bool start_side =
            c.align == (c.dir == Dir::Rtl ? HAlign::Right : HAlign::Left) && h != HAlignment::Center;
        if (applies && start_side) c.first_line_indent = length_at(amount, c.font_size);
    }
    c.hanging_indent = situation ? base.hanging_indent : Abs();
    c.justify = base.justify;
    c.linebreaks = base.linebreaks.value_or(base.justify ? Linebreaks::Optimized : Linebreaks::Simple);

    if (auto h2 = agreed<TextElem, TextElem::kHyphenate>(st.hyphenate, shared, children))
        c.hyphenate = h2->is_auto() ? base.justify : h2->get();
    c.lang = agreed<TextElem, TextElem::kLang>(st.lang, shared, children);
    c.fallback = st.fallback;
    c.numbering_marker = st.numbering_marker;
    c.cjk_latin_spacing = st.cjk_latin_spacing;
    return c;
}

}  // namespace morla_layout::inline_layout
