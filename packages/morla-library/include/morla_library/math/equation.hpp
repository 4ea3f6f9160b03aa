#pragma once
// The equation: the container of all math, inline or as a block, with the
// numbering, supplement and description that references, outlines and
// tagged output need.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "morla_library/casts.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/geometry/align.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/enums.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/text/resolve.hpp"
#include "runeset/math_style.hpp"

namespace morla_library::math::equation {

using foundations::Value;
using foundations::content::Content;
using foundations::smart::Smart;
using model::numbering::Numbering;
using model::reference::Supplement;
namespace el = foundations::element;

// Where the number of a block equation sits: a horizontal part (never the
// centre), a vertical part, or both.
using NumberAlign = layout::NumberAlignment;

// The math size of the equation's content (internal field kMathSize); the
// size rules compare the codes as numbers.
enum class MathSize : std::uint8_t { ScriptScript = 0, Script = 1, Text = 2, Display = 3 };
// The alphabet math letters are asked for (internal field kMathAlphabet):
// the letter styling's own variant, so the codes need no mapping.
using MathAlphabet = runeset::MathVariant;
// The script scales in percent (internal field kScriptPercents), from the
// font's math constants.
struct ScriptPercents {
    std::int16_t script = 70;
    std::int16_t script_script = 50;
    friend constexpr bool operator==(ScriptPercents, ScriptPercents) noexcept = default;
};

struct EquationElem {
    std::optional<bool> block;
    std::optional<std::optional<Numbering>> numbering;
    std::optional<NumberAlign> number_align;
    std::optional<Smart<std::optional<Supplement>>> supplement;
    std::optional<std::optional<foundations::Str>> alt;
    Content body = Content::empty();
    // The language and region it was synthesised in; no field record, so
    // it cannot be named.
    std::optional<text::Locale> locale;

    // The math style state: style-only properties past the public fields.
    enum Internal : std::uint8_t {
        kMathSize = 6,
        kMathAlphabet,
        kCramped,
        kBold,
        kItalic,
        kScriptPercents,
    };

    static constexpr el::ElementInfo kInfo{
        .name = "equation",
        .title = "Equation",
        .docs =
            "A mathematical equation.\n\nCan be displayed inline with text or as a separate block. An "
            "equation becomes block-level through the presence of whitespace after the opening dollar "
            "sign and whitespace before the closing dollar sign. Block-level equations do not break "
            "across pages by default and are centered horizontally.",
        .source_path = "math/equation",
        .type_name = "EquationElem"};
    static constexpr auto kFields = std::tuple{
        el::Settable<&EquationElem::block, foundations::args::BoolCast, [] { return false; }>{
            "block", "Whether the equation is displayed as a separate block."},
        el::Settable<&EquationElem::numbering, foundations::args::OptionalNumberingCast,
                     [] { return std::optional<Numbering>(); }>{"numbering",
                                                                "How to number block-level equations."},
        el::Settable<&EquationElem::number_align, foundations::args::EquationNumberAlignCast,
                     [] {
                         return NumberAlign{layout::HAlignment::End, layout::VAlignment::Horizon};
                     }>{"number-align", "The alignment of the equation numbering."},
        el::Settable<&EquationElem::supplement, foundations::args::SupplementCast,
                     [] { return Smart<std::optional<Supplement>>::auto_(); }>{
            "supplement", "A supplement for the equation."},
        el::Settable<&EquationElem::alt, foundations::args::OptionalStrCast,
                     [] { return std::optional<foundations::Str>(); }>{
            "alt", "An alternative description of the mathematical equation."},
        el::Required<&EquationElem::body, foundations::args::ContentCast>{"body",
                                                                          "The contents of the equation."},
    };

    static const void* capability(foundations::content::CapabilityId id);
    // The term "equation" in the language and region.
    static std::optional<morla_utils::CompactStr> local_name(std::string_view lang, std::string_view region);
    // The hidden locale takes part in all three, after the body.
    static bool equals(const Content& a, const Content& b);
    void hash_internal(morla_utils::Hasher& h) const;
    static void debug(const Content& c, std::string& out, bool alternate);
};

// The counter all equations share.
introspection::counter::Counter equation_counter();

// The writers of the math style state: one style property of the equation
// for each internal field. The implied styles, the size and alphabet
// functions, the element resolvers and math layout all go through these.
foundations::styles::Property math_size_property(MathSize size);
foundations::styles::Property math_alphabet_property(MathAlphabet alphabet);
foundations::styles::Property cramped_property(bool cramped);
foundations::styles::Property bold_property(bool bold);
// True for italic, false for upright; no property means automatic.
foundations::styles::Property italic_property(bool italic);
foundations::styles::Property script_percents_property(ScriptPercents percents);

// The styles an equation applies to itself when shown: for a block (own
// `block`, else the chain's) centred, unbreakable, without line numbers and
// at display size, else at text size; then the math weight and font.
foundations::styles::Styles equation_show_set(const Content& elem,
                                              const foundations::styles::StyleChain& chain);
// Resolves the supplement to content (auto: the local name; none: empty; a
// function: called with the equation) and records the chain's locale.
diag::SourceResult<void> equation_synthesize(Content& elem, engine::Engine& engine,
                                             const foundations::styles::StyleChain& chain);

}  // namespace morla_library::math::equation

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<math::equation::MathSize> {
    static Value into_value(math::equation::MathSize s) {
        return Value::from_int(static_cast<std::int64_t>(s));
    }
    static void hash(math::equation::MathSize s, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(s));
    }
    // Style listings name the level.
    static void debug(math::equation::MathSize s, std::string& out);
};
template <>
struct FieldValue<math::equation::MathAlphabet> {
    static Value into_value(math::equation::MathAlphabet a) {
        return Value::from_int(static_cast<std::int64_t>(a));
    }
    static void hash(math::equation::MathAlphabet a, morla_utils::Hasher& h) {
        h.write_variant(static_cast<std::size_t>(a));
    }
    static void debug(math::equation::MathAlphabet a, std::string& out);
};
template <>
struct FieldValue<math::equation::ScriptPercents> {
    static Value into_value(math::equation::ScriptPercents p) {
        return Value::from_array(
            foundations::Array{Value::from_int(p.script), Value::from_int(p.script_script)});
    }
    static void hash(math::equation::ScriptPercents p, morla_utils::Hasher& h) {
        h.write_u16(static_cast<std::uint16_t>(p.script));
        h.write_u16(static_cast<std::uint16_t>(p.script_script));
    }
};
}  // namespace morla_library::foundations::field_value

MORLA_DECLARE_ELEMENT(morla_library::math::equation::EquationElem)
