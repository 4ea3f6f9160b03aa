#pragma once
// Outlines: the capability of the elements they list, and the entry element
// that stands for one listed element, with what its lines are made of.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/context.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/styles/selector.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_syntax/span.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

namespace morla_library::foundations::field_value {
// A location (the key of a prefix record).
template <>
struct FieldValue<introspection::location::Location> {
    static Value into_value(introspection::location::Location l) {
        return introspection::location::location_value(l);
    }
    static bool equals(introspection::location::Location a, introspection::location::Location b) {
        return a == b;
    }
    static void hash(introspection::location::Location l, morla_utils::Hasher& h) { h.write_hash(l.hash()); }
};
template <>
struct FieldValue<selector::Selector> {
    static Value into_value(const selector::Selector& s) { return selector::selector_value(s); }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::model::outline {

using foundations::Value;
using foundations::content::Content;
namespace el = foundations::element;

// An element that outlines can list. Its table begins with the three
// operations of the referencing capability, with the same implementations.
struct Outlinable {
    static const foundations::content::CapabilityTag kTag;
    reference::Referenceable refable;  // supplement, counter, numbering
    // Whether outlines list the element.
    bool (*outlined)(const Content& elem);
    // The element's nesting level in an outline, at least 1.
    std::uint64_t (*level)(const Content& elem);
    // What an entry shows in front of the body, from the element's counter
    // value already displayed with its numbering.
    Content (*prefix)(const Content& elem, Content numbers);
    // The text of the element's outline entry.
    Content (*body)(const Content& elem);
};

// ---- the outline element ------------------------------------------------------------------

// How entries are indented: a relative length per level, or a function of
// the level.
class OutlineIndent {
public:
    OutlineIndent(layout::Rel rel) noexcept : v_(rel) {}
    OutlineIndent(foundations::func::Func func) noexcept : v_(std::move(func)) {}
    const layout::Rel* rel() const noexcept { return std::get_if<layout::Rel>(&v_); }
    const foundations::func::Func* func() const noexcept { return std::get_if<foundations::func::Func>(&v_); }

private:
    std::variant<layout::Rel, foundations::func::Func> v_;
};

struct OutlineIndentCast {
    using Output = OutlineIndent;
    static diag::HintedResult<Output> cast(Value&& v);
    static bool admits(const Value& v) noexcept { return foundations::args::RelOrFuncCast::admits(v); }
    static foundations::cast::AcceptedTypes input() { return foundations::args::RelOrFuncCast::input(); }
};

}  // namespace morla_library::model::outline

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::outline::OutlineIndent> {
    static Value into_value(const model::outline::OutlineIndent& i) {
        if (const layout::Rel* r = i.rel()) return FieldValue<layout::Rel>::into_value(*r);
        return Value::from_func(*i.func());
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::model::outline {

// The selector of every heading (the outline's default target).
foundations::selector::Selector outline_default_target();

// A table of contents, or a list of any other located elements.
struct OutlineElem {
    std::optional<foundations::smart::Smart<std::optional<Content>>> title;
    std::optional<foundations::selector::Selector> target;
    std::optional<std::optional<std::uint64_t>> depth;
    std::optional<foundations::smart::Smart<OutlineIndent>> indent;

    static constexpr el::ElementInfo kInfo{
        .name = "outline",
        .title = "Outline",
        .docs =
            "A table of contents, figures, or other elements.\n\nThis function generates a list of all "
            "occurrences of an element in the document, up to a given depth. The element's numbering and "
            "page number will be displayed in the outline alongside its title or caption.",
        .source_path = "model/outline",
        .type_name = "OutlineElem"};
    static constexpr std::array<std::string_view, 2> kKeywords{"Table of Contents", "toc"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&OutlineElem::title, foundations::args::SmartOptionalContentCast,
                     [] { return foundations::smart::Smart<std::optional<Content>>::auto_(); }>{
            "title", "The title of the outline."},
        el::Settable<&OutlineElem::target, foundations::args::LocatableSelectorCast,
                     [] { return outline_default_target(); }>{
            "target", "The type of element to include in the outline."},
        el::Settable<&OutlineElem::depth, foundations::args::OptionalPositiveIntCast,
                     [] { return std::optional<std::uint64_t>(); }>{
            "depth", "The maximum level up to which elements are included in the outline."},
        el::Settable<&OutlineElem::indent, foundations::args::SmartCast<OutlineIndentCast>,
                     [] { return foundations::smart::Smart<OutlineIndent>::auto_(); }>{
            "indent", "How to indent the outline's entries."},
    };
    static const void* capability(foundations::content::CapabilityId id);
    static std::optional<morla_utils::CompactStr> local_name(std::string_view lang, std::string_view region);
    // `entry`.
    static foundations::scope::Scope scope();
};

// The heading that carries the outline's title, or nothing for `none`.
std::optional<Content> outline_title_heading(const Content& outline,
                                             const foundations::styles::StyleChain& styles);
// One `outline.entry` for each element the target selects, in document
// order, down to the depth limit; "cannot outline {elem}".
diag::SourceResult<std::vector<Content>> outline_entries(const Content& outline, engine::Engine& engine,
                                                         const foundations::styles::StyleChain& styles);
// The outline's own styles: unnumbered headings left out of outlines, no
// justification, the leading above entries, and the outline itself for its
// entries to find.
foundations::styles::Styles outline_style_defaults(const Content& outline,
                                                   const foundations::styles::StyleChain& chain);

// The width a prefix of an outline's entry needs: the record through which
// the entries of one outline align their prefixes across layout passes.
struct PrefixInfo {
    foundations::content::Location key;
    std::uint64_t level = 1;
    layout::Abs inset;

    static constexpr el::ElementInfo kInfo{.name = "prefix-info",
                                           .title = "Prefix Info",
                                           .docs = "Helper type for introspection-based prefix alignment.",
                                           .source_path = "model/outline",
                                           .type_name = "PrefixInfo"};
    static constexpr auto kFields = std::tuple{
        el::Required<&PrefixInfo::key, foundations::args::LocationCast>{
            "key",
            "The location of the outline this prefix belongs to. Prefix computations are scoped to one "
            "outline."},
    };
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id);
    void hash_internal(morla_utils::Hasher& h) const;
};

// ---- the entry element -----------------------------------------------------------------

// A repeated "." with a gap of 0.15em, built once.
Content outline_entry_default_fill();

// One line of an outline: a nesting level and the element it refers to.
// Field 3, the outline the entry is shown in, has no record: it exists only
// as a style property that the outline's own styles set.
struct OutlineEntry {
    std::int64_t level = 1;
    Content element = Content::empty();
    std::optional<std::optional<Content>> fill;

    // The style property of the enclosing outline.
    static constexpr std::uint8_t kOutlineField = 3;

    static constexpr el::ElementInfo kInfo{
        .name = "entry",
        .title = "Outline Entry",
        .docs =
            "Represents an entry line in an outline.\n\nWith show-set and show rules on outline entries, "
            "you can richly customize the outline's appearance.",
        .source_path = "model/outline",
        .type_name = "OutlineEntry"};
    static constexpr auto kFields = std::tuple{
        el::Required<&OutlineEntry::level, foundations::args::PositiveIntCast>{
            "level", "The nesting level of this outline entry. Starts at `{1}` for top-level entries."},
        el::Required<&OutlineEntry::element, foundations::args::ContentCast>{
            "element",
            "The element this entry refers to. Its location will be available through the `location` method "
            "on content and can be linked to."},
        el::Settable<&OutlineEntry::fill, foundations::args::OptionalContentCast,
                     [] { return std::optional<Content>(outline_entry_default_fill()); }>{
            "fill",
            "Content to fill the space between the title and the page number. Can be set to `{none}` to "
            "disable filling."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Locatable,
                                                       foundations::content::Taggable>(id);
    }
    // `prefix`, `body`, `page`.
    static foundations::scope::Scope scope();
};

// Content that is an outline entry; other content gives "expected outline
// entry", a value that is not content the content cast error.
diag::HintedResult<Content> outline_entry_from_value(Value v);

// The enclosing outline as the chain gives it (none outside an outline),
// and the property that sets it.
std::optional<Content> outline_entry_enclosing_outline(const foundations::styles::StyleChain& chain);
foundations::styles::Property outline_entry_outline_property(Content outline);

// The location of the entry's element; "{elem} must have a location" with
// a hint for an outlinable element never located, "cannot outline {elem}"
// for any other element.
diag::HintedResult<foundations::content::Location> outline_entry_location(const OutlineEntry& entry);
// The text that stands for the element; "cannot outline {elem}".
diag::StrResult<Content> outline_entry_body(const OutlineEntry& entry);
// The element's numbers in its numbering, made a prefix by the element;
// nothing for an unnumbered element. Errors are placed at `span`.
diag::SourceResult<std::optional<Content>> outline_entry_prefix(const OutlineEntry& entry,
                                                                engine::Engine& engine,
                                                                const foundations::context::Context& context,
                                                                morla_syntax::Span span);
// The page number of the element's location in the numbering of its page
// ("1" on an unnumbered page).
diag::SourceResult<Content> outline_entry_page(const OutlineEntry& entry, engine::Engine& engine,
                                               const foundations::context::Context& context,
                                               morla_syntax::Span span);

// Body, fill and page number on one line.
diag::SourceResult<Content> entry_line(const OutlineEntry& entry,
                                       const foundations::context::Context& context, morla_syntax::Span span,
                                       Content body, Content page);
// `entry_line` of the entry's body and page.
diag::SourceResult<Content> outline_entry_inner(const OutlineEntry& entry, engine::Engine& engine,
                                                const foundations::context::Context& context,
                                                morla_syntax::Span span);
// Prefix and inner content as a block indented for the entry's level; with
// the outline's `indent` at auto, prefixes of one level align with the inner
// content of the level above (settling over the layout passes). A caller
// that knows the width the prefix takes when laid out alone passes it in
// `prefix_width`; otherwise the prefix is laid out to measure it.
diag::SourceResult<Content> outline_entry_indented(const OutlineEntry& entry, engine::Engine& engine,
                                                   const foundations::context::Context& context,
                                                   morla_syntax::Span span, std::optional<Content> prefix,
                                                   Content inner, layout::Length gap,
                                                   std::optional<layout::Abs> prefix_width = std::nullopt);

// The outline element's scope: `entry`, the entry element's function.
foundations::scope::Scope outline_scope();

extern const foundations::native::NativeFuncRecord kOutlineEntryIndented, kOutlineEntryPrefix,
    kOutlineEntryInner, kOutlineEntryBody, kOutlineEntryPage;

}  // namespace morla_library::model::outline

MORLA_DECLARE_ELEMENT(morla_library::model::outline::OutlineEntry)
MORLA_DECLARE_ELEMENT(morla_library::model::outline::OutlineElem)
MORLA_DECLARE_ELEMENT(morla_library::model::outline::PrefixInfo)
