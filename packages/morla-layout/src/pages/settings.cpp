// The page settings of a run, read from its page-wide styles.
#include "morla_layout/pages/settings.hpp"

#include <cmath>

#include "morla_layout/rect.hpp"
#include "morla_library/introspection/counter_elems.hpp"
#include "morla_library/layout/align_elem.hpp"
#include "morla_library/layout/columns.hpp"
#include "morla_library/layout/length.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"
#include "morla_library/text/translations.hpp"
#include "pages/pages.hpp"

namespace morla_layout::pages {

namespace lib = morla_library;
namespace el = lib::foundations::element;
using lib::layout::PageElem;
using lib::layout::Rel;

// Looks the word "page" up by the language and region in the styles. `resolve_page_settings` uses
// it as the supplement when none was chosen.
std::string_view local_page_term(StyleChain styles) {
    const lib::text::Locale locale = lib::text::locale_from_styles(styles);
    return lib::text::localized_term(locale.lang, locale.region, "page");
}

namespace {

// Adds the ratio's share of `whole` to the absolute part: 10% + 5pt of a 200pt side gives 25pt.
Abs relative_to(const Rel& r, Abs whole, StyleChain styles) {
    return ratio_of(r.rel.get(), whole) + lib::layout::length_resolve(r.abs, styles);
}

}  // namespace

// Works in dependency order: the size first, then margins and bleed as shares of it, then the
// header and footer distances as shares of the margins. `run_body` passes the run's flattened
// styles, so one result serves every page of the run.
PageSettings resolve_page_settings(StyleChain styles) {
    PageSettings s;
    // An automatic side becomes infinite, which `run_body` reads as an axis its regions must not
    // expand along.
    auto extent = [&](const lib::foundations::smart::Smart<lib::layout::Length>& v) {
        return v.is_auto() ? Abs::inf() : lib::layout::length_resolve(v.get(), styles);
    };
    Abs w = extent(el::get_from_styles<PageElem, PageElem::kWidth>(styles));
    Abs h = extent(el::get_from_styles<PageElem, PageElem::kHeight>(styles));
    // Swapped before anything is measured, so that relative margins and bleeds refer to the sides
    // of the page as turned.
    if (el::get_from_styles<PageElem, PageElem::kFlipped>(styles)) std::swap(w, h);
    s.size = Size{w, h};
    // An infinite side drops out of the minimum: a 210mm by 297mm page gets 25mm, and so does one
    // 210mm wide with automatic height. Only when both sides are automatic is there nothing to
    // scale, and the fixed length steps in.
    const Abs smaller = std::min(w, h);
    const Abs default_margin = smaller.is_finite() ? smaller * (2.5 / 21.0) : Abs::mm(25);

    const lib::layout::SmartMargin margin = el::get_from_styles<PageElem, PageElem::kMargin>(styles);
    // A side left out and a side set to automatic both take the default margin.
    auto side = [&](const std::optional<lib::layout::SmartRel>& v, Abs whole) {
        if (!v || !*v) return default_margin;
        return relative_to(**v, whole, styles);
    };
    if (margin.is_custom()) {
        const auto& m = margin.get();
        s.margin = {side(m.sides.left, w), side(m.sides.top, h), side(m.sides.right, w),
                    side(m.sides.bottom, h)};
        s.two_sided = m.two_sided.value_or(false);
    } else {
        s.margin = Sides<Abs>::splat(default_margin);
    }
    const lib::layout::Bleed bleed = el::get_from_styles<PageElem, PageElem::kBleed>(styles);
    // Unlike a margin, a bleed that is not given is zero.
    auto bleed_side = [&](const std::optional<Rel>& v, Abs whole) {
        return v ? relative_to(*v, whole, styles) : Abs();
    };
    s.bleed = {bleed_side(bleed.sides.left, w), bleed_side(bleed.sides.top, h),
               bleed_side(bleed.sides.right, w), bleed_side(bleed.sides.bottom, h)};
    s.bleed_two_sided = bleed.two_sided.value_or(false);
    s.fill = el::get_from_styles<PageElem, PageElem::kFill>(styles);
    s.foreground = el::get_from_styles<PageElem, PageElem::kForeground>(styles);
    s.background = el::get_from_styles<PageElem, PageElem::kBackground>(styles);
    // Needs the margins resolved above. With a 25mm top margin, 30% gives 7.5mm, and
    // `finish_page_run` lays the header out in the remaining 17.5mm.
    s.header_ascent =
        relative_to(el::get_from_styles<PageElem, PageElem::kHeaderAscent>(styles), s.margin.top, styles);
    s.footer_descent =
        relative_to(el::get_from_styles<PageElem, PageElem::kFooterDescent>(styles), s.margin.bottom, styles);
    s.numbering = el::get_from_styles<PageElem, PageElem::kNumbering>(styles);
    const auto supplement = el::get_from_styles<PageElem, PageElem::kSupplement>(styles);
    // Three cases: automatic takes the localised word, given content is used as it is, and an
    // explicit none keeps the empty content `s` started with.
    if (supplement.is_auto()) {
        s.supplement = lib::text::text_elem_from_str(lib::foundations::Str(local_page_term(styles)));
    } else if (supplement.get()) {
        s.supplement = *supplement.get();
    }
    const auto binding = el::get_from_styles<PageElem, PageElem::kBinding>(styles);
    if (binding.is_custom()) {
        s.binding = binding.get();
    } else {
        s.binding = lib::layout::text_dir_from_styles(styles) == lib::layout::Dir::Rtl ? PageBinding::Right
                                                                                       : PageBinding::Left;
    }
    // The automatic header or footer: a display of the page counter, with
    // the total too when the numbering can show two numbers.
    const lib::layout::NumberAlignment number_align =
        el::get_from_styles<PageElem, PageElem::kNumberAlign>(styles);
    std::optional<Content> numbered;
    if (s.numbering) {
        // A numbering that is no pattern has no pieces to count, so it is handed both numbers. A
        // pattern such as "1 / 1" has two pieces and gets the total; "1" gets the current page
        // alone.
        const lib::model::numbering::NumberingPattern* pattern = s.numbering->pattern();
        const bool both = !pattern || pattern->pieces.size() >= 2;
        Content display =
            lib::foundations::content::content_new(lib::introspection::counter::CounterDisplayElem{
                lib::introspection::counter::CounterKey::page(),
                lib::foundations::smart::Smart<lib::model::numbering::Numbering>::custom(*s.numbering),
                both});
        // Only the horizontal part is applied to the content; the vertical part picks the header
        // or the footer below.
        if (number_align.x) {
            display = lib::foundations::styles::content_styled(
                display, el::property<lib::layout::align::AlignElem, 0>(
                             lib::layout::Alignment::horizontal(*number_align.x)));
        }
        numbered = std::move(display);
    }
    // Any vertical alignment other than top puts the number in the footer.
    const bool at_top = number_align.y == lib::layout::VAlignment::Top;
    // The page number fills only an automatic slot. Explicit content replaces it, and an explicit
    // none leaves the slot empty even when the pages are numbered.
    auto marginal = [&](const lib::foundations::smart::Smart<std::optional<Content>>& v,
                        bool shows_number) -> std::optional<Content> {
        if (v.is_auto()) return shows_number ? numbered : std::nullopt;
        return v.get();
    };
    s.header = marginal(el::get_from_styles<PageElem, PageElem::kHeader>(styles), at_top);
    s.footer = marginal(el::get_from_styles<PageElem, PageElem::kFooter>(styles), !at_top);
    // Clamped while still signed: cast directly, -1 would become an enormous column count.
    s.columns = static_cast<std::size_t>(
        std::max<std::int64_t>(el::get_from_styles<PageElem, PageElem::kColumns>(styles), 1));
    // The ratio stays unresolved and travels beside the absolute part, which is resolved here
    // while the styles are at hand.
    const Rel gutter = el::get_from_styles<lib::layout::ColumnsElem, 1>(styles);
    s.gutter = Gutter{gutter.rel.get(), lib::layout::length_resolve(gutter.abs, styles)};
    return s;
}

}  // namespace morla_layout::pages
