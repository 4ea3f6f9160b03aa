// Math items: special members, class rule and the wrapper builders.
#include "morla_library/math/ir/item.hpp"

#include "morla_library/math/ir/style.hpp"

namespace morla_library::math::ir {

// Holds the out-of-line parts of math items: moves and destruction, glyph access, shared item
// lists, the class rule and builders that wrap items in a larger one. The builders take their
// parts by value and move them into a payload on the heap, and an accent, script or line wrapper
// takes over the class of the item it surrounds.
MathItem::MathItem(MathItem&&) noexcept = default;
MathItem& MathItem::operator=(MathItem&&) noexcept = default;
MathItem::~MathItem() = default;

// A tag has default properties and no style chain, so code that reads styles() must allow for
// null.
MathItem MathItem::tag(introspection::tag::Tag tag) {
    return MathItem({}, nullptr, TagPayload{std::make_unique<introspection::tag::Tag>(std::move(tag))});
}

// Returns null for any other payload, so callers can use it as both test and access.
GlyphItem* MathItem::glyph() noexcept {
    auto* g = std::get_if<std::unique_ptr<GlyphItem>>(&payload_);
    return g ? g->get() : nullptr;
}
const GlyphItem* MathItem::glyph() const noexcept {
    const auto* g = std::get_if<std::unique_ptr<GlyphItem>>(&payload_);
    return g ? g->get() : nullptr;
}

// The last strong reference destroys the items, but the list itself stays until the weak count
// reaches zero. The strong references together hold one weak count, given up only after the items
// are gone, so the list is still there while their destructors run.
SharedItemRef::~SharedItemRef() {
    if (!list_ || --list_->strong != 0) return;
    list_->items.clear();
    // Clearing keeps the buffer, and weak holders may keep the list for long, so the memory is
    // asked back here.
    list_->items.shrink_to_fit();
    if (--list_->weak == 0) delete list_;
}

// The raw list goes straight into the returned reference, which owns it from then on.
SharedItemRef SharedItemRef::make(std::vector<MathItem> items, const StyleChain* styles) {
    auto* list = new SharedItemList;
    list->items = std::move(items);
    list->styles = styles;
    return SharedItemRef(list);
}

MathItem group_item(std::vector<MathItem> items, MathItemProps props, const StyleChain* styles) {
    return MathItem(props, styles, GroupPayload{std::move(items)});
}

// A component may have no class, and that empty result is passed on. Spacing and spaces count as
// Space; tags, line breaks and alignment points as Special.
std::optional<MathClass> item_class(const MathItem& item) noexcept {
    switch (item.variant()) {
        case MathItemVariant::Component:
            return item.props().class_;
        case MathItemVariant::Spacing:
        case MathItemVariant::Space:
            return MathClass::Space;
        default:
            return MathClass::Special;
    }
}

MathItem seven_part_item(MathItem base, std::optional<MathItem> t, std::optional<MathItem> b,
                         std::optional<MathItem> tl, std::optional<MathItem> bl, std::optional<MathItem> tr,
                         std::optional<MathItem> br, const StyleChain& styles) {
    // The class has to be read before the base is moved into the payload below, which is why the
    // properties are built first.
    const MathItemProps props = equation::math_style_from_chain(styles, item_class(base), Span());
    return MathItem(props, &styles,
                    std::unique_ptr<ScriptsPayload>(
                        new ScriptsPayload{std::move(base), std::move(t), std::move(b), std::move(tl),
                                           std::move(bl), std::move(tr), std::move(br)}));
}

MathItem two_part_item(MathItem first, MathItem second, std::uint8_t position, std::uint8_t dotless,
                       std::uint8_t delimiter, const StyleChain& styles) {
    // Taken from the first part, the base, before it is moved away; the accent has no say in the
    // class.
    const MathItemProps props = equation::math_style_from_chain(styles, item_class(first), Span());
    return MathItem(props, &styles,
                    std::unique_ptr<AccentPayload>(new AccentPayload{std::move(first), std::move(second),
                                                                     position, dotless, delimiter}));
}

MathItem line_item(MathItem item, std::uint8_t position, const StyleChain& styles, Span span) {
    // Same order as in the other wrappers: read the class, then move the item. Here the caller
    // also supplies the span.
    const MathItemProps props = equation::math_style_from_chain(styles, item_class(item), span);
    return MathItem(props, &styles, std::unique_ptr<LinePayload>(new LinePayload{std::move(item), position}));
}

}  // namespace morla_library::math::ir
