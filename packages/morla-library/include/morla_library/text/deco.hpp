/*
 * Models lines drawn on text as three element types and the functions that turn them into text
 * style. A show rule reads an element's settings, makes a decoration of them and adds it to the
 * style of the body through `apply_text_decoration`; `decorations_from_styles` later collects what
 * nested elements have added. Strokes and lengths may contain em parts, which become absolute only
 * when `length_resolve_at` or `stroke_resolve_lengths` is given a text size. The elements
 * therefore hold settings only, and no finished geometry.
 */
#pragma once
// Lines on text: underline, overline and strikethrough. When shown, each
// becomes its body with one decoration added to the text style.
#include <optional>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/text/records.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::engine {
// Only references to the engine appear below, so this declaration is enough and the full class
// need not be included.
class Engine;
}

namespace morla_library::text::deco {

using foundations::content::Content;
namespace el = foundations::element;

using SmartStroke = foundations::smart::Smart<visualize::Stroke>;
using SmartLength = foundations::smart::Smart<layout::Length>;

// An inner stroke takes the parts it leaves unset from the outer one; an
// explicit `auto` hides every older stroke.
SmartStroke smart_stroke_fold(SmartStroke inner, const SmartStroke& outer);

using foundations::args::SmartLengthCast;
using foundations::args::SmartStrokeCast;

// The optional members are the settings that may be left out; an empty one falls back on the
// default in `kFields`. `body` is required and so is held directly.
struct UnderlineElem {
    // Not given, `auto` and a stroke are three different states. Not given leaves older strokes in
    // force, while `auto` hides them, so the two must not be merged.
    std::optional<SmartStroke> stroke;
    // An explicit `auto` asks for the position from the font, and so does the default; a length of
    // zero is a real position, on the baseline itself.
    std::optional<SmartLength> offset;
    // May mix an absolute and an em part: 1pt + 0.1em resolves to 1 + 0.1 × 20 = 3pt at a text
    // size of 20pt. It is signed, so code that uses it must accept a line shorter than the
    // content.
    std::optional<layout::Length> extent;
    std::optional<bool> evade;
    std::optional<bool> background;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "underline",
                                           .title = "Underline",
                                           .docs = "Underlines text.",
                                           .source_path = "text/deco",
                                           .type_name = "UnderlineElem"};
    // `stroke` is the one entry with a fold function, so nested settings merge: an inner stroke
    // with just a thickness of 2pt, inside an outer one that is red, gives 2pt and red. Replacing
    // it with a plain default would lose the outer colour.
    static constexpr auto kFields = std::tuple{
        el::Settable<&UnderlineElem::stroke, SmartStrokeCast, [] { return SmartStroke::auto_(); },
                     &smart_stroke_fold>{"stroke", "How to stroke the line."},
        el::Settable<&UnderlineElem::offset, SmartLengthCast, [] { return SmartLength::auto_(); }>{
            "offset",
            "The position of the line relative to the baseline, read from the font tables if `auto`."},
        el::Settable<&UnderlineElem::extent, foundations::args::LengthCast, [] { return layout::Length(); }>{
            "extent", "The amount by which to extend the line beyond (or within if negative) the content."},
        el::Settable<&UnderlineElem::evade, foundations::args::BoolCast, [] { return true; }>{
            "evade", "Whether the line skips sections in which it would collide with the glyphs."},
        el::Settable<&UnderlineElem::background, foundations::args::BoolCast, [] { return false; }>{
            "background", "Whether the line is placed behind the content it underlines."},
        el::Required<&UnderlineElem::body, foundations::args::ContentCast>{"body",
                                                                           "The content to underline."},
    };
    // The result is an untyped pointer, so the compiler can't check that it fits the id. Whatever
    // is returned for an id must be of the type that the asker will cast it to.
    static const void* capability(foundations::content::CapabilityId id);
};

// Has the same members as `UnderlineElem` but is a separate type, so a setting added to one has to
// be added to the other by hand.
struct OverlineElem {
    std::optional<SmartStroke> stroke;
    std::optional<SmartLength> offset;
    std::optional<layout::Length> extent;
    std::optional<bool> evade;
    std::optional<bool> background;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "overline",
                                           .title = "Overline",
                                           .docs = "Adds a line over text.",
                                           .source_path = "text/deco",
                                           .type_name = "OverlineElem"};
    // The defaults match those of underline, yet they are written out again here; changing one
    // table leaves the other as it was.
    static constexpr auto kFields = std::tuple{
        el::Settable<&OverlineElem::stroke, SmartStrokeCast, [] { return SmartStroke::auto_(); },
                     &smart_stroke_fold>{"stroke", "How to stroke the line."},
        el::Settable<&OverlineElem::offset, SmartLengthCast, [] { return SmartLength::auto_(); }>{
            "offset",
            "The position of the line relative to the baseline, read from the font tables if `auto`."},
        el::Settable<&OverlineElem::extent, foundations::args::LengthCast, [] { return layout::Length(); }>{
            "extent", "The amount by which to extend the line beyond (or within if negative) the content."},
        el::Settable<&OverlineElem::evade, foundations::args::BoolCast, [] { return true; }>{
            "evade", "Whether the line skips sections in which it would collide with the glyphs."},
        el::Settable<&OverlineElem::background, foundations::args::BoolCast, [] { return false; }>{
            "background", "Whether the line is placed behind the content it overlines."},
        el::Required<&OverlineElem::body, foundations::args::ContentCast>{"body",
                                                                          "The content to add a line over."},
    };
    static const void* capability(foundations::content::CapabilityId id);
};

// Has no `evade` member, unlike the other two, so code that handles all three elements alike can't
// read that setting from this one.
struct StrikeElem {
    std::optional<SmartStroke> stroke;
    std::optional<SmartLength> offset;
    std::optional<layout::Length> extent;
    std::optional<bool> background;
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{.name = "strike",
                                           .title = "Strikethrough",
                                           .docs = "Strikes through text.",
                                           .source_path = "text/deco",
                                           .type_name = "StrikeElem"};
    // Five settings and the body are not all here: with `evade` absent, `background` follows
    // `extent` directly. Positions after `extent` thus differ from the other two tables, and an
    // index from one must not be used on another.
    static constexpr auto kFields = std::tuple{
        el::Settable<&StrikeElem::stroke, SmartStrokeCast, [] { return SmartStroke::auto_(); },
                     &smart_stroke_fold>{
            "stroke",
            "How to stroke the line. Striking text through is no redaction: the text can still be copied."},
        el::Settable<&StrikeElem::offset, SmartLengthCast, [] { return SmartLength::auto_(); }>{
            "offset",
            "The position of the line relative to the baseline, read from the font tables if `auto`."},
        el::Settable<&StrikeElem::extent, foundations::args::LengthCast, [] { return layout::Length(); }>{
            "extent", "The amount by which to extend the line beyond (or within if negative) the content."},
        el::Settable<&StrikeElem::background, foundations::args::BoolCast, [] { return false; }>{
            "background", "Whether the line is placed behind the content."},
        el::Required<&StrikeElem::body, foundations::args::ContentCast>{"body",
                                                                        "The content to strike through."},
    };
    static const void* capability(foundations::content::CapabilityId id);
};

// ---- the decoration model -------------------------------------------------------

// The folded `decorations` of a chain: the outermost entry's first, the
// innermost's last. Empty without any.
Decorations decorations_from_styles(const foundations::styles::StyleChain& chain);
// The body styled with one more decoration in its text style.
Content apply_text_decoration(Content body, Decoration decoration);

// A length with its em part resolved at the size; a non-finite product and
// a NaN sum count as 0.
layout::Abs length_resolve_at(const layout::Length& length, layout::Abs size) noexcept;
// The stroke with its thickness and dash lengths resolved at the size.
visualize::Stroke stroke_resolve_lengths(visualize::Stroke stroke, layout::Abs size);

// The paged show rules: the body with the element's line in its text style.
diag::SourceResult<Content> underline_show(const Content& elem, engine::Engine& engine,
                                           const foundations::styles::StyleChain& styles);
// The element comes in as general content, so the caller must pass one that holds an
// `OverlineElem`. With an overline inside an underline, the inner text ends up with two
// decorations, the underline's first and the overline's second.
diag::SourceResult<Content> overline_show(const Content& elem, engine::Engine& engine,
                                          const foundations::styles::StyleChain& styles);
// `styles` is needed beside the element because a setting that the element leaves empty may have
// been given by a set rule. Failure is reported through the result, so callers have to check it
// before using the content.
diag::SourceResult<Content> strike_show(const Content& elem, engine::Engine& engine,
                                        const foundations::styles::StyleChain& styles);

}  // namespace morla_library::text::deco

// These stand outside the namespace, after the types are complete, and so name each type in full.
// A new element type in this header needs its own line here.
MORLA_DECLARE_ELEMENT(morla_library::text::deco::UnderlineElem)
MORLA_DECLARE_ELEMENT(morla_library::text::deco::OverlineElem)
MORLA_DECLARE_ELEMENT(morla_library::text::deco::StrikeElem)
