#pragma once
// The figure element (a body with an optional caption, numbered on a track
// of its own kind) and its caption element. Counters, references and
// outlines read a figure through its capabilities.
#include <cstdint>
#include <optional>
#include <tuple>
#include <variant>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/text/resolve.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::model::figure {

using foundations::Str;
using foundations::Value;
using foundations::content::Content;
using foundations::content::ElementRecord;
using foundations::smart::Smart;
using introspection::counter::Counter;
using numbering::Numbering;
using reference::Supplement;

namespace el = foundations::element;
namespace ar = foundations::args;

// What a figure counts as: an element type (image, table, code, ...) or a
// name of the document's own choosing. Figures of one kind share a counter.
class FigureKind {
public:
    FigureKind(const ElementRecord& elem) noexcept : v_(&elem) {}
    FigureKind(Str name) noexcept : v_(std::move(name)) {}

    const ElementRecord* elem() const noexcept {
        const ElementRecord* const* e = std::get_if<const ElementRecord*>(&v_);
        return e ? *e : nullptr;
    }
    const Str* name() const noexcept { return std::get_if<Str>(&v_); }

    friend bool operator==(const FigureKind& a, const FigureKind& b) noexcept;

private:
    std::variant<const ElementRecord*, Str> v_;
};

// The element function, or the name.
Value figure_kind_to_value(const FigureKind& kind);

// ---- the elements ------------------------------------------------------------------

struct FigureElem {
    Content body = Content::empty();
    std::optional<std::optional<Str>> alt;
    std::optional<std::optional<Smart<layout::VAlignment>>> placement;
    std::optional<foundations::enums::PlacementScope> place_scope;  // the field `scope`
    std::optional<std::optional<Content>> caption;                  // a caption element
    std::optional<Smart<FigureKind>> kind;
    std::optional<Smart<std::optional<Supplement>>> supplement;
    std::optional<std::optional<Numbering>> numbering;
    std::optional<layout::Length> gap;
    std::optional<bool> outlined;
    std::optional<std::optional<Counter>> counter;  // synthesized
    // The locale in force at the figure; no field record.
    std::optional<text::Locale> locale;

    static constexpr el::ElementInfo kInfo{.name = "figure",
                                           .title = "Figure",
                                           .docs = "A figure with an optional caption.",
                                           .source_path = "model/figure",
                                           .type_name = "FigureElem"};
    static constexpr auto kFields = std::tuple{
        el::Required<&FigureElem::body, ar::ContentCast>{"body", "The content of the figure."},
        el::Settable<&FigureElem::alt, ar::OptionalStrCast, [] { return std::optional<Str>(); }>{
            "alt", "An alternative description of the figure."},
        el::Settable<&FigureElem::placement, ar::PlacementCast,
                     [] { return std::optional<Smart<layout::VAlignment>>(); }>{
            "placement", "The figure's placement on the page."},
        el::Settable<&FigureElem::place_scope, ar::PlacementScopeCast,
                     [] { return foundations::enums::PlacementScope::Column; }>{
            "scope", "Relative to which containing scope the figure is placed."},
        el::Settable<&FigureElem::caption, ar::CaptionCast, [] { return std::optional<Content>(); }>{
            "caption", "The figure's caption."},
        el::Settable<&FigureElem::kind, ar::SmartFigureKindCast, [] { return Smart<FigureKind>::auto_(); }>{
            "kind", "The kind of figure this is."},
        el::Settable<&FigureElem::supplement, ar::SupplementCast,
                     [] { return Smart<std::optional<Supplement>>::auto_(); }>{"supplement",
                                                                               "The figure's supplement."},
        el::Settable<&FigureElem::numbering, ar::OptionalNumberingCast,
                     [] { return std::optional<Numbering>(numbering::numbering_arabic()); }>{
            "numbering", "How to number the figure."},
        el::Settable<&FigureElem::gap, ar::LengthCast,
                     [] { return layout::Length::from_em(layout::Em(0.65)); }>{
            "gap", "The vertical gap between the body and caption."},
        el::Settable<&FigureElem::outlined, ar::BoolCast, [] { return true; }>{
            "outlined", "Whether the figure should appear in an outline of figures."},
        el::Synthesized<&FigureElem::counter>{"counter", "The counter that numbers the figure."},
    };

    // One binding: `caption`, the caption's element function.
    static foundations::scope::Scope scope();
    static const void* capability(foundations::content::CapabilityId id);
    void hash_internal(morla_utils::Hasher& h) const;
};

struct FigureCaption {
    std::optional<layout::OuterVAlignment> position;
    std::optional<Smart<Content>> separator;
    Content body = Content::empty();
    std::optional<FigureKind> kind;                     // synthesized
    std::optional<std::optional<Content>> supplement;   // synthesized
    std::optional<std::optional<Numbering>> numbering;  // synthesized
    std::optional<std::optional<Counter>> counter;      // synthesized
    // The location of the figure that owns the caption; no field record.
    std::optional<introspection::location::Location> figure_location;

    static constexpr el::ElementInfo kInfo{.name = "caption",
                                           .title = "Caption",
                                           .docs = "The caption of a figure.",
                                           .source_path = "model/figure",
                                           .type_name = "FigureCaption"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&FigureCaption::position, ar::OuterVAlignmentCast,
                     [] { return layout::OuterVAlignment::Bottom; }>{"position",
                                                                     "The caption's position in the figure."},
        el::Settable<&FigureCaption::separator, ar::SmartContentCast, [] { return Smart<Content>::auto_(); }>{
            "separator", "The separator which will appear between the number and body."},
        el::Required<&FigureCaption::body, ar::ContentCast>{"body", "The caption's body."},
        el::Synthesized<&FigureCaption::kind>{"kind", "The figure's kind."},
        el::Synthesized<&FigureCaption::supplement>{"supplement", "The figure's supplement."},
        el::Synthesized<&FigureCaption::numbering>{"numbering", "How to number the figure."},
        el::Synthesized<&FigureCaption::counter>{"counter", "The counter for the figure."},
    };

    static const void* capability(foundations::content::CapabilityId id);
    void hash_internal(morla_utils::Hasher& h) const;
};

// The counter of all figures, whatever their kind.
Counter figure_counter_of_all();

// Decides kind, supplement, counter, caption and locale before show rules
// run; "please specify the figure's supplement" when a numbered figure's
// kind has no name to show.
diag::SourceResult<void> figure_synthesize(Content& figure, engine::Engine& engine,
                                           const foundations::styles::StyleChain& chain);
// Fixes the caption's separator.
diag::SourceResult<void> caption_synthesize(Content& caption, engine::Engine& engine,
                                            const foundations::styles::StyleChain& chain);
// The separator a set rule gives, else the one of the text language.
Content caption_separator_from_styles(const foundations::styles::StyleChain& chain);
// The separator that a figure's caption shows.
Content figure_caption_separator(const std::optional<std::optional<Content>>& caption,
                                 const foundations::styles::StyleChain& chain);
// What a caption shows: supplement, number, separator and body when it
// belongs to a numbered figure, else its body.
diag::SourceResult<Content> caption_assemble(const Content& caption, engine::Engine& engine,
                                             const foundations::styles::StyleChain& chain);

}  // namespace morla_library::model::figure

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<model::figure::FigureKind> {
    static Value into_value(const model::figure::FigureKind& k) {
        return model::figure::figure_kind_to_value(k);
    }
    static void hash(const model::figure::FigureKind& k, morla_utils::Hasher& h);
};
template <>
struct FieldValue<layout::VAlignment> {
    static Value into_value(layout::VAlignment a);
    static void hash(layout::VAlignment a, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(a));
    }
};
template <>
struct FieldValue<enums::PlacementScope> {
    static Value into_value(enums::PlacementScope s) { return Value::from_str(enums::enum_name(s)); }
    static void hash(enums::PlacementScope s, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(s));
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::model::figure::FigureElem)
MORLA_DECLARE_ELEMENT(morla_library::model::figure::FigureCaption)
