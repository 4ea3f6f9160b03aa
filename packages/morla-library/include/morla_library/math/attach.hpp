/*
 * Describes five math elements as plain data: a base with attachments, three wrappers around a
 * body and a count of primes. The wrappers work by nesting: one of them becomes the base of an
 * AttachElem, which itself has no member for forced placement or stretching. Required members hold
 * their value directly, while settable ones are optional, so that styles and then the default
 * lambda can fill what was not given. All five answer capability queries through the same MathLike
 * marker.
 */
#pragma once
// Attachments (sub- and superscripts, limits, corner scripts), the wrappers
// that force scripts or limits, stretched glyphs and the primes of math
// markup.
#include <cstdint>
#include <optional>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/units.hpp"
#include "morla_library/math/math.hpp"

namespace morla_library::math::attach {

using foundations::content::Content;
using layout::Rel;
namespace el = foundations::element;

// A base with up to six attachments. Unset looks at the chain; none (set or
// found there) means no attachment.
struct AttachElem {
    // Starts as empty content so that the struct can be default-constructed before the required
    // field is filled in.
    Content base = Content::empty();
    // The outer optional tells set from unset, the inner one content from none. Assigning
    // std::nullopt clears the outer one and so means unset; to store none, assign
    // std::optional<Content>(). After attach(x, t: none) the outer optional is engaged around an
    // empty inner one, which keeps a top attachment from the styles from showing through.
    std::optional<std::optional<Content>> t;
    std::optional<std::optional<Content>> b;
    // The four corners are stored apart from t and b, so a base can carry both t and tr. A corner
    // names its place outright, whereas the place of t and b depends on the base and on a limits
    // or scripts wrapper.
    std::optional<std::optional<Content>> tl;
    std::optional<std::optional<Content>> bl;
    std::optional<std::optional<Content>> tr;
    std::optional<std::optional<Content>> br;

    // Adjacent literals are joined with nothing between them, so a space needed at a seam must sit
    // inside one of the two pieces.
    static constexpr el::ElementInfo kInfo{
        .name = "attach",
        .title = "Attach",
        .docs =
            "A base with optional attachments.\n\n```example\n$ attach(\n  Pi, t: alpha, b: beta,\n  "
            "tl: 1, tr: 2+3, bl: 4+5, br: 6,\n) $\n```\n\nFor hats, tildes and arrows on a base, see "
            "`accent`.",
        .source_path = "math/attach",
        .type_name = "AttachElem"};
    // The default lambdas return the inner type, one optional layer less than the member, because
    // a resolved field is either content or none. With attach(x, t: 2) and no styles, t resolves
    // to 2 and the other five entries end at their defaults, which are none.
    static constexpr auto kFields = std::tuple{
        el::Required<&AttachElem::base, foundations::args::ContentCast>{"base",
                                                                        "The base to which things are "
                                                                        "attached."},
        el::Settable<&AttachElem::t, foundations::args::OptionalContentCast,
                     [] { return std::optional<Content>(); }>{
            "t",
            "The top attachment, smartly positioned at top-right or above the base.\n\nYou can wrap the "
            "base in `limits()` or `scripts()` to override the smart positioning."},
        el::Settable<&AttachElem::b, foundations::args::OptionalContentCast,
                     [] { return std::optional<Content>(); }>{
            "b",
            "The bottom attachment, smartly positioned at the bottom-right or below the base.\n\nYou can "
            "wrap the base in `limits()` or `scripts()` to override the smart positioning."},
        el::Settable<&AttachElem::tl, foundations::args::OptionalContentCast,
                     [] { return std::optional<Content>(); }>{"tl",
                                                              "The top-left attachment (before the base)."},
        el::Settable<&AttachElem::bl, foundations::args::OptionalContentCast,
                     [] { return std::optional<Content>(); }>{"bl",
                                                              "The bottom-left attachment (before base)."},
        el::Settable<&AttachElem::tr, foundations::args::OptionalContentCast,
                     [] { return std::optional<Content>(); }>{"tr",
                                                              "The top-right attachment (after the base)."},
        el::Settable<&AttachElem::br, foundations::args::OptionalContentCast,
                     [] { return std::optional<Content>(); }>{
            "br", "The bottom-right attachment (after the base)."},
    };
    // Static, since the answer depends on the element type and not on an instance. MathLike is the
    // only capability offered; the lookup by id is left to marker_capability.
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// Forces its body's attachments into scripts.
struct ScriptsElem {
    // Holds the base alone, not the attachments: in scripts(sum)_1^2 this is the sum, while 1 and
    // 2 belong to the attachment built around the wrapper.
    Content body = Content::empty();

    static constexpr el::ElementInfo kInfo{
        .name = "scripts",
        .title = "Scripts",
        .docs =
            "Forces a base to display attachments as scripts.\n\n```example\n$ scripts(sum)_1^2 != "
            "sum_1^2 $\n```",
        .source_path = "math/attach",
        .type_name = "ScriptsElem"};
    // With a single required entry there is nothing for a set rule to adjust; wrapping the base is
    // the whole instruction.
    static constexpr auto kFields = std::tuple{
        el::Required<&ScriptsElem::body, foundations::args::ContentCast>{"body",
                                                                         "The base to attach the scripts "
                                                                         "to."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// Forces its body's attachments into limits, in inline equations too unless
// `inline` is false.
struct LimitsElem {
    Content body = Content::empty();
    // The trailing underscore avoids the C++ keyword; Morla code sees the name given in the entry
    // below. An engaged false is still an engaged optional, so a condition must test the resolved
    // value and not the optional itself.
    std::optional<bool> inline_;

    static constexpr el::ElementInfo kInfo{
        .name = "limits",
        .title = "Limits",
        .docs =
            "Forces a base to display attachments as limits.\n\n```example\n$ limits(A)_1^2 != A_1^2 "
            "$\n```",
        .source_path = "math/attach",
        .type_name = "LimitsElem"};
    // Unset ends at true, so limits(A) forces limits in inline equations as well. Turning that off
    // takes an explicit false, on the call or in the styles.
    static constexpr auto kFields = std::tuple{
        el::Required<&LimitsElem::body, foundations::args::ContentCast>{"body",
                                                                        "The base to attach the limits to."},
        el::Settable<&LimitsElem::inline_, foundations::args::BoolCast, [] { return true; }>{
            "inline",
            "Whether to also force limits in inline equations.\n\nWhen applying limits globally (e.g., "
            "through a show rule), it is typically a good idea to disable this."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// Stretches a glyph to a size, or to fit its attachments.
struct StretchElem {
    Content body = Content::empty();
    // The ratio part is taken of the larger of the glyph and its attachments. If the glyph is 8pt
    // wide and its widest attachment 20pt, 150% asks for 30pt, not 12pt.
    std::optional<Rel> size;

    static constexpr el::ElementInfo kInfo{
        .name = "stretch",
        .title = "Stretch",
        .docs =
            "Stretches a glyph.\n\nThis function can also be used to automatically stretch the base "
            "of an attachment, so that it fits the top and bottom attachments.\n\n```example\n$ "
            "H stretch(=)^\"define\" U + p V $\n$ f : X stretch(->>, size: #150%)_\"surjective\" Y "
            "$\n```",
        .source_path = "math/attach",
        .type_name = "StretchElem"};
    // The default is a plain 100% with no length added, so stretch(=) with nothing else aims at
    // exactly the size that covers the attachments.
    static constexpr auto kFields = std::tuple{
        el::Required<&StretchElem::body, foundations::args::ContentCast>{"body", "The glyph to stretch."},
        el::Settable<&StretchElem::size, foundations::args::RelCast,
                     [] { return Rel::from_ratio(layout::Ratio::one()); }>{
            "size",
            "The size to stretch to, relative to the maximum size of the glyph and its attachments.\n\n"
            "The resulting glyph may not have the exact size: a stretched glyph is either one of the "
            "font's predefined variants or assembled from its parts, so its size changes in steps."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

// Grouped primes, attached to the base before them.
struct PrimesElem {
    // A plain number, not an optional: the count is required and no style can supply it. For a'''
    // it is 3.
    std::uint64_t count = 0;

    static constexpr el::ElementInfo kInfo{
        .name = "primes",
        .title = "Primes",
        .docs =
            "Grouped primes.\n\n```example\n$ a'''_b = a^'''_b $\n```\n\n# Syntax\nThis function has "
            "dedicated syntax: use apostrophes instead of primes. They will automatically attach to the "
            "previous element, moving superscripts to the next level.",
        .source_path = "math/attach",
        .type_name = "PrimesElem"};
    // The cast has to keep negative numbers out, because the member is unsigned and -1 converted
    // to it would become the largest 64-bit value.
    static constexpr auto kFields = std::tuple{
        el::Required<&PrimesElem::count, foundations::args::NonNegativeIntCast>{
            "count", "The number of grouped primes."},
    };
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::MathLike>(id);
    }
};

}  // namespace morla_library::math::attach

// One line for each of the five structs above, outside the namespaces and with full names. A new
// element here needs a line as well.
MORLA_DECLARE_ELEMENT(morla_library::math::attach::AttachElem)
MORLA_DECLARE_ELEMENT(morla_library::math::attach::ScriptsElem)
MORLA_DECLARE_ELEMENT(morla_library::math::attach::LimitsElem)
MORLA_DECLARE_ELEMENT(morla_library::math::attach::StretchElem)
MORLA_DECLARE_ELEMENT(morla_library::math::attach::PrimesElem)
