// The title element.
#include "morla_library/model/title.hpp"

#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/model/document.hpp"
#include "morla_library/text/text.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::title::TitleElem)

namespace morla_library::model::title {

namespace fnd = foundations;
using fnd::styles::StyleChain;

// A chain with no entry and an entry set to auto both give nullopt, so the caller can't tell them
// apart. The field is addressed by the bare index 0, so the field at that index must hold a
// Smart<Content>.
std::optional<Content> title_elem_style_get(const StyleChain& chain) {
    const auto* v =
        fnd::styles::style_chain_get<Smart<Content>>(chain, fnd::content::element_of<TitleElem>(), 0);
    if (!v || v->is_auto()) return std::nullopt;
    return v->get();
}

// The title's own body wins, then a body from the styles, then the document's title; with none of
// them the result is an error with hints. A body explicitly set to auto skips the styles and goes
// straight to the document's title, since the style lookup runs only when the field is unset.
diag::HintedResult<Content> title_resolved_body(const TitleElem& title, const StyleChain& chain) {
    if (title.body && !title.body->is_auto()) return title.body->get();
    if (!title.body) {
        if (std::optional<Content> body = title_elem_style_get(chain)) return std::move(*body);
    }
    using document::DocumentElem;
    constexpr auto kTitle = el::field_index_of<DocumentElem, &DocumentElem::title>();
    const auto* doc = fnd::styles::style_chain_get<std::optional<Content>>(
        chain, fnd::content::element_of<DocumentElem>(), static_cast<std::uint8_t>(kTitle));
    // Two things can be missing here: the pointer is null when the chain has no entry, and the
    // optional is empty when the entry holds no title.
    if (doc && *doc) return **doc;
    return morla_utils::err(diag::HintedString(
        morla_utils::CompactStr("document title was not set"),
        {"set the title with `set document(title: [...])`", "or provide an explicit body with `title[..]`"}));
}

fnd::styles::Styles title_style_defaults(const Content&, const StyleChain&) {
    // All lengths here are in em, so the title's size and its spacing scale with a font size
    // instead of being fixed.
    auto em_spacing = [](double em) {
        return Smart<layout::Spacing>::custom(
            layout::Spacing::rel(layout::Rel::from_length(layout::Length::from_em(layout::Em(em)))));
    };
    using layout::container::BlockElem;
    fnd::styles::Styles out;
    text::text_set_size_property(out, layout::Length::from_em(layout::Em(1.7)));
    text::text_set_weight_property(out, text::font::FontWeight::from_number(text::font::FontWeight::kBold));
    out.push(el::property<BlockElem, el::field_index_of<BlockElem, &BlockElem::above>()>(em_spacing(1.125)));
    out.push(el::property<BlockElem, el::field_index_of<BlockElem, &BlockElem::below>()>(em_spacing(0.75)));
    out.push(el::property<BlockElem, el::field_index_of<BlockElem, &BlockElem::sticky>()>(true));
    return out;
}

const void* TitleElem::capability(fnd::content::CapabilityId id) noexcept {
    // The record is static because its address is handed out and must outlive the call. Ids are
    // compared by address, and the caller has to read the result as the type that belongs to the
    // id.
    static constexpr fnd::content::ShowSettable kShowSet{&title_style_defaults};
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSet;
    return fnd::content::marker_capability<fnd::content::Locatable, fnd::content::Taggable>(id);
}

}  // namespace morla_library::model::title
