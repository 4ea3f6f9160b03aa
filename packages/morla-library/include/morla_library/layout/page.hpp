/*
 * Declares the page element as a type without data members, whose entries in `kFields` are either
 * style properties or plain arguments. Arguments enter through `set_rule`, which turns them into
 * style properties, and `construct` applies those same properties to a body. Page layout later
 * reads the properties back by the indices in `Field`, so that enum and the tuple have to agree.
 * The binding side gets its own conversion and hash here because it is stored as a property value.
 */
#pragma once
// The page element. Its properties live only in style properties: a set rule
// configures the pages that follow, and `page(..)` with a body lays the body
// out on pages of its own. `paper` and `body` are arguments, never fields.
#include <cstdint>
#include <optional>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/margin.hpp"
#include "morla_library/layout/paper.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::layout {

using foundations::content::Content;
using foundations::smart::Smart;

// The side on which pages are bound.
enum class PageBinding : std::uint8_t { Left, Right };

// `left` or `right` gives the binding; any other alignment fails with "must
// be `left` or `right`", any other value with the alignment cast error.
diag::HintedResult<PageBinding> binding_from_alignment(const foundations::Value& v);

namespace page_defaults {
// The defaults are custom lengths and not auto, so a page is 210 mm wide and 297 mm high until a
// rule says otherwise, and an auto size has to be asked for.
inline Smart<Length> width() { return Smart<Length>::custom(Length::from_abs(Abs::mm(210))); }
inline Smart<Length> height() { return Smart<Length>::custom(Length::from_abs(Abs::mm(297))); }
// Serves both `header-ascent` and `footer-descent`, so changing it moves header and footer alike.
// The value is a pure ratio with no fixed part: against a base of 20 mm it comes to 6 mm.
inline Rel ascent() { return Rel::from_ratio(Ratio(0.3)); }
}  // namespace page_defaults

// An instance carries no page settings, since each property is declared `StyleOnly` and has no
// member pointer. Code that needs a setting has to look it up in the styles and cannot read it
// from the element.
struct PageElem {
    // The field indices the page layout reads.
    enum Field : std::uint8_t {
        // The enumerators repeat the order of `kFields` entry by entry, from `kPaper` at 0 to
        // `kBody` at 18; for example, `kMargin` is 4 and `margin` is the fifth entry. Nothing here
        // checks the match, so an entry added, removed or moved in one list needs the same change
        // in the other, or the later indices point at the wrong property.
        kPaper = 0,
        kWidth,
        kHeight,
        kFlipped,
        kMargin,
        kBleed,
        kBinding,
        kColumns,
        kFill,
        kNumbering,
        kSupplement,
        kNumberAlign,
        kHeader,
        kHeaderAscent,
        kFooter,
        kFooterDescent,
        kBackground,
        kForeground,
        kBody,
    };

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "page",
        .title = "Page",
        .docs = "Layouts its child onto one or multiple pages.",
        .source_path = "layout/page",
        .type_name = "PageElem"};
    // Each `StyleOnly` entry names the value type, the cast for the argument and a function making
    // the default. Only `margin` adds a fourth argument, a fold that combines an inner margin with
    // the outer one through `fold_margin`. Entries of type `Smart<std::optional<...>>`, such as
    // `fill` and `header`, tell three states apart: auto, an explicit none, and a value.
    // `background` and `foreground` have just none or a value, so an unset one cannot be told from
    // none by its value.
    static constexpr auto kFields = std::tuple{
        foundations::element::External<foundations::args::PaperCast>{"paper",
                                                                     "A standard paper size to set width and "
                                                                     "height."},
        foundations::element::StyleOnly<Smart<Length>, foundations::args::SmartLengthCast,
                                        page_defaults::width>{"width", "The width of the page."},
        foundations::element::StyleOnly<Smart<Length>, foundations::args::SmartLengthCast,
                                        page_defaults::height>{"height", "The height of the page."},
        foundations::element::StyleOnly<bool, foundations::args::BoolCast, [] { return false; }>{
            "flipped", "Whether the page is flipped into landscape orientation."},
        foundations::element::StyleOnly<
            SmartMargin, foundations::args::MarginCast, [] { return SmartMargin::auto_(); },
            [](SmartMargin inner, const SmartMargin& outer) { return fold_margin(std::move(inner), outer); }>{
            "margin", "The page's margins."},
        foundations::element::StyleOnly<Bleed, foundations::args::BleedCast, [] { return Bleed{}; }>{
            "bleed", "How much the page extends beyond its trimmed size on each side."},
        foundations::element::StyleOnly<Smart<PageBinding>, foundations::args::PageBindingCast,
                                        [] { return Smart<PageBinding>::auto_(); }>{
            "binding", "On which side the pages will be bound."},
        foundations::element::StyleOnly<std::int64_t, foundations::args::ColumnCountCast,
                                        [] { return std::int64_t{1}; }>{"columns",
                                                                        "How many columns the page has."},
        foundations::element::StyleOnly<Smart<std::optional<visualize::Paint>>,
                                        foundations::args::SmartOptionalPaintCast,
                                        [] { return Smart<std::optional<visualize::Paint>>::auto_(); }>{
            "fill", "The page's background fill."},
        foundations::element::StyleOnly<std::optional<model::numbering::Numbering>,
                                        foundations::args::OptionalNumberingCast,
                                        [] { return std::optional<model::numbering::Numbering>(); }>{
            "numbering", "How to number the pages."},
        foundations::element::StyleOnly<Smart<std::optional<Content>>,
                                        foundations::args::SmartOptionalContentCast,
                                        [] { return Smart<std::optional<Content>>::auto_(); }>{
            "supplement", "A supplement for the pages."},
        foundations::element::StyleOnly<NumberAlignment, foundations::args::PageNumberAlignCast,
                                        [] {
                                            // Both axes are given, so the default position is
                                            // complete without any further alignment to fill it
                                            // in.
                                            return NumberAlignment{HAlignment::Center, VAlignment::Bottom};
                                        }>{"number-align", "The alignment of the page numbering."},
        foundations::element::StyleOnly<Smart<std::optional<Content>>,
                                        foundations::args::SmartOptionalContentCast,
                                        [] { return Smart<std::optional<Content>>::auto_(); }>{
            "header", "The page's header. Fills the top margin of each page."},
        foundations::element::StyleOnly<Rel, foundations::args::RelCast, page_defaults::ascent>{
            "header-ascent", "The amount the header is raised into the top margin."},
        foundations::element::StyleOnly<Smart<std::optional<Content>>,
                                        foundations::args::SmartOptionalContentCast,
                                        [] { return Smart<std::optional<Content>>::auto_(); }>{
            "footer", "The page's footer. Fills the bottom margin of each page."},
        foundations::element::StyleOnly<Rel, foundations::args::RelCast, page_defaults::ascent>{
            "footer-descent", "The amount the footer is lowered into the bottom margin."},
        foundations::element::StyleOnly<std::optional<Content>, foundations::args::OptionalContentCast,
                                        [] { return std::optional<Content>(); }>{
            "background", "Content in the page's background."},
        foundations::element::StyleOnly<std::optional<Content>, foundations::args::OptionalContentCast,
                                        [] { return std::optional<Content>(); }>{
            "foreground", "Content in the page's foreground."},
        // Read positionally by `construct`; declared named so that it has no
        // field index.
        foundations::element::External<foundations::args::ContentCast>{"body",
                                                                       "The contents of the page(s)."},
    };

    // Pushes a property for every argument given; a paper fills the width and
    // height not given.
    static diag::SourceResult<foundations::styles::Styles> set_rule(engine::Engine& engine,
                                                                    foundations::args::Args& args);
    // The body between two shared page breaks, styled with the set rule's
    // properties.
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    // The answer is null for every id, so a lookup through this function finds no capability on a
    // page.
    static const void* capability(foundations::content::CapabilityId) noexcept { return nullptr; }
};

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {
// This specialization has to be declared before anything instantiates `FieldValue` for
// `PageBinding`, which is why it stands ahead of the element declaration at the end.
template <>
struct FieldValue<layout::PageBinding> {
    static Value into_value(layout::PageBinding b);
    // Hashes the enumerator's number as one byte, 0 for `Left` and 1 for `Right`. The enum's
    // underlying type is eight bits wide, so the cast loses nothing, but reordering the
    // enumerators would change the hashes.
    static void hash(layout::PageBinding b, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(b));
    }
};
}  // namespace morla_library::foundations::field_value

// Stands outside the namespaces and therefore spells the type with its full name.
MORLA_DECLARE_ELEMENT(morla_library::layout::PageElem)
