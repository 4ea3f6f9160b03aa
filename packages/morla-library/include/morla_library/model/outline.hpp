#pragma once
// Outlines: the capability of the elements they list, and the entry element
// that stands for one listed element, with what its lines are made of.
#include <cstdint>
#include <optional>
#include <tuple>

#include "morla_library/diag.hpp"
#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/context.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/foundations/scope.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_syntax/span.hpp"

namespace morla_library::engine {
class Engine;
}
namespace morla_library::foundations::native {
struct NativeFuncRecord;
}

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

// ---- the entry element -----------------------------------------------------------------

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
        // The filling row of dots needs the repeat element; until it exists
        // an entry without a fill of its own has none.
        el::Settable<&OutlineEntry::fill, foundations::args::OptionalContentCast,
                     [] { return std::optional<Content>(); }>{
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
// The page number of the element's location. The introspector cannot tell a
// page's numbering yet, so every page counts as unnumbered: "1".
diag::SourceResult<Content> outline_entry_page(const OutlineEntry& entry, engine::Engine& engine,
                                               const foundations::context::Context& context,
                                               morla_syntax::Span span);

extern const foundations::native::NativeFuncRecord kOutlineEntryPrefix, kOutlineEntryBody, kOutlineEntryPage;

// The outline element's scope: `entry`, the entry element's function.
foundations::scope::Scope outline_scope();

}  // namespace morla_library::model::outline

MORLA_DECLARE_ELEMENT(morla_library::model::outline::OutlineEntry)
