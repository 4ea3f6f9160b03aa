#pragma once
// `stack` places its children one after the other along a direction.
#include <optional>
#include <vector>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/layout/spacing.hpp"

namespace morla_library::layout {

// One child of a stack: spacing, or content.
class StackChild {
public:
    StackChild(Spacing s) : spacing_(s) {}                                   // NOLINT: a child is spacing
    StackChild(foundations::content::Content c) : content_(std::move(c)) {}  // NOLINT: or content

    bool is_spacing() const noexcept { return spacing_.has_value(); }
    // Meaningful for their own kind only.
    const Spacing& spacing() const noexcept { return *spacing_; }
    const foundations::content::Content& content() const noexcept { return content_; }

    // Both spacing and equal, or both content and equal.
    friend bool operator==(const StackChild& a, const StackChild& b);

private:
    std::optional<Spacing> spacing_;
    foundations::content::Content content_ = foundations::content::Content::empty();
};

// A length, ratio, relative length or fraction becomes spacing; none, a
// symbol, a string or content becomes content.
diag::HintedResult<StackChild> stack_child_from_value(foundations::Value v);

}  // namespace morla_library::layout

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<layout::StackChild> {
    // The spacing in its simplest form, or the content.
    static Value into_value(const layout::StackChild& c);
    static void hash(const layout::StackChild& c, morla_utils::Hasher& h);
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::layout::stack {

namespace el = foundations::element;
namespace args = foundations::args;

struct StackElem {
    std::optional<Dir> dir;
    std::optional<std::optional<Spacing>> spacing;
    std::vector<StackChild> children;

    static constexpr el::ElementInfo kInfo{.name = "stack",
                                           .title = "Stack",
                                           .docs = "Arranges content and spacing horizontally or vertically.",
                                           .source_path = "layout/stack",
                                           .type_name = "StackElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&StackElem::dir, args::DirCast, [] { return Dir::Ttb; }>{
            "dir", "The direction along which the items are stacked."},
        el::Settable<&StackElem::spacing, args::OptionalSpacingCast, [] { return std::optional<Spacing>(); }>{
            "spacing", "Spacing to insert between items where no explicit spacing was provided."},
        el::Required<&StackElem::children, args::StackChildCast>{
            "children", "The children to stack along the axis.", true, true},
    };

    // Every child cast, all failures reported together.
    static diag::SourceResult<foundations::content::Content> construct(engine::Engine& engine, args::Args& a);
};

}  // namespace morla_library::layout::stack

MORLA_DECLARE_ELEMENT(morla_library::layout::stack::StackElem)
